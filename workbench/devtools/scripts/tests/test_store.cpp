// The statement store and the executor against a demo database.
#include "devtoolsDb.h"

#include "db/local/testhooks.h"
#include "devtools/scripts/grantAll.h"
#include "devtools/scripts/objectStatus.h"
#include "devtools/scripts/scriptStore.h"
#include "devtools/scripts/verFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::devtools;
using namespace vesk::devtools::testing;

namespace {

int argc = 1;
char arg0[] = "devtools_store_tests";
char *argv[] = {arg0, nullptr};

class Store : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        app = new QCoreApplication(argc, argv);
        dir = new QTemporaryDir;
        folder = dir->filePath(QStringLiteral("DEMO"));
        makeDemo(folder);
        db::local::registerFunction(QStringLiteral("vesk_test_arm"), 0, 0, [](db::local::Session &, db::local::Args &) -> QVariant {
            // Arms a failure of the next insert into the store.
            db::local::testing::failNext(QStringLiteral("insert into vesk_util.vesk_exs"), 1401,
                                         QStringLiteral("inserted value too large for column"));
            return 1;
        });
    }
    static void TearDownTestSuite()
    {
        delete dir;
        delete app;
    }
    void SetUp() override
    {
        db::local::testing::clear();
        session = logOn(folder, QStringLiteral("TLVR"), QString::fromLatin1(server::kTlvrPassword));
        opts.connUser = QStringLiteral("TLVR");
        opts.scriptDateOwner = ScriptStore::detectDateOwner(*session);
    }
    void TearDown() override { db::local::testing::clear(); }

    QStringList statuses(const QString &name)
    {
        ScriptStore st(*session, opts);
        QStringList out;
        for (const ExsRow &r : st.list(name, QStringLiteral("A"), QString(), QString()))
            out << r.stat;
        return out;
    }

    static inline QCoreApplication *app = nullptr;
    static inline QTemporaryDir *dir = nullptr;
    static inline QString folder;
    std::unique_ptr<db::TOracleSession> session;
    ExsOptions opts;
};

const char *kScript =
    "create table s_emp (id number primary key, name varchar2(20))\r\n/\r\n"
    "insert into s_emp values (1, 'ANA')\r\n/\r\n"
    "insert into s_missing values (2)\r\n/\r\n"
    "insert into s_emp values (3, 'BOR')\r\n/\r\n";

} // namespace

TEST_F(Store, StoresAndRunsWithBreakOnError)
{
    ScriptStore st(*session, opts);
    EXPECT_TRUE(opts.scriptDateOwner);
    const CutResult cut = st.store(QStringLiteral("UPG_BREAK"), QString::fromLatin1(kScript).replace("s_", "b_"));
    EXPECT_FALSE(cut.failed);
    EXPECT_EQ(cut.stored, 4);
    EXPECT_EQ(st.countRows(QStringLiteral("UPG_BREAK")), 4);
    const QVector<ExsRow> rows = st.list(QStringLiteral("UPG_BREAK"), QStringLiteral("A"), QString(), QString());
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[2].cont, "insert into b_missing values (2)");
    EXPECT_EQ(rows[2].owner, "TLVR");
    EXPECT_EQ(rows[0].stat, "N");

    ScriptExecutor ex(*session, opts);
    RunHooks hooks;
    hooks.breakOnError = true;
    QString brokeAt;
    hooks.onBreak = [&](const ExsRow &, const QString &text) { brokeAt = text; };
    const RunResult r = runAll(st, ex, QStringLiteral("UPG_BREAK"), QString(), QString(), hooks);
    EXPECT_TRUE(r.broke);
    EXPECT_EQ(r.total, 4);
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(brokeAt, "insert into b_missing values (2)");
    EXPECT_EQ(statuses(QStringLiteral("UPG_BREAK")), QStringList({"X", "X", "E", "N"}));
    const QVector<ExsRow> after = st.list(QStringLiteral("UPG_BREAK"), QStringLiteral("E"), QString(), QString());
    ASSERT_EQ(after.size(), 1);
    EXPECT_TRUE(after[0].err.startsWith("ORA-00942")) << after[0].err.toStdString();
    EXPECT_TRUE(after[0].err.isEmpty() == false);
    EXPECT_EQ(st.list(QStringLiteral("UPG_BREAK"), QStringLiteral("X"), QString(), QString())[0].err, "");

    // The error filter and the statement text filter of the list.
    EXPECT_EQ(st.list(QStringLiteral("UPG_BREAK"), QStringLiteral("A"), QStringLiteral("ORA-00942"), QString()).size(), 1);
    EXPECT_EQ(st.list(QStringLiteral("UPG_BREAK"), QStringLiteral("A"), QString(), QStringLiteral("B_MISSING")).size(), 1);
}

