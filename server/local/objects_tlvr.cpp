// The server objects of the application schema (TLVR) as built-ins of the
// local database.
#include "server/local/objects.h"

#include "db/local/connection.h"
#include "db/local/catalog.h"
#include "db/local/sqlite.h"

#include <QFileInfo>

#include <QDateTime>
#include <QRegularExpression>

namespace vesk::server {

using db::local::Args;
using db::local::Session;
using db::local::Stmt;

namespace {

struct LogParam {
    QVariant user;  // null until initParam
    QString module;
};

// The owner whose table a key is drawn for (the caller's own table first, else
// the application schema's) and the highest key already in it (its primary
// key's first column), so that keys drawn later never collide with rows put
// there another way. Read from the committed schema files: the call may come
// from inside a statement of the caller's own connection.
std::pair<QString, qlonglong> keyOwnerAndSeed(Session &s, const QString &table) {
    for (const QString &owner : {s.user().toUpper(), QStringLiteral("TLVR")}) {
        QString file = db::local::schemaFile(s.databaseFolder(), owner);
        if (!QFileInfo::exists(file))
            continue;
        sqlite3 *db = nullptr;
        try {
            db = db::local::openFile(file, false);
        } catch (const db::EOracleError &) {
            // An unreadable schema file is passed over like a missing one.
            continue;
        }
        struct Closer {
            sqlite3 *d;
            ~Closer() { sqlite3_close_v2(d); }
        } closer{db};
        Stmt t(db, QStringLiteral("select name from sqlite_master where type = 'table' and upper(name) = ?"));
        t.bind(1, table);
        if (!t.step())
            continue;
        QString name = t.text(0);
        qlonglong seed = 0;
        try {
            Stmt c(db, QStringLiteral("select name from pragma_table_info(?) where pk = 1"));
            c.bind(1, name);
            if (c.step()) {
                Stmt m(db, QStringLiteral("select max(\"%1\") from \"%2\"").arg(c.text(0), name));
                if (m.step())
                    seed = m.integer(0);
            }
        } catch (const db::EOracleError &) {
            // A table without a readable key seeds from 0.
        }
        return {owner, seed};
    }
    return {QString(), 0};
}

} // namespace

QVariantMap binds(std::initializer_list<std::pair<const char *, QVariant>> list) {
    QVariantMap m;
    for (auto &[k, v] : list)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

qlonglong nextKey(Session &s, const QString &tableName) {
    const QString table = tableName.trimmed().toUpper();
    if (table.isEmpty())
        Session::raise(20001, QStringLiteral("getSequence: no table name"));
    sqlite3 *cat = s.connection().catalog();
    db::local::exec(cat, QStringLiteral("create table if not exists server_keys(owner text, table_name text, "
                                        "last_key integer, primary key(owner, table_name))"));
    auto [owner, seed] = keyOwnerAndSeed(s, table);
    {
        Stmt q(cat, QStringLiteral("update server_keys set last_key = last_key + 1 where owner = ? and table_name = ? "
                                   "returning last_key"));
        q.bind(1, owner).bind(2, table);
        if (q.step()) {
            qlonglong k = q.integer(0);
            q.run();
            return k;
        }
    }
    Stmt i(cat, QStringLiteral("insert into server_keys(owner, table_name, last_key) values(?, ?, ?) "
                               "on conflict(owner, table_name) do update set last_key = max(last_key, excluded.last_key - 1) + 1 "
                               "returning last_key"));
    i.bind(1, owner).bind(2, table).bind(3, seed + 1);
    i.step();
    qlonglong k = i.integer(0);
    i.run();
    return k;
}

namespace {

// The schema of the application the call was made for: the one it named
// ("tlvr.pckSemaphor..." or an installation's substitute user), else TLVR.
QString applicationOwner(Session &s) { return s.schema().isEmpty() ? QStringLiteral("TLVR") : s.schema().toUpper(); }

// Work of a server process that commits on its own, apart from the caller's
// transaction (an autonomous transaction), as the owner of the tables.
template <class F> void autonomous(Session &caller, const QString &owner, F f) {
    auto conn = db::local::LocalConnection::internal(caller.databaseFolder(), owner);
    Session own(*conn);
    try {
        f(own);
        conn->commit();
    } catch (...) {
        try {
            conn->rollback();
        } catch (...) {
            // The first error is the one the caller hears of.
        }
        throw;
    }
}

// The lock server: requests come through the pipe "SEMAPHOR" as items each
// ended by "#" (code, connection pipe, user, a further item, object type,
// value); the answer goes back to the connection's pipe and the request into
// the log VESK_UTIL.VESK_LOCK. "K" ends the server.
void lockServer(Session &s) {
    for (;;) {
        QString message;
        if (!s.receivePipe(QStringLiteral("SEMAPHOR"), 1, message))
            continue;
        QDateTime came = QDateTime::currentDateTime();
        QStringList item = message.split(QLatin1Char('#'));
        while (item.size() < 6)
            item << QString();
        const QString code = item[0].trimmed().toUpper(), pipe = item[1].trimmed().toUpper(), user = item[2].trimmed();
        const QString type = item[4].trimmed(), value = item[5].trimmed();
        qlonglong conn = QString(pipe).remove(QRegularExpression(QStringLiteral("^\\D+"))).toLongLong();
        QString answer = QStringLiteral("OK");
        auto run = [&](const char *sql, const QVariantMap &b) { return s.execute(QString::fromLatin1(sql), b); };
        if (code == QLatin1String("Z")) {
            auto held = s.query(QStringLiteral("select conn_sem from tlvr.veskSemaphor where tip__sem = :t and vred_sem = :v"),
                                binds({{"t", type}, {"v", value}}));
            if (!held.empty() && held[0].value(0).toLongLong() != conn)
                answer = QStringLiteral("NOK#") + held[0].value(0).toString();
            else if (held.empty())
                run("insert into tlvr.veskSemaphor (conn_sem, user_sem, seja_sem, datumsem, tip__sem, vred_sem) "
                    "values (:c, :u, :c, sysdate, :t, :v)", binds({{"c", conn}, {"u", user}, {"t", type}, {"v", value}}));
        } else if (code == QLatin1String("O")) {
            run("delete from tlvr.veskSemaphor where conn_sem = :c and tip__sem = :t and vred_sem = :v",
                binds({{"c", conn}, {"t", type}, {"v", value}}));
        } else if (code == QLatin1String("D")) {
            run("delete from tlvr.veskSemaphor where tip__sem = :t and vred_sem = :v", binds({{"t", type}, {"v", value}}));
        } else if (code == QLatin1String("F")) {
            run("delete from tlvr.veskSemaphor where conn_sem = :c", binds({{"c", conn}}));
        } else if (code == QLatin1String("S")) {
            auto n = s.query(QStringLiteral("select count(*) from tlvr.veskSemaphor"));
            answer = QStringLiteral("OK#") + n[0].value(0).toString();
        } else if (code == QLatin1String("AI")) {
            run("insert into tlvr.vesk_alm (pipename, tip__alm, vred_alm) values (:p, :t, :v)",
                binds({{"p", pipe}, {"t", type}, {"v", value}}));
        } else if (code == QLatin1String("AB")) {
            run("delete from tlvr.vesk_alm where pipename = :p and tip__alm = :t and vred_alm = :v",
                binds({{"p", pipe}, {"t", type}, {"v", value}}));
        } else if (code == QLatin1String("AA")) {
            auto to = s.query(QStringLiteral("select distinct pipename from tlvr.vesk_alm where tip__alm = :t and vred_alm = :v "
                                             "and pipename <> :p"), binds({{"t", type}, {"v", value}, {"p", pipe}}));
            for (const auto &r : to)
                s.sendPipe(r.value(0).toString(), message);
        }
        run("insert into vesk_util.vesk_lock (lockdate, lockmess, lockresp, lockrespdate, lockuser, lockseja, lockconn) "
            "values (:d, :m, :r, sysdate, :u, :c, :c)",
            binds({{"d", came}, {"m", message}, {"r", answer}, {"u", user}, {"c", conn}}));
        s.execute(QStringLiteral("commit"));
        if (code == QLatin1String("K"))
            return;
        if (!pipe.isEmpty() && code != QLatin1String("AA"))
            s.sendPipe(pipe, answer);
    }
}

// The audit server: the audit triggers send "A#user#table#key#action#" through
// the pipe "AUDIT"; each record goes into the table of the same name in the
// schema VESK_AUDIT. "K" ends the server.
void auditServer(Session &s) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Z][A-Z0-9_$#]{0,29}$"));
    for (;;) {
        QString message;
        if (!s.receivePipe(QStringLiteral("AUDIT"), 1, message))
            continue;
        QStringList item = message.split(QLatin1Char('#'));
        while (item.size() < 5)
            item << QString();
        const QString code = item[0].trimmed().toUpper();
        if (code == QLatin1String("K"))
            return;
        const QString table = item[2].trimmed().toUpper();
        if (code != QLatin1String("A") || !identifier.match(table).hasMatch())
            continue;
        try {
            s.execute(QStringLiteral("insert into vesk_audit.%1 (aud_date, aud_user, aud_action, aud_key) "
                                     "values (sysdate, :u, :a, :k)").arg(table),
                      binds({{"u", item[1].trimmed()}, {"a", item[4].trimmed()}, {"k", item[3]}}));
            s.execute(QStringLiteral("commit"));
        } catch (const db::EOracleError &e) {
            if (e.ErrorCode() == 1013)
                throw;
            s.execute(QStringLiteral("rollback"));  // a table that is not audited
        }
    }
}

struct AuditClient {
    QString user;
};

// The nightly cube load of a company: its steps are recorded in ZGODOVINA and
// ZGODOVINA_LOG, each step looks at the stop flag of its process first.
void fillEtlMdw(Session &caller, const QString &company) {
    qlonglong id = 0;
    autonomous(caller, applicationOwner(caller), [&](Session &s) {
        id = nextKey(s, QStringLiteral("ZGODOVINA_LOG"));
        s.execute(QStringLiteral("insert into zgodovina_log (proces_id, proces, status, delnoizvedeno, trenutnostanjeprocesa, "
                                 "ustaviproces, datumod) values (:id, :p, 'I', null, 'ZAČETEK', 'N', sysdate)"),
                  binds({{"id", id}, {"p", QStringLiteral("KOCKA ") + company}}));
    });
    const QStringList steps{QStringLiteral("Šifranti"), QStringLiteral("Dejstva"), QStringLiteral("Agregati")};
    QString status = QStringLiteral("O"), partly;
    for (int i = 0; i < steps.size(); ++i) {
        bool stop = false;
        autonomous(caller, applicationOwner(caller), [&](Session &s) {
            auto flag = s.query(QStringLiteral("select ustaviproces from zgodovina_log where proces_id = :id"), binds({{"id", id}}));
            stop = !flag.empty() && flag[0].value(0).toString() == QLatin1String("D");
            if (stop)
                return;
            s.execute(QStringLiteral("insert into zgodovina (zgodovina_id, proces_id, proces, datum, cas, aktivnost, status) "
                                     "values (:z, :id, 'KOCKA', sysdate, 0, :a, 'OK')"),
                      binds({{"z", nextKey(s, QStringLiteral("ZGODOVINA"))}, {"id", id}, {"a", steps[i]}}));
            s.execute(QStringLiteral("update zgodovina_log set trenutnostanjeprocesa = :a where proces_id = :id"),
                      binds({{"a", steps[i]}, {"id", id}}));
        });
        if (stop) {
            status = QStringLiteral("U");
            partly = i > 0 ? QStringLiteral("U") : QString();
            break;
        }
        caller.sendPipe(QStringLiteral("VESK_KOCKA_MESS"), QString::number(i + 1));
    }
    autonomous(caller, applicationOwner(caller), [&](Session &s) {
        s.execute(QStringLiteral("update zgodovina_log set status = :s, delnoizvedeno = :d, trenutnostanjeprocesa = null, "
                                 "datumdo = sysdate where proces_id = :id"),
                  binds({{"s", status}, {"d", partly.isEmpty() ? QVariant() : QVariant(partly)}, {"id", id}}));
    });
}

} // namespace

void registerTlvrObjects() {
    func(QStringLiteral("getSequence"), 1, 1,
                     [](Session &s, Args &a) -> QVariant { return nextKey(s, a[0].toString()); }, db::otInteger);

    // pckLogParam: the session's log user, null until initParam.
    proc(QStringLiteral("pckLogParam.initParam"), 1, 2, [](Session &s, Args &a) {
        auto &p = s.state<LogParam>(QStringLiteral("PCKLOGPARAM"));
        QString u = a[0].toString().trimmed().toUpper();
        p.user = u.isEmpty() ? QVariant() : QVariant(u);
        p.module = a.value(1).toString();
    });
    func(QStringLiteral("pckLogParam.getUser"), 0, 0, [](Session &s, Args &) -> QVariant {
        return s.state<LogParam>(QStringLiteral("PCKLOGPARAM")).user;
    });
    func(QStringLiteral("pckLogParam.CanUseLargeRB"), 0, 0,
                     [](Session &, Args &) -> QVariant { return QStringLiteral("D"); });

    // pckVeskLog
    func(QStringLiteral("pckVeskLog.USERISVALID"), 0, 1, [](Session &, Args &a) -> QVariant {
        return a.value(0).toString().isEmpty() ? QStringLiteral("N") : QStringLiteral("D");
    });
    // Login rows as a cursor: status "A" all, "X", "K", "O", "P" one status
    // (another one with notEQ "D"), "?" the last login of users not seen since
    // the date; "ALL" or a LIKE pattern for user, station and module.
    proc(QStringLiteral("pckVeskLog.getTerminate"), 8, 8, [](Session &s, Args &a) {
        const QString status = a[0].toString().trimmed().toUpper();
        static const QHash<QString, QString> order{{QStringLiteral("UPORABNIK"), QStringLiteral("log_iplUser")},
                                                   {QStringLiteral("POSTAJA"), QStringLiteral("log_station")},
                                                   {QStringLiteral("DATUMOD"), QStringLiteral("log_dateFrom")},
                                                   {QStringLiteral("DATUMDO"), QStringLiteral("log_dateTo")},
                                                   {QStringLiteral("MODUL"), QStringLiteral("log_module")}};
        QString by = order.value(a[6].toString().trimmed().toUpper(), QStringLiteral("log_iplUser"));
        QString sql = QStringLiteral(
            "select log_counter, log_iplUser, log_osUser, log_station, log_dateFrom, log_dateTo, log_terminate, log_module, "
            "log_version, log_time, log_loginfrom, log_block_gets, log_block_changes, log_consistent_gets, "
            "log_consistent_changes, log_physical_reads, log_conn from tlvr.vesk_log l where "
            "(:upor = 'ALL' or log_iplUser like :upor) and (:postaja = 'ALL' or log_station like :postaja) and "
            "(:modul = 'ALL' or log_module like :modul) and ");
        QVariantMap b = binds({{"upor", a[2].toString()}, {"postaja", a[3].toString()}, {"modul", a[4].toString()},
                               {"od", a[1].toString().trimmed()}});
        if (status == QLatin1String("?")) {
            sql += QStringLiteral("log_dateFrom = (select max(m.log_dateFrom) from tlvr.vesk_log m where m.log_iplUser = l.log_iplUser) "
                                  "and log_dateFrom < to_date(:od, 'DD.MM.YYYY')");
        } else {
            sql += QStringLiteral("log_dateFrom >= to_date(:od, 'DD.MM.YYYY')");
            if (status != QLatin1String("A")) {
                sql += a[5].toString().trimmed().toUpper() == QLatin1String("D") ? QStringLiteral(" and log_terminate <> :st")
                                                                                 : QStringLiteral(" and log_terminate = :st");
                b.insert(QStringLiteral("st"), status);
            }
        }
        sql += QStringLiteral(" order by ") + by + QStringLiteral(", log_dateFrom");
        a[7] = QVariant::fromValue(s.openCursor(sql, b));
    }, {QStringLiteral("TERMINATE"), QStringLiteral("DATEFROM"), QStringLiteral("USERIPL"), QStringLiteral("POSTAJA"),
        QStringLiteral("MODUL"), QStringLiteral("NOTEQ"), QStringLiteral("ORD"), QStringLiteral("CURS")});
    // Closes a login row with a status; "OK", or "NOK" when there is no such row.
    func(QStringLiteral("pckVeskLog.logOut"), 2, 2, [](Session &s, Args &a) -> QVariant {
        int n = s.execute(QStringLiteral("update tlvr.vesk_log set log_terminate = :st, log_dateTo = sysdate, "
                                         "log_time = round((sysdate - log_dateFrom) * 86400) where log_counter = :k"),
                          binds({{"st", a[1].toString()}, {"k", a[0].toLongLong()}}));
        return n > 0 ? QStringLiteral("OK") : QStringLiteral("NOK");
    });

    // The lock and audit servers run as database jobs until their shutdown call.
    proc(QStringLiteral("pckSemaphorServer.server"), 0, 0, [](Session &s, Args &) { lockServer(s); });
    proc(QStringLiteral("pckSemaphor.ShutdownSemaphor"), 0, 0, [](Session &s, Args &) {
        s.sendPipe(QStringLiteral("SEMAPHOR"), QStringLiteral("K#SEMAPHOR#") + s.user() + QStringLiteral("#####"));
    });
    // The server keeps semaphores and alarm registrations in its tables all the time.
    proc(QStringLiteral("pckSemaphor.showAllSemaphor"), 0, 0, [](Session &, Args &) {});
    proc(QStringLiteral("pckSemaphor.notifyShow"), 0, 0, [](Session &, Args &) {});
    proc(QStringLiteral("pckSemaphor.CLOSEALLCONN"), 2, 2, [](Session &s, Args &a) {
        qlonglong conn = a[0].toLongLong();
        autonomous(s, applicationOwner(s), [&](Session &own) {
            own.execute(QStringLiteral("delete from veskSemaphor where conn_sem = :c"), binds({{"c", conn}}));
            own.execute(QStringLiteral("delete from vesk_alm where pipename = :p"),
                        binds({{"p", QStringLiteral("ALARM") + QString::number(conn)}}));
        });
        a[1] = QStringLiteral("OK");
    }, {QStringLiteral("CONN"), QStringLiteral("RETVRED")});
    proc(QStringLiteral("pckAuditServer.server"), 0, 0, [](Session &s, Args &) { auditServer(s); });
    proc(QStringLiteral("pckAuditKlient.SHUTDOWNAUDIT"), 0, 0, [](Session &s, Args &) {
        s.sendPipe(QStringLiteral("AUDIT"), QStringLiteral("K#AUDIT#") + s.user() + QStringLiteral("#"));
    });
    proc(QStringLiteral("pckAuditKlient.setAuditUser"), 1, 1, [](Session &s, Args &a) {
        s.state<AuditClient>(QStringLiteral("PCKAUDITKLIENT")).user = a[0].toString();
    });

    proc(QStringLiteral("FILL_ETL_MDW"), 1, 2, [](Session &s, Args &a) { fillEtlMdw(s, a[0].toString()); });
}

} // namespace vesk::server
