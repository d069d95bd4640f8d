// An unattended script run of vesk_qmt, started as a process: it logs on,
// prepares a DBF set from one demo database and refreshes another from it.
#include "dbhelpers.h"

#include "common/paths.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "transfer/dbf/xbase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace vesk;
using qmttest::exec;
using qmttest::rows;

// The folder path stands in for the database name in LogonDatabase. The session belongs to the
// caller and can be used again after a LogOff, as the first test does when it moves from SRC to
// DST.
void logOn(db::TOracleSession &s, const QString &folder)
{
    s.LogonUsername = QStringLiteral("TLVR");
    s.LogonPassword = QStringLiteral("TLVR");
    s.LogonDatabase = folder;
    s.LogOn();
}

// ASSERT_TRUE returns from the function it stands in, so a file that cannot be opened ends this
// helper but not the calling test. The file is opened without QIODevice::Text, which keeps the
// "\r\n" of the scripts and structure files byte for byte.
void write(const QString &name, const QByteArray &text)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Starts vesk_qmt in `dir` (its home and configuration there) over the
// databases under `root`; false when it did not end by itself within 30 s.
bool runQmt(QProcess &p, const QString &dir, const QString &root, const QStringList &args,
            const QString &boxLog = QString())
{
    // The system environment is copied first so that the child still finds what it needs to start;
    // the additions reach the child alone, not this test process.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESK_HOME"), dir + QStringLiteral("/home"));
    // The bases named in a script or on the command line, such as SRC and DST, are folders below
    // this root.
    env.insert(QStringLiteral("VESK_DB_DIR"), root);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/config"));
    // Qt's offscreen platform needs no display, so the program can run on a build machine without
    // one.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The variable is added just for the supervised runs, which pass a file name; the unattended
    // run leaves the name empty.
    if (!boxLog.isEmpty())
        env.insert(QStringLiteral("VESK_MSGBOX_LOG"), boxLog);
    p.setProcessEnvironment(env);
    // The tests pass the script as "@skripta.txt" without a folder and write the file into `dir`,
    // so the name depends on this working directory.
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral(VESK_QMT_EXE), args);
    // A program that does not start within 10 s also gives false, so a false result does not prove
    // that a run was hanging.
    if (!p.waitForStarted(10000))
        return false;
    if (p.waitForFinished(30000))
        return true;
    // After the kill the process is waited for, because a QProcess must not be destroyed while its
    // child still runs.
    p.kill();
    p.waitForFinished();
    return false;
}

