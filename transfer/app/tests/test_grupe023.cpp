/*
 * Takes groups from a source database to a target by way of DBF files and checks what arrives.
 * SetUp creates the empty files in st.currSaveDir and makes the two databases differ. A test then
 * calls pripraviGrupe023 on cSrc to fill the files and osveziGrupe023 on cDst to apply them, in
 * that order, since the files are the link between the two steps. Results are read from the
 * target's rows, the form fields and messages in ui, the returned memo and the log.
 */
#include "families_fixture.h"

#include "transfer/app/grupe023.h"

#include <QDate>

using namespace vesk;
using namespace vesk::qmt;
using famtest::DemoPair;

class Grupe023RoundTrip : public DemoPair {
protected:
    void SetUp() override
    {
        DemoPair::SetUp();
        const char *const imena[] = {"xgk23grp.dbf", "xgp11hc0.dbf", "xgp23grp.dbf"};
        const auto polja = grupe023DbfPolja();
        // polja[i] describes the file imena[i], so the two lists must keep the same order.
        TXBase t;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(t.DBFCreate((st.currSaveDir + imena[i]).toStdString(), polja[size_t(i)]));
        st.p_autoPrepare = true;
        // The 2030 dates make the source rows newer than the target's, which is what turns them
        // into updates.
        sql(src, "update ka023grp set desc_023='Diabetes', datumipl=to_date('02.02.2030 10:00:00','DD.MM.YYYY HH24:MI:SS') where code_023='G023A'");
        sql(src, "update po011hc0 set inf__011='Zjutraj', datumipl=to_date('02.02.2030','DD.MM.YYYY') where sifra023=1");
        // The target lacks the group G023B and its HC link.
        sql(dst, "delete from po011hc0 where sifra023=2");
        // The link above goes first because it points to this group through sifra023.
        sql(dst, "delete from ka023grp where code_023='G023B'");
    }
};

TEST_F(Grupe023RoundTrip, InsertsAndUpdatesByDate)
{
    EXPECT_EQ(pripraviGrupe023(cSrc, {"G023A", "G023B"}), -1);
    cDst.nastaviLogParam();
    const QStringList memo = osveziGrupe023(cDst);
    EXPECT_EQ(ui.polja["ed023Vseh"], "2");
    EXPECT_EQ(ui.polja["ed023Novih"], "1");
    EXPECT_EQ(ui.polja["ed023Popr"], "1");
    EXPECT_EQ(ui.polja["edPo011Novih"], "1");
    EXPECT_EQ(ui.polja["edPo011Popr"], "1");
    EXPECT_EQ(ui.polja["edPo023Vseh"], "1");
    // A counter that was never raised leaves its field empty, while the memo below prints 0 for
    // it.
    EXPECT_EQ(ui.polja["edPo023Popr"], "");

    // a new group gets the server's creation stamps, an updated one the change stamps
    EXPECT_EQ(val(dst, "select user_cre||'/'||to_char(datumcre,'YYYY') from ka023grp where code_023='G023B'"),
              "TLV/" + QString::number(QDate::currentDate().year()));
    // The text comes from the source but the year does not: the target row is stamped with the
    // current date, not 2030.
    EXPECT_EQ(val(dst, "select desc_023||'/'||user_ipl||'/'||to_char(datumipl,'YYYY') from ka023grp where code_023='G023A'"),
              "Diabetes/TLV/" + QString::number(QDate::currentDate().year()));
    EXPECT_EQ(val(dst, "select inf__011 from po011hc0 where sifra023=1"), "Zjutraj");
    // The join runs over the target's own keys, so a link carrying a wrong sifra023 would give 0.
    EXPECT_EQ(val(dst, "select count(*) from po011hc0 p, ka023grp g where p.sifra023=g.sifra023 and g.code_023='G023B'"), "1");

    ASSERT_EQ(memo.size(), 1);
    const QString b16(16, ' ');
    EXPECT_TRUE(memo[0].contains(b16 + "KA023GRP      \t2\t1\t1\t\r\n" + b16 + "PO023GRP \t1\t0\t0\t\r\n" + b16 +
                                 "PO011HC0 \t2\t1\t1\t\r\n"));
    EXPECT_TRUE(QFile::exists(QDir::current().filePath("napGrupe023.txt")));
    EXPECT_TRUE(log().first().contains(" REFRESH GRUPE023 : "));
}

TEST_F(Grupe023RoundTrip, MissingReferences)
{
    pripraviGrupe023(cSrc, {"G023A", "G023B"});
    sql(dst, "update ka055hc0 set code_055='X' where code_055 in ('GLU','TT')");
    // The link of G023A is made inactive in the target as well as in the set.
    sql(dst, "update po011hc0 set stat_011='0' where sifra023=1");
    {
        // the link of G023A is inactive in the set, that of G023B active
        TXBase t;
        t.SetFilename((st.currSaveDir + "xgp11hc0.dbf").toStdString());
        t.Open();
        for (t.GotoBOF(); !t.Eof(); t.GotoNext())
            if (t.GetFieldByName("CODE_023") == "G023A") {
                t.PutFieldByName("STAT_011", "0");
                t.Post();
            }
    }
    st.p_autoPrepare = false;
    osveziGrupe023(cDst);
    // both count, only the active one is shown and told
    EXPECT_EQ(ui.polja["edPo011Nap"], "2");
    // Neither GLU nor TT can be found now, yet one message is expected: TT, the code on the active
    // link of G023B.
    EXPECT_EQ(ui.sporocila.filter("NE OBSTAJA HC").size(), 1);
    EXPECT_TRUE(ui.sporocila.contains("NAPAKA : NE OBSTAJA HC TT"));
}

TEST_F(Grupe023RoundTrip, AnEmptyListPreparesNothing)
{
    st.p_autoPrepare = false;
    pripraviGrupe023(cSrc, {});
    EXPECT_TRUE(ui.sporocila.contains("KONČANA PRIPRAVA GRUP 023!"));
    TXBase t;
    t.SetFilename((st.currSaveDir + "xgk23grp.dbf").toStdString());
    t.Open();
    // SetUp created this file, so it opens even though nothing was prepared, and it holds no
    // records.
    EXPECT_EQ(t.RecordCount(), 0u);
}
