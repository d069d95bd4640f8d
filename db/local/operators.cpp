#include "db/local/operators.h"

#include "db/local/session.h"
#include "db/local/conversions.h"
#include "db/local/oraformat.h"
#include "db/local/values.h"
#include "db/types.h"

#include <cmath>
#include <cstdint>

namespace vesk::db::local {

namespace {

[[noreturn]] void fail(int code, const char *text) {
    throw EOracleError(code, EOracleError::format(code, QString::fromLatin1(text)));
}

void reportError(sqlite3_context *ctx, const EOracleError &e) {
    const QByteArray m = e.Message().toUtf8();
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

enum class Op { Add, Sub, Mul, Div };

// Both integers: 64-bit arithmetic while it does not overflow.
bool integerFast(Op op, sqlite3_int64 x, sqlite3_int64 y, sqlite3_int64 &r) {
    switch (op) {
    case Op::Add:
        return !__builtin_add_overflow(x, y, &r);
    case Op::Sub:
        return !__builtin_sub_overflow(x, y, &r);
    case Op::Mul:
        return !__builtin_mul_overflow(x, y, &r);
    case Op::Div:
        if (y == 0 || (x == INT64_MIN && y == -1) || x % y != 0)
            return false;
        r = x / y;
        return true;
    }
    return false;
}

Decimal apply(Op op, const Decimal &a, const Decimal &b) {
    switch (op) {
    case Op::Add:
        return add(a, b);
    case Op::Sub:
        return sub(a, b);
    case Op::Mul:
        return mul(a, b);
    case Op::Div:
        if (b.isZero())
            fail(1476, "divisor is equal to zero");
        return div(a, b);
    }
    return {};
}

// An operand as an operation meets it: a value of the row, or one an earlier
// operation of the same expression computed (kept in decimal, never rounded
// to a double in between).
struct Operand {
    enum Kind : unsigned char { Value, Null, Number, Date };
    Kind kind = Null;
    sqlite3_value *value = nullptr;
    Decimal number;
    qint64 seconds = 0;

    static Operand of(sqlite3_value *v) {
        Operand o;
        o.kind = Value;
        o.value = v;
        return o;
    }
    static Operand of(const Decimal &d) {
        Operand o;
        o.kind = Number;
        o.number = d;
        return o;
    }
    static Operand date(qint64 s) {
        Operand o;
        o.kind = Date;
        o.seconds = s;
        return o;
    }
    bool isNull() const { return kind == Null || (kind == Value && sqlite3_value_type(value) == SQLITE_NULL); }
    bool isDate() const {
        return kind == Date || (kind == Value && sqlite3_value_type(value) == SQLITE_BLOB && local::isDate(value));
    }
    qint64 dateSeconds() const { return kind == Date ? seconds : local::dateSeconds(value); }
    // False for NULL; ORA-01722 / ORA-00932 for a value that is no number.
    bool read(Decimal &out) const {
        switch (kind) {
        case Value:
            return numberArg(value, out);
        case Number:
            out = number;
            return true;
        case Date:
            fail(932, "inconsistent datatypes: expected NUMBER got DATE");
        case Null:
            break;
        }
        return false;
    }
};

// A value computed on: a NUMBER holds what a stored double can, so a value
// beyond the double's range fails as its result would, and one below it is what
// the double keeps of it.
Decimal settled(const Decimal &d) {
    if (d.exp <= 270 && d.exp >= -300)
        return d;
    const double r = d.toDouble();
    if (!std::isfinite(r) || std::fabs(r) >= 1e126)  // beyond NUMBER's range
        fail(1426, "numeric overflow");
    return Decimal::fromDouble(r);
}

} // namespace

Decimal daysBetween(qint64 later, qint64 earlier) {
    return div(Decimal::fromInt(later - earlier), Decimal::fromInt(secondsPerDay));
}

qint64 movedByDays(qint64 date, const Decimal &days) {
    int64_t seconds;
    qint64 result;
    if (!roundTo(mul(days, Decimal::fromInt(secondsPerDay)), 0).toInt(seconds) || __builtin_add_overflow(date, seconds, &result))
        fail(1841, "(full) year must be between -4713 and +9999, and not be 0");
    return result;
}

namespace {

// Oracle's date arithmetic: a date plus or minus days is a date (whole
// seconds), a date minus a date the days between them; nothing else takes a date.
Operand dateArithmetic(Op op, const Operand &x, const Operand &y) {
    const bool dx = x.isDate(), dy = y.isDate();
    if (x.isNull() || y.isNull())
        return {};
    if (dx && dy && op == Op::Add)
        fail(975, "date + date not allowed");
    if (dx && dy && op == Op::Sub)
        return Operand::of(daysBetween(x.dateSeconds(), y.dateSeconds()));
    if (op == Op::Mul || op == Op::Div || (op == Op::Sub && dy))
        fail(932, "inconsistent datatypes: expected NUMBER got DATE");
    Decimal days;
    if (!(dx ? y : x).read(days))
        return {};
    return Operand::date(movedByDays((dx ? x : y).dateSeconds(), op == Op::Sub ? negate(days) : days));
}

Operand operate(Op op, const Operand &x, const Operand &y) {
    if (x.isDate() || y.isDate())
        return dateArithmetic(op, x, y);
    Decimal a, b;
    const bool hasX = x.read(a);
    const bool hasY = y.read(b);
    if (!hasX || !hasY)
        return {};
    return Operand::of(settled(apply(op, a, b)));
}

Operand negated(const Operand &x) {
    if (x.isDate())
        fail(932, "inconsistent datatypes: expected NUMBER got DATE");
    Decimal a;
    if (!x.read(a))
        return {};
    return Operand::of(negate(a));
}

void result(sqlite3_context *ctx, const Operand &r) {
    switch (r.kind) {
    case Operand::Number:
        resultNumber(ctx, r.number);
        break;
    case Operand::Date:
        resultDate(ctx, r.seconds);
        break;
    case Operand::Value:
        sqlite3_result_value(ctx, r.value);
        break;
    case Operand::Null:
        sqlite3_result_null(ctx);
        break;
    }
}

template <Op op> void arithmetic(sqlite3_context *ctx, int, sqlite3_value **a) {
    const int tx = sqlite3_value_type(a[0]), ty = sqlite3_value_type(a[1]);
    if (tx == SQLITE_INTEGER && ty == SQLITE_INTEGER) {
        sqlite3_int64 r;
        if (integerFast(op, sqlite3_value_int64(a[0]), sqlite3_value_int64(a[1]), r)) {
            sqlite3_result_int64(ctx, r);
            return;
        }
    }
    try {
        result(ctx, operate(op, Operand::of(a[0]), Operand::of(a[1])));
    } catch (const EOracleError &e) {
        reportError(ctx, e);
    }
}

// ora_calc(program, v1, v2, ...): a whole expression of + - * / and unary minus
// in one call, its intermediate values exact. The program is postfix: 'v' takes
// the next value, + - * / the two before, '~' negates the one before.
constexpr int maxCalcValues = 64;

// A NUMBER value of the row in 64 bits: false for NULL, texts, dates and what does not fit.
bool shortArg(sqlite3_value *v, Short &out) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        if (i < -(sqlite3_int64(1) << 62) || i > (sqlite3_int64(1) << 62))
            return false;
        out = {i, 0};
        return true;
    }
    case SQLITE_FLOAT:
        return Short::fromDouble(sqlite3_value_double(v), out);
    default:
        return false;
    }
}

