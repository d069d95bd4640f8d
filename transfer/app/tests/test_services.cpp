// Services of the transfers: rewriting, timing, log, bookkeeping, start-up rules.
#include "helpers.h"

#include "common/profile.h"
#include "qmtStartup.h"
#include "transfer/dbf/xbase.h"

#include <QFile>

using namespace qmttest;

namespace {

// EXPECT is used because a function with a result cannot use ASSERT; a file that does not open
// gives a failure and an empty text. The line ends are not translated, so callers can compare
// "\r\n".
QString readFile(const QString &name)
{
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromLatin1(f.readAll());
}

// A schema name is replaced when a blank, a comma or an opening bracket stands right before it. In
// "select xtlvr.a from tlvr.b" the first name follows an x and stays, the second follows a blank
// and becomes TLVR2.b. A tab does not hinder it as long as the blank comes last.
TEST(Zamenjave, RewritesSchemaTokensAfterSeparatorsOnly)
{
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"select * from tlvr.ka000hed", "select * from TLVR2.ka000hed"},
        {"tlvr.x", "tlvr.x"},  // never at the very start
        {"select a\ntlvr.x", "select a\ntlvr.x"},  // nor after a line break
        {"select a\t tlvr.x", "select a\t TLVR2.x"},
        {"x=(tlvr.a,tlvr.b)", "x=(TLVR2.a,TLVR2.b)"},
        {"select xtlvr.a from tlvr.b", "select xtlvr.a from TLVR2.b"},
        {"from zentor.t, tlvr.u", "from ZEN2.t, TLVR2.u"},
    };
    app();
    // The session is not logged on: the rewriting works on the text and the two names in the
    // state.
    db::TOracleSession s;
    QmtState st;
    TransferCallbacks ui;
    QmtContext c(s, st, ui);
    // Set after the context was built, which sees the change because it works on this same state.
    st.currUserAsTlvr = QStringLiteral("TLVR2");
    st.currUserAsZentor = QStringLiteral("ZEN2");
    for (const Case &k : cases)
        EXPECT_EQ(c.zamenjave(QString::fromLatin1(k.in)), QString::fromLatin1(k.out)) << k.in;
    // The replacement is also made when the names are the standard ones; the visible effect is the
    // upper case of the schema.
    st.currUserAsTlvr = QStringLiteral("TLVR");
    st.currUserAsZentor = QStringLiteral("ZENTOR");
    EXPECT_EQ(c.zamenjave(QStringLiteral("select * from tlvr.ka000hed")), QStringLiteral("select * from TLVR.ka000hed"));
}

TEST(TextProcedures, FileDirNameIzbrisiVseAndNumbers)
{
    QString f, d;
    FileDirName(QStringLiteral("d:\\talvore\\qmt\\KA000HED.str"), f, d);
    EXPECT_EQ(d, QStringLiteral("d:\\talvore\\qmt\\"));
    EXPECT_EQ(f, QStringLiteral("KA000HED.str"));
    // The same variables are used again, so a name without a folder has to clear the folder found
    // before.
    FileDirName(QStringLiteral("KA000HED.str"), f, d);
    EXPECT_EQ(d, QString());
    EXPECT_EQ(f, QStringLiteral("KA000HED.str"));
    // One pass is not enough: taking both "ab" out of "aabbab" leaves a new "ab", which must go as
    // well.
    EXPECT_EQ(izbrisiVse(QStringLiteral("ab"), QStringLiteral("aabbab")), QString());
    EXPECT_EQ(trimmedStrToInt(QStringLiteral("  -12 ")), -12);
    // Blanks alone count as 0, whereas text that is no whole number, such as "1.5", throws.
    EXPECT_EQ(trimmedStrToInt(QStringLiteral("   ")), 0);
    EXPECT_THROW(trimmedStrToInt(QStringLiteral("1.5")), QmtConversionError);
    EXPECT_DOUBLE_EQ(trimmedStrToFloat(QStringLiteral(" 10.25")), 10.25);
    EXPECT_THROW(trimmedStrToFloat(QStringLiteral("x")), QmtConversionError);
}

