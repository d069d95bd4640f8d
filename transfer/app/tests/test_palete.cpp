/*
 * Takes pallets, their services and the links between them from a source to a target through three
 * DBF files. SetUp creates the files and removes one pallet, its service and their link from the
 * target. pripraviPalete fills the files from a list of heads, and osveziPalete looks up each code
 * in the target to get the key used there. Services and pallets must be in place before the links,
 * since a link row holds the keys of both. The last test fills a file by hand and refreshes
 * through the command script.
 */
#include "families_fixture.h"

#include "transfer/app/druzineStrani.h"
#include "transfer/app/palete.h"
#include "transfer/app/qmtScript.h"

#include <QDate>

using namespace vesk;
using namespace vesk::qmt;
using famtest::DemoPair;

TEST(Palete, Summary)
{
    // The four numbers are total, new, changed and failed, in the order of the table's columns.
    StevciPalet a{3, 1, 0, 2}, b{}, c{1, 1, 0, 0};
    const QString b16(16, ' ');
    EXPECT_EQ(povzetekPalet(a, b, c), "\r\n" + b16 + "tabela  \t\tvseh\tnovih\tpopr\tnapak\r\n" + QString(68, '-') + "\r\n" +
                                          b16 + "palete  \t\t3\t1\t0\t2\r\n" + b16 + "povez.  \t\t0\t0\t0\t0\r\n" + b16 +
                                          "storitve\t\t1\t1\t0\t0\r\n");
}

class PaleteRoundTrip : public DemoPair {
protected:
    void SetUp() override
    {
        DemoPair::SetUp();
        const char *const imena[] = {"xp116pal.dbf", "xp116nhc.dbf", "xp011nhc.dbf"};
        const auto polja = paleteDbfPolja();
        TXBase t;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(t.DBFCreate((st.currSaveDir + imena[i]).toStdString(), polja[size_t(i)]));
        // The target lacks the second pallet, its link and its service.
        sql(dst, "delete from po116nhc where sifra116=2");
        // The link above goes first because it holds the keys of this pallet and of the service
        // below.
        sql(dst, "delete from ka116pal where code_116='PAL02'");
        sql(dst, "delete from ka011nhc where code_011='L0020'");
    }
};

TEST_F(PaleteRoundTrip, ServicesGoInBeforeTheirLinks)
{
    st.p_autoPrepare = true;
    // PAL01 stands before the "###", so it has no numbered block and brings neither links nor
    // services. PAL02 asks for them with STORITVE.
    pripraviPalete(cSrc, {"PAL01", "###", "PAL02 STORITVE"});
    EXPECT_TRUE(ui.sporocila.isEmpty());

    const QStringList memo = osveziPalete(cDst);
    // sifra031 is the department's key in the target, found through its code LAB.
    EXPECT_EQ(val(dst, "select count(*) from ka116pal where code_116='PAL02' and user_ipl='TLV' and sifra031=3"), "1");
    EXPECT_EQ(val(dst, "select opis_011||'/'||sifra010||'/'||sifra170||'/'||to_char(datod011,'DD.MM.YYYY') from ka011nhc where code_011='L0020'"),
              "Hemogram z diferencialno krvno sliko/1/2/01.01.2020");
    // The link is joined on the target's keys to both ends, so it counts only if pallet and
    // service were there when it was written.
    EXPECT_EQ(val(dst, "select count(*) from po116nhc p, ka116pal a, ka011nhc s where p.sifra116=a.sifra116 and "
                       "p.sifra011=s.sifra011 and a.code_116='PAL02' and s.code_011='L0020'"),
              "1");
    // only the pallet whose head asks for services brought links and services
    EXPECT_EQ(ui.polja["edPalVseh"], "2");
    // Of the two pallets in the set, PAL01 is already in the target and PAL02 is new.
    EXPECT_EQ(ui.polja["edPalN"], "1");
    EXPECT_EQ(ui.polja["ed116Vseh"], "1");
    EXPECT_EQ(ui.polja["ed116N"], "1");
    EXPECT_EQ(ui.polja["ed011N"], "1");
    EXPECT_EQ(memo.size(), 1); // the summary only
    EXPECT_TRUE(ui.sporocila.contains("KONEC osveževanja PALET !"));
    const QStringList file = lines(QDir::current().filePath("napGrupe.txt"));
    EXPECT_TRUE(file.contains(QString(16, ' ') + "povez.  \t\t1\t1\t0\t0"));
    const QStringList lg = log();
    ASSERT_FALSE(lg.isEmpty());
    EXPECT_TRUE(lg[0].startsWith(QDate::currentDate().toString("dd.MM.yyyy") + " REFRESH PALETE : "));
}

