#include "families_fixture.h"

#include "transfer/app/palete.h"

#include <QDate>

using namespace vesk;
using namespace vesk::qmt;
using famtest::DemoPair;

TEST(Palete, Summary)
{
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
        sql(dst, "delete from ka116pal where code_116='PAL02'");
        sql(dst, "delete from ka011nhc where code_011='L0020'");
    }
};

TEST_F(PaleteRoundTrip, ServicesGoInBeforeTheirLinks)
{
    st.p_autoPrepare = true;
    pripraviPalete(cSrc, {"PAL01", "###", "PAL02 STORITVE"});
    EXPECT_TRUE(ui.sporocila.isEmpty());

    const QStringList memo = osveziPalete(cDst);
    EXPECT_EQ(val(dst, "select count(*) from ka116pal where code_116='PAL02' and user_ipl='TLV' and sifra031=3"), "1");
    EXPECT_EQ(val(dst, "select opis_011||'/'||sifra010||'/'||sifra170||'/'||to_char(datod011,'DD.MM.YYYY') from ka011nhc where code_011='L0020'"),
              "Hemogram z diferencialno krvno sliko/1/2/01.01.2020");
    EXPECT_EQ(val(dst, "select count(*) from po116nhc p, ka116pal a, ka011nhc s where p.sifra116=a.sifra116 and "
                       "p.sifra011=s.sifra011 and a.code_116='PAL02' and s.code_011='L0020'"),
              "1");
    // only the pallet whose head asks for services brought links and services
    EXPECT_EQ(ui.polja["edPalVseh"], "2");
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
    sql(dst, "update kr031org set code_031='LABX' where code_031='LAB'");
    sql(dst, "update pr170dk0 set code_170='X' where code_170='DDV95'");
    const QStringList memo = osveziPalete(cDst);
    EXPECT_TRUE(memo.contains("Ni oddelka LAB"));
    EXPECT_TRUE(memo.contains("Ni davka DDV95"));
    EXPECT_TRUE(memo.contains("Ni storitve L0020"));
    EXPECT_TRUE(memo.contains("Ni palete PAL02"));
    EXPECT_EQ(ui.polja["edPalNap"], "1");
    EXPECT_EQ(ui.rezultati.size(), 1);
}
