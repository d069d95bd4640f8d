// Oracle's statistical aggregates as SQLite window functions (so each serves
// as an aggregate and as an analytic function): STDDEV, VARIANCE and their
// _POP and _SAMP forms, CORR, COVAR_POP, COVAR_SAMP and MEDIAN; and the
// numeric functions BITAND, BIN_TO_NUM, REMAINDER, LNNVL and the division behind
// RATIO_TO_REPORT. Sums are kept in decimal, so a variance is exact before
// its square root.
#include "db/local/session.h"
#include "db/local/operators.h"
#include "db/local/sql_functions.h"
#include "db/local/values.h"

#include <cmath>
#include <cstdint>
#include <map>

namespace vesk::db::local {

namespace {

// Only for code that runs inside a try block of its callback: the exception must not travel
// through SQLite's C frames.
[[noreturn]] void fail(int code, const char *text) {
    throw EOracleError(code, EOracleError::format(code, QLatin1String(text)));
}

// Hands the error to SQLite as the function's result. SQLite copies the text, so m may end here,
// and raise later recovers the code from its ORA- prefix.
void reportError(sqlite3_context *ctx, const EOracleError &e) {
    const QByteArray m = e.Message().toUtf8();
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

// ------------------------------------------------------------------ moments

struct Moments {
    // Rows counted so far; a row with a NULL argument is left out of this and of every sum.
    int64_t n;
    // A function of one argument keeps its values in sy and syy, and the sums with x stay
    // untouched.
    Decimal sx, sy, sxx, syy, sxy;
    // Set once a row has failed, so that later calls neither add to half-updated sums nor replace
    // the reported error.
    bool failed;
};

// SQLite's aggregate memory is aligned for 8 bytes; a Decimal wants 16.
Moments *momentsOf(sqlite3_context *ctx, bool make) {
    constexpr std::uintptr_t align = alignof(Moments);
    // SQLite zeroes this block on first use and returns the same one on later calls for the group,
    // so n starts at 0 and failed at false. The spare bytes leave room to move the start up. With
    // size 0 nothing is allocated, and the result is null when no row was ever stepped.
    void *raw = sqlite3_aggregate_context(ctx, make ? int(sizeof(Moments) + align) : 0);
    if (!raw)
        return nullptr;
    // Rounds the address up to the next multiple of align: with 16, an address ending in 8 becomes
    // (8 + 15) & ~15 = 16, while one that is already aligned stays put.
    return reinterpret_cast<Moments *>((reinterpret_cast<std::uintptr_t>(raw) + align - 1) & ~(align - 1));
}

// One value (x) or a pair (y, x) into the sums, or out of them (sign -1).
void momentsStep(sqlite3_context *ctx, int argc, sqlite3_value **a, int sign) {
    Moments *m = momentsOf(ctx, true);
    if (!m || m->failed)
        return;
    try {
        Decimal y, x;
        // Both arguments are read before any sum changes, so a pair with one NULL is skipped whole
        // and n stays in step with the sums.
        if (!numberArg(a[0], y))
            return;
        if (argc == 2 && !numberArg(a[1], x))
            return;
        // Removal multiplies each term by -1, so a row leaving a window frame undoes exactly the
        // terms it added, without a rescan of the frame.
        const Decimal s = Decimal::fromInt(sign);
        m->n += sign;
        m->sy = add(m->sy, mul(s, y));
        m->syy = add(m->syy, mul(s, mul(y, y)));
        if (argc == 2) {
            m->sx = add(m->sx, mul(s, x));
            m->sxx = add(m->sxx, mul(s, mul(x, x)));
            m->sxy = add(m->sxy, mul(s, mul(x, y)));
        }
    } catch (const EOracleError &e) {
        m->failed = true;
        reportError(ctx, e);
    }
}
void momentsAdd(sqlite3_context *ctx, int argc, sqlite3_value **a) { momentsStep(ctx, argc, a, 1); }
void momentsRemove(sqlite3_context *ctx, int argc, sqlite3_value **a) { momentsStep(ctx, argc, a, -1); }

// n * sum(uv) - sum(u) * sum(v): n squared times the population co-moment.
Decimal comoment(int64_t n, const Decimal &suv, const Decimal &su, const Decimal &sv) {
    // For the values 2 and 4, n is 2, the sum 6 and the sum of squares 20, so this gives 2 * 20 -
    // 6 * 6 = 4. Divided by n * n = 4 that is the population variance 1, by n * (n - 1) = 2 the
    // sample variance 2. Dividing once at the end avoids rounding a mean first.
    return sub(mul(Decimal::fromInt(n), suv), mul(su, sv));
}

// Selects the formula in momentsValue at compile time; the step functions are the same for all of
// them.
enum class Stat { Variance, VarPop, VarSamp, Stddev, StddevPop, StddevSamp, Corr, CovarPop, CovarSamp };

Decimal rootOf(const Decimal &d) {
    if (d.negative())  // a rounding below zero of a variance that is zero
        return Decimal{};
    return Decimal::fromDouble(std::sqrt(d.toDouble()));
}

// Serves both as the running value of a window and as the final result. It may be called many
// times between steps, so it only reads the sums.
template <Stat S> void momentsValue(sqlite3_context *ctx) {
    const Moments *m = momentsOf(ctx, false);
    if (m && m->failed)
        return;
    const int64_t n = m ? m->n : 0;
    try {
        // VARIANCE and STDDEV are 0 for one row, the _SAMP forms and COVAR_SAMP NULL
        const bool sample = S == Stat::Variance || S == Stat::VarSamp || S == Stat::Stddev ||
                            S == Stat::StddevSamp || S == Stat::CovarSamp;
        // No rows gives NULL for every form, which also covers a null m, so the code below may use
        // m freely. The single-row cases must leave here too, since n * (n - 1) would be a zero
        // divisor.
        if (n == 0 || (n == 1 && (S == Stat::VarSamp || S == Stat::StddevSamp || S == Stat::CovarSamp))) {
            sqlite3_result_null(ctx);
            return;
        }
        if (n == 1 && (S == Stat::Variance || S == Stat::Stddev)) {
            sqlite3_result_int(ctx, 0);
            return;
        }
        // For one row the population forms go on with divisor 1 and come out as 0.
        const Decimal divisor = Decimal::fromInt(sample ? n * (n - 1) : n * n);
        switch (S) {
        case Stat::Variance:
        case Stat::VarPop:
        case Stat::VarSamp:
            resultNumber(ctx, div(comoment(n, m->syy, m->sy, m->sy), divisor));
            return;
        case Stat::Stddev:
        case Stat::StddevPop:
        case Stat::StddevSamp:
            resultNumber(ctx, rootOf(div(comoment(n, m->syy, m->sy, m->sy), divisor)));
            return;
        case Stat::CovarPop:
        case Stat::CovarSamp:
            resultNumber(ctx, div(comoment(n, m->sxy, m->sx, m->sy), divisor));
            return;
        case Stat::Corr: {
            // CORR needs no divisor: the numerator and the root of vx * vy both carry the factor n
            // squared, which cancels out. A single row has no spread, so it ends in the NULL
            // below.
            const double vx = comoment(n, m->sxx, m->sx, m->sx).toDouble();
            const double vy = comoment(n, m->syy, m->sy, m->sy).toDouble();
            if (vx <= 0 || vy <= 0) {  // a constant column correlates with nothing
                sqlite3_result_null(ctx);
                return;
            }
            resultNumber(ctx, Decimal::fromDouble(comoment(n, m->sxy, m->sx, m->sy).toDouble() / std::sqrt(vx * vy)));
            return;
        }
        }
    } catch (const EOracleError &e) {
        reportError(ctx, e);
    }
}
// The sums lie in SQLite's own memory, so the end of a group has nothing more to release.
template <Stat S> void momentsFinal(sqlite3_context *ctx) { momentsValue<S>(ctx); }

// ------------------------------------------------------------------ median

struct Less {
    // Orders by numeric value, so the map stays sorted as rows enter and leave and the median
    // needs no sort of its own.
    bool operator()(const Decimal &a, const Decimal &b) const { return compare(a, b) < 0; }
};
struct Values {
    // Owned by this struct although the struct lies in SQLite's memory: medianStep creates it at
    // the first value that is not NULL, and medianFinal must delete it.
    std::multimap<Decimal, int, Less> *kept;  // value -> unused
    bool failed;
};

Values *valuesOf(sqlite3_context *ctx, bool make) {
    return static_cast<Values *>(sqlite3_aggregate_context(ctx, make ? int(sizeof(Values)) : 0));
}

void medianStep(sqlite3_context *ctx, int, sqlite3_value **a, bool remove) {
    Values *v = valuesOf(ctx, true);
    if (!v || v->failed)
        return;
    try {
        Decimal x;
        if (!numberArg(a[0], x))
            return;
        if (!v->kept)
            v->kept = new std::multimap<Decimal, int, Less>;
        if (remove) {
            // Erases through an iterator to take out one entry only. Erasing by key would drop all
            // equal values: with 1, 3, 3, removing one 3 must leave 1, 3.
            auto it = v->kept->find(x);
            if (it != v->kept->end())
                v->kept->erase(it);
        } else {
            v->kept->emplace(x, 0);
        }
    } catch (const EOracleError &e) {
        v->failed = true;
        reportError(ctx, e);
    }
}
void medianAdd(sqlite3_context *ctx, int n, sqlite3_value **a) { medianStep(ctx, n, a, false); }
void medianRemove(sqlite3_context *ctx, int n, sqlite3_value **a) { medianStep(ctx, n, a, true); }

// The middle value, or the mean of the two middle ones.
void medianValue(sqlite3_context *ctx) {
    const Values *v = valuesOf(ctx, false);
    if (v && v->failed)
        return;
    if (!v || !v->kept || v->kept->empty()) {
        sqlite3_result_null(ctx);
        return;
    }
    // The index (n - 1) / 2 is the middle for an odd count and the lower middle for an even one.
    // For 2, 4, 6, 9 it is 1, so 4 and its successor 6 give 5. The walk starts at the smallest
    // value, so each call takes time in proportion to n.
    const size_t n = v->kept->size();
    auto it = v->kept->begin();
    std::advance(it, (n - 1) / 2);
    try {
        if (n % 2)
            resultNumber(ctx, it->first);
        else
            resultNumber(ctx, div(add(it->first, std::next(it)->first), Decimal::fromInt(2)));
    } catch (const EOracleError &e) {
        reportError(ctx, e);
    }
}
// The result is set before the map is freed. The map goes even after a failure, because
// medianValue then merely returns early.
void medianFinal(sqlite3_context *ctx) {
    medianValue(ctx);
    if (Values *v = valuesOf(ctx, false)) {
        delete v->kept;
        v->kept = nullptr;
    }
}

// ------------------------------------------------------------------ scalars

#define GUARD_BEGIN try {
#define GUARD_END                                                                                                    \
    }                                                                                                                \
    catch (const EOracleError &e) {                                                                                  \
        reportError(ctx, e);                                                                                         \
    }

// A whole number of a BITAND argument: its fraction dropped.
int64_t wholeArg(const Decimal &d) {
    // 5.9 becomes 5 and -5.9 becomes -5; a whole part that does not fit in 64 bits is ORA-01426.
    const Decimal t = truncTo(d, 0);
    int64_t v;
    if (!t.toInt(v))
        fail(1426, "numeric overflow");
    return v;
}

void fBitand(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    Decimal x, y;
    const bool hasX = numberArg(a[0], x), hasY = numberArg(a[1], y);
    if (!hasX || !hasY) {
        sqlite3_result_null(ctx);
        return;
    }
    // Works on 64-bit two's complement: 12 and 10 give 8, and -1 leaves the other argument as it
    // is.
    sqlite3_result_int64(ctx, wholeArg(x) & wholeArg(y));
    GUARD_END
}

// REMAINDER(n2, n1): n2 - n1 * N, N the integer nearest n2 / n1 (of two, the even one).
void fRemainder(sqlite3_context *ctx, int, sqlite3_value **a) {
    GUARD_BEGIN
    Decimal n2, n1;
    const bool has2 = numberArg(a[0], n2), has1 = numberArg(a[1], n1);
    // NULL is tested before zero, so a NULL dividend with divisor 0 gives NULL and not ORA-01476.
    if (!has2 || !has1) {
        sqlite3_result_null(ctx);
        return;
    }
    if (n1.isZero())
        fail(1476, "divisor is equal to zero");
    // For 11 and 4 the quotient 2.75 rounds to 3, and the result is 11 - 12 = -1: unlike MOD, it
    // can be negative for positive arguments.
    const Decimal q = div(n2, n1);
    Decimal nearest = roundTo(q, 0);
    // The fraction keeps the sign of the quotient, hence the comparison with both 0.5 and -0.5.
    // For 10 and 4, q is 2.5; if it rounded to 3, which is odd, the truncated 2 is taken and the
    // result is 10 - 8 = 2. For 14 and 4, 3.5 rounded to 4 is even and stays, giving -2.
    const Decimal half = sub(q, truncTo(q, 0));
    if (compare(half, Decimal{5, -1}) == 0 || compare(half, Decimal{-5, -1}) == 0) {
        const Decimal twice = div(nearest, Decimal::fromInt(2));
        if (compare(truncTo(twice, 0), twice) != 0)  // odd: the other neighbour
            nearest = truncTo(q, 0);
    }
    resultNumber(ctx, sub(n2, mul(n1, nearest)));
    GUARD_END
}

// BIN_TO_NUM(bit, ...): the number the bits write, the first the highest;
// a NULL bit gives NULL, another value than 0 or 1 ORA-01760.
void fBinToNum(sqlite3_context *ctx, int n, sqlite3_value **a) {
    // Registered for any number of arguments, so the count is checked here; 63 bits are the most a
    // positive int64_t holds.
    GUARD_BEGIN
    if (n == 0 || n > 63)
        fail(909, "invalid number of arguments");
    int64_t v = 0;
    for (int i = 0; i < n; ++i) {
        Decimal bit;
        // The first NULL ends the call, so bits after it are not checked.
        if (!numberArg(a[i], bit)) {
            sqlite3_result_null(ctx);
            return;
        }
        int64_t b;
        if (!bit.toInt(b) || (b != 0 && b != 1))
            fail(1760, "illegal argument for function");
        // Bits 1, 1, 0 take v through 1, 3 and 6.
        v = v * 2 + b;
    }
    sqlite3_result_int64(ctx, v);
    GUARD_END
}

// LNNVL(condition): true when the condition is false or unknown.
void fLnnvl(sqlite3_context *ctx, int, sqlite3_value **a) {
    // The result is 1 or 0 and never NULL, so it can be negated or combined like an ordinary
    // condition. Nothing here throws, so it needs no guard.
    sqlite3_result_int(ctx, sqlite3_value_type(a[0]) == SQLITE_NULL || sqlite3_value_int64(a[0]) == 0 ? 1 : 0);
}

// RATIO_TO_REPORT(x) OVER (...) is x / SUM(x) OVER (...): NULL where the sum is zero.
void fRatio(sqlite3_context *ctx, int, sqlite3_value **a) {
    // The window sum arrives ready as the second argument, which leaves a plain division per row:
    // 25 of 200 gives 0.125.
    GUARD_BEGIN
    Decimal x, total;
    const bool hasX = numberArg(a[0], x), hasTotal = numberArg(a[1], total);
    if (!hasX || !hasTotal || total.isZero()) {
        sqlite3_result_null(ctx);
        return;
    }
    resultNumber(ctx, div(x, total));
    GUARD_END
}

} // namespace

void registerStatisticFunctions(sqlite3 *db, LocalSession *c) {
    // SQLITE_INNOCUOUS lets views and triggers call these functions even when the schema is not
    // trusted.
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    const struct {
        const char *name;
        // SQLite enforces this count, and momentsStep relies on it to tell a pair from a single
        // value.
        int args;
        void (*value)(sqlite3_context *);
        void (*final)(sqlite3_context *);
    } moments[] = {
        {"variance", 1, momentsValue<Stat::Variance>, momentsFinal<Stat::Variance>},
        {"var_pop", 1, momentsValue<Stat::VarPop>, momentsFinal<Stat::VarPop>},
        {"var_samp", 1, momentsValue<Stat::VarSamp>, momentsFinal<Stat::VarSamp>},
        {"stddev", 1, momentsValue<Stat::Stddev>, momentsFinal<Stat::Stddev>},
        {"stddev_pop", 1, momentsValue<Stat::StddevPop>, momentsFinal<Stat::StddevPop>},
        {"stddev_samp", 1, momentsValue<Stat::StddevSamp>, momentsFinal<Stat::StddevSamp>},
        {"corr", 2, momentsValue<Stat::Corr>, momentsFinal<Stat::Corr>},
        {"covar_pop", 2, momentsValue<Stat::CovarPop>, momentsFinal<Stat::CovarPop>},
        {"covar_samp", 2, momentsValue<Stat::CovarSamp>, momentsFinal<Stat::CovarSamp>},
    };
    // The same add and remove callbacks serve every row of the table; only value and final differ.
    // c is stored as user data with no destructor, so SQLite does not own the session.
    for (const auto &m : moments)
        sqlite3_create_window_function(db, m.name, m.args, flags, c, momentsAdd, m.final, m.value, momentsRemove,
                                       nullptr);
    sqlite3_create_window_function(db, "median", 1, flags, c, medianAdd, medianFinal, medianValue, medianRemove,
                                   nullptr);
    // The scalars depend on their arguments alone, so SQLite may compute a call with constant
    // arguments once per statement.
    const int scalar = flags | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "bitand", 2, scalar, c, fBitand, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "remainder", 2, scalar, c, fRemainder, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "lnnvl", 1, scalar, c, fLnnvl, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "bin_to_num", -1, scalar, c, fBinToNum, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_ratio_to_report", 2, scalar, c, fRatio, nullptr, nullptr, nullptr);
}

} // namespace vesk::db::local
