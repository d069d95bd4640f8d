// The script tool windows and their batch keywords against a demo database.
#include "devtoolsDb.h"

#include "common/IDialogs.h"
#include "common/paths.h"
#include "common/profile.h"
#include "db/local/testhooks.h"
#include "devtools/scripts/fmCheckVersion.h"
#include "devtools/scripts/fmErrors.h"
#include "devtools/scripts/fmGrantAll.h"
#include "devtools/scripts/fmScript.h"
#include "devtools/scripts/fmtableUtil.h"
#include "devtools/scripts/scriptTools.h"
#include "shell/CThemedDBGrid.h"
#include "shell/batchTools.h"
#include "shell/fmMain.h"
#include "workbench/tests/testApp.h"
#include "devtools/worksheet/tests/everyHandler.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::devtools::testing;

namespace {

// Application, directory and demo database are shared by all tests of the suite, while each test
// gets a new main form logged on as TLVR. Tests call the click handlers directly, then compare the
// recorded message boxes, the window's fields and the statuses a second session reads. Because the
// database outlives a test, each test uses script and table names of its own, and invalid or
// versioned procedures are dropped at the end.
class Windows : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        // The directory comes first, since the application, the scripts and the database are all
        // set up inside it; TearDownTestSuite deletes it last for the same reason.
        dir = new QTemporaryDir;
        QDir().mkpath(dir->filePath(QStringLiteral("scripts")));
        app = wbtest::startApplication(*dir, "devtools_window_tests");
        makeDemo(dir->filePath(QStringLiteral("dbroot/DEMO")));
        // Message boxes are answered with Yes and their texts gathered in messages, so no test
        // blocks on a box and each can check what was said.
        wbtest::answerMessageBoxes(messages, mbYes, mrYes);
        TfmErrors::pauseAfterPass = 0;
        // Without this, findBatchKeyword would have no "script" handler to return.
        registerDevtoolsBatchKeywords();
    }
    static void TearDownTestSuite()
    {
        setMsgBoxResponder({});
        delete app;
        delete dir;
    }
    void SetUp() override
    {
        // The list is static and would otherwise still hold the texts of the previous test.
        messages.clear();
        // A new main form also resets the flags the tests check, such as pExecuteScriptNapaka and
        // VersionOK.
        fm = std::make_unique<TfmMain>(QStringList());
        wbtest::logOn(*fm->osOracle, QStringLiteral("TLVR"), QString::fromLatin1(server::kTlvrPassword),
                      QStringLiteral("DEMO"));
        fm->connUser = QStringLiteral("TLVR");
        fm->connServer = QStringLiteral("DEMO");
        fm->currOwner = QStringLiteral("TLVR");
        fm->currLanguage = QStringLiteral("ANG");
        fm->nizError = QStringLiteral("Error");
        fm->p_hostAudit = QStringLiteral("N");
        // The chooser is replaced by one that returns no file name, as if the user had cancelled,
        // so a missing script cannot open a dialog that waits.
        TfmScript::chooseFile = [](QWidget *, const QString &) { return QString(); };
    }
    void TearDown() override
    {
        // An ASSERT that fails leaves its test early with the window still open. Such windows are
        // closed here, before the main form goes away.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != fm.get() && w->testAttribute(Qt::WA_DeleteOnClose))
                w->close();
        QApplication::processEvents();
        fm.reset();
    }

    static QString scriptFile(const QString &name, const QByteArray &text)
    {
        // The file is opened without text translation, so "\r\n" reaches the disk as written. An
        // existing file of that name is overwritten, and the destructor of f closes it on return.
        QFile f(dir->filePath(QStringLiteral("scripts/") + name + QStringLiteral(".sql")));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    }

    // The statuses another session sees: what was committed.
    QStringList statuses(const QString &name)
    {
        // A new session for each call keeps uncommitted changes of the main form's session out of
        // the result. It logs on as TLVR, so the table needs its vesk_util prefix.
        const auto other = logOn(dir->filePath(QStringLiteral("dbroot/DEMO")), QStringLiteral("TLVR"),
                                 QString::fromLatin1(server::kTlvrPassword));
        db::TOracleQuery q(other.get());
        // The order by script_counter makes position n of the list the n-th statement of the
        // script.
        q.SQL = QStringLiteral("select script_stat from vesk_util.vesk_exs where script_name=:n order by script_counter");
        q.DeclareVariable(QStringLiteral("n"), db::otString);
        q.SetVariable(QStringLiteral("n"), name);
        q.Execute();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.FieldAsString(0);
        return out;
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    static inline QStringList messages;
    std::unique_ptr<TfmMain> fm;
};

