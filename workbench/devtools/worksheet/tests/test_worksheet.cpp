// The worksheet offscreen against a local database made by the test.
#include "devtools/worksheet/fmGetPict.h"
#include "devtools/worksheet/fmWorkSheet.h"
#include "devtools/worksheet/worksheetHistory.h"
#include "devtools/worksheet/worksheetModel.h"

#include "common/IDialogs.h"
#include "db/local/local.h"
#include "db/local/testhooks.h"
#include "db/dataset.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmConnect.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <QLabel>
#include <QTableView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QAbstractItemDelegate>
#include <QAction>
#include <QMenu>
#include <QScopeGuard>
#include <QStyleOptionViewItem>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>

using namespace vesk;
using namespace vesk::devtools;
using namespace vesk::wbtest;

namespace {

// Drives worksheet windows against a local database WSDB that is created once for the suite and
// holds a table t_emp with 250 rows. SetUp gives each test a fresh main window logged on as TLVR;
// the test opens a worksheet over it, uses its buttons, keys or handlers, and checks the widgets,
// the recorded message boxes and the stored rows. A statement runs asynchronously, so results may
// be read only after runFinished has arrived. The tables outlive a single test: whatever a test
// commits it must also undo, or the counts and names expected elsewhere no longer hold.
class WorkSheet : public ::testing::Test {
public:
    // The order matters: the application and the database files both live in the temporary
    // directory, and the database must exist before anything can log on to it.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        app = wbtest::startApplication(*dir, "devtools_worksheet_tests");
        server::createDemoDatabase(dir->filePath(QStringLiteral("dbroot/WSDB")));
        db::TOracleSession t;
        logOn(t, QStringLiteral("TLVR"), QStringLiteral("TLVR"), QStringLiteral("WSDB"));
        // DESCRIBE is later expected to give one row for each of these three columns, with "N" as
        // the nullable flag of id.
        exec(t, QStringLiteral("create table t_emp (id number(6) not null, name varchar2(20), note long)"));
        // 250 rows are more than the grid fetches at first, which is what lets the lazy reading be
        // tested. Several tests also count on exactly this number.
        for (int i = 1; i <= 250; ++i)
            exec(t, QStringLiteral("insert into t_emp values(%1, 'name %1', null)").arg(i));
        // The session is local to this function and the tests work through others, which see
        // committed rows only.
        t.Commit();
        // From here on a message box is answered No and its text is added to messages, so no box
        // can stop the run waiting for a click.
        answerMessageBoxes(messages, mbNo, mrNo);
    }
    // The application goes before the directory, because deleting the QTemporaryDir removes the
    // files the application was started with.
    static void TearDownTestSuite()
    {
        setMsgBoxResponder({});
        delete app;
        delete dir;
    }

    void SetUp() override
    {
        // The list is static and shared by the suite, so without this a test would see the boxes
        // of the one before.
        messages.clear();
        db::local::testing::clear();
        fm = std::make_unique<TfmMain>(QStringList());
        // Set before the log on, as the worksheet runs its statements on a worker while the GUI
        // thread keeps using the same session.
        fm->osOracle->ThreadSafe = true;
        logOn(*fm->osOracle, QStringLiteral("TLVR"), QStringLiteral("TLVR"), QStringLiteral("WSDB"));
        // The log on goes straight to the session and past the login dialog, so the user and
        // server names that the main window keeps are filled in by hand. The window captions are
        // expected to read TLVR@WSDB.
        fm->connUser = QStringLiteral("TLVR");
        fm->connServer = QStringLiteral("WSDB");
        fm->ORACLEVersion = QStringLiteral("19");
        // This text becomes the first line of the output pane after a successful statement, as in
        // "Done\nhello\nworld".
        fm->nizDone = QStringLiteral("Done");
    }
    void TearDown() override
    {
        // A worksheet that already closed itself has left the QPointer null, and deleting null
        // does nothing.
        delete ws.data();  // before the main window and its session
        fm.reset();
        db::local::testing::clear();
    }

    // The main window is the Qt parent and so owns the worksheet. ws follows the worksheet opened
    // last; when a test opens a second one, the first is left to its own close or to its parent.
    TfmWorkSheet *open()
    {
        auto *w = new TfmWorkSheet(*fm, fm.get());
        w->setObjectName(QStringLiteral("WorkSheet_1"));
        w->WorkStevec = ++fm->workSheetStevec;
        w->show();
        ws = w;
        return w;
    }

    // Types the text, presses Execute and waits for the hand-back.
    static bool run(TfmWorkSheet *w, const QString &text)
    {
        w->setEditorText(text);
        // The spy has to exist before the click, or a signal sent early would be missed and the
        // wait would run into its timeout.
        QSignalSpy done(w, &TfmWorkSheet::runFinished);
        w->spExe->click();
        // The click starts the run synchronously, while the end is delivered through the event
        // loop. A window that is not running at this point therefore started nothing, and waiting
        // ten seconds would be pointless.
        if (!w->running())
            return false;
        return done.wait(10000);
    }

    std::unique_ptr<TfmMain> fm;
    // Turns null when the window is destroyed, which is how the close test sees that it is gone.
    QPointer<TfmWorkSheet> ws;
    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    // Static because the responder is installed once for the suite and writes here across all the
    // fixture objects.
    static inline QStringList messages;
};

} // namespace

// The text starts with blanks and a comment line. The run has to get past them to the query, while
// the ring must keep the text unchanged, blanks included.
TEST_F(WorkSheet, QueryFillsTheGridAndEntersTheRing)
{
    TfmWorkSheet *w = open();
    ASSERT_TRUE(run(w, "  \n-- all of them\nselect id, name from t_emp order by id"));
    EXPECT_EQ(w->pcResp->currentWidget(), w->TabRespGrid);
    EXPECT_FALSE(w->spExe->isChecked());
    EXPECT_FALSE(w->lError);
    // The rows are read as the grid asks for them, not all at once.
    EXPECT_GE(w->dsDynWork->rowCount(), 1);
    // Fewer than 250 rows after the run proves that the model left the rest to canFetchMore and
    // fetchMore, which the loop below then calls until nothing remains.
    EXPECT_LT(w->dsDynWork->rowCount(), 250);
    EXPECT_EQ(w->dsDynWork->data(w->dsDynWork->index(0, 1), Qt::DisplayRole).toString(), "name 1");
    while (w->dsDynWork->canFetchMore({}))
        w->dsDynWork->fetchMore({});
    EXPECT_EQ(w->dsDynWork->rowCount(), 250);
    // Ring slots count from 1, so after a single run the pointer and the only filled slot are both
    // 1.
    EXPECT_EQ(w->ring.iSQLUkazi, 1);
    EXPECT_EQ(w->ring.at(1), "  \n-- all of them\nselect id, name from t_emp order by id");
    EXPECT_FALSE(w->laTime->text().isEmpty());
    // A title click shows that column of the current row under the grid, a second one hides it.
    w->dbgSelect->setCurrentIndex(w->dsDynWork->index(0, 0));
    // The argument is the column index, here name. While the memo is open it follows the current
    // row: moving to row 4 shows "name 5", as the ids are sorted and start at 1.
    w->dbgSelectTitleClick(1);
    EXPECT_TRUE(w->dbmMemo->isVisible());
    EXPECT_EQ(w->dbmMemo->toPlainText(), "name 1");
    w->dbgSelect->setCurrentIndex(w->dsDynWork->index(4, 0));
    EXPECT_EQ(w->dbmMemo->toPlainText(), "name 5");
    w->dbgSelectTitleClick(1);
    EXPECT_FALSE(w->dbmMemo->isVisible());
}

