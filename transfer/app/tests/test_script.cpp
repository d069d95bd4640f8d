// Command scripts: the splitter, tags and include lists, item lists, dispatch.
#include "helpers.h"

#include "qmtFamilies.h"
#include "qmtScript.h"
#include "qmtStartup.h"
#include "server/local/demo.h"

using namespace qmttest;

namespace {

// CONNECT, LARGERB and tagged lines are split at blanks into upper-case arguments, while REFRESH,
// PREPARE and SQL keep the rest of the line as one argument in its own case, without the trailing
// blank. The place of a double blank matters: after CONNECT it makes argument 1 empty, between two
// arguments it does not.
TEST(Razcleni, SplitsCommandsAndArguments)
{
    struct Case {
        const char *line, *cmd, *a1, *a2, *a3;
    } cases[] = {
        {"CONNECT tlvr 2 baza1", "CONNECT", "TLVR", "2", "BAZA1"},
        {"connect tlvr  baza1", "CONNECT", "TLVR", "BAZA1", ""},
        {"CONNECT  tlvr x y", "CONNECT", "", "TLVR", "X"},  // a second blank gives an empty argument 1
        {"REFRESH SKS, obr ", "REFRESH", "SKS, obr", "", ""},
        {"prepare KA100X \"where a=1\"", "PREPARE", "KA100X \"where a=1\"", "", ""},
        {"REP sks obr", "REP", "sks obr", "", ""},  // a part of the keywords takes the rest too
        {"SQL \"delete from t\"", "SQL", "\"delete from t\"", "", ""},
        {"LARGERB on", "LARGERB", "ON", "", ""},
        {"/AB_REFRESH ka100x d:\\data\\", "/AB_REFRESH", "KA100X", "D:\\DATA\\", ""},
        {"REPLIKACIJA", "REPLIKACIJA", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case &k : cases) {
        ScriptLineParts p = razcleniVrstico(QString::fromLatin1(k.line));
        EXPECT_EQ(p.command, QString::fromLatin1(k.cmd)) << k.line;
        EXPECT_EQ(p.arg1, QString::fromLatin1(k.a1)) << k.line;
        EXPECT_EQ(p.arg2, QString::fromLatin1(k.a2)) << k.line;
        EXPECT_EQ(p.arg3, QString::fromLatin1(k.a3)) << k.line;
        // The flag stays false even for "CONNECT  tlvr x y", where the y finds no argument to go
        // to. It tells about overlong lines, not about surplus arguments.
        EXPECT_FALSE(p.cut) << k.line;
    }
}

// The first line has 606 characters and loses part of its statement, so it is flagged. The second
// is longer, 707, but what goes beyond the limit is blanks, and its argument comes out whole.
TEST(Razcleni, LongLinesAreFlaggedOnlyWhenTextIsLost)
{
    const QString sql = QStringLiteral("SQL \"") + QString(600, QLatin1Char('x')) + QLatin1Char('"');
    EXPECT_TRUE(razcleniVrstico(sql).cut);
    const QString padded = QStringLiteral("SQL \"x\"") + QString(700, QLatin1Char(' '));
    ScriptLineParts p = razcleniVrstico(padded);
    EXPECT_FALSE(p.cut);
    EXPECT_EQ(p.arg1, QStringLiteral("\"x\""));
}

// A tag runs when it is found within the include text, so AB runs under ABC but not under XY or an
// empty list. In "/ABCDEFGHIJ_SQL x" the slash and ten letters put the "_" at position 12, the
// last place where it still ends a tag.
TEST(Tags, IncludeListDecidesWhichTaggedLinesRun)
{
    struct Case {
        const char *line, *include;
        ScriptCommand::Kind kind;
        const char *cmd;
    } cases[] = {
        {"/AB_REFRESH SKS", "ABC", ScriptCommand::Run, "REFRESH"},
        {"/AB_REFRESH SKS", "ALL", ScriptCommand::Run, "/AB_REFRESH"},  // split as ordinary: no command
        {"/AB_REFRESH SKS", "", ScriptCommand::Skipped, ""},
        {"/AB_REFRESH SKS", "XY", ScriptCommand::Skipped, ""},
        {"/_REFRESH SKS", "ABC", ScriptCommand::Skipped, ""},  // an empty tag never runs
        {"/ABCDEFGHIJKL_REFRESH SKS", "XXX", ScriptCommand::Run, "REFRESH"},  // "_" beyond 12
        {"/REFRESH SKS", "XXX", ScriptCommand::Run, "/REFRESH"},
        {"/ABCDEFGHIJ_SQL x", "ABCDEFGHIJ", ScriptCommand::Run, "SQL"},  // "_" at 12
        {"# REFRESH SKS", "ALL", ScriptCommand::Comment, ""},
        {"REFRESH SKS", "", ScriptCommand::Run, "REFRESH"},
    };
    for (const Case &k : cases) {
        ScriptCommand c = razcleniUkaz(QString::fromLatin1(k.line), QString::fromLatin1(k.include));
        EXPECT_EQ(c.kind, k.kind) << k.line << " / " << k.include;
        // The command is compared just for lines that run; the table leaves it empty for skipped
        // lines and comments.
        if (c.kind == ScriptCommand::Run) {
            EXPECT_EQ(c.parts.command, QString::fromLatin1(k.cmd)) << k.line;
        }
    }
    // A "_" that comes too late yields the tag XXX, which is why such a line runs in the table
    // above when the include list is XXX.
    EXPECT_EQ(scriptTag(QStringLiteral("/AB_X")), QStringLiteral("AB"));
    EXPECT_EQ(scriptTag(QStringLiteral("/ABCDEFGHIJKLM_X")), QStringLiteral("XXX"));
}

TEST(Lists, ItemsFiltersAndCuts)
{
    EXPECT_EQ(razcleniSeznam(QStringLiteral("SKS,OBR")), (QStringList{"SKS", "OBR"}));
    // Blanks around an item are removed, and the comma at the end does not add an empty item.
    EXPECT_EQ(razcleniSeznam(QStringLiteral(" SKS , OBR ,")), (QStringList{"SKS", "OBR"}));
    EXPECT_EQ(razcleniSeznam(QStringLiteral("KA100X")), (QStringList{"KA100X"}));
    // The pointer is optional, as the calls above show. It reports that a list with an item of 120
    // characters did not fit.
    bool cut = false;
    razcleniSeznam(QStringLiteral("A,") + QString(120, QLatin1Char('b')), &cut);
    EXPECT_TRUE(cut);
    QString name, filter;
    razcleniFilter(QStringLiteral("KA100X \"where a=1 order by b\""), name, filter);
    EXPECT_EQ(name, QStringLiteral("KA100X"));
    EXPECT_EQ(filter, QStringLiteral("where a=1 order by b"));
    // The quote is not closed, so no filter is taken, while the name is still the text before the
    // quote. The variables are reused on purpose: the filter of the call before must not survive.
    razcleniFilter(QStringLiteral("A B \"where x"), name, filter);
    EXPECT_EQ(name, QStringLiteral("A B"));
    EXPECT_EQ(filter, QString());
}

class Script : public QmtFixture {
protected:
    void SetUp() override
    {
        QmtFixture::SetUp();
        // The registry is shared by the whole process, so it is emptied before the two families go
        // in; otherwise families from elsewhere would take part.
        clearQmtFamilies();
        registerQmtFamily({QStringLiteral("SKS"),
                           [this](QmtContext &, const QmtFamilyRun &r) {
                               // The sign at the end tells whether the run came from a script, and
                               // the path shows which folder the line passed on.
                               calls << QStringLiteral("refresh SKS ") + r.path + (r.fromScript ? "+" : "-");
                           },
                           [this](QmtContext &, const QmtFamilyRun &r) { calls << QStringLiteral("prepare SKS ") + r.path; }});
        registerQmtFamily({QStringLiteral("OBR"),
                           [this](QmtContext &, const QmtFamilyRun &) { calls << QStringLiteral("refresh OBR"); },
                           {}});
    }
    void TearDown() override
    {
        // The registered functions hold `this`, so they must leave the registry before the fixture
        // is destroyed.
        clearQmtFamilies();
        QmtFixture::TearDown();
    }
    QStringList calls;
};

TEST_F(Script, FamiliesRunInListOrderAndTaggedLinesPassTheirFolder)
{
    TQmtScript s(c);
    st.currInclude = QStringLiteral("ABC");
    // With the include list ABC the AB line runs, and the ZZ line and the comment do not. PREPARE
    // OBR leaves no entry in `calls`, as OBR has no prepare.
    s.runLines({QStringLiteral("REFRESH SKS,OBR"), QStringLiteral("/AB_REFRESH sks c:\\data\\"),
                QStringLiteral("/ZZ_REFRESH SKS"), QStringLiteral("# REFRESH SKS"), QStringLiteral("PREPARE SKS"),
                QStringLiteral("PREPARE OBR"), QStringLiteral("NEZNANO SKS"), QStringLiteral("REFRES SKS"),
                QStringLiteral("REFRESH OBR")});
    // The tagged line finds SKS although it is written "sks", and its folder arrives in upper
    // case. Lines without a folder pass an empty path.
    EXPECT_EQ(calls, (QStringList{"refresh SKS +", "refresh OBR", "refresh SKS C:\\DATA\\+", "prepare SKS ", "refresh OBR"}));
    // An unknown command is told by its line; the lines after it still run.
    EXPECT_EQ(boxes.texts.filter(QStringLiteral("NEZNAN UKAZ")),
              (QStringList{"NEZNAN UKAZ v vrstici 7 skripte: NEZNANO SKS", "NEZNAN UKAZ v vrstici 8 skripte: REFRES SKS"}));
    EXPECT_EQ(st.neuspelKorak, QStringLiteral("NEZNAN UKAZ v vrstici 7 skripte: NEZNANO SKS"));
    EXPECT_TRUE(st.p_autoPrepare);
    // Running lines turns on the unattended mode, in which infoMessage is silent; the error
    // messages above still come through.
    EXPECT_TRUE(st.pAutomatika);
}

TEST_F(Script, PrepareOfAFamilyWithoutAPrepareReadsItsStructureFile)
{
    // OBR refreshes here but has no prepare: the name is a structure-described table.
    TQmtScript s(c);
    s.runLines({QStringLiteral("PREPARE OBR")});
    EXPECT_TRUE(calls.isEmpty());
    // The name is joined to the save folder as it is, so that folder has to end with its
    // separator.
    EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("NE MOREM ODPRETI datoteke: ") + st.currSaveDir + "OBR.str"}));
}

