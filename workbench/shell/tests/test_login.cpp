// Login dialog and main window against a local database made by the test.
#include "shell/fmConnect.h"
#include "shell/fmMain.h"
#include "shell/mainDb.h"

#include "common/IDialogs.h"
#include "common/iKript.h"
#include "common/profile.h"
#include "db/local/local.h"
#include "db/local/testhooks.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

struct Options {
    bool save = false;
    bool sysdba = false;
};

class Login : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        app = wbtest::startApplication(*dir, "shell_login_tests");
        server::registerLocalServerObjects();
        const QString folder = dir->filePath(QStringLiteral("dbroot/TESTDB"));
        db::local::createDatabase(folder, {{QStringLiteral("TLVR"), QStringLiteral("TLVRPW"), true},
                                           {QStringLiteral("APPUSER"), QStringLiteral("APPPW"), false},
                                           {QStringLiteral("ADMUSER"), QStringLiteral("ADMPW"), false},
                                           {QStringLiteral("VESK_UTIL"), QStringLiteral("UTILPW"), false}});
        // A second database without the application schema.
        db::local::createDatabase(dir->filePath(QStringLiteral("dbroot/PLAIN")),
                                  {{QStringLiteral("SCOTT"), QStringLiteral("TIGER"), false}});
        wbtest::answerMessageBoxes(messages, mbYes, mrYes);
    }
    static void TearDownTestSuite()
    {
        setMsgBoxResponder({});
        delete app;
        delete dir;
    }
    void SetUp() override { messages.clear(); }

    // Fills the dialog and presses Connect.
    static bool connectAs(TfmMain &fm, const QString &user, const QString &password, const QString &alias,
                          Options o = {})
    {
        TfmConnect dlg(&fm);
        dlg.doaOracle = fm.osOracle;
        dlg.connForm = &fm;
        dlg.show();
        dlg.edUser->setText(user);
        dlg.edPassword->setText(password);
        dlg.cbConnect->setChecked(o.save);
        dlg.cbSysdba->setChecked(o.sysdba);
        dlg.cbDatabases->setCurrentIndex(dlg.cbDatabases->findText(alias));
        EXPECT_GE(dlg.cbDatabases->currentIndex(), 0) << alias.toStdString();
        dlg.btConnectClick();
        return dlg.result() == QDialog::Accepted;
    }

    // A login that fails leaves its dialog open for another try; a test must not
    // wait for a user, so any dialog still open after a while is closed.
    static void closeStrayDialogs(QObject *context)
    {
        QTimer::singleShot(8000, context, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TfmConnect *>(w); d && d->isVisible()) {
                    ADD_FAILURE() << "a login dialog stayed open";
                    d->reject();
                }
        });
    }

    static QString commandFile(const QByteArray &text)
    {
        const QString file = dir->filePath(QStringLiteral("run.txt"));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return file;
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    static inline QStringList messages;
};

} // namespace

TEST_F(Login, WrongPasswordKeepsTheDialogOpen)
{
    TfmMain fm({});
    EXPECT_FALSE(connectAs(fm, "TLVR", "WRONG", "TESTDB"));
    EXPECT_FALSE(fm.osOracle->Connected());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ACCESS DENIED \r\n\r\n")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("ORA-01017"));
    EXPECT_TRUE(fm.connUser.isEmpty());
}

TEST_F(Login, EmptyPasswordIsRefusedBeforeLogon)
{
    TfmMain fm({});
    EXPECT_FALSE(connectAs(fm, "TLVR", "", "TESTDB"));
    EXPECT_EQ(messages, QStringList({"Prazno geslo ali baza!"}));
}