// With nothing left after the comments the click must not start a run, and the checkable button
// has to come back up by itself, since no runFinished will follow to release it.
TEST_F(WorkSheet, OnlyCommentsRunNothing)
{
    TfmWorkSheet *w = open();
    w->setEditorText("-- nothing\n-- here");
    w->spExe->click();
    EXPECT_FALSE(w->running());
    EXPECT_FALSE(w->spExe->isChecked());
}

// Covers both spellings: the short one with a closing semicolon and the long one with an owner
// before the table, in mixed case. Either way the answer arrives in the grid like a query result.
TEST_F(WorkSheet, DescribeListsTheColumns)
{
    TfmWorkSheet *w = open();
    for (const char *text : {"desc t_emp;", "DESCRIBE tlvr.t_emp"}) {
        ASSERT_TRUE(run(w, text)) << text;
        ASSERT_EQ(w->pcResp->currentWidget(), w->TabRespGrid) << w->meRespError->toPlainText().toStdString();
        ASSERT_EQ(w->dsDynWork->rowCount(), 3) << text;
        // Value takes the row first and then the column. So (1, 1) is the type of the second table
        // column, name, and (0, 4) is the nullable flag of id, which is "N" because of its not
        // null.
        EXPECT_EQ(w->quDynWork->Value(0, 0).toString(), "ID");
        EXPECT_EQ(w->quDynWork->Value(1, 1).toString(), "VARCHAR2");
        EXPECT_EQ(w->quDynWork->Value(0, 4).toString(), "N");
    }
}

// The statement is preceded by an empty line and a comment, so the position of the error must be
// mapped to the right line of a text that does not begin with the statement itself.
TEST_F(WorkSheet, FailingStatementMarksTheEditorLine)
{
    TfmWorkSheet *w = open();
    ASSERT_TRUE(run(w, "\n-- which\nselect id\nfrom t_emp\nwhere colona = 1"));
    EXPECT_EQ(w->pcResp->currentWidget(), w->TabRespError);
    EXPECT_TRUE(w->lError);
    const QStringList pane = w->meRespError->toPlainText().split('\n');
    const qsizetype at = pane.indexOf("where colona = 1");
    ASSERT_GE(at, 0) << pane.join('|').toStdString();
    // The marker line repeats the place and length of the bad name: "where " takes six characters,
    // hence six blanks, and colona has six letters, hence six asterisks.
    EXPECT_EQ(pane.value(at + 1), "      ******");
    EXPECT_TRUE(w->meRespError->toPlainText().contains("ORA-00904"));
    // The failing statement is kept in the ring all the same.
    EXPECT_EQ(w->ring.iSQLUkazi, 1);
}

// Holds a statement inside the database, checks what the window allows meanwhile, then ends it
// with the same button that started it and shows that the session can still be used.
TEST_F(WorkSheet, BreakEndsABlockingStatement)
{
    TfmWorkSheet *w = open();
    // Armed before the run starts. The hook is given a piece of text, and the update below carries
    // that text in its literal.
    db::local::testing::blockNext("t_emp_wait");
    w->setEditorText("update t_emp set name = 't_emp_wait' where id = 1");
    QSignalSpy done(w, &TfmWorkSheet::runFinished);
    QElapsedTimer whole, sinceStart;
    // Two clocks bracket the window's own, which starts somewhere within the click. This one
    // starts before the click and gives the upper bound; sinceStart starts after it and gives the
    // lower one.
    whole.start();
    w->spExe->click();
    sinceStart.start();  // the window's clock started within the click
    ASSERT_TRUE(w->running());
    // Waits up to five seconds for the worker to reach the block. qWait keeps the event loop
    // turning, so the window stays alive in the meantime.
    for (int i = 0; i < 500 && db::local::testing::blockedNow() == 0; ++i)
        QTest::qWait(10);
    ASSERT_EQ(db::local::testing::blockedNow(), 1);
    // A second start request while it runs starts nothing; what needs the session waits.
    QTest::keyClick(w->meWork, Qt::Key_F9);
    EXPECT_TRUE(w->running());
    EXPECT_FALSE(w->spExplain->isEnabled());
    EXPECT_FALSE(w->mmConnect->isEnabled());
    // Lets at least 300 ms pass, so that the time shown has a real value to be compared with.
    while (sinceStart.elapsed() < 300)
        QTest::qWait(20);
    // Read before the Break click, while atMost is read right after it; the time shown must lie
    // between the two, ends included.
    const qint64 atLeast = sinceStart.elapsed();
    w->spExe->click();  // Break
    const qint64 atMost = whole.elapsed();
    // "Time:" shows how long it ran, in seconds and three-digit milliseconds.
    const QStringList shown = w->laTime->text().split(':');
    // For example "0:312" splits into 0 and 312 and gives 0 * 1000 + 312 = 312 ms. The size check
    // on the second part catches lost leading zeros: 45 ms has to be written as 045.
    ASSERT_EQ(shown.size(), 2) << w->laTime->text().toStdString();
    EXPECT_EQ(shown[1].size(), 3) << w->laTime->text().toStdString();
    const qint64 ms = shown[0].toLongLong() * 1000 + shown[1].toLongLong();
    EXPECT_GE(ms, atLeast) << w->laTime->text().toStdString();
    EXPECT_LE(ms, atMost) << w->laTime->text().toStdString();
    // Break only asks the statement to end. The window counts as running until the worker's result
    // has come back through the event loop.
    ASSERT_TRUE(done.wait(5000));
    EXPECT_FALSE(w->running());
    EXPECT_FALSE(w->spExe->isChecked());
    EXPECT_EQ(w->pcResp->currentWidget(), w->TabRespError);
    // ORA-01013 is Oracle's code for an operation cancelled by the user, so the break is reported
    // like any other failed statement, in the error pane.
    EXPECT_TRUE(w->meRespError->toPlainText().contains("ORA-01013")) << w->meRespError->toPlainText().toStdString();
    EXPECT_TRUE(w->spExplain->isEnabled());
    EXPECT_TRUE(w->mmConnect->isEnabled());
    // Ready again.
    ASSERT_TRUE(run(w, "select count(*) from t_emp"));
    // The session survives the break, and a count over the same table works at once.
    EXPECT_EQ(w->quDynWork->Value(0, 0).toInt(), 250);
}

// A PL/SQL block returns no rows, so the answer goes to the text pane: the done text first, then
// the lines the block wrote through dbms_output, in their order.
TEST_F(WorkSheet, BlockWithServerOutput)
{
    TfmWorkSheet *w = open();
    ASSERT_TRUE(run(w, "begin\n  dbms_output.put_line('hello');\n  dbms_output.put_line('world');\nend;"));
    EXPECT_EQ(w->pcResp->currentWidget(), w->TabRespSQL) << w->meRespError->toPlainText().toStdString();
    EXPECT_EQ(w->meRespSQL->toPlainText(), "Done\nhello\nworld");
}

