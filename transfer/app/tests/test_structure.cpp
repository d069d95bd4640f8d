// Structure files: the reader on good and malformed files, the editors' writers
// and type mappings, DBF creation.
#include "helpers.h"

#include <cerrno>
#include <cstring>

#include "Dodatki.h"
#include "general.h"
#include "server/local/demo.h"
#include "transfer/dbf/xbase.h"

using namespace qmttest;

namespace {

// Fixture that gives each test a bookkeeping database of its own in the folder db, a logged-on
// session and the table KA100X. The parsing tests name their columns after that table, so changing
// its definition changes which names count as unknown, and the widths expected of the generated
// DBF.
class Structure : public QmtFixture {
protected:
    // The order matters: the base fixture comes first, the database must exist before the session
    // logs on to it, and the table is created through that session.
    void SetUp() override
    {
        QmtFixture::SetUp();
        const QString folder = path(QStringLiteral("db"));
        makeBookkeepingDatabase(folder);
        logOn(session, QStringLiteral("TLVR"), QStringLiteral("TLVR"), folder);
        exec(session, QStringLiteral("create table ka100x (sifra100 number(10), code_100 varchar2(10), "
                                     "opis_100 varchar2(40), cena_100 number(10,2), datumipl date)"));
        st.currUser = QStringLiteral("TLVR");
    }
    // Hands the text to the reader through st.meDyn, its list of lines, so no file is needed. The
    // names are cleared first because one test parses several texts in a row and the keys of one
    // must not show up in the next. The result is the number of columns, -1 after a reported
    // fault, or kStructureRefused.
    int parse(const QString &text)
    {
        st.str.clearNames();
        st.meDyn = text.split(QLatin1Char('\n'));
        return readTransferStructure(c);
    }
};

TEST_F(Structure, GoodFileFillsTableKeysAutoAndColumns)
{
    // The empty line after CENA_100 ends the column list, so DATUMIPL below it is not read and the
    // count is 4, not 5. The lower-case owner and types are there to show that they come back in
    // upper case.
    const int n = parse(QStringLiteral("TABELA=tlvr.KA100X\n"
                                       "KLJUC=CODE_100 varchar2 , SIFRA100 NUMBER\n"
                                       "AUTO=SIFRA100 begin :naslednji:=   tlvr.getSequence('KA100X');end;\n"
                                       "STRUKTURA\n"
                                       "SIFRA100,,INTEGER,10,,,,\n"
                                       "CODE_100,,VARCHAR2,10,,,,\n"
                                       "OPIS_100,U,varchar2,40,,,,\n"
                                       "CENA_100,U,NUMBER,11,2,,CODE_200,KA200M\n"
                                       "\n"
                                       "DATUMIPL,U,DATE,19,,,,\n"));
    EXPECT_EQ(n, 4);
    const TransferStructure &s = st.str;
    EXPECT_EQ(s.tabela, QStringLiteral("TLVR.KA100X"));
    EXPECT_EQ(s.keyCount(), 2);
    EXPECT_EQ(s.aKljuc[0].imePolja, QStringLiteral("CODE_100"));
    EXPECT_EQ(s.aKljuc[0].tipPolja, QStringLiteral("VARCHAR2"));
    EXPECT_EQ(s.aKljuc[1].tipPolja, QStringLiteral("NUMBER"));
    EXPECT_EQ(s.poljeAuto, QStringLiteral("SIFRA100"));
    // The statement is raised to upper case as a whole, but the blanks inside it stay as written.
    EXPECT_EQ(s.sekAuto, QStringLiteral("BEGIN :NASLEDNJI:=   TLVR.GETSEQUENCE('KA100X');END;"));
    EXPECT_EQ(s.columnCount(), 4);
    // The second item of a column line decides this flag: CODE_100 leaves it empty, OPIS_100 has
    // U.
    EXPECT_FALSE(s.aKolone[1].update);
    EXPECT_TRUE(s.aKolone[2].update);
    EXPECT_EQ(s.aKolone[2].tipPolja, QStringLiteral("VARCHAR2"));
    EXPECT_EQ(s.aKolone[3].decMest, 2);
    // Positions count from 1 and add up the lengths of the columns before: SIFRA100 takes 1 to 10,
    // CODE_100 11 to 20, OPIS_100 21 to 60, so CENA_100 starts at 61.
    EXPECT_EQ(s.aKolone[3].pozOd, 1 + 10 + 10 + 40);
    EXPECT_EQ(s.aKolone[3].mKolona, QStringLiteral("CODE_200"));
    EXPECT_EQ(s.aKolone[3].mTabela, QStringLiteral("KA200M"));
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(Structure, HostedInstallationRewritesTheOwner)
{
    // With this set, a structure written for TLVR is read as one of TLVR2. The test makes no
    // KA100X for TLVR2, so it checks the owner only and leaves the result of parse alone.
    st.currUserAsTlvr = QStringLiteral("TLVR2");
    db::local::createUser(path(QStringLiteral("db")), {QStringLiteral("TLVR2"), QStringLiteral("X"), false});
    parse(QStringLiteral("TABELA=TLVR.KA100X\nSTRUKTURA\nCODE_100,,VARCHAR2,10,,,,"));
    EXPECT_EQ(st.str.tabela, QStringLiteral("TLVR2.KA100X"));
    EXPECT_EQ(st.chkLastnik, QStringLiteral("TLVR2"));
}

TEST_F(Structure, UnknownColumnsAndBadKeysAreReportedAndParsingGoesOn)
{
    // The first four faults give -1 and exactly one box each: a column name in lower case (names
    // are compared as written), a key without a type, an empty key left by a trailing comma, and
    // an AUTO field the table lacks. The valid OPIS_100 line after them adds no box. The last two
    // cases are no faults: they merely end with no columns.
    struct Case {
        const char *text;
        int result;
        int boxes;
    } cases[] = {
        {"TABELA=KA100X\nSTRUKTURA\ncode_100,,VARCHAR2,10,,,,\nOPIS_100,U,VARCHAR2,40,,,,", -1, 1},
        {"TABELA=KA100X\nKLJUC=CODE_100\nSTRUKTURA\nOPIS_100,U,VARCHAR2,40,,,,", -1, 1},
        {"TABELA=KA100X\nKLJUC=CODE_100 VARCHAR2,\nSTRUKTURA\nOPIS_100,U,VARCHAR2,40,,,,", -1, 1},
        {"TABELA=KA100X\nAUTO=NIC select 1 naslednji from dual\nSTRUKTURA\nOPIS_100,U,VARCHAR2,40,,,,", -1, 1},
        {"TABELA=KA100X\nKLJUC=CODE_100 VARCHAR2\n", 0, 0},   // no STRUKTURA: no columns
        {"TABELA=KA100X\nSTRUKTURA\n\nOPIS_100,U,VARCHAR2,40,,,,", 0, 0},  // an empty first body line
    };
    for (const Case &k : cases) {
        // The number of boxes is compared per case, so those of the case before must go.
        boxes.texts.clear();
        EXPECT_EQ(parse(QString::fromLatin1(k.text)), k.result) << k.text;
        EXPECT_EQ(boxes.texts.size(), k.boxes) << k.text << boxes.texts.join('|').toStdString();
    }
    parse(QStringLiteral("TABELA=KA100X\nSTRUKTURA\ncode_100,,VARCHAR2,10,,,,"));
    // The message quotes the column as the file spells it, while the table gains its owner
    // although the TABELA line gave none.
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("TLVR.KA100X  polje: code_100  NE OBSTAJA!"));
    // A later head line of another key forgets the numbering.
    parse(QStringLiteral("TABELA=KA100X\nAUTO=SIFRA100 select 1 from dual\nX=Y\nSTRUKTURA"));
    EXPECT_TRUE(st.str.poljeAuto.isEmpty());
    EXPECT_TRUE(st.str.sekAuto.isEmpty());
}

TEST_F(Structure, MalformedFilesAreRefusedWithAReason)
{
    // One table line repeated 102 times exceeds the number of columns a structure may have. The
    // repeated name is no obstacle, since the refusal expected is the one about the count.
    QString many = QStringLiteral("TABELA=KA100X\nSTRUKTURA\n");
    for (int i = 0; i < 102; ++i)
        many += QStringLiteral("OPIS_100,U,VARCHAR2,40,,,,\n");
    // A length or a number of decimals must be a number as a whole: "4x" is not taken as 4, nor an
    // empty length as 0. The fourth case lists seven keys, more than a structure may hold.
    struct Case {
        QString text;
        const char *reason;
    } cases[] = {
        {QStringLiteral("TABELA=KA100X\nSTRUKTURA\nOPIS_100,U,VARCHAR2,,,,,"), "Napačna dolžina polja OPIS_100"},
        {QStringLiteral("TABELA=KA100X\nSTRUKTURA\nOPIS_100,U,VARCHAR2,4x,,,,"), "Napačna dolžina polja OPIS_100"},
        {QStringLiteral("TABELA=KA100X\nSTRUKTURA\nCENA_100,U,NUMBER,11,z,,,"), "Napačno število decimalk polja CENA_100"},
        {QStringLiteral("TABELA=KA100X\nKLJUC=A N,B N,C N,D N,E N,F N,G N\nSTRUKTURA"), "Struktura ima preveč ključnih polj"},
        {many, "Struktura ima preveč polj"},
    };
    for (const Case &k : cases) {
        boxes.texts.clear();
        QString why;
        st.str.clearNames();
        st.meDyn = k.text.split(QLatin1Char('\n'));
        // Refusal has its own result, apart from the -1 of a file that was read to its end with
        // faults. The reason goes both to the caller's string and to the last box, and the two
        // must be the same text. Only the last box is compared, so earlier ones do not matter.
        EXPECT_EQ(readTransferStructure(c, &why), kStructureRefused) << k.reason;
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(k.reason))) << why.toStdString();
        ASSERT_FALSE(boxes.texts.isEmpty());
        EXPECT_EQ(boxes.texts.last(), why);
    }
}