TEST_F(Login, PrivilegedUserSkipsTheAdminCheck)
{
    TfmMain fm({});
    EXPECT_TRUE(connectAs(fm, "tlvr", "TLVRPW", "TESTDB"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(fm.osOracle->Connected());
    EXPECT_EQ(fm.connUser, "TLVR");
    EXPECT_EQ(fm.connPassword, "TLVRPW");
    EXPECT_EQ(fm.connServer, "TESTDB");
    EXPECT_EQ(fm.currOwner, "tlvr");   // typed in lower case: not one of the owner names
}

TEST_F(Login, DatabaseWithoutApplicationSchemaStillLogsOn)
{
    TfmMain fm({});
    EXPECT_TRUE(connectAs(fm, "SCOTT", "TIGER", "PLAIN"));
    EXPECT_TRUE(fm.osOracle->Connected());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ACCESS DENIED \r\n\r\n"));
    EXPECT_EQ(fm.connUser, "SCOTT");
}

TEST_F(Login, AdminCheckFollowsUseradmi)
{
    {
        db::TOracleSession s;
        wbtest::logOn(s, "TLVR", "TLVRPW", "TESTDB");
        db::TOracleQuery q(&s);
        q.SQL = "create table ISEC_USERS (USER__ID number, USERNAME varchar2(30), USERPSWD varchar2(30), "
                "USERDEF1 varchar2(30), USERDEF2 varchar2(30), USERLACC date, USERACCC number, USERENAB number, "
                "USERADMI number)";
        q.Execute();
        q.SQL = "insert into ISEC_USERS (USER__ID, USERNAME, USERDEF1, USERADMI) values (1, 'APPUSER', 'x', 0)";
        q.Execute();
        q.SQL = "insert into ISEC_USERS (USER__ID, USERNAME, USERDEF1, USERADMI) values (2, 'admuser', 'y', 1)";
        q.Execute();
        // every application user reads the table, as the application's grants give it
        q.SQL = "grant select on ISEC_USERS to public";
        q.Execute();
        s.Commit();
    }
    const struct {
        const char *user, *password;
        bool admitted;
    } cases[] = {
        {"APPUSER", "APPPW", false},   // USERADMI 0
        {"admuser", "ADMPW", true},    // USERADMI 1, name compared without regard to case
        {"VESK_UTIL", "UTILPW", true}, // privileged: not in the table, never asked
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        messages.clear();
        TfmMain fm({});
        EXPECT_EQ(connectAs(fm, c.user, c.password, "TESTDB"), c.admitted);
        EXPECT_EQ(fm.osOracle->Connected(), c.admitted);
        if (c.admitted) {
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        } else {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0], QStringLiteral("ACCESS DENIED \r\n\r\nUporabnik %1 nima pravice za dostop.").arg(c.user));
        }
    }
    // A user the table does not know is refused too.
    {
        db::TOracleSession s;
        wbtest::logOn(s, "TLVR", "TLVRPW", "TESTDB");
        db::TOracleQuery q(&s);
        q.SQL = "delete from ISEC_USERS where USER__ID = 2";
        q.Execute();
        s.Commit();
    }
    messages.clear();
    TfmMain fm({});
    EXPECT_FALSE(connectAs(fm, "ADMUSER", "ADMPW", "TESTDB"));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(Login, SaveBoxStoresUserDatabaseAndPassword)
{
    TfmMain fm({});
    fm.connPassword = "KEPT";
    ASSERT_TRUE(connectAs(fm, "VESK_UTIL", "UTILPW", "TESTDB", {.save = true}));
    const ProfileFile ini(TKript::iniFileName());
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_USER"), "VESK_UTIL");
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_SERVER"), "TESTDB");
    EXPECT_EQ(TKript::vzemiGeslo("TESTDB", "VESK_UTIL"), "UTILPW");
    // The utility user's password has its own field.
    EXPECT_EQ(fm.connPasswordUtil, "UTILPW");
    EXPECT_EQ(fm.connPassword, "KEPT");
    EXPECT_EQ(fm.currOwner, "VESK_UTIL");
    QFile::remove(TKript::iniFileName());
}

TEST_F(Login, SysdbaNeedsTheRight)
{
    TfmMain fm({});
    EXPECT_FALSE(connectAs(fm, "SCOTT", "TIGER", "PLAIN", {.sysdba = true}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("ORA-01031")) << messages[0].toStdString();

    messages.clear();
    ASSERT_TRUE(connectAs(fm, "TLVR", "TLVRPW", "TESTDB", {.sysdba = true}));
    db::TOracleQuery q(fm.osOracle);
    q.SQL = "select user from dual";
    q.Execute();
    EXPECT_EQ(q.FieldAsString(0), "SYS");
}

TEST_F(Login, WorksheetSessionKeepsTheMainWindowsLogin)
{
    TfmMain fm({});
    ASSERT_TRUE(connectAs(fm, "SCOTT", "TIGER", "PLAIN"));
    const QString mainTitle = fm.windowTitle();

    QWidget sheet;
    sheet.setProperty("sCaption", "WorkSheet 1");
    db::TOracleSession own;
    {
        TfmConnect dlg(&fm);
        dlg.doaOracle = &own;
        dlg.connForm = &sheet;
        dlg.show();
        dlg.edUser->setText("TLVR");
        dlg.edPassword->setText("TLVRPW");
        dlg.cbDatabases->setCurrentIndex(dlg.cbDatabases->findText("TESTDB"));
        dlg.btConnectClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(own.Connected());
    EXPECT_EQ(sheet.windowTitle(), "WorkSheet 1  (TLVR@TESTDB)");
    EXPECT_EQ(fm.connUser, "SCOTT");
    EXPECT_EQ(fm.connServer, "PLAIN");
    EXPECT_EQ(fm.connPassword, "TIGER");
    EXPECT_EQ(fm.windowTitle(), mainTitle);

    // Exit of a worksheet's dialog closes only the dialog.
    TfmConnect dlg(&fm);
    dlg.doaOracle = &own;
    dlg.connForm = &sheet;
    dlg.btExitClick();
    EXPECT_FALSE(fm.terminating());
}

TEST_F(Login, LogParametersAreSetWithTheUserAsGiven)
{
    TfmMain fm({});
    fm.CurrentUserIpl = "o'brien";
    ASSERT_TRUE(connectAs(fm, "TLVR", "TLVRPW", "TESTDB"));
    fm.NastaviUserIPL();
    db::TOracleQuery q(fm.osOracle);
    q.SQL = "select tlvr.pckLogParam.getUser u from dual";
    q.Execute();
    EXPECT_EQ(q.FieldAsString(0), "O'BRIEN");
}

namespace {
struct RecordingBatch : TBatchInterpreter {
    int runs = 0;
    QStringList lines;
    void IzvediCeloSkripto(TfmMain &main, const QStringList &l) override
    {
        ++runs;
        lines = l;
        EXPECT_TRUE(main.osOracle->Connected());
        EXPECT_EQ(main.currUserIndex, -1);
    }
    void IzvediVecUserjev(TfmMain &, const QStringList &) override { ADD_FAILURE() << "not hosting"; }
};

// Puts a recording interpreter into the main window.
RecordingBatch *recordBatch(TfmMain &fm)
{
    auto batch = std::make_unique<RecordingBatch>();
    RecordingBatch *rec = batch.get();
    fm.setBatchInterpreter(std::move(batch));
    return rec;
}
} // namespace

TEST_F(Login, ConnectLineLogsOnByItselfAndRunsTheBatchOnce)
{
    TfmMain fm({QLatin1Char('@') + commandFile("CONNECT TLVR TLVRPW TESTDB\r\nVERSION x\r\n")});
    EXPECT_TRUE(fm.pAutoG);
    EXPECT_EQ(fm.meVhodParam.size(), 2);
    RecordingBatch *rec = recordBatch(fm);
    closeStrayDialogs(&fm);
    fm.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec->runs > 0; }, 10000)) << messages.join('|').toStdString();
    EXPECT_TRUE(fm.osOracle->Connected());
    EXPECT_EQ(rec->lines, fm.meVhodParam);
    EXPECT_FALSE(fm.pAutoG);
    EXPECT_FALSE(fm.prvicNaFormi);
    EXPECT_TRUE(fm.windowTitle().startsWith("PL/SQL Editor  TLVR@TESTDB  Oracle:")) << fm.windowTitle().toStdString();
    EXPECT_TRUE(fm.action("mmDisconnect")->isVisible());

    // Activating again does not run the batch a second time.
    fm.FormActivate();
    EXPECT_EQ(rec->runs, 1);
    fm.close();
    EXPECT_FALSE(fm.isVisible());
}

