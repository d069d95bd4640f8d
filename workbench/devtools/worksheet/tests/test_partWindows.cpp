// The multi-statement worksheet and the master-detail browser on a demo database.
#include "devtools/worksheet/fmMasterDetail.h"
#include "devtools/worksheet/fmSQLPart.h"
#include "devtools/worksheet/fmWorkSheet.h"
#include "devtools/worksheet/worksheetGenerators.h"

#include "common/IDialogs.h"
#include "db/dataset.h"
#include "db/oracle.h"
#include "db/local/testhooks.h"
#include "server/local/demo.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"
#include "devtools/worksheet/tests/everyHandler.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTextBlock>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QAction>
#include <QToolButton>
#include "shell/CThemedDBGrid.h"
#include <gtest/gtest.h>
#include <functional>

using namespace vesk;
using namespace vesk::devtools;
using namespace vesk::wbtest;

namespace {

class PartWindows : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        app = startApplication(*dir, "devtools_part_window_tests");
        server::createDemoDatabase(dir->filePath(QStringLiteral("dbroot/PWDB")));
        db::TOracleSession t;
        logOn(t, QStringLiteral("TLVR"), QStringLiteral("TLVR"), QStringLiteral("PWDB"));
        for (const char *sql : {
                 "create table md_m (id number(6) not null, name varchar2(20), constraint md_m_pk primary key (id))",
                 "create table md_d (dno number(6) not null, id number(6), qty number(6), constraint md_d_pk primary key (dno))",
                 "insert into md_m values (1, 'one')", "insert into md_m values (2, 'two')",
                 "insert into md_d values (10, 1, 5)", "insert into md_d values (11, 1, 6)", "insert into md_d values (20, 2, 7)",
                 "create table md_e (eno number(6) not null, dno number(6), note varchar2(10), constraint md_e_pk primary key (eno))",
                 "insert into md_e values (100, 10, 'a')", "insert into md_e values (101, 11, 'b')",
                 "insert into md_e values (102, 11, 'c')",
             })
            exec(t, QString::fromLatin1(sql));
        t.Commit();
        answerMessageBoxes(messages, mbNo, mrNo);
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
        fm = std::make_unique<TfmMain>(QStringList());
        logOn(*fm->osOracle, QStringLiteral("TLVR"), QStringLiteral("TLVR"), QStringLiteral("PWDB"));
        fm->connUser = QStringLiteral("TLVR");
        fm->connServer = QStringLiteral("PWDB");
    }
    void TearDown() override
    {
        delete window.data();
        fm.reset();
    }

    std::unique_ptr<TfmMain> fm;
    QPointer<QWidget> window;
    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    static inline QStringList messages;
};

// The values of one column of a grid, as the grid shows them.
QStringList columnTexts(QAbstractItemView *grid, int column)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, column).data().toString();
    return out;
}

void clickRow(QAbstractItemView *grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Types a query for the level shown in the editor page and presses Execute.
void runLevel(TfmMasterDetail *w, const QString &table, const QString &sql)
{
    w->cbTabela->setEditText(table);
    w->meMastQuery->setPlainText(sql);
    QTest::mouseClick(w->btMastExecute, Qt::LeftButton);
}

// Master MD_M, Detail I. MD_D on MD_M, Detail II MD_E on MD_D, built through the buttons.
TfmMasterDetail *threeLevels(TfmMain &fm, const QString &masterSql)
{
    auto *w = new TfmMasterDetail(fm, &fm);
    w->show();
    runLevel(w, QStringLiteral("MD_M"), masterSql);
    QTest::mouseClick(w->tbD2, Qt::LeftButton);
    w->cbMaster->setCurrentIndex(w->cbMaster->findText(QStringLiteral("MD_M")));
    runLevel(w, QStringLiteral("MD_D"), QStringLiteral("select * from md_d where id = :ID order by dno"));
    QTest::mouseClick(w->tbD3, Qt::LeftButton);
    w->cbMaster->setCurrentIndex(w->cbMaster->findText(QStringLiteral("MD_D")));
    runLevel(w, QStringLiteral("MD_E"), QStringLiteral("select * from md_e where dno = :DNO order by eno"));
    return w;
}

} // namespace