// The source holds K1 to K5 and the destination a K1 with another text. The filter of the PREPARE
// line drops K5, so the refresh has four rows to bring over: one that updates K1 and three that
// are inserted.
TEST(UnattendedRun, ScriptPreparesAndRefreshesThenTheProgramEnds)
{
    // QCoreApplication keeps references to argc and argv, so both are locals that outlive it. One
    // application object may exist at a time, which is why each test builds its own and lets it go
    // at its end.
    int argc = 1;
    char arg0[] = "qmt_process_tests";
    char *argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.filePath(QStringLiteral("dbroot"));
    // The trailing slash is needed: file names are appended to both folders without a separator,
    // here and in the checks at the end.
    const QString save = tmp.filePath(QStringLiteral("save")) + QLatin1Char('/');
    const QString log = tmp.filePath(QStringLiteral("log")) + QLatin1Char('/');
    QDir().mkpath(save);
    QDir().mkpath(log);
    QDir().mkpath(tmp.filePath(QStringLiteral("home")));

    server::createDemoDatabase(root + QStringLiteral("/SRC"));
    server::createDemoDatabase(root + QStringLiteral("/DST"));
    {
        // The session lives in its own block, so it is gone before the program opens the same two
        // databases from another process.
        db::TOracleSession s;
        logOn(s, root + QStringLiteral("/SRC"));
        exec(s, QStringLiteral("create table ka100x (sifra100 number(10), code_100 varchar2(10), opis_100 varchar2(40))"));
        // One arg() call replaces each %1 of the text: i = 2 gives values (2,'K2','opis 2').
        for (int i = 1; i <= 5; ++i)
            exec(s, QStringLiteral("insert into ka100x values (%1,'K%1','opis %1')").arg(i));
        s.Commit();
        s.LogOff();
        logOn(s, root + QStringLiteral("/DST"));
        exec(s, QStringLiteral("create table ka100x (sifra100 number(10), code_100 varchar2(10), opis_100 varchar2(40))"));
        // The code equals that of the first source row while number and text differ. As CODE_100
        // is the key of the structure below, this row has to be updated and not joined by a second
        // K1.
        exec(s, QStringLiteral("insert into ka100x values (70,'K1','staro')"));
        s.Commit();
    }
    // CODE_100 is the key that pairs the rows, AUTO gives the block that draws SIFRA100 from a
    // sequence, and OPIS_100 alone carries the U mark. It is also the column whose new text is
    // checked in K1.
    write(save + QStringLiteral("KA100X.str"), "TABELA=TLVR.KA100X\r\nKLJUC=CODE_100 VARCHAR2\r\n"
                                               "AUTO=SIFRA100 begin :naslednji:=tlvr.getSequence('KA100X'); end;\r\n"
                                               "STRUKTURA\r\nSIFRA100,,INTEGER,10,,,,\r\nCODE_100,,VARCHAR2,10,,,,\r\n"
                                               "OPIS_100,U,VARCHAR2,40,,,,\r\n");
    // The table is created with its fields but no rows, so whatever the refresh finds in it was
    // put there by the PREPARE step. POPRAVI is a field of the set that the structure file does
    // not list.
    TXBase t;
    ASSERT_TRUE(t.DBFCreate((save + QStringLiteral("KA100X.DBF")).toStdString(),
                            {"POPRAVI=C1", "SIFRA100=C11", "CODE_100=C10", "OPIS_100=C40"}));
    // XXXXXD stands for the destination base given on the command line. The tag AB is in the
    // include list and its line runs; ZZ is not, so the delete is skipped. Had it run, the table
    // would be empty at the checks below.
    write(tmp.filePath(QStringLiteral("skripta.txt")),
          "CONNECT tlvr tlvr SRC\r\n"
          "# the set of the source\r\n"
          "PREPARE KA100X \"where sifra100 <= 4 order by code_100\"\r\n"
          "CONNECT tlvr tlvr XXXXXD\r\n"
          "/AB_REFRESH KA100X\r\n"
          "/ZZ_SQL \"delete from ka100x\"\r\n");

    QProcess p;
    // The order counts: script, two bases, include list, save folder, log folder. The third value,
    // DST, is what XXXXXD resolves to.
    const bool ended = runQmt(p, tmp.path(), root,
                              {QStringLiteral("@skripta.txt"), QStringLiteral("NULL"), QStringLiteral("DST"),
                               QStringLiteral("AB"), save, log});
    // A run that was killed has no exit code worth comparing, so the test stops here.
    ASSERT_TRUE(ended) << "the unattended run did not end by itself";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    db::TOracleSession s;
    logOn(s, root + QStringLiteral("/DST"));
    // K1 shows its new text in place of "staro", and K5 is absent because its number 5 fails
    // "sifra100 <= 4".
    EXPECT_EQ(rows(s, QStringLiteral("select code_100, opis_100 from ka100x order by code_100")),
              (QStringList{"K1|opis 1", "K2|opis 2", "K3|opis 3", "K4|opis 4"}));
    // Four distinct numbers for four rows: a number used twice or left null would lower the count,
    // since count(distinct) passes over nulls.
    EXPECT_EQ(rows(s, QStringLiteral("select count(distinct sifra100) from ka100x")), QStringList{"4"});
    EXPECT_EQ(rows(s, QStringLiteral("select user_qmt, vrstaqmt, napakeqmt from vesk_util.vesk_qmt where vrstaqmt like '%KA100X'")),
              QStringList{"TLVR|TLVR.KA100X|N"});
    QFile logFile(log + QStringLiteral("VESK_SYS.LOG"));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    // The summary line starts with the date of the run, so the part after it is searched for.
    // INS:3 and UPD:1 add up to the four prepared rows.
    EXPECT_TRUE(logFile.readAll().contains("REFRESH: TLVR  TLVR.KA100X  INS:3  UPD:1  ERR:0"));
    EXPECT_TRUE(QFile::exists(save + QStringLiteral("rezultati/KA100X.rez")));
}

} // namespace