TEST(LogLines, FormOfARefreshSummary)
{
    // The counts are texts, not numbers. An empty one is printed as nothing after its label and
    // not as 0.
    QVector<RefreshLogTable> t{{QStringLiteral("KA000HED"), QStringLiteral("3"), QString(), QString()},
                               {QStringLiteral("KG000SS0"), QString(), QStringLiteral("2"), QStringLiteral("1")}};
    QStringList l = refreshLogLines(QStringLiteral("TLVR"), t, true, QDate(2024, 3, 5));
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0], QStringLiteral("05.03.2024  REFRESH: TLVR  TLVR.KA000HED  INS:3  UPD:  ERR:"));
    // The 21 blanks are the width of "05.03.2024  REFRESH: " (10 + 2 + 9), so the following tables
    // line up under the first.
    EXPECT_EQ(l[1], QString(21, QLatin1Char(' ')) + QStringLiteral("TLVR  TLVR.KG000SS0  INS:  UPD:2  ERR:1"));
    // With false the UPD part is left out altogether, not just its value. The table keeps its TLVR
    // prefix whatever user is given.
    l = refreshLogLines(QStringLiteral("U"), t.mid(0, 1), false, QDate(2024, 3, 5));
    EXPECT_EQ(l[0], QStringLiteral("05.03.2024  REFRESH: U  TLVR.KA000HED  INS:3  ERR:"));
}

using Services = QmtFixture;

TEST_F(Services, UraKonecCountsWholeDays)
{
    // The start lies 25 hours and 7 seconds back, 90007 seconds. A difference of clock times alone
    // would give 3607, so the day has to be counted in. The upper bound leaves two seconds for the
    // test itself.
    st.p_startniCas = QDateTime::currentDateTime().addSecs(-(25 * 3600 + 7));
    EXPECT_GE(c.uraKonec(), 25 * 3600 + 7);
    EXPECT_LE(c.uraKonec(), 25 * 3600 + 9);
}

TEST_F(Services, LogFileAppendsAndNamesHostedInstallations)
{
    EXPECT_TRUE(c.DajVLog(QStringList{QStringLiteral("ena")}));
    // The second call adds to the file of the first, and each line gets its own "\r\n".
    EXPECT_TRUE(c.DajVLog(QStringList{QStringLiteral("dve")}));
    EXPECT_EQ(readFile(st.currDirLog + QStringLiteral("VESK_SYS.LOG")), QStringLiteral("ena\r\ndve\r\n"));
    // With several installations the log is named after the current TLVR user, so each hosted one
    // writes to its own file.
    st.currMoreInstall = true;
    st.currUserAsTlvr = QStringLiteral("TLVR7");
    EXPECT_EQ(c.logFileName(), st.currDirLog + QStringLiteral("QMT_TLVR7.LOG"));
    // Missing folders are not created for the log: the call returns false and tells it in one box.
    st.currDirLog = path(QStringLiteral("missing/deeper/"));
    EXPECT_FALSE(c.DajVLog(QStringList{QStringLiteral("x")}));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Napaka pri pisanju v: ")));
}

TEST_F(Services, InfoMessageIsSilentUnattended)
{
    c.infoMessage(QStringLiteral("a"));
    // The flag is looked at on each call, so it takes effect at once; just the message from before
    // it reaches the boxes.
    st.pAutomatika = true;
    c.infoMessage(QStringLiteral("b"));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("a")});
}

