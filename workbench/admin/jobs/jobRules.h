#pragma once
// Rules the server-job consoles share: who may start a job, who may stop it,
// which dictionary row shows it on which Oracle version, and the PL/SQL texts
// that start and stop the lock and audit servers. No database and no widgets here.
//
//   const ServerJobDef &lock = lockServerJob();
//   q.SQL = jobRowSql(lock, isSchedulerVersion(fmMain->ORACLEVersion));
#include <QDateTime>
#include <QString>
#include <optional>

namespace vesk::jobs {

// Oracle above 18 runs the servers as scheduler jobs, older ones as DBMS_JOB jobs.
bool isSchedulerVersion(const QString &oracleMajor);

// The user TLVR is never asked for EXECUTE ANY PROCEDURE.
bool needsGrantCheck(const QString &connUser);

// OK of the confirmation dialog: a name, and a reason too when one is needed.
bool canConfirm(const QString &surnameName, const QString &reason, bool neededReason);

// What "Stop job" does for the job shown.
enum class StopJobDecision { Nothing, NotCreator, Ask };
StopJobDecision stopJobDecision(const QString &job, const QString &jobUser, const QString &connUser);

// One server that runs as a database job without end.
struct ServerJobDef {
    QString logName;        // JOB_NAME of TLVR.JOB_START_LOG, and the scheduler job's name
    QString whatPattern;    // upper-cased part of the DBMS_JOB what text
    QString procedure;      // what the DBMS_JOB job calls
    QString schedulerAction;
    QString comment;
    QString shutdown;       // the server's own shutdown call
};
const ServerJobDef &lockServerJob();
const ServerJobDef &auditServerJob();

// The job row of the console (dba_jobs, or the running scheduler job).
QString jobRowSql(const ServerJobDef &job, bool scheduler);
// Block that sets :rez to 'NOK' when the job exists (or runs) and 'OK' after
// creating or restarting it.
QString startBlock(const ServerJobDef &job, bool scheduler);
// The server's shutdown; on the scheduler version it commits as well.
QString stopBlock(const ServerJobDef &job, bool scheduler);
// Breaks and removes the DBMS_JOB job `jobNumber`; empty when it is not a job number.
QString brokenRemoveBlock(const QString &jobNumber, bool commitEach);
// Stops and disables the running scheduler job.
QString schedulerStopBlock(const ServerJobDef &job);
// The JOB_START_LOG row of an action, with :ACTION, :PRIIMEKINIME and :RAZLOG.
QString jobLogInsert(const ServerJobDef &job);
// The right check of a start, with :upor.
QString grantCountSql();

// "alter system set job_queue_processes=" takes a whole number only.
bool validJobQueueProcesses(const QString &text);
// A whole number of digits (blanks around allowed); nothing for any other text.
std::optional<qlonglong> wholeNumber(const QString &text);
// A lock lasts at least 10 whole minutes.
bool validLockDuration(const QString &text);
// The message for a lock duration that is not valid, empty for a valid one;
// for a text that is no whole number it names the conversion error.
QString lockDurationMessage(const QString &text);

// The first run of the monitor: the next five-minute boundary strictly after
// the current minute, as "DD.MM.YYYY HH24:MI".
QString nextFiveMinuteBoundary(const QDateTime &now);

} // namespace vesk::jobs

namespace vesk::jobs {

// The last cube process as the cube console shows it.
struct CubeProcessView {
    QString statusText;
    bool running = false;     // the current state and the counter are shown
    bool stopButton = false;
    // Whether automatic refresh is ticked (running) or unticked (ended); unchanged otherwise.
    enum { Keep, Tick, Untick } autoRefresh = Keep;
};
CubeProcessView cubeProcessView(const QString &status, const QString &delnoIzvedeno, const QString &ustaviProces);

// The monitor's filter of warnings: empty, or "where ..." with the conditions joined.
QString monitorWarningFilter(const QString &type, bool withDeleted, const QString &fromDate);
// The monitor's long-query lines: the condition and the order of the chosen button.
QString longQueryCondition(const QString &pattern);
QString longQueryOrder(const QString &button);

// The table-size and monitor job rows.
QString tableSizeJobSql();
QString monitorJobSql();
// The analyze job: its row, and the block that submits it once.
QString analyzeJobSql();
QString analyzeStartBlock();

} // namespace vesk::jobs
