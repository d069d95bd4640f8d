#include "slotGuard.h"

#include "common/IDialogs.h"
#include "common/supervised.h"
#include "db/oracle.h"
#include "db/types.h"
#include "shell/fmMain.h"

#include <QApplication>
#include <QCursor>
#include <QMetaObject>
#include <exception>

namespace vesk {

namespace {

// While a worker runs a statement on the session its state is not asked: that
// would wait for the statement. Such a session counts as having work open.
bool openTransaction(db::TOracleSession *s)
{
    try {
        return s && s->Connected() && (s->Busy() || s->InTransaction());
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

void queueErrorBox(const QString &text)
{
    if (!qApp)
        return;
    QMetaObject::invokeMethod(
        qApp,
        [text] {
            try {
                ShowMsgBox(text, mtError, msgButtons({mbOK}), 0, fmMain ? fmMain->currLanguage : QString());
            } catch (...) {
                // The box itself failed: nothing is left to tell the user with.
            }
        },
        Qt::QueuedConnection);
}

WaitCursor::WaitCursor(Qt::CursorShape shape)
{
    QApplication::setOverrideCursor(QCursor(shape));
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

bool runHandler(const std::function<void()> &step)
{
    db::TOracleSession *session = fmMain ? fmMain->osOracle : nullptr;
    const bool openBefore = openTransaction(session);
    QString error;
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        error = db::errorText(e);
    } catch (...) {
        error = QStringLiteral("Unknown error");
    }
    // Half of a step's work must not wait on the shared session for someone else's commit.
    if (!openBefore && session && !session->Busy() && openTransaction(session)) {
        try {
            session->Rollback();
        } catch (const std::exception &) {
            // A broken session has nothing left to roll back.
        }
    }
    if (supervisedRun())
        endSupervisedRun(kExitStepFailed, error);
    else
        queueErrorBox(error);
    return false;
}

} // namespace vesk