// The result as resultNumber gives it; a later read of the double finds its decimal again.
void resultShort(sqlite3_context *ctx, const Short &r) {
    int64_t whole;
    if (r.toInt(whole)) {
        sqlite3_result_int64(ctx, whole);
        return;
    }
    double d;
    if (!r.toDouble(d)) {
        resultNumber(ctx, r.wide());
        return;
    }
    Short::remember(d, r);
    sqlite3_result_double(ctx, d);
}

// The program on 64-bit values only: false where any value or result does not
// fit (or is no number); the general way then computes it again from the start.
bool evaluateShort(const char *program, int length, int n, sqlite3_value **a, Short &out) {
    Short stack[maxCalcValues];
    int depth = 0, next = 1;
    for (int i = 0; i < length; ++i) {
        const char c = program[i];
        if (c == 'v') {
            if (next >= n || depth == maxCalcValues || !shortArg(a[next++], stack[depth]))
                return false;
            ++depth;
            continue;
        }
        if (c == '~') {
            if (depth < 1)
                return false;
            stack[depth - 1].coef = -stack[depth - 1].coef;
            continue;
        }
        if (depth < 2)
            return false;
        Short &x = stack[depth - 2];
        const Short y = stack[depth - 1];
        bool done;
        switch (c) {
        case '+':
            done = add(x, y, x);
            break;
        case '-':
            done = sub(x, y, x);
            break;
        case '*':
            done = mul(x, y, x);
            break;
        case '/':
            done = div(x, y, x);
            break;
        default:
            done = false;
        }
        if (!done)
            return false;
        --depth;
    }
    if (depth != 1 || next != n)
        return false;
    out = stack[0];
    return true;
}

