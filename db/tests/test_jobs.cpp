// The local database's job queue, parameters and sessions: jobs run in the
// background of the process, job_queue_processes governs them, a stop or the
// last session's logoff ends a running job, ALTER SYSTEM KILL SESSION.
#include "db/local/local.h"
#include "db/local/testhooks.h"
#include "db/oracle.h"
#include "local_session.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace vesk::db;
using localtest::run;

namespace {

// Each test has its own database, with a table done in which the jobs leave their marks. Jobs run
// on other threads, so a test either polls with waitFor or holds a job in the middle of a
// statement: blockNext names a text, the job's SQL contains it, and blockedJob waits until the job
// has arrived there.
class Jobs : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/J");
    void SetUp() override {
        local::createDatabase(folder, {{QStringLiteral("APP"), QStringLiteral("app"), false},
                                       {QStringLiteral("ADM"), QStringLiteral("adm"), true}});
        // The table has to be committed before a job can insert into it; create table does that
        // itself. The session closes at the end of SetUp, so the sessions a test counts are its
        // own.
        auto s = logon();
        run(*s, QStringLiteral("create table done (n number)"));
    }
    // The hooks are free functions that take no database, so a block set by one test is cleared
    // before the next one starts.
    void TearDown() override { local::testing::clear(); }
    std::unique_ptr<TOracleSession> logon(const char *user = "app", const char *password = "app") {
        auto s = std::make_unique<TOracleSession>();
        localtest::logOn(*s, folder, QString::fromLatin1(user), QString::fromLatin1(password));
        return s;
    }
    // The first field of the first row, or an invalid QVariant when there is no row. An invalid
    // value converts to 0, so a comparison with 0 says something just where a row is certain, as
    // with count(*).
    static QVariant value(TOracleSession &s, const QString &sql) {
        TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
        return q.Eof() ? QVariant() : q.Field(0);
    }
    // Gives 0 when the statement succeeds, so tests can compare success and refusal in the same
    // way.
    static int errorCode(TOracleSession &s, const QString &sql) {
        try {
            run(s, sql);
        } catch (const EOracleError &e) {
            return e.ErrorCode();
        }
        return 0;
    }
    // Polls a query until its first value satisfies `done`; its last value.
    static QVariant waitFor(TOracleSession &s, const QString &sql, const std::function<bool(const QVariant &)> &done,
                            int ms = 10000) {
        // Asks once before the first pause, so a condition that already holds costs no wait. A
        // timeout is not a failure here: the last value comes back and the caller has to compare
        // it.
        QElapsedTimer t;
        t.start();
        QVariant v = value(s, sql);
        while (!done(v) && t.elapsed() < ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            v = value(s, sql);
        }
        return v;
    }
    static bool blockedJob() {
        QElapsedTimer t;
        t.start();
        while (local::testing::blockedNow() == 0 && t.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Asks again instead of trusting the loop, which also ends on the timeout. Callers put it
        // in ASSERT_TRUE, as what follows makes no sense without a held job.
        return local::testing::blockedNow() > 0;
    }
    // Queues a job that is due at once and returns its number. The interval is the text of a date
    // expression that the queue evaluates, so the default is the word null and not an empty value:
    // the job then runs once.
    qlonglong submit(TOracleSession &s, const QString &what, const QString &interval = QStringLiteral("null")) {
        TOracleQuery q(&s);
        q.SQL = QStringLiteral("begin dbms_job.submit(:j, :what, sysdate, :iv); end;");
        q.DeclareVariable(QStringLiteral("j"), otInteger);
        q.DeclareVariable(QStringLiteral("what"), otString);
        q.DeclareVariable(QStringLiteral("iv"), otString);
        q.SetVariable(QStringLiteral("what"), what);
        q.SetVariable(QStringLiteral("iv"), interval);
        q.Execute();
        // Until the commit the job belongs to this session's transaction, and the queue would not
        // see it.
        s.Commit();
        return q.GetVariable(QStringLiteral("j")).toLongLong();
    }
};

// Captures n by value, since the returned function outlives the call. It compares as a number, so
// it suits counts but not states, for which the scheduler test passes its own lambda.
auto equals(qlonglong n) {
    return [n](const QVariant &v) { return v.toLongLong() == n; };
}

} // namespace