TEST_F(Store, RunsOnWithoutBreakAndCountsTheFailure)
{
    ScriptStore st(*session, opts);
    ASSERT_FALSE(st.store(QStringLiteral("UPG_GOON"), QString::fromLatin1(kScript).replace("s_", "g_")).failed);
    ScriptExecutor ex(*session, opts);
    RunHooks hooks;
    hooks.breakOnError = false;
    const RunResult r = runAll(st, ex, QStringLiteral("UPG_GOON"), QString(), QString(), hooks);
    EXPECT_FALSE(r.broke);
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.executed, 4);
    EXPECT_EQ(statuses(QStringLiteral("UPG_GOON")), QStringList({"X", "X", "E", "X"}));
    db::TOracleQuery q(session.get());
    q.SQL = QStringLiteral("select count(*) from g_emp");
    q.Execute();
    EXPECT_EQ(q.FieldAsInteger(0), 2);

    // A second run executes nothing: only "N" rows run.
    const RunResult again = runAll(st, ex, QStringLiteral("UPG_GOON"), QString(), QString(), hooks);
    EXPECT_EQ(again.executed, 0);
}

TEST_F(Store, RetriesDiscardedPackageStateOnceAndSnapshotTooOldFourTimes)
{
    ScriptStore st(*session, opts);
    ASSERT_FALSE(st.store(QStringLiteral("UPG_RETRY"),
                          "select 'vesk_r1' from dual\n/\nselect 'vesk_r2' from dual\n/\nselect 'vesk_r3' from dual\n/\n"
                          "select 'vesk_r4' from dual\n/\n")
                     .failed);
    using db::local::testing::failNext;
    failNext("vesk_r1", 4068, "existing state of packages has been discarded");
    failNext("vesk_r2", 4068, "existing state of packages has been discarded");
    failNext("vesk_r2", 4068, "existing state of packages has been discarded");
    for (int i = 0; i < 4; ++i)
        failNext("vesk_r3", 1555, "snapshot too old");
    for (int i = 0; i < 5; ++i)
        failNext("vesk_r4", 1555, "snapshot too old");
    for (const char *p : {"'vesk_r1'", "'vesk_r2'", "'vesk_r3'", "'vesk_r4'"})
        db::local::testing::countExecutions(QString::fromLatin1(p));
    ScriptExecutor ex(*session, opts);
    RunHooks hooks;
    hooks.breakOnError = false;
    const RunResult r = runAll(st, ex, QStringLiteral("UPG_RETRY"), QString(), QString(), hooks);
    EXPECT_EQ(r.errors, 2);
    const QVector<ExsRow> rows = st.list(QStringLiteral("UPG_RETRY"), QStringLiteral("A"), QString(), QString());
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].stat, "X");
    EXPECT_EQ(rows[0].err, "");
    EXPECT_EQ(rows[1].stat, "E");
    EXPECT_TRUE(rows[1].err.contains("ORA-04068"));
    EXPECT_EQ(rows[2].stat, "X");
    EXPECT_EQ(rows[3].stat, "E");
    EXPECT_TRUE(rows[3].err.contains("ORA-01555"));
    EXPECT_EQ(db::local::testing::executions("'vesk_r1'"), 2);
    EXPECT_EQ(db::local::testing::executions("'vesk_r2'"), 2);
    EXPECT_EQ(db::local::testing::executions("'vesk_r3'"), 5);
    EXPECT_EQ(db::local::testing::executions("'vesk_r4'"), 5);
}

