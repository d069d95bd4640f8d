// The multi-statement worksheet and the master-detail browser on a demo database.
#include "devtools/worksheet/fmMasterDetail.h"
#include "devtools/worksheet/fmSQLPart.h"
#include "devtools/worksheet/fmWorkSheet.h"
#include "devtools/worksheet/worksheetGenerators.h"

#include "common/IDialogs.h"
#include "db/dataset.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"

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
#include <gtest/gtest.h>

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

} // namespace

TEST_F(PartWindows, RunAllShowsEachResultAndGoesOnAfterAFailure)
{
    auto *w = new TfmSQLPart(*fm, fm.get());
    window = w;
    w->show();
    w->mePart->setPlainText(QStringLiteral("update md_m set name = 'uno' where id = 1\n/\n"
                                           "update md_missing set x = 1\n/\n"
                                           "begin dbms_output.put_line('a'); dbms_output.put_line('b'); end;\n/\n"));
    w->spAllClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("END")});
    // The last statement's output is what the memo holds; the failure did not stop the run.
    EXPECT_EQ(w->MeResult->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_TRUE(w->btCommit->isEnabled());
    w->btRollbackClick();

    // One failing statement alone leaves the error block.
    w->mePart->setPlainText(QStringLiteral("update md_missing set x = 1"));
    w->spExeClick();
    const QStringList lines = w->MeResult->toPlainText().split('\n');
    EXPECT_EQ(lines.value(0), QStringLiteral("ERROR:"));
    EXPECT_TRUE(lines.value(2).startsWith(QStringLiteral("ORA-00942"))) << lines.join('|').toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("update md_missing set x = 1"));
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
