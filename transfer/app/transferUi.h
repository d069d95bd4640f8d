#pragma once
// What a transfer needs of its surroundings besides the session and the DBF
// tables: questions, messages, counters, a chance to process window events,
// and the result window. The window implements it over its widgets; tests and
// headless runs use this base class, whose boxes go through ShowMsgBox (so a
// test answers them with setMsgBoxResponder) and whose other calls do nothing.
//
// The stop flag is QmtState::pKonec and the unattended flag QmtState::pAutomatika.
#include "common/IDialogs.h"

#include <QString>

namespace vesk {

class TransferCallbacks {
public:
    virtual ~TransferCallbacks() = default;

    // The own message box; returns the modal result (mrYes, mrNo, ...).
    virtual int ask(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons);
    // A plain message with an OK button; shown also in unattended runs.
    virtual void inform(const QString &text);
    // A counter or text field of the running page changed: `field` is the
    // field's name as the page calls it ("edOsSplNovih"), `value` its new text.
    virtual void progress(const QString &field, const QString &value);
    // Lets the window handle pending events (the "Prekini" buttons set pKonec).
    virtual void processEvents();
    // Shows a result file in the window "Spremembe".
    virtual void showResultFile(const QString &fileName);
};

} // namespace vesk