TEST_F(Script, SqlRunsTheQuotedStatementAndReportsErrors)
{
    const QString folder = path(QStringLiteral("db"));
    makeBookkeepingDatabase(folder);
    logOn(session, QStringLiteral("TLVR"), QStringLiteral("TLVR"), folder);
    exec(session, QStringLiteral("create table t (a number)"));
    TQmtScript s(c);
    // Three outcomes: a good statement, one in single quotes that names a missing table, and one
    // padded to 609 characters. The last loses its closing quote to the length limit.
    s.runLines({QStringLiteral("SQL \"insert into t values (1)\""), QStringLiteral("SQL 'insert into nic values (1)'"),
                QStringLiteral("SQL \"") + QString(600, QLatin1Char(' ')).replace(0, 20, "insert into t values(2)") +
                    QLatin1Char('"')});
    db::TOracleQuery q(&session);
    q.SQL = QStringLiteral("select count(*) from t");
    q.Execute();
    // One row means that the overlong line was not executed, although the statement at its start
    // is complete and valid.
    EXPECT_EQ(q.FieldAsInteger(0), 1);
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("NAPAKA pri izvajanju: insert into nic values (1)"));
    // For a cut line the message repeats the script line with its SQL keyword; for a failed
    // statement, as in the box before, it shows the statement alone.
    EXPECT_TRUE(boxes.texts[1].startsWith(QStringLiteral("NAPAKA pri izvajanju: SQL \"insert into t")));
}