namespace {

// Supervised runs (VESK_MSGBOX_LOG) of bad input: each ends by itself, with
// its message in the log and the exit code of the README.
TEST(SupervisedRun, BadInputEndsTheRunWithItsMessageInTheLog)
{
    int argc = 1;
    char arg0[] = "qmt_process_tests";
    char *argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.filePath(QStringLiteral("dbroot"));
    // One database serves every case; what differs between cases is kept in a folder per case.
    server::createDemoDatabase(root + QStringLiteral("/DEMO"));
    {
        db::TOracleSession s;
        logOn(s, root + QStringLiteral("/DEMO"));
        exec(s, QStringLiteral("create table ka100x (sifra100 number(10), code_100 varchar2(10), opis_100 varchar2(40))"));
        s.Commit();
    }
    const QByteArray str = "TABELA=TLVR.KA100X\r\nKLJUC=CODE_100 VARCHAR2\r\nSTRUKTURA\r\nSIFRA100,,INTEGER,10,,,,\r\n"
                           "CODE_100,,VARCHAR2,10,,,,\r\nOPIS_100,U,VARCHAR2,40,,,,\r\n";
    // aFile is a plain file, so the log folder "../aFile/log/" of one case below cannot be created
    // under it.
    QFile::remove(tmp.filePath(QStringLiteral("aFile")));
    write(tmp.filePath(QStringLiteral("aFile")), "x");
    // A set another tool wrote without OPIS_100.
    const QByteArray withoutOpis = [&] {
        // The set is built through a real file and returned as bytes, so that a case can write its
        // own copy as KA100X.DBF. The checks in here are EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        const QString name = tmp.filePath(QStringLiteral("brez.DBF"));
        TXBase t;
        EXPECT_TRUE(t.DBFCreate(name.toStdString(), {"POPRAVI=C1", "SIFRA100=C11", "CODE_100=C10"}));
        t.SetFilename(name.toStdString());
        t.Open();
        t.AppendBlank();
        t.PutFieldByName("POPRAVI", "*");
        t.PutFieldByName("CODE_100", "K1");
        t.Post();
        // The bytes are read back after Post and Close, when the appended row has been handed to
        // the file.
        t.Close();
        QFile f(name);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    struct Case {
        const char *name;
        QByteArray script;           // empty: no script file
        QByteArray strText, dbfText; // KA100X.str and KA100X.DBF of the save folder (empty: none)
        const char *logFolder;       // under the case's folder
        // In the table below 0 goes with messages that do not fail the run, such as a failing SQL
        // line, 1 with a failed step or unknown command, 2 with a refused logon and 3 with a
        // script that is missing or holds no command.
        int exitCode;
        const char *logText;
    } cases[] = {
        {"failing SQL line", "CONNECT tlvr tlvr DEMO\r\nSQL \"select * from nosuch\"\r\n", "", "", "log/", 0,
         "NAPAKA pri izvajanju: select * from nosuch"},
        {"SQL line ending in ||", "CONNECT tlvr tlvr DEMO\r\nSQL \"select 1 from dual where 'a' = 'b' ||\"\r\n", "", "",
         "log/", 0, "NAPAKA pri izvajanju: select 1 from dual where 'a' = 'b' ||"},
        {"log folder that cannot be made", "CONNECT tlvr tlvr DEMO\r\n", "", "", "../aFile/log/", 0,
         "NE MOREM KREIRATI"},
        // A set that cannot be read is a failed step; the script goes on, the run ends with 1.
        {"missing DBF", "CONNECT tlvr tlvr DEMO\r\nREFRESH KA100X\r\n", str, "", "log/", 1, "save/KA100X.DBF"},
        {"truncated DBF", "CONNECT tlvr tlvr DEMO\r\nREFRESH KA100X\r\n", str, QByteArray("\x03\x7c\x01\x01", 4),
         "log/", 1, "save/KA100X.DBF"},
        {"DBF without a field of the structure", "CONNECT tlvr tlvr DEMO\r\nREFRESH KA100X\r\n", str, withoutOpis,
         "log/", 1, "manjka polje OPIS_100"},
        {"unknown command", "CONNECT tlvr tlvr DEMO\r\nREFRES KA100X\r\nSQL \"select * from nosuch\"\r\n", "", "", "log/",
         1, "NEZNAN UKAZ v vrstici 2 skripte: REFRES KA100X"},
        {"length abc in the structure", "CONNECT tlvr tlvr DEMO\r\nREFRESH KA100X\r\n",
         QByteArray(str).replace("VARCHAR2,40", "VARCHAR2,abc"), "", "log/", 0, "Napačna dolžina polja OPIS_100: 'abc'"},
        {"unknown column in the structure", "CONNECT tlvr tlvr DEMO\r\nREFRESH KA100X\r\n",
         QByteArray(str).replace("OPIS_100,U", "NOSUCH,U"), "", "log/", 1, "polje: NOSUCH  NE OBSTAJA!"},
        {"wrong password", "CONNECT tlvr wrong DEMO\r\nSQL \"select 1 from dual\"\r\n", "", "", "log/", 2,
         "NEDOVOLJEN DOSTOP"},
        {"missing script", "", "", "", "log/", 3, "skripta.txt"},
        {"script without a command", "\r\n  \r\n", "", "", "log/", 3, "skripta.txt\" je prazna"},
    };
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh folder for each case, case1 to case12, keeps files of an earlier case from
        // hiding a missing one.
        const QString dir = tmp.filePath(QStringLiteral("case%1").arg(++n));
        const QString save = dir + QStringLiteral("/save/"), log = dir + QLatin1Char('/') + QString::fromLatin1(k.logFolder);
        QDir().mkpath(save);
        QDir().mkpath(dir + QStringLiteral("/home"));
        // Without a script text no file is written, yet the command line still names skripta.txt.
        // The script of blank lines is not empty and does get written.
        if (!k.script.isEmpty())
            write(dir + QStringLiteral("/skripta.txt"), k.script);
        if (!k.strText.isEmpty())
            write(save + QStringLiteral("KA100X.str"), k.strText);
        if (!k.dbfText.isEmpty())
            write(save + QStringLiteral("KA100X.DBF"), k.dbfText);
        const QString boxes = dir + QStringLiteral("/boxes.log");
        QProcess p;
        // The empty include list has to be passed all the same, as it holds the place before the
        // save and log folders.
        const bool ended = runQmt(p, dir, root,
                                  {QStringLiteral("@skripta.txt"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                                   QString(), save, log},
                                  boxes);
        // The log is read before the first check so that its text can be shown when the run did
        // not end. A log that was not written gives an empty text, and the search below then
        // fails.
        QFile f(boxes);
        const QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        ASSERT_TRUE(ended) << "the run waits; its log:\n" << text.toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), k.exitCode) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(k.logText))) << text.toStdString();
    }
}

} // namespace
