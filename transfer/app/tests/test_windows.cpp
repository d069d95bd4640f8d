// The windows over the procedures: main window pages and settings, the
// general pages, the structure editor, the DBF viewer.
#include "helpers.h"

#include "Dodatki.h"
#include "common/iKript.h"
#include "common/profile.h"
#include "fmDBF.h"
#include "fmNastavi.h"
#include "fmQMT.h"
#include "generalPages.h"
#include "qmtStartup.h"
#include "transfer/dbf/xbase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QDialog>

using namespace qmttest;

namespace {

// Drives the main window and its dialogs against a local database and temporary folders, then
// checks widgets, settings, structure files and DBF sets. Each test builds its own TfmQMT, and
// where a table is needed connectWindow logs it on and creates KA100X with one row. Handlers are
// called directly or through menu items and buttons, and their results are read back from the
// widgets or by reopening the files. The profile file and the save folder link fixture and window,
// so SetUp has to run before a window is constructed.
class Windows : public QmtFixture {
protected:
    // The base SetUp comes first because the folders in st are needed below. The old profile is
    // deleted so that settings saved by another test do not reach this one; the two folder keys
    // are then written for the window to read when it is constructed.
    void SetUp() override
    {
        QmtFixture::SetUp();
        QFile::remove(TKript::iniFileName());
        ProfileFile ini(TKript::iniFileName());
        ini.writeString(QStringLiteral("QMT"), QStringLiteral("CURR_SAVE_DIR"), st.currSaveDir);
        ini.writeString(QStringLiteral("QMT"), QStringLiteral("CURR_DIR_LOG"), st.currDirLog);
    }
    // Logs the window's own context on, then creates the table through a second session. A failed
    // ASSERT in this helper ends only the helper, not the test that called it.
    void connectWindow(TfmQMT &w)
    {
        const QString folder = path(QStringLiteral("db"));
        makeBookkeepingDatabase(folder);
        ASSERT_TRUE(prijava(w.context(), QStringLiteral("TLVR"), QStringLiteral("TLVR"), folder));
        db::TOracleSession s;
        logOn(s, QStringLiteral("TLVR"), QStringLiteral("TLVR"), folder);
        // The statement declares no key. The six columns are what the structure editor test
        // counts, and their types decide the widths it expects.
        exec(s, QStringLiteral("create table ka100x (sifra100 number(10), code_100 varchar2(10), opis_100 varchar2(40), "
                               "cena_100 number(10,2), datumipl date, stat_100 number(1))"));
        // This single row is why the prepare and refresh counters below read 1. It is committed
        // because the window reads through another session.
        exec(s, QStringLiteral("insert into ka100x values (1,'K1','ena',1.5,null,0)"));
        s.Commit();
    }
};

TEST_F(Windows, MainWindowStartsAtRestWithTransferMenusOff)
{
    // An empty argument list means no script and no folders from the command line, so the window
    // rests on TabNull.
    TfmQMT w({});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("OSVEŽEVANJE TABEL"));
    EXPECT_EQ(w.currentPage(), w.TabNull);
    EXPECT_FALSE(w.mmOsvezevanje->isEnabled());
    EXPECT_FALSE(w.mmPriprava->isEnabled());
    for (const char *name : {"mmOsveziSKS", "mmPripraviSKS", "mmGrupe023", "AnalizemedpodatkovPrip", "mmKrStrukture"})
        EXPECT_NE(w.menuItem(QString::fromLatin1(name)), nullptr) << name;
    // The value has travelled from SetUp through the profile file into the edit field.
    EXPECT_EQ(w.edNPot->text(), st.currSaveDir);
    w.menuItem(QStringLiteral("Nastavitev1"))->trigger();
    EXPECT_EQ(w.currentPage(), w.tabNastavi);
    w.menuItem(QStringLiteral("Pomo1"))->trigger();
    EXPECT_EQ(w.currentPage(), w.tabHelp);
}

