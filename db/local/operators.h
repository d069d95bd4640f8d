#pragma once
// Oracle's operators as the SQLite functions rewritten statements call:
// ora_add, ora_sub, ora_mul, ora_div, ora_neg (NUMBER in decimal, see
// decimal.h; a text operand read as a number, ORA-01722 when it is none) and
// the decimal SUM and AVG that replace SQLite's binary ones. Rewriting the
// operators into these calls is the expression analyser's work (expressions.h).
#include "db/local/decimal.h"

#include <QVariant>
#include <sqlite3.h>

namespace vesk::db::local {

class LocalSession;

// A NUMBER argument: an integer, a real, or a text read as Oracle reads a
// number. False for NULL; throws EOracleError (ORA-01722, ORA-00932) for a
// value that is no number.
bool numberArg(sqlite3_value *v, Decimal &out);
// A NUMBER result: an INTEGER when whole and within 64 bits, else the nearest
// REAL; ORA-01426 beyond the double's range.
void resultNumber(sqlite3_context *ctx, const Decimal &d);

// A number as the PL/SQL interpreter holds it (qlonglong or double), and back:
// a qlonglong when whole and within 64 bits; ORA-01426 beyond the double's range.
Decimal decimalOf(const QVariant &number);
QVariant numberOf(const Decimal &d);

// Oracle's date arithmetic in Julian seconds: the days between two dates, and
// a date moved by days (rounded to the second; ORA-01841 out of range).
Decimal daysBetween(qint64 later, qint64 earlier);
qint64 movedByDays(qint64 date, const Decimal &days);

void registerOperators(sqlite3 *db, LocalSession *c);

} // namespace vesk::db::local
