// Oracle's built-in SQL functions as SQLite functions, and the registry of
// built-in procedures and functions.
#include "common/ansi.h"
#include "db/local/catalog.h"
#include "db/local/session.h"
#include "db/local/conversions.h"
#include "db/local/operators.h"
#include "db/local/oraformat.h"
#include "db/local/plsql_exec.h"
#include "db/local/rights.h"
#include "db/local/registry.h"
#include "db/local/sql_functions.h"
#include "db/local/sqlite.h"
#include "db/local/values.h"

#include <QSysInfo>
#include <QHash>
#include <QVarLengthArray>
#include <cmath>
#include <mutex>
#include <shared_mutex>

namespace vesk::db::local {

// ------------------------------------------------------------------ registry

namespace {
// Guards registry(): the two register functions take it exclusively, the lookups share it. It is
// not recursive, so code that holds it must not call findBuiltin or register anything.
std::shared_mutex regMutex;
// The map is built at its first use, whatever order the program's static objects start in. Call it
// only with regMutex held; the reference it returns is to the shared map itself.
QHash<QString, std::shared_ptr<Builtin>> &registry() {
    static QHash<QString, std::shared_ptr<Builtin>> r;
    return r;
}
// Goes up by one at each registration. It is atomic so that registryGeneration can read it without
// taking regMutex.
std::atomic<int> regGeneration{0};

// The one spelling of a name in the registry: trimmed and upper case. Registration and lookup both
// go through it, so " nvl " and "NVL" meet at the same entry, and applying it twice changes
// nothing.
QString key(const QString &name) { return name.trimmed().toUpper(); }
}

// A name has one entry, shared by procedures and functions: registering it again replaces what was
// there. Whoever still holds the old entry's shared pointer keeps using the old one. Parameter
// names are kept in upper case.
void registerProcedure(const QString &name, int minArgs, int maxArgs, Procedure proc, const QStringList &params) {
    std::unique_lock l(regMutex);
    Builtin b;
    b.name = key(name);
    b.minArgs = minArgs;
    b.maxArgs = maxArgs;
    b.proc = std::move(proc);
    for (const QString &p : params)
        b.params << p.toUpper();
    registry().insert(b.name, std::make_shared<Builtin>(b));
    ++regGeneration;
}

// Works as registerProcedure does, but fills fn instead of proc. A filled fn is what later makes
// the entry callable from SQL: sqliteFunctionName and registerBuiltinFunctions pass over an entry
// without one.
void registerFunction(const QString &name, int minArgs, int maxArgs, Function fn, TOracleType resultType) {
    std::unique_lock l(regMutex);
    Builtin b;
    b.name = key(name);
    b.minArgs = minArgs;
    b.maxArgs = maxArgs;
    b.fn = std::move(fn);
    b.resultType = resultType;
    registry().insert(b.name, std::make_shared<Builtin>(b));
    ++regGeneration;
}

bool isRegistered(const QString &name) { return findBuiltin(key(name)) != nullptr; }

// Nothing records packages as such; one exists as long as some registered name starts with it. The
// dot belongs to the prefix, so "UTL" does not match "UTL_X.F". The search walks the whole map in
// the worst case.
bool isRegisteredPackage(const QString &name) {
    const QString prefix = key(name) + QLatin1Char('.');
    std::shared_lock l(regMutex);
    for (auto it = registry().constBegin(); it != registry().constEnd(); ++it)
        if (it.key().startsWith(prefix))
            return true;
    return false;
}

// Returns a shared pointer, so the entry stays valid after the lock is gone, even if another
// registration replaces it meanwhile. An unknown name gives null.
std::shared_ptr<const Builtin> findBuiltin(const QString &name) {
    std::shared_lock l(regMutex);
    return registry().value(key(name));
}

// Gives the quoted name under which SQL calls the function, e.g. "PKG.FN" becomes "PKG__FN" in
// double quotes. The replacement of the dot must stay the same as in registerBuiltinFunctions, or
// the name will not be found. A procedure or an unknown name gives an empty string.
QString sqliteFunctionName(const QString &name) {
    auto b = findBuiltin(name);
    if (!b || !b->fn)
        return {};
    return QStringLiteral("\"") + QString(b->name).replace(QLatin1Char('.'), QLatin1String("__")) +
           QStringLiteral("\"");
}

// ------------------------------------------------------------------ values

QVariant fromValue(sqlite3_value *v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    // Dates travel through SQLite as blobs, so a blob has to be tested for a date first; what is
    // left is binary data.
    case SQLITE_BLOB:
        if (isDate(v))
            return fromJulianSeconds(dateSeconds(v));
        return QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default:
        return {};
    }
}

// The counterpart of fromValue. An empty string becomes NULL, as in Oracle, where the two are the
// same. Text and blobs are passed as SQLITE_TRANSIENT because their buffers are locals that die on
// return, so SQLite has to copy them.
void setResult(sqlite3_context *ctx, const QVariant &v) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        sqlite3_result_int64(ctx, v.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_result_double(ctx, v.toDouble());
        return;
    // A QDate without a time becomes midnight of that day through toDateTime, so both types end as
    // the same kind of date value.
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        resultDate(ctx, julianSeconds(v.toDateTime()));
        return;
    case QMetaType::QByteArray: {
        QByteArray b = v.toByteArray();
        sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        QString s = v.toString();
        if (s.isEmpty()) {
            sqlite3_result_null(ctx);
            return;
        }
        QByteArray u = s.toUtf8();
        sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    }
}

namespace {

// The session that registerFunctions handed to SQLite as user data. This holds for the functions
// registered with the session pointer itself; callBuiltin and callStored have structs of their own
// there.
LocalSession *conn(sqlite3_context *ctx) { return static_cast<LocalSession *>(sqlite3_user_data(ctx)); }

bool isNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }

QString text(sqlite3_context *ctx, sqlite3_value *v);

