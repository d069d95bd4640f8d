/*
 * Turns Oracle values into the forms the local SQLite database keeps, and rejects those a column
 * could not take with Oracle's own error codes. A declared type text becomes a ColumnType, and
 * that type then steers how toColumn rounds, pads, measures or parses a value. The ora_ functions
 * apply the same helpers inside SQL statements: they read their arguments from SQLite, convert
 * them, and turn a thrown EOracleError into an SQLite error. Both routes read the session's
 * dateFormat, which alterSession changes, so a date and its text depend on the session at the
 * moment of conversion. registerConversions has to run on a connection before a statement there
 * can call these functions.
 */
#include "db/local/conversions.h"

#include "db/local/session.h"
#include "db/local/oraformat.h"
#include "db/local/values.h"

#include <QLocale>
#include <QRegularExpression>
#include <cctype>
#include <cmath>
#include <iterator>

namespace vesk::db::local {

namespace {

[[noreturn]] void oraFail(int code, const QString &text) { throw EOracleError(code, EOracleError::format(code, text)); }
[[noreturn]] void invalidNumber() { oraFail(1722, QStringLiteral("invalid number")); }

// Rounds to `scale` decimal places (negative: left of the point) on the
// shortest decimal text of the value, so 1.005 rounds as the 1.005 written.
double roundDecimal(double v, int scale) {
    // Zero and non-finite values leave here because the digit arithmetic below needs a first
    // significant digit and a decimal exponent.
    if (!std::isfinite(v) || v == 0)
        return v;
    // The shortest text that reads back as the same double carries the digits as written. 1.005
    // gives "1.005e+00", so the digits are 1005 and the exponent 0, although the binary value lies
    // slightly off 1.005.
    const QString e = QString::number(std::fabs(v), 'e', QLocale::FloatingPointShortest);  // d.ddde+XX
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(ePos).remove(QLatin1Char('.'));
    const int exp = e.mid(ePos + 1).toInt();
    // The first digit stands at 10^exp, so exp + 1 digits lie left of the point and `scale` more
    // are kept. For 1.005 at scale 2 that is 0 + 2 + 1 = 3; for 12345 at scale -2 it is 4 - 2 + 1
    // = 3.
    const int keep = exp + scale + 1;  // digits that stay
    if (keep >= digits.size())
        return v;
    // Below zero, even the first digit lies more than one place right of the rounding position, so
    // it cannot round up. At exactly zero it still can: 0.7 at scale 0 keeps no digit, but its 7
    // carries into a 1.
    if (keep < 0)
        return 0;
    QString kept = digits.left(keep);
    int resultExp = exp - keep + 1;  // the power of ten of the last kept digit
    // Half rounds away from zero, as the sign is put back only at the end. The carry runs left
    // through nines: 9.99 at scale 1 keeps "99", which becomes "00" and then "100", and with
    // resultExp -1 that reads 10.
    if (digits[keep] >= QLatin1Char('5')) {
        int j = int(kept.size()) - 1;
        for (; j >= 0 && kept[j] == QLatin1Char('9'); --j)
            kept[j] = QLatin1Char('0');
        if (j < 0)
            kept.prepend(QLatin1Char('1'));
        else
            kept[j] = QChar(kept[j].unicode() + 1);
    }
    if (kept.isEmpty())
        return 0;
    // Parsing the decimal text gives the double nearest to the rounded value; multiplying by a
    // power of ten could add an error of its own.
    const double r = (kept + QStringLiteral("e%1").arg(resultExp)).toDouble();
    return v < 0 ? -r : r;
}

// Gives a whole result as a 64-bit integer so that it is stored as one. The limit stays just under
// 2^63 (about 9.22e18), beyond which the cast would be undefined; larger values remain doubles.
QVariant numberResult(double v, bool whole) {
    if (whole && std::fabs(v) < 9.2e18)
        return qlonglong(v);
    return v;
}

} // namespace

// Sorts a declared type by its leading or contained words. The order of the tests matters: LONG
// RAW has to be caught as binary before the later test takes LONG as text, and CHAR at the start
// has to be split off before the test that finds CHAR anywhere, as in VARCHAR2.
ColumnType columnType(const QString &declared) {
    ColumnType t;
    const QString d = declared.trimmed().toUpper();
    // The closing parenthesis is not part of the pattern, so VARCHAR2(10 CHAR) still yields 10.
    // The second group takes a minus sign for scales such as NUMBER(5,-2).
    static const QRegularExpression args(QStringLiteral("\\(\\s*(\\d+|\\*)\\s*(?:,\\s*(-?\\d+)\\s*)?"));
    const auto m = args.match(d);
    const bool given = m.hasMatch();
    const int a = given && m.captured(1) != QLatin1String("*") ? m.captured(1).toInt() : 0;
    if (d.startsWith(QLatin1String("DATE")) || d.startsWith(QLatin1String("TIMESTAMP"))) {
        t.kind = ColumnType::Date;
    } else if (d.startsWith(QLatin1String("NUMBER")) || d.startsWith(QLatin1String("NUMERIC")) ||
               d.startsWith(QLatin1String("DECIMAL")) || d.startsWith(QLatin1String("DEC"))) {
        t.kind = ColumnType::Number;
        // A bare NUMBER stays unscaled and keeps a value as given. NUMBER(10) means scale 0, so it
        // rounds to whole numbers, and NUMBER(*,2) takes the full 38 digits with scale 2.
        if (given) {
            t.precision = m.captured(1) == QLatin1String("*") ? 38 : a;
            t.scale = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
            t.scaled = true;
        }
    } else if (d.startsWith(QLatin1String("INT")) || d.startsWith(QLatin1String("SMALLINT"))) {
        // The integer types behave as NUMBER(38,0): scaled, so that fractions are rounded off on
        // the way in.
        t.kind = ColumnType::Number;
        t.precision = 38;
        t.scaled = true;
    } else if (d.startsWith(QLatin1String("FLOAT")) || d.startsWith(QLatin1String("REAL")) ||
               d.startsWith(QLatin1String("DOUBLE")) || d.startsWith(QLatin1String("BINARY_"))) {
        // Floating types leave `scaled` unset even when a precision is given, so toNumberColumn
        // neither rounds nor limits them.
        t.kind = ColumnType::Number;
    } else if (d.contains(QLatin1String("BLOB")) || d.startsWith(QLatin1String("RAW")) ||
               d.startsWith(QLatin1String("LONG RAW")) || d.startsWith(QLatin1String("BFILE"))) {
        t.kind = ColumnType::Binary;
        t.length = given ? a : 0;
        t.storage = d.startsWith(QLatin1String("LONG")) ? ColumnType::Long
                  : d.startsWith(QLatin1String("RAW"))  ? ColumnType::Inline
                                                         : ColumnType::Lob;
    } else if (d.startsWith(QLatin1String("CHAR")) || d.startsWith(QLatin1String("NCHAR")) ||
               d.startsWith(QLatin1String("CHARACTER"))) {
        // CHARACTER VARYING is a variable-length text despite its first word and must not be
        // blank-padded. A plain CHAR without a length is one character long.
        if (d.contains(QLatin1String("VARYING"))) {
            t.kind = ColumnType::Text;
            t.length = given ? a : 0;
        } else {
            t.kind = ColumnType::Char;
            t.length = given ? a : 1;
        }
    } else if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) ||
               d.startsWith(QLatin1String("LONG")) || d.contains(QLatin1String("TEXT"))) {
        t.kind = ColumnType::Text;
        t.length = given ? a : 0;
        t.storage = d.contains(QLatin1String("CLOB")) ? ColumnType::Lob
                  : d.startsWith(QLatin1String("LONG")) ? ColumnType::Long
                                                        : ColumnType::Inline;
    }
    return t;
}

