// The driver contract and the local database's own behaviour.
#include "contract.h"
#include "db/local/local.h"
#include "db/local/testhooks.h"
#include "local_session.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <thread>

using namespace vesk::db;

namespace {
// Creates the shared database on the first call and returns the same path from then on. The
// directory is a static, so it lasts until the process ends, and tables left in it are seen by
// later tests.
QString sharedFolder() {
    static QTemporaryDir dir;
    // A static initializer runs once, which keeps createDatabase from running again on the same
    // folder. It stands after dir because it uses dir's path.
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

// The contract tests' user on the shared database.
void configureCt(TOracleSession &s) {
    s.LogonUsername = QStringLiteral("ct");
    s.LogonPassword = QStringLiteral("secret");
    s.LogonDatabase = sharedFolder();
}

// Describes the local driver to the contract tests through callbacks. Building the target touches
// no disk, as the database is first made when a callback asks for sharedFolder.
ContractTargetPtr localTarget() {
    auto t = std::make_shared<ContractTarget>();
    t->name = "Local";
    t->configure = configureCt;
    t->slowStatement = [] {
        // The hook is armed before the text is handed out, so the caller's next run of that
        // statement blocks. The marker sits in the statement as a literal, which lets the hook
        // recognise it.
        local::testing::blockNext(QStringLiteral("vesk_slow"));
        return QStringLiteral("select 'vesk_slow' from dual");
    };
    t->directory = [] {
        // The static makes the folder, the directory object and the grant once; later calls just
        // return the name.
        static const QString name = [] {
            QDir(sharedFolder()).mkpath(QStringLiteral("ct_files"));
            TOracleSession admin;
            localtest::logOn(admin, sharedFolder(), QStringLiteral("admin"), QStringLiteral("admin"));
            localtest::run(admin, QStringLiteral("create or replace directory CT_FILES as 'ct_files'"));
            // The directory is created by another user than the one the contract tests log on as,
            // so ct needs the grant to read and write files there.
            localtest::run(admin, QStringLiteral("grant read, write on directory CT_FILES to ct"));
            return QStringLiteral("CT_FILES");
        }();
        return name;
    };
    t->configureOther = [](TOracleSession &s) {
        s.LogonUsername = QStringLiteral("OTHER");
        s.LogonPassword = QStringLiteral("other");
        s.LogonDatabase = sharedFolder();
    };
    return t;
}
}

// The name generator labels the instance with the target's name instead of an index, which makes
// test reports and filters readable.
INSTANTIATE_TEST_SUITE_P(Local, DriverContract, ::testing::Values(localTarget()),
                         [](const auto &info) { return info.param->name; });

// Follows a database name through its possible meanings: a folder under VESK_DB_DIR, a folder
// mapped by hand, or neither. Case does not matter in any of them: "demo" finds DEMO, and a
// mapping made for "prod" answers for "PROD".
TEST(LocalDatabase, NamesMapToFoldersOrToTheOracleDriver) {
    QTemporaryDir root;
    qputenv("VESK_DB_DIR", root.path().toUtf8());
    local::createDatabase(root.path() + QStringLiteral("/DEMO"), {{QStringLiteral("U"), QStringLiteral("p"), false}});
    EXPECT_EQ(local::folderFor(QStringLiteral("demo")), root.path() + QStringLiteral("/DEMO"));
    // An empty result means that the name has no local folder.
    EXPECT_TRUE(local::folderFor(QStringLiteral("PROD")).isEmpty());
    local::mapDatabase(QStringLiteral("prod"), root.path() + QStringLiteral("/DEMO"));
    EXPECT_EQ(local::folderFor(QStringLiteral("PROD")), root.path() + QStringLiteral("/DEMO"));
    // An empty folder takes the mapping back. The logon below depends on it, since with the
    // mapping in place PROD would open DEMO and not fail.
    local::mapDatabase(QStringLiteral("prod"), QString());

    TOracleSession s;
    s.LogonUsername = QStringLiteral("u");
    s.LogonPassword = QStringLiteral("p");
    s.LogonDatabase = QStringLiteral("PROD");
    try {
        s.LogOn();
        FAIL() << "logon to a name no driver serves";
    } catch (const EOracleError &e) {
        // ORA-12154 is Oracle's error for a connect identifier that cannot be resolved.
        EXPECT_EQ(e.ErrorCode(), 12154);
    }
    // The same session object is used again, which shows that a failed logon leaves it able to log
    // on elsewhere.
    s.LogonDatabase = QStringLiteral("Demo");
    s.LogOn();
    EXPECT_TRUE(s.Connected());
    // The environment belongs to the whole process, so the variable is removed for the tests that
    // follow.
    qunsetenv("VESK_DB_DIR");
}

TEST(LocalDatabase, DictionaryReadAgainWhileAResultIsStillRead) {
    TOracleSession s;
    configureCt(s);
    s.LogOn();
    // Returns the first field of the first row, or an empty string when there is no row or no
    // result. The query object is gone when the call returns, so it leaves no result open beside
    // the one under test.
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
    // The open result stood on id 0 during the dictionary query, so the next row must be id 1. A
    // result that had been reset or lost would show here.
    open.Next();
    EXPECT_EQ(open.FieldAsString(0), "1");
    open.Close();
    run(QStringLiteral("drop table dict_open"));
}

// One statement text run again and again (a script, a refresh) must follow
// what changed under it: the table re-created with other columns, its schema
// detached while more than ten others were used, a new user's schema.
TEST(LocalDatabase, RepeatedStatementsFollowChangedTablesAndSchemas) {
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/RS");
    std::vector<local::UserSpec> users{{QStringLiteral("ADM"), QStringLiteral("adm"), true}};
    for (int i = 1; i <= 12; ++i)
        users.push_back({QStringLiteral("U%1").arg(i), QStringLiteral("u"), false});
    local::createDatabase(folder, users);
    TOracleSession s;
    localtest::logOn(s, folder, QStringLiteral("adm"), QStringLiteral("adm"));
    // A single query object runs every insert, so the text for u1 comes back at three points:
    // before other schemas push it out, after that, and after its table is made again.
    TOracleQuery ins(&s);
    auto insert = [&](const QString &owner, int v) {
        ins.SQL = QStringLiteral("insert into %1.t (v) values (:v)").arg(owner);
        ins.DeclareVariable(QStringLiteral("v"), otInteger);
        ins.SetVariable(QStringLiteral("v"), v);
        ins.Execute();
        // Without the commit the twelve schemas would pile up in one transaction, and none could
        // be detached to make room.
        localtest::run(s, QStringLiteral("commit"));  // a transaction holds on to its schemas
    };
    for (int i = 1; i <= 12; ++i)
        localtest::run(s, QStringLiteral("create table u%1.t (v number)").arg(i));
    insert(QStringLiteral("u1"), 1);
    for (int i = 2; i <= 12; ++i)  // U1 is detached on the way
        insert(QStringLiteral("u%1").arg(i), i);
    insert(QStringLiteral("u1"), 2);
    localtest::run(s, QStringLiteral("commit"));
    localtest::run(s, QStringLiteral("drop table u1.t"));
    // The new table puts W first and V second. An insert that still followed the old layout would
    // miss V or leave W without its default.
    localtest::run(s, QStringLiteral("create table u1.t (w varchar2(10) default 'x', v number)"));
    insert(QStringLiteral("u1"), 3);
    localtest::run(s, QStringLiteral("create user u13 identified by u"));
    localtest::run(s, QStringLiteral("create table u13.t (v number)"));
    insert(QStringLiteral("u13"), 13);
    localtest::run(s, QStringLiteral("commit"));

    // A second session sees committed data alone, and it has nothing remembered from the
    // statements above.
    TOracleSession other;
    localtest::logOn(other, folder, QStringLiteral("adm"), QStringLiteral("adm"));
    TOracleQuery q(&other);
    q.SQL = QStringLiteral("select (select sum(v) from u2.t), (select w || v from u1.t), (select sum(v) from u13.t) from dual");
    q.Execute();
    // U2 holds 2. The new U1 table holds one row, the default x with the value 3, as the earlier 1
    // and 2 went with the dropped table. U13 holds 13.
    EXPECT_EQ(localtest::joinedRows(q), QStringLiteral("2|x3|13"));
}

// A lookup by a bound key reads its row through the index, whatever the key's
// kind on this run (a refresh looks up each record of a set this way); the
// same text run with a bind of another kind is rewritten for that kind.
TEST(LocalDatabase, LookupsByABoundKeyUseTheirIndex) {
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/IX");
    local::createDatabase(folder, {{QStringLiteral("IX"), QStringLiteral("ix"), false}});
    TOracleSession s;
    localtest::logOn(s, folder, QStringLiteral("ix"), QStringLiteral("ix"));
    // The columns cover a number, a varying text and a blank-padded text, each with its own unique
    // index. PAYLOAD has none, so a lookup has to go through one of the keys.
    localtest::run(s, QStringLiteral("create table ix_t (id number(10), code varchar2(12), fixed char(6), payload varchar2(20))"));
    localtest::run(s, QStringLiteral("create unique index ix_t_id on ix_t (id)"));
    localtest::run(s, QStringLiteral("create unique index ix_t_code on ix_t (code)"));
    localtest::run(s, QStringLiteral("create unique index ix_t_fixed on ix_t (fixed)"));
    // The recursive query counts from 1 to 500. In the CHAR(6) column F254 is stored with two
    // blanks behind it, which is why its lookup binds "F254  ".
    localtest::run(s, QStringLiteral("insert into ix_t with r(i) as (select 1 from dual union all select i + 1 from r "
                                     "where i < 500) select i, 'K' || i, 'F' || i, 'row ' || i from r"));
    localtest::run(s, QStringLiteral("commit"));

    // An empty rows text is expected for a null key, which matches nothing, and for updates and
    // blocks, which return no rows.
    struct Case {
        const char *sql;
        TOracleType type;
        QVariant key;
        const char *rows;
    };
    // The lookup by id stands here twice with the same text, first with an integer and then with a
    // string key. The second run has to be prepared for its own kind of bind and still use the
    // index.
    const Case cases[] = {
        {"select payload from ix_t where code = :k", otString, QStringLiteral("K250"), "row 250"},
        {"select payload from ix_t where :k = code", otString, QStringLiteral("K251"), "row 251"},
        {"select payload from ix_t where id = :k", otInteger, 252, "row 252"},
        {"select payload from ix_t where id = :k", otString, QStringLiteral("253"), "row 253"},
        {"select payload from ix_t where code = :k", otString, QVariant(), ""},
        {"select payload from ix_t where fixed = :k", otString, QStringLiteral("F254  "), "row 254"},
        {"select b.payload from ix_t a join ix_t b on b.code = a.code where a.id = :k", otInteger, 255, "row 255"},
        {"select count(*) from ix_t where code in (:k, 'K256')", otString, QStringLiteral("K257"), "2"},
        {"update ix_t set payload = 'changed' where code = :k", otString, QStringLiteral("K258"), ""},
        {"begin update ix_t set payload = 'changed' where code = :k; end;", otString, QStringLiteral("K259"), ""},
        {"declare v varchar2(12) := :k; p varchar2(20); begin select payload into p from ix_t where code = v; end;",
         otString, QStringLiteral("K260"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        TOracleQuery q(&s);
        q.SQL = QString::fromLatin1(c.sql);
        q.DeclareVariable(QStringLiteral("k"), c.type);
        q.SetVariable(QStringLiteral("k"), c.key);
        // Clears the scan count, so that it covers this statement alone.
        local::testing::clear();
        q.Execute();
        EXPECT_EQ(localtest::joinedRows(q), QString::fromLatin1(c.rows));
        q.Close();
        // Zero steps means that no table was walked row by row. The answer alone would not tell,
        // because a full scan finds the same row.
        EXPECT_EQ(local::testing::fullScanSteps(), 0);
    }
    // a text column met by a number: Oracle reads the column as a number
    TOracleQuery q(&s);
    // For K7 the expression gives '7', which as a number equals the bound 7, and no other of the
    // 500 codes does. The scan count is left out here, as no index covers substr(code, 2).
    q.SQL = QStringLiteral("select count(*) from ix_t where substr(code, 2) = :k");
    q.DeclareVariable(QStringLiteral("k"), otInteger);
    q.SetVariable(QStringLiteral("k"), 7);
    q.Execute();
    EXPECT_EQ(q.FieldAsInteger(0), 1);
    // Takes back the updates made by the cases above.
    s.Rollback();
}

// EXPLAIN PLAN is expected to fill the named table with one row per step, linked by parent_id,
// without running the query. The bind :id is given no value for that reason.
TEST(LocalDatabase, ExplainPlanWritesThePlanTable) {
    TOracleSession s;
    configureCt(s);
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
    // The first row stands for the statement itself: its id is 0 and it has no parent.
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsString(0), "a");
    EXPECT_EQ(q.FieldAsInteger(1), 0);
    EXPECT_TRUE(q.FieldIsNull(2));
    EXPECT_EQ(q.FieldAsString(3), "SELECT STATEMENT");
    q.Next();
    ASSERT_FALSE(q.Eof());
    // The second row hangs under row 0 and names the table. XP_EMP has no index, so the step is a
    // scan.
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
    // The word FOR is left out here, and ORA-00905 is Oracle's error for a missing keyword.
    EXPECT_EQ(code(QStringLiteral("explain plan into xp_plan select * from xp_emp")), 905);
    // The explained rows belong to an open transaction, which ends before the tables are dropped.
    s.Rollback();
    run(QStringLiteral("drop table xp_plan"));
    run(QStringLiteral("drop table xp_emp"));
}

namespace {
QString childFolder() { return qEnvironmentVariable("VESK_CHILD_FOLDER"); }
}

// The second process of the test below (started by it, never on its own).
TEST(LocalDatabase, DISABLED_ChildProcessWrites) {
    // Without the folder from the parent there is nothing to write to, so a run that includes
    // disabled tests skips this one.
    if (childFolder().isEmpty())
        GTEST_SKIP();
    TOracleSession s;
    localtest::logOn(s, childFolder(), QStringLiteral("u"), QStringLiteral("p"));
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("insert into shared_t values (2)");
    q.Execute();  // waits while the parent's transaction holds the write lock
    q.SQL = QStringLiteral("select count(*) from shared_t");
    q.Execute();
    // The line break in front keeps COUNT= at the start of a line, apart from the output of the
    // test framework, and the parent searches the text for it.
    std::printf("\nCOUNT=%lld\n", q.FieldAsInteger(0));
    // The parent reads the table after this process has ended, so the row must be committed by
    // then.
    s.Commit();
}

// Two processes open the same folder. The parent keeps a transaction open, starts the child,
// checks that the child waits, then commits and checks that each side sees the other's row.
TEST(LocalDatabase, SessionsOfTwoProcessesShareOneFolder) {
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/MP");
    local::createDatabase(folder, {{QStringLiteral("U"), QStringLiteral("p"), false}});
    TOracleSession a;
    localtest::logOn(a, folder, QStringLiteral("u"), QStringLiteral("p"));
    TOracleQuery q(&a);
    q.SQL = QStringLiteral("create table shared_t (id number(5))");
    q.Execute();
    q.SQL = QStringLiteral("insert into shared_t values (1)");
    q.Execute();
    // The rest of the test rests on this: without an open transaction no lock is held and the
    // child would not have to wait.
    ASSERT_TRUE(a.InTransaction());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESK_CHILD_FOLDER"), folder);
    child.setProcessEnvironment(env);
    // The child is this same test program, found through /proc/self/exe, so the test needs Linux.
    // The filter picks the one test, and the second switch is needed because its name starts with
    // DISABLED_.
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--gtest_filter=LocalDatabase.DISABLED_ChildProcessWrites"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted(10000));
    // the child blocks on the write lock until this transaction ends
    EXPECT_FALSE(child.waitForFinished(700));
    a.Commit();
    ASSERT_TRUE(child.waitForFinished(20000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    // A skipped test also ends with exit code 0, so the count in the output is checked as well.
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The child's own row and the parent's row, committed before the child could write, make two.
    EXPECT_TRUE(out.contains(QStringLiteral("COUNT=2"))) << out.toStdString();
    q.SQL = QStringLiteral("select count(*) from shared_t");
    q.Execute();
    EXPECT_EQ(q.FieldAsInteger(0), 2);
}

// A session reads the tables of more schemas than can be attached at one time. Outside a
// transaction schemas are exchanged as needed; inside one, those already used stay and set a
// limit.
TEST(LocalDatabase, SchemasAreAttachedAsStatementsNameThem) {
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/ATT");
    std::vector<local::UserSpec> users;
    for (int i = 0; i < 13; ++i)
        users.push_back({QStringLiteral("U%1").arg(i), QStringLiteral("p"), false});
    local::createDatabase(folder, users);
    // U1 to U12 each get a table DATA holding their own number, so a value read back tells which
    // schema it came from. The grant lets U0 read it.
    for (int i = 1; i < 13; ++i) {
        TOracleSession s;
        localtest::logOn(s, folder, QStringLiteral("u%1").arg(i), QStringLiteral("p"));
        TOracleQuery q(&s);
        q.SQL = QStringLiteral("create table data (n number(5))");
        q.Execute();
        q.SQL = QStringLiteral("insert into data values (%1)").arg(i);
        q.Execute();
        q.SQL = QStringLiteral("grant select on data to u0");
        q.Execute();
        s.Commit();
    }
    TOracleSession s;
    localtest::logOn(s, folder, QStringLiteral("u0"), QStringLiteral("p"));
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("create table mine (n number(5))");
    q.Execute();
    // more schemas than SQLite attaches at once, one statement after another, twice round
    qlonglong sum = 0;
    // The second round comes back to schemas that had to be detached during the first, so
    // attaching again is covered too.
    for (int round = 0; round < 2; ++round)
        for (int i = 1; i < 13; ++i) {
            q.SQL = QStringLiteral("select n from u%1.data").arg(i);
            q.Execute();
            sum += q.FieldAsInteger(0);
        }
    // The numbers 1 to 12 add up to 78, and both rounds together to 156.
    EXPECT_EQ(sum, 2 * 78);
    // inside a transaction the schemas it touched stay attached
    q.SQL = QStringLiteral("insert into mine select n from u1.data");
    q.Execute();
    q.SQL = QStringLiteral("insert into mine select n from u12.data");
    q.Execute();
    q.SQL = QStringLiteral("select sum(n) from mine");
    q.Execute();
    // 1 from U1 and 12 from U12.
    EXPECT_EQ(q.FieldAsInteger(0), 13);
    // ten other schemas in one transaction, and a clear error for the eleventh
    for (int i = 2; i <= 9; ++i) {
        q.SQL = QStringLiteral("select n from u%1.data").arg(i);
        q.Execute();
    }
    q.SQL = QStringLiteral("select n from u10.data");
    try {
        q.Execute();
        ADD_FAILURE() << "an eleventh schema in one transaction";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.ErrorCode(), 3001);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("10 other schemas"))) << e.Message().toStdString();
    }
    s.Commit();
    // The query still holds the text that was refused. After the commit the other schemas can be
    // let go, and the same statement returns U10's number.
    q.Execute();
    EXPECT_EQ(q.FieldAsInteger(0), 10);
}

// A view kept in its owner's schema reads that schema alone: a view of the
// dictionary or of another user's table is refused when made, not when read.
TEST(LocalDatabase, ViewsOfWhatTheirSchemaCannotSeeAreRefused) {
    TOracleSession ct, other;
    localtest::logOn(ct, sharedFolder(), QStringLiteral("ct"), QStringLiteral("secret"));
    localtest::logOn(other, sharedFolder(), QStringLiteral("other"), QStringLiteral("other"));
    auto code = [](TOracleSession &s, const QString &sql) { return contractcase::codeOf(s, sql); };
    // The result is ignored on purpose: the database is shared, and the table may or may not be
    // there from before.
    code(ct, QStringLiteral("drop table lv_t"));
    localtest::run(ct, QStringLiteral("create table lv_t (x number)"));
    // With the grant, OTHER may read the table, so the refusal of its view below is not a matter
    // of privileges. The direct select further down shows that the reading itself works.
    localtest::run(ct, QStringLiteral("grant select on lv_t to other"));
    EXPECT_EQ(code(ct, QStringLiteral("create view lv_dict as select table_name from user_tables")), 3001);
    EXPECT_EQ(code(other, QStringLiteral("create view lv_granted as select x from ct.lv_t")), 3001);
    // A refused statement must leave nothing behind in the dictionary, so the view is looked for
    // by name.
    EXPECT_EQ(queryRows(other, QStringLiteral("select count(*) from user_views where view_name like 'LV%'")),
              QStringLiteral("0"));
    EXPECT_EQ(queryRows(other, QStringLiteral("select count(*) from ct.lv_t")), QStringLiteral("0"));
    // a schema named in a view's query, even the view's own, would be stored as this session names it
    TOracleSession admin;
    localtest::logOn(admin, sharedFolder(), QStringLiteral("admin"), QStringLiteral("admin"));
    // The view would belong to CT and read CT's own table, and it is still refused, because the
    // query names the schema.
    EXPECT_EQ(code(admin, QStringLiteral("create view ct.lv_own as select x from ct.lv_t")), 3001);
    EXPECT_EQ(queryRows(ct, QStringLiteral("select count(*) from user_views where view_name = 'LV_OWN'")),
              QStringLiteral("0"));
    localtest::run(ct, QStringLiteral("drop table lv_t"));
}

TEST(LocalDatabase, TestHooksFailCountAndBlockMatchingStatements) {
    QTemporaryDir root;
    local::createDatabase(root.path(), {{QStringLiteral("U"), QStringLiteral("p"), false}});
    TOracleSession s;
    localtest::logOn(s, root.path(), QStringLiteral("u"), QStringLiteral("p"));
    TOracleQuery q(&s);
    // The pattern differs from the statement in case and is just a part of it, so matching ignores
    // case and looks for a substring. "select 1 from dual" lacks the "where 1" and passes.
    local::testing::failNext(QStringLiteral("FROM DUAL where 1"), 1555, QStringLiteral("snapshot too old"));
    local::testing::countExecutions(QStringLiteral("from dual"));
    q.SQL = QStringLiteral("select 1 from dual");
    q.Execute();  // does not match the failing pattern
    q.SQL = QStringLiteral("select 1 from dual where 1 = 1");
    try {
        q.Execute();
        ADD_FAILURE() << "the armed failure";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.ErrorCode(), 1555);
        // The hook's message gets the usual prefix, with the code filled up to five digits.
        EXPECT_EQ(e.Message(), QStringLiteral("ORA-01555: snapshot too old"));
    }
    q.Execute();  // only the next matching statement fails
    EXPECT_EQ(q.FieldAsInteger(0), 1);
    // The statement without a condition, the one that failed and its repeat all contain the
    // counted text. A run that fails through the hook is therefore counted as well.
    EXPECT_EQ(local::testing::executions(QStringLiteral("from dual")), 3);

