// The halving search for the first unreadable row and the statements of the
// repair and validation windows.
#include "admin/health/tableRepair.h"
#include "admin/health/tableValidation.h"

#include <gtest/gtest.h>

using namespace vesk::health;

namespace {

// Pins a search that halves its way to the first unreadable row, and the SQL text built around its
// result. The search is handed a callback that says whether the first pos rows can be read, so
// damage is simulated with a plain comparison and no database is needed. Its result becomes the
// bound of the block that copies the readable rows; a second block fetches the rest by key. The
// statement tests compare text only and run nothing.
struct SearchCase {
    const char *why;
    int rows, firstBad;   // firstBad = rows + 1: the table reads completely
    std::vector<int> tried;
    int found;
};

TEST(HalvingSearch, FollowsTheStepsOfTheWindow)
{
    // Each step is half the one before, with halves rounded to even: for 100 rows the steps are
    // 50, 25, 12 (from 12.5), 6, 3, 2 (from 1.5) and 1. Success moves up and failure moves down,
    // giving 50, 25, 37, 31, 34, 36, and the last +1 lands on 37 without being tried.
    const SearchCase cases[] = {
        {"100 rows failing from 37: ends on the step +1 from 36", 100, 37, {50, 25, 37, 31, 34, 36}, 37},
        {"1000 readable rows: reported at n-1", 1000, 1001, {500, 750, 875, 937, 968, 984, 992, 996, 998}, 999},
        {"failing from 700: the step 0 after a success gives the next row", 1000, 700,
         {500, 750, 625, 687, 718, 702, 694, 698, 700, 699}, 700},
        {"failing from 501: the step 0 ends the search", 1000, 501, {500, 750, 625, 563, 532, 516, 508, 504, 502, 501}, 501},
        {"failing from row 1: the step 0 after a failure keeps row 1", 1000, 1, {500, 250, 125, 63, 32, 16, 8, 4, 2, 1}, 1},
        {"an empty table still gives a row number of 1", 0, 1, {0}, 1},
        {"one row that cannot be read", 1, 1, {1}, 1},
    };
    for (const auto &c : cases) {
        std::vector<int> tried;
        const int found = findFirstUnreadable(c.rows, [&](int pos) { return pos < c.firstBad; }, &tried);
        EXPECT_EQ(found, c.found) << c.why;
        EXPECT_EQ(tried, c.tried) << c.why;
    }
}

TEST(HalvingSearch, AlwaysEndsAndNeverPassesTheFirstUnreadableRow)
{
    // Every table size up to 600 and every failing row: the copy "rownum<" found
    // never reaches a damaged row, and the search ends within a few dozen counts.
    for (int rows = 0; rows <= 600; ++rows)
        for (int firstBad = 1; firstBad <= rows + 1; ++firstBad) {
            int asked = 0;
            const int found = findFirstUnreadable(rows, [&](int pos) {
                ++asked;
                return pos < firstBad;
            });
            // The loops visit 180,901 pairs, so a broken bound aborts the test at the first pair
            // instead of flooding the log.
            ASSERT_GE(found, 1) << rows << " " << firstBad;
            ASSERT_LE(found, firstBad) << rows << " " << firstBad;
            ASSERT_LE(asked, 40) << rows << " " << firstBad;
        }
}

TEST(RepairStatements, CopyBlocksMoveRowsByTheirOwnKeys)
{
    const QString before = copyBeforeBlock(QStringLiteral("TLVR.KT"), QStringLiteral("TLVR.KT_NEW"), 37);
    EXPECT_TRUE(before.contains(QStringLiteral("select rowid rid from TLVR.KT where rownum<37"))) << before.toStdString();
    EXPECT_TRUE(before.contains(QStringLiteral("INSERT INTO TLVR.KT_NEW select * from TLVR.KT where rowid=r.rid;")));
    EXPECT_TRUE(before.contains(QStringLiteral("DELETE TLVR.KT WHERE rowid=r.rid;")));

    // The key columns are selected with an index hint, and each row has its own exception block:
    // an insert that fails skips its delete, so that row stays in the old table and the loop goes
    // on.
    const QString rest = copyRestBlock(QStringLiteral("TLVR.KT"), QStringLiteral("PK_KT"),
                                       {QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("TLVR.KT_NEW"));
    EXPECT_EQ(rest.split(QLatin1Char('\n')),
              (QStringList{"BEGIN", "   FOR row IN (select /*+INDEX(TLVR.KT,PK_KT)*/ A,B from TLVR.KT ) LOOP ",
                           "     BEGIN",
                           "        INSERT INTO TLVR.KT_NEW select * from TLVR.KT where A=row.A and B=row.B;",
                           "        DELETE TLVR.KT WHERE A=row.A and B=row.B;", "     EXCEPTION",
                           "        WHEN OTHERS THEN NULL;", "     END;", "   END loop;", "END;"}));
}

TEST(RepairStatements, NewTableGoesToTheOwnerOfTheRepairedTable)
{
    EXPECT_EQ(qualifiedNewTable(QStringLiteral("TLVR"), QStringLiteral(" KT_NEW ")), QStringLiteral("TLVR.KT_NEW"));
    EXPECT_EQ(qualifiedNewTable(QStringLiteral("TLVR"), QStringLiteral("ZENTOR.KT_NEW")), QStringLiteral("ZENTOR.KT_NEW"));
}

TEST(RepairStatements, CountsAndAnalysis)
{
    // The count includes row 50 while the copy uses a strict bound, so the row number found is
    // itself the first row left behind.
    EXPECT_EQ(countUpToStatement(QStringLiteral("TLVR.KT"), 50), QStringLiteral("select count(*) from TLVR.KT where rownum<=50"));
    EXPECT_EQ(countThroughIndexStatement(QStringLiteral("TLVR.KT"), QStringLiteral("PK_KT")),
              QStringLiteral("select /*+INDEX(KT,PK_KT)*/ count(*) vseh from TLVR.KT"));
    // The blank at the end stays even without CASCADE, which is why the next statement has two
    // blanks before it.
    EXPECT_EQ(analyzeStatement(QStringLiteral("TLVR"), QStringLiteral("KT"), false),
              QStringLiteral("ANALYZE TABLE TLVR.KT VALIDATE STRUCTURE "));
    EXPECT_EQ(analyzeStatement(QStringLiteral("TLVR"), QStringLiteral("KT"), true),
              QStringLiteral("ANALYZE TABLE TLVR.KT VALIDATE STRUCTURE  CASCADE"));
}

} // namespace
