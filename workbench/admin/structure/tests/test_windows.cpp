// The structure windows against a demo database: the index drop, the browser's
// pages and favourites, and the reference switch script, each read back
// through a second session.
#include "admin/structure/fmCmpStru.h"
#include "admin/structure/fmDisRef.h"
#include "admin/structure/fmDisTrigg.h"
#include "admin/structure/fmGenReplProc.h"
#include "admin/structure/fmSQLUtl.h"
#include "admin/structure/fmTableStru.h"

#include "common/IDialogs.h"
#include "common/profile.h"
#include "db/dataset.h"
#include "db/qt/DataSetModel.h"
#include "server/local/demo.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"
#include "workbench/tests/handlerSweep.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

QString s(const char *t) { return QString::fromUtf8(t); }

// The database, the application and the message list are shared by the whole suite, while the main
// window is new for each test. Committed changes therefore carry over from test to test. For
// example, DropModeRecreatesKeysWithTheirDeleteRules deletes the SW_PAR row with K1 = 1, which
// DataPageFiltersAndWritesThroughTheGrid needs, so it has to run after it.
class StructureWindows : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        app = wbtest::startApplication(*dir, "admin_structure_window_tests");
        server::createDemoDatabase(dir->filePath(s("dbroot/DEMO")));
        // Message boxes are answered here without a user, and their texts end up in messages,
        // where the tests read them.
        wbtest::answerMessageBoxes(messages, mbYes, mrYes);
        auto t = other();
        // The table prefixes keep the tests apart: SU_ and SX_ serve the index drops, SW_ the
        // references and the paging, SK_ the editing and the kept script. SW_PAR has a two-column
        // key and two referencing keys with different delete rules, so a script that loses a
        // column or a rule shows up. SU_CK is both a check constraint and an ordinary index on
        // SU_T.
        for (const char *sql : {
                 "create table SW_PAR (K1 number(8) not null, K2 number(8) not null, NAME varchar2(30), "
                 "constraint SW_PAR_PK primary key (K1, K2))",
                 "create table SW_CHILD (ID number(8) primary key, P1 number(8), P2 number(8), "
                 "constraint SW_CHILD_FK foreign key (P1, P2) references SW_PAR (K1, K2) on delete cascade)",
                 "create table SW_NOTE (ID number(8) primary key, P1 number(8), P2 number(8), "
                 "constraint SW_NOTE_FK foreign key (P1, P2) references SW_PAR (K1, K2) on delete set null)",
                 "insert into SW_PAR values (1, 1, 'Smith')",
                 "insert into SW_PAR values (2, 2, 'Jones')",
                 "insert into SW_CHILD values (10, 1, 1)",
                 "insert into SW_NOTE values (20, 1, 1)",
                 "create table SU_T (A number(8), B number(8), C number(8), constraint SU_T_PK primary key (A), "
                 "constraint SU_CK check (B > 0))",
                 "create table SU_T2 (A number(8))",
                 "create table SX_T (A number(8))",
                 "create index SU_I1 on SU_T (B)",
                 "create index SU_I2 on SU_T2 (A)",
                 "create index SU_CK on SU_T (C)",
                 "create index SX_I1 on SX_T (A)",
                 "create table SK_EDIT (ID number(8) primary key, NAME varchar2(20) not null, "
                 "constraint SK_EDIT_NAME_CK check (NAME not like 'X%' and NAME <> 'NOBODY AT ALL'))",
                 "insert into SK_EDIT values (1, 'Smith')",
                 "insert into SK_EDIT values (2, 'Jones')",
                 "insert into SK_EDIT values (3, 'Brown')",
                 "create table SK_PAR (ID number(8) primary key)",
                 "create table SK_CHI (ID number(8) primary key, PAR_ID number(8), "
                 "constraint SK_CHI_FK foreign key (PAR_ID) references SK_PAR (ID) on delete cascade)",
                 "create table SW_BIG (ID number(8), TXT varchar2(20))",
                 "begin for i in 1..2000 loop insert into SW_BIG values (i, 'row ' || i); end loop; end;",
             })
            wbtest::exec(*t, s(sql));
        // The SW_BIG rows are inserted after the last create statement, so no later DDL commits
        // them implicitly. The tests read through other sessions, which see committed rows only.
        t->Commit();
    }
    static void TearDownTestSuite()
    {
        // The responder is taken out first. The directory goes last, because the application was
        // started on it and the database lies in it.
        setMsgBoxResponder({});
        delete app;
        delete dir;
    }
    void SetUp() override
    {
        // Cleared so that messages.last() and the isEmpty() checks speak of the running test only.
        messages.clear();
        fm = std::make_unique<TfmMain>(QStringList());
        // The main window logs on with the short name DEMO, whereas other() gives the full path of
        // the same database directory.
        wbtest::logOn(*fm->osOracle, s("TLVR"), QString::fromLatin1(server::kTlvrPassword), s("DEMO"));
        fm->connUser = s("TLVR");
        fm->connServer = s("DEMO");
        fm->currOwner = s("TLVR");
        // The expected captions, such as "Drop References", are those of this language.
        fm->currLanguage = s("ANG");
        // Saved reference scripts go into this folder, named owner.table.SQL, for example
        // comments/TLVR.SW_PAR.SQL.
        fm->currCommentsFile = dir->filePath(s("comments"));
    }
    void TearDown() override
    {
        // The tests create most windows without a parent, so destroying the main window would not
        // remove them. close() only schedules the deletion, which keeps the pointers of this list
        // usable during the loop.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != fm.get() && w->testAttribute(Qt::WA_DeleteOnClose))
                w->close();
        // Pending events of the closed windows run while the main window still exists.
        QApplication::processEvents();
        fm.reset();
    }

    static std::unique_ptr<db::TOracleSession> other()
    {
        // Each call opens a session of its own, owned by the caller. What it reads has been
        // committed, so a check through it proves more than a look at the grid, which also shows
        // values not yet written.
        auto o = std::make_unique<db::TOracleSession>();
        wbtest::logOn(*o, s("TLVR"), QString::fromLatin1(server::kTlvrPassword), dir->filePath(s("dbroot/DEMO")));
        return o;
    }
    static QStringList column(const QString &sql)
    {
        auto o = other();
        db::TOracleQuery q(o.get());
        q.SQL = sql;
        q.Execute();
        QStringList out;
        // Only the first field of each row is kept, in the order the query delivers, so callers
        // that compare several rows need an order by.
        for (; !q.Eof(); q.Next())
            out << q.FieldAsString(0);
        return out;
    }
    // Status and delete rule of the keys that reference SW_PAR, as another session sees them.
    static QStringList keys()
    {
        // One line per key, for example "SW_CHILD_FK ENABLED CASCADE". Dropped keys are missing
        // from the list and disabled ones stay in it, which tells the two modes of the switch
        // script apart.
        return column(s("select constraint_name || ' ' || status || ' ' || delete_rule from all_constraints "
                        "where owner = 'TLVR' and r_constraint_name = 'SW_PAR_PK' order by constraint_name"));
    }

    // A browser on table `table` of TLVR, chosen in the table list.
    TfmTableStru *browser(const char *table)
    {
        // No parent is given: TearDown closes the window, so the tests do not delete it.
        auto *w = new TfmTableStru(nullptr);
        w->show();
        w->cbUser->setEditText(s("TLVR"));
        w->edTabela->setText(s(table));
        w->btStruClick();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns a pointer.
        EXPECT_EQ(w->dsTables->rowCount(), 1);
        // Making the row current is what chooses the table; the pages read afterwards belong to
        // it.
        w->dbgTables->setCurrentIndex(w->dsTables->index(0, 1));
        return w;
    }

    // The user clicks the page's tab.
    static void clickTab(TfmTableStru *w, QWidget *page)
    {
        QTabBar *bar = w->pcTable->tabBar();
        // A real mouse click takes the same path as the user's, unlike the setCurrentWidget calls
        // in other tests.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w->pcTable->indexOf(page)).center());
        // A failed ASSERT leaves only this helper, not the test that called it. The same holds in
        // clickCell.
        ASSERT_EQ(w->pcTable->currentWidget(), page);
    }
    // The user clicks a cell of a grid.
    static void clickCell(QAbstractItemView *g, int row, int column)
    {
        const QModelIndex i = g->model()->index(row, column);
        // visualRect gives viewport coordinates, so a cell scrolled out of sight would be clicked
        // outside the viewport and missed.
        g->scrollTo(i);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
        ASSERT_EQ(g->currentIndex(), i);
    }
    // F2 on the grid's current cell, the text selected with Ctrl+A and replaced by `text`.
    static QLineEdit *typeIntoCell(QAbstractItemView *g, const QString &text)
    {
        // The editor is left open and belongs to the view. The caller ends the edit with a key or
        // a click and must not use the pointer after that.
        QTest::keyClick(g, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(g->indexWidget(g->currentIndex()));
        // No line edit means that the cell could not be opened for editing; callers assert on the
        // null pointer.
        if (!editor)
            return nullptr;
        // The old text is deleted explicitly because an empty `text` sends no keys: without this
        // step the case "" would leave the old value in place.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
        return editor;
    }
    // The names of SK_EDIT by id, as another session sees them.
    static QStringList names() { return column(s("select name from sk_edit order by id")); }

    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    // Message texts in the order they were shown, the newest last.
    static inline QStringList messages;
    std::unique_ptr<TfmMain> fm;
};

