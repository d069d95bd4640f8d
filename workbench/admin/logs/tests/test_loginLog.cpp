// The login log: the server call the filter panel makes, and the grid lines
// in detail and summed per user or workstation.
#include "admin/logs/loginLog.h"

#include <gtest/gtest.h>

using namespace vesk::logs;

namespace {

// Builds a login from the values that the cases vary. The remaining fields are fixed so that sums
// can be worked out by hand: each row brings 4 physical reads and, unless told otherwise, 10 block
// gets.
LoginRow row(const char *user, const char *station, const char *status, const char *from, const char *to,
             const char *time, const char *blockGets = "10")
{
    LoginRow r;
    r.counter = QStringLiteral("1");
    r.iplUser = QString::fromLatin1(user);
    // The lower-case form keeps the two user columns apart, so a line that mixed them up would
    // fail the comparison.
    r.osUser = r.iplUser.toLower();
    r.station = QString::fromLatin1(station);
    r.terminate = QString::fromLatin1(status);
    r.dateFrom = QString::fromLatin1(from);
    r.dateTo = QString::fromLatin1(to);
    r.time = QString::fromLatin1(time);
    r.module = QStringLiteral("Ambulanta");
    r.version = QStringLiteral("7.0.1");
    // The login moment equals the start of the row, which is what the key column is compared with
    // further down.
    r.loginFrom = r.dateFrom;
    r.blockGets = QString::fromLatin1(blockGets);
    r.blockChanges = QStringLiteral("1");
    r.consistentGets = QStringLiteral("2");
    r.consistentChanges = QStringLiteral("3");
    r.physicalReads = QStringLiteral("4");
    r.conn = QStringLiteral("21");
    return r;
}

// The columns a case looks at: Cnt, User, OSuser, Station, DateFrom, DateTO, Stat, Time, Block_gets, Phy_reads.
QStringList brief(const QStringList &l)
{
    // The columns are indexed directly, so a line must have its full set of columns before it
    // comes here. The table test asserts the size first for that reason.
    return {l[lcCnt], l[lcUser], l[lcOsUser], l[lcStation], l[lcDateFrom], l[lcDateTo], l[lcStat], l[lcTime],
            l[lcBlockGets], l[lcPhyReads]};
}

QStringList cells(std::initializer_list<const char *> c)
{
    QStringList out;
    for (const char *s : c)
        out << QString::fromUtf8(s);
    return out;
}

} // namespace

