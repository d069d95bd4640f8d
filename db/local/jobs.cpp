// DBMS_JOB and DBMS_SCHEDULER, and the queue that runs their jobs.
#include "db/local/jobs.h"

#include "db/local/builtins.h"

#include "db/local/catalog.h"
#include "db/local/session.h"
#include "db/local/registry.h"
#include "db/local/rights.h"
#include "db/local/sqlite.h"
#include "db/local/system.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace vesk::db::local {

namespace {

constexpr int kMaxFailures = 16;  // a DBMS_JOB job breaks after this many failures in a row

// Dates are kept as day numbers with a fraction, so in this code 1.0 / 24 is an hour and 1 /
// 1440.0 a minute.
double now() { return toDays(QDateTime::currentDateTime()); }
qlonglong pid() { return QCoreApplication::applicationPid(); }

// WHAT of a job as the block that runs it.
QString jobBlock(const QString &what) {
    // WHAT has to bring its own semicolon: "calc(1);" becomes "begin calc(1);", a line break, then
    // "end;". The line break matters when WHAT ends in a "--" comment, which would otherwise
    // swallow the closing "end;".
    const QString w = what.trimmed();
    if (w.startsWith(QLatin1String("begin"), Qt::CaseInsensitive) || w.startsWith(QLatin1String("declare"), Qt::CaseInsensitive))
        return w;
    return QStringLiteral("begin ") + w + QStringLiteral("\nend;");
}

// A STORED_PROCEDURE action is a bare name, so the semicolon is added here: PURGE_LOG becomes
// "begin PURGE_LOG; end;". Other types go through jobBlock, which expects the semicolon in the
// text.
QString schedulerBlock(const QString &action, const QString &type) {
    if (type.compare(QLatin1String("STORED_PROCEDURE"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("begin %1; end;").arg(action);
    return jobBlock(action);
}

// A calendar expression FREQ=...;INTERVAL=n as a step in days, 0 when it is none.
double calendarStep(const QString &repeat, bool *valid = nullptr) {
    if (valid)
        *valid = true;
    // An unknown key such as BYDAY clears *valid but does not stop the parse, so the step is still
    // worked out from FREQ and INTERVAL. A caller that passes no valid pointer sees just the step.
    QString freq;
    int interval = 1;
    for (const QString &part : repeat.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
        const QString value = part.section(QLatin1Char('='), 1).trimmed().toUpper();
        if (key == QLatin1String("FREQ"))
            freq = value;
        else if (key == QLatin1String("INTERVAL"))
            interval = value.toInt();
        else if (valid)
            *valid = false;
    }
    // Steps are fixed lengths, not calendar arithmetic: a month is 30 days and a year 365.
    // FREQ=HOURLY;INTERVAL=6 gives 6 / 24 = 0.25 days.
    static const std::pair<const char *, double> units[] = {
        {"YEARLY", 365}, {"MONTHLY", 30}, {"WEEKLY", 7}, {"DAILY", 1}, {"HOURLY", 1.0 / 24},
        {"MINUTELY", 1.0 / 1440}, {"SECONDLY", 1.0 / 86400}};
    // toInt() yields 0 for text that is no number, so INTERVAL=x fails the range test just as 0 or
    // 1000 does. Those cases, and a missing or unknown FREQ, fall through to the return of 0 with
    // *valid cleared.
    for (auto [name, days] : units)
        if (freq == QLatin1String(name) && interval >= 1 && interval <= 999)
            return days * interval;
    if (valid)
        *valid = false;
    return 0;
}

bool isCalendar(const QString &repeat) { return repeat.trimmed().startsWith(QLatin1String("FREQ"), Qt::CaseInsensitive); }
// The word "null" counts as no interval because intervalArg stores that text for DBMS_JOB jobs,
// while a scheduler job without REPEAT_INTERVAL has a real null, read as an empty string.
bool isNone(const QString &interval) {
    const QString t = interval.trimmed();
    return t.isEmpty() || t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
}

// The next date of a job after a run: its interval evaluated in the job's session,
// or the calendar step past now. Invalid when the job does not repeat.
QVariant calendarNext(const QString &interval, double scheduled) {
    // Anything but a calendar expression ends up with step 0 and an invalid result, which also
    // keeps the loop below from running forever on a step of zero.
    const double step = isCalendar(interval) ? calendarStep(interval) : 0;
    if (step <= 0)
        return {};
    double next = scheduled;
    const double t = now();
    // Steps are counted from the planned date, not from now, so a late run does not shift the
    // rhythm, and missed dates are skipped instead of made up. Planned 100.0, step 0.25, now
    // 100.6: 100.25 and 100.5 are passed over and 100.75 is returned.
    while (next <= t)
        next += step;
    return next;
}

// A plain interval such as "sysdate + 1" is SQL, evaluated through the given session once the run
// is over, so it counts from the end of the run. A null result, no row or an error gives an
// invalid QVariant, which callers take as "does not repeat".
QVariant nextDate(LocalSession &conn, const QString &interval, double scheduled) {
    if (isNone(interval))
        return {};
    if (isCalendar(interval))
        return calendarNext(interval, scheduled);
    std::vector<driver::Bind> none;
    int rows = 0;
    try {
        auto cur = conn.execute(QStringLiteral("select ") + interval + QStringLiteral(" from dual"), none, rows);
        if (cur && cur->next() && !cur->isNull(0))
            return toDays(cur->value(0).toDateTime());
    } catch (const EOracleError &) {
        // an interval that does not evaluate: no next run, as Oracle leaves it
    }
    return {};
}

// ------------------------------------------------------------------ the queue

struct Claim {
    // A claim is a copy of the row as read when the job was found due. Changes made to WHAT or the
    // interval while the job runs do not reach that run, nor the next date worked out from this
    // copy.
    qlonglong job = 0;
    QString owner, what, interval, jobName, jobType;
    // The next_date the job was claimed for. It is the base of the calendar steps and goes into
    // the run log as the requested start.
    double scheduled = 0;
    bool scheduler() const { return !jobName.isEmpty(); }
};

// Succeeded and Failed are runs that came to their own end. Stopped (by stop()) and Closed (by
// shutdown()) are runs that were cut off; they get their next date without using the session,
// which may have been killed.
enum class Outcome { Succeeded, Failed, Stopped, Closed };

// Serves one database folder with one poll thread, which claims due rows, and one further thread
// per run. Ownership of a job is settled in the jobs table, so several processes can poll the same
// database; the members here cover just the runs of this process.
class Queue {
public:
    explicit Queue(QString folder) : folder_(std::move(folder)) {}
    ~Queue() { shutdown(); }

    // Starts the poll thread (once) and lets it look for due jobs now.
    void wake() {
        // After shutdown() has set quit_ no thread may be started, since shutdown() has already
        // taken poll_ away to join it and a later thread would be left unjoined.
        std::lock_guard l(m_);
        if (quit_)
            return;
        if (!poll_.joinable())
            poll_ = std::thread([this] { loop(); });
        // One condition variable serves the poll thread and those waiting in endRun, so everyone
        // is woken and has to test its own condition again.
        cv_.notify_all();
    }

    // Stops the run of a job of this process (key "#job" or "OWNER.NAME") and
    // waits until it has ended. False when it does not run here.
    bool stop(const QString &key) {
        std::unique_lock l(m_);
        Run *run = find(key);
        if (!run)
            return false;
        // Set before the first kill, under the lock, so that execute() finds the flag when it
        // sorts the resulting error into Stopped instead of Failed. A run that still manages to
        // succeed stays Succeeded.
        run->stopRequested = true;
        endRun(l, *run);
        return true;
    }

    bool running(const QString &key) {
        std::lock_guard l(m_);
        return find(key) != nullptr;
    }

    void shutdown() {
        // The order matters: quit_ first, so the poll thread gives new claims back instead of
        // starting them; then the runs are ended, the poll thread is joined, and last the finished
        // runs are joined, when nobody can add to the list any more.
        std::unique_lock l(m_);
        quit_ = true;
        cv_.notify_all();
        // endRun lets go of the lock while it waits and the poll thread may reap other runs
        // meanwhile. The walk survives that because list iterators stay valid and the waiters
        // count keeps the current entry in place.
        for (Run &r : runs_)
            endRun(l, r);
        // Moving the thread out under the lock makes a second call harmless: ~Queue calls
        // shutdown() again after Queues::closed() and finds nothing to join. The join itself needs
        // the lock released, as loop() takes m_ before it can see quit_ and leave.
        std::thread poll = std::move(poll_);
        l.unlock();
        if (poll.joinable())
            poll.join();
        l.lock();
        reap(l, true);
    }

private:
    // The run's thread holds a reference to its entry, so the entry must neither move nor vanish
    // before done is set. That is why the runs live in a std::list. The fields other than key and
    // thread change under m_.
    struct Run {
        QString key;
        std::thread thread;
        // Borrowed from execute(), which owns the session. Null before the session is open and
        // again once the job's block has ended, so a kill can reach it just in between.
        LocalSession *conn = nullptr;
        bool stopRequested = false;
        bool done = false;
        int waiters = 0;  // stop() and shutdown() waiting for its end: it stays in the list meanwhile
    };

    // The caller holds m_. Finished runs are passed over because a repeating job can be started
    // again, under the same key, before its previous entry has been reaped.
    Run *find(const QString &key) {
        for (Run &r : runs_)
            if (r.key == key && !r.done)
                return &r;
        return nullptr;
    }

    // Kills the run's session until the run has ended (a kill between two calls
    // of the job would otherwise be lost).
    void endRun(std::unique_lock<std::mutex> &l, Run &run) {
        // Called with the lock held and returns with it held. wait_for gives the lock up for up to
        // 10 ms a turn, which lets execute() publish its session or set done. A run whose session
        // is not open yet is not killed in that turn but in a later one.
        ++run.waiters;
        while (!run.done) {
            if (run.conn)
                run.conn->kill();
            cv_.wait_for(l, std::chrono::milliseconds(10));
        }
        --run.waiters;
    }

    // Joins finished runs (all of them when closing).
    void reap(std::unique_lock<std::mutex> &l, bool all) {
        for (auto it = runs_.begin(); it != runs_.end();) {
            if ((!it->done || it->waiters > 0) && !all) {
                ++it;
                continue;
            }
            // The thread is moved out and the entry erased before the lock is released, so nobody
            // can find a half-removed run. The join happens unlocked because a run that still had
            // to take m_ to finish would otherwise hang. Keeping the iterator across the gap
            // relies on there being one reaper at a time: the poll thread, then shutdown() after
            // joining it.
            std::thread t = std::move(it->thread);
            it = runs_.erase(it);
            l.unlock();
            if (t.joinable())
                t.join();
            l.lock();
        }
    }

    void loop() {
        // The poll thread opens a catalog connection of its own and keeps it until it ends. Each
        // round reaps finished runs, claims due jobs, starts them and sleeps.
        sqlite3 *cat = nullptr;
        try {
            cat = openCatalog(folder_);
        } catch (const EOracleError &) {
            return;  // the database is gone: no queue to run
        }
        DbCloser closer{cat};
        std::unique_lock l(m_);
        while (!quit_) {
            reap(l, false);
            // Claiming works on the database and may take a while, so it runs without the lock;
            // wake(), stop() and shutdown() are not held up by it. The price is that quit_ can
            // change meanwhile and has to be tested again below.
            l.unlock();
            std::vector<Claim> claims;
            try {
                claims = claimDue(cat);
            } catch (const EOracleError &) {
                // the catalog is busy: the next round claims the due jobs
            }
            l.lock();
            for (Claim &c : claims) {
                if (quit_) {
                    // The row is already marked as taken by this process, so a claim that will not
                    // be started has to be undone, or the job would look as if it were running.
                    release(cat, c);
                    continue;
                }
                // The entry is completed and its thread started under one hold of the lock, so
                // find() does not see it half filled. The lambda copies the claim, as the vector
                // ends with this round, but keeps a pointer to the entry, which the list leaves in
                // place.
                runs_.emplace_back();
                Run *run = &runs_.back();
                // Gives "#12" for DBMS_JOB job 12 and "SCOTT.NIGHTLY" for a scheduler job.
                // STOP_JOB and DROP_JOB build the same key from the job's owner and name, so the
                // two forms must stay in step.
                run->key = c.scheduler() ? c.owner + QLatin1Char('.') + c.jobName : QStringLiteral("#%1").arg(c.job);
                run->thread = std::thread([this, run, c] { execute(*run, c); });
            }
            // quit_ is tested again because a notify sent while the lock was free during claiming
            // is lost. The one-second limit is what notices jobs that become due by the passing of
            // time, and changes made by other processes, which cannot signal this condition
            // variable.
            if (!quit_)
                cv_.wait_for(l, std::chrono::seconds(1));
        }
    }

    // Claims the jobs that are due, as many as job_queue_processes allows.
    std::vector<Claim> claimDue(sqlite3 *cat) {
        cleanDeadSessions(cat);
        // claims of processes that ended without finishing their runs
        Stmt stale(cat, QStringLiteral("select distinct runner_pid from jobs where runner_pid is not null"));
        // The dead process numbers are collected first and the query reset, so that no read of
        // jobs is open while the same table is updated.
        QList<qlonglong> dead;
        // A process counts as alive while its directory under /proc exists, which ties this test
        // to Linux.
        while (stale.step())
            if (!QFileInfo::exists(QStringLiteral("/proc/%1").arg(stale.integer(0))))
                dead << stale.integer(0);
        stale.reset();
        for (qlonglong p : dead) {
            // next_date is left alone. An unbroken DBMS_JOB job is therefore due again at once,
            // while a scheduler job goes to STOPPED, which the query for due jobs ignores until
            // somebody enables or runs it again.
            Stmt r(cat, QStringLiteral("update jobs set this_date=null, runner_pid=null, runner_sid=null, "
                                       "state=case when job_name is null then state else 'STOPPED' end where runner_pid=?"));
            r.bind(1, p);
            r.run();
        }
        const int processes = parameter(cat, folder_, QStringLiteral("job_queue_processes")).toInt();
        Stmt busy(cat, QStringLiteral("select count(*) from jobs where runner_pid is not null"));
        busy.step();
        // The count covers claims of every process on this database, since it reads the shared
        // table. With job_queue_processes at 10 and 8 rows claimed, this round may take 2 jobs.
        int room = processes - int(busy.integer(0));
        busy.reset();
        std::vector<Claim> out;
        if (room <= 0)
            return out;
        const double t = now();
        // The longest overdue jobs come first, with the job number deciding ties, so a shortage of
        // slots delays the most recent ones. A DBMS_JOB job has to be unbroken and a scheduler job
        // in state SCHEDULED; enabled is not looked at here.
        Stmt due(cat, QStringLiteral(
            "select job, priv_user, what, interval, job_name, job_type, schema_user, next_date from jobs "
            "where runner_pid is null and next_date <= ? and ((job_name is null and broken='N') "
            "or (job_name is not null and state='SCHEDULED')) order by next_date, job"));
        due.bind(1, t);
        std::vector<Claim> candidates;
        while (due.step()) {
            Claim c;
            c.job = due.integer(0);
            c.jobName = due.null(4) ? QString() : due.text(4);
            // The user the run's session is opened for: schema_user for a scheduler job, priv_user
            // for a DBMS_JOB job. For a scheduler job it is also the owner part of the run's key.
            c.owner = c.scheduler() ? due.text(6) : due.text(1);
            c.what = due.text(2);
            c.interval = due.null(3) ? QString() : due.text(3);
            c.jobType = due.text(5);
            c.scheduled = due.real(7);
            candidates.push_back(c);
        }
        due.reset();
        for (const Claim &c : candidates) {
            // Counts claims that were won, so losing a job to another process leaves its slot to
            // the next candidate.
            if (int(out.size()) >= room)
                break;
            // The conditions of the query are repeated because another process may have claimed,
            // broken or disabled the job since it was read. The update decides who gets it: one
            // changed row means it is ours, none means the job is passed over. A DBMS_JOB job
            // keeps its last_date here, as that is set by a successful run.
            Stmt claim(cat, c.scheduler()
                                ? QStringLiteral("update jobs set runner_pid=?, this_date=?, last_date=?, state='RUNNING', "
                                                 "run_count=run_count + 1 where job=? and runner_pid is null and state='SCHEDULED'")
                                : QStringLiteral("update jobs set runner_pid=?, this_date=?, last_date=last_date where job=? "
                                                 "and runner_pid is null and broken='N'"));
            claim.bind(1, pid()).bind(2, t);
            if (c.scheduler())
                claim.bind(3, t).bind(4, c.job);
            else
                claim.bind(3, c.job);
            claim.run();
            if (sqlite3_changes(cat) == 1)
                out.push_back(c);
        }
        return out;
    }

    // Gives a claim back (the queue closes before the run started).
    static void release(sqlite3 *cat, const Claim &c) {
        // next_date stays as it was, so the job is still due and the next queue to poll this
        // database can take it. The claim had counted a run of a scheduler job, which is taken
        // back here.
        Stmt r(cat, QStringLiteral("update jobs set runner_pid=null, this_date=null, runner_sid=null, "
                                   "state=case when job_name is null then state else 'SCHEDULED' end, "
                                   "run_count=case when job_name is null then run_count else run_count - 1 end where job=?"));
        r.bind(1, c.job);
        r.run();
    }

    // Body of a run's thread: opens a session for the owner, runs the block, sorts the result,
    // records it in the catalog and reports done as its last step. EOracleError is caught at every
    // stage, since an exception leaving a thread function ends the process.
    void execute(Run &run, const Claim &c) {
        std::unique_ptr<LocalSession> conn;
        Outcome outcome = Outcome::Failed;
        int error = 0;
        QString message;
        const double started = now();
        try {
            // This can fail too. conn is then null, the run counts as Failed with session id 0,
            // and a non-calendar interval yields no next date because there is no session to
            // evaluate it in.
            conn = LocalSession::openInternal(folder_, c.owner);
            {
                // From here on endRun can kill the session. A stop asked for earlier is not lost,
                // because endRun keeps trying until done is set.
                std::lock_guard l(m_);
                run.conn = conn.get();
            }
            Stmt s(conn->catalog(), QStringLiteral("update jobs set runner_sid=? where job=?"));
            s.bind(1, conn->sessionId()).bind(2, c.job);
            s.run();
            std::vector<driver::Bind> none;
            int rows = 0;
            conn->execute(c.scheduler() ? schedulerBlock(c.what, c.jobType) : jobBlock(c.what), none, rows);
            conn->commit();
            outcome = Outcome::Succeeded;
        } catch (const EOracleError &e) {
            error = e.ErrorCode();
            message = e.Message();
            if (conn)
                try {
                    conn->rollback();
                } catch (const EOracleError &) {
                    // the run's own error is the one recorded
                }
        }
        {
            // Clearing conn under the lock ends the time in which the session may be killed.
            // Without it a late kill could hit the evaluation of the interval or a session already
            // destroyed.
            std::lock_guard l(m_);
            run.conn = nullptr;
            // A kill reaches the job as an ordinary error, so the flags tell why the run ended. A
            // requested stop is tested first and wins when the database is closing as well.
            // Success is not overruled by either flag.
            if (outcome != Outcome::Succeeded && run.stopRequested)
                outcome = Outcome::Stopped;
            else if (outcome != Outcome::Succeeded && quit_)
                outcome = Outcome::Closed;
        }
        try {
            // a fresh session: the run's own may have been killed
            sqlite3 *cat = openCatalog(folder_);
            DbCloser closer{cat};
            const bool finished = outcome == Outcome::Succeeded || outcome == Outcome::Failed;
            // The interval is evaluated in the session just when the run came to its own end.
            // After a stop or close calendarNext is used, which needs no session; a plain SQL
            // interval then gives no next date.
            const QVariant next = conn && finished ? nextDate(*conn, c.interval, c.scheduled)
                                                   : calendarNext(c.interval, c.scheduled);
            record(cat, c, outcome, next, started, error, message, conn ? conn->sessionId() : 0);
        } catch (const EOracleError &) {
            // the database is gone or busy: the run goes unrecorded, nothing to report it to
        }
        // The result is recorded and the session closed before done is set, so whoever waits in
        // stop() or shutdown() finds the row settled and the session gone when the wait ends.
        conn.reset();
        std::lock_guard l(m_);
        // Last use of the entry. Once this lock is released reap() may erase it, so nothing after
        // this point may touch run.
        run.done = true;
        cv_.notify_all();
    }

    static void record(sqlite3 *cat, const Claim &c, Outcome outcome, const QVariant &next, double started, int error,
                       const QString &message, int sid) {
        const double t = now();
        // Day numbers to seconds: a run of 0.0005 days took 43.2 seconds.
        const double secs = (t - started) * 86400.0;
        if (!c.scheduler()) {
            // Closing the database is not the job's failure: failures, broken and next_date stay
            // as they were, so the job is due again when a queue next polls.
            if (outcome == Outcome::Closed) {
                Stmt r(cat, QStringLiteral("update jobs set this_date=null, runner_pid=null, runner_sid=null where job=?"));
                r.bind(1, c.job);
                r.run();
                return;
            }
            // A DBMS_JOB job without a next date has done its work and leaves the queue. After a
            // failure it stays, so that it can be tried again.
            if (outcome == Outcome::Succeeded && !next.isValid()) {
                Stmt d(cat, QStringLiteral("delete from jobs where job=?"));
                d.bind(1, c.job);
                d.run();
                return;
            }
            // a failed job is tried again after 1, 2, 4 ... minutes, and breaks after 16 failures
            Stmt u(cat, QStringLiteral(
                "update jobs set this_date=null, runner_pid=null, runner_sid=null, total_time=total_time + ?1, "
                "last_date=case when ?2 then ?3 else last_date end, failures=case when ?2 then 0 else failures + 1 end, "
                "broken=case when not ?2 and failures + 1 >= ?4 then 'Y' else broken end, "
                "next_date=case when ?2 then ?5 when failures + 1 >= ?4 then ?6 "
                "else min(?7 + (1 << min(failures, 10)) / 1440.0, coalesce(?5, 1e12)) end where job=?8"));
            // SQLite reads the old row on the right-hand sides, so failures is the count before
            // this run. The first failure waits 1 << 0 = 1 minute, the fifth 1 << 4 = 16, and from
            // the eleventh on 1024. The regular next date wins if it comes sooner; 1e12 stands in
            // when there is none. With 15 earlier failures this one is the 16th: broken becomes Y
            // and the date moves to the year 4000.
            const bool ok = outcome == Outcome::Succeeded;
            u.bind(1, secs).bind(2, ok ? 1 : 0).bind(3, started).bind(4, kMaxFailures).bind(5, next)
                .bind(6, toDays(QDateTime(QDate(4000, 1, 1), QTime(0, 0)))).bind(7, t).bind(8, c.job);
            u.run();
            return;
        }
        const bool repeats = next.isValid();
        const char *status = outcome == Outcome::Succeeded ? "SUCCEEDED" : outcome == Outcome::Failed ? "FAILED" : "STOPPED";
        // A repeating job goes back to SCHEDULED, unless it was disabled during the run, in which
        // case the outcome stays as its state. A job that does not repeat keeps its outcome as
        // state and is disabled if it ran to its end; after a stop or close enabled is left alone.
        // A null next date leaves next_date untouched.
        Stmt u(cat, QStringLiteral(
            "update jobs set this_date=null, runner_pid=null, runner_sid=null, total_time=total_time + ?1, "
            "failures=failures + ?2, next_date=coalesce(?3, next_date), "
            "state=case when ?4 and enabled='TRUE' then 'SCHEDULED' else ?5 end, "
            "enabled=case when ?4 then enabled when ?6 then 'FALSE' else enabled end where job=?7"));
        u.bind(1, secs).bind(2, outcome == Outcome::Failed ? 1 : 0).bind(3, next).bind(4, repeats ? 1 : 0)
            .bind(5, QString::fromLatin1(status)).bind(6, outcome == Outcome::Succeeded || outcome == Outcome::Failed ? 1 : 0)
            .bind(7, c.job);
        u.run();
        // DBMS_JOB runs have returned above, so this log holds scheduler runs. It keeps the
        // planned start next to the actual one, which shows how long a job waited for a slot. A
        // closed run is logged as STOPPED like a stopped one, with info telling them apart.
        Stmt log(cat, QStringLiteral("insert into job_runs(log_date, owner, job_name, status, error, req_start, actual_start, "
                                     "duration, session_id, info) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        log.bind(1, t).bind(2, c.owner).bind(3, c.jobName).bind(4, QString::fromLatin1(status)).bind(5, error)
            .bind(6, c.scheduled).bind(7, started).bind(8, secs).bind(9, sid)
            .bind(10, outcome == Outcome::Closed ? QStringLiteral("REASON=\"database closed\"")
                      : outcome == Outcome::Stopped ? QStringLiteral("REASON=\"Stop job called by user\"")
                                                    : (message.isEmpty() ? QVariant() : QVariant(message)));
        log.run();
        // A failed run drops the job as well as a successful one. A job that was cut off is kept,
        // so it can be enabled or run again. The log row written above does not depend on the
        // job's row.
        if (!repeats && outcome != Outcome::Stopped && outcome != Outcome::Closed) {
            Stmt d(cat, QStringLiteral("delete from jobs where job=? and auto_drop='TRUE'"));
            d.bind(1, c.job);
            d.run();
        }
    }

    const QString folder_;
    // Guards poll_, runs_, quit_ and the changing fields of the entries. It is not held during
    // catalog claims or while a job's block runs.
    std::mutex m_;
    std::condition_variable cv_;
    std::thread poll_;
    std::list<Run> runs_;
    // Not reset once set. A database that is opened again gets a new Queue, because
    // Queues::closed() removes the entry along with the old one.
    bool quit_ = false;
};

// The queues of the databases open in this process.
class Queues {
public:
    static Queues &instance() {
        static Queues q;
        return q;
    }
    void opened(const QString &folder, sqlite3 *cat) {
        std::shared_ptr<Queue> q;
        {
            // The queue is created with the first session of a folder, but its thread is not. The
            // lock covers just the map; the shared pointer taken out of it is used after the lock
            // is gone.
            std::lock_guard l(m_);
            Entry &e = entries_[folder];
            ++e.sessions;
            if (!e.queue)
                e.queue = std::make_shared<Queue>(folder);
            q = e.queue;
        }
        // A database without jobs gets no poll thread at this point. The procedures that make a
        // job due call wake(), which starts it then.
        Stmt any(cat, QStringLiteral("select exists(select 1 from jobs)"));
        if (any.step() && any.integer(0))
            q->wake();
    }
    void closed(const QString &folder) {
        std::shared_ptr<Queue> q;
        {
            // The entry goes under the lock when the last session closes, but shutdown() runs
            // after it is released. It waits for running jobs, and a job that submits another one
            // takes this same lock through wake() and of(), so holding it here could block both
            // sides.
            std::lock_guard l(m_);
            auto it = entries_.find(folder);
            if (it == entries_.end() || --it->second.sessions > 0)
                return;
            q = std::move(it->second.queue);
            entries_.erase(it);
        }
        if (q)
            q->shutdown();
    }
    // Null when no session is counted for the folder. The shared pointer keeps the queue alive for
    // the caller even if the last session closes meanwhile; wake() on it then does nothing.
    std::shared_ptr<Queue> of(const QString &folder) {
        std::lock_guard l(m_);
        auto it = entries_.find(folder);
        return it == entries_.end() ? nullptr : it->second.queue;
    }
    ~Queues() {
        // The map is emptied under the lock and the queues are shut down outside it, for the same
        // reason as in closed(). A closed() call that arrives during this finds no entry and
        // returns.
        std::map<QString, Entry> left;
        {
            std::lock_guard l(m_);
            left.swap(entries_);
        }
        for (auto &[folder, e] : left)
            if (e.queue)
                e.queue->shutdown();
    }

private:
    Queues() { findBuiltin(QString()); }  // the registry outlives the queues
    struct Entry {
        int sessions = 0;
        std::shared_ptr<Queue> queue;
    };
    std::mutex m_;
    std::map<QString, Entry> entries_;
};

void wake(Session &s) {
    if (auto q = Queues::instance().of(s.databaseFolder()))
        q->wake();
}

// ------------------------------------------------------------------ DBMS_JOB

[[noreturn]] void noJob(const QVariant &job) {
    Session::raise(23421, QStringLiteral("job number %1 is not a job in the job queue").arg(job.toString()));
}

// A null or non-numeric job number is refused as an unknown job, instead of turning into the 0
// that toLongLong returns on failure.
qlonglong jobArg(const Args &a, int i) {
    bool ok = false;
    const qlonglong v = a.value(i).toLongLong(&ok);
    if (!ok)
        noJob(a.value(i));
    return v;
}

// A missing or null date means now, so DBMS_JOB.SUBMIT without NEXT_DATE makes the job due at
// once. A number is taken as a day number, other values are converted to a date.
QDateTime dateArg(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return QDateTime::currentDateTime();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
        return fromDays(v.toDouble());
    return convertTo(v, otDate).toDateTime();
}

// Changes columns of one of the session user's DBMS_JOB jobs.
void updateJob(Session &s, qlonglong job, const QString &set, const QVariantList &values) {
    sqlite3 *cat = s.connection().catalog();
    // set is put into the SQL text, so callers pass fixed column lists with one "?" for each entry
    // of values. The values are bound first, then job and user: BROKEN passes three values, which
    // puts the job at 4 and the user at 5.
    Stmt u(cat, QStringLiteral("update jobs set %1 where job=? and job_name is null and priv_user=?").arg(set));
    int i = 1;
    for (const QVariant &v : values)
        u.bind(i++, v);
    u.bind(i, job).bind(i + 1, s.user());
    u.run();
    // SQLite counts matched rows even if their values do not change, so 0 means there is no such
    // row: an unknown number, another user's job or a scheduler job.
    if (sqlite3_changes(cat) == 0)
        noJob(job);
}

QString intervalArg(const QVariant &v) {
    // Null and blank intervals are stored as the text "null", which isNone() recognises later, so
    // the column holds text for DBMS_JOB jobs.
    const QString t = v.isValid() && !v.isNull() ? v.toString() : QStringLiteral("null");
    return t.trimmed().isEmpty() ? QStringLiteral("null") : t;
}

// DBMS_JOB.RUN: the job in the calling session, committed; a failure counts
// as one of the job's and is reported as ORA-12011.
void runInSession(Session &s, qlonglong job) {
    sqlite3 *cat = s.connection().catalog();
    Stmt q(cat, QStringLiteral("select what, interval from jobs where job=? and job_name is null and priv_user=?"));
    q.bind(1, job).bind(2, s.user());
    if (!q.step())
        noJob(job);
    // The texts are copied and the query reset before the job runs, because the job's own code may
    // change the jobs table.
    const QString what = q.text(0), interval = q.text(1);
    q.reset();
    const double started = now();
    LocalSession &c = s.connection();
    bool ok = true;
    try {
        s.execute(jobBlock(what));
        c.commit();
    } catch (const EOracleError &e) {
        // These two errors go straight to the caller: no rollback here, no failure counted and the
        // job's row left as it was.
        if (e.ErrorCode() == 1013 || e.ErrorCode() == 28)
            throw;
        ok = false;
        c.rollback();
    }
    // A calendar interval is stepped from the start of this run, not from the job's next_date as
    // in the queue.
    const QVariant next = ok ? nextDate(c, interval, started) : QVariant();
    if (ok && !next.isValid()) {
        Stmt d(cat, QStringLiteral("delete from jobs where job=?"));
        d.bind(1, job);
        d.run();
        return;
    }
    // Differs from the queue's bookkeeping in two ways: a success also clears broken, and a
    // failure leaves next_date alone, without the growing delays. Breaking after kMaxFailures
    // works the same.
    Stmt u(cat, QStringLiteral(
        "update jobs set last_date=case when ?1 then ?2 else last_date end, failures=case when ?1 then 0 else failures + 1 end, "
        "broken=case when ?1 then 'N' when failures + 1 >= ?3 then 'Y' else broken end, "
        "next_date=case when ?1 then ?4 else next_date end, total_time=total_time + ?5 where job=?6"));
    u.bind(1, ok ? 1 : 0).bind(2, started).bind(3, kMaxFailures).bind(4, next).bind(5, (now() - started) * 86400.0).bind(6, job);
    u.run();
    // Raised last, so that the failure has been counted before control leaves.
    if (!ok)
        Session::raise(12011, QStringLiteral("execution of 1 jobs failed"));
}

// ------------------------------------------------------------------ DBMS_SCHEDULER

// 'OWNER.NAME' or 'NAME' of a scheduler job; another owner's job needs CREATE ANY JOB.
std::pair<QString, QString> jobName(Session &s, const QVariant &v) {
    // Upper-cased and freed of quotes, so "scott"."nightly" in quotes becomes SCOTT and NIGHTLY.
    // The split is at the first dot; a name without one belongs to the session user.
    const QString n = v.toString().trimmed().toUpper().remove(QLatin1Char('"'));
    std::pair<QString, QString> name = n.contains(QLatin1Char('.'))
                                           ? std::pair{n.section(QLatin1Char('.'), 0, 0), n.section(QLatin1Char('.'), 1)}
                                           : std::pair{s.user(), n};
    // The one place where access to another owner's job is checked. The later statements filter by
    // owner and name alone, so a new procedure that takes a job name has to get it from here.
    if (name.first != s.user() && !hasSysPrivilege(s.connection(), QStringLiteral("CREATE ANY JOB")))
        Session::raise(27486, QStringLiteral("insufficient privileges"));
    return name;
}

[[noreturn]] void noSchedulerJob(const std::pair<QString, QString> &name) {
    Session::raise(27476, QStringLiteral("\"%1\".\"%2\" does not exist").arg(name.first, name.second));
}

void schedulerUpdate(Session &s, const std::pair<QString, QString> &name, const QString &set, const QVariantList &values = {}) {
    sqlite3 *cat = s.connection().catalog();
    // Works like updateJob: fixed SQL text in set, its values bound first, then owner and name. No
    // matching row raises 27476.
    Stmt u(cat, QStringLiteral("update jobs set %1 where schema_user=? and job_name=?").arg(set));
    int i = 1;
    for (const QVariant &v : values)
        u.bind(i++, v);
    u.bind(i, name.first).bind(i + 1, name.second);
    u.run();
    if (sqlite3_changes(cat) == 0)
        noSchedulerJob(name);
}

// Also serves as the test that a job exists, since a missing one raises 27476 instead of giving an
// empty state.
QString schedulerState(Session &s, const std::pair<QString, QString> &name) {
    Stmt q(s.connection().catalog(), QStringLiteral("select state from jobs where schema_user=? and job_name=?"));
    q.bind(1, name.first).bind(2, name.second);
    if (!q.step())
        noSchedulerJob(name);
    return q.text(0);
}

void checkRepeat(const QVariant &repeat) {
    const QString r = repeat.toString();
    // Intervals that do not start with FREQ are let through unchecked. They are evaluated as SQL
    // after a run, and one that fails then means no next run.
    if (!isCalendar(r))
        return;
    bool valid = false;
    calendarStep(r, &valid);
    if (!valid)
        Session::raise(27465, QStringLiteral("invalid value %1 for attribute REPEAT_INTERVAL").arg(r));
}

QString boolText(const QVariant &v) { return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

// The attributes the local scheduler keeps and those it accepts for Oracle's sake.
const char *const keptAttributes[][2] = {{"AUTO_DROP", "auto_drop"},     {"COMMENTS", "comments"},
                                         {"JOB_ACTION", "what"},         {"REPEAT_INTERVAL", "interval"},
                                         {"START_DATE", "next_date"},    {"JOB_TYPE", "job_type"}};
const char *const acceptedAttributes[] = {"RESTARTABLE", "LOGGING_LEVEL", "MAX_FAILURES", "MAX_RUNS", "RESTART_ON_RECOVERY",
                                          "RESTART_ON_FAILURE", "STOP_ON_WINDOW_CLOSE", "JOB_CLASS", "JOB_PRIORITY",
                                          "END_DATE", "SCHEDULE_LIMIT", "MAX_RUN_DURATION", "RAISE_EVENTS"};

void setAttribute(Session &s, Args &a) {
    const auto name = jobName(s, a[0]);
    const QString attr = a[1].toString().trimmed().toUpper();
    // The column name comes from the table above and may go into the SQL text; the value from the
    // caller is bound. START_DATE writes next_date, the column the queue goes by, so it takes
    // effect as the next run.
    for (auto [attribute, column] : keptAttributes) {
        if (attr != QLatin1String(attribute))
            continue;
        QVariant v = a[2];
        if (attr == QLatin1String("AUTO_DROP"))
            v = boolText(v);
        else if (attr == QLatin1String("START_DATE"))
            v = toDays(dateArg(v));
        else if (attr == QLatin1String("REPEAT_INTERVAL"))
            checkRepeat(v);
        else if (attr == QLatin1String("JOB_TYPE"))
            v = v.toString().toUpper();
        schedulerUpdate(s, name, QStringLiteral("%1=?").arg(QLatin1String(column)), {v});
        return;
    }
    for (const char *attribute : acceptedAttributes)
        if (attr == QLatin1String(attribute)) {
            // The state is not needed. The call is there to raise an error for a job that does not
            // exist; the value itself is not stored.
            schedulerState(s, name);
            return;
        }
    Session::raise(27469, QStringLiteral("%1 is not a valid job attribute").arg(attr));
}

// Makes a job due now; the queue runs it when a slot is free.
void scheduleNow(Session &s, const std::pair<QString, QString> &name) {
    // enabled is not touched, so a disabled job can be run once this way: the queue looks at state
    // alone, and after the run record() does not put a disabled job back to SCHEDULED.
    schedulerUpdate(s, name, QStringLiteral("state='SCHEDULED', next_date=?"), {now()});
    wake(s);
}

void registerJobs() {
    // The two numbers in each registration are the fewest and the most arguments, and the name
    // lists follow the positions in Args. Optional arguments are read with a.value(i), which gives
    // an invalid QVariant beyond the end, where a[i] would be out of range.
    const QStringList jobParams{QStringLiteral("JOB"), QStringLiteral("WHAT"), QStringLiteral("NEXT_DATE"),
                                QStringLiteral("INTERVAL"), QStringLiteral("NO_PARSE"), QStringLiteral("INSTANCE"),
                                QStringLiteral("FORCE")};
    registerProcedure(QStringLiteral("DBMS_JOB.SUBMIT"), 2, 7, [](Session &s, Args &a) {
        Stmt i(s.connection().catalog(), QStringLiteral(
            "insert into jobs(job, log_user, priv_user, schema_user, what, next_date, interval) "
            "values((select coalesce(max(job), 0) + 1 from jobs), ?1, ?1, ?1, ?2, ?3, ?4) returning job"));
        // The session user fills log_user, priv_user and schema_user alike. The job number is the
        // highest in the table plus one, scheduler jobs included, so 1 in an empty table; it is
        // handed back through the first argument.
        i.bind(1, s.user()).bind(2, a[1].toString()).bind(3, toDays(dateArg(a.value(2)))).bind(4, intervalArg(a.value(3)));
        i.step();
        a[0] = i.integer(0);
        i.run();
        wake(s);
    }, jobParams);
    registerProcedure(QStringLiteral("DBMS_JOB.REMOVE"), 1, 1, [](Session &s, Args &a) {
        const qlonglong job = jobArg(a, 0);
        sqlite3 *cat = s.connection().catalog();
        // Takes away the row but does not stop a run under way. Scheduler jobs and those of other
        // users are not matched and give the unknown-job error.
        Stmt d(cat, QStringLiteral("delete from jobs where job=? and job_name is null and priv_user=?"));
        d.bind(1, job).bind(2, s.user());
        d.run();
        if (sqlite3_changes(cat) == 0)
            noJob(job);
    }, {QStringLiteral("JOB")});
    registerProcedure(QStringLiteral("DBMS_JOB.BROKEN"), 2, 3, [](Session &s, Args &a) {
        const qlonglong job = jobArg(a, 0);
        const bool broken = a[1].toBool();
        // Breaking a job parks it in the year 4000, the same date record() uses. Mending it takes
        // the given date, or now if there is none, and sets failures back to 0 so it has its full
        // number of tries again.
        const QVariant next = broken ? QVariant(toDays(QDateTime(QDate(4000, 1, 1), QTime(0, 0))))
                                     : QVariant(toDays(dateArg(a.value(2))));
        updateJob(s, job, QStringLiteral("broken=?, next_date=?, failures=case when ? then failures else 0 end"),
                  {broken ? QStringLiteral("Y") : QStringLiteral("N"), next, broken ? 1 : 0});
        wake(s);
    }, {QStringLiteral("JOB"), QStringLiteral("BROKEN"), QStringLiteral("NEXT_DATE")});
    registerProcedure(QStringLiteral("DBMS_JOB.NEXT_DATE"), 2, 2, [](Session &s, Args &a) {
        updateJob(s, jobArg(a, 0), QStringLiteral("next_date=?"), {toDays(dateArg(a[1]))});
        wake(s);
    }, {QStringLiteral("JOB"), QStringLiteral("NEXT_DATE")});
    registerProcedure(QStringLiteral("DBMS_JOB.INTERVAL"), 2, 2, [](Session &s, Args &a) {
        // No wake() is needed, as the interval does not make a job due: it is read when the job is
        // claimed and used after that run.
        updateJob(s, jobArg(a, 0), QStringLiteral("interval=?"), {intervalArg(a[1])});
    }, {QStringLiteral("JOB"), QStringLiteral("INTERVAL")});
    registerProcedure(QStringLiteral("DBMS_JOB.WHAT"), 2, 2, [](Session &s, Args &a) {
        updateJob(s, jobArg(a, 0), QStringLiteral("what=?"), {a[1].toString()});
    }, {QStringLiteral("JOB"), QStringLiteral("WHAT")});
    registerProcedure(QStringLiteral("DBMS_JOB.CHANGE"), 4, 6, [](Session &s, Args &a) {
        // a null argument leaves its column as it is
        const qlonglong job = jobArg(a, 0);
        // Null has to be caught before the conversions. dateArg would turn it into now and
        // intervalArg into the text "null", which would make a repeating job end after its next
        // success.
        const QVariant what = a[1].isNull() ? QVariant() : QVariant(a[1].toString());
        const QVariant next = a[2].isNull() ? QVariant() : QVariant(toDays(dateArg(a[2])));
        const QVariant interval = a[3].isNull() ? QVariant() : QVariant(intervalArg(a[3]));
        updateJob(s, job, QStringLiteral("what=coalesce(?, what), next_date=coalesce(?, next_date), interval=coalesce(?, interval)"),
                  {what, next, interval});
        wake(s);
    }, {QStringLiteral("JOB"), QStringLiteral("WHAT"), QStringLiteral("NEXT_DATE"), QStringLiteral("INTERVAL"),
        QStringLiteral("INSTANCE"), QStringLiteral("FORCE")});
    registerProcedure(QStringLiteral("DBMS_JOB.RUN"), 1, 2, [](Session &s, Args &a) { runInSession(s, jobArg(a, 0)); },
                      {QStringLiteral("JOB"), QStringLiteral("FORCE")});

    registerProcedure(QStringLiteral("DBMS_SCHEDULER.CREATE_JOB"), 2, 12, [](Session &s, Args &a) {
        const auto name = jobName(s, a[0]);
        const QString type = a.value(1).toString().trimmed().toUpper();
        if (type != QLatin1String("PLSQL_BLOCK") && type != QLatin1String("STORED_PROCEDURE"))
            Session::raise(27465, QStringLiteral("invalid value %1 for attribute JOB_TYPE").arg(type));
        checkRepeat(a.value(5));
        // A job is created disabled unless ENABLED is given as true. Its state is then DISABLED,
        // which the queue passes over until ENABLE or RUN_JOB changes it.
        const bool enabled = a.value(8).isValid() && a[8].toBool();
        Stmt i(s.connection().catalog(), QStringLiteral(
            "insert into jobs(job, log_user, priv_user, schema_user, job_name, job_type, what, next_date, interval, "
            "enabled, state, auto_drop, comments) select coalesce(max(job), 0) + 1, ?1, ?2, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11 "
            "from jobs where not exists(select 1 from jobs where schema_user=?2 and job_name=?3)"));
        // log_user is the caller, while priv_user and schema_user are the owner named in JOB_NAME,
        // and the job runs as that owner. A missing repeat interval is stored as null and
        // AUTO_DROP counts as TRUE when left out.
        i.bind(1, s.user()).bind(2, name.first).bind(3, name.second).bind(4, type).bind(5, a.value(2).toString())
            .bind(6, toDays(dateArg(a.value(4)))).bind(7, a.value(5).isNull() ? QVariant() : QVariant(a[5].toString()))
            .bind(8, enabled ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
            .bind(9, enabled ? QStringLiteral("SCHEDULED") : QStringLiteral("DISABLED"))
            .bind(10, a.value(9).isValid() && !a[9].isNull() ? boolText(a[9]) : QStringLiteral("TRUE")).bind(11, a.value(10));
        i.run();
        if (sqlite3_changes(s.connection().catalog()) == 0)
            Session::raise(27477, QStringLiteral("\"%1\".\"%2\" already exists").arg(name.first, name.second));
        if (enabled)
            wake(s);
    }, {QStringLiteral("JOB_NAME"), QStringLiteral("JOB_TYPE"), QStringLiteral("JOB_ACTION"),
        QStringLiteral("NUMBER_OF_ARGUMENTS"), QStringLiteral("START_DATE"), QStringLiteral("REPEAT_INTERVAL"),
        QStringLiteral("END_DATE"), QStringLiteral("JOB_CLASS"), QStringLiteral("ENABLED"), QStringLiteral("AUTO_DROP"),
        QStringLiteral("COMMENTS"), QStringLiteral("CREDENTIAL_NAME")});
    registerProcedure(QStringLiteral("DBMS_SCHEDULER.SET_ATTRIBUTE"), 3, 3, setAttribute,
                      {QStringLiteral("NAME"), QStringLiteral("ATTRIBUTE"), QStringLiteral("VALUE")});
    registerProcedure(QStringLiteral("DBMS_SCHEDULER.ENABLE"), 1, 2, [](Session &s, Args &a) {
        const auto name = jobName(s, a[0]);
        // The state decides the lower bound for next_date. A job already SCHEDULED gets 0, which
        // changes nothing; for others a past date is raised to now. With now at 100.8, a date of
        // 100.5 becomes 100.8 and one of 101.0 stays.
        const QString state = schedulerState(s, name);
        // a running job keeps running; any other becomes due at its start date
        schedulerUpdate(s, name, QStringLiteral("enabled='TRUE', state=case when state='RUNNING' then state else 'SCHEDULED' end, "
                                                "next_date=case when state='RUNNING' then next_date else max(next_date, ?) end"),
                        {state == QLatin1String("SCHEDULED") ? 0.0 : now()});
        wake(s);
    }, {QStringLiteral("NAME"), QStringLiteral("COMMIT_SEMANTICS")});
    registerProcedure(QStringLiteral("DBMS_SCHEDULER.DISABLE"), 1, 3, [](Session &s, Args &a) {
        const auto name = jobName(s, a[0]);
        const bool force = a.value(1).toBool();
        // With FORCE a running job is not interrupted. Its state stays RUNNING, and the cleared
        // enabled flag makes record() leave it unscheduled at the end.
        if (schedulerState(s, name) == QLatin1String("RUNNING") && !force)
            Session::raise(27478, QStringLiteral("job \"%1\".\"%2\" is running").arg(name.first, name.second));
        schedulerUpdate(s, name, QStringLiteral("enabled='FALSE', state=case when state='RUNNING' then state else 'DISABLED' end"));
    }, {QStringLiteral("NAME"), QStringLiteral("FORCE"), QStringLiteral("COMMIT_SEMANTICS")});
    registerProcedure(QStringLiteral("DBMS_SCHEDULER.RUN_JOB"), 1, 2, [](Session &s, Args &a) {
        const auto name = jobName(s, a[0]);
        const QString state = schedulerState(s, name);
        // USE_CURRENT_SESSION given as false hands the job to the queue. When it is missing, null
        // or true the job runs right here.
        if (a.value(1).isValid() && !a[1].isNull() && !a[1].toBool()) {
            if (state == QLatin1String("RUNNING"))
                Session::raise(27478, QStringLiteral("job \"%1\".\"%2\" is running").arg(name.first, name.second));
            scheduleNow(s, name);
            return;
        }
        // This way the block runs as part of the caller's session: errors reach the caller, and
        // the job's row, counters and run log are not touched. The result of step() needs no test
        // because schedulerState has just found the row.
        Stmt q(s.connection().catalog(), QStringLiteral("select what, job_type from jobs where schema_user=? and job_name=?"));
        q.bind(1, name.first).bind(2, name.second);
        q.step();
        const QString block = schedulerBlock(q.text(0), q.text(1));
        q.reset();
        s.execute(block);
    }, {QStringLiteral("JOB_NAME"), QStringLiteral("USE_CURRENT_SESSION")});
    registerProcedure(QStringLiteral("DBMS_SCHEDULER.STOP_JOB"), 1, 3, [](Session &s, Args &a) {
        const auto name = jobName(s, a[0]);
        if (schedulerState(s, name) != QLatin1String("RUNNING"))
            Session::raise(27366, QStringLiteral("job \"%1\".\"%2\" is not running").arg(name.first, name.second));
        auto q = Queues::instance().of(s.databaseFolder());
        // The state comes from the shared catalog, but a queue can stop just the runs of its own
        // process, hence the error when it does not know the key. On success stop() returns after
        // the run has been recorded.
        if (!q || !q->stop(name.first + QLatin1Char('.') + name.second))
            Session::raise(27365, QStringLiteral("job \"%1\".\"%2\" runs in another process").arg(name.first, name.second));
    }, {QStringLiteral("JOB_NAME"), QStringLiteral("FORCE"), QStringLiteral("COMMIT_SEMANTICS")});
    registerProcedure(QStringLiteral("DBMS_SCHEDULER.DROP_JOB"), 1, 3, [](Session &s, Args &a) {
        const auto name = jobName(s, a[0]);
        const bool force = a.value(1).toBool();
        if (schedulerState(s, name) == QLatin1String("RUNNING")) {
            if (!force)
                Session::raise(27478, QStringLiteral("job \"%1\".\"%2\" is running").arg(name.first, name.second));
            // Waits for the run to end and be recorded, so its closing update comes before the
            // delete below and not after it.
            if (auto q = Queues::instance().of(s.databaseFolder()))
                q->stop(name.first + QLatin1Char('.') + name.second);
        }
        // Sets a column to itself, so the row keeps its values. The call is made for the check in
        // schedulerUpdate, which raises 27476 if the row has gone in the meantime, for instance
        // through auto_drop at the end of the run.
        schedulerUpdate(s, name, QStringLiteral("job=job"));
        Stmt d(s.connection().catalog(), QStringLiteral("delete from jobs where schema_user=? and job_name=?"));
        d.bind(1, name.first).bind(2, name.second);
        d.run();
    }, {QStringLiteral("JOB_NAME"), QStringLiteral("FORCE"), QStringLiteral("DEFER")});
    // The value is copied into the lambda under a new name because a structured binding cannot be
    // captured directly before C++20, and the function outlives this loop.
    for (auto [name, value] : {std::pair{"LOGGING_OFF", 32}, {"LOGGING_RUNS", 64}, {"LOGGING_FAILED_RUNS", 128}, {"LOGGING_FULL", 256}})
        registerFunction(QStringLiteral("DBMS_SCHEDULER.") + QLatin1String(name), 0, 0,
                         [v = value](Session &, Args &) -> QVariant { return v; }, otInteger);
}

} // namespace

// Calls have to be paired with jobQueueClosed for the same folder text: the sessions are counted
// under that key, and the queue is shut down when the count returns to zero.
void jobQueueOpened(const QString &folder, sqlite3 *catalog) { Queues::instance().opened(folder, catalog); }
// Closing the last session blocks until the running jobs of this process have ended, since it
// shuts the queue down.
void jobQueueClosed(const QString &folder) { Queues::instance().closed(folder); }
void registerJobBuiltins() { registerJobs(); }

} // namespace vesk::db::local