TEST_F(PartWindows, RunAllGoesOnAfterAFailureAndEndsWithItsError)
{
    auto *w = new TfmSQLPart(*fm, fm.get());
    window = w;
    w->show();
    w->mePart->setPlainText(QStringLiteral("update md_m set name = 'uno' where id = 1\n/\n"
                                           "update md_missing set x = 1\n/\n"
                                           "begin dbms_output.put_line('a'); dbms_output.put_line('b'); end;\n/\n"));
    QTest::mouseClick(w->spAll, Qt::LeftButton);
    // The end says a statement failed, and its error stays in front after the last output.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("END\n\nFailed statements: 1"));
    EXPECT_EQ(w->pcPart->currentWidget(), w->tabMemo);
    const QStringList shown = w->MeResult->toPlainText().split('\n');
    EXPECT_EQ(shown.mid(0, 4), (QStringList{"a", "b", "", "ERROR:"})) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.value(5).startsWith(QStringLiteral("ORA-00942"))) << shown.join('|').toStdString();
    EXPECT_EQ(shown.last(), QStringLiteral("update md_missing set x = 1"));
    // The failure did not stop the run: the first update is in the open transaction.
    EXPECT_TRUE(w->btCommit->isEnabled());
    w->btRollbackClick();

    // A clean run ends with the plain end box; a failing query's grid gives way to the errors.
    messages.clear();
    w->mePart->setPlainText(QStringLiteral("select 1 from dual\n/\nselect 2 from dual\n"));
    w->mePart->moveCursor(QTextCursor::Start);
    QTest::mouseClick(w->spAll, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("END")});
    EXPECT_EQ(w->pcPart->currentWidget(), w->tabResult);
    messages.clear();
    w->mePart->setPlainText(QStringLiteral("select x from md_missing\n/\nselect 2 from dual\n"));
    w->mePart->moveCursor(QTextCursor::Start);
    QTest::mouseClick(w->spAll, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("END\n\nFailed statements: 1")});
    EXPECT_EQ(w->pcPart->currentWidget(), w->tabMemo);
    EXPECT_EQ(w->MeResult->toPlainText().split('\n').value(0), QStringLiteral("ERROR:"));

    // One failing statement alone leaves the error block.
    w->mePart->setPlainText(QStringLiteral("update md_missing set x = 1"));
    w->spExeClick();
    const QStringList lines = w->MeResult->toPlainText().split('\n');
    EXPECT_EQ(lines.value(0), QStringLiteral("ERROR:"));
    EXPECT_TRUE(lines.value(2).startsWith(QStringLiteral("ORA-00942"))) << lines.join('|').toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("update md_missing set x = 1"));
}

