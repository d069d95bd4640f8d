// The log text as the viewer lists it: entries newest first, their
// descriptions, the cells and the saved lines.
#include "admin/logs/logText.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace vesk::logs;

namespace {

// "date|user|action|description" per row, newest first.
QStringList rows(const LogText &t)
{
    // The separator "|" is put before each field but the first, so an entry without descriptions
    // ends in a bare "|".
    QStringList out;
    for (int r = 0; r < t.count(); ++r) {
        // An entry line carries only the day and time, so month and year have to be supplied: day
        // "05" becomes " 05.03.2025" here.
        const LogRowCells c = rowCells(t.entry(r), QStringLiteral("03"), QStringLiteral("2025"));
        out << c.date + QLatin1Char('|') + c.user + QLatin1Char('|') + c.action + QLatin1Char('|') + t.description(r);
    }
    return out;
}

// Feeds the pieces in the order given, as a reading would. With an empty list nothing is appended
// and finish() works on an untouched text.
LogText parsed(const QStringList &pieces)
{
    LogText t;
    for (const QString &p : pieces)
        t.append(p);
    // The last line may lack a line end. Without this call "##last" in the third-entry style cases
    // would have no line end to complete it.
    t.finish();
    return t;
}

} // namespace

TEST(LogText, EntriesNewestFirstWithTheirDescriptions)
{
    struct Case {
        const char *why;
        QStringList pieces;
        QStringList expected;
    };
    // Expected rows keep the blanks that the cells carry, one before the date and two before user
    // and action. Description lines come back with CR LF each, whatever line end the piece used,
    // so "##a\r\r\n##b\r" is expected as "##a\r\n##b\r\n".
    const Case cases[] = {
        {"no entries: nothing to list", {QString()}, {}},
        {"only blank lines", {QStringLiteral("\r\n  \r\n\r\n")}, {}},
        {"two entries with three and zero description lines: the later first, the lines in file order",
         {QStringLiteral("* 05 08:15:40/JNOVAK/IZPIS/75\r\n##one\r\n##two\r\n##three\r\n* 05 09:02:03/MKOVAC/VNOS/14\r\n")},
         {QStringLiteral(" 05.03.2025  09:02:03|  MKOVAC|  VNOS|"),
          QStringLiteral(" 05.03.2025  08:15:40|  JNOVAK|  IZPIS|##one\r\n##two\r\n##three\r\n")}},
        {"the last entry counts also without a final line end",
         {QStringLiteral("* 01 07:00:00/A/X/1\r\n* 02 07:00:00/B/Y/1\r\n##last")},
         {QStringLiteral(" 02.03.2025  07:00:00|  B|  Y|##last\r\n"), QStringLiteral(" 01.03.2025  07:00:00|  A|  X|")}},
        {"a line split between pieces, CR LF split too",
         {QStringLiteral("* 01 07:00:00/JNO"), QStringLiteral("VAK/PRIJAVA/2\r"), QStringLiteral("\n##Post"),
          QStringLiteral("aja A1\r\n")},
         {QStringLiteral(" 01.03.2025  07:00:00|  JNOVAK|  PRIJAVA|##Postaja A1\r\n")}},
        {"LF and lone CR end lines too; blank lines between descriptions are skipped",
         {QStringLiteral("* 01 07:00:00/A/X/1\n##a\r\r\n##b\r* 02 08:00:00/B/Y/1\n")},
         {QStringLiteral(" 02.03.2025  08:00:00|  B|  Y|"), QStringLiteral(" 01.03.2025  07:00:00|  A|  X|##a\r\n##b\r\n")}},
        {"description lines above the first entry belong to none",
         {QStringLiteral("##orphan\r\n* 01 07:00:00/A/X/1\r\n")}, {QStringLiteral(" 01.03.2025  07:00:00|  A|  X|")}},
        {"a short or unusual entry line never fails",
         {QStringLiteral("x\r\n* 09 10:00\r\n")},
         {QStringLiteral(" 09.03.2025  10:00|  |  |"), QStringLiteral(" .03.2025  |  |  |")}},
        {"text beyond ASCII is kept", {QStringLiteral("* 11 11:47:55/PZUPAN/BRISANJE ŠIFRE/3\r\n##Šifrant Z01\r\n")},
         {QStringLiteral(" 11.03.2025  11:47:55|  PZUPAN|  BRISANJE ŠIFRE|##Šifrant Z01\r\n")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rows(parsed(c.pieces)), c.expected) << c.why;
}

TEST(LogText, EntryLineFields)
{
    struct Case {
        const char *line, *day, *time, *user, *action;
    };
    // Parts that a line lacks come out as empty strings: "* 1" still gives day "1", while "* 13
    // 07:58:12//" has a time but an empty user and action.
    const Case cases[] = {
        {"* 13 07:58:12/JNOVAK/PRIJAVA/2", "13", "07:58:12", "JNOVAK", "PRIJAVA"},
        {"* 13 07:58:12/JNOVAK/PRIJAVA", "13", "07:58:12", "JNOVAK", "PRIJAVA"},  // no "/" after the action
        {"* 13 07:58:12//", "13", "07:58:12", "", ""},
        {"* 1", "1", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case &c : cases) {
        const LogEntry e = parseEntryLine(QString::fromUtf8(c.line));
        EXPECT_EQ(e.day, QString::fromUtf8(c.day)) << c.line;
        EXPECT_EQ(e.time, QString::fromUtf8(c.time)) << c.line;
        EXPECT_EQ(e.user, QString::fromUtf8(c.user)) << c.line;
        EXPECT_EQ(e.action, QString::fromUtf8(c.action)) << c.line;
    }
}

TEST(LogText, ClearStartsAnew)
{
    // The text has already been finished once, so this also checks that clear() makes a finished
    // object usable again.
    LogText t = parsed({QStringLiteral("* 01 07:00:00/A/X/1\r\n")});
    t.clear();
    // There is no line end here, so the entry depends on finish(). Had clear() kept the first
    // entry, the count would be 2.
    t.append(QStringLiteral("* 02 07:00:00/B/Y/1"));
    t.finish();
    ASSERT_EQ(t.count(), 1);
    EXPECT_EQ(t.entry(0).user, QStringLiteral("B"));
}

TEST(LogText, SavedLinesHoldHeaderRowsAndNonEmptyDescriptionLines)
{
    const LogRowCells header{QStringLiteral("Date"), QStringLiteral("User"), QStringLiteral("Action")};
    // Collects the lines handed to the callback, so that their order and number can be compared as
    // one list.
    auto save = [&](const LogText &t) {
        QStringList out;
        forEachSaveLine(t, QStringLiteral("03"), QStringLiteral("2025"), header, [&](const QString &l) { out << l; });
        return out;
    };
    // Rows are saved newest first, but description lines stay in file order under their own row,
    // each led by a tab. The entry of day 02 has none and adds just its row.
    EXPECT_EQ(save(parsed({QStringLiteral("* 01 07:00:00/A/X/1\r\n##a\r\n##b\r\n* 02 08:00:00/B/Y/1\r\n")})),
              QStringList({QStringLiteral("Date\tUser\tAction"), QStringLiteral(" 02.03.2025  08:00:00\t  B\t  Y"),
                           QStringLiteral(" 01.03.2025  07:00:00\t  A\t  X"), QStringLiteral("\t##a"),
                           QStringLiteral("\t##b")}));
    // Two tabs are three empty cells: a list without entries saves the same blank row that the
    // viewer shows.
    EXPECT_EQ(save(parsed({})), QStringList({QStringLiteral("Date\tUser\tAction"), QStringLiteral("\t\t")}))
        << "the one empty row of an empty list";
}

TEST(LogText, ManyEntriesAreAllKept)
{
    // More entries and description lines than a fixed-size list would hold.
    LogText t;
    // Each entry arrives as a piece of its own, with users U0 to U2999 in file order.
    for (int i = 0; i < 3000; ++i)
        t.append(QStringLiteral("* 01 07:00:00/U%1/X/1\r\n").arg(i));
    // These lines follow the last entry, U2999, so all 600 belong to it. Newest first makes that
    // entry row 0 and U0 row 2999.
    for (int i = 0; i < 600; ++i)
        t.append(QStringLiteral("##%1\r\n").arg(i));
    t.finish();
    ASSERT_EQ(t.count(), 3000);
    EXPECT_EQ(t.entry(0).user, QStringLiteral("U2999"));
    EXPECT_EQ(t.entry(2999).user, QStringLiteral("U0"));
    EXPECT_EQ(t.descriptionLines(0).size(), 600);
}
