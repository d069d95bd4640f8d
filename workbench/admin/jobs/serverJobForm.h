#pragma once
// What the lock and audit consoles share: the job panel over the job's row,
// the right check, the confirmation of who acts and why, the start and stop of
// the server, "Stop job" by the job's creator only, the TLVR.JOB_START_LOG
// row of every action, and the job row read again half a second after it.
// Everything runs on the main session.
#include "admin/jobs/jobRules.h"
#include "admin/jobs/jobWindow.h"

class QAction;
class QLayout;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vesk {

class TdmUsers;

class TServerJobForm : public TJobWindow {
    Q_OBJECT
public:
    // Stops the console's database job and records "STOP JOB" with the actor and the reason.
    virtual void StopServerJob(const QString &actor, const QString &reason);

    QLineEdit *dbeJob, *dbeStart, *dbeBroken, *dbeWhat, *dbeUser;
    QPushButton *btStart, *btStop, *btJobRefresh, *btStopJob;
    QTimer *tiRefreshJobs;
    QAction *mmExit;
    TdmUsers *FdmUsers;
    bool FbRefreshingJobs = false;
    QString nizStartGrant, nizStopError, nizStartError, nizKillUser, nizKillJobNo, nizKillJobYes;

    const jobs::ServerJobDef &job() const { return m_job; }
    bool scheduler() const { return m_scheduler; }

public slots:
    void btStartClick();
    void btStopClick();
    void btStopJobClick();
    void RefreshJobs();
    void tiRefreshJobsTimer();

protected:
    TServerJobForm(const jobs::ServerJobDef &job, bool scheduler, QWidget *parent);
    // The JOB_START_LOG row of an action, committed; a failure only shows its text.
    void logAction(const QString &action, const QString &actor, const QString &reason);
    // Runs the stop block of the job; the messages and the "STOP JOB" row follow.
    void runStopJob(const QString &block, const QString &actor, const QString &reason);
    // The lock console re-reads the row also after a cancelled "Stop job".
    bool refreshAfterCancelledStopJob = false;
    void setPanelCaptions();
    // The window's menu, whose "Exit" closes the window, on top of `layout`.
    void addMenu(QLayout *layout);

private:
    const jobs::ServerJobDef &m_job;
    bool m_scheduler;
};

} // namespace vesk
