// The text rules of the PL/SQL editor and the block browser.
#include "devtools/editor/plsqlText.h"

#include <gtest/gtest.h>

using namespace vesk::devtools;

namespace {

// The list index of a line is its editor line counted from 0, which is the numbering the expected
// startLine and lines values below use.
QStringList L(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *l : lines)
        out << QString::fromUtf8(l);
    return out;
}

} // namespace

// Each block keeps two views of itself: text, ready to send, and lines, which gives the editor
// line of every kept line. Both leave out blank lines, so they stay in step and an error in the
// text can be traced back to the editor.
TEST(PlsqlBlocks, SpecAndBodyAreTwoBlocksWithoutBlankLines)
{
    const auto blocks = splitBlocks(L({"create or replace package tlvr.pck_a is",  // 0
                                       "",                                          // 1
                                       "  procedure p;",                            // 2
                                       "end;",                                      // 3
                                       "/",                                         // 4
                                       "create or replace package body tlvr.pck_a is", // 5
                                       "   ",                                       // 6
                                       "  procedure p is begin null; end;",         // 7
                                       "end;",                                      // 8
                                       "/"}));                                      // 9
    ASSERT_EQ(blocks.size(), 3u) << "the text after the last \"/\" is an empty block";
    EXPECT_EQ(blocks[0].text, QStringLiteral("create or replace package tlvr.pck_a is\r\n  procedure p;\r\nend;\r\n"));
    EXPECT_EQ(blocks[0].lines, QVector<int>({0, 2, 3}));
    EXPECT_EQ(blocks[1].startLine, 5);
    EXPECT_EQ(blocks[1].lines, QVector<int>({5, 7, 8}));
    EXPECT_TRUE(blocks[2].empty());
}

TEST(PlsqlBlocks, CommentLineDoesNotEndABlock)
{
    const auto blocks = splitBlocks(L({"begin", "/* note", "*/", "  null;", "end;"}));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].lines.size(), 5);
}

// triggerOffset is the number of kept lines before the first BEGIN. In the first case these are
// "create", "before insert" and "for each row"; the empty line between them is not counted, so the
// result is 3 and not 4.
TEST(PlsqlBlocks, TriggerOffsetCountsLinesBeforeBegin)
{
    struct Case {
        const char *why;
        QStringList lines;
        int offset;
    } cases[] = {
        {"body on the fourth non-blank line",
         L({"create or replace trigger t_bi", "before insert on t", "", "for each row", "begin", "  null;", "end;"}), 3},
        {"lower-case begin counts too", L({"create trigger t1", "after update on t", "begin", "null;", "end;"}), 2},
        {"no trigger, no offset", L({"create procedure p is", "begin", "null;", "end;"}), 0},
        {"the first BEGIN after the trigger line only",
         L({"create trigger t2 before delete on t", "begin", "  begin null; end;", "end;"}), 1},
    };
    for (const Case &c : cases) {
        const auto blocks = splitBlocks(c.lines);
        EXPECT_EQ(blocks[0].triggerOffset, c.offset) << c.why;
    }
}

