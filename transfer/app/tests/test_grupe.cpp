/*
 * Checks the transfer of group tables from one database to another by way of ten dBase files.
 * pripraviGrupe fills the files from the source, osveziGrupe applies them to the destination, and
 * the tests then compare the counters in ui.polja, the returned napaka and memo, the trigger
 * states and the table rows. The expected numbers depend on the differences that the fixture
 * builds between the two databases before each test, so a change there shifts them. The last test
 * runs the same work through script commands, starting from a hand-written group file.
 */
#include "families_fixture.h"

#include "transfer/app/druzineStrani.h"
#include "transfer/app/grupe.h"
#include "transfer/app/qmtScript.h"

#include <QDate>

using namespace vesk;
using namespace vesk::qmt;
using famtest::DemoPair;

class GrupeRoundTrip : public DemoPair {
protected:
    void SetUp() override
    {
        DemoPair::SetUp();
        const auto polja = grupeDbfPolja();
        TXBase t;
        // File i is created empty with field list i, so kGrupeDatoteke and grupeDbfPolja must keep
        // the same order.
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(t.DBFCreate((st.currSaveDir + kGrupeDatoteke[i]).toStdString(), polja[size_t(i)]));
        // The two entries other than ### select groups K12 and L01; the first shows that text may
        // follow the code.
        init = {"###", "K12 STORITVE", "###", "L01"};
        ASSERT_TRUE(saveTextLines(st.currSaveDir + "xg_grupe.str", init));

        // With the trigger off, the rows keep exactly the user and dates written here. K12 gets a
        // time of day and L01 none, so both forms of the date text are exercised.
        sql(src, "alter trigger BTKA061GRP disable");
        sql(src, "update ka061grp set user_ipl='ANA', datumipl=to_date('05.03.2021 14:22:01','DD.MM.YYYY HH24:MI:SS') where code_061='K12'");
        sql(src, "update ka061grp set desc_061='Nove preiskave', datumipl=to_date('06.03.2021','DD.MM.YYYY') where code_061='L01'");

        sql(dst, "alter trigger BTKA061GRP disable");
        // Link rows are deleted before the group and activity they refer to. The rows removed here
        // are what a refresh must count as new.
        sql(dst, "delete from po061grp where sifra061=1 or sifra060=2");
        sql(dst, "delete from po061spg where sifra061=1");
        sql(dst, "delete from ka061grp where code_061='K12'");
        sql(dst, "delete from ka060ak0 where code_060='A200'");
        sql(dst, "delete from ka062nhc where sifra060=1");
        // Older than the source's 06.03.2021, so L01 counts as an update, while K12, deleted
        // above, counts as an insert.
        sql(dst, "update ka061grp set datumipl=to_date('01.03.2021','DD.MM.YYYY') where code_061='L01'");
        // Link 100 exists only in the destination, so a refresh has to remove it.
        sql(dst, "insert into po061grp (idpo_061, sifra061, sifra060) values (100, 2, 1)");
        sql(dst, "delete from ka055lab where sifra055=2");
        sql(dst, "alter trigger BTKA061GRP enable");
    }
    int zapisov(int i)
    {
        TXBase t;
        t.SetFilename((st.currSaveDir + kGrupeDatoteke[i]).toStdString());
        t.Open();
        return int(t.RecordCount());
    }
    // Oracle stores unquoted names in upper case, so the trigger name must be passed that way;
    // user_triggers lists only those owned by the user dst is logged on as.
    QString status(const char *trigger)
    {
        return val(dst, QStringLiteral("select status from user_triggers where trigger_name='%1'").arg(QString::fromLatin1(trigger)));
    }
    QStringList init;
};