TEST_F(Jobs, JobQueueProcessesGovernsTheQueue) {
    auto adm = logon("adm", "adm");
    auto app = logon();
    EXPECT_EQ(errorCode(*app, QStringLiteral("alter system set job_queue_processes = 0")), 1031);
    // A second statement after the value, a text, and numbers above and below the range must be
    // refused. Which error they raise is left open, unlike for the unknown parameter below.
    for (const char *bad : {"alter system set job_queue_processes = 1; drop table x", "alter system set job_queue_processes = 'x'",
                            "alter system set job_queue_processes = 5000", "alter system set job_queue_processes = -1"})
        EXPECT_NE(errorCode(*adm, QString::fromLatin1(bad)), 0) << bad;
    EXPECT_EQ(errorCode(*adm, QStringLiteral("alter system set no_such_parameter = 1")), 2065);

    run(*adm, QStringLiteral("alter system set job_queue_processes = 0 scope = both"));
    // Compares with upper(name) because the view holds the parameter names in lower case, as
    // db_name shows elsewhere.
    EXPECT_EQ(value(*adm, QStringLiteral("select value from v$parameter where upper(name) = 'JOB_QUEUE_PROCESSES'")).toString(),
              QStringLiteral("0"));
    submit(*app, QStringLiteral("insert into done values (1);"));
    // nothing runs while there are no job queue processes
    EXPECT_EQ(waitFor(*app, QStringLiteral("select count(*) from done"), equals(1), 1500).toLongLong(), 0);
    run(*adm, QStringLiteral("alter system set job_queue_processes = 2"));
    // The job was submitted while the queue stood still and is not submitted again, so raising the
    // parameter must make the queue pick up what is waiting.
    EXPECT_EQ(waitFor(*app, QStringLiteral("select count(*) from done"), equals(1)).toLongLong(), 1);
    // Polled separately, since the row in done can become visible before the job has been taken
    // off the queue.
    EXPECT_EQ(waitFor(*app, QStringLiteral("select count(*) from user_jobs"), equals(0)).toLongLong(), 0)
        << "a job without interval leaves the queue after it ran";
}

TEST_F(Jobs, ARunningJobIsListedAndARepeatingOneComesBack) {
    auto app = logon();
    // Set before the job is submitted, because the job is due at once and could otherwise run
    // through before the block exists. The condition in its SQL is true and changes nothing; it
    // carries the text that the hook looks for.
    local::testing::blockNext(QStringLiteral("vesk_job_wait"));
    qlonglong job = submit(*app, QStringLiteral("insert into done select 1 from dual where 'vesk_job_wait' is not null;"),
                           QStringLiteral("sysdate + 1"));
    ASSERT_TRUE(blockedJob());
    auto adm = logon("adm", "adm");
    EXPECT_EQ(value(*adm, QStringLiteral("select count(*) from dba_jobs_running where job = %1 and this_date is not null").arg(job))
                  .toLongLong(), 1);
    // A job runs in a session of its own, which V$SESSION lists under the job's owner. That is the
    // session to kill; the session of app has to survive.
    const qlonglong sid = value(*adm, QStringLiteral("select sid from dba_jobs_running where job = %1").arg(job)).toLongLong();
    EXPECT_EQ(value(*adm, QStringLiteral("select username || '/' || status from v$session where sid = %1").arg(sid)).toString(),
              QStringLiteral("APP/ACTIVE"));
    EXPECT_TRUE(value(*app, QStringLiteral("select this_date from user_jobs where job = %1").arg(job)).isValid());
    // a kill of the job's session fails this run; the job stays for its next date
    const qlonglong serial = value(*adm, QStringLiteral("select serial# from v$session where sid = %1").arg(sid)).toLongLong();
    run(*adm, QStringLiteral("alter system kill session '%1,%2'").arg(sid).arg(serial));
    // The kill reaches the job's thread with some delay, so the failure count is polled. The
    // checks after it can read directly, as the run is over once the failure is recorded.
    EXPECT_EQ(waitFor(*app, QStringLiteral("select failures from user_jobs where job = %1").arg(job), equals(1)).toLongLong(), 1);
    EXPECT_FALSE(value(*app, QStringLiteral("select this_date from user_jobs where job = %1").arg(job)).isValid());
    // One failure does not break a job; it takes sixteen, as the next test shows.
    EXPECT_EQ(value(*app, QStringLiteral("select broken from user_jobs where job = %1").arg(job)).toString(), QStringLiteral("N"));
    // its next try is a minute away; NEXT_DATE brings it forward and the run succeeds
    run(*app, QStringLiteral("begin dbms_job.next_date(%1, sysdate); commit; end;").arg(job));
    // The block held one statement, so this run passes. The count is exactly 1, which also shows
    // that the insert of the killed run was undone.
    EXPECT_EQ(waitFor(*app, QStringLiteral("select count(*) from done"), equals(1)).toLongLong(), 1);
    // A successful run sets the failure count back to 0. This can follow a moment after the row in
    // done is visible, hence another wait.
    EXPECT_EQ(waitFor(*app, QStringLiteral("select failures from user_jobs where job = %1").arg(job), equals(0)).toLongLong(), 0);
    // The interval sysdate + 1 gives a date one day ahead, of which a little has passed when it is
    // read. The limit of 0.9 leaves 2.4 hours of room, while a date that was not moved on would
    // give 0 or less.
    EXPECT_GT(value(*app, QStringLiteral("select next_date - sysdate from user_jobs where job = %1").arg(job)).toDouble(), 0.9);
}

