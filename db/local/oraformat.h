#pragma once
// Oracle's date and number format masks (TO_CHAR, TO_DATE, TRUNC).
#include <QDateTime>
#include <QString>

namespace vesk::db::local {

QString formatDate(const QDateTime &d, const QString &mask);
// Throws EOracleError (ORA-01861 and friends) when the text does not match.
QDateTime parseDate(const QString &text, const QString &mask);
QDateTime truncDate(const QDateTime &d, const QString &mask);
QDateTime roundDate(const QDateTime &d, const QString &mask);
// ORA-01821 when Oracle would refuse the mask as a date format.
void checkDateFormat(const QString &mask);
QString formatNumber(double v, const QString &mask);
// Oracle's text of a number without a mask: ".5", "-1.25", "10".
QString numberText(double v);

} // namespace vesk::db::local
