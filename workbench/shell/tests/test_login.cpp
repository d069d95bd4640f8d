// Login dialog and main window against a local database made by the test.
#include "shell/fmConnect.h"
#include "shell/fmMain.h"

#include "common/IDialogs.h"
#include "db/local/local.h"
#include "db/local/testhooks.h"
#include "db/oracle.h"
#include "server/local/demo.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

int argc = 1;
char arg0[] = "shell_login_tests";
char *argv[] = {arg0, nullptr};

class Login : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        qputenv("VESK_HOME", dir->filePath(QStringLiteral("home")).toUtf8());
        qputenv("VESK_DB_DIR", dir->filePath(QStringLiteral("dbroot")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir->filePath(QStringLiteral("config")).toUtf8());
        QDir().mkpath(dir->filePath(QStringLiteral("home")));
        app = new QApplication(argc, argv);
        server::registerLocalServerObjects();
        const QString folder = dir->filePath(QStringLiteral("dbroot/TESTDB"));
        db::local::createDatabase(folder, {{QStringLiteral("TLVR"), QStringLiteral("TLVRPW"), true},
                                           {QStringLiteral("APPUSER"), QStringLiteral("APPPW"), false}});
        // A second database without the application schema.
        db::local::createDatabase(dir->filePath(QStringLiteral("dbroot/PLAIN")),
                                  {{QStringLiteral("SCOTT"), QStringLiteral("TIGER"), false}});
        setMsgBoxResponder([](const MsgBoxRequest &r) {
            messages << r.text;
            return hasButton(r.buttons, mbYes) ? int(mrYes) : int(mrOk);
        });
    }
    static void TearDownTestSuite()
    {
        setMsgBoxResponder({});
        delete app;
        delete dir;
    }
    void SetUp() override { messages.clear(); }

    // Fills the dialog and presses Connect.
    static bool connectAs(TfmMain &fm, const QString &user, const QString &password, const QString &alias)
    {
        TfmConnect dlg(&fm);
        dlg.doaOracle = fm.osOracle;
        dlg.connForm = &fm;
        dlg.show();
        dlg.edUser->setText(user);
        dlg.edPassword->setText(password);
        dlg.cbDatabases->setCurrentIndex(dlg.cbDatabases->findText(alias));
        EXPECT_GE(dlg.cbDatabases->currentIndex(), 0) << alias.toStdString();
        dlg.btConnectClick();
        return dlg.result() == QDialog::Accepted;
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

TEST_F(Login, UserWithoutAdminRightIsRefused)
{
    {
        db::TOracleSession s;
        s.LogonUsername = "TLVR";
        s.LogonPassword = "TLVRPW";
        s.LogonDatabase = "TESTDB";
        s.LogOn();
        db::TOracleQuery q(&s);
        q.SQL = "create table ISEC_USERS (USER__ID number, USERNAME varchar2(30), USERPSWD varchar2(30), "
                "USERDEF1 varchar2(30), USERDEF2 varchar2(30), USERLACC date, USERACCC number, USERENAB number, "
                "USERADMI number)";
        q.Execute();
        q.SQL = "insert into ISEC_USERS (USER__ID, USERNAME, USERADMI) values (1, 'APPUSER', 0)";
        q.Execute();
        s.Commit();
    }
    TfmMain fm({});
    const bool ok = connectAs(fm, "APPUSER", "APPPW", "TESTDB");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fm.osOracle->Connected());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith("Uporabnik APPUSER nima pravice za dostop.")) << messages[0].toStdString();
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
} // namespace

TEST_F(Login, ConnectLineLogsOnByItselfAndRunsTheBatchOnce)
{
    TfmMain fm({QLatin1Char('@') + commandFile("CONNECT TLVR TLVRPW TESTDB\r\nVERSION x\r\n")});
    EXPECT_TRUE(fm.pAutoG);
    EXPECT_EQ(fm.meVhodParam.size(), 2);
    auto batch = std::make_unique<RecordingBatch>();
    RecordingBatch *rec = batch.get();
    fm.setBatchInterpreter(std::move(batch));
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
    auto batch = std::make_unique<RecordingBatch>();
    RecordingBatch *rec = batch.get();
    fm.setBatchInterpreter(std::move(batch));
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

TEST_F(Login, ToolsFollowTheOpenerTableAndTheConnection)
{
    TfmMain fm({});
    EXPECT_FALSE(fm.action("mmNormal")->isVisible());
    EXPECT_FALSE(fm.action("tbWorkSheet")->isVisible());
    int opened = 0;
    fm.setOpener("mmNormal", [&](TfmMain &) {
        ++opened;
        auto *w = new QWidget;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    EXPECT_TRUE(fm.action("mmNormal")->isVisible());
    EXPECT_TRUE(fm.action("tbWorkSheet")->isVisible());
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
