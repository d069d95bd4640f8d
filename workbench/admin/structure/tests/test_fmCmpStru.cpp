// The comparison, key-replacement, disabled-key and trigger windows on a demo
// database, driven through their controls as a user would.
#include "admin/structure/fmCmpStru.h"
#include "admin/structure/fmDisRef.h"
#include "admin/structure/fmDisTrigg.h"
#include "admin/structure/fmGenReplProc.h"
#include "common/IDialogs.h"
#include "server/local/demo.h"
#include "shell/fmMain.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "shell/CThemedDBGrid.h"

using namespace vesk;

namespace {

// The suite shares one QApplication and one demo database, while each test gets a main window of
// its own. What a test commits stays for the tests after it, so the trigger tests end with both
// triggers enabled again. A test opens a window, sets its controls, calls the handler or sends the
// click, and then looks at three places: the controls, the files in `dir`, and the database
// through committed(). Message texts gather in `messages`.
class AdminWindows : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        // The directory comes first because the application and the database are both set up
        // inside it. TearDownTestSuite deletes in the reverse order.
        dir = new QTemporaryDir;
        app = wbtest::startApplication(*dir, "admin_compare_tests");
        server::createDemoDatabase(dir->filePath(QStringLiteral("dbroot/DEMO")));
        // No user is there to close a message box, so each is answered by code and its text kept
        // for the tests to compare.
        wbtest::answerMessageBoxes(messages, mbOK, mrOk);
        db::TOracleSession s;
        wbtest::logOn(s, QStringLiteral("TLVR"), QString::fromLatin1(server::kTlvrPassword), QStringLiteral("DEMO"));
        // The order matters for DR_ORDERS: row 11 names customer 7, who does not exist, so it can
        // go in only after the key is disabled. Row 10 has its parent and row 12 has a null key,
        // which leaves exactly one orphan.
        for (const char *sql : {
                 // a disabled key with orphan rows
                 "create table DR_CUSTOMERS (ID number(6) not null, NAME varchar2(20), constraint DR_CUSTOMERS_PK primary key (ID))",
                 "create table DR_ORDERS (ORDER_ID number(6) not null, CUST_ID number(6), "
                 "constraint DR_ORDERS_FK foreign key (CUST_ID) references DR_CUSTOMERS (ID))",
                 "insert into DR_CUSTOMERS values (1, 'Ana')",
                 "alter table DR_ORDERS disable constraint DR_ORDERS_FK",
                 "insert into DR_ORDERS values (10, 1)",
                 "insert into DR_ORDERS values (11, 7)",
                 "insert into DR_ORDERS values (12, null)",
                 // the key columns of a VARCHAR2(10) key
                 "create table RP_KUPCI (RPKEY varchar2(10) not null, constraint RP_KUPCI_PK primary key (RPKEY))",
                 "create table RP_NAROCILA (ID number, KUPEC varchar2(10), "
                 "constraint RP_NAROCILA_FK foreign key (KUPEC) references RP_KUPCI (RPKEY))",
                 "create table RP_CHAR (RPKEY char(10))",
                 "create table RP_LONG (RPKEY varchar2(12))",
                 "create table RP_NOKEY (RPKEY varchar2(10))",
                 "create table RP_SIM (KUPEC_ID varchar2(10), KUPEC_NO number(10))",
             })
            wbtest::exec(s, QString::fromLatin1(sql));
        // The main window and committed() use sessions of their own, which see these rows only
        // once they are committed.
        s.Commit();
        db::TOracleSession z;
        wbtest::logOn(z, QStringLiteral("ZENTOR"), QString::fromLatin1(server::kZentorPassword), QStringLiteral("DEMO"));
        // ZENTOR needs its own logon so that RP_Z and TG_T belong to a second owner. The grant
        // lets TLVR see RP_Z when it searches the columns of other owners.
        for (const char *sql : {"create table RP_Z (RPKEY varchar2(10))", "grant select on RP_Z to TLVR",
                                "create table TG_T (ID number)",
                                "create or replace trigger TG_T_BI before insert on TG_T for each row begin null; end;",
                                "create or replace trigger TG_T_BU before update on TG_T for each row begin null; end;"})
            wbtest::exec(z, QString::fromLatin1(sql));
        z.Commit();
    }
    static void TearDownTestSuite()
    {
        // The responder is taken away before the application goes, so no box can be answered
        // through it during or after the teardown.
        setMsgBoxResponder({});
        delete app;
        delete dir;
    }
    // Tests start as TLVR. Those on triggers call logOn again as ZENTOR, which replaces the main
    // window, so they must do it before they create the window under test.
    void SetUp() override { logOn("TLVR", server::kTlvrPassword); }
    void logOn(const char *user, const char *password)
    {
        messages.clear();
        // The old main window is destroyed before the new one is built. Assigning alone would
        // construct the new one first, and two would exist for a moment.
        fm.reset();
        fm = std::make_unique<TfmMain>(QStringList());
        wbtest::logOn(*fm->osOracle, QString::fromLatin1(user), QString::fromLatin1(password), QStringLiteral("DEMO"));
        fm->connUser = QString::fromLatin1(user);
        fm->connServer = QStringLiteral("DEMO");
        fm->currOwner = QString::fromLatin1(user);
        fm->currLanguage = QStringLiteral("ANG");
    }
    void TearDown() override
    {
        // Deleting one window may take another in the list with it. QPointer then turns null, and
        // deleting null does nothing, so no window is deleted twice.
        QList<QPointer<QWidget>> windows;
        // The main window is left out because fm owns it and is reset last, after the windows that
        // work with it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != fm.get() && !w->parentWidget())  // menus go with their window
                windows << w;
        for (const auto &w : windows)
            delete w.data();
        fm.reset();
        // chooseFile is static and would outlive the test, handing leftover file names to the next
        // one.
        TfmCmpStru::chooseFile = nullptr;
    }
    // A value read by a session of its own: what was committed.
    static QString committed(const char *sql)
    {
        // A new session sees no uncommitted change of another, so a window that forgot to commit
        // would show the old value here.
        db::TOracleSession s;
        wbtest::logOn(s, QStringLiteral("SYSTEM"), QString::fromLatin1(server::kSystemPassword), QStringLiteral("DEMO"));
        db::TOracleQuery q(&s);
        q.SQL = QString::fromLatin1(sql);
        q.Execute();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.FieldAsString(0);
        // One row gives its plain value, and two triggers give a text such as "DISABLED,ENABLED"
        // in the order of the query.
        return out.join(QLatin1Char(','));
    }
    static QString path(const char *name) { return dir->filePath(QString::fromLatin1(name)); }
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        // A file that cannot be opened reads as empty, so a missing file shows up as a failed
        // comparison with the expected text.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    static inline QStringList messages;
    std::unique_ptr<TfmMain> fm;
};