TEST_F(Services, OpenSavedDbfFindsNameInAnyCaseAndChecksSearchField)
{
    // The file is in lower case while the calls ask in upper case, which makes a difference where
    // file names are case-sensitive.
    TXBase t;
    ASSERT_TRUE(t.DBFCreate((st.currSaveDir + QStringLiteral("ka000hed.dbf")).toStdString(),
                            {"POPRAVI=C1", "CODE_000=C10"}));
    EXPECT_TRUE(c.openSavedDbf(c.taDBF(), QStringLiteral("KA000HED"), QStringLiteral("CODE_000")));
    EXPECT_TRUE(c.taDBF().Active());
    // The file exists here, but a search field it does not have is refused too, with a message
    // about the index instead of the file.
    EXPECT_FALSE(c.openSavedDbf(c.taDBF(1), QStringLiteral("KA000HED"), QStringLiteral("NIC")));
    EXPECT_FALSE(c.openSavedDbf(c.taDBF(2), QStringLiteral("MANJKA"), QString()));
    // The box names the file with one separator and says why.
    EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("NE MOREM KREIRATI indeksa: KA000HED (NIC)"),
                                        QStringLiteral("NE MOREM ODPRETI tabele: ") + st.currSaveDir +
                                            QStringLiteral("MANJKA.DBF\r\ndatoteka ne obstaja")}));
}