TEST_F(Structure, PreberiStrukturoClearsKeysOfTheEarlierFile)
{
    ASSERT_TRUE(saveTextLines(path(QStringLiteral("a.str")),
                              {"TABELA=TLVR.KA100X", "KLJUC=CODE_100 VARCHAR2", "STRUKTURA", "CODE_100,,VARCHAR2,10,,,,"}));
    ASSERT_TRUE(saveTextLines(path(QStringLiteral("b.str")), {"TABELA=TLVR.KA100X", "STRUKTURA", "OPIS_100,U,VARCHAR2,40,,,,"}));
    EXPECT_EQ(preberiStrukturo(c, path(QStringLiteral("a.str"))), 1);
    EXPECT_EQ(st.str.keyCount(), 1);
    // The current table is kept without its owner, unlike the name in st.str, which has it.
    EXPECT_EQ(st.currTabela, QStringLiteral("KA100X"));
    EXPECT_EQ(preberiStrukturo(c, path(QStringLiteral("b.str"))), 1);
    EXPECT_EQ(st.str.keyCount(), 0);
    // A file that does not exist gives the same result as a malformed one.
    EXPECT_EQ(preberiStrukturo(c, path(QStringLiteral("none.str"))), kStructureRefused);
}

TEST_F(Structure, AStructureWithoutAutoLineHasNoAutomaticNumber)
{
    ASSERT_TRUE(saveTextLines(path(QStringLiteral("a.str")),
                              {"TABELA=TLVR.KA100X", "AUTO=SIFRA100 select max(sifra100)+1 naslednji from tlvr.ka100x",
                               "STRUKTURA", "CODE_100,,VARCHAR2,10,,,,"}));
    ASSERT_TRUE(saveTextLines(path(QStringLiteral("b.str")), {"TABELA=TLVR.KA100X", "STRUKTURA", "OPIS_100,U,VARCHAR2,40,,,,"}));
    EXPECT_EQ(preberiStrukturo(c, path(QStringLiteral("a.str"))), 1);
    EXPECT_EQ(st.str.poljeAuto, QStringLiteral("SIFRA100"));
    EXPECT_EQ(preberiStrukturo(c, path(QStringLiteral("b.str"))), 1);
    // Qt compares a null and an empty string as equal, so this holds whichever of the two the
    // reader leaves behind.
    EXPECT_EQ(st.str.poljeAuto, QString());
    EXPECT_EQ(st.str.sekAuto, QString());
}

