// Field texts read as numbers, dates and logicals, as other dBase tools mean them.
#include "transfer/dbf/dbfValues.h"

#include <gtest/gtest.h>

using namespace vesk::dbfv;

namespace {

TEST(Values, NumbersReadAsNumbers)
{
    struct Case {
        const char *text;
        Read read;
        // The canonical form drops blanks, a plus sign, leading zeros and trailing decimal zeros,
        // and writes an exponent out: 1.5E+03 becomes 1500 and 12e-3 becomes 0.012. Two texts of
        // the same number therefore end up equal. A comma is not taken as a decimal point.
        const char *canonical;
    } cases[] = {
        {"  5", Read::Value, "5"},               // right-aligned in its field
        {"5.00", Read::Value, "5"},              // decimals of an N field
        {"+05", Read::Value, "5"},
        {"   -0.50", Read::Value, "-0.5"},
        {"-.5", Read::Value, "-0.5"},
        {"5.", Read::Value, "5"},
        {"0.000", Read::Value, "0"},
        {"-0", Read::Value, "0"},                // no negative zero
        {"100", Read::Value, "100"},             // zeros of the integer part stay
        {"1234.5600", Read::Value, "1234.56"},
        {"12345678901234567890.123", Read::Value, "12345678901234567890.123"}, // exact, no binary rounding
        {"1.5E+03", Read::Value, "1500"},        // exponent of a float field
        {"12e-3", Read::Value, "0.012"},
        {"", Read::Null, ""},
        {"      ", Read::Null, ""},
        {"**********", Read::Null, ""},          // too wide for the field, or NULL
        {"1,5", Read::Invalid, ""},
        {"abc", Read::Invalid, ""},
        {"1.2.3", Read::Invalid, ""},
        {"-", Read::Invalid, ""},
        {".", Read::Invalid, ""},
        {"1 2", Read::Invalid, ""},
        {"**5", Read::Invalid, ""},
        {"1e", Read::Invalid, ""},
        {"1e999", Read::Invalid, ""},            // wider than any NUMBER
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // Starts with a text no number gives, so a call that reports a value without writing one
        // fails the comparison.
        std::string canonical = "unset";
        EXPECT_EQ(readNumber(c.text, canonical), c.read);
        // For blank and invalid texts only the result is checked; what is left in canonical is not
        // laid down here.
        if (c.read == Read::Value)
            EXPECT_EQ(canonical, c.canonical);
    }
}

TEST(Values, NumbersCompareAsNumbers)
{
    EXPECT_TRUE(sameNumber("  5", "5"));
    // Both sides come to 0.5 although one lacks the leading zero and the other has one decimal
    // more.
    EXPECT_TRUE(sameNumber(".5", "0.50"));
    EXPECT_TRUE(sameNumber("  -12.30", "-12.3"));
    EXPECT_FALSE(sameNumber("5", "6"));
    // As doubles these two are the same value, so a comparison through double would call them
    // equal.
    EXPECT_FALSE(sameNumber("0.1", "0.10000000000000001")); // decimal, not double
    EXPECT_FALSE(sameNumber("*****", "*****"));             // NULL is no number
    EXPECT_FALSE(sameNumber("", ""));
    // One side that is no number is enough for false, even if the other starts with the same
    // digits.
    EXPECT_FALSE(sameNumber("5", "5x"));
}

TEST(Values, DatesOfDateFields)
{
    struct Case {
        const char *text;
        Read read;
        // Only compared when a value is expected; the other cases leave it empty. A date field
        // must have exactly eight digits that name a real day. Blanks and eight zeros mean no
        // date, which is not an error.
        Date date;
    } cases[] = {
        {"20240305", Read::Value, {2024, 3, 5}},
        {"20240229", Read::Value, {2024, 2, 29}},
        {"20000229", Read::Value, {2000, 2, 29}},
        {"19000229", Read::Invalid, {}},         // no leap day in 1900
        {"20241305", Read::Invalid, {}},
        {"20240431", Read::Invalid, {}},
        {"01.01.20", Read::Invalid, {}},         // what a cut date text leaves
        {"2024035", Read::Invalid, {}},
        {"", Read::Null, {}},
        {"        ", Read::Null, {}},
        {"00000000", Read::Null, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        Date d;
        EXPECT_EQ(readDate(c.text, d), c.read);
        // The date is looked at only after a successful read, as nothing here fixes what d holds
        // otherwise.
        if (c.read == Read::Value)
            EXPECT_EQ(std::tie(d.year, d.month, d.day), std::tie(c.date.year, c.date.month, c.date.day));
    }
    // The stored form has year, month and day with leading zeros and no separators.
    EXPECT_EQ(dateText({2024, 3, 5}), "20240305");
    // The year is padded to four digits and never completed with a century: 24 is written 0024.
    EXPECT_EQ(dottedDate({24, 12, 31}), "31.12.0024");
}

TEST(Values, DateTextsOfTheProgramAndOracle)
{
    struct Case {
        const char *text;
        Read read;
        // The expected date in its stored form. Three forms are read: day first with points, where
        // one digit is enough, year first with dashes, and eight bare digits. A time after the
        // date is dropped, but other words there make the text invalid, as do slashes and
        // two-digit years.
        const char *date;
    } cases[] = {
        {"01.01.2020 00:00:00", Read::Value, "20200101"}, // TO_CHAR(d, 'DD.MM.YYYY HH24:MI:SS')
        {"05.03.2024", Read::Value, "20240305"},
        {"5.3.2024", Read::Value, "20240305"},
        {"1.1.1900", Read::Value, "19000101"},
        {"2024-03-05", Read::Value, "20240305"},
        {"2024-03-05T13:45:00", Read::Value, "20240305"},
        {"20240305", Read::Value, "20240305"},
        {"  ", Read::Null, ""},
        {"31.02.2024", Read::Invalid, ""},
        {"01.01.20", Read::Invalid, ""},
        {"05.03.2024 noon", Read::Invalid, ""},
        {"2024/03/05", Read::Invalid, ""},
        {"tomorrow", Read::Invalid, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        Date d;
        EXPECT_EQ(parseDateText(c.text, d), c.read);
        // The parsed date is turned back into text with dateText, so one comparison covers year,
        // month and day.
        if (c.read == Read::Value)
            EXPECT_EQ(dateText(d), c.date);
    }
}

TEST(Values, Logicals)
{
    struct Case {
        const char *text;
        Read read;
        // Case does not matter and only a single letter counts: TT is invalid. A question mark or
        // a blank means not set, which is kept apart from false.
        bool value;
    } cases[] = {
        {"T", Read::Value, true},  {"t", Read::Value, true},  {"Y", Read::Value, true},  {"y", Read::Value, true},
        {"F", Read::Value, false}, {"f", Read::Value, false}, {"N", Read::Value, false}, {"n", Read::Value, false},
        {"?", Read::Null, false},  {" ", Read::Null, false},  {"", Read::Null, false},
        {"X", Read::Invalid, false}, {"TT", Read::Invalid, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // Starts as the opposite of what is expected, so a call that reports a value without
        // setting it fails.
        bool v = !c.value;
        EXPECT_EQ(readLogical(c.text, v), c.read);
        if (c.read == Read::Value)
            EXPECT_EQ(v, c.value);
    }
}

// What a transfer takes from a field, by its type letter.
TEST(Values, TypedFieldTexts)
{
    struct Case {
        char type;
        // D turns stored digits into the form with points, and N loses its padding but keeps its
        // decimals: 12.50 stays 12.50. Blank or starred numbers and an unset logical become empty.
        // A text that does not fit its type is passed on, so 05032024, whose month would be 20,
        // stays as it is. C and M texts keep even their leading blanks.
        const char *text, *taken;
    } cases[] = {
        {'D', "20240305", "05.03.2024"},
        {'D', "        ", ""},
        {'D', "00000000", ""},
        {'D', "05032024", "05032024"},  // no date: left for the write to name
        {'N', "   12.50", "12.50"},
        {'N', "********", ""},
        {'N', "        ", ""},
        {'N', "      ab", "ab"},
        {'L', "?", ""},
        {'L', "T", "T"},
        {'C', "  05032024", "  05032024"},  // a text field's date as the program writes it
        {'C', "********", "********"},
        {'M', "         3", "         3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + " '" + c.text + "'");
        // New for each case, so text left from an earlier conversion cannot pass for this one's
        // result.
        std::string scratch;
        EXPECT_EQ(typedText(c.type, c.text, scratch), c.taken);
    }
}

} // namespace
