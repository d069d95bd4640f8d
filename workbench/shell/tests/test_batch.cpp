// The batch interpreter inside the program, against a local demo database.
#include "shell/batch.h"

#include "common/IDialogs.h"
#include "db/local/local.h"
#include "db/local/registry.h"
#include "db/local/testhooks.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "shell/fmConnect.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// One temporary folder, one QApplication and one demo database serve the whole suite, while SetUp
// clears the tables and files a run leaves behind. Registered keyword handlers and database test
// hooks are not reset here, so a test that sets them has to withdraw them itself.
class Batch : public ::testing::Test {
public:
    // The folder comes first because path() builds on it. VESK_DRIVES places the program's drives
    // inside it, which is why the error file later turns up under drives/c.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        qputenv("VESK_DRIVES", path("drives").toUtf8());
        app = wbtest::startApplication(*dir, "shell_batch_tests");
        server::createDemoDatabase(path("dbroot/DEMO"));
        // installations' owners hold DBA, as the installation tool grants it
        db::local::createDatabase(path("dbroot/DEMO"), {{"ZOZU7", "ZOZU7PW", true}, {"DEZA7", "DEZA7PW", true},
                                                        {"ZOZU8", "ZOZU8PW", true}, {"DEZA8", "DEZA8PW", true}});
        loader = path("loader.sh");
        QFile f(loader);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/loader.log\"\nexit \"$1\"\n");
        // Closing writes out QFile's buffer; the script must be complete before a test starts it.
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);

        // Boxes are answered with Yes so that no run waits for a user; their texts collect in
        // `messages`, which the tests compare.
        wbtest::answerMessageBoxes(messages, mbYes, mrYes);
    }
    static void TearDownTestSuite()
    {
        // The responder goes first because it was set up with `messages`. The application is
        // deleted before the folder, whose destructor removes the files on disk.
        setMsgBoxResponder({});
        delete app;
        delete dir;
    }
    void SetUp() override
    {
        // A refused logon leaves the login dialog waiting for a user: fail instead.
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            auto *dlg = qobject_cast<TfmConnect *>(QApplication::activeModalWidget());
            // Steps in only after a refused logon, so a login dialog that a test confirms itself
            // is left alone.
            if (dlg && !messages.filter("ACCESS DENIED").isEmpty()) {
                ADD_FAILURE() << "logon refused: " << messages.join('|').toStdString();
                dlg->reject();
            }
        });
        // The timer still fires while the modal dialog waits, because the dialog runs its own
        // event loop.
        watchdog.start(200);
        messages.clear();
        // Rows of an earlier test would change which scripts count as stored and which
        // installations a hosted run visits.
        exec("VESK_UTIL", "delete from VESK_EXS");
        exec("VESK_UTIL", "delete from VESK_INSTALATIONS");
        QFile::remove(TBatchCommands::errorFileName());
        QFile::remove(path("loader.log"));
    }

    static QString path(const QString &name) { return dir->filePath(name); }

    // Logs on with the user name as password, in a session of its own for each statement. An error
    // is recorded as a test failure without stopping the test, unless `mayFail` is set.
    static void exec(const QString &user, const QString &sql, bool mayFail = false)
    {
        try {
            db::TOracleSession s;
            wbtest::logOn(s, user, user, QStringLiteral("DEMO"));
            db::TOracleQuery q(&s);
            q.SQL = sql;
            q.Execute();
            // The program reads through another session, which sees the change only after a
            // commit.
            s.Commit();
        } catch (const db::EOracleError &e) {
            if (!mayFail)
                ADD_FAILURE() << sql.toStdString() << ": " << e.Message().toStdString();
        }
    }

    // The bytes are written unchanged, so a test decides its own line ends. A second call with the
    // same name replaces the former content.
    static QString commandFile(const QByteArray &text, const QString &name = QStringLiteral("run.txt"))
    {
        const QString file = path(name);
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return file;
    }

    // Logs on as TLVR to DEMO through the login dialog.
    static void connectAsTlvr(TfmMain &fm)
    {
        // The dialog gets the window's own session, so the logon made here is the one the batch
        // run uses. Calling the click handler directly avoids a modal wait.
        TfmConnect dlg(&fm);
        dlg.doaOracle = fm.osOracle;
        dlg.show();
        dlg.edUser->setText(QStringLiteral("TLVR"));
        dlg.edPassword->setText(QStringLiteral("TLVR"));
        dlg.cbDatabases->setCurrentIndex(dlg.cbDatabases->findText(QStringLiteral("DEMO")));
        dlg.btConnectClick();
    }

    // A main window started with the command file, logged on as TLVR.
    static std::unique_ptr<TfmMain> started(const QByteArray &lines)
    {
        // The "@" makes the program treat the word as a command file. The loader is replaced after
        // construction, so that IMPORT starts the shell script.
        auto fm = std::make_unique<TfmMain>(QStringList{QLatin1Char('@') + commandFile(lines)});
        fm->currLoader = loader;
        fm->declRunParam = true;
        connectAsTlvr(*fm);
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value and do not compile
        // in a function that returns one.
        EXPECT_TRUE(fm->osOracle->Connected()) << messages.join('|').toStdString();
        // Drops what start and logon reported, so a test sees only the boxes of its own run.
        messages.clear();
        return fm;
    }

    // One entry for each loader start, its arguments joined by blanks. No log file means that the
    // loader was never started.
    static QStringList loaderCalls()
    {
        QFile f(path("loader.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // A member of each test's fixture object, unlike the static fields below, so its connection
    // ends with the test.
    QTimer watchdog;
    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    static inline QStringList messages;
    static inline QString loader;
};

} // namespace

// An active tiCloseForm is the sign that the program is about to close; the tests read it instead
// of waiting for the window to go.
TEST_F(Batch, LoaderExitCodeDecidesWhetherTheProgramCloses)
{
    struct Case {
        const char *lines;
        bool closes;
        const char *message;   // the one box shown, if any
    } cases[] = {
        {"IMPORT 0\r\n", true, nullptr},
        {"IMPORT 3\r\n", false, "NAPAČEN LOAD UKAZ: %1 3"},
        // the last IMPORT counts
        {"IMPORT 3\r\nIMPORT 0\r\n", true, "NAPAČEN LOAD UKAZ: %1 3"},
        // an empty command file ran nothing
        {"", false, nullptr},
    };
    for (const Case &c : cases) {
        messages.clear();
        auto fm = started(c.lines);
        TBatchCommands().IzvediCeloSkripto(*fm, {});
        EXPECT_EQ(fm->tiCloseForm->isActive(), c.closes) << c.lines;
        // The "%1" in the expected text takes the loader's path; a null message expects no box.
        EXPECT_EQ(messages, c.message ? QStringList{QString::fromUtf8(c.message).arg(loader)} : QStringList())
            << c.lines;
        // Stopped so that a pending close cannot fire while the next case runs.
        fm->tiCloseForm->stop();
    }
    // The log gathers all four cases: 0, then 3, then 3 and 0, and nothing for the empty file.
    EXPECT_EQ(loaderCalls(), QStringList({"0", "3", "3", "0"}));
}

TEST_F(Batch, ParametersKeepTheirCaseForTheLoader)
{
    auto fm = started("import 0 Dump/Exp.DMP\r\n");
    TBatchCommands().IzvediCeloSkripto(*fm, {});
    EXPECT_EQ(loaderCalls(), QStringList({"0"}));   // the loader gets p1 only
    // The quotes turn number and path into one parameter, so both reach the loader, with the
    // path's case kept.
    auto fm2 = started("import \"0 Dump/Exp.DMP\"\r\n");
    TBatchCommands().IzvediCeloSkripto(*fm2, {});
    // The log still holds the "0" of the first run.
    EXPECT_EQ(loaderCalls(), QStringList({"0", "0 Dump/Exp.DMP"}));
    // The script exits with its first argument, so a pending close means it received 0 and the
    // path as separate arguments.
    EXPECT_TRUE(fm2->tiCloseForm->isActive());
}

// Unlike a loader that runs and returns an error code, one that cannot be started stops the whole
// run.
TEST_F(Batch, LoaderThatCannotStartEndsTheRunAndKeepsTheProgramOpen)
{
    auto fm = started("IMPORT 0\r\nOWNER AFTER\r\n");
    fm->currLoader = path("no-such-loader");
    // Taken before the run, because the OWNER line would replace it if it were reached.
    const QString owner = fm->currOwner;
    TBatchCommands().IzvediCeloSkripto(*fm, {});
    // ASSERT, because messages[0] below needs an entry.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Ne morem štartati procesa. \r\n\r\n" + path("no-such-loader") + " 0");
    EXPECT_EQ(fm->currOwner, owner);   // the remaining lines did not run
    EXPECT_FALSE(fm->tiCloseForm->isActive());
}

// "TLV0510," must fail although the stored XTLV0510 contains that text, and TLV0600 must fail
// because its row has status E and not X. "A,XTLV0510,B," passes on a single matching item.
TEST_F(Batch, LastVersionCheckComparesWholeListItems)
{
    exec("VESK_UTIL", "insert into VESK_EXS (SCRIPT_NAME, SCRIPT_COUNTER, SCRIPT_STAT) values ('XTLV0510', 1, 'X')");
    exec("VESK_UTIL", "insert into VESK_EXS (SCRIPT_NAME, SCRIPT_COUNTER, SCRIPT_STAT) values ('TLV0600', 1, 'E')");
    // The check is called directly, so the window needs only a logon and an empty command file.
    auto fm = started("");
    struct Case {
        const char *list;
        bool passes;
    } cases[] = {
        {"TLV0510,", false}, {"XTLV0510,", true}, {"A,XTLV0510,B,", true}, {"TLV0600,", false}, {",", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TBatchCommands::preveriZadnjoVerzijo(*fm, QString::fromLatin1(c.list)), c.passes) << c.list;
}

// TLV0509 is stored with status X, so the first check passes and OWNER KEPT runs. Neither name of
// the second list is stored, so the run skips OWNER SKIPPED.
TEST_F(Batch, FailedLastVersionCheckWritesTheErrorFileSkipsTheRestAndStillCloses)
{
    exec("VESK_UTIL", "insert into VESK_EXS (SCRIPT_NAME, SCRIPT_COUNTER, SCRIPT_STAT) values ('TLV0509', 1, 'X')");
    auto fm = started("IMPORT 1\r\nLASTVERSIONCHECK TLV0509\r\nOWNER KEPT\r\nLASTVERSIONCHECK TLV0510,TLV0511\r\n"
                      "OWNER SKIPPED\r\n");
    TBatchCommands().IzvediCeloSkripto(*fm, {});
    EXPECT_EQ(fm->currOwner, "KEPT");
    QFile err(TBatchCommands::errorFileName());
    ASSERT_TRUE(err.open(QIODevice::ReadOnly)) << err.fileName().toStdString();
    // The file holds the failed line's list as it stood there, with a line end.
    EXPECT_EQ(err.readAll(), "TLV0510,TLV0511\r\n");
    EXPECT_TRUE(err.fileName().startsWith(path("drives/c/prenos/")));
    // the failed IMPORT before it no longer keeps the program open
    EXPECT_TRUE(fm->tiCloseForm->isActive());
}

// SISTEM and ERRORS have handlers here, while COMPARE and REFRESH have none and are passed over
// without a box. OWNER END shows that the run reached its last line.
TEST_F(Batch, ToolKeywordsRunThroughTheirHandlersOrAreSkipped)
{
    QList<BatchCommand> seen;
    // The handler keeps a reference to the local `seen`, so it must be withdrawn before the test
    // returns.
    registerBatchKeyword("SISTEM", [&](TfmMain &m, const BatchCommand &c, BatchRunState &run) {
        EXPECT_EQ(&m, fmMain);
        EXPECT_FALSE(run.hosting);
        seen << c;
    });
    registerBatchKeyword("VERSION", [&](TfmMain &, const BatchCommand &c, BatchRunState &run) {
        seen << c;
        run.linesRan = false;   // a failed check keeps the program open
    });
    registerBatchKeyword("ERRORS", [&](TfmMain &, const BatchCommand &c, BatchRunState &) { seen << c; });
    auto fm = started("SISTEM c:\\Rep\\X.txt\r\nCOMPARE A B\r\nERRORS AUDIT\r\nREFRESH r.sql\r\nOWNER END\r\n");
    TBatchCommands().IzvediCeloSkripto(*fm, {});
    // ASSERT guards the indexed reads below.
    ASSERT_EQ(seen.size(), 2);
    // A handler gets both forms of a parameter: upper-cased for comparing, as written for file
    // names. Line numbers start at 1.
    EXPECT_EQ(seen[0].p1, "C:\\REP\\X.TXT");
    EXPECT_EQ(seen[0].p1AsWritten, "c:\\Rep\\X.txt");
    EXPECT_EQ(seen[0].lineNo, 1);
    EXPECT_EQ(seen[1].keyword, "ERRORS");
    EXPECT_EQ(seen[1].p1, "TLVR");   // "AUDIT": the logged-on user
    EXPECT_EQ(fm->currOwner, "END");
    EXPECT_TRUE(fm->tiCloseForm->isActive());
    EXPECT_TRUE(messages.isEmpty());

    seen.clear();
    auto fm2 = started("VERSION C:\\V\\OSN TLVR\r\n");
    TBatchCommands().IzvediCeloSkripto(*fm2, {});
    EXPECT_EQ(seen.size(), 1);
    EXPECT_FALSE(fm2->tiCloseForm->isActive());
    // Registering an empty function withdraws the keyword, so no later test calls a lambda whose
    // captured list is gone.
    registerBatchKeyword("SISTEM", {});
    registerBatchKeyword("VERSION", {});
    registerBatchKeyword("ERRORS", {});
}

TEST_F(Batch, ConnectFromTheThirdLineLogsOnAgain)
{
    auto fm = started("OWNER A\r\nCONNECT SCOTT TIGER DEMO\r\nCONNECT zentor ZENTOR DEMO\r\nOWNER B\r\n");
    TBatchCommands().IzvediCeloSkripto(*fm, {});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(fm->connUser, "ZENTOR");
    EXPECT_EQ(fm->osOracle->LogonUsername.toUpper(), "ZENTOR");
    EXPECT_TRUE(fm->osOracle->Connected());
    EXPECT_EQ(fm->currOwner, "B");
    EXPECT_TRUE(fm->tiCloseForm->isActive());
}

TEST_F(Batch, LargeRollbackSegmentOfTheRunGoesOfflineAtItsEnd)
{
    // A stub with two parameters stands in when no such procedure is registered; only the number
    // of calls matters here.
    if (!db::local::isRegistered("activateLARGERB")) {
        db::local::registerProcedure("activateLARGERB", 2, 2, [](db::local::Session &, db::local::Args &) {});
    }
    db::local::testing::countExecutions("activateLARGERB");
    auto fm = started("LARGERB ON BIGRB\r\nOWNER X\r\n");
    TBatchCommands().IzvediCeloSkripto(*fm, {});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(fm->currLargeRBName, "BIGRB");
    EXPECT_EQ(db::local::testing::executions("activateLARGERB"), 2);   // online, then offline
    EXPECT_EQ(fm->currLargeRB, "N");

    // A switch that failed leaves nothing to take offline.
    db::local::testing::clear();
    // clear() has dropped the first run's count, so counting has to be switched on again.
    db::local::testing::countExecutions("activateLARGERB");
    auto fm2 = started("LARGERB\r\n");
    // Armed just before the run, so the failure hits the call that switches the segment online.
    db::local::testing::failNext("activateLARGERB", 1534, "rollback segment does not exist");
    TBatchCommands().IzvediCeloSkripto(*fm2, {});
    EXPECT_EQ(messages, QStringList({"ERROR ON PUTING LARGERB ONLINE"}));
    // The failed call is counted as well; a second one would mean that the run had tried to take
    // the segment offline.
    EXPECT_EQ(db::local::testing::executions("activateLARGERB"), 1);
    EXPECT_NE(fm2->currLargeRB, "D");
    // Leaves no counter or armed failure for the next test.
    db::local::testing::clear();
}

namespace {
// Reads through its own VESK_UTIL session, so it sees what the run has committed. "?" stands for a
// missing row, which keeps it apart from an empty status.
QString status(int userIndex, QString *date = nullptr)
{
    db::TOracleSession s;
    wbtest::logOn(s, "VESK_UTIL", "VESK_UTIL", "DEMO");
    db::TOracleQuery q(&s);
    q.SQL = "select LASTSCRIPTSTATUS, to_char(LASTSCRIPTDATE,'DD.MM.YYYY') from VESK_INSTALATIONS where USERINDEX=:i";
    q.DeclareVariable("i", db::otInteger);
    q.SetVariable("i", userIndex);
    q.Execute();
    if (date)
        *date = q.Eof() ? QString() : q.FieldAsString(1);
    return q.Eof() ? QStringLiteral("?") : q.FieldAsString(0);
}
} // namespace

TEST_F(Batch, HostedRunsOneInstallationAfterTheOtherAndRecordTheirStatus)
{
    // Installation 2 is inserted first, so the order 1, 2 expected below cannot come from the
    // order of insertion. Index 1 belongs to ZOZU7 and index 2 to ZOZU8, by i + 6.
    for (int i : {2, 1})
        exec("VESK_UTIL", QStringLiteral("insert into VESK_INSTALATIONS (USERINDEX, USERNAME, INSTANCE, USER_TLVR, "
                                         "PASS_TLVR, USER_ZENTOR, PASS_ZENTOR) values (%1, 'ZOZU%2', 'DEMO', "
                                         "'ZOZU%2', 'ZOZU%2PW', 'DEZA%2', 'DEZA%2PW')")
                              .arg(i)
                              .arg(i + 6));
    // Installation 1 has stored the script already.
    exec("VESK_UTIL", "insert into VESK_EXS (SCRIPT_NAME, SCRIPT_COUNTER, SCRIPT_STAT, SCRIPT_OWNER) "
                      "values ('S1', 1, 'X', 'ZOZU7')");
    QStringList scriptRuns, grants;
    // Setting pExecuteScriptNapaka for installation 2 plays a failed script; its recorded status
    // must then be E.
    registerBatchKeyword("SCRIPT", [&](TfmMain &m, const BatchCommand &c, BatchRunState &run) {
        EXPECT_TRUE(run.hosting);
        scriptRuns << QString::number(run.installation) + ':' + m.connUser + ':' + c.p1;
        if (run.installation == 2)
            m.pExecuteScriptNapaka = true;
    });
    registerBatchKeyword("GRANT", [&](TfmMain &, const BatchCommand &c, BatchRunState &) { grants << c.p1 + ' ' + c.p2; });
    // Fails the test if the hosted run ever hands this keyword on, though a handler exists.
    registerBatchKeyword("COMPARE", [&](TfmMain &, const BatchCommand &, BatchRunState &) {
        ADD_FAILURE() << "COMPARE is not run for an installation";
    });

    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    {
        auto fm = std::make_unique<TfmMain>(QStringList{QLatin1Char('@') + commandFile(
            "SCRIPT S1 c:\\dir\r\nGRANT TLVR ZDR\r\nCOMPARE A B\r\nOWNER TLVR \r\n", "MU_run.txt")});
        fm->privilegedExtra = "ZOZU7,ZOZU8";
        connectAsTlvr(*fm);
        ASSERT_TRUE(fm->osOracle->Connected());
        messages.clear();

        TBatchCommands().IzvediVecUserjev(*fm, {});
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        // S1 runs for installation 2 only, because a row owned by ZOZU7 already marks it as
        // stored.
        EXPECT_EQ(scriptRuns, QStringList({"2:ZOZU8:S1"}));
        // One GRANT line runs once for each installation, with TLVR and ZDR replaced by that
        // installation's own names.
        EXPECT_EQ(grants, QStringList({"ZOZU7 GOZU7", "ZOZU8 GOZU8"}));
        QString date1, date2;
        // Installation 1 gets X although its script was skipped: what is already stored counts as
        // done.
        EXPECT_EQ(status(1, &date1), "X");
        EXPECT_EQ(status(2, &date2), "E");
        EXPECT_EQ(date1, today);
        EXPECT_EQ(date2, today);
        // before-the-loop logon values are back; the session stays with the last installation
        EXPECT_EQ(fm->connUser, "TLVR");
        EXPECT_EQ(fm->connPassword, "TLVR");
        EXPECT_EQ(fm->connServer, "DEMO");
        EXPECT_EQ(fm->osOracle->LogonUsername.toUpper(), "ZOZU8");
        // The OWNER line's TLVR was replaced as well, and the value of the last installation
        // remains.
        EXPECT_EQ(fm->currOwner, "ZOZU8");
        EXPECT_FALSE(fm->tiCloseForm->isActive());
    }

    // A missing command file runs no installation.
    exec("VESK_UTIL", "update VESK_INSTALATIONS set LASTSCRIPTSTATUS=null");
    scriptRuns.clear();
    {
        auto fm = std::make_unique<TfmMain>(QStringList{QStringLiteral("@MU_none.txt")});
        // Points at a name in the test folder that was never created, so the run must find no
        // command file.
        fm->runParamType = QLatin1Char('@') + path("MU_none.txt");
        connectAsTlvr(*fm);
        messages.clear();
        TBatchCommands().IzvediVecUserjev(*fm, {});
        EXPECT_EQ(messages, QStringList({"File not found: " + path("MU_none.txt")}));
        EXPECT_TRUE(scriptRuns.isEmpty());
        // Empty and not "?": the rows exist and their status is still null, so no installation was
        // touched.
        EXPECT_EQ(status(1), "");
        EXPECT_EQ(status(2), "");
    }
    // The handlers refer to this test's lists and must not outlive it.
    registerBatchKeyword("SCRIPT", {});
    registerBatchKeyword("GRANT", {});
    registerBatchKeyword("COMPARE", {});
}

// CLOSE is not a mode and reaches no statement; "disable" does, in lower case too. Two lines
// therefore give one execution.
TEST_F(Batch, RestrictedSessionTakesOnlyItsTwoModes)
{
    db::local::testing::countExecutions("RESTRICTED SESSION");
    auto fm = started("RESTRICTEDLOGIN CLOSE\r\nRESTRICTEDLOGIN disable\r\n");
    TBatchCommands().IzvediCeloSkripto(*fm, {});
    EXPECT_EQ(db::local::testing::executions("RESTRICTED SESSION"), 1);
    db::local::testing::clear();
}

TEST_F(Batch, EachAliasOfTheInstanceFileRunsAfterAConfirmedLogin)
{
    // While this file exists, the run repeats the command file for each alias in it; two lines
    // mean two rounds, even for the same database.
    const QString instanceFile = path("home/instance.txt");
    QFile f(instanceFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("DEMO\r\nDEMO\r\n");
    f.close();
    // The loader fails its first call only.
    const QString once = path("once.sh");
    QFile s(once);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    // The first call leaves a marker file beside the script and exits with 1; later calls find the
    // marker and exit with 0.
    s.write("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/loader.log\"\n"
            "[ -f \"$0.done\" ] && exit 0\ntouch \"$0.done\"\nexit 1\n");
    s.close();
    s.setPermissions(s.permissions() | QFileDevice::ExeOwner);

    auto fm = started("IMPORT x\r\n");
    fm->currLoader = once;
    // Stands for the user who confirms each prefilled login.
    int confirmed = 0;
    QTimer user;
    // Fires inside the login dialog's modal loop, checks the prefilled user and database, and
    // presses the button as a user would.
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto *dlg = qobject_cast<TfmConnect *>(QApplication::activeModalWidget())) {
            EXPECT_EQ(dlg->edUser->text(), "TLVR");
            EXPECT_EQ(dlg->cbDatabases->currentText(), "DEMO");
            ++confirmed;
            dlg->btConnect->click();
        }
    });
    user.start(50);
    TBatchCommands().IzvediCeloSkripto(*fm, {});
    user.stop();
    // Removed at once, because later tests would otherwise ask for a login for each alias too.
    QFile::remove(instanceFile);
    EXPECT_EQ(confirmed, 2);
    EXPECT_EQ(loaderCalls(), QStringList({"x", "x"}));
    // One box only: the second round's loader call succeeds.
    EXPECT_EQ(messages, QStringList({"NAPAČEN LOAD UKAZ: " + once + " x"}));
    // The first alias's failed IMPORT keeps the program open, though the last one passed.
    EXPECT_FALSE(fm->tiCloseForm->isActive());
}

TEST_F(Batch, ConnectToTheAuditHostWithoutItsSetUpEndsTheProgram)
{
    auto fm = started("OWNER A\r\nOWNER B\r\nCONNECT TLVR TLVR VESKAUDT\r\nOWNER C\r\n");
    TBatchCommands().IzvediCeloSkripto(*fm, {});
    EXPECT_TRUE(fm->terminating());
    EXPECT_EQ(fm->currOwner, "B");
    EXPECT_NE(fm->connServer, "VESKAUDT");
    EXPECT_FALSE(fm->tiCloseForm->isActive());
}
