// NUMBER arithmetic in decimal: the short ways through 64-bit integers give the
// same values as the 128-bit ways, at and beyond their limits.
#include "db/local/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace vesk::db::local;

namespace {

Decimal num(const char *text) {
    Decimal d;
    EXPECT_TRUE(Decimal::parse(text, d)) << text;
    return d;
}

std::string shown(const Decimal &d) { return d.normalized().toString(); }

// What the general way reads: the shortest text that gives back the double.
std::string shortest(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    Decimal d;
    Decimal::parse(std::string_view(buf, size_t(r.ptr - buf)), d);
    return shown(d);
}

} // namespace

TEST(Decimal, DoublesReadAsTheirShortestDecimal) {
    const std::pair<double, const char *> cases[] = {
        {0.1, "1E-1"},
        {-3.7, "-37E-1"},
        {49.73, "4973E-2"},
        {-0.005, "-5E-3"},
        {123456789012.34, "12345678901234E-2"},
        {99999999999999.9, "999999999999999E-1"},
        {0.30000000000000004, "30000000000000004E-17"},  // 17 digits: beyond the short way
        {1.0 / 3, "3333333333333333E-16"},
        {1.5e-7, "15E-8"},
        {9.5e-8, "95E-9"},  // below the short way's range
        {1234567890123456.7, "12345678901234568E-1"},
        {-9007199254740992.0, "-9007199254740992"},
        {2.5, "25E-1"},
        {99999999999.9999, "999999999999999E-4"},  // 15 digits
        {100000000000.5, "1000000000005E-1"},
        {123456.78901, "12345678901E-5"},
        {-0.0001, "-1E-4"},
    };
    for (const auto &[v, expected] : cases)
        EXPECT_EQ(shown(Decimal::fromDouble(v)), expected) << v;
    // decimals of every scale and size the short way serves, and doubles that are no short decimal
    for (int places = 0; places <= 15; ++places)
        for (int64_t m : {int64_t(1), int64_t(7), int64_t(45), int64_t(99999), int64_t(123456789),
                          int64_t(999999999999999), int64_t(100000000000001)}) {
            for (int sign : {1, -1}) {
                const double v = sign * double(m) / std::pow(10.0, places);
                EXPECT_EQ(shown(Decimal::fromDouble(v)), shortest(v)) << v;
                const double next = std::nextafter(v, 2 * v);
                EXPECT_EQ(shown(Decimal::fromDouble(next)), shortest(next)) << next;
            }
        }
}

TEST(Decimal, ArithmeticKeepsEveryDigitAcrossTheWidths) {
    struct Case {
        char op;
        const char *a, *b, *expected;
    };
    const Case cases[] = {
        {'+', "1.5", "-2.25", "-75E-2"},
        {'+', "1E-18", "1", "1000000000000000001E-18"},                 // the widest 64-bit alignment
        {'+', "1E-19", "1", "10000000000000000001E-19"},                // one more place: 128 bits
        {'+', "4611686018427387904", "4611686018427387904", "9223372036854775808"},  // the sum leaves 64 bits
        {'+', "-9223372036854775808", "-1", "-9223372036854775809"},
        {'-', "0.3", "0.1", "2E-1"},
        {'-', "5", "5.00", "0"},
        {'*', "1.1", "3", "33E-1"},
        {'*', "-3037000500", "3037000500", "-922337203700025E4"},  // the product leaves 64 bits
        {'*', "-0.5", "-0.5", "25E-2"},
        {'*', "123456789012345678901234567890", "1E10", "12345678901234567890123456789E11"},
        {'/', "-7.4", "4", "-185E-2"},
        {'/', "1", "3", "33333333333333333333333333333333333333E-38"},
        {'/', "10", "-4", "-25E-1"},
        {'/', "0", "7", "0"},
    };
    for (const Case &c : cases) {
        const Decimal a = num(c.a), b = num(c.b);
        const Decimal r = c.op == '+' ? add(a, b) : c.op == '-' ? sub(a, b) : c.op == '*' ? mul(a, b) : div(a, b);
        EXPECT_EQ(shown(r), c.expected) << c.a << ' ' << c.op << ' ' << c.b;
    }
}

TEST(Decimal, WholeValuesBecomeIntegersWithin64Bits) {
    struct Case {
        const char *value;
        bool whole;
        int64_t expected;
    };
    const Case cases[] = {
        {"12", true, 12},
        {"1.2", false, 0},
        {"-120E-1", true, -12},
        {"5E18", true, 5000000000000000000},
        {"1E19", false, 0},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"1000000000000000000000E-21", true, 1},  // beyond 64-bit scaling: the general way
        {"1E-30", false, 0},
    };
    for (const Case &c : cases) {
        int64_t v = 0;
        EXPECT_EQ(num(c.value).toInt(v), c.whole) << c.value;
        if (c.whole) {
            EXPECT_EQ(v, c.expected) << c.value;
        }
    }
    // unnormalised coefficients, as products leave them
    int64_t v = 0;
    EXPECT_TRUE((Decimal{__int128(2500), -2}).toInt(v));
    EXPECT_EQ(v, 25);
    EXPECT_FALSE((Decimal{__int128(2550), -2}).toInt(v));
    EXPECT_EQ((Decimal{__int128(-2550), -2}).toDouble(), -25.5);
}

