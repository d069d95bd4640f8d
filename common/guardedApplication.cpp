#include "guardedApplication.h"

#include "IDialogs.h"
#include "supervised.h"

#include <QMetaObject>
#include <atomic>
#include <exception>

namespace vesk {

namespace {
std::atomic<int> escaped{0};
}

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

int GuardedApplication::escapedCount()
{
    return escaped.load();
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ++escaped;
        reportEscaped(QString::fromUtf8(e.what()));
    } catch (...) {
        ++escaped;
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
    // A box here would run a nested loop inside the dispatch that failed
    // (perhaps a refresh's processEvents with triggers off): show it afterwards.
    QMetaObject::invokeMethod(this, [this, text] { showEscaped(text); }, Qt::QueuedConnection);
}

void GuardedApplication::showEscaped(const QString &text)
{
    try {
        ShowMsgBox(text, mtError, msgButtons({mbOK}), 0, language_ ? language_() : QString());
    } catch (...) {
        // The box itself failed: nothing is left to tell the user with, and the program goes on.
    }
}

} // namespace vesk
