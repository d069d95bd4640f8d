/*
 * Tests the table families that have their own prepare and refresh, both from script lines and
 * from the pages of the main window. The script tests prepare a set in the save folder, refresh
 * the target from it, or make a second prepare fail and compare the files byte for byte. Another
 * group lengthens source texts beyond their DBF fields and checks the message that lists the cuts.
 * The window tests press the buttons of the pages and read the init files and the message boxes.
 * All of them need the families registered first and a save folder that belongs to the test.
 */
#include "families_fixture.h"

#include "transfer/app/druzineStrani.h"
#include "transfer/app/fmQMT.h"
#include "transfer/app/grupe.h"
#include "transfer/app/grupe023.h"
#include "transfer/app/palete.h"
#include "transfer/app/qmtScript.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vesk;
using namespace vesk::qmt;
using famtest::DemoPair;

namespace {

// The order follows paleteDbfPolja(), as the list below follows grupe023DbfPolja(): file and field
// list are paired by index.
const char *const kPaleteDatoteke[] = {"xp116pal.dbf", "xp116nhc.dbf", "xp011nhc.dbf"};
const char *const kGrupe023Datoteke[] = {"xgk23grp.dbf", "xgp11hc0.dbf", "xgp23grp.dbf"};

// Script tests for families whose prepare needs template files and an init list in the save
// folder.
class DruzineVSkripti : public DemoPair {
protected:
    // The pallets and groups 023 templates in the save folder, and the lists of
    // what each prepare takes.
    void pripraviPaleteInGrupe()
    {
        // Registers the families under the names that script lines such as PREPARE PALETE use.
        registerFixedFamilies();
        TXBase t;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(t.DBFCreate(saveFile(kPaleteDatoteke[i]).toStdString(), paleteDbfPolja()[size_t(i)]));
            ASSERT_TRUE(t.DBFCreate(saveFile(kGrupe023Datoteke[i]).toStdString(), grupe023DbfPolja()[size_t(i)]));
        }
        // The list names PAL02 alone, so a prepare of pallets gives one pallet record; the test of
        // cut texts counts on it.
        ASSERT_TRUE(saveTextLines(paleteInitFile(cSrc), {"###", "PAL02 STORITVE"}));
        ASSERT_TRUE(saveTextLines(grupeInitFile(cSrc), {"###", "K12 STORITVE", "###", "L01"}));
    }
};

} // namespace

// Removes rows of three families from the target, then lets one script line prepare them and
// another bring them back. The names are given as a comma-separated list.
TEST_F(DruzineVSkripti, PrepareAndRefreshByName)
{
    registerFixedFamilies();
    // The rows of code list G34 are deleted before its header, and the parameter values before
    // their parameter.
    sql(dst, "delete from kg000ss0 where sifra000='G34'");
    sql(dst, "delete from ka000hed where sifra000='G34'");
    sql(dst, "delete from pr107par where attr_007='GlavaIzpisa'");
    sql(dst, "delete from ka007par where attr_007='GlavaIzpisa'");
    for (const char *t : {"ka900rep", "ka901rat", "ka902rpr"})
        sql(dst, QStringLiteral("delete from %1 where sifra900=41").arg(QString::fromLatin1(t)));

    TQmtScript(cSrc).runLines({QStringLiteral("PREPARE SKS,OBR,PARAM")});
    TQmtScript(cDst).runLines({QStringLiteral("REFRESH SKS,OBR,PARAM")});
    EXPECT_EQ(val(dst, "select count(*) from kg000ss0 where sifra000='G34'"), "3");
    EXPECT_EQ(val(dst, "select count(*) from ka007par where attr_007='GlavaIzpisa'"), "1");
    EXPECT_EQ(val(dst, "select count(*) from ka900rep where desc_900='Napotnica'"), "1");
    // unattended: no closing questions
    EXPECT_TRUE(ui.vprasanja.isEmpty());
    // The last three entries follow the order of the list in the script line; PARAM is recorded
    // under the longer name PARAMETRI.
    EXPECT_EQ(bookkeeping(dst).mid(bookkeeping(dst).size() - 3),
              (QStringList{"SKS:N:TLVR", "OBR:N:TLVR", "PARAMETRI:N:TLVR"}));

    // A family whose files are missing ends with the engine's message.
    TQmtScript(cDst).runLines({QStringLiteral("REFRESH GRUPE")});
    ASSERT_FALSE(ui.sporocila.isEmpty());
    EXPECT_TRUE(ui.sporocila.last().contains("DBF FILE NOT EXISTING"));
}