TEST(PlsqlErrors, ErrorLinesMapToTheEditorLinesOfTheBlock)
{
    const auto blocks = splitBlocks(L({"create or replace package body tlvr.pck_x is",   // 0
                                       "-- header",                                     // 1
                                       "/",                                             // 2
                                       "",                                              // 3
                                       "create or replace trigger tlvr.t_bi",           // 4
                                       "before insert on t",                            // 5
                                       "",                                              // 6
                                       "for each row",                                  // 7
                                       "begin",                                         // 8
                                       "",                                              // 9
                                       "  x := 1;",                                     // 10
                                       "end;"}));                                       // 11
    const PlsqlBlock &trig = blocks[1];
    struct Case {
        const char *why;
        QString object;
        int errorLine, editorLine;
    } cases[] = {
        {"trigger line 1 is its BEGIN", QStringLiteral("T_BI"), 1, 9},
        {"blank lines are skipped", QStringLiteral("T_BI"), 2, 11},
        {"beyond the block stays on its last line", QStringLiteral("T_BI"), 40, 12},
        {"line 0 goes to the first line", QStringLiteral("T_BI"), -3, 5},
        {"PCK objects are not shifted", QStringLiteral("PCK_T"), 2, 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorEditorLine(trig, c.object, c.errorLine), c.editorLine) << c.why;
    EXPECT_EQ(errorEditorLine(blocks[0], QStringLiteral("PCK_X"), 2), 2) << "the first block counts from line 1";
}

// The owner is taken from the name in the header, in capitals and without quotes. A dot alone
// proves nothing: "1.5" and "dbms_output.put_line" also hold one, yet the header may run on to a
// second line, so the search can't simply stop after the first.
TEST(PlsqlOwner, OwnerQualifiesTheUnitsName)
{
    struct Case {
        const char *why;
        QStringList lines;
        const char *owner;
    } cases[] = {
        {"first line", L({"CREATE OR REPLACE PACKAGE BODY TLVR.PCK_X IS"}), "TLVR"},
        {"a header over two lines", L({"create or replace", "procedure zentor.p is"}), "ZENTOR"},
        {"quoted owner", L({"create procedure \"TLVR\".\"P\" is"}), "TLVR"},
        {"none", L({"create procedure p is", "begin"}), ""},
        {"a number on the second line is no owner", L({"create or replace procedure p is", "  v number := 1.5;"}), ""},
        {"a call in the body is no owner", L({"create procedure p is", "begin", "  dbms_output.put_line('x');"}), ""},
        {"empty text", QStringList(), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ownerFromSource(c.lines), QString::fromUtf8(c.owner)) << c.why;
}

// The name comes back without its owner, even with blanks around the dot. Unquoted names are
// raised to capitals, as Oracle stores them, while a quoted name keeps its case. Text that does
// not create a unit, such as an anonymous block or an ALTER, gives an empty name.
TEST(PlsqlOwner, TheBlockNamesTheUnitItCreates)
{
    struct Case {
        const char *text, *object;
    } cases[] = {
        {"create or replace package body tlvr.pck_x is\r\n", "PCK_X"},
        {"CREATE PROCEDURE p_y(a number)", "P_Y"},
        {"create or replace editionable function \"Mixed\" return number", "Mixed"},
        {"  create trigger zentor . t_bi before insert on t", "T_BI"},
        {"create or replace type body t_obj as", "T_OBJ"},
        {"begin null; end;", ""},
        {"alter package pck_x compile body", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compiledObject(QString::fromUtf8(c.text)), QString::fromUtf8(c.object)) << c.text;
}

// A history value is name, folder and date joined by "/". The folder here has slashes of its own,
// so only the first and the last slash can be the separators; splitting at every one would tear
// the folder apart.
TEST(PlsqlHistory, ValuesRoundTripWithNativeFolders)
{
    const Tdatoteke e{QStringLiteral("pck_a.sql"), QStringLiteral("/home/u/vesk/c/sql/"), QStringLiteral("2026.01.02 03:04:05")};
    const Tdatoteke back = historyEntry(historyValue(e));
    EXPECT_EQ(back.name, e.name);
    EXPECT_EQ(back.folder, e.folder);
    EXPECT_EQ(back.date, e.date);
    const Tdatoteke win = historyEntry(QStringLiteral("A.SQL/C:\\SQL\\/2025.12.01 10:00:00"));
    EXPECT_EQ(win.folder, QStringLiteral("C:\\SQL\\"));
    // For display the name loses its extension and is padded with blanks before the folder, and
    // the date is left out.
    EXPECT_EQ(historyItem(win), QStringLiteral("A         C:\\SQL\\"));
    // Year first and zero-padded parts make the text order of these dates the same as their time
    // order.
    EXPECT_EQ(historyDate(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))), QStringLiteral("2026.03.04 05:06:07"));
}

// The loop dates F0 as 2026.01.02 and each later file one day after, so F0 is the oldest entry and
// the last one added, F24, is the newest.
TEST(PlsqlHistory, TheTwentySixthFileReplacesTheOldest)
{
    QVector<Tdatoteke> list;
    for (int i = 0; i < kHistoryMax; ++i)
        touchHistory(list, QStringLiteral("F%1.SQL").arg(i), QStringLiteral("D\\"),
                     QStringLiteral("2026.01.%1 00:00:00").arg(i + 2, 2, 10, QLatin1Char('0')));
    ASSERT_EQ(list.size(), kHistoryMax);
    EXPECT_EQ(list.first().name, QStringLiteral("F24.SQL")) << "newest first";
    touchHistory(list, QStringLiteral("NEW.SQL"), QStringLiteral("D\\"), QStringLiteral("2026.02.01 00:00:00"));
    ASSERT_EQ(list.size(), kHistoryMax);
    EXPECT_EQ(list.first().name, QStringLiteral("NEW.SQL"));
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const Tdatoteke &e) { return e.name == QLatin1String("F0.SQL"); }), 0)
        << "the oldest went";
    // F5 is already in the full list: it moves to the front with its new date and no other entry
    // is pushed out.
    touchHistory(list, QStringLiteral("F5.SQL"), QStringLiteral("D\\"), QStringLiteral("2026.02.02 00:00:00"));
    EXPECT_EQ(list.size(), kHistoryMax) << "a listed file only gets its date";
    EXPECT_EQ(list.first().name, QStringLiteral("F5.SQL"));
}

