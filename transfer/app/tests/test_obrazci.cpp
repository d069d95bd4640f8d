/*
 * Copies printed forms from a source database to a target and checks how keys are carried over. A
 * form is a row in ka900rep with its details in ka901rat and ka902rpr, tied together by sifra900.
 * prepareForms writes the set from the source, then refreshForms applies it to the target, where a
 * known form keeps the target's key and a new one gets the next free key. The outcome is read from
 * the tables, the counters in ui and the result file OBR.rez.
 */
#include "families_fixture.h"

#include "transfer/app/obrazci.h"

using namespace vesk;
using namespace vesk::qmt;
using famtest::DemoPair;

TEST(Obrazci, Filter)
{
    // The condition ends in "and " so that more can follow it. "%" and a rejected text both leave
    // it empty, so a caller must look at the returned bool: otherwise "40,x" would select every
    // form.
    struct Case {
        const char *in;
        bool ok;
        const char *out;
    } cases[] = {
        {"%", true, ""},
        {"", true, ""},
        {"40,41", true, "sifra900 in (40,41) and "},
        {" 40 , 41 ", true, "sifra900 in (40,41) and "},
        {"40;drop table x", false, ""},
        {"40,x", false, ""},
    };
    for (auto c : cases) {
        QString pogoj;
        EXPECT_EQ(pogojObrazcev(QString::fromUtf8(c.in), pogoj), c.ok) << c.in;
        EXPECT_EQ(pogoj, QString::fromUtf8(c.out)) << c.in;
    }
}

class ObrazciRoundTrip : public DemoPair {
protected:
    void SetUp() override
    {
        DemoPair::SetUp();
        // The target has form 40 under the key 50, lacks form 41, one field and
        // has another position of the logo.
        for (const char *t : {"ka900rep", "ka901rat", "ka902rpr"})
            sql(dst, QStringLiteral("update %1 set sifra900=50 where sifra900=40").arg(QString::fromLatin1(t)));
        for (const char *t : {"ka900rep", "ka901rat", "ka902rpr"})
            sql(dst, QStringLiteral("delete from %1 where sifra900=41").arg(QString::fromLatin1(t)));
        // From here on the form is addressed as 50, because its key was changed above.
        sql(dst, "delete from ka901rat where sifra900=50 and ordin901=2");
        sql(dst, "update ka902rpr set left_902=99 where desc_902='Logotip'");
        // With both key and code changed, the refresh can recognise this form by neither of them.
        sql(dst, "update ka900rep set code_900='STARO' where sifra900=50");
        prepareForms(cSrc, QStringLiteral("40,41"));
    }
};

TEST_F(ObrazciRoundTrip, NewFormGetsTheNextKeyAndKnownFormKeepsItsKey)
{
    EXPECT_EQ(ui.polja["ed900PrObr"], "2");
    EXPECT_EQ(ui.polja["ed901PrObr"], "3");
    EXPECT_EQ(ui.polja["ed902PrObr"], "2");

    // With false the refresh writes to the target; "N" is the result when nothing failed, "D" when
    // something did.
    EXPECT_EQ(refreshForms(cDst, false), "N");
    // The new form has 41 in the source but gets 51 here, one above the target's highest key, 50.
    // Its details must follow it to 51.
    EXPECT_EQ(val(dst, "select sifra900 from ka900rep where desc_900='Napotnica'"), "51");
    EXPECT_EQ(val(dst, "select count(*) from ka901rat where sifra900=51"), "1");
    EXPECT_EQ(val(dst, "select desc_902 from ka902rpr where sifra900=51"), "Črta pod glavo");
    EXPECT_EQ(val(dst, "select user_ipl from ka902rpr where sifra900=51"), "TLV");
    EXPECT_EQ(val(dst, "select desc_901 from ka901rat where sifra900=50 and ordin901=2"), "Znesek za plačilo");
    EXPECT_EQ(val(dst, "select code_900 from ka900rep where sifra900=50"), "RAC");
    EXPECT_EQ(val(dst, "select left_902 from ka902rpr where sifra900=50"), "5");
    EXPECT_EQ(val(dst, "select count(*) from ka900rep"), "2");

    const QStringList rez = rezultat("OBR.rez");
    // The keys listed are the target's, 50 and 51, not the 40 and 41 of the set. The details of a
    // form come right after its head.
    EXPECT_EQ(rez, (QStringList{"OBRAZCI (KA900REP,KA901RAT,KA902RPR)", "POPR(900): 50", "NOVO(901): 50  2",
                                "POPR(902): 50  1", "NOVO(900): Napotnica", "NOVO(901): 51  1",
                                "NOVO(902): 51  Črta pod glavo"}));
    for (const char *f : {"edIns900", "edUp900", "edIns902", "edUp902"})
        EXPECT_EQ(ui.polja[QString::fromLatin1(f)], "1") << f;
    // Three fields were prepared: number 2 of form 50 and number 1 of form 51 are inserted, and
    // the third is already there unchanged, so it is not listed.
    EXPECT_EQ(ui.polja["edIns901"], "2");
    EXPECT_EQ(ui.polja["edErr901"], "");
    EXPECT_EQ(log().size(), 3);
    // The middle part repeats the result returned by refreshForms.
    EXPECT_EQ(bookkeeping(dst).last(), "OBR:N:TLVR");
}

