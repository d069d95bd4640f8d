// Oracle's RAW and byte functions and a few conversions as SQLite functions:
// HEXTORAW, RAWTOHEX, SYS_GUID, EMPTY_BLOB, EMPTY_CLOB, VSIZE, SOUNDEX,
// NLS_UPPER, NLS_LOWER, TO_CLOB, TO_TIMESTAMP, NEW_TIME, EXTRACT and the DATE
// and TIMESTAMP literals (quantified.h). The database
// character set is single-byte (EE8MSWIN1250): a character is a byte, so
// LENGTHB, SUBSTRB and INSTRB are LENGTH, SUBSTR and INSTR (functions.cpp).
// A TIMESTAMP is kept as a DATE: whole seconds.
#include "db/local/session.h"
#include "db/local/conversions.h"
#include "db/local/operators.h"
#include "db/local/oraformat.h"
#include "db/local/sql_functions.h"
#include "db/local/values.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace vesk::db::local {

namespace {

[[noreturn]] void fail(int code, const QString &text) { throw EOracleError(code, EOracleError::format(code, text)); }

void reportError(sqlite3_context *ctx, const EOracleError &e) {
    const QByteArray m = e.Message().toUtf8();
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

LocalSession *conn(sqlite3_context *ctx) { return static_cast<LocalSession *>(sqlite3_user_data(ctx)); }

bool isNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }

QString rawText(sqlite3_value *v) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// Any value as a text: a number as Oracle writes it, a date in the session's format.
QString textArg(sqlite3_context *ctx, sqlite3_value *v) {
    switch (kindOf(v)) {
    case ValueKind::Null: return {};
    case ValueKind::Date: return dateToText(*conn(ctx), fromJulianSeconds(dateSeconds(v)));
    case ValueKind::Raw:
        return QString::fromLatin1(QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v))
                                       .toHex()
                                       .toUpper());
    case ValueKind::Number:
        if (sqlite3_value_type(v) == SQLITE_FLOAT)
            return numberText(sqlite3_value_double(v));
        [[fallthrough]];
    default: return rawText(v);
    }
}

void resultText(sqlite3_context *ctx, const QString &s) {
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

#define GUARD_BEGIN try {
#define GUARD_END                                                                                                    \
    }                                                                                                                \
    catch (const EOracleError &e) {                                                                                  \
        reportError(ctx, e);                                                                                         \
    }

// Oracle's NUMBER as stored: an exponent byte, then base-100 digits (and 102
// after a negative one of fewer than 20 digits).
QByteArray numberBytes(const Decimal &value) {
    if (value.isZero())
        return QByteArray(1, char(0x80));
    std::string digits = value.toString();
    const bool negative = digits[0] == '-';
    if (negative)
        digits.erase(0, 1);
    if (const size_t e = digits.find('E'); e != std::string::npos)
        digits.erase(e);
    // value = 0.digits * 10^point
    int point = int(digits.size()) + value.exp;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (point % 2 != 0) {  // base-100 pairs start at an even place
        digits.insert(digits.begin(), '0');
        ++point;
    }
    if (digits.size() % 2)
        digits.push_back('0');
    QByteArray out;
    const int exponent = point / 2 - 1;  // of the first base-100 digit
    out.append(char(negative ? 62 - exponent : 193 + exponent));
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int pair = (digits[i] - '0') * 10 + (digits[i + 1] - '0');
        out.append(char(negative ? 101 - pair : pair + 1));
    }
    if (negative && out.size() < 21)
        out.append(char(102));
    return out;
}

