#include "db/local/decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <utility>

namespace vesk::db::local {

namespace {

using u128 = unsigned __int128;

constexpr double powers10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

struct Pow10 {
    u128 p[40];
    constexpr Pow10() : p() {
        p[0] = 1;
        for (int i = 1; i < 40; ++i)
            p[i] = p[i - 1] * 10;
    }
};
constexpr Pow10 pow10;

u128 magnitude(__int128 c) { return c < 0 ? u128(0) - u128(c) : u128(c); }
__int128 withSign(u128 m, bool negative) { return negative ? -__int128(m) : __int128(m); }

// Decimal digits from the bit length: log10(2) ~ 1233 / 4096, then one comparison.
int digitsOf(u128 m) {
    const uint64_t high = uint64_t(m >> 64);
    const int bits = high ? 128 - __builtin_clzll(high) : (m == 0 ? 0 : 64 - __builtin_clzll(uint64_t(m)));
    const int t = (bits * 1233) >> 12;
    return t + (m >= pow10.p[t] ? 1 : 0);  // 0 for zero
}

// m / 10^n rounded half away from zero.
u128 dropDigits(u128 m, int n) {
    if (n <= 0)
        return m;
    if (n > 39)
        return 0;
    const u128 p = pow10.p[n];
    const u128 q = m / p, r = m % p;
    return r >= p - r ? q + 1 : q;
}

// Trailing zeros of m moved into exp, a few divisions whatever their number.
void stripZeros(u128 &m, int &exp) {
    if (m == 0 || (m >> 64 == 0 ? uint64_t(m) % 10 != 0 : m % 10 != 0))
        return;
    for (int step : {16, 8, 4, 2, 1}) {
        if (m >> 64 == 0) {
            uint64_t v = uint64_t(m);
            const uint64_t p = uint64_t(pow10.p[step]);
            while (v % p == 0) {
                v /= p;
                exp += step;
            }
            m = v;
            continue;
        }
        while (m % pow10.p[step] == 0) {
            m /= pow10.p[step];
            exp += step;
        }
    }
}

// A coefficient that a 64-bit integer holds with room for one addition.
bool small(__int128 c) { return c >= -(__int128(1) << 62) && c <= (__int128(1) << 62); }

// Multiplicative inverses of 5^t modulo 2^64: x divides by 5^t exactly when x * inverse
// stays at most the largest quotient, which it then is.
struct Fives {
    uint64_t inverse[28];
    uint64_t largest[28];
    constexpr Fives() : inverse(), largest() {
        uint64_t p = 1;
        for (int t = 0; t < 28; ++t) {
            uint64_t inv = p;  // Newton's iteration doubles the correct low bits
            for (int i = 0; i < 6; ++i)
                inv *= 2 - p * inv;
            inverse[t] = inv;
            largest[t] = UINT64_MAX / p;
            p *= 5;
        }
    }
};
constexpr Fives fives;

// Trailing zeros of a positive coefficient moved into exp, at most `limit` of them: 10^t divides
// c only when 2^t does, so the count of trailing zero bits bounds the search from above.
void stripFew(int64_t &c, int &exp, int limit) {
    if (c <= 0)
        return;
    int t = std::min(__builtin_ctzll(uint64_t(c)), std::min(limit, 27));
    for (; t > 0; --t) {
        const uint64_t q = (uint64_t(c) >> t) * fives.inverse[t];
        if (q <= fives.largest[t]) {
            c = int64_t(q);
            exp += t;
            return;
        }
    }
}

// Keeps the coefficient within 38 digits.
Decimal fit(u128 m, int exp, bool negative) {
    while (m >= pow10.p[Decimal::maxDigits]) {
        m = dropDigits(m, 1);
        ++exp;
    }
    return {withSign(m, negative), exp};
}

// Both operands on one exponent, as fine as 38 digits allow.
void align(Decimal &a, Decimal &b) {
    if (a.exp == b.exp)
        return;
    Decimal &coarse = a.exp > b.exp ? a : b;
    Decimal &fine = a.exp > b.exp ? b : a;
    const int diff = coarse.exp - fine.exp;
    const u128 cm = magnitude(coarse.coef);
    if (cm == 0) {
        coarse.exp = fine.exp;
        return;
    }
    const int room = Decimal::maxDigits - digitsOf(cm);
    const int up = diff < room ? diff : room;
    coarse.coef *= __int128(pow10.p[up]);
    coarse.exp -= up;
    if (coarse.exp > fine.exp) {
        const bool neg = fine.coef < 0;
        fine.coef = withSign(dropDigits(magnitude(fine.coef), coarse.exp - fine.exp), neg);
        fine.exp = coarse.exp;
    }
}

} // namespace

namespace {

// The short decimal of v when it has one (a whole number, or at most 15 digits with a few places).
bool shortDouble(double v, int64_t &coef, int &exp) {
    const double a = std::fabs(v);
    if (a < 9007199254740992.0 && v == double(int64_t(v))) {
        coef = int64_t(v);
        exp = 0;
        return true;
    }
    // Money and quantities: a few places; the first scale that reads back is the shortest form.
    if (a < 1e15 && a > 1e-7) {
        for (int k = 1; k <= 22; ++k) {
            const double y = v * powers10[k];
            if (std::fabs(y) >= 1e15)
                break;
            const double r = double(int64_t(y >= 0 ? y + 0.5 : y - 0.5));  // |y| < 1e15: no overflow
            // a decimal that reads back lies within a few ulps of y: test only those
            if (std::fabs(y - r) <= std::fabs(y) * 5e-16 && r / powers10[k] == v) {
                coef = int64_t(r);
                exp = -k;
                return true;
            }
        }
    }
    return false;
}

} // namespace

Decimal Decimal::fromDouble(double v) {
    if (v == 0)
        return {};
    int64_t c;
    int e;
    if (shortDouble(v, c, e))
        return {c, e};
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    Decimal d;
    parse(std::string_view(buf, size_t(res.ptr - buf)), d);
    return d;
}

bool Decimal::parse(std::string_view s, Decimal &out) {
    size_t i = 0, n = s.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < n && blank(s[i]))
        ++i;
    while (n > i && blank(s[n - 1]))
        --n;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    u128 m = 0;
    int exp = 0, significant = 0, digits = 0, roundDigit = -1;
    bool point = false;
    for (; i < n; ++i) {
        const char c = s[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        ++digits;
        if (significant == 0 && c == '0') {
            if (point)
                --exp;
            continue;
        }
        if (significant < maxDigits) {
            m = m * 10 + u128(c - '0');
            ++significant;
            if (point)
                --exp;
        } else {
            if (roundDigit < 0)
                roundDigit = c - '0';
            if (!point)
                ++exp;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool eneg = false;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            eneg = s[i++] == '-';
        const size_t start = i;
        int e = 0;
        for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i)
            if (e < 100000)
                e = e * 10 + (s[i] - '0');
        if (i == start)
            return false;
        exp += eneg ? -e : e;
    }
    if (i != n)
        return false;
    if (roundDigit >= 5)
        ++m;
    out = m == 0 ? Decimal{} : fit(m, exp, negative);
    return true;
}

Decimal Decimal::normalized() const {
    if (coef == 0)
        return {};
    u128 m = magnitude(coef);
    int e = exp;
    stripZeros(m, e);
    return {withSign(m, coef < 0), e};
}

bool Decimal::toInt(int64_t &out) const {
    if (coef == 0) {
        out = 0;
        return true;
    }
    if (small(coef)) {
        const int64_t c = int64_t(coef);
        if (exp == 0) {
            out = c;
            return true;
        }
        if (exp < 0 && exp >= -18) {
            if (c % shortops::pow10[-exp] != 0)
                return false;
            out = c / shortops::pow10[-exp];
            return true;
        }
        if (exp > 0 && exp <= 18)
            return !__builtin_mul_overflow(c, shortops::pow10[exp], &out);
    }
    const Decimal d = exp == 0 ? *this : normalized();
    if (d.exp < 0 || d.exp > 18 || digitsOf(magnitude(d.coef)) + d.exp > 19)
        return false;
    const __int128 v = d.coef * __int128(pow10.p[d.exp]);
    if (v < INT64_MIN || v > INT64_MAX)
        return false;
    out = int64_t(v);
    return true;
}

double Decimal::toDouble() const {
    if (coef == 0)
        return 0;
    const u128 m = magnitude(coef);
    if (m < (u128(1) << 53) && exp >= -22 && exp <= 22) {
        // both exact: one correctly rounded operation
        const double c = double(int64_t(coef));
        return exp >= 0 ? c * powers10[exp] : c / powers10[-exp];
    }
    if (exp >= -27 && exp <= 27) {
        // 19 digits and a power of ten are exact in a long double: one rounding there, one to double
        u128 c = m;
        int e = exp;
        const int extra = digitsOf(c) - 19;
        if (extra > 0) {
            c = dropDigits(c, extra);
            e += extra;
        }
        if (e >= -27 && e <= 27) {
            static const auto powers = [] {
                std::array<long double, 28> t{};
                t[0] = 1;
                for (size_t i = 1; i < t.size(); ++i)
                    t[i] = t[i - 1] * 10;
                return t;
            }();
            const long double p = powers[size_t(e < 0 ? -e : e)];
            const long double v = e >= 0 ? (long double)uint64_t(c) * p : (long double)uint64_t(c) / p;
            return coef < 0 ? -double(v) : double(v);
        }
    }
    const std::string s = toString();
    double v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec == std::errc::result_out_of_range)
        return exp > 0 ? (coef < 0 ? -HUGE_VAL : HUGE_VAL) : 0.0;
    return v;
}