// The file a dialog would give, one per call.
void answerFiles(QStringList files)
{
    // The lambda keeps its own copy of the list and, being mutable, shortens it with every call.
    // Once the list is used up it returns an empty string, which is what a cancelled dialog gives.
    // The arguments are ignored, so opening and saving draw from the same list.
    TfmCmpStru::chooseFile = [files](QWidget *, bool, const QString &, const QString &) mutable {
        return files.isEmpty() ? QString() : files.takeFirst();
    };
}

} // namespace

TEST_F(AdminWindows, DumpSaveCompareAndKeepDifferencesWhenTheSaveIsCancelled)
{
    // The window is made with new and not deleted here. TearDown collects it among the top-level
    // windows.
    auto *w = new TfmCmpStru;
    w->show();
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("  (TLVR@DEMO)")));
    w->spCreateClick();
    w->edName->setText(QStringLiteral("DR_%"));
    w->cbType->setCurrentText(QStringLiteral("TABLE"));
    w->btCreateScriptClick();
    // Each object in a dump opens with a line of the form ###TYPE#NAME#. The customers table comes
    // first under the filter DR_%.
    ASSERT_TRUE(w->meTemp->toPlainText().startsWith(QStringLiteral("###TABLE#DR_CUSTOMERS#\n"))) << w->meTemp->toPlainText().toStdString();
    answerFiles({path("cur.sfg")});
    w->spSaveClick();
    const QByteArray current = read(path("cur.sfg"));
    // The file ends its lines with CR LF, while the text box above showed plain line feeds, and it
    // closes with an end marker.
    ASSERT_TRUE(current.endsWith("\r\n###END##\r\n")) << current.constData();
    EXPECT_FALSE(w->spSave->isEnabled());

    // The reference has a column the current table lacks.
    QByteArray reference = current;
    // Only the reference gets the CITY line, so the difference must be reported as a column
    // missing from the current table. If the dump's column text changed, the replacement would
    // find nothing and the comparison below would count no error.
    reference.replace("NAME VARCHAR2(20)\r\n", "NAME VARCHAR2(20)\r\nCITY VARCHAR2(30)\r\n");
    QFile f(path("ref.sfg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reference);
    // Closing flushes the text to disk, since the window reads the file by its name.
    f.close();
    // The first name answers the source search and the second the destination search. Swapping
    // them would turn the comparison round.
    answerFiles({path("ref.sfg"), path("cur.sfg")});
    w->btSourceSearchClick();
    w->btDestSearchClick();
    EXPECT_EQ(w->edfSource->text(), QStringLiteral("ref.sfg"));
    w->btCompareClick();
    ASSERT_EQ(w->stNapak, 1);
    // A row of the error grid holds the object type, the object name and the message. The text box
    // repeats the message of that row.
    EXPECT_EQ(w->sgError->item(0, 0)->text(), QStringLiteral("TABLE"));
    EXPECT_EQ(w->sgError->item(0, 1)->text(), QStringLiteral("DR_CUSTOMERS"));
    EXPECT_EQ(w->sgError->item(0, 2)->text(), QStringLiteral("CITY  DOES NOT EXISTS"));
    EXPECT_EQ(w->meError->toPlainText(), QStringLiteral("CITY  DOES NOT EXISTS"));
    ASSERT_TRUE(w->btSaveDiff->isEnabled());

    // With no name left, the next dialog counts as cancelled. The collected differences must
    // survive this, since the second attempt below saves them.
    answerFiles({});
    w->btSaveDiffClick();
    EXPECT_TRUE(w->isVisible()) << "cancelling the save keeps the window";
    EXPECT_TRUE(w->btSaveDiff->isEnabled());
    EXPECT_EQ(w->bError.size(), 1u);

    // The lines of meVhod become the heading of the saved file, above the object line and its
    // indented messages.
    fm->meVhod = QStringList{QStringLiteral("ZAVOD ZA TEST"), QStringLiteral("Ulica 1")};
    answerFiles({path("razlike.dfr")});
    w->btSaveDiffClick();
    EXPECT_EQ(read(path("razlike.dfr")), QByteArray("ZAVOD ZA TEST\r\nUlica 1\r\nTABLE DR_CUSTOMERS  \r\n      CITY  DOES NOT EXISTS\r\n"));
    EXPECT_FALSE(w->btSaveDiff->isEnabled());

    // the same file on both sides
    answerFiles({path("cur.sfg")});
    // Only the source is chosen again. The destination still holds cur.sfg from before, so both
    // sides are now the same text.
    w->btSourceSearchClick();
    messages.clear();
    w->btCompareClick();
    EXPECT_EQ(w->stNapak, 0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("SHEMAS ARE EQUAL")});
}