// A command line as the interpreter parses it: parameters upper-cased, as written kept.
BatchCommand command(const QString &keyword, const QString &p1 = {}, const QString &p2 = {}, const QString &p3 = {})
{
    BatchCommand c;
    c.keyword = keyword;
    // Both forms are filled because they differ for paths: a directory in p2 is upper-cased and
    // may not exist under that name where file names are case-sensitive, while p2AsWritten still
    // names it.
    c.p1 = p1.toUpper();
    c.p2 = p2.toUpper();
    c.p3 = p3.toUpper();
    c.p1AsWritten = p1;
    c.p2AsWritten = p2;
    c.p3AsWritten = p3;
    c.lineNo = 1;
    return c;
}

// Three statements of which the second fails, as its table does not exist. Tests replace "w_" with
// a prefix of their own in a copy, for example "wb_" for wb_emp and wb_missing, so that they do
// not meet each other's tables. A run that breaks on the error leaves X E N, one that goes on
// leaves X E X.
const QByteArray kFailing =
    "create table w_emp (id number)\r\n/\r\n"
    "insert into w_missing values (1)\r\n/\r\n"
    "insert into w_emp values (2)\r\n/\r\n";

} // namespace

TEST_F(Windows, PutIntoTableAndRunWithBreakOnError)
{
    auto *w = new TfmScript;
    w->show();
    w->edDir->setText(dir->filePath("scripts"));
    w->edSkripta->setText("WIN_BREAK");
    // The file name is in lower case while the edit field holds WIN_BREAK, so opening it must not
    // depend on case.
    scriptFile("win_break", QByteArray(kFailing).replace("w_", "wb_"));
    w->btOpenFileClick();
    EXPECT_TRUE(w->btScriptPut->isEnabled());
    // With currentScript empty, the name shown in laVerzija afterwards has to come from the window
    // itself.
    fm->currentScript.clear();
    w->btScriptPutClick();
    EXPECT_EQ(w->pcExec->currentWidget(), w->tabExec);
    EXPECT_EQ(w->quSkripte.size(), 3);
    EXPECT_EQ(w->laVerzija->text(), "WIN_BREAK");
    // The entry is built from server, user and script name, enclosed in "#".
    EXPECT_EQ(ProfileFile(appDir() + "/ZOVAROD.INI").readString("PL/SQL", "VER_LAST"), "#DEMO/TLVR/WIN_BREAK#");

    // cbStopOnError is not touched here, so this also checks that a new window breaks on errors by
    // default.
    w->spExecAllScriptClick();
    // A break sets both the window's own flag and the one on the main form; the next test shows a
    // run where only the latter is set.
    EXPECT_TRUE(w->p_napaka);
    EXPECT_TRUE(fm->pExecuteScriptNapaka);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), "Error:\r\n\r\ninsert into wb_missing values (1)");
    EXPECT_EQ(statuses("WIN_BREAK"), QStringList({"X", "E", "N"}));

    // The same name again is refused.
    messages.clear();
    // The three rows stored above are still there, so the put stops with their count and adds
    // nothing.
    w->btScriptPutClick();
    EXPECT_EQ(messages, QStringList({"SCRIPT IS NOT EMPTY :3 RECORDS"}));
    w->close();
}

TEST_F(Windows, RunWithoutBreakReportsTheFailure)
{
    auto *w = new TfmScript;
    w->show();
    w->edSkripta->setText("WIN_GOON");
    // The text goes straight into the editor, so no file is involved and currentScript has to be
    // set by hand.
    w->meVse->setPlainText(QString::fromLatin1(QByteArray(kFailing).replace("w_", "wg_")));
    fm->currentScript = "WIN_GOON";
    w->btScriptPutClick();
    w->cbStopOnError->setChecked(false);
    // Cleared just before the run, so that a true value afterwards can only come from it.
    fm->pExecuteScriptNapaka = false;
    messages.clear();
    w->spExecAllScriptClick();
    EXPECT_EQ(messages, QStringList({"SCRIPTS EXECUTED NOK"}));
    EXPECT_TRUE(fm->pExecuteScriptNapaka);   // nothing else reports the failed statement to the batch
    EXPECT_FALSE(w->p_napaka);
    // The third insert ran although the second failed, which is the difference from X E N with the
    // break on.
    EXPECT_EQ(statuses("WIN_GOON"), QStringList({"X", "E", "X"}));

    // Status maintenance: with "E - ERRORS" the permanent delete takes the listed rows only.
    w->cbShowType->setCurrentIndex(3);
    // The list shrinks to the one E row. Deleting all of the list then leaves the two X rows, and
    // since another session sees that without a commit click, the delete commits by itself.
    w->cbShowTypeChange();
    ASSERT_EQ(w->quSkripte.size(), 1);
    w->spDeleteAllClick();
    EXPECT_EQ(statuses("WIN_GOON"), QStringList({"X", "X"}));

    // The Delete key without a chosen script deletes nothing.
    messages.clear();
    // Index -1 with typed text means that no entry is chosen even though the field is not empty.
    w->cbAllScripts->setCurrentIndex(-1);
    w->cbAllScripts->setEditText("NOTHING");
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The key event is sent to the chooser directly, so the test does not depend on which widget
    // has the focus.
    QApplication::sendEvent(w->cbAllScripts, &del);
    EXPECT_EQ(messages, QStringList({"NI IZBRANEGA"}));
    EXPECT_EQ(statuses("WIN_GOON").size(), 2);
    w->close();
}