TEST_F(PartWindows, EveryWayOfRunningADmlOffersCommitAndRollback)
{
    auto *w = new TfmSQLPart(*fm, fm.get());
    window = w;
    w->show();
    // What another session reads: only a commit shows there.
    const auto committedName = [] {
        db::TOracleSession s;
        logOn(s, QStringLiteral("TLVR"), QStringLiteral("TLVR"), QStringLiteral("PWDB"));
        db::TOracleQuery q(&s);
        q.SQL = QStringLiteral("select name from md_m where id = 2");
        q.Execute();
        return q.FieldAsString(0);
    };
    const auto f9 = [w] { QTest::keyClick(w->mePart, Qt::Key_F9); };
    const auto ctrlEnter = [w] { QTest::keyClick(w->mePart, Qt::Key_Return, Qt::ControlModifier); };
    const auto doubleClick = [w] {
        QTextCursor c(w->mePart->document()->firstBlock());
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
        QTest::mouseDClick(w->mePart->viewport(), Qt::LeftButton, {}, w->mePart->cursorRect(c).center());
    };
    const auto menu = [w] { w->mmExecute->trigger(); };
    struct Case {
        const char *how;
        std::function<void()> run;
    } const cases[] = {{"F9", f9}, {"Ctrl+Enter", ctrlEnter}, {"double click", doubleClick}, {"menu", menu}};
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.how).left(20);
        w->mePart->setPlainText(QStringLiteral("update md_m set name = '%1' where id = 2\n/\nselect 1 from dual\n").arg(name));
        if (w->spEdit->isChecked())
            QTest::mouseClick(w->spEdit, Qt::LeftButton);  // the keys act outside edit mode
        w->mePart->moveCursor(QTextCursor::Start);
        c.run();
        ASSERT_TRUE(w->btCommit->isEnabled()) << c.how;
        EXPECT_TRUE(w->btRollback->isEnabled()) << c.how;
        QTest::mouseClick(w->btCommit, Qt::LeftButton);
        EXPECT_EQ(committedName(), name) << c.how;
        EXPECT_FALSE(w->btCommit->isEnabled()) << c.how;
    }
    exec(*fm->osOracle, QStringLiteral("update md_m set name = 'two' where id = 2"));
    fm->osOracle->Commit();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(PartWindows, F9AfterTheLastSeparatorRunsNothing)
{
    auto *w = new TfmSQLPart(*fm, fm.get());
    window = w;
    w->show();
    w->mePart->setPlainText(QStringLiteral("begin dbms_output.put_line('once'); end;\n/\n"));
    QTest::mouseClick(w->spEdit, Qt::LeftButton);
    ASSERT_TRUE(w->mePart->isReadOnly());
    w->mePart->moveCursor(QTextCursor::Start);
    QTest::keyClick(w->mePart, Qt::Key_F9);
    ASSERT_EQ(w->MeResult->toPlainText(), QStringLiteral("once"));
    w->mePart->moveCursor(QTextCursor::End);
    QTest::keyClick(w->mePart, Qt::Key_F9);
    EXPECT_EQ(w->MeResult->toPlainText(), QStringLiteral("once"));  // no ORA-00900 of an empty statement
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(PartWindows, MasterWithBindVariablesAndADetailLevel)
{
    auto *w = new TfmMasterDetail(*fm, fm.get());
    window = w;
    w->show();
    w->meMastQuery->setPlainText(QStringLiteral("select * from md_m where name like :SNAME and id > :IMIN order by id"));
    w->cbTabela->setEditText(QStringLiteral("MD_M"));
    ASSERT_TRUE(w->btMastExecuteClick()) << messages.join('|').toStdString();
    EXPECT_EQ(w->laGet[0]->text(), QStringLiteral("NAME:"));
    EXPECT_EQ(w->edGet[0]->text(), QStringLiteral("%"));
    EXPECT_EQ(w->laGet[1]->text(), QStringLiteral("MIN:"));
    EXPECT_EQ(w->edGet[1]->text(), QStringLiteral("0"));
    EXPECT_FALSE(w->paBott->isHidden());
    EXPECT_EQ(w->quD[0]->RecordCount(), 2);
    w->edGet[1]->setText(QStringLiteral("1"));
    w->btRefreshClick();
    EXPECT_EQ(w->quD[0]->FieldAsString(QStringLiteral("NAME")), QStringLiteral("two"));

    // Detail I. follows the master's key.
    w->edGet[1]->setText(QStringLiteral("0"));
    w->btRefreshClick();
    w->tbD2Click();
    w->cbMaster->setCurrentText(QStringLiteral("MD_M"));
    w->cbMasterExit();
    EXPECT_EQ(w->currWherePogoj, QStringLiteral("WHERE ID=:ID"));
    w->cbTabela->setEditText(QStringLiteral("MD_D"));
    w->BtKoloneClick();
    EXPECT_EQ(w->meMastQuery->toPlainText(), QStringLiteral("SELECT\n*\nFROM TLVR.MD_D\nWHERE ID=:ID"));
    ASSERT_TRUE(w->btMastExecuteClick()) << messages.join('|').toStdString();
    EXPECT_EQ(w->quD[1]->RecordCount(), 2);
    w->quD[0]->Next();
    EXPECT_EQ(w->quD[1]->RecordCount(), 1);

    // A variable of another letter runs nothing.
    w->tbD1Click();
    w->meMastQuery->setPlainText(QStringLiteral("select * from md_m where id = :X"));
    messages.clear();
    EXPECT_FALSE(w->btMastExecuteClick());
    EXPECT_EQ(messages, QStringList{QStringLiteral("VARIABLE MUST BEGIN WITH I(integer),S(string)!")});
}

TEST_F(PartWindows, AQueryFileRestoresEveryLevelInANewWindow)
{
    const QString file = dir->filePath(QStringLiteral("pair.mdq"));
    {
        auto *w = new TfmMasterDetail(*fm, fm.get());
        window = w;
        w->show();
        w->cbTabela->setEditText(QStringLiteral("MD_M"));
        w->meMastQuery->setPlainText(QStringLiteral("select m.*, m.rowid from md_m m order by id"));
        ASSERT_TRUE(w->btMastExecuteClick());
        w->tbD2Click();
        w->cbMaster->setCurrentText(QStringLiteral("MD_M"));
        w->cbTabela->setEditText(QStringLiteral("MD_D"));
        w->meMastQuery->setPlainText(QStringLiteral("select * from md_d where id = :ID order by dno"));
        ASSERT_TRUE(w->btMastExecuteClick());
        ASSERT_TRUE(w->shraniDatoteko(file));
        delete w;
    }
    auto *w = new TfmMasterDetail(*fm, fm.get());
    window = w;
    w->show();
    ASSERT_TRUE(w->naloziDatoteko(file));
    EXPECT_TRUE(w->quD[0]->Active());
    EXPECT_TRUE(w->quD[0]->CachedUpdates);  // the master selects its rowid
    EXPECT_TRUE(w->quD[1]->Active());
    EXPECT_FALSE(w->quD[1]->CachedUpdates);
    EXPECT_EQ(w->quD[1]->RecordCount(), 2);
    EXPECT_EQ(w->pcGlavni->currentWidget(), w->tabGrid);
    EXPECT_EQ(w->aQuerry[1].master, QStringLiteral("MD_M"));
}

TEST_F(PartWindows, ExitAsksAboutUncommittedGridEditsAsTheScriptWorksheetDoes)
{
    // The master row 2's name as another session reads it: only a commit shows there.
    const auto committedName = [] {
        db::TOracleSession s;
        logOn(s, QStringLiteral("TLVR"), QStringLiteral("TLVR"), QStringLiteral("PWDB"));
        db::TOracleQuery q(&s);
        q.SQL = QStringLiteral("select name from md_m where id = 2");
        q.Execute();
        return q.FieldAsString(0);
    };
    struct Case {
        const char *what;
        const char *typed;
        bool leaveRow;       // the row is left before Exit (else the cell is still being typed in)
        TModalResult answer;
        const char *committed;
        bool closes;
    } const cases[] = {
        {"yes", "edited", true, mrYes, "edited", true},
        {"yes while typing", "typed", false, mrYes, "typed", true},
        {"no", "dropped", true, mrNo, "typed", true},
        {"a commit that fails", "a name longer than twenty", true, mrYes, "typed", false},
    };
    const auto restore = qScopeGuard([this] {
        answerMessageBoxes(messages, mbNo, mrNo);
        fm->osOracle->Rollback();
        exec(*fm->osOracle, QStringLiteral("update md_m set name = 'two' where id = 2"));
        fm->osOracle->Commit();
    });
    for (const Case &c : cases) {
        messages.clear();
        answerMessageBoxes(messages, c.answer == mrYes ? mbYes : mbNo, c.answer);
        auto *w = new TfmMasterDetail(*fm, fm.get());
        window = w;
        w->show();
        runLevel(w, QStringLiteral("MD_M"), QStringLiteral("select m.*, m.rowid from md_m m order by id"));
        TThemedDBGrid *grid = w->dbgD[0];
        ASSERT_EQ(grid->model()->rowCount(), 2) << c.what;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(1, 1));
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit *cell = nullptr;
        for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                cell = e;
        ASSERT_TRUE(cell) << c.what;
        cell->selectAll();
        QTest::keyClicks(cell, QString::fromLatin1(c.typed));
        if (c.leaveRow) {
            QTest::keyClick(cell, Qt::Key_Tab);
            clickRow(grid, 0);
            ASSERT_TRUE(w->spCommit->isEnabled()) << c.what;
        }
        QTest::mouseClick(w->tbExit, Qt::LeftButton);
        ASSERT_FALSE(messages.isEmpty()) << c.what;
        EXPECT_EQ(messages[0], QStringLiteral("Commit current transaction?")) << c.what;
        EXPECT_EQ(committedName(), QString::fromLatin1(c.committed)) << c.what;
        EXPECT_EQ(w->isVisible(), !c.closes) << c.what;
        if (!c.closes) {
            EXPECT_EQ(messages.size(), 2) << c.what;  // the commit's error
            EXPECT_TRUE(w->spCommit->isEnabled()) << c.what;
            EXPECT_TRUE(w->quD[0]->UpdatesPending()) << c.what;
            delete w;
        }
        EXPECT_FALSE(fm->osOracle->InTransaction()) << c.what;
    }
}