TEST_F(Jobs, AJobBreaksAfterSixteenFailures) {
    auto app = logon();
    auto other = logon("adm", "adm");
    run(*app, QStringLiteral("alter session set nls_date_format = 'DD.MM.YYYY'"));
    TOracleQuery q(app.get());
    // The first date is tomorrow, so the queue leaves the job alone and the failures counted below
    // come from the explicit runs. The quotes are doubled because the job's text is itself a
    // literal in the block.
    q.SQL = QStringLiteral("begin dbms_job.submit(:j, 'raise_application_error(-20001, ''no luck'');', sysdate + 1, 'sysdate + 1'); end;");
    q.DeclareVariable(QStringLiteral("j"), otInteger);
    q.Execute();
    const qlonglong job = q.GetVariable(QStringLiteral("j")).toLongLong();
    // Each run reports its failure to the caller and counts it as well; the sixteenth brings the
    // count to the limit.
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(errorCode(*app, QStringLiteral("begin dbms_job.run(%1); end;").arg(job)), 12011) << i;
    // Failures and broken joined into one text: 16 and Y.
    EXPECT_EQ(value(*app, QStringLiteral("select failures || broken from user_jobs where job = %1").arg(job)).toString(),
              QStringLiteral("16Y"));
    // only the owner changes a job
    EXPECT_EQ(errorCode(*other, QStringLiteral("begin dbms_job.broken(%1, false); end;").arg(job)), 23421);
    // Taking the job out of the broken state also clears its failures, so the text becomes 0 and
    // N. The date is again tomorrow, to keep the queue away from it.
    run(*app, QStringLiteral("begin dbms_job.broken(%1, false, sysdate + 1); end;").arg(job));
    EXPECT_EQ(value(*app, QStringLiteral("select failures || broken from user_jobs where job = %1").arg(job)).toString(),
              QStringLiteral("0N"));
    // A null for the next date and the interval leaves them as they are; just the job's text
    // changes, to one that succeeds.
    run(*app, QStringLiteral("begin dbms_job.change(%1, 'insert into done values (2);', null, null); end;").arg(job));
    run(*app, QStringLiteral("begin dbms_job.run(%1); end;").arg(job));
    // Read from another session, which sees committed rows alone, so the row proves the commit.
    // The session of app would see its own insert either way.
    EXPECT_EQ(value(*other, QStringLiteral("select count(*) from app.done where n = 2")).toLongLong(), 1)
        << "DBMS_JOB.RUN commits the job's work";
}

