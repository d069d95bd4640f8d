#pragma once
// Field texts read as the values other dBase tools (dBase, shapelib, GDAL)
// mean by them: numbers, dates and logicals, each of which may be NULL.
// Plain functions over text, so a caller can apply them by the type of the
// column a field feeds as well as by the field's own type letter.
//
//   std::string n;
//   if (dbfv::readNumber(t.GetFieldByName("KOLICINA"), n) == dbfv::Read::Null) ...
//
// No code page here: every text these functions accept is ASCII.
#include <string>
#include <string_view>

namespace vesk::dbfv {

enum class Read { Null, Value, Invalid };

// A number: blanks around, an optional sign, digits with at most one "."
// (".5" and "5." too) and an optional exponent ("1.5E+03"). Blank text, or
// text of "*" only (what dBase writes for a number too wide for its field,
// and other writers for NULL), is Null. A Value sets `canonical`, the same
// text for the same number: no "+", no leading zeros, no trailing zeros
// after the point, no exponent, "0" for every zero ("  5", "5.00" and "+05"
// all give "5"; "-.50" gives "-0.5").
Read readNumber(std::string_view text, std::string &canonical);

// Equal as numbers ("  5" and "5.0", ".5" and "0.50"), exactly, as decimal
// text; false unless both are numbers. Two NULLs are not numbers.
bool sameNumber(std::string_view a, std::string_view b);

struct Date {
    int year = 0, month = 0, day = 0;
};

// A date field: eight digits, year, month, day, of a real calendar day.
// Blank text or eight zeros is Null.
Read readDate(std::string_view text, Date &out);

// "YYYYMMDD" as a date field holds it.
std::string dateText(const Date &d);
// "DD.MM.YYYY", the layout the program gives Oracle's TO_DATE.
std::string dottedDate(const Date &d);

// A date text the program or Oracle writes, for a date field: "YYYYMMDD",
// "DD.MM.YYYY" or "YYYY-MM-DD", each optionally followed by a time (which a
// date field cannot hold). Blank text is Null.
Read parseDateText(std::string_view text, Date &out);

// A logical: T, t, Y, y true; F, f, N, n false; "?" or blank Null.
Read readLogical(std::string_view text, bool &out);

// A field's text as the transfers take it, by the field's type letter (C, N,
// D, L, M): empty for a NULL number, date or logical; a date as "DD.MM.YYYY";
// a number without the blanks that align it; any other text as it stands (so
// also a date field that holds no date, which the write taking it then names).
// The result views `text` or `scratch`.
std::string_view typedText(char type, std::string_view text, std::string &scratch);

} // namespace vesk::dbfv