TEST_F(AdminWindows, EmptyTextIsNotCompared)
{
    auto *w = new TfmCmpStru;
    // Neither side has been loaded. The single message about the destination shows that the check
    // stops at the first empty side.
    w->btCompareClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("DESTINATION IS EMPTY")});
    EXPECT_FALSE(w->btSaveDiff->isEnabled());
}

TEST_F(AdminWindows, DisabledKeyListsItsOrphanRowsAndStaysDisabledUntilTheyAreGone)
{
    // Living on the stack, the window is destroyed at the end of the test body, before TearDown
    // deletes the main window.
    TfmDisRef w;
    EXPECT_EQ(w.edUser->text(), QStringLiteral("TLVR"));
    const auto *model = w.dbgDisabled->model();
    // DR_ORDERS_FK is the only disabled key of TLVR. Its row is current from the start, so the
    // labels and the orphan query are already filled in.
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("DR_ORDERS_FK"));
    EXPECT_EQ(w.laTabela->text(), QStringLiteral("TLVR.DR_ORDERS"));
    EXPECT_EQ(w.laKolone->text(), QStringLiteral("CUST_ID "));
    // Rows with a null CUST_ID are left out because a foreign key does not check them. Of orders
    // 10, 11 and 12 the query therefore returns only 11.
    EXPECT_EQ(w.quNapake->SQL, QStringLiteral("select * from TLVR.DR_ORDERS tbl  where CUST_ID is not null and not exists "
                                              "  (select * from TLVR.DR_CUSTOMERS where  ID=tbl.CUST_ID)"));
    w.btNapakeClick();
    ASSERT_EQ(w.dbgNapake->model()->rowCount(), 1) << "only the order of customer 7";
    EXPECT_EQ(w.dbgNapake->model()->index(0, 0).data().toString(), QStringLiteral("11"));

    // Oracle refuses to enable a key while a parent is missing and reports ORA-02298. The key must
    // then stay listed so that the user can try again.
    w.btEnableClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("ORA-02298"))) << messages[0].toStdString();
    EXPECT_EQ(model->rowCount(), 1) << "the key stays in the list";

    // With every owner's keys listed, the statements still name the key's owner.
    w.edUser->clear();
    w.btRefrNapClick();
    // An empty owner box lists the keys of all owners, so the count is only a lower bound.
    ASSERT_GE(model->rowCount(), 1);
    EXPECT_TRUE(w.quNapake->SQL.contains(QStringLiteral("TLVR.DR_ORDERS")));

    // Deleting the orphan removes the obstacle, and enabling now succeeds without a message and
    // takes the key off the list.
    wbtest::exec(*fm->osOracle, QStringLiteral("delete from DR_ORDERS where ORDER_ID = 11"));
    fm->osOracle->Commit();
    w.edUser->setText(QStringLiteral("TLVR"));
    w.btRefrNapClick();
    messages.clear();
    w.btEnableClick();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(committed("select status from all_constraints where constraint_name = 'DR_ORDERS_FK'"), QStringLiteral("ENABLED"));
}