// Setting name to itself leaves the data as it was but still counts as a change, so it opens a
// transaction without disturbing other tests.
TEST_F(WorkSheet, DmlCountsRowsAndOpensTheTransaction)
{
    TfmWorkSheet *w = open();
    w->mmEchoON->setChecked(true);
    ASSERT_TRUE(run(w, "update t_emp set name = name where id <= 3"));
    // With echo on, the statement stands after ">" between the done text and the count, followed
    // by an empty line. Ids 1 to 3 match, hence 3 rows.
    EXPECT_EQ(w->meRespSQL->toPlainText(), "Done\n>update t_emp set name = name where id <= 3\n\n3 rows processed");
    EXPECT_TRUE(w->btCommit->isEnabled());
    // The database name is compared without regard to case: the window works on WSDB and accepts
    // "wsdb", while another name gives false even though a transaction is open.
    EXPECT_TRUE(w->jeVTransakciji("wsdb"));
    EXPECT_FALSE(w->jeVTransakciji("OTHER"));
    EXPECT_TRUE(fm->SessionInTransaction());
    w->btRollbackClick();
    EXPECT_FALSE(w->btCommit->isEnabled());
    // The main window's view and the session's own state are checked separately, since both must
    // agree that the transaction has ended.
    EXPECT_FALSE(fm->SessionInTransaction());
    EXPECT_FALSE(fm->osOracle->InTransaction());
}

// Creating a procedure with a faulty body leaves its errors to be looked up afterwards. The
// worksheet must fetch them and treat the run as failed.
TEST_F(WorkSheet, CompileErrorsOfTheRecompiledProcedure)
{
    TfmWorkSheet *w = open();
    ASSERT_TRUE(run(w, "create or replace procedure p_bad is\nbegin\n  dbms_output.put_line('x';\nend;"));
    EXPECT_EQ(w->pcResp->currentWidget(), w->TabRespError) << w->meRespSQL->toPlainText().toStdString();
    EXPECT_TRUE(w->lError);
    const QStringList pane = w->meRespError->toPlainText().split('\n');
    ASSERT_GE(pane.size(), 2) << pane.join('|').toStdString();
    // The errors come as pairs of lines: a position with a slash in it, then the message. The
    // closing parenthesis is missing after 'x', so the compiler stumbles over the semicolon.
    EXPECT_TRUE(pane[0].contains('/')) << pane[0].toStdString();
    EXPECT_TRUE(pane[1].startsWith("PLS-00103: Encountered the symbol \";\" when expecting one of the following:"))
        << pane[1].toStdString();
    // Mended, it lists nothing.
    ASSERT_TRUE(run(w, "create or replace procedure p_bad is\nbegin\n  null;\nend;"));
    EXPECT_EQ(w->pcResp->currentWidget(), w->TabRespSQL) << w->meRespError->toPlainText().toStdString();
    EXPECT_FALSE(w->meRespSQL->toPlainText().contains("SELECT ANY DICTIONARY privileg is missing"));
}