std::string Decimal::toString() const {
    u128 m = magnitude(coef);
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    std::string s = coef < 0 ? "-" : "";
    s += digits;
    if (exp != 0)
        s += "E" + std::to_string(exp);
    return s;
}

Decimal negate(Decimal a) { return {-a.coef, a.exp}; }

Decimal add(Decimal a, Decimal b) {
    if (b.coef == 0)
        return a;
    if (a.coef == 0)
        return b;
    if (small(a.coef) && small(b.coef)) {
        // 64 bits while the coarser operand scales and the sum fit
        int64_t x = int64_t(a.coef), y = int64_t(b.coef), r;
        const int diff = a.exp - b.exp;
        if (diff >= 0 ? diff <= 18 && !__builtin_mul_overflow(x, shortops::pow10[diff], &x)
                      : diff >= -18 && !__builtin_mul_overflow(y, shortops::pow10[-diff], &y)) {
            if (!__builtin_add_overflow(x, y, &r))
                return {r, diff >= 0 ? b.exp : a.exp};
        }
    }
    align(a, b);
    __int128 sum;
    if (__builtin_add_overflow(a.coef, b.coef, &sum)) {
        a = fit(dropDigits(magnitude(a.coef), 1), a.exp + 1, a.coef < 0);
        b = fit(dropDigits(magnitude(b.coef), 1), b.exp + 1, b.coef < 0);
        sum = a.coef + b.coef;
    }
    return fit(magnitude(sum), a.exp, sum < 0);
}