TEST(TextHelpers, CsvItemsPaddingAndDetailNames)
{
    // Each call cuts the first item off the line, so repeated calls walk through it. The item is
    // trimmed but the rest is not: after "A" the line still begins with a blank. The last item has
    // no comma after it and leaves the line empty.
    QString line = QStringLiteral(" A , U,VARCHAR2"), item;
    takeNextCsvItem(line, item);
    EXPECT_EQ(item, QStringLiteral("A"));
    EXPECT_EQ(line, QStringLiteral(" U,VARCHAR2"));
    takeNextCsvItem(line, item);
    takeNextCsvItem(line, item);
    EXPECT_EQ(item, QStringLiteral("VARCHAR2"));
    EXPECT_EQ(line, QString());
    EXPECT_EQ(padRight(QStringLiteral("ab"), 5), QStringLiteral("ab   "));
    // Padding stops at 24 characters whatever width is asked for, and a text already longer than
    // the width is returned whole, as the next check shows.
    EXPECT_EQ(padRight(QStringLiteral("ab"), 40).size(), 24);
    EXPECT_EQ(padRight(QStringLiteral("abcdef"), 3), QStringLiteral("abcdef"));
    EXPECT_EQ(trimBoth(QStringLiteral("\t x \r\n")), QStringLiteral("x"));
    // With the flag set the extension goes but its dot stays. A name without an extension is
    // unchanged.
    EXPECT_EQ(detailDbfName(QStringLiteral("PO011HC0.mst"), true), QStringLiteral("PO011HC0."));
    EXPECT_EQ(detailDbfName(QStringLiteral("PO011HC0.mst"), false), QStringLiteral("PO011HC0.mst"));
    EXPECT_EQ(detailDbfName(QStringLiteral("PO011HC0"), true), QStringLiteral("PO011HC0"));
}