TEST_F(Jobs, SchedulerJobsRunStopAndLogTheirRuns) {
    auto app = logon();
    // Created disabled, so it does not start before the test is ready, and with auto_drop off, so
    // its row is still there to be asked for its state after a run.
    run(*app, QStringLiteral("begin dbms_scheduler.create_job(job_name => 'APP.LONG_JOB', job_type => 'PLSQL_BLOCK', "
                             "job_action => 'begin insert into done select 3 from dual where ''vesk_sched_wait'' is not null; end;', "
                             "start_date => sysdate, enabled => false, auto_drop => false); end;"));
    local::testing::blockNext(QStringLiteral("vesk_sched_wait"));
    // The job is not running yet, so there is nothing to stop. None of the calls up to run_job
    // executes the marked insert, so the block set above is still waiting for it.
    EXPECT_EQ(errorCode(*app, QStringLiteral("begin dbms_scheduler.stop_job('APP.LONG_JOB'); end;")), 27366);
    EXPECT_EQ(errorCode(*app, QStringLiteral("begin dbms_scheduler.set_attribute('APP.LONG_JOB', 'NO_SUCH', 1); end;")), 27469);
    run(*app, QStringLiteral("begin dbms_scheduler.set_attribute('APP.LONG_JOB', 'MAX_FAILURES', 10); end;"));
    // With use_current_session true this session would run the insert itself and be held by the
    // block. With false the call returns and the job runs in the background, although it is
    // disabled.
    run(*app, QStringLiteral("begin dbms_scheduler.run_job(job_name => 'APP.LONG_JOB', use_current_session => false); end;"));
    ASSERT_TRUE(blockedJob());
    EXPECT_EQ(value(*app, QStringLiteral("select state from all_scheduler_jobs where job_name = 'LONG_JOB'")).toString(),
              QStringLiteral("RUNNING"));
    EXPECT_EQ(value(*app, QStringLiteral("select count(*) from all_scheduler_running_jobs where job_name = 'LONG_JOB' "
                                         "and session_id is not null")).toLongLong(), 1);
    EXPECT_TRUE(value(*app, QStringLiteral("select last_start_date from all_scheduler_jobs")).isValid());
    // The state is read right after the call without polling, so stop_job must not return before
    // the run has ended.
    run(*app, QStringLiteral("begin dbms_scheduler.stop_job(job_name => 'APP.LONG_JOB', force => true); end;"));
    EXPECT_EQ(value(*app, QStringLiteral("select state from all_scheduler_jobs where job_name = 'LONG_JOB'")).toString(),
              QStringLiteral("STOPPED"));
    run(*app, QStringLiteral("begin dbms_scheduler.disable(name => 'APP.LONG_JOB'); end;"));
    // State and enabled joined: DISABLED and FALSE. The state STOPPED is replaced here, while the
    // log of the run below keeps it.
    EXPECT_EQ(value(*app, QStringLiteral("select state || enabled from all_scheduler_jobs where job_name = 'LONG_JOB'")).toString(),
              QStringLiteral("DISABLEDFALSE"));
    EXPECT_EQ(value(*app, QStringLiteral("select status from all_scheduler_job_run_details where job_name = 'LONG_JOB'")).toString(),
              QStringLiteral("STOPPED"));
    EXPECT_EQ(value(*app, QStringLiteral("select count(*) from done")).toLongLong(), 0) << "the stopped run's work is undone";

    // enabled again it runs to its end
    run(*app, QStringLiteral("begin dbms_scheduler.enable('APP.LONG_JOB'); end;"));
    EXPECT_EQ(waitFor(*app, QStringLiteral("select state from all_scheduler_jobs where job_name = 'LONG_JOB'"),
                      [](const QVariant &v) { return v.toString() == QLatin1String("SUCCEEDED"); }).toString(),
              QStringLiteral("SUCCEEDED"));
    // Exactly one row with 3: the stopped run added none.
    EXPECT_EQ(value(*app, QStringLiteral("select count(*) from done where n = 3")).toLongLong(), 1);
    EXPECT_EQ(value(*app, QStringLiteral("select count(*) from all_scheduler_job_run_details where job_name = 'LONG_JOB' "
                                         "and status = 'SUCCEEDED'")).toLongLong(), 1);
    // With auto_drop off the job is still there after its success and must be dropped by hand; the
    // next call then finds no such job.
    run(*app, QStringLiteral("begin dbms_scheduler.drop_job('APP.LONG_JOB'); end;"));
    EXPECT_EQ(errorCode(*app, QStringLiteral("begin dbms_scheduler.enable('APP.LONG_JOB'); end;")), 27476);
}

TEST_F(Jobs, TheLastLogoffEndsARunningJob) {
    {
        // The database's only session in this process, as the one from SetUp is closed. The inner
        // block exists to end it at a known point, while the job is held.
        auto app = logon();
        run(*app, QStringLiteral("begin dbms_scheduler.create_job(job_name => 'CLOSE_JOB', job_type => 'PLSQL_BLOCK', "
                                 "job_action => 'insert into done select 4 from dual where ''vesk_close_wait'' is not null;', "
                                 "auto_drop => false); end;"));
        // The job is created without being enabled and starts with the enable below, so the block
        // is in place in time.
        local::testing::blockNext(QStringLiteral("vesk_close_wait"));
        run(*app, QStringLiteral("begin dbms_scheduler.enable('CLOSE_JOB'); end;"));
        ASSERT_TRUE(blockedJob());
    }  // the database's last session in this process closes: the job is stopped, its thread joined
    // Checked without waiting: closing the session must have ended the job before the destructor
    // returned.
    EXPECT_EQ(local::testing::blockedNow(), 0);
    auto app = logon();
    // A new session opens the database again, so the state comes from what the stopped job left in
    // its catalog, not from a thread still running.
    EXPECT_EQ(value(*app, QStringLiteral("select state from user_scheduler_jobs")).toString(), QStringLiteral("STOPPED"));
    EXPECT_EQ(value(*app, QStringLiteral("select count(*) from done")).toLongLong(), 0);
}