// A prepare of pallets or groups that fails after it has written part of its
// set shows the error and leaves the set of the save folder byte for byte.
TEST_F(DruzineVSkripti, AFailedPrepareOfPalletsOrGroupsKeepsThePreviousSet)
{
    // An ASSERT in the helper ends the helper alone; this wrapper ends the test as well when the
    // templates could not be made.
    ASSERT_NO_FATAL_FAILURE(pripraviPaleteInGrupe());

    struct Case {
        const char *name;
        std::vector<const char *> files;
        std::function<void()> prepare;
        const char *failing; // a statement run after the first records are written
    } cases[] = {
        {"pallets", {std::begin(kPaleteDatoteke), std::end(kPaleteDatoteke)},
         [&] { TQmtScript(cSrc).runLines({QStringLiteral("PREPARE PALETE")}); }, "art.code_010,dav.code_170"},
        {"groups", {std::begin(kGrupeDatoteke), std::end(kGrupeDatoteke)},
         [&] { TQmtScript(cSrc).runLines({QStringLiteral("PREPARE GRUPE")}); }, "spg.user_ipl,org.code_031"},
        {"groups 023", {std::begin(kGrupe023Datoteke), std::end(kGrupe023Datoteke)}, [&] { pripraviGrupe023(cSrc, {"G023A", "G023B"}); },
         "hc.code_011, kat.code_023"},
    };
    // Gives an empty array when the file cannot be opened, which the check for emptiness below
    // turns into a failure.
    auto bytes = [&](const char *name) {
        QFile f(QmtContext::dbfPath(saveFile(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The first run must succeed, as it makes the set that the failing run has to leave alone.
        k.prepare();
        ASSERT_TRUE(ui.sporocila.filter("NAPAKA").isEmpty()) << ui.sporocila.join('|').toStdString();
        std::vector<QByteArray> before;
        for (const char *f : k.files) {
            before.push_back(bytes(f));
            ASSERT_FALSE(before.back().isEmpty()) << f;
        }
        // Makes sure that the first file holds records; comparing files without any would prove
        // little about a set being kept.
        TXBase first;
        first.SetFilename(QmtContext::dbfPath(saveFile(k.files[0])).toStdString());
        first.Open();
        EXPECT_GT(first.RecordCount(), 0u);
        first.Close();

        ui.sporocila.clear();
        // The text is a piece of one SELECT of this family, and the next statement containing it
        // fails. Error 942 shows up in the message as ORA-00942.
        db::local::testing::failNext(QString::fromLatin1(k.failing), 942, QStringLiteral("table or view does not exist"));
        k.prepare();
        ASSERT_EQ(ui.sporocila.size(), 1) << ui.sporocila.join('|').toStdString();
        EXPECT_TRUE(ui.sporocila[0].startsWith("NAPAKA pri pripravi")) << ui.sporocila[0].toStdString();
        EXPECT_TRUE(ui.sporocila[0].contains("ORA-00942")) << ui.sporocila[0].toStdString();
        for (std::size_t i = 0; i < k.files.size(); ++i)
            EXPECT_EQ(bytes(k.files[i]), before[i]) << k.files[i];
        // No file whose name begins with "~" may stay behind in the save folder after the failure.
        EXPECT_EQ(QDir(st.currSaveDir).entryList({"~*"}, QDir::Files), QStringList());
        ui.sporocila.clear();
    }
}

// A text longer than its template field is cut to fit in a pallets or groups
// prepare too: each one is counted and listed with its row when the set is in place.
TEST_F(DruzineVSkripti, TextsCutToFitInAPalletsOrGroupsPrepareAreListed)
{
    ASSERT_NO_FATAL_FAILURE(pripraviPaleteInGrupe());
    // The lengths go beyond the DBF fields: 80 characters against 60 here, 150 against 100, 70
    // against 60 and 90 against 60 in the next three. The expected messages repeat these pairs.
    sql(src, "update ka116pal set desc_116=rpad('p',80,'p') where code_116='PAL02'");
    sql(src, "update ka011nhc set opis_011=rpad('o',150,'o') where code_011='L0020'");
    sql(src, "update ka061grp set desc_061=rpad('g',70,'g') where code_061='K12'");
    sql(src, "update ka023grp set desc_023=rpad('d',90,'d') where code_023='G023B'");

    struct Case {
        const char *name;
        std::function<void()> prepare;
        // The whole text of the one message expected: the number of cut values, then a line for
        // each with file, key, field and both lengths.
        QString message;
    } cases[] = {
        {"pallets", [&] { TQmtScript(cSrc).runLines({QStringLiteral("PREPARE PALETE")}); },
         "NAPAKA: 2 vrednosti je daljših od polj DBF in so odrezane:\r\n"
         "xp116pal PAL02: DESC_116 ima 80 znakov, polje DBF 60\r\n"
         "xp011nhc L0020: OPIS_011 ima 150 znakov, polje DBF 100"},
        {"groups", [&] { TQmtScript(cSrc).runLines({QStringLiteral("PREPARE GRUPE")}); },
         "NAPAKA: 1 vrednosti je daljših od polj DBF in so odrezane:\r\n"
         "xgk61grp K12: DESC_061 ima 70 znakov, polje DBF 60"},
        {"groups 023", [&] { pripraviGrupe023(cSrc, {"G023A", "G023B"}); },
         "NAPAKA: 1 vrednosti je daljših od polj DBF in so odrezane:\r\n"
         "xgk23grp G023B: DESC_023 ima 90 znakov, polje DBF 60"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ui.sporocila.clear();
        k.prepare();
        // Compares the complete list of error messages, so a second one or a missing one also
        // fails the test.
        EXPECT_EQ(ui.sporocila.filter("NAPAKA"), QStringList{k.message});
    }
    // the set is in place, the text as far as its field goes
    TXBase t;
    t.SetFilename(saveFile("xp116pal.dbf").toStdString());
    t.Open();
    ASSERT_EQ(t.RecordCount(), 1u);
    t.GotoBOF();
    EXPECT_EQ(t.GetFieldByName("DESC_116"), std::string(60, 'p'));
    t.Close();
}

// Window tests. Message boxes are caught by boxes, so the tests can read their texts.
class DruzineStrani : public DemoPair {
protected:
    void SetUp() override
    {
        DemoPair::SetUp();
        // Done here, before a test body creates the window with its pages.
        registerFixedFamilies();
        boxes.install();
    }
    qmttest::Boxes boxes;
};

TEST_F(DruzineStrani, PagesAndTheListOfGroups023)
{
    TfmQMT w({});
    // The window has a state of its own, so it is pointed to the save folder of the test before
    // any page reads or writes there.
    w.st.currSaveDir = st.currSaveDir;
    for (const char *page : {"tabPripravaSKS", "tabOsveziSKS", "tabPripravaObr", "tabOsveziOBR", "tabPripravaParametri",
                             "tabOsveziParametri", "tabPrAnaMedHC", "tabOsveziAnaMedHC", "tabPrPalete", "tabOsvPal",
                             "tabPrGrupe", "tabOsveziGrupe", "tabPripr023", "TabOsvezi023"})
        EXPECT_NE(w.findChild<QWidget *>(QString::fromLatin1(page)), nullptr) << page;

    w.menuItem("mmpriprGrupe0231")->trigger();
    EXPECT_EQ(w.currentPage()->objectName(), "tabPripr023");
    w.findChild<QPlainTextEdit *>("meGrupInit023")->setPlainText("G023A\nG023B");
    w.findChild<QPushButton *>("btShrInit023")->click();
    // the page keeps its own list and leaves the groups init text alone
    EXPECT_EQ(lines(st.currSaveDir + "xg_023.str"), (QStringList{"G023A", "G023B"}));
    EXPECT_FALSE(QFile::exists(st.currSaveDir + "xg_grupe.str"));
    // The editor is emptied so that the text found after the menu item is chosen again can only
    // come from the saved file.
    w.findChild<QPlainTextEdit *>("meGrupInit023")->clear();
    w.menuItem("mmpriprGrupe0231")->trigger();
    EXPECT_EQ(w.findChild<QPlainTextEdit *>("meGrupInit023")->toPlainText(), "G023A\nG023B");

    w.menuItem("mmGrupeaktivnosti")->trigger();
    w.findChild<QPlainTextEdit *>("meGrupInit")->setPlainText("###\nK12 STORITVE");
    w.findChild<QPushButton *>("btShrGrupeInit")->click();
    EXPECT_EQ(lines(st.currSaveDir + "xg_grupe.str"), (QStringList{"###", "K12 STORITVE"}));

    // Without its files the refresh only says so.
    w.menuItem("mmOsveziSKS")->trigger();
    w.findChild<QPushButton *>("btOsveziSKS")->click();
    // The filters are applied one after another, so exactly one message must hold the refusal, the
    // file name and the reason together.
    EXPECT_EQ(boxes.texts.filter("NE MOREM ODPRETI tabele: ").filter("KA000HED.DBF").filter("datoteka ne obstaja").size(), 1)
        << boxes.texts.join('|').toStdString();
    // The button has to be usable again after the failure, so that the refresh can be repeated
    // without opening the page anew.
    EXPECT_TRUE(w.findChild<QPushButton *>("btOsveziSKS")->isEnabled());
}

// Two checks on the pages: the heading of the counters appears once on the pallets page, and a
// failed save of an init text is reported by each of the three pages that have one.
TEST_F(DruzineStrani, PalletCountersHaveOneHeaderAndFailedSavesAreReported)
{
    TfmQMT w({});
    QWidget *page = w.findChild<QWidget *>("tabOsvPal");
    ASSERT_NE(page, nullptr);
    int headers = 0;
    for (QLabel *l : page->findChildren<QLabel *>())
        headers += l->text().contains("vseh");
    EXPECT_EQ(headers, 1);

    // A folder that cannot be written: each init text's "Shrani" says so.
    w.st.currSaveDir = st.currSaveDir + "missing/folder/";
    boxes.texts.clear();
    for (const char *button : {"btPrPalShr", "btShrGrupeInit", "btShrInit023"})
        w.findChild<QPushButton *>(button)->click();
    // Three buttons and three messages; a save that fails silently would leave the list shorter.
    ASSERT_EQ(boxes.texts.size(), 3) << boxes.texts.join("|").toStdString();
    for (const QString &t : boxes.texts)
        EXPECT_TRUE(t.startsWith("Napaka pri pisanju v: ")) << t.toStdString();
}