TEST_F(Windows, StatusTogglesAndResetsAreCommittedWhenThePartSaysSo)
{
    auto *w = new TfmScript;
    w->show();
    w->edSkripta->setText("WIN_TOGGLE");
    w->meVse->setPlainText("select 1 from dual\n/\nselect 2 from dual\n/\n");
    fm->currentScript = "WIN_TOGGLE";
    w->btScriptPutClick();
    ASSERT_EQ(w->quSkripte.size(), 2);

    // A double click marks the row deleted, a second one makes it "N" again; each is committed.
    const QModelIndex first = w->skripteModel->index(0, 0);
    // The row is made current first, as a real click would do, because emitting the signal alone
    // does not move the selection.
    w->dbgSkripte->setCurrentIndex(first);
    emit w->dbgSkripte->doubleClicked(first);
    EXPECT_EQ(statuses("WIN_TOGGLE"), QStringList({"D", "N"}));
    EXPECT_TRUE(w->btCommit->isEnabled());
    emit w->dbgSkripte->doubleClicked(first);
    EXPECT_EQ(statuses("WIN_TOGGLE"), QStringList({"N", "N"}));

    // The reset to "N" takes the chooser's text in capitals and waits for the next commit.
    w->spExecOneClick();
    // Only the current row is run, so the second statement stays N.
    EXPECT_EQ(statuses("WIN_TOGGLE"), QStringList({"X", "N"}));
    w->cbAllScripts->setEditText("win_toggle");
    w->sbNeizvedenoClick();
    // The second session still reads X after the reset; the N becomes visible to it only with
    // btCommitClick.
    EXPECT_EQ(statuses("WIN_TOGGLE"), QStringList({"X", "N"}));
    w->btCommitClick();
    EXPECT_EQ(statuses("WIN_TOGGLE"), QStringList({"N", "N"}));
    w->close();
}

TEST_F(Windows, ExecuteAllRunsTheListedScriptAndCountsErrorsAsItGoes)
{
    auto *w = new TfmScript;
    w->show();
    // Both scripts are stored in turn, so the list ends up showing WIN_OTHER, the last one put in.
    for (const char *name : {"WIN_LISTED", "WIN_OTHER"}) {
        w->edSkripta->setText(name);
        w->meVse->setPlainText(QString::fromLatin1(QByteArray(kFailing).replace("w_", QByteArray(name).toLower() + "_")));
        fm->currentScript = name;
        w->btScriptPutClick();
    }
    // The chooser names another script than the list shows: the listed one runs.
    w->cbAllScripts->setEditText("WIN_LISTED");
    w->cbStopOnError->setChecked(true);
    QString errorsAtBreak;
    // The label is read while the error box is open, in the middle of the run. A count written
    // only at the end would not yet show "1" here.
    setMsgBoxResponder([&](const MsgBoxRequest &r) {
        messages << r.text;
        errorsAtBreak = w->laErrors->text();
        return int(mrYes);
    });
    w->spExecAllScriptClick();
    // The responder above refers to local variables of this test, so it must be replaced before
    // they go out of scope.
    wbtest::answerMessageBoxes(messages, mbYes, mrYes);
    EXPECT_EQ(errorsAtBreak, "1");
    // The value is 3 although the run stopped at the second statement.
    EXPECT_EQ(w->laStevec->text(), "3");
    EXPECT_EQ(statuses("WIN_OTHER"), QStringList({"X", "E", "N"}));
    EXPECT_EQ(statuses("WIN_LISTED"), QStringList({"N", "N", "N"}));
    w->close();
}