    local::testing::blockNext(QStringLiteral("blocked_here"));
    // Written by the worker and read here, hence atomic.
    std::atomic<int> code{0};
    std::thread worker([&] {
        TOracleQuery b(&s);
        b.SQL = QStringLiteral("select 'blocked_here' from dual");
        try {
            b.Execute();
        } catch (const EOracleError &e) {
            code = e.ErrorCode();
        }
    });
    // Waits until the statement really is blocked. A break sent earlier could come before there is
    // anything to interrupt.
    while (local::testing::blockedNow() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    s.BreakExecution();
    worker.join();
    // ORA-01013 is Oracle's error for an operation cancelled by the user.
    EXPECT_EQ(code.load(), 1013);
    // The hooks are global to the process, so nothing armed or counted here may reach another
    // test.
    local::testing::clear();
}

// Each mask converts the same and fails with the same error when its text is run again.
TEST(LocalDatabase, ToDateMasksConvertTheSameRunAfterRun) {
    TOracleSession s;
    localtest::logOn(s, sharedFolder(), QStringLiteral("ct"), QStringLiteral("secret"));
    // A mask without month and year takes them from the current date, so "15 10:20" is expected on
    // the 15th of this month.
    const QString thisMonth = QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
    struct Case {
        const char *text, *mask;  // mask null: to_date with the text alone
        QString date;             // as YYYY-MM-DD HH24:MI:SS, or empty when `code` is expected
        int code;
    };
    // RR picks the century: 24 becomes 2024 and 99 becomes 1999. The failing cases tell apart
    // which part is wrong: day 32 gives 1847, since no month has it, while 30 February gives 1839
    // and month 13 gives 1843.
    const Case cases[] = {
        {"31.12.2023 10:20:30", "DD.MM.YYYY HH24:MI:SS", QStringLiteral("2023-12-31 10:20:30"), 0},
        {"2024-02-29 23:59:59", "YYYY-MM-DD HH24:MI:SS", QStringLiteral("2024-02-29 23:59:59"), 0},
        {"01.02.2024", "DD.MM.YYYY", QStringLiteral("2024-02-01 00:00:00"), 0},
        {"02.03.24", "DD.MM.RR", QStringLiteral("2024-03-02 00:00:00"), 0},
        {"15-mar-99", "DD-MON-RR", QStringLiteral("1999-03-15 00:00:00"), 0},
        {"01.02.2024 06:30 pm", "DD.MM.YYYY HH:MI AM", QStringLiteral("2024-02-01 18:30:00"), 0},
        {"15 10:20", "DD HH24:MI", thisMonth + QStringLiteral("-15 10:20:00"), 0},
        // without a mask: the session's date format, DD-MON-RR unless set
        {"06-MAY-24", nullptr, QStringLiteral("2024-05-06 00:00:00"), 0},
        {"06.05.2024", nullptr, {}, 1843},
        {"32.01.2024", "DD.MM.YYYY", {}, 1847},
        {"30.02.2024", "DD.MM.YYYY", {}, 1839},  // a day that exists, not in this month
        {"29.02.2023", "DD.MM.YYYY", {}, 1839},
        {"01.13.2024", "DD.MM.YYYY", {}, 1843},
        {"01.01.2024 24:00", "DD.MM.YYYY HH24:MI", {}, 1850},
        {"01.01.2024 10:60", "DD.MM.YYYY HH24:MI", {}, 1851},
        {"01.01.2024 x", "DD.MM.YYYY", {}, 1830},
        {"ab.01.2024", "DD.MM.YYYY", {}, 1858},
        {"01.01.2024", "DD.MM.XYZ", {}, 1821},
        {"nonsense", nullptr, {}, 1858},
        {"01x01x2024", "DD.MM.YYYY", {}, 1861},
    };
    // The second pass repeats every text unchanged, so whatever was kept from the first run has to
    // give the same date or the same error.
    for (int pass = 0; pass < 2; ++pass)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.text) + " / " + (c.mask ? c.mask : "(none)"));
            TOracleQuery q(&s);
            q.SQL = c.mask ? QStringLiteral("select to_char(to_date('%1', '%2'), 'YYYY-MM-DD HH24:MI:SS') from dual")
                                 .arg(QLatin1String(c.text), QLatin1String(c.mask))
                           : QStringLiteral("select to_char(to_date('%1'), 'YYYY-MM-DD HH24:MI:SS') from dual")
                                 .arg(QLatin1String(c.text));
            // Both start out as the result of the other outcome: a failure leaves the text empty
            // and a success leaves the code 0, so each case checks the two together.
            int code = 0;
            QString got;
            try {
                q.Execute();
                got = localtest::joinedRows(q);
            } catch (const EOracleError &e) {
                code = e.ErrorCode();
            }
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(got, c.date);
        }
}