TEST(LoginLog, LinesInDetailAndInSums)
{
    // The third row is a login still open: status "P", no end and zero time. The last two rows
    // share workstation A1 but differ in user, so the two kinds of sum must split them
    // differently.
    const QVector<LoginRow> rows = {
        row("JNOVAK", "A1", "O", "01.03.2025 08:00:00", "01.03.2025 09:00:00", "3600"),
        row("JNOVAK", "A2", "K", "02.03.2025 08:00:00", "02.03.2025 08:30:00", "1800"),
        row("JNOVAK", "A1", "P", "03.03.2025 08:00:00", "", "0"),
        row("JNOVAK", "A1", "X", "04.03.2025 08:00:00", "04.03.2025 08:10:00", "600"),
        row("MKOVAC", "A1", "O", "05.03.2025 08:00:00", "05.03.2025 08:01:00", "60"),
    };
    struct Case {
        const char *why;
        LoginMode mode;
        QVector<QStringList> expected;
    };
    // Per user, JNOVAK gets 3600 + 1800 + 600 = 6000 seconds from three rows. Per workstation, the
    // last line joins 600 of JNOVAK and 60 of MKOVAC to 660. It starts on 04.03., as the open
    // login of 03.03. on the same workstation is passed over. A1 appears twice because A2 lies
    // between, so lines follow the row order and are not gathered by name.
    const Case cases[] = {
        {"detail: a line per row, statistics empty for a login still open", LoginMode::Detail,
         {cells({"1", "JNOVAK", "jnovak", "A1", "01.03.2025 08:00:00", "01.03.2025 09:00:00", "O", "3600", "10", "4"}),
          cells({"1", "JNOVAK", "jnovak", "A2", "02.03.2025 08:00:00", "02.03.2025 08:30:00", "K", "1800", "10", "4"}),
          cells({"1", "JNOVAK", "jnovak", "A1", "03.03.2025 08:00:00", "", "P", "0", "", ""}),
          cells({"1", "JNOVAK", "jnovak", "A1", "04.03.2025 08:00:00", "04.03.2025 08:10:00", "X", "600", "10", "4"}),
          cells({"1", "MKOVAC", "mkovac", "A1", "05.03.2025 08:00:00", "05.03.2025 08:01:00", "O", "60", "10", "4"})}},
        {"per user: three logouts make one line with the first DateFrom, the last DateTO and the sums; "
         "the login still open is not counted",
         LoginMode::PerUser,
         {cells({"3", "JNOVAK", "jnovak", "", "01.03.2025 08:00:00", "04.03.2025 08:10:00", "", "6000", "30", "12"}),
          cells({"1", "MKOVAC", "mkovac", "", "05.03.2025 08:00:00", "05.03.2025 08:01:00", "", "60", "10", "4"})}},
        {"per workstation: a new line whenever the workstation changes", LoginMode::PerStation,
         {cells({"1", "", "", "A1", "01.03.2025 08:00:00", "01.03.2025 09:00:00", "", "3600", "10", "4"}),
          cells({"1", "", "", "A2", "02.03.2025 08:00:00", "02.03.2025 08:30:00", "", "1800", "10", "4"}),
          cells({"2", "", "", "A1", "04.03.2025 08:00:00", "05.03.2025 08:01:00", "", "660", "20", "8"})}},
    };
    for (const Case &c : cases) {
        const LoginLines got = aggregateLogins(rows, c.mode);
        QVector<QStringList> briefs;
        for (const QStringList &l : got.lines) {
            // This has to stop the test before brief() indexes into a line that is too short.
            ASSERT_EQ(l.size(), lcColumnCount) << c.why;
            briefs << brief(l);
        }
        EXPECT_EQ(briefs, c.expected) << c.why;
        // All the numbers in these rows can be read, so no sum may be reported as failed in any
        // mode.
        EXPECT_TRUE(got.failedSums.isEmpty()) << c.why;
    }
}

TEST(LoginLog, DetailLineCarriesModuleConnectionAndKey)
{
    LoginRow r = row("JNOVAK", "A1", "O", "01.03.2025 08:00:00", "01.03.2025 09:00:00", "3600");
    // A counter other than the helper's "1" shows that the key column holds the row's own counter
    // and not the count of logins.
    r.counter = QStringLiteral("77");
    const QStringList l = aggregateLogins({r}, LoginMode::Detail).lines.value(0);
    // Module and version share one column, joined by two blanks.
    EXPECT_EQ(l[lcModule], QStringLiteral("Ambulanta  7.0.1"));
    EXPECT_EQ(l[lcConn], QStringLiteral("21"));
    EXPECT_EQ(l[lcCounter], QStringLiteral("77"));
    EXPECT_EQ(l[lcLoginFrom], QStringLiteral("01.03.2025 08:00:00"));
}

TEST(LoginLog, ASumThatFailsNamesItsLineAndTheWalkGoesOn)
{
    // User B has three rows, of which the second has a time that is no number and the third has
    // empty time and block gets.
    const QVector<LoginRow> rows = {
        row("A", "S", "O", "01.03.2025 08:00:00", "01.03.2025 09:00:00", "10"),
        row("B", "S", "O", "02.03.2025 08:00:00", "02.03.2025 09:00:00", "10"),
        row("B", "S", "O", "03.03.2025 08:00:00", "03.03.2025 09:00:00", "zz"),
        row("B", "S", "O", "04.03.2025 08:00:00", "04.03.2025 09:00:00", "", ""),  // empty numbers count as 0
        row("C", "S", "O", "05.03.2025 08:00:00", "05.03.2025 09:00:00", "5"),
    };
    const LoginLines got = aggregateLogins(rows, LoginMode::PerUser);
    // The failure is reported once, and the rows behind it are still summed.
    EXPECT_EQ(got.failedSums, QList<int>({2}));
    ASSERT_EQ(got.lines.size(), 3);
    // The bad row is still counted and its other numbers are added: 3 logins, block gets 10 + 10 +
    // 0 = 20, physical reads 3 * 4 = 12. The time keeps what could be added, 10 + 0, and DateTO
    // comes from the third row.
    EXPECT_EQ(brief(got.lines[1]),
              cells({"3", "B", "b", "", "02.03.2025 08:00:00", "04.03.2025 09:00:00", "", "10", "20", "12"}));
    EXPECT_EQ(got.lines[2][lcUser], QStringLiteral("C"));
}