TEST_F(Windows, SloveneTextsAndStatusFilterOfAllStatuses)
{
    // The language is set before the window is created, since the texts are compared right after
    // it is shown.
    fm->currLanguage = "SLO";
    auto *w = new TfmScript;
    w->show();
    EXPECT_EQ(w->windowTitle(), "IZVAJANJE SKRIPT  (TLVR@DEMO)");
    const std::pair<QLabel *, const char *> labels[] = {
        {w->laFltErr, "Flt/Napaka"},    {w->laSkriptName, "Skripta:"},           {w->Label12, "Filter za ime skripte:"},
        {w->Label5, " Tip:"},           {w->LabelType, " Tip:"},                 {w->laError, "Napaka"},
        {w->Label1, "Številka skripte:"}, {w->laSkripta, "Aktivna skripta:"}, {w->laCurrent, "Trenutna"},
    };
    for (const auto &[label, text] : labels)
        EXPECT_EQ(label->text(), QString::fromUtf8(text)) << label->objectName().toStdString();
    EXPECT_EQ(w->sbNeizvedeno->toolTip(), "Postavi status neizvedeno na vseh izbranih skriptah");
    EXPECT_EQ(w->spDelete->toolTip(), "Postavi status brisan na trenutni skripti");
    EXPECT_EQ(w->spDeleteAll->toolTip(), "Postavi status brisan na vse izbranih skriptah");
    EXPECT_EQ(w->cbStat->currentText(), "VSI");

    w->edSkripta->setText("WIN_SLO");
    w->meVse->setPlainText("select 1 from dual\n/\nselect 2 from dual\n/\n");
    fm->currentScript = "WIN_SLO";
    w->btScriptPutClick();

    // "VSI" is every status: the chooser, the list and "Show Script" find the script.
    w->cbAllScripts->setEditText("WIN_SL");
    w->spFltScriptClick();
    EXPECT_EQ(w->cbAllScripts->currentText(), "WIN_SLO");
    EXPECT_EQ(w->quSkripte.size(), 2);
    w->edStatScript->setText("WIN_SLO");
    w->btStatRefreshClick();
    w->sgStat->setCurrentCell(0, 0);
    // Emptied by hand, so that two rows afterwards prove that the button loaded them and that they
    // are not left from the filter above.
    w->quSkripte.clear();
    w->btShowScriptClick();
    EXPECT_EQ(w->quSkripte.size(), 2);
    w->close();
}

TEST_F(Windows, FailedInsertKeepsNothingAndRunsNothing)
{
    // Earlier tests may have left a value here, so the check is that it does not change, not that
    // it is empty.
    const QString before = ProfileFile(appDir() + "/ZOVAROD.INI").readString("PL/SQL", "VER_LAST");
    auto *w = new TfmScript;
    w->show();
    w->edSkripta->setText("WIN_HALF");
    // The first statement would create WH_T if it were run, which makes any execution visible in
    // the catalogue.
    w->meVse->setPlainText("create table wh_t (id number)\n/\nselect 2 from dual\n/\nselect 3 from dual\n/\n");
    fm->currentScript = "WIN_HALF";
    // One insert is let through and the next fails with error 1401, hence "Number:2" in the
    // message. The row already inserted must be gone as well.
    db::local::testing::failAfter("insert into vesk_util.vesk_exs", 1, 1401, "inserted value too large for column");
    w->btScriptPutClick();
    // The hook is removed at once so that it cannot disturb the statements that follow.
    db::local::testing::clear();
    EXPECT_TRUE(w->p_napaka);
    EXPECT_TRUE(messages.last().startsWith("ERROR ON ADDING SCRIPT   Number:2")) << messages.last().toStdString();
    EXPECT_EQ(statuses("WIN_HALF"), QStringList());
    EXPECT_NE(w->pcExec->currentWidget(), w->tabExec);
    EXPECT_EQ(ProfileFile(appDir() + "/ZOVAROD.INI").readString("PL/SQL", "VER_LAST"), before);
    db::TOracleQuery q(fm->osOracle);
    // Unquoted names are stored in capitals, so wh_t has to be looked up as WH_T.
    q.SQL = "select count(*) from user_tables where table_name='WH_T'";
    q.Execute();
    EXPECT_EQ(q.FieldAsInteger(0), 0);
    w->close();

    // Unattended: the job fails and its window stays open for the user.
    scriptFile("BATCH_HALF", "select 1 from dual\r\n/\r\nselect 2 from dual\r\n/\r\n");
    BatchRunState st;
    st.linesRan = true;
    bool openAfterJob = false;
    // batchScript does not return while the failed job's window is open, so a timer has to look at
    // the window and close it from within that call.
    auto *t = new QTimer(app);
    QObject::connect(t, &QTimer::timeout, t, [&] {
        if (fmScript && fmScript->jobDone) {
            // Pending events are handled first, to give a window that would close itself the
            // chance to do so. That is why fmScript is tested again on the next line.
            QApplication::processEvents();
            openAfterJob = fmScript && fmScript->isVisible() && !fmScript->tiClose->isActive();
            fmScript->close();
            // The timer belongs to the application and would otherwise keep firing in later tests
            // and close their windows.
            t->deleteLater();
        }
    });
    t->start(20);
    db::local::testing::failAfter("insert into vesk_util.vesk_exs", 1, 1401, "inserted value too large for column");
    batchScript(*fm, command("SCRIPT", "BATCH_HALF", dir->filePath("scripts"), ""), st);
    db::local::testing::clear();
    EXPECT_TRUE(openAfterJob);
    EXPECT_TRUE(st.failed);
    EXPECT_TRUE(fm->pExecuteScriptNapaka);
    EXPECT_EQ(statuses("BATCH_HALF"), QStringList());
}