TEST_F(Login, MissingDictionaryRightsEndTheProgramAfterTheLogin)
{
    TfmMain fm({QLatin1Char('@') + commandFile("CONNECT TLVR TLVRPW TESTDB\r\n")});
    RecordingBatch *rec = recordBatch(fm);
    db::local::testing::failNext(QStringLiteral("from all_tables"), 1031, QStringLiteral("insufficient privileges"));
    fm.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fm.isVisible(); }, 10000));
    db::local::testing::clear();
    EXPECT_EQ(messages, QStringList({fm.nizMissingRights}));
    EXPECT_TRUE(fm.terminating());
    EXPECT_EQ(rec->runs, 0);
    EXPECT_EQ(fm.connUser, "TLVR");   // the dialog itself logged on by itself
}

TEST_F(Login, FailedLargeRollbackSwitchIsReportedAndLeavesNothingToUndo)
{
    TfmMain fm({});
    ASSERT_TRUE(connectAs(fm, "TLVR", "TLVRPW", "TESTDB"));
    messages.clear();
    db::local::testing::failNext(QStringLiteral("activateLARGERB"), 6550, QStringLiteral("PLS-00201"));
    EXPECT_FALSE(fm.preklopiLargeRB());
    db::local::testing::clear();
    EXPECT_EQ(messages, QStringList({"ERROR ON PUTING LARGERB ONLINE"}));
    EXPECT_FALSE(fm.action("mmActivateLargeRB")->isChecked());

    // Closing without a segment this run brought online switches nothing.
    messages.clear();
    db::local::testing::countExecutions(QStringLiteral("activateLARGERB"));
    fm.close();
    EXPECT_EQ(db::local::testing::executions(QStringLiteral("activateLARGERB")), 0);
    db::local::testing::clear();
}

