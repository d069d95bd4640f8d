// The driver contract and the local database's own behaviour.
#include "contract.h"
#include "db/local/local.h"
#include "db/local/testhooks.h"

#include <QTemporaryDir>

using namespace vesk::db;

namespace {
QString sharedFolder() {
    static QTemporaryDir dir;
    static bool made = [] {
        local::createDatabase(dir.path() + QStringLiteral("/CT"),
                              {{QStringLiteral("CT"), QStringLiteral("secret"), false},
                               {QStringLiteral("OTHER"), QStringLiteral("other"), false},
                               {QStringLiteral("ADMIN"), QStringLiteral("admin"), true}});
        return true;
    }();
    Q_UNUSED(made);
    return dir.path() + QStringLiteral("/CT");
}

ContractTargetPtr localTarget() {
    auto t = std::make_shared<ContractTarget>();
    t->name = "Local";
    t->configure = [](TOracleSession &s) {
        s.LogonUsername = QStringLiteral("ct");
        s.LogonPassword = QStringLiteral("secret");
        s.LogonDatabase = sharedFolder();
    };
    t->slowStatement = [] {
        local::testing::blockNext(QStringLiteral("vesk_slow"));
        return QStringLiteral("select 'vesk_slow' from dual");
    };
    return t;
}
}

INSTANTIATE_TEST_SUITE_P(Local, DriverContract, ::testing::Values(localTarget()),
                         [](const auto &info) { return info.param->name; });

TEST(LocalDatabase, NamesMapToFoldersOrToTheOracleDriver) {
    QTemporaryDir root;
    qputenv("VESK_DB_DIR", root.path().toUtf8());
    local::createDatabase(root.path() + QStringLiteral("/DEMO"), {{QStringLiteral("U"), QStringLiteral("p"), false}});
    EXPECT_EQ(local::folderFor(QStringLiteral("demo")), root.path() + QStringLiteral("/DEMO"));
    EXPECT_TRUE(local::folderFor(QStringLiteral("PROD")).isEmpty());
    local::mapDatabase(QStringLiteral("prod"), root.path() + QStringLiteral("/DEMO"));
    EXPECT_EQ(local::folderFor(QStringLiteral("PROD")), root.path() + QStringLiteral("/DEMO"));
    local::mapDatabase(QStringLiteral("prod"), QString());

    TOracleSession s;
    s.LogonUsername = QStringLiteral("u");
    s.LogonPassword = QStringLiteral("p");
    s.LogonDatabase = QStringLiteral("PROD");
    try {
        s.LogOn();
        FAIL() << "logon to a name no driver serves";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.ErrorCode(), 12154);
    }
    s.LogonDatabase = QStringLiteral("Demo");
    s.LogOn();
    EXPECT_TRUE(s.Connected());
    qunsetenv("VESK_DB_DIR");
}

TEST(LocalDatabase, DictionaryReadAgainWhileAResultIsStillRead) {
    TOracleSession s;
    s.LogonUsername = QStringLiteral("ct");
    s.LogonPassword = QStringLiteral("secret");
    s.LogonDatabase = sharedFolder();
    s.LogOn();
    auto run = [&](const QString &sql) {
        TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
        return q.Eof() ? QString() : q.FieldAsString(0);
    };
    run(QStringLiteral("create table dict_open (id number)"));
    for (int i = 0; i < 3; ++i)
        run(QStringLiteral("insert into dict_open values(%1)").arg(i));
    EXPECT_EQ(run(QStringLiteral("select count(*) from user_tables where table_name='DICT_OPEN'")), "1");
    // A grid keeps a result open and reads on; the session reads the dictionary again meanwhile.
    TOracleQuery open(&s);
    open.SQL = QStringLiteral("select id from dict_open order by id");
    open.Execute();
    EXPECT_EQ(run(QStringLiteral("select count(*) from user_tables where table_name='DICT_OPEN'")), "1");
    open.Next();
    EXPECT_EQ(open.FieldAsString(0), "1");
    open.Close();
    run(QStringLiteral("drop table dict_open"));
}

TEST(LocalDatabase, ExplainPlanWritesThePlanTable) {
    TOracleSession s;
    s.LogonUsername = QStringLiteral("ct");
    s.LogonPassword = QStringLiteral("secret");
    s.LogonDatabase = sharedFolder();
    s.LogOn();
    auto run = [&](const QString &sql) {
        TOracleQuery q(&s);
        q.SQL = sql;
        q.Execute();
    };
    run(QStringLiteral("create table xp_plan (statement_id varchar2(30), id number, parent_id number, "
                       "operation varchar2(30), options varchar2(255), object_name varchar2(30), position number)"));
    run(QStringLiteral("create table xp_emp (id number, name varchar2(20))"));
    run(QStringLiteral("explain plan set statement_id = 'a' into xp_plan for\n select * from xp_emp where id = :id"));
    EXPECT_TRUE(s.InTransaction());  // rows of the plan table, as on Oracle
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("select statement_id, id, parent_id, operation, object_name from xp_plan order by id");
    q.Execute();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsString(0), "a");
    EXPECT_EQ(q.FieldAsInteger(1), 0);
    EXPECT_TRUE(q.FieldIsNull(2));
    EXPECT_EQ(q.FieldAsString(3), "SELECT STATEMENT");
    q.Next();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsInteger(1), 1);
    EXPECT_EQ(q.FieldAsInteger(2), 0);
    EXPECT_EQ(q.FieldAsString(3), "SCAN");
    EXPECT_EQ(q.FieldAsString(4), "XP_EMP");
    q.Close();
    // Only queries are explained; a missing table is the usual error.
    auto code = [&](const QString &sql) {
        try {
            run(sql);
        } catch (const EOracleError &e) {
            return e.ErrorCode();
        }
        return 0;
    };
    EXPECT_EQ(code(QStringLiteral("explain plan into xp_plan for delete from xp_emp")), 3001);
    EXPECT_EQ(code(QStringLiteral("explain plan into xp_plan for select * from no_such_table")), 942);
    EXPECT_EQ(code(QStringLiteral("explain plan into xp_plan select * from xp_emp")), 905);
    s.Rollback();
    run(QStringLiteral("drop table xp_plan"));
    run(QStringLiteral("drop table xp_emp"));
}
