/*
 * Checks how medical analyses travel from a source to a target demo database: first the SQL
 * condition built from a list of codes, then a prepare followed by a refresh. The fixture stores a
 * long XML text in the source, makes the target differ and runs the prepare, so a round-trip test
 * starts with a finished set in the save folder. Prepare and refresh meet in those files alone, so
 * the tests damage the DBF or the memo file between the two. The outcome is read from the target
 * tables, the counters in ui.polja, the result file, the log and the bookkeeping.
 */
#include "families_fixture.h"

#include "transfer/app/analize.h"

#include <QFile>
#include <functional>

using namespace vesk;
using namespace vesk::qmt;
using famtest::DemoPair;

// An empty list and a lone % both mean no restriction and give an empty string. Any other list
// ends in "and", so the text has to stand in front of a further condition.
TEST(Analize, Filter)
{
    EXPECT_EQ(pogojAnaliz("%"), "");
    EXPECT_EQ(pogojAnaliz(""), "");
    EXPECT_EQ(pogojAnaliz("'POR','AND','BOD'"), "code_908 in ('POR','AND','BOD') and");
    // Bare codes are split at the comma, trimmed and quoted; the line above shows that codes
    // already quoted are not quoted again.
    EXPECT_EQ(pogojAnaliz("POR, BOD"), "code_908 in ('POR','BOD') and");
    // The apostrophe is doubled, so the code stays one SQL literal instead of ending it early.
    EXPECT_EQ(pogojAnaliz("O'X"), "code_908 in ('O''X') and");
}

// Leaves the target with POR under an old text and without BOD, so one refresh has one analysis to
// change and one to add.
class AnalizeRoundTrip : public DemoPair {
protected:
    void SetUp() override
    {
        DemoPair::SetUp();
        // The text comes to 5120 characters: 20 for the opening tag, 5090 for the 200 elements of
        // 24 to 26 characters and 10 for the closing tag. It therefore spans several 512-byte
        // blocks of a dBase III memo file.
        dolgXml = QStringLiteral("<analiza koda=\"POR\">");
        for (int i = 0; i < 200; ++i)
            dolgXml += QStringLiteral("<polje hc=\"HB\" zap=\"%1\"/>").arg(i);
        dolgXml += QStringLiteral("</analiza>");
        db::TOracleQuery q(&src);
        q.SQL = QStringLiteral("update i_xml_x03 set xml__003=:x where sifrax03=1");
        // Bound as a CLOB because the text is longer than the 4000 bytes an Oracle string literal
        // normally holds.
        q.DeclareVariable(QStringLiteral("x"), db::otCLOB);
        q.SetVariable(QStringLiteral("x"), dolgXml);
        q.Execute();
        src.Commit();
        // The target lacks BOD and has another text of POR.
        sql(dst, "delete from pr908cxr where code_908='BOD'");
        sql(dst, "delete from i_xml_x03 where sifrax03=2");
        sql(dst, "update pr908cxr set desc_908='Staro' where code_908='POR'");
        sql(dst, "update i_xml_x03 set xml__003='<staro/>' where sifrax03=1");
        // The prepare runs last, when the source text is committed. With an empty list it takes
        // both analyses, which the counters of 2 in the first test confirm.
        prepareMedicalAnalyses(cSrc, {});
    }
    QString dolgXml;
};