TEST_F(AdminWindows, EnabledTriggersAllSwitchedOffThenOnAndEscapeSwitchesNothing)
{
    logOn("ZENTOR", server::kZentorPassword);
    TfmDisTrigg w;
    w.show();
    EXPECT_EQ(w.edOwner->text(), QStringLiteral("ZENTOR"));
    w.rbEnabled->setChecked(true);
    w.btRefreshClick();
    ASSERT_EQ(w.DBGrid->model()->rowCount(), 2);
    // Column 2 holds the trigger name, and TG_T_BI stands before TG_T_BU. The choice by row number
    // further down relies on that order.
    EXPECT_EQ(w.DBGrid->model()->index(0, 2).data().toString(), QStringLiteral("TG_T_BI"));

    // Escape closes; nothing is switched.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &esc);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(committed("select status from all_triggers where owner = 'ZENTOR' order by trigger_name"),
              QStringLiteral("ENABLED,ENABLED"));

    // The window is hidden by now but still holds its list of two. With "All" ticked both are
    // disabled and the list is read again, which leaves the enabled list empty.
    w.cbAll->setChecked(true);
    w.btDisableClick();
    EXPECT_EQ(w.DBGrid->model()->rowCount(), 0);
    EXPECT_EQ(committed("select status from all_triggers where owner = 'ZENTOR' order by trigger_name"),
              QStringLiteral("DISABLED,DISABLED"));

    // one at a time, without "All": the list is not reloaded
    w.rbDisabled->setChecked(true);
    w.cbAll->setChecked(false);
    w.btRefreshClick();
    ASSERT_EQ(w.DBGrid->model()->rowCount(), 2);
    // Row 1 is TG_T_BU. Sorted by name it is the second value in the status text, hence
    // "DISABLED,ENABLED".
    w.DBGrid->setCurrentIndex(w.DBGrid->model()->index(1, 0));
    w.btEnableClick();
    EXPECT_EQ(w.DBGrid->model()->rowCount(), 2);
    EXPECT_EQ(committed("select status from all_triggers where owner = 'ZENTOR' order by trigger_name"),
              QStringLiteral("DISABLED,ENABLED"));
    // Enabling all works on a list that still shows TG_T_BU, although it is already enabled. It
    // also leaves both triggers enabled for later tests.
    w.cbAll->setChecked(true);
    w.btEnableClick();
    EXPECT_EQ(committed("select status from all_triggers where owner = 'ZENTOR' order by trigger_name"),
              QStringLiteral("ENABLED,ENABLED"));
}

