// The system check report over a fake machine and a fake database, and what
// the real platform-info reads of a drives root.
#include "admin/health/sysReport.h"

#include "db/types.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <map>

using namespace vesk::health;

namespace {

// Runs the system and backup reports against a fake machine and a fake database, then the real
// drive lookup and report writer against a temporary folder. The report functions take their input
// through the platform, source and UI interfaces, so a test fills plain containers, calls one
// function and checks the returned lines, file name and problem flag together with the verdicts
// the UI recorded. A problem shows as "!" before the extension of the file name. The last tests
// point VESK_DRIVES at a folder whose one-letter subfolders stand for drives.
class FakePlatform : public PlatformInfo {
public:
    std::map<QString, QString> env;
    std::map<QChar, DiskSpace> disks;
    std::vector<FoundFile> files;
    // Keyed by the second field of a FoundFile, the one used for reading, not by the path shown in
    // the report.
    std::map<QString, QByteArray> contents;
    qint64 archive = 0;

    QString environment(const QString &name) const override { return env.count(name) ? env.at(name) : QString(); }
    // A drive that was not set up answers with a default DiskSpace, which the report takes as no
    // such drive.
    DiskSpace diskSpace(QChar d) const override { return disks.count(d) ? disks.at(d) : DiskSpace{}; }
    // The name and the drive letters are ignored, so a test decides by itself what was found and
    // in which order; backupReport has to pick the newest.
    std::vector<FoundFile> findFiles(const QString &, const QString &) const override { return files; }
    qint64 folderSize(const QString &) const override { return archive; }
    // at() throws for an unknown path, so reading a file the test did not supply fails loudly
    // instead of looking like an empty history.
    QByteArray readFile(const QString &p) const override { return contents.at(p); }
};

// Failures are thrown as EOracleError, the database layer's own exception type, so the report's
// handling of a refused query is exercised without a server.
class FakeDb : public SysCheckSource {
public:
    std::map<QString, QString> parameters;
    // Both files lie on C, so a D in the expected disk lines can come only from ORACLE_HOME.
    QStringList files{QStringLiteral("C:\\ORADATA\\SYSTEM01.DBF"), QStringLiteral("C:\\ORADATA\\TLVR01.DBF")};
    std::vector<TablespaceSpace> spaces;
    std::vector<DisabledKey> keys;
    QStringList scriptNames;
    std::vector<std::pair<QString, qlonglong>> counts;   // -1: the count fails

