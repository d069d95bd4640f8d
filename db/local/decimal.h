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
bool add(Short a, Short b, Short &out);
bool sub(Short a, Short b, Short &out);
bool mul(Short a, Short b, Short &out);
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
