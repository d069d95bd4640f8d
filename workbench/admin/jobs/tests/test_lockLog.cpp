// The lock log as the page "Action history" reads it.
#include "admin/jobs/lockLog.h"

#include <gtest/gtest.h>

using namespace vesk::jobs;

namespace {
// The pattern wants two-digit day, month and hour; a text that doesn't fit gives an invalid
// QDateTime instead of an error, so test dates have to be written out in full.
QDateTime at(const char *text) { return QDateTime::fromString(QLatin1String(text), QStringLiteral("dd.MM.yyyy HH:mm:ss")); }
// Fills the fields by position: date, message, response. Most cases don't care about the response,
// hence the default.
LockLogRow row(const char *date, const char *mess, const char *resp = "OK") { return {at(date), QLatin1String(mess), QLatin1String(resp)}; }
} // namespace

// The filter is built from the code table, not from the ticks: each ticked code of the requested
// kind is followed by '#', and '*' stands in when none is left. Ticking only Z while asking for
// alarm codes therefore gives '*', not an empty text.
TEST(LockSearch, KindFilterJoinsTickedCodesInTableOrder)
{
    struct Case {
        QStringList ticked;
        bool alarm;
        const char *expected;
        const char *why;
    } cases[] = {
        {{"D", "Z", "O"}, false, "Z#O#D#", "the order of the code table, not of the ticks"},
        {{}, false, "*", "nothing ticked: every code"},
        {{"AI", "AB"}, true, "AI#AB#", "alarm codes"},
        {{"AI", "Z"}, false, "Z#", "codes of the other kind are left out"},
        {{"Z"}, true, "*", "no alarm code ticked"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lockKindFilter(c.ticked, c.alarm), QLatin1String(c.expected)) << c.why;
    // The length includes the closing '#': "Z#" takes 2 characters and "AI#" takes 3.
    EXPECT_EQ(lockCodeLength(false), 2);
    EXPECT_EQ(lockCodeLength(true), 3);
}

TEST(LockSearch, DateConditionAndOrder)
{
    // Without an end time only the lower bound is written, first by day and then to the second,
    // with "14:30" completed to 14:30:00. The text ends in "and ", so another condition has to
    // follow it.
    EXPECT_EQ(lockDateCondition(QStringLiteral("13.12.2026"), QStringLiteral("14:30"), QString()),
              " trunc(lockdate)>=to_date('13.12.2026', 'DD.MM.YYYY') and  lockdate >= to_date('13.12.2026 14:30:00', "
              "'DD.MM.YYYY HH24:MI:SS') and ");
    // Single-digit days, months and hours are padded before they reach the SQL. An end time adds
    // an upper bound on the same date, once as day + 1 and once to the second.
    EXPECT_EQ(lockDateCondition(QStringLiteral("3.2.2026"), QStringLiteral("8:05"), QStringLiteral("16:00:15")),
              " trunc(lockdate)>=to_date('03.02.2026', 'DD.MM.YYYY') and  lockdate >= to_date('03.02.2026 08:05:00', "
              "'DD.MM.YYYY HH24:MI:SS') and  trunc(lockdate) <= to_date('03.02.2026', 'DD.MM.YYYY') + 1 and "
              "lockdate <= to_date('03.02.2026 16:00:15', 'DD.MM.YYYY HH24:MI:SS') and ");
    // An empty field has its own fixed message, while a filled but impossible one is quoted back
    // in the message.
    struct Bad {
        const char *date, *from, *message;
    } bad[] = {
        {"", "14:00", "Datum ne sme biti prazen!"},
        {"13.12.2026", "", "Ura od ne sme biti prazna!"},
        {"32.12.2026", "14:00", "'32.12.2026' is not a valid date"},
        {"13.12.2026", "25:00", "'25:00' is not a valid time"},
    };
    // ADD_FAILURE is reached only when the call returns normally, so a missing exception fails the
    // case instead of passing unnoticed.
    for (const Bad &b : bad) {
        try {
            lockDateCondition(QLatin1String(b.date), QLatin1String(b.from), QString());
            ADD_FAILURE() << b.message;
        } catch (const LockSearchError &e) {
            EXPECT_STREQ(e.what(), b.message);
        }
    }
    // Today is passed in, which keeps the result independent of the clock. The limit falls between
    // 29 days back (14.11.), still sorted, and 30 days back (13.11.), where a neutral condition
    // replaces the order clause.
    const QDate today(2026, 12, 13);
    EXPECT_EQ(lockOrderClause(today, today), " order by LockDate desc, lockmess");
    EXPECT_EQ(lockOrderClause(QDate(2026, 11, 14), today), " order by LockDate desc, lockmess");
    EXPECT_EQ(lockOrderClause(QDate(2026, 11, 13), today), " and 1=1") << "a month ago comes unsorted";
    // The two filters join the statement from opposite sides: the connection filter ends in "and"
    // and goes before another condition, the user filter starts with "and" and goes after one. The
    // user name is also put in upper case.
    EXPECT_EQ(lockConnFilter(QStringLiteral("12, 15")), " lockConn in ('12','15') and");
    EXPECT_EQ(lockConnFilter(QString()), "");
    EXPECT_EQ(lockUserFilter(QStringLiteral("jnovak")), " and lockUser in ('JNOVAK')");
    EXPECT_EQ(lockSearchSql({}, {}, {}, {}).size(), 14);
}

// Items are counted by '#', so an empty fourth item still holds its place and TYPE and VALUE stay
// fifth and sixth; a closing '#' is optional. LOCK12 gives connection 12. Connection and user are
// each cut to ten characters, as the third case shows with 14 digits and a 17-letter name.
TEST(LockMessage, ItemsOfAMessage)
{
    struct Case {
        const char *mess, *type, *value, *conn, *user;
    } cases[] = {
        {"Z#LOCK12#JNOVAK#x#TAB#5#", "TAB", "5", "12", "JNOVAK"},
        {"O#LOCK7#MKOVAC##PACIENT#100234", "PACIENT", "100234", "7", "MKOVAC"},
        {"Z#LOCK12345678901234#AVERYLONGUSERNAME#x#T#V#", "T", "V", "1234567890", "AVERYLONGU"},
        {"AI#ALARM3#JNOVAK#x#TAB#9#", "TAB", "9", "M3", "JNOVAK"},
    };
    for (const Case &c : cases) {
        // Both are output parameters, declared anew for each case so that a value left from the
        // previous message can't satisfy a check.
        QString type, value;
        razcleniSporocilo(QLatin1String(c.mess), type, value);
        EXPECT_EQ(type, QLatin1String(c.type)) << c.mess;
        EXPECT_EQ(value, QLatin1String(c.value)) << c.mess;
        EXPECT_EQ(lockMessageConnection(QLatin1String(c.mess)), QLatin1String(c.conn)) << c.mess;
        EXPECT_EQ(lockMessageUser(QLatin1String(c.mess)), QLatin1String(c.user)) << c.mess;
    }
}

TEST(LockReport, OneLinePerRow)
{
    EXPECT_TRUE(lockReportHeader().startsWith("DATE    \t\t\tTYPE\tCONN\tUSER\tKIND\tVALUE\t\t\t\tRESPONSE\n"));
    EXPECT_TRUE(lockReportHeader().endsWith(QString(220, QLatin1Char('-'))));
    // The code is shown as a word, Z as "Lock" and AI as "Notify Interest". Blanks before the tabs
    // belong to the expected text, and a '#' inside the response is not split.
    EXPECT_EQ(lockReportLine(row("13.12.2026 14:30:05", "Z#LOCK12#JNOVAK#x#TAB#5#", "NOK#7")),
              "13.12.2026 14:30:05\t\tLock  \t12 \tJNOVAK \tTAB \t5 \t \t\tNOK#7");
    EXPECT_EQ(lockReportLine(row("13.12.2026 14:30:05", "AI#ALARM3#MKOVAC#x#PAC#9#")),
              "13.12.2026 14:30:05\t\tNotify Interest \t3 \tMKOVAC \tPAC \t9 \t \t\tOK");
}

// Each row is judged against the entries left by the rows before it, so the order of the calls
// decides the result. In the second case LOCK2 takes value 5 from LOCK1: the first entry gets the
// taker and its time, a second entry opens for LOCK2, and LOCK1's later unlock changes neither.
TEST(OpenLocks, WalkedOldestFirst)
{
    struct Case {
        std::vector<LockLogRow> rows;
        QStringList expected;
        const char *why;
    } cases[] = {
        {{row("13.12.2026 10:00:00", "Z#LOCK1#JNOVAK#x#TAB#5#"), row("13.12.2026 10:01:00", "O#LOCK1#JNOVAK#x#TAB#5#")},
         {},
         "a lock and its unlock by the same connection leave nothing"},
        {{row("13.12.2026 10:00:00", "Z#LOCK1#JNOVAK#x#TAB#5#"), row("13.12.2026 10:01:00", "Z#LOCK2#MKOVAC#x#TAB#5#"),
          row("13.12.2026 10:02:00", "O#LOCK1#JNOVAK#x#TAB#5#")},
         {"13.12.2026 10:00:00 \tJNOVAK(1)  \t5  \tMKOVAC(2)  13.12.2026 10:01:00",
          "13.12.2026 10:01:00 \tMKOVAC(2)  \t5  \t()  "},
         "a value taken over: the first entry names its taker and the first connection's unlock no longer clears it"},
        {{row("13.12.2026 10:00:00", "Z#LOCK1#JNOVAK#x#TAB#5#"), row("13.12.2026 10:05:00", "Z#LOCK1#JNOVAK#x#TAB#5#")},
         {"13.12.2026 10:05:00 \tJNOVAK(1)  \t5  \t()  "},
         "a second lock by the same connection reuses its entry"},
        {{row("13.12.2026 10:00:00", "Z#LOCK1#JNOVAK#x#TAB#5#"), row("13.12.2026 10:01:00", "Z#LOCK1#JNOVAK#x#TAB#6#"),
          row("13.12.2026 10:02:00", "D#LOCK1#JNOVAK#x#TAB#5#"), row("13.12.2026 10:03:00", "Z#LOCK3#PZUPAN#x#TAB#7#")},
         {"13.12.2026 10:03:00 \tPZUPAN(3)  \t7  \t()  ", "13.12.2026 10:01:00 \tJNOVAK(1)  \t6  \t()  "},
         "an unlock frees its entry for the next lock"},
        {{row("13.12.2026 10:00:00", "S#LOCK1#JNOVAK#x##"), row("13.12.2026 10:00:01", "AI#ALARM1#JNOVAK#x#TAB#5#")},
         {},
         "other codes are passed over"},
    };
    for (const Case &c : cases) {
        // A tracker keeps its entries between calls, so each case needs a fresh one.
        OpenLockTracker t;
        for (const LockLogRow &r : c.rows)
            t.add(r);
        // Lines come in entry order, not time order: in the fourth case the lock of 10:03 fills
        // the entry freed by D and is listed before the one of 10:01.
        EXPECT_EQ(t.lines(), c.expected) << c.why;
    }
}

TEST(OpenLocks, AtMostTwoThousandEntries)
{
    OpenLockTracker t;
    // Each lock has a different value, because a repeated value from the same connection would
    // reuse its entry and never fill the table.
    for (int i = 0; i < OpenLockTracker::kMaxEntries + 5; ++i)
        t.add({at("13.12.2026 10:00:00"), QStringLiteral("Z#LOCK1#JNOVAK#x#TAB#%1#").arg(i), QStringLiteral("OK")});
    EXPECT_EQ(t.used(), OpenLockTracker::kMaxEntries);
    EXPECT_EQ(t.lines().size(), OpenLockTracker::kMaxEntries);
    // The last line holding 1999 shows that the first 2000 locks are kept and the five after them,
    // 2000 to 2004, are dropped without disturbing the others.
    EXPECT_TRUE(t.lines().last().contains("\t1999  \t"));
}

TEST(LockStatistics, PerMinuteWithSum)
{
    QList<QPair<QString, qlonglong>> counts;
    for (int m = 0; m < 11; ++m)
        counts.append({QStringLiteral("13.12.2026 14:%1").arg(30 + m), m + 1});
    const QStringList lines = lockStatisticsLines(counts);
    // Eleven counts, one empty line after the tenth, and three closing lines: an empty one, the
    // rule and the sum. The assertion stops the test here, since the indexes below would otherwise
    // run past the end of a shorter list.
    ASSERT_EQ(lines.size(), 11 + 1 + 3);
    EXPECT_EQ(lines[0], "13.12.2026 14:30\t\t\t1");
    EXPECT_EQ(lines[10], "") << "an empty line after every tenth";
    EXPECT_EQ(lines[11], "13.12.2026 14:40\t\t\t11");
    EXPECT_EQ(lines[13], QString(42, QLatin1Char('_')));
    // The counts are 1 to 11, which add up to 66.
    EXPECT_EQ(lines[14], "  SKUPAJ : 66");
    // With no counts the three closing lines still appear, with a sum of 0.
    EXPECT_EQ(lockStatisticsLines({}), (QStringList{QString(), QString(42, QLatin1Char('_')), QStringLiteral("  SKUPAJ : 0")}));
}

TEST(LockStatistics, NewestRowTriedOverFourRanges)
{
    // The ranges widen from today, through the last 365 days, to the whole log, so the position in
    // the list matters: the cheap query has to come before the unrestricted one.
    const QStringList sql = lastLockTimeSql();
    ASSERT_EQ(sql.size(), 4);
    EXPECT_TRUE(sql[0].endsWith("where trunc(lockdate)>=trunc(sysdate) "));
    EXPECT_TRUE(sql[2].endsWith("trunc(sysdate)-365"));
    EXPECT_FALSE(sql[3].contains("where")) << "the fourth reads the whole log";
    EXPECT_FALSE(sql[3].contains("first_rows"));
}
