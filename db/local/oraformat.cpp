/*
 * Converts dates and numbers to and from text by Oracle format masks, and truncates and rounds
 * dates by the same element names. A date mask is split into elements, which are kept per thread;
 * formatDate walks them to build text, while a DateReader walks them over the input and then
 * validates the gathered fields. A number model is parsed into a NumMask that drives both output
 * and input, and the value itself travels as decimal digits rather than as a double. Bad masks and
 * bad input end in an EOracleError carrying the ORA code.
 */
#include "db/local/oraformat.h"

#include "db/local/decimal.h"

#include "db/types.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace vesk::db::local {

namespace {
// Index with the month minus one. The three-letter forms are cut from these names, both when
// writing MON and when reading a month.
const char *const months[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                              "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// Monday comes first to match QDate::dayOfWeek(), which counts Monday as 1, so the index is that
// value minus one.
const char *const days[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

// Mask elements, longest first.
const char *const elements[] = {"SYYYY", "SYEAR", "SSSSS", "MONTH", "Y,YYY", "YEAR", "IYYY", "HH24", "HH12", "YYYY",
                                "RRRR", "A.M.", "P.M.", "A.D.", "B.C.", "SCC", "DDD", "DAY", "MON", "YYY", "IYY",
                                "RR", "YY", "IY", "MM", "DD", "DY", "HH", "MI", "SS", "AM", "PM", "AD", "BC", "CC",
                                "RM", "FM", "FX", "IW", "WW", "DL", "DS", "TS", "Q", "D", "J", "W", "Y", "I"};

// The elements that stand for a number, which take the TH and SP suffixes.
bool numeric(const QString &el) {
    // This lists the exceptions, so an element missing here counts as a number: split() then
    // accepts TH and SP after it, and the reader refuses a letter in place of the separator before
    // it. A new name-like element has to be added here.
    static const QSet<QString> words{QStringLiteral("MONTH"), QStringLiteral("MON"), QStringLiteral("DAY"),
                                     QStringLiteral("DY"), QStringLiteral("AM"), QStringLiteral("PM"),
                                     QStringLiteral("A.M."), QStringLiteral("P.M."), QStringLiteral("AD"),
                                     QStringLiteral("BC"), QStringLiteral("A.D."), QStringLiteral("B.C."),
                                     QStringLiteral("RM"), QStringLiteral("YEAR"), QStringLiteral("SYEAR"),
                                     QStringLiteral("FM"), QStringLiteral("FX"), QStringLiteral("DL"),
                                     QStringLiteral("DS"), QStringLiteral("TS")};
    return !words.contains(el);
}

QString roman(int n) {
    // Values descend and include the subtractive pairs, so taking the largest that still fits
    // gives the usual spelling: 1994 becomes M, CM, XC, IV. Zero or less yields an empty text.
    static const struct {
        int v;
        const char *s;
    } parts[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                 {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
    QString out;
    for (const auto &p : parts)
        while (n >= p.v) {
            out += QLatin1String(p.s);
            n -= p.v;
        }
    return out;
}

// Upper case, initial capitals (also after a hyphen) or lower case, as the
// element is written: "MONTH", "Month", "month".
QString cased(const QString &word, const QString &maskWord) {
    // The first two characters of the mask element decide. "MONTH" and a single capital leave the
    // word in capitals, "Month" gives initial capitals, and "month" gives lower case.
    if (maskWord.isEmpty())
        return word;
    if (maskWord[0].isLower())
        return word.toLower();
    if (maskWord.size() > 1 && maskWord[1].isLower()) {
        QString out = word.toLower();
        // A letter is raised when the character before it was no letter, so TWENTY-TWO comes out
        // as Twenty-Two.
        bool start = true;
        for (QChar &c : out) {
            if (start && c.isLetter())
                c = c.toUpper();
            start = !c.isLetter();
        }
        return out;
    }
    return word;
}

// The errors raised here pass through this function. It does not return, which is why functions
// such as word() can end in a call to it without a return value.
[[noreturn]] void bad(int code, const char *text) {
    throw EOracleError(code, EOracleError::format(code, QLatin1String(text)));
}

// One piece of a date mask. An empty `el` marks literal text held in `raw`; otherwise `el` selects
// the conversion and `raw` keeps the user's spelling, from which cased() takes the letter case.
struct Elem {
    QString el;      // upper-cased element, or empty for literal
    QString raw;     // as written
    QString suffix;  // "TH", "SP", "SPTH" (THSP is the same), upper-cased; empty when none
    bool lowerTh = false;
};

// Scans from left to right and takes the first table entry that fits, which is why the table has
// to stay sorted by length: with MON ahead of MONTH, the rest "TH" would be left over.
std::vector<Elem> split(const QString &mask) {
    std::vector<Elem> out;
    int i = 0;
    while (i < mask.size()) {
        if (mask[i] == QLatin1Char('"')) {
            int e = int(mask.indexOf(QLatin1Char('"'), i + 1));
            if (e < 0)
                e = int(mask.size());
            // The quotes themselves are dropped. A quote that is never closed makes the rest of
            // the mask literal.
            out.push_back({QString(), mask.mid(i + 1, e - i - 1), QString(), false});
            i = e + 1;
            continue;
        }
        bool found = false;
        for (const char *el : elements) {
            int n = int(strlen(el));
            if (mask.mid(i, n).compare(QLatin1String(el), Qt::CaseInsensitive) == 0) {
                Elem e{QString::fromLatin1(el), mask.mid(i, n), QString(), false};
                i += n;
                // The four-letter suffixes are tried before SP and TH, otherwise DDSPTH would stop
                // at SP and leave TH behind. THSP is stored as SPTH so the writer has one form to
                // test.
                if (numeric(e.el))
                    for (const char *sfx : {"SPTH", "THSP", "SP", "TH"}) {
                        const int m = int(strlen(sfx));
                        if (mask.mid(i, m).compare(QLatin1String(sfx), Qt::CaseInsensitive) == 0) {
                            e.suffix = QString::fromLatin1(sfx) == QLatin1String("THSP") ? QStringLiteral("SPTH")
                                                                                          : QString::fromLatin1(sfx);
                            // The case of the suffix follows its own T, not the element: DDth on
                            // the 22nd gives 22nd, DDTH gives 22ND.
                            const int th = int(mask.mid(i, m).indexOf(QLatin1String("th"), 0, Qt::CaseInsensitive));
                            e.lowerTh = th >= 0 && mask[i + th].isLower();
                            i += m;
                            break;
                        }
                    }
                out.push_back(e);
                found = true;
                break;
            }
        }
        if (!found) {
            // A letter or digit that starts no element makes the mask invalid; other characters
            // stand for themselves.
            QChar c = mask[i];
            if (c.isLetterOrNumber())
                bad(1821, "date format not recognized");
            out.push_back({QString(), QString(c), QString(), false});
            ++i;
        }
    }
    return out;
}

// A mask split once per thread: a loop converts with the same few masks row after row.
const std::vector<Elem> &splitKept(const QString &mask) {
    thread_local QHash<QString, std::vector<Elem>> kept;
    if (auto hit = kept.constFind(mask); hit != kept.cend())
        return *hit;
    std::vector<Elem> elems = split(mask);  // a bad mask throws and is not kept
    // The cache is emptied as a whole at 64 masks, which bounds it without tracking how recently a
    // mask was used.
    if (kept.size() >= 64)
        kept.clear();
    return *kept.insert(mask, std::move(elems));
}

// English words for a number, as SP spells it: "TWENTY-TWO", "ONE HUNDRED FIVE".
QString spelled(qint64 n) {
    static const char *const ones[] = {"ZERO", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT",
                                       "NINE", "TEN", "ELEVEN", "TWELVE", "THIRTEEN", "FOURTEEN", "FIFTEEN",
                                       "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
    static const char *const tens[] = {"", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
    // Larger numbers are spelled by recursion on the quotient and the remainder, and a zero
    // remainder adds nothing: 2460000 gives TWO MILLION FOUR HUNDRED SIXTY THOUSAND.
    if (n < 0)
        return QStringLiteral("MINUS ") + spelled(-n);
    if (n < 20)
        return QLatin1String(ones[n]);
    if (n < 100)
        return QLatin1String(tens[n / 10]) + (n % 10 ? QLatin1Char('-') + QLatin1String(ones[n % 10]) : QString());
    if (n < 1000)
        return QLatin1String(ones[n / 100]) + QStringLiteral(" HUNDRED") +
               (n % 100 ? QLatin1Char(' ') + spelled(n % 100) : QString());
    if (n < 1000000)
        return spelled(n / 1000) + QStringLiteral(" THOUSAND") + (n % 1000 ? QLatin1Char(' ') + spelled(n % 1000) : QString());
    return spelled(n / 1000000) + QStringLiteral(" MILLION") + (n % 1000000 ? QLatin1Char(' ') + spelled(n % 1000000) : QString());
}

// Spells the cardinal and changes just its ending: TWENTY-ONE becomes TWENTY-FIRST, TWENTY becomes
// TWENTIETH, FOUR becomes FOURTH. The irregular words must be tested before the general endings.
QString ordinalSpelled(qint64 n) {
    QString s = spelled(n);
    static const struct {
        const char *word, *ordinal;
    } odd[] = {{"ONE", "FIRST"}, {"TWO", "SECOND"}, {"THREE", "THIRD"}, {"FIVE", "FIFTH"},
               {"EIGHT", "EIGHTH"}, {"NINE", "NINTH"}, {"TWELVE", "TWELFTH"}};
    for (const auto &o : odd)
        if (s.endsWith(QLatin1String(o.word)) &&
            (s.size() == int(strlen(o.word)) || !s[s.size() - int(strlen(o.word)) - 1].isLetter()))
            return s.left(s.size() - int(strlen(o.word))) + QLatin1String(o.ordinal);
    if (s.endsWith(QLatin1Char('Y')))
        return s.left(s.size() - 1) + QStringLiteral("IETH");
    return s + QStringLiteral("TH");
}

// 11, 12 and 13 take TH in spite of their last digit, in any hundred: 111TH, but 121ST.
QString ordinalSuffix(qint64 n) {
    const qint64 last2 = n % 100, last = n % 10;
    if (last2 >= 11 && last2 <= 13)
        return QStringLiteral("TH");
    return last == 1 ? QStringLiteral("ST") : last == 2 ? QStringLiteral("ND") : last == 3 ? QStringLiteral("RD") : QStringLiteral("TH");
}

// A year in words as YEAR writes it: "NINETEEN NINETY-EIGHT", "TWO THOUSAND EIGHT".
QString spelledYear(int year) {
    // The year is split into its hundreds and the rest. 1900 gives NINETEEN HUNDRED, 2000 has hi =
    // 20 and gives TWO THOUSAND, 2019 gives TWENTY NINETEEN. The sign is dropped here; SYEAR
    // writes it separately.
    const int y = std::abs(year), hi = y / 100, lo = y % 100;
    if (y < 100)
        return spelled(y);
    if (lo == 0)
        return hi % 10 == 0 ? spelled(hi / 10) + QStringLiteral(" THOUSAND") : spelled(hi) + QStringLiteral(" HUNDRED");
    if (lo < 10 && hi % 10 == 0)
        return spelled(hi / 10) + QStringLiteral(" THOUSAND ") + spelled(lo);
    return spelled(hi) + QLatin1Char(' ') + spelled(lo);
}

// The year that the ISO week belongs to, which can differ from the calendar year around New Year:
// 1 January 2027 lies in week 53 of 2026.
int isoYear(const QDate &d) {
    int y = 0;
    d.weekNumber(&y);
    return y;
}
} // namespace

// Appends the text of one element after another. The date must be valid, since its month and
// weekday index the name tables. An empty mask means DD.MM.YYYY.
QString formatDate(const QDateTime &dt, const QString &maskIn) {
    QString mask = maskIn.isEmpty() ? QStringLiteral("DD.MM.YYYY") : maskIn;
    QDate d = dt.date();
    QTime t = dt.time();
    bool fm = false;
    QString out;
    for (const Elem &e : splitKept(mask)) {
        const QString &el = e.el;
        if (el.isEmpty()) {
            out += e.raw;
            continue;
        }
        if (el == QLatin1String("FM")) {
            // FM is a toggle, so it affects the elements after it until the next FM.
            fm = !fm;
            continue;
        }
        if (el == QLatin1String("FX"))
            continue;
        // the long and short date and the time of the territory (AMERICA)
        if (el == QLatin1String("DL") || el == QLatin1String("DS") || el == QLatin1String("TS")) {
            // The inner call starts with its own FM state and its own letter case, so neither an
            // outer FM nor the way DL is written changes the result.
            out += formatDate(dt, el == QLatin1String("DL")   ? QStringLiteral("fmDay, Month DD, YYYY")
                                  : el == QLatin1String("DS") ? QStringLiteral("MM/DD/YYYY")
                                                              : QStringLiteral("fmHHfm:MI:SS AM"));
            continue;
        }
        // the elements that are a number: its value and width
        qint64 v = 0;
        // A width above zero marks the element as a number; a width left at 0 sends it on to the
        // names below. Some values need shifting: hour 0 prints as 12 under HH12, and D turns Qt's
        // Sunday, 7, into 1 and Saturday into 7.
        int width = 0;
        const int year = d.year();
        if (el == QLatin1String("YYYY") || el == QLatin1String("RRRR"))
            v = std::abs(year) % 10000, width = 4;
        else if (el == QLatin1String("SYYYY")) {
            // The sign place is written at once and is a blank for years AD, so the digits that
            // follow line up.
            out += year < 0 ? QLatin1Char('-') : QLatin1Char(' ');
            v = std::abs(year), width = 4;
        } else if (el == QLatin1String("YYY"))
            v = std::abs(year) % 1000, width = 3;
        else if (el == QLatin1String("YY") || el == QLatin1String("RR"))
            v = std::abs(year) % 100, width = 2;
        else if (el == QLatin1String("Y"))
            v = std::abs(year) % 10, width = 1;
        else if (el == QLatin1String("IYYY"))
            v = isoYear(d), width = 4;
        else if (el == QLatin1String("IYY"))
            v = isoYear(d) % 1000, width = 3;
        else if (el == QLatin1String("IY"))
            v = isoYear(d) % 100, width = 2;
        else if (el == QLatin1String("I"))
            v = isoYear(d) % 10, width = 1;
        else if (el == QLatin1String("CC") || el == QLatin1String("SCC")) {
            if (el == QLatin1String("SCC"))
                out += year < 0 ? QLatin1Char('-') : QLatin1Char(' ');
            // Centuries begin with the year 01: 2000 gives (2000 + 99) / 100 = 20, and 2001 gives
            // 21.
            v = (std::abs(year) + 99) / 100, width = 2;
        } else if (el == QLatin1String("Q"))
            v = (d.month() - 1) / 3 + 1, width = 1;
        else if (el == QLatin1String("MM"))
            v = d.month(), width = 2;
        else if (el == QLatin1String("WW"))
            v = (d.dayOfYear() - 1) / 7 + 1, width = 2;
        else if (el == QLatin1String("IW"))
            v = d.weekNumber(), width = 2;
        else if (el == QLatin1String("W"))
            v = (d.day() - 1) / 7 + 1, width = 1;
        else if (el == QLatin1String("DDD"))
            v = d.dayOfYear(), width = 3;
        else if (el == QLatin1String("DD"))
            v = d.day(), width = 2;
        else if (el == QLatin1String("D"))
            v = d.dayOfWeek() % 7 + 1, width = 1;
        else if (el == QLatin1String("J"))
            v = d.toJulianDay(), width = 7;
        else if (el == QLatin1String("HH24"))
            v = t.hour(), width = 2;
        else if (el == QLatin1String("HH") || el == QLatin1String("HH12"))
            v = t.hour() % 12 == 0 ? 12 : t.hour() % 12, width = 2;
        else if (el == QLatin1String("MI"))
            v = t.minute(), width = 2;
        else if (el == QLatin1String("SS"))
            v = t.second(), width = 2;
        else if (el == QLatin1String("SSSSS"))
            v = t.msecsSinceStartOfDay() / 1000, width = 5;
        else if (el == QLatin1String("Y,YYY")) {
            // Padding to four digits first guarantees a digit before the comma: year 987 prints as
            // 0,987.
            const QString y = QString::number(std::abs(year)).rightJustified(4, QLatin1Char('0'));
            out += y.left(y.size() - 3) + QLatin1Char(',') + y.right(3);
            continue;
        }
        if (width) {
            // Spelled numbers take their case from the element: Ddsp on the 22nd gives Twenty-Two.
            // They are not padded to the width.
            if (e.suffix == QLatin1String("SP"))
                out += cased(spelled(v), e.raw);
            else if (e.suffix == QLatin1String("SPTH"))
                out += cased(ordinalSpelled(v), e.raw);
            else {
                const QString digits = QString::number(v);
                // The width is a minimum and never cuts digits. Under FM the leading zeros go, so
                // the fifth prints as 5 instead of 05.
                out += fm ? digits : digits.rightJustified(width, QLatin1Char('0'));
                if (e.suffix == QLatin1String("TH"))
                    out += e.lowerTh ? ordinalSuffix(v).toLower() : ordinalSuffix(v);
            }
            continue;
        }
        if (el == QLatin1String("MONTH")) {
            // Without FM a month name is padded to nine characters, the length of SEPTEMBER, so
            // columns line up. Day names get the same width, from WEDNESDAY.
            QString m = cased(QString::fromLatin1(months[d.month() - 1]), e.raw);
            out += fm ? m : m.leftJustified(9);
        } else if (el == QLatin1String("MON"))
            out += cased(QString::fromLatin1(months[d.month() - 1]).left(3), e.raw);
        else if (el == QLatin1String("DAY")) {
            QString s = cased(QString::fromLatin1(days[d.dayOfWeek() - 1]), e.raw);
            out += fm ? s : s.leftJustified(9);
        } else if (el == QLatin1String("DY"))
            out += cased(QString::fromLatin1(days[d.dayOfWeek() - 1]).left(3), e.raw);
        else if (el == QLatin1String("AM") || el == QLatin1String("PM"))
            out += cased(QLatin1String(t.hour() < 12 ? "AM" : "PM"), e.raw);
        else if (el == QLatin1String("A.M.") || el == QLatin1String("P.M."))
            out += cased(QLatin1String(t.hour() < 12 ? "A.M." : "P.M."), e.raw);
        else if (el == QLatin1String("AD") || el == QLatin1String("BC"))
            out += cased(QLatin1String(year < 0 ? "BC" : "AD"), e.raw);
        else if (el == QLatin1String("A.D.") || el == QLatin1String("B.C."))
            out += cased(QLatin1String(year < 0 ? "B.C." : "A.D."), e.raw);
        else if (el == QLatin1String("RM")) {
            // Four places hold the longest month numeral, VIII.
            const QString r = cased(roman(d.month()), e.raw);
            out += fm ? r : r.leftJustified(4);
        } else if (el == QLatin1String("YEAR") || el == QLatin1String("SYEAR")) {
            if (el == QLatin1String("SYEAR"))
                out += year < 0 ? QLatin1Char('-') : QLatin1Char(' ');
            out += cased(spelledYear(year), e.raw);
        }
    }
    return out;
}

namespace {

// Reads a text by a date mask, element by element; `date()` checks what was read.
class DateReader {
public:
    // Blanks around the text are dropped once here, so the position `i` starts at the first
    // character that counts.
    explicit DateReader(const QString &text) : s(text.trimmed()) {}

    // Moves `i` through the text and fills the fields; ranges are left to date(), which has to be
    // called afterwards. Errors come in mask order, so a bad element late in the mask shows up
    // after the earlier ones have been read.
    void read(const std::vector<Elem> &elems) {
        for (size_t n = 0; n < elems.size(); ++n) {
            const Elem &e = elems[n];
            if (!e.suffix.isEmpty() || outputOnly().contains(e.el))
                bad(1820, "format code cannot appear in date input format");
            if (e.el.isEmpty())
                separator(e, n + 1 < elems.size() ? &elems[n + 1] : nullptr);
            else if (e.el == QLatin1String("FM"))
                fm = !fm;
            else if (e.el == QLatin1String("FX"))
                fx = true;
            else
                element(e.el);
        }
        while (i < s.size() && s[i].isSpace())
            ++i;
        // Text left over after the last element is an error, not ignored.
        if (i < s.size())
            bad(1830, "date format picture ends before converting entire input string");
    }

    // Turns the fields into a date, checking them on the way. It rewrites fields such as `hour`
    // and `year` in place, so it is meant to run once per reader.
    QDateTime date() {
        if (!hasYear || !hasMonth) {
            // Just the year and month come from the current date; a day the mask leaves out stays
            // 1 and the time stays midnight.
            const QDate now = today();
            year = hasYear ? year : now.year();
            month = hasMonth ? month : now.month();
        }
        // QDate has no year 0 and counts 1 BC as -1, so negating the year is enough.
        if (bc)
            year = -year;
        // On the 12-hour clock 12 AM is hour 0 and 12 PM is hour 12, hence the modulo before 12 is
        // added. The range test must come first, as the modulo would hide a 13.
        if (ampm) {
            if (hour < 1 || hour > 12)
                bad(1849, "hour must be between 1 and 12");
            hour = hour % 12 + (pm ? 12 : 0);
        }
        // This has to precede the QDate objects built below, because QDate treats year 0 as
        // invalid.
        if (year == 0 || year < -4712 || year > 9999)
            bad(1841, "(full) year must be between -4713 and +9999, and not be 0");
        // A day of the year replaces the month and day read or defaulted so far: day 60 is 29
        // February in 2024 and 1 March in 2023.
        if (dayOfYear) {
            const QDate first(year, 1, 1);
            if (dayOfYear > first.daysInYear())
                bad(1848, "day of year must be between 1 and 365 (366 for leap year)");
            const QDate d = first.addDays(dayOfYear - 1);
            month = d.month(), day = d.day();
        }
        if (month < 1 || month > 12)
            bad(1843, "not a valid month");
        if (hour > 23)
            bad(1850, "hour must be between 0 and 23");
        if (minute > 59)
            bad(1851, "minutes must be between 0 and 59");
        if (second > 59)
            bad(1852, "seconds must be between 0 and 59");
        if (day < 1 || day > 31)
            bad(1847, "day of month must be between 1 and last day of month");
        // The month was checked above, so the first of the month exists and can tell its length:
        // 30 February fails here with ORA-01839, while day 32 has already failed with ORA-01847.
        if (day > QDate(year, month, 1).daysInMonth())
            bad(1839, "date not valid for month specified");
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
    }

private:
    // the current year and month stand in for those the mask leaves out
    static QDate today() { return QDate::currentDate(); }

    // Elements that may find the text already used up. Their fields then keep the defaults, so a
    // date without a time reads as midnight.
    static const QSet<QString> &timeElements() {
        static const QSet<QString> set{QStringLiteral("HH24"), QStringLiteral("HH12"), QStringLiteral("HH"),
                                       QStringLiteral("MI"),   QStringLiteral("SS"),   QStringLiteral("SSSSS"),
                                       QStringLiteral("AM"),   QStringLiteral("PM"),   QStringLiteral("A.M."),
                                       QStringLiteral("P.M."), QStringLiteral("FM"),   QStringLiteral("FX")};
        return set;
    }
    // Elements that formatDate writes but that cannot be read back; read() refuses them with
    // ORA-01820.
    static const QSet<QString> &outputOnly() {
        static const QSet<QString> set{QStringLiteral("Q"),    QStringLiteral("W"),   QStringLiteral("WW"),
                                       QStringLiteral("IW"),   QStringLiteral("CC"),  QStringLiteral("SCC"),
                                       QStringLiteral("IYYY"), QStringLiteral("IYY"), QStringLiteral("IY"),
                                       QStringLiteral("I"),    QStringLiteral("YEAR"), QStringLiteral("SYEAR")};
        return set;
    }

    // Blanks ahead of an element are skipped unless FX asks for an exact match.
    void blanks() {
        if (!fx)
            while (i < s.size() && s[i].isSpace())
                ++i;
    }

    // An element of `maxLen` digits: FX wants all of them (unless FM), ORA-01862 otherwise.
    int digits(int maxLen, bool sign = false) {
        // Takes digits up to `maxLen` and stops early at anything else, so "5.3" under DD.MM reads
        // 5. A minus is accepted on request and does not count towards the length.
        blanks();
        const int st = i;
        const bool neg = sign && i < s.size() && s[i] == QLatin1Char('-');
        if (neg)
            ++i;
        while (i < s.size() && i - st < maxLen + (neg ? 1 : 0) && s[i].isDigit())
            ++i;
        // Without a single digit, or with a lone minus, there is no number to convert.
        if (i == st || (neg && i == st + 1))
            bad(1858, "a non-numeric character was found where a numeric was expected");
        // FXDD refuses "5" and wants "05"; FXFMDD accepts both.
        if (fx && !fm && i - st - (neg ? 1 : 0) != maxLen)
            bad(1862, "the numeric value does not match the length of the format item");
        return s.mid(st, i - st).toInt();
    }

    // The index of the candidate the text goes on with, else ORA-`code`.
    int word(const QStringList &candidates, int code, const char *message) {
        blanks();
        // The first candidate that fits wins, so one that begins with another candidate must stand
        // before it in the list.
        for (int k = 0; k < candidates.size(); ++k)
            if (s.mid(i, candidates[k].size()).compare(candidates[k], Qt::CaseInsensitive) == 0) {
                i += int(candidates[k].size());
                return k;
            }
        bad(code, message);
    }

    void monthName(bool abbreviated) {
        // Twelve full names followed by twelve short ones, so the index modulo 12 gives the month
        // either way. Full names lead because MAR would otherwise take the start of MARCH and
        // leave CH unread.
        QStringList names;
        for (const char *m : months)
            names << QString::fromLatin1(m);
        for (const char *m : months)
            names << QString::fromLatin1(m).left(3);
        // FXMON accepts the three-letter forms alone; without FX, MON also reads a full name.
        if (abbreviated && fx)
            names = names.mid(12);
        month = word(names, 1843, "not a valid month") % 12 + 1;
        hasMonth = true;
    }

    // Quoted text or punctuation of the mask; `next` the element after it.
    void separator(const Elem &e, const Elem *next) {
        // The mask's quotes are gone by now, so quoted text is recognised by its length or by
        // being a letter or digit. A single quoted punctuation mark is therefore treated like a
        // bare one.
        const bool quoted = e.raw.size() != 1 || e.raw[0].isLetterOrNumber();
        if (quoted && i < s.size()) {
            // text quoted in the mask stands for itself
            if (s.mid(i, e.raw.size()).compare(e.raw, Qt::CaseInsensitive) != 0)
                bad(1861, "literal does not match format string");
            i += int(e.raw.size());
            return;
        }
        // Under FX the separator is exactly one character and has to be the one in the mask; the
        // end of the text is let through.
        if (fx) {
            if (i < s.size() && s[i] != e.raw[0])
                bad(1861, "literal does not match format string");
            if (i < s.size())
                ++i;
            return;
        }
        // punctuation matches any run of punctuation and blanks, and may be left out; a
        // letter where a number follows is no separator
        const int st = i;
        while (i < s.size() && !s[i].isLetterOrNumber())
            ++i;
        // "5MAR" fits DD-MON although the dash is missing, but under DD-MM, where a number is due,
        // it fails with ORA-01861.
        if (i == st && i < s.size() && s[i].isLetter() && next && !next->el.isEmpty() && numeric(next->el))
            bad(1861, "literal does not match format string");
    }

    void element(const QString &el) {
        blanks();
        // Once the text has run out, an optional element returns before it sets anything. In
        // particular HH12 does not set `ampm`, so the missing hour stays 0 instead of failing the
        // 1 to 12 check.
        if (i >= s.size()) {
            // time fields at the end may be left out, the date's may not
            if (timeElements().contains(el))
                return;
            bad(1840, "input value not long enough for date format");
        }
        // Each helper returns false for an element that is not its own, so the chain stops at the
        // one that read it. Known elements that none of them reads, such as DL or TS, end in
        // ORA-01821.
        if (!yearElement(el) && !monthOrDayElement(el) && !timeElement(el) && !eraOrNameElement(el))
            bad(1821, "date format not recognized");
    }

    bool yearElement(const QString &el) {
        if (el == QLatin1String("YYYY") || el == QLatin1String("RRRR") || el == QLatin1String("SYYYY")) {
            // The start is kept to tell how many digits were typed: RRRR completes a year of one
            // or two digits, 49 to 2049 and 50 to 1950, and takes a longer one as it is.
            const int st = i;
            year = digits(4, el == QLatin1String("SYYYY"));
            if (i - st <= 2 && el == QLatin1String("RRRR"))
                year += year < 50 ? 2000 : 1900;
        } else if (el == QLatin1String("Y,YYY")) {
            const int thousands = digits(1);
            // The comma may be missing from the text: both "2,024" and "2024" give 2 * 1000 + 24.
            if (i < s.size() && s[i] == QLatin1Char(','))
                ++i;
            year = thousands * 1000 + digits(3);
        } else if (el == QLatin1String("YYY") || el == QLatin1String("Y")) {
            const int n = digits(int(el.size()));
            // The digits replace the end of the current year: in 2031, Y with 7 gives 2031 / 10 *
            // 10 + 7 = 2037.
            const int unit = el.size() == 3 ? 1000 : 10;
            year = today().year() / unit * unit + n;
        } else if (el == QLatin1String("YY") || el == QLatin1String("RR")) {
            // a year of four digits is taken as it is
            const int st = i;
            // Without FX up to four digits are read. With two or fewer, RR picks the century by
            // the pivot 50, while YY uses the current century.
            year = fx ? digits(2) : digits(4);
            if (i - st <= 2)
                year += (el == QLatin1String("RR") ? (year < 50 ? 2000 : 1900) : (today().year() / 100) * 100);
        } else if (el == QLatin1String("J")) {
            // A Julian day fixes the whole date, so month and day are filled as well and nothing
            // comes from the current date.
            const QDate jd = QDate::fromJulianDay(digits(7));
            year = jd.year(), month = jd.month(), day = jd.day();
            hasMonth = true;
        } else {
            return false;
        }
        hasYear = true;
        return true;
    }

    bool monthOrDayElement(const QString &el) {
        if (el == QLatin1String("MM")) {
            // MM also takes a month name. Reading s[i] is in range because element() has already
            // handled the end of the text.
            if (s[i].isLetter()) {
                monthName(false);
            } else {
                month = digits(2);
                hasMonth = true;
            }
        } else if (el == QLatin1String("MON") || el == QLatin1String("MONTH")) {
            monthName(el == QLatin1String("MON"));
        } else if (el == QLatin1String("RM")) {
            QStringList numerals;
            for (int m = 12; m >= 1; --m)
                numerals << roman(m);  // longest first: XII before XI before X
            // The list runs from December down, so index 0 stands for month 12.
            month = 12 - word(numerals, 1843, "not a valid month");
            hasMonth = true;
        } else if (el == QLatin1String("DD")) {
            day = digits(2);
        } else if (el == QLatin1String("DDD")) {
            dayOfYear = digits(3);
        } else if (el == QLatin1String("DY") || el == QLatin1String("DAY")) {
            // The weekday's letters are skipped and not compared with the date.
            while (i < s.size() && s[i].isLetter())
                ++i;
        } else if (el == QLatin1String("D")) {
            // The weekday number is read to move past it; its value is not used.
            digits(1);
        } else {
            return false;
        }
        return true;
    }

    bool timeElement(const QString &el) {
        if (el == QLatin1String("HH24")) {
            hour = digits(2);
        } else if (el == QLatin1String("HH") || el == QLatin1String("HH12")) {
            hour = digits(2), ampm = true;
        } else if (el == QLatin1String("MI")) {
            minute = digits(2);
        } else if (el == QLatin1String("SS")) {
            second = digits(2);
        } else if (el == QLatin1String("SSSSS")) {
            // 45296 seconds give hour 12, minute 754 % 60 = 34 and second 56. A value of 86400 or
            // more yields hour 24 or above, which date() refuses.
            const int v = digits(5);
            hour = v / 3600, minute = v / 60 % 60, second = v % 60;
        } else if (el == QLatin1String("AM") || el == QLatin1String("PM") || el == QLatin1String("A.M.") ||
                   el == QLatin1String("P.M.")) {
            const bool dotted = el.size() == 4;
            // The dots have to agree with the mask, but either half of the day is accepted under
            // either element: AM in the mask also reads PM.
            pm = word(dotted ? QStringList{QStringLiteral("A.M."), QStringLiteral("P.M.")}
                             : QStringList{QStringLiteral("AM"), QStringLiteral("PM")},
                      1855, "AM/A.M. or PM/P.M. required") == 1;
            ampm = true;
        } else {
            return false;
        }
        return true;
    }

    bool eraOrNameElement(const QString &el) {
        if (!(el == QLatin1String("AD") || el == QLatin1String("BC") || el == QLatin1String("A.D.") ||
              el == QLatin1String("B.C.")))
            return false;
        // The two forms of AD come first in the list, so an index of 2 or 3 means BC.
        bc = word({QStringLiteral("AD"), QStringLiteral("A.D."), QStringLiteral("BC"), QStringLiteral("B.C.")}, 1856,
                  "BC/B.C. or AD/A.D. required") >= 2;
        return true;
    }

    const QString s;
    // Position in `s` of the next unread character; the reading methods all advance it.
    int i = 0;
    // A `dayOfYear` of 0 stands for not given, and `day` starts at 1 for masks without a day.
    int year = 0, month = 0, day = 1, hour = 0, minute = 0, second = 0, dayOfYear = 0;
    bool hasYear = false, hasMonth = false, bc = false;
    bool pm = false, ampm = false;
    bool fx = false, fm = false;
};

} // namespace

QDateTime parseDate(const QString &text, const QString &mask) {
    // Without a mask the fixed ones are tried in this order, and the first that both reads and
    // validates gives the result. The recursion goes one level deep, as those masks are not empty.
    if (mask.isEmpty()) {
        for (const char *m : {"DD.MM.YYYY HH24:MI:SS", "DD.MM.YYYY", "YYYY-MM-DD HH24:MI:SS", "YYYY-MM-DD", "DD-MON-RR",
                              "DD-MON-YYYY"}) {
            try {
                return parseDate(text, QLatin1String(m));
            } catch (const EOracleError &) {
                // Not this mask: the next one is tried, and ORA-01861 when none fits.
            }
        }
        bad(1861, "literal does not match format string");
    }
    // A fresh reader per call is needed because its position and fields are used up by one pass.
    DateReader reader(text);
    reader.read(splitKept(mask));
    return reader.date();
}

// Checks that the mask can be split into known elements, and leaves it in the cache for the
// conversions that follow. Elements that are for output alone pass here and fail when a text is
// read.
void checkDateFormat(const QString &mask) {
    if (mask.trimmed().isEmpty())
        bad(1821, "date format not recognized");
    splitKept(mask);
}

namespace {

// A date and time as a DATE holds them, whatever the local clock does then.
QDateTime wallClock(const QDate &d, const QTime &t) { return QDateTime(d, t, Qt::UTC); }

// The units TRUNC and ROUND of a date take, by their format elements.
enum class DateUnit { Day, Week, Month, Quarter, Year, IsoYear, Century, Hour, Minute };

// Looks up the unit for an element that the caller has already put in upper case. `weekStart`,
// from 1 for Monday to 7 for Sunday, matters to the Week unit and depends on which week element
// was given.
DateUnit dateUnit(const QString &m, int &weekStart, const QDate &d) {
    static const QHash<QString, DateUnit> units = [] {
        QHash<QString, DateUnit> u;
        for (const char *k : {"DD", "DDD", "J"})
            u.insert(QLatin1String(k), DateUnit::Day);
        for (const char *k : {"MM", "MON", "MONTH", "RM"})
            u.insert(QLatin1String(k), DateUnit::Month);
        for (const char *k : {"YYYY", "SYYYY", "YYY", "YY", "Y", "YEAR", "SYEAR", "RRRR", "RR"})
            u.insert(QLatin1String(k), DateUnit::Year);
        for (const char *k : {"IYYY", "IYY", "IY", "I"})
            u.insert(QLatin1String(k), DateUnit::IsoYear);
        for (const char *k : {"CC", "SCC"})
            u.insert(QLatin1String(k), DateUnit::Century);
        for (const char *k : {"HH", "HH12", "HH24"})
            u.insert(QLatin1String(k), DateUnit::Hour);
        for (const char *k : {"IW", "WW", "W", "D", "DY", "DAY"})
            u.insert(QLatin1String(k), DateUnit::Week);
        u.insert(QStringLiteral("Q"), DateUnit::Quarter);
        u.insert(QStringLiteral("MI"), DateUnit::Minute);
        return u;
    }();
    // Without a mask the unit is the day, and `weekStart` keeps the caller's value.
    if (m.isEmpty())
        return DateUnit::Day;
    const auto it = units.constFind(m);
    if (it == units.constEnd())
        bad(1898, "too many precision specifiers");
    // the day a week starts: Monday (ISO), the year's or the month's first
    // day, or the territory's first day (AMERICA: Sunday)
    weekStart = m == QLatin1String("IW")   ? 1
                : m == QLatin1String("WW") ? QDate(d.year(), 1, 1).dayOfWeek()
                : m == QLatin1String("W")  ? QDate(d.year(), d.month(), 1).dayOfWeek()
                                           : 7;
    return *it;
}

// Monday of the first ISO week of the ISO year of d.
QDate isoYearStart(const QDate &d) {
    int isoYear = 0;
    d.weekNumber(&isoYear);
    // 4 January lies in ISO week 1 of its year by definition, so its Monday is the start. For 2025
    // it is a Saturday (6), and 1 - 6 = 5 days back gives 30 December 2024.
    const QDate jan4(isoYear, 1, 4);
    return jan4.addDays(1 - jan4.dayOfWeek());
}

} // namespace

QDateTime truncDate(const QDateTime &dt, const QString &maskIn) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    int weekStart = 1;
    // The mask is put in upper case because the unit table holds capitals. An unknown element
    // throws ORA-01898 before any result is built.
    switch (dateUnit(maskIn.toUpper(), weekStart, d)) {
    case DateUnit::Day: return wallClock(d, QTime(0, 0));
    // Counts the days since the last week start; adding 7 keeps the modulo from going negative. A
    // Wednesday (3) with weeks from Sunday (7) gives (3 - 7 + 7) % 7 = 3 days back.
    case DateUnit::Week: return wallClock(d.addDays(-((d.dayOfWeek() - weekStart + 7) % 7)), QTime(0, 0));
    case DateUnit::Month: return wallClock(QDate(d.year(), d.month(), 1), QTime(0, 0));
    // The integer division drops the month to its quarter's first: August gives 7 / 3 * 3 + 1 = 7,
    // July.
    case DateUnit::Quarter: return wallClock(QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1), QTime(0, 0));
    case DateUnit::Year: return wallClock(QDate(d.year(), 1, 1), QTime(0, 0));
    case DateUnit::IsoYear: return wallClock(isoYearStart(d), QTime(0, 0));
    // Centuries start in year 01, so 2000 goes back to 1901 while 2001 stays.
    case DateUnit::Century: return wallClock(QDate((d.year() - 1) / 100 * 100 + 1, 1, 1), QTime(0, 0));
    case DateUnit::Hour: return wallClock(d, QTime(t.hour(), 0));
    case DateUnit::Minute: return wallClock(d, QTime(t.hour(), t.minute()));
    }
    return dt;
}

QDateTime roundDate(const QDateTime &dt, const QString &maskIn) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Whole seconds since midnight; the Day and Week cases compare them with the middle of the
    // unit.
    const int secs = t.msecsSinceStartOfDay() / 1000;
    int weekStart = 1;
    switch (dateUnit(maskIn.toUpper(), weekStart, d)) {
    case DateUnit::Day: return wallClock(secs >= 12 * 3600 ? d.addDays(1) : d, QTime(0, 0));
    case DateUnit::Week: {
        const int days = (d.dayOfWeek() - weekStart + 7) % 7;
        const QDate start = d.addDays(-days);
        // Half a week is 7 * 43200 seconds, three and a half days, so noon on the fourth day is
        // the first moment that goes to the next week.
        return wallClock(days * 86400 + secs >= 7 * 43200 ? start.addDays(7) : start, QTime(0, 0));
    }
    case DateUnit::Month: {
        const QDate first(d.year(), d.month(), 1);
        // The 16th rounds up whatever the length of the month, February included.
        return wallClock(d.day() >= 16 ? first.addMonths(1) : first, QTime(0, 0));
    }
    case DateUnit::Quarter: {
        const QDate first(d.year(), (d.month() - 1) / 3 * 3 + 1, 1);
        const int into = d.month() - first.month();  // 0, 1 or 2
        // The middle of a quarter is the 16th of its second month: 15 August goes to 1 July, 16
        // August to 1 October.
        return wallClock(into == 2 || (into == 1 && d.day() >= 16) ? first.addMonths(3) : first, QTime(0, 0));
    }
    case DateUnit::Year: return wallClock(QDate(d.month() >= 7 ? d.year() + 1 : d.year(), 1, 1), QTime(0, 0));
    case DateUnit::IsoYear: {
        const QDate start = isoYearStart(d);
        // 1 July is well inside the ISO year of its own number, so it is a reliable way to name
        // the next one. 30 December 2024, already in ISO year 2025, thus stays where it is, since
        // that is the day 2025 starts.
        return wallClock(d.month() >= 7 && d >= start ? isoYearStart(QDate(d.year() + 1, 7, 1)) : start, QTime(0, 0));
    }
    case DateUnit::Century: {
        const int first = (d.year() - 1) / 100 * 100 + 1;
        // 1950 is 49 years after 1901 and goes back to it; 1951 is 50 years after and goes on to
        // 2001.
        return wallClock(QDate(d.year() - first >= 50 ? first + 100 : first, 1, 1), QTime(0, 0));
    }
    // Adding seconds carries over midnight: 23:30 becomes 00:00 of the next day. In UTC no clock
    // change can shift the result.
    case DateUnit::Hour: return wallClock(d, QTime(t.hour(), 0)).addSecs(t.minute() >= 30 ? 3600 : 0);
    case DateUnit::Minute: return wallClock(d, QTime(t.hour(), t.minute())).addSecs(t.second() >= 30 ? 60 : 0);
    }
    return dt;
}

QString numberText(double v) {
    // Whole values below 1e15 fit a 64-bit integer exactly and print without a point or exponent.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qlonglong(v));
    // Fifteen significant digits hide the binary remainder, so 0.1 + 0.2 prints as .3.
    QString s = QString::number(v, 'g', 15);
    if (std::isfinite(v) && s.contains(QLatin1Char('e'))) {
        // Oracle writes every digit as long as the text fits in 40 characters
        const std::string d = Decimal::fromDouble(v).normalized().toString();
        const auto e = d.find('E');
        const bool neg = d[0] == '-';
        // The digits without sign and exponent are taken as a whole number scaled by 10^exp, from
        // which the point is placed by hand.
        std::string digits = d.substr(neg ? 1 : 0, e == std::string::npos ? std::string::npos : e - (neg ? 1 : 0));
        const int exp = e == std::string::npos ? 0 : std::stoi(d.substr(e + 1));
        // Digits 15 with exponent -8 need six zeros after the point and become .00000015; with
        // exponent 2 they become 1500.
        std::string plain;
        if (exp >= 0)
            plain = digits + std::string(size_t(exp), '0');
        else if (-exp >= int(digits.size()))
            plain = "." + std::string(size_t(-exp) - digits.size(), '0') + digits;
        else
            plain = digits.substr(0, digits.size() + exp) + "." + digits.substr(digits.size() + exp);
        // The sign counts towards the 40 characters. A longer text keeps the exponent form already
        // in `s`.
        if (plain.size() + (neg ? 1 : 0) <= 40)
            return QString::fromStdString((neg ? "-" : "") + plain);
    }
    // Oracle writes no zero before the point: .5 and -.5.
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

// ------------------------------------------------------------------ numbers

namespace {

// A decimal number: 0.d1d2d3... * 10^exp, digits without leading or trailing
// zeros (none: zero). Formatting works on these digits, never on a binary
// double, so 1.255 rounds to 1.26 as Oracle's NUMBER does.
struct Dec {
    bool neg = false;
    QString digits;
    // Position of the point relative to the first digit: digits 12 stand for 12 with exp 2, for
    // 0.12 with exp 0 and for 0.012 with exp -1.
    int exp = 0;
    bool zero() const { return digits.isEmpty(); }
};

// Restores the form the other functions rely on. Dropping a leading zero moves the point, so `exp`
// falls with it, whereas trailing zeros carry no value.
void normalise(Dec &d) {
    int lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == QLatin1Char('0'))
        ++lead;
    d.digits.remove(0, lead);
    d.exp -= lead;
    while (!d.digits.isEmpty() && d.digits.endsWith(QLatin1Char('0')))
        d.digits.chop(1);
    // Zero loses its sign here, so a negative value that rounds to nothing does not print as -0.
    if (d.digits.isEmpty()) {
        d.exp = 0;
        d.neg = false;
    }
}

// "-123.45", ".5", "1E+123"; false when the text is no number.
bool decOf(const QString &textIn, Dec &out) {
    const QString t = textIn.trimmed();
    Dec d;
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        d.neg = t[i++] == QLatin1Char('-');
    int intDigits = 0;
    bool point = false, any = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit()) {
            d.digits += c;
            any = true;
            // Counting the digits before the point gives the exponent: 12.5E3 has digits 125, two
            // of them whole, so exp is 2 + 3 = 5, which is 12500.
            if (!point)
                ++intDigits;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    // At least one digit is required, which refuses a lone sign or point. `out` is written on
    // success alone.
    if (!any)
        return false;
    int e = 0;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        bool ok = false;
        e = t.mid(i + 1).toInt(&ok);
        if (!ok)
            return false;
        i = int(t.size());
    }
    if (i != t.size())
        return false;
    d.exp = intDigits + e;
    normalise(d);
    out = d;
    return true;
}

Dec decOf(double v) {
    Dec d;
    // Fifteen digits give back the decimal that was meant, 0.1 rather than its long binary
    // expansion.
    decOf(QString::number(v, 'g', 15), d);
    return d;
}

// Rounds half away from zero to `places` digits right of the point.
Dec rounded(Dec d, int places) {
    // `keep` is the number of digits that stay. If it covers them all, there is nothing to round.
    const int keep = d.exp + places;
    if (keep >= d.digits.size())
        return d;
    // The first digit lies more than one place beyond the last kept one, so the value is below
    // half a unit: 0.004 to one place is zero.
    if (keep < 0) {
        d.digits.clear();
        normalise(d);
        return d;
    }
    const bool up = d.digits[keep] >= QLatin1Char('5');
    d.digits.truncate(keep);
    if (up) {
        // The carry runs left through the nines. 9.96 to one place keeps 99, which turns to 00; a
        // 1 goes in front and `exp` rises to 2, giving 10.
        int k = keep - 1;
        while (k >= 0 && d.digits[k] == QLatin1Char('9'))
            d.digits[k--] = QLatin1Char('0');
        if (k >= 0) {
            d.digits[k] = QChar(d.digits[k].unicode() + 1);
        } else {
            d.digits.prepend(QLatin1Char('1'));
            ++d.exp;
        }
    }
    normalise(d);
    return d;
}

// Pads with the zeros normalise() removed: digits 12 with exp 4 give 1200. A value below 1 has no
// integer digits and yields an empty text.
QString intDigitsOf(const Dec &d) {
    if (d.exp <= 0)
        return {};
    return d.digits.left(d.exp).leftJustified(d.exp, QLatin1Char('0'));
}

// Positions outside the stored digits read as 0, so 0.05 (digits 5, exp -1) gives 05 for two
// places. It cuts and does not round; callers round first.
QString fracDigitsOf(const Dec &d, int places) {
    QString out;
    for (int i = 0; i < places; ++i) {
        const int at = d.exp + i;
        out += at >= 0 && at < d.digits.size() ? d.digits[at] : QLatin1Char('0');
    }
    return out;
}

// Writes the full value without an exponent, adding zeros before or after the digits where the
// point lies outside them.
QString textOf(const Dec &d) {
    if (d.zero())
        return QStringLiteral("0");
    QString s;
    if (d.exp <= 0)
        s = QLatin1Char('.') + QString(-d.exp, QLatin1Char('0')) + d.digits;
    else if (d.exp >= d.digits.size())
        s = d.digits + QString(d.exp - d.digits.size(), QLatin1Char('0'));
    else
        s = d.digits.left(d.exp) + QLatin1Char('.') + d.digits.mid(d.exp);
    return d.neg ? QLatin1Char('-') + s : s;
}

[[noreturn]] void badNumberFormat() { bad(1481, "invalid number format model"); }
[[noreturn]] void invalidNumber() { bad(1722, "invalid number"); }

// A number format model taken apart.
struct NumMask {
    bool fm = false, blankZero = false;
    // S gives Lead or Trail by its position, MI gives Minus and PR gives Angle; Default is a model
    // without a sign element.
    enum class Sign { Default, Lead, Trail, Minus, Angle } sign = Sign::Default;
    QString intPart;   // '9', '0', ',' (comma), 'G', '$' 'L' 'C' 'U' (currency)
    QString fracPart;  // '9', '0'
    bool point = false;
    QChar pointElem;   // '.' or 'D'
    // -1 means the model has no V, which differs from 0, a V with no digit after it so far.
    int vDigits = -1;  // digits after V
    bool eeee = false;
    QChar currency;    // '$', 'L', 'C', 'U' or null
    bool currencyTrails = false;
    int rn = 0;        // 1: RN, 2: rn
    int hex = 0;       // X positions
    int hexZeros = 0;  // leading 0 positions before the Xs
    bool hexLower = false;
    int tm = 0;        // 1: TM/TM9, 2: TME
    // An overflowing value fills this length plus one with #.
    int length = 0;    // the model's length without FM
};

// Reads the model from left to right and throws ORA-01481 for one that is not allowed. The
// upper-case copy decides the elements, while the original is consulted where case matters, as for
// rn and x.
NumMask parseNumMask(const QString &maskIn) {
    NumMask m;
    const QString up = maskIn.toUpper();
    int i = 0;
    bool digitSeen = false;
    // Compares the element at the current position; near the end the cut is shorter and simply
    // does not match.
    auto at = [&](const char *el) { return up.mid(i, int(strlen(el))) == QLatin1String(el); };
    while (i < up.size()) {
        if (at("FM")) {
            m.fm = true;
            i += 2;
            continue;
        }
        const int start = i;
        // TM stands alone: nothing but FM may go with it, and at most one 9 or E may follow.
        if (at("TM") && m.intPart.isEmpty() && !m.point) {
            i += 2;
            m.tm = 1;
            if (i < up.size() && (up[i] == QLatin1Char('9') || up[i] == QLatin1Char('E'))) {
                m.tm = up[i] == QLatin1Char('E') ? 2 : 1;
                ++i;
            }
            if (i != up.size())
                badNumberFormat();
            break;
        }
        if (at("RN")) {
            // The Roman element has to be last and cannot follow digits or a point.
            if (digitSeen || m.point || i + 2 != up.size())
                badNumberFormat();
            m.rn = maskIn[i] == QLatin1Char('r') ? 2 : 1;
            i += 2;
            continue;
        }
        if (at("EEEE")) {
            if (!digitSeen || m.eeee)
                badNumberFormat();
            m.eeee = true;
            i += 4;
            continue;
        }
        // MI and PR are allowed at the very end and exclude another sign element.
        if (at("MI") || at("PR")) {
            if (i + 2 != up.size() || m.sign != NumMask::Sign::Default)
                badNumberFormat();
            m.sign = at("MI") ? NumMask::Sign::Minus : NumMask::Sign::Angle;
            i += 2;
            continue;
        }
        const QChar c = up[i++];
        if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            // Digits after the X or EEEE elements are refused.
            if (m.hex || m.eeee)
                badNumberFormat();
            digitSeen = true;
            // After a V the digits are merely counted, since whether they are 9 or 0 makes no
            // difference there.
            if (m.vDigits >= 0)
                ++m.vDigits;
            else if (m.point)
                m.fracPart += c;
            else
                m.intPart += c;
        } else if (c == QLatin1Char('X')) {
            if (m.point || m.vDigits >= 0 || m.eeee || m.intPart.contains(QLatin1Char('9')))
                badNumberFormat();
            m.hexLower = maskIn[start] == QLatin1Char('x');
            m.hexZeros = int(m.intPart.count(QLatin1Char('0')));
            m.intPart.clear();
            ++m.hex;
            digitSeen = true;
        } else if (c == QLatin1Char(',') || c == QLatin1Char('G')) {
            // A group separator needs a digit before it and belongs to the integer part.
            if (!digitSeen || m.point || m.vDigits >= 0)
                badNumberFormat();
            m.intPart += c;
        } else if (c == QLatin1Char('.') || c == QLatin1Char('D')) {
            if (m.point || m.vDigits >= 0)
                badNumberFormat();
            m.point = true;
            m.pointElem = c;
        } else if (c == QLatin1Char('V')) {
            if (m.point || m.vDigits >= 0)
                badNumberFormat();
            m.vDigits = 0;
        } else if (c == QLatin1Char('B')) {
            m.blankZero = true;
        } else if (c == QLatin1Char('S')) {
            if (m.sign != NumMask::Sign::Default)
                badNumberFormat();
            // S leads when no digit or point came before it, so FMS99 works too, and otherwise has
            // to be the last character.
            if (start == 0 || (!digitSeen && !m.point))
                m.sign = NumMask::Sign::Lead;
            else if (i == up.size())
                m.sign = NumMask::Sign::Trail;
            else
                badNumberFormat();
        } else if (c == QLatin1Char('$') || c == QLatin1Char('L') || c == QLatin1Char('C') || c == QLatin1Char('U')) {
            if (!m.currency.isNull())
                badNumberFormat();
            m.currency = c;
            // One currency element is allowed, and whether a digit or point came before it decides
            // the side its text is written on.
            m.currencyTrails = digitSeen || m.point;
        } else {
            badNumberFormat();
        }
    }
    if (m.hex && (m.sign != NumMask::Sign::Default || !m.currency.isNull() || m.blankZero))
        badNumberFormat();
    // A model of just a sign or currency shows nothing and is refused; a lone point still passes
    // here and is sorted out by isNumberFormat().
    if (!digitSeen && !m.rn && !m.tm && !m.point)
        badNumberFormat();
    m.length = int(QString(up).remove(QLatin1String("FM")).size());
    return m;
}

QString currencyText(QChar kind, const NumberNls &nls) {
    switch (kind.unicode()) {
    case '$':
        return QStringLiteral("$");
    case 'L':
        return nls.currency;
    case 'C':
        return nls.isoCurrency;
    case 'U':
        return nls.dualCurrency;
    default:
        return {};
    }
}

// The width Oracle gives a currency element: the longest text it may hold.
int currencyWidth(QChar kind) { return kind == QLatin1Char('$') ? 1 : kind == QLatin1Char('C') ? 7 : kind.isNull() ? 0 : 10; }


// Writes one digit before the point and leaves the sign to the caller. As the value is 0.d1d2... *
// 10^exp, the exponent is exp - 1: 12345 with two places has e = 4 and gives 1.23E+04.
QString scientific(Dec d, int places, int intWidth) {
    int e = d.zero() ? 0 : d.exp - 1;
    Dec m = d;
    m.exp = d.zero() ? 0 : 1;
    m = rounded(m, places);
    // Resetting the exponent to 1 moves the point back: 9.996 with two places becomes 1.00 with e
    // one higher.
    if (m.exp > 1) {  // 9.99 rounded up to 10.0
        ++e;
        m.exp = 1;
    }
    QString body = (m.zero() ? QStringLiteral("0") : intDigitsOf(m)).rightJustified(intWidth);
    if (places > 0)
        body += QLatin1Char('.') + fracDigitsOf(m, places);
    body += e < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    body += QString::number(std::abs(e)).rightJustified(2, QLatin1Char('0'));
    return body;
}

// Formats by the special models TM, RN and X first, which return at once; the rest lays out a
// body, then adds currency and sign, then fits the width.
QString formatDec(Dec d, const QString &maskIn, const NumberNls &nls) {
    const NumMask m = parseNumMask(maskIn);
    if (m.tm) {
        // A text over 64 characters falls back to the exponent form, with enough places to keep
        // every digit. scientific() writes no sign, so it is put in front here.
        if (m.tm == 2 || textOf(d).size() > 64)
            return (d.neg ? QStringLiteral("-") : QString()) + scientific(d, std::max(0, int(d.digits.size()) - 1), 1);
        return textOf(d);
    }
    if (m.rn) {
        const Dec r = rounded(d, 0);
        // More than four integer digits are ruled out before the conversion. Values outside 1 to
        // 3999 fill the 15 places, the length of the longest numeral, MMMDCCCLXXXVIII.
        const int n = r.neg || r.exp > 4 ? 0 : intDigitsOf(r).toInt();
        if (n < 1 || n > 3999)
            return QString(15, QLatin1Char('#'));
        const QString s = m.rn == 2 ? roman(n).toLower() : roman(n);
        return m.fm ? s : s.rightJustified(15);
    }
    if (m.hex) {
        const int width = m.hex + m.hexZeros;
        const Dec r = rounded(d, 0);
        bool ok = true;
        // `ok` turns false beyond 64 bits; such a value, like a negative one, cannot be shown and
        // fills the field with #.
        const qulonglong n = r.zero() ? 0 : intDigitsOf(r).toULongLong(&ok);
        if (r.neg || !ok)
            return QString(m.length + 1, QLatin1Char('#'));
        QString s = QString::number(n, 16).toUpper();
        if (s.size() > width)
            return QString(m.length + 1, QLatin1Char('#'));
        if (m.hexLower)
            s = s.toLower();
        if (m.hexZeros)
            s = s.rightJustified(width, QLatin1Char('0'));
        return m.fm ? s : s.rightJustified(width + 1);
    }

    const QString cur = currencyText(m.currency, nls);
    const int curWidth = currencyWidth(m.currency);
    const int signWidth = m.sign == NumMask::Sign::Angle ? 2 : 1;
    int bodyWidth = 0;
    for (QChar c : m.intPart)
        bodyWidth += c == QLatin1Char('$') ? 0 : 1;
    bodyWidth += (m.point ? 1 : 0) + int(m.fracPart.size()) + std::max(0, m.vDigits);
    // The model $9,999.99 has a body of 8, one place for the currency and one for the sign, so
    // 1234.5 is right-justified in 10. With EEEE five more places leave room for an exponent such
    // as E+123.
    const int width = bodyWidth + curWidth + signWidth + (m.eeee ? 5 : 0);
    const QString overflow(m.length + 1, QLatin1Char('#'));

    QString body;
    bool negative = d.neg;
    if (m.eeee) {
        const int intPositions = int(m.intPart.count(QLatin1Char('9')) + m.intPart.count(QLatin1Char('0')));
        // The blanks from scientific() are removed because the justification at the end pads the
        // whole number.
        body = scientific(d, int(m.fracPart.size()), std::max(1, intPositions)).trimmed();
        negative = d.neg && !d.zero();
    } else {
        // V multiplies by a power of ten: 1.23 under 99V9 becomes 12.3 and prints as 12.
        if (m.vDigits > 0)
            d.exp += m.vDigits;
        const int places = int(m.fracPart.size());
        // Rounding comes before the digits are counted and the sign is taken: 99.5 under 99
        // becomes 100 and overflows, and -0.4 under 999 becomes 0 without a minus.
        d = rounded(d, places);
        negative = d.neg;
        QString intMask = m.intPart;
        intMask += QString(std::max(0, m.vDigits), QLatin1Char('9'));
        const int positions = int(intMask.count(QLatin1Char('9')) + intMask.count(QLatin1Char('0')));
        QString digits = intDigitsOf(d);
        if (digits.size() > positions)
            return overflow;
        // B shows a value that rounds to zero as blanks over the full width.
        if (m.blankZero && d.zero())
            return m.fm ? QString() : QString(width, QLatin1Char(' '));
        const int firstZero = int(intMask.indexOf(QLatin1Char('0')));
        const bool blankInt = m.blankZero && digits.isEmpty();
        // A value without integer digits still shows one 0 when the model has neither a 0 nor
        // decimals: 0 under 999. Under 9.9 the value 0.5 shows just .5.
        if (digits.isEmpty() && firstZero < 0 && places == 0 && !blankInt)
            digits = QStringLiteral("0");
        // lay the digits into the positions from the right; zeros from the first 0 of the model on
        int pos = positions;
        QString laid;
        bool printed = false;  // a digit already stands to the left
        for (int k = 0; k < intMask.size(); ++k) {
            const QChar c = intMask[k];
            if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
                // Counts positions from the right, where the digits are aligned. 5 under 0,099
                // gives 0,005: the positions without a digit show zeros because they lie at or
                // after the model's first 0.
                const int fromRight = --pos;
                if (fromRight < digits.size()) {
                    laid += digits[digits.size() - 1 - fromRight];
                    printed = true;
                } else if (firstZero >= 0 && k >= firstZero && !blankInt) {
                    laid += QLatin1Char('0');
                    printed = true;
                } else {
                    laid += QLatin1Char(' ');
                }
            } else if (c == QLatin1Char(',') || c == QLatin1Char('G')) {
                // A separator before the first shown digit becomes a blank, so 12 under 9,999 has
                // no stray comma.
                laid += printed ? (c == QLatin1Char('G') ? nls.group : QLatin1Char(',')) : QLatin1Char(' ');
            }
        }
        body = laid;
        if (m.point) {
            QString frac = fracDigitsOf(d, places);
            // FM drops trailing zeros at 9 positions and stops at a 0 position: 1.5 prints as 1.5
            // under FM990.99 and as 1.50 under FM990.00. The point itself stays, so 2 under
            // FM990.99 prints as "2.".
            if (m.fm)
                for (int k = places - 1; k >= 0 && m.fracPart[k] == QLatin1Char('9') && frac[k] == QLatin1Char('0'); --k)
                    frac.chop(1);
            body += (m.pointElem == QLatin1Char('D') ? nls.decimal : QLatin1Char('.')) + frac;
        }
    }
    // the sign and a leading currency float next to the first character shown
    int blanks = 0;
    // The blanks are cut off here and put back by the final justification, so the sign and
    // currency touch the number.
    while (blanks < body.size() && body[blanks] == QLatin1Char(' '))
        ++blanks;
    QString number = body.mid(blanks);
    if (!m.currency.isNull()) {
        if (m.currencyTrails)
            number += cur;
        else
            number.prepend(cur);
    }
    // The currency is already in place, so a leading sign goes outside it: -$5.
    switch (m.sign) {
    case NumMask::Sign::Default:
        if (negative)
            number.prepend(QLatin1Char('-'));
        break;
    case NumMask::Sign::Lead:
        number.prepend(negative ? QLatin1Char('-') : QLatin1Char('+'));
        break;
    case NumMask::Sign::Trail:
        number += negative ? QLatin1Char('-') : QLatin1Char('+');
        break;
    case NumMask::Sign::Minus:
        number += negative ? QLatin1Char('-') : QLatin1Char(' ');
        break;
    case NumMask::Sign::Angle:
        // A number that is not negative gets blanks in place of the brackets, so both kinds take
        // the same width.
        number = negative ? QLatin1Char('<') + number + QLatin1Char('>') : QLatin1Char(' ') + number + QLatin1Char(' ');
        break;
    }
    if (m.fm)
        return number.trimmed();
    // Catches what the digit count could not, such as a currency text longer than the room set
    // aside for it.
    if (number.size() > width)
        return overflow;
    return number.rightJustified(width);
}

QString unquoted(QString v) {
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

// Reads NAME = value pairs over the defaults of NumberNls, so a setting that is not named keeps
// its default.
NumberNls numberNls(const QString &params) {
    NumberNls nls;
    // The quoted form is tried before the bare one, so a quoted value may contain blanks.
    static const QRegularExpression item(QStringLiteral("(\\w+)\\s*=\\s*('(?:[^']|'')*'|\\S+)"));
    for (auto it = item.globalMatch(params); it.hasNext();) {
        const auto match = it.next();
        const QString name = match.captured(1).toUpper();
        const QString value = unquoted(match.captured(2));
        if (name == QLatin1String("NLS_NUMERIC_CHARACTERS")) {
            // The first character is the decimal sign and the second the group separator. They
            // must differ and be no digits, or parseNumber() could not tell them apart.
            if (value.size() != 2 || value[0] == value[1] || value[0].isDigit() || value[1].isDigit())
                bad(12705, "Cannot access NLS data files or invalid environment specified");
            nls.decimal = value[0];
            nls.group = value[1];
        } else if (name == QLatin1String("NLS_CURRENCY")) {
            nls.currency = value;
        } else if (name == QLatin1String("NLS_ISO_CURRENCY")) {
            // One territory is supported; its value is checked and not stored.
            if (value.compare(QLatin1String("AMERICA"), Qt::CaseInsensitive) != 0)
                bad(12705, "Cannot access NLS data files or invalid environment specified");
        } else if (name == QLatin1String("NLS_DUAL_CURRENCY")) {
            nls.dualCurrency = value;
        } else if (name == QLatin1String("NLS_DATE_LANGUAGE")) {
            if (value.compare(QLatin1String("AMERICAN"), Qt::CaseInsensitive) != 0 &&
                value.compare(QLatin1String("ENGLISH"), Qt::CaseInsensitive) != 0)
                bad(3001, "unimplemented feature: a date language other than American in the local database");
        } else {
            bad(12702, "invalid NLS parameter string used in SQL function");
        }
    }
    return nls;
}

bool isNumberFormat(const QString &mask) {
    try {
        const NumMask m = parseNumMask(mask);
        // Parsing alone is not enough, since a model such as a lone point gets through it without
        // a place for any digit.
        return m.rn || m.tm || m.hex || m.intPart.contains(QLatin1Char('9')) || m.intPart.contains(QLatin1Char('0')) ||
               m.fracPart.size() > 0 || m.vDigits > 0;
    } catch (const EOracleError &) {
        return false;
    }
}

// The double goes through its 15-digit decimal text, so the rounding works on decimal digits.
QString formatNumber(double v, const QString &mask, const NumberNls &nls) { return formatDec(decOf(v), mask, nls); }

// Takes the number as text so that digits beyond a double's precision reach the model.
QString formatNumberText(const QString &decimalText, const QString &mask, const NumberNls &nls) {
    Dec d;
    if (!decOf(decimalText, d))
        invalidNumber();
    return formatDec(d, mask, nls);
}

// Reads a text by the model and returns plain decimal text, so no precision is lost to a double.
// Sign and currency are taken off the ends first; what is left must match the digit positions.
QString parseNumber(const QString &textIn, const QString &mask, const NumberNls &nls) {
    const NumMask m = parseNumMask(mask);
    QString t = textIn.trimmed();
    if (m.tm || m.eeee) {
        Dec d;
        if (!decOf(t, d))
            invalidNumber();
        return textOf(d);
    }
    if (m.rn) {
        const QString up = t.toUpper();
        // Comparing with the spelling of each number from 1 to 3999 refuses irregular forms such
        // as IIII without a parser for Roman numerals.
        for (int n = 1; n <= 3999; ++n)
            if (roman(n) == up)
                return QString::number(n);
        invalidNumber();
    }
    if (m.hex) {
        bool ok = false;
        const qulonglong n = t.toULongLong(&ok, 16);
        if (!ok || t.size() > m.hex + m.hexZeros)
            invalidNumber();
        return QString::number(n);
    }
    bool negative = false;
    // Removes `s` from one end of the text, ignoring case, and tells whether it was there.
    auto take = [&](const QString &s, bool atEnd) {
        if (s.isEmpty())
            return false;
        if (atEnd ? t.endsWith(s, Qt::CaseInsensitive) : t.startsWith(s, Qt::CaseInsensitive)) {
            t = atEnd ? t.left(t.size() - s.size()) : t.mid(s.size());
            return true;
        }
        return false;
    };
    // A leading sign is optional, and so is the minus of MI, but a trailing S needs its plus or
    // minus. Under PR a text without brackets is positive, while an opening one demands the
    // closing one.
    switch (m.sign) {
    case NumMask::Sign::Default:
    case NumMask::Sign::Lead:
        if (take(QStringLiteral("-"), false))
            negative = true;
        else
            take(QStringLiteral("+"), false);
        break;
    case NumMask::Sign::Trail:
        if (take(QStringLiteral("-"), true))
            negative = true;
        else if (!take(QStringLiteral("+"), true))
            invalidNumber();
        break;
    case NumMask::Sign::Minus:
        negative = take(QStringLiteral("-"), true);
        break;
    case NumMask::Sign::Angle:
        if (take(QStringLiteral("<"), false)) {
            if (!take(QStringLiteral(">"), true))
                invalidNumber();
            negative = true;
        }
        break;
    }
    t = t.trimmed();
    // A currency in the model has to be present in the text, on the same side.
    if (!m.currency.isNull() && !take(currencyText(m.currency, nls), m.currencyTrails))
        invalidNumber();
    // A minus may also follow the currency: with the default sign both -$5 and $-5 are read.
    if (m.sign == NumMask::Sign::Default && !negative && take(QStringLiteral("-"), false))
        negative = true;
    const QChar point = m.pointElem == QLatin1Char('D') ? nls.decimal : QLatin1Char('.');
    // If the model has no point, one in the text stays in the integer part and is refused there as
    // no digit.
    const int at = m.point ? int(t.indexOf(point)) : -1;
    const QString intText = at < 0 ? t : t.left(at);
    const QString fracText = at < 0 ? QString() : t.mid(at + 1);
    // Fewer decimals than the model are accepted, more are not.
    if (fracText.size() > m.fracPart.size())
        invalidNumber();
    for (QChar c : fracText)
        if (!c.isDigit())
            invalidNumber();
    // the integer digits match the model from the right, separators where it has them
    QString intMask = m.intPart;
    intMask.remove(QLatin1Char('$'));
    intMask += QString(std::max(0, m.vDigits), QLatin1Char('9'));
    QString digits;
    int k = int(intMask.size()) - 1;
    // Fewer digits than positions are fine, but a separator must be where the model has it: under
    // 9,999 the text 1234 fails, as its 1 meets the comma.
    for (int i = int(intText.size()) - 1; i >= 0; --i, --k) {
        if (k < 0)
            invalidNumber();
        const QChar c = intText[i], e = intMask[k];
        if (e == QLatin1Char(',') || e == QLatin1Char('G')) {
            if (c != (e == QLatin1Char('G') ? nls.group : QLatin1Char(',')))
                invalidNumber();
        } else if (c.isDigit()) {
            digits.prepend(c);
        } else {
            invalidNumber();
        }
    }
    Dec d;
    if (!decOf(digits + QLatin1Char('.') + fracText + QLatin1Char('0'), d))
        invalidNumber();
    // Undoes the scaling that formatDec applies for V: 123 under 99V9 reads as 12.3.
    if (m.vDigits > 0)
        d.exp -= m.vDigits;
    d.neg = negative;
    // Called again after the sign is set, so that a negative zero comes back as plain 0.
    normalise(d);
    return textOf(d);
}
} // namespace vesk::db::local