// The program on any values, each operation as its own call computes it; false
// for a program that does not match its values. Throws the operations' ORA errors.
bool evaluate(const char *program, int length, int n, sqlite3_value **a, Operand &out) {
    union Slot {
        Slot() {}  // left unset: a slot is written before it is read
        Operand o;
    };
    Slot stack[maxCalcValues];
    int depth = 0, next = 1;
    for (int i = 0; i < length; ++i) {
        const char c = program[i];
        if (c == 'v') {
            if (next >= n || depth == maxCalcValues)
                return false;
            stack[depth++].o = Operand::of(a[next++]);
            continue;
        }
        if (c == '~') {
            if (depth < 1)
                return false;
            stack[depth - 1].o = negated(stack[depth - 1].o);
            continue;
        }
        const Op op = c == '+' ? Op::Add : c == '-' ? Op::Sub : c == '*' ? Op::Mul : c == '/' ? Op::Div : Op(-1);
        if (int(op) < 0 || depth < 2)
            return false;
        stack[depth - 2].o = operate(op, stack[depth - 2].o, stack[depth - 1].o);
        --depth;
    }
    if (depth != 1 || next != n)
        return false;
    out = stack[0].o;
    return true;
}

const char *const malformed = "ora_calc: the program does not match its values";

void fCalc(sqlite3_context *ctx, int n, sqlite3_value **a) {
    const auto *program = reinterpret_cast<const char *>(sqlite3_value_text(a[0]));
    const int length = sqlite3_value_bytes(a[0]);
    Short fast;
    if (program && evaluateShort(program, length, n, a, fast)) {
        resultShort(ctx, fast);
        return;
    }
    try {
        Operand r;
        if (!program || !evaluate(program, length, n, a, r)) {
            sqlite3_result_error(ctx, malformed, -1);
            return;
        }
        result(ctx, r);
    } catch (const EOracleError &e) {
        reportError(ctx, e);
    }
}

void fNeg(sqlite3_context *ctx, int, sqlite3_value **a) {
    if (isDate(a[0])) {
        reportError(ctx, EOracleError(932, EOracleError::format(932, QStringLiteral(
                                                                      "inconsistent datatypes: expected NUMBER got DATE"))));
        return;
    }
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_int64(a[0]) != INT64_MIN) {
        sqlite3_result_int64(ctx, -sqlite3_value_int64(a[0]));
        return;
    }
    if (sqlite3_value_type(a[0]) == SQLITE_FLOAT) {
        sqlite3_result_double(ctx, -sqlite3_value_double(a[0]));
        return;
    }
    try {
        Decimal x;
        if (!numberArg(a[0], x))
            sqlite3_result_null(ctx);
        else
            resultNumber(ctx, negate(x));
    } catch (const EOracleError &e) {
        reportError(ctx, e);
    }
}