TEST_F(Jobs, KillSessionEndsTheNextCall) {
    auto victim = logon();
    auto adm = logon("adm", "adm");
    // Left uncommitted on purpose, so that the last check can tell whether the kill rolls back the
    // session's work.
    run(*victim, QStringLiteral("insert into done values (5)"));
    TOracleQuery q(adm.get());
    q.SQL = QStringLiteral("select sid, serial#, osuser, machine, program, status, logon_time from v$session where username = 'APP'");
    q.Execute();
    ASSERT_FALSE(q.Eof());
    EXPECT_FALSE(q.FieldAsString(2).isEmpty());
    EXPECT_FALSE(q.FieldAsString(3).isEmpty());
    EXPECT_FALSE(q.FieldAsString(4).isEmpty());
    // The victim has no call in progress while ADM asks. The job's session in the test above was
    // ACTIVE, as it was held inside a statement.
    EXPECT_EQ(q.FieldAsString(5), QStringLiteral("INACTIVE"));
    EXPECT_TRUE(q.Field(6).toDateTime().isValid());
    const QString spec = q.FieldAsString(0) + QLatin1Char(',') + q.FieldAsString(1);
    // The right session number with a serial number one too high must be refused: the pair
    // identifies the session, so a stale serial cannot hit another one that has taken over the
    // number.
    EXPECT_EQ(errorCode(*adm, QStringLiteral("alter system kill session '%1,%2'").arg(q.FieldAsString(0)).arg(q.Field(1).toLongLong() + 1)),
              30);
    EXPECT_EQ(errorCode(*adm, QStringLiteral("alter system kill session 'x'")), 26);
    // The victim may not even kill its own session without the right. That the call is answered
    // with this error also shows that the refused kills before it did no harm.
    EXPECT_EQ(errorCode(*victim, QStringLiteral("alter system kill session '%1'").arg(spec)), 1031);
    run(*adm, QStringLiteral("alter system kill session '%1' immediate").arg(spec));
    // The first call after the kill is told about it, and from then on the session is simply not
    // logged on, so the two codes must come in this order.
    EXPECT_EQ(errorCode(*victim, QStringLiteral("select 1 from dual")), 28);
    EXPECT_EQ(errorCode(*victim, QStringLiteral("select 1 from dual")), 1012);
    EXPECT_EQ(value(*adm, QStringLiteral("select count(*) from app.done")).toLongLong(), 0) << "the killed session's work is undone";
}

TEST_F(Jobs, ParametersTheToolsRead) {
    auto adm = logon("adm", "adm");
    TOracleQuery q(adm.get());
    q.SQL = QStringLiteral("select name, value from v$parameter where name in ('log_archive_start', 'standby_archive_dest', "
                           "'utl_file_dir', 'db_name') order by name");
    q.Execute();
    // db_name is the last part of the folder's path, J. The row of utl_file_dir ends after the |
    // because the parameter has no value. The names sort as listed, so the order is fixed.
    EXPECT_EQ(localtest::joinedRows(q), QStringLiteral("db_name|J;log_archive_start|FALSE;standby_archive_dest|%ORACLE_HOME%\\RDBMS;"
                                                       "utl_file_dir|"));
    // db_name cannot be changed at all, not even with scope = spfile, which the next statement
    // uses with success.
    EXPECT_EQ(errorCode(*adm, QStringLiteral("alter system set db_name = 'X' scope = spfile")), 2095);
    run(*adm, QStringLiteral("alter system set log_archive_start = true scope = spfile"));
    // Value and isdefault joined: the true that was set comes back as TRUE, and FALSE says that
    // the parameter no longer has its default.
    EXPECT_EQ(value(*adm, QStringLiteral("select value || isdefault from v$parameter where name = 'log_archive_start'")).toString(),
              QStringLiteral("TRUEFALSE"));
}