TEST_F(ObrazciRoundTrip, DetailsOfAFormThatCouldNotBeInsertedAreNotWritten)
{
    // Form 40 is only updated, so the first insert into ka900rep, the one that fails, is that of
    // form 41.
    db::local::testing::failNext(QStringLiteral("insert into tlvr.ka900rep"), 1400, QStringLiteral("cannot insert NULL"));
    EXPECT_EQ(refreshForms(cDst, false), "D");
    EXPECT_EQ(val(dst, "select count(*) from ka900rep where sifra900=51"), "0");
    EXPECT_EQ(val(dst, "select count(*) from ka901rat where sifra900=51"), "0");
    EXPECT_EQ(val(dst, "select count(*) from ka902rpr where sifra900=51"), "0");
    EXPECT_EQ(ui.polja["edErr900"], "1");
    // The field was never tried without its head, but it still counts as an error and is listed
    // under 51, the key the form would have had.
    EXPECT_EQ(ui.polja["edErr901"], "1");
    EXPECT_EQ(ui.polja["edErr902"], "1");
    const QStringList rez = rezultat("OBR.rez");
    EXPECT_TRUE(rez.contains("NAPAKA(901): 51  1"));
    EXPECT_TRUE(rez.contains("NAPAKA(902): 51  Črta pod glavo"));
    EXPECT_TRUE(ui.sporocila.contains("NAPAKA pri osveževanju OBRAZCEV!"));
}

TEST_F(ObrazciRoundTrip, CheckOnlyAndUnmarkedRecords)
{
    // A record without its mark is listed as changed but not updated.
    TXBase &t = cDst.taDBF(0);
    // t refers to cDst's own table object, not a copy, so it is closed again before cDst goes to
    // the refresh.
    ASSERT_TRUE(cDst.openSavedDbf(t, QStringLiteral("KA900REP"), QString()));
    t.GotoBOF();
    t.PutFieldByName("POPRAVI", "");
    t.Post();
    t.Close();

    // With true the differences are listed but nothing is written, so the target still has its one
    // form afterwards.
    refreshForms(cDst, true);
    EXPECT_EQ(val(dst, "select count(*) from ka900rep"), "1");
    // a new form's details are looked up under its number in the file
    EXPECT_TRUE(rezultat("OBR.rez").contains("NOVO(901): 41  1"));

    refreshForms(cDst, false);
    EXPECT_EQ(val(dst, "select code_900 from ka900rep where sifra900=50"), "STARO");
    const QStringList rez = rezultat("OBR.rez");
    const int popr = int(rez.indexOf("POPR(900): 50"));
    ASSERT_GE(popr, 0) << rez.join('|').toStdString();
    // the result file says why the listed change was not made
    EXPECT_TRUE(rez.mid(popr + 1).join('|').contains("NI ZAPISANO: zapis ni označen za popravek")) << rez.join('|').toStdString();
}