Decimal sub(Decimal a, Decimal b) { return add(a, negate(b)); }

Decimal mul(Decimal a, Decimal b) {
    if (a.coef == 0 || b.coef == 0)
        return {};
    if (small(a.coef) && small(b.coef)) {
        int64_t r;
        if (!__builtin_mul_overflow(int64_t(a.coef), int64_t(b.coef), &r))
            return {r, a.exp + b.exp};
    }
    u128 x = magnitude(a.coef), y = magnitude(b.coef), p;
    int exp = a.exp + b.exp;
    while (__builtin_mul_overflow(x, y, &p)) {
        // beyond 38 digits: give up the last digit of the longer operand
        if (x > y)
            x = dropDigits(x, 1);
        else
            y = dropDigits(y, 1);
        ++exp;
    }
    return fit(p, exp, (a.coef < 0) != (b.coef < 0));
}

Decimal div(Decimal a, Decimal b) {
    if (a.coef == 0)
        return {};
    u128 x = magnitude(a.coef), y = magnitude(b.coef);
    int exp = a.exp - b.exp;
    while (y >= pow10.p[Decimal::maxDigits - 1]) {  // keeps remainder * 10 within 128 bits
        y = dropDigits(y, 1);
        --exp;
    }
    if (x >> 64 == 0 && y >> 64 == 0) {
        // short operands: 64-bit long division while the quotient stays within 18 digits
        const uint64_t xs = uint64_t(x), ys = uint64_t(y);
        uint64_t q = xs / ys, r = xs % ys;
        int e = exp;
        const int yd = digitsOf(y);
        while (r != 0) {
            const int qd = digitsOf(q);
            const int k = 18 - (qd > yd ? qd : yd);
            if (k <= 0)
                break;
            const uint64_t p = uint64_t(pow10.p[k]);
            r *= p;
            q = q * p + r / ys;
            r %= ys;
            e -= k;
        }
        if (r == 0 && q <= uint64_t(INT64_MAX)) {  // exact; otherwise the 38-digit way below
            int64_t m = int64_t(q);
            stripFew(m, e, 27);
            return {(a.coef < 0) != (b.coef < 0) ? -m : m, e};
        }
    }
    const int ydigits = digitsOf(y);
    u128 q = x / y, r = x % y;
    while (r != 0) {
        const int qd = digitsOf(q);
        int k = Decimal::maxDigits - (qd > ydigits ? qd : ydigits);
        if (k <= 0)
            break;
        r *= pow10.p[k];
        q = q * pow10.p[k] + r / y;
        r %= y;
        exp -= k;
    }
    if (r != 0 && r >= y - r)
        ++q;
    stripZeros(q, exp);
    return fit(q, exp, (a.coef < 0) != (b.coef < 0));
}

