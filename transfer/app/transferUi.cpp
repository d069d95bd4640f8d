/*
 * Gives a transfer without a window its default surroundings: both message calls go through
 * ShowMsgBox, ask passing on the box's result and inform dropping it.
 */
#include "transferUi.h"

namespace vesk {

int TransferCallbacks::ask(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return ShowMsgBox(text, type, buttons, 0, QStringLiteral("SLO"));
}

void TransferCallbacks::inform(const QString &text)
{
    ShowMsgBox(text, mtInformation, msgButtons({mbOK}), 0, QStringLiteral("SLO"));
}

void TransferCallbacks::progress(const QString &, const QString &) {}
void TransferCallbacks::processEvents() {}
void TransferCallbacks::showResultFile(const QString &) {}

} // namespace vesk