namespace {
// The toolbar as seen: visible buttons by caption, "|" for a visible separator.
QString toolbarText(TfmMain &fm)
{
    QStringList items;
    for (QAction *a : fm.findChild<QToolBar *>("tbMain")->actions())
        if (a->isVisible())
            items << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return items.join(' ');
}
} // namespace

TEST_F(Login, ToolsFollowTheOpenerTableAndTheConnection)
{
    TfmMain fm({});
    EXPECT_FALSE(fm.action("mmNormal")->isVisible());
    EXPECT_FALSE(fm.action("tbWorkSheet")->isVisible());
    EXPECT_EQ(toolbarText(fm), "Conn | Min Windows | Exit");
    int opened = 0;
    fm.setOpener("mmNormal", [&](TfmMain &) {
        ++opened;
        auto *w = new QWidget;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    EXPECT_TRUE(fm.action("mmNormal")->isVisible());
    EXPECT_TRUE(fm.action("tbWorkSheet")->isVisible());
    EXPECT_EQ(toolbarText(fm), "Conn | WorkSheet | Min Windows | Exit");
    EXPECT_FALSE(fm.menu("mmWorkSheet")->menuAction()->isEnabled());

    ASSERT_TRUE(connectAs(fm, "TLVR", "TLVRPW", "TESTDB"));
    fm.omogociOrodja(fm.osOracle->Connected());
    EXPECT_TRUE(fm.action("tbWorkSheet")->isEnabled());
    // No worksheet open: the toolbar button opens WorkSheet_1, then WorkSheet_2 through the menu.
    fm.action("tbWorkSheet")->trigger();
    fm.action("mmNormal")->trigger();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(fm.workSheetStevec, 2);
    QStringList names;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith("WorkSheet_"))
            names << w->objectName();
    names.sort();
    EXPECT_EQ(names, QStringList({"WorkSheet_1", "WorkSheet_2"}));
    // With worksheets open the button offers them instead of opening another.
    fm.action("tbWorkSheet")->trigger();
    EXPECT_EQ(opened, 2);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith("WorkSheet_"))
            w->close();
}

namespace {
// Creates `n` more AUD_ tables in the TLVR schema of `database`.
void addAuditTables(const QString &database, int from, int to)
{
    db::TOracleSession s;
    wbtest::logOn(s, "TLVR", "TLVRPW", database);
    db::TOracleQuery q(&s);
    for (int i = from; i <= to; ++i) {
        q.SQL = QStringLiteral("create table AUD_T%1 (ID number)").arg(i);
        q.Execute();
    }
}
} // namespace

