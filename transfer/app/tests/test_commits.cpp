// The fixed refreshes commit each row as they write it: when a later row is
// refused, a second session already sees the rows written before it while the
// run still waits at its question, and never the refused one.
#include "families_fixture.h"

#include "transfer/app/analize.h"
#include "transfer/app/grupe.h"
#include "transfer/app/grupe023.h"
#include "transfer/app/obrazci.h"
#include "transfer/app/palete.h"
#include "transfer/app/parametri.h"
#include "transfer/app/skupniSifranti.h"

using namespace vesk;
using namespace vesk::qmt;
using famtest::DemoPair;

namespace {

// Adds to the demo databases a helper that creates empty DBF files for the families whose prepare
// is given its templates here.
class RowCommits : public DemoPair {
protected:
    // Names and field lists are paired by index and the loop runs to the length of polja, so imena
    // needs at least as many entries, in the same order.
    template <typename Polja>
    void dbf(const char *const *imena, const Polja &polja)
    {
        TXBase t;
        for (size_t i = 0; i < polja.size(); ++i)
            ASSERT_TRUE(t.DBFCreate((st.currSaveDir + imena[i]).toStdString(), polja[i]));
    }
};

// One family of tables. After setUp the table must lack exactly novih rows of the prepared set,
// since the final count is worked out from that number.
struct Case {
    const char *name;
    std::function<void()> setUp;    // target lacks rows, the set is prepared
    std::function<void(QmtContext &)> refresh;
    const char *table;  // gets new rows; the second is refused
    int novih = 2;      // new rows of the table in a run without refusal
};

} // namespace