TEST(LoginLog, EmptyListGivesNoLines)
{
    for (LoginMode m : {LoginMode::Detail, LoginMode::PerUser, LoginMode::PerStation})
        EXPECT_TRUE(aggregateLogins({}, m).lines.isEmpty());
    // An open login neither adds to a line nor starts one, so a list of nothing else gives the
    // same result as an empty list.
    EXPECT_TRUE(aggregateLogins({row("A", "S", "P", "01.03.2025 08:00:00", "", "0")}, LoginMode::PerUser).lines.isEmpty())
        << "only open logins: nothing to sum";
}

TEST(LoginLog, QueryOfTheFilterPanel)
{
    struct Case {
        const char *why;
        LoginFilter f;
        QStringList expected;  // terminate, dateFrom, userIpl, postaja, modul, notEQ, ord, mode
    };
    // Each case starts from the default filter with a fixed date and changes only what it is
    // about, so the first case, which changes nothing, pins the defaults.
    auto filter = [](auto change) {
        LoginFilter f;
        f.dateFrom = QStringLiteral("13.12.2026");
        change(f);
        return f;
    };
    // An empty edit is sent as "ALL" and a filled one as a prefix pattern, so "JN" becomes "JN%".
    // The notEqual flag turns "N" into "D".
    const Case cases[] = {
        {"as laid out: everything of today in detail", filter([](LoginFilter &) {}),
         {"A", "13.12.2026", "ALL", "ALL", "ALL", "N", "UPORABNIK", "X"}},
        {"filled edits become patterns", filter([](LoginFilter &f) {
             f.user = QStringLiteral("JN");
             f.station = QStringLiteral("AMB");
             f.module = QStringLiteral("Amb");
             f.status = QLatin1Char('K');
             f.notEqual = true;
             f.sort = QStringLiteral("POSTAJA");
             f.sumPerStation = true;
         }),
         {"K", "13.12.2026", "JN%", "AMB%", "Amb%", "D", "POSTAJA", "P"}},
        {"sum per user", filter([](LoginFilter &f) { f.sumPerUser = true; }),
         {"A", "13.12.2026", "ALL", "ALL", "ALL", "N", "UPORABNIK", "U"}},
        {"a date in Neprijav.OD: users inactive since then, per user, whatever the status says",
         filter([](LoginFilter &f) {
             // The inactive-since date takes the place of dateFrom and forces both the status "?"
             // and the sum per user. Status "P" and the sum per workstation are set here to show
             // that they lose against it.
             f.inactiveSince = QStringLiteral("01.01.2026");
             f.status = QLatin1Char('P');
             f.sumPerStation = true;
         }),
         {"?", "01.01.2026", "ALL", "ALL", "ALL", "N", "UPORABNIK", "U"}},
    };
    for (const Case &c : cases) {
        const LoginQuery q = loginQuery(c.f);
        // The mode is written as a letter so that it can be compared in the same string list as
        // the other values.
        const char *mode = q.mode == LoginMode::Detail ? "X" : q.mode == LoginMode::PerUser ? "U" : "P";
        EXPECT_EQ(QStringList({q.terminate, q.dateFrom, q.userIpl, q.postaja, q.modul, q.notEQ, q.ord,
                               QString::fromLatin1(mode)}),
                  c.expected)
            << c.why;
    }
}