TEST_F(Store, FailedInsertLeavesNothingStored)
{
    ScriptStore st(*session, opts);
    const CutResult cut = st.store(QStringLiteral("UPG_HALF"),
                                   "select 1 from dual\n/\n#IF0 select vesk_test_arm() from dual\n#ENDIF\n"
                                   "select 2 from dual\n/\nselect 3 from dual\n/\n");
    EXPECT_TRUE(cut.failed);
    EXPECT_EQ(cut.failedCounter, 2);
    EXPECT_TRUE(cut.error.contains("ORA-01401"));
    EXPECT_EQ(st.countRows(QStringLiteral("UPG_HALF")), 0);
}

TEST_F(Store, ConditionsRunOnTheSession)
{
    ScriptStore st(*session, opts);
    const CutResult cut = st.store(QStringLiteral("UPG_COND"),
                                   "#IFNOT1 select * from c_table\n#ENDIF\ncreate table c_table (x number)\n/\n"
                                   "#IF1 select count(*) rezultat from user_tables where table_name='NO_SUCH'\n#ENDIF\n"
                                   "drop table c_table\n/\n"
                                   "#IF1 select 1 rezultat from dual where 1=0\n#ENDIF\nselect 'no row' from dual\n/\n"
                                   "#IF1 select 7 rezultat from dual\n#ENDIF\nselect 'seven' from dual\n/\n");
    EXPECT_EQ(cut.stored, 2);
    const QVector<ExsRow> rows = st.list(QStringLiteral("UPG_COND"), QStringLiteral("A"), QString(), QString());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].cont, "create table c_table (x number)");
    EXPECT_EQ(rows[1].cont, "select 'seven' from dual");
}

TEST_F(Store, LongStatementsAreReadBackWhole)
{
    ScriptStore st(*session, opts);
    QString big = QStringLiteral("select '");
    big += QString(3000, QLatin1Char('x'));
    big += QStringLiteral("' from dual");
    ASSERT_FALSE(st.store(QStringLiteral("UPG_LONG"), big + "\n/\n").failed);
    const QVector<ExsRow> rows = st.list(QStringLiteral("UPG_LONG"), QStringLiteral("A"), QString(), QString());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(st.readText(rows[0]), big);
}

TEST_F(Store, WorkerThreadAndDirectPathsTolerateDrops)
{
    ScriptStore st(*session, opts);
    ASSERT_FALSE(st.store(QStringLiteral("UPG_THREAD"),
                          "drop index no_such_index\n/\nselect 1 from dual\n/\ndrop table real_missing\n/\n").failed);
    ScriptExecutor ex(*session, opts);
    ex.useThread = true;
    int toggles = 0;
    ex.enDisButtons = [&](bool) { ++toggles; };
    RunHooks hooks;
    hooks.breakOnError = false;
    const RunResult r = runAll(st, ex, QStringLiteral("UPG_THREAD"), QString(), QString(), hooks);
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(toggles, 6);
    QVector<ExsRow> rows = st.list(QStringLiteral("UPG_THREAD"), QStringLiteral("A"), QString(), QString());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].stat, "X");
    EXPECT_TRUE(rows[0].err.contains("ORA-01418"));
    EXPECT_EQ(rows[1].err, "NO ERRORS");
    EXPECT_EQ(rows[2].stat, "E");

    // The direct path keeps "E" for a tolerated drop, which still counts as executed.
    ex.useThread = false;
    const StatementOutcome o = ex.execText(QStringLiteral("drop index no_such_index"));
    EXPECT_EQ(o.status, "E");
    EXPECT_TRUE(o.ok);
}