TEST_F(Script, ReplikacijaSwitchesFolders)
{
    // Both folders of the replication replace the ordinary ones, so lines that follow REPLIKACIJA
    // read and log there.
    st.currReplSaveDir = QStringLiteral("r\\");
    st.currReplDirLog = QStringLiteral("rl\\");
    TQmtScript s(c);
    s.runLine(QStringLiteral("REPLIKACIJA"));
    EXPECT_TRUE(st.p_replikacija);
    EXPECT_EQ(st.currSaveDir, QStringLiteral("r\\"));
    EXPECT_EQ(st.currDirLog, QStringLiteral("rl\\"));
}

TEST_F(Script, ConnectPlaceholdersAndPasswordCodes)
{
    const QString src = path(QStringLiteral("src")), dst = path(QStringLiteral("dst"));
    makeBookkeepingDatabase(src);
    makeBookkeepingDatabase(dst);
    // The user is created in the destination alone, so the logon below can succeed only if XXXXXD
    // leads there.
    db::local::createUser(dst, {QStringLiteral("KODA"), QStringLiteral("FERNO47"), false});
    st.p_sourceBase = src;
    st.p_destBase = dst;
    TQmtScript s(c);
    EXPECT_EQ(s.bazaIzParametra(QStringLiteral("XXXXXS")), src);
    // Text after the placeholder is ignored, and a name that is no placeholder, like BAZA, comes
    // back unchanged.
    EXPECT_EQ(s.bazaIzParametra(QStringLiteral("XXXXXD1")), dst);
    EXPECT_EQ(s.bazaIzParametra(QStringLiteral("BAZA")), QStringLiteral("BAZA"));
    // The 2 is a code for a stored password, not the password itself. The state then holds the
    // values it was resolved to: user in upper case, password and real base.
    s.runLine(QStringLiteral("CONNECT koda 2 XXXXXD"));
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(st.currUser, QStringLiteral("KODA"));
    EXPECT_EQ(st.currPassword, QStringLiteral("FERNO47"));
    EXPECT_EQ(st.currServer, dst);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
}

