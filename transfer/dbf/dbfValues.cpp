/*
 * Turns the texts of table fields into numbers, dates and logicals, and dates back into text. The
 * readers trim blanks first, then tell a NULL from a malformed text, and set their output only
 * when they return Value. Numbers are handled as decimal digits, never as floating point, so
 * comparing two of them is comparing their canonical texts. typedText sits on top and picks the
 * reader by the field's type letter. Nothing is shared between calls; the one lifetime to watch is
 * that of the scratch string a returned view may point into.
 */
#include "transfer/dbf/dbfValues.h"

#include <algorithm>

namespace vesk::dbfv {
namespace {

// Strips every byte up to 32, so control characters and NULs go as well as blanks. The casts
// matter where char is signed: bytes from 128 up would be negative there and would be cut off as
// blanks.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32)
        s.remove_suffix(1);
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32)
        s.remove_prefix(1);
    return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits only, the value of at most 9 of them.
bool digitsValue(std::string_view s, int &out)
{
    // Nine digits give at most 999999999, which fits an int, so the loop below cannot overflow. A
    // refusal leaves `out` as it was.
    if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), isDigit))
        return false;
    out = 0;
    for (char c : s)
        out = out * 10 + (c - '0');
    return true;
}

bool realDay(const Date &d)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1)
        return false;
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    // The leap test adds as 0 or 1: February 2024 has 28 + 1 days, February 1900 only 28. The
    // range checks above must come first, since the month indexes the table.
    return d.day <= days[d.month - 1] + (d.month == 2 && leap);
}

// What may follow a date in a text with a time: " 13:45:00", "T13:45", " 00:00:00.000".
bool timeTail(std::string_view s)
{
    if (s.empty())
        return true;
    if (s.front() != ' ' && s.front() != 'T')
        return false;
    s.remove_prefix(1);
    // Looks at the characters only, as the time is dropped anyway. A separator with nothing after
    // it is refused.
    return !s.empty() && isDigit(s.front()) &&
           std::all_of(s.begin(), s.end(), [](char c) { return isDigit(c) || c == ':' || c == '.'; });
}

void put2(std::string &out, int v)
{
    out += char('0' + v / 10 % 10);
    out += char('0' + v % 10);
}

void put4(std::string &out, int v)
{
    put2(out, v / 100);
    put2(out, v % 100);
}

} // namespace

// Collects the digits without their point and keeps its place in intDigits, the count of digits
// before it. Exponent and zeros then only move that count or shorten the digits, and the text is
// spelt out once at the end.
Read readNumber(std::string_view text, std::string &canonical)
{
    std::string_view s = trim(text);
    if (s.empty() || std::all_of(s.begin(), s.end(), [](char c) { return c == '*'; }))
        return Read::Null;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::string digits;
    long long intDigits = 0;
    bool point = false;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i])) {
            digits += s[i];
            intDigits += !point;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.empty())
        return Read::Invalid;
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E')
            return Read::Invalid;
        std::string_view e = s.substr(i + 1);
        bool eNegative = false;
        if (!e.empty() && (e.front() == '+' || e.front() == '-')) {
            eNegative = e.front() == '-';
            e.remove_prefix(1);
        }
        int exponent = 0;
        // Wider than any NUMBER: refused rather than spelt out in digits.
        if (!digitsValue(e, exponent) || exponent > 400)
            return Read::Invalid;
        // The exponent just moves the point: "1.5E+03" has digits "15" and intDigits 1, which
        // becomes 4, and is written as "1500".
        intDigits += eNegative ? -exponent : exponent;
    }
    // digits x 10^(intDigits - size): leading and trailing zeros say nothing.
    std::size_t first = digits.find_first_not_of('0');
    // Returns before the sign is used, so "-0.00" gives "0" and equals any other zero.
    if (first == std::string::npos) {
        canonical = "0";
        return Read::Value;
    }
    // Each leading zero dropped takes one place from the count, which may go below zero: "0.05"
    // has digits "005" and intDigits 1, then "5" and -1, written as "0." + "0" + "5".
    intDigits -= (long long)first;
    digits.erase(0, first);
    // Trailing zeros leave intDigits alone, since it counts from the left: "500" becomes "5" with
    // intDigits 3, and the two zeros are put back below.
    digits.erase(digits.find_last_not_of('0') + 1);
    const long long n = (long long)digits.size();
    canonical.assign(negative ? "-" : "");
    if (intDigits <= 0)
        canonical += "0." + std::string(std::size_t(-intDigits), '0') + digits;
    else if (intDigits >= n)
        canonical += digits + std::string(std::size_t(intDigits - n), '0');
    else
        canonical += digits.substr(0, std::size_t(intDigits)) + "." + digits.substr(std::size_t(intDigits));
    return Read::Value;
}

