// vesk_sql run as its own process with "COMPARE": the reference structure
// comes from a second database with known differences.
#include "admin/structure/structureDump.h"
#include "db/oracle.h"
#include "workbench/tests/programRun.h"
#include "workbench/tests/testDb.h"

#include <gtest/gtest.h>

namespace {

// Each test prepares a reference file, starts the program with a command script, waits for it to
// end by itself and then reads what it left behind: the exit code, the structure file, the
// differences and the recorded message boxes.
class UnattendedCompare : public vesk::wbtest::ProgramRun {
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        // Both values come back in the output: 12345 in the file name DF12345!.txt and "Zavod
        // Test" in capitals as the heading of the differences.
        run("dbroot/DEMO", {"insert into PR107PAR (SIFRA107, ATTR_007, VAL1_107) values (990001, 'aiOrganizationBPI', '12345')",
                            "update PR107PAR set VAL1_107 = 'Zavod Test' where ATTR_007 = 'aiOrganization'"});
    }
    void run(const char *database, std::initializer_list<const char *> statements)
    {
        vesk::db::TOracleSession s;
        vesk::wbtest::logOn(s, QStringLiteral("TLVR"), QStringLiteral("TLVR"), path(QString::fromLatin1(database)));
        for (const char *sql : statements)
            vesk::wbtest::exec(s, QString::fromLatin1(sql));
        // The program runs as another process with its own session and sees only committed rows.
        s.Commit();
    }
    // The tables of TLVR in `database` as a structure file.
    void dumpTo(const char *database, const QString &file)
    {
        // The reference is made by the library's own dump functions, so its format is the one the
        // comparison reads.
        vesk::db::TOracleSession s;
        vesk::wbtest::logOn(s, QStringLiteral("TLVR"), QStringLiteral("TLVR"), path(QString::fromLatin1(database)));
        vesk::admin::writeTextLines(file, vesk::admin::dumpStructure(s, QStringLiteral("TLVR"), QStringLiteral("%"),
                                                                     QStringLiteral("TABLE")));
    }
    // The folder drives/c stands for the program's drive c:. The command names razlike.txt, but
    // the file that is read here has the name built from 12345.
    QString differences() const { return read(path("drives/c/prenos/DF12345!.txt")); }
};

} // namespace

TEST_F(UnattendedCompare, DifferencesOfASecondDatabaseAreWrittenAndTheProgramCloses)
{
    vesk::server::createDemoDatabase(path("dbroot/DEMO2"));
    // These are the two known differences: a table and a column that DEMO lacks. The program
    // connects to DEMO, so both must be reported as not existing.
    run("dbroot/DEMO2", {"create table CMP_ONLY_REF (ID number(8))", "alter table KA000HED add (NOVA number(5))"});
    dumpTo("dbroot/DEMO2", path("Ref.sfg"));
    start("CONNECT TLVR TLVR DEMO\r\nCOMPARE Ref.sfg Cur.sfg c:\\prenos\\razlike.txt\r\n");
    // No one is there to close a window, so reaching the end within 30 seconds is part of the
    // result.
    ASSERT_TRUE(proc.waitForFinished(30000)) << "the program did not close: " << output();
    EXPECT_EQ(proc.exitCode(), 0) << output();
    EXPECT_TRUE(read(path("Cur.sfg")).startsWith(QStringLiteral("###TABLE#"))) << output();
    EXPECT_TRUE(read(path("Cur.sfg")).endsWith(QStringLiteral("\r\n###END##\r\n")));
    const QString diff = differences();
    EXPECT_TRUE(diff.startsWith(QStringLiteral("************************************************\r\nZAVOD TEST\r\n"))) << diff.toStdString();
    EXPECT_TRUE(diff.contains(QStringLiteral("\r\nTABLE CMP_ONLY_REF  \r\n      DOES NOT EXISTS\r\n"))) << diff.toStdString();
    EXPECT_TRUE(diff.contains(QStringLiteral("\r\nTABLE KA000HED  \r\n      NOVA  DOES NOT EXISTS\r\n"))) << diff.toStdString();
    // Two object headings in all mean that no other table was reported, and the empty boxes.txt
    // shows that no message box came up.
    EXPECT_EQ(diff.count(QStringLiteral("\r\nTABLE ")), 2) << diff.toStdString();
    EXPECT_EQ(read(path("boxes.txt")), QString()) << output();
}

TEST_F(UnattendedCompare, EqualStructuresWriteNoDifferencesAndTheProgramCloses)
{
    dumpTo("dbroot/DEMO", path("Ref.sfg"));
    start("CONNECT TLVR TLVR DEMO\r\nCOMPARE Ref.sfg Cur.sfg c:\\prenos\\razlike.txt\r\n");
    ASSERT_TRUE(proc.waitForFinished(30000)) << "the program did not close: " << output();
    EXPECT_EQ(proc.exitCode(), 0) << output();
    // Both files come from the same database, one dumped by the test and one by the program. They
    // must agree as a whole, and then no differences file appears.
    EXPECT_EQ(read(path("Cur.sfg")), read(path("Ref.sfg")));
    EXPECT_FALSE(QFile::exists(path("drives/c/prenos/DF12345!.txt")));
}

TEST_F(UnattendedCompare, MissingReferenceEndsASupervisedRunWithTheReason)
{
    start("CONNECT TLVR TLVR DEMO\r\nCOMPARE Missing.sfg Cur.sfg c:\\prenos\\razlike.txt\r\n");
    ASSERT_TRUE(proc.waitForFinished(30000)) << "the supervised run waits: " << output();
    // A reference that cannot be read ends the run with exit code 1, and the reason goes to
    // boxes.txt.
    EXPECT_EQ(proc.exitCode(), 1) << output();
    EXPECT_TRUE(read(path("boxes.txt")).contains(QStringLiteral("COMPARE: Cannot read "))) << output();
    EXPECT_TRUE(read(path("boxes.txt")).contains(QStringLiteral("Missing.sfg"))) << output();
    EXPECT_FALSE(QFile::exists(path("drives/c/prenos/DF12345!.txt")));
}

TEST_F(UnattendedCompare, EmptyReferenceIsReportedNothingIsComparedAndTheProgramCloses)
{
    write(path("Ref.sfg"), QByteArray());
    start("CONNECT TLVR TLVR DEMO\r\nCOMPARE Ref.sfg Cur.sfg c:\\prenos\\razlike.txt\r\n");
    ASSERT_TRUE(proc.waitForFinished(30000)) << "the program did not close: " << output();
    // Unlike a missing file, an empty reference still ends with exit code 0. Only the recorded
    // message tells that nothing was compared.
    EXPECT_EQ(proc.exitCode(), 0) << output();
    EXPECT_TRUE(read(path("boxes.txt")).contains(QStringLiteral("SOURCE IS EMPTY"))) << output();
    EXPECT_FALSE(QFile::exists(path("drives/c/prenos/DF12345!.txt")));
}