TEST_F(Script, LargeRbOnIsSwitchedOffAtTheEndUnlessCancelledOrFailed)
{
    TQmtScript s(c);
    // Without a database the switch fails: its message tells the mode it tried,
    // and a segment that never came online is not switched off at the end.
    s.runLines({QStringLiteral("LARGERB ON")});
    // The session is not logged on yet. A single box shows that the end of the script did not try
    // to switch off what was not on.
    EXPECT_EQ(boxes.texts, QStringList{"ERROR ON PUTING LARGE RB ONLINE"});
    EXPECT_FALSE(st.largeRbOnline);

    const QString folder = path(QStringLiteral("lrb"));
    vesk::server::registerLocalServerObjects();
    vesk::server::createDemoDatabase(folder);
    logOn(session, QStringLiteral("TLVR"), QStringLiteral("TLVR"), folder);
    st.declRunParam = true;
    struct Case {
        QStringList lines;
        QStringList boxes;
    } cases[] = {
        {{"LARGERB ON"}, {}},
        {{"LARGERB ON", "LARGERB OFF"}, {}},
        // The name is bound: a quote in it is part of the name, not of the block.
        {{"LARGERB ON"}, {}},
    };
    int i = 0;
    for (const Case &k : cases) {
        // Set for the third case alone. Pasted into the block as text, this name would close the
        // literal early and raise error 20001, which would show up as a box.
        if (++i == 3)
            st.currLargeRBName = QStringLiteral("LARGE');raise_application_error(-20001,'x');--");
        // The list of boxes grows from run to run, so it is emptied to compare each case by
        // itself.
        boxes.texts.clear();
        s.runLines(k.lines);
        EXPECT_EQ(boxes.texts, k.boxes) << i;
        // Holds for the cases without LARGERB OFF too, because runLines switches the segment off
        // after its last line.
        EXPECT_FALSE(st.largeRbOnline) << i;
    }
}

} // namespace

namespace {

TEST_F(Script, UnattendedRunOncePerHostedInstallation)
{
    QStringList seen;
    // Registered again under the same name, SKS now runs this function instead of the one from the
    // fixture. It records the user and base in force at the moment of the call.
    registerQmtFamily({QStringLiteral("SKS"),
                       [&seen](QmtContext &c, const QmtFamilyRun &) {
                           seen << c.st.currUserAsTlvr + QLatin1Char('@') + c.st.currServer;
                       },
                       {}});
    st.runParamType = QStringLiteral("REFRESH");
    st.runParamvalue1 = QStringLiteral("SKS");
    st.currUser = QStringLiteral("U");
    st.currServer = QStringLiteral("BAZA");
    st.currMoreInstall = true;
    TQmtScript s(c);
    // The timer's method is called directly, so the test needs no event loop and the run is over
    // when the call returns.
    s.tiAutoStartTimer();
    EXPECT_TRUE(seen.isEmpty());  // no installations: nothing runs
    st.installations = {{"T1", "P1", "Z1", "PZ1", "INST1", 1, "N"}, {"T2", "P2", "Z2", "PZ2", "INST2", 2, "N"}};
    // The count is kept beside the list and has to be set with it; naloziInstalacije does both
    // when it reads the table.
    st.p_iMUStevecVseh = 2;
    s.tiAutoStartTimer();
    // The first field of an entry becomes currUserAsTlvr and the fifth currServer, in the order of
    // the list.
    EXPECT_EQ(seen, (QStringList{"T1@INST1", "T2@INST2"}));
    EXPECT_EQ(st.currServer, QStringLiteral("BAZA"));  // the logon values come back
    EXPECT_EQ(st.currUser, QStringLiteral("U"));
}

TEST_F(Script, HostedInstallationsBeyondTwoHundredAreReported)
{
    const QString folder = path(QStringLiteral("demo"));
    vesk::server::createDemoDatabase(folder);
    db::TOracleSession util;
    logOn(util, QStringLiteral("VESK_UTIL"), QStringLiteral("VESK_UTIL"), folder);
    // Two rows more than the 200 that are kept. For i = 201 the row is (201,'U201','I201','T201').
    for (int i = 1; i <= 202; ++i)
        exec(util, QStringLiteral("insert into vesk_instalations (userindex, username, instance, user_tlvr) "
                                  "values (%1, 'U%1', 'I%1', 'T%1')")
                       .arg(i));
    // The rows are read by another session, which sees them once they are committed.
    util.Commit();
    logOn(session, QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), folder);
    st.currMoreInstall = true;
    naloziInstalacije(c);
    EXPECT_EQ(st.p_iMUStevecVseh, 200);
    // T200 at the end shows that the rows come in the numeric order of userindex; sorted as text,
    // 99 would follow 200.
    EXPECT_EQ(st.installations.last().userTlvr, QStringLiteral("T200"));
    ASSERT_EQ(boxes.texts.size(), 1);
    // The rows left out are named as instance/user_tlvr, together in one box.
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("I201/T201, I202/T202"))) << boxes.texts[0].toStdString();
}

} // namespace