TEST(Editors, CandidatesAndTypeMappings)
{
    EXPECT_EQ(autoCandidate(QStringLiteral("KA000HED"), EditorKind::General), QStringLiteral("SIFRA000"));
    EXPECT_EQ(statusCandidate(QStringLiteral("KA000HED")), QStringLiteral("STAT_000"));
    EXPECT_EQ(autoCandidate(QStringLiteral("KA000HED"), EditorKind::MasterDetail), QStringLiteral("SIFRA000"));
    // The two editors pick different characters of the same name. For XPR12AB the general one
    // gives the three from the first digit on, "12A", and the master/detail one the third to the
    // fifth, "R12". For KA000HED both ways lead to "000", so that name alone would not tell them
    // apart.
    EXPECT_EQ(autoCandidate(QStringLiteral("XPR12AB"), EditorKind::General), QStringLiteral("SIFRA12A"));
    EXPECT_EQ(autoCandidate(QStringLiteral("XPR12AB"), EditorKind::MasterDetail), QStringLiteral("SIFRAR12"));
    // Only one character is left from the first digit on, too few for a suffix, and the result is
    // a row of X's instead of a shortened name.
    EXPECT_EQ(autoCandidate(QStringLiteral("ABCDE1"), EditorKind::General), QStringLiteral("XXXXXXXX"));

    // One input per row with two expected outcomes: gType and gLen from prirediTip, mType and mLen
    // from prirediTipMaster. They part on dates, long texts, CLOB and LONG RAW. A memo field is 10
    // wide whatever the column's length, as dBase keeps only a reference there.
    struct Case {
        const char *type;
        int len, dec;
        const char *gType;
        int gLen;
        const char *mType;
        int mLen;
    } cases[] = {
        {"INTEGER", 5, 0, "C", 6, "C", 6},       // one more for the sign
        {"NUMBER", 11, 2, "C", 13, "C", 13},     // and one for the point
        {"DATE", 19, 0, "C", 19, "D", 8},
        {"VARCHAR2", 300, 0, "C", 300, "M", 10},
        {"VARCHAR2", 40, 0, "C", 40, "C", 40},
        {"CLOB", 4000, 0, "M", 10, "C", 4000},
        {"BLOB", 4000, 0, "M", 10, "M", 10},
        {"LONG RAW", 100, 0, "C", 100, "M", 10},
        {"CHAR", 3, 0, "C", 3, "C", 3},
    };
    for (const Case &k : cases) {
        // Both functions change their arguments in place, so type, length and decimals are set
        // afresh before the second call.
        QString t = QString::fromLatin1(k.type);
        int len = k.len, dec = k.dec;
        prirediTip(t, len, dec);
        EXPECT_EQ(t, QString::fromLatin1(k.gType)) << k.type;
        EXPECT_EQ(len, k.gLen) << k.type;
        EXPECT_EQ(dec, 0);
        t = QString::fromLatin1(k.type);
        len = k.len, dec = k.dec;
        prirediTipMaster(t, len, dec);
        EXPECT_EQ(t, QString::fromLatin1(k.mType)) << k.type;
        EXPECT_EQ(len, k.mLen) << k.type;
    }
    // A NUMBER with no decimals, given as "0" or left empty, is written to the file as INTEGER.
    EXPECT_EQ(writtenType(QStringLiteral("NUMBER"), QStringLiteral("0")), QStringLiteral("INTEGER"));
    EXPECT_EQ(writtenType(QStringLiteral("NUMBER"), QString()), QStringLiteral("INTEGER"));
    EXPECT_EQ(writtenType(QStringLiteral("NUMBER"), QStringLiteral("2")), QStringLiteral("NUMBER"));
}

