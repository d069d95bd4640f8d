#include "guardedApplication.h"

#include "IDialogs.h"
#include "supervised.h"

#include <exception>

namespace vesk {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        reportEscaped(QString::fromUtf8(e.what()));
    } catch (...) {
        reportEscaped(QStringLiteral("Unknown error"));
    }
    return false;
}

void GuardedApplication::reportEscaped(const QString &text)
{
    if (supervisedRun()) {
        endSupervisedRun(kExitStepFailed, text);
        return;
    }
    try {
        ShowMsgBox(text, mtError, msgButtons({mbOK}), 0, language_ ? language_() : QString());
    } catch (...) {
        // The box itself failed: nothing is left to tell the user with, and the program goes on.
    }
}

} // namespace vesk
