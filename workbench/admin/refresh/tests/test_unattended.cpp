// vesk_sql run as its own process with a command file holding "REFRESH": the
// script reads through the link DORLIN from the second demo database.
#include "refreshTestDb.h"
#include "server/local/demo.h"
#include "workbench/tests/programRun.h"

#include <gtest/gtest.h>

namespace {

// Prepares both ends of a refresh. BX_SRC in the warehouse has ids 1 to 120; BX_DST of TLVR has id
// 1, which the source also has, and id 500, which it lacks. So one run must update, insert and
// delete.
class UnattendedRefresh : public vesk::wbtest::ProgramRun {
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        vesk::db::TOracleSession dw, demo;
        vesk::wbtest::logOn(dw, "DORLIN", "DORLIN", vesk::server::warehouseFolder(path("dbroot/DEMO")));
        vesk::wbtest::exec(dw, "create table bx_src (id number primary key, naziv varchar2(20), opis varchar2(20))");
        for (int i = 1; i <= 120; ++i)
            vesk::wbtest::exec(dw, QStringLiteral("insert into bx_src values (%1, 'n%1', 'o%1')").arg(i));
        // Makes exactly one row fail: BX_DST declares the column not null, so the insert of id 7
        // is refused there.
        vesk::wbtest::exec(dw, "update bx_src set naziv = null where id = 7");  // NAZIV is NOT NULL here
        // The program under test runs as another process with its own session, so it can see only
        // committed rows.
        dw.Commit();
        vesk::wbtest::logOn(demo, "TLVR", "TLVR", path("dbroot/DEMO"));
        vesk::wbtest::exec(demo, "create table bx_dst (id number primary key, naziv varchar2(20) not null, opis varchar2(20))");
        vesk::wbtest::exec(demo, "insert into bx_dst values (1, 'old', 'keep')");
        vesk::wbtest::exec(demo, "insert into bx_dst values (500, 'gone', null)");
        demo.Commit();
    }
    QStringList rows(const QString &sql) { return vesk::admin::testing::committedRows(path("dbroot/DEMO"), sql); }
    // One script block that differs only in the table written. FIELDS names NAZIV alone, so OPIS
    // must stay untouched in rows that already exist.
    static QByteArray block(const char *table)
    {
        return QByteArray("OWNERS=TLVR\r\nTABLES=") + table +
               "\r\nDBLD=DORLIN\r\nOWNERD=DORLIN\r\nTABLED=BX_SRC\r\nFIELDS=NAZIV\r\nDELETE=TRUE\r\nCOMMIT=TRUE\r\n#\r\n";
    }
};

} // namespace

TEST_F(UnattendedRefresh, InsertsUpdatesDeletesAndAFailingRowAreCommittedAndLogged)
{
    write(path("osvezi.QMT"), "#bx\r\n" + block("BX_DST"));
    start("CONNECT TLVR TLVR DEMO\r\nREFRESH " + path("osvezi.QMT").toUtf8() + "\r\n");
    ASSERT_TRUE(proc.waitForFinished(30000)) << "the run does not end: " << output();
    EXPECT_EQ(proc.exitCode(), 0) << output();
    // 2 rows at the start, plus 118 inserted, less id 500 deleted, makes 119.
    EXPECT_EQ(rows("select count(*) from bx_dst"), QStringList({"119"}));
    EXPECT_EQ(rows("select naziv||','||opis from bx_dst where id = 1"), QStringList({"n1,keep"})) << "only NAZIV is set";
    EXPECT_EQ(rows("select count(*) from bx_dst where id in (7, 500)"), QStringList({"0"}));
    EXPECT_EQ(rows("select count(*) from vesk_util.vesk_err"), QStringList({"0"})) << "the pipe carried the errors";
    const QString log = read(path("boxes.txt"));
    // Of 120 source rows id 1 is updated and id 7 fails, which leaves 118 inserts. The counter of
    // 240 fits 120 source rows read plus the 120 rows that BX_DST then holds (2 and 118) for the
    // delete pass.
    EXPECT_TRUE(log.contains("REFRESH TLVR.BX_DST: ENDED  Counter: 240  Updated: 1  Inserted: 118  Deleted: 1"))
        << output();
    EXPECT_TRUE(log.contains("ERROR ON INSERTING:   7\n    ORA-01400")) << output();
}

TEST_F(UnattendedRefresh, AFailedBlockEndsASupervisedRunWithItsErrorAndKeepsTheOthersWork)
{
    // The failing block stands first, so the committed rows of BX_DST prove that the script goes
    // on after an error.
    write(path("osvezi.QMT"), block("BX_MISSING") + block("BX_DST"));
    start("CONNECT TLVR TLVR DEMO\r\nREFRESH " + path("osvezi.QMT").toUtf8() + "\r\n");
    ASSERT_TRUE(proc.waitForFinished(30000)) << "the supervised run waits: " << output();
    // One failed block is enough for exit code 1, although the other one succeeded.
    EXPECT_EQ(proc.exitCode(), 1) << output();
    const QString log = read(path("boxes.txt"));
    EXPECT_TRUE(log.contains("ERROR ON REFRESHING TABLE BX_MISSING")) << output();
    EXPECT_TRUE(log.contains("REFRESH TLVR.BX_DST: ENDED")) << output();
    EXPECT_EQ(rows("select count(*) from bx_dst"), QStringList({"119"})) << "the second block ran and committed";
}
