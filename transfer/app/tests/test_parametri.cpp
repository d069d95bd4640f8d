#include "families_fixture.h"

#include "transfer/app/parametri.h"

#include <QDate>

using namespace vesk;
using namespace vesk::qmt;
using famtest::DemoPair;

TEST(Parametri, Conditions)
{
    PogojiParametrov p = pogojiParametrov("%", "%");
    EXPECT_EQ(p.definicije, " where stat_007='1' ");
    EXPECT_EQ(p.vrednosti, "");
    p = pogojiParametrov("where sifra007 in (5,6)", "depen107='0000'");
    EXPECT_EQ(p.definicije, " where sifra007 in (5,6) and stat_007='1'  and sifra007 in (select sifra007 from pr107par where "
                            "depen107='0000')");
    EXPECT_EQ(p.vrednosti, " and depen107='0000' ");
}

class ParametriRoundTrip : public DemoPair {
protected:
    void SetUp() override
    {
        DemoPair::SetUp();
        // The target lacks two definitions with their values and extension.
        sql(dst, "delete from pr207ext");
        sql(dst, "delete from pr107par where attr_007 in ('GlavaIzpisa','aiLockingMode')");
        sql(dst, "delete from ka007par where attr_007 in ('GlavaIzpisa','aiLockingMode')");
        sql(dst, "update pr107par set val1_107='DRUGO' where attr_007='LockEnabled'");
        for (const char *t : {"ka007par", "pr107par"})
            sql(dst, QStringLiteral("update %1 set user_ipl='DEMO', datumipl=sysdate-10").arg(QString::fromLatin1(t)));
        prepareParameters(cSrc, {});
    }
    QString status(const char *trigger)
    {
        return val(dst, QStringLiteral("select status from user_triggers where trigger_name='%1'").arg(QString::fromLatin1(trigger)));
    }
};

TEST_F(ParametriRoundTrip, AddsMissingDefinitionsWithTheirValues)
{
    EXPECT_EQ(ui.polja["ed007PrPar"], "13");
    EXPECT_EQ(ui.polja["ed107PrPar"], "14");
    EXPECT_EQ(ui.polja["ed207PrPar"], "1");

    EXPECT_EQ(osveziParametre(cDst, false), "N");
    EXPECT_EQ(ui.polja["edIns007"], "2");
    EXPECT_EQ(ui.polja["edIns107"], "3");
    EXPECT_EQ(ui.polja["edIns207"], "1");
    EXPECT_EQ(val(dst, "select count(*) from pr107par where attr_007='aiLockingMode'"), "2");
    // values of a definition already present are left alone
    EXPECT_EQ(val(dst, "select val1_107 from pr107par where attr_007='LockEnabled'"), "DRUGO");
    // new values hang on the new definition, the extension on the new value
    EXPECT_EQ(val(dst, "select count(*) from pr107par v, ka007par d where v.sifra007=d.sifra007 and d.attr_007='GlavaIzpisa'"), "1");
    EXPECT_EQ(val(dst, "select e.val1_207 from pr207ext e, pr107par v where e.sifra107=v.sifra107 and v.attr_007='GlavaIzpisa'"),
              "Mestni trg 10, 3230 Šentjur");
    // the stamps of every new row are the date and "TLV", each in its own column
    const QString year = QString::number(QDate::currentDate().year());
    for (const char *t : {"ka007par", "pr107par", "pr207ext"})
        EXPECT_EQ(val(dst, QStringLiteral("select count(*) from %1 where user_ipl='TLV' and to_char(datumipl,'YYYY')='%2' "
                                          "and datumipl > sysdate - 1")
                               .arg(QString::fromLatin1(t), year)),
                  QString::fromLatin1(qstrcmp(t, "ka007par") == 0 ? "2" : qstrcmp(t, "pr107par") == 0 ? "3" : "1"))
            << t;
    const QStringList rez = rezultat("PARAM.rez");
    EXPECT_EQ(rez.first(), "PARAMETRI (KA007PAR,PR107PAR,PR207EXT)");
    EXPECT_TRUE(rez.contains("NOVO(007): GlavaIzpisa  IZPIS"));
    EXPECT_TRUE(rez.contains("NOVO(107): GlavaIzpisa  Zdravstveni dom Šentjur"));
    const QStringList lg = log();
    ASSERT_EQ(lg.size(), 3);
    EXPECT_TRUE(lg[0].endsWith("TLVR.KA007PAR  INS:2  ERR:"));
    for (const char *t : {"BTKA007PAR", "BTPR107PAR", "BTPR207EXT"})
        EXPECT_EQ(status(t), "ENABLED") << t;
}

TEST_F(ParametriRoundTrip, AFailedValueRollsBackItsDefinition)
{
    db::local::testing::failNext(QStringLiteral("insert into tlvr.pr107par"), 1722, QStringLiteral("invalid number"));
    EXPECT_EQ(osveziParametre(cDst, false), "D");
    EXPECT_EQ(ui.polja["edErr107"], "1");
    // the first new definition (aiLockingMode) went back with its values, the next one stayed
    EXPECT_EQ(val(dst, "select count(*) from ka007par where attr_007='aiLockingMode'"), "0");
    EXPECT_EQ(val(dst, "select count(*) from ka007par where attr_007='GlavaIzpisa'"), "1");
    EXPECT_TRUE(ui.sporocila.contains("NAPAKA pri osveževanju PARAMETROV!"));
}