TEST_F(AdminWindows, EnterEnablesTheChosenTriggerAndEscapeDisablesNothing)
{
    logOn("ZENTOR", server::kZentorPassword);
    const char *status = "select status from all_triggers where owner = 'ZENTOR' order by trigger_name";
    TfmDisTrigg w;
    w.show();
    // The window must be laid out before the mouse clicks below, which aim at positions on the
    // screen.
    QApplication::processEvents();
    // Return must enable the chosen trigger whether the focus is in the grid or in the owner box.
    // Each round disables TG_T_BU first, so the second does not pass on the work of the first.
    for (const char *where : {"grid", "owner box"}) {
        SCOPED_TRACE(where);
        wbtest::exec(*fm->osOracle, QStringLiteral("alter trigger TG_T_BU disable"));
        QTest::mouseClick(w.btRefresh, Qt::LeftButton);
        // The window opens on the disabled triggers, and only TG_T_BU is one.
        ASSERT_EQ(w.DBGrid->model()->rowCount(), 1);
        const QModelIndex row = w.DBGrid->model()->index(0, 2);
        // Cells are painted on the grid's viewport and visualRect gives positions in it, so the
        // click goes to the viewport and not to the grid.
        QTest::mouseClick(w.DBGrid->viewport(), Qt::LeftButton, {}, w.DBGrid->visualRect(row).center());
        ASSERT_EQ(w.DBGrid->currentIndex().row(), 0);
        QWidget *target = QString::fromLatin1(where) == QLatin1String("grid") ? static_cast<QWidget *>(w.DBGrid) : w.edOwner;
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(committed(status), QStringLiteral("ENABLED,ENABLED"));
    }

    // The enabled list with "All" ticked: Escape in the grid closes the window and switches nothing.
    QTest::mouseClick(w.rbEnabled, Qt::LeftButton);
    QTest::mouseClick(w.btRefresh, Qt::LeftButton);
    QTest::mouseClick(w.cbAll, Qt::LeftButton);
    ASSERT_TRUE(w.cbAll->isChecked());
    QTest::keyClick(w.DBGrid, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(committed(status), QStringLiteral("ENABLED,ENABLED"));
}

TEST_F(AdminWindows, KeyColumnsListedRemovedAndKeptInTheColumnListFile)
{
    // The window writes its files into the current directory, while the test reads them through
    // path(). Both must be the same folder.
    QDir::setCurrent(dir->path());
    TfmGenReplProc w;
    EXPECT_EQ(w.edLastnik->text(), QStringLiteral("TLVR"));
    w.edTabela->setText(QStringLiteral("RP_KUPCI"));
    // Setting the text does not move the focus, so the handler for leaving the field is called by
    // hand. It looks up the key's column, name, type and length.
    w.edTabelaExit();
    EXPECT_EQ(w.edPolje->text(), QStringLiteral("RPKEY"));
    EXPECT_EQ(w.edPK->text(), QStringLiteral("RP_KUPCI_PK"));
    EXPECT_EQ(w.edType->text(), QStringLiteral("VARCHAR2"));
    EXPECT_EQ(w.edLength->text(), QStringLiteral("10"));
    auto rows = [&] {
        QStringList out;
        for (int r = 0; r < w.sgTab->rowCount(); ++r)
            out << w.sgTab->item(r, 0)->text() + QLatin1Char('.') + w.sgTab->item(r, 1)->text() + QLatin1Char('.') +
                       w.sgTab->item(r, 2)->text();
        return out.join(QLatin1Char(' ')).toStdString();
    };
    w.btRefreshClick();
    // RP_NAROCILA.KUPEC is found through its foreign key despite its other name, the rest by the
    // name RPKEY and length 10. RP_LONG with length 12 stays out, and so does the key's own table.
    EXPECT_EQ(rows(), "TLVR.RP_CHAR.RPKEY TLVR.RP_NAROCILA.KUPEC TLVR.RP_NOKEY.RPKEY");
    // The further owners are added to the table's own owner and do not replace it, so the TLVR
    // columns stay.
    w.edLastniki->setText(QStringLiteral("ZENTOR"));
    w.btRefreshClick();
    EXPECT_EQ(rows(), "TLVR.RP_CHAR.RPKEY TLVR.RP_NAROCILA.KUPEC TLVR.RP_NOKEY.RPKEY ZENTOR.RP_Z.RPKEY");

    // Row 2 is RP_NOKEY. Its removal is saved as a line with a leading minus, followed by owner,
    // table and column.
    w.sgTab->setCurrentCell(2, 0);
    w.spDeleteClick();
    EXPECT_EQ(rows(), "TLVR.RP_CHAR.RPKEY TLVR.RP_NAROCILA.KUPEC ZENTOR.RP_Z.RPKEY");
    w.spSaveClick();
    EXPECT_EQ(read(path("TLVR_RP_KUPCI.rpl")), QByteArray("-TLVR RP_NOKEY RPKEY\r\n"));

    // reopened: the removed column stays off the list
    w.edTabela->setText(QStringLiteral("RP_CHAR"));
    w.edTabelaExit();
    w.edTabela->setText(QStringLiteral("RP_KUPCI"));
    w.edTabelaExit();
    w.btRefreshClick();
    EXPECT_EQ(rows(), "TLVR.RP_CHAR.RPKEY TLVR.RP_NAROCILA.KUPEC ZENTOR.RP_Z.RPKEY");

    // The quotes are part of the typed value and go into the script unchanged as SQL literals.
    w.edOldNiz->setText(QStringLiteral("'A1'"));
    w.edNewNiz->setText(QStringLiteral("'B2'"));
    w.btPripraviProcClick();
    EXPECT_EQ(messages.last(), QStringLiteral("PROCEDURE TLVR_RP_KUPCI.sql  IS CREATED !"));
    // Both variables take type and length from the key, VARCHAR2(10), even though RP_CHAR.RPKEY is
    // a char column. There is one update for each listed row, in list order.
    EXPECT_EQ(read(path("TLVR_RP_KUPCI.sql")),
              QByteArray("DECLARE\r\n  stariNiz VARCHAR2(10):='A1';\r\n  noviNiz  VARCHAR2(10):='B2';\r\nBEGIN\r\n"
                         "    update TLVR.RP_CHAR set RPKEY=NoviNiz where RPKEY=stariNiz;\r\n"
                         "    update TLVR.RP_NAROCILA set KUPEC=NoviNiz where KUPEC=stariNiz;\r\n"
                         "    update ZENTOR.RP_Z set RPKEY=NoviNiz where RPKEY=stariNiz;\r\nEND;\r\n"));

    // similar columns: candidates not yet on any list
    w.edFilter->setText(QStringLiteral("RPK%"));
    w.btDodatClick();
    // The pattern meets only columns that are listed, that were removed (RP_NOKEY) or that have
    // the wrong length (RP_LONG). A removed column is not offered again.
    ASSERT_EQ(w.cbDodatno->count(), 0) << "every fitting RPKEY column is listed or removed";
    EXPECT_TRUE(w.cbDodatno->isHidden());
    w.edFilter->setText(QStringLiteral("KUP%"));
    w.btDodatClick();
    ASSERT_EQ(w.cbDodatno->count(), 1) << "KUPEC is listed, KUPEC_NO is a number";
    EXPECT_EQ(w.cbDodatno->item(0)->text(), QStringLiteral("TLVR RP_SIM KUPEC_ID"));
    // This window is never shown, so isVisible would be false for all its controls. isVisibleTo
    // asks whether the button would appear if the window did.
    EXPECT_TRUE(w.spPrenos->isVisibleTo(&w));
    w.cbDodatno->item(0)->setCheckState(Qt::Checked);
    w.spPrenosClick();
    // A column taken over is appended after the found ones and also kept in aIzbPlus, and the
    // filter returns to "%".
    EXPECT_EQ(rows(), "TLVR.RP_CHAR.RPKEY TLVR.RP_NAROCILA.KUPEC ZENTOR.RP_Z.RPKEY TLVR.RP_SIM.KUPEC_ID");
    EXPECT_EQ(w.edFilter->text(), QStringLiteral("%"));
    EXPECT_TRUE(w.cbDodatno->isHidden());
    EXPECT_EQ(w.aIzbPlus, (std::vector<admin::ReplColumn>{{"TLVR", "RP_SIM", "KUPEC_ID"}}));

    // a table without primary key
    w.edTabela->setText(QStringLiteral("RP_NOKEY"));
    w.edTabelaExit();
    // Without a primary key the column and key name are filled with stars and the type falls back
    // to NUMBER(6). Refreshing then lists nothing.
    EXPECT_EQ(w.edPolje->text(), QStringLiteral("*****"));
    EXPECT_EQ(w.edPK->text(), QStringLiteral("******"));
    EXPECT_EQ(w.edType->text(), QStringLiteral("NUMBER"));
    EXPECT_EQ(w.edLength->text(), QStringLiteral("6"));
    w.btRefreshClick();
    EXPECT_EQ(w.sgTab->rowCount(), 0);
}

TEST_F(AdminWindows, AnEmptyOrNonNumericValueIsRefusedBeforeAnyFileIsWritten)
{
    // A folder of its own keeps the column lists and scripts of other tests out of this one, since
    // the window works in the current directory.
    QDir().mkpath(path("repl_values"));
    QDir::setCurrent(path("repl_values"));
    TfmGenReplProc w;
    w.show();
    w.edTabela->setText(QStringLiteral("RP_NOKEY"));
    w.edTabelaExit();
    ASSERT_EQ(w.edType->text(), QStringLiteral("NUMBER"));
    const QString script = path("repl_values/TLVR_RP_NOKEY.sql");
    // In the first case both values are bad and only the old one is named, so the old value is
    // checked first. The last case has two letters O in place of zeros.
    struct Case {
        const char *oldValue, *newValue, *message;
    } const cases[] = {
        {"abc", "", "Old value is no number, the key is of type NUMBER."},
        {"100", "", "New value is missing."},
        {"", "200", "Old value is missing."},
        {"100", "2OO", "New value is no number, the key is of type NUMBER."},
    };
    for (const Case &c : cases) {
        messages.clear();
        w.edOldNiz->clear();
        w.edNewNiz->clear();
        QTest::keyClicks(w.edOldNiz, QString::fromLatin1(c.oldValue));
        QTest::keyClicks(w.edNewNiz, QString::fromLatin1(c.newValue));
        QTest::mouseClick(w.btPripraviProc, Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.message)}) << c.oldValue << "/" << c.newValue;
        EXPECT_FALSE(QFile::exists(script)) << c.oldValue << "/" << c.newValue;
    }
    messages.clear();
    // The old value 100 is still there from the last case, and only the faulty new one is
    // replaced.
    w.edNewNiz->clear();
    QTest::keyClicks(w.edNewNiz, QStringLiteral("200"));
    // Good values, but no column listed: a block without a statement does not compile.
    QTest::mouseClick(w.btPripraviProc, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("The list holds no column: the script would have no statement. "
                                                   "No script is written.")});
    EXPECT_FALSE(QFile::exists(script));
    // A column typed in by hand makes the script.
    QTest::mouseClick(w.spInsert, Qt::LeftButton);
    // The inserted row is the last one. It is filled with owner, table and column, and the grid
    // takes ownership of the items.
    const int row = w.sgTab->rowCount() - 1;
    for (int col = 0; col < 3; ++col)
        w.sgTab->setItem(row, col, new QTableWidgetItem(QStringList{"TLVR", "RP_SIM", "KUPEC_NO"}[col]));
    QTest::mouseClick(w.spSaveInsert, Qt::LeftButton);
    messages.clear();
    QTest::mouseClick(w.btPripraviProc, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("PROCEDURE TLVR_RP_NOKEY.sql  IS CREATED !")});
    EXPECT_EQ(read(script), QByteArray("DECLARE\r\n  stariNiz NUMBER(6):=100;\r\n  noviNiz  NUMBER(6):=200;\r\nBEGIN\r\n"
                                       "    update TLVR.RP_SIM set KUPEC_NO=NoviNiz where KUPEC_NO=stariNiz;\r\nEND;\r\n"));
    // A key whose type takes no length cannot be declared as type(length).
    QFile::remove(script);
    // The lookup is not run again, so the type and length set here are the ones used for the
    // declaration.
    w.edType->setText(QStringLiteral("DATE"));
    w.edLength->setText(QStringLiteral("7"));
    messages.clear();
    QTest::mouseClick(w.btPripraviProc, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("A key of type DATE(7) cannot be declared. No script is written.")});
    EXPECT_FALSE(QFile::exists(script));
}

