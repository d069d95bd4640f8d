// The refresh window against a demo database: lists, checks, a run with its
// transaction, ".QMT" scripts and closing during a run.
#include "admin/refresh/refresh.h"
#include "admin/refresh/refreshTools.h"
#include "common/IDialogs.h"
#include "db/local/testhooks.h"
#include "server/local/demo.h"
#include "shell/batchTools.h"
#include "shell/fmMain.h"
#include "workbench/tests/testApp.h"
#include "refreshTestDb.h"
#include "workbench/tests/testDb.h"
#include "workbench/tests/handlerSweep.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// The demo database, the main window and the rw_ tables are made anew for every test; the
// application, the temporary folder and the message list are static and shared by the suite, since
// a process can hold only one QApplication. RW_DST starts with one row that differs from its
// partner in RW_SRC (id 1) and one that has no partner (id 9), so a single run can show an update,
// inserts and a delete.
class RefreshWindow : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        app = wbtest::startApplication(*dir, "admin_refresh_window_tests");
        wbtest::answerMessageBoxes(messages, mbOK, mrOk);
    }
    static void TearDownTestSuite()
    {
        // The responder goes first, then the application, and last the folder that the application
        // was started with.
        setMsgBoxResponder({});
        delete app;
        delete dir;
    }
    void SetUp() override
    {
        // The responder is installed once per suite and keeps adding to this list, so the texts of
        // the previous test are dropped here.
        messages.clear();
        folder = dir->filePath(QStringLiteral("dbroot/DEMO"));
        server::createDemoDatabase(folder);
        fm = std::make_unique<TfmMain>(QStringList());
        wbtest::logOn(*fm->osOracle, "TLVR", "TLVR", "DEMO");
        fm->connUser = "TLVR";
        fm->currLanguage = "ANG";
        exec("create table rw_src (id number primary key, naziv varchar2(20) not null, opis varchar2(20))");
        exec("create table rw_dst (id number primary key, naziv varchar2(20) not null, opis varchar2(20))");
        exec("create table rw_two (id number primary key, naziv varchar2(20) not null, opis varchar2(20))");
        for (int i = 1; i <= 5; ++i)
            exec(QStringLiteral("insert into rw_src values (%1, 'n%1', 'o%1')").arg(i));
        exec("insert into rw_dst values (1, 'old', 'old')");
        exec("insert into rw_dst values (9, 'gone', null)");
        // Committed, because rows() reads through another session, which would not see these rows
        // otherwise.
        fm->osOracle->Commit();
        // The same table in the second demo database, behind the public link DORLIN.
        db::TOracleSession dw;
        wbtest::logOn(dw, "DORLIN", "DORLIN", server::warehouseFolder(folder));
        wbtest::exec(dw, "create table rw_src (id number primary key, naziv varchar2(20), opis varchar2(20))");
        for (int i = 1; i <= 3; ++i)
            wbtest::exec(dw, QStringLiteral("insert into rw_src values (%1, 'dw%1', null)").arg(i));
        dw.Commit();
        // Both hooks are static members. One left from an earlier test would still refer to that
        // test's locals, such as the mime data captured by reference in the drag test.
        TfmRefresh::chooseFile = {};
        TfmRefresh::runDrag = {};
    }
    void TearDown() override
    {
        // A block still waiting to be caught by the test hook must not reach the next test.
        db::local::testing::clear();
        // Windows that delete themselves on close are closed while the main window still exists.
        // The main window is left out because the unique_ptr owns it and destroys it last.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != fm.get() && w->testAttribute(Qt::WA_DeleteOnClose))
                w->close();
        QApplication::processEvents();
        fm.reset();
    }
    // Runs on the main window's session and does not commit; a test whose rows must be seen by
    // other sessions commits them itself.
    void exec(const QString &sql) { wbtest::exec(*fm->osOracle, sql); }
    QStringList rows(const QString &sql) { return admin::testing::committedRows(folder, sql); }
    // A name typed into a box over what it held, then taken with Enter or Tab.
    static void type(QComboBox *box, const QString &text, Qt::Key end = Qt::Key_Return)
    {
        box->setFocus();
        box->lineEdit()->selectAll();
        // Typing an empty text sends no key at all and would leave the selected old name in the
        // box, so Delete removes it.
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, end);
    }
    // The window shown and active, so that keys and focus reach its boxes.
    static TfmRefresh *open()
    {
        // No pointer is kept for cleaning up: the window deletes itself when closed, by the test
        // or by TearDown.
        auto *w = new TfmRefresh;
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // The two rows of boxes and the columns, as a user fills them.
    static void choose(TfmRefresh &w, const QString &source, const QString &dest)
    {
        // The user is taken before the table because taking the user is what fills the table list.
        type(w.cbUserSource, "TLVR");
        type(w.cbTableSource, source);
        // Taking the table name only starts the column timer. Its handler is called directly, so
        // the columns and the key are there without waiting for the timeout.
        w.tmColumnsTimer();
        type(w.cbUserDest, "TLVR");
        type(w.cbTableDest, dest);
    }
    static QString counters(const TfmRefresh &w)
    {
        // The order is status, rows read, updated, inserted, deleted; "ENDED 3 1 2 0" means three
        // read, one updated, two inserted and none deleted.
        return QStringList({w.laStatus->text(), w.laCounter->text(), w.laUpdated->text(), w.laInserted->text(),
                            w.laDeleted->text()})
            .join(' ');
    }
    QString writeScript(const QByteArray &text)
    {
        const QString file = dir->filePath("rw.QMT");
        QFile f(file);
        // Opened without the Text flag, so the line ends reach the file exactly as the test wrote
        // them. Truncate matters because every script uses the same file name. The file is closed,
        // and so flushed, when f goes out of scope on return.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return file;
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    static inline QStringList messages;
    QString folder;
    std::unique_ptr<TfmMain> fm;
};

} // namespace

