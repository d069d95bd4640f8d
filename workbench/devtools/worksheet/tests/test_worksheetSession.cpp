// What the worksheet reads of its session, against a demo database made by the test.
#include "devtools/worksheet/worksheetSession.h"

#include "db/oracle.h"
#include "server/local/demo.h"
#include "workbench/tests/testDb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::devtools;
using namespace vesk::wbtest;

namespace {

// Runs the worksheet's session calls against one demo database, built in a temporary directory
// before the first test and shared by the whole suite. Set-up creates WSSDB, adds a user PLAIN
// whose one grant is create session, and leaves a committed row in t_emp. The explain tests share
// the long-lived TLVR session, while the statistics, privilege and visibility checks log on with
// sessions of their own.
class WorksheetSession : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        // The variable names the parent directory; the database directory below it carries the
        // name WSSDB that every logOn passes.
        qputenv("VESK_DB_DIR", dir->filePath(QStringLiteral("dbroot")).toUtf8());
        server::createDemoDatabase(dir->filePath(QStringLiteral("dbroot/WSSDB")));
        db::TOracleSession t;
        logOn(t, QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("WSSDB"));
        exec(t, QStringLiteral("create user plain identified by plain"));
        exec(t, QStringLiteral("grant create session to plain"));
        logOn(tlvr(), QStringLiteral("TLVR"), QStringLiteral("TLVR"), QStringLiteral("WSSDB"));
        exec(tlvr(), QStringLiteral("create table t_emp (id number(6) not null, name varchar2(20))"));
        exec(tlvr(), QStringLiteral("insert into t_emp values(1, 'one')"));
        // Ends the transaction opened by the insert, so the later InTransaction check starts from
        // a session with nothing pending, and other sessions can see the row.
        tlvr().Commit();
    }
    static void TearDownTestSuite()
    {
        // The session goes first, because deleting the QTemporaryDir removes the database files
        // beneath it.
        delete session;
        session = nullptr;
        delete dir;
    }
    static db::TOracleSession &tlvr()
    {
        // Creates the object without logging on; set-up does the logon. Clearing the pointer in
        // tear-down makes a repeated suite run start with a new session.
        if (!session)
            session = new db::TOracleSession;
        return *session;
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline db::TOracleSession *session = nullptr;
};

} // namespace

TEST_F(WorksheetSession, StatisticsOfTheOwnSession)
{
    db::TOracleSession dba;
    logOn(dba, QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("WSSDB"));
    db::TOracleQuery q(&dba);
    // v$mystat holds one row per statistic, all with the same sid, so any single row will do.
    q.SQL = QStringLiteral("select sid from v$mystat where rownum = 1");
    q.Execute();
    ASSERT_FALSE(q.Eof());
    const int sid = int(q.FieldAsInteger(0));

    // The local database keeps no I/O counts: the session's row reads as zeros, as does no row.
    for (const int which : {sid, -1}) {
        const SessionIo io = readSessionIo(dba, which);
        EXPECT_EQ(io.blockGets + io.consistentGets + io.physicalReads + io.blockChanges + io.consistentChanges, 0)
            << which;
    }
}

TEST_F(WorksheetSession, StatisticsNeedSelectAnyDictionary)
{
    db::TOracleSession plain;
    logOn(plain, QStringLiteral("PLAIN"), QStringLiteral("plain"), QStringLiteral("WSSDB"));
    try {
        readSessionIo(plain, 1);
        // FAIL returns from the test, so the currentSid check below is reached only after the
        // expected exception.
        FAIL() << "v$sess_io read without SELECT ANY DICTIONARY";
    } catch (const db::EOracleError &e) {
        // 942 is "table or view does not exist": Oracle reports an object the user may not see as
        // missing, not as forbidden.
        EXPECT_EQ(e.ErrorCode(), 942) << e.Message().toStdString();
    }
    EXPECT_THROW(currentSid(plain), db::EOracleError);
}

TEST_F(WorksheetSession, ExplainPlanIsCommittedForOtherSessions)
{
    const ExplainResult r = explainPlan(tlvr(), {QStringLiteral("select *"), QStringLiteral("from t_emp"),
                                                 QStringLiteral("where id = 1")});
    ASSERT_TRUE(r.ok()) << r.failedSql.toStdString() << ": " << r.error.toStdString();
    ASSERT_TRUE(r.plan.has_value());
    // The lines are read by index below, so the test must stop here if there is no child line
    // under the root.
    ASSERT_GE(r.plan->size(), 2) << r.plan->join('|').toStdString();
    EXPECT_EQ(r.plan->at(0), "      SELECT STATEMENT  Cost=0  ");
    // Only the start and end are compared, which leaves the kind of scan open. The twelve blanks
    // are two levels of six.
    EXPECT_TRUE(r.plan->at(1).startsWith("            SCAN ")) << r.plan->at(1).toStdString();
    EXPECT_TRUE(r.plan->at(1).endsWith(" T_EMP")) << r.plan->at(1).toStdString();
    EXPECT_FALSE(tlvr().InTransaction());

    // A second session sees only committed rows, so finding the plan here proves the commit
    // independently of InTransaction.
    db::TOracleSession other;
    logOn(other, QStringLiteral("ZENTOR"), QStringLiteral("ZENTOR"), QStringLiteral("WSSDB"));
    db::TOracleQuery q(&other);
    q.SQL = QStringLiteral("select count(*) from vesk_util.vesk_plan_table where object_name = 'T_EMP'");
    q.Execute();
    EXPECT_GE(q.FieldAsInteger(0), 1);
}

TEST_F(WorksheetSession, ExplainFailureNamesTheStatement)
{
    // The SQL is compared by its start and the error by containment, so text after either expected
    // part does not matter.
    struct Case {
        const char *why;
        QStringList editor;
        const char *failedSqlStart, *errorCode;
    } cases[] = {
        {"a trailing ';' is no part of a statement", {"select * from t_emp;"},
         "EXPLAIN PLAN INTO VESK_UTIL.VESK_PLAN_TABLE FOR \n select * from t_emp;", "ORA-00911"},
        {"a table that does not exist", {"select * from no_such_table"},
         "EXPLAIN PLAN INTO VESK_UTIL.VESK_PLAN_TABLE FOR \n select * from no_such_table", "ORA-00942"},
    };
    for (const Case &c : cases) {
        const ExplainResult r = explainPlan(tlvr(), c.editor);
        EXPECT_FALSE(r.ok()) << c.why;
        // A failed explain must carry no plan at all, not an empty one.
        EXPECT_FALSE(r.plan.has_value()) << c.why;
        EXPECT_TRUE(r.failedSql.startsWith(QLatin1String(c.failedSqlStart))) << c.why << ": " << r.failedSql.toStdString();
        EXPECT_TRUE(r.error.contains(QLatin1String(c.errorCode))) << c.why << ": " << r.error.toStdString();
    }
}