// Reads a text as a number by a strict grammar: an optional sign, digits with an optional point,
// and an optional exponent. Blanks around it are dropped, and a blank text gives an invalid
// QVariant, which stands for NULL. Anything left over is ORA-01722.
QVariant textToNumber(const QString &text) {
    const QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))
        ++i;
    qsizetype digits = 0;
    bool point = false, exponent = false;
    for (; i < n && s[i].isDigit(); ++i)
        ++digits;
    if (i < n && s[i] == QLatin1Char('.')) {
        point = true;
        for (++i; i < n && s[i].isDigit(); ++i)
            ++digits;
    }
    // At least one digit is needed on either side of the point: ".5" and "5." pass, while "." and
    // "-" fail.
    if (digits == 0)
        invalidNumber();
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        exponent = true;
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            ++i;
        const qsizetype st = i;
        while (i < n && s[i].isDigit())
            ++i;
        if (i == st)
            invalidNumber();
    }
    if (i != n)
        invalidNumber();
    bool ok = false;
    // Plain integers go through 64 bits first, as a double would lose digits above 2^53. One that
    // does not fit falls through and is kept as a double.
    if (!point && !exponent) {
        const qlonglong v = s.toLongLong(&ok);
        if (ok)
            return v;
    }
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        oraFail(1426, QStringLiteral("numeric overflow"));
    return d;
}

