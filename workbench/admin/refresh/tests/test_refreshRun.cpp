// Generated refresh blocks run on the local database: the worker on a session
// of its own, the pipe read on another, results read back by a third.
#include "admin/refresh/refreshBlock.h"
#include "admin/refresh/refreshRun.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "refreshTestDb.h"
#include "workbench/tests/testDb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::admin;

namespace {

// Each test has its own folder and database. NAZIV may be null in the read tables but not in
// RF_DST, so a row with a null name reads well and fails on insert.
class RefreshRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath("DEMO");
        server::createDemoDatabase(folder);
        logOn(main);
        // The worker uses this session from another thread, so the flag is set before the logon.
        thread.ThreadSafe = true;
        logOn(thread);
        // The read table is in the second demo database, behind the public link DORLIN.
        logOn(warehouse, "DORLIN", "DORLIN", server::warehouseFolder(folder));
        wbtest::exec(warehouse, "create table rf_src (id number primary key, naziv varchar2(20), opis varchar2(20))");
        exec("create table rf_src (id number primary key, naziv varchar2(20), opis varchar2(20))");
        exec("create table rf_dst (id number primary key, naziv varchar2(20) not null, opis varchar2(20))");
    }
    void logOn(db::TOracleSession &s) { wbtest::logOn(s, "TLVR", "TLVR", folder); }
    static void logOn(db::TOracleSession &s, const QString &user, const QString &password, const QString &where)
    {
        wbtest::logOn(s, user, password, where);
    }
    void exec(const QString &sql) { wbtest::exec(main, sql); }
    QStringList rows(const QString &sql) { return admin::testing::committedRows(folder, sql); }
    // The plainest run: no column marked and no deletes. Tests change what they need.
    RefreshSettings settings()
    {
        RefreshSettings s;
        s.source = "TLVR.RF_SRC";
        s.dest = "TLVR.RF_DST";
        s.key = {{"ID", "NUMBER"}};
        s.columns = {{"ID"}, {"NAZIV"}, {"OPIS"}};
        return s;
    }
    // Runs the block and returns the messages read, one text per message.
    QStringList run(const RefreshSettings &s)
    {
        // A count that a message does not carry shows as "-", which keeps it apart from a real 0.
        // The block's changes stay uncommitted on the thread session, and a failure is found in
        // state.
        QStringList messages;
        RefreshPollHooks hooks;
        hooks.report = [&](const PipeReport &r) {
            messages << QStringLiteral("S%1 U%2 I%3 D%4 %5")
                            .arg(r.read.value_or("-"), r.updated.value_or("-"), r.inserted.value_or("-"),
                                 r.deleted.value_or("-"), r.errors.join('|'))
                            .trimmed();
        };
        runRefreshBlock(thread, main, buildRefreshBlock(s).join('\n'), state, hooks);
        return messages;
    }

    QTemporaryDir dir;
    QString folder;
    db::TOracleSession main, thread, warehouse;
    RefreshWorkerState state;
};

} // namespace

