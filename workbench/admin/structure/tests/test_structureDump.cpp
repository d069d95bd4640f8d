// Structure files: the comparison walk and its rules, the limit of 500
// differences and the difference file.
#include "admin/structure/structureDump.h"
#include "server/tests/demoFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk::admin;

namespace {

// A structure file from its lines, with the given line end.
QString sfg(const QStringList &lines, const QString &end = QStringLiteral("\r\n"))
{
    // The last line gets a line end too. The body lengths expected in the procedure case count on
    // it.
    return lines.join(end) + end;
}

const QStringList kReference = {
    QStringLiteral("###TABLE#KA000HED#"),
    QStringLiteral("SIFRA000 VARCHAR2(10) NOT NULL"),
    QStringLiteral("NAZIV000 VARCHAR2(40)"),
    QStringLiteral("DOL__000 NUMBER(3)"),
    QStringLiteral("#CON"),
    QStringLiteral("PK_KA000HED P (SIFRA000) UNIQUE"),
    QStringLiteral("SYS_C0012 C (SIFRA000) SIFRA000 IS NOT NULL"),
    QStringLiteral("#IND"),
    QStringLiteral("KA000HED_I1 (NAZIV000) NONUNIQUE"),
    QStringLiteral("###PROCEDURE#P_ONE#"),
    QStringLiteral("procedure P_ONE is"),
    QStringLiteral("begin"),
    QStringLiteral("  null;"),
    QStringLiteral("end;"),
    QStringLiteral("###INDEX#KA000HED_I1#"),
    QStringLiteral("KA000HED NONUNIQUE"),
    QStringLiteral("###END##"),
};

// The list is taken by value, so kReference stays as it is. A line must match as a whole; if
// nothing matches, the list comes back unchanged and a case that expects no difference would pass
// without testing anything, so copy the line exactly.
QStringList replaced(QStringList lines, const QString &from, const QString &to)
{
    for (QString &l : lines)
        if (l == from)
            l = to;
    return lines;
}

QStringList removed(QStringList lines, const QString &line)
{
    lines.removeAll(line);
    return lines;
}

// The differences are joined by LF, while the lines inside one difference text are joined by CR
// LF, so the two levels stay apart in the expected strings. A std::string also prints readably
// when a case fails.
std::string summary(const CompareOutcome &out)
{
    QStringList s;
    for (const auto &d : out.differences)
        s << d.type + QLatin1Char('|') + d.name + QLatin1Char('|') + d.text;
    return s.join(QLatin1Char('\n')).toStdString();
}

} // namespace

// The comparison runs from the reference to the current text: what the reference has must be found
// in the other, and extras in the current text are ignored. Table lines are paired by their first
// word and gathered into one difference per table; the procedure and index blocks are compared as
// whole bodies.
TEST(StructureCompare, GoldenCases)
{
    struct Case {
        const char *why;
        QStringList current;
        QString expected;  // type|name|text per difference, joined by LF
    };
    // In the procedure case the length is that of the body without its header, line ends included:
    // 20 + 7 + 9 + 6 = 42, and "  p_two;" is one character longer than "  null;", which gives 43.
    // The NOVO case puts a CR LF inside one list item, which becomes two lines because sfg joins
    // with CR LF as well. In the prefix case the key's UNIQUE is taken off the reference side for
    // display, while the current line is shown whole.
    const Case cases[] = {
        {"identical files give nothing", kReference, {}},
        {"a column the current table lacks", removed(kReference, QStringLiteral("NAZIV000 VARCHAR2(40)")),
         QStringLiteral("TABLE|KA000HED|NAZIV000  DOES NOT EXISTS")},
        {"a column of another type: reference line --> current line",
         replaced(kReference, QStringLiteral("DOL__000 NUMBER(3)"), QStringLiteral("DOL__000 NUMBER(5)")),
         QStringLiteral("TABLE|KA000HED|DOL__000 NUMBER(3)  -->  DOL__000 NUMBER(5)")},
        {"system-named constraints never count",
         replaced(kReference, QStringLiteral("SYS_C0012 C (SIFRA000) SIFRA000 IS NOT NULL"),
                  QStringLiteral("SYS_C0099 C (SIFRA000) SIFRA000 IS NOT NULL")),
         {}},
        {"a key compared without its UNIQUE",
         replaced(kReference, QStringLiteral("PK_KA000HED P (SIFRA000) UNIQUE"), QStringLiteral("PK_KA000HED P (SIFRA000)")),
         {}},
        {"constraint and index lines carry their part's prefix",
         replaced(replaced(kReference, QStringLiteral("PK_KA000HED P (SIFRA000) UNIQUE"),
                           QStringLiteral("PK_KA000HED P (NAZIV000) UNIQUE")),
                  QStringLiteral("KA000HED_I1 (NAZIV000) NONUNIQUE"), QStringLiteral("KA000HED_I2 (NAZIV000) NONUNIQUE")),
         QStringLiteral("TABLE|KA000HED|CNS:PK_KA000HED P (SIFRA000)  -->  PK_KA000HED P (NAZIV000) UNIQUE\r\n"
                        "IDX:KA000HED_I1  DOES NOT EXISTS")},
        {"lines only in the current table are not reported",
         QStringList(kReference).replaceInStrings(QStringLiteral("DOL__000 NUMBER(3)"),
                                                  QStringLiteral("DOL__000 NUMBER(3)\r\nNOVO NUMBER")),
         {}},
        {"a procedure whose text differs: NOT EQUAL and both lengths",
         replaced(kReference, QStringLiteral("  null;"), QStringLiteral("  p_two;")),
         QStringLiteral("PROCEDURE|P_ONE|NOT EQUAL 42  43")},
        {"an index block: reference body --> current body",
         replaced(kReference, QStringLiteral("KA000HED NONUNIQUE"), QStringLiteral("KA000HED UNIQUE")),
         QStringLiteral("INDEX|KA000HED_I1|KA000HED NONUNIQUE\r\n  -->  KA000HED UNIQUE\r\n")},
        {"a block missing in the current file",
         QStringList(kReference.mid(0, 9)) << kReference.mid(14),
         QStringLiteral("PROCEDURE|P_ONE|DOES NOT EXISTS")},
        {"the server may add more after the name",
         replaced(kReference, QStringLiteral("###PROCEDURE#P_ONE#"), QStringLiteral("###PROCEDURE#P_ONE#VALID")),
         {}},
        {"a block that differs only by its header's extra text is another block",
         replaced(kReference, QStringLiteral("###PROCEDURE#P_ONE#"), QStringLiteral("###PROCEDURE#P_ONEX#")),
         QStringLiteral("PROCEDURE|P_ONE|DOES NOT EXISTS")},
    };
    const QString reference = sfg(kReference);
    for (const Case &c : cases)
        EXPECT_EQ(summary(compareStructures(reference, sfg(c.current))), c.expected.toStdString()) << c.why;
}

