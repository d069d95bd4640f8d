#pragma once
// The run-time types of the local database's values. SQLite knows integers,
// reals, texts and blobs; Oracle's DATE travels as a short tagged blob so that
// every function, operator and conversion can tell a date from a number or a
// text wherever the value flows, and memcmp order (SQLite's order of blobs) is
// date order, so comparisons, MIN/MAX, ORDER BY and indexes keep working.
#include <QByteArray>
#include <QDateTime>
#include <QVariant>
#include <sqlite3.h>

namespace vesk::db::local {

enum class ValueKind { Null, Number, Text, Date, Raw };

// A date blob: 2 magic bytes 0xD7 0xA7, then the Julian second (days * 86400 +
// seconds since midnight) as a big-endian int64 with its sign bit flipped.
inline constexpr int dateBlobSize = 10;

ValueKind kindOf(sqlite3_value *v);  // Number: INTEGER/REAL; Date: a date blob; Raw: other blobs
bool isDate(sqlite3_value *v);
bool isDateBlob(const void *data, int size);
bool isDateBlob(const QByteArray &b);
qint64 dateSeconds(sqlite3_value *v);  // precondition isDate
qint64 dateSeconds(const QByteArray &b); // precondition isDateBlob
QByteArray encodeDate(qint64 julianSeconds);
void resultDate(sqlite3_context *ctx, qint64 julianSeconds);
void bindDate(sqlite3_stmt *st, int index, qint64 julianSeconds);

// Julian seconds of a date and time as the session sees it (local time, whole seconds).
qint64 julianSeconds(const QDateTime &d);
QDateTime fromJulianSeconds(qint64 s);
inline constexpr qint64 secondsPerDay = 86400;

// A date as the blob a statement binds or a column stores.
inline QByteArray encodeDate(const QDateTime &d) { return encodeDate(julianSeconds(d)); }
inline void resultDate(sqlite3_context *ctx, const QDateTime &d) { resultDate(ctx, julianSeconds(d)); }
// A value read back from SQLite: a date blob becomes a QDateTime, anything else stays.
QVariant decodeValue(const QVariant &v);

} // namespace vesk::db::local