// A new session's date format is Oracle's for the AMERICA territory until the
// session sets another.
TEST(LocalDatabase, NewSessionsUseTheDefaultDateFormat) {
    TOracleSession s;
    localtest::logOn(s, sharedFolder(), QStringLiteral("ct"), QStringLiteral("secret"));
    TOracleQuery q(&s);
    // Covers both directions without a mask: a date written as text and a text read as a date.
    q.SQL = QStringLiteral("select to_char(to_date('2026-06-05', 'YYYY-MM-DD')), "
                           "to_char(to_date('05-jun-26'), 'YYYY-MM-DD') from dual");
    q.Execute();
    EXPECT_EQ(localtest::joinedRows(q), QStringLiteral("05-JUN-26|2026-06-05"));
    // The comparison converts the text by the session's format DD-MON-RR. The middle "01" is no
    // month name, which gives ORA-01843.
    q.SQL = QStringLiteral("select 1 from dual where sysdate > '01.01.2000'");
    try {
        q.Execute();
        ADD_FAILURE() << "a text in another format is refused";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.ErrorCode(), 1843);
    }
}

// A DATE or TIMESTAMP literal as a column's default gives the date and shows
// in the dictionary as written.
TEST(LocalDatabase, DatetimeLiteralsAsDefaultsShowAsWritten) {
    TOracleSession s;
    localtest::logOn(s, sharedFolder(), QStringLiteral("ct"), QStringLiteral("secret"));
    // The shared database may still hold the table from an earlier run; if it does not, the error
    // is of no interest.
    try {
        localtest::run(s, QStringLiteral("drop table lit_defaults"));
    } catch (const EOracleError &) {
        // not there yet
    }
    localtest::run(s, QStringLiteral("create table lit_defaults (id number, d date default DATE '2000-01-31', "
                                     "t date default TIMESTAMP '2000-01-31 10:11:12.5')"));
    // Naming just the id leaves the other two columns to their defaults.
    localtest::run(s, QStringLiteral("insert into lit_defaults (id) values (1)"));
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("select to_char(d, 'YYYY-MM-DD HH24:MI:SS'), to_char(t, 'YYYY-MM-DD HH24:MI:SS') from lit_defaults");
    q.Execute();
    // A DATE column holds whole seconds, so the half second of the literal is gone from the value,
    // while the dictionary below still shows it.
    EXPECT_EQ(localtest::joinedRows(q), QStringLiteral("2000-01-31 00:00:00|2000-01-31 10:11:12"));
    q.SQL = QStringLiteral("select data_default from user_tab_columns where table_name = 'LIT_DEFAULTS' "
                           "and column_name <> 'ID' order by column_id");
    q.Execute();
    EXPECT_EQ(localtest::joinedRows(q), QStringLiteral("DATE '2000-01-31';TIMESTAMP '2000-01-31 10:11:12.5'"));
    s.Rollback();
    localtest::run(s, QStringLiteral("drop table lit_defaults"));
}