TEST_F(RefreshWindow, ColumnsAndKeyOfTheSourceTableThenARunKeptOpenUntilCommit)
{
    auto *w = open();
    EXPECT_TRUE(w->cbUserSource->findText("TLVR") >= 0);
    // The tab for script errors stays hidden until a script block has failed.
    EXPECT_FALSE(w->pcRefresh->isTabVisible(w->pcRefresh->indexOf(w->tabScriptErr)));
    // The source name is typed in lower case on purpose; the table must be found all the same.
    choose(*w, "rw_src", "RW_DST");
    ASSERT_EQ(w->sgSelCol->rowCount(), 3);
    EXPECT_EQ(w->sgSelCol->item(2, 1)->text(), "OPIS");
    ASSERT_EQ(w->lbUnique->count(), 1);
    EXPECT_EQ(w->lbUnique->item(0)->text(), "ID NUMBER");
    // Grid rows count from 0, so row 1 is NAZIV. Column 0 shows the mark and column 1 the column
    // name.
    w->sgSelColClick(1, 0);  // NAZIV marked: OPIS of row 1 stays
    EXPECT_EQ(w->sgSelCol->item(1, 0)->text(), " + ");
    w->cbDelete->setChecked(true);

    w->btRefresh->click();
    // Eleven rows are read: 5 of RW_SRC, then 6 of RW_DST in the delete pass (its 2 old rows and
    // the 4 just inserted). Row 1 is updated, rows 2 to 5 are inserted and row 9 is deleted.
    EXPECT_EQ(counters(*w), "ENDED 11 1 4 1");
    EXPECT_TRUE(w->btCommit->isEnabled());
    EXPECT_TRUE(w->meBlock->toPlainText().startsWith("DECLARE"));
    EXPECT_EQ(rows("select naziv||opis from rw_dst order by id"), QStringList({"oldold", "gone"}))
        << "nothing committed yet";
    w->btCommit->click();
    EXPECT_FALSE(w->btCommit->isEnabled());
    // Row 1 got the new NAZIV but kept OPIS "old", because only NAZIV was marked. Marks do not
    // limit an insert, so rows 2 to 5 have both columns.
    EXPECT_EQ(rows("select naziv||opis from rw_dst order by id"), QStringList({"n1old", "n2o2", "n3o3", "n4o4", "n5o5"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(RefreshWindow, MissingKeyMissingNamesAndSameTablesRunNothing)
{
    struct Case {
        const char *why;
        QString source, dest, message;
    };
    // Each case trips one check. The unknown source table yields no key; the other two have the
    // key of RW_SRC and differ only in the destination.
    const Case cases[] = {
        {"a table without a key", "NO_SUCH_TABLE", "RW_DST", "Primary key on destination table is missing"},
        {"no destination table", "RW_SRC", "", "Data is Missing !"},
        {"the same table", "RW_SRC", "RW_SRC", "Same tables!"},
    };
    for (const Case &c : cases) {
        auto *w = open();
        choose(*w, c.source, c.dest);
        // Cleared after the boxes are filled, so that only what the button itself reports is
        // compared.
        messages.clear();
        w->btRefresh->click();
        EXPECT_EQ(messages, QStringList({c.message})) << c.why;
        EXPECT_EQ(w->laStatus->text(), "") << c.why;
        w->close();
    }
}

TEST_F(RefreshWindow, CreatePlsqlWithoutPipeShowsTheBlockAndRunsNothing)
{
    auto *w = open();
    choose(*w, "RW_SRC", "RW_DST");
    // Without the pipe the block has to write its row errors to a table instead, which the two
    // text checks below tell apart.
    w->cbPipe->setChecked(false);
    w->btSkript->click();
    EXPECT_EQ(w->pcRefresh->currentWidget(), w->tabBlock);
    EXPECT_TRUE(w->meBlock->toPlainText().contains("insert into vesk_util.vesk_err"));
    EXPECT_FALSE(w->meBlock->toPlainText().contains("sendtoPipe"));
    // Still the two rows of SetUp: the block was generated and shown but not run.
    EXPECT_EQ(rows("select count(*) from rw_dst"), QStringList({"2"}));
}

TEST_F(RefreshWindow, RunSkriptKeepsTheErrorsOfEveryBlockAndCommitsTheCleanOnes)
{
    // After the update, row 6 is (6, 'x', null), which reads back as "x" because a null adds
    // nothing to a concatenation.
    exec("insert into rw_src values (6, 'n6', null)");
    exec("update rw_src set naziv = 'x' where id = 6");
    exec("insert into rw_two values (3, 'held', null)");
    fm->osOracle->Commit();
    // Block 1 refreshes RW_DST; block 2 reads a table that does not exist; block 3
    // fills RW_TWO from the second database.
    const QString file = writeScript("#first\r\n"
                                     "OWNERS=TLVR\r\nTABLES=RW_DST\r\nOWNERD=TLVR\r\nTABLED=RW_SRC\r\n"
                                     "DELETE=TRUE\r\nCOMMIT=TRUE\r\nFIELDS=NAZIV\r\n"
                                     "#second\r\n"
                                     "OWNERS=TLVR\r\nTABLES=RW_TWO\r\nOWNERD=TLVR\r\nTABLED=RW_GONE\r\nUNIQUE=ID NUMBER\r\n"
                                     "#third\r\n"
                                     "OWNERS=TLVR\r\nTABLES=RW_TWO\r\nDBLD=DORLIN\r\nOWNERD=DORLIN\r\nTABLED=RW_SRC\r\n"
                                     "#\r\n");
    // The hook stands in for the file dialog. In the script, OWNERS and TABLES name the table that
    // is written, OWNERD and TABLED the one that is read, and a line starting with "#" separates
    // the blocks.
    TfmRefresh::chooseFile = [file](QWidget *, const QString &) { return file; };
    auto *w = open();
    w->btRunSkript->click();
    // The failing second block does not stop the script; the third one still runs.
    EXPECT_EQ(w->failedBlocks, 1);
    EXPECT_TRUE(w->pcRefresh->isTabVisible(w->pcRefresh->indexOf(w->tabScriptErr)));
    EXPECT_EQ(w->meScriptErr->toPlainText(), "ERROR ON REFRESHING TABLE : RW_TWO");
    EXPECT_TRUE(w->meErr->toPlainText().contains("ERROR ON REFRESHING TABLE RW_TWO")) << w->meErr->toPlainText().toStdString();
    // The box is the only place where this shows: the one old row of RW_TWO has a partner in the
    // second database, so a delete pass would have removed nothing there.
    EXPECT_FALSE(w->cbDelete->isChecked()) << "DELETE does not carry over";
    // COMMIT=TRUE carries over: every clean block is committed.
    EXPECT_EQ(rows("select naziv||opis from rw_dst order by id"),
              QStringList({"n1old", "n2o2", "n3o3", "n4o4", "n5o5", "x"}));
    // Row 3 held "held" and was updated; rows 1 and 2 were inserted. The block has no COMMIT line
    // of its own, yet another session sees its rows.
    EXPECT_EQ(rows("select naziv from rw_two order by id"), QStringList({"dw1", "dw2", "dw3"}));
    EXPECT_EQ(fm->currentRefreshDir, dir->path() + "/");
}

TEST_F(RefreshWindow, BatchRefreshRunsTheScriptWhileTheWindowIsCreatedAndLeavesItOpen)
{
    const QString file = writeScript("OWNERS=TLVR\nTABLES=RW_DST\nOWNERD=TLVR\nTABLED=RW_SRC\nCOMMIT=TRUE\n#\n");
    BatchCommand cmd;
    cmd.keyword = "REFRESH";
    // The command carries the file name twice. Where file names are case sensitive, only the one
    // as written opens the file.
    cmd.p1 = file.toUpper();
    cmd.p1AsWritten = file;
    BatchRunState state;
    // Set beforehand to show that the keyword leaves the flag as it finds it.
    state.linesRan = true;
    batchRefresh(*fm, cmd, state);
    EXPECT_FALSE(state.failed);
    EXPECT_TRUE(state.linesRan);
    // batchRefresh hands back no window, so it is looked up among the top-level widgets.
    TfmRefresh *w = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<TfmRefresh *>(top))
            w = r;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->laStatus->text(), "ENDED");
    // Rows 1 and 9 and the four inserted ones. The script does not ask for deletes, so row 9
    // stays.
    EXPECT_EQ(rows("select count(*) from rw_dst"), QStringList({"6"}));
}

TEST_F(RefreshWindow, ClosingDuringARunBreaksTheBlockAndJoinsTheWorker)
{
    // The text occurs in the generated block, so the hook holds that statement until it is broken
    // off. It has to be set before the run starts.
    db::local::testing::blockNext("CURSOR cPrava");
    QPointer<TfmRefresh> w = open();
    choose(*w, "RW_SRC", "RW_DST");
    // click() returns only after the run has ended, so the close must come from a timer that fires
    // while the run is processing events.
    QTimer::singleShot(200, w, [w] { w->close(); });
    w->btRefresh->click();
    EXPECT_EQ(w->laStatus->text(), "ERROR");
    // ORA-01013 is Oracle's answer to a call cancelled by the user. The labels can still be read
    // here because the window outlives the run it was closed in.
    EXPECT_TRUE(w->meErr->toPlainText().contains("ORA-01013")) << w->meErr->toPlainText().toStdString();
    // Bounded, so that a window that never goes away fails the check below instead of hanging the
    // suite.
    for (int i = 0; i < 20 && w; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(w.isNull()) << "the window closes once the run has unwound";
    EXPECT_EQ(rows("select count(*) from rw_dst"), QStringList({"2"}));
}

TEST_F(RefreshWindow, TheReadTableIsListedAndDescribedThroughTheLink)
{
    auto *w = open();
    ASSERT_GE(w->cbDBLDest->findText("DORLIN"), 0);
    // Despite its name, this box belongs to the side that is read: taking a link changes what the
    // source boxes list, while the destination boxes stay on this database.
    type(w->cbDBLDest, "DORLIN");
    EXPECT_GE(w->cbUserSource->findText("DORLIN"), 0) << "the link's users";
    type(w->cbUserSource, "DORLIN");
    EXPECT_GE(w->cbTableSource->findText("RW_SRC"), 0);
    type(w->cbTableSource, "RW_SRC");
    w->tmColumnsTimer();
    EXPECT_EQ(w->sgSelCol->rowCount(), 3);
    EXPECT_EQ(w->lbUnique->count(), 1);
    type(w->cbUserDest, "TLVR");
    EXPECT_GE(w->cbTableDest->findText("RW_DST"), 0) << "the written table is here";
    type(w->cbTableDest, "RW_DST");
    w->btRefresh->click();
    // Nothing is marked, so the matching row 1 is updated without a comparison; rows 2 and 3 are
    // inserted. No delete pass adds to the count, and row 9 stays.
    EXPECT_EQ(counters(*w).toStdString(), "ENDED 3 1 2 0");
}

TEST_F(RefreshWindow, BoxesLookUpWhenTheNameIsTakenNeverPerKeystroke)
{
    // A two-letter link name makes the first key alone, "L", a link that does not exist, so a
    // lookup per keystroke would raise a message. It is created before the window opens, so that
    // the window's list has it.
    exec(QStringLiteral("create database link L2 connect to DORLIN identified by DORLIN using '%1'")
             .arg(server::warehouseFolder(folder)));
    auto *w = open();
    ASSERT_GE(w->cbDBLDest->findText("L2"), 0);
    ASSERT_GE(w->cbUserSource->findText("TLVR"), 0) << "this database's users at first";
    w->cbDBLDest->setFocus();
    QTest::keyClicks(w->cbDBLDest, "L");
    EXPECT_EQ(messages, QStringList()) << "a link \"L\" is never looked up";
    QTest::keyClicks(w->cbDBLDest, "2");
    EXPECT_EQ(w->cbDBLDest->currentText(), "L2") << "no key lost";
    EXPECT_GE(w->cbUserSource->findText("TLVR"), 0) << "nothing looked up while typing";
    QTest::keyClick(w->cbDBLDest, Qt::Key_Tab);   // leaves the box
    // Makes sure that Tab really moved the focus, since leaving the box is what takes the name.
    EXPECT_NE(QApplication::focusWidget(), w->cbDBLDest->lineEdit());
    EXPECT_EQ(w->cbUserSource->findText("TLVR"), -1) << "the link's users now";
    EXPECT_GE(w->cbUserSource->findText("DORLIN"), 0);

    // The user box, left by Tab, lists that user's tables behind the link.
    w->cbUserSource->setFocus();
    QTest::keyClicks(w->cbUserSource, "DORLI");
    EXPECT_EQ(w->cbTableSource->count(), 0);
    QTest::keyClicks(w->cbUserSource, "N");
    QTest::keyClick(w->cbUserSource, Qt::Key_Tab);
    EXPECT_GE(w->cbTableSource->findText("RW_SRC"), 0);

    // The table box starts the column timer only when its name is taken.
    w->cbTableSource->setFocus();
    QTest::keyClicks(w->cbTableSource, "RW_");
    EXPECT_FALSE(w->tmColumns->isActive());
    // Set from code, not typed, so the Return that follows is what starts the timer.
    w->cbTableSource->lineEdit()->setText("RW_SRC");
    QTest::keyClick(w->cbTableSource, Qt::Key_Return);
    EXPECT_TRUE(w->tmColumns->isActive());

    // A pick from the list of the written user's box is taken at once.
    const int tlvr = w->cbUserDest->findText("TLVR");
    ASSERT_GE(tlvr, 0);
    w->cbUserDest->setFocus();
    QTest::keyClicks(w->cbUserDest, "T");
    EXPECT_EQ(w->cbTableDest->count(), 0);
    // Qt emits this signal when the user picks an entry. Sending it directly avoids opening the
    // popup, and the box still holds only the typed "T", so the name must come from the signal.
    emit w->cbUserDest->textActivated(w->cbUserDest->itemText(tlvr));
    EXPECT_GE(w->cbTableDest->findText("RW_DST"), 0);
    EXPECT_EQ(messages, QStringList()) << messages.join('\n').toStdString();
}

TEST_F(RefreshWindow, AColumnDraggedFromTheGridSetsTheSequenceFieldOrJoinsTheKey)
{
    auto *w = open();
    choose(*w, "RW_SRC", "RW_DST");
    ASSERT_EQ(w->sgSelCol->rowCount(), 3);
    // The options page with the sequence panel, as the user opens them.
    QTabBar *tabs = w->pcRefresh->tabBar();
    // Real clicks bring up the page and the panel, because a drop is delivered by position and
    // needs a visible target.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(w->pcRefresh->indexOf(w->TabSheet1)).center());
    ASSERT_EQ(w->pcRefresh->currentWidget(), w->TabSheet1);
    QTest::mouseClick(w->cbSequence, Qt::LeftButton);
    ASSERT_TRUE(w->edSeqField->isVisible());

    // What the grid puts into its drag when a row's name is pressed.
    std::unique_ptr<QMimeData> dragged;
    // Replaces the running of the drag, which would otherwise wait for a real mouse. The data is
    // copied because the QDrag owns its mime data and may be gone when the drop is sent.
    TfmRefresh::runDrag = [&dragged](QDrag *d) {
        dragged = std::make_unique<QMimeData>();
        for (const QString &f : d->mimeData()->formats())
            dragged->setData(f, d->mimeData()->data(f));
    };
    const auto drag = [&](int row) {
        // Reset first, so that a press that starts no drag returns null. The returned pointer
        // belongs to dragged and is valid only until the next call.
        dragged.reset();
        const QPoint at = w->sgSelCol->visualRect(w->sgSelCol->model()->index(row, 1)).center();
        QTest::mousePress(w->sgSelCol->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(w->sgSelCol->viewport(), Qt::LeftButton, {}, at);
        return dragged.get();
    };
    // Delivered to the window as the platform delivers a drag: the widget under
    // the point that takes drops gets it.
    const auto dropOn = [w](QWidget *target, QMimeData *mime) {
        const QPoint at = target->mapTo(w, target->rect().center());
        // The events go to the native window, not to the target, so Qt itself has to find the
        // widget under the point. It expects them in the order enter, move, drop.
        QWindow *window = w->windowHandle();
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(window, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(window, &drop);
        return enter.isAccepted() && drop.isAccepted();
    };

    QMimeData *naziv = drag(1);
    ASSERT_NE(naziv, nullptr) << "pressing a name starts a drag";
    EXPECT_TRUE(dropOn(w->edSeqField, naziv));
    EXPECT_EQ(w->edSeqField->text(), "NAZIV");
    EXPECT_EQ(w->lbUnique->count(), 1) << "the key list is left alone";

    QMimeData *opis = drag(2);
    ASSERT_NE(opis, nullptr);
    EXPECT_TRUE(dropOn(w->lbUnique->viewport(), opis));
    ASSERT_EQ(w->lbUnique->count(), 2);
    // A key item is the column name, a blank and the type without its length, the form that
    // parseKeyItem splits again.
    EXPECT_EQ(w->lbUnique->item(1)->text(), "OPIS VARCHAR2");
    EXPECT_EQ(w->edSeqField->text(), "NAZIV");

    // Plain text dropped on the field is still an edit's drop.
    QMimeData text;
    text.setText("ID");
    // Emptied first, because a text drop inserts into what the edit already holds.
    w->edSeqField->clear();
    EXPECT_TRUE(dropOn(w->edSeqField, &text));
    EXPECT_EQ(w->edSeqField->text(), "ID");

    // The block draws the sequence for the field the drop set.
    w->edSeqField->clear();
    EXPECT_TRUE(dropOn(w->edSeqField, drag(2)));
    w->cbSeqName->setEditText("SEQ_RW");
    w->btSkript->click();
    // OPIS is the third column and now the sequence field, so iSeq takes the place of rS.OPIS
    // among the inserted values.
    EXPECT_TRUE(w->meBlock->toPlainText().contains("rS.ID,rS.NAZIV,iSeq")) << w->meBlock->toPlainText().toStdString();
}

// Each window of the room, its buttons pressed while the database refuses:
// every handler catches its own errors.
TEST_F(RefreshWindow, NoHandlerLetsADatabaseErrorReachTheLastGuard)
{
    // A list of factories rather than windows, so that the sweep decides when each one is built.
    // This one gets the main window as its parent, unlike those from open().
    const std::function<QWidget *()> windows[] = {[&] { return new TfmRefresh(fm.get()); }};
    wbtest::sweepWindows(windows);
}