// The two files may come from different systems, so all nine pairs of line ends must give the same
// single difference. The changed line is a table column because its text holds no line end; an
// index difference quotes the body and would vary with the pair.
TEST(StructureCompare, EachTextIsWalkedWithItsOwnLineEnd)
{
    const QStringList current = replaced(kReference, QStringLiteral("DOL__000 NUMBER(3)"), QStringLiteral("DOL__000 NUMBER(5)"));
    const QString expected = QStringLiteral("TABLE|KA000HED|DOL__000 NUMBER(3)  -->  DOL__000 NUMBER(5)");
    for (const char *end : {"\r", "\n", "\r\n"})
        for (const char *otherEnd : {"\r", "\n", "\r\n"}) {
            const QString ref = sfg(kReference, QLatin1String(end)), cur = sfg(current, QLatin1String(otherEnd));
            // Expecting just the table difference also proves that the untouched procedure and
            // index bodies count as equal when their line ends differ. The message prints the
            // lengths of both ends, as the characters themselves would not show.
            EXPECT_EQ(summary(compareStructures(ref, cur)), expected.toStdString()) << int(strlen(end)) << int(strlen(otherEnd));
        }
    EXPECT_EQ(lineEndOf(QStringLiteral("a\rb\r")), QStringLiteral("\r"));
    // CR LF has to be recognised before a lone CR, or each following line would begin with a stray
    // LF.
    EXPECT_EQ(lineEndOf(QStringLiteral("a\r\nb")), QStringLiteral("\r\n"));
    EXPECT_EQ(lineEndOf(QStringLiteral("a\nb")), QStringLiteral("\n"));
}

// After the prepended empty line, position 3 lies just behind the SIFRA000 column, so KOLONA
// becomes a table line without a blank. The name is cut at the first blank; with none there it is
// empty, and the text begins with one blank instead of a name. The empty line before the first
// header gives no difference.
TEST(StructureCompare, TextBeforeTheFirstBlockAndALineWithoutBlank)
{
    QStringList ref = kReference;
    ref.prepend(QString());
    ref.insert(3, QStringLiteral("KOLONA"));
    EXPECT_EQ(summary(compareStructures(sfg(ref), sfg(kReference))), "TABLE|KA000HED| DOES NOT EXISTS");
}

// The current text has no blocks, so each of the 501 sequences S0 to S500 is one difference. The
// walk stops with 500 stored, the last being S499, and sets the flag.
TEST(StructureCompare, StopsAtTheFiveHundredthDifference)
{
    QStringList ref;
    for (int i = 0; i < 501; ++i)
        ref << QStringLiteral("###SEQUENCE#S%1#").arg(i) << QStringLiteral("INCREMENT BY 1");
    ref << QStringLiteral("###END##");
    const auto out = compareStructures(sfg(ref), sfg({QStringLiteral("###END##")}));
    // This must end the test on failure, because back() is called on the vector below.
    ASSERT_EQ(out.differences.size(), size_t(kMaxDifferences));
    EXPECT_TRUE(out.tooMany);
    EXPECT_EQ(out.differences.back().name, QStringLiteral("S499"));

    // The list has 1003 lines. Removing two from position 1000 takes out the header and body of
    // S500 and keeps the end mark. With exactly 500 differences the list is just as full, but the
    // flag stays off, so the flag and not the size tells whether something was left out.
    ref.remove(ref.size() - 3, 2);  // exactly 500
    const auto fits = compareStructures(sfg(ref), sfg({QStringLiteral("###END##")}));
    EXPECT_EQ(fits.differences.size(), size_t(kMaxDifferences));
    EXPECT_FALSE(fits.tooMany);
}

