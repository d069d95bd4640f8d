#pragma once
// Oracle's implicit conversions as the local database makes them: text and
// dates with the session's date format, text to numbers, values as a NUMBER(p,s),
// CHAR(n) or VARCHAR2(n) column keeps them; and the session settings that govern them.
#include "db/local/lexer.h"

#include <QDateTime>
#include <QVariant>
#include <sqlite3.h>
#include <vector>

namespace vesk::db::local {

class LocalSession;

// A column type as declared.
struct ColumnType {
    enum Kind : unsigned char { Unknown, Text, Char, Number, Date, Binary };
    Kind kind = Unknown;
    int length = 0;       // CHAR / VARCHAR2; 0 when unbounded (CLOB, LONG)
    int precision = 0;    // NUMBER(p, s); 0 when none is given
    int scale = 0;
    bool scaled = false;  // values round to `scale` places (NUMBER(p), NUMBER(p, s), INTEGER)
    enum Storage : unsigned char { Inline, Lob, Long };
    Storage storage = Inline;  // CLOB and BLOB, LONG and LONG RAW
};
// The one reading of a declared type text (a column's, CAST's): NUMBER(p,s),
// VARCHAR2(n), DATE and their synonyms.
ColumnType columnType(const QString &declared);

// A text as Oracle reads a number (blanks, sign, digits, point, exponent):
// qlonglong or double; ORA-01722 for anything else, null for an empty text.
QVariant textToNumber(const QString &text);
// A value as a NUMBER column of type `t` stores it: a text read as a number,
// rounded to the scale; ORA-01438 when it has more digits than the precision allows.
QVariant toNumberColumn(const QVariant &v, const ColumnType &t);
// A column as ORA-12899 names it: "OWNER"."TABLE"."COLUMN".
QString columnLabel(const QString &owner, const QString &table, const QString &column);
// The length of a text as a column counts it. The database character set is
// single-byte (EE8MSWIN1250), so a byte is a character, for BYTE and CHAR
// semantics alike.
qsizetype columnLength(QStringView text);
// The length of a text too long for a VARCHAR2(maximum) column, 0 when it fits.
qsizetype excessLength(QStringView text, int maximum);
// A text as a CHAR(length) column keeps it: blank-padded, blanks beyond the
// length dropped. False, with the text's length in `actual`, when it is longer.
bool toCharColumn(QString &text, int length, qsizetype &actual);
// ORA-12899 for the column `label`.
[[noreturn]] void valueTooLarge(const QString &label, qsizetype actual, int maximum);
// A value as a column of type `t` stores it, for a write that does not go
// through a rewritten statement (dates as QDateTime); owner, table and column
// name it in ORA-12899.
QVariant toColumn(const LocalSession &c, const QVariant &v, const ColumnType &t, const QString &owner = {},
                  const QString &table = {}, const QString &column = {});
QDateTime textToDate(const LocalSession &c, const QString &text);
QString dateToText(const LocalSession &c, const QDateTime &d);

// ALTER SESSION SET ...
void alterSession(LocalSession &c, const std::vector<Token> &sig);

// The SQL functions rewritten statements call for the conversions.
void registerConversions(sqlite3 *db, LocalSession *c);

} // namespace vesk::db::local