TEST_F(ParametriRoundTrip, ValuesThatAreNoNumbersAreCountedErrorsWhileTriggersAreOn)
{
    // Every box of the run is shown with the triggers on.
    watchTriggersAtBoxes({"BTKA007PAR", "BTPR107PAR", "BTPR207EXT"});
    struct Case {
        const char *field, *value;
    } cases[] = {{"SIFRAX31", "abc"}, {"SIFRA107", "X"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.field);
        prepareParameters(cSrc, {});
        TXBase &t = cDst.taDBF(2);
        ASSERT_TRUE(cDst.openSavedDbf(t, QStringLiteral("PR107PAR"), QString()));
        for (t.GotoBOF(); !t.Eof(); t.GotoNext()) {
            t.PutFieldByName(k.field, k.value);
            t.Post();
        }
        t.Close();
        ui.vprasanja.clear();
        QFile::remove(st.currDirLog + QStringLiteral("VESK_SYS.LOG"));
        EXPECT_EQ(osveziParametre(cDst, false), "D");
        // one question per value of the two new definitions, each with the prefix; then the closing one
        ASSERT_EQ(ui.vprasanja.size(), 4);
        for (const QString &q : ui.vprasanja.mid(0, 3))
            EXPECT_TRUE(q.startsWith(QStringLiteral("NAPAKA \r\n")) && q.contains(QLatin1String(k.value))) << q.toStdString();
        EXPECT_EQ(ui.polja["edErr107"], "3");
        const QStringList lg = log();
        ASSERT_EQ(lg.size(), 3);
        // the log counts rows inserted: none of the values went in, nor their definitions
        EXPECT_TRUE(lg[0].endsWith("TLVR.KA007PAR  INS:  ERR:")) << lg[0].toStdString();
        EXPECT_TRUE(lg[1].endsWith("TLVR.PR107PAR  INS:  ERR:3")) << lg[1].toStdString();
        for (const char *trg : {"BTKA007PAR", "BTPR107PAR", "BTPR207EXT"})
            EXPECT_EQ(status(trg), "ENABLED") << trg;
        // the definitions whose values failed are not left behind
        EXPECT_EQ(val(watcher, "select count(*) from ka007par where attr_007 in ('aiLockingMode','GlavaIzpisa')"), "0");
    }
    EXPECT_EQ(bookkeeping(watcher), (QStringList{"PARAMETRI:D:TLVR", "PARAMETRI:D:TLVR"}));
    EXPECT_TRUE(offAtBoxes.isEmpty()) << offAtBoxes.join(',').toStdString();
}

TEST_F(ParametriRoundTrip, AValueGetsOnlyItsFirstExtension)
{
    // a second extension of the same value follows the first in the set
    TXBase &t = cDst.taDBF(3);
    ASSERT_TRUE(cDst.openSavedDbf(t, QStringLiteral("PR207EXT"), QString()));
    t.GotoBOF();
    ASSERT_FALSE(t.Eof());
    const std::string value = t.GetFieldByName("SIFRA107");
    t.AppendBlank();
    t.PutFieldByName("SIFRA107", value);
    t.PutFieldByName("VAL1_207", "Drugi naslov");
    t.Post();
    t.Close();

    EXPECT_EQ(osveziParametre(cDst, false), "N");
    EXPECT_EQ(ui.polja["edIns207"], "1");
    EXPECT_EQ(val(dst, "select count(*) from pr207ext"), "1");
    EXPECT_EQ(val(dst, "select val1_207 from pr207ext"), "Mestni trg 10, 3230 Šentjur");
}

// A text longer than its DBF field is cut to fit, and each one is counted and
// listed with the row it belongs to.
TEST_F(ParametriRoundTrip, ATextCutToFitItsFieldIsAnErrorOfItsRow)
{
    sql(src, "update ka007par set descl007=rpad('d',600,'d') where attr_007='GlavaIzpisa'");
    sql(src, "update pr107par set val1_107=rpad('v',400,'v') where attr_007='GlavaIzpisa'");
    ui.sporocila.clear();
    prepareParameters(cSrc, {});
    ASSERT_EQ(ui.sporocila.size(), 1) << ui.sporocila.join("|").toStdString();
    EXPECT_EQ(ui.sporocila[0], "NAPAKA: 2 vrednosti je daljših od polj DBF in so odrezane:\r\n"
                               "KA007PAR GlavaIzpisa: DESCL007 ima 600 znakov, polje DBF 255\r\n"
                               "PR107PAR 9: VAL1_107 ima 400 znakov, polje DBF 255");
    // the set is complete all the same, the text as far as its field goes
    TXBase &t = cSrc.taDBF(0);
    ASSERT_TRUE(cSrc.openSavedDbf(t, QStringLiteral("KA007PAR"), QString()));
    QString desc;
    for (t.GotoBOF(); !t.Eof(); t.GotoNext())
        if (QString::fromStdString(t.GetFieldByName("ATTR_007")).trimmed() == "GlavaIzpisa")
            desc = QString::fromStdString(t.GetFieldByName("DESCL007"));
    t.Close();
    EXPECT_EQ(desc, QString(255, 'd'));
}
