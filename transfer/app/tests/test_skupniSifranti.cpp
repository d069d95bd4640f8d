#include "families_fixture.h"

#include <array>
#include <functional>

#include "transfer/app/druzineStrani.h"
#include "transfer/app/qmtScript.h"
#include "transfer/app/skupniSifranti.h"

using namespace vesk;
using namespace vesk::qmt;
using famtest::DemoPair;

TEST(SkupniSifranti, Filter)
{
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"%", "(sifra000 like '%')"},
        {"Z%,P1%", "(sifra000 like 'Z%' or sifra000 like 'P1%')"},
        {" Z% , G34,", "(sifra000 like 'Z%' or sifra000 like 'G34')"},
        {"", "(sifra000 like '')"},
        {"O'X", "(sifra000 like 'O''X')"},
    };
    for (auto c : cases)
        EXPECT_EQ(filterSKS(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

using SkupniSifrantiRoundTrip = DemoPair;

TEST_F(SkupniSifrantiRoundTrip, InsertsUpdatesAndReports)
{
    // The target lacks the list G34 and has other texts; one key carries trailing blanks.
    sql(dst, "delete from kg000ss0 where sifra000='G34'");
    sql(dst, "delete from ka000hed where sifra000='G34'");
    sql(dst, "update ka000hed set desc_000='Stare zavarovalnice' where sifra000='Z01'");
    sql(dst, "update kg000ss0 set opis_000='Zdravnik' where sifra000='P10' and kljuc000='2211'");
    sql(dst, "update kg000ss0 set kljuc000='3221  ', opis_000='Sestra' where sifra000='P10' and kljuc000='3221'");

    prepareCommonCodeLists(cSrc, QStringLiteral("%"));
    EXPECT_EQ(ui.polja["edGlav"], "3"); // the user list U01 is no system list
    EXPECT_EQ(ui.polja["edVred"], "7");

    cDst.nastaviLogParam();
    EXPECT_EQ(refreshCommonCodeLists(cDst, {}), "N");
    EXPECT_EQ(ui.polja["edInsGlSKS"], "1");
    EXPECT_EQ(ui.polja["edUpdGlSKS"], "1");
    EXPECT_EQ(ui.polja["edErrGlSKS"], "");
    EXPECT_EQ(ui.polja["edInsVrSKS"], "3");
    EXPECT_EQ(ui.polja["edUpdVrSKS"], "2");

    EXPECT_EQ(val(dst, "select desc_000||'/'||type_000||'/'||user_ipl||'/'||dol__000 from ka000hed where sifra000='G34'"),
              "Države/S/TLV/2");
    EXPECT_EQ(val(dst, "select desc_000 from ka000hed where sifra000='Z01'"), "Zavarovalnice");
    EXPECT_EQ(val(dst, "select count(*) from kg000ss0 where sifra000='G34' and user_ipl='TLV' and id___000 is not null"), "3");
    EXPECT_EQ(val(dst, "select opis_000 from kg000ss0 where sifra000='P10' and kljuc000='2211'"), "Zdravnik splošne medicine");
    // found by its trimmed key, and updated by it too
    EXPECT_EQ(val(dst, "select opis_000 from kg000ss0 where sifra000='P10' and rtrim(kljuc000)='3221'"), "Medicinska sestra");

    const QStringList rez = rezultat("SKS.rez");
    ASSERT_FALSE(rez.isEmpty());
    EXPECT_EQ(rez[0], "Skupni Šifranti");
    EXPECT_TRUE(rez.contains("NOVO: G34"));
    EXPECT_TRUE(rez.contains("POPR: Z01"));
    EXPECT_TRUE(rez.contains("NOVO: G34  SI"));
    const int p = int(rez.indexOf("POPR: P10  2211"));
    ASSERT_GE(p, 0);
    EXPECT_EQ(rez[p + 1], "       OPIS_000 staro:Zdravnik  novo:Zdravnik splošne medicine");

    const QStringList lg = log();
    ASSERT_EQ(lg.size(), 2);
    EXPECT_TRUE(lg[0].endsWith("  REFRESH: TLVR  TLVR.KA000HED  INS:1  UPD:1  ERR:")) << lg[0].toStdString();
    EXPECT_EQ(lg[1], QString(21, ' ') + "TLVR  TLVR.KG000SS0  INS:3  UPD:2  ERR:");
    EXPECT_EQ(bookkeeping(dst), QStringList{"SKS:N:TLVR"});
    EXPECT_EQ(ui.rezultati.size(), 1); // the closing question was answered Yes

    // A second run finds nothing to do.
    ui.rezultati.clear();
    EXPECT_EQ(refreshCommonCodeLists(cDst, {}), "N");
    EXPECT_EQ(rezultat("SKS.rez"), QStringList{"Skupni Šifranti"});
    EXPECT_TRUE(ui.sporocila.contains("KONEC osveževanja SKUPNIH ŠIFRANTOV!"));
}

TEST_F(SkupniSifrantiRoundTrip, CheckOnlyWritesNothingAndFailedWritesAreListed)
{
    sql(dst, "delete from kg000ss0 where sifra000='G34'");
    sql(dst, "delete from ka000hed where sifra000='G34'");
    prepareCommonCodeLists(cSrc, QStringLiteral("G%"));
    EXPECT_EQ(ui.polja["edGlav"], "1");

    refreshCommonCodeLists(cDst, {true, false});
    EXPECT_EQ(val(dst, "select count(*) from ka000hed where sifra000='G34'"), "0");
    EXPECT_EQ(ui.polja["edInsVrSKS"], "3");

    db::local::testing::failNext(QStringLiteral("insert into tlvr.kg000ss0"), 1, QStringLiteral("unique constraint violated"));
    ui.odgovor = mrNo; // stop at the first error
    EXPECT_EQ(refreshCommonCodeLists(cDst, {}), "D");
    EXPECT_EQ(val(dst, "select count(*) from ka000hed where sifra000='G34'"), "1");
    EXPECT_EQ(val(dst, "select count(*) from kg000ss0 where sifra000='G34'"), "0");
    EXPECT_EQ(ui.polja["edErrVrSKS"], "1");
    EXPECT_TRUE(rezultat("SKS.rez").contains("NAPAKA: dodajanje G34  CZ")); // the first item of the list
    ASSERT_EQ(ui.vprasanja.size(), 3); // closing question, error question, closing question
    EXPECT_TRUE(ui.vprasanja[1].startsWith("G34  CZ\r\nORA-00001")) << ui.vprasanja[1].toStdString();
    EXPECT_TRUE(ui.sporocila.contains("NAPAKA pri osveževanju SKUPNIH ŠIFRANTOV!"));
    EXPECT_EQ(bookkeeping(dst).last(), "SKS:D:TLVR");
}

TEST_F(SkupniSifrantiRoundTrip, AFailingBookkeepingRowLosesNeitherLogNorResultFile)
{
    sql(dst, "delete from kg000ss0 where sifra000='G34'");
    prepareCommonCodeLists(cSrc, QStringLiteral("G34"));
    db::local::testing::failNext(QStringLiteral("insert into vesk_util.vesk_qmt"), 1653, QStringLiteral("unable to extend table"));
    refreshCommonCodeLists(cDst, {});
    EXPECT_EQ(rezultat("SKS.rez").size(), 4);
    EXPECT_EQ(log().size(), 2);
    EXPECT_TRUE(ui.sporocila.filter("ORA-01653").size() == 1);
    // and the run still ends with its closing question
    EXPECT_EQ(ui.rezultati.size(), 1);
}

namespace {
// Puts a text into a field of the prepared file's record whose SIFRA000 is `sifra`.
void postaviPolje(QmtContext &c, const char *file, const QString &sifra, const char *field, const char *value)
{
    TXBase &t = c.taDBF(0);
    ASSERT_TRUE(c.openSavedDbf(t, QString::fromLatin1(file), QString()));
    for (t.GotoBOF(); !t.Eof(); t.GotoNext())
        if (QString::fromStdString(t.GetFieldByName("SIFRA000")) == sifra) {
            t.PutFieldByName(field, value);
            t.Post();
        }
    t.Close();
}
} // namespace

// A set is read whole before anything is written: a fault anywhere in it (a
// value that is no number, a field missing, a text not of its code page,
// records past the header's count) refuses it all, naming the file, the field
// or the record; the database stays as it was, the log and the bookkeeping
// record the failed run, and a script run goes on with its next line.
TEST_F(SkupniSifrantiRoundTrip, AFaultAnywhereInTheSetRefusesItBeforeAnythingIsWritten)
{
    registerFixedFamilies();
    sql(dst, "update ka000hed set desc_000='Stare zavarovalnice' where sifra000='Z01'");
    sql(dst, "delete from kg000ss0 where sifra000='G34'");
    const QString items = QmtContext::dbfPath(st.currSaveDir + QStringLiteral("KG000SS0"));
    // The items again without OPIS1000, as another tool may write them.
    auto withoutOpis1000 = [&] {
        TXBase old;
        old.SetFilename(items.toStdString());
        old.Open();
        std::vector<std::array<std::string, 4>> recs;
        for (old.GotoBOF(); !old.Eof(); old.GotoNext())
            recs.push_back({old.GetFieldByName("SIFRA000"), old.GetFieldByName("KLJUC000"), old.GetFieldByName("OPIS_000"), ""});
        old.Close();
        ASSERT_TRUE(QFile::remove(items));
        TXBase t;
        ASSERT_TRUE(t.DBFCreate(items.toStdString(), {"POPRAVI=C1", "SIFRA000=C10", "KLJUC000=C20", "OPIS_000=C100"}));
        t.SetFilename(items.toStdString());
        t.Open();
        for (const auto &r : recs) {
            t.AppendBlank();
            t.PutFieldByName("SIFRA000", r[0]);
            t.PutFieldByName("KLJUC000", r[1]);
            t.PutFieldByName("OPIS_000", r[2]);
            t.Post();
        }
        t.Close();
    };
    auto patch = [&](qint64 at, const QByteArray &bytes) {
        QFile f(items);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(at));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    struct Case {
        const char *what;
        std::function<void()> spoil;
        QStringList named; // the message names these
        int logLine;       // the log line of the refused file
    } cases[] = {
        {"a head length that is no number", [&] { postaviPolje(cDst, "KA000HED", "Z01", "DOL__000", "ab"); },
         {"KA000HED", "DOL__000", "zapis ", "\"ab\""}, 0},
        {"a field missing", withoutOpis1000, {"KG000SS0", "manjka polje OPIS1000"}, 1},
        {"texts not of the declared code page",
         [&] {
             // windows-1250 bytes in a set whose .cpg says UTF-8
             QFile cpg(st.currSaveDir + QStringLiteral("KA000HED.cpg"));
             ASSERT_TRUE(cpg.open(QIODevice::WriteOnly));
             cpg.write("UTF-8");
             cpg.close();
             QFile f(QmtContext::dbfPath(st.currSaveDir + QStringLiteral("KA000HED")));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             QByteArray all = f.readAll();
             const qsizetype i = all.indexOf("Zavarovalnice");
             ASSERT_GT(i, 0);
             all[i + 1] = char(0x9A); // "š" of windows-1250
             f.seek(0);
             f.write(all);
         },
         {"KA000HED", "DESC_000", "kodne strani"}, 0},
        {"records past the header's count",
         [&] {
             const char two[4] = {2, 0, 0, 0};
             patch(4, QByteArray(two, 4));
         },
         {"KG000SS0", "glava šteje 2 zapisov"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(st.currSaveDir + QStringLiteral("KA000HED.cpg"));
        prepareCommonCodeLists(cSrc, QStringLiteral("%"));
        c.spoil();
        QFile::remove(st.currDirLog + "VESK_SYS.LOG");
        ui.sporocila.clear();
        st.neuspelKorak.clear();

        TQmtScript(cDst).runLines({QStringLiteral("REFRESH SKS"), QStringLiteral("SQL \"update ka000hed set prod4000='x' where sifra000='Z01'\""),
                                   QStringLiteral("SQL \"commit\"")});
        const QStringList refused = ui.sporocila.filter("ZAVRNJENO");
        ASSERT_EQ(refused.size(), 1) << ui.sporocila.join('|').toStdString();
        for (const QString &n : c.named)
            EXPECT_TRUE(refused[0].contains(n)) << refused[0].toStdString();
        // nothing of the set reached the database; the next line still ran
        EXPECT_EQ(val(dst, "select desc_000 from ka000hed where sifra000='Z01'"), "Stare zavarovalnice");
        EXPECT_EQ(val(dst, "select count(*) from kg000ss0 where sifra000='G34'"), "0");
        EXPECT_EQ(val(dst, "select prod4000 from ka000hed where sifra000='Z01'"), "x");
        const QStringList lg = log();
        ASSERT_EQ(lg.size(), 3) << lg.join('|').toStdString();
        EXPECT_TRUE(lg[c.logLine].endsWith(c.logLine ? "TLVR.KG000SS0  INS:  UPD:  ERR:1" : "TLVR.KA000HED  INS:  UPD:  ERR:1"))
            << lg.join('|').toStdString();
        EXPECT_TRUE(lg[1 - c.logLine].endsWith("  ERR:")) << lg.join('|').toStdString();
        EXPECT_TRUE(lg[2].trimmed().startsWith("NAPAKA: ")) << lg[2].toStdString();
        EXPECT_EQ(bookkeeping(dst).last(), "SKS:D:TLVR");
        EXPECT_FALSE(st.neuspelKorak.isEmpty());
        sql(dst, "update ka000hed set prod4000=null where sifra000='Z01'");
    }
}

// Numbers compare as numbers: a length written right-aligned by another dBase
// tool is no change; the log counts the rows written, not those attempted.
TEST_F(SkupniSifrantiRoundTrip, NumbersCompareAsNumbersAndTheLogCountsRowsWritten)
{
    prepareCommonCodeLists(cSrc, QStringLiteral("%"));
    const QString dol = val(dst, "select dol__000 from ka000hed where sifra000='Z01'");
    postaviPolje(cDst, "KA000HED", "Z01", "DOL__000", ("  " + dol.toStdString()).c_str());
    EXPECT_EQ(refreshCommonCodeLists(cDst, {}), "N");
    EXPECT_EQ(ui.polja["edUpdGlSKS"], "");
    EXPECT_EQ(rezultat("SKS.rez"), QStringList{"Skupni Šifranti"});

    sql(dst, "delete from kg000ss0 where sifra000='G34'");
    db::local::testing::failNext(QStringLiteral("insert into tlvr.kg000ss0"), 1, QStringLiteral("unique constraint violated"));
    EXPECT_EQ(refreshCommonCodeLists(cDst, {false, true}), "D");
    EXPECT_EQ(ui.polja["edInsVrSKS"], "3");
    EXPECT_EQ(ui.polja["edErrVrSKS"], "1");
    const QStringList lg = log();
    ASSERT_EQ(lg.size(), 4);
    EXPECT_TRUE(lg[3].endsWith("TLVR.KG000SS0  INS:2  UPD:  ERR:1")) << lg[3].toStdString();
}

// A prepare that fails says why and leaves the set it would have replaced byte for byte.
TEST_F(SkupniSifrantiRoundTrip, AFailedPrepareShowsItsErrorAndKeepsTheOldSet)
{
    prepareCommonCodeLists(cSrc, QStringLiteral("%"));
    auto bytes = [&](const char *name) {
        QFile f(QmtContext::dbfPath(st.currSaveDir + name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray heads = bytes("KA000HED"), items = bytes("KG000SS0");
    ASSERT_FALSE(heads.isEmpty());
    ui.sporocila.clear();
    // The items fail after the heads were written.
    db::local::testing::failNext(QStringLiteral("select * from tlvr.kg000ss0"), 1756,
                                 QStringLiteral("quoted string not properly terminated"));
    prepareCommonCodeLists(cSrc, QStringLiteral("Z%"));
    ASSERT_EQ(ui.sporocila.size(), 1);
    EXPECT_TRUE(ui.sporocila[0].contains("ORA-01756")) << ui.sporocila[0].toStdString();
    EXPECT_EQ(bytes("KA000HED"), heads);
    EXPECT_EQ(bytes("KG000SS0"), items);
    // nothing of the attempt is left in the folder
    EXPECT_EQ(QDir(st.currSaveDir).entryList({"~*"}, QDir::Files), QStringList());
}

// More items than the audit pipe of the demo holds (nothing reads it there):
// every row goes in, and the log counts the rows inserted.
TEST_F(SkupniSifrantiRoundTrip, ALongListIsInsertedWholeThoughTheAuditPipeIsFull)
{
    sql(src, "begin for i in 1..700 loop insert into kg000ss0 (sifra000, kljuc000, opis_000, stat_000, id___000) "
             "values ('G34', 'K' || to_char(i), 'postavka ' || to_char(i), '1', 100000 + i); end loop; end;");
    EXPECT_EQ(val(src, "select count(*) from kg000ss0 where sifra000='G34'"), "703");
    prepareCommonCodeLists(cSrc, QStringLiteral("G34"));
    EXPECT_EQ(refreshCommonCodeLists(cDst, {false, true}), "N");
    EXPECT_EQ(ui.polja["edErrVrSKS"], "");
    EXPECT_EQ(val(dst, "select count(*) from kg000ss0 where sifra000='G34'"), "703");
    const QStringList lg = log();
    ASSERT_EQ(lg.size(), 2);
    EXPECT_TRUE(lg[1].endsWith("TLVR.KG000SS0  INS:700  UPD:  ERR:")) << lg[1].toStdString();
}

// An item file cut short (or whose header counts more records than it holds)
// is refused whole before anything is written: the box says which file and
// why, the log and the bookkeeping record the failed run.
class SkupniSifrantiShortFile : public DemoPair, public ::testing::WithParamInterface<bool> {};

TEST_P(SkupniSifrantiShortFile, IsRefusedBeforeAnythingIsWritten)
{
    const bool cut = GetParam();
    sql(dst, "delete from kg000ss0 where sifra000='G34'");
    sql(dst, "update ka000hed set desc_000='Stare zavarovalnice' where sifra000='Z01'");
    prepareCommonCodeLists(cSrc, QStringLiteral("%"));
    QFile f(QmtContext::dbfPath(st.currSaveDir + QStringLiteral("KG000SS0")));
    if (cut) {
        ASSERT_GT(f.size(), 300);
        ASSERT_TRUE(f.resize(f.size() - 300));
    } else {
        // the header counts 1,000 records
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(4));
        const char count[4] = {char(1000 & 0xff), char(1000 >> 8), 0, 0};
        ASSERT_EQ(f.write(count, 4), 4);
        f.close();
    }
    ui.sporocila.clear();

    EXPECT_EQ(refreshCommonCodeLists(cDst, {}), "D");
    ASSERT_EQ(ui.sporocila.size(), 1) << ui.sporocila.join('|').toStdString();
    EXPECT_TRUE(ui.sporocila[0].startsWith("NE MOREM ODPRETI tabele: ")) << ui.sporocila[0].toStdString();
    EXPECT_TRUE(ui.sporocila[0].contains("KG000SS0")) << ui.sporocila[0].toStdString();
    // the reason in the user's words, not the engine's
    EXPECT_TRUE(ui.sporocila[0].contains("se ne ujema z glavo")) << ui.sporocila[0].toStdString();
    EXPECT_FALSE(ui.sporocila[0].contains("ERROR:")) << ui.sporocila[0].toStdString();
    // nothing of either file reached the database
    EXPECT_EQ(val(dst, "select desc_000 from ka000hed where sifra000='Z01'"), "Stare zavarovalnice");
    EXPECT_EQ(val(dst, "select count(*) from kg000ss0 where sifra000='G34'"), "0");
    const QStringList lg = log();
    ASSERT_EQ(lg.size(), 3);
    EXPECT_TRUE(lg[0].endsWith("  REFRESH: TLVR  TLVR.KA000HED  INS:  UPD:  ERR:")) << lg[0].toStdString();
    EXPECT_TRUE(lg[1].endsWith("TLVR.KG000SS0  INS:  UPD:  ERR:1")) << lg[1].toStdString();
    EXPECT_TRUE(lg[2].contains("NAPAKA: NE MOREM ODPRETI tabele KG000SS0")) << lg[2].toStdString();
    EXPECT_EQ(bookkeeping(dst), QStringList{"SKS:D:TLVR"});
}

INSTANTIATE_TEST_SUITE_P(CutOrOvercounted, SkupniSifrantiShortFile, ::testing::Bool(),
                         [](const auto &i) { return i.param ? "Cut300Bytes" : "HeaderCounts1000"; });

// A text longer than its column, in a head file whose description field is
// wider than the program makes it (another dBase tool): the database refuses
// it (ORA-12899), nothing is cut, and each such row is an error of the run,
// listed with its code, asked about, logged and booked.
TEST_F(SkupniSifrantiRoundTrip, ATextTooLongForItsColumnIsAnErrorOfItsRow)
{
    registerFixedFamilies();
    prepareCommonCodeLists(cSrc, QStringLiteral("G34"));
    const QString desc = val(dst, "select desc_000 from ka000hed where sifra000='Z01'");
    const QString file = QmtContext::dbfPath(st.currSaveDir + QStringLiteral("KA000HED"));
    ASSERT_TRUE(QFile::remove(file));
    TXBase t;
    ASSERT_TRUE(t.DBFCreate(file.toStdString(), {"POPRAVI=C1", "SIFRA000=C10", "DOL__000=N4", "DESC_000=C150", "TYPE_000=C1",
                                                 "PROD1000=C50", "PROD2000=C50", "PROD3000=C50", "PROD4000=C50", "STAT_000=C1"}));
    t.SetFilename(file.toStdString());
    t.Open();
    for (const char *sifra : {"Z01", "X99"}) {
        t.AppendBlank();
        t.PutFieldByName("SIFRA000", sifra);
        t.PutFieldByName("DOL__000", "3");
        t.PutFieldByName("DESC_000", std::string(120, 'd'));
        t.Post();
    }
    t.Close();
    ui.vprasanja.clear();

    TQmtScript(cDst).runLines({QStringLiteral("REFRESH SKS")});
    EXPECT_EQ(ui.polja["edErrGlSKS"], "2");
    const QStringList rez = rezultat("SKS.rez");
    EXPECT_TRUE(rez.contains("NAPAKA: popravljanje glave Z01")) << rez.join('|').toStdString();
    EXPECT_TRUE(rez.contains("NAPAKA: dodajanje glaveX99")) << rez.join('|').toStdString();
    ASSERT_EQ(ui.vprasanja.filter("ORA-12899").size(), 2) << ui.vprasanja.join('|').toStdString();
    // nothing was cut into the database
    EXPECT_EQ(val(dst, "select desc_000 from ka000hed where sifra000='Z01'"), desc);
    EXPECT_EQ(val(dst, "select count(*) from ka000hed where sifra000='X99'"), "0");
    const QStringList lg = log();
    ASSERT_EQ(lg.size(), 2);
    EXPECT_TRUE(lg[0].endsWith("TLVR.KA000HED  INS:  UPD:  ERR:2")) << lg[0].toStdString();
    EXPECT_EQ(bookkeeping(dst).last(), "SKS:D:TLVR");
}

// Two items of one key in a set: both are applied in turn, the last wins, and
// the result file says so.
TEST_F(SkupniSifrantiRoundTrip, TwoItemsOfOneKeyAreListed)
{
    prepareCommonCodeLists(cSrc, QStringLiteral("P10"));
    TXBase &t = cDst.taDBF(2);
    ASSERT_TRUE(cDst.openSavedDbf(t, QStringLiteral("KG000SS0"), QString()));
    t.GotoBOF();
    const std::string kljuc = t.GetFieldByName("KLJUC000");
    t.AppendBlank();
    t.PutFieldByName("SIFRA000", "P10");
    t.PutFieldByName("KLJUC000", kljuc);
    t.PutFieldByName("OPIS_000", "Zadnji");
    t.Post();
    const std::uint32_t zadnji = t.RecordCount();
    t.Close();

    EXPECT_EQ(refreshCommonCodeLists(cDst, {}), "N");
    const QStringList rez = rezultat("SKS.rez");
    EXPECT_EQ(rez.value(1), QStringLiteral("DVOJNI KLJUČ KG000SS0: SIFRA000 (P10) KLJUC000 (%1) v zapisih 1 in %2: velja zadnji")
                                .arg(QString::fromStdString(kljuc))
                                .arg(zadnji))
        << rez.join('|').toStdString();
    EXPECT_EQ(val(dst, QStringLiteral("select opis_000 from kg000ss0 where sifra000='P10' and kljuc000='%1'")
                           .arg(QString::fromStdString(kljuc))),
              "Zadnji");
}

// A tagged script line naming a folder reads the set there, not the save
// folder's; the result file stays under the save folder.
TEST_F(SkupniSifrantiRoundTrip, ATaggedLineReadsTheSetOfItsFolder)
{
    registerFixedFamilies();
    sql(dst, "delete from kg000ss0 where sifra000='G34'");
    prepareCommonCodeLists(cSrc, QStringLiteral("G34"));
    const QString drugje = QFileInfo(st.currSaveDir).absolutePath() + QStringLiteral("/drugje/");
    ASSERT_TRUE(QDir().mkpath(drugje));
    for (const char *f : {"KA000HED", "KG000SS0"}) {
        const QString from = QmtContext::dbfPath(st.currSaveDir + QString::fromLatin1(f));
        ASSERT_TRUE(QFile::rename(from, drugje + QFileInfo(from).fileName()));
    }
    // The save folder's own set is of another list, with nothing to insert.
    prepareCommonCodeLists(cSrc, QStringLiteral("Z01"));
    st.currInclude = QStringLiteral("AB");

    TQmtScript(cDst).runLines({QStringLiteral("/AB_REFRESH SKS ") + drugje});
    EXPECT_EQ(val(dst, "select count(*) from kg000ss0 where sifra000='G34'"), "3");
    EXPECT_EQ(bookkeeping(dst).last(), "SKS:N:TLVR");
    EXPECT_TRUE(rezultat("SKS.rez").contains("NOVO: G34  SI")) << rezultat("SKS.rez").join('|').toStdString();
    EXPECT_FALSE(QDir(drugje + QStringLiteral("rezultati")).exists());
}

// A result file that cannot be made (a file stands where its folder goes)
// stops the refresh before it writes: no change would be reported.
TEST_F(SkupniSifrantiRoundTrip, AResultFileThatCannotBeMadeStopsBeforeWriting)
{
    registerFixedFamilies();
    sql(dst, "delete from kg000ss0 where sifra000='G34'");
    prepareCommonCodeLists(cSrc, QStringLiteral("G34"));
    QFile block(st.currSaveDir + QStringLiteral("rezultati"));
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    ui.sporocila.clear();

    TQmtScript(cDst).runLines({QStringLiteral("REFRESH SKS")});
    ASSERT_EQ(ui.sporocila.filter("NE MOREM KREIRATI datoteke: ").size(), 1) << ui.sporocila.join('|').toStdString();
    EXPECT_TRUE(ui.sporocila.filter("NE MOREM KREIRATI datoteke: ")[0].endsWith("SKS.rez"));
    EXPECT_EQ(val(dst, "select count(*) from kg000ss0 where sifra000='G34'"), "0");
    EXPECT_EQ(bookkeeping(dst).last(), "SKS:D:TLVR");
    EXPECT_TRUE(log().join('|').contains("NAPAKA: NE MOREM KREIRATI datoteke")) << log().join('|').toStdString();
}