TEST_F(Login, AuditModeEndsWithoutAuditingAndLogsOnAgainWithIt)
{
    db::local::createDatabase(dir->filePath(QStringLiteral("dbroot/AUDITDB")),
                              {{QStringLiteral("TLVR"), QStringLiteral("TLVRPW"), false}});
    TKript::shraniGeslo("AUDITDB", "TLVR", "TLVRPW", QString());
    addAuditTables("AUDITDB", 1, 5);
    const QString file = commandFile("CONNECT TLVR A5 AUDITDB\r\n");
    {
        // Five AUD_ tables are no auditing: the program ends, silently.
        TfmMain fm({QLatin1Char('@') + file});
        EXPECT_TRUE(fm.p_ScriptAudit);
        EXPECT_EQ(fm.connPassword, "TLVRPW");   // code 5 takes the stored password first
        RecordingBatch *rec = recordBatch(fm);
        closeStrayDialogs(&fm);
        fm.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fm.isVisible(); }, 10000));
        EXPECT_EQ(fm.p_hostAudit, "N");
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(rec->runs, 0);
    }
    addAuditTables("AUDITDB", 6, 6);
    {
        // Six are local auditing: a second dialog logs on by itself and the run goes on.
        TfmMain fm({QLatin1Char('@') + file});
        RecordingBatch *rec = recordBatch(fm);
        closeStrayDialogs(&fm);
        fm.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rec->runs > 0; }, 10000)) << messages.join('|').toStdString();
        EXPECT_EQ(fm.p_hostAudit, "L");
        EXPECT_TRUE(fm.osOracle->Connected());
        EXPECT_EQ(fm.connUser, "TLVR");
        EXPECT_EQ(fm.connServer, "AUDITDB");
        fm.close();
    }
    QFile::remove(TKript::iniFileName());
}

TEST_F(Login, LargeRollbackSegmentSwitchesAndIsTakenOfflineAtTheEnd)
{
    TfmMain fm({});
    ASSERT_TRUE(connectAs(fm, "TLVR", "TLVRPW", "TESTDB"));
    messages.clear();
    fm.currLargeRBName = "RB'1";   // a name with a quote reaches the server as it is
    fm.action("mmActivateLargeRB")->trigger();
    EXPECT_TRUE(fm.action("mmActivateLargeRB")->isChecked());
    EXPECT_EQ(messages, QStringList({"RB'1 :ONLINE"}));

    // As a batch "LARGERB" leaves it: online, and the program must take it offline.
    fm.currLargeRB = "D";
    fm.declRunParam = true;
    db::local::testing::countExecutions(QStringLiteral("activateLARGERB"));
    fm.close();
    EXPECT_EQ(db::local::testing::executions(QStringLiteral("activateLARGERB")), 1);
    db::local::testing::clear();
    EXPECT_FALSE(fm.action("mmActivateLargeRB")->isChecked());
    EXPECT_EQ(fm.currLargeRB, "N");
}

TEST_F(Login, RestrictedSessionFailureIsReported)
{
    TfmMain fm({});
    ASSERT_TRUE(connectAs(fm, "TLVR", "TLVRPW", "TESTDB"));
    messages.clear();
    db::local::testing::failNext(QStringLiteral("RESTRICTED SESSION"), 1031, QStringLiteral("insufficient privileges"));
    fm.mmRestrictedEnableClick();
    db::local::testing::clear();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], QString::fromUtf8("Si prepričan, da želiš preprečiti prijave na bazo?"));
    EXPECT_EQ(messages[1], fm.napakaRestricted);
}

TEST_F(Login, TableLengthConsoleNeedsItsThreeTables)
{
    TfmMain fm({});
    int opened = 0;
    fm.setOpener("mmTableLength", [&](TfmMain &) {
        ++opened;
        return static_cast<QWidget *>(nullptr);
    });
    ASSERT_TRUE(connectAs(fm, "TLVR", "TLVRPW", "TESTDB"));
    db::TOracleSession util;
    wbtest::logOn(util, "VESK_UTIL", "UTILPW", "TESTDB");
    db::TOracleQuery q(&util);
    for (int i = 1; i <= 3; ++i) {
        q.SQL = QStringLiteral("create table VESK_DT_%1 (ID number)").arg(i);
        q.Execute();
        messages.clear();
        fm.action("mmTableLength")->trigger();
        SCOPED_TRACE(i);
        EXPECT_EQ(opened, i == 3 ? 1 : 0);
        EXPECT_EQ(messages, i == 3 ? QStringList() : QStringList({"INIT NEEDED"}));
    }
}