TEST_F(StructureWindows, IndexDropUsesTheOwnerTheListWasReadFor)
{
    auto *w = new TfmSQLUtl(nullptr);
    w->show();
    EXPECT_EQ(w->edOwner->text(), s("TLVR"));
    w->mmDropindexesClick();
    // The index prefix S alone would also let SX_I1 through; the table prefix SU_ keeps it out,
    // since that index lies on SX_T.
    w->edIdxFilter->setText(s("S"));
    w->edTabFilter->setText(s("SU_"));
    w->btRefreshClick();
    // Neither the key's index nor the one named like a check constraint; tables by prefix.
    QStringList listed;
    for (int r = 0; r < w->dsDropIndexes->rowCount(); ++r)
        listed << w->dsDropIndexes->item(r, 0)->text() + s(".") + w->dsDropIndexes->item(r, 1)->text();
    EXPECT_EQ(listed, (QStringList{s("SU_T.SU_I1"), s("SU_T2.SU_I2")}));

    // The list on screen was read for TLVR. Changing the box afterwards must not turn the drop
    // towards ZENTOR.
    w->edOwner->setText(s("ZENTOR"));
    w->btDropClick();
    EXPECT_TRUE(messages.contains(s("Are you sure")));
    // SU_I1 and SU_I2 are gone. The two that remain are those the list had left out.
    EXPECT_EQ(column(s("select index_name from all_indexes where owner = 'TLVR' and index_name like 'SU%' "
                       "order by index_name")),
              (QStringList{s("SU_CK"), s("SU_T_PK")}));

    // Again without a refresh: the first drop is refused and the pass stops there.
    messages.clear();
    // The list still names both dropped indexes. Had the pass gone on after SU_I1, the last
    // message would name SU_I2.
    w->btDropClick();
    EXPECT_EQ(messages.last(), s("ERROR ON DELETING INDEX :SU_I1"));
}