// Converts to a number first and then fits it to the column's scale and precision. NULL and blank
// text come back as an invalid QVariant. Without `scaled` the converted number is returned
// unrounded and unlimited.
QVariant toNumberColumn(const QVariant &v, const ColumnType &t) {
    if (!v.isValid() || v.isNull())
        return {};
    QVariant n = v;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        n = v.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        break;
    case QMetaType::QString:
        n = textToNumber(v.toString());
        if (!n.isValid())
            return {};
        break;
    default:
        invalidNumber();
    }
    if (!t.scaled)
        return n;
    double d = n.toDouble();
    // A 64-bit integer has no decimals, so a scale of zero or more cannot change it. Skipping the
    // rounding and returning `n` itself avoids sending a long integer through a double and losing
    // its last digits.
    const bool whole = n.typeId() == QMetaType::LongLong;
    if (!(whole && t.scale >= 0))
        d = roundDecimal(d, t.scale);
    // The limit is tested after rounding, since rounding can add a digit. NUMBER(5,2) leaves three
    // digits before the point, so 999.994 is stored as 999.99, but 999.995 rounds to 1000 and
    // fails. The 309 guard keeps the power of ten within the range of a double.
    if (t.precision > 0 && t.precision - t.scale < 309 &&
        std::fabs(d) >= std::pow(10.0, t.precision - t.scale))
        oraFail(1438, QStringLiteral("value larger than specified precision allowed for this column"));
    if (whole && t.scale >= 0)
        return n;
    // With a scale of zero or less nothing is left after the point, so the result may become an
    // integer: 12345 in NUMBER(5,-2) is stored as the integer 12300.
    return numberResult(d, t.scale <= 0);
}

// Reads by the session's current format, so the same text can give another date, or fail, after an
// ALTER SESSION.
QDateTime textToDate(const LocalSession &c, const QString &text) { return parseDate(text, c.dateFormat); }
QString dateToText(const LocalSession &c, const QDateTime &d) { return formatDate(d, c.dateFormat); }

QString columnLabel(const QString &owner, const QString &table, const QString &column) {
    return QStringLiteral("\"%1\".\"%2\".\"%3\"").arg(owner, table, column);
}

// Counts characters as Unicode code points. QString holds UTF-16, where a character outside the
// basic plane takes two units, so the low surrogate of a pair is not counted.
qsizetype columnLength(QStringView text) {
    qsizetype n = text.size();
    for (const QChar ch : text)
        if (ch.isLowSurrogate())
            --n;
    return n;
}

// Returns the length to report when the text is too long, and 0 when it fits or when `maximum`
// sets no limit. The number of UTF-16 units is never below that of characters, so a text within
// the limit by units needs no counting.
qsizetype excessLength(QStringView text, int maximum) {
    if (maximum <= 0 || text.size() <= maximum)
        return 0;
    const qsizetype n = columnLength(text);
    return n > maximum ? n : 0;
}

// Brings the text to exactly `length` characters in place. Surplus blanks at the end are cut
// rather than refused: "ab   " fits CHAR(2) as "ab". On failure the text is left unchanged and
// `actual` gets its full length, blanks included; on success `actual` is not touched.
bool toCharColumn(QString &text, int length, qsizetype &actual) {
    qsizetype n = columnLength(text);
    if (n > length) {
        qsizetype keep = text.size();
        // Both counters move together because a blank is one unit and one character. The loop
        // stops as soon as the text fits, so blanks within the length survive.
        while (n > length && text[keep - 1] == QLatin1Char(' '))
            --keep, --n;
        if (n > length) {
            actual = columnLength(text);
            return false;
        }
        text.truncate(keep);
    }
    if (n < length)
        text.append(QString(length - n, QLatin1Char(' ')));
    return true;
}

void valueTooLarge(const QString &label, qsizetype actual, int maximum) {
    oraFail(12899, QStringLiteral("value too large for column %1 (actual: %2, maximum: %3)").arg(label).arg(actual).arg(maximum));
}