TEST_F(Login, StartUpSettingsShapeTheWindow)
{
    {
        ProfileFile ini(TKript::iniFileName());
        ini.writeString("PL/SQL", "CURR_MINIMIZED", "D");
        ini.writeString("PL/SQL", "CURR_MIN_TOP", "40");
        ini.writeString("PL/SQL", "CURR_MIN_LEFT", "30");
    }
    TfmMain fm({QLatin1Char('@') + commandFile("LANGUAGE SLO\r\n")});
    QFile::remove(TKript::iniFileName());
    fm.setOpener("mmRefreshTables", [](TfmMain &) { return static_cast<QWidget *>(nullptr); });
    fm.setOpener("mmCompare2", [](TfmMain &) { return static_cast<QWidget *>(nullptr); });

    // Slovene texts; the table refresh is not offered in Slovene.
    EXPECT_EQ(fm.windowTitle(), "PL/SQL urejevalnik");
    EXPECT_EQ(fm.menu("mmConnDisc")->title(), "&Prijava/Odjava");
    EXPECT_EQ(fm.action("mmExit")->text(), "&Konec");
    EXPECT_FALSE(fm.action("mmRefreshTables")->isVisible());
    EXPECT_TRUE(fm.action("mmCompare2")->isVisible());

    // Shrunk to its toolbar at the configured place; the toolbar button restores it.
    QWidget *picture = fm.findChild<QWidget *>("paMain");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isHidden());
    EXPECT_EQ(fm.pos(), QPoint(fm.currMinLeft, 40));   // left is clamped to the (small) offscreen screen
    const int shrunk = fm.height();
    fm.show();   // its activation (the login) is never processed: the window goes first
    fm.tbMinClick();
    EXPECT_FALSE(picture->isHidden());
    EXPECT_GT(fm.height(), shrunk);
    fm.tbMinClick();
    EXPECT_TRUE(picture->isHidden());
    EXPECT_EQ(fm.height(), shrunk);
}

