// The structure windows against a demo database: the index drop, the browser's
// pages and favourites, and the reference switch script, each read back
// through a second session.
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

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

QString s(const char *t) { return QString::fromUtf8(t); }

class StructureWindows : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        app = wbtest::startApplication(*dir, "admin_structure_window_tests");
        server::createDemoDatabase(dir->filePath(s("dbroot/DEMO")));
        wbtest::answerMessageBoxes(messages, mbYes, mrYes);
        auto t = other();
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
                 "create table SW_BIG (ID number(8), TXT varchar2(20))",
                 "begin for i in 1..2000 loop insert into SW_BIG values (i, 'row ' || i); end loop; end;",
             })
            wbtest::exec(*t, s(sql));
        t->Commit();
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
        wbtest::logOn(*fm->osOracle, s("TLVR"), QString::fromLatin1(server::kTlvrPassword), s("DEMO"));
        fm->connUser = s("TLVR");
        fm->connServer = s("DEMO");
        fm->currOwner = s("TLVR");
        fm->currLanguage = s("ANG");
        fm->currCommentsFile = dir->filePath(s("comments"));
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != fm.get() && w->testAttribute(Qt::WA_DeleteOnClose))
                w->close();
        QApplication::processEvents();
        fm.reset();
    }

    static std::unique_ptr<db::TOracleSession> other()
    {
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
        for (; !q.Eof(); q.Next())
            out << q.FieldAsString(0);
        return out;
    }
    // Status and delete rule of the keys that reference SW_PAR, as another session sees them.
    static QStringList keys()
    {
        return column(s("select constraint_name || ' ' || status || ' ' || delete_rule from all_constraints "
                        "where owner = 'TLVR' and r_constraint_name = 'SW_PAR_PK' order by constraint_name"));
    }

    // A browser on table `table` of TLVR, chosen in the table list.
    TfmTableStru *browser(const char *table)
    {
        auto *w = new TfmTableStru(nullptr);
        w->show();
        w->cbUser->setEditText(s("TLVR"));
        w->edTabela->setText(s(table));
        w->btStruClick();
        EXPECT_EQ(w->dsTables->rowCount(), 1);
        w->dbgTables->setCurrentIndex(w->dsTables->index(0, 1));
        return w;
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    static inline QStringList messages;
    std::unique_ptr<TfmMain> fm;
};

TEST_F(StructureWindows, IndexDropUsesTheOwnerTheListWasReadFor)
{
    auto *w = new TfmSQLUtl(nullptr);
    w->show();
    EXPECT_EQ(w->edOwner->text(), s("TLVR"));
    w->mmDropindexesClick();
    w->edIdxFilter->setText(s("S"));
    w->edTabFilter->setText(s("SU_"));
    w->btRefreshClick();
    // Neither the key's index nor the one named like a check constraint; tables by prefix.
    QStringList listed;
    for (int r = 0; r < w->dsDropIndexes->rowCount(); ++r)
        listed << w->dsDropIndexes->item(r, 0)->text() + s(".") + w->dsDropIndexes->item(r, 1)->text();
    EXPECT_EQ(listed, (QStringList{s("SU_T.SU_I1"), s("SU_T2.SU_I2")}));

    w->edOwner->setText(s("ZENTOR"));
    w->btDropClick();
    EXPECT_TRUE(messages.contains(s("Are you sure")));
    EXPECT_EQ(column(s("select index_name from all_indexes where owner = 'TLVR' and index_name like 'SU%' "
                       "order by index_name")),
              (QStringList{s("SU_CK"), s("SU_T_PK")}));

    // Again without a refresh: the first drop is refused and the pass stops there.
    messages.clear();
    w->btDropClick();
    EXPECT_EQ(messages.last(), s("ERROR ON DELETING INDEX :SU_I1"));
}

TEST_F(StructureWindows, IndexDropWithoutOwnerDropsNothing)
{
    auto *w = new TfmSQLUtl(nullptr);
    w->show();
    w->edOwner->clear();
    w->edIdxFilter->setText(s("SX_"));
    w->btRefreshClick();
    ASSERT_EQ(w->dsDropIndexes->rowCount(), 1);
    w->btDropClick();
    EXPECT_EQ(messages.last(), s("No owner given: no index dropped."));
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
    EXPECT_EQ(rows, (QStringList{s("SW_PAR_PK  -  P1 Ref."), s("SW_PAR_PK  -  P2 Ref."), s("ID PK")}));
    w->pcTable->setCurrentWidget(w->tabRef);
    ASSERT_EQ(w->tvRef->topLevelItemCount(), 1);
    EXPECT_EQ(w->tvRef->topLevelItem(0)->text(0), s("  SW_PAR_PK   SW_PAR (TLVR)  K1,K2"));
    w->pcTable->setCurrentWidget(w->TabColumns);
    EXPECT_EQ(w->sgColumns->rowCount(), 3);

    TfmTableStru *p = browser("SW_PAR");
    p->pcTable->setCurrentWidget(p->tabDep);
    ASSERT_EQ(p->tvDep->topLevelItemCount(), 1);
    EXPECT_EQ(p->tvDep->topLevelItem(0)->text(0), s("SW_PAR_PK (TLVR)   K1,K2"));
    EXPECT_EQ(p->tvDep->topLevelItem(0)->childCount(), 2);
}