TEST_F(AnalizeRoundTrip, KeepsTheWholeXmlText)
{
    EXPECT_EQ(ui.polja["edAHC908"], "2");
    EXPECT_EQ(ui.polja["edAHCXML"], "2");
    QFile dbf(QmtContext::dbfPath(st.currSaveDir + "I_XML_X03"));
    ASSERT_TRUE(dbf.open(QIODevice::ReadOnly));
    // The first byte of a DBF gives its kind; 0x83 is a dBase III table with a memo file, so the
    // text itself lies in the DBT.
    EXPECT_EQ(quint8(dbf.read(1)[0]), 0x83);

    // "N" is the result of a run without errors; the tests with a damaged set expect "D".
    EXPECT_EQ(refreshMedicalAnalyses(cDst, false), "N");
    EXPECT_EQ(val(dst, "select xml__003 from i_xml_x03 where sifrax03=1"), dolgXml);
    EXPECT_EQ(val(dst, "select desc_908 from pr908cxr where code_908='POR'"), "Porodniški pregled");
    // the new analysis gets new keys, its unit's key and its XML row
    EXPECT_EQ(val(dst, "select x.xml__003 from pr908cxr a, i_xml_x03 x where a.code_908='BOD' and x.sifrax03=a.sifrax03"),
              "<analiza koda=\"BOD\"><polje hc=\"TT\"/></analiza>");
    EXPECT_EQ(val(dst, "select sifra055||'/'||to_char(date_908,'DD.MM.YYYY')||'/'||user_ipl from pr908cxr where code_908='BOD'"),
              "4/15.03.2024/TLV");
    // The new keys are checked by range, not by value: the XML key must differ from 2, the key of
    // the row that SetUp deleted, and the analysis key must lie above 2.
    EXPECT_EQ(val(dst, "select count(*) from pr908cxr a where a.code_908='BOD' and a.sifrax03 <> 2 and a.sifra908 > 2"), "1");
    EXPECT_EQ(rezultat("ANALIZEHC.rez"),
              (QStringList{"ANALIZE MED.PODATKOV (PR908CXR,I_XML_X03)", "POPR : POR", "NOVO : TT"}));
    EXPECT_EQ(ui.polja["ed908Popr"], "1");
    EXPECT_EQ(ui.polja["edXMLNovih"], "1");
    EXPECT_EQ(ui.polja["ed908Novih"], "1");
    EXPECT_EQ(bookkeeping(dst).last(), "MEDANALIZE:N:TLVR");
}

TEST_F(AnalizeRoundTrip, ASetWithoutMemoFileWritesNoCutText)
{
    // As the Windows program makes it: a memo field holding the text's last characters, no memo file.
    {
        TXBase &t = cDst.taDBF(2);
        ASSERT_TRUE(cDst.openSavedDbf(t, QStringLiteral("I_XML_X03"), QString()));
        for (t.GotoBOF(); !t.Eof(); t.GotoNext()) {
            // These are exactly the ten characters a dBase memo field is wide, where a block
            // number would normally stand.
            t.PutFieldByName("XML__003", "</analiza>");
            t.Post();
        }
        t.Close();
        QFile dbf(QmtContext::dbfPath(st.currSaveDir + "I_XML_X03"));
        ASSERT_TRUE(dbf.open(QIODevice::ReadWrite));
        // The file is opened without truncation at position 0, so this replaces the first byte
        // alone; 0x03 is a table without a memo file.
        dbf.putChar(char(0x03));
        dbf.close();
        QFile::remove(QmtContext::dbfPath(st.currSaveDir + "I_XML_X03.DBT"));
    }
    // Both XML rows count as errors: POR keeps its stored text, and BOD is not inserted without
    // one.
    EXPECT_EQ(refreshMedicalAnalyses(cDst, false), "D");
    EXPECT_EQ(val(dst, "select xml__003 from i_xml_x03 where sifrax03=1"), "<staro/>");
    EXPECT_EQ(val(dst, "select count(*) from pr908cxr where code_908='BOD'"), "0");
    EXPECT_EQ(ui.polja["edXMLNap"], "2");
    EXPECT_TRUE(rezultat("ANALIZEHC.rez").contains("NAPAKA XML : BOD"));
}

// With the second argument true the counters match a real refresh, but the result file holds its
// heading alone and the target still has its single analysis.
TEST_F(AnalizeRoundTrip, CheckOnlyCountsAndWritesNoLines)
{
    EXPECT_EQ(refreshMedicalAnalyses(cDst, true), "N");
    EXPECT_EQ(rezultat("ANALIZEHC.rez"), QStringList{"ANALIZE MED.PODATKOV (PR908CXR,I_XML_X03)"});
    EXPECT_EQ(ui.polja["edXMLNovih"], "1");
    EXPECT_EQ(ui.polja["ed908Popr"], "1");
    EXPECT_EQ(val(dst, "select count(*) from pr908cxr"), "1");
}