TEST_F(Store, ForeignKeySwitchesAndPlsqlFiles)
{
    db::TOracleQuery q(session.get());
    q.SQL = QStringLiteral("create table fk_master (id number primary key)");
    q.Execute();
    q.SQL = QStringLiteral("create table fk_detail (id number primary key, m number constraint fk_detail_m references fk_master(id))");
    q.Execute();
    ScriptExecutor ex(*session, opts);
    StatementOutcome o = ex.execText(QStringLiteral("#DISABLE# fk_master"));
    EXPECT_EQ(o.status, "X");
    EXPECT_EQ(o.err, "");
    auto status = [&] {
        db::TOracleQuery s(session.get());
        s.SQL = QStringLiteral("select status from all_constraints where constraint_name='FK_DETAIL_M'");
        s.Execute();
        return s.FieldAsString(0);
    };
    EXPECT_EQ(status(), "DISABLED");
    o = ex.execText(QStringLiteral("#ENABLE# TLVR.FK_MASTER"));
    EXPECT_EQ(status(), "ENABLED");
    // A switch that fails still counts as executed and keeps its message.
    db::local::testing::failNext(QStringLiteral("disable constraint"), 2266, QStringLiteral("unique/primary keys in table referenced"));
    o = ex.execText(QStringLiteral("#DISABLE# FK_MASTER"));
    EXPECT_EQ(o.status, "X");
    EXPECT_TRUE(o.ok);
    EXPECT_TRUE(o.err.startsWith("ORA-02266")) << o.err.toStdString();
    EXPECT_EQ(status(), "ENABLED");

    QTemporaryDir files;
    o = ex.execText(QStringLiteral("#PL/SQL# ") + files.filePath("missing.sql"));
    EXPECT_EQ(o.status, "E");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.err, files.filePath("missing.sql") + "  DOESN'T  EXISTS !");
    QFile f(files.filePath("p.sql"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("create or replace procedure file_proc is\nbegin\n  null;\nend;\n/\n");
    f.close();
    o = ex.execText(QStringLiteral("#PL/SQL# ") + files.filePath("p.sql"));
    EXPECT_EQ(o.status, "X") << o.err.toStdString();
    q.SQL = QStringLiteral("select status from user_objects where object_name='FILE_PROC'");
    q.Execute();
    EXPECT_EQ(q.FieldAsString(0), "VALID");
}

TEST_F(Store, MaintenanceStatusesDeletionAndStatistics)
{
    ScriptStore st(*session, opts);
    ASSERT_FALSE(st.store(QStringLiteral("UPG_MAINT"), "select 1 from dual\n/\nselect 2 from dual\n/\nselect 3 from dual\n/\n").failed);
    QVector<ExsRow> rows = st.list(QStringLiteral("UPG_MAINT"), QStringLiteral("A"), QString(), QString());
    st.toggleDeleted(rows[0]);
    EXPECT_EQ(rows[0].stat, "D");
    st.record(rows[1], QStringLiteral("E"), QStringLiteral("ORA-00001: unique constraint"));
    EXPECT_EQ(statuses(QStringLiteral("UPG_MAINT")), QStringList({"D", "E", "N"}));

    QVector<ScriptStore::StatRow> stats = st.statistics(QStringLiteral("UPG_MAINT"));
    ASSERT_EQ(stats.size(), 3);
    for (const auto &s : stats)
        EXPECT_EQ(s.count, 1);
    // the statistics sort whatever date format the settings gave the session
    for (const char *format : {"YYYY-MM-DD", "DD.MM.YYYY HH24:MI"}) {
        db::TOracleQuery f(session.get());
        f.SQL = QStringLiteral("alter session set nls_date_format = '%1'").arg(QLatin1String(format));
        f.Execute();
        EXPECT_EQ(st.statistics(QStringLiteral("UPG_MAINT")).size(), 3) << format;
    }

    st.resetToNotExecuted(QStringLiteral("UPG_MAINT"));
    session->Commit();
    EXPECT_EQ(statuses(QStringLiteral("UPG_MAINT")), QStringList({"N", "N", "N"}));

    st.deleteRows(st.list(QStringLiteral("UPG_MAINT"), QStringLiteral("N"), QString(), QStringLiteral("2 FROM")));
    EXPECT_EQ(st.countRows(QStringLiteral("UPG_MAINT")), 2);
    EXPECT_EQ(st.search(QStringLiteral("UPG_M"), QStringLiteral("A"), QString(), QString()).size(), 2);
    EXPECT_TRUE(st.scriptNames().contains("UPG_MAINT"));
    st.deleteScript(QStringLiteral("UPG_MAINT"));
    session->Commit();
    EXPECT_EQ(st.countRows(QStringLiteral("UPG_MAINT")), 0);
}

TEST_F(Store, GrantsAreRecordedInTheCatalog)
{
    db::TOracleQuery q(session.get());
    q.SQL = QStringLiteral("create table gr_t (id number)");
    q.Execute();
    q.SQL = QStringLiteral("create or replace procedure gr_p is begin null; end;");
    q.Execute();
    GrantRequest req;
    req.owner = QStringLiteral("tlvr");
    req.grantee = QStringLiteral("ZENTOR");
    req.filter = QStringLiteral("gr_%");
    EXPECT_EQ(runGrants(*session, QStringLiteral("TLVR"), req), "OK");
    q.SQL = QStringLiteral("select table_name, privilege from all_tab_privs where grantee='ZENTOR' and owner='TLVR' "
                           "and table_name like 'GR_%' order by table_name, privilege");
    q.Execute();
    QStringList privs;
    for (; !q.Eof(); q.Next())
        privs << q.FieldAsString(0) + ":" + q.FieldAsString(1);
    EXPECT_TRUE(privs.contains("GR_P:EXECUTE"));
    EXPECT_TRUE(privs.contains("GR_T:SELECT"));

    req.grantee = QStringLiteral("NOBODY");
    const QString out = runGrants(*session, QStringLiteral("TLVR"), req);
    EXPECT_TRUE(out == "GR_P\r\nGR_T\r\n" || out == "GR_T\r\nGR_P\r\n") << out.toStdString();

    // Another owner's objects go through that owner's DODELIPRAVICE.
    execAs(folder, QStringLiteral("ZENTOR"), QString::fromLatin1(server::kZentorPassword),
           QStringLiteral("create table zgr_t (id number)"));
    req.owner = QStringLiteral("ZENTOR");
    req.grantee = QStringLiteral("VESK_UTIL");
    req.filter = QStringLiteral("%");
    req.types = QStringLiteral("TABLE");
    EXPECT_EQ(runGrants(*session, QStringLiteral("TLVR"), req), "OK");
    // TLVR is neither grantor nor grantee: only the DBA view shows the grant, as on Oracle
    q.SQL = QStringLiteral("select count(*) from dba_tab_privs where grantee='VESK_UTIL' and owner='ZENTOR' and table_name='ZGR_T'");
    q.Execute();
    EXPECT_GT(q.FieldAsInteger(0), 0);
    q.Close();
    req.owner = QStringLiteral("VESK_UTIL");
    EXPECT_EQ(runGrants(*session, QStringLiteral("TLVR"), req), "PROCEDURE VESK_UTIL.DODELIPRAVICE NE OBSTAJA !");
    req.action = QStringLiteral("PASS");
    EXPECT_EQ(runGrants(*session, QStringLiteral("TLVR"), req), "ACTION IS GRANT OR REVOKE!");
}

TEST_F(Store, GrantsStopAfterFiftyFailures)
{
    db::TOracleQuery q(session.get());
    for (int i = 1; i <= 55; ++i) {
        q.SQL = QStringLiteral("create table gl_%1 (id number)").arg(i, 2, 10, QLatin1Char('0'));
        q.Execute();
    }
    GrantRequest req;
    req.owner = QStringLiteral("TLVR");
    req.grantee = QStringLiteral("NOBODY");
    req.filter = QStringLiteral("GL_%");
    req.types = QStringLiteral("TABLE");
    db::local::testing::countExecutions(QStringLiteral("to NOBODY"));
    const QStringList lines = runGrants(*session, QStringLiteral("TLVR"), req).split(QStringLiteral("\r\n"));
    // 51 failed objects, the note, and the empty rest after the last line break.
    ASSERT_EQ(lines.size(), 53);
    EXPECT_EQ(lines[50].startsWith("GL_"), true);
    EXPECT_EQ(lines[51], QString::fromUtf8(" VEČ KOT 50 NAPAK"));
    EXPECT_EQ(db::local::testing::executions(QStringLiteral("to NOBODY")), 51);
}

TEST_F(Store, GetSequenceIsListedFirstForARecompile)
{
    db::TOracleQuery q(session.get());
    for (const char *sql : {"create or replace package gs_pck is procedure x(; end;",
                            "create or replace function getsequence(t varchar2) return number is begin return 1",
                            "create or replace procedure gs_bad is begin null;"}) {
        q.SQL = QString::fromLatin1(sql);
        EXPECT_THROW(q.Execute(), db::EOracleError) << sql;   // stored with errors
    }
    QStringList order;
    for (const ObjectRow &r : listObjects(*session, QStringLiteral("TLVR"), QStringLiteral("INVALID"), QStringLiteral("%"),
                                          ObjectOrder::Invalid))
        if (r.name == "GETSEQUENCE" || r.name.startsWith("GS_"))
            order << r.poz + ":" + r.name;
    EXPECT_EQ(order, QStringList({"@:GETSEQUENCE", "A:GS_PCK", "C:GS_BAD"}));
    for (const char *sql : {"drop package gs_pck", "drop function getsequence", "drop procedure gs_bad"}) {
        q.SQL = QString::fromLatin1(sql);
        q.Execute();
    }
}

TEST_F(Store, ObjectStatusListsAndRecompiles)
{
    db::TOracleQuery q(session.get());
    for (const char *sql : {"create or replace package os_pck is procedure x; end;",
                            "create or replace package body os_pck is procedure x is begin null; end; end;"}) {
        q.SQL = QString::fromLatin1(sql);
        q.Execute();
    }
    q.SQL = QStringLiteral("create or replace procedure os_bad is begin null;");
    EXPECT_THROW(q.Execute(), db::EOracleError);   // stored with errors
    const QVector<ObjectRow> invalid = listObjects(*session, QStringLiteral("TLVR"), QStringLiteral("INVALID"),
                                                   QStringLiteral("OS_%"), ObjectOrder::Invalid);
    ASSERT_EQ(invalid.size(), 1);
    EXPECT_EQ(invalid[0].name, "OS_BAD");
    EXPECT_EQ(invalid[0].poz, "C");
    const QVector<ObjectRow> all = listObjects(*session, QStringLiteral("TLVR"), QStringLiteral("ALL"),
                                               QStringLiteral("OS_%"), ObjectOrder::Invalid);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].poz, "A");
    EXPECT_EQ(all[1].poz, "B");
    EXPECT_EQ(all[1].type.trimmed(), "PACKAGE BODY");
    EXPECT_EQ(all[0].lastModification.left(2).toInt() > 0, true);

    CompileResult c = compileObject(*session, QStringLiteral("TLVR"), QStringLiteral("OS_PCK"), all[1].type);
    EXPECT_TRUE(c.executed);
    EXPECT_FALSE(c.stillInvalid);
    c = compileObject(*session, QStringLiteral("TLVR"), QStringLiteral("OS_BAD"), QStringLiteral("PROCEDURE"));
    EXPECT_TRUE(c.stillInvalid) << c.error.toStdString();
    c = compileObject(*session, QStringLiteral("TLVR"), QStringLiteral("OS_NONE"), QStringLiteral("PROCEDURE"));
    EXPECT_FALSE(c.executed);
    EXPECT_TRUE(c.error.contains("ORA-04043"));
}