TEST_F(StructureWindows, IndexDropWithoutOwnerDropsNothing)
{
    auto *w = new TfmSQLUtl(nullptr);
    w->show();
    w->edOwner->clear();
    // Return in the filter box refreshes the list, so btRefresh is not needed here.
    QTest::keyClicks(w->edIdxFilter, s("SX_"));
    QTest::keyClick(w->edIdxFilter, Qt::Key_Return);
    // The index is listed even with an empty owner, so it is the drop itself that has to fail.
    ASSERT_EQ(w->dsDropIndexes->rowCount(), 1);
    QTest::mouseClick(w->btDrop, Qt::LeftButton);
    EXPECT_EQ(messages.last(), s("ERROR ON DELETING INDEX :SX_I1"));
    // The index is looked up in the dictionary too, since the error message alone would not prove
    // that it survived.
    EXPECT_EQ(column(s("select index_name from all_indexes where index_name = 'SX_I1'")), QStringList{s("SX_I1")});
}

TEST_F(StructureWindows, PagesOfATable)
{
    TfmTableStru *w = browser("SW_CHILD");
    EXPECT_EQ(w->currTableName, s("SW_CHILD"));
    w->pcTable->setCurrentWidget(w->tabConstr);
    QStringList rows;
    for (int r = 0; r < w->sgConstraints->rowCount(); ++r)
        if (w->sgConstraints->item(r, 2)->text() != s("Cons.")) // not-null checks, where a database shows them
            rows << w->sgConstraints->item(r, 1)->text() + s(" ") + w->sgConstraints->item(r, 2)->text();
    // A key of two columns gives one row per column, so SW_CHILD_FK appears twice, for P1 and for
    // P2.
    EXPECT_EQ(rows, (QStringList{s("SW_PAR_PK  -  P1 Ref."), s("SW_PAR_PK  -  P2 Ref."), s("ID PK")}));
    w->pcTable->setCurrentWidget(w->tabRef);
    ASSERT_EQ(w->tvRef->topLevelItemCount(), 1);
    // Seen from the child, the tree names the referenced key, its table with the owner, and the
    // key's columns.
    EXPECT_EQ(w->tvRef->topLevelItem(0)->text(0), s("  SW_PAR_PK   SW_PAR (TLVR)  K1,K2"));
    w->pcTable->setCurrentWidget(w->TabColumns);
    EXPECT_EQ(w->sgColumns->rowCount(), 3);

    TfmTableStru *p = browser("SW_PAR");
    p->pcTable->setCurrentWidget(p->tabDep);
    ASSERT_EQ(p->tvDep->topLevelItemCount(), 1);
    EXPECT_EQ(p->tvDep->topLevelItem(0)->text(0), s("SW_PAR_PK (TLVR)   K1,K2"));
    // Seen from the parent, there is one child for each foreign key on SW_PAR, that of SW_CHILD
    // and that of SW_NOTE.
    EXPECT_EQ(p->tvDep->topLevelItem(0)->childCount(), 2);
}