TEST_F(Services, BookkeepingRowsAndLastErrorFreeRefresh)
{
    const QString folder = path(QStringLiteral("db"));
    makeBookkeepingDatabase(folder);
    QString err;
    // The logon also finds out whether the bookkeeping table is there and notes it in p_qmtShrani,
    // which is checked next because the rows below depend on it.
    ASSERT_TRUE(prijava(c, QStringLiteral("TLVR"), QStringLiteral("TLVR"), folder, &err)) << err.toStdString();
    ASSERT_TRUE(st.p_qmtShrani);
    st.currUser = QStringLiteral("TLVR");
    // Sets the start for the run time stored with each row; as the rows follow at once, it is
    // expected as 0.
    c.uraStart();
    c.shranivVESKQMT(QStringLiteral("SKS"), QStringLiteral("N"));
    c.shranivVESKQMT(QStringLiteral("KA100X"), QStringLiteral("D"));
    c.shranivVESKQMT(QStringLiteral("SKS"), QStringLiteral("N"));  // same minute: a second row

    db::TOracleQuery q(&session);
    // Seconds are selected to show that the time is stored to the minute. This is why two SKS rows
    // can carry the same time, and the second must still be accepted.
    q.SQL = QStringLiteral("select vrstaqmt, napakeqmt, user_qmt, izvajaqmt, to_char(datumqmt,'SS') ss "
                           "from vesk_util.vesk_qmt order by vrstaqmt, napakeqmt");
    q.Execute();
    QStringList rows;
    for (; !q.Eof(); q.Next())
        rows << q.FieldAsString(0) + QLatin1Char('/') + q.FieldAsString(1) + QLatin1Char('/') + q.FieldAsString(2) +
                    QLatin1Char('/') + q.FieldAsString(3) + QLatin1Char('/') + q.FieldAsString(4);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("KA100X/D/TLVR/0/00"), QStringLiteral("SKS/N/TLVR/0/00"),
                                 QStringLiteral("SKS/N/TLVR/0/00")}));

    // The lookups below answer from what this call has read, so it has to come after the rows were
    // written.
    c.preberiZadnjeRefresh();
    EXPECT_TRUE(c.najdizadnjiRefresh(QStringLiteral("SKS"))
                    .startsWith(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy "))));
    // Day and time to the minute: 10 characters of date, a blank and 5 of time.
    EXPECT_EQ(c.najdizadnjiRefresh(QStringLiteral("SKS")).size(), 16);
    // Its one row is marked D, with errors, so it does not count and the fixed early date is
    // returned. The same date answers for "sks" below, since names are looked up with their case.
    EXPECT_EQ(c.najdizadnjiRefresh(QStringLiteral("KA100X")), QStringLiteral("1.1.1900"));
    EXPECT_EQ(c.najdizadnjiRefresh(QStringLiteral("sks")), QStringLiteral("1.1.1900"));
}

TEST_F(Services, NoBookkeepingTableWritesNothing)
{
    const QString folder = path(QStringLiteral("plain"));
    // This database is created with a user but without the bookkeeping table. Writing and reading
    // must then pass quietly, and the lookup falls back to its fixed date.
    db::local::createDatabase(folder, {{QStringLiteral("TLVR"), QStringLiteral("TLVR"), false}});
    ASSERT_TRUE(prijava(c, QStringLiteral("TLVR"), QStringLiteral("TLVR"), folder));
    EXPECT_FALSE(st.p_qmtShrani);
    EXPECT_NO_THROW(c.shranivVESKQMT(QStringLiteral("SKS"), QStringLiteral("N")));
    c.preberiZadnjeRefresh();
    EXPECT_EQ(c.najdizadnjiRefresh(QStringLiteral("SKS")), QStringLiteral("1.1.1900"));
}

TEST_F(Services, WrongPasswordIsRefused)
{
    const QString folder = path(QStringLiteral("db2"));
    makeBookkeepingDatabase(folder);
    QString err;
    EXPECT_FALSE(prijava(c, QStringLiteral("TLVR"), QStringLiteral("WRONG"), folder, &err));
    // ORA-01017 is Oracle's error for an invalid user name or password; its text reaches the
    // caller through the optional last argument.
    EXPECT_TRUE(err.contains(QStringLiteral("ORA-01017"))) << err.toStdString();
    EXPECT_FALSE(session.Connected());
}

// --- start-up rules

TEST_F(Services, SettingsSectionDefaultsAndReplicationFolders)
{
    ProfileFile ini(path(QStringLiteral("ZOVAROD.INI")));
    // Nothing has been written to the settings yet, so the values checked next are the defaults.
    preberiNastavitev(st, ini);
    EXPECT_EQ(st.currSaveDir, QStringLiteral("d:\\talvore\\qmt\\"));
    EXPECT_EQ(st.currDirLog, QStringLiteral("d:\\talvore\\"));
    EXPECT_EQ(st.currLargeRBName, QStringLiteral("LARGERB"));
    EXPECT_FALSE(st.currSamoPreverjanje);
    // This switch makes the replication folders the current ones in the next reading.
    ini.writeString(QStringLiteral("QMT"), QStringLiteral("CURR_REPLIKACIJA"), QStringLiteral("D"));
    // Section and key are found in any case, and the value "x" is enough to turn the setting on.
    // The server name below is turned into upper case.
    ini.writeString(QStringLiteral("qmt"), QStringLiteral("curr_samo_preverjanje"), QStringLiteral("x"));
    ini.writeString(QStringLiteral("QMT"), QStringLiteral("CURR_SERVER"), QStringLiteral("baza1"));
    preberiNastavitev(st, ini);
    EXPECT_EQ(st.currSaveDir, QStringLiteral("d:\\talvore\\repl\\"));
    EXPECT_EQ(st.currDirLog, QStringLiteral("d:\\talvore\\repl\\log\\"));
    EXPECT_TRUE(st.currSamoPreverjanje);
    EXPECT_EQ(st.currServer, QStringLiteral("BAZA1"));

    st.currPassword = QStringLiteral("secret");
    ASSERT_TRUE(ShraniNastavitev(st, ini));
    // The password itself does not go to the file, a row of x does. The "x" that was read for the
    // check setting is written back as D.
    EXPECT_EQ(ini.readString(QStringLiteral("QMT"), QStringLiteral("CURR_PASSWORD")), QStringLiteral("xxxxx"));
    EXPECT_EQ(ini.readString(QStringLiteral("QMT"), QStringLiteral("CURR_SAMO_PREVERJANJE")), QStringLiteral("D"));
}

TEST(StartUp, CommandLineParametersFiveAndSixSetTheFolders)
{
    QmtState st;
    st.currSaveDir = QStringLiteral("s\\");
    st.currDirLog = QStringLiteral("l\\");
    // An empty list changes nothing: the folders stay and no run is declared.
    preberiParametre(st, {});
    EXPECT_FALSE(st.declRunParam);
    // Without a sixth parameter the fifth serves for both folders. The next call gives the sixth,
    // which then sets the log folder alone.
    preberiParametre(st, {"@a.txt", "NULL", "B", "AB", "c:\\x\\"});
    EXPECT_TRUE(st.declRunParam);
    EXPECT_EQ(st.runParamvalue3, QStringLiteral("AB"));
    EXPECT_EQ(st.currSaveDir, QStringLiteral("c:\\x\\"));
    EXPECT_EQ(st.currDirLog, QStringLiteral("c:\\x\\"));
    preberiParametre(st, {"@a.txt", "NULL", "B", "AB", "c:\\x\\", "c:\\log\\"});
    EXPECT_EQ(st.currSaveDir, QStringLiteral("c:\\x\\"));
    EXPECT_EQ(st.currDirLog, QStringLiteral("c:\\log\\"));
}

// The digits 1 to 4 select a stored password and longer text is taken as typed. X, 0 and an empty
// text leave the password as it was.
TEST(StartUp, ConnectGesloCodesStoredAndTypedPasswords)
{
    app();
    QmtState st;
    struct Case {
        const char *given, *result;
        bool autoG;
    } cases[] = {
        {"MOJE", "MOJE", true}, {"2", "FERNO47", true}, {"1", "TOPAZ58", true}, {"3", "LOBE6393", true},
        {"4", "KUNO7358", true}, {"X", "prej", false}, {"", "prej", false}, {"0", "prej", false},
    };
    for (const Case &k : cases) {
        // The variable is both input and result, so it gets a known value for each case; "prej"
        // afterwards means that it was not touched.
        QString geslo = QStringLiteral("prej");
        connectGeslo(st, QStringLiteral("NEZNANA_BAZA"), QStringLiteral("NIKOGAR"), QString::fromLatin1(k.given),
                     geslo);
        EXPECT_EQ(geslo, QString::fromLatin1(k.result)) << k.given;
        // The state is shared by the cases, so the false after case "4" shows that the call also
        // clears the flag.
        EXPECT_EQ(st.pautoG, k.autoG) << k.given;
    }
}

TEST_F(Services, VecInstalacijNeedsTheEqualsSign)
{
    // Each call replaces the whole file, so the lines of one step do not reach the next.
    auto write = [&](const char *text) {
        QFile f(path(QStringLiteral("vecInstalacij")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Base name and value match in any case, and lines of other names are passed over.
    write("other=true\r\nbaza1=True\r\n");
    EXPECT_TRUE(aliJeVecInstacijNaTrenutniInstanci(QStringLiteral("BAZA1"), tmp.path()));
    EXPECT_FALSE(aliJeVecInstacijNaTrenutniInstanci(QStringLiteral("BAZA2"), tmp.path()));
    write("BAZA1 TRUE\n");
    EXPECT_FALSE(aliJeVecInstacijNaTrenutniInstanci(QStringLiteral("BAZA1"), tmp.path()));
    // The first line for a base decides; the later "true" is not considered.
    write("BAZA1=false\nBAZA1=true\n");
    EXPECT_FALSE(aliJeVecInstacijNaTrenutniInstanci(QStringLiteral("baza1"), tmp.path()));
    // A folder without the file gives false, the same answer as for a base that is not listed.
    EXPECT_FALSE(aliJeVecInstacijNaTrenutniInstanci(QStringLiteral("BAZA1"), path(QStringLiteral("none"))));
}

TEST_F(Services, MissingFolderIsCreatedOnYesOnly)
{
    const QString folder = path(QStringLiteral("a/b/c/"));
    // The answer is given in advance to the box that preveriDirektorij opens. After No the folder
    // must not exist; after Yes the whole chain a/b/c is made.
    boxes.answer = mrNo;
    EXPECT_FALSE(preveriDirektorij(c, folder));
    EXPECT_FALSE(QDir(folder).exists());
    boxes.answer = mrYes;
    EXPECT_TRUE(preveriDirektorij(c, folder));
    EXPECT_TRUE(QDir(folder).exists());
    // Two boxes for two calls: each asks once, and creating the folder brings no further message.
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("Direktorij ") + folder + QStringLiteral(" ne obstaja!       Generiraj ?"));
}

} // namespace