TEST_F(Store, VersionsReadFromSourcesAndTriggers)
{
    db::TOracleQuery q(session.get());
    for (const char *sql : {"create or replace procedure ver_p is\n  -- VESK_VERSION 'V01.02'\nbegin null; end;",
                            "create table ver_t (x varchar2(20))",
                            "create or replace trigger ver_trg before insert on ver_t for each row begin :new.x := 'VESK_VERSION ''V03.00'''; end;"}) {
        q.SQL = QString::fromLatin1(sql);
        q.Execute();
    }
    QVector<VerEntry> e = preberiVerzije(*session, QStringLiteral("TLVR"), QString::fromLatin1(kDefaultVerTypes));
    auto find = [&](const char *type, const char *name) {
        for (const VerEntry &x : e)
            if (x.type == type && x.name == name)
                return x.version;
        return QStringLiteral("?");
    };
    EXPECT_EQ(find("PROCEDURE", "VER_P"), "V01.02");
    EXPECT_EQ(find("TRIGGER", "VER_TRG"), "V03.00");
    // A file written from the schema compares equal at once.
    QVector<VerEntry> again = preberiVerzije(*session, QStringLiteral("TLVR"), QString::fromLatin1(kDefaultVerTypes));
    EXPECT_TRUE(compareVersions(versionFileLines(e), again, QString::fromLatin1(kDefaultVerTypes), true, "x").isEmpty());
}

