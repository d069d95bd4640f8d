// The 7-byte DATE of the Oracle wire format: century and year in excess-100,
// month, day, then hour, minute and second in excess-1.
#pragma once

#include <QDateTime>

namespace vesk::db::oci {

inline QDateTime fromOracleDate(const unsigned char *d)
{
    const int year = (d[0] - 100) * 100 + (d[1] - 100);
    return QDateTime(QDate(year, d[2], d[3]), QTime(d[4] - 1, d[5] - 1, d[6] - 1));
}

inline void toOracleDate(const QDateTime &dt, unsigned char *d)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    d[0] = static_cast<unsigned char>(date.year() / 100 + 100);
    d[1] = static_cast<unsigned char>(date.year() % 100 + 100);
    d[2] = static_cast<unsigned char>(date.month());
    d[3] = static_cast<unsigned char>(date.day());
    d[4] = static_cast<unsigned char>(time.hour() + 1);
    d[5] = static_cast<unsigned char>(time.minute() + 1);
    d[6] = static_cast<unsigned char>(time.second() + 1);
}

} // namespace vesk::db::oci
