// What Oracle has and the local database does not serve is refused by name
// (ORA-03001), from the one list of db/local/unserved.cpp, in SQL and PL/SQL;
// the README's "What it does not do" names every entry of it.
#include "db/local/local.h"
#include "db/local/unserved.h"
#include "local_session.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk::db;

namespace {

struct Refusal {
    int code = 0;
    QString message;
};

Refusal refusal(TOracleSession &s, const QString &sql) {
    try {
        localtest::run(s, sql);
    } catch (const EOracleError &e) {
        return {e.ErrorCode(), e.Message()};
    }
    return {};
}

class Unserved : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.path() + QStringLiteral("/UN");
        local::createDatabase(folder_, {{QStringLiteral("UN"), QStringLiteral("un"), false}});
        localtest::logOn(s_, folder_, QStringLiteral("un"), QStringLiteral("un"));
    }
    QTemporaryDir dir_;
    QString folder_;
    TOracleSession s_;
};

} // namespace

TEST_F(Unserved, EveryFunctionOfTheListIsRefusedByNameInSqlAndPlsql) {
    localtest::run(s_, QStringLiteral("create table un_t (n number, s varchar2(10))"));
    for (const local::Unserved &u : local::unservedList()) {
        if (u.kind != local::Unserved::Function)
            continue;
        const QString name = QLatin1String(u.key);
        const QString call = name.contains(QLatin1Char('.')) ? name : name + QStringLiteral("(n)");
        for (const QString &sql : {QStringLiteral("select %1 from un_t").arg(call),
                                   QStringLiteral("update un_t set s = %1 where n = 1").arg(call),
                                   QStringLiteral("declare x varchar2(100); begin select %1 into x from un_t; end;").arg(call),
                                   QStringLiteral("declare x varchar2(100); n number := 1; begin x := %1; end;").arg(call)}) {
            const Refusal r = refusal(s_, sql);
            EXPECT_EQ(r.code, 3001) << sql.toStdString() << ": " << r.message.toStdString();
            EXPECT_TRUE(r.message.contains(QLatin1String(u.what))) << r.message.toStdString();
        }
    }
}

TEST_F(Unserved, StatementsClausesAndRemoteCallsAreRefusedByName) {
    localtest::run(s_, QStringLiteral("create table un_t (n number, s varchar2(10))"));
    localtest::run(s_, QStringLiteral("create database link dw connect to un identified by un using '%1'").arg(folder_));
    localtest::run(s_, QStringLiteral("create view un_v as select n from un_t"));
    const struct {
        const char *sql;
        const char *named;
    } cases[] = {
        {"call p()", "CALL"},
        {"purge recyclebin", "PURGE"},
        {"select level from dual connect by level < 3", "CONNECT BY"},
        {"select * from un_t fetch first 1 rows only", "FETCH FIRST"},
        {"select n from un_t group by rollup(n)", "ROLLUP"},
        {"select sysdate + interval '1' day from dual", "INTERVAL"},
        {"create table un_ts (d date default current_timestamp)", "CURRENT_TIMESTAMP"},
        {"insert into un_v values (1)", "through a view"},
        {"delete from un_v where n = 1", "through a view"},
        {"select f@dw(1) from dual", "database link"},
        {"select f@dw from dual", "database link"},
        {"begin p@dw(1); end;", "database link"},
        {"declare x number; begin x := f@dw(1); end;", "database link"},
    };
    for (const auto &c : cases) {
        const Refusal r = refusal(s_, QString::fromUtf8(c.sql));
        EXPECT_EQ(r.code, 3001) << c.sql << ": " << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QLatin1String(c.named))) << c.sql << ": " << r.message.toStdString();
    }
    // a table behind the same link is still read
    localtest::run(s_, QStringLiteral("insert into un_t values (1, 'a')"));
    s_.Commit();
    TOracleQuery q(&s_);
    q.SQL = QStringLiteral("select s from un_t@dw");
    q.Execute();
    EXPECT_EQ(localtest::joinedRows(q), QStringLiteral("a"));
}

TEST(UnservedList, TheReadmeNamesEveryEntry) {
    QFile f(QStringLiteral(VESK_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QString readme = QString::fromUtf8(f.readAll());
    const qsizetype from = readme.indexOf(QLatin1String("## What it does not do"));
    ASSERT_GE(from, 0);
    readme = readme.mid(from, readme.indexOf(QLatin1String("\n## "), from + 3) - from).simplified();
    for (const local::Unserved &u : local::unservedList())
        EXPECT_TRUE(readme.contains(QLatin1String(u.what))) << u.what;
}