bool sameNumber(std::string_view a, std::string_view b)
{
    std::string ca, cb;
    return readNumber(a, ca) == Read::Value && readNumber(b, cb) == Read::Value && ca == cb;
}

Read readDate(std::string_view text, Date &out)
{
    std::string_view s = trim(text);
    if (s.empty() || s == "00000000")
        return Read::Null;
    Date d;
    if (s.size() != 8 || !digitsValue(s.substr(0, 4), d.year) || !digitsValue(s.substr(4, 2), d.month) ||
        !digitsValue(s.substr(6, 2), d.day) || !realDay(d))
        return Read::Invalid;
    out = d;
    return Read::Value;
}

std::string dateText(const Date &d)
{
    std::string out;
    put4(out, d.year);
    put2(out, d.month);
    put2(out, d.day);
    return out;
}

std::string dottedDate(const Date &d)
{
    std::string out;
    put2(out, d.day);
    out += '.';
    put2(out, d.month);
    out += '.';
    put4(out, d.year);
    return out;
}

Read parseDateText(std::string_view text, Date &out)
{
    std::string_view s = trim(text);
    if (s.empty())
        return Read::Null;
    // Eight digits go to readDate, so "00000000" is Null here too.
    if (s.size() == 8 && std::all_of(s.begin(), s.end(), isDigit))
        return readDate(s, out);
    Date d;
    // The time is split off before anything is measured, because the year's length is taken from
    // the end of the date part: "5.3.2024 10:00" leaves "5.3.2024", with points at 1 and 3 and
    // four characters after the second.
    std::size_t end = s.find_first_of(" T");
    std::string_view date = s.substr(0, end), tail = end == std::string_view::npos ? std::string_view() : s.substr(end);
    bool ok = false;
    if (std::size_t p1 = date.find('.'), p2 = date.find('.', p1 + 1); p1 != std::string_view::npos && p2 != std::string_view::npos) {
        // D.M.YYYY or DD.MM.YYYY
        ok = p1 <= 2 && p2 - p1 - 1 <= 2 && date.size() - p2 - 1 == 4 && digitsValue(date.substr(0, p1), d.day) &&
             digitsValue(date.substr(p1 + 1, p2 - p1 - 1), d.month) && digitsValue(date.substr(p2 + 1), d.year);
    } else if (date.size() == 10 && date[4] == '-' && date[7] == '-') {
        ok = digitsValue(date.substr(0, 4), d.year) && digitsValue(date.substr(5, 2), d.month) &&
             digitsValue(date.substr(8, 2), d.day);
    }
    if (!ok || !realDay(d) || !timeTail(tail))
        return Read::Invalid;
    out = d;
    return Read::Value;
}

Read readLogical(std::string_view text, bool &out)
{
    std::string_view s = trim(text);
    if (s.empty() || s == "?")
        return Read::Null;
    if (s.size() != 1)
        return Read::Invalid;
    switch (s.front()) {
    case 'T': case 't': case 'Y': case 'y': out = true; return Read::Value;
    case 'F': case 'f': case 'N': case 'n': out = false; return Read::Value;
    }
    return Read::Invalid;
}

std::string_view typedText(char type, std::string_view text, std::string &scratch)
{
    switch (type) {
    case 'D': {
        Date d;
        const Read r = readDate(text, d);
        if (r == Read::Null)
            return {};
        if (r == Read::Value) {
            scratch = dottedDate(d);
            return scratch;
        }
        return text;
    }
    case 'N': {
        std::string canonical;
        // Only Null matters here; the canonical form is dropped, so "  5.00" comes back as "5.00",
        // and a malformed number also comes back trimmed.
        if (readNumber(text, canonical) == Read::Null)
            return {};
        return trim(text);
    }
    case 'L': {
        bool b = false;
        if (readLogical(text, b) == Read::Null)
            return {};
        return text;
    }
    default:
        return text;
    }
}

} // namespace vesk::dbfv
