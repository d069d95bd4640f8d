// Rules of the worksheet on tables of cases.
#include "devtools/worksheet/worksheetText.h"

#include <gtest/gtest.h>

using namespace vesk::devtools;

namespace {

// Checks the worksheet's rules for text, timing, statement history and macro keys on literal
// input, without a session or database. Statement text is cut before use and server positions are
// mapped back by the same counts; errors, plans and elapsed times are formatted for display.
// Statements live in a ring of 100 positions, and stored history is loaded so that the newest
// lands at position 100, where the first step back looks. Each test builds its own objects, so
// their order does not matter.
struct PrepCase {
    const char *in;
    const char *text;
    int lines, blanks;
};

TEST(Prepare, CutsBlanksEmptyLinesAndCommentLinesInFront)
{
    // The counts are lines cut in front, then blanks cut from the first line kept. In the third
    // case the empty line and the note make 2 lines and the indent of select makes 3 blanks; the
    // two blanks on the empty line are not counted.
    const PrepCase cases[] = {
        {"select 1 from dual", "select 1 from dual", 0, 0},
        {"  \r\n-- note\r\nselect * from t", "select * from t", 2, 0},
        {"  \n-- note\n   select * from t", "select * from t", 2, 3},
        {"-- a\r\n-- b", "", 0, 0},                          // only comments: nothing to run
        {"-- a\n--b\n", "", 2, 0},
        {"\tselect 1 from dual", "\tselect 1 from dual", 0, 0},  // tabs stay
        {"select 1 from dual;  \n", "select 1 from dual;  \n", 0, 0},  // nothing cut at the end
        {"select 1 -- x\nfrom dual", "select 1 -- x\nfrom dual", 0, 0},
        {"   ", "", 0, 3},
    };
    for (const PrepCase &c : cases) {
        const PreparedText p = pripraviTekst(QString::fromUtf8(c.in));
        EXPECT_EQ(p.text, QString::fromUtf8(c.text)) << c.in;
        // With no text left there is no position to map back, so the counts listed for those cases
        // are not compared.
        if (!p.text.isEmpty()) {
            EXPECT_EQ(p.linesRemoved, c.lines) << c.in;
            EXPECT_EQ(p.blanksRemoved, c.blanks) << c.in;
        }
    }
}

TEST(Prepare, ServerPositionMapsBackToTheEditorLine)
{
    const PreparedText p = pripraviTekst(QStringLiteral("\n-- c\n  select x\nfrom t"));
    // Line 1 of the prepared text is editor line 3, two blanks further right.
    EXPECT_EQ(editorErrorPosition(p, 1, 8), std::make_pair(3, 10));
    EXPECT_EQ(editorErrorPosition(p, 2, 6), std::make_pair(4, 6));
    EXPECT_EQ(editorErrorPosition(p, 0, 0), std::make_pair(0, 0));
}

TEST(Describe, TakesTheObjectAfterTheKeyword)
{
    // An empty owner stands for a name given without a schema. Names are expected in upper case,
    // whatever the case typed.
    struct Case {
        const char *in, *owner, *table;
    } const cases[] = {
        {"DESC EMP", "", "EMP"},
        {"desc emp;", "", "EMP"},
        {"DESCRIBE Emp", "", "EMP"},
        {"describe scott.emp;\nselect", "SCOTT", "EMP"},
        {"DESC  tlvr.t_user", "TLVR", "T_USER"},
        {"DESC\nemp", "", "EMP"},                 // the name on the next line
        {"desc\r\n  tlvr.emp\r\n", "TLVR", "EMP"},
    };
    for (const Case &c : cases) {
        const auto d = describeQuery(QString::fromUtf8(c.in));
        ASSERT_TRUE(d) << c.in;
        EXPECT_EQ(d->owner, QString::fromUtf8(c.owner)) << c.in;
        EXPECT_EQ(d->table, QString::fromUtf8(c.table)) << c.in;
        EXPECT_TRUE(d->sql.contains(QLatin1String(" from all_tab_columns ")));
        EXPECT_TRUE(d->sql.endsWith(QLatin1String("order by column_id")));
        // Exactly one of the two owner conditions may appear: a named owner is bound as :owner, a
        // missing one falls back to the session's user.
        EXPECT_EQ(d->sql.contains(QLatin1String("owner=:owner")), *c.owner != 0) << c.in;
        EXPECT_EQ(d->sql.contains(QLatin1String("owner=user")), *c.owner == 0) << c.in;
    }
    EXPECT_FALSE(describeQuery(QStringLiteral("select * from emp")));
    // A shortened keyword is not accepted, so the text yields no query.
    EXPECT_FALSE(describeQuery(QStringLiteral("DES emp")));
}

TEST(Classify, FirstSixCharacters)
{
    // DESC counts as a query without being a select. Text starting with WITH, a parenthesis or
    // BEGIN sets no flag, even where it would return rows.
    struct Case {
        const char *in;
        bool query, select, update, del, insert;
    } const cases[] = {
        {"select 1 from dual", true, true, false, false, false},
        {"SELECT\n1 from dual", true, true, false, false, false},
        {"desc t", true, false, false, false, false},
        {"update t set a=1", false, false, true, false, false},
        {"Delete from t", false, false, false, true, false},
        {"insert into t values(1)", false, false, false, false, true},
        {"begin null; end;", false, false, false, false, false},
        {"with x as (select 1 from dual) select * from x", false, false, false, false, false},
        {"(select 1 from dual)", false, false, false, false, false},
    };
    for (const Case &c : cases) {
        const Classification k = classify(QString::fromUtf8(c.in));
        EXPECT_EQ(k.query(), c.query) << c.in;
        EXPECT_EQ(k.lSelect, c.select) << c.in;
        EXPECT_EQ(k.lUpdate, c.update) << c.in;
        EXPECT_EQ(k.lDelete, c.del) << c.in;
        EXPECT_EQ(k.lInsert, c.insert) << c.in;
    }
}

TEST(ErrorPane, MarkerUnderTheFailingToken)
{
    // Positions count from 1, so the marker starts with pos - 1 blanks: position 7 gives six
    // blanks, then one star for each of the six characters of colona. A blank, comma or operator
    // ends the token.
    struct Case {
        const char *line;
        int pos;
        const char *marker;
    } const cases[] = {
        {"where colona = 1", 7, "      ******"},
        {"where colona,x", 7, "      ******"},
        {"select a+b", 8, "       *"},
        {"x abcdefghijklmnopqrstuvwxy", 3, "  *******************"},  // 25 characters: 19
        {"abc", 9, "        "},                                        // behind the end: blanks only
        {"f(x)", 2, " "},                                              // a separator at the position
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorMarker(QString::fromUtf8(c.line), c.pos), QString::fromUtf8(c.marker)) << c.line;
}

TEST(ErrorPane, EditorLinesMarkerAndMessage)
{
    const QStringList editor = {"select a", "where colona = 1", "order by 1"};
    EXPECT_EQ(errorPane(editor, 2, 7, "ORA-00904: \"COLONA\": invalid identifier\n"),
              QStringList({"select a", "where colona = 1", "      ******", "order by 1", "",
                           "ORA-00904: \"COLONA\": invalid identifier", ""}));
    // Without a position only the message; without a final line feed the rest follows an empty line.
    EXPECT_EQ(errorPane(editor, 0, 0, "ORA-01013: user requested cancel"),
              QStringList({"", "ORA-01013: user requested cancel"}));
    EXPECT_EQ(errorPane(editor, 0, 0, "ORA-06550: line 1\nPLS-00201: x"),
              QStringList({"ORA-06550: line 1", "", "PLS-00201: x"}));
}

TEST(CompileErrors, QueryFollowsTheVersion)
{
    // As text "19" sorts before "7", so comparing the versions as plain strings would give version
    // 19 the old column names.
    const QStringList v19 = compileErrorQuery(QStringLiteral("19"));
    EXPECT_EQ(v19.first(), "select  o.name object, e.line line,e.position# position,e.text text");
    EXPECT_EQ(v19[3], " and  o.type# in (4,7,8,9,11,12)");
    EXPECT_EQ(compileErrorQuery(QStringLiteral("8")), v19);
    const QStringList v7 = compileErrorQuery(QStringLiteral("7"));
    EXPECT_EQ(v7.first(), "select  o.name object, e.line line,e.position position,e.text text");
    EXPECT_EQ(v7[3], " and  o.type in (4,7,8,9,11,12)");
    EXPECT_EQ(v7.last(), " order by o.name,line");
}

TEST(ElapsedTime, Format)
{
    // Hours and minutes appear only once reached: 61050 ms is 1 min 1 s 50 ms. Without
    // milliseconds the rest is dropped, not rounded, so 3723004 ms ends in 03.
    struct Case {
        qint64 ms;
        bool withMs;
        const char *text;
    } const cases[] = {
        {5, true, "00:005"},         {38, true, "00:038"},      // milliseconds never read as seconds
        {500, true, "00:500"},       {1234, true, "01:234"},      {1234, false, "01"},
        {61050, true, "01:01:050"},  {3723004, false, "01:02:03"}, {36000000 + 60000, true, "10:01:00:000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(casIzvajanja(c.ms, c.withMs), QString::fromUtf8(c.text)) << c.ms;
}

TEST(Explain, EveryEditorLineAfterOneBlank)
{
    // The semicolon is passed on unchanged; nothing is trimmed from the editor lines.
    EXPECT_EQ(explainStatement({"select *", "from t;"}),
              "EXPLAIN PLAN INTO VESK_UTIL.VESK_PLAN_TABLE FOR \n select *\n from t;");
}

TEST(Explain, PlanIndentedByLevelWithTheRootCost)
{
    // Each row starts with its id and its parent's id, in no useful order. The walk begins at the
    // row without a parent and visits children below it: 0, 1, 2, 3. Indent is six blanks per
    // level, starting with six at the root, and only the root shows its cost.
    const std::vector<PlanRow> rows = {
        {2, 1, "INDEX", "UNIQUE SCAN", "T_PK", "1"},
        {0, std::nullopt, "SELECT STATEMENT", "", "", "3"},
        {1, 0, "TABLE ACCESS", "BY INDEX ROWID", "T", "1"},
        {3, 0, "SORT", "ORDER BY", "", "2"},
        {4, 4, "LOOP", "", "", "1"},  // its own parent: never reached
    };
    EXPECT_EQ(planText(rows), QStringList({"      SELECT STATEMENT  Cost=3  ",
                                           "            TABLE ACCESS BY INDEX ROWID T",
                                           "                  INDEX UNIQUE SCAN T_PK",
                                           "            SORT ORDER BY "}));
}

TEST(Ring, StoresOnceAndWraps)
{
    TSQLRing r;
    r.store("a");
    EXPECT_EQ(r.iSQLUkazi, 1);
    EXPECT_EQ(r.at(1), "a");
    r.store("a");  // same text twice in a row: stored once
    EXPECT_EQ(r.iSQLUkazi, 1);
    // Together with "a" at position 1 this fills all 100 positions, so the next store wraps and
    // overwrites "a".
    for (int i = 2; i <= 100; ++i)
        r.store(QString::number(i));
    EXPECT_EQ(r.iSQLUkazi, 100);
    r.store("next");
    EXPECT_EQ(r.iSQLUkazi, 1);
    EXPECT_EQ(r.at(1), "next");
    // Storing also moves the browsing position to the new entry, so the next step back starts from
    // there.
    EXPECT_EQ(r.iSkokSQLUkazi, 1);
}

TEST(Ring, BrowsingWrapsAndSkipsEmptyEntries)
{
    TSQLRing r;
    r.store("one");
    r.store("two");
    EXPECT_EQ(r.back(), "one");
    EXPECT_EQ(r.back(), std::nullopt);  // position 100 is empty
    // A step onto an empty entry returns nothing and leaves the browsing position where it was, so
    // next still finds "two".
    EXPECT_EQ(r.iSkokSQLUkazi, 1);
    EXPECT_EQ(r.next(), "two");
    EXPECT_EQ(r.next(), std::nullopt);

    TSQLRing full;
    for (int i = 1; i <= 100; ++i)
        full.set(i, QString::number(i));
    // Placed by hand, because the entries were written with set and not with store.
    full.iSkokSQLUkazi = 1;
    EXPECT_EQ(full.back(), "100");  // Back from 1 shows 100
    EXPECT_EQ(full.next(), "1");    // Next from 100 shows 1
}

TEST(Ring, FirstBackAfterLoadingShowsTheNewest)
{
    TSQLRing r;
    r.set(99, "older");
    r.set(100, "newest");
    // A ring with nothing stored yet steps back to position 100 first, which is why loading puts
    // the newest statement there.
    EXPECT_EQ(r.back(), "newest");
    EXPECT_EQ(r.back(), "older");
}

TEST(History, SlotZeroAndNextSlot)
{
    EXPECT_EQ(historyLast(""), 0);
    EXPECT_EQ(historyLast("30"), 30);
    EXPECT_EQ(historyLast("100"), 100);
    // Trailing blanks are tolerated, while text that is no number or lies beyond slot 100 gives no
    // value, which differs from the 0 for empty text.
    EXPECT_EQ(historyLast("7  "), 7);
    EXPECT_EQ(historyLast("abc"), std::nullopt);
    EXPECT_EQ(historyLast("999"), std::nullopt);
    EXPECT_EQ(historyNextSlot(0), 1);
    EXPECT_EQ(historyNextSlot(99), 100);
    // Statement slots run from 1 to 100, so the step after 100 skips slot 0.
    EXPECT_EQ(historyNextSlot(100), 1);
}

// Builds 101 rows: slot 0 with empty text, then slots 1 to 100, of which the first "filled" hold a
// statement.
std::vector<std::pair<int, QString>> histRows(int filled)
{
    std::vector<std::pair<int, QString>> rows{{0, QString()}};
    for (int s = 1; s <= 100; ++s)
        rows.emplace_back(s, s <= filled ? QStringLiteral("stmt %1").arg(s) : QString());
    return rows;
}

TEST(History, LoadPutsTheNewestAtPosition100)
{
    const auto pos = historyRingPositions(histRows(100), 30);
    // Returns the ring position given to a slot, or -1 if the slot was not loaded.
    auto find = [&](int slot) {
        for (auto [s, p] : pos)
            if (s == slot)
                return p;
        return -1;
    };
    EXPECT_EQ(find(30), 100);
    // Slot 31 follows the last written one, so in a full history it is the oldest and comes first.
    // Slot 1 is 29 slots older than slot 30: 100 - 29 = 71.
    EXPECT_EQ(find(31), 1);
    EXPECT_EQ(find(1), 71);
    // Slot 0 is in the rows but gets no ring position.
    EXPECT_EQ(pos.size(), 100u);

    // Not wrapped yet: the first empty slot after the last one ends the load.
    const auto part = historyRingPositions(histRows(3), 3);
    EXPECT_EQ(part.size(), 3u);
    EXPECT_EQ(part.back(), std::make_pair(3, 100));
}

TEST(History, RepairValueIsTheSlotBeforeTheFirstEmptyOne)
{
    EXPECT_EQ(historyRepairValue(histRows(7)), 7);
    // The empty text of slot 0 must not count as the first empty slot, or the result would fall
    // below 0.
    EXPECT_EQ(historyRepairValue(histRows(0)), 0);
    EXPECT_EQ(historyRepairValue(histRows(100)), 100);  // no empty slot: ends all the same
}

TEST(History, DeleteMovesLaterStatementsDown)
{
    const HistoryDelete d = historyDelete(5, 8);
    // Each pair is target, then source. The order matters: slot 6 is copied to 5 before 7
    // overwrites it.
    EXPECT_EQ(d.moves, (std::vector<std::pair<int, int>>{{5, 6}, {6, 7}, {7, 8}}));
    EXPECT_EQ(d.emptied, 8);
    EXPECT_EQ(d.newLast, 7);

    const HistoryDelete last = historyDelete(8, 8);
    // Deleting the newest statement has nothing to move; its slot is just emptied.
    EXPECT_TRUE(last.moves.empty());
    EXPECT_EQ(last.emptied, 8);

    // A slot after the last written one (wrapped ring): through 100 and 1 to the last.
    const HistoryDelete wrapped = historyDelete(98, 2);
    EXPECT_EQ(wrapped.moves, (std::vector<std::pair<int, int>>{{98, 99}, {99, 100}, {100, 1}, {1, 2}}));
    EXPECT_EQ(wrapped.emptied, 2);
    EXPECT_EQ(wrapped.newLast, 1);

    // The slot before 1 is 100, because slot 0 is no statement slot.
    EXPECT_EQ(historyDelete(1, 1).newLast, 100);
}

TEST(MacroKeys, HoldingTypesTheMacroOnceTappingTypesTheKey)
{
    TMacroKeys m;
    // A key's place in this string selects the macro at the same place in the list: # types the
    // first, ! the second.
    m.keys = "#!";
    m.macros = {"select * from ", "commit;"};
    const double t = 1000.0;
    // Times are in days, so seconds are divided by 86400.
    const double step = 0.5 / 86400;  // half a second
    // Held: first press waits, the repeat after the hold time types the macro, further repeats nothing.
    EXPECT_EQ(m.keyPress('#', t), "");
    // A repeat after only a tenth of a second is below the hold time, so the key goes on waiting.
    EXPECT_EQ(m.keyPress('#', t + 0.1 / 86400), "");
    EXPECT_EQ(m.keyPress('#', t + step), "select * from ");
    EXPECT_EQ(m.keyPress('#', t + 2 * step), "");
    // The macro has used up the key press, so release must not type the character as well.
    EXPECT_EQ(m.keyRelease(false), "");
    // Tapped: the character at release.
    EXPECT_EQ(m.keyPress('#', t), "");
    EXPECT_EQ(m.keyRelease(false), "#");
    // Another character while one waits: the waiting key first.
    EXPECT_EQ(m.keyPress('!', t), "");
    // The waiting character comes out together with the new one, which keeps the typing order.
    EXPECT_EQ(m.keyPress('a', t), "!a");
    EXPECT_EQ(m.keyRelease(false), "");
    // Another macro key while one waits: its first repeat types its macro.
    EXPECT_EQ(m.keyPress('#', t), "");
    EXPECT_EQ(m.keyPress('!', t), "#");
    // The time has not advanced since the press, so the hold time plays no part here.
    EXPECT_EQ(m.keyPress('!', t), "commit;");
    EXPECT_EQ(m.keyRelease(false), "");
    // Released with Ctrl alone held: nothing typed.
    EXPECT_EQ(m.keyPress('#', t), "");
    EXPECT_EQ(m.keyRelease(true), "");
    // The release also drops the waiting key; otherwise a # would appear before the x below.
    EXPECT_FALSE(m.waiting());
    EXPECT_EQ(m.keyPress('x', t), "x");
}

} // namespace