// HEXTORAW(char): the bytes a text of hex digits names; ORA-01465 for another character.
void fHexToRaw(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    if (isNull(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (kindOf(a[0]) == ValueKind::Raw) {
        sqlite3_result_value(ctx, a[0]);
        return;
    }
    QString hex = textArg(ctx, a[0]);
    static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]*$"));
    if (!digits.match(hex).hasMatch())
        fail(1465, QStringLiteral("invalid hex number"));
    if (hex.size() % 2)
        hex.prepend(QLatin1Char('0'));
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    sqlite3_result_blob(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    GUARD_END
}

// RAWTOHEX(raw): its bytes as hex digits; a text is taken as its bytes.
void fRawToHex(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    switch (kindOf(a[0])) {
    case ValueKind::Null: sqlite3_result_null(ctx); return;
    case ValueKind::Raw: resultText(ctx, textArg(ctx, a[0])); return;
    case ValueKind::Number: {
        Decimal d;
        numberArg(a[0], d);
        resultText(ctx, QString::fromLatin1(numberBytes(d).toHex().toUpper()));
        return;
    }
    case ValueKind::Date: fail(932, QStringLiteral("inconsistent datatypes: expected - got DATE"));
    default: resultText(ctx, QString::fromLatin1(rawText(a[0]).toLatin1().toHex().toUpper()));
    }
    GUARD_END
}

void fSysGuid(sqlite3_context *ctx, int, sqlite3_value **) {
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    sqlite3_result_blob(ctx, words, int(sizeof words), SQLITE_TRANSIENT);
}

// An empty LOB: no NULL, of length 0.
void fEmptyBlob(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_zeroblob(ctx, 0); }
void fEmptyClob(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_text(ctx, "", 0, SQLITE_STATIC); }

// VSIZE: the bytes of Oracle's internal form of the value.
void fVsize(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    switch (kindOf(a[0])) {
    case ValueKind::Null: sqlite3_result_null(ctx); return;
    case ValueKind::Date: sqlite3_result_int(ctx, 7); return;
    case ValueKind::Raw: sqlite3_result_int(ctx, sqlite3_value_bytes(a[0])); return;
    case ValueKind::Number: {
        Decimal d;
        numberArg(a[0], d);
        sqlite3_result_int64(ctx, numberBytes(d).size());
        return;
    }
    default: {
        const qsizetype n = columnLength(rawText(a[0]));
        if (n == 0)
            sqlite3_result_null(ctx);
        else
            sqlite3_result_int64(ctx, n);
    }
    }
    GUARD_END
}

// SOUNDEX as Oracle documents it: the first letter, then the codes of the
// letters after it, a code repeated by neighbours (also across H and W) once,
// vowels, H, W and Y left out; padded with zeros to four. No letter: NULL.
void fSoundex(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    const QString s = isNull(a[0]) ? QString() : textArg(ctx, a[0]);
    auto code = [](QChar c) -> char {
        switch (c.toUpper().unicode()) {
        case 'B': case 'F': case 'P': case 'V': return '1';
        case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z': return '2';
        case 'D': case 'T': return '3';
        case 'L': return '4';
        case 'M': case 'N': return '5';
        case 'R': return '6';
        case 'H': case 'W': return 'h';
        default: return '0';  // vowels and Y
        }
    };
    qsizetype i = 0;
    while (i < s.size() && !(s[i].isLetter() && s[i].unicode() < 128))
        ++i;
    if (i == s.size()) {
        sqlite3_result_null(ctx);
        return;
    }
    QString out(s[i].toUpper());
    char last = code(s[i]);
    for (++i; i < s.size() && out.size() < 4; ++i) {
        if (!(s[i].isLetter() && s[i].unicode() < 128))
            continue;
        const char c = code(s[i]);
        if (c == 'h')
            continue;  // H and W keep the code before them
        if (c != '0' && c != last)
            out += QLatin1Char(c);
        last = c;
    }
    resultText(ctx, out.leftJustified(4, QLatin1Char('0')));
    GUARD_END
}

// NLS_UPPER / NLS_LOWER(char [, 'NLS_SORT = sort']): the sort is checked, the
// database's single-byte character set has no letter it would case otherwise.
template <bool upper> void fNlsCase(sqlite3_context *ctx, int n, sqlite3_value **a) {
    GUARD_BEGIN
    if (isNull(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (n > 1) {
        static const QRegularExpression param(QStringLiteral("^\\s*NLS_SORT\\s*=\\s*[A-Za-z_0-9]+\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
        if (isNull(a[1]) || !param.match(textArg(ctx, a[1])).hasMatch())
            fail(12702, QStringLiteral("invalid NLS parameter string used in SQL function"));
    }
    const QString s = textArg(ctx, a[0]);
    resultText(ctx, upper ? s.toUpper() : s.toLower());
    GUARD_END
}

void fToClob(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    if (kindOf(a[0]) == ValueKind::Raw)
        fail(932, QStringLiteral("inconsistent datatypes: expected - got BINARY"));
    resultText(ctx, textArg(ctx, a[0]));
    GUARD_END
}

// TO_TIMESTAMP(char [, fmt [, nls]]): as TO_DATE, with the fraction of a
// second (FF, X) read and dropped; without a format, Oracle's default
// DD-MON-RR HH.MI.SSXFF AM.
void fToTimestamp(sqlite3_context *ctx, int n, sqlite3_value **a) {
    GUARD_BEGIN
    if (isNull(a[0]) || (n > 1 && isNull(a[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (kindOf(a[0]) == ValueKind::Date) {
        sqlite3_result_value(ctx, a[0]);
        return;
    }
    QString text = textArg(ctx, a[0]);
    QString mask = n > 1 ? textArg(ctx, a[1]) : QStringLiteral("DD-MON-RR HH.MI.SSXFF AM");
    static const QRegularExpression fractionElement(QStringLiteral("(X|\\.|,)?FF[1-9]?"),
                                                    QRegularExpression::CaseInsensitiveOption);
    if (mask.contains(fractionElement)) {
        mask.remove(fractionElement);
        // the digits after the seconds
        static const QRegularExpression fraction(QStringLiteral("(\\d{1,2}[:.]\\d{1,2}[:.]\\d{1,2})[.,]\\d{1,9}"));
        text.replace(fraction, QStringLiteral("\\1"));
    }
    resultDate(ctx, parseDate(text, mask));
    GUARD_END
}

// NEW_TIME(date, zone1, zone2): the date in zone1 as it reads in zone2.
void fNewTime(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    if (isNull(a[0]) || isNull(a[1]) || isNull(a[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    static const QHash<QString, int> minutes{
        {QStringLiteral("AST"), -240}, {QStringLiteral("ADT"), -180}, {QStringLiteral("BST"), -660},
        {QStringLiteral("BDT"), -600}, {QStringLiteral("CST"), -360}, {QStringLiteral("CDT"), -300},
        {QStringLiteral("EST"), -300}, {QStringLiteral("EDT"), -240}, {QStringLiteral("GMT"), 0},
        {QStringLiteral("HST"), -600}, {QStringLiteral("HDT"), -540}, {QStringLiteral("MST"), -420},
        {QStringLiteral("MDT"), -360}, {QStringLiteral("NST"), -210}, {QStringLiteral("PST"), -480},
        {QStringLiteral("PDT"), -420}, {QStringLiteral("YST"), -540}, {QStringLiteral("YDT"), -480}};
    qint64 seconds;
    switch (kindOf(a[0])) {
    case ValueKind::Date: seconds = dateSeconds(a[0]); break;
    case ValueKind::Text: seconds = julianSeconds(textToDate(*conn(ctx), rawText(a[0]))); break;
    default: fail(932, QStringLiteral("inconsistent datatypes: expected DATE got NUMBER"));
    }
    const QString from = textArg(ctx, a[1]).trimmed().toUpper(), to = textArg(ctx, a[2]).trimmed().toUpper();
    if (!minutes.contains(from) || !minutes.contains(to))
        fail(1857, QStringLiteral("not a valid time zone"));
    resultDate(ctx, seconds + qint64(minutes.value(to) - minutes.value(from)) * 60);
    GUARD_END
}

// DATE 'YYYY-MM-DD' and TIMESTAMP 'YYYY-MM-DD HH24:MI:SS[.FF]' (quantified.h).
template <bool timestamp> void fDatetimeLiteral(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    static const QRegularExpression date(QStringLiteral("^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression stamp(
        QStringLiteral("^(\\d{1,4})-(\\d{1,2})-(\\d{1,2}) (\\d{1,2}):(\\d{1,2}):(\\d{1,2})(\\.\\d{0,9})?$"));
    const QRegularExpressionMatch m = (timestamp ? stamp : date).match(rawText(a[0]).trimmed());
    if (!m.hasMatch())
        fail(1861, QStringLiteral("literal does not match format string"));
    const int year = m.captured(1).toInt(), month = m.captured(2).toInt(), day = m.captured(3).toInt();
    if (year == 0)
        fail(1841, QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
    if (month < 1 || month > 12)
        fail(1843, QStringLiteral("not a valid month"));
    const QDate d(year, month, 1);
    if (day < 1 || day > d.daysInMonth())
        fail(1847, QStringLiteral("day of month must be between 1 and last day of month"));
    QTime time(0, 0);
    if (timestamp) {
        const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), sec = m.captured(6).toInt();
        if (h > 23)
            fail(1850, QStringLiteral("hour must be between 0 and 23"));
        if (mi > 59)
            fail(1851, QStringLiteral("minutes must be between 0 and 59"));
        if (sec > 59)
            fail(1852, QStringLiteral("seconds must be between 0 and 59"));
        time = QTime(h, mi, sec);
    }
    resultDate(ctx, QDateTime(QDate(year, month, day), time));
    GUARD_END
}

// ORA_EXTRACT('FIELD', value, timestamp): EXTRACT(FIELD FROM value) (quantified.h).
void fExtract(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    const QString field = rawText(a[0]);
    static const QStringList fields{QStringLiteral("YEAR"),   QStringLiteral("MONTH"),  QStringLiteral("DAY"),
                                    QStringLiteral("HOUR"),   QStringLiteral("MINUTE"), QStringLiteral("SECOND")};
    const qsizetype which = fields.indexOf(field);
    if (which < 0 && !field.startsWith(QLatin1String("TIMEZONE_")))
        fail(907, QStringLiteral("missing right parenthesis"));
    QDateTime d;
    switch (kindOf(a[1])) {
    case ValueKind::Null: sqlite3_result_null(ctx); return;
    case ValueKind::Date: d = fromJulianSeconds(dateSeconds(a[1])); break;
    case ValueKind::Text: d = textToDate(*conn(ctx), rawText(a[1])); break;
    default: fail(30076, QStringLiteral("invalid extract field for extract source"));
    }
    // a DATE has no time fields as EXTRACT sees it, and nothing here has a time zone
    if (which < 0 || (which >= 3 && sqlite3_value_int(a[2]) == 0))
        fail(30076, QStringLiteral("invalid extract field for extract source"));
    const int values[] = {d.date().year(), d.date().month(), d.date().day(),
                          d.time().hour(), d.time().minute(), d.time().second()};
    sqlite3_result_int(ctx, values[which]);
    GUARD_END
}

} // namespace

void registerByteFunctions(sqlite3 *db, LocalSession *c) {
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    const struct {
        const char *name;
        int args;
        void (*f)(sqlite3_context *, int, sqlite3_value **);
        int flags;
    } fns[] = {
        {"hextoraw", 1, fHexToRaw, pure},
        {"rawtohex", 1, fRawToHex, pure},
        {"sys_guid", 0, fSysGuid, SQLITE_UTF8},
        {"empty_blob", 0, fEmptyBlob, pure},
        {"empty_clob", 0, fEmptyClob, pure},
        {"vsize", 1, fVsize, pure},
        {"soundex", 1, fSoundex, pure},
        {"nls_upper", 1, fNlsCase<true>, pure},
        {"nls_upper", 2, fNlsCase<true>, pure},
        {"nls_lower", 1, fNlsCase<false>, pure},
        {"nls_lower", 2, fNlsCase<false>, pure},
        // what reads the session's date format is no more deterministic than TO_CHAR(d)
        {"to_clob", 1, fToClob, SQLITE_UTF8},
        {"to_timestamp", 1, fToTimestamp, SQLITE_UTF8},
        {"to_timestamp", 2, fToTimestamp, pure},
        {"to_timestamp", 3, fToTimestamp, pure},
        {"new_time", 3, fNewTime, SQLITE_UTF8},
        {"ora_date_literal", 1, fDatetimeLiteral<false>, pure},
        {"ora_timestamp_literal", 1, fDatetimeLiteral<true>, pure},
        {"ora_extract", 3, fExtract, SQLITE_UTF8},
    };
    for (const auto &f : fns)
        sqlite3_create_function_v2(db, f.name, f.args, f.flags, c, f.f, nullptr, nullptr, nullptr);
}

} // namespace vesk::db::local
