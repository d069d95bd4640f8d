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

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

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
        setMsgBoxResponder({});
        delete app;
        delete dir;
    }
    void SetUp() override
    {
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
        fm->osOracle->Commit();
        // The same table in the second demo database, behind the public link DORLIN.
        db::TOracleSession dw;
        wbtest::logOn(dw, "DORLIN", "DORLIN", server::warehouseFolder(folder));
        wbtest::exec(dw, "create table rw_src (id number primary key, naziv varchar2(20), opis varchar2(20))");
        for (int i = 1; i <= 3; ++i)
            wbtest::exec(dw, QStringLiteral("insert into rw_src values (%1, 'dw%1', null)").arg(i));
        dw.Commit();
        TfmRefresh::chooseFile = {};
    }
    void TearDown() override
    {
        db::local::testing::clear();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != fm.get() && w->testAttribute(Qt::WA_DeleteOnClose))
                w->close();
        QApplication::processEvents();
        fm.reset();
    }
    void exec(const QString &sql) { wbtest::exec(*fm->osOracle, sql); }
    QStringList rows(const QString &sql) { return admin::testing::committedRows(folder, sql); }
    // The two rows of boxes and the columns, as a user fills them.
    static void choose(TfmRefresh &w, const QString &source, const QString &dest)
    {
        w.cbUserSource->setEditText("TLVR");
        w.cbTableSource->setEditText(source);
        w.tmColumnsTimer();
        w.cbUserDest->setEditText("TLVR");
        w.cbTableDest->setEditText(dest);
    }
    static QString counters(const TfmRefresh &w)
    {
        return QStringList({w.laStatus->text(), w.laCounter->text(), w.laUpdated->text(), w.laInserted->text(),
                            w.laDeleted->text()})
            .join(' ');
    }
    QString writeScript(const QByteArray &text)
    {
        const QString file = dir->filePath("rw.QMT");
        QFile f(file);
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
    auto *w = new TfmRefresh;
    w->show();
    EXPECT_TRUE(w->cbUserSource->findText("TLVR") >= 0);
    EXPECT_FALSE(w->pcRefresh->isTabVisible(w->pcRefresh->indexOf(w->tabScriptErr)));
    choose(*w, "rw_src", "RW_DST");
    ASSERT_EQ(w->sgSelCol->rowCount(), 3);
    EXPECT_EQ(w->sgSelCol->item(2, 1)->text(), "OPIS");
    ASSERT_EQ(w->lbUnique->count(), 1);
    EXPECT_EQ(w->lbUnique->item(0)->text(), "ID NUMBER");
    w->sgSelColClick(1, 0);  // NAZIV marked: OPIS of row 1 stays
    EXPECT_EQ(w->sgSelCol->item(1, 0)->text(), " + ");
    w->cbDelete->setChecked(true);

    w->btRefresh->click();
    EXPECT_EQ(counters(*w), "ENDED 11 1 4 1");
    EXPECT_TRUE(w->btCommit->isEnabled());
    EXPECT_TRUE(w->meBlock->toPlainText().startsWith("DECLARE"));
    EXPECT_EQ(rows("select naziv||opis from rw_dst order by id"), QStringList({"oldold", "gone"}))
        << "nothing committed yet";
    w->btCommit->click();
    EXPECT_FALSE(w->btCommit->isEnabled());
    EXPECT_EQ(rows("select naziv||opis from rw_dst order by id"), QStringList({"n1old", "n2o2", "n3o3", "n4o4", "n5o5"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(RefreshWindow, MissingKeyMissingNamesAndSameTablesRunNothing)
{
    struct Case {
        const char *why;
        QString source, dest, message;
    };
    const Case cases[] = {
        {"a table without a key", "NO_SUCH_TABLE", "RW_DST", "Primary key on destination table is missing"},
        {"no destination table", "RW_SRC", "", "Data is Missing !"},
        {"the same table", "RW_SRC", "RW_SRC", "Same tables!"},
    };
    for (const Case &c : cases) {
        auto *w = new TfmRefresh;
        w->show();
        choose(*w, c.source, c.dest);
        messages.clear();
        w->btRefresh->click();
        EXPECT_EQ(messages, QStringList({c.message})) << c.why;
        EXPECT_EQ(w->laStatus->text(), "") << c.why;
        w->close();
    }
}

TEST_F(RefreshWindow, CreatePlsqlWithoutPipeShowsTheBlockAndRunsNothing)
{
    auto *w = new TfmRefresh;
    w->show();
    choose(*w, "RW_SRC", "RW_DST");
    w->cbPipe->setChecked(false);
    w->btSkript->click();
    EXPECT_EQ(w->pcRefresh->currentWidget(), w->tabBlock);
    EXPECT_TRUE(w->meBlock->toPlainText().contains("insert into vesk_util.vesk_err"));
    EXPECT_FALSE(w->meBlock->toPlainText().contains("sendtoPipe"));
    EXPECT_EQ(rows("select count(*) from rw_dst"), QStringList({"2"}));
}

TEST_F(RefreshWindow, RunSkriptKeepsTheErrorsOfEveryBlockAndCommitsTheCleanOnes)
{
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
    TfmRefresh::chooseFile = [file](QWidget *, const QString &) { return file; };
    auto *w = new TfmRefresh;
    w->show();
    w->btRunSkript->click();
    EXPECT_EQ(w->failedBlocks, 1);
    EXPECT_TRUE(w->pcRefresh->isTabVisible(w->pcRefresh->indexOf(w->tabScriptErr)));
    EXPECT_EQ(w->meScriptErr->toPlainText(), "ERROR ON REFRESHING TABLE : RW_TWO");
    EXPECT_TRUE(w->meErr->toPlainText().contains("ERROR ON REFRESHING TABLE RW_TWO")) << w->meErr->toPlainText().toStdString();
    EXPECT_FALSE(w->cbDelete->isChecked()) << "DELETE does not carry over";
    // COMMIT=TRUE carries over: every clean block is committed.
    EXPECT_EQ(rows("select naziv||opis from rw_dst order by id"),
              QStringList({"n1old", "n2o2", "n3o3", "n4o4", "n5o5", "x"}));
    EXPECT_EQ(rows("select naziv from rw_two order by id"), QStringList({"dw1", "dw2", "dw3"}));
    EXPECT_EQ(fm->currentRefreshDir, dir->path() + "/");
}

TEST_F(RefreshWindow, BatchRefreshRunsTheScriptWhileTheWindowIsCreatedAndLeavesItOpen)
{
    const QString file = writeScript("OWNERS=TLVR\nTABLES=RW_DST\nOWNERD=TLVR\nTABLED=RW_SRC\nCOMMIT=TRUE\n#\n");
    BatchCommand cmd;
    cmd.keyword = "REFRESH";
    cmd.p1 = file.toUpper();
    cmd.p1AsWritten = file;
    BatchRunState state;
    state.linesRan = true;
    batchRefresh(*fm, cmd, state);
    EXPECT_FALSE(state.failed);
    EXPECT_TRUE(state.linesRan);
    TfmRefresh *w = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<TfmRefresh *>(top))
            w = r;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->laStatus->text(), "ENDED");
    EXPECT_EQ(rows("select count(*) from rw_dst"), QStringList({"6"}));
}

TEST_F(RefreshWindow, ClosingDuringARunBreaksTheBlockAndJoinsTheWorker)
{
    db::local::testing::blockNext("CURSOR cPrava");
    QPointer<TfmRefresh> w = new TfmRefresh;
    w->show();
    choose(*w, "RW_SRC", "RW_DST");
    QTimer::singleShot(200, w, [w] { w->close(); });
    w->btRefresh->click();
    EXPECT_EQ(w->laStatus->text(), "ERROR");
    EXPECT_TRUE(w->meErr->toPlainText().contains("ORA-01013")) << w->meErr->toPlainText().toStdString();
    for (int i = 0; i < 20 && w; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(w.isNull()) << "the window closes once the run has unwound";
    EXPECT_EQ(rows("select count(*) from rw_dst"), QStringList({"2"}));
}

TEST_F(RefreshWindow, TheReadTableIsListedAndDescribedThroughTheLink)
{
    auto *w = new TfmRefresh;
    w->show();
    ASSERT_GE(w->cbDBLDest->findText("DORLIN"), 0);
    w->cbDBLDest->setEditText("DORLIN");
    EXPECT_GE(w->cbUserSource->findText("DORLIN"), 0) << "the link's users";
    w->cbUserSource->setEditText("DORLIN");
    EXPECT_GE(w->cbTableSource->findText("RW_SRC"), 0);
    w->cbTableSource->setEditText("RW_SRC");
    w->tmColumnsTimer();
    EXPECT_EQ(w->sgSelCol->rowCount(), 3);
    EXPECT_EQ(w->lbUnique->count(), 1);
    w->cbUserDest->setEditText("TLVR");
    EXPECT_GE(w->cbTableDest->findText("RW_DST"), 0) << "the written table is here";
    w->cbTableDest->setEditText("RW_DST");
    w->btRefresh->click();
    EXPECT_EQ(counters(*w).toStdString(), "ENDED 3 1 2 0");
}