TEST_F(PaleteRoundTrip, UnresolvedCodesAreListed)
{
    st.p_autoPrepare = true;
    pripraviPalete(cSrc, {"###", "PAL02 STORITVE"});
    // Renaming the codes in the target alone leaves LAB and DDV95 in the set with nothing to
    // match.
    sql(dst, "update kr031org set code_031='LABX' where code_031='LAB'");
    sql(dst, "update pr170dk0 set code_170='X' where code_170='DDV95'");
    const QStringList memo = osveziPalete(cDst);
    EXPECT_TRUE(memo.contains("Ni oddelka LAB"));
    EXPECT_TRUE(memo.contains("Ni davka DDV95"));
    // One failure leads to the next: without the tax the service L0020 is not inserted, without
    // the department the pallet PAL02 is not, and the link then finds neither end.
    EXPECT_TRUE(memo.contains("Ni storitve L0020"));
    EXPECT_TRUE(memo.contains("Ni palete PAL02"));
    EXPECT_EQ(ui.polja["edPalNap"], "1");
    EXPECT_EQ(ui.rezultati.size(), 1);
}

// A set written by another dBase tool: typed fields, dates as eight digits
// YYYYMMDD, a NULL number as "*", numbers right-aligned. A refresh through the
// command script reads each by its type.
TEST_F(PaleteRoundTrip, ASetOfAnotherDbaseToolIsReadByItsFieldTypes)
{
    registerFixedFamilies();
    // Index 2 is the services file, following the order of imena in SetUp.
    std::vector<std::string> polja = paleteDbfPolja()[2];
    for (std::string &p : polja) {
        if (p.starts_with("DATOD011") || p.starts_with("DATDO011"))
            p = p.substr(0, 9) + "D8";
        if (p.starts_with("KOL__011"))
            p = "KOL__011=N10";
    }
    const QString file = st.currSaveDir + "xp011nhc.dbf";
    // SetUp made this file with the usual field list, so it is removed and created again with the
    // typed one.
    ASSERT_TRUE(QFile::remove(file));
    TXBase t;
    ASSERT_TRUE(t.DBFCreate(file.toStdString(), polja));
    t.SetFilename(file.toStdString());
    t.Open();
    const char *recs[][5] = {
        // CODE_011, KOL__011, DATOD011, DATDO011, CODE_170
        {"S0001", "**********", "20240305", nullptr, "DDV22"},
        {"S0002", "         5", "20231231", "20241231", "DDV95"},
    };
    // The ten stars fill the N10 field and stand for NULL; the 5 is padded to the same ten places.
    for (const auto &r : recs) {
        t.AppendBlank();
        t.PutFieldByName("CODE_011", r[0]);
        t.PutFieldByName("OPIS_011", std::string("Storitev ") + r[0]);
        t.PutFieldByName("KOL__011", r[1]);
        t.PutFieldByName("DATOD011", r[2]);
        // A null pointer cannot be made into a std::string. The field keeps the blanks of
        // AppendBlank and arrives as NULL.
        if (r[3])
            t.PutFieldByName("DATDO011", r[3]);
        t.PutFieldByName("CODE_170", r[4]);
        t.Post();
    }
    t.Close();

    // The pallet and link files are still empty from SetUp, so this run brings services alone.
    TQmtScript(cDst).runLines({QStringLiteral("REFRESH PALETE")});
    EXPECT_EQ(ui.polja["ed011N"], "2");
    EXPECT_EQ(ui.polja["ed011Nap"], "") << ui.vprasanja.join('|').toStdString();
    // A separate Oracle session sees only committed rows, so this also shows that the refresh has
    // committed.
    db::TOracleSession second;
    qmttest::logOn(second, "TLVR", "TLVR", dst.LogonDatabase);
    // The dates are read year first: taken as DDMMYYYY, 20240305 would have month 24. nvl makes a
    // missing value visible as the text NULL.
    EXPECT_EQ(qmttest::rows(second, "select code_011, nvl(to_char(kol__011),'NULL'), to_char(datod011,'YYYY-MM-DD'), "
                                    "nvl(to_char(datdo011,'YYYY-MM-DD'),'NULL') from ka011nhc where code_011 like 'S%' "
                                    "order by code_011"),
              (QStringList{"S0001|NULL|2024-03-05|NULL", "S0002|5|2023-12-31|2024-12-31"}));
}