TEST_F(AdminWindows, DeleteRemovesTheChosenRowsColumnAlsoAfterARowInsertedEmpty)
{
    QDir().mkpath(path("repl_empty"));
    QDir::setCurrent(path("repl_empty"));
    TfmGenReplProc w;
    w.show();
    // A row inserted empty may have no items at all, so each cell is tested before its text is
    // read. Such a row appears as a single dot.
    auto rows = [&] {
        QStringList out;
        for (int r = 0; r < w.sgTab->rowCount(); ++r)
            out << (w.sgTab->item(r, 0) ? w.sgTab->item(r, 0)->text() : QString()) + QLatin1Char('.') +
                       (w.sgTab->item(r, 2) ? w.sgTab->item(r, 2)->text() : QString());
        return out.join(QLatin1Char(' ')).toStdString();
    };
    // The click must really select the row, because the delete button works on the current one. A
    // failed check ends only this lambda and not the whole test.
    auto chooseRow = [&](int r) {
        QTest::mouseClick(w.sgTab->viewport(), Qt::LeftButton, {}, w.sgTab->visualRect(w.sgTab->model()->index(r, 1)).center());
        ASSERT_EQ(w.sgTab->currentRow(), r);
    };
    w.edTabela->setText(QStringLiteral("RP_KUPCI"));
    w.edTabelaExit();
    QTest::mouseClick(w.btRefresh, Qt::LeftButton);
    ASSERT_EQ(rows(), "TLVR.RPKEY TLVR.KUPEC TLVR.RPKEY");

    // A row inserted and saved without typing anything, then a similar column taken over.
    QTest::mouseClick(w.spInsert, Qt::LeftButton);
    QTest::mouseClick(w.spSaveInsert, Qt::LeftButton);
    w.edFilter->setText(QStringLiteral("KUP%"));
    QTest::mouseClick(w.btDodat, Qt::LeftButton);
    ASSERT_EQ(w.cbDodatno->count(), 1);
    w.cbDodatno->item(0)->setCheckState(Qt::Checked);
    QTest::mouseClick(w.spPrenos, Qt::LeftButton);
    // The empty row has index 3 and the column taken over has index 4. From here the grid rows no
    // longer match the found columns one to one.
    ASSERT_EQ(rows(), "TLVR.RPKEY TLVR.KUPEC TLVR.RPKEY . TLVR.KUPEC_ID");

    // The taken-over column is deleted, then the first column, then the empty row.
    chooseRow(4);
    QTest::mouseClick(w.spDelete, Qt::LeftButton);
    EXPECT_EQ(rows(), "TLVR.RPKEY TLVR.KUPEC TLVR.RPKEY .");
    // With row 0 gone, the rows below move up by one. The empty row goes from index 3 to 2, which
    // is why 2 is chosen next.
    chooseRow(0);
    QTest::mouseClick(w.spDelete, Qt::LeftButton);
    EXPECT_EQ(rows(), "TLVR.KUPEC TLVR.RPKEY .");
    chooseRow(2);
    QTest::mouseClick(w.spDelete, Qt::LeftButton);
    EXPECT_EQ(rows(), "TLVR.KUPEC TLVR.RPKEY");

    QTest::mouseClick(w.spSave, Qt::LeftButton);
    // The removed columns stand in the order of their deletion, and the empty row leaves no line.
    // The script below likewise holds only the two columns still listed.
    EXPECT_EQ(read(path("repl_empty/TLVR_RP_KUPCI.rpl")),
              QByteArray("-TLVR RP_SIM KUPEC_ID\r\n-TLVR RP_CHAR RPKEY\r\n"));
    w.edOldNiz->setText(QStringLiteral("'A1'"));
    w.edNewNiz->setText(QStringLiteral("'B2'"));
    QTest::mouseClick(w.btPripraviProc, Qt::LeftButton);
    EXPECT_EQ(read(path("repl_empty/TLVR_RP_KUPCI.sql")),
              QByteArray("DECLARE\r\n  stariNiz VARCHAR2(10):='A1';\r\n  noviNiz  VARCHAR2(10):='B2';\r\nBEGIN\r\n"
                         "    update TLVR.RP_NAROCILA set KUPEC=NoviNiz where KUPEC=stariNiz;\r\n"
                         "    update TLVR.RP_NOKEY set RPKEY=NoviNiz where RPKEY=stariNiz;\r\nEND;\r\n"));
}