TEST(PlsqlTwin, FindsTheEndOfTheSelectedBlock)
{
    struct Case {
        const char *why;
        QStringList lines;
        const char *selected;
        int line, index;                 // where the selection ends
        int twinLine, twinIndex, length;  // -1: nothing found
    } cases[] = {
        {"BEGIN skips END IF and END name;",
         L({"begin", "  if x then", "  end if;", "  end p;", "end;"}), "BEGIN", 0, 5, 4, 0, 3},
        {"nested call: the last ) of the line", L({"f(a, g(b, c), d);"}), "(", 0, 2, 0, 15, 1},
        {"ELSE IF opens, ELSIF does not",
         L({"IF a THEN", "  x;", "ELSE IF b THEN", "  y;", "END IF;", "ELSIF c THEN", "END IF;"}), "IF", 0, 2, 6, 0, 6},
        {"LOOP to END LOOP", L({"LOOP", "  LOOP", "  END LOOP;", "END LOOP;"}), "LOOP", 0, 4, 3, 0, 8},
        {"FOR to END LOOP", L({"FOR i IN 1..2 LOOP", "  null;", "END LOOP;"}), "FOR", 0, 3, 2, 0, 8},
        {"CLOSE with the cursor's name", L({"OPEN c;", "CLOSE c;"}), "OPEN", 0, 4, 1, 0, 5},
        {"a lower-case selection finds nothing", L({"begin", "end;"}), "begin", 0, 5, -1, 0, 0},
        {"other words find nothing", L({"WHILE x LOOP", "END LOOP;"}), "WHILE", 0, 5, -1, 0, 0},
        {"the text ends first", L({"BEGIN", "  null;"}), "BEGIN", 0, 5, -1, 0, 0},
    };
    for (const Case &c : cases) {
        const auto twin = findTwin(c.lines, QString::fromUtf8(c.selected), c.line, c.index);
        if (c.twinLine < 0) {
            EXPECT_FALSE(twin.has_value()) << c.why;
            continue;
        }
        // ASSERT and not EXPECT, since the lines below read through the optional; a missing twin
        // therefore ends the whole test and the later cases don't run.
        ASSERT_TRUE(twin.has_value()) << c.why;
        EXPECT_EQ(twin->line, c.twinLine) << c.why;
        EXPECT_EQ(twin->index, c.twinIndex) << c.why;
        EXPECT_EQ(twin->length, c.length) << c.why;
    }
}

// The owner is put before the unit's name, which follows the type word, or BODY if that is
// present, unless the name already has an owner. The two blanks after REPLACE belong to the
// expected result, and blanks inside the line are kept. A line with a single word has no name to
// find, so the owner goes before that word. The trigger line gets neither the prefix nor an owner.
TEST(PlsqlBrowser, FirstLineBecomesCompilable)
{
    struct Case {
        const char *why, *line, *result;
    } cases[] = {
        {"package body", "PACKAGE BODY PCK_X IS", "CREATE OR REPLACE  PACKAGE BODY TLVR.PCK_X IS"},
        {"whole line upper-cased", "procedure p_y(a number)", "CREATE OR REPLACE  PROCEDURE TLVR.P_Y(A NUMBER)"},
        {"blanks after the first word", "function  f return number", "CREATE OR REPLACE  FUNCTION  TLVR.F RETURN NUMBER"},
        {"a single word", "PROCEDURE", "CREATE OR REPLACE  TLVR.PROCEDURE"},
        {"a trigger only changes case", "create or replace trigger t_bi", "CREATE OR REPLACE TRIGGER T_BI"},
        {"a name stored with its owner keeps it", "PACKAGE BODY TLVR.PCK_AUD IS", "CREATE OR REPLACE  PACKAGE BODY TLVR.PCK_AUD IS"},
        {"another owner is kept too", "procedure zentor . p_z is", "CREATE OR REPLACE  PROCEDURE ZENTOR . P_Z IS"},
        {"quoted owner and name", "FUNCTION \"TLVR\".\"F\" RETURN NUMBER", "CREATE OR REPLACE  FUNCTION \"TLVR\".\"F\" RETURN NUMBER"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rewriteFirstLine(QString::fromUtf8(c.line), QStringLiteral("TLVR")), QString::fromUtf8(c.result)) << c.why;
}