TEST_F(StructureWindows, DataPageFiltersAndWritesThroughTheGrid)
{
    TfmTableStru *w = browser("SW_PAR");
    w->pcTable->setCurrentWidget(w->TabColumns);
    // NAME is marked before K1 on purpose: the select list below has K1 first, so it follows the
    // order of the table and not that of the clicks.
    w->sgColumnsClick(2, 0); // mark NAME
    w->sgColumnsClick(0, 0); // mark K1
    w->edFilter->setText(s("where name = 'Smith'"));
    w->pcTable->setCurrentWidget(w->tabData);
    // Entering the page turns the filter to upper case but leaves the quoted literal alone;
    // 'SMITH' would find no row.
    EXPECT_EQ(w->edFilter->text(), s("WHERE NAME = 'Smith'"));
    // ROWID is added to the marked columns so that a changed row can be found again when it is
    // written.
    EXPECT_EQ(w->quData->SQL, s("SELECT XX.\"K1\" ,XX.\"NAME\" ,ROWID FROM \"TLVR\".\"SW_PAR\" XX\r\nWHERE NAME = 'Smith'"));
    ASSERT_EQ(w->dsData->rowCount(), 1);
    // Column 1 is NAME because only K1 and NAME were selected; in the table itself it would be K2.
    ASSERT_TRUE(w->dsData->setData(w->dsData->index(0, 1), s("Smythe")));
    ASSERT_TRUE(w->dsData->Post());
    EXPECT_EQ(column(s("select name from sw_par where k1 = 1")), QStringList{s("Smythe")});
    // Puts the name back, since the table is shared with the other tests.
    wbtest::exec(*other(), s("update sw_par set name = 'Smith' where k1 = 1"));

    // A title click adds the column to the filter.
    w->dbgDataTitleClick(0);
    EXPECT_EQ(w->edFilter->text(), s("WHERE NAME = 'Smith'  AND K1="));
}

TEST_F(StructureWindows, RowsOfABigTableAreFetchedAsTheGridNeedsThem)
{
    TfmTableStru *w = browser("SW_BIG");
    w->pcTable->setCurrentWidget(w->tabData);
    // With no column marked the select takes XX.* and with an empty filter it has no where clause.
    EXPECT_EQ(w->quData->SQL, s("SELECT XX.*,ROWID FROM \"TLVR\".\"SW_BIG\" XX"));
    ASSERT_TRUE(w->quData->Active());
    // RecordCount grows with the rows fetched so far. A value below the 2000 rows inserted shows
    // that opening the page did not read the whole table.
    EXPECT_FALSE(w->quData->AllFetched());
    EXPECT_LT(w->quData->RecordCount(), 2000);
}

TEST_F(StructureWindows, TablesThroughADatabaseLink)
{
    auto *w = new TfmTableStru(nullptr);
    w->show();
    // Entry 0 stands for no link, as the return to it below shows, so a real link is found at 1 or
    // later; findText gives -1 when there is none.
    ASSERT_GE(w->cbDBLink->findText(s("DORLIN")), 1);
    w->cbDBLink->setCurrentIndex(w->cbDBLink->findText(s("DORLIN")));
    // The link's user becomes the owner; the pages that read no link are hidden.
    EXPECT_EQ(w->cbUser->currentText(), s("DORLIN"));
    for (QWidget *p : {w->tabConstr, w->tabDep, w->tabEnDis, w->tabRef, w->tabView})
        EXPECT_FALSE(w->pcTable->isTabVisible(w->pcTable->indexOf(p)));
    w->edTabela->setText(s("ZGODOVINA_LOG"));
    w->btStruClick();
    ASSERT_EQ(w->dsTables->rowCount(), 1);
    w->dbgTables->setCurrentIndex(w->dsTables->index(0, 1));
    w->pcTable->setCurrentWidget(w->TabColumns);
    EXPECT_GT(w->sgColumns->rowCount(), 3);
    w->pcTable->setCurrentWidget(w->tabData);
    // Through a link the statement has neither the XX alias nor ROWID, and the link name follows
    // the quoted table.
    EXPECT_EQ(w->quData->SQL, s("SELECT * FROM \"DORLIN\".\"ZGODOVINA_LOG\"@DORLIN"));
    ASSERT_TRUE(w->quData->Active()) << messages.join(s("|")).toStdString();
    EXPECT_GT(w->dsData->rowCount(), 0);
    EXPECT_FALSE(w->quData->CanModify()); // no row id through a link

    // Back without a link: the pages return and the owner box is emptied.
    w->cbDBLink->setCurrentIndex(0);
    EXPECT_TRUE(w->pcTable->isTabVisible(w->pcTable->indexOf(w->tabConstr)));
    EXPECT_TRUE(w->cbUser->currentText().isEmpty());
}

TEST_F(StructureWindows, FavouritesAreSavedAndChosen)
{
    // The current table is what spInsertClick adds, shown as table and then owner: SW_PAR.TLVR.
    TfmTableStru *w = browser("SW_PAR");
    w->spInsertClick();
    ASSERT_EQ(w->tvSelected->topLevelItemCount(), 1);
    QTreeWidgetItem *fav = w->tvSelected->topLevelItem(0);
    EXPECT_EQ(fav->text(0), s("SW_PAR.TLVR"));
    w->tvSelected->setCurrentItem(fav);
    // The favourite has to be the chosen one before columns are marked, because the marks are
    // stored below it.
    w->tvSelectedClick(fav);
    w->pcTable->setCurrentWidget(w->TabColumns);
    w->sgColumnsClick(2, 0);
    // Leaving the column grid is the step that copies the marked column under the favourite.
    w->sgColumnsExit();
    EXPECT_EQ(fav->child(0)->text(0), s("NAME"));
    w->btSaveSelectedClick();
    ProfileFile ini(dir->filePath(s("home/ZOVAROD.INI")));
    // The keys in the profile are numbered from 1, and the column key carries the number of its
    // table.
    EXPECT_EQ(ini.readString(s("SELECTED"), s("S_TAB1")), s("SW_PAR.TLVR"));
    EXPECT_EQ(ini.readString(s("SELECTED"), s("S_COL1")), s("NAME"));
    // The profile lies in the suite's shared directory; without this, later tests would start with
    // a saved favourite.
    ini.eraseSection(s("SELECTED"));
}