TEST_F(StructureWindows, DataPageFiltersAndWritesThroughTheGrid)
{
    TfmTableStru *w = browser("SW_PAR");
    w->pcTable->setCurrentWidget(w->TabColumns);
    w->sgColumnsClick(2, 0); // mark NAME
    w->sgColumnsClick(0, 0); // mark K1
    w->edFilter->setText(s("where name = 'Smith'"));
    w->pcTable->setCurrentWidget(w->tabData);
    EXPECT_EQ(w->edFilter->text(), s("WHERE NAME = 'Smith'"));
    EXPECT_EQ(w->quData->SQL, s("SELECT XX.\"K1\" ,XX.\"NAME\" ,ROWID FROM \"TLVR\".\"SW_PAR\" XX\r\nWHERE NAME = 'Smith'"));
    ASSERT_EQ(w->dsData->rowCount(), 1);
    ASSERT_TRUE(w->dsData->setData(w->dsData->index(0, 1), s("Smythe")));
    ASSERT_TRUE(w->dsData->Post());
    EXPECT_EQ(column(s("select name from sw_par where k1 = 1")), QStringList{s("Smythe")});
    wbtest::exec(*other(), s("update sw_par set name = 'Smith' where k1 = 1"));

    // A title click adds the column to the filter.
    w->dbgDataTitleClick(0);
    EXPECT_EQ(w->edFilter->text(), s("WHERE NAME = 'Smith'  AND K1="));
}

TEST_F(StructureWindows, RowsOfABigTableAreFetchedAsTheGridNeedsThem)
{
    TfmTableStru *w = browser("SW_BIG");
    w->pcTable->setCurrentWidget(w->tabData);
    EXPECT_EQ(w->quData->SQL, s("SELECT XX.*,ROWID FROM \"TLVR\".\"SW_BIG\" XX"));
    ASSERT_TRUE(w->quData->Active());
    EXPECT_FALSE(w->quData->AllFetched());
    EXPECT_LT(w->quData->RecordCount(), 2000);
}

TEST_F(StructureWindows, TablesThroughADatabaseLink)
{
    auto *w = new TfmTableStru(nullptr);
    w->show();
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
    TfmTableStru *w = browser("SW_PAR");
    w->spInsertClick();
    ASSERT_EQ(w->tvSelected->topLevelItemCount(), 1);
    QTreeWidgetItem *fav = w->tvSelected->topLevelItem(0);
    EXPECT_EQ(fav->text(0), s("SW_PAR.TLVR"));
    w->tvSelected->setCurrentItem(fav);
    w->tvSelectedClick(fav);
    w->pcTable->setCurrentWidget(w->TabColumns);
    w->sgColumnsClick(2, 0);
    w->sgColumnsExit();
    EXPECT_EQ(fav->child(0)->text(0), s("NAME"));
    w->btSaveSelectedClick();
    ProfileFile ini(dir->filePath(s("home/ZOVAROD.INI")));
    EXPECT_EQ(ini.readString(s("SELECTED"), s("S_TAB1")), s("SW_PAR.TLVR"));
    EXPECT_EQ(ini.readString(s("SELECTED"), s("S_COL1")), s("NAME"));
    ini.eraseSection(s("SELECTED"));
}

TEST_F(StructureWindows, SwitchScriptDisablesAndEnablesEveryReferencingKey)
{
    TfmTableStru *w = browser("SW_PAR");
    w->pcTable->setCurrentWidget(w->tabEnDis);
    w->btPrepareClick();
    EXPECT_TRUE(w->btDisable->isEnabled());
    EXPECT_EQ(w->meBrisi->toPlainText().split(s("\n")).size(), 4);
    w->btDisableClick();
    EXPECT_EQ(keys(), (QStringList{s("SW_CHILD_FK DISABLED CASCADE"), s("SW_NOTE_FK DISABLED SET NULL")}));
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
    w->cbDropClick();
    EXPECT_EQ(w->btDisable->text(), s("Drop References"));
    w->btPrepareClick();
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
    o->Commit();
    EXPECT_TRUE(column(s("select id from SW_CHILD")).isEmpty());
    EXPECT_EQ(column(s("select nvl(to_char(P1), 'null') from SW_NOTE")), QStringList{s("null")});
}

TEST_F(StructureWindows, DropModeStopsWhenTheScriptCannotBeSaved)
{
    QFile blocker(dir->filePath(s("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    fm->currCommentsFile = blocker.fileName() + s("/sub");
    TfmTableStru *w = browser("SW_PAR");
    w->pcTable->setCurrentWidget(w->tabEnDis);
    w->cbDrop->setChecked(true);
    w->btPrepareClick();
    EXPECT_FALSE(w->btDisable->isEnabled());
    w->btDisableClick();
    EXPECT_EQ(keys().size(), 2); // nothing dropped
}

} // namespace