TEST_F(RefreshRun, InsertsUpdatesDeletesAndReportsAFailingRowThroughThePipe)
{
    for (int i = 1; i <= 250; ++i)
        wbtest::exec(warehouse, QStringLiteral("insert into rf_src values (%1, 'n%1', 'o%1')").arg(i));
    wbtest::exec(warehouse, "update rf_src set naziv = null where id = 7");  // cannot be inserted: NAZIV is NOT NULL
    warehouse.Commit();
    exec("insert into rf_dst values (1, 'n1', 'other')");      // OPIS differs, not marked: left alone
    exec("insert into rf_dst values (2, 'old', 'o2')");        // NAZIV differs: updated
    exec("insert into rf_dst values (900, 'gone', null)");     // no partner: deleted
    main.Commit();
    RefreshSettings s = settings();
    s.source = "DORLIN.RF_SRC@DORLIN";
    s.columns[1].marked = true;
    s.deletes = true;
    const QStringList messages = run(s);
    // The failed row 7 does not count as a failure of the block, which catches it and goes on.
    ASSERT_FALSE(state.SQLNapaka) << state.SQLErr.toStdString();
    // The worker's session holds the changes, so it has to commit before rows() can see them.
    thread.Commit();

    // 250 read rows: progress after 101 and 201; the delete pass goes on counting.
    ASSERT_GE(messages.size(), 4) << messages.join('\n').toStdString();
    EXPECT_EQ(messages[0].left(13).toStdString(), "S- U- I- D- E") << "the failed insert comes first";
    EXPECT_TRUE(messages[0].contains("ERROR ON INSERTING:   7\r\n    ORA-01400")) << messages[0].toStdString();
    // At row 101 the inserted ones are 3 to 101 without 7, which makes 98; at row 201 they are
    // 198.
    EXPECT_EQ(messages[1].toStdString(), "S101 U1 I98 D-");
    EXPECT_EQ(messages[2].toStdString(), "S201 U1 I198 D-");
    // The 250 source rows plus 250 in RF_DST (1, 2, 900 and the 247 inserted). Progress of the
    // delete pass may come in between, so the last message is taken from the end.
    EXPECT_EQ(messages.back().toStdString(), "S500 U1 I247 D1") << "the final message";
    EXPECT_EQ(rows("select count(*) from rf_dst").value(0), "249");
    EXPECT_EQ(rows("select naziv||','||opis from rf_dst where id in (1, 2) order by id"),
              QStringList({"n1,other", "n2,o2"}));
    EXPECT_EQ(rows("select count(*) from rf_dst where id in (7, 900)").value(0), "0");
}

TEST_F(RefreshRun, WithoutPipeRowErrorsAndTheSummaryGoToVeskErr)
{
    exec("insert into rf_src values (1, null, 'x')");
    exec("insert into rf_src values (2, 'b', 'y')");
    main.Commit();
    RefreshSettings s = settings();
    s.pipe = false;
    EXPECT_TRUE(run(s).isEmpty());
    ASSERT_FALSE(state.SQLNapaka) << state.SQLErr.toStdString();
    // The error rows belong to the same transaction as the refresh and become visible with this
    // commit.
    thread.Commit();
    // Sorted by type, so the summary, written last, comes first: "TLVR.RF_DST" sorts before
    // "UNIQUE+".
    const QStringList err = rows("select error_type||'|'||error_cont from vesk_util.vesk_err order by error_type");
    ASSERT_EQ(err.size(), 2);
    EXPECT_TRUE(err[0].startsWith("TLVR.RF_DST|ALL:2  UPDATED:0  INSERTED:1  DELETED:0  ERRORS:1")) << err[0].toStdString();
    EXPECT_TRUE(err[1].startsWith("UNIQUE+|1    ORA-01400")) << err[1].toStdString();
    EXPECT_EQ(rows("select id from rf_dst"), QStringList({"2"}));
}

TEST_F(RefreshRun, ALockedDestinationFailsTheBlockAtOnce)
{
    exec("insert into rf_src values (1, 'a', null)");
    exec("insert into rf_dst values (5, 'held', null)");
    main.Commit();
    db::TOracleSession holder;
    logOn(holder);
    // Left uncommitted, so the row lock stands in the way of the exclusive table lock. The block
    // asks for that with NOWAIT and gets ORA-00054 instead of waiting.
    wbtest::exec(holder, "update rf_dst set opis = 'busy' where id = 5");
    run(settings());
    EXPECT_TRUE(state.SQLNapaka);
    EXPECT_TRUE(state.SQLErr.contains("ORA-00054")) << state.SQLErr.toStdString();
    holder.Rollback();
    // Only the held row is there; the source row was not inserted.
    EXPECT_EQ(rows("select count(*) from rf_dst").value(0), "1");
}

TEST_F(RefreshRun, ABlockThatSendsNoFinalMessageEndsThePollWhenTheWorkerEnds)
{
    RefreshSettings s = settings();
    // The block now only creates a procedure, so nothing is sent through the pipe and the poll has
    // to stop on the end of the worker.
    s.procedure = "RF_OSVEZI";
    EXPECT_TRUE(run(s).isEmpty());
    EXPECT_FALSE(state.SQLNapaka) << state.SQLErr.toStdString();
    // VALID shows that the generated text also compiles. No commit is needed, because Oracle
    // commits DDL by itself.
    EXPECT_EQ(rows("select status from user_objects where object_name = 'RF_OSVEZI'"), QStringList({"VALID"}));
}