Decimal truncTo(Decimal a, int places) {
    const int target = -places;
    if (a.exp >= target || a.coef == 0)
        return a;
    const int n = target - a.exp;
    if (n > 38)
        return {};
    return {a.coef / __int128(pow10.p[n]), target};
}

Decimal roundTo(Decimal a, int places) {
    const int target = -places;
    if (a.exp >= target || a.coef == 0)
        return a;
    const u128 m = dropDigits(magnitude(a.coef), target - a.exp);
    return m == 0 ? Decimal{} : fit(m, target, a.coef < 0);
}

Decimal mod(Decimal a, Decimal b) {
    if (b.coef == 0)
        return a;
    Decimal x = a, y = b;
    align(x, y);
    if (x.exp == std::min(a.exp, b.exp))  // aligned without rounding either
        return {x.coef % y.coef, x.exp};
    return sub(a, mul(b, truncTo(div(a, b), 0)));
}

Decimal floorOf(Decimal a) {
    Decimal t = truncTo(a, 0);
    if (a.coef < 0 && compare(t, a) != 0)
        t = sub(t, Decimal::fromInt(1));
    return t;
}

Decimal ceilOf(Decimal a) {
    Decimal t = truncTo(a, 0);
    if (a.coef > 0 && compare(t, a) != 0)
        t = add(t, Decimal::fromInt(1));
    return t;
}

int compare(Decimal a, Decimal b) {
    if ((a.coef < 0) != (b.coef < 0) || a.coef == 0 || b.coef == 0) {
        const int sa = a.coef < 0 ? -1 : a.coef > 0, sb = b.coef < 0 ? -1 : b.coef > 0;
        return sa < sb ? -1 : sa > sb;
    }
    const __int128 d = sub(a, b).coef;
    return d < 0 ? -1 : d > 0;
}

bool powerInt(Decimal a, int64_t n, Decimal &out) {
    if (n < 0) {
        if (a.coef == 0 || n == INT64_MIN)
            return false;
        Decimal p;
        if (!powerInt(a, -n, p))
            return false;
        out = div(Decimal::fromInt(1), p);
        return true;
    }
    Decimal result = Decimal::fromInt(1), base = a;
    while (n > 0) {
        if (n & 1)
            result = mul(result, base);
        n >>= 1;
        if (n > 0)
            base = mul(base, base);
        if (std::abs(result.exp) > 200 || std::abs(base.exp) > 200)
            return false;
    }
    out = result;
    return true;
}

// Short: 64-bit coefficients; every operation answers false rather than round.

namespace {

using shortops::shortFits;

int digits64(uint64_t m) {
    const int bits = m == 0 ? 0 : 64 - __builtin_clzll(m);
    const int t = (bits * 1233) >> 12;
    return t + (t < 19 && m >= uint64_t(shortops::pow10[t]) ? 1 : 0);
}

// The last values read from doubles, by their bits: an expression reads a column
// again, an aggregate reads what an expression just gave, a column repeats its
// values. All zero at first: bits 0 (the double 0) sits in slot 0 with the value 0.
struct RecentEntry {
    uint64_t bits;
    Short value;
};
constexpr int recentBits = 10;
thread_local RecentEntry recent[1 << recentBits]{};

unsigned slotOf(uint64_t bits) { return unsigned((bits * 0x9E3779B97F4A7C15ull) >> (64 - recentBits)); }

} // namespace