TEST_F(Windows, StatisticsAddRowsOfOneScriptStoredAtDifferentMoments)
{
    auto *w = new TfmScript;
    w->show();
    w->edSkripta->setText("WIN_STAT");
    w->meVse->setPlainText("select 1 from dual\n/\nselect 2 from dual\n/\nselect 3 from dual\n/\n");
    fm->currentScript = "WIN_STAT";
    w->btScriptPutClick();
    db::TOracleQuery q(fm->osOracle);
    // One row is moved back by a day. Grouping by date as well as name would then give two lines
    // with 1 and 2 rows in place of one line with 3.
    q.SQL = "update vesk_util.vesk_exs set script_date = script_date - 1 where script_name='WIN_STAT' and script_counter=1";
    q.Execute();
    fm->osOracle->Commit();
    w->edStatScript->setText("WIN_STAT");
    w->btStatRefreshClick();
    ASSERT_EQ(w->sgStat->rowCount(), 1);
    EXPECT_EQ(w->sgStat->item(0, 0)->text(), "WIN_STAT");
    EXPECT_EQ(w->sgStat->item(0, 4)->text(), "3");

    w->cbE->setChecked(true);
    w->btStatRefreshClick();
    // No statement failed, so with the error filter nothing may be listed. A missing cell and an
    // empty one both count as no entry.
    EXPECT_FALSE(w->sgStat->item(0, 0) && !w->sgStat->item(0, 0)->text().isEmpty());
    w->close();
}