// Prijava opens the login dialog at a size where its fields and buttons can be read.
TEST_F(Windows, TheLoginDialogOpensAtAReadableSize)
{
    TfmQMT w({});
    w.st.p_prvicNaFormi = false; // no start-up login: the menu item opens it
    w.show();
    QSize opened;
    QSize needed;
    QTimer poll;
    poll.setInterval(10);
    // The menu trigger below returns only after the dialog closes, so the dialog has to be
    // measured and dismissed from a timer running in its event loop. Polling copes with the dialog
    // not existing yet or not yet being visible.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = w.findChild<QDialog *>(QStringLiteral("fmConnectOn"));
        if (!d || !d->isVisible())
            return;
        // The timer stops before the click so that no later tick presses the button again. Both
        // sizes are read first, while the dialog is still open.
        poll.stop();
        opened = d->size();
        needed = d->sizeHint();
        d->findChild<QPushButton *>(QStringLiteral("btExit"))->click();
    });
    poll.start();
    w.menuItem(QStringLiteral("Prijava1"))->trigger();
    EXPECT_GE(opened.width(), needed.width());
    EXPECT_GE(opened.height(), needed.height());
    // A default QSize is -1 by -1, so if the dialog never appeared the two comparisons with needed
    // would pass as -1 >= -1. The fixed minimums fail in that case.
    EXPECT_GE(opened.width(), 250);
    EXPECT_GE(opened.height(), 120);
}

TEST_F(Windows, SettingsPageSavesTheSection)
{
    TfmQMT w({});
    w.edOwner->setText(QStringLiteral("TLVR"));
    w.edNPotLog->setText(path(QStringLiteral("newlog/")));
    boxes.answer = mrYes;  // create the missing folder
    w.btNShraniClick();
    ProfileFile ini(TKript::iniFileName());
    EXPECT_EQ(ini.readString(QStringLiteral("QMT"), QStringLiteral("CURR_OWNER")), QStringLiteral("TLVR"));
    EXPECT_EQ(ini.readString(QStringLiteral("QMT"), QStringLiteral("CURR_DIR_LOG")), path(QStringLiteral("newlog/")));
    EXPECT_EQ(ini.readString(QStringLiteral("QMT"), QStringLiteral("CURR_PASSWORD")), QStringLiteral("xxxxx"));
    EXPECT_TRUE(QDir(path(QStringLiteral("newlog"))).exists());
    EXPECT_EQ(w.currentPage(), w.TabNull);
}

TEST_F(Windows, CommandLineKeepsParametersAndFolders)
{
    // The fifth and sixth arguments are the save and log folders. They take precedence over those
    // SetUp put in the profile, and the settings field shows the fifth.
    TfmQMT w({"@skripta.txt", "NULL", "DST", "AB", path(QStringLiteral("p5/")), path(QStringLiteral("p6/"))});
    EXPECT_TRUE(w.st.declRunParam);
    EXPECT_EQ(w.st.currSaveDir, path(QStringLiteral("p5/")));
    EXPECT_EQ(w.st.currDirLog, path(QStringLiteral("p6/")));
    EXPECT_EQ(w.edNPot->text(), path(QStringLiteral("p5/")));
}

TEST_F(Windows, StructureEditorWritesFileAndDbf)
{
    TfmQMT w({});
    connectWindow(w);
    TfmNastavi ed(w.context(), &w);
    // setEditText only fills the field. The exit and enter handlers are called by hand in the
    // order a user would cause them: first the user name, then the table list that depends on it.
    // The name may be in lower case.
    ed.cbUpor->setEditText(QStringLiteral("tlvr"));
    ed.cbUporExit();
    ed.cbTabeleEnter();
    EXPECT_GE(ed.cbTabele->findText(QStringLiteral("KA100X")), 0);
    ed.cbTabele->setEditText(QStringLiteral("KA100X"));
    ed.loadColumns();
    ASSERT_EQ(ed.sgCol->rowCount(), 6);
    // The table was created without a key, so the key and the automatic number field are the
    // editor's own proposals.
    EXPECT_EQ(ed.meKljuc->toPlainText(), QStringLiteral("CODE_100 VARCHAR2"));
    EXPECT_EQ(ed.cbAuto->currentText(), QStringLiteral("SIFRA100"));
    EXPECT_TRUE(ed.meAuto->toPlainText().contains(QStringLiteral("tlvr.getSequence('KA100X');")));
    // Rows count from 0, so row 5 is the sixth column, STAT_100. The click shows up below as the U
    // in its line.
    ed.sgColClick(5, 1);  // UPD on for STAT_100 also keeps it transferred
    ed.meAuto->setPlainText(QStringLiteral("select max(sifra100)+1 naslednji from tlvr.ka100x"));
    ed.btPripraviClick();
    EXPECT_EQ(ed.pcNastavi->currentWidget(), ed.tabPregled);
    const QStringList text = ed.meStr->toPlainText().split('\n');
    // Four header lines come before the field lines. The AUTO line joins the chosen field and the
    // text of meAuto with a space.
    EXPECT_EQ(text.mid(0, 4), (QStringList{"TABELA=TLVR.KA100X", "KLJUC=CODE_100 VARCHAR2",
                                           "AUTO=SIFRA100 select max(sifra100)+1 naslednji from tlvr.ka100x",
                                           "STRUKTURA"}));
    EXPECT_TRUE(text.contains(QStringLiteral("CODE_100,,VARCHAR2,10,,,,")));
    // number(10,2) becomes width 11 with 2 decimals, one more than the precision, while number(1)
    // without decimals becomes INTEGER of width 1. The key CODE_100 carries no U.
    EXPECT_TRUE(text.contains(QStringLiteral("CENA_100,U,NUMBER,11,2,,,")));
    EXPECT_TRUE(text.contains(QStringLiteral("STAT_100,U,INTEGER,1,0,,,")));
    // One call writes both the structure text and the DBF next to it, which is opened below.
    ed.shrani(st.currSaveDir + QStringLiteral("KA100X.str"));
    QStringList saved;
    ASSERT_TRUE(loadTextLines(st.currSaveDir + QStringLiteral("KA100X.str"), saved));
    EXPECT_EQ(saved, text);
    TXBase t;
    t.SetFilename(QmtContext::dbfPath(st.currSaveDir + QStringLiteral("KA100X")).toStdString());
    t.Open();
    ASSERT_TRUE(t.Active());
    // POPRAVI is not a column of KA100X; the set carries it in addition to the table's own fields.
    EXPECT_EQ(t.GetFieldName(1), "POPRAVI");

    // Re-opened, the file fills the grid again.
    TfmNastavi again(w.context(), &w);
    again.odpri(st.currSaveDir + QStringLiteral("KA100X.str"));
    EXPECT_EQ(again.cbTabele->currentText(), QStringLiteral("KA100X"));
    // One grid row for each field line: the saved lines less the four header lines.
    EXPECT_EQ(again.sgCol->rowCount(), int(saved.size()) - 4);
    EXPECT_EQ(again.meKljuc->toPlainText(), QStringLiteral("CODE_100 VARCHAR2"));
}