// The entry for values written from C++ rather than by a statement's own expressions. The column's
// names serve only the error text. NULL stays NULL whatever the type, so it is neither padded nor
// parsed, and a date is refused for a number column before toNumberColumn would call it an invalid
// number.
QVariant toColumn(const LocalSession &c, const QVariant &v, const ColumnType &t, const QString &owner,
                  const QString &table, const QString &column) {
    if (!v.isValid() || v.isNull())
        return {};
    const bool date = v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
    switch (t.kind) {
    case ColumnType::Date:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString();
            return s.isEmpty() ? QVariant() : QVariant(textToDate(c, s));
        }
        return v;
    case ColumnType::Number:
        if (date)
            oraFail(932, QStringLiteral("inconsistent datatypes: expected NUMBER got DATE"));
        return toNumberColumn(v, t);
    case ColumnType::Char:
    case ColumnType::Text: {
        // Text without a limit, and bytes, pass through unconverted. Dates do not take this exit,
        // as they have to be written with the session's format first.
        if (!date && t.kind == ColumnType::Text && (t.length <= 0 || v.typeId() == QMetaType::QByteArray))
            return v;
        QString s = date ? dateToText(c, v.toDateTime())
                  : v.typeId() == QMetaType::Double ? numberText(v.toDouble()) : variantToString(v);
        qsizetype actual = 0;
        // Both branches yield "too long" and leave the length to report in `actual`. The CHAR
        // branch also pads or trims `s` on the way.
        if (t.kind == ColumnType::Char ? !toCharColumn(s, t.length, actual) : (actual = excessLength(s, t.length)) > 0)
            valueTooLarge(columnLabel(owner, table, column), actual, t.length);
        // The text form was needed here just to measure the length. The original value goes back
        // so that an integer, for instance, keeps its type; dates, doubles and CHAR values return
        // as the text built above.
        if (t.kind == ColumnType::Text && !date && v.typeId() != QMetaType::Double)
            return v;
        return s;
    }
    default:
        return v;
    }
}

// ------------------------------------------------------------------ ALTER SESSION