// Each schema is one file with one writer: while a session holds uncommitted
// changes in it, another session's write there waits (even one that touches no
// row), a read does not, a write to another schema does not, and Break ends the wait.
TEST(LocalDatabase, OneWriterPerSchemaAndAWaitingWriteIsBroken) {
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/OW");
    local::createDatabase(folder, {{QStringLiteral("U"), QStringLiteral("p"), false}, {QStringLiteral("W"), QStringLiteral("p"), false}});
    TOracleSession holder, other, elsewhere;
    localtest::logOn(holder, folder, QStringLiteral("u"), QStringLiteral("p"));
    localtest::logOn(other, folder, QStringLiteral("u"), QStringLiteral("p"));
    localtest::logOn(elsewhere, folder, QStringLiteral("w"), QStringLiteral("p"));
    localtest::run(holder, QStringLiteral("create table a (n number)"));
    localtest::run(holder, QStringLiteral("create table b (n number)"));
    localtest::run(elsewhere, QStringLiteral("create table c (n number)"));
    // This insert stays uncommitted until the holder's Commit, and that makes the holder the
    // writer of U's schema.
    localtest::run(holder, QStringLiteral("insert into a values (1)"));

    {
        // The block ends the read and its query object before the same session tries to write.
        TOracleQuery read(&other);
        read.SQL = QStringLiteral("select count(*) from a");
        read.Execute();
        // The read returns at once and does not count the holder's uncommitted row.
        EXPECT_EQ(read.FieldAsString(0), QStringLiteral("0"));
    }
    localtest::run(elsewhere, QStringLiteral("insert into c values (1)"));

    // The session is used by the worker while this thread calls BreakExecution on it.
    other.ThreadSafe = true;
    // -1 means that the statement has not ended yet, 0 that it went through; anything else is its
    // error code.
    std::atomic<int> code{-1};
    std::thread worker([&] {
        try {
            // The statement names table B, while the holder wrote to A, so a wait here shows that
            // the lock covers the schema and not a table.
            localtest::run(other, QStringLiteral("update b set n = 1 where 1 = 0"));
            code = 0;
        } catch (const EOracleError &e) {
            code = e.ErrorCode();
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(code.load(), -1) << "the write waits for the schema's writer";
    // The break is repeated until the worker reports an end, so the test does not depend on one
    // call arriving at the right moment.
    while (code.load() == -1) {
        other.BreakExecution();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    EXPECT_EQ(code.load(), 1013);
    holder.Commit();
    // The same statement goes through once the holder has committed, so the broken wait has left
    // the session usable.
    localtest::run(other, QStringLiteral("update b set n = 1 where 1 = 0"));
    other.Commit();
    elsewhere.Commit();
}