TEST_F(PartWindows, EnterInTheCallBuilderFiltersRefreshesOnce)
{
    auto *w = new TfmWorkSheet(*fm, fm.get());
    window = w;
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    TWorksheetGenerators &g = *w->generators;
    g.ExecuteFunction1Click();
    ASSERT_EQ(w->pcResp->currentWidget(), g.tabProcFunc);
    db::local::testing::countExecutions(QStringLiteral("from all_objects"));
    const auto reads = [] { return db::local::testing::executions(QStringLiteral("from all_objects")); };
    for (QLineEdit *edit : {g.edUser, g.edFilter}) {
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("X"));
        const int before = reads();
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(reads() - before, 1) << edit->objectName().toStdString();
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    // Leaving a changed owner refreshes once too.
    g.edUser->setFocus();
    QTest::keyClicks(g.edUser, QStringLiteral("Y"));
    const int before = reads();
    g.edFilter->setFocus();
    EXPECT_EQ(reads() - before, 1);
    db::local::testing::clear();
}

TEST_F(PartWindows, QueryBuilderWritesTheSelectIntoTheWorksheet)
{
    auto *w = new TfmWorkSheet(*fm, fm.get());
    window = w;
    w->show();
    TWorksheetGenerators &g = *w->generators;
    g.PrepareSelectStatement1Click();
    EXPECT_EQ(w->pcResp->currentWidget(), g.tabTabela);
    g.edUserTabela->setText(QStringLiteral("TLVR"));
    g.edFilterTabela->setText(QStringLiteral("MD_"));
    g.cbTabelaEnter();
    ASSERT_GE(g.cbTabela->findText(QStringLiteral("MD_M")), 0);
    g.cbTabela->setCurrentText(QStringLiteral("MD_M"));
    ASSERT_EQ(g.sgColumns->rowCount(), 2);
    g.sgColumns->item(1, 0)->setText(QStringLiteral("+"));
    g.sgColumns->item(1, 8)->setText(QStringLiteral("o%"));
    g.cbLive->setChecked(false);
    g.btStavekClick();
    EXPECT_EQ(w->editorText(), QStringLiteral("select \nname\n from TLVR.MD_M\nwhere NAME like 'o%'"));

    w->setEditorText(QStringLiteral("select 1 from dual"));
    messages.clear();
    g.CovertDelphiString1Click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("String is not DELPHI Query like string")});
}