TEST_F(Store, HostedInstallationRewritesTextsAndCountsPerOwner)
{
    opts.moreInstall = true;
    opts.zamenjave = [](const QString &t) { return QString(t).replace(QLatin1String(" TLVR."), QLatin1String(" ZOZU7.")); };
    ScriptStore st(*session, opts);
    ASSERT_FALSE(st.store(QStringLiteral("UPG_HOST"), "select * from TLVR.t\n/\n").failed);
    const QVector<ExsRow> rows = st.list(QStringLiteral("UPG_HOST"), QStringLiteral("A"), QString(), QString());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].cont, "select * from ZOZU7.t");
    EXPECT_EQ(st.countRows(QStringLiteral("UPG_HOST")), 1);
    // Another installation's user has not stored it yet.
    st.options().connUser = QStringLiteral("ZOZU8");
    EXPECT_EQ(st.countRows(QStringLiteral("UPG_HOST")), 0);
    // Listings per owner show only that user's rows.
    st.options().perOwner = true;
    EXPECT_TRUE(st.list(QStringLiteral("UPG_HOST"), QStringLiteral("A"), QString(), QString()).isEmpty());
    EXPECT_FALSE(st.scriptNames().contains("UPG_HOST"));
}

TEST_F(Store, AuditHostModeCleansPlsqlFilesWhileStoring)
{
    QTemporaryDir files;
    const QString file = files.filePath("tab.sql");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("create table audit_x (a number);\r\n");
    f.close();
    opts.cleanPlsqlFiles = true;
    ScriptStore st(*session, opts);
    ASSERT_FALSE(st.store(QStringLiteral("UPG_AUDIT"), "#PL/SQL# " + file + "\n/\n").failed);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "create table audit_x (a number)\r\n");
    f.close();
    ScriptExecutor ex(*session, opts);
    EXPECT_EQ(ex.execText("#PL/SQL# " + file).status, "X");
}
