// The Oracle-supplied packages the programs call, as built-ins: DBMS_OUTPUT,
// DBMS_PIPE, DBMS_JOB, DBMS_SCHEDULER, DBMS_LOCK, RAISE_APPLICATION_ERROR.
// Jobs run in this process: a queue thread starts with the first job submitted
// here and runs due jobs of the databases it has seen, each in its own session.
#include "db/local/catalog.h"
#include "db/local/connection.h"
#include "db/local/registry.h"
#include "db/local/sqlite.h"

#include <QSet>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vesk::db::local {

namespace {

struct PipeBuffers {
    QStringList out;  // packed, not yet sent
    QStringList in;   // received, not yet unpacked
};
const QChar itemSeparator(0x1e);

// ------------------------------------------------------------------ job queue

class JobQueue {
public:
    static JobQueue &instance() {
        static JobQueue q;
        return q;
    }
    void watch(const QString &folder) {
        std::lock_guard l(m_);
        folders_.insert(folder);
        if (!thread_.joinable())
            thread_ = std::thread([this] { loop(); });
        cv_.notify_all();
    }
    // Runs a PL/SQL text in a new session of the owner, in the background.
    void runNow(const QString &folder, const QString &owner, const QString &plsql, const QString &jobName) {
        std::lock_guard l(m_);
        workers_.emplace_back([=, this] { runJob(folder, owner, plsql, jobName); });
    }
    void stop(const QString &folder, const QString &jobName) {
        std::lock_guard l(m_);
        for (auto &[key, conn] : running_)
            if (key == folder + QLatin1Char('|') + jobName)
                conn->breakExecution();
    }
    ~JobQueue() {
        {
            std::lock_guard l(m_);
            quit_ = true;
            for (auto &[key, conn] : running_)
                conn->breakExecution();
            cv_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
        for (;;) {
            std::thread t;
            {
                std::lock_guard l(m_);
                if (workers_.empty())
                    break;
                for (auto &[key, conn] : running_)
                    conn->breakExecution();
                t = std::move(workers_.back());
                workers_.pop_back();
            }
            if (t.joinable())
                t.join();
        }
    }

private:
    JobQueue() { findBuiltin(QString()); }  // the registry outlives the queue

    // Runs a block in conn, listed under key while it runs so that stop() and
    // shutdown can break it; commits, or rolls back on an Oracle error.
    // Nothing when the queue is shutting down, else whether the block succeeded.
    std::optional<bool> runListed(const QString &key, LocalConnection &conn, const QString &block) {
        {
            std::lock_guard l(m_);
            if (quit_)
                return std::nullopt;
            running_.emplace_back(key, &conn);
        }
        bool ok = true;
        try {
            std::vector<driver::Bind> none;
            int rows = 0;
            conn.execute(block, none, rows);
            conn.commit();
        } catch (const EOracleError &) {
            ok = false;
            try {
                conn.rollback();
            } catch (...) {
            }
        }
        std::lock_guard l(m_);
        running_.erase(std::remove_if(running_.begin(), running_.end(), [&](auto &p) { return p.second == &conn; }),
                       running_.end());
        return ok;
    }

    void runJob(const QString &folder, const QString &owner, const QString &plsql, const QString &jobName) {
        QString key = folder + QLatin1Char('|') + jobName;
        try {
            auto conn = LocalConnection::internal(folder, owner);
            std::optional<bool> ran = runListed(key, *conn, plsql);
            if (!ran)
                return;
            bool ok = *ran;
            if (!jobName.isEmpty()) {
                QString o = jobName.section(QLatin1Char('.'), 0, 0), n = jobName.section(QLatin1Char('.'), 1);
                Stmt u(conn->catalog(), QStringLiteral(
                    "update jobs set state=case when state='STOPPED' then 'STOPPED' when ? then 'SUCCEEDED' else 'FAILED' end, "
                    "failures=failures + ?, last_date=?, runner_sid=null where schema_user=? and job_name=?"));
                u.bind(1, ok ? 1 : 0).bind(2, ok ? 0 : 1).bind(3, toDays(QDateTime::currentDateTime())).bind(4, o).bind(5, n);
                u.run();
                Stmt d(conn->catalog(), QStringLiteral("delete from jobs where schema_user=? and job_name=? and auto_drop='TRUE' "
                                                       "and state='SUCCEEDED'"));
                d.bind(1, o).bind(2, n);
                d.run();
            }
        } catch (...) {
        }
    }

    void loop() {
        std::unique_lock l(m_);
        while (!quit_) {
            cv_.wait_for(l, std::chrono::seconds(1));
            if (quit_)
                break;
            QSet<QString> folders = folders_;
            l.unlock();
            for (const QString &f : folders)
                try {
                    runDue(f);
                } catch (...) {
                    std::lock_guard g(m_);
                    folders_.remove(f);  // the database is gone
                }
            l.lock();
        }
    }

    // Claims and runs the DBMS_JOB jobs that are due; a claim is one UPDATE so
    // that two processes never run the same job.
    void runDue(const QString &folder) {
        sqlite3 *cat = openCatalog(folder);
        DbCloser closer{cat};
        double now = toDays(QDateTime::currentDateTime());
        Stmt due(cat, QStringLiteral("select job, priv_user, what, interval from jobs where job_name is null and broken='N' "
                                     "and this_date is null and next_date <= ?"));
        due.bind(1, now);
        std::vector<std::tuple<qlonglong, QString, QString, QString>> jobs;
        while (due.step())
            jobs.push_back({due.integer(0), due.text(1), due.text(2), due.text(3)});
        for (auto &[job, user, what, interval] : jobs) {
            Stmt claim(cat, QStringLiteral("update jobs set this_date=? where job=? and this_date is null"));
            claim.bind(1, now).bind(2, job);
            claim.run();
            if (sqlite3_changes(cat) == 0)
                continue;
            qlonglong id = job;
            QString u = user, w = what, iv = interval;
            std::lock_guard l(m_);
            workers_.emplace_back([=, this] { runQueued(folder, id, u, w, iv); });
        }
    }

    void runQueued(const QString &folder, qlonglong job, const QString &user, const QString &what, const QString &interval) {
        try {
            auto conn = LocalConnection::internal(folder, user);
            QString block = what.trimmed();
            if (!block.startsWith(QLatin1String("begin"), Qt::CaseInsensitive) &&
                !block.startsWith(QLatin1String("declare"), Qt::CaseInsensitive))
                block = QStringLiteral("begin ") + block + QStringLiteral(" end;");
            auto start = std::chrono::steady_clock::now();
            std::optional<bool> ran = runListed(folder + QStringLiteral("|#") + QString::number(job), *conn, block);
            if (!ran)
                return;
            bool ok = *ran;
            double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            QVariant next;
            if (!interval.trimmed().isEmpty() && interval.trimmed().compare(QLatin1String("null"), Qt::CaseInsensitive) != 0) {
                std::vector<driver::Bind> none;
                int rows = 0;
                try {
                    auto cur = conn->execute(QStringLiteral("select ") + interval + QStringLiteral(" from dual"), none, rows);
                    if (cur && cur->next())
                        next = toDays(cur->value(0).toDateTime());
                } catch (const EOracleError &) {
                }
            }
            if (ok && !next.isValid()) {
                Stmt d(conn->catalog(), QStringLiteral("delete from jobs where job=?"));
                d.bind(1, job);
                d.run();
                return;
            }
            Stmt u(conn->catalog(), QStringLiteral(
                "update jobs set this_date=null, last_date=case when ? then ? else last_date end, next_date=coalesce(?, next_date + 1), "
                "failures=case when ? then 0 else failures + 1 end, broken=case when failures >= 15 and not ? then 'Y' else broken end, "
                "total_time=total_time + ? where job=?"));
            double now = toDays(QDateTime::currentDateTime());
            u.bind(1, ok ? 1 : 0).bind(2, now).bind(3, next).bind(4, ok ? 1 : 0).bind(5, ok ? 1 : 0).bind(6, secs).bind(7, job);
            u.run();
        } catch (...) {
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    QSet<QString> folders_;
    std::thread thread_;
    std::vector<std::thread> workers_;
    std::vector<std::pair<QString, LocalConnection *>> running_;
    bool quit_ = false;
};

// ------------------------------------------------------------------ helpers

qlonglong jobArg(const Args &a, int i) {
    bool ok = false;
    qlonglong v = a.value(i).toLongLong(&ok);
    if (!ok)
        Session::raise(23421, QStringLiteral("job number %1 is not a job in the job queue").arg(a.value(i).toString()));
    return v;
}

void needJob(Session &s, qlonglong job) {
    if (sqlite3_changes(s.connection().catalog()) == 0)
        Session::raise(23421, QStringLiteral("job number %1 is not a job in the job queue").arg(job));
}

QDateTime dateArg(const QVariant &v) {
    if (!v.isValid())
        return QDateTime::currentDateTime();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
        return fromDays(v.toDouble());
    return convertTo(v, otDate).toDateTime();
}

// DBMS_JOB.NEXT_DATE, INTERVAL and WHAT: one column of a job of the queue.
// Callers read the job number before the value, so that a bad one is the error.
void setJobColumn(Session &s, qlonglong job, const char *column, const QVariant &value) {
    Stmt u(s.connection().catalog(),
           QStringLiteral("update jobs set %1=? where job=? and job_name is null").arg(QLatin1String(column)));
    u.bind(1, value).bind(2, job);
    u.run();
    needJob(s, job);
}

// 'OWNER.NAME' or 'NAME' of a scheduler job.
std::pair<QString, QString> jobName(Session &s, const QVariant &v) {
    QString n = v.toString().trimmed().toUpper();
    if (n.contains(QLatin1Char('.')))
        return {n.section(QLatin1Char('.'), 0, 0), n.section(QLatin1Char('.'), 1)};
    return {s.user(), n};
}

void schedulerUpdate(Session &s, const QVariant &name, const QString &set, const QVariantList &values = {}) {
    auto [owner, job] = jobName(s, name);
    Stmt u(s.connection().catalog(), QStringLiteral("update jobs set %1 where schema_user=? and job_name=?").arg(set));
    int i = 1;
    for (const QVariant &v : values)
        u.bind(i++, v);
    u.bind(i, owner);
    u.bind(i + 1, job);
    u.run();
    if (sqlite3_changes(s.connection().catalog()) == 0)
        Session::raise(27476, QStringLiteral("\"%1\".\"%2\" does not exist").arg(owner, job));
}

void startSchedulerJob(Session &s, const QVariant &name) {
    auto [owner, job] = jobName(s, name);
    Stmt q(s.connection().catalog(), QStringLiteral("select what, job_type from jobs where schema_user=? and job_name=?"));
    q.bind(1, owner).bind(2, job);
    if (!q.step())
        Session::raise(27476, QStringLiteral("\"%1\".\"%2\" does not exist").arg(owner, job));
    QString action = q.text(0);
    if (q.text(1).compare(QLatin1String("STORED_PROCEDURE"), Qt::CaseInsensitive) == 0)
        action = QStringLiteral("begin %1; end;").arg(action);
    schedulerUpdate(s, name, QStringLiteral("state='RUNNING', run_count=run_count + 1, this_date=?"),
                    {toDays(QDateTime::currentDateTime())});
    JobQueue::instance().runNow(s.databaseFolder(), owner, action, owner + QLatin1Char('.') + job);
}

void registerAll() {
    // DBMS_OUTPUT
    registerProcedure(QStringLiteral("DBMS_OUTPUT.ENABLE"), 0, 1, [](Session &s, Args &a) {
        auto &c = s.connection();
        c.outputEnabled = true;
        c.outputLimit = a.value(0).isValid() ? std::max(2000, a[0].toInt()) : 1000000;
    }, {QStringLiteral("BUFFER_SIZE")});
    registerProcedure(QStringLiteral("DBMS_OUTPUT.DISABLE"), 0, 0, [](Session &s, Args &) {
        auto &c = s.connection();
        c.outputEnabled = false;
        c.outputLines.clear();
        c.outputPartial.clear();
        c.outputBytes = 0;
    });
    registerProcedure(QStringLiteral("DBMS_OUTPUT.PUT_LINE"), 1, 1, [](Session &s, Args &a) {
        s.putLine(variantToString(a[0]));
    }, {QStringLiteral("A")});
    registerProcedure(QStringLiteral("DBMS_OUTPUT.PUT"), 1, 1, [](Session &s, Args &a) {
        if (s.connection().outputEnabled)
            s.connection().outputPartial += variantToString(a[0]);
    }, {QStringLiteral("A")});
    registerProcedure(QStringLiteral("DBMS_OUTPUT.NEW_LINE"), 0, 0, [](Session &s, Args &) { s.putLine(QString()); });
    registerProcedure(QStringLiteral("DBMS_OUTPUT.GET_LINE"), 2, 2, [](Session &s, Args &a) {
        auto &c = s.connection();
        if (c.outputLines.isEmpty()) {
            a[0] = QVariant();
            a[1] = 1;
            return;
        }
        QString line = c.outputLines.takeFirst();
        c.outputBytes -= int(line.toUtf8().size());
        a[0] = line;
        a[1] = 0;
    }, {QStringLiteral("LINE"), QStringLiteral("STATUS")});

    registerProcedure(QStringLiteral("RAISE_APPLICATION_ERROR"), 2, 3, [](Session &, Args &a) {
        int code = -a[0].toInt();
        if (code < 20000 || code > 20999)
            Session::raise(21000, QStringLiteral("error number argument to raise_application_error of %1 is out of range").arg(a[0].toInt()));
        Session::raise(code, a[1].toString());
    });
    registerProcedure(QStringLiteral("DBMS_LOCK.SLEEP"), 1, 1, [](Session &s, Args &a) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(a[0].toDouble() * 1000));
        while (std::chrono::steady_clock::now() < until) {
            s.connection().checkBreak();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }, {QStringLiteral("SECONDS")});

    // DBMS_PIPE
    registerProcedure(QStringLiteral("DBMS_PIPE.PACK_MESSAGE"), 1, 1, [](Session &s, Args &a) {
        s.state<PipeBuffers>(QStringLiteral("DBMS_PIPE")).out << variantToString(a[0]);
    }, {QStringLiteral("ITEM")});
    registerProcedure(QStringLiteral("DBMS_PIPE.UNPACK_MESSAGE"), 1, 1, [](Session &s, Args &a) {
        auto &b = s.state<PipeBuffers>(QStringLiteral("DBMS_PIPE"));
        if (b.in.isEmpty())
            Session::raise(6556, QStringLiteral("the pipe is empty, cannot fulfill the unpack_message request"));
        QString item = b.in.takeFirst();
        a[0] = item.isEmpty() ? QVariant() : QVariant(item);
    }, {QStringLiteral("ITEM")});
    registerProcedure(QStringLiteral("DBMS_PIPE.RESET_BUFFER"), 0, 0, [](Session &s, Args &) {
        s.state<PipeBuffers>(QStringLiteral("DBMS_PIPE")) = PipeBuffers{};
    });
    registerProcedure(QStringLiteral("DBMS_PIPE.PURGE"), 1, 1, [](Session &s, Args &a) {
        Stmt d(s.connection().catalog(), QStringLiteral("delete from pipes where name=?"));
        d.bind(1, a[0].toString().toUpper());
        d.run();
    }, {QStringLiteral("PIPENAME")});
    registerFunction(QStringLiteral("DBMS_PIPE.SEND_MESSAGE"), 1, 3, [](Session &s, Args &a) -> QVariant {
        auto &b = s.state<PipeBuffers>(QStringLiteral("DBMS_PIPE"));
        s.sendPipe(a[0].toString(), b.out.join(itemSeparator));
        b.out.clear();
        return 0;
    }, otInteger);
    registerFunction(QStringLiteral("DBMS_PIPE.RECEIVE_MESSAGE"), 1, 2, [](Session &s, Args &a) -> QVariant {
        int timeout = a.value(1).isValid() ? a[1].toInt() : 86400000;
        QString msg;
        if (!s.receivePipe(a[0].toString(), timeout, msg))
            return 1;
        s.state<PipeBuffers>(QStringLiteral("DBMS_PIPE")).in = msg.split(itemSeparator);
        return 0;
    }, otInteger);
    registerFunction(QStringLiteral("DBMS_PIPE.CREATE_PIPE"), 1, 3, [](Session &, Args &) -> QVariant { return 0; }, otInteger);
    registerFunction(QStringLiteral("DBMS_PIPE.REMOVE_PIPE"), 1, 1, [](Session &s, Args &a) -> QVariant {
        Stmt d(s.connection().catalog(), QStringLiteral("delete from pipes where name=?"));
        d.bind(1, a[0].toString().toUpper());
        d.run();
        return 0;
    }, otInteger);
    registerFunction(QStringLiteral("DBMS_PIPE.UNIQUE_SESSION_NAME"), 0, 0, [](Session &s, Args &) -> QVariant {
        return QStringLiteral("ORA$PIPE$%1").arg(s.sessionId(), 8, 16, QLatin1Char('0')).toUpper();
    });

    // DBMS_JOB
    registerProcedure(QStringLiteral("DBMS_JOB.SUBMIT"), 2, 5, [](Session &s, Args &a) {
        sqlite3 *cat = s.connection().catalog();
        Stmt i(cat, QStringLiteral("insert into jobs(job, log_user, priv_user, schema_user, what, next_date, interval) "
                                   "values((select coalesce(max(job), 0) + 1 from jobs), ?, ?, ?, ?, ?, ?) returning job"));
        i.bind(1, s.user()).bind(2, s.user()).bind(3, s.user()).bind(4, a[1].toString())
            .bind(5, toDays(dateArg(a.value(2)))).bind(6, a.value(3).isValid() ? a[3].toString() : QStringLiteral("null"));
        i.step();
        a[0] = i.integer(0);
        i.run();
        JobQueue::instance().watch(s.databaseFolder());
    }, {QStringLiteral("JOB"), QStringLiteral("WHAT"), QStringLiteral("NEXT_DATE"), QStringLiteral("INTERVAL"),
        QStringLiteral("NO_PARSE")});
    registerProcedure(QStringLiteral("DBMS_JOB.REMOVE"), 1, 1, [](Session &s, Args &a) {
        qlonglong job = jobArg(a, 0);
        Stmt d(s.connection().catalog(), QStringLiteral("delete from jobs where job=? and job_name is null"));
        d.bind(1, job);
        d.run();
        needJob(s, job);
    }, {QStringLiteral("JOB")});
    registerProcedure(QStringLiteral("DBMS_JOB.BROKEN"), 2, 3, [](Session &s, Args &a) {
        qlonglong job = jobArg(a, 0);
        bool broken = a[1].toBool();
        Stmt u(s.connection().catalog(), QStringLiteral("update jobs set broken=?, next_date=coalesce(?, next_date) where job=? and job_name is null"));
        u.bind(1, broken ? QStringLiteral("Y") : QStringLiteral("N"))
            .bind(2, a.value(2).isValid() ? QVariant(toDays(dateArg(a[2]))) : (broken ? QVariant() : QVariant(toDays(QDateTime::currentDateTime()))))
            .bind(3, job);
        u.run();
        needJob(s, job);
        JobQueue::instance().watch(s.databaseFolder());
    }, {QStringLiteral("JOB"), QStringLiteral("BROKEN"), QStringLiteral("NEXT_DATE")});
    registerProcedure(QStringLiteral("DBMS_JOB.NEXT_DATE"), 2, 2, [](Session &s, Args &a) {
        qlonglong job = jobArg(a, 0);
        setJobColumn(s, job, "next_date", toDays(dateArg(a[1])));
    }, {QStringLiteral("JOB"), QStringLiteral("NEXT_DATE")});
    registerProcedure(QStringLiteral("DBMS_JOB.INTERVAL"), 2, 2, [](Session &s, Args &a) {
        qlonglong job = jobArg(a, 0);
        setJobColumn(s, job, "interval", a[1].toString());
    }, {QStringLiteral("JOB"), QStringLiteral("INTERVAL")});
    registerProcedure(QStringLiteral("DBMS_JOB.WHAT"), 2, 2, [](Session &s, Args &a) {
        qlonglong job = jobArg(a, 0);
        setJobColumn(s, job, "what", a[1].toString());
    }, {QStringLiteral("JOB"), QStringLiteral("WHAT")});
    registerProcedure(QStringLiteral("DBMS_JOB.RUN"), 1, 2, [](Session &s, Args &a) {
        qlonglong job = jobArg(a, 0);
        Stmt q(s.connection().catalog(), QStringLiteral("select what from jobs where job=? and job_name is null"));
        q.bind(1, job);
        if (!q.step())
            needJob(s, job);
        QString what = q.text(0).trimmed();
        if (!what.startsWith(QLatin1String("begin"), Qt::CaseInsensitive) &&
            !what.startsWith(QLatin1String("declare"), Qt::CaseInsensitive))
            what = QStringLiteral("begin ") + what + QStringLiteral(" end;");
        s.execute(what);
        Stmt u(s.connection().catalog(), QStringLiteral("update jobs set last_date=?, failures=0, broken='N' where job=?"));
        u.bind(1, toDays(QDateTime::currentDateTime())).bind(2, job);
        u.run();
    }, {QStringLiteral("JOB"), QStringLiteral("FORCE")});

    // DBMS_SCHEDULER
    registerProcedure(QStringLiteral("DBMS_SCHEDULER.CREATE_JOB"), 2, 12, [](Session &s, Args &a) {
        auto [owner, job] = jobName(s, a[0]);
        // parameters: job_name, job_type, job_action, number_of_arguments, start_date, repeat_interval,
        // end_date, job_class, enabled, auto_drop, comments
        Stmt i(s.connection().catalog(), QStringLiteral(
            "insert into jobs(job, log_user, priv_user, schema_user, job_name, job_type, what, next_date, interval, "
            "enabled, state, auto_drop, comments) values((select coalesce(max(job), 0) + 1 from jobs), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        bool enabled = a.value(8).isValid() && a[8].toBool();
        i.bind(1, s.user()).bind(2, s.user()).bind(3, owner).bind(4, job).bind(5, a.value(1).toString().toUpper())
            .bind(6, a.value(2).toString()).bind(7, toDays(dateArg(a.value(4)))).bind(8, a.value(5))
            .bind(9, enabled ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
            .bind(10, enabled ? QStringLiteral("SCHEDULED") : QStringLiteral("DISABLED"))
            .bind(11, a.value(9).isValid() && !a[9].toBool() ? QStringLiteral("FALSE") : QStringLiteral("TRUE"))
            .bind(12, a.value(10));
        if (sqlite3_step(i.get()) != SQLITE_DONE)
            Session::raise(27477, QStringLiteral("\"%1\".\"%2\" already exists").arg(owner, job));
        if (enabled)
            startSchedulerJob(s, a[0]);
    }, {QStringLiteral("JOB_NAME"), QStringLiteral("JOB_TYPE"), QStringLiteral("JOB_ACTION"),
        QStringLiteral("NUMBER_OF_ARGUMENTS"), QStringLiteral("START_DATE"), QStringLiteral("REPEAT_INTERVAL"),
        QStringLiteral("END_DATE"), QStringLiteral("JOB_CLASS"), QStringLiteral("ENABLED"), QStringLiteral("AUTO_DROP"),
        QStringLiteral("COMMENTS"), QStringLiteral("CREDENTIAL_NAME")});
    registerProcedure(QStringLiteral("DBMS_SCHEDULER.SET_ATTRIBUTE"), 3, 3, [](Session &s, Args &a) {
        QString attr = a[1].toString().toUpper();
        if (attr == QLatin1String("AUTO_DROP"))
            schedulerUpdate(s, a[0], QStringLiteral("auto_drop=?"), {a[2].toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE")});
        else if (attr == QLatin1String("COMMENTS"))
            schedulerUpdate(s, a[0], QStringLiteral("comments=?"), {a[2]});
        else
            schedulerUpdate(s, a[0], QStringLiteral("job=job"));  // kept by Oracle only
    }, {QStringLiteral("NAME"), QStringLiteral("ATTRIBUTE"), QStringLiteral("VALUE")});
    registerProcedure(QStringLiteral("DBMS_SCHEDULER.ENABLE"), 1, 2, [](Session &s, Args &a) {
        auto [owner, job] = jobName(s, a[0]);
        Stmt q(s.connection().catalog(), QStringLiteral("select state from jobs where schema_user=? and job_name=?"));
        q.bind(1, owner).bind(2, job);
        if (!q.step())
            Session::raise(27476, QStringLiteral("\"%1\".\"%2\" does not exist").arg(owner, job));
        bool running = q.text(0) == QLatin1String("RUNNING");
        schedulerUpdate(s, a[0], QStringLiteral("enabled='TRUE', state=case when state='RUNNING' then state else 'SCHEDULED' end"));
        if (!running)
            startSchedulerJob(s, a[0]);
    }, {QStringLiteral("NAME"), QStringLiteral("COMMIT_SEMANTICS")});
    registerProcedure(QStringLiteral("DBMS_SCHEDULER.DISABLE"), 1, 3, [](Session &s, Args &a) {
        schedulerUpdate(s, a[0], QStringLiteral("enabled='FALSE', state=case when state='RUNNING' then state else 'DISABLED' end"));
    }, {QStringLiteral("NAME"), QStringLiteral("FORCE"), QStringLiteral("COMMIT_SEMANTICS")});
    registerProcedure(QStringLiteral("DBMS_SCHEDULER.RUN_JOB"), 1, 2, [](Session &s, Args &a) {
        bool current = !a.value(1).isValid() || a[1].toBool();
        if (!current) {
            startSchedulerJob(s, a[0]);
            return;
        }
        auto [owner, job] = jobName(s, a[0]);
        Stmt q(s.connection().catalog(), QStringLiteral("select what, job_type from jobs where schema_user=? and job_name=?"));
        q.bind(1, owner).bind(2, job);
        if (!q.step())
            Session::raise(27476, QStringLiteral("\"%1\".\"%2\" does not exist").arg(owner, job));
        QString action = q.text(0);
        if (q.text(1) == QLatin1String("STORED_PROCEDURE"))
            action = QStringLiteral("begin %1; end;").arg(action);
        s.execute(action);
    }, {QStringLiteral("JOB_NAME"), QStringLiteral("USE_CURRENT_SESSION")});
    registerProcedure(QStringLiteral("DBMS_SCHEDULER.STOP_JOB"), 1, 2, [](Session &s, Args &a) {
        auto [owner, job] = jobName(s, a[0]);
        schedulerUpdate(s, a[0], QStringLiteral("state=case when state='RUNNING' then 'STOPPED' else state end"));
        JobQueue::instance().stop(s.databaseFolder(), owner + QLatin1Char('.') + job);
    }, {QStringLiteral("JOB_NAME"), QStringLiteral("FORCE")});
    registerProcedure(QStringLiteral("DBMS_SCHEDULER.DROP_JOB"), 1, 2, [](Session &s, Args &a) {
        auto [owner, job] = jobName(s, a[0]);
        JobQueue::instance().stop(s.databaseFolder(), owner + QLatin1Char('.') + job);
        Stmt d(s.connection().catalog(), QStringLiteral("delete from jobs where schema_user=? and job_name=?"));
        d.bind(1, owner).bind(2, job);
        d.run();
        if (sqlite3_changes(s.connection().catalog()) == 0)
            Session::raise(27475, QStringLiteral("\"%1\".\"%2\" must be a job").arg(owner, job));
    }, {QStringLiteral("JOB_NAME"), QStringLiteral("FORCE")});
    for (auto [name, value] : {std::pair{"LOGGING_OFF", 32}, {"LOGGING_RUNS", 64}, {"LOGGING_FAILED_RUNS", 128}, {"LOGGING_FULL", 256}})
        registerFunction(QStringLiteral("DBMS_SCHEDULER.") + QLatin1String(name), 0, 0,
                         [v = value](Session &, Args &) -> QVariant { return v; }, otInteger);

    // DBMS_ASSERT: names checked before they go into dynamic SQL
    registerFunction(QStringLiteral("DBMS_ASSERT.SIMPLE_SQL_NAME"), 1, 1, [](Session &, Args &a) -> QVariant {
        static const QRegularExpression simple(QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9_$#]*|\"[^\"]+\")\\s*$"));
        if (!simple.match(a[0].toString()).hasMatch())
            Session::raise(44003, QStringLiteral("invalid SQL name"));
        return a[0].toString().trimmed();
    });
    registerFunction(QStringLiteral("DBMS_ASSERT.ENQUOTE_NAME"), 1, 2, [](Session &, Args &a) -> QVariant {
        QString n = a[0].toString();
        if (n.startsWith(QLatin1Char('"')))
            return n;
        bool upper = a.size() < 2 || a[1].isNull() || a[1].toBool();
        return QLatin1Char('"') + (upper ? n.toUpper() : n).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    });
    registerFunction(QStringLiteral("DBMS_ASSERT.ENQUOTE_LITERAL"), 1, 1, [](Session &, Args &a) -> QVariant {
        return QLatin1Char('\'') + a[0].toString() + QLatin1Char('\'');
    });
}

} // namespace

void ensureStandardBuiltins() {
    static std::once_flag once;
    std::call_once(once, registerAll);
}

} // namespace vesk::db::local
