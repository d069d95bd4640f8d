/*
 * Runs one server job from its console: starting it, stopping it, removing it from the queue, and
 * showing its dictionary row. The three actions ask for a confirmation that also supplies the name
 * and reason for the log, then run a PL/SQL block on the main session. Actions do not read the row
 * again themselves; they start a short timer that ends in RefreshJobs. The scheduler flag, fixed
 * at construction, selects the columns and blocks for either kind of job.
 */
#include "admin/jobs/serverJobForm.h"

#include "admin/jobs/dConfirm.h"
#include "admin/jobs/dmUser.h"
#include "admin/jobs/jobPanel.h"
#include "db/oracle.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace vesk {

TServerJobForm::TServerJobForm(const jobs::ServerJobDef &job, bool scheduler, QWidget *parent)
    : TJobWindow(parent), m_job(job), m_scheduler(scheduler)
{
    dbeJob = paJob->addField("dbeJob", QStringLiteral("JOB : "), scheduler ? QStringLiteral("JOB_NAME") : QStringLiteral("JOB"));
    dbeStart = paJob->addField("dbeStart", QStringLiteral("Start Date: "),
                               scheduler ? QStringLiteral("LAST_START_DATE") : QStringLiteral("NEXT_DATE"));
    dbeBroken = paJob->addField("dbeBroken", scheduler ? QStringLiteral("State:") : QStringLiteral("Broken :"),
                                scheduler ? QStringLiteral("STATE") : QStringLiteral("BROKEN"));
    dbeUser = paJob->addField("dbeUser", QStringLiteral("User : "), scheduler ? QStringLiteral("OWNER") : QStringLiteral("LOG_USER"));
    dbeWhat = paJob->addField("dbeWhat", QString(), scheduler ? QStringLiteral("JOB_ACTION") : QStringLiteral("WHAT"), 3);
    btStart = paJob->addButton("btStart", QString());
    btStop = paJob->addButton("btStop", QString());
    btJobRefresh = paJob->addButton("btJobRefresh", QStringLiteral("Refresh"));
    btStopJob = paJob->addButton("btStopJob", QStringLiteral("Stop job"));
    tiRefreshJobs = new QTimer(this);
    tiRefreshJobs->setObjectName(QStringLiteral("tiRefreshJobs"));
    // Starting a running QTimer restarts it, so several quick actions end in one read, half a
    // second after the last.
    tiRefreshJobs->setInterval(500);
    tiRefreshJobs->setSingleShot(true);
    FdmUsers = new TdmUsers(session(), this);
    connect(btStart, &QPushButton::clicked, this, safeSlot(this, &TServerJobForm::btStartClick));
    connect(btStop, &QPushButton::clicked, this, safeSlot(this, &TServerJobForm::btStopClick));
    connect(btStopJob, &QPushButton::clicked, this, safeSlot(this, &TServerJobForm::btStopJobClick));
    connect(tiRefreshJobs, &QTimer::timeout, this, safeSlot(this, &TServerJobForm::tiRefreshJobsTimer));
}

void TServerJobForm::addMenu(QLayout *layout)
{
    auto *menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("mmMain"));
    mmExit = menu->addAction(slovene() ? QStringLiteral("&Izhod") : QStringLiteral("&Exit"));
    mmExit->setObjectName(QStringLiteral("mmExit"));
    connect(mmExit, &QAction::triggered, this, &QWidget::close);
    layout->setMenuBar(menu);
}

void TServerJobForm::setPanelCaptions()
{
    // The constructor has already set English texts, so only Slovene needs work here. With the
    // scheduler, the "State:" label keeps its text in both languages.
    if (!slovene())
        return;
    paJob->label(dbeJob)->setText(QStringLiteral("OPRAVILO:"));
    paJob->label(dbeUser)->setText(QStringLiteral("Uporabnik :"));
    if (!m_scheduler)
        paJob->label(dbeBroken)->setText(QStringLiteral("Ukinjen :"));
    btJobRefresh->setText(QStringLiteral("Osveži"));
    btStopJob->setText(QStringLiteral("Nasilno ustavi"));
}

