#pragma once
// Oracle's implicit conversions as the local database makes them: text and
// dates with the session's date format, text to numbers, values as a NUMBER(p,s)
// or CHAR(n) column keeps them; and the session settings that govern them.
#include "db/local/lexer.h"

#include <QDateTime>
#include <QVariant>
#include <sqlite3.h>
#include <vector>

namespace vesk::db::local {

class LocalConnection;

// A column type as declared.
struct ColumnType {
    enum Kind : unsigned char { Unknown, Text, Char, Number, Date, Binary };
    Kind kind = Unknown;
    int length = 0;       // CHAR / VARCHAR2
    int precision = 0;    // NUMBER(p, s); 0 when none is given
    int scale = 0;
    bool scaled = false;  // values round to `scale` places (NUMBER(p), NUMBER(p, s), INTEGER)
};
ColumnType columnType(const QString &declared);

// The date format of a new session, as Oracle's for the AMERICA territory.
inline const QString &defaultDateFormat() {
    static const QString f = QStringLiteral("DD-MON-RR");
    return f;
}

// A text as Oracle reads a number (blanks, sign, digits, point, exponent):
// qlonglong or double; ORA-01722 for anything else, null for an empty text.
QVariant textToNumber(const QString &text);
// A value as a NUMBER column of type `t` stores it: a text read as a number,
// rounded to the scale; ORA-01438 when it has more digits than the precision allows.
QVariant toNumberColumn(const QVariant &v, const ColumnType &t);
// A value as a column of type `t` stores it, for a write that does not go
// through a rewritten statement (dates as QDateTime).
QVariant toColumn(const LocalConnection &c, const QVariant &v, const ColumnType &t);
QDateTime textToDate(const LocalConnection &c, const QString &text);
QString dateToText(const LocalConnection &c, const QDateTime &d);

// ALTER SESSION SET ...
void alterSession(LocalConnection &c, const std::vector<Token> &sig);

// The SQL functions rewritten statements call for the conversions.
void registerConversions(sqlite3 *db, LocalConnection *c);

} // namespace vesk::db::local