TEST_F(StructureWindows, SwitchScriptDisablesAndEnablesEveryReferencingKey)
{
    TfmTableStru *w = browser("SW_PAR");
    w->pcTable->setCurrentWidget(w->tabEnDis);
    // Prepare builds the scripts from the keys as they are now; until it has run there is nothing
    // for the other two buttons to execute.
    w->btPrepareClick();
    EXPECT_TRUE(w->btDisable->isEnabled());
    EXPECT_EQ(w->meBrisi->toPlainText().split(s("\n")).size(), 4);
    w->btDisableClick();
    EXPECT_EQ(keys(), (QStringList{s("SW_CHILD_FK DISABLED CASCADE"), s("SW_NOTE_FK DISABLED SET NULL")}));
    // Once the keys are disabled the button is off again, which leaves Enable as the next step.
    EXPECT_FALSE(w->btDisable->isEnabled());
    w->btEnableClick();
    EXPECT_EQ(messages.last(), s("Enable References  SUCCESFULL"));
    EXPECT_EQ(keys(), (QStringList{s("SW_CHILD_FK ENABLED CASCADE"), s("SW_NOTE_FK ENABLED SET NULL")}));
    // Enforced again: a row without parent is refused.
    EXPECT_THROW(wbtest::exec(*other(), s("insert into SW_CHILD values (11, 9, 9)")), db::EOracleError);
}

TEST_F(StructureWindows, DropModeRecreatesKeysWithTheirDeleteRules)
{
    TfmTableStru *w = browser("SW_PAR");
    w->pcTable->setCurrentWidget(w->tabEnDis);
    w->cbDrop->setChecked(true);
    // setChecked does not emit clicked, so the handler that changes the captions is called by
    // hand.
    w->cbDropClick();
    EXPECT_EQ(w->btDisable->text(), s("Drop References"));
    w->btPrepareClick();
    // In drop mode the restoring script is also written to a file: after the drop the dictionary
    // no longer knows the keys, and a script held only in the window could be lost with it.
    const QString file = dir->filePath(s("comments/TLVR.SW_PAR.SQL"));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(messages.last(), s("Script is saved into ") + file + s("!"));
    w->btDisableClick();
    EXPECT_TRUE(keys().isEmpty());
    w->btEnableClick();
    EXPECT_EQ(keys(), (QStringList{s("SW_CHILD_FK ENABLED CASCADE"), s("SW_NOTE_FK ENABLED SET NULL")}));

    // The rules work: deleting the parent removes the child and empties the note's key.
    auto o = other();
    wbtest::exec(*o, s("delete from SW_PAR where K1 = 1"));
    // column() reads through another session, which would not see the delete before this commit.
    o->Commit();
    EXPECT_TRUE(column(s("select id from SW_CHILD")).isEmpty());
    // nvl turns the null into a visible word, so an emptied key differs clearly from a missing
    // row.
    EXPECT_EQ(column(s("select nvl(to_char(P1), 'null') from SW_NOTE")), QStringList{s("null")});
}