// || joins Oracle's texts: a number as TO_CHAR writes it, a date in the
// session's format, NULL as nothing; nothing at all is NULL.
void fCat(sqlite3_context *ctx, int n, sqlite3_value **a) {
    QString s;
    for (int i = 0; i < n; ++i) {
        sqlite3_value *v = a[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            break;
        case SQLITE_FLOAT:
            s += numberText(sqlite3_value_double(v));
            break;
        case SQLITE_BLOB:
            if (isDate(v)) {
                const auto *c = static_cast<const LocalSession *>(sqlite3_user_data(ctx));
                s += dateToText(*c, fromJulianSeconds(dateSeconds(v)));
                break;
            }
            // a RAW joins as its hexadecimal digits
            s += QString::fromLatin1(QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)).toHex().toUpper());
            break;
        default:
            s += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        }
    }
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// SUM and AVG in decimal; values of up to 18 digits add in 64 bits (the total is
// whole * 10^scale) until the total leaves them, then in 128.
// SQLite's aggregate memory is aligned for 64 bits only: the decimal is kept in two halves.
struct Sum {
    sqlite3_int64 whole = 0;
    int scale = 0;
    std::uint64_t low = 0, high = 0;
    int exp = 0;
    sqlite3_int64 count = 0;
    bool decimal = false;
    bool failed = false;

    void step(const Short &x, int sign) {
        if (!decimal) {
            Short r;
            if (sign > 0 ? add(Short{whole, scale}, x, r) : sub(Short{whole, scale}, x, r)) {
                whole = r.coef;
                scale = r.exp;
                count += sign;
                return;
            }
        }
        step(x.wide(), sign);
    }
    void step(const Decimal &x, int sign) {
        const Decimal now = total();
        set(sign > 0 ? add(now, x) : sub(now, x));
        decimal = true;
        count += sign;
    }
    void step(sqlite3_value *v, int sign) {
        Short s;
        if (shortArg(v, s)) {
            step(s, sign);
            return;
        }
        Decimal x;
        if (numberArg(v, x))
            step(x, sign);
    }
    Decimal total() const {
        if (!decimal)
            return {whole, scale};
        return {__int128((static_cast<unsigned __int128>(high) << 64) | low), exp};
    }
    void set(const Decimal &d) {
        const auto bits = static_cast<unsigned __int128>(d.coef);
        low = std::uint64_t(bits);
        high = std::uint64_t(bits >> 64);
        exp = d.exp;
    }
};

Sum *sumOf(sqlite3_context *ctx, bool create) {
    return static_cast<Sum *>(sqlite3_aggregate_context(ctx, create ? int(sizeof(Sum)) : 0));
}

void sumStep(sqlite3_context *ctx, int, sqlite3_value **a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL)
        return;
    Sum *s = sumOf(ctx, true);
    if (!s || s->failed)
        return;
    try {
        s->step(a[0], 1);
    } catch (const EOracleError &e) {
        s->failed = true;
        reportError(ctx, e);
    }
}

void sumInverse(sqlite3_context *ctx, int, sqlite3_value **a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL)
        return;
    Sum *s = sumOf(ctx, true);
    if (!s || s->failed)
        return;
    try {
        s->step(a[0], -1);
    } catch (const EOracleError &e) {
        s->failed = true;
        reportError(ctx, e);
    }
}

// ora_sum / ora_avg('<program>', values...): SUM and AVG of an expression the
// aggregate computes itself (see fCalc), its value never a double in between.
void calcStep(sqlite3_context *ctx, int n, sqlite3_value **a, int sign) {
    const auto *program = reinterpret_cast<const char *>(sqlite3_value_text(a[0]));
    const int length = sqlite3_value_bytes(a[0]);
    Short fast;
    if (program && evaluateShort(program, length, n, a, fast)) {
        Sum *s = sumOf(ctx, true);
        if (s && !s->failed)
            s->step(fast, sign);
        return;
    }
    Sum *s = sumOf(ctx, false);
    if (s && s->failed)
        return;
    try {
        Operand r;
        if (!program || !evaluate(program, length, n, a, r)) {
            if ((s = sumOf(ctx, true)))
                s->failed = true;
            sqlite3_result_error(ctx, malformed, -1);
            return;
        }
        Decimal x;
        if (!r.read(x))  // NULL is left out; a date fails with ORA-00932, as SUM of a date
            return;
        if ((s = sumOf(ctx, true)) && !s->failed)
            s->step(x, sign);
    } catch (const EOracleError &e) {
        if ((s = sumOf(ctx, true)))
            s->failed = true;
        reportError(ctx, e);
    }
}