TEST_F(RowCommits, LaterRefusedRowLeavesTheEarlierOneCommitted)
{
    const Case cases[] = {
        {"obrazci",
         [this] {
             for (const char *t : {"ka900rep", "ka901rat", "ka902rpr"})
                 sql(dst, QStringLiteral("delete from %1 where sifra900=41").arg(QString::fromLatin1(t)));
             // Together with the row of form 41 removed above, this makes two rows of ka901rat
             // new, as novih expects.
             sql(dst, "delete from ka901rat where sifra900=40 and ordin901=2");
             prepareForms(cSrc, QStringLiteral("40,41"));
         },
         [](QmtContext &c) { refreshForms(c, false); }, "ka901rat"},
        {"grupe023",
         [this] {
             const char *const imena[] = {"xgk23grp.dbf", "xgp11hc0.dbf", "xgp23grp.dbf"};
             dbf(imena, grupe023DbfPolja());
             st.p_autoPrepare = true;
             sql(dst, "delete from po011hc0");
             sql(dst, "delete from po023grp");
             sql(dst, "delete from ka023grp where code_023 in ('G023A','G023B')");
             pripraviGrupe023(cSrc, {"G023A", "G023B"});
         },
         [](QmtContext &c) {
             c.nastaviLogParam();
             osveziGrupe023(c);
         },
         "ka023grp"},
        {"palete",
         [this] {
             const char *const imena[] = {"xp116pal.dbf", "xp116nhc.dbf", "xp011nhc.dbf"};
             dbf(imena, paleteDbfPolja());
             st.p_autoPrepare = true;
             sql(dst, "delete from po116nhc");
             sql(dst, "delete from ka116pal where code_116 in ('PAL01','PAL02')");
             pripraviPalete(cSrc, {"PAL01", "###", "PAL02 STORITVE"});
         },
         [](QmtContext &c) { osveziPalete(c); }, "ka116pal"},
        {"grupe",
         [this] {
             const auto polja = grupeDbfPolja();
             TXBase t;
             // The names and the field lists share their order, so index i has to mean the same
             // file in both.
             for (int i = 0; i < 10; ++i)
                 ASSERT_TRUE(t.DBFCreate((st.currSaveDir + kGrupeDatoteke[i]).toStdString(), polja[size_t(i)]));
             const QStringList init{"###", "K12 STORITVE", "###", "L01"};
             ASSERT_TRUE(saveTextLines(st.currSaveDir + "xg_grupe.str", init));
             st.p_autoPrepare = true;
             // The trigger is off while rows are removed from the three group tables and is
             // switched on again before the refresh, which then runs with it in force.
             sql(dst, "alter trigger BTKA061GRP disable");
             sql(dst, "delete from po061grp where sifra061=1 or sifra060=2");
             sql(dst, "delete from po061spg where sifra061=1");
             sql(dst, "delete from ka061grp where code_061='K12'");
             sql(dst, "alter trigger BTKA061GRP enable");
             pripraviGrupe(cSrc, init);
         },
         [](QmtContext &c) { osveziGrupe(c); }, "po061grp"},
        {"skupni sifranti",
         [this] {
             sql(dst, "delete from kg000ss0 where sifra000='G34'");
             prepareCommonCodeLists(cSrc, QStringLiteral("%"));
         },
         [](QmtContext &c) {
             c.nastaviLogParam();
             refreshCommonCodeLists(c, {});
         },
         "kg000ss0", 3},
        {"parametri",
         [this] {
             sql(dst, "delete from pr207ext");
             sql(dst, "delete from pr107par where attr_007 in ('GlavaIzpisa','aiLockingMode')");
             // The rows of pr107par go first, then the two attributes themselves; these two are
             // the new rows counted in ka007par.
             sql(dst, "delete from ka007par where attr_007 in ('GlavaIzpisa','aiLockingMode')");
             prepareParameters(cSrc, {});
         },
         [](QmtContext &c) { osveziParametre(c, false); }, "ka007par"},
        {"analize",
         [this] {
             sql(dst, "delete from pr908cxr where code_908 in ('POR','BOD')");
             // The XML rows go as well, so both analyses arrive as new ones together with their
             // texts.
             sql(dst, "delete from i_xml_x03");
             prepareMedicalAnalyses(cSrc, {});
         },
         [](QmtContext &c) { refreshMedicalAnalyses(c, false); }, "pr908cxr"},
    };
    // The cases share one test body, so each has to undo what the one before it did to the
    // databases, the files and the state.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // each case starts from fresh databases and a fresh state
        src.LogOff();
        dst.LogOff();
        // Both sessions are logged off before this, and the folders are removed after it; SetUp
        // then builds the fixture again, as the test framework did before the first case.
        TearDown();
        for (const char *d : {"SRC", "DST", "save", "log"})
            QDir(tmp.path() + QLatin1Char('/') + QLatin1String(d)).removeRecursively();
        // Some cases set this flag to true; reset here, it does not leak into the next family.
        st.p_autoPrepare = false;
        SetUp();
        k.setUp();
        const QString table = QString::fromLatin1(k.table);
        const QString count = QStringLiteral("select count(*) from ") + table;
        // Taken after setUp has deleted the rows and before the refresh, so it is the base for
        // both counts below.
        const int before = val(dst, count).toInt();
        // Lets one insert into the table through and refuses the next with error 1, the unique
        // constraint.
        db::local::testing::failAfter(QStringLiteral("insert into tlvr.") + table, 1, 1,
                                      QStringLiteral("unique constraint violated"));
        QStringList atQuestion;
        // Runs while the refresh waits for its answer, so the count shows what is already
        // committed at that moment and not what a later commit might add.
        ui.obVprasanju = [&](const QString &text) {
            if (text.contains(QStringLiteral("unique constraint violated")))
                atQuestion << val(dst, count);
        };
        k.refresh(cDst);
        // The hook holds a reference to atQuestion, which ends with this turn of the loop.
        ui.obVprasanju = {};
        ASSERT_EQ(atQuestion.size(), 1);
        EXPECT_EQ(atQuestion[0].toInt(), before + 1);
        // The run goes on after the question, and only the refused row is absent. With novih 3 the
        // count grows by 2: the row before the refusal and the one after it.
        EXPECT_EQ(val(dst, count).toInt(), before + k.novih - 1);
    }
}