TEST(StructureCompare, EndMarkStopsTheWalk)
{
    // The extra table exists in the reference alone, so reading past the end mark would report it
    // as missing.
    QStringList ref = kReference;
    ref << QStringLiteral("###TABLE#AFTER_END#") << QStringLiteral("X NUMBER");
    EXPECT_TRUE(compareStructures(sfg(ref), sfg(kReference)).differences.empty());
}

TEST(StructureCompare, GridShowsTheFirstLine)
{
    // The dots are added just when more text follows the first line end, and a lone CR counts as
    // one.
    EXPECT_EQ(firstLineOf(QStringLiteral("A  DOES NOT EXISTS")), QStringLiteral("A  DOES NOT EXISTS"));
    EXPECT_EQ(firstLineOf(QStringLiteral("A\r\nB")), QStringLiteral("A ....."));
    EXPECT_EQ(firstLineOf(QStringLiteral("A\rB")), QStringLiteral("A ....."));
}

TEST(StructureCompare, HeaderGivesTypeAndName)
{
    QString type, name;
    headerTypeName(QStringLiteral("###PACKAGE BODY#PCK#VALID"), type, name);
    EXPECT_EQ(type, QStringLiteral("PACKAGE BODY"));
    EXPECT_EQ(name, QStringLiteral("PCK"));
    // The same variables are passed again on purpose: a header without a second # must clear the
    // name, or PCK from the call before would remain.
    headerTypeName(QStringLiteral("###TABLE"), type, name);
    EXPECT_EQ(type, QStringLiteral("TABLE"));
    EXPECT_EQ(name, QString());
}

// The heading lines come first, unchanged. Each difference then gives a line with type and name,
// ending in two blanks, and its text is split at the line ends and indented by six blanks.
TEST(DifferenceFile, HeaderThenEachDifferenceWithItsLinesIndented)
{
    const std::vector<StructureDifference> diffs = {
        {QStringLiteral("TABLE"), QStringLiteral("KA000HED"), QStringLiteral("A  DOES NOT EXISTS\r\nCNS:B  DOES NOT EXISTS")},
        {QStringLiteral("PROCEDURE"), QStringLiteral("P_ONE"), QStringLiteral("NOT EQUAL 42  43")},
    };
    EXPECT_EQ(differenceFileLines({QStringLiteral("ZAVOD"), QStringLiteral("Ulica 1")}, diffs),
              QStringList({QStringLiteral("ZAVOD"), QStringLiteral("Ulica 1"), QStringLiteral("TABLE KA000HED  "),
                           QStringLiteral("      A  DOES NOT EXISTS"), QStringLiteral("      CNS:B  DOES NOT EXISTS"),
                           QStringLiteral("PROCEDURE P_ONE  "), QStringLiteral("      NOT EQUAL 42  43")}));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("razlike.dfr"));
    writeTextLines(path, {QStringLiteral("Čas"), QStringLiteral("B")});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so CR LF is seen as written. Č must be the single byte
    // C8, as in Windows-1250, not two bytes of UTF-8. The literal is split after \xC8 because the
    // letter a that follows is a hex digit and would be read into the escape.
    EXPECT_EQ(f.readAll(), QByteArray("\xC8" "as\r\nB\r\n"));
    // Reading decodes the same byte back and keeps the line ends, which the comparison needs to
    // find out how to split the text.
    EXPECT_EQ(readStructureFile(path), QStringLiteral("Čas\r\nB\r\n"));
    // A missing folder is not created, and neither writing nor reading fails quietly: both throw,
    // so the caller must catch.
    EXPECT_THROW(writeTextLines(dir.filePath(QStringLiteral("no/such/folder.dfr")), {}), std::runtime_error);
    EXPECT_THROW(readStructureFile(dir.filePath(QStringLiteral("missing.sfg"))), std::runtime_error);
}

namespace {
// The empty class gives these tests their own suite name; logon and value are inherited.
class DumpOnDemo : public vesk::servertest::DemoDatabase {};
}

// The source has a line consisting of the word NULL alone. The dump must carry on to the lines ";"
// and "end;" after it, and the word comes out with a blank behind it. The stored source begins at
// "procedure", so the create words are missing from the result.
TEST_F(DumpOnDemo, ASourceLineNullDoesNotEndTheDump)
{
    auto s = logon();
    value(*s, QStringLiteral("create or replace procedure P_NUL is\nbegin\nNULL\n;\nend;"));
    const QStringList lines = dumpStructure(*s, QStringLiteral("TLVR"), QStringLiteral("P_NUL"), QStringLiteral("PROCEDURE"));
    EXPECT_EQ(lines, QStringList({"###PROCEDURE#P_NUL#", "procedure P_NUL is", "begin", "NULL ", ";", "end;", "###END##"}));
}