bool Short::fromDouble(double v, Short &out) {
    uint64_t bits;
    __builtin_memcpy(&bits, &v, sizeof bits);
    RecentEntry &slot = recent[slotOf(bits)];
    if (slot.bits == bits) {
        out = slot.value;
        return true;
    }
    int64_t c = 0;
    int e = 0;
    if (v != 0 && (!shortDouble(v, c, e) || !shortFits(c, e)))
        return false;
    slot.bits = bits;
    slot.value.coef = out.coef = c;
    slot.value.exp = out.exp = e;
    return true;
}

void Short::remember(double v, Short s) {
    // 15 digits or fewer: the shortest form of the nearest double is the value itself
    if (s.coef == 0 || s.coef >= 1000000000000000 || s.coef <= -1000000000000000 || !(std::fabs(v) >= DBL_MIN))
        return;
    uint64_t bits;
    __builtin_memcpy(&bits, &v, sizeof bits);
    RecentEntry &slot = recent[slotOf(bits)];
    slot.bits = bits;
    slot.value = s;
}

bool Short::toInt(int64_t &out) const {
    if (coef == 0 || exp == 0) {
        out = coef;
        return true;
    }
    if (exp > 0)
        return exp <= 18 && !__builtin_mul_overflow(coef, shortops::pow10[exp], &out);
    // 10^n divides only what 2^n divides: most fractions fail on the bits alone
    if (exp < -18 || __builtin_ctzll(uint64_t(coef)) < -exp || coef % shortops::pow10[-exp] != 0)
        return false;
    out = coef / shortops::pow10[-exp];
    return true;
}

bool Short::toDouble(double &out) const {
    const int64_t m = coef < 0 ? -coef : coef;
    if (m >= (int64_t(1) << 53) || exp < -22 || exp > 22)
        return false;
    out = exp >= 0 ? double(coef) * powers10[exp] : double(coef) / powers10[-exp];
    return true;
}

bool div(Short a, Short b, Short &out) {
    if (b.coef == 0)
        return false;
    if (a.coef == 0) {
        out = {0, 0};
        return true;
    }
    const uint64_t x = uint64_t(a.coef < 0 ? -a.coef : a.coef), y = uint64_t(b.coef < 0 ? -b.coef : b.coef);
    const bool negative = (a.coef < 0) != (b.coef < 0);
    int e = a.exp - b.exp;
    {
        // a divisor of twos and fives (2, 4, 5, 8, 20, 25, 100...) divides 10^k: multiply instead;
        // trailing zeros stay (a sum aligns anyway, toInt and the wide way take them)
        const int twos = __builtin_ctzll(y);
        uint64_t odd = y >> twos;
        int fivesIn = 0;
        while (fivesIn < 27 && odd * fives.inverse[1] <= fives.largest[1]) {
            odd *= fives.inverse[1];
            ++fivesIn;
        }
        const int k = twos > fivesIn ? twos : fivesIn;
        if (odd == 1 && k <= 18) {
            int64_t m;
            // 10^k / y = 2^(k - twos) * 5^(k - fives), and 5^n = 10^n / 2^n
            const int64_t by = int64_t((uint64_t(shortops::pow10[k - fivesIn]) >> (k - fivesIn)) << (k - twos));
            if (!__builtin_mul_overflow(int64_t(x), by, &m)) {
                e -= k;
                const int64_t c = negative ? -m : m;
                if (!shortFits(c, e))
                    return false;
                out = {c, e};
                return true;
            }
        }
    }
    uint64_t q = x / y, r = x % y;
    const int yd = digits64(y);
    while (r != 0) {  // long division while the quotient stays within 18 digits
        const int qd = digits64(q);
        const int k = 18 - (qd > yd ? qd : yd);
        if (k <= 0)
            return false;
        r *= uint64_t(shortops::pow10[k]);
        q = q * uint64_t(shortops::pow10[k]) + r / y;
        r %= y;
        e -= k;
    }
    int64_t m = int64_t(q);
    stripFew(m, e, 27);
    const int64_t c = negative ? -m : m;
    if (!shortFits(c, e))
        return false;
    out = {c, e};
    return true;
}

} // namespace vesk::db::local