TEST_F(GrupeRoundTrip, PrepareWritesTheListedGroups)
{
    st.p_autoPrepare = true;
    EXPECT_EQ(pripraviGrupe(cSrc, init), -1);
    // Indexed like kGrupeDatoteke: the first 2 is the groups K12 and L01, and a 0 means the file
    // exists but holds no records.
    const int expected[10] = {2, 3, 3, 2, 2, 0, 3, 1, 2, 1};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(zapisov(i), expected[i]) << kGrupeDatoteke[i];
    TXBase g;
    g.SetFilename((st.currSaveDir + "xgk61grp.dbf").toStdString());
    g.Open();
    g.GotoBOF();
    EXPECT_EQ(g.GetFieldByName("CODE_061"), "K12");
    // A date is written as DDMMYYYY, followed by the time only when it is not midnight; compare
    // L01 below.
    EXPECT_EQ(g.GetFieldByName("DATUMIPL"), "05032021 14:22:01");
    g.GotoNext();
    EXPECT_EQ(g.GetFieldByName("DATUMIPL"), "06032021");
}

TEST_F(GrupeRoundTrip, RefreshInsertsUpdatesByDateAndCleansLinks)
{
    st.p_autoPrepare = true;
    pripraviGrupe(cSrc, init);
    OsvezitevGrup r = osveziGrupe(cDst);
    EXPECT_EQ(r.napaka, "N");
    // The 2 groups read are K12, inserted, and L01, updated. A counter with nothing to count stays
    // an empty text, not "0".
    EXPECT_EQ(ui.polja["edGrupeVseh"], "2");
    EXPECT_EQ(ui.polja["edGrupeNovih"], "1");
    EXPECT_EQ(ui.polja["edGrupePopr"], "1");
    EXPECT_EQ(ui.polja["edAktNovih"], "1");
    EXPECT_EQ(ui.polja["edAktPopr"], ""); // same dates: nothing to update
    EXPECT_EQ(ui.polja["ed061Novih"], "2");
    EXPECT_EQ(ui.polja["ed062Novih"], "1");
    EXPECT_EQ(ui.polja["edLabNovih"], "1");

    // the record's stamps are kept, the triggers being off
    EXPECT_EQ(val(dst, "select user_ipl||'/'||to_char(datumipl,'DD.MM.YYYY HH24:MI:SS') from ka061grp where code_061='K12'"),
              "ANA/05.03.2021 14:22:01");
    EXPECT_EQ(val(dst, "select desc_061||'/'||to_char(datumipl,'DD.MM.YYYY HH24:MI:SS') from ka061grp where code_061='L01'"),
              "Nove preiskave/06.03.2021 00:00:00");
    EXPECT_EQ(val(dst, "select count(*) from po061grp p, ka061grp g where p.sifra061=g.sifra061 and g.code_061='K12'"), "2");
    EXPECT_EQ(val(dst, "select count(*) from ka055lab where sifra055=2"), "1");
    // the link of a listed group that the set no longer holds is gone
    EXPECT_EQ(val(dst, "select count(*) from po061grp where idpo_061=100"), "0");
    for (const char *t : {"BTKA061GRP", "BTKA060AK0", "BTKA055LAB"})
        EXPECT_EQ(status(t), "ENABLED") << t;

    ASSERT_FALSE(r.memo.isEmpty());
    // The last memo entry is the summary, with tabs between the read, new, updated and failed
    // counts; the failed column is blank here.
    EXPECT_TRUE(r.memo.last().contains(QString(16, ' ') + "GRUPE      \t2\t1\t1\t\r\n"));
    EXPECT_TRUE(r.memo.last().contains(QString(16, ' ') + "HC-ji      \t\t"));
    // A single entry means that no error message came before the summary.
    EXPECT_EQ(r.memo.size(), 1);
    EXPECT_TRUE(lines(QDir::current().filePath("napGrupe.txt")).contains(QString(16, ' ') + "GRUPE      \t2\t1\t1\t"));
    EXPECT_TRUE(log().first().startsWith(QDate::currentDate().toString("dd.MM.yyyy") + " REFRESH GRUPE : "));
    EXPECT_EQ(bookkeeping(dst).last(), "GRUPE:N:TLVR");

    // A second run changes nothing but the HCs, which are always rewritten.
    ui.polja.clear();
    osveziGrupe(cDst);
    // L01 now carries 06.03.2021 on both sides, and an equal date is not newer. The fields were
    // cleared first, or the "1" of the first run could pass for a result of this one.
    EXPECT_EQ(ui.polja["edGrupeNovih"], "");
    EXPECT_EQ(ui.polja["edGrupePopr"], "");
    EXPECT_EQ(ui.polja["ed055KPopr"], "3");
}