void TServerJobForm::logAction(const QString &action, const QString &actor, const QString &reason)
{
    // The action stands whatever becomes of its log row.
    try {
        db::TOracleQuery quLog(session());
        quLog.SQL = jobs::jobLogInsert(m_job);
        quLog.DeclareVariable(QStringLiteral("ACTION"), db::otString);
        quLog.DeclareVariable(QStringLiteral("PRIIMEKINIME"), db::otString);
        quLog.DeclareVariable(QStringLiteral("RAZLOG"), db::otString);
        quLog.SetVariable(QStringLiteral("ACTION"), action);
        quLog.SetVariable(QStringLiteral("PRIIMEKINIME"), actor);
        quLog.SetVariable(QStringLiteral("RAZLOG"), reason);
        quLog.Execute();
        // Commits the whole transaction of the shared session, so pending changes made earlier on
        // it are committed along with the log row.
        session()->Commit();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

void TServerJobForm::btStartClick()
{
    // The right is checked before the dialog, so a user who may not start the job is not asked for
    // a reason first.
    if (!startAllowed(nizStartGrant))
        return;
    const TConfirmOutput c = TdlgConfirm::GetConfirmation(false);
    if (!c.Confirm)
        return;
    QString rez = QStringLiteral("NOK");
    try {
        db::TOracleQuery quStart(session());
        quStart.SQL = jobs::startBlock(m_job, m_scheduler);
        quStart.DeclareVariable(QStringLiteral("rez"), db::otString);
        quStart.Execute();
        // The block reports its outcome through :rez. Any value but "NOK" counts as started and is
        // logged, while an exception is turned into "NOK" and ends in the same error box.
        rez = quStart.GetVariable(QStringLiteral("rez")).toString();
    } catch (const db::EOracleError &) {
        rez = QStringLiteral("NOK");
    }
    if (rez != QLatin1String("NOK"))
        logAction(QStringLiteral("START"), c.SurnameName, c.Reason);
    else
        showError(nizStartError);
    // Reached after success and failure alike, so the panel shows the state the attempt left
    // behind.
    tiRefreshJobs->start();
}

void TServerJobForm::btStopClick()
{
    const TConfirmOutput c = TdlgConfirm::GetConfirmation(true);
    if (!c.Confirm)
        return;
    try {
        execDyn(jobs::stopBlock(m_job, m_scheduler));
        // Runs only if the stop block did not throw. logAction handles its own Oracle errors, so a
        // failed log row is not reported as a failed stop.
        logAction(QStringLiteral("STOP"), c.SurnameName, c.Reason);
    } catch (const db::EOracleError &) {
        showError(nizStopError);
    }
    tiRefreshJobs->start();
}

void TServerJobForm::btStopJobClick()
{
    // Decides on the job and user currently shown in the panel, so the answer is only as fresh as
    // the last read of the row.
    switch (jobs::stopJobDecision(dbeJob->text(), dbeUser->text(), fmMain->connUser)) {
    case jobs::StopJobDecision::Nothing:
        return;
    case jobs::StopJobDecision::NotCreator:
        obvesti(nizKillUser);
        return;
    case jobs::StopJobDecision::Ask:
        break;
    }
    const TConfirmOutput c = TdlgConfirm::GetConfirmation(true);
    if (c.Confirm)
        StopServerJob(c.SurnameName, c.Reason);
    // A cancelled dialog changes nothing on the server; the flag lets a console read the row again
    // even then.
    if (c.Confirm || refreshAfterCancelledStopJob)
        tiRefreshJobs->start();
}

void TServerJobForm::StopServerJob(const QString &actor, const QString &reason)
{
    const QString block = jobs::brokenRemoveBlock(dbeJob->text(), true);
    // No block could be built from the displayed job, so nothing is sent. The user sees the same
    // two boxes as after a failure on the server: first the cause, then that the job was not
    // removed.
    if (block.isEmpty()) {
        showError(db::EOracleError::format(23421, QStringLiteral("job number %1 is not a job in the job queue").arg(dbeJob->text())));
        showError(nizKillJobNo);
        return;
    }
    runStopJob(block, actor, reason);
}

void TServerJobForm::runStopJob(const QString &block, const QString &actor, const QString &reason)
{
    try {
        execDyn(block);
    } catch (const db::EOracleError &e) {
        showError(e.Message());
        showError(nizKillJobNo);
        // Leaving here skips the log, which thus holds only removals whose block ran without an
        // error.
        return;
    }
    obvesti(nizKillJobYes);
    logAction(QStringLiteral("STOP JOB"), actor, reason);
}

void TServerJobForm::RefreshJobs()
{
    // Ignores a call that arrives while a read is still under way. readJobRow shows Oracle errors
    // in the panel instead of throwing them, so the flag is cleared after those too.
    if (FbRefreshingJobs)
        return;
    FbRefreshingJobs = true;
    readJobRow(jobs::jobRowSql(m_job, m_scheduler));
    FbRefreshingJobs = false;
}

void TServerJobForm::tiRefreshJobsTimer()
{
    tiRefreshJobs->stop();
    RefreshJobs();
}

} // namespace vesk
