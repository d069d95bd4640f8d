// vesk_sql run as its own process with a command file holding "SCRIPT".
#include "db/oracle.h"
#include "workbench/tests/programRun.h"
#include "workbench/tests/testDb.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Each test writes script files, starts the program with the text of a command file and waits up
// to 20 seconds for it to exit. The result is then read from outside the process: the exit code,
// the statuses committed to the database, boxes.txt and the INI file.
class UnattendedScript : public vesk::wbtest::ProgramRun {
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        QDir().mkpath(path("Scripts"));
    }
    // Statuses of a stored script, read in a transaction of their own.
    QString statuses(const QString &name)
    {
        // The program has ended by the time this is called, so a new session sees only what the
        // run committed. VESK_UTIL owns the table, so the query needs no schema prefix.
        vesk::db::TOracleSession s;
        vesk::wbtest::logOn(s, QStringLiteral("VESK_UTIL"), QStringLiteral("VESK_UTIL"), path("dbroot/DEMO"));
        vesk::db::TOracleQuery q(&s);
        q.SQL = QStringLiteral("select script_stat from vesk_exs where script_name=:n order by script_counter");
        q.DeclareVariable(QStringLiteral("n"), vesk::db::otString);
        q.SetVariable(QStringLiteral("n"), name);
        q.Execute();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.FieldAsString(0);
        q.Close();
        s.Commit();
        // Three statements give a text such as "X E N", in script order; a name with no stored
        // rows gives an empty string.
        return out.join(QLatin1Char(' '));
    }
};

} // namespace

TEST_F(UnattendedScript, CleanScriptIsStoredRunAndTheProgramCloses)
{
    // The file is Upg_Ok.sql but the command says UPG_OK, so the lookup has to ignore case. Each
    // "/" line ends a statement, which makes two rows.
    write(path("Scripts/Upg_Ok.sql"), "create table ua_t (id number)\r\n/\r\ninsert into ua_t values (1)\r\n/\r\n");
    start("CONNECT TLVR TLVR DEMO\r\nSCRIPT UPG_OK " + path("Scripts").toUtf8() + "\r\n");
    ASSERT_TRUE(proc.waitForFinished(20000)) << "the program did not close: " << output();
    EXPECT_EQ(proc.exitCode(), 0);
    EXPECT_EQ(statuses("UPG_OK"), "X X");
    EXPECT_TRUE(read(path("home/ZOVAROD.INI")).contains("VER_LAST=#DEMO/TLVR/UPG_OK#")) << output();
    EXPECT_EQ(read(path("boxes.txt")), "") << output();
}

TEST_F(UnattendedScript, ScriptThatBreaksOnAnErrorEndsASupervisedRunThatWouldStayOpen)
{
    write(path("Scripts/UPG_BAD.sql"),
          "create table ub_t (id number)\r\n/\r\ninsert into ub_missing values (1)\r\n/\r\ninsert into ub_t values (2)\r\n/\r\n");
    start("CONNECT TLVR TLVR DEMO\r\nSCRIPT UPG_BAD " + path("Scripts").toUtf8() + "\r\n");
    ASSERT_TRUE(proc.waitForFinished(20000)) << "the supervised run waits: " << output();
    EXPECT_EQ(proc.exitCode(), 1) << output();
    EXPECT_TRUE(read(path("boxes.txt")).contains("insert into ub_missing values (1)")) << output();
    EXPECT_TRUE(read(path("boxes.txt")).contains("SCRIPT UPG_BAD: not run through")) << output();
    // The table was created (X), the insert into the missing table failed (E) and the third
    // statement was never tried (N).
    EXPECT_EQ(statuses("UPG_BAD"), "X E N");
}

TEST_F(UnattendedScript, MissingScriptFileAndFailedGrantAreInTheLogOfASupervisedRun)
{
    // The file dialog that a missing script opens is closed; the grant of a
    // table to a user that does not exist fails.
    {
        // The inner block ends this session before the program opens the same database.
        vesk::db::TOracleSession s;
        vesk::wbtest::logOn(s, QStringLiteral("TLVR"), QStringLiteral("TLVR"), path("dbroot/DEMO"));
        vesk::db::TOracleQuery q(&s);
        q.SQL = QStringLiteral("create table ug_t (id number)");
        q.Execute();
    }
    // Both failures are expected in the one log, so the failed GRANT must not keep the SCRIPT line
    // from being handled.
    start("CONNECT TLVR TLVR DEMO\r\nGRANT TLVR NOBODY_AT_ALL\r\nSCRIPT UPG_NONE " + path("Scripts").toUtf8() +
          "\r\n");
    ASSERT_TRUE(proc.waitForFinished(20000)) << "the supervised run waits: " << output();
    EXPECT_EQ(proc.exitCode(), 1) << output();
    const QString log = read(path("boxes.txt"));
    EXPECT_TRUE(log.contains("SCRIPT: file not found: ") && log.contains("UPG_NONE.sql")) << output();
    EXPECT_TRUE(log.contains("QFileDialog")) << output();
    EXPECT_TRUE(log.contains("GRANT TLVR NOBODY_AT_ALL failed:")) << output();
}
