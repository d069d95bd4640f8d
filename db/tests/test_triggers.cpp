// The local database's row triggers: the forms of DML they run under, and what
// a trigger body may use.
#include "db/local/local.h"
#include "db/oracle.h"
#include "local_session.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk::db;
using localtest::run;

namespace {
class Triggers : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/T");
    std::unique_ptr<TOracleSession> s;
    void SetUp() override {
        local::createDatabase(folder, {{QStringLiteral("APP"), QStringLiteral("app"), false},
                                       {QStringLiteral("OTHER"), QStringLiteral("other"), false}});
        s = logon();
    }
    std::unique_ptr<TOracleSession> logon(const char *user = "app") {
        auto x = std::make_unique<TOracleSession>();
        localtest::logOn(*x, folder, QString::fromLatin1(user), QString::fromLatin1(user));
        return x;
    }
    QString rows(const QString &sql, TOracleSession *on = nullptr) {
        TOracleQuery q(on ? on : s.get());
        q.SQL = sql;
        q.Execute();
        return localtest::joinedRows(q);
    }
    QString error(const QString &sql) {
        try {
            run(*s, sql);
        } catch (const EOracleError &e) {
            return e.Message();
        }
        return QStringLiteral("no error");
    }
};
}

TEST_F(Triggers, ExpressionsOverNewAndOldAndTheEventWords) {
    run(*s, QStringLiteral("create table t (id number(6), name varchar2(20))"));
    run(*s, QStringLiteral("create table log (line varchar2(200))"));
    run(*s, QStringLiteral("create or replace trigger t_audit after insert or update or delete on t for each row\n"
                           "declare\n  n integer;\nbegin\n"
                           "  insert into log values ('A#' || user || '#' || nvl(:new.name, :old.name) || '#' ||\n"
                           "                         case when inserting then 'I' when updating then 'U' else 'D' end || '#');\n"
                           "end;"));
    run(*s, QStringLiteral("insert into t values (1, 'a')"));
    run(*s, QStringLiteral("update t set name = 'b'"));
    run(*s, QStringLiteral("delete t"));
    EXPECT_EQ(rows(QStringLiteral("select line from log")), QStringLiteral("A#APP#a#I#;A#APP#b#U#;A#APP#b#D#"));
}
