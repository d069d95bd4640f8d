#pragma once
// Oracle's NUMBER arithmetic: exact decimal on up to 38 significant digits.
// Stored values stay SQLite INTEGERs and REALs; each operation reads its
// operands as the shortest decimal that gives back the stored double (what
// the user wrote), computes exactly, and hands back an integer when the result
// is whole and fits, else the double nearest to the decimal result.
//
//     Decimal s = Decimal::fromDouble(0.1);  s = add(s, Decimal::fromDouble(0.2));  // exactly 0.3
//
// No Qt and no SQLite here; errors are reported as flags for the caller to turn
// into ORA errors.
#include <cstdint>
#include <string>
#include <string_view>

namespace vesk::db::local {

struct Decimal {
    __int128 coef = 0;  // at most 38 digits
    int exp = 0;        // value = coef * 10^exp

    static constexpr int maxDigits = 38;

    static Decimal fromInt(int64_t v) { return {v, 0}; }
    // The shortest decimal that reads back as `v` (v finite).
    static Decimal fromDouble(double v);
    // A number as Oracle reads a text: blanks, sign, digits, point, exponent.
    // False for anything else (an empty text included).
    static bool parse(std::string_view text, Decimal &out);

    bool isZero() const { return coef == 0; }
    bool negative() const { return coef < 0; }
    // Trailing zeros of the coefficient moved into the exponent.
    Decimal normalized() const;
    // Whole and within int64: true with the value in `out`.
    bool toInt(int64_t &out) const;
    // The double nearest to the value (infinite beyond the double's range).
    double toDouble() const;
    std::string toString() const;  // plain digits with an exponent: "-12345E-3"
};

// A value of at most 18 digits in 64 bits, the way most values take: money,
// quantities, codes. Each operation answers false where the exact result does
// not fit; Decimal then takes over. No member is set by default (arrays of them
// cost nothing until used).
struct Short {
    int64_t coef;  // within +-2^62
    int exp;       // value = coef * 10^exp

    // The shortest decimal that reads back as `v`, when it fits. The last values
    // read or remembered on this thread are found again without reading.
    static bool fromDouble(double v, Short &out);
    // `v` is the double nearest to `s`: a later read of `v` gives `s` (kept when
    // that holds for every reader: at most 15 digits).
    static void remember(double v, Short s);
    bool toInt(int64_t &out) const;     // whole and within int64
    bool toDouble(double &out) const;   // false where one correctly rounded operation cannot give it
    Decimal wide() const { return {coef, exp}; }
};
// add, sub and mul are inline: an expression evaluator runs them per row.
namespace shortops {
inline constexpr int64_t pow10[19] = {1,
                                      10,
                                      100,
                                      1000,
                                      10000,
                                      100000,
                                      1000000,
                                      10000000,
                                      100000000,
                                      1000000000,
                                      10000000000,
                                      100000000000,
                                      1000000000000,
                                      10000000000000,
                                      100000000000000,
                                      1000000000000000,
                                      10000000000000000,
                                      100000000000000000,
                                      1000000000000000000};
inline constexpr int64_t limit = int64_t(1) << 62;
inline constexpr int maxExp = 270, minExp = -300;  // a stored double's range, with room
inline bool shortFits(int64_t c, int e) {
    return c >= -limit && c <= limit && (c == 0 || (e <= maxExp && e >= minExp));
}
} // namespace shortops

inline bool add(Short a, Short b, Short &out) {
    if (b.coef == 0) {
        out = a;
        return true;
    }
    if (a.coef == 0) {
        out = b;
        return true;
    }
    int64_t x = a.coef, y = b.coef, r;
    const int diff = a.exp - b.exp;
    if (diff > 0 ? diff > 18 || __builtin_mul_overflow(x, shortops::pow10[diff], &x)
                 : diff < 0 && (diff < -18 || __builtin_mul_overflow(y, shortops::pow10[-diff], &y)))
        return false;
    const int e = diff > 0 ? b.exp : a.exp;
    if (__builtin_add_overflow(x, y, &r) || !shortops::shortFits(r, e))
        return false;
    out = {r, e};
    return true;
}

inline bool sub(Short a, Short b, Short &out) { return add(a, {-b.coef, b.exp}, out); }

inline bool mul(Short a, Short b, Short &out) {
    int64_t r;
    if (__builtin_mul_overflow(a.coef, b.coef, &r))
        return false;
    if (r == 0) {
        out = {0, 0};
        return true;
    }
    const int e = a.exp + b.exp;
    if (!shortops::shortFits(r, e))
        return false;
    out = {r, e};
    return true;
}
// b nonzero; false unless the quotient is exact within 18 digits.
bool div(Short a, Short b, Short &out);

Decimal negate(Decimal a);
Decimal add(Decimal a, Decimal b);
Decimal sub(Decimal a, Decimal b);
Decimal mul(Decimal a, Decimal b);
// b nonzero; the quotient rounded to 38 significant digits.
Decimal div(Decimal a, Decimal b);
// a - b * TRUNC(a / b), a when b is zero (Oracle's MOD).
Decimal mod(Decimal a, Decimal b);
// Rounded half away from zero / cut towards zero to `places` (negative: left of the point).
Decimal roundTo(Decimal a, int places);
Decimal truncTo(Decimal a, int places);
Decimal floorOf(Decimal a);
Decimal ceilOf(Decimal a);
int compare(Decimal a, Decimal b);
// a^n for a whole n, false when the result leaves NUMBER's range.
bool powerInt(Decimal a, int64_t n, Decimal &out);

} // namespace vesk::db::local