// The text of a value without regard to the session. A null gives an empty string, and a float is
// written by numberText instead of SQLite's own conversion. A date would come out as the raw bytes
// of its blob, so use the overload with the context where one can occur.
QString text(sqlite3_value *v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_FLOAT:
        return numberText(sqlite3_value_double(v));
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

// Ends most of the text functions below. Because an empty string turns into NULL here, they need
// no check of their own for a result that came out empty, such as a trim that removes everything.
void resultText(sqlite3_context *ctx, const QString &s) {
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void oraError(sqlite3_context *ctx, const EOracleError &e) {
    QByteArray m = e.Message().toUtf8();
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

// Reads a number or a text that SQLite itself sees as numeric: '12' and '1.5' succeed, 'abc' and
// null return false and leave `out` untouched. Blobs are refused first, so a date never passes for
// a number.
bool number(sqlite3_value *v, double &out) {
    if (sqlite3_value_type(v) == SQLITE_BLOB)
        return false;
    int t = sqlite3_value_numeric_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        out = sqlite3_value_double(v);
        return true;
    }
    return false;
}

// Raises ORA-00932. The names are picked by the numeric value of ValueKind, so the array has to
// follow the order of that enum.
[[noreturn]] void inconsistent(const char *expected, ValueKind got) {
    static const char *const names[] = {"NULL", "NUMBER", "CHAR", "DATE", "BINARY"};
    throw EOracleError(932, EOracleError::format(932, QStringLiteral("inconsistent datatypes: expected %1 got %2")
                                                          .arg(QLatin1String(expected), QLatin1String(names[int(got)]))));
}

// A date argument: a date, or a text in the session's date format; a number is no date.
QDateTime dateArg(sqlite3_context *ctx, sqlite3_value *v) {
    // Callers test for null before they come here, since a value that is neither a date nor a text
    // ends in the ORA-00932 of the default branch.
    switch (kindOf(v)) {
    case ValueKind::Date: return fromJulianSeconds(dateSeconds(v));
    case ValueKind::Text: return parseDate(text(v), conn(ctx)->dateFormat);
    default: inconsistent("DATE", kindOf(v));
    }
}

// Any value as a text: a date in the session's date format.
QString text(sqlite3_context *ctx, sqlite3_value *v) {
    if (isDate(v))
        return formatDate(fromJulianSeconds(dateSeconds(v)), conn(ctx)->dateFormat);
    return text(v);
}

// The pair encloses a function's body in a try block and turns an EOracleError into the SQL error
// of the call, because a C++ exception must not run through SQLite's C code. What is declared
// between the two is local to that block, and a plain return inside it is fine.
#define GUARD_BEGIN try {
#define GUARD_END                                                                                                    \
    }                                                                                                                \
    catch (const EOracleError &e) {                                                                                  \
        oraError(ctx, e);                                                                                            \
    }

void fSysdate(sqlite3_context *ctx, int, sqlite3_value **) { resultDate(ctx, QDateTime::currentDateTime()); }
void fUser(sqlite3_context *ctx, int, sqlite3_value **) { resultText(ctx, conn(ctx)->user()); }
void fUid(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_int(ctx, conn(ctx)->userId()); }

// Takes the owner and the name of the sequence, reads its row in the catalog, steps the number and
// writes it back. last_number is the number handed out last, so with 10 and an increment of 5 the
// call returns 15 and stores 15.
void fNextval(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    LocalSession *c = conn(ctx);
    QString owner = text(ctx, a[0]), seq = text(ctx, a[1]);
    Stmt q(c->catalog(), QStringLiteral("select last_number, increment_by, min_value, max_value, cycle_flag "
                                        "from sequences where owner=? and name=?"));
    q.bind(1, owner).bind(2, seq);
    if (!q.step())
        throw EOracleError(2289, EOracleError::format(2289, QStringLiteral("sequence does not exist")));
    const qlonglong inc = q.integer(1);
    qlonglong v = q.integer(0) + inc;
    const bool cycle = q.text(4) == QLatin1String("Y");
    // A null limit means no limit on that side. An ascending sequence is held against its maximum,
    // a descending one against its minimum. With a maximum of 12, a minimum of 1 and CYCLE, the
    // step from 10 to 15 passes the limit and gives 1; without CYCLE it is ORA-08004 and the
    // catalog stays as it was.
    if (inc > 0 && !q.null(3) && v > q.integer(3)) {
        if (!cycle)
            throw EOracleError(8004, EOracleError::format(8004, QStringLiteral("sequence %1.NEXTVAL exceeds MAXVALUE and cannot be instantiated").arg(seq)));
        v = q.integer(2);
    } else if (inc < 0 && !q.null(2) && v < q.integer(2)) {
        if (!cycle)
            throw EOracleError(8004, EOracleError::format(8004, QStringLiteral("sequence %1.NEXTVAL goes below MINVALUE and cannot be instantiated").arg(seq)));
        // A descending sequence starts its next round at the maximum, or at -1 when it has none.
        v = q.null(3) ? -1 : q.integer(3);
    }
    Stmt upd(c->catalog(), QStringLiteral("update sequences set last_number=? where owner=? and name=?"));
    upd.bind(1, v).bind(2, owner).bind(3, seq);
    upd.run();
    // Remembered only after the catalog has been updated, so a failed update leaves CURRVAL as it
    // was. The key, owner, dot and name, must be built the same way in fCurrval.
    c->currval.insert(owner + QLatin1Char('.') + seq, v);
    sqlite3_result_int64(ctx, v);
    GUARD_END
}

// Answers from the session's own map and never reads the catalog, so numbers drawn by other
// sessions do not show. Before this session's first NEXTVAL there is no entry, which is ORA-08002.
void fCurrval(sqlite3_context *ctx, int, sqlite3_value **a) {
    LocalSession *c = conn(ctx);
    QString k = text(ctx, a[0]) + QLatin1Char('.') + text(ctx, a[1]);
    if (!c->currval.contains(k)) {
        oraError(ctx, EOracleError(8002, EOracleError::format(8002, QStringLiteral("sequence %1.CURRVAL is not yet defined in this session").arg(text(ctx, a[1])))));
        return;
    }
    sqlite3_result_int64(ctx, c->currval.value(k));
}

// Oracle's LIKE: case-sensitive; "%" any run, "_" any one character; the
// escape character takes the next "%", "_" or itself literally. SQLite calls
// like(pattern, value[, escape]).
bool likeMatch(QStringView value, QStringView pattern, QChar escape) {
    // The pattern is first turned into items, so that an escaped "%" or "_" is a plain character
    // by the time of matching. With "\" as escape, the pattern "10\%" becomes the three characters
    // 1, 0 and %.
    struct Item {
        enum Kind : unsigned char { Char, One, Any } kind;
        QChar ch;
    };
    QVarLengthArray<Item, 64> items;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar ch = pattern[i];
        if (!escape.isNull() && ch == escape) {
            // An escape character at the end of the pattern, or before an ordinary character, is
            // an error and not a literal.
            if (i + 1 >= pattern.size() ||
                (pattern[i + 1] != QLatin1Char('%') && pattern[i + 1] != QLatin1Char('_') && pattern[i + 1] != escape))
                throw EOracleError(1424, EOracleError::format(1424, QStringLiteral("missing or illegal character following the escape character")));
            items.append({Item::Char, pattern[++i]});
        } else if (ch == QLatin1Char('%')) {
            // A run of "%" means the same as one, so "a%%b" gets a single Any item and the matcher
            // has fewer places to return to.
            if (items.isEmpty() || items.last().kind != Item::Any)
                items.append({Item::Any, {}});
        } else {
            items.append({ch == QLatin1Char('_') ? Item::One : Item::Char, ch});
        }
    }
    // Greedy with one backtrack point: the last "%" seen.
    qsizetype v = 0, p = 0, star = -1, mark = 0;
    const qsizetype n = items.size();
    while (v < value.size()) {
        if (p < n && (items[p].kind == Item::One || (items[p].kind == Item::Char && items[p].ch == value[v]))) {
            ++v;
            ++p;
        } else if (p < n && items[p].kind == Item::Any) {
            // Notes where the "%" stands and where in the value it began, at first letting it take
            // nothing. An earlier "%" needs no more retries: whatever it took, the later one can
            // make up for.
            star = p++;
            mark = v;
        } else if (star >= 0) {
            // On a mismatch the last "%" takes one more character and matching resumes after it.
            // For the value "abcb" and the pattern "%b", the "b" at index 1 matches first but
            // leaves "cb" over; mark then moves on to 2 and 3, and the final "b" ends both value
            // and pattern.
            p = star + 1;
            v = ++mark;
        } else {
            return false;
        }
    }
    // The value is used up, so what remains of the pattern may only be a "%" that takes nothing.
    // Any other item left over means no match.
    while (p < n && items[p].kind == Item::Any)
        ++p;
    return p == n;
}