// Two runs leave the ring on its second entry. Ctrl+P steps back to the first and Ctrl+N forward
// to the second again, each time replacing the editor text.
TEST_F(WorkSheet, RingBrowsingWithKeys)
{
    TfmWorkSheet *w = open();
    ASSERT_TRUE(run(w, "select 1 from dual"));
    ASSERT_TRUE(run(w, "select 2 from dual"));
    QTest::keyClick(w->meWork, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(w->editorText(), "select 1 from dual");
    QTest::keyClick(w->meWork, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(w->editorText(), "select 2 from dual");
    // Ctrl+Enter runs and no line break enters the editor.
    QSignalSpy done(w, &TfmWorkSheet::runFinished);
    // The unchanged editor text afterwards proves that the key was consumed by the run and not
    // passed on to the editor as a line break.
    QTest::keyClick(w->meWork, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(w->editorText(), "select 2 from dual");
    EXPECT_EQ(w->pcResp->currentWidget(), w->TabRespGrid);
}

// One worksheet saves two statements to the history table and closes. The next one has to find
// them in its ring without having run anything, which shows that the ring is filled from the
// table.
TEST_F(WorkSheet, HistorySavedAndLoadedIntoTheRing)
{
    exec(*fm->osOracle, "delete from vesk_util.vesk_hist where hist_user='TLVR'");
    // History is not saved while a transaction is open, so the delete has to be committed before
    // the first save below.
    fm->osOracle->Commit();
    {
        TfmWorkSheet *w = open();
        w->setEditorText("select 'first' from dual");
        w->spSaveHistClick();
        w->setEditorText("select 'second' from dual");
        w->spSaveHistClick();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        w->mmHistoryClick();
        EXPECT_EQ(w->pcResp->currentWidget(), w->tabHist);
        ASSERT_EQ(w->dsHistory->rowCount(), 2);
        // The list runs from oldest to newest: row 0 is 'first' and row 1 is 'second'.
        EXPECT_EQ(w->quHistory->Value(1, 0).toString(), "select 'second' from dual");
        w->close();
    }
    TfmWorkSheet *w = open();
    // The first step back gives the newest saved statement and the next one the older, as if both
    // had been run in this window.
    w->spBackClick();
    EXPECT_EQ(w->editorText(), "select 'second' from dual");
    w->spBackClick();
    EXPECT_EQ(w->editorText(), "select 'first' from dual");

    // Delete the first: the second moves down to slot 1.
    w->mmHistoryClick();
    w->dbgHist->setCurrentIndex(w->dsHistory->index(0, 0));
    w->spDeleteHistClick();
    // Deleting a history row is left open in the transaction for the user to commit or roll back,
    // unlike saving, which leaves no transaction behind.
    EXPECT_TRUE(w->btCommit->isEnabled());
    w->btCommitClick();
    db::TOracleQuery q(fm->osOracle);
    // Slot 0 does not hold a statement but the number of the last slot written. After the delete
    // the expected rows are slot 0 with "1", slot 1 with 'second' and slot 2 emptied to null; the
    // rows stay, only their contents move.
    q.SQL = "select hist_zpst, hist_ukaz from vesk_util.vesk_hist where hist_user='TLVR' and hist_zpst<=2 order by 1";
    q.Execute();
    EXPECT_EQ(q.FieldAsString(1), "1");
    q.Next();
    EXPECT_EQ(q.FieldAsString(1), "select 'second' from dual");
    q.Next();
    EXPECT_TRUE(q.FieldIsNull(1));
}

// Slot 0 of the history holds the number of the last slot written. When it cannot be read as a
// number, load has to work the number out from the other slots and still come to an end.
TEST_F(WorkSheet, HistoryWithBrokenSlotZeroLoadsOnce)
{
    {
        db::TOracleSession s;
        logOn(s, "TLVR", "TLVR", "WSDB");
        exec(s, "delete from vesk_util.vesk_hist where hist_user in ('TLVR','OTHER')");
        TWorksheetHistory h(s);
        h.save("select 'a' from dual");
        h.save("select 'b' from dual");
        // 'xx' is no number, so the pointer of this user is now unreadable while slots 1 and 2 are
        // intact.
        exec(s, "update vesk_util.vesk_hist set hist_ukaz='xx' where hist_user=user and hist_zpst=0");
        s.Commit();
        int last = -1;
        const auto entries = h.load("TLVR", &last);
        // The last slot is found again from the filled ones: two statements were saved, so it is
        // 2.
        EXPECT_EQ(last, 2);
        ASSERT_EQ(entries.size(), 2u);
        // Each entry is a pair of ring slot and text, numbered so that the newest always gets 100.
        // Here 'b' gets 100 and 'a' the slot below it.
        EXPECT_EQ(entries.back(), std::make_pair(100, QString("select 'b' from dual")));
        // Another owner's broken slot 0 cannot be repaired by this user: the load still ends.
        exec(s, "insert into vesk_util.vesk_hist values(0, 'zz', 'OTHER')");
        exec(s, "insert into vesk_util.vesk_hist values(1, 'select 1 from dual', 'OTHER')");
        s.Commit();
        EXPECT_EQ(h.load("OTHER", &last).size(), 1u);
    }
}

// Runs a plan for a statement of several lines, then one that fails, and compares what the pane
// and the message box show in each case.
TEST_F(WorkSheet, ExplainPlanOfAQuery)
{
    TfmWorkSheet *w = open();
    w->setEditorText("select *\nfrom t_emp\nwhere id = 1");
    w->spExplainClick();
    EXPECT_EQ(w->pcResp->currentWidget(), w->tabExplain);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    const QStringList plan = w->meExplain->toPlainText().split('\n');
    ASSERT_GE(plan.size(), 2) << plan.join('|').toStdString();
    // Each level of the plan is indented by six more blanks: six for the statement itself, twelve
    // for the step under it. For that step only the beginning and the table name are checked, not
    // the kind of scan.
    EXPECT_EQ(plan[0], "      SELECT STATEMENT  Cost=0  ");
    EXPECT_TRUE(plan[1].startsWith("            SCAN ")) << plan[1].toStdString();
    EXPECT_TRUE(plan[1].endsWith(" T_EMP")) << plan[1].toStdString();
    EXPECT_FALSE(fm->osOracle->InTransaction());  // committed

    // A trailing ";" fails: the message says so and the pane keeps the last plan.
    const QString lastPlan = w->meExplain->toPlainText();
    w->setEditorText("select * from t_emp;");
    w->spExplainClick();
    EXPECT_EQ(w->meExplain->toPlainText(), lastPlan);
    ASSERT_EQ(messages.size(), 1);
    // The message quotes the whole statement as sent, with the EXPLAIN PLAN prefix and the user's
    // text after it, semicolon included. The database error follows further down.
    EXPECT_TRUE(messages[0].startsWith("ERROR ON:\nEXPLAIN PLAN INTO VESK_UTIL.VESK_PLAN_TABLE FOR \n select * from t_emp;"))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("ORA-00911")) << messages[0].toStdString();
}

// The query does not select rowid, so the result has no cached updates and its cells cannot be
// written. The viewer must answer with its own error text, exactly once, and return false.
TEST_F(WorkSheet, BlobViewerRefusesALoadWithoutRowid)
{
    TfmWorkSheet *w = open();
    ASSERT_TRUE(run(w, "select id, note from t_emp where id = 1"));
    auto *v = new TfmGetPict(w);
    // The third argument chooses between text and picture, here text for the LONG column. The
    // fourth tells the viewer whether the result can be edited.
    v->bind(w->dsDynWork, w->dsDynWork->index(0, 1), false, w->cachedUpdates);
    EXPECT_FALSE(v->loadFile(dir->filePath("none.txt")));
    EXPECT_EQ(messages, QStringList({v->nizErr}));
    delete v;
}

// Closing must first end the blocked statement. Otherwise the worker would go on using a session
// and a window that are about to disappear.
TEST_F(WorkSheet, CloseWhileRunningWaitsForTheWorker)
{
    TfmWorkSheet *w = open();
    db::local::testing::blockNext("t_emp_close");
    w->setEditorText("select * from t_emp where name = 't_emp_close'");
    w->spExe->click();
    ASSERT_TRUE(w->running());
    for (int i = 0; i < 500 && db::local::testing::blockedNow() == 0; ++i)
        QTest::qWait(10);
    w->close();
    // The window is destroyed through a deferred delete, which Qt does not carry out without
    // returning to an event loop, so it is forced here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ws.isNull());
    // Nothing is held in the database any more, so the close really ended the statement and did
    // not merely leave the worker behind.
    EXPECT_EQ(db::local::testing::blockedNow(), 0);
}

// Selecting rowid makes the result editable with cached updates: changes stay in the dataset until
// Commit writes them to the table, and Rollback throws them away. Covers a plain cell, a text file
// loaded into a LONG, and a dropped change.
TEST_F(WorkSheet, RowidResultIsEditedAndCommitted)
{
    TfmWorkSheet *w = open();
    ASSERT_TRUE(run(w, "select t.id, t.name, t.note, t.rowid from t_emp t where t.id <= 3 order by t.id"));
    ASSERT_TRUE(w->cachedUpdates);
    ASSERT_EQ(w->dsDynWork->rowCount(), 3);
    EXPECT_FALSE(w->btCommit->isEnabled());
    // Row 1 is the second row, id 2, and column 1 is its name.
    ASSERT_TRUE(w->dsDynWork->setData(w->dsDynWork->index(1, 1), "renamed"));
    EXPECT_TRUE(w->btCommit->isEnabled());  // editing opens the transaction buttons
    EXPECT_TRUE(w->jeVTransakciji("WSDB"));

    // A text file loaded into the LONG column of the first row through the blob viewer.
    const QString file = dir->filePath("note.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("line \x9A\x9E\xE8\r\nline two\r\n");  // "šžč" in windows-1250
    }
    auto *v = new TfmGetPict(w);
    v->bind(w->dsDynWork, w->dsDynWork->index(0, 2), false, w->quDynWork->CachedUpdates);
    EXPECT_TRUE(v->loadFile(file));
    // The bytes are decoded from the ANSI code page and CR LF becomes a single line feed. The same
    // form is later read back from the table.
    EXPECT_EQ(v->DBMemo->toPlainText(), QString::fromUtf8("line šžč\nline two\n"));
    delete v;

    w->btCommitClick();
    EXPECT_FALSE(w->btCommit->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // A second session sees committed data only, so what it reads proves that Commit both applied
    // the cached changes and ended the transaction.
    db::TOracleSession other;
    logOn(other, "TLVR", "TLVR", "WSDB");
    db::TOracleQuery q(&other);
    q.SQL = "select name, note from t_emp where id in (1, 2) order by id";
    q.Execute();
    // Sorted by id, the first row is id 1 with the loaded note and the second is id 2 with the new
    // name.
    EXPECT_EQ(q.FieldAsString(1), QString::fromUtf8("line šžč\nline two\n"));
    q.Next();
    EXPECT_EQ(q.FieldAsString(0), "renamed");

    // Rollback drops a cached change.
    ASSERT_TRUE(run(w, "select t.id, t.name, t.rowid from t_emp t where t.id = 2"));
    ASSERT_TRUE(w->dsDynWork->setData(w->dsDynWork->index(0, 1), "dropped"));
    w->btRollbackClick();
    // Executed again to read the table afresh. The first row is id 1, so one step is needed to
    // reach id 2, whose name must still be the committed one.
    q.Execute();
    q.Next();
    EXPECT_EQ(q.FieldAsString(0), "renamed");
    // Puts both rows back to what the suite set up, for example 'name 2' for id 2, because other
    // tests compare these names.
    exec(*fm->osOracle, "update t_emp set name = 'name ' || id, note = null where id in (1, 2)");
    fm->osOracle->Commit();
}

// Explain and history save both end with a commit, which would also commit the user's unfinished
// work. Each must refuse with one message and leave the transaction as it was.
TEST_F(WorkSheet, OpenTransactionBlocksExplainAndHistorySave)
{
    TfmWorkSheet *w = open();
    ASSERT_TRUE(run(w, "update t_emp set name = name where id = 1"));
    w->spExplainClick();
    w->spSaveHistClick();
    EXPECT_EQ(messages, QStringList({"FIRST CLOSE CURRENT TRANSACTION!", "FIRST CLOSE CURRENT TRANSACTION!"}));
    EXPECT_TRUE(fm->osOracle->InTransaction());
    // Releases the open update so that nothing is left pending for the following test.
    w->btRollbackClick();
}

// Keys that the worksheet handles itself: a macro key, Ctrl+D to empty the editor and Ctrl+T to
// write a ready statement.
TEST_F(WorkSheet, EditorKeys)
{
    TfmWorkSheet *w = open();
    // Makes "#" a macro key. The macro text must not show up when the key is merely tapped between
    // two letters.
    w->macroKeys.keys = "#";
    w->macroKeys.macros = {"select * from "};
    w->setEditorText("");
    QTest::keyClick(w->meWork, Qt::Key_A);
    QTest::keyClick(w->meWork, Qt::Key_NumberSign, Qt::NoModifier);  // tapped: its own character
    QTest::keyClick(w->meWork, Qt::Key_B);
    EXPECT_EQ(w->editorText(), "a#b");
    QTest::keyClick(w->meWork, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(w->editorText(), "");
    fm->currLargeRBName = "LARGERB";
    QTest::keyClick(w->meWork, Qt::Key_T, Qt::ControlModifier);
    // The segment name comes from the main window's setting, which is given a value just above.
    EXPECT_EQ(w->editorText(), "SET TRANSACTION USE ROLLBACK SEGMENT LARGERB");
}

// This worksheet never logged on by itself and works on the main window's session, so its
// Disconnect closes that one. The caption then falls back to the bare sCaption without user and
// database.
TEST_F(WorkSheet, DisconnectLeavesNothingToRun)
{
    TfmWorkSheet *w = open();
    EXPECT_TRUE(w->windowTitle().endsWith("  (TLVR@WSDB)"));
    w->mmDisconnectClick();
    EXPECT_FALSE(fm->osOracle->Connected());  // without its own session the main one goes
    EXPECT_FALSE(w->paButtons->isEnabled());
    EXPECT_EQ(w->windowTitle(), w->sCaption);
}

TEST_F(WorkSheet, OwnSessionThroughTheLoginDialog)
{
    TfmWorkSheet *w = open();
    // The dialog runs modally: fill it and press Connect from inside its loop; never wait on it.
    QTimer::singleShot(0, [] {
        if (auto *dlg = qobject_cast<TfmConnect *>(QApplication::activeModalWidget())) {
            dlg->edUser->setText("VESK_UTIL");
            dlg->edPassword->setText("VESK_UTIL");
            dlg->cbDatabases->setCurrentIndex(dlg->cbDatabases->findText("WSDB"));
            dlg->btConnectClick();
        }
    });
    // A way out if the login does not go through: whatever modal window is still open after three
    // seconds is closed, and the test fails on its checks instead of hanging.
    QTimer::singleShot(3000, [] {
        if (QWidget *m = QApplication::activeModalWidget())
            m->close();
    });
    w->mmConnectClick();
    // After a login of its own the worksheet works on tmpDataBase, which it owns, and no longer on
    // the main window's session.
    ASSERT_EQ(w->currDataBase, w->tmpDataBase.get()) << messages.join('|').toStdString();
    EXPECT_TRUE(w->tmpDataBase->ThreadSafe);
    EXPECT_EQ(w->windowTitle(), w->sCaption + "  (VESK_UTIL@WSDB)");
    ASSERT_TRUE(run(w, "select user from dual"));
    EXPECT_EQ(w->quDynWork->Value(0, 0).toString(), "VESK_UTIL");
    // The names kept by the main window must not change, since the other worksheets go on working
    // as TLVR.
    EXPECT_EQ(fm->connUser, "TLVR");

    w->mmDisconnectClick();
    // Only the session in use is closed. Compare the test above, where the worksheet had none of
    // its own and the main session was closed instead.
    EXPECT_FALSE(w->tmpDataBase->Connected());
    EXPECT_TRUE(fm->osOracle->Connected());  // the main session stays
    EXPECT_FALSE(w->paButtons->isEnabled());
    EXPECT_EQ(w->windowTitle(), w->sCaption);
}

// Tries three ways of leaving the login dialog without a new session, first while the worksheet
// uses the main session and then while it has its own. Afterwards the session, caption, buttons
// and stored password must be as before.
TEST_F(WorkSheet, ACancelledOrFailedLoginChangesNothing)
{
    TfmWorkSheet *w = open();
    // Given a known value so that a failed attempt that overwrote it would be noticed.
    fm->connPassword = QStringLiteral("TLVR");
    // Acts in the dialog from inside its modal loop; `wrongPassword` first tries a login that fails.
    const auto inDialog = [](const QString &user, const QString &wrongPassword) {
        QTimer::singleShot(0, [user, wrongPassword] {
            auto *dlg = qobject_cast<TfmConnect *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            // An empty password stands for leaving at once. Otherwise the login is tried first; it
            // fails and the dialog stays open, so Exit is still needed to end the loop.
            if (!wrongPassword.isEmpty()) {
                dlg->edUser->setText(user);
                dlg->edPassword->setText(wrongPassword);
                dlg->cbDatabases->setCurrentIndex(dlg->cbDatabases->findText("WSDB"));
                QTest::mouseClick(dlg->btConnect, Qt::LeftButton);
            }
            QTest::mouseClick(dlg->btExit, Qt::LeftButton);
        });
    };
    struct Case {
        const char *what;
        // The two failing cases differ in the user: once the one already logged on, once a
        // different one.
        const char *user, *wrongPassword;
    } const cases[] = {{"exit", "", ""}, {"failed login", "TLVR", "wrong"}, {"failed other user", "VESK_UTIL", "wrong"}};
    const QString caption = w->windowTitle();
    for (const Case &c : cases) {
        messages.clear();
        inDialog(QString::fromLatin1(c.user), QString::fromLatin1(c.wrongPassword));
        w->mmConnect->trigger();
        ASSERT_EQ(QApplication::activeModalWidget(), nullptr) << c.what;
        // The test on the first character is false for an empty string, so plain Exit expects no
        // message and a failed login exactly one.
        EXPECT_EQ(messages.size(), *c.wrongPassword ? 1 : 0) << c.what << messages.join('|').toStdString();
        // The main session serves every window still, and this one runs on it as before.
        ASSERT_TRUE(fm->osOracle->Connected()) << c.what;
        // Runs a real query besides asking Connected, to show that the session still works and not
        // just that it reports itself as open.
        db::TOracleQuery q(fm->osOracle);
        q.SQL = "select count(*) from t_emp";
        q.Execute();
        EXPECT_EQ(q.FieldAsInteger(0), 250) << c.what;
        EXPECT_EQ(w->currDataBase, fm->osOracle) << c.what;
        EXPECT_EQ(w->windowTitle(), caption) << c.what;
        EXPECT_TRUE(w->paButtons->isEnabled()) << c.what;
        EXPECT_EQ(fm->connPassword, "TLVR") << c.what;
        ASSERT_TRUE(run(w, "select user from dual")) << c.what;
        EXPECT_EQ(w->quDynWork->Value(0, 0).toString(), "TLVR") << c.what;
    }

    // With a session of its own, a failed login keeps that session too.
    QTimer::singleShot(0, [] {
        if (auto *dlg = qobject_cast<TfmConnect *>(QApplication::activeModalWidget())) {
            dlg->edUser->setText("VESK_UTIL");
            dlg->edPassword->setText("VESK_UTIL");
            dlg->cbDatabases->setCurrentIndex(dlg->cbDatabases->findText("WSDB"));
            QTest::mouseClick(dlg->btConnect, Qt::LeftButton);
        }
    });
    w->mmConnect->trigger();
    ASSERT_EQ(w->currDataBase, w->tmpDataBase.get()) << messages.join('|').toStdString();
    const QString own = w->windowTitle();
    EXPECT_EQ(own, w->sCaption + "  (VESK_UTIL@WSDB)");
    inDialog("TLVR", "wrong");
    w->mmConnect->trigger();
    EXPECT_EQ(w->currDataBase, w->tmpDataBase.get());
    EXPECT_TRUE(w->tmpDataBase->Connected());
    EXPECT_EQ(w->windowTitle(), own);
    ASSERT_TRUE(run(w, "select user from dual"));
    EXPECT_EQ(w->quDynWork->Value(0, 0).toString(), "VESK_UTIL");
    EXPECT_TRUE(fm->osOracle->Connected());
}

// Files are read and written in the Windows code page, with CR LF in the file and plain line feeds
// in the editor.
TEST_F(WorkSheet, FilesInTheAnsiCodePage)
{
    TfmWorkSheet *w = open();
    const QString file = dir->filePath("Query.SQL");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("select '\xe8' from dual\r\n-- konec\r\n");  // "č" in windows-1250
    }
    w->naloziDatoteko(file);
    EXPECT_EQ(w->editorText(), QString::fromUtf8("select 'č' from dual\n-- konec\n"));
    EXPECT_EQ(w->currentFile, file);
    // The caption shows the bare file name in lower case, while currentFile keeps the path as it
    // was given.
    EXPECT_TRUE(w->windowTitle().endsWith("  FILE:query.sql"));
    w->setEditorText(QString::fromUtf8("select 'ž'\nfrom dual"));
    w->shraniDatoteko(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 0x9E is ž in windows-1250. Each line is written with its line end, so the file closes with
    // CR LF although the editor text has none after "from dual".
    EXPECT_EQ(f.readAll(), QByteArray("select '\x9e'\r\nfrom dual\r\n"));
}

// The encoding is taken from the file when it is loaded and used again when it is saved. The new
// text holds ž, which is C5 BE in UTF-8 but the single byte 9E in windows-1250, so the bytes show
// which of the two was used.
TEST_F(WorkSheet, SaveKeepsTheEncodingOfTheOpenFile)
{
    TfmWorkSheet *w = open();
    struct Case {
        const char *why;
        // before is what lies on the disk when the file is opened, after is what the save must
        // leave there, byte for byte.
        QByteArray before, after;
    } const cases[] = {
        {"UTF-8 stays UTF-8", "select '\xC4\x8D' from dual\r\n", "select '\xC5\xBE'\r\n"},
        {"with its byte-order mark", "\xEF\xBB\xBFselect '\xC4\x8D'\r\n", "\xEF\xBB\xBFselect '\xC5\xBE'\r\n"},
        {"ANSI stays ANSI", "select '\xE8' from dual\r\n", "select '\x9E'\r\n"},
    };
    // All cases share one file name, so the encoding has to be found anew at each load and cannot
    // be carried over from the round before.
    const QString file = dir->filePath("coded.sql");
    for (const Case &c : cases) {
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        w->naloziDatoteko(file);
        w->setEditorText(QString::fromUtf8("select 'ž'"));
        // Saves to the file set by the load, without asking for a name.
        w->Save2Click();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.after) << c.why;
    }

    // The output pane of a file already set is saved as lines, also with "Unicode" on.
    fm->currUnicode = true;
    w->meRespSQL->setPlainText(QString::fromUtf8("izpis č"));
    w->activateWindow();
    w->meRespSQL->setFocus();
    QApplication::processEvents();
    // Save2Click is expected to take the pane that has the focus. The platform may not grant the
    // focus to an offscreen window, and the check is then left out, as it would save the editor
    // instead.
    if (w->meRespSQL->hasFocus()) {
        w->Save2Click();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // č is the single byte E8 here, the ANSI form, although the setting is on.
        EXPECT_EQ(f.readAll(), QByteArray("izpis \xE8\r\n"));
    }
    fm->currUnicode = false;
}

// Checks the table behind the history: one pointer row and 100 slots per user, filled in a circle,
// and the order in which load turns them into ring entries.
TEST_F(WorkSheet, HistoryTableRingOf100)
{
    db::TOracleSession &s = *fm->osOracle;
    exec(s, "delete from vesk_util.vesk_hist where hist_user='TLVR'");
    TWorksheetHistory h(s);
    // save returns the slot it wrote.
    EXPECT_EQ(h.save("select 1 from dual"), 1);
    db::TOracleQuery q(&s);
    q.SQL = "select count(*) from vesk_util.vesk_hist where hist_user='TLVR'";
    q.Execute();
    // The first save creates all the rows of the user at once: slot 0 for the pointer and slots 1
    // to 100, most of them still empty.
    EXPECT_EQ(q.FieldAsInteger(0), 101);
    for (int i = 2; i <= 100; ++i)
        h.save(QStringLiteral("select %1 from dual").arg(i));
    EXPECT_EQ(h.save("select 101 from dual"), 1);  // the 101st save overwrites slot 1
    EXPECT_EQ(h.save("x"), 2);
    s.Commit();
    int last = 0;
    // The user name is given in lower case on purpose; the rows are stored under TLVR and must
    // still be found.
    const auto ring = h.load("tlvr", &last);
    EXPECT_EQ(last, 2);
    ASSERT_EQ(ring.size(), 100u);
    std::map<int, QString> at(ring.begin(), ring.end());
    // The newest entry gets ring slot 100. Table slot 2 ("x") therefore becomes 100, slot 1
    // (statement 101) becomes 99, and slot 3, now the oldest, becomes 1. Statements 1 and 2 were
    // overwritten.
    EXPECT_EQ(at[100], "x");
    EXPECT_EQ(at[99], "select 101 from dual");
    EXPECT_EQ(at[1], "select 3 from dual");
    // Statements of five characters or less are kept but not listed.
    TfmWorkSheet *w = open();
    w->mmHistoryClick();
    // Of the 100 stored statements only "x" is too short to be listed, which leaves 99.
    EXPECT_EQ(w->dsHistory->rowCount(), 99);
    exec(s, "delete from vesk_util.vesk_hist where hist_user='TLVR'");
    s.Commit();
}

// Takes a picture from a file through the viewer into a BLOB cell and from there, by Commit, into
// the table.
TEST_F(WorkSheet, PictureLoadedIntoABlobColumn)
{
    exec(*fm->osOracle, "create table t_pic (id number, pic blob)");
    exec(*fm->osOracle, "insert into t_pic values(1, null)");
    fm->osOracle->Commit();
    const QString file = dir->filePath("dot.bmp");
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(file, "BMP"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes are kept to compare with the column at the end: the BLOB must hold the file
    // exactly as it is, not a picture encoded again.
    const QByteArray bytes = f.readAll();

    TfmWorkSheet *w = open();
    ASSERT_TRUE(run(w, "select t.id, t.pic, t.rowid from t_pic t"));
    ASSERT_EQ(w->quDynWork->FieldType(1), db::otBLOB);
    auto *v = new TfmGetPict(w);
    // Here the third argument is true, for a picture, which also gives the button its "Load Image"
    // text.
    v->bind(w->dsDynWork, w->dsDynWork->index(0, 1), true, w->quDynWork->CachedUpdates);
    EXPECT_EQ(v->LoadButton->text(), "Load Image");
    EXPECT_FALSE(v->loadFile(dir->filePath("note-missing.bmp")));  // a missing file changes nothing
    EXPECT_TRUE(v->loadFile(file));
    EXPECT_FALSE(v->DBImage->pixmap().isNull());
    delete v;
    w->btCommitClick();
    db::TOracleQuery q(fm->osOracle);
    q.SQL = "select pic from t_pic where id = 1";
    q.Execute();
    EXPECT_EQ(q.FieldAsBlob(0), bytes);
    // Closed before the drop, so that no query of this session is still open on the table.
    q.Close();
    exec(*fm->osOracle, "drop table t_pic");
}

// Goes through several widths and back to the first, so that a layout which adapts when narrowed
// must also recover when widened again.
TEST_F(WorkSheet, ANarrowWindowCutsNoCaptionOfItsButtons)
{
    TfmWorkSheet *w = open();
    for (int width : {1000, 830, 700, 1000}) {
        w->setFixedWidth(width);
        QApplication::processEvents();
        ASSERT_EQ(w->width(), width);
        for (QWidget *b : w->paButtons->findChildren<QWidget *>()) {
            // Only visible buttons and labels carry captions; other children, such as plain
            // containers, may be narrower than their hint.
            if (!b->isVisible() || (!qobject_cast<QAbstractButton *>(b) && !qobject_cast<QLabel *>(b)))
                continue;
            // sizeHint is the width a widget needs for its whole text, so anything below it would
            // cut the caption.
            EXPECT_GE(b->width(), b->sizeHint().width()) << width << " " << b->objectName().toStdString();
            EXPECT_LE(b->geometry().right(), w->paButtons->width()) << width << " " << b->objectName().toStdString();
        }
    }
}

namespace {

// Worksheets opened on the main session as the main window's opener makes them.
TfmWorkSheet *openSheet(TfmMain &fm, int number)
{
    // Unlike the fixture's open, this leaves ws alone. Callers with several windows keep a
    // QPointer to each, and the main window owns them as their parent.
    auto *w = new TfmWorkSheet(fm, &fm);
    w->setObjectName(QStringLiteral("WorkSheet_%1").arg(number));
    w->WorkStevec = ++fm.workSheetStevec;
    w->show();
    return w;
}

// Like run, but through Ctrl+Enter in the editor. If nothing was started the and-expression ends
// there, and the wait is not entered.
bool runByKeys(TfmWorkSheet *w, const QString &text)
{
    w->setEditorText(text);
    QSignalSpy done(w, &TfmWorkSheet::runFinished);
    QTest::keyClick(w->meWork, Qt::Key_Return, Qt::ControlModifier);
    return w->running() && done.wait(10000);
}

// Rows of t_emp with `id`, read through a session of its own: only committed work shows.
int committedRows(int id)
{
    db::TOracleSession other;
    logOn(other, "TLVR", "TLVR", "WSDB");
    db::TOracleQuery q(&other);
    q.SQL = QStringLiteral("select count(*) from t_emp where id = %1").arg(id);
    q.Execute();
    return int(q.FieldAsInteger(0));
}

} // namespace

TEST_F(WorkSheet, DisconnectOnTheMainSessionAsksFirstAndLeavesNoWindowOnIt)
{
    // A failed ASSERT leaves the function at once, so the suite's usual answer, No, is restored by
    // a guard and not by a last line.
    const auto restore = qScopeGuard([] { answerMessageBoxes(messages, mbNo, mrNo); });
    struct Case {
        TModalResult answer;
        // Yes commits the pending insert, so one row 900 is left; No rolls it back, so none is.
        int rowsAfter;
    } const cases[] = {{mrYes, 1}, {mrNo, 0}};
    for (const Case &c : cases) {
        messages.clear();
        answerMessageBoxes(messages, c.answer == mrYes ? mbYes : mbNo, c.answer);
        QPointer<TfmWorkSheet> a = openSheet(*fm, 1), b = openSheet(*fm, 2);
        ASSERT_TRUE(runByKeys(a, "insert into t_emp values(900, 'qa', null)"));
        ASSERT_TRUE(a->btCommit->isEnabled());

        a->mmDisconnect->trigger();  // File -> Disconnect
        // Two windows share the session, yet there is one transaction and so one question.
        EXPECT_EQ(messages, QStringList{"Commit current transaction"}) << "asked once, before the logoff";
        EXPECT_EQ(committedRows(900), c.rowsAfter);
        // No window claims the session that is gone: the main window is disconnected,
        // and so is every worksheet that worked on it.
        EXPECT_FALSE(fm->osOracle->Connected());
        EXPECT_FALSE(fm->menu("mmWorkSheet")->menuAction()->isEnabled());
        for (TfmWorkSheet *w : {a.data(), b.data()}) {
            EXPECT_TRUE(w->disconnected());
            EXPECT_EQ(w->windowTitle(), w->sCaption);
            EXPECT_FALSE(w->paButtons->isEnabled());
            EXPECT_FALSE(w->btCommit->isEnabled());
            EXPECT_FALSE(w->mmHistory->isEnabled());
            EXPECT_FALSE(w->mmDisconnect->isEnabled());
        }

        // The main window logs on again: the disconnected worksheets still run nothing,
        // by no key, until their own Connect.
        logOn(*fm->osOracle, "TLVR", "TLVR", "WSDB");
        // Left uncommitted on the main session. A disconnected worksheet that still used that
        // session would see row 901, so an inactive query below proves that it did not run there.
        exec(*fm->osOracle, "insert into t_emp values(901, 'other window', null)");
        messages.clear();
        for (TfmWorkSheet *w : {a.data(), b.data()}) {
            w->setEditorText("select * from t_emp where id = 901");
            QTest::keyClick(w->meWork, Qt::Key_Return, Qt::ControlModifier);
            EXPECT_FALSE(w->running());
            QTest::keyClick(w->meWork, Qt::Key_F9);
            EXPECT_FALSE(w->running());
            w->spExeClick();
            EXPECT_FALSE(w->running());
            EXPECT_FALSE(w->spExe->isChecked());
            EXPECT_FALSE(w->quDynWork->Active()) << "no row of another window's transaction is shown";
            // The refusal is told in the error pane of the window and not in a message box, as the
            // empty messages list confirms afterwards.
            EXPECT_EQ(w->pcResp->currentWidget(), w->TabRespError);
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        // Closing a disconnected worksheet asks nothing about the main session's work.
        a->close();
        b->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(a.isNull() && b.isNull());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        // The transaction with row 901 is untouched: closing the worksheets neither committed it
        // nor rolled it back.
        EXPECT_TRUE(fm->osOracle->InTransaction());
        fm->osOracle->Rollback();
        // The Yes round has committed row 900. It is removed so that the next round starts with
        // none and the table is back to 250 rows.
        exec(*fm->osOracle, "delete from t_emp where id = 900");
        fm->osOracle->Commit();
    }
}

// The worksheets share one session and so one transaction. Their Commit and Rollback buttons must
// show the state of that session, whichever window changed it.
TEST_F(WorkSheet, CommitButtonsFollowTheSessionAcrossWindows)
{
    QPointer<TfmWorkSheet> a = openSheet(*fm, 1), b = openSheet(*fm, 2);
    ASSERT_TRUE(runByKeys(b, "select count(*) from t_emp"));
    EXPECT_FALSE(b->btCommit->isEnabled()) << "a query opens no transaction";
    ASSERT_TRUE(runByKeys(a, "insert into t_emp values(910, 'pending', null)"));
    EXPECT_TRUE(a->btCommit->isEnabled());
    EXPECT_TRUE(b->btCommit->isEnabled()) << "the session has pending work";
    // A rollback in one window closes the buttons of the other and of a new one.
    QTest::mouseClick(a->btRollback, Qt::LeftButton);
    EXPECT_FALSE(b->btCommit->isEnabled());
    EXPECT_FALSE(b->btRollback->isEnabled());
    QPointer<TfmWorkSheet> c = openSheet(*fm, 3);
    EXPECT_FALSE(c->btCommit->isEnabled());
    // The same after a statement run elsewhere on the session, and read again on activation.
    exec(*fm->osOracle, "insert into t_emp values(911, 'elsewhere', null)");
    // exec goes straight to the session and past the worksheets, so b learns nothing of the insert
    // until it runs a statement or is activated.
    EXPECT_FALSE(b->btCommit->isEnabled());
    ASSERT_TRUE(runByKeys(b, "select count(*) from t_emp"));
    EXPECT_TRUE(b->btCommit->isEnabled()) << "a query shows the session's transaction";
    QApplication::setActiveWindow(c);
    // The activation is delivered as an event, so the events are processed before the buttons are
    // looked at.
    QApplication::processEvents();
    EXPECT_TRUE(c->btCommit->isEnabled()) << "activation shows it";

    // Exit: one question for the one transaction, however many windows share it.
    messages.clear();
    // Leaving the program needs a running event loop to end, so the action is queued here and
    // fires once exec below has started.
    QTimer::singleShot(0, fm.get(), [this] { fm->action(QStringLiteral("mmExit"))->trigger(); });
    QTimer never;  // the run ends by itself whatever happens
    never.setSingleShot(true);
    QObject::connect(&never, &QTimer::timeout, app, &QCoreApplication::quit);
    never.start(10000);
    app->exec();
    never.stop();
    // Carries out the deferred deletes of the windows, which may still be waiting after exec has
    // returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull() && b.isNull() && c.isNull());
    EXPECT_EQ(messages, QStringList{"Commit current transaction"});
    // The suite's responder answers No, so the pending row 911 must not have reached the table.
    EXPECT_EQ(committedRows(911), 0) << "answered No: rolled back";
}

// Another session holds an uncommitted change, and the worksheet's update has to wait for it. The
// window must say so while it waits, and Break must end the waiting.
TEST_F(WorkSheet, AStatementWaitingForAnotherSessionSaysSoAndBreakEndsIt)
{
    TfmWorkSheet *w = open();
    db::TOracleSession writer;
    logOn(writer, "TLVR", "TLVR", "WSDB");
    exec(writer, "insert into t_emp values(920, 'held', null)");  // not committed
    // This touches id 3 and not the new row 920, so the wait does not depend on both sessions
    // wanting the same row.
    w->setEditorText("update t_emp set name = 'waits' where id = 3");
    QSignalSpy done(w, &TfmWorkSheet::runFinished);
    QTest::mouseClick(w->spExe, Qt::LeftButton);
    ASSERT_TRUE(w->running());
    EXPECT_EQ(w->spExe->text(), "Break");
    // The notice appears some time after the start, so it is awaited for up to three seconds with
    // the event loop running.
    for (int i = 0; i < 300 && !w->laCakanje->isVisible(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(w->laCakanje->isVisible()) << "the wait is told in the window";
    EXPECT_TRUE(w->laCakanje->text().contains("waits for another session")) << w->laCakanje->text().toStdString();
    QTest::mouseClick(w->spExe, Qt::LeftButton);  // Break
    ASSERT_TRUE(done.wait(5000));
    EXPECT_FALSE(w->laCakanje->isVisible());
    EXPECT_EQ(w->spExe->text(), "Execute");
    EXPECT_TRUE(w->meRespError->toPlainText().contains("ORA-01013")) << w->meRespError->toPlainText().toStdString();
    // Ends the other session's transaction and with it the reason for waiting.
    writer.Rollback();
    // Nothing waits now: the same statement runs at once and is rolled back.
    ASSERT_TRUE(run(w, "update t_emp set name = 'waits' where id = 3"));
    EXPECT_FALSE(w->laCakanje->isVisible());
    w->btRollbackClick();
}

// The value carries a time of day as well as a date, and the column must be wide enough for the
// full text as the grid draws it.
TEST_F(WorkSheet, ADateColumnIsShownWhole)
{
    TfmWorkSheet *w = open();
    ASSERT_TRUE(run(w, "select to_date('31.12.2025 23:58:59','DD.MM.YYYY HH24:MI:SS') d, id from t_emp where id = 1"));
    ASSERT_EQ(w->pcResp->currentWidget(), w->TabRespGrid) << w->meRespError->toPlainText().toStdString();
    const QModelIndex cell = w->dsDynWork->index(0, 0);
    const QString shown = cell.data(Qt::DisplayRole).toString();
    // Only the year is checked, which leaves the date format open while making sure that the cell
    // shows the date at all.
    ASSERT_TRUE(shown.contains("2025")) << shown.toStdString();
    QStyleOptionViewItem option;
    // The option is filled with the grid's own font, since the delegate measures the text with
    // what it is given and another font would give another width.
    option.widget = w->dbgSelect;
    option.font = w->dbgSelect->font();
    option.fontMetrics = w->dbgSelect->fontMetrics();
    const int needed = w->dbgSelect->itemDelegate()->sizeHint(option, cell).width();
    EXPECT_GE(w->dbgSelect->columnWidth(0), needed) << shown.toStdString();
}