void calcSumStep(sqlite3_context *ctx, int n, sqlite3_value **a) { calcStep(ctx, n, a, 1); }
void calcSumInverse(sqlite3_context *ctx, int n, sqlite3_value **a) { calcStep(ctx, n, a, -1); }

template <bool average> void sumValue(sqlite3_context *ctx) {
    const Sum *s = sumOf(ctx, false);
    if (!s || s->count == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    if (s->failed)
        return;
    try {
        if (!average && !s->decimal)
            resultShort(ctx, Short{s->whole, s->scale});
        else
            resultNumber(ctx, average ? div(s->total(), Decimal::fromInt(s->count)) : s->total());
    } catch (const EOracleError &e) {
        reportError(ctx, e);
    }
}

template <bool average> void sumFinal(sqlite3_context *ctx) {
    const Sum *s = sumOf(ctx, false);
    if (s && s->failed)
        return;
    sumValue<average>(ctx);
}

} // namespace

bool numberArg(sqlite3_value *v, Decimal &out) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
        out = Decimal::fromInt(sqlite3_value_int64(v));
        return true;
    case SQLITE_FLOAT:
        out = Decimal::fromDouble(sqlite3_value_double(v));
        return true;
    case SQLITE_TEXT: {
        const char *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
        if (!Decimal::parse(std::string_view(p, size_t(sqlite3_value_bytes(v))), out))
            fail(1722, "invalid number");
        return true;
    }
    default:
        if (isDate(v))
            fail(932, "inconsistent datatypes: expected NUMBER got DATE");
        fail(932, "inconsistent datatypes: expected NUMBER got BINARY");
    }
}

void resultNumber(sqlite3_context *ctx, const Decimal &d) {
    int64_t whole;
    if (d.toInt(whole)) {
        sqlite3_result_int64(ctx, whole);
        return;
    }
    const double r = d.toDouble();
    if (!std::isfinite(r) || std::fabs(r) >= 1e126)  // beyond NUMBER's range
        fail(1426, "numeric overflow");
    sqlite3_result_double(ctx, r);
}

Decimal decimalOf(const QVariant &number) {
    if (number.typeId() == QMetaType::Double || number.typeId() == QMetaType::Float)
        return Decimal::fromDouble(number.toDouble());
    return Decimal::fromInt(number.toLongLong());
}

QVariant numberOf(const Decimal &d) {
    int64_t whole;
    if (d.toInt(whole))
        return qlonglong(whole);
    const double r = d.toDouble();
    if (!std::isfinite(r) || std::fabs(r) >= 1e126)  // beyond NUMBER's range
        fail(1426, "numeric overflow");
    return r;
}

void registerOperators(sqlite3 *db, LocalSession *c) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "ora_add", 2, flags, c, arithmetic<Op::Add>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_sub", 2, flags, c, arithmetic<Op::Sub>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_mul", 2, flags, c, arithmetic<Op::Mul>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_div", 2, flags, c, arithmetic<Op::Div>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_neg", 1, flags, c, fNeg, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_calc", -1, flags, c, fCalc, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_cat", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, c, fCat, nullptr, nullptr,
                               nullptr);
    // SQLite's own SUM and AVG add in binary; these take their place.
    sqlite3_create_window_function(db, "sum", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, c, sumStep, sumFinal<false>,
                                   sumValue<false>, sumInverse, nullptr);
    sqlite3_create_window_function(db, "avg", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, c, sumStep, sumFinal<true>,
                                   sumValue<true>, sumInverse, nullptr);
    sqlite3_create_window_function(db, "ora_sum", -1, SQLITE_UTF8 | SQLITE_INNOCUOUS, c, calcSumStep, sumFinal<false>,
                                   sumValue<false>, calcSumInverse, nullptr);
    sqlite3_create_window_function(db, "ora_avg", -1, SQLITE_UTF8 | SQLITE_INNOCUOUS, c, calcSumStep, sumFinal<true>,
                                   sumValue<true>, calcSumInverse, nullptr);
}

} // namespace vesk::db::local