TEST_F(Windows, GeneralPagesPrepareAndRefreshThroughTheirButtons)
{
    TfmQMT w({});
    connectWindow(w);
    w.st.currUser = QStringLiteral("TLVR");
    w.st.pAutomatika = true;
    ASSERT_TRUE(saveTextLines(w.st.currSaveDir + QStringLiteral("KA100X.str"),
                              {"TABELA=TLVR.KA100X", "KLJUC=CODE_100 VARCHAR2", "STRUKTURA", "CODE_100,,VARCHAR2,10,,,,",
                               "OPIS_100,U,VARCHAR2,40,,,,"}));
    // The set has to match the structure file: POPRAVI first, then the two fields listed under
    // STRUKTURA with the same widths.
    ASSERT_TRUE(createDbfFromStructure(w.context(), w.st.currSaveDir + QStringLiteral("KA100X"),
                                       {{"POPRAVI", "C", 1, 0}, {"CODE_100", "C", 10, 0}, {"OPIS_100", "C", 40, 0}}));
    GeneralPages &g = *w.general;
    w.menuItem(QStringLiteral("mmPriprSplosno"))->trigger();
    EXPECT_EQ(w.currentPage(), g.tabPrSplosne);
    g.naloziStrukturoZaPripravo(w.st.currSaveDir + QStringLiteral("KA100X.str"));
    // This page shows the key without its type and with a leading space; the refresh page below
    // shows it without the space.
    EXPECT_EQ(g.edKljuc->text(), QStringLiteral(" CODE_100"));
    EXPECT_TRUE(g.btPrSplosno->isEnabled());
    g.btPrSplosno->click();
    EXPECT_EQ(g.edPrStevec->text(), QStringLiteral("1"));
    // The window is never shown, so isVisible would be false for every widget. isHidden tells
    // whether the button itself was hidden.
    EXPECT_FALSE(g.btDBFPregled->isHidden());

    // Change the row, then refresh it back from the set.
    exec(w.osOracle, QStringLiteral("update ka100x set opis_100='drugo'"));
    // Only opis_100 differs now. The key still matches the record in the set, so the refresh
    // counts one update.
    w.osOracle.Commit();
    w.menuItem(QStringLiteral("mmOsvSplosne"))->trigger();
    EXPECT_EQ(w.currentPage(), g.tabOsSplosno);
    g.naloziStrukturoZaOsvezevanje(w.st.currSaveDir + QStringLiteral("KA100X.str"));
    EXPECT_EQ(g.edOsvKljuc->text(), QStringLiteral("CODE_100"));
    g.btOsSplosno->click();
    EXPECT_EQ(g.edOsSplPopr->text(), QStringLiteral("1"));
    EXPECT_EQ(g.edOsSplUpdate->text(), QStringLiteral("1"));
    // With no failed rows the error field stays empty rather than showing 0.
    EXPECT_EQ(g.edOsSplError->text(), QString());
    EXPECT_TRUE(g.btOsSplosno->isEnabled());
}