TEST_F(PartWindows, EachDetailFollowsTheRowChosenInTheLevelAbove)
{
    TfmMasterDetail *w = threeLevels(*fm, QStringLiteral("select * from md_m order by id"));
    window = w;
    ASSERT_TRUE(w->quD[2]->Active()) << messages.join('|').toStdString();
    QAbstractItemView *master = w->dbgD[0], *detail = w->dbgD[1], *detail2 = w->dbgD[2];
    EXPECT_EQ(columnTexts(detail, 0), (QStringList{"10", "11"}));
    EXPECT_EQ(columnTexts(detail2, 0), (QStringList{"100"}));

    // Mouse on the second row of Detail I.: Detail II shows that row's children.
    clickRow(detail, 1);
    EXPECT_EQ(columnTexts(detail2, 0), (QStringList{"101", "102"}));
    // Mouse on the master's second row: both details follow.
    clickRow(master, 1);
    EXPECT_EQ(columnTexts(detail, 0), (QStringList{"20"}));
    EXPECT_TRUE(columnTexts(detail2, 0).isEmpty());
    // The keyboard moves the master back to the first row.
    master->setFocus();
    QTest::keyClick(master, Qt::Key_Up);
    EXPECT_EQ(columnTexts(detail, 0), (QStringList{"10", "11"}));
    EXPECT_EQ(columnTexts(detail2, 0), (QStringList{"100"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(PartWindows, ExecutingOrRefreshingTheMasterKeepsTheOpenDetails)
{
    TfmMasterDetail *w =
        threeLevels(*fm, QStringLiteral("select * from md_m where id >= :IMIN order by id"));
    window = w;
    ASSERT_TRUE(w->quD[2]->Active()) << messages.join('|').toStdString();

    // Execute on the master again, from its editor page.
    QTest::mouseClick(w->tbD1, Qt::LeftButton);
    QTest::mouseClick(w->btMastExecute, Qt::LeftButton);
    EXPECT_TRUE(w->dbgD[1]->isVisible());
    EXPECT_TRUE(w->dbgD[2]->isVisible());
    EXPECT_EQ(columnTexts(w->dbgD[1], 0), (QStringList{"10", "11"}));
    EXPECT_EQ(columnTexts(w->dbgD[2], 0), (QStringList{"100"}));

    // Refresh with another value: the details show the children of the new first row.
    w->edGet[0]->selectAll();
    QTest::keyClicks(w->edGet[0], QStringLiteral("2"));
    QTest::mouseClick(w->btRefresh, Qt::LeftButton);
    EXPECT_EQ(columnTexts(w->dbgD[0], 0), (QStringList{"2"}));
    EXPECT_TRUE(w->dbgD[1]->isVisible());
    EXPECT_EQ(columnTexts(w->dbgD[1], 0), (QStringList{"20"}));
    EXPECT_TRUE(w->dbgD[2]->isVisible());

    // Detail I. executed again keeps Detail II.
    QTest::mouseClick(w->tbD2, Qt::LeftButton);
    QTest::mouseClick(w->btMastExecute, Qt::LeftButton);
    EXPECT_TRUE(w->quD[2]->Active());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // The saved arrangement and the window agree.
    EXPECT_EQ(w->aQuerry[2].table, QStringLiteral("MD_E"));
}

TEST_F(PartWindows, ATextInANumberVariableIsRefusedAndTheWindowGoesOn)
{
    auto *w = new TfmMasterDetail(*fm, fm.get());
    window = w;
    w->show();
    runLevel(w, QStringLiteral("MD_M"), QStringLiteral("select * from md_m where name like :SNAME and id >= :IMIN order by id"));
    ASSERT_FALSE(w->paBott->isHidden());
    w->edGet[1]->selectAll();
    QTest::keyClicks(w->edGet[1], QStringLiteral("abc"));
    QTest::mouseClick(w->btRefresh, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("ORA-01722"))) << messages[0].toStdString();

    // A number then refreshes as before.
    w->edGet[1]->selectAll();
    QTest::keyClicks(w->edGet[1], QStringLiteral("2"));
    QTest::mouseClick(w->btRefresh, Qt::LeftButton);
    EXPECT_EQ(columnTexts(w->dbgD[0], 1), (QStringList{"two"}));
}

TEST_F(PartWindows, EnterInAVariableEditRefreshes)
{
    auto *w = new TfmMasterDetail(*fm, fm.get());
    window = w;
    w->show();
    runLevel(w, QStringLiteral("MD_M"), QStringLiteral("select * from md_m where name like :SNAME and id >= :IMIN order by id"));
    ASSERT_EQ(columnTexts(w->dbgD[0], 0), (QStringList{"1", "2"}));
    struct Case {
        int edit;
        const char *typed;
        QStringList ids;
    } cases[] = {{1, "2", {"2"}}, {1, "0", {"1", "2"}}, {0, "o%", {"1"}}};
    for (const Case &c : cases) {
        QLineEdit *e = w->edGet[size_t(c.edit)];
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, QString::fromLatin1(c.typed));
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_EQ(columnTexts(w->dbgD[0], 0), c.ids) << c.typed;
    }
    // Enter in the query text is a new line, not a refresh.
    QTest::mouseClick(w->tbD1, Qt::LeftButton);
    const QString before = w->meMastQuery->toPlainText();
    QTest::keyClick(w->meMastQuery, Qt::Key_Return);
    EXPECT_NE(w->meMastQuery->toPlainText(), before);
    EXPECT_EQ(w->pcGlavni->currentWidget(), w->tabMakeQuery);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(PartWindows, AWrongVariableLetterClearsTheVariablesWithTheirEdits)
{
    auto *w = new TfmMasterDetail(*fm, fm.get());
    window = w;
    w->show();
    runLevel(w, QStringLiteral("MD_M"), QStringLiteral("select * from md_m where id >= :IMIN order by id"));
    ASSERT_EQ(w->aQVariables.size(), 1u);
    QTest::mouseClick(w->tbD1, Qt::LeftButton);
    runLevel(w, QStringLiteral("MD_M"), QStringLiteral("select * from md_m where id = :XID"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("VARIABLE MUST BEGIN WITH I(integer),S(string)!")});
    EXPECT_TRUE(w->aQVariables.empty());
    EXPECT_TRUE(w->edGet[0]->isHidden());
    // No Refresh is offered for names that are gone.
    EXPECT_TRUE(w->paBott->isHidden());
}

TEST_F(PartWindows, SloveneLabelsOfTheQueryEditor)
{
    fm->currLanguage = QStringLiteral("SLO");
    auto *w = new TfmMasterDetail(*fm, fm.get());
    window = w;
    w->show();
    QStringList labels;
    for (const QLabel *l : w->tabMakeQuery->findChildren<QLabel *>())
        labels << l->text();
    for (const char *text : {"Upor.:", "Oče:", "Tabela"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text << " in " << labels.join('|').toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("Table")));
}

TEST_F(PartWindows, ATablePickedWithTheMouseIsKept)
{
    // The master-detail query editor.
    auto *md = new TfmMasterDetail(*fm, fm.get());
    window = md;
    md->show();
    md->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(md));
    const auto pick = [](QComboBox *cb, const QString &table) {
        cb->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        cb->showPopup();
        const int row = cb->findText(table);
        ASSERT_GE(row, 0);
        QAbstractItemView *list = cb->view();
        list->scrollTo(cb->model()->index(row, 0));  // as the user scrolls a long list
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(cb->model()->index(row, 0)).center());
        QApplication::processEvents();
    };
    pick(md->cbTabela, QStringLiteral("MD_D"));
    EXPECT_EQ(md->cbTabela->currentText(), QStringLiteral("MD_D"));
    QTest::mouseClick(md->BtKolone, Qt::LeftButton);
    EXPECT_EQ(md->meMastQuery->toPlainText(), QStringLiteral("SELECT\n*\nFROM TLVR.MD_D"));
    delete md;

    // The worksheet's query builder.
    auto *w = new TfmWorkSheet(*fm, fm.get());
    window = w;
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    TWorksheetGenerators &g = *w->generators;
    g.PrepareSelectStatement1Click();
    g.edUserTabela->setText(QStringLiteral("TLVR"));
    g.edFilterTabela->setText(QStringLiteral("MD_"));
    pick(g.cbTabela, QStringLiteral("MD_D"));
    EXPECT_EQ(g.cbTabela->currentText(), QStringLiteral("MD_D"));
    EXPECT_FALSE(g.sgColumns->isHidden());
    EXPECT_EQ(columnTexts(g.sgColumns, 1), (QStringList{"DNO", "ID", "QTY"}));
}

TEST_F(PartWindows, ADoubleClickRunsTheStatementOnlyOutsideEditMode)
{
    auto *w = new TfmSQLPart(*fm, fm.get());
    window = w;
    w->show();
    w->mePart->setPlainText(QStringLiteral("update md_m set name = 'dbl' where id = 2\n/\nselect 1 from dual\n"));
    const auto nameOfTwo = [this] {
        db::TOracleQuery q(fm->osOracle);
        q.SQL = QStringLiteral("select name from md_m where id = 2");
        q.Execute();
        return q.FieldAsString(0);
    };
    const auto doubleClickFirstLine = [w] {
        QTextCursor c(w->mePart->document()->firstBlock());
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
        QTest::mouseDClick(w->mePart->viewport(), Qt::LeftButton, {}, w->mePart->cursorRect(c).center());
    };
    struct Case {
        bool editMode;
        const char *name;
    } cases[] = {{true, "two"}, {false, "dbl"}};
    for (const Case &c : cases) {
        if (w->spEdit->isChecked() != c.editMode)
            QTest::mouseClick(w->spEdit, Qt::LeftButton);
        ASSERT_EQ(w->mePart->isReadOnly(), !c.editMode);
        doubleClickFirstLine();
        EXPECT_EQ(nameOfTwo(), QString::fromLatin1(c.name)) << "edit mode " << c.editMode;
    }
    fm->osOracle->Rollback();
}

TEST_F(PartWindows, TheCallBuilderWritesACallThatRuns)
{
    for (const char *sql : {
             "create or replace procedure cb_p(a number, b varchar2 default 'x', c out number) is\n"
             "begin\n  c := a + length(b);\n  dbms_output.put_line('c=' || c);\nend;",
             "create or replace function cb_f(n number := 2) return varchar2 is\nbegin\n  return 'n=' || n;\nend;",
             "create or replace function cb_none return number is\nbegin\n  return 7;\nend;",
             "create or replace procedure cb_empty is\nbegin\n  dbms_output.put_line('empty');\nend;",
             "create or replace package cb_pk is\n  function cb_twice(v number) return number;\nend;",
             "create or replace package body cb_pk is\n  function cb_twice(v number) return number is\n  begin\n"
             "    return 2 * v;\n  end;\nend;",
         })
        exec(*fm->osOracle, QString::fromLatin1(sql));
    fm->currOwner = QStringLiteral("tlvr");
    auto *w = new TfmWorkSheet(*fm, fm.get());
    window = w;
    w->show();
    TWorksheetGenerators &g = *w->generators;
    QAction *open = nullptr;
    for (QAction *a : w->findChildren<QAction *>())
        if (a->text() == QStringLiteral("Func/Proc/Package parameters"))
            open = a;
    ASSERT_TRUE(open);
    open->trigger();
    ASSERT_EQ(w->pcResp->currentWidget(), g.tabProcFunc);
    QTest::keyClicks(g.edFilter, QStringLiteral("CB_"));
    QTest::keyClick(g.edFilter, Qt::Key_Return);  // Refresh is the page's default button

    // The node under a root (or under a package of the PACKAGE root) by its text.
    const auto node = [&g](QTreeWidgetItem *root, const QString &text, const QString &member = QString()) {
        QTreeWidgetItem *found = nullptr;
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == text)
                found = root->child(i);
        if (found && !member.isEmpty()) {
            QTreeWidgetItem *pkg = found;
            found = nullptr;
            g.tvSQL->expandItem(pkg);
            for (int i = 0; i < pkg->childCount(); ++i)
                if (pkg->child(i)->text(0) == member)
                    found = pkg->child(i);
        }
        return found;
    };
    // Runs the written block in a session of its own and gives its output lines.
    const auto run = [](const QString &block) {
        db::TOracleSession s;
        logOn(s, QStringLiteral("TLVR"), QStringLiteral("TLVR"), QStringLiteral("PWDB"));
        s.EnableServerOutput(100000);
        db::TOracleQuery q(&s);
        q.SQL = block;
        q.Execute();
        QStringList out;
        for (QString line; s.GetServerOutputLine(line);)
            out << line;
        return out;
    };

    struct Case {
        QTreeWidgetItem *root;
        const char *node, *member;
        QStringList values;  // typed into the Value column, row by row
        const char *call;    // the line that calls the unit
        QStringList output;
    } cases[] = {
        {g.tnProc, "tlvr.CB_P", "", {"5", "", ""}, "  tlvr.CB_P(", {"c=6"}},
        {g.tnProc, "tlvr.CB_P", "", {"5", "abc", ""}, "  tlvr.CB_P(", {"c=8"}},
        {g.tnFunc, "tlvr.CB_F", "", {"", ""}, "  dbms_output.put_line( tlvr.CB_F(", {"n=2"}},
        {g.tnFunc, "tlvr.CB_F", "", {"", "4"}, "  dbms_output.put_line( tlvr.CB_F(", {"n=4"}},
        {g.tnFunc, "tlvr.CB_NONE", "", {""}, "  dbms_output.put_line( to_char(tlvr.CB_NONE(", {"7"}},
        {g.tnProc, "tlvr.CB_EMPTY", "", {}, "  tlvr.CB_EMPTY();", {"empty"}},
        {g.tnPck, "tlvr.CB_PK", "CB_TWICE", {"", "21"}, "  dbms_output.put_line( to_char(tlvr.CB_PK.CB_TWICE(", {"42"}},
    };
    for (const Case &c : cases) {
        const QString what = QString::fromLatin1(c.node) + QLatin1Char(' ') + QString::fromLatin1(c.member);
        g.tvSQL->expandItem(c.root);
        QTreeWidgetItem *item = node(c.root, QString::fromLatin1(c.node), QString::fromLatin1(c.member));
        ASSERT_TRUE(item) << what.toStdString();
        g.tvSQL->scrollToItem(item);
        QTest::mouseClick(g.tvSQL->viewport(), Qt::LeftButton, {}, g.tvSQL->visualItemRect(item).center());
        ASSERT_EQ(g.tvSQL->currentItem(), item) << what.toStdString();
        ASSERT_EQ(g.sgParams->rowCount(), int(c.values.size())) << what.toStdString();
        for (int r = 0; r < c.values.size(); ++r) {
            if (c.values[r].isEmpty())
                continue;
            g.sgParams->setCurrentCell(r, 3);
            QTest::keyClick(g.sgParams, Qt::Key_F2);
            QLineEdit *cell = nullptr;  // the open cell editor (a closed one may linger until deleted)
            for (QLineEdit *e : g.sgParams->viewport()->findChildren<QLineEdit *>())
                if (e->isVisible())
                    cell = e;
            ASSERT_TRUE(cell) << what.toStdString();
            QTest::keyClicks(cell, c.values[r]);
            QTest::keyClick(cell, Qt::Key_Tab);
            ASSERT_EQ(g.sgParams->item(r, 3)->text(), c.values[r]);
        }
        QTest::mouseClick(g.btInsert, Qt::LeftButton);
        const QString block = w->editorText();
        EXPECT_TRUE(block.split(QRegularExpression(QStringLiteral("\r?\n"))).contains(QString::fromLatin1(c.call)))
            << what.toStdString() << "\n" << block.toStdString();
        QStringList output;
        try {
            output = run(block);
        } catch (const db::EOracleError &e) {
            ADD_FAILURE() << what.toStdString() << ": " << e.Message().toStdString() << "\n" << block.toStdString();
        }
        EXPECT_EQ(output, c.output) << what.toStdString() << "\n" << block.toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(PartWindows, EveryHandlerEndsOnItsOwnWhenTheSessionIsLost)
{
    const int escaped = vesk::wbtest::escapedToLastGuard();
    // The windows open on a working session and then lose it (ORA-03114 and the like).
    auto *part = new TfmSQLPart(*fm, fm.get());
    part->show();
    part->mePart->setPlainText(QStringLiteral("update md_m set name = 'x' where id = 1\n/\nselect * from md_m\n"));
    auto *md = threeLevels(*fm, QStringLiteral("select m.*, m.rowid from md_m m order by id"));
    auto *sheet = new TfmWorkSheet(*fm, fm.get());
    sheet->setObjectName(QStringLiteral("WorkSheet_1"));
    sheet->show();
    sheet->setEditorText(QStringLiteral("select * from md_m"));
    const QList<QPointer<QWidget>> windows{part, md, sheet};
    fm->osOracle->LogOff();
    // Buttons that open a file dialog or a modal window, or close the window, are tried elsewhere.
    const QStringList skip{"mmLoad", "Load", "Save As", "Save &As", "mmSaveAs", "tbLoad", "tbSave", "Load ", "Save",
                           "Connect", "Open", "Exit", "E&xit", "tbExit"};
    for (const QPointer<QWidget> &w : windows) {
        ASSERT_TRUE(w);
        const QStringList pressed = handlertest::pressEveryHandler(w, skip);
        EXPECT_GT(pressed.size(), 5) << w->objectName().toStdString();
        if (sheet->running()) {
            QSignalSpy done(sheet, &TfmWorkSheet::runFinished);
            ASSERT_TRUE(done.wait(10000));
        }
    }
    // Every failure was told, none silently passed over.
    EXPECT_EQ(vesk::wbtest::escapedToLastGuard(), escaped) << "no error reached the last guard";
    EXPECT_FALSE(messages.isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "no wait cursor left behind";
    logOn(*fm->osOracle, QStringLiteral("TLVR"), QStringLiteral("TLVR"), QStringLiteral("PWDB"));
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
}
