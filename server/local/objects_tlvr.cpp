// The server objects of the application schema (TLVR) as built-ins of the
// local database.
#include "server/local/objects.h"

#include "db/local/connection.h"
#include "db/local/catalog.h"
#include "db/local/sqlite.h"

#include <QFileInfo>

#include <QDateTime>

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
        }
        return {owner, seed};
    }
    return {QString(), 0};
}

} // namespace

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

void registerTlvrObjects() {
    using namespace db::local;
    registerFunction(QStringLiteral("getSequence"), 1, 1,
                     [](Session &s, Args &a) -> QVariant { return nextKey(s, a[0].toString()); }, db::otInteger);

    // pckLogParam: the session's log user, null until initParam.
    registerProcedure(QStringLiteral("pckLogParam.initParam"), 1, 2, [](Session &s, Args &a) {
        auto &p = s.state<LogParam>(QStringLiteral("PCKLOGPARAM"));
        QString u = a[0].toString().trimmed().toUpper();
        p.user = u.isEmpty() ? QVariant() : QVariant(u);
        p.module = a.value(1).toString();
    });
    registerFunction(QStringLiteral("pckLogParam.getUser"), 0, 0, [](Session &s, Args &) -> QVariant {
        return s.state<LogParam>(QStringLiteral("PCKLOGPARAM")).user;
    });
    registerFunction(QStringLiteral("pckLogParam.CanUseLargeRB"), 0, 0,
                     [](Session &, Args &) -> QVariant { return QStringLiteral("D"); });

    // pckVeskLog
    registerFunction(QStringLiteral("pckVeskLog.USERISVALID"), 0, 1, [](Session &, Args &a) -> QVariant {
        return a.value(0).toString().isEmpty() ? QStringLiteral("N") : QStringLiteral("D");
    });
}

} // namespace vesk::server