TEST(Editors, ProposalAndWrittenFiles)
{
    // Precision and scale are -1 where a type has none. For numbers the proposal goes by the
    // precision, not by the 22 before it: CENA_100 with 10 and 2 is proposed as 11, its ten digits
    // and the point.
    QVector<DictColumn> cols{
        {"SIFRA100", "NUMBER", 22, 10, 0, "N"},   {"CODE_100", "VARCHAR2", 10, -1, -1, "N"},
        {"CENA_100", "NUMBER", 22, 10, 2, "Y"},   {"DATUMIPL", "DATE", 7, -1, -1, "Y"},
        {"STAT_100", "NUMBER", 22, 1, 0, "Y"},
    };
    EditorProposal p = proposeStructure(QStringLiteral("KA100X"), cols, EditorKind::General, false);
    ASSERT_EQ(p.rows.size(), 5);
    EXPECT_FALSE(p.rows[0].pr);  // the numbered column is not transferred
    EXPECT_EQ(p.rows[2].dol, QStringLiteral("11"));
    EXPECT_EQ(p.rows[2].dec, QStringLiteral("2"));
    EXPECT_FALSE(p.rows[3].pr);  // DATUMIPL outside replication
    EXPECT_EQ(p.rows[3].dol, QStringLiteral("19"));
    EXPECT_TRUE(p.rows[4].pr);
    // Transferred but not updated, which is why its line below has an empty second item.
    EXPECT_FALSE(p.rows[4].upd);
    EXPECT_EQ(p.keyLine, QStringLiteral("CODE_100 VARCHAR2"));
    EXPECT_EQ(p.autoColumn, QStringLiteral("SIFRA100"));
    EXPECT_EQ(p.autoLines.join(QString()), QStringLiteral("begin:naslednji:=   tlvr.getSequence('KA100X');end;"));

    QVector<tipDBFStruktura> fields;
    QStringList masters;
    // Set by hand, as the proposal is only a starting point. The pair ends up as the last two
    // items of the CENA_100 line, and the table also in the list of masters.
    p.rows[2].mKolona = QStringLiteral("CODE_200");
    p.rows[2].mTabela = QStringLiteral("KA200M");
    QStringList text = buildStrText(QStringLiteral("TLVR"), QStringLiteral("KA100X"), {p.keyLine}, p.autoColumn,
                                    p.autoLines, p.rows, fields, masters);
    // Rows that are not marked, here SIFRA100 and DATUMIPL, leave no line. STAT_100 has scale 0
    // and so turns from NUMBER into INTEGER.
    EXPECT_EQ(text, (QStringList{"TABELA=TLVR.KA100X", "KLJUC=CODE_100 VARCHAR2",
                                 "AUTO=SIFRA100 begin:naslednji:=   tlvr.getSequence('KA100X');end;", "STRUKTURA",
                                 "CODE_100,,VARCHAR2,10,,,,", "CENA_100,U,NUMBER,11,2,,CODE_200,KA200M",
                                 "STAT_100,,INTEGER,1,0,,,"}));
    EXPECT_EQ(masters, QStringList{"KA200M"});
    ASSERT_EQ(fields.size(), 4);
    // The field POPRAVI comes before the three marked columns, so CENA_100 is at index 2 here.
    EXPECT_EQ(fields[0].polje, QStringLiteral("POPRAVI"));
    EXPECT_EQ(fields[2].dolzina, 12);  // NUMBER(10,2): "Dol" 11 counts the point, one more for the sign

    QVector<tipDBFStruktura> mf;
    EditorProposal m = proposeStructure(QStringLiteral("KA100X"), cols, EditorKind::MasterDetail, true);
    EXPECT_FALSE(m.rows[3].pr);  // never marked in the master/detail editor
    EXPECT_EQ(m.rows[3].dol, QStringLiteral("10"));
    m.rows[3].pr = true;
    QStringList mt = buildMstText(QStringLiteral("TLVR"), QStringLiteral("KA100X"), m.rows, mf);
    // The master text goes from TABELA straight to STRUKTURA, without KLJUC or AUTO, and CODE_100
    // carries the U it lacks in the other editor's file.
    EXPECT_EQ(mt.mid(0, 3), (QStringList{"TABELA=TLVR.KA100X", "STRUKTURA", "CODE_100,U,VARCHAR2,10,,,,"}));
    EXPECT_EQ(mf.size(), 4);

    // A length that is no number throws instead of being read as 1. The row has to be one that is
    // marked, as CENA_100 is.
    p.rows[2].dol = QStringLiteral("1x");
    EXPECT_THROW(buildStrText(QStringLiteral("TLVR"), QStringLiteral("KA100X"), {}, {}, {}, p.rows, fields, masters),
                 QmtConversionError);
}

