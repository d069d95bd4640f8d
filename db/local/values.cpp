// The run-time types of the local database's values.
#include "db/local/values.h"

#include <cstring>

namespace vesk::db::local {

namespace {
constexpr unsigned char tag0 = 0xD7, tag1 = 0xA7;
constexpr quint64 signBit = quint64(1) << 63;

qint64 decode(const unsigned char *p) {
    quint64 u = 0;
    for (int i = 2; i < dateBlobSize; ++i)
        u = (u << 8) | p[i];
    return qint64(u ^ signBit);
}
}

bool isDateBlob(const void *data, int size) {
    const auto *p = static_cast<const unsigned char *>(data);
    return size == dateBlobSize && p && p[0] == tag0 && p[1] == tag1;
}

bool isDateBlob(const QByteArray &b) { return isDateBlob(b.constData(), int(b.size())); }

ValueKind kindOf(sqlite3_value *v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return ValueKind::Null;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return ValueKind::Number;
    case SQLITE_TEXT:
        return ValueKind::Text;
    default:
        return isDateBlob(sqlite3_value_blob(v), sqlite3_value_bytes(v)) ? ValueKind::Date : ValueKind::Raw;
    }
}

bool isDate(sqlite3_value *v) {
    return sqlite3_value_type(v) == SQLITE_BLOB && isDateBlob(sqlite3_value_blob(v), sqlite3_value_bytes(v));
}

qint64 dateSeconds(sqlite3_value *v) { return decode(static_cast<const unsigned char *>(sqlite3_value_blob(v))); }

qint64 dateSeconds(const QByteArray &b) { return decode(reinterpret_cast<const unsigned char *>(b.constData())); }

QByteArray encodeDate(qint64 julianSeconds) {
    QByteArray b(dateBlobSize, Qt::Uninitialized);
    b[0] = char(tag0);
    b[1] = char(tag1);
    quint64 u = quint64(julianSeconds) ^ signBit;
    for (int i = dateBlobSize - 1; i >= 2; --i) {
        b[i] = char(u & 0xFF);
        u >>= 8;
    }
    return b;
}

void resultDate(sqlite3_context *ctx, qint64 julianSeconds) {
    const QByteArray b = encodeDate(julianSeconds);
    sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void bindDate(sqlite3_stmt *st, int index, qint64 julianSeconds) {
    const QByteArray b = encodeDate(julianSeconds);
    sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

qint64 julianSeconds(const QDateTime &d) {
    // A DATE is a wall-clock time: a local one is read as it stands (also one in
    // a daylight-saving gap, which Qt holds as invalid), a UTC one too (the form
    // of such a time here); another is read in local time.
    const QDateTime l = d.timeSpec() == Qt::LocalTime || d.timeSpec() == Qt::UTC ? d : d.toLocalTime();
    const QTime t = l.time();
    return l.date().toJulianDay() * secondsPerDay + t.hour() * 3600 + t.minute() * 60 + t.second();
}

QDateTime fromJulianSeconds(qint64 s) {
    qint64 day = s / secondsPerDay, secs = s % secondsPerDay;
    if (secs < 0) {
        --day;
        secs += secondsPerDay;
    }
    const QDate date = QDate::fromJulianDay(day);
    const QTime time = QTime(0, 0).addSecs(int(secs));
    const QDateTime local(date, time);
    // a time the local clock skips (a daylight-saving gap) is still a DATE
    return local.isValid() ? local : QDateTime(date, time, Qt::UTC);
}

QVariant decodeValue(const QVariant &v) {
    if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        if (isDateBlob(b))
            return fromJulianSeconds(dateSeconds(b));
    }
    return v;
}

} // namespace vesk::db::local
