/*
 * Gives the job consoles their common base: activation handling, message boxes, the check before a
 * start, and reading or stopping the job shown in the panel. A filter on the application object
 * records each window activation before the window's own event() sees it, and event() asks it
 * whether FormActivate should run. Database work goes through queries on the main window's
 * session. Oracle errors are caught here, except in execDyn, which lets them pass to its caller.
 */
#include "admin/jobs/jobWindow.h"

#include "admin/jobs/jobPanel.h"
#include "admin/jobs/jobRules.h"
#include "common/IDialogs.h"
#include "db/oracle.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

namespace vesk {

namespace {

// Remembers, for the whole program, whether the window activated before the
// current one was a dialog (a message box, the confirmation, a file dialog).
class ActivationTracker : public QObject {
public:
    // Built on the first call as a child of qApp, so that call must come after the application
    // object exists. Later calls return the same tracker.
    static ActivationTracker &instance()
    {
        static ActivationTracker *t = [] {
            auto *tracker = new ActivationTracker(qApp);
            qApp->installEventFilter(tracker);
            return tracker;
        }();
        return *t;
    }
    // Going window, box, window leaves the window current with a dialog before it, so the answer
    // is true. A window that is not the latest one activated gets false.
    bool cameFromDialog(const QWidget *window) const { return m_current == window && m_previousWasDialog; }

protected:
    explicit ActivationTracker(QObject *parent) : QObject(parent) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::WindowActivate && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            // Child widgets are passed over, and a repeated activation of the current window
            // leaves the record as it is.
            if (w->isWindow() && w != m_current) {
                // A box is often gone by the time its window comes back: its kind is kept.
                m_previousWasDialog = m_currentIsDialog;
                m_current = w;
                m_currentIsDialog = qobject_cast<QDialog *>(w) != nullptr;
            }
        }
        // False lets the event travel on to its target; the tracker only watches.
        return false;
    }

private:
    // Becomes null when the window is deleted, so a new window at the same address is not taken
    // for the old one.
    QPointer<QWidget> m_current;
    bool m_currentIsDialog = false, m_previousWasDialog = false;
};

} // namespace

TJobWindow::TJobWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    paJob = new JobPanel(this);
    // Starts the tracker before this window can be activated, so a box shown later is already
    // recorded.
    ActivationTracker::instance();
}

bool TJobWindow::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && !m_activating && !ActivationTracker::instance().cameFromDialog(this)) {
        m_activating = true;
        // Clears the flag on every way out, exceptions included; left set, it would block all
        // later activations.
        const auto done = qScopeGuard([this] { m_activating = false; });
        runHandler([this] { FormActivate(); });
    }
    return QWidget::event(e);
}

db::TOracleSession *TJobWindow::session() const
{
    return fmMain->osOracle;
}

bool TJobWindow::slovene() const
{
    return fmMain->currLanguage == QLatin1String("SLO");
}

int TJobWindow::box(const QString &text, int type, quint16 buttons)
{
    if (platformBoxesInEnglish && !slovene())
        return ShowPlatformMsgBox(text, TMsgDlgType(type), buttons);
    return ShowMsgBox(text, TMsgDlgType(type), buttons, 0, fmMain->currLanguage);
}

void TJobWindow::showError(const QString &text)
{
    box(text, mtError, msgButtons({mbOK}));
}

void TJobWindow::obvesti(const QString &text)
{
    box(text, mtInformation, msgButtons({mbOK}));
}

bool TJobWindow::potrdiSporocilo(const QString &text)
{
    return box(text, mtConfirmation, msgButtons({mbYes, mbNo})) == mrYes;
}

bool TJobWindow::startAllowed(const QString &refusal)
{
    if (!jobs::needsGrantCheck(fmMain->connUser))
        return true;
    try {
        db::TOracleQuery quGrant(session());
        quGrant.SQL = jobs::grantCountSql();
        quGrant.DeclareVariable(QStringLiteral("upor"), db::otString);
        quGrant.SetVariable(QStringLiteral("upor"), fmMain->connUser);
        quGrant.Execute();
        // No row counts like a zero count: both fall through to the refusal. A database error
        // shows its own text instead and also denies the start.
        if (!quGrant.Eof() && quGrant.FieldAsInteger(0) > 0)
            return true;
    } catch (const db::EOracleError &e) {
        showError(e.Message());
        return false;
    }
    showError(refusal);
    return false;
}

void TJobWindow::execDyn(const QString &sql)
{
    db::TOracleQuery quDyn(session());
    quDyn.SQL = sql;
    quDyn.Execute();
}

void TJobWindow::readJobRow(const QString &sql)
{
    try {
        db::TOracleQuery quJobs(session());
        quJobs.SQL = sql;
        quJobs.Execute();
        paJob->fill(quJobs);
    } catch (const db::EOracleError &e) {
        // The panel is emptied first, so that clearing it cannot wipe the error text set next.
        paJob->clear();
        paJob->laJobFailure->setText(e.Message());
    }
}

void TJobWindow::stopDbmsJob(const QString &killUser, const QString &question, const QString &stopped, const QString &failed)
{
    const QString job = paJob->value(QStringLiteral("dbeJob")), user = paJob->value(QStringLiteral("dbeUser"));
    switch (jobs::stopJobDecision(job, user, fmMain->connUser)) {
    case jobs::StopJobDecision::Nothing:
        return;
    case jobs::StopJobDecision::NotCreator:
        obvesti(killUser);
        return;
    case jobs::StopJobDecision::Ask:
        break;
    }
    if (!fmMain->sporocilo(question))
        return;
    try {
        const QString block = jobs::brokenRemoveBlock(job, false);
        // An empty block means no call could be built for this job. Throwing sends the case down
        // the same path as a database failure, where `failed` is shown and this text is not.
        if (block.isEmpty())
            throw db::EOracleError(23421, db::EOracleError::format(23421, QStringLiteral("job number %1 is not a job in the job queue").arg(job)));
        execDyn(block);
        if (!stopped.isEmpty())
            obvesti(stopped);
    } catch (const db::EOracleError &) {
        // The table-size and monitor consoles only read the row again.
        if (!failed.isEmpty())
            showError(failed);
    }
}

} // namespace vesk
