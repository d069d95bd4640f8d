#pragma once
// A fresh demo database for the script tool tests, with the statement store
// and what these tests need of the utility schema.
#include "db/local/local.h"
#include "db/local/registry.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "workbench/tests/testDb.h"

#include <QDir>
#include <QString>
#include <memory>

namespace vesk::devtools::testing {

inline void execAs(const QString &folder, const QString &user, const QString &password, const QString &sql)
{
    db::TOracleSession s;
    wbtest::logOn(s, user, password, folder);
    wbtest::exec(s, sql);
    s.Commit();
}

inline bool works(db::TOracleSession &s, const QString &sql)
{
    try {
        wbtest::exec(s, sql);
        return true;
    } catch (const db::EOracleError &) {
        return false;
    }
}

// Creates the demo database in `folder`; adds VESK_UTIL.VESK_EXS and the
// statement filter function where the demo does not have them yet.
inline void makeDemo(const QString &folder)
{
    server::createDemoDatabase(folder);
    if (!db::local::isRegistered(QStringLiteral("getMemoFiltExs")))
        db::local::registerFunction(QStringLiteral("getMemoFiltExs"), 2, 2, [](db::local::Session &s, db::local::Args &a) -> QVariant {
            const auto rows = s.query(QStringLiteral("select script_cont from vesk_util.vesk_exs where rowid = :r"),
                                      {{QStringLiteral("r"), a.value(0)}});
            const QString text = rows.empty() ? QString() : rows.front().value(0).toString();
            return text.contains(a.value(1).toString(), Qt::CaseInsensitive) ? QStringLiteral("T") : QStringLiteral("F");
        });
    db::TOracleSession u;
    wbtest::logOn(u, QStringLiteral("VESK_UTIL"), QString::fromLatin1(server::kVeskUtilPassword), folder);
    if (!works(u, QStringLiteral("select count(*) from vesk_exs"))) {
        db::TOracleQuery q(&u);
        q.SQL = QStringLiteral(
            "create table vesk_exs (script_name varchar2(30) not null, script_counter number not null, "
            "script_stat varchar2(1), script_cont long, script_err varchar2(2000), script_owner varchar2(30), "
            "script_date date)");
        q.Execute();
        q.SQL = QStringLiteral("create index vesk_ex1 on vesk_exs(script_name, script_counter)");
        q.Execute();
    }
    for (const char *user : {"TLVR", "ZENTOR", "SYSTEM"}) {
        db::TOracleQuery g(&u);
        g.SQL = QStringLiteral("grant all on vesk_exs to %1").arg(QLatin1String(user));
        g.Execute();
    }
}

inline std::unique_ptr<db::TOracleSession> logOn(const QString &folder, const QString &user, const QString &password)
{
    auto s = std::make_unique<db::TOracleSession>();
    s->ThreadSafe = true;
    wbtest::logOn(*s, user, password, folder);
    return s;
}

} // namespace vesk::devtools::testing