// The text LIKE matches: a date as the session's format writes it, a number as Oracle does.
QString likeText(sqlite3_context *ctx, sqlite3_value *v) {
    return isDate(v) ? dateToText(*conn(ctx), fromJulianSeconds(dateSeconds(v))) : text(v);
}

// Registered under the name like, which SQLite's LIKE operator calls, so it replaces SQLite's own
// matching. A null in any argument, the escape included, gives NULL.
void fLike(sqlite3_context *ctx, int n, sqlite3_value **a) {
    for (int i = 0; i < n; ++i)
        if (isNull(a[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    try {
        QChar escape;
        if (n == 3) {
            const QString e = text(a[2]);
            if (e.size() != 1)
                throw EOracleError(1425, EOracleError::format(1425, QStringLiteral("escape character must be character string of length 1")));
            escape = e[0];
        }
        sqlite3_result_int(ctx, likeMatch(likeText(ctx, a[1]), text(a[0]), escape) ? 1 : 0);
    } catch (const EOracleError &e) {
        oraError(ctx, e);
    }
}

// The value of a scalar subquery: ORA-01427 at its second row.
struct SingleRow {
    // A copy owned by this struct from singleStep to singleFinal; null as long as no row has come.
    sqlite3_value *value;
    bool seen;
};
void singleStep(sqlite3_context *ctx, int, sqlite3_value **a) {
    // SQLite allocates the struct at the first row and fills it with zeros, which is why `seen`
    // and `value` need no initialisation.
    auto *r = static_cast<SingleRow *>(sqlite3_aggregate_context(ctx, sizeof(SingleRow)));
    if (!r) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (r->seen) {
        oraError(ctx, EOracleError(1427, EOracleError::format(1427, QStringLiteral("single-row subquery returns more than one row"))));
        return;
    }
    r->seen = true;
    // The argument is valid only during this call, so the value has to be duplicated to last until
    // singleFinal.
    r->value = sqlite3_value_dup(a[0]);
}
void singleFinal(sqlite3_context *ctx) {
    // Size 0 asks for the struct without creating one: after a subquery with no rows there is
    // none, and the result is NULL. The value is freed only after sqlite3_result_value has taken
    // its copy.
    auto *r = static_cast<SingleRow *>(sqlite3_aggregate_context(ctx, 0));
    if (r && r->value) {
        sqlite3_result_value(ctx, r->value);
        sqlite3_value_free(r->value);
    } else {
        sqlite3_result_null(ctx);
    }
}

// The chosen argument is passed on as it is, so a date stays a date and an integer an integer.
void fNvl(sqlite3_context *ctx, int, sqlite3_value **a) { sqlite3_result_value(ctx, isNull(a[0]) ? a[1] : a[0]); }
void fNvl2(sqlite3_context *ctx, int, sqlite3_value **a) { sqlite3_result_value(ctx, isNull(a[0]) ? a[2] : a[1]); }

// DECODE compares each search value as the expression's type: a text is read
// as a date for a date, as a number for a number.
bool sameValue(sqlite3_context *ctx, sqlite3_value *x, sqlite3_value *y) {
    if (isNull(x) || isNull(y))
        return isNull(x) && isNull(y);
    switch (kindOf(x)) {
    case ValueKind::Date:
        return dateSeconds(x) == julianSeconds(dateArg(ctx, y));
    case ValueKind::Number: {
        double dx = sqlite3_value_double(x), dy;
        // SQLite's reading of the text is tried first, so 1 equals '1.0'. What it does not accept
        // goes to textToNumber, and a date or binary value is refused with ORA-00932.
        if (!number(y, dy)) {
            if (kindOf(y) != ValueKind::Text)
                inconsistent("NUMBER", kindOf(y));
            dy = textToNumber(text(y)).toDouble();
        }
        return dx == dy;
    }
    default:
        return text(ctx, x) == text(ctx, y);
    }
}

void fDecode(sqlite3_context *ctx, int n, sqlite3_value **a) {
    GUARD_BEGIN
    for (int i = 1; i + 1 < n; i += 2)
        if (sameValue(ctx, a[0], a[i])) {
            sqlite3_result_value(ctx, a[i + 1]);
            return;
        }
    // After the expression come pairs of search value and result, so an even count means one
    // argument is left over, the default. With six arguments the loop tests a[1] and a[3], and
    // a[5] is the default; with five there is none and the result is NULL.
    if (n % 2 == 0)
        sqlite3_result_value(ctx, a[n - 1]);
    else
        sqlite3_result_null(ctx);
    GUARD_END
}

// Positions are counted from 1, and 0 means not found. A negative position counts from the end and
// searches backwards. Each search starts one character beside the last hit, so occurrences may
// overlap: the second "aa" in "aaa" is at 2.
void fInstr(sqlite3_context *ctx, int n, sqlite3_value **a) {
    if (isNull(a[0]) || isNull(a[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = text(ctx, a[0]), sub = text(ctx, a[1]);
    qlonglong pos = n > 2 ? sqlite3_value_int64(a[2]) : 1;
    qlonglong occ = n > 3 ? sqlite3_value_int64(a[3]) : 1;
    if (occ < 1) {
        oraError(ctx, EOracleError(1428, EOracleError::format(1428, QStringLiteral("argument '%1' is out of range").arg(occ))));
        return;
    }
    if (pos == 0) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    qlonglong found = 0;
    if (pos > 0) {
        qsizetype from = qsizetype(pos - 1);
        for (qlonglong k = 0; k < occ; ++k) {
            found = s.indexOf(sub, from);
            if (found < 0)
                break;
            from = qsizetype(found) + 1;
        }
    } else {
        // For "banana", "an" and position -1 the search starts at index 5 and finds index 3, so
        // the result is 4. The second occurrence is sought from index 2, found at index 1, and
        // gives 2.
        qsizetype from = s.size() + qsizetype(pos);
        for (qlonglong k = 0; k < occ; ++k) {
            // lastIndexOf takes a negative start as counted from the end. Without this test, a hit
            // at index 0 would send the next search back to the end of the text, where it would
            // find the same places again.
            found = from < 0 ? -1 : s.lastIndexOf(sub, from);
            if (found < 0)
                break;
            from = qsizetype(found) - 1;
        }
    }
    sqlite3_result_int64(ctx, found < 0 ? 0 : found + 1);
}

void fSubstr(sqlite3_context *ctx, int n, sqlite3_value **a) {
    if (isNull(a[0]) || isNull(a[1]) || (n > 2 && isNull(a[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = text(ctx, a[0]);
    // Fractions are cut towards zero, so 2.9 means position 2 and -1.5 means -1.
    qlonglong pos = qlonglong(std::trunc(sqlite3_value_double(a[1])));
    if (pos == 0)
        pos = 1;
    // A negative position counts from the end: for "abcdef" and -2 it becomes 6 - 2 + 1 = 5, which
    // gives "ef". One that reaches before the start, such as -7 here, becomes 0 and ends in the
    // NULL below.
    if (pos < 0)
        pos = s.size() + pos + 1;
    if (pos < 1 || pos > s.size()) {
        sqlite3_result_null(ctx);
        return;
    }
    if (n > 2) {
        qlonglong len = qlonglong(std::trunc(sqlite3_value_double(a[2])));
        if (len < 1) {
            sqlite3_result_null(ctx);
            return;
        }
        resultText(ctx, s.mid(qsizetype(pos - 1), qsizetype(len)));
    } else {
        resultText(ctx, s.mid(qsizetype(pos - 1)));
    }
}

// The common body of LPAD and RPAD; the length is that of the whole result. `left` decides only
// where the filling goes: a text that is already too long is cut at its right end in both cases,
// so LPAD('abcd', 2) is 'ab'.
void pad(sqlite3_context *ctx, int n, sqlite3_value **a, bool left) {
    if (isNull(a[0]) || isNull(a[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = text(ctx, a[0]);
    qlonglong len = sqlite3_value_int64(a[1]);
    QString p = n > 2 ? text(ctx, a[2]) : QStringLiteral(" ");
    // An empty padding text has to stop here, because the loop that builds the filling would never
    // end with it.
    if (len <= 0 || p.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    if (s.size() >= len) {
        resultText(ctx, s.left(qsizetype(len)));
        return;
    }
    QString fill;
    while (fill.size() < len - s.size())
        fill += p;
    // Whole copies of the padding may overshoot. LPAD('x', 6, 'ab') needs five characters, gets
    // "ababab" and keeps "ababa", so the result is "ababax".
    fill.truncate(qsizetype(len - s.size()));
    resultText(ctx, left ? fill + s : s + fill);
}
void fLpad(sqlite3_context *ctx, int n, sqlite3_value **a) { pad(ctx, n, a, true); }
void fRpad(sqlite3_context *ctx, int n, sqlite3_value **a) { pad(ctx, n, a, false); }

// The second argument is a set of characters, not a word: trimming "xxyabcx" with "xy" gives
// "abc". The two ends stop at each other, so a text made only of such characters becomes empty and
// thus NULL.
void trimSet(sqlite3_context *ctx, int n, sqlite3_value **a, bool l, bool r) {
    if (isNull(a[0]) || (n > 1 && isNull(a[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = text(ctx, a[0]);
    QString set = n > 1 ? text(ctx, a[1]) : QStringLiteral(" ");
    qsizetype b = 0, e = s.size();
    if (l)
        while (b < e && set.contains(s[b]))
            ++b;
    if (r)
        while (e > b && set.contains(s[e - 1]))
            --e;
    resultText(ctx, s.mid(b, e - b));
}
void fTrim(sqlite3_context *ctx, int n, sqlite3_value **a) { trimSet(ctx, n, a, true, true); }
void fLtrim(sqlite3_context *ctx, int n, sqlite3_value **a) { trimSet(ctx, n, a, true, false); }
void fRtrim(sqlite3_context *ctx, int n, sqlite3_value **a) { trimSet(ctx, n, a, false, true); }

// Character by character, as Oracle's UPPER: a letter with no capital of
// its own ("ß") stays, never becomes two.
QString eachUpper(QString s) {
    for (QChar &c : s)
        c = c.toUpper();
    return s;
}

void fUpper(sqlite3_context *ctx, int, sqlite3_value **a) {
    if (isNull(a[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, eachUpper(text(ctx, a[0])));
}
void fLower(sqlite3_context *ctx, int, sqlite3_value **a) {
    if (isNull(a[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, text(ctx, a[0]).toLower());
}
void fInitcap(sqlite3_context *ctx, int, sqlite3_value **a) {
    QString s = text(ctx, a[0]).toLower();
    bool start = true;
    for (auto &c : s) {
        if (start && c.isLetter())
            c = c.toUpper();
        // Any character but a letter or a digit starts a new word. "o'neil 2nd" becomes "O'Neil
        // 2nd": the apostrophe starts one, while the digit clears the flag and keeps the "n"
        // small.
        start = !c.isLetterOrNumber();
    }
    resultText(ctx, s);
}
void fLength(sqlite3_context *ctx, int, sqlite3_value **a) {
    if (isNull(a[0]))
        sqlite3_result_null(ctx);
    else if (sqlite3_value_type(a[0]) == SQLITE_BLOB && !isDate(a[0]))
        sqlite3_result_int(ctx, sqlite3_value_bytes(a[0]));
    else {
        QString s = text(ctx, a[0]);  // a date in the session's format
        if (s.isEmpty())
            sqlite3_result_null(ctx);
        else
            sqlite3_result_int64(ctx, s.size());
    }
}
// A null search text leaves the value unchanged; it is tested for because QString's replace would
// insert the new text between all characters. A missing or null replacement deletes what is found.
void fReplace(sqlite3_context *ctx, int n, sqlite3_value **a) {
    if (isNull(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = text(ctx, a[0]), from = text(ctx, a[1]), to = n > 2 ? text(ctx, a[2]) : QString();
    if (!from.isEmpty())
        s.replace(from, to);
    resultText(ctx, s);
}
// Replaces character by character, by position in the two lists. A character of `from` without a
// partner in `to` is dropped: "a-b" with "-ab" and "x" gives "x". If `from` names a character
// twice, its first place counts.
void fTranslate(sqlite3_context *ctx, int, sqlite3_value **a) {
    if (isNull(a[0]) || isNull(a[1]) || isNull(a[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = text(ctx, a[0]), from = text(ctx, a[1]), to = text(ctx, a[2]), out;
    for (QChar c : s) {
        qsizetype k = from.indexOf(c);
        if (k < 0)
            out += c;
        else if (k < to.size())
            out += to[k];
    }
    resultText(ctx, out);
}
// A null counts as an empty text, so the other argument comes back alone; two nulls give NULL.
void fConcat(sqlite3_context *ctx, int, sqlite3_value **a) { resultText(ctx, text(ctx, a[0]) + text(ctx, a[1])); }
// The database's character set is EE8MSWIN1250: CHR and ASCII read and
// write its codes.
QString databaseChar(int code) {
    const char byte = char(code);
    return QString::fromStdString(ansiToUtf8(std::string_view(&byte, 1), CodePage::Windows1250));
}
int databaseCode(QChar c) {
    const std::string bytes = utf8ToAnsi(QString(c).toStdString(), CodePage::Windows1250);
    return bytes.empty() ? 0 : int(static_cast<unsigned char>(bytes[0]));
}

void fChr(sqlite3_context *ctx, int, sqlite3_value **a) {
    // Only the low eight bits of the code count, as the character set has one byte for a
    // character: 321 is 256 + 65 and gives "A".
    if (isNull(a[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, databaseChar(int(sqlite3_value_int64(a[0]) & 0xFF)));
}
void fAscii(sqlite3_context *ctx, int, sqlite3_value **a) {
    QString s = text(ctx, a[0]);
    if (s.isEmpty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int(ctx, databaseCode(s[0]));
}

void fToChar(sqlite3_context *ctx, int n, sqlite3_value **a) {
    GUARD_BEGIN
    if (isNull(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    // Without a mask a date is written in the session's format, which is why the one-argument form
    // is registered as not deterministic and the others are.
    if (n == 1) {
        resultText(ctx, text(ctx, a[0]));
        return;
    }
    // the value decides: a date is written with a date format, anything else is read as a number
    const QString mask = text(ctx, a[1]);
    const NumberNls nls = n > 2 ? numberNls(text(a[2])) : NumberNls();
    switch (kindOf(a[0])) {
    case ValueKind::Date:
        resultText(ctx, formatDate(fromJulianSeconds(dateSeconds(a[0])), mask));
        return;
    case ValueKind::Number:
        // An integer goes to the formatter as its digits. As a double it would lose its last
        // digits beyond 2^53.
        resultText(ctx, sqlite3_value_type(a[0]) == SQLITE_INTEGER
                            ? formatNumberText(QString::number(sqlite3_value_int64(a[0])), mask, nls)
                            : formatNumber(sqlite3_value_double(a[0]), mask, nls));
        return;
    case ValueKind::Text:
        // a text is made a number first, as Oracle converts it
        resultText(ctx, formatNumberText(text(a[0]), mask, nls));
        return;
    default: inconsistent("NUMBER", kindOf(a[0]));
    }
    GUARD_END
}

void fToDate(sqlite3_context *ctx, int n, sqlite3_value **a) {
    GUARD_BEGIN
    if (isNull(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (kindOf(a[0]) == ValueKind::Raw)
        inconsistent("CHAR", ValueKind::Raw);
    // a date or a number is first written as a text (a date in the session's format), as Oracle does
    resultDate(ctx, parseDate(text(ctx, a[0]), n > 1 ? text(ctx, a[1]) : conn(ctx)->dateFormat));
    GUARD_END
}

void fToNumber(sqlite3_context *ctx, int n, sqlite3_value **a) {
    GUARD_BEGIN
    if (isNull(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    // A value that is a number already is returned unchanged, keeping its type and all its digits.
    if (n < 2 && kindOf(a[0]) == ValueKind::Number) {
        sqlite3_result_value(ctx, a[0]);
        return;
    }
    const QString s = n > 1 ? parseNumber(text(ctx, a[0]), text(a[1]), n > 2 ? numberNls(text(a[2])) : NumberNls())
                            : text(ctx, a[0]).trimmed();
    bool ok = false;
    // Whole numbers that fit 64 bits become SQLite integers, so '12' gives the integer 12.
    // Everything else, such as '1.5' or a longer run of digits, goes through Decimal, and what
    // that cannot read is ORA-01722.
    const qlonglong i = s.toLongLong(&ok);
    if (ok) {
        sqlite3_result_int64(ctx, i);
        return;
    }
    // Oracle's digits only: no "inf" or "nan"
    Decimal d;
    // This has to be a named variable: the string_view below only points into it.
    const QByteArray utf8 = s.toUtf8();
    if (!Decimal::parse(std::string_view(utf8.constData(), size_t(utf8.size())), d))
        throw EOracleError(1722, EOracleError::format(1722, QStringLiteral("invalid number")));
    resultNumber(ctx, d);
    GUARD_END
}

// TRUNC and ROUND of a number to places (negative: left of the point), in decimal.
void resultToPlaces(sqlite3_context *ctx, sqlite3_value *v, int places, Decimal (*cut)(Decimal, int)) {
    Decimal d;
    if (!numberArg(v, d)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultNumber(ctx, cut(d, places));
}

// TRUNC and ROUND take a date or a number: the value's run-time kind decides,
// or a format as the second argument (a text given for a date is read as one).
bool dateCut(int n, sqlite3_value **a) {
    return kindOf(a[0]) == ValueKind::Date ||
           (n > 1 && sqlite3_value_type(a[1]) == SQLITE_TEXT && sqlite3_value_numeric_type(a[1]) == SQLITE_TEXT);
}

void fTrunc(sqlite3_context *ctx, int n, sqlite3_value **a) {
    GUARD_BEGIN
    if (isNull(a[0]) || (n > 1 && isNull(a[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (dateCut(n, a)) {
        resultDate(ctx, truncDate(dateArg(ctx, a[0]), n > 1 ? text(ctx, a[1]) : QString()));
        return;
    }
    resultToPlaces(ctx, a[0], n > 1 ? sqlite3_value_int(a[1]) : 0, truncTo);
    GUARD_END
}

void fRound(sqlite3_context *ctx, int n, sqlite3_value **a) {
    GUARD_BEGIN
    if (isNull(a[0]) || (n > 1 && isNull(a[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    // a date without a format: to the nearest day, noon rounding up
    if (dateCut(n, a)) {
        resultDate(ctx, roundDate(dateArg(ctx, a[0]), n > 1 ? text(ctx, a[1]) : QStringLiteral("DD")));
        return;
    }
    resultToPlaces(ctx, a[0], n > 1 ? sqlite3_value_int(a[1]) : 0, roundTo);
    GUARD_END
}

void fAddMonths(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    if (isNull(a[0]) || isNull(a[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    QDateTime d = dateArg(ctx, a[0]);
    int m = sqlite3_value_int(a[1]);
    QDate dd = d.date();
    // The last day of a month stays the last day: 28 February 2023 plus one month is 31 March.
    // QDate's addMonths alone would give the 28th. It does handle the other direction, taking 30
    // January to the end of February. The time of day is kept.
    bool last = dd.day() == dd.daysInMonth();
    QDate r = dd.addMonths(m);
    if (last)
        r = QDate(r.year(), r.month(), r.daysInMonth());
    resultDate(ctx, QDateTime(r, d.time()));
    GUARD_END
}

void fLastDay(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    if (isNull(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    QDateTime d = dateArg(ctx, a[0]);
    resultDate(ctx, QDateTime(QDate(d.date().year(), d.date().month(), d.date().daysInMonth()), d.time()));
    GUARD_END
}

void fNextDay(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    if (isNull(a[0]) || isNull(a[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    static const char *const names[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
    const QString day = text(a[1]).trimmed().toUpper();
    int wanted = 0;
    // Accepts a full English name or its beginning from three letters on, so "TUE" and "TUES" both
    // work. The result runs from 1 for Monday to 7 for Sunday, the same numbers QDate's dayOfWeek
    // uses.
    for (int k = 0; k < 7 && !wanted; ++k) {
        const QString full = QLatin1String(names[k]);
        if (day.size() >= 3 && full.startsWith(day))
            wanted = k + 1;
    }
    if (!wanted)
        throw EOracleError(1846, EOracleError::format(1846, QStringLiteral("not a valid day of the week")));
    const QDateTime d = dateArg(ctx, a[0]);
    // Days to go, from 0 to 6: from a Wednesday (3) to Monday (1) it is (1 - 3 + 7) % 7 = 5. A 0
    // means the date is that weekday itself and becomes 7 below, because the result must lie after
    // the date.
    const int ahead = (wanted - d.date().dayOfWeek() + 7) % 7;
    resultDate(ctx, d.addDays(ahead ? ahead : 7));
    GUARD_END
}

void fMonthsBetween(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    if (isNull(a[0]) || isNull(a[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDateTime dx = dateArg(ctx, a[0]), dy = dateArg(ctx, a[1]);
    const QDate x = dx.date(), y = dy.date();
    const int64_t months = (x.year() - y.year()) * 12 + (x.month() - y.month());
    const bool bothLast = x.day() == x.daysInMonth() && y.day() == y.daysInMonth();
    // The same day of the month, or the last day in both months, gives a whole number whatever the
    // times of day: 31 March and 28 February 2023 are exactly 1 apart.
    if (x.day() == y.day() || bothLast) {
        sqlite3_result_int64(ctx, months);
        return;
    }
    // the rest in months of 31 days, the times of day counted
    const int64_t seconds = (int64_t(x.day()) - y.day()) * 86400 + dx.time().msecsSinceStartOfDay() / 1000 -
                            dy.time().msecsSinceStartOfDay() / 1000;
    // For 15 March and 1 January at the same time of day, months is 2 and the rest 14 days, so the
    // result is 2 + 14/31, about 2.45. With the days swapped the rest is negative: 2 - 14/31,
    // about 1.55.
    resultNumber(ctx, add(Decimal::fromInt(months), div(Decimal::fromInt(seconds), Decimal::fromInt(31 * 86400))));
    GUARD_END
}

// GREATEST and LEAST compare as the first argument's type: the others are converted to it.
void extreme(sqlite3_context *ctx, int n, sqlite3_value **a, bool greatest) {
    GUARD_BEGIN
    for (int i = 0; i < n; ++i)
        if (isNull(a[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    const ValueKind kind = kindOf(a[0]);
    if (kind == ValueKind::Date) {
        qint64 best = dateSeconds(a[0]);
        for (int i = 1; i < n; ++i) {
            const qint64 x = julianSeconds(dateArg(ctx, a[i]));
            if (greatest ? x > best : x < best)
                best = x;
        }
        resultDate(ctx, best);
        return;
    }
    if (kind == ValueKind::Number) {
        // Keeps the index of the best argument beside its value, so that the original can be
        // returned with its own type and digits and not the double used for comparing.
        int best = 0;
        double y = sqlite3_value_double(a[0]);
        for (int i = 1; i < n; ++i) {
            double x;
            if (!number(a[i], x)) {
                if (kindOf(a[i]) != ValueKind::Text)
                    inconsistent("NUMBER", kindOf(a[i]));
                x = textToNumber(text(a[i])).toDouble();
            }
            if (greatest ? x > y : x < y)
                best = i, y = x;
        }
        // A winning text is returned as the number it was read as, because the result has to be of
        // the first argument's type.
        if (sqlite3_value_type(a[best]) == SQLITE_TEXT)
            sqlite3_result_double(ctx, y);
        else
            sqlite3_result_value(ctx, a[best]);
        return;
    }
    QString best = text(ctx, a[0]);
    for (int i = 1; i < n; ++i) {
        const QString x = text(ctx, a[i]);
        if (greatest ? x > best : x < best)
            best = x;
    }
    resultText(ctx, best);
    GUARD_END
}
void fGreatest(sqlite3_context *ctx, int n, sqlite3_value **a) { extreme(ctx, n, a, true); }
void fLeast(sqlite3_context *ctx, int n, sqlite3_value **a) { extreme(ctx, n, a, false); }

void fMod(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    Decimal x, y;
    // Both arguments are read before either is tested, so a text that is no number raises its
    // error even when the other argument is null.
    const bool hasX = numberArg(a[0], x), hasY = numberArg(a[1], y);
    if (!hasX || !hasY)
        sqlite3_result_null(ctx);
    else
        resultNumber(ctx, mod(x, y));
    GUARD_END
}

// Makes an SQL function out of a Decimal function known at compile time. Each F yields a plain
// function with the signature SQLite expects, so the table below can list it directly.
template <Decimal (*F)(Decimal)> void wholeOf(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    Decimal x;
    if (!numberArg(a[0], x))
        sqlite3_result_null(ctx);
    else
        resultNumber(ctx, F(x));
    GUARD_END
}

// A text argument is read as a number (ORA-01722 when it is none), a date refused.
template <double (*F)(double)> void unaryMath(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    Decimal d;
    if (!numberArg(a[0], d)) {
        sqlite3_result_null(ctx);
        return;
    }
    const double x = d.toDouble();
    double r = F(x);
    // A result that is no number means the argument lies outside the function's domain: the square
    // root of -1 becomes ORA-01428 with the argument in its message.
    if (std::isnan(r))
        throw EOracleError(1428, EOracleError::format(1428, QStringLiteral("argument '%1' is out of range")
                                                                .arg(numberText(x))));
    // Whole results are returned as integers, so the root of 16 is the integer 4. The limit of
    // 9e18 keeps the cast within 64 bits; larger values and infinity stay doubles.
    if (r == std::floor(r) && std::fabs(r) < 9e18)
        sqlite3_result_int64(ctx, qlonglong(r));
    else
        sqlite3_result_double(ctx, r);
    GUARD_END
}
double signOf(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
double sqrtOf(double x) { return std::sqrt(x); }

// A whole exponent multiplies in decimal; any other goes through the double.
void fPower(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    Decimal x, y;
    const bool hasX = numberArg(a[0], x), hasY = numberArg(a[1], y);
    if (!hasX || !hasY) {
        sqlite3_result_null(ctx);
        return;
    }
    int64_t n;
    Decimal r;
    // The exact way is for whole exponents from -1000 to 1000. Zero to a negative power is kept
    // out and reaches std::pow, whose infinity becomes ORA-01426. When powerInt reports that it
    // could not do it, the double takes over as well.
    if (y.toInt(n) && n >= -1000 && n <= 1000 && !(x.isZero() && n < 0) && powerInt(x, n, r)) {
        resultNumber(ctx, r);
        return;
    }
    const double p = std::pow(x.toDouble(), y.toDouble());
    if (std::isinf(p))
        throw EOracleError(1426, EOracleError::format(1426, QStringLiteral("numeric overflow")));
    if (std::isnan(p))
        throw EOracleError(1428, EOracleError::format(1428, QStringLiteral("argument '%1' is out of range")
                                                                .arg(numberText(x.toDouble()))));
    resultNumber(ctx, Decimal::fromDouble(p));
    GUARD_END
}

// Serves both USERENV and SYS_CONTEXT. The parameter's case does not matter, and an unknown one
// gives an empty string, which resultText turns into NULL.
QString envValue(LocalSession *c, const QString &p) {
    QString k = p.toUpper();
    if (k == QLatin1String("SCHEMAID") || k == QLatin1String("CURRENT_SCHEMAID") || k == QLatin1String("SESSION_USERID"))
        return QString::number(c->userId());
    if (k == QLatin1String("SESSIONID") || k == QLatin1String("SID"))
        return QString::number(c->sessionId());
    if (k == QLatin1String("SESSION_USER") || k == QLatin1String("CURRENT_SCHEMA") || k == QLatin1String("CURRENT_USER"))
        return c->user();
    if (k == QLatin1String("TERMINAL") || k == QLatin1String("HOST"))
        return QSysInfo::machineHostName();
    if (k == QLatin1String("OS_USER"))
        return qEnvironmentVariable("USER");
    // The database is named after the last part of the session's folder path.
    if (k == QLatin1String("DB_NAME") || k == QLatin1String("INSTANCE_NAME"))
        return c->folder().section(QLatin1Char('/'), -1);
    if (k == QLatin1String("LANGUAGE"))
        return QStringLiteral("AMERICAN_AMERICA.EE8MSWIN1250");
    if (k == QLatin1String("ISDBA"))
        return c->user() == QLatin1String("SYS") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return {};
}
void fUserenv(sqlite3_context *ctx, int, sqlite3_value **a) { resultText(ctx, envValue(conn(ctx), text(ctx, a[0]))); }
void fSysContext(sqlite3_context *ctx, int, sqlite3_value **a) { resultText(ctx, envValue(conn(ctx), text(ctx, a[1]))); }

// One row per name and argument count, -1 for any count. SQLite tells functions apart by both,
// which lets the one-argument TO_CHAR differ from the others in its deterministic flag.
struct Fn {
    const char *name;
    int args;
    void (*f)(sqlite3_context *, int, sqlite3_value **);
    // True lets SQLite use the function in an index and compute it once for constant arguments, so
    // a function that reads the clock, the catalog or the user must have false here.
    bool deterministic;
};

const Fn builtins[] = {
    // Not deterministic: what depends on the session (its user, its date
    // format) can be neither indexed nor computed once for every session.
    {"ora_sysdate", 0, fSysdate, false},   {"ora_user", 0, fUser, false},
    {"ora_uid", 0, fUid, false},            {"ora_nextval", 2, fNextval, false},
    {"ora_currval", 2, fCurrval, false},
    {"like", 2, fLike, true},              {"like", 3, fLike, true},
    {"nvl", 2, fNvl, true},                {"nvl2", 3, fNvl2, true},
    {"decode", -1, fDecode, true},         {"instr", 2, fInstr, true},
    {"instr", 3, fInstr, true},            {"instr", 4, fInstr, true},
    {"substr", 2, fSubstr, true},          {"substr", 3, fSubstr, true},
    {"lpad", 2, fLpad, true},              {"lpad", 3, fLpad, true},
    {"rpad", 2, fRpad, true},              {"rpad", 3, fRpad, true},
    {"trim", 1, fTrim, true},              {"trim", 2, fTrim, true},              {"ltrim", 1, fLtrim, true},
    {"ltrim", 2, fLtrim, true},            {"rtrim", 1, fRtrim, true},
    {"rtrim", 2, fRtrim, true},            {"upper", 1, fUpper, true},
    {"lower", 1, fLower, true},            {"initcap", 1, fInitcap, true},
    {"length", 1, fLength, true},          {"replace", 2, fReplace, true},
    {"replace", 3, fReplace, true},        {"translate", 3, fTranslate, true},
    {"concat", 2, fConcat, true},          {"chr", 1, fChr, true},
    {"ascii", 1, fAscii, true},            {"to_char", 1, fToChar, false},
    {"to_char", 2, fToChar, true},         {"to_char", 3, fToChar, true},
    {"to_date", 1, fToDate, false},         {"to_date", 2, fToDate, true},
    {"to_date", 3, fToDate, true},         {"to_number", 1, fToNumber, true},
    {"to_number", 2, fToNumber, true},     {"to_number", 3, fToNumber, true},
    {"trunc", 1, fTrunc, true},
    {"trunc", 2, fTrunc, true},            {"round", 1, fRound, true},
    {"round", 2, fRound, true},            {"add_months", 2, fAddMonths, true},
    {"last_day", 1, fLastDay, true},       {"months_between", 2, fMonthsBetween, true},
    {"next_day", 2, fNextDay, true},
    {"greatest", -1, fGreatest, true},     {"least", -1, fLeast, true},
    {"mod", 2, fMod, true},                {"sign", 1, unaryMath<signOf>, true},
    {"floor", 1, wholeOf<floorOf>, true},  {"ceil", 1, wholeOf<ceilOf>, true},
    {"sqrt", 1, unaryMath<sqrtOf>, true},  {"power", 2, fPower, true},
    // the database character set is single-byte: a byte is a character
    {"lengthb", 1, fLength, true},         {"substrb", 2, fSubstr, true},
    {"substrb", 3, fSubstr, true},         {"instrb", 2, fInstr, true},
    {"instrb", 3, fInstr, true},           {"instrb", 4, fInstr, true},
    // the national character set is the database's
    {"to_nchar", 1, fToChar, false},       {"to_nchar", 2, fToChar, true},
    {"to_nchar", 3, fToChar, true},
    {"userenv", 1, fUserenv, false},       {"sys_context", 2, fSysContext, false},
    {"sys_context", 3, fSysContext, false},
};

} // namespace

// Call this for each new connection. SQLite keeps `c` as a bare pointer in the functions, so the
// session has to outlive their use. Where two of these steps register the same name and argument
// count, the later one replaces the earlier.
void registerFunctions(sqlite3 *db, LocalSession *c) {
    registerConversions(db, c);
    registerOperators(db, c);
    for (const Fn &f : builtins)
        sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0), c,
                                   f.f, nullptr, nullptr, nullptr);
    // An aggregate: it has no scalar function but a step for each row and a final call for the
    // result.
    sqlite3_create_function_v2(db, "ora_single", 1, SQLITE_UTF8, c, nullptr, singleStep, singleFinal, nullptr);
    registerRegexpFunctions(db, c);
    registerStatisticFunctions(db, c);
    registerByteFunctions(db, c);
    registerBuiltinFunctions(db, c);
}

// A connection knows only the functions registered when registerBuiltinFunctions ran for it. By
// comparing this number with the one from that time, a caller can tell that the registry has
// changed since.
int registryGeneration() { return regGeneration.load(); }

// Registered C++ functions, callable from SQL.
namespace {
// What SQLite keeps for one registered function: the name, not the entry, so callBuiltin finds the
// current implementation at each call.
struct BuiltinCall {
    LocalSession *c;
    QString name;
};
void callBuiltin(sqlite3_context *ctx, int n, sqlite3_value **a) {
    auto *bc = static_cast<BuiltinCall *>(sqlite3_user_data(ctx));
    // The lookup releases the registry's lock before the function runs, so the function may itself
    // use the registry. The shared pointer keeps the entry alive until the call is over.
    auto b = findBuiltin(bc->name);
    if (!b || !b->fn) {
        sqlite3_result_error(ctx, "ORA-00904: invalid identifier", -1);
        return;
    }
    // SQLite was told that any number of arguments will do, so the count is checked here. A
    // negative maxArgs means no upper limit.
    if (n < b->minArgs || (b->maxArgs >= 0 && n > b->maxArgs)) {
        QByteArray m = EOracleError::format(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(b->name)).toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
        return;
    }
    Args args;
    for (int i = 0; i < n; ++i)
        args << fromValue(a[i]);
    try {
        Session s(*bc->c);
        setResult(ctx, b->fn(s, args));
    } catch (const EOracleError &e) {
        oraError(ctx, e);
    }
}
}

void registerBuiltinFunctions(sqlite3 *db, LocalSession *c) {
    // Held for the whole loop, since registry() must not change under the iteration.
    std::shared_lock l(regMutex);
    for (const auto &p : registry())
        if (const Builtin &b = *p; b.fn) {
            QByteArray name = QString(b.name).replace(QLatin1Char('.'), QLatin1String("__")).toUtf8();
            // SQLite owns the BuiltinCall from here on and deletes it through the last argument,
            // when the function is replaced or the connection closes.
            sqlite3_create_function_v2(db, name.constData(), -1, SQLITE_UTF8, new BuiltinCall{c, b.name}, callBuiltin,
                                       nullptr, nullptr, [](void *p) { delete static_cast<BuiltinCall *>(p); });
        }
}

// Stored functions called from SQL: one SQLite function per function the
// session named, which runs the unit through the interpreter at each call.
namespace {
struct StoredCall {
    LocalSession *c;
    QString owner, package, name;
    QStringList argNames;  // named notation: the name of each argument, empty for a positional one
};
// Passes the values on to the interpreter together with the argument names, which
// storedFunctionName fixed when it made the function. An Oracle error inside the unit becomes the
// error of the SQL statement.
void callStored(sqlite3_context *ctx, int n, sqlite3_value **a) {
    auto *sc = static_cast<StoredCall *>(sqlite3_user_data(ctx));
    QVariantList args;
    for (int i = 0; i < n; ++i)
        args << fromValue(a[i]);
    try {
        setResult(ctx, pl::callFromSql(*sc->c, sc->owner, sc->package, sc->name, args, sc->argNames));
    } catch (const EOracleError &e) {
        oraError(ctx, e);
    }
}
}

// `types` goes into the statement's text as it is, so it has to be a quoted list written in the
// code, such as 'FUNCTION'. The owner and the name are bound and must be in the catalog's
// spelling.
bool storedExists(sqlite3 *catalog, const QString &owner, const QString &name, const char *types) {
    Stmt q(catalog, QStringLiteral("select 1 from objects where owner=? and object_name=? and object_type in (%1)")
                        .arg(QLatin1String(types)));
    q.bind(1, owner).bind(2, name);
    return q.step();
}

// Resolves a name used in SQL, registers a function for it on the session's connection and returns
// its quoted SQL name. An empty string means that no stored function or package fits.
QString storedFunctionName(LocalSession &c, const QString &nameAndArgs) {
    const QString name = nameAndArgs.section(QLatin1Char('|'), 0, 0);
    // Argument names follow a "|", separated by commas. "PKG.F|,B" is a call with a positional
    // first argument and a second one named B, and argNames becomes an empty string and "B".
    const QString named = nameAndArgs.section(QLatin1Char('|'), 1);
    QStringList p = name.toUpper().split(QLatin1Char('.'));
    // a name without owner is the running unit's owner's (definer rights), else the session user's
    QString owner = c.rightsUser().toUpper(), package, fn;
    // The order decides when a name fits twice: for "A.B" a package A of the current owner comes
    // before a function B in a schema A. For a package only the package is looked up here, not the
    // function in it.
    if (p.size() == 1 && storedExists(c.catalog(), owner, p[0], "'FUNCTION'")) {
        fn = p[0];
    } else if (p.size() == 2 && storedExists(c.catalog(), owner, p[0], "'PACKAGE'")) {
        package = p[0];
        fn = p[1];
    } else if (p.size() == 2 && c.isSchema(p[0]) && storedExists(c.catalog(), p[0], p[1], "'FUNCTION'")) {
        owner = p[0];
        fn = p[1];
    } else if (p.size() == 3 && c.isSchema(p[0]) && storedExists(c.catalog(), p[0], p[1], "'PACKAGE'")) {
        owner = p[0];
        package = p[1];
        fn = p[2];
    } else {
        return {};
    }
    // An owner needs no privilege for its own units. For a packaged function the EXECUTE privilege
    // is that of the package.
    if (owner != c.rightsUser().toUpper()) {
        try {
            checkObject(c, owner, package.isEmpty() ? fn : package, QStringLiteral("EXECUTE"));
        } catch (const EOracleError &) {
            // without EXECUTE the function is not there for this user
            throw EOracleError(904, EOracleError::format(904, QStringLiteral("\"%1\": invalid identifier").arg(name.toUpper())));
        }
    }
    const QString full = owner + QLatin1Char('.') + (package.isEmpty() ? QString() : package + QLatin1Char('.')) + fn;
    const QStringList argNames = named.isEmpty() ? QStringList() : named.split(QLatin1Char(','));
    // The argument names are part of the SQL name, so calls of one function with different named
    // arguments get separate SQLite functions, e.g. ora_stored:HR.F and ora_stored:HR.F|A,B. The
    // colon, dot and bar are why the name is returned in quotes.
    const QByteArray sqlName =
        (QStringLiteral("ora_stored:") + full + (named.isEmpty() ? QString() : QLatin1Char('|') + named)).toUtf8();
    // Registering the same name again replaces the function, and SQLite then deletes the earlier
    // StoredCall. The struct points to the session, which must outlive the function.
    sqlite3_create_function_v2(c.db(), sqlName.constData(), -1, SQLITE_UTF8, new StoredCall{&c, owner, package, fn, argNames},
                               callStored, nullptr, nullptr, [](void *x) { delete static_cast<StoredCall *>(x); });
    return QStringLiteral("\"") + QString::fromUtf8(sqlName) + QStringLiteral("\"");
}

} // namespace vesk::db::local
