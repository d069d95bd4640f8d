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
// The NLS settings a number format model reads ('D', 'G', 'L', 'C', 'U'),
// American by default; numberNls() reads them from TO_CHAR's and TO_NUMBER's
// third argument ("NLS_NUMERIC_CHARACTERS = ',.' NLS_CURRENCY = 'x'").
struct NumberNls {
    QChar decimal = QLatin1Char('.');
    QChar group = QLatin1Char(',');
    QString currency = QStringLiteral("$");
    QString isoCurrency = QStringLiteral("USD");
    QString dualCurrency = QStringLiteral("$");
};
NumberNls numberNls(const QString &params);
// TO_CHAR of a number: every element of Oracle's number format models;
// ORA-01481 for a model Oracle refuses. The text form takes a decimal text
// ("-123.45", "1E+123") and is exact; the double form goes through its
// shortest decimal text of 15 digits.
QString formatNumber(double v, const QString &mask, const NumberNls &nls = {});
QString formatNumberText(const QString &decimalText, const QString &mask, const NumberNls &nls = {});
// TO_NUMBER with a model: the decimal text of the value; ORA-01722 when the
// text does not fit the model.
QString parseNumber(const QString &text, const QString &mask, const NumberNls &nls = {});
// True when the model is a valid number format model with a digit in it.
bool isNumberFormat(const QString &mask);
// Oracle's text of a number without a mask: ".5", "-1.25", "10".
QString numberText(double v);

} // namespace vesk::db::local