TEST_F(Windows, UnattendedScriptFromTheBatchKeyword)
{
    scriptFile("BATCH_OK", "create table bt_ok (id number)\r\n/\r\ninsert into bt_ok values (1)\r\n/\r\n");
    const BatchKeywordHandler *h = findBatchKeyword("script");
    // The keyword is registered for lookup in lower case here, while the command itself carries
    // "SCRIPT".
    ASSERT_TRUE(h);
    BatchRunState st;
    st.linesRan = true;
    (*h)(*fm, command("SCRIPT", "BATCH_OK", dir->filePath("scripts"), ""), st);
    EXPECT_FALSE(st.failed);
    EXPECT_FALSE(fm->pExecuteScriptNapaka);
    // A successful script leaves this flag alone; the keywords that want the program to stay open
    // set it to false.
    EXPECT_TRUE(st.linesRan);
    EXPECT_EQ(statuses("BATCH_OK"), QStringList({"X", "X"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(fmScript, nullptr);   // closed itself

    // Stored already: nothing runs, the window closes.
    db::local::testing::countExecutions("bt_ok");
    (*h)(*fm, command("SCRIPT", "BATCH_OK", dir->filePath("scripts"), ""), st);
    // The script's statements name bt_ok, so a count of 0 shows that none of them was run a second
    // time.
    EXPECT_EQ(db::local::testing::executions("bt_ok"), 0);
    db::local::testing::clear();
}

TEST_F(Windows, UnattendedScriptThatBreaksStaysOpenAndFails)
{
    scriptFile("BATCH_BAD", QByteArray(kFailing).replace("w_", "bb_"));
    BatchRunState st;
    st.linesRan = true;
    auto *t = new QTimer(app);
    int seen = 0;
    QObject::connect(t, &QTimer::timeout, t, [&] {
        // The window exists only after the job has begun, so fmScript is tested before jobDone.
        if (fmScript && fmScript->jobDone) {
            ++seen;
            fmScript->close();
            t->deleteLater();
        }
    });
    t->start(20);
    batchScript(*fm, command("SCRIPT", "BATCH_BAD", dir->filePath("scripts"), ""), st);
    // The window was still there once the job was done, and the timer found it exactly once before
    // closing it.
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(st.failed);
    EXPECT_TRUE(fm->pExecuteScriptNapaka);
    EXPECT_EQ(statuses("BATCH_BAD"), QStringList({"X", "E", "N"}));

    // A script file that is not there is a failure too, not an empty success.
    fm->pExecuteScriptNapaka = false;
    // A new state is needed, as st.failed is already true from the first script and would hide a
    // missing failure.
    BatchRunState st2;
    auto *t2 = new QTimer(app);
    QObject::connect(t2, &QTimer::timeout, t2, [&] {
        if (fmScript && fmScript->jobDone) {
            fmScript->close();
            t2->deleteLater();
        }
    });
    t2->start(20);
    batchScript(*fm, command("SCRIPT", "NO_SUCH_FILE", dir->filePath("scripts"), ""), st2);
    EXPECT_TRUE(st2.failed);
    EXPECT_EQ(statuses("NO_SUCH_FILE"), QStringList());
}

TEST_F(Windows, ErrorsKeywordRecompilesAndKeepsTheProgramOpenWhenInvalidObjectsRemain)
{
    BatchRunState st;
    st.linesRan = true;
    // Nothing is invalid at this point, so the window has to close itself and linesRan stays true.
    // This relies on other tests dropping their broken procedures.
    batchErrors(*fm, command("ERRORS", "", "", ""), st);
    EXPECT_TRUE(st.linesRan);
    EXPECT_TRUE(!fmErrors || !fmErrors->isVisible());
    QApplication::processEvents();

    db::TOracleQuery q(fm->osOracle);
    // The closing "end;" is missing. Execute throws, but the procedure is stored as invalid, which
    // is the state the keyword has to deal with.
    q.SQL = "create or replace procedure win_bad is begin null;";
    EXPECT_THROW(q.Execute(), db::EOracleError);
    db::local::testing::countExecutions("COMPILE");
    batchErrors(*fm, command("ERRORS", "AUDIT", "", ""), st);
    EXPECT_FALSE(st.linesRan);
    ASSERT_TRUE(fmErrors);
    EXPECT_TRUE(fmErrors->isVisible());
    EXPECT_EQ(fmErrors->edOwner->text(), "TLVR");
    ASSERT_EQ(fmErrors->quInvalid.size(), 1);
    EXPECT_EQ(fmErrors->quInvalid[0].name, "WIN_BAD");
    // WIN_BAD is the only invalid object, and three COMPILE statements are issued for it before
    // the window is left open.
    EXPECT_EQ(db::local::testing::executions("COMPILE"), 3);
    db::local::testing::clear();
    // The database is shared, so an invalid object left here would change the result of other
    // tests.
    q.SQL = "drop procedure win_bad";
    q.Execute();
}

TEST_F(Windows, VersionKeywordRenamesAPassedFile)
{
    db::TOracleQuery q(fm->osOracle);
    // The version is read from the comment inside the procedure's source, so the check below finds
    // V02.01 installed.
    q.SQL = "create or replace procedure win_ver is\n  -- VESK_VERSION 'V02.01'\nbegin null; end;";
    q.Execute();
    const QString base = dir->filePath("OSN");
    {
        auto *w = new TfmCheckVersion;
        // Owner and file are set before FormActivate and the click, which writes the version file
        // for what is installed now.
        w->pUser = "TLVR";
        w->pFile = base + ".VER";
        w->show();
        w->FormActivate();
        w->btCrVerFileClick();
        EXPECT_TRUE(messages.contains("File is Prepared"));
        w->close();
    }
    ASSERT_TRUE(QFile::exists(base + ".VER"));
    {
        QFile old(dir->filePath("osn.cop"));   // an older copy whose name differs in case
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    BatchRunState st;
    st.linesRan = true;
    // The command gives the name without its extension. As the file was just made from the same
    // database, the check passes and OSN.VER becomes OSN.COP, replacing the older copy.
    batchVersion(*fm, command("VERSION", base, "TLVR", ""), st);
    EXPECT_TRUE(fm->VersionOK);
    EXPECT_TRUE(st.linesRan);
    EXPECT_FALSE(QFile::exists(base + ".VER"));
    EXPECT_TRUE(QFile::exists(base + ".COP"));
    EXPECT_FALSE(QFile::exists(dir->filePath("osn.cop")));

    // A file expecting another version keeps the window and the program open.
    QFile f(base + "2.VER");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The fields, separated by "#", are type, name, version and time. V02.02 is expected while
    // V02.01 is installed, so this check must fail.
    f.write("PROCEDURE#WIN_VER#V02.02#2000-01-01:00:00:00#\r\n");
    f.close();
    auto *t = new QTimer(app);
    QStringList grid;
    QObject::connect(t, &QTimer::timeout, t, [&] {
        // The window is created inside batchVersion and the test has no pointer to it, so it is
        // searched for among the top-level widgets.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *cv = qobject_cast<TfmCheckVersion *>(w); cv && cv->sgRes->isVisible()) {
                // The cells are copied before the window closes, since they are gone by the time
                // batchVersion returns.
                for (int c = 0; c < 4; ++c)
                    grid << cv->sgRes->item(0, c)->text();
                cv->close();
                t->deleteLater();
            }
    });
    t->start(20);
    batchVersion(*fm, command("VERSION", base + "2", "TLVR", "PROCEDURE"), st);
    EXPECT_FALSE(fm->VersionOK);
    EXPECT_FALSE(st.linesRan);
    EXPECT_EQ(grid, QStringList({"PROCEDURE", "WIN_VER", "V02.02", "V02.01"}));
    // A file that did not pass keeps its name, so it can be checked again.
    EXPECT_TRUE(QFile::exists(base + "2.VER"));
    q.SQL = "drop procedure win_ver";
    q.Execute();
}

TEST_F(Windows, VersionCheckCellsAndMissingFields)
{
    db::TOracleQuery q(fm->osOracle);
    q.SQL = "create or replace procedure win_vx is\n  -- VESK_VERSION 'V01.00'\nbegin null; end;";
    q.Execute();
    const QString file = dir->filePath("VX.VER");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file names only a procedure that is not installed, while WIN_VX is installed and not
        // in the file. One check therefore covers a gap on either side.
        f.write("PROCEDURE#WIN_VX_GONE#V01.00#x#\r\n");
    }
    struct Case {
        const char *language, *fileOnly, *installedOnly;
    } const cases[] = {
        {"SLO", "not EXIST", "ne OBSTAJA"},
        {"DEU", "not EXIST", "not EXIST"},   // another language: the cells are not left empty
    };
    for (const Case &c : cases) {
        fm->currLanguage = c.language;
        auto *w = new TfmCheckVersion;
        w->pUser = "TLVR";
        w->pFile = file;
        w->pObjects = "PROCEDURE";
        w->show();
        w->FormActivate();
        w->btStartClick();
        QStringList fileOnly, installedOnly;
        // Rows are found by name, since the position of each object in the grid is not assumed.
        // Column 2 holds the file's version and column 3 the installed one.
        for (int r = 0; r < w->sgRes->rowCount(); ++r) {
            if (w->sgRes->item(r, 1)->text() == "WIN_VX_GONE")
                fileOnly << w->sgRes->item(r, 3)->text();
            if (w->sgRes->item(r, 1)->text() == "WIN_VX")
                installedOnly << w->sgRes->item(r, 2)->text();
        }
        // Comparing whole lists also catches an object that is missing from the grid or listed
        // twice.
        EXPECT_EQ(fileOnly, QStringList({c.fileOnly})) << c.language;
        EXPECT_EQ(installedOnly, QStringList({c.installedOnly})) << c.language;
        w->close();
    }

    // An empty owner or file is named, not listed as an empty result.
    fm->currLanguage = "ANG";
    auto *w = new TfmCheckVersion;
    w->show();
    w->FormActivate();
    w->edOwner->clear();
    w->edVerFile->clear();
    messages.clear();
    // Owner and file are both empty here and only the owner is reported; once it is filled in, the
    // next click reports the file.
    w->brShowVersionClick();
    w->edOwner->setText("TLVR");
    w->btStartClick();
    EXPECT_EQ(messages, QStringList({"No Owner is given.", "No Version File is given."}));
    EXPECT_FALSE(w->sgRes->isVisible());
    w->close();
    q.SQL = "drop procedure win_vx";
    q.Execute();
}

TEST_F(Windows, GrantKeywordGrantsAndClosesWhenClean)
{
    db::TOracleQuery q(fm->osOracle);
    q.SQL = "create table wgr_t (id number)";
    q.Execute();
    BatchRunState st;
    // No timer is running yet, so this call returns only if the window closes by itself after a
    // clean run.
    batchGrant(*fm, command("GRANT", "TLVR", "ZENTOR", ""), st);
    // Names are compared in capitals, as the catalogue stores them. One row means that SELECT on
    // the new table was granted once.
    q.SQL = "select count(*) from all_tab_privs where grantee='ZENTOR' and table_name='WGR_T' and privilege='SELECT'";
    q.Execute();
    EXPECT_EQ(q.FieldAsInteger(0), 1);
    q.Close();

    // A grantee that does not exist: the list of failures stays on screen.
    auto *t = new QTimer(app);
    QString shown;
    QObject::connect(t, &QTimer::timeout, t, [&] {
        // The window is made inside batchGrant, so it is looked up here. It is closed only once
        // laAction says ERRORS, when the text in meError can be read.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *g = qobject_cast<TfmGrantAll *>(w); g && g->laAction->text() == "ERRORS") {
                shown = g->meError->toPlainText();
                g->close();
                t->deleteLater();
            }
    });
    t->start(20);
    batchGrant(*fm, command("GRANT", "TLVR", "NOBODY", ""), st);
    EXPECT_TRUE(shown.contains("WGR_T")) << "[" << shown.toStdString() << "]";
}

TEST_F(Windows, TableUtilityCountsAndRefusesABadMinimum)
{
    db::TOracleQuery q(fm->osOracle);
    q.SQL = "create table tu_full (id number)";
    q.Execute();
    q.SQL = "insert into tu_full values (1)";
    q.Execute();
    q.SQL = "create table tu_empty (id number)";
    q.Execute();
    fm->osOracle->Commit();
    // This window lives on the stack and is neither shown nor closed; the handlers work without
    // that.
    TfmtableUtil w;
    w.edTable->setText("TU_");
    // The minimum of one row leaves out tu_empty, which matches the name filter but has a count of
    // 0.
    w.edRecc->setText("1");
    w.btRefreshClick();
    EXPECT_EQ(w.meReccounts->toPlainText(), "TU_FULL\t\t\t         1");
    // A table's name is a name, never a part of the statement that counts it.
    q.SQL = "create table \"TU_Q WHERE 1=0 UNION SELECT 99 FROM DUAL\" (id number)";
    q.Execute();
    q.SQL = "insert into \"TU_Q WHERE 1=0 UNION SELECT 99 FROM DUAL\" values (1)";
    q.Execute();
    fm->osOracle->Commit();
    w.edTable->setText("TU_Q");
    w.btRefreshClick();
    EXPECT_EQ(w.meReccounts->toPlainText(), "TU_Q WHERE 1=0 UNION SELECT 99 FROM DUAL\t\t\t         1");
    w.edTable->setText("TU_");
    // Text that is not a number is refused with a message and not taken as 0.
    w.edRecc->setText("abc");
    w.btRefreshClick();
    EXPECT_EQ(messages.last(), "Number is incorrect");
}

TEST_F(Windows, ObjectStatusViewsAndDrop)
{
    db::TOracleQuery q(fm->osOracle);
    q.SQL = "create or replace procedure wos_good is begin null; end;";
    q.Execute();
    // Without "end;" the procedure is stored but invalid, so the views have one good and one bad
    // object to tell apart.
    q.SQL = "create or replace procedure wos_bad is begin null;";
    EXPECT_THROW(q.Execute(), db::EOracleError);
    auto *w = new TfmErrors;
    w->show();
    EXPECT_EQ(w->windowTitle(), "INVALID OBJECTS");
    EXPECT_TRUE(w->tbCompile->isEnabled());

    w->tbSPClick();
    EXPECT_EQ(w->windowTitle(), "OBJECTS STATE");
    EXPECT_FALSE(w->tbCompile->isEnabled());
    // The filter is typed in lower case and still finds both names, which are listed in
    // alphabetical order.
    w->edSearch->setText("wos_");
    w->rbObject->setChecked(true);
    w->btRefreshClick();
    ASSERT_EQ(w->quInvalid.size(), 2);
    EXPECT_EQ(w->quInvalid[0].name, "WOS_BAD");
    EXPECT_EQ(w->quInvalid[1].name, "WOS_GOOD");
    // Only WOS_BAD is left once the list is limited to invalid objects.
    w->cbInvalid->setChecked(true);
    w->btRefreshClick();
    ASSERT_EQ(w->quInvalid.size(), 1);

    w->tbErrorsClick();
    EXPECT_EQ(w->windowTitle(), "ERRORS");
    bool listed = false;
    // The view is searched for the name and its size is not checked, so errors of other objects in
    // the shared database do no harm.
    for (const auto &e : w->quErrors)
        listed |= e.name == "WOS_BAD";
    EXPECT_TRUE(listed);

    w->tbSPClick();
    w->edSearch->setText("WOS_BAD");
    w->btRefreshClick();
    ASSERT_EQ(w->quInvalid.size(), 1);
    messages.clear();
    w->btDropObjectClick();
    EXPECT_EQ(messages, QStringList({"TLVR.WOS_BAD PROCEDURE  DROPED"}));
    // The object is still the current one in the window but no longer exists, so the second drop
    // has to end in a message and not in an exception.
    w->btDropObjectClick();
    EXPECT_EQ(messages.last(), "ERROR ON DROPPING TLVR.WOS_BAD PROCEDURE");
    w->close();
    q.SQL = "drop procedure wos_good";
    q.Execute();
}

TEST_F(Windows, EveryHandlerEndsOnItsOwnWhenTheSessionIsLost)
{
    // The counter covers the whole process, so it is noted now and compared at the end.
    const int escaped = vesk::wbtest::escapedToLastGuard();
    messages.clear();
    setMsgBoxResponder([](const MsgBoxRequest &r) {
        messages << r.text;
        // No: nothing is run that a question guards; the rest just closes the box.
        return hasButton(r.buttons, mbNo) ? int(mrNo) : hasButton(r.buttons, mbCancel) ? int(mrCancel) : int(mrOk);
    });
    auto *script = new TfmScript;
    auto *errors = new TfmErrors;
    auto *grants = new TfmGrantAll;
    auto *version = new TfmCheckVersion;
    auto *util = new TfmtableUtil;
    // QPointer turns null when its window is destroyed, so a handler that deletes its own window
    // is noticed by the ASSERT and not followed by a use of freed memory.
    const QList<QPointer<QWidget>> windows{script, errors, grants, version, util};
    for (const QPointer<QWidget> &w : windows)
        w->show();
    QApplication::processEvents();
    // The session is ended only after all windows are open, so each one was built with a working
    // connection and loses it in use.
    fm->osOracle->LogOff();
    // These buttons leave the window, so pressing them would end the round before the other
    // handlers had their turn.
    const QStringList skip{"tbExit", "btExit", "Exit"};
    for (const QPointer<QWidget> &w : windows) {
        ASSERT_TRUE(w);
        const QStringList pressed = devtools::handlertest::pressEveryHandler(w, skip);
        EXPECT_FALSE(pressed.isEmpty()) << w->objectName().toStdString();
    }
    EXPECT_EQ(vesk::wbtest::escapedToLastGuard(), escaped) << "no error reached the last guard";
    // Handlers that need the session must tell the user of the error; silence would mean that it
    // was swallowed.
    EXPECT_FALSE(messages.isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "no wait cursor left behind";
    wbtest::answerMessageBoxes(messages, mbYes, mrYes);
    // A window that is already gone gives a null pointer, for which delete does nothing.
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
}