TEST_F(GrupeRoundTrip, AFailedStatementIsAnErrorOfTheRunAndNoStopsTheTables)
{
    st.p_autoPrepare = true;
    pripraviGrupe(cSrc, init);
    // Makes one insert into the group table fail with ORA-00001; K12 is the only group to insert,
    // so it is the one hit.
    db::local::testing::failNext(QStringLiteral("insert into tlvr.ka061grp"), 1, QStringLiteral("unique constraint violated"));
    ui.odgovor = mrNo;
    // Must be set before the refresh, since it notes which of these triggers are off while a
    // question is open.
    watchTriggersAtBoxes({"BTKA061GRP", "BTKA060AK0"});
    OsvezitevGrup r = osveziGrupe(cDst);
    // the question waited with the table's trigger on
    EXPECT_FALSE(ui.vprasanja.isEmpty());
    // This empty list proves something only because the check above shows that a question was
    // really asked.
    EXPECT_TRUE(offAtBoxes.isEmpty()) << offAtBoxes.join(',').toStdString();
    EXPECT_EQ(r.napaka, "D");
    EXPECT_EQ(ui.polja["edGrupeNap"], "1");
    EXPECT_EQ(ui.polja["edAktVseh"], ""); // no later table was read
    ASSERT_GE(r.memo.size(), 2);
    EXPECT_TRUE(r.memo.first().startsWith("GRUPE:ORA-00001"));
    EXPECT_EQ(status("BTKA061GRP"), "ENABLED");
    EXPECT_EQ(bookkeeping(dst).last(), "GRUPE:D:TLVR");
}

TEST_F(GrupeRoundTrip, TriggerIsOnAgainWhenATableEndsWithAnError)
{
    st.p_autoPrepare = true;
    pripraviGrupe(cSrc, init);
    // Here the query that looks up an activity fails, not an insert. Such an error leaves
    // osveziGrupe as an exception, so the trigger has to be switched back on while it propagates.
    db::local::testing::failNext(QStringLiteral("from tlvr.ka060ak0 ak where code_060"), 942, QStringLiteral("table or view does not exist"));
    EXPECT_THROW(osveziGrupe(cDst), db::EOracleError);
    EXPECT_EQ(status("BTKA060AK0"), "ENABLED");
    EXPECT_EQ(status("BTKA061GRP"), "ENABLED");
}

TEST_F(GrupeRoundTrip, UnresolvedCodesAreReported)
{
    st.p_autoPrepare = true;
    pripraviGrupe(cSrc, init);
    sql(dst, "update kr031org set stat_031='0' where code_031='INT'");
    OsvezitevGrup r = osveziGrupe(cDst);
    // A code that cannot be resolved marks the run "D" just as a failed statement does, though
    // nothing is thrown.
    EXPECT_EQ(r.napaka, "D");
    // an inactive department is missing for activities, not for group departments
    EXPECT_TRUE(r.memo.contains("Ni oddelka INT"));
    EXPECT_EQ(ui.polja["edAktNap"], "2");
    EXPECT_EQ(ui.polja["ed061SNap"], "");
}

