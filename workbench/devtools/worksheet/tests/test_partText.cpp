// Statement boundaries, stepping and the text blocks of the multi-statement worksheet.
#include "devtools/worksheet/partText.h"

#include <gtest/gtest.h>

using namespace vesk::devtools;

namespace {

const QString kThree = QStringLiteral("select 1 from dual\n/\nselect 2 from dual\n/\nselect 3 from dual\n/\n");

QString statementAt(const QString &text, int caret) { return oznaciStavek(text, caret).text(text).trimmed(); }

} // namespace

TEST(PartText, TheStatementAroundTheCaret)
{
    struct Case {
        const char *text;
        const char *marker; // the caret goes to the first character of this
        const char *statement;
    } cases[] = {
        {"select 1 from dual\n/\nselect 2 from dual\n/\nselect 3 from dual\n/\n", "2 from", "select 2 from dual"},
        {"select 1 from dual\n/\nselect 2 from dual\n/\nselect 3 from dual\n/\n", "1 from", "select 1 from dual"},
        {"select 1 from dual\n/\nselect 2 from dual\n/\nselect 3 from dual\n/\n", "3 from", "select 3 from dual"},
        {"select 1\nfrom dual", "dual", "select 1\nfrom dual"},                          // no separator: one statement
        {"/\nselect 1 from dual", "1 from", "/\nselect 1 from dual"},                    // "/" at the start is no separator
        {"select 1 from dual\n/* note */\nselect 2 from dual", "2 from",                   // a comment line is no separator
         "select 1 from dual\n/* note */\nselect 2 from dual"},
        {"select 1 from dual\n / \nselect 2", "2", "select 1 from dual\n / \nselect 2"},  // "/" not first on its line
        {"begin\n  x := 1 / 2;\nend;\n/\nselect 9 from dual", "x :=", "begin\n  x := 1 / 2;\nend;"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const int caret = int(text.indexOf(QLatin1String(c.marker)));
        ASSERT_GE(caret, 0) << c.marker;
        EXPECT_EQ(statementAt(text, caret), QLatin1String(c.statement)) << c.text;
    }
}

TEST(PartText, StepsGoToTheNextAndThePreviousStatement)
{
    const int inSecond = int(kThree.indexOf(QLatin1String("2 from")));
    const int third = korakNaStavek(kThree, oznaciStavek(kThree, inSecond).end, +1);
    EXPECT_EQ(statementAt(kThree, third), QStringLiteral("select 3 from dual"));
    const int back = korakNaStavek(kThree, oznaciStavek(kThree, third).end, -1);
    EXPECT_EQ(statementAt(kThree, back), QStringLiteral("select 2 from dual"));
    const int first = korakNaStavek(kThree, oznaciStavek(kThree, back).start, -1);
    EXPECT_EQ(statementAt(kThree, qMax(0, first)), QStringLiteral("select 1 from dual"));
}

TEST(PartText, RunAllStartsAtTheCaretAndEndsAtTheText)
{
    auto run = [](const QString &text, int caret) {
        QStringList out;
        for (const StatementSpan &s : vsiStavkiOd(text, caret))
            out << s.text(text).trimmed();
        return out;
    };
    EXPECT_EQ(run(kThree, 0), (QStringList{"select 1 from dual", "select 2 from dual", "select 3 from dual"}));
    EXPECT_EQ(run(kThree, int(kThree.indexOf(QLatin1String("2 from")))),
              (QStringList{"select 2 from dual", "select 3 from dual"}));
    EXPECT_EQ(run(QStringLiteral("select 1 from dual"), 0), QStringList{"select 1 from dual"});
    // A text without a final "/" and with blank statements between.
    EXPECT_EQ(run(QStringLiteral("a\n/\n\n/\nb"), 0), (QStringList{"a", "b"}));
    EXPECT_TRUE(run(QString(), 0).isEmpty());
}

TEST(PartText, FilesWithAnyLineEndSplitAlike)
{
    const QString crlf = QStringLiteral("select 1 from dual\r\n/\r\nselect 2 from dual\r\n/\r\n");
    const QString cr = QStringLiteral("select 1 from dual\r/\rselect 2 from dual\r/\r");
    EXPECT_EQ(vsiStavkiOd(normaliseLineEnds(crlf), 0).size(), 2u);
    EXPECT_EQ(normaliseLineEnds(crlf), normaliseLineEnds(cr));
}

TEST(PartText, SelectionsOfEighteenCharactersOrMoreRunAsTheyAre)
{
    EXPECT_FALSE(selectionIsStatement(QStringLiteral("select 1 from dua")));
    EXPECT_TRUE(selectionIsStatement(QStringLiteral("select 1 from dual")));
    EXPECT_EQ(leftTrimmed(QStringLiteral("\n  select 1 \n")), QStringLiteral("select 1 \n"));
}

TEST(PartText, TextBlocksOfARun)
{
    EXPECT_EQ(errorBlock(QStringLiteral("ORA-00942: table or view does not exist"), QStringLiteral("update x\nset a = 1")),
              (QStringList{"ERROR:", QString(53, '-'), "ORA-00942: table or view does not exist", "", "STATEMENT:",
                           QString(53, '-'), "update x", "set a = 1"}));
    EXPECT_EQ(unattendedFraming(QStringLiteral("select 1 from dual")),
              (QStringList{QString(80, '#'), "select 1 from dual", QString(80, '_')}));
    EXPECT_EQ(rowsAsText({"A", "BB"}, {{"1", "x"}, {"2", ""}}, QStringLiteral(";")),
              (QStringList{"A   BB   ", QString(80, '-'), "1;x", "2;"}));
}
