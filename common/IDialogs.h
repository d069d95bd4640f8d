#pragma once
// The programs' own modal message box: text, icon by dialog type, a row of
// buttons from ten kinds with English or Slovene captions.
#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QAbstractButton;

namespace vesk {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbHelp, mbPopravi };
constexpr int kMsgDlgBtnCount = 10;

// A set of button kinds, one bit per kind.
using TMsgDlgButtons = quint16;
constexpr TMsgDlgButtons msgButtons(std::initializer_list<TMsgDlgBtn> kinds)
{
    TMsgDlgButtons s = 0;
    for (TMsgDlgBtn k : kinds)
        s = TMsgDlgButtons(s | (1u << k));
    return s;
}
constexpr bool hasButton(TMsgDlgButtons set, TMsgDlgBtn kind) { return set & (1u << kind); }

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                    mrYes = 6, mrNo = 7, mrAll = 12 };

struct MsgButtonInfo {
    const char *name;
    const char *eng;
    const char *slo;
    int modalResult;
};
const MsgButtonInfo &msgButtonInfo(TMsgDlgBtn kind);
QString msgButtonCaption(TMsgDlgBtn kind, const QString &currLanguage);

// The row of buttons: the order when it has more than one element, else the set's kinds in kind order.
QList<TMsgDlgBtn> msgBoxButtonRow(TMsgDlgButtons buttons, const QList<TMsgDlgBtn> &order);
// -1 when there is none.
int msgBoxDefaultButton(TMsgDlgButtons buttons, const QList<TMsgDlgBtn> &order);
int msgBoxCancelButton(TMsgDlgButtons buttons);

// Unit-wide look of later boxes.
struct MsgBoxSettings {
    QColor color;      // invalid: the button-face colour
    bool stayOnTop = true;
    QString caption;   // empty: the application's name
};
MsgBoxSettings &msgBoxSettings();

// What a responder sees of a box it answers.
struct MsgBoxRequest {
    QString text;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    int helpCtx;
    int defaultButton; // kind or -1
    int cancelButton;  // kind or -1
};
// When set, every box is answered by it (its return is the modal result) and
// never shown: for tests and unattended runs. An empty function restores the dialog.
using MsgBoxResponder = std::function<int(const MsgBoxRequest &)>;
void setMsgBoxResponder(MsgBoxResponder responder);

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget *parent = nullptr);
    QAbstractButton *cancelButton = nullptr;

    // Closing the window answers Cancel, as the Windows programs do.
    void reject() override { done(mrCancel); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// currLanguage "SLO" gives Slovene captions, anything else English.
// defaultKind, when not -1, is the button Return answers instead of the usual one.
TMessageForm *BuildMsgBoxForm(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons,
                              const QList<TMsgDlgBtn> &order, const QString &currLanguage, int defaultKind = -1);
int ShowMsgBoxPos(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx, int left, int top,
                  const QString &currLanguage);
int ShowMsgBox(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx,
               const QString &currLanguage);
// The platform's own message dialog, English buttons (Yes, No, OK, Cancel),
// answered by the responder like every box. Returns the modal result.
int ShowPlatformMsgBox(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons);
// As ShowMsgBox, with Return answering `defaultKind` (a warning before a
// destructive step defaults to No).
int ShowMsgBoxDefault(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultKind,
                      const QString &currLanguage);

} // namespace vesk
