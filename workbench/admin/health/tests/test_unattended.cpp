// vesk_sql run as its own process with command files holding "SISTEM" and
// "CHECK_TABLES", supervised.
#include "db/local/testhooks.h"
#include "db/oracle.h"
#include "workbench/tests/programRun.h"
#include "workbench/tests/testDb.h"

#include <gtest/gtest.h>

namespace {

// Runs the real program on command files and judges it from outside, by its exit code, the files
// it leaves and the texts in boxes.txt. Each test prepares its folders or tables first, starts the
// program with a log-on line followed by the commands, and waits up to 30 seconds, so a window
// that wrongly stays open shows up as a timeout. Exit code 0 means that the run ended without a
// failure, 1 that a command failed.
class UnattendedHealth : public vesk::wbtest::ProgramRun {};

TEST_F(UnattendedHealth, SystemReportWindowClosesOnceItsFilesAreWrittenAndTheRunEnds)
{
    // The report folder has to exist beforehand; the next test shows the run failing when it does
    // not.
    QDir().mkpath(path("drives/a"));
    QDir().mkpath(path("drives/d/backup"));
    write(path("drives/d/backup/shrani.hst"), "12.12.2026 NEUSPE\x8aNO\r\n");
    start("CONNECT TLVR TLVR DEMO\r\nSISTEM a:\\report.txt\r\n");
    ASSERT_TRUE(proc.waitForFinished(30000)) << "the supervised run waits: " << output();
    EXPECT_EQ(proc.exitCode(), 0) << output();
    const QDir a(path("drives/a"));
    // Named by the batch: "SI" and "SH" with the organisation parameter; the
    // history's failed backup adds "!" to the backup report.
    EXPECT_EQ(a.entryList(QDir::Files), (QStringList{"SH!.txt", "SI.txt"})) << output();
    // The text stops before the Š, so the check does not depend on how that letter is encoded.
    EXPECT_TRUE(read(path("drives/a/SH!.txt")).contains("NEUSPE")) << output();
    // The table name comes from the record counts, the last section, so the report was written to
    // its end.
    EXPECT_TRUE(read(path("drives/a/SI.txt")).contains("TLVR.KA000HED")) << output();
}

TEST_F(UnattendedHealth, SystemReportThatCannotBeWrittenEndsTheSupervisedRunNonZero)
{
    // No folder for the report: the error goes to the log and the run fails.
    start("CONNECT TLVR TLVR DEMO\r\nSISTEM q:\\nowhere\\report.txt\r\n");
    ASSERT_TRUE(proc.waitForFinished(30000)) << "the supervised run waits: " << output();
    EXPECT_EQ(proc.exitCode(), 1) << output();
    EXPECT_TRUE(read(path("boxes.txt")).contains("NOWHERE")) << output();
}

TEST_F(UnattendedHealth, CleanValidationLetsTheRunEnd)
{
    start("CONNECT TLVR TLVR DEMO\r\nCHECK_TABLES TLVR KA0\r\n");
    ASSERT_TRUE(proc.waitForFinished(30000)) << "the supervised run waits: " << output();
    EXPECT_EQ(proc.exitCode(), 0) << output();
}

TEST_F(UnattendedHealth, ValidationWithoutAnOwnerSaysSoClosesAndTheRunGoesOn)
{
    QDir().mkpath(path("drives/a"));
    // "OWNER" without a name empties the current owner the validation takes.
    start("CONNECT TLVR TLVR DEMO\r\nOWNER\r\nCHECK_TABLES\r\nOWNER TLVR\r\nSISTEM a:\\after.txt\r\n");
    ASSERT_TRUE(proc.waitForFinished(30000)) << "the supervised run waits: " << output();
    EXPECT_EQ(proc.exitCode(), 0) << output();
    EXPECT_TRUE(read(path("boxes.txt")).contains("Owner is empty!")) << output();
    EXPECT_TRUE(QDir(path("drives/a")).entryList(QDir::Files).contains("SI.txt")) << "the next line ran: " << output();
}

TEST_F(UnattendedHealth, DamagedTableKeepsTheValidationOpenAndEndsTheSupervisedRunNonZero)
{
    {
        // The inner block ends this session before the data files are damaged and before the
        // program opens the same database.
        vesk::db::TOracleSession s;
        vesk::wbtest::logOn(s, QStringLiteral("TLVR"), QStringLiteral("TLVR"), path("dbroot/DEMO"));
        vesk::wbtest::exec(s, QStringLiteral("create table hu_parts (id number(10) primary key, name varchar2(200))"));
        vesk::wbtest::exec(s, QStringLiteral("insert into hu_parts select rownum, rpad('x', 150, 'x') from ka000hed"));
        // Each pass doubles the table, 64 times the starting rows after six. Adding the highest id
        // keeps the primary key unique: ids 1 to n give n+1 to 2n.
        for (int i = 0; i < 6; ++i)
            vesk::wbtest::exec(s, QStringLiteral("insert into hu_parts select id + (select max(id) from hu_parts), name from hu_parts"));
        s.Commit();
    }
    vesk::db::local::testing::damageTable(path("dbroot/DEMO"), QStringLiteral("TLVR"), QStringLiteral("HU_PARTS"));
    start("CONNECT TLVR TLVR DEMO\r\nCHECK_TABLES TLVR HU_\r\n");
    ASSERT_TRUE(proc.waitForFinished(30000)) << "the supervised run waits: " << output();
    EXPECT_EQ(proc.exitCode(), 1) << output();
    // The box names the table along with the error, so the failure is the damage made above and
    // not a failed log-on.
    EXPECT_TRUE(read(path("boxes.txt")).contains("TLVR.HU_PARTS: ORA-01498")) << output();
}

} // namespace