// The 64-bit way answers exactly or not at all: what it refuses, Decimal computes.
TEST(Decimal, ShortValuesAnswerExactlyOrLeaveItToTheWideWay) {
    struct Case {
        char op;
        Short a, b;
        bool fits;
        const char *expected;
    };
    const int64_t limit = int64_t(1) << 62;
    const Case cases[] = {
        {'+', {15, -1}, {-225, -2}, true, "-75E-2"},
        {'+', {limit, 0}, {1, 0}, false, "4611686018427387905"},         // beyond the 64-bit way's limit
        {'+', {1, -18}, {1, 0}, true, "1000000000000000001E-18"},
        {'+', {1, -19}, {1, 0}, false, "10000000000000000001E-19"},       // alignment beyond 18 places
        {'-', {-limit, 0}, {1, 0}, false, "-4611686018427387905"},
        {'*', {-3037000500, 0}, {3037000500, 0}, false, "-922337203700025E4"},
        {'*', {-5, -1}, {-5, -1}, true, "25E-2"},
        {'*', {0, 5}, {-7, -3}, true, "0"},
        {'/', {-74, -1}, {4, 0}, true, "-185E-2"},                      // a divisor of twos and fives
        {'/', {1, 0}, {1024, 0}, true, "9765625E-10"},
        {'/', {1, 0}, {3, 0}, false, "33333333333333333333333333333333333333E-38"},  // no exact quotient
        {'/', {10, 0}, {-4, 0}, true, "-25E-1"},
        {'/', {-8, 0}, {4, 0}, true, "-2"},                             // left as -200E-2: only shown normalised
        {'/', {2, 0}, {7, 0}, false, "28571428571428571428571428571428571429E-38"},
        {'/', {int64_t(1) << 61, 0}, {3, 0}, false, "76861433640456465066666666666666666667E-20"},
        {'/', {0, 0}, {7, 0}, true, "0"},
    };
    for (const Case &c : cases) {
        Short r{};
        const bool fits = c.op == '+'   ? add(c.a, c.b, r)
                          : c.op == '-' ? sub(c.a, c.b, r)
                          : c.op == '*' ? mul(c.a, c.b, r)
                                        : div(c.a, c.b, r);
        EXPECT_EQ(fits, c.fits) << c.a.coef << ' ' << c.op << ' ' << c.b.coef;
        const Decimal a = c.a.wide(), b = c.b.wide();
        const Decimal wide = c.op == '+'   ? add(a, b)
                             : c.op == '-' ? sub(a, b)
                             : c.op == '*' ? mul(a, b)
                                           : div(a, b);
        EXPECT_EQ(shown(wide), c.expected) << c.a.coef << ' ' << c.op << ' ' << c.b.coef;
        if (fits) {
            EXPECT_EQ(shown(r.wide()), c.expected) << c.a.coef << ' ' << c.op << ' ' << c.b.coef;
        }
    }
    // doubles: read, remembered results found again, and what does not fit refused
    Short s{};
    ASSERT_TRUE(Short::fromDouble(-49.73, s));
    EXPECT_EQ(shown(s.wide()), "-4973E-2");
    EXPECT_FALSE(Short::fromDouble(0.30000000000000004 * 3, s));  // 17 digits
    EXPECT_FALSE(Short::fromDouble(1e30, s));
    Short::remember(1.0 / 8, Short{1250, -4});
    ASSERT_TRUE(Short::fromDouble(0.125, s));
    EXPECT_EQ(shown(s.wide()), "125E-3");
    int64_t whole = 0;
    double d = 0;
    EXPECT_TRUE((Short{-2500, -2}).toInt(whole));
    EXPECT_EQ(whole, -25);
    EXPECT_FALSE((Short{2550, -2}).toInt(whole));
    Short q{};
    ASSERT_TRUE(div(Short{8, -1}, Short{4, 0}, q));  // a quotient's trailing zeros still read as a whole number
    ASSERT_TRUE(mul(q, Short{5, 0}, q));
    EXPECT_TRUE(q.toInt(whole));
    EXPECT_EQ(whole, 1);
    EXPECT_TRUE((Short{2550, -2}).toDouble(d));
    EXPECT_EQ(d, 25.5);
    EXPECT_FALSE((Short{int64_t(1) << 53, -1}).toDouble(d));  // beyond one correctly rounded operation
}

// The memo of read doubles: a fresh thread's empty memo, zeros of both signs, and
// many values sharing its slots each read back as their own decimal.
TEST(Decimal, ShortReadsOfDoublesAgreeWithTheWideReadThroughTheMemo) {
    std::thread([] {
        Short s{7, 7};
        ASSERT_TRUE(Short::fromDouble(0.0, s));
        EXPECT_EQ(shown(s.wide()), "0");
        s = {7, 7};
        ASSERT_TRUE(Short::fromDouble(-0.0, s));
        EXPECT_EQ(shown(s.wide()), "0");
        EXPECT_FALSE(Short::fromDouble(1e30, s));
    }).join();
    for (int round = 0; round < 2; ++round) {
        for (int i = -20000; i <= 20000; i += 7) {
            const double v = i / 100.0;
            Short s{};
            ASSERT_TRUE(Short::fromDouble(v, s)) << v;
            EXPECT_EQ(shown(s.wide()), shown(Decimal::fromDouble(v))) << v;
        }
    }
}