// A groups file written by another dBase tool: its change date a date field
// (YYYYMMDD), numbers right-aligned or "*" for NULL. The date decides the
// update as the program's own "DDMMYYYY" text does.
TEST_F(GrupeRoundTrip, ADateFieldOfAnotherDbaseToolDecidesAsADate)
{
    registerFixedFamilies();
    std::vector<std::string> polja = grupeDbfPolja()[0];
    for (std::string &p : polja) {
        if (p.starts_with("DATUMIPL"))
            p = "DATUMIPL=D8";
        if (p.starts_with("SIFRA038"))
            p = "SIFRA038=N12";
    }
    const QString file = st.currSaveDir + kGrupeDatoteke[0];
    // The file made in SetUp has the program's own structure and must go before one with the
    // changed fields is created.
    ASSERT_TRUE(QFile::remove(file));
    TXBase t;
    ASSERT_TRUE(t.DBFCreate(file.toStdString(), polja));
    t.SetFilename(file.toStdString());
    t.Open();
    // Both SIFRA038 texts fill the 12 characters of the N12 field: twelve asterisks are read as
    // NULL, the padded 7 as 7.
    const char *recs[][4] = {
        // CODE_061, DESC_061, DATUMIPL, SIFRA038
        {"K12", "Kardiologija", "20210305", "************"},
        {"L01", "Nove preiskave", "20210306", "           7"},
    };
    for (const auto &r : recs) {
        t.AppendBlank();
        t.PutFieldByName("POPRAVI", "*");
        t.PutFieldByName("CODE_061", r[0]);
        t.PutFieldByName("DESC_061", r[1]);
        t.PutFieldByName("STAT_061", "1");
        t.PutFieldByName("DATUMIPL", r[2]);
        t.PutFieldByName("USER_IPL", "ANA");
        t.PutFieldByName("SIFRA038", r[3]);
        t.Post();
    }
    t.Close();

    const QString grupe = "select code_061||'|'||desc_061||'|'||to_char(datumipl,'DD.MM.YYYY HH24:MI:SS')||'|'||"
                          "nvl(to_char(sifra038),'NULL') from ka061grp where code_061 in ('K12','L01') order by code_061";
    // A separate session sees only committed data, so the rows it reads prove that the script
    // committed its changes.
    db::TOracleSession second;
    qmttest::logOn(second, "TLVR", "TLVR", dst.LogonDatabase);
    TQmtScript(cDst).runLines({QStringLiteral("REFRESH GRUPE")});
    EXPECT_EQ(ui.polja["edGrupeNovih"], "1");
    EXPECT_EQ(ui.polja["edGrupePopr"], "1"); // 06.03.2021 is after the stored 01.03.2021
    EXPECT_EQ(ui.polja["edGrupeNap"], "") << ui.vprasanja.join('|').toStdString();
    EXPECT_EQ(qmttest::rows(second, grupe), (QStringList{"K12|Kardiologija|05.03.2021 00:00:00|NULL",
                                                         "L01|Nove preiskave|06.03.2021 00:00:00|7"}));

    // The same day again is no newer: nothing to update.
    sql(dst, "alter trigger BTKA061GRP disable");
    // Only the description changes while datumipl stays, so an unwanted update would show by
    // overwriting this text.
    sql(dst, "update ka061grp set desc_061='Roko popravljeno' where code_061='L01'");
    sql(dst, "alter trigger BTKA061GRP enable");
    ui.polja.clear();
    TQmtScript(cDst).runLines({QStringLiteral("REFRESH GRUPE")});
    EXPECT_EQ(ui.polja["edGrupePopr"], "");
    EXPECT_EQ(qmttest::rows(second, grupe).value(1), "L01|Roko popravljeno|06.03.2021 00:00:00|7");

    // A prepare into such a file writes each date as its field holds one.
    TQmtScript(cSrc).runLines({QStringLiteral("PREPARE GRUPE")});
    t.SetFilename(file.toStdString());
    t.Open();
    // Two records, not four: the prepare replaced the hand-written ones instead of appending to
    // them.
    ASSERT_EQ(t.RecordCount(), 2u);
    t.GotoBOF();
    EXPECT_EQ(t.GetFieldByName("CODE_061"), "K12");
    // The source holds 05.03.2021 14:22:01, but a date field has room only for YYYYMMDD, so the
    // time is dropped.
    EXPECT_EQ(t.GetFieldByName("DATUMIPL"), "20210305");
    t.Close();
}