TEST_F(StructureWindows, DropModeStopsWhenTheScriptCannotBeSaved)
{
    // An ordinary file stands where a folder would be needed, so blocked/sub cannot be created and
    // saving the script fails.
    QFile blocker(dir->filePath(s("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    fm->currCommentsFile = blocker.fileName() + s("/sub");
    TfmTableStru *w = browser("SW_PAR");
    w->pcTable->setCurrentWidget(w->tabEnDis);
    w->cbDrop->setChecked(true);
    w->btPrepareClick();
    EXPECT_FALSE(w->btDisable->isEnabled());
    // The handler is called directly although the button is disabled, to show that it drops
    // nothing even then.
    w->btDisableClick();
    EXPECT_EQ(keys().size(), 2); // nothing dropped
}

TEST_F(StructureWindows, TypedValuesArePostedOnEnterOrLeavingTheRowAndCommitted)
{
    TfmTableStru *w = browser("SK_EDIT");
    clickTab(w, w->tabData);
    ASSERT_EQ(w->dsData->rowCount(), 3);
    const int name = w->quData->FieldIndex(s("NAME"));
    ASSERT_GE(name, 0);
    // Rows are found by the value now shown, because the page's query has no order by. After an
    // edit the new value has to be asked for, as with "Smithe" below. A value not found gives -1.
    auto rowOf = [&](const char *value) {
        for (int r = 0; r < w->dsData->rowCount(); ++r)
            if (w->dsData->index(r, name).data().toString() == s(value))
                return r;
        return -1;
    };

    // Enter in the cell's editor.
    clickCell(w->dbgData, rowOf("Smith"), name);
    QLineEdit *editor = typeIntoCell(w->dbgData, s("Smithe"));
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets work queued by the key run before the second session looks.
    QApplication::processEvents();
    EXPECT_EQ(names(), (QStringList{s("Smithe"), s("Jones"), s("Brown")}));

    // Down out of the editor to the next row.
    clickCell(w->dbgData, rowOf("Jones"), name);
    editor = typeIntoCell(w->dbgData, s("Jonas"));
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(names(), (QStringList{s("Smithe"), s("Jonas"), s("Brown")}));

    // A click on another row while the editor is open.
    clickCell(w->dbgData, rowOf("Brown"), name);
    editor = typeIntoCell(w->dbgData, s("Browne"));
    ASSERT_TRUE(editor);
    // The click ends the open editor and leaves the row in one step; the value must be posted
    // before the other row becomes current.
    clickCell(w->dbgData, rowOf("Smithe"), name);
    QApplication::processEvents();
    EXPECT_EQ(names(), (QStringList{s("Smithe"), s("Jonas"), s("Browne")}));
    EXPECT_EQ(w->quData->State(), db::TOracleDataSet::dsBrowse);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(s("|")).toStdString();
}

TEST_F(StructureWindows, DownOnTheLastRowAndInsertAddRowsThatArePostedAsEdits)
{
    auto t = other();
    wbtest::exec(*t, s("create table SK_NEW (ID number(8), NAME varchar2(20))"));
    wbtest::exec(*t, s("insert into SK_NEW values (1, 'Smith')"));
    wbtest::exec(*t, s("insert into SK_NEW values (2, 'Jones')"));
    t->Commit();
    TfmTableStru *w = browser("SK_NEW");
    clickTab(w, w->tabData);
    ASSERT_EQ(w->dsData->rowCount(), 2);
    const int id = w->quData->FieldIndex(s("ID"));
    const int name = w->quData->FieldIndex(s("NAME"));
    // A null id is sorted as 99, so such rows come last, and Oracle joins a null as empty text:
    // the row without id reads ":Green".
    const auto rows = [] { return column(s("select id || ':' || name from sk_new order by nvl(id, 99)")); };

    // Down on the last row: a new row; the last row's value is not touched.
    clickCell(w->dbgData, 1, id);
    QTest::keyClick(w->dbgData, Qt::Key_Down);
    ASSERT_EQ(w->dsData->rowCount(), 3);
    EXPECT_EQ(w->dbgData->currentIndex(), w->dsData->index(2, id));
    QLineEdit *editor = typeIntoCell(w->dbgData, s("3"));
    ASSERT_TRUE(editor);
    // Tab moves on to NAME in the same new row, so both values go into one insert.
    QTest::keyClick(editor, Qt::Key_Tab);
    editor = typeIntoCell(w->dbgData, s("Brown"));
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(rows(), (QStringList{s("1:Smith"), s("2:Jones"), s("3:Brown")}));

    // Down out of an open editor on the last row posts the value and adds the next row.
    clickCell(w->dbgData, 2, name);
    QTest::keyClick(w->dbgData, Qt::Key_Down);
    editor = typeIntoCell(w->dbgData, s("Green"));
    ASSERT_TRUE(editor);
    // The grid had four rows here. Green is posted as the fourth and Down adds an empty fifth,
    // hence the count of 5 below.
    QTest::keyClick(editor, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(rows(), (QStringList{s("1:Smith"), s("2:Jones"), s("3:Brown"), s(":Green")}));
    // A new row left empty is dropped, not written.
    ASSERT_EQ(w->dsData->rowCount(), 5);
    // On a new row still empty, Down adds no further row; Up then leaves it and the count falls
    // back to 4.
    QTest::keyClick(w->dbgData, Qt::Key_Down);
    EXPECT_EQ(w->dsData->rowCount(), 5);
    QTest::keyClick(w->dbgData, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(w->dsData->rowCount(), 4);
    EXPECT_EQ(w->quData->State(), db::TOracleDataSet::dsBrowse);

    // Insert: a new row before the current one.
    clickCell(w->dbgData, 1, id);
    QTest::keyClick(w->dbgData, Qt::Key_Insert);
    ASSERT_EQ(w->dsData->rowCount(), 5);
    EXPECT_EQ(w->dbgData->currentIndex(), w->dsData->index(1, id));
    editor = typeIntoCell(w->dbgData, s("0"));
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(rows(), (QStringList{s("0:"), s("1:Smith"), s("2:Jones"), s("3:Brown"), s(":Green")}));
    // The new row stays where it was inserted: Smith is row 0, the new one row 1, and Jones has
    // moved from 1 to 2.
    EXPECT_EQ(w->dsData->index(2, name).data().toString(), s("Jones"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(s("|")).toStdString();
}

TEST_F(StructureWindows, ARefusedPostIsShownAndTheTypedValueKept)
{
    // Restores the starting names, so the result does not depend on the edits committed by the
    // test before.
    wbtest::exec(*other(), s("update sk_edit set name = decode(id, 1, 'Smith', 2, 'Jones', 'Brown')"));
    TfmTableStru *w = browser("SK_EDIT");
    clickTab(w, w->tabData);
    const int name = w->quData->FieldIndex(s("NAME"));
    const int edited = 1;
    const QString before = w->dsData->index(edited, name).data().toString();
    // XENIA breaks the X% half of SK_EDIT_NAME_CK and NOBODY AT ALL the other half; the empty text
    // is null to Oracle and breaks the not null rule. Key_Tab is only a marker for "click another
    // row", and no Tab is sent.
    const struct {
        const char *typed;
        Qt::Key end; // Enter in the editor, or the editor left by a click on another row
    } cases[] = {{"XENIA", Qt::Key_Return}, {"NOBODY AT ALL", Qt::Key_Tab}, {"", Qt::Key_Return}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        // From the second round on, the row is still in editing with the refused value; a click on
        // the same row must not post it.
        clickCell(w->dbgData, edited, name);
        QLineEdit *editor = typeIntoCell(w->dbgData, s(c.typed));
        ASSERT_TRUE(editor);
        if (c.end == Qt::Key_Return)
            QTest::keyClick(editor, Qt::Key_Return);
        else
            clickCell(w->dbgData, edited + 1, name);
        QApplication::processEvents();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.last().contains(s("ORA-"))) << messages.last().toStdString();
        // Back on the edited row, still in editing with the typed value; nothing written.
        EXPECT_EQ(w->dbgData->currentIndex().row(), edited);
        EXPECT_EQ(w->quData->State(), db::TOracleDataSet::dsEdit);
        EXPECT_EQ(w->quData->Value(edited, name).toString(), s(c.typed));
        // The database still has the old name although the grid shows the typed one.
        EXPECT_EQ(column(s("select name from sk_edit where id = 2")), QStringList{before});
    }

    // Corrected in the cell and posted with Enter in its editor.
    messages.clear();
    QLineEdit *editor = typeIntoCell(w->dbgData, s("Jonas"));
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(s("|")).toStdString();
    EXPECT_EQ(w->quData->State(), db::TOracleDataSet::dsBrowse);
    EXPECT_EQ(column(s("select name from sk_edit where id = 2")), QStringList{s("Jonas")});

    // Refused again, corrected, Tab closes the editor on the same row, Enter on the grid posts.
    editor = typeIntoCell(w->dbgData, s("XAVER"));
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(messages.size(), 1);
    editor = typeIntoCell(w->dbgData, s("Jonah"));
    ASSERT_TRUE(editor);
    // Tab ends the editor but stays in the row, so nothing is posted yet and the state remains
    // dsEdit.
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(w->dbgData->currentIndex().row(), edited);
    EXPECT_EQ(w->quData->State(), db::TOracleDataSet::dsEdit);
    QTest::keyClick(w->dbgData, Qt::Key_Return);
    // The one message is the refusal of XAVER; posting Jonah adds none.
    EXPECT_EQ(messages.size(), 1) << messages.join(s("|")).toStdString();
    EXPECT_EQ(w->quData->State(), db::TOracleDataSet::dsBrowse);
    EXPECT_EQ(column(s("select name from sk_edit where id = 2")), QStringList{s("Jonah")});
}

TEST_F(StructureWindows, CellViewerFollowsTheCurrentRowAndIsHiddenWhenThePageIsLeft)
{
    TfmTableStru *w = browser("SK_EDIT");
    clickTab(w, w->tabData);
    const int name = w->quData->FieldIndex(s("NAME"));
    clickCell(w->dbgData, 0, 0);
    QHeaderView *titles = w->dbgData->horizontalHeader();
    // The middle of the NAME title is computed from the section's position and width. This click
    // opens the viewer for that column.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      QPoint(titles->sectionViewportPosition(name) + titles->sectionSize(name) / 2, titles->height() / 2));
    ASSERT_FALSE(w->dbCelMemo->isHidden());
    EXPECT_EQ(w->dbCelMemo->toPlainText(), w->dsData->index(0, name).data().toString());
    QTest::keyClick(w->dbgData, Qt::Key_Down);
    EXPECT_EQ(w->dbgData->currentIndex().row(), 1);
    EXPECT_EQ(w->dbCelMemo->toPlainText(), w->dsData->index(1, name).data().toString());

    // The viewer has to be hidden on return, although the page and its grid are the same.
    clickTab(w, w->TabColumns);
    clickTab(w, w->tabData);
    EXPECT_TRUE(w->dbCelMemo->isHidden());
}

TEST_F(StructureWindows, DroppedKeysAreNeverLostToAnEmptyScript)
{
    // SK_PAR's primary key was created without a name, so its generated name is looked up by table
    // and constraint type.
    auto skKeys = [] {
        return column(s("select constraint_name || ' ' || delete_rule from all_constraints "
                        "where owner = 'TLVR' and r_constraint_name = (select constraint_name from all_constraints "
                        "where owner = 'TLVR' and table_name = 'SK_PAR' and constraint_type = 'P')"));
    };
    ASSERT_EQ(skKeys(), QStringList{s("SK_CHI_FK CASCADE")});
    TfmTableStru *w = browser("SK_PAR");
    clickTab(w, w->tabEnDis);
    QTest::mouseClick(w->cbDrop, Qt::LeftButton);
    QTest::mouseClick(w->btPrepare, Qt::LeftButton);
    const QString file = dir->filePath(s("comments/TLVR.SK_PAR.SQL"));
    // Reads the file anew on each call, and gives an empty string if it cannot be opened.
    auto saved = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    const QString script = saved();
    ASSERT_TRUE(script.contains(s("add constraint \"SK_CHI_FK\""))) << script.toStdString();
    // From here on the saved file and the script in the window are the only record of the key.
    QTest::mouseClick(w->btDisable, Qt::LeftButton);
    ASSERT_TRUE(skKeys().isEmpty());

    // A click on the table empties both scripts.
    clickTab(w, w->tabTables);
    clickCell(w->dbgTables, 0, 1);
    EXPECT_TRUE(w->meNazaj->toPlainText().isEmpty());
    EXPECT_FALSE(w->btDisable->isEnabled());
    clickTab(w, w->tabEnDis);

    // Running the emptied script is no success, and the way back stays offered.
    messages.clear();
    QTest::mouseClick(w->btEnable, Qt::LeftButton);
    EXPECT_EQ(messages, (QStringList{s("The script is empty: nothing was run.\r\nRestoring script: ") + file,
                                     s("Create References  UNSUCCESFULL")}));
    EXPECT_TRUE(w->btEnable->isEnabled());

    // Preparing again finds no key to write: the restoring script is kept as it was.
    messages.clear();
    // With the key dropped, a new script would be empty, and writing it would destroy the only
    // copy that can restore the key.
    QTest::mouseClick(w->btPrepare, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{s("The new script has no statements; the restoring script is kept: ") + file});
    EXPECT_EQ(saved(), script);
    EXPECT_FALSE(w->btDisable->isEnabled());

    // The kept script brings the key back.
    w->meNazaj->setPlainText(script);
    messages.clear();
    QTest::mouseClick(w->btEnable, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{s("Create References  SUCCESFULL")});
    EXPECT_EQ(skKeys(), QStringList{s("SK_CHI_FK CASCADE")});
}

TEST_F(StructureWindows, EveryPageTabIsReachableAtTheDefaultSize)
{
    fm->CurrStructureSelected = s("D"); // the favourites panel narrows the pages
    // Captions differ in length between the languages, so a row of tabs that fits in one may
    // overflow in the other.
    for (const char *language : {"ANG", "SLO"}) {
        SCOPED_TRACE(language);
        fm->currLanguage = s(language);
        auto *w = new TfmTableStru(nullptr);
        ASSERT_EQ(w->size(), QSize(980, 640));
        w->show();
        w->resize(980, 640); // a first show on a smaller screen shrinks the window to it
        QApplication::processEvents();
        ASSERT_TRUE(w->paSelected->isVisible());
        QTabBar *bar = w->pcTable->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << bar->tabText(i).toStdString();
        // QTabBar shows its scroll buttons when the tabs do not fit, so a visible arrow means that
        // some page is out of reach.
        for (const QToolButton *arrow : bar->findChildren<QToolButton *>())
            EXPECT_FALSE(arrow->isVisible());
        w->close();
    }
}

TEST_F(StructureWindows, ConstraintTitlesAndConditionsAreShownWhole)
{
    TfmTableStru *w = browser("SK_EDIT");
    clickTab(w, w->tabConstr);
    QTableWidget *g = w->sgConstraints;
    ASSERT_GE(g->rowCount(), 2);
    QStringList conditions;
    // Column 1 holds the condition text, where the longest check is expected in full.
    for (int r = 0; r < g->rowCount(); ++r)
        conditions << g->item(r, 1)->text();
    EXPECT_TRUE(conditions.join(s("|")).contains(s("NOBODY AT ALL"))) << conditions.join(s("|")).toStdString();
    for (int c = 0; c < g->columnCount(); ++c) {
        // Each column must be wide enough for its title and, in the loop below, for the text of
        // every cell.
        EXPECT_GE(g->columnWidth(c), g->horizontalHeader()->sectionSizeHint(c)) << c;
        for (int r = 0; r < g->rowCount(); ++r)
            EXPECT_GE(g->columnWidth(c), g->fontMetrics().horizontalAdvance(g->item(r, c)->text())) << r << "," << c;
    }
}

} // namespace

// Each window of the room, its buttons pressed while the database refuses:
// every handler catches its own errors.
TEST_F(StructureWindows, NoHandlerLetsADatabaseErrorReachTheLastGuard)
{
    // Each entry builds a fresh window with the main window as argument. The lambdas capture by
    // reference and are used up before TearDown resets fm.
    const std::function<QWidget *()> windows[] = {[&] { return new TfmTableStru(fm.get()); }, [&] { return new TfmDisTrigg(fm.get()); },
                                                  [&] { return new TfmDisRef(fm.get()); }, [&] { return new TfmGenReplProc(fm.get()); },
                                                  [&] { return new TfmSQLUtl(fm.get()); }, [&] { return new TfmCmpStru(fm.get()); }};
    wbtest::sweepWindows(windows);
}