// Prekini during a prepare: the set made before stays byte for byte, and the
// user is told the prepare was stopped, not that the data are ready.
TEST_F(Windows, AStoppedPrepareKeepsThePreviousFileAndSaysSo)
{
    TfmQMT w({});
    connectWindow(w);
    w.st.currUser = QStringLiteral("TLVR");
    ASSERT_TRUE(saveTextLines(w.st.currSaveDir + QStringLiteral("KA100X.str"),
                              {"TABELA=TLVR.KA100X", "KLJUC=CODE_100 VARCHAR2", "STRUKTURA", "CODE_100,,VARCHAR2,10,,,,",
                               "OPIS_100,U,VARCHAR2,40,,,,"}));
    ASSERT_TRUE(createDbfFromStructure(w.context(), w.st.currSaveDir + QStringLiteral("KA100X"),
                                       {{"POPRAVI", "C", 1, 0}, {"CODE_100", "C", 10, 0}, {"OPIS_100", "C", 40, 0}}));
    GeneralPages &g = *w.general;
    w.menuItem(QStringLiteral("mmPriprSplosno"))->trigger();
    g.naloziStrukturoZaPripravo(w.st.currSaveDir + QStringLiteral("KA100X.str"));
    g.btPrSplosno->click();
    ASSERT_EQ(g.edPrStevec->text(), QStringLiteral("1"));
    QFile f(QmtContext::dbfPath(w.st.currSaveDir + QStringLiteral("KA100X")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes of the first, completed prepare are the reference. The file is closed again so
    // that the second prepare can work on it.
    const QByteArray before = f.readAll();
    f.close();

    // With the first row this makes 451, well past the 100 rows after which the window first gets
    // to work. The codes N1 to N450 do not collide with K1.
    exec(w.osOracle, QStringLiteral("begin for i in 1..450 loop insert into ka100x values (i+1, 'N'||i, 'opis', 1, null, 0); "
                                    "end loop; end;"));
    w.osOracle.Commit();
    boxes.texts.clear();
    // Prekini is pressed while the rows are written (the loop lets the window work every 100 rows).
    QTimer::singleShot(0, g.btPrekini, [&g] { g.btPrekini->click(); });
    // The zero timer cannot fire until events are processed, which first happens inside this
    // click, so the stop arrives in the middle of the run.
    g.btPrSplosno->click();

    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();
    EXPECT_EQ(boxes.texts.filter(QStringLiteral("PRIPRAVA PREKINJENA")).size(), 1) << boxes.texts.join('|').toStdString();
    EXPECT_TRUE(boxes.texts.filter(QStringLiteral("PODATKI SO PRIPRAVLJENI")).isEmpty());
    // No working file whose name starts with a tilde may stay in the save folder after the stop.
    EXPECT_EQ(QDir(w.st.currSaveDir).entryList({QStringLiteral("~*")}, QDir::Files), QStringList());
}

TEST_F(Windows, ThePreparePageShowsNoAutomaticNumberOfAnEarlierStructure)
{
    TfmQMT w({});
    connectWindow(w);
    w.st.pAutomatika = true;
    ASSERT_TRUE(saveTextLines(w.st.currSaveDir + QStringLiteral("KA100X.str"),
                              {"TABELA=TLVR.KA100X", "AUTO=SIFRA100 select max(sifra100)+1 naslednji from tlvr.ka100x",
                               "STRUKTURA", "CODE_100,,VARCHAR2,10,,,,"}));
    ASSERT_TRUE(saveTextLines(w.st.currSaveDir + QStringLiteral("KA100X.mst"),
                              {"TABELA=TLVR.KA100X", "STRUKTURA", "CODE_100,,VARCHAR2,10,,,,"}));
    GeneralPages &g = *w.general;
    w.menuItem(QStringLiteral("mmPriprSplosno"))->trigger();
    g.naloziStrukturoZaPripravo(w.st.currSaveDir + QStringLiteral("KA100X.str"));
    EXPECT_TRUE(g.edAutoPolje->text().contains(QStringLiteral("SIFRA100")));
    g.cbDetail->setChecked(true);
    // This structure has no AUTO line, so loading it must empty the field the first one filled.
    g.naloziStrukturoZaPripravo(w.st.currSaveDir + QStringLiteral("KA100X.mst"));
    EXPECT_EQ(g.edAutoPolje->text(), QString());
}

TEST_F(Windows, DbfViewerShowsAndEditsRecords)
{
    TXBase t;
    ASSERT_TRUE(t.DBFCreate((st.currSaveDir + QStringLiteral("V.DBF")).toStdString(), {"A=C5", "B=C3"}));
    t.SetFilename((st.currSaveDir + QStringLiteral("V.DBF")).toStdString());
    t.Open();
    t.AppendBlank();
    t.PutFieldByName("A", "ena");
    t.Post();
    // The viewer works on the caller's open table, not on a copy of the file.
    TfmDBF v(t);
    EXPECT_EQ(v.model->rowCount(), 1);
    EXPECT_EQ(v.model->columnCount(), 2);
    EXPECT_EQ(v.model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("A"));
    EXPECT_EQ(v.model->data(v.model->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("ena"));
    // Model rows and columns count from 0, so this is field B of the first record, which
    // GotoRecord below addresses as 1.
    EXPECT_TRUE(v.model->setData(v.model->index(0, 1), QStringLiteral("xy"), Qt::EditRole));
    v.model->appendRecord();
    EXPECT_EQ(v.model->rowCount(), 2);
    // Closing and reopening makes the checks read what reached the file rather than values held in
    // memory.
    t.Close();
    t.Open();
    t.GotoRecord(1);
    EXPECT_EQ(t.GetFieldByName("B"), "xy");
    EXPECT_EQ(t.RecordCount(), 2u);
}

} // namespace

TEST_F(Windows, StructureEditorEnterInAComboPressesNothingAndATableIsRequired)
{
    TfmQMT w({});
    connectWindow(w);
    TfmNastavi ed(w.context(), &w);
    ed.show();
    ed.cbUpor->setEditText(QStringLiteral("tlvr"));
    ed.cbUpor->setFocus();
    // Press and release are both sent, straight to the line edit inside the combo, as a real
    // keystroke would arrive. Had Enter pressed "Pripravi", the page would have changed and meStr
    // would hold text.
    for (int type : {int(QEvent::KeyPress), int(QEvent::KeyRelease)}) {
        QKeyEvent enter(QEvent::Type(type), Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(ed.cbUpor->lineEdit(), &enter);
    }
    EXPECT_EQ(ed.pcNastavi->currentWidget(), ed.tabNastavi);
    EXPECT_TRUE(ed.meStr->toPlainText().isEmpty());
    EXPECT_GE(ed.cbTabele->findText(QStringLiteral("KA100X")), 0);   // the user's tables were listed

    // "Pripravi" without a table writes nothing.
    boxes.texts.clear();
    ed.cbTabele->setEditText(QString());
    ed.btPripraviClick();
    // The comparison is with the whole list, so exactly one message may appear.
    EXPECT_EQ(boxes.texts, QStringList({QStringLiteral("Izberi tabelo!")}));
    EXPECT_EQ(ed.pcNastavi->currentWidget(), ed.tabNastavi);
    EXPECT_TRUE(ed.meStr->toPlainText().isEmpty());
}

namespace {

TEST_F(Windows, ClosingTheMainWindowClosesEveryTableAndWritesItsChange)
{
    TfmQMT w({});
    w.st.p_prvicNaFormi = false;
    const QString file = path(QStringLiteral("close.DBF"));
    {
        // The block gives the file one posted record and closes it before the window's tables open
        // it.
        TXBase t;
        ASSERT_TRUE(t.DBFCreate(file.toStdString(), {"KODA=C10"}));
        t.SetFilename(file.toStdString());
        t.Open();
        t.AppendBlank();
        t.PutFieldByName("KODA", "prej");
        t.Post();
        t.Close();
    }
    // The first and the last of the ten tables are opened, so a close that skips either end of the
    // range is noticed.
    for (int i : {0, 9}) {
        TXBase &t = w.context().taDBF(i);
        t.SetFilename(file.toStdString());
        t.Open();
    }
    // A change not yet posted is written by the close.
    w.context().taDBF(9).PutFieldByName("KODA", "potem");
    w.show();
    w.close();
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(w.context().taDBF(i).Active()) << i;
    TXBase r;
    r.SetFilename(file.toStdString());
    r.Open();
    // The count stays 1 because the pending change belongs to the existing record and must not be
    // appended as a new one.
    ASSERT_EQ(r.RecordCount(), 1u);
    EXPECT_EQ(r.GetFieldByName("KODA"), "potem");
}

} // namespace