namespace {

struct Setting {
    const char *name;
    const char *values;  // the values served, "|" between them; nullptr: any (no effect here)
};

// A name absent from this table is refused with ORA-02248. Values are compared in upper case, so
// the entries here must be upper case too. NLS_DATE_FORMAT and CURRENT_SCHEMA have checks of their
// own in alterSession, which do not consult the value given here.
const Setting settings[] = {
    {"NLS_DATE_FORMAT", nullptr},  // kept by the session
    {"NLS_LANGUAGE", "AMERICAN|ENGLISH"},
    {"NLS_DATE_LANGUAGE", "AMERICAN|ENGLISH"},
    {"NLS_TERRITORY", "AMERICA"},
    {"NLS_NUMERIC_CHARACTERS", ".,"},
    {"NLS_SORT", "BINARY"},
    {"NLS_COMP", "BINARY"},
    {"NLS_CALENDAR", "GREGORIAN"},
    {"NLS_LENGTH_SEMANTICS", "BYTE|CHAR"},
    {"NLS_TIMESTAMP_FORMAT", nullptr},
    {"NLS_TIMESTAMP_TZ_FORMAT", nullptr},
    {"NLS_CURRENCY", nullptr},
    {"NLS_ISO_CURRENCY", nullptr},
    {"NLS_DUAL_CURRENCY", nullptr},
    {"ISOLATION_LEVEL", "READ COMMITTED|SERIALIZABLE"},
    {"TIME_ZONE", "LOCAL"},
    {"CURRENT_SCHEMA", ""},  // the session's own user only
    {"SQL_TRACE", nullptr},
    {"TIMED_STATISTICS", nullptr},
    {"STATISTICS_LEVEL", nullptr},
    {"OPTIMIZER_MODE", nullptr},
    {"OPTIMIZER_INDEX_COST_ADJ", nullptr},
    {"OPTIMIZER_INDEX_CACHING", nullptr},
    {"OPTIMIZER_DYNAMIC_SAMPLING", nullptr},
    {"OPTIMIZER_FEATURES_ENABLE", nullptr},
    {"SORT_AREA_SIZE", nullptr},
    {"SORT_AREA_RETAINED_SIZE", nullptr},
    {"HASH_AREA_SIZE", nullptr},
    {"DB_FILE_MULTIBLOCK_READ_COUNT", nullptr},
    {"SKIP_UNUSABLE_INDEXES", nullptr},
    {"WORKAREA_SIZE_POLICY", nullptr},
    {"QUERY_REWRITE_ENABLED", nullptr},
    {"QUERY_REWRITE_INTEGRITY", nullptr},
    {"STAR_TRANSFORMATION_ENABLED", nullptr},
    {"CURSOR_SHARING", nullptr},
    {"COMMIT_WRITE", nullptr},
    {"COMMIT_LOGGING", nullptr},
    {"COMMIT_WAIT", nullptr},
    {"EVENTS", nullptr},
    {"TRACEFILE_IDENTIFIER", nullptr},
    {"MAX_DUMP_FILE_SIZE", nullptr},
    {"PLSQL_WARNINGS", nullptr},
    {"PLSQL_OPTIMIZE_LEVEL", nullptr},
    {"PLSQL_CODE_TYPE", nullptr},
    {"PLSQL_DEBUG", nullptr},
    {"PLSQL_CCFLAGS", nullptr},
    {"DDL_LOCK_TIMEOUT", nullptr},
    {"RESUMABLE_TIMEOUT", nullptr},
    {"RECYCLEBIN", nullptr},
    {"GLOBAL_NAMES", nullptr},
};

// Gives a token's value without its quoting: 'a''b' becomes a'b. Unquoted words keep their case.
QString valueText(const Token &t) {
    if (t.is(Token::String))
        return t.text.mid(1, t.text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    if (t.is(Token::Quoted))
        return t.name();
    return t.text;
}

} // namespace

// Expects the significant tokens of the whole statement, with the option at index 2 after ALTER
// SESSION. Several settings may follow one SET.
void alterSession(LocalSession &c, const std::vector<Token> &sig) {
    auto at = [&](size_t k) -> const Token & {
        // Lets the tests below look past the end without a bounds check: the blank token returned
        // there matches no word and no operator.
        static const Token none{Token::Space, 0, QString()};
        return k < sig.size() ? sig[k] : none;
    };
    // Errors about something missing point just behind the last token.
    const int endPos = sig.empty() ? 0 : sig.back().pos + int(sig.back().text.size());
    auto posOf = [&](size_t k) { return k < sig.size() ? sig[k].pos : endPos; };
    // parallel execution has nothing to switch here
    if ((at(2).word("ENABLE") || at(2).word("DISABLE") || at(2).word("FORCE")) && at(3).word("PARALLEL") &&
        (at(4).word("DML") || at(4).word("DDL") || at(4).word("QUERY")))
        return;
    if ((at(2).word("ENABLE") || at(2).word("DISABLE")) && at(3).word("RESUMABLE"))
        return;
    if (at(2).word("ENABLE") && at(3).word("COMMIT") && at(4).word("IN") && at(5).word("PROCEDURE"))
        return;
    if (!at(2).word("SET"))
        c.fail(2248, QStringLiteral("invalid option for ALTER SESSION"), posOf(2));
    size_t k = 3;
    if (k >= sig.size())
        c.fail(922, QStringLiteral("missing or invalid option"), posOf(k));
    // every setting is checked before any takes effect
    std::vector<std::pair<QString, QString>> changes;
    while (k < sig.size()) {
        const Token &name = at(k);
        const QString upper = name.is(Token::Quoted) ? name.name().toUpper() : name.upper();
        const Setting *setting = nullptr;
        for (const Setting &s : settings)
            if (upper == QLatin1String(s.name))
                setting = &s;
        if (!(name.is(Token::Ident) || name.is(Token::Quoted)) || !setting)
            c.fail(2248, QStringLiteral("invalid option for ALTER SESSION"), name.pos);
        if (!at(k + 1).op("="))
            c.fail(922, QStringLiteral("missing or invalid option"), posOf(k + 1));
        size_t v = k + 2, end = v;
        // A value runs until a word followed by "=", which begins the next setting. In
        // ISOLATION_LEVEL = READ COMMITTED NLS_SORT = BINARY the first value is therefore "READ
        // COMMITTED". The first token is taken unconditionally, so an empty value arises only
        // where the statement ends.
        while (end < sig.size() && !(end > v && (sig[end].is(Token::Ident) && at(end + 1).op("="))))
            ++end;
        if (end == v)
            c.fail(922, QStringLiteral("missing or invalid option"), posOf(v));
        QStringList words;
        for (size_t j = v; j < end; ++j)
            words << valueText(sig[j]);
        const QString value = words.join(QLatin1Char(' '));
        if (upper == QLatin1String("NLS_DATE_FORMAT")) {
            try {
                checkDateFormat(value);
            } catch (const EOracleError &e) {
                // Eleven characters are the length of a prefix such as "ORA-01821: ". It is cut so
                // that the code and the bare text can be raised again with the position of the
                // value.
                c.fail(e.ErrorCode(), e.Message().mid(11), sig[v].pos);
            }
        } else if (upper == QLatin1String("CURRENT_SCHEMA")) {
            if (value.toUpper() != c.user())
                c.fail(3001, QStringLiteral("unimplemented feature: the local database keeps the session's own "
                                            "schema as CURRENT_SCHEMA"), sig[v].pos);
        } else if (setting->values) {
            const QStringList served = QString::fromLatin1(setting->values).split(QLatin1Char('|'));
            if (!served.contains(value.toUpper()))
                c.fail(3001, QStringLiteral("unimplemented feature: the local database serves %1 = %2 only")
                                 .arg(upper, served.join(QStringLiteral(" or "))), sig[v].pos);
        }
        changes.push_back({upper, value});
        k = end;
    }
    // The session keeps nothing but the date format; the other settings were merely checked. If it
    // is set twice in one statement, the last value stands.
    for (const auto &[name, value] : changes)
        if (name == QLatin1String("NLS_DATE_FORMAT"))
            c.dateFormat = value;
}

// ------------------------------------------------------------------ SQL functions

namespace {

// The session handed over as user data in registerConversions.
LocalSession *conn(sqlite3_context *ctx) { return static_cast<LocalSession *>(sqlite3_user_data(ctx)); }

// SQLite calls these functions from C, and an exception must not travel through its frames. The
// functions below that can throw catch EOracleError and end here, which makes the running
// statement fail with the message.
void error(sqlite3_context *ctx, const EOracleError &e) {
    const QByteArray m = e.Message().toUtf8();
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

QString textOf(sqlite3_value *v) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// Handles the three types the conversions produce; an invalid QVariant, their NULL, ends in the
// default branch.
void result(sqlite3_context *ctx, const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::LongLong: sqlite3_result_int64(ctx, v.toLongLong()); return;
    case QMetaType::Double: sqlite3_result_double(ctx, v.toDouble()); return;
    case QMetaType::QString: {
        const QByteArray u = v.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which are freed when this function
        // returns.
        sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        return;
    }
    default: sqlite3_result_null(ctx);
    }
}

// A value too long for a column (`label` names it), or for a CAST (no label).
void tooLarge(sqlite3_context *ctx, sqlite3_value *label, qsizetype actual, int maximum) {
    try {
        if (sqlite3_value_type(label) == SQLITE_NULL)
            oraFail(25137, QStringLiteral("Data value out of range"));
        valueTooLarge(textOf(label), actual, maximum);
    } catch (const EOracleError &e) {
        error(ctx, e);
    }
}

const char *kindName(ValueKind k) {
    // Indexed by the enum's number, so the names must stay in the order of ValueKind.
    static const char *const names[] = {"NULL", "NUMBER", "CHAR", "DATE", "BINARY"};
    return names[int(k)];
}

[[noreturn]] void inconsistent(const char *expected, ValueKind got) {
    oraFail(932, QStringLiteral("inconsistent datatypes: expected %1 got %2")
                     .arg(QLatin1String(expected), QLatin1String(kindName(got))));
}

QString dateText(sqlite3_context *ctx, sqlite3_value *v) {
    return formatDate(fromJulianSeconds(dateSeconds(v)), conn(ctx)->dateFormat);
}

// A value where a DATE is expected: a text read with the session's date format; a number is no date.
void fAsDate(sqlite3_context *ctx, int, sqlite3_value **a) {
    try {
        switch (kindOf(a[0])) {
        case ValueKind::Text: resultDate(ctx, textToDate(*conn(ctx), textOf(a[0]))); return;
        case ValueKind::Null:
        case ValueKind::Date: sqlite3_result_value(ctx, a[0]); return;
        default: inconsistent("DATE", kindOf(a[0]));
        }
    } catch (const EOracleError &e) {
        error(ctx, e);
    }
}

// A value where a text is expected: a date written with the session's date
// format, a number as Oracle writes it.
void fDateText(sqlite3_context *ctx, int, sqlite3_value **a) {
    try {
        if (isDate(a[0]))
            result(ctx, dateText(ctx, a[0]));
        else if (sqlite3_value_type(a[0]) == SQLITE_FLOAT)
            result(ctx, numberText(sqlite3_value_double(a[0])));
        else
            sqlite3_result_value(ctx, a[0]);
    } catch (const EOracleError &e) {
        error(ctx, e);
    }
}

// x where it meets y and the statement could not tell their types: a text
// meeting a date is read with the session's date format, meeting a number as a number;
// a number and a date never meet (ORA-00932).
void fMeet(sqlite3_context *ctx, int, sqlite3_value **a) {
    try {
        const ValueKind x = kindOf(a[0]), y = kindOf(a[1]);
        if ((x == ValueKind::Number && y == ValueKind::Date) || (x == ValueKind::Date && y == ValueKind::Number))
            throw EOracleError(932, EOracleError::format(932, QStringLiteral("inconsistent datatypes: expected DATE got NUMBER")));
        if (x == ValueKind::Text) {
            switch (kindOf(a[1])) {
            case ValueKind::Date: resultDate(ctx, textToDate(*conn(ctx), textOf(a[0]))); return;
            case ValueKind::Number: result(ctx, textToNumber(textOf(a[0]))); return;
            default: break;
            }
        }
        sqlite3_result_value(ctx, a[0]);
    } catch (const EOracleError &e) {
        error(ctx, e);
    }
}

// A text where a number is expected; with (precision, scale, scaled) as a NUMBER column keeps it.
// A number that a NUMBER(precision, scale) column keeps as it is, decided
// without a conversion: a whole number within the precision, or a double that
// already has no more decimals than the scale. False: the full path decides.
bool keptAsItIs(sqlite3_value *v, int type, int precision, int scale) {
    // Powers of ten up to 1e22 are exact as doubles, so the comparisons and the division below
    // start from exact factors.
    static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int most = int(std::size(pow10)) - 1;
    const int whole = precision - scale;  // digits before the point
    if (scale < 0 || scale > 15 || precision <= 0 || whole < 0 || whole > most)
        return false;
    if (type == SQLITE_INTEGER) {
        const qint64 i = sqlite3_value_int64(v);
        // With 19 or more digits before the point every 64-bit integer fits, since the largest is
        // about 9.22e18. This test also has to come first, as 1e19 cannot be cast to qint64.
        return whole > 18 || (i < qint64(pow10[whole]) && i > -qint64(pow10[whole]));
    }
    if (type != SQLITE_FLOAT)
        return false;
    const double d = sqlite3_value_double(v);
    // For 12.25 in NUMBER(5,2) the product is 1225, a whole number that divides back to 12.25 and
    // lies below 1000, so it is kept. 12.255 gives a fraction and takes the full path. The 9e15
    // bound stays under 2^53, where doubles still tell neighbouring integers apart.
    const double scaled = d * pow10[scale];
    // the nearest double to k / 10^scale is d itself: d has at most `scale` decimals
    return std::fabs(scaled) < 9e15 && scaled == std::floor(scaled) && scaled / pow10[scale] == d &&
           std::fabs(d) < pow10[whole] && scale > 0;
}

// Called with the value alone, or with precision and scale for a column. Dates are sorted out
// first, as they are stored as blobs and would otherwise be reported as an invalid number. The
// values that need no change then leave before any QVariant is built, which spares most of the
// cost per row.
void fAsNumber(sqlite3_context *ctx, int n, sqlite3_value **a) {
    const int t = sqlite3_value_type(a[0]);
    if (t == SQLITE_BLOB && isDate(a[0])) {
        error(ctx, EOracleError(932, EOracleError::format(932, QStringLiteral("inconsistent datatypes: expected NUMBER got DATE"))));
        return;
    }
    if (t == SQLITE_NULL || (n == 1 && (t == SQLITE_INTEGER || t == SQLITE_FLOAT)) ||
        (n == 3 && keptAsItIs(a[0], t, sqlite3_value_int(a[1]), sqlite3_value_int(a[2])))) {
        sqlite3_result_value(ctx, a[0]);
        return;
    }
    try {
        QVariant v;
        if (t == SQLITE_INTEGER)
            v = qlonglong(sqlite3_value_int64(a[0]));
        else if (t == SQLITE_FLOAT)
            v = sqlite3_value_double(a[0]);
        else if (t == SQLITE_TEXT)
            v = textOf(a[0]);
        else
            invalidNumber();
        // Only texts get this far with one argument: numbers and NULL were returned above, and a
        // blob has just been refused.
        if (n == 1) {
            result(ctx, textToNumber(v.toString()));
            return;
        }
        ColumnType ct;
        ct.kind = ColumnType::Number;
        ct.precision = sqlite3_value_int(a[1]);
        ct.scale = sqlite3_value_int(a[2]);
        ct.scaled = true;
        result(ctx, toNumberColumn(v, ct));
    } catch (const EOracleError &e) {
        error(ctx, e);
    }
}

// A value for a CHAR(n) column: blank-padded to n; ORA-12899 when longer.
void fCharColumn(sqlite3_context *ctx, int, sqlite3_value **a) {
    const int t = sqlite3_value_type(a[0]);
    if (t == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = t == SQLITE_FLOAT ? numberText(sqlite3_value_double(a[0])) : isDate(a[0]) ? dateText(ctx, a[0]) : textOf(a[0]);
    const int length = sqlite3_value_int(a[1]);
    qsizetype actual = 0;
    if (!toCharColumn(s, length, actual)) {
        tooLarge(ctx, a[2], actual, length);
        return;
    }
    result(ctx, s);
}

// A value for a VARCHAR2(n) column: ORA-12899 when longer than n. The value is
// kept as it comes; a number as Oracle writes it.
void fVarcharColumn(sqlite3_context *ctx, int, sqlite3_value **a) {
    const int t = sqlite3_value_type(a[0]);
    const int length = sqlite3_value_int(a[1]);
    if (t == SQLITE_FLOAT || isDate(a[0])) {
        const QString s = t == SQLITE_FLOAT ? numberText(sqlite3_value_double(a[0])) : dateText(ctx, a[0]);
        if (const qsizetype actual = excessLength(s, length))
            tooLarge(ctx, a[2], actual, length);
        else
            result(ctx, s);
        return;
    }
    if (t == SQLITE_TEXT || t == SQLITE_INTEGER) {
        // UTF-8: a character is at most as many bytes, so most values need no count
        const unsigned char *p = sqlite3_value_text(a[0]);
        const int bytes = sqlite3_value_bytes(a[0]);
        if (bytes > length) {
            qsizetype n = 0;
            // Continuation bytes in UTF-8 have the form 10xxxxxx, so counting the others counts
            // characters: "é" is the bytes C3 A9 and counts as one.
            for (int i = 0; i < bytes; ++i)
                n += (p[i] & 0xC0) != 0x80;
            if (n > length) {
                tooLarge(ctx, a[2], n, length);
                return;
            }
        }
    }
    sqlite3_result_value(ctx, a[0]);
}

// A value for a RAW or BLOB column: a text (or a number's text) is read as
// hexadecimal digits (ORA-01465 when it is none), bytes stay as they are.
void fAsRaw(sqlite3_context *ctx, int, sqlite3_value **a) {
    const int t = sqlite3_value_type(a[0]);
    if (t == SQLITE_NULL || t == SQLITE_BLOB) {
        sqlite3_result_value(ctx, a[0]);
        return;
    }
    QByteArray digits = t == SQLITE_FLOAT ? numberText(sqlite3_value_double(a[0])).toLatin1()
                                          : QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(a[0])), sqlite3_value_bytes(a[0]));
    // Signs and points are no hexadecimal digits, so a number such as -1 or 1.5 fails here too,
    // while 12 is read as the single byte 0x12.
    for (const char ch : digits)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) {
            error(ctx, EOracleError(1465, EOracleError::format(1465, QStringLiteral("invalid hex number"))));
            return;
        }
    if (digits.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    // Two digits make a byte, so an odd count gets a leading zero: "ABC" is read as 0ABC and gives
    // the bytes 0A BC.
    if (digits.size() % 2)
        digits.prepend('0');
    const QByteArray bytes = QByteArray::fromHex(digits);
    sqlite3_result_blob(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// The divisor of "/": zero is ORA-01476, a text is read as a number.
void fDivisor(sqlite3_context *ctx, int, sqlite3_value **a) {
    const int t = sqlite3_value_type(a[0]);
    try {
        if (t == SQLITE_TEXT) {
            const QVariant v = textToNumber(textOf(a[0]));
            if (v.isValid() && v.toDouble() == 0)
                oraFail(1476, QStringLiteral("divisor is equal to zero"));
            result(ctx, v);
            return;
        }
        if ((t == SQLITE_INTEGER || t == SQLITE_FLOAT) && sqlite3_value_double(a[0]) == 0)
            oraFail(1476, QStringLiteral("divisor is equal to zero"));
    } catch (const EOracleError &e) {
        error(ctx, e);
        return;
    }
    sqlite3_result_value(ctx, a[0]);
}

} // namespace

// SQLite keeps `c` as a bare pointer and no destructor is registered, so the session must outlive
// any use of these functions on `db`. ora_asnumber is registered for one and three arguments with
// the same code, which tells them apart by the argument count.
void registerConversions(sqlite3 *db, LocalSession *c) {
    // A deterministic function may be evaluated once for constant arguments instead of once per
    // row, as with a date literal in a WHERE clause.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "ora_asdate", 1, flags, c, fAsDate, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_datetext", 1, flags, c, fDateText, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_asnumber", 1, flags, c, fAsNumber, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_asnumber", 3, flags, c, fAsNumber, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_aschar", 3, flags, c, fCharColumn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_asvarchar", 3, flags, c, fVarcharColumn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_divisor", 1, flags, c, fDivisor, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_asraw", 1, flags, c, fAsRaw, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_meet", 2, flags, c, fMeet, nullptr, nullptr, nullptr);
}

} // namespace vesk::db::local