// A memo that cannot be read refuses the whole set: no stored text is overwritten
// with less, no new analysis comes in, and the log and the bookkeeping say so.
TEST_F(AnalizeRoundTrip, AnUnreadableMemoRefusesTheSetAndSaysWhere)
{
    const QString dbt = QmtContext::dbfPath(st.currSaveDir + "I_XML_X03.DBT");
    struct Case {
        const char *why;
        const char *zapis; // the record the message names
        std::function<void()> spoil;
    } cases[] = {
        {"a pointer past the end of the memo file", "zapisa 2 ",
         [&] {
             // Block 999 would start at byte 999 * 512 = 511488, far past the two short memos.
             // Record 1 stays readable, so the message has to name record 2.
             TXBase &t = cDst.taDBF(2);
             ASSERT_TRUE(cDst.openSavedDbf(t, QStringLiteral("I_XML_X03"), QString()));
             t.GotoRecord(2);
             t.PutFieldByName("XML__003", "999");
             t.Post();
             t.Close();
         }},
        {"a memo file cut after its header", "zapisa 1 ", [&] { QFile::resize(dbt, 512); }},
        // dBase IV keeps its memos in another layout: refused before the analysis row is written.
        {"a dBase IV memo", "0x8B",
         [&] {
             QFile f(QmtContext::dbfPath(st.currSaveDir + "I_XML_X03"));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.putChar(char(0x8B));
         }},
    };
    // Both files are read once, before any case spoils them, so that the loop can put the prepared
    // set back.
    const QByteArray dbf = [&] {
        QFile f(QmtContext::dbfPath(st.currSaveDir + "I_XML_X03"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QByteArray memo = [&] {
        QFile f(dbt);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Truncating and rewriting both files undoes the damage of the case before, including the
        // shortened memo file.
        for (auto [name, bytes] : {std::pair{QmtContext::dbfPath(st.currSaveDir + "I_XML_X03"), dbf}, std::pair{dbt, memo}}) {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        // Without this the log would still hold the lines of the earlier case, and the count of
        // three below would not fit.
        QFile::remove(st.currDirLog + "VESK_SYS.LOG");
        ui.sporocila.clear();
        // A failed ASSERT inside spoil leaves that lambda alone; the refresh below would still
        // run.
        c.spoil();
        EXPECT_EQ(refreshMedicalAnalyses(cDst, false), "D");
        EXPECT_EQ(val(dst, "select xml__003 from i_xml_x03 where sifrax03=1"), "<staro/>");
        EXPECT_EQ(val(dst, "select desc_908 from pr908cxr where code_908='POR'"), "Staro");
        EXPECT_EQ(val(dst, "select count(*) from pr908cxr where code_908='BOD'"), "0");
        ASSERT_FALSE(ui.sporocila.isEmpty());
        EXPECT_TRUE(ui.sporocila[0].startsWith("ZAVRNJENO")) << ui.sporocila[0].toStdString();
        EXPECT_TRUE(ui.sporocila[0].contains("I_XML_X03") && ui.sporocila[0].contains(c.zapis))
            << ui.sporocila[0].toStdString();
        const QStringList lg = log();
        // One line for each of the two tables and one with the message.
        ASSERT_EQ(lg.size(), 3);
        // the error stands on the line of the refused file
        EXPECT_TRUE(lg[0].endsWith("TLVR.PR908CXR  INS:  ERR:")) << lg[0].toStdString();
        EXPECT_TRUE(lg[1].endsWith("TLVR.I_XML_X03  INS:  ERR:1")) << lg[1].toStdString();
        EXPECT_TRUE(lg[2].contains("NAPAKA: ") && lg[2].contains(c.zapis)) << lg[2].toStdString();
        EXPECT_EQ(bookkeeping(dst).last(), "MEDANALIZE:D:TLVR");
    }
}