TEST_F(Login, HostingModeReadsTheInstallationFile)
{
    const QString saved = QDir::currentPath();
    const QString here = dir->filePath(QStringLiteral("hosting"));
    QDir().mkpath(here);
    QDir::setCurrent(here);
    {
        TfmMain fm({QStringLiteral("@MU_1")});
        EXPECT_FALSE(fm.currMoreInstall);   // no "vecInstalacij"
    }
    QFile f(QStringLiteral("vecInstalacij"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TEST=FALSE\r\nPROD=TRUE\r\n");
    f.close();
    {
        TfmMain fm({QStringLiteral("@mu_1")});
        EXPECT_TRUE(fm.currMoreInstall);
        EXPECT_TRUE(fm.meVhod.contains("PROD=TRUE"));
        EXPECT_TRUE(fm.meVhodParam.isEmpty());   // the command file MU_1 does not exist
        EXPECT_EQ(fm.missingCommandFiles, QStringList({"mu_1"}));
        EXPECT_TRUE(fm.aliJeVecInstacijNaTrenutniInstanci("prod"));
        EXPECT_FALSE(fm.aliJeVecInstacijNaTrenutniInstanci("TEST"));
    }
    {
        TfmMain fm({QStringLiteral("TLVR"), QStringLiteral("2"), QStringLiteral("PROD")});
        EXPECT_FALSE(fm.currMoreInstall);   // only a command line starting with "@MU_"
    }
    QDir::setCurrent(saved);
}

TEST_F(Login, ServicesOnTheMainSession)
{
    TfmMain fm({});
    ASSERT_TRUE(connectAs(fm, "TLVR", "TLVRPW", "TESTDB"));
    messages.clear();

    EXPECT_TRUE(fm.changeDateFormat(*fm.osOracle, "YYYY-MM-DD"));
    EXPECT_EQ(fm.ShortDateFormat, "YYYY-MM-DD");
    db::local::testing::failNext(QStringLiteral("nls_date_format"), 1821, QStringLiteral("date format not recognized"));
    EXPECT_FALSE(fm.changeDateFormat(*fm.osOracle, "QQ"));
    db::local::testing::clear();
    EXPECT_EQ(fm.ShortDateFormat, "YYYY-MM-DD");
    EXPECT_EQ(messages, QStringList({"Wrong DATE FORMAT"}));

    messages.clear();
    EXPECT_TRUE(fm.execDyn("create table DYN_T (A number)"));
    EXPECT_FALSE(fm.execDyn("create table DYN_T (A number)"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ORA-")) << messages[0].toStdString();

    // Lookups of tables this database lacks are empty, without a message.
    messages.clear();
    EXPECT_EQ(fm.GetParam107("aiOrganization"), "");
    QString value = "x", description = "y";
    fm.BeriParameter("OracleVersion", value, description);
    EXPECT_TRUE(value.isEmpty() && description.isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(Login, MacroItemsAreTheSameInEveryEditor)
{
    TfmMain fm({});
    fm.currMacros = "#a\r\nselect 1\r\n/First\r\nbody 1\r\n/Second\r\nbody 2\r\n";
    QList<int> chosen;
    QWidget editor1, editor2;
    QMenu popup1, popup2;
    fm.preberiMacroTipke(&editor1, &popup1, [&](int n) { chosen << n; });
    fm.preberiMacroTipke(&editor2, &popup2, [&](int n) { chosen << 10 + n; });
    for (QMenu *popup : {&popup1, &popup2}) {
        QStringList items;
        for (QAction *a : popup->actions())
            items << a->objectName() + "=" + a->text();
        EXPECT_EQ(items, QStringList({"Macro1=First", "Macro2=Second"}));
    }
    popup1.actions().at(1)->trigger();
    popup2.actions().at(0)->trigger();
    EXPECT_EQ(chosen, QList<int>({2, 11}));
    EXPECT_EQ(fm.stMacro, QStringList({"body 1", "body 2"}));
}

namespace {
QStringList prodAlias() { return {QStringLiteral("PROD"), QStringLiteral("TESTDB")}; }
} // namespace

TEST_F(Login, AliasFileMapsTheChosenAliasToTheLogonDatabase)
{
    const QString home = dir->filePath(QStringLiteral("home/"));
    {
        QFile f(home + QStringLiteral("TNSNAMES.INI"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Alias]\r\nprod=TESTDB\r\n");
    }
    EXPECT_EQ(logonDatabase(home + "TNSNAMES.INI", "PROD"), "TESTDB");
    EXPECT_EQ(logonDatabase(home + "TNSNAMES.INI", "TESTDB"), "TESTDB");     // no key: the alias itself
    EXPECT_EQ(logonDatabase(home + "missing/TNSNAMES.INI", "PROD"), "PROD"); // no file: the alias itself

    setAliasListProvider(&prodAlias);
    TfmMain fm({});
    fm.currTALVOREDir = home;
    EXPECT_TRUE(connectAs(fm, "TLVR", "TLVRPW", "PROD"));
    EXPECT_EQ(fm.osOracle->LogonDatabase, "TESTDB");
    EXPECT_EQ(fm.connServer, "PROD");
    // A folder without its final separator names no file: the alias is used as it is.
    fm.currTALVOREDir = dir->filePath(QStringLiteral("home"));
    messages.clear();
    EXPECT_FALSE(connectAs(fm, "TLVR", "TLVRPW", "PROD"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ACCESS DENIED ")) << messages[0].toStdString();
    setAliasListProvider(nullptr);
    QFile::remove(home + QStringLiteral("TNSNAMES.INI"));
}

TEST_F(Login, OwnerObjectListsAfterALogin)
{
    TfmMain fm({});
    ASSERT_TRUE(connectAs(fm, "TLVR", "TLVRPW", "TESTDB"));
    db::TOracleQuery q(fm.osOracle);
    q.SQL = "create table KUPCI_TABELA (ID number)";
    q.Execute();
    q.SQL = "create table KRATKA (ID number)";   // seven characters: not listed
    q.Execute();
    preberiObjekte(*fm.osOracle, fm);
    const int i = int(fm.p_objektiLastnik.indexOf("TLVR"));
    ASSERT_GE(i, 0) << fm.p_objektiLastnik.join(',').toStdString();
    EXPECT_EQ(fm.p_objektiStevec, fm.p_objektiLastnik.size());
    EXPECT_TRUE(fm.p_objektiNiz[i].startsWith(';'));
    EXPECT_TRUE(fm.p_objektiNiz[i].contains(";KUPCI_TABELA;"));
    EXPECT_FALSE(fm.p_objektiNiz[i].contains(";KRATKA;"));
    EXPECT_FALSE(fm.p_objektiLastnik.contains("SYS"));
    EXPECT_EQ(fm.NajdiLastnika("KUPCI_TABELA"), "TLVR.");
}

TEST_F(Login, DemoDatabaseServesTheMainWindowAfterALogin)
{
    server::createDemoDatabase(dir->filePath(QStringLiteral("dbroot/DEMO")));
    {
        db::TOracleSession util;
        wbtest::logOn(util, "VESK_UTIL", server::kVeskUtilPassword, "DEMO");
        db::TOracleQuery q(&util);
        q.SQL = "insert into TALVORESYS (SYSSPREM, SYSVRED, SYSOPIS) values ('OracleVersion', '10.2.0.4', 'set by hand')";
        q.Execute();
        util.Commit();
        db::TOracleSession tlvr;
        wbtest::logOn(tlvr, "TLVR", server::kTlvrPassword, "DEMO");
        db::TOracleQuery p(&tlvr);
        // The demo's organisation, renamed.
        p.SQL = "update PR107PAR set VAL1_107 = :v where ATTR_007 = :a";
        p.DeclareVariable("a", db::otString);
        p.DeclareVariable("v", db::otString);
        for (const auto &[attr, value] : {std::pair{"aiOrganization", "Zavod Demo"}, std::pair{"aiAddress", "Cesta 1"},
                                          std::pair{"aiCity", "Ljubljana"}, std::pair{"aiPhone", "01 234"}}) {
            p.SetVariable("a", QString::fromLatin1(attr));
            p.SetVariable("v", QString::fromLatin1(value));
            p.Execute();
        }
        tlvr.Commit();
    }
    TfmMain fm({QLatin1Char('@') + commandFile("CONNECT TLVR TLVR DEMO\r\n")});
    fm.setOpener("mmSistemskiParametri", [](TfmMain &) { return static_cast<QWidget *>(nullptr); });
    RecordingBatch *rec = recordBatch(fm);
    closeStrayDialogs(&fm);
    fm.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec->runs > 0; }, 10000)) << messages.join('|').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // The version the installation states wins over the server's banner.
    EXPECT_EQ(fm.ORACLEVersionAll, "10.2.0.4");
    EXPECT_EQ(fm.ORACLEVersion, "10");
    EXPECT_EQ(fm.ORACLEVersionDod, "2");
    EXPECT_EQ(fm.findChild<QAction *>("miVersion")->text(), "Version : 10.2.0.4(2)");
    EXPECT_EQ(fm.findChild<QAction *>("miServer")->text(), "Server  : DEMO");
    EXPECT_EQ(fm.findChild<QAction *>("miUser")->text(), "User    : TLVR");
    EXPECT_TRUE(fm.windowTitle().contains("  Oracle:10.2.0.4")) << fm.windowTitle().toStdString();
    EXPECT_TRUE(fm.action("mmSistemskiParametri")->isVisible());
    EXPECT_EQ(fm.p_hostAudit, "N");

    fm.userVhodniParametri();
    ASSERT_GE(fm.meVhod.size(), 4);
    EXPECT_EQ(fm.meVhod[1], "ZAVOD DEMO");
    EXPECT_EQ(fm.meVhod[2], "Cesta 1,Ljubljana");
    EXPECT_EQ(fm.meVhod[3], "01 234");
    fm.close();
}

TEST_F(Login, DialogOffersTheDemoDatabaseWhenNoAliasIsConfigured)
{
    server::createDemoDatabase(dir->filePath(QStringLiteral("dbroot/DEMO")));
    TfmMain fm({});
    fm.connServer.clear();
    {
        TfmConnect dlg(&fm);
        dlg.doaOracle = fm.osOracle;
        dlg.connForm = &fm;
        dlg.show();
        EXPECT_EQ(dlg.cbDatabases->currentText(), QStringLiteral("DEMO"));
    }
    EXPECT_TRUE(connectAs(fm, "TLVR", server::kTlvrPassword, "DEMO"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    fm.connServer = QStringLiteral("TESTDB");
    TfmConnect dlg(&fm);
    dlg.doaOracle = fm.osOracle;
    dlg.connForm = &fm;
    dlg.show();
    EXPECT_EQ(dlg.cbDatabases->currentText(), QStringLiteral("TESTDB")) << "a configured alias wins";
}