// A number field holds the widest text of its column, sign and point included,
// the same through the dictionary (generirajDBF) and through either editor.
TEST(Editors, NumberFieldsHoldTheWidestTextOfTheirColumn)
{
    // The width is the precision, plus one for the sign, plus one for the point if there are
    // decimals: 10 and 2 give 10 + 1 + 1 = 12, while 10 and 0 give 11.
    struct Case {
        int precision, scale, width;
        const char *widest;
    } cases[] = {
        {3, 0, 4, "-999"},
        {10, 0, 11, "-9999999999"},
        {5, 2, 7, "-999.99"},
        {10, 2, 12, "-99999999.99"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.widest);
        // Checks the table of cases itself: the sample text must be as long as the width claimed
        // for it.
        EXPECT_EQ(int(strlen(k.widest)), k.width);
        // Here prirediTip gets the bare precision, as from the dictionary. The editors' proposal
        // has already counted the point, so on their way only the sign may still be added; adding
        // both again would give 13 for 10 and 2.
        QString t = QStringLiteral("NUMBER");
        int len = k.precision, dec = k.scale;
        prirediTip(t, len, dec);
        EXPECT_EQ(len, k.width);
        // The number column stands last so that fields.last() below is its field in both editors.
        const QVector<DictColumn> cols{{"CODE_100", "VARCHAR2", 10, -1, -1, "N"}, {"N_100", "NUMBER", 22, k.precision, k.scale, "Y"}};
        for (EditorKind kind : {EditorKind::General, EditorKind::MasterDetail}) {
            EditorProposal p = proposeStructure(QStringLiteral("KA100X"), cols, kind, false);
            QVector<tipDBFStruktura> fields;
            QStringList masters;
            if (kind == EditorKind::General)
                buildStrText(QStringLiteral("TLVR"), QStringLiteral("KA100X"), {}, {}, {}, p.rows, fields, masters);
            else
                buildMstText(QStringLiteral("TLVR"), QStringLiteral("KA100X"), p.rows, fields);
            ASSERT_FALSE(fields.isEmpty());
            EXPECT_EQ(fields.last().dolzina, k.width);
        }
    }
}

TEST_F(Structure, GenerirajDbfFollowsTheDictionary)
{
    ASSERT_TRUE(generirajDBF(c, QStringLiteral("TLVR"), QStringLiteral("KA100X")));
    TXBase t;
    t.SetFilename((st.currSaveDir + QStringLiteral("KA100X.DBF")).toStdString());
    t.Open();
    ASSERT_TRUE(t.Active());
    // POPRAVI and the five columns of the table. Fields are numbered from 1, so column n of the
    // table is field n + 1.
    ASSERT_EQ(t.FieldCount(), 6);
    EXPECT_EQ(t.GetFieldName(1), "POPRAVI");
    EXPECT_EQ(t.GetFieldName(2), "SIFRA100");
    EXPECT_EQ(t.GetFieldSize(2), 11);
    EXPECT_EQ(t.GetFieldSize(5), 12);  // NUMBER(10,2)
    EXPECT_EQ(t.GetFieldSize(6), 19);  // DATE
    // A save folder named the Windows way: the message names the file one way, and why it failed.
    EXPECT_FALSE(createDbfFromStructure(c, path(QStringLiteral("nodir")) + QStringLiteral("\\X"), {{"A", "C", 1, 0}}));
    // The folder nodir was never made, hence ENOENT. The path went in with a backslash and no
    // extension, and the message shows it with a slash and .DBF.
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Neuspešno kreiranje tabele:") + path(QStringLiteral("nodir/X.DBF")) +
                                      QStringLiteral("\r\n") + QString::fromLocal8Bit(std::strerror(ENOENT)));
}

} // namespace