    QString parameter(const QString &name) override
    {
        if (!parameters.count(name))
            throw vesk::db::EOracleError(942, QStringLiteral("ORA-00942: table or view does not exist"));
        return parameters.at(name);
    }
    QStringList dataFiles() override { return files; }
    std::vector<TablespaceSpace> tablespaces() override { return spaces; }
    std::vector<DisabledKey> disabledForeignKeys() override { return keys; }
    QStringList scripts() override { return scriptNames; }
    // Names come back in the order of counts, unsorted, which lets a test tell the order of
    // counting from the order of the report.
    QStringList tables() override
    {
        QStringList t;
        for (const auto &c : counts)
            t << c.first;
        return t;
    }
    qlonglong count(const QString &table) override
    {
        for (const auto &c : counts)
            if (c.first == table && c.second >= 0)
                return c.second;
        // Reached for a count of -1 and also for a table that is not in the list.
        throw vesk::db::EOracleError(1578, QStringLiteral("ORA-01578: ORACLE data block corrupted"));
    }
};

struct Verdict {
    Check check;
    QString text;
    bool ok;
};

class RecordingUi : public SysCheckUi {
public:
    std::vector<Verdict> verdicts;
    QStringList counted;
    void finished(Check c, const QString &v, bool ok) override { verdicts.push_back({c, v, ok}); }
    void counting(const QString &t) override { counted << t; }
    // Returns the first verdict recorded for the check, so a test that runs several reports with
    // one UI must clear verdicts in between. A check that never reported throws and fails the
    // test. The reference holds only until the next verdict is added.
    const Verdict &of(Check c) const
    {
        for (const auto &v : verdicts)
            if (v.check == c)
                return v;
        throw std::logic_error("no verdict");
    }
};

// 64 bits wide so that the products below do not overflow: 40000 * MB is 41,943,040,000.
const qint64 MB = 1048576;
// Two lines put in front of each report. With the heading and its rule after them, the first line
// of the first section has index 4.
const QStringList kHeader{QStringLiteral("****"), QStringLiteral("ORG")};

// Lines of a report section: from its heading up to the three empty lines.
QStringList sectionOf(const ReportFile &r, const QString &heading)
{
    // The match is on the whole line, so the heading must be given with its trailing blanks. A
    // heading that is not there gives an empty list, the same as a section without lines.
    const int at = r.lines.indexOf(heading);
    if (at < 0)
        return {};
    QStringList out;
    // Two lines are skipped, the heading and the rule of underscores under it.
    for (int i = at + 2; i < r.lines.size() && !r.lines[i].isEmpty(); ++i)
        out << r.lines[i];
    return out;
}

class Report : public ::testing::Test {
protected:
    FakePlatform platform;
    FakeDb db;
    RecordingUi ui;
    // The starting point has archiving off and plenty of free space on C and D. The home is given
    // in lower case and the archive path through %ORACLE_HOME%, so the whole report also shows
    // that the path is expanded and put in capitals.
    void SetUp() override
    {
        platform.env[QStringLiteral("ORACLE_HOME")] = QStringLiteral("d:\\oracle\\ora92");
        platform.disks[QLatin1Char('C')] = {20000 * MB, 12000 * MB};
        platform.disks[QLatin1Char('D')] = {40000 * MB, 3000 * MB};
        db.parameters[QStringLiteral("log_archive_start")] = QStringLiteral("FALSE");
        db.parameters[QStringLiteral("standby_archive_dest")] = QStringLiteral("%ORACLE_HOME%\\rdbms\\arch");
    }
    ReportFile run() { return systemReport(QStringLiteral("c:\\prenos\\SISTEM"), kHeader, db, platform, ui); }
};

TEST_F(Report, WholeReportOfAHealthyDatabase)
{
    db.parameters[QStringLiteral("log_archive_start")] = QStringLiteral("TRUE");
    // The odd 100 bytes disappear in whole megabytes: the report says 1,536 Mb.
    platform.archive = 1536 * MB + 100;
    db.spaces = {{QStringLiteral("TLVR_DATA"), 1234.5, 0.25}};
    // Deliberately not in alphabetical order: the report must keep the order in which the source
    // lists the scripts.
    db.scriptNames = {QStringLiteral("UPG_2"), QStringLiteral("UPG_1")};
    db.counts = {{QStringLiteral("TLVR.KT"), 3}};
    const ReportFile r = run();
    const QString us(74, QLatin1Char('_'));
    // The full text is compared, including empty sections: each one keeps its heading, its rule
    // and the three empty lines that sectionOf relies on to find the end.
    EXPECT_EQ(r.lines,
              (QStringList{"****", "ORG",
                           "ORACLE - SPLOŠNO   ", us, "ORACLE UPORABLJA DISKE:   C  D", "ARHIVIRANJE : TRUE",
                           "POT ZA ARHIVIRANJE : D:\\ORACLE\\ORA92\\RDBMS\\ARCH", "ARHIVIRANJE ZASEDE : 1,536 Mb", "", "", "",
                           "ZASEDENOST (DISKI) ", us, "DISK C :    VELIKOST: 20000 Mb    PROSTO: 12000 Mb",
                           "DISK D :    VELIKOST: 40000 Mb    PROSTO: 3000 Mb", "", "", "",
                           "ZASEDENOST (TABLESPACE) ) ", us, "TLVR_DATA    \t   1,234.50 velikost(M)\t        .25 prosto(M)", "", "", "",
                           "IZKLOPLJENI KOSTRAINTI ", us, "", "", "",
                           "IZVEDENE SKRIPTE ", us, "UPG_2", "UPG_1", "", "", "",
                           "ŠTEVILO ZAPISOV V TABELAH", us, "TLVR.KT     \t\t\t3", "", "", ""}));
    EXPECT_FALSE(r.problem);
    EXPECT_EQ(r.name, QStringLiteral("c:\\prenos\\SISTEM.txt"));
    EXPECT_EQ(ui.of(Check::Oracle).text, QStringLiteral("VKLOPLJENO"));
    EXPECT_EQ(ui.of(Check::Disks).text, QStringLiteral("OK"));
    EXPECT_EQ(ui.of(Check::Counts).text, QStringLiteral("OK"));
}

TEST_F(Report, VerdictsAndTheExclamationMark)
{
    // ok and problem are separate because they are separate results: ok is passed to the UI for
    // one check, while problem belongs to the whole report and decides its file name.
    struct Case {
        const char *why;
        std::function<void(FakePlatform &, FakeDb &)> set;
        Check check;
        QString verdict;
        bool ok, problem;
    };
    // The full drive has 49.5 MB free. Rounded to whole megabytes that would be 50 and no longer
    // under the limit, so the case also holds the comparison to the unrounded size.
    const Case cases[] = {
        {"archiving off is shown red but is no problem of the name", [](FakePlatform &, FakeDb &) {}, Check::Oracle,
         QStringLiteral("ARHIVIRANJE NI VKLOPLJENO"), false, false},
        {"a parameter that cannot be read is empty: archiving counts as on",
         [](FakePlatform &, FakeDb &d) { d.parameters.clear(); }, Check::Oracle, QStringLiteral("VKLOPLJENO"), true,
         false},
        {"under 50 MB free on a drive of the database",
         [](FakePlatform &p, FakeDb &) { p.disks[QLatin1Char('D')] = {40000 * MB, 49 * MB + MB / 2}; }, Check::Disks,
         QStringLiteral("ZASEDENI DISKI D"), false, true},
        {"under 50 MB free on a drive the database does not use",
         [](FakePlatform &p, FakeDb &) { p.disks[QLatin1Char('E')] = {100 * MB, 10 * MB}; },
         Check::Disks, QStringLiteral("OK"), true, false},
        {"one disabled foreign key in ZENTOR",
         [](FakePlatform &, FakeDb &d) {
             d.keys = {{QStringLiteral("ZT_CHILD"), QStringLiteral("ZT_CHILD_FK"), QStringLiteral("ZT_PARENT_PK")}};
         },
         Check::Constraints, QStringLiteral("NOK"), false, true},
        {"a count that fails",
         [](FakePlatform &, FakeDb &d) {
             d.counts = {{QStringLiteral("TLVR.A"), 1}, {QStringLiteral("TLVR.BROKEN"), -1}};
         },
         Check::Counts, QStringLiteral("NOK"), false, true},
    };
    for (const Case &c : cases) {
        // Each case changes its own copies, so a full drive or a cleared parameter does not carry
        // over into the next one.
        FakePlatform p = platform;
        FakeDb d = db;
        RecordingUi u;
        c.set(p, d);
        const ReportFile r = systemReport(QStringLiteral("a:\\SIORG"), kHeader, d, p, u);
        EXPECT_EQ(u.of(c.check).text, c.verdict) << c.why;
        EXPECT_EQ(u.of(c.check).ok, c.ok) << c.why;
        EXPECT_EQ(r.problem, c.problem) << c.why;
        EXPECT_EQ(r.name, c.problem ? QStringLiteral("a:\\SIORG!.txt") : QStringLiteral("a:\\SIORG.txt")) << c.why;
    }
}

TEST_F(Report, FilesOnNoDriveGiveNoLetterAndTheDiskLineSaysSo)
{
    struct Case {
        const char *why;
        QStringList files;
        QString home, line;
    };
    const QString local = QStringLiteral("/var/lib/vesk/DEMO/TLVR.db");
    // Letters appear once, in capitals, in the order they are first met, with the home last: two
    // files on D and a home on C give "D  C". Several files off the drives still add a single
    // note.
    const Case cases[] = {
        {"all on drives", {"D:\\ORADATA\\A.DBF", "d:\\oradata\\b.dbf"}, "c:\\oracle", "ORACLE UPORABLJA DISKE:   D  C"},
        {"the local database, no home", {local, local + "2"}, "", "ORACLE UPORABLJA DISKE:   (DATOTEKE IZVEN DISKOV)"},
        {"some on a drive", {"C:\\ORADATA\\A.DBF", local}, "d:\\oracle",
         "ORACLE UPORABLJA DISKE:   C  D  (DATOTEKE IZVEN DISKOV)"},
        {"the home on no drive", {"C:\\ORADATA\\A.DBF"}, "/opt/oracle", "ORACLE UPORABLJA DISKE:   C  (DATOTEKE IZVEN DISKOV)"},
    };
    for (const Case &c : cases) {
        db.files = c.files;
        platform.env[QStringLiteral("ORACLE_HOME")] = c.home;
        const ReportFile r = run();
        // value() gives an empty string when the report is too short, so the comparison fails
        // instead of reading past the end.
        EXPECT_EQ(r.lines.value(4), c.line) << c.why;
        EXPECT_EQ(ui.of(Check::Disks).text, QStringLiteral("OK")) << c.why;
        // Without this, of() would keep returning the verdict of the first case.
        ui.verdicts.clear();
    }
}

TEST_F(Report, DisabledKeyIsListed)
{
    db.keys = {{QStringLiteral("ZT_CHILD"), QStringLiteral("ZT_CHILD_FK"), QStringLiteral("ZT_PARENT_PK")}};
    // The order within the line is table, constraint, then the key it refers to, parted by four
    // blanks and a tab.
    EXPECT_EQ(sectionOf(run(), QStringLiteral("IZKLOPLJENI KOSTRAINTI ")),
              QStringList{QStringLiteral("ZT_CHILD    \tZT_CHILD_FK    \tZT_PARENT_PK")});
}

TEST_F(Report, AbsentDriveHasNoLine)
{
    const QStringList disks = sectionOf(run(), QStringLiteral("ZASEDENOST (DISKI) "));
    // Stops the test before the two lines are indexed. Only C and D are set up in the fixture, so
    // other letters must add nothing.
    ASSERT_EQ(disks.size(), 2);
    EXPECT_TRUE(disks[0].startsWith(QStringLiteral("DISK C")));
    EXPECT_TRUE(disks[1].startsWith(QStringLiteral("DISK D")));
}

TEST_F(Report, CountsByDescendingCountThenTableName)
{
    // A and C tie at 10 and fall back to their names, while B with 500 comes first although it is
    // listed second.
    db.counts = {{QStringLiteral("TLVR.A"), 10}, {QStringLiteral("ZENTOR.B"), 500}, {QStringLiteral("TLVR.C"), 10}};
    EXPECT_EQ(sectionOf(run(), QStringLiteral("ŠTEVILO ZAPISOV V TABELAH")),
              (QStringList{"ZENTOR.B     \t\t\t500", "TLVR.A     \t\t\t10", "TLVR.C     \t\t\t10"}));
    // The UI is told of each table as it is counted, in the order of the source; sorting comes
    // afterwards.
    EXPECT_EQ(ui.counted, (QStringList{"TLVR.A", "ZENTOR.B", "TLVR.C"}));
}

TEST_F(Report, FailingCountKeepsTheReportWithTheErrorInItsPlace)
{
    // The failing table stands in the middle: C must still be counted after it, and the failure is
    // listed after the sorted counts with the error text where the number would be.
    db.counts = {{QStringLiteral("TLVR.A"), 10}, {QStringLiteral("TLVR.BROKEN"), -1}, {QStringLiteral("TLVR.C"), 7}};
    const ReportFile r = run();
    EXPECT_EQ(sectionOf(r, QStringLiteral("ŠTEVILO ZAPISOV V TABELAH")),
              (QStringList{"TLVR.A     \t\t\t10", "TLVR.C     \t\t\t7",
                           "TLVR.BROKEN     \t\t\tORA-01578: ORACLE data block corrupted"}));
    EXPECT_TRUE(r.name.endsWith(QStringLiteral("!.txt")));
}

TEST(BackupReport, NoHistoryFileOnCOrD)
{
    FakePlatform p;
    RecordingUi ui;
    const ReportFile r = backupReport(QStringLiteral("a:\\shorg"), kHeader, p, ui);
    EXPECT_EQ(r.lines, (QStringList{"****", "ORG", "SHRANI.HST datoteke ni na C in D disku!"}));
    // The backup report's path is put in capitals, unlike the system report's, which keeps its
    // case. A missing history counts as a problem and brings the "!".
    EXPECT_EQ(r.name, QStringLiteral("A:\\SHORG!.txt"));
    EXPECT_EQ(ui.of(Check::Backup).text, QStringLiteral("NI NASEL"));
    EXPECT_FALSE(ui.of(Check::Backup).ok);
}

TEST(BackupReport, NewestHistoryIsCopiedAndFailuresInItAreFlagged)
{
    const QDateTime t0(QDate(2026, 12, 1), QTime(8, 0));
    struct Case {
        const char *why;
        std::vector<FoundFile> files;
        QString shown;
        bool failed;
    };
    // In the tie the file on C is found first and must win, so a later file replaces the choice
    // only when it is strictly newer. That file is also the one with the failed backup, so a wrong
    // choice changes the verdict as well.
    const Case cases[] = {
        {"the newest of three", {{"C:\\A\\SHRANI.HST", "a", t0}, {"D:\\SHRANI.HST", "b", t0.addDays(1)}, {"C:\\B\\SHRANI.HST", "c", t0}},
         "D:\\SHRANI.HST", false},
        {"equal times: the first found", {{"C:\\SHRANI.HST", "c", t0}, {"D:\\SHRANI.HST", "b", t0}}, "C:\\SHRANI.HST", true},
    };
    for (const Case &c : cases) {
        FakePlatform p;
        p.files = c.files;
        // The good history contains USPEŠNO, which is also the tail of NEUSPEŠNO. A search for the
        // shorter word would flag both files.
        p.contents = {{"a", "old\r\n"}, {"b", "12.12.2026 OK\r\nUSPEŠNO\r\n"}, {"c", "12.12.2026 NEUSPEŠNO\r\n"}};
        RecordingUi ui;
        const ReportFile r = backupReport(QStringLiteral("a:\\SHORG"), kHeader, p, ui);
        const QString verdict = c.shown + (c.failed ? QStringLiteral("  NAPAKE pri shranjevanjih !") : QString());
        EXPECT_EQ(ui.of(Check::Backup).text, verdict) << c.why;
        EXPECT_EQ(r.name, c.failed ? QStringLiteral("A:\\SHORG!.txt") : QStringLiteral("A:\\SHORG.txt")) << c.why;
        EXPECT_EQ(r.lines.mid(0, 2), kHeader) << c.why;
        // Two header lines plus the lines of the history: one in "c" makes 3, two in "b" make 4.
        EXPECT_EQ(r.lines.size(), c.failed ? 3 : 4) << c.why;
    }
}

TEST(ReportNumbers, SpaceAsOracleFormatsIt)
{
    // The result is 11 characters wide, without a zero before the decimal point. 999,999.99 is the
    // largest value here that fits; a million fills the whole width with "#" instead of being cut.
    const std::pair<double, const char *> cases[] = {
        {0, "        .00"}, {0.5, "        .50"}, {12.345, "      12.35"}, {1234.5, "   1,234.50"},
        {999999.99, " 999,999.99"}, {1000000, "###########"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(formatSpace(value), QString::fromLatin1(text)) << value;
    EXPECT_EQ(formatMegabytes(0), QStringLiteral("0"));
    // 1234.5 MB rounds up to 1235, and thousands are grouped with a comma.
    EXPECT_EQ(formatMegabytes(1234 * MB + MB / 2), QStringLiteral("1,235"));
}

class DrivesRoot : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override { qputenv("VESK_DRIVES", dir.path().toUtf8()); }
    // The folder goes away with the fixture, so the variable must not outlive it and point later
    // tests at a missing root.
    void TearDown() override { qunsetenv("VESK_DRIVES"); }
    // Creates the parent folders too, so a test names only the file. ASSERT_TRUE leaves just this
    // helper; the calling test goes on with the failure recorded.
    void file(const QString &rel, const QByteArray &text = "x")
    {
        const QString p = dir.filePath(rel);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

TEST_F(DrivesRoot, HistoryFilesAreFoundInAnyCaseCBeforeDOwnFolderFirst)
{
    // Files are made out of order and in mixed case. The result must not depend on the order of
    // creation and must keep the spelling found on disk, with only the drive letter in capitals.
    file(QStringLiteral("c/b/shrani.hst"));
    file(QStringLiteral("c/a/deeper/SHRANI.HST"));
    file(QStringLiteral("c/SHRANI.HST"));
    file(QStringLiteral("d/x/Shrani.Hst"));
    file(QStringLiteral("c/a/other.txt"));
    QStringList shown;
    for (const FoundFile &f : PlatformInfo().findFiles(QStringLiteral("SHRANI.HST"), QStringLiteral("CD")))
        shown << f.path;
    EXPECT_EQ(shown, (QStringList{"C:\\SHRANI.HST", "C:\\a\\deeper\\SHRANI.HST", "C:\\b\\shrani.hst",
                                  "D:\\x\\Shrani.Hst"}));
}

TEST_F(DrivesRoot, DrivesAreFoldersOfTheRoot)
{
    // Only "c" exists. A drive without a folder has a total of 0, yet driveOf still names D and E
    // below, since it works from the path alone.
    QDir().mkpath(dir.filePath(QStringLiteral("c")));
    PlatformInfo p;
    EXPECT_GT(p.diskSpace(QLatin1Char('C')).total, 0);
    EXPECT_EQ(p.diskSpace(QLatin1Char('E')).total, 0);
    EXPECT_EQ(p.driveOf(QStringLiteral("d:\\oradata\\x.dbf")), QStringLiteral("D"));
    EXPECT_EQ(p.driveOf(dir.filePath(QStringLiteral("e/oradata/x.dbf"))), QStringLiteral("E"));
    EXPECT_EQ(p.driveOf(QStringLiteral("/var/lib/x.db")), QString());
    EXPECT_EQ(p.driveOf(dir.filePath(QStringLiteral("cc/x.db"))), QString()) << "no drive folder";
    file(QStringLiteral("c/prenos/a.arc"), QByteArray(1000, 'a'));
    file(QStringLiteral("c/prenos/b.arc"), QByteArray(24, 'b'));
    file(QStringLiteral("c/prenos/sub/c.arc"), QByteArray(5000, 'c'));
    // 1000 + 24 bytes: the 5000 in the subfolder are left out, and PRENOS finds the folder
    // "prenos" whatever the case.
    EXPECT_EQ(p.folderSize(QStringLiteral("c:\\PRENOS")), 1024);
}

TEST_F(DrivesRoot, ReportIsWrittenInTheAnsiCodePageWithCrLf)
{
    QDir().mkpath(dir.filePath(QStringLiteral("a")));
    saveReport({QStringLiteral("a:\\SIORG!.txt"), {QStringLiteral("ŠTEVILO"), QString()}, true});
    QFile f(dir.filePath(QStringLiteral("a/SIORG!.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Š is the single byte 8A in this code page, and the empty second line still gets its own
    // CrLf. The hex escape ends before T because T is not a hex digit.
    EXPECT_EQ(f.readAll(), QByteArray("\x8aTEVILO\r\n\r\n"));
    // The folder of the target must exist: saveReport throws rather than creating it.
    EXPECT_THROW(saveReport({QStringLiteral("q:\\missing\\x.txt"), {}, false}), std::runtime_error);
}

} // namespace
