// exp, cos and sin against values worked out apart from this code (mpmath at
// 600 and 900 bits), bit for bit.
#include "ExtendedMath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <tuple>
#include <set>
#include <string>
#include <utility>

namespace {

struct TFunctionsRow {
    uint64_t argument[2], exp[2], cos[2], sin[2];
};

const TFunctionsRow kRows[] = {
#include "FunctionsTable.inc"
};

TExtendedBits Bits(const uint64_t (&b)[2])
{
    return {static_cast<uint16_t>(b[0]), b[1]};
}

std::string Show(TExtendedBits b)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04x:%016llx", b.SignExponent, static_cast<unsigned long long>(b.Significand));
    return buffer;
}

TEST(ExtendedMath, CorrectlyRoundedAgainstTheReference)
{
    int failures = 0;
    for (const auto &row : kRows) {
        const TExtendedBits x = Bits(row.argument);
        for (const auto &[name, got, want] :
             {std::tuple{"exp", ExpCorrectlyRounded(x), Bits(row.exp)}, std::tuple{"cos", CosCorrectlyRounded(x), Bits(row.cos)},
              std::tuple{"sin", SinCorrectlyRounded(x), Bits(row.sin)}})
            if (!(got == want) && ++failures <= 20)
                ADD_FAILURE() << name << '(' << Show(x) << ") = " << Show(got) << ", the reference " << Show(want);
    }
    EXPECT_EQ(failures, 0);
}

// The fast path's error bound: over many arguments of every magnitude it
// takes, its results are the exact path's.
TEST(ExtendedMath, TheFastPathAgreesWithTheExactPath)
{
    std::mt19937_64 random(99);
    int failures = 0;
    for (int i = 0; i < 20000 && failures < 10; ++i) {
        const int magnitude = static_cast<int>(random() % 80) - 32; // 2^-32 .. 2^47
        const uint16_t field = static_cast<uint16_t>(16383 + magnitude + (i % 16 == 0 ? 15 : 0)); // some up to 2^62
        const TExtendedBits x{static_cast<uint16_t>(field | (random() & 1 ? 0x8000 : 0)), random() | uint64_t{1} << 63};
        for (const auto &[name, fast, exact] :
             {std::tuple{"exp", ExpCorrectlyRounded(x), ExpExactPath(x)}, std::tuple{"cos", CosCorrectlyRounded(x), CosExactPath(x)},
              std::tuple{"sin", SinCorrectlyRounded(x), SinExactPath(x)}})
            if (!(fast == exact) && ++failures <= 10)
                ADD_FAILURE() << name << '(' << Show(x) << "): fast " << Show(fast) << ", exact " << Show(exact);
    }
}

// The unrounded values the grid shortcut takes are far closer to the exact
// ones than half an extended last place, so, but for results near 0 (the sine
// and cosine are within 2^-104 absolutely) and for results nearer a rounding
// boundary than that (the table's arguments made hard to round), they round
// to the correctly rounded results: the reference's, and over many more
// arguments the fast and exact paths'.
TEST(ExtendedMath, DoubleDoubleValuesRoundToTheCorrectlyRoundedOnes)
{
    auto rounded = [](TDoubleDouble v) { return BitsOf(TExtended(v.hi) + TExtended(v.lo)); };
    // Whether v is within 2^-100 of it, relatively, of a midpoint between extended values.
    auto nearMidpoint = [](TDoubleDouble v) {
        const TExtended c = TExtended(v.hi) + TExtended(v.lo);
        const TExtendedBits b = BitsOf(c);
        const TExtended halfUlp = ExtendedFromBits({static_cast<uint16_t>((b.SignExponent & 0x7fff) - 64), uint64_t{1} << 63});
        const TExtended rest = Abs((TExtended(v.hi) - c) + TExtended(v.lo));
        return Abs(rest - halfUlp) < Abs(c) * TExtended(0x1p-100);
    };
    auto awayFromZero = [](TExtendedBits b) { return (b.SignExponent & 0x7fff) >= 16383 - 8; };
    int failures = 0, checked = 0, hard = 0;
    auto compare = [&](const char *name, TExtendedBits x, TDoubleDouble v, TExtendedBits want) {
        if (nearMidpoint(v)) {
            ++hard;
            return;
        }
        const TExtendedBits got = rounded(v);
        ++checked;
        if (!(got == want) && ++failures <= 10)
            ADD_FAILURE() << name << "Near(" << Show(x) << ") rounds to " << Show(got) << ", not " << Show(want);
    };
    auto check = [&](TExtendedBits x, TExtendedBits exp, TExtendedBits cos, TExtendedBits sin) {
        TDoubleDouble e, s, c;
        if (ExpDoubleDouble(x, e))
            compare("Exp", x, e, exp);
        if (SinCosDoubleDouble(x, s, c)) {
            if (awayFromZero(cos))
                compare("Cos", x, c, cos);
            if (awayFromZero(sin))
                compare("Sin", x, s, sin);
        }
    };
    for (const auto &row : kRows)
        check(Bits(row.argument), Bits(row.exp), Bits(row.cos), Bits(row.sin));
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const int magnitude = static_cast<int>(random() % 70) - 60; // 2^-60 .. 2^9, the short series too
        const TExtendedBits x{static_cast<uint16_t>((16383 + magnitude) | (random() & 1 ? 0x8000 : 0)),
                              random() | uint64_t{1} << 63};
        check(x, ExpCorrectlyRounded(x), CosCorrectlyRounded(x), SinCorrectlyRounded(x));
    }
    EXPECT_GT(checked, 60000);
    EXPECT_LT(hard, 100) << "only the arguments made hard to round";
    EXPECT_EQ(failures, 0);

    TDoubleDouble e{}, s{}, c{};
    ASSERT_TRUE(ExpDoubleDouble({0, 0}, e));
    EXPECT_EQ(e.hi + e.lo, 1.0);
    ASSERT_TRUE(SinCosDoubleDouble({0, 0}, s, c));
    EXPECT_EQ(s.hi + s.lo, 0.0);
    EXPECT_EQ(c.hi + c.lo, 1.0);
    EXPECT_FALSE(ExpDoubleDouble({0x3fff + 12, uint64_t{1} << 63}, e)) << "exp(4096) is beyond the doubles";
    EXPECT_FALSE(SinCosDoubleDouble({0x3fff + 63, uint64_t{1} << 63}, s, c)) << "2^63";
    EXPECT_FALSE(SinCosDoubleDouble({0x7fff, uint64_t{1} << 63}, s, c)) << "infinity";
}

// The constants written into the fast path are the exact path's (low 64 bits
// of ln 2's tail and 2/pi's limbs included) to the last place, give or take
// the one unit either may be off.
TEST(ExtendedMath, FastConstantsAreTheExactOnes)
{
    EXPECT_LE(FastConstantsDeviation(), 1);
}

TEST(ExtendedMath, SpecialArguments)
{
    const TExtendedBits zero{0, 0}, minusZero{0x8000, 0}, one{0x3fff, uint64_t{1} << 63};
    const TExtendedBits inf{0x7fff, uint64_t{1} << 63}, minusInf{0xffff, uint64_t{1} << 63};
    const TExtendedBits defaultNan{0xffff, 0xc000000000000000ull}, nan{0x7fff, 0xc000000000000123ull};
    EXPECT_EQ(ExpCorrectlyRounded(zero), one);
    EXPECT_EQ(ExpCorrectlyRounded(minusZero), one);
    EXPECT_EQ(ExpCorrectlyRounded(minusInf), zero);
    EXPECT_EQ(ExpCorrectlyRounded(inf), inf);
    EXPECT_EQ(ExpCorrectlyRounded(nan), nan);
    EXPECT_EQ(CosCorrectlyRounded(minusZero), one);
    EXPECT_EQ(SinCorrectlyRounded(minusZero), minusZero);
    EXPECT_EQ(CosCorrectlyRounded(inf), defaultNan);
    EXPECT_EQ(SinCorrectlyRounded(minusInf), defaultNan);
    EXPECT_EQ(SinCorrectlyRounded(TExtendedBits{0x0000, 5}), (TExtendedBits{0x0000, 5})) << "a subnormal is its own sine";
}

} // namespace

struct TLnTanRow {
    uint64_t kind; // 0 ln, 1 tan
    uint64_t field, significand;
    uint64_t resultField, result;
};

const TLnTanRow kLnTanRows[] = {
#include "LnTanTable.inc"
};

const TLnTanRow kFunctionRows[] = {
#include "FunctionTable.inc"
};

// sinh, cosh, tanh, atan, asin and acos against values worked out apart from
// this code (mpmath at 800 bits), and their special values.
TEST(ExtendedMath, HyperbolicAndArcFunctionsCorrectlyRoundedAgainstTheReference)
{
    constexpr const char *kNames[] = {"sinh ", "cosh ", "tanh ", "atan ", "asin ", "acos "};
    for (const TLnTanRow &row : kFunctionRows) {
        const TExtendedBits x{static_cast<uint16_t>(row.field), row.significand};
        const TExtendedBits expected{static_cast<uint16_t>(row.resultField), row.result};
        const TExtendedBits got = row.kind == 0   ? SinhCorrectlyRounded(x)
                                  : row.kind == 1 ? CoshCorrectlyRounded(x)
                                  : row.kind == 2 ? TanhCorrectlyRounded(x)
                                  : row.kind == 3 ? AtanCorrectlyRounded(x)
                                  : row.kind == 4 ? AsinCorrectlyRounded(x)
                                                  : AcosCorrectlyRounded(x);
        EXPECT_EQ(Show(got), Show(expected)) << kNames[row.kind] << Show(x);
    }
    const TExtendedBits minusZero{0x8000, 0}, infinity{0x7fff, uint64_t{1} << 63};
    const TExtendedBits minusInfinity{0xffff, uint64_t{1} << 63};
    EXPECT_EQ(Show(SinhCorrectlyRounded(minusZero)), "8000:0000000000000000");
    EXPECT_EQ(Show(TanhCorrectlyRounded(minusZero)), "8000:0000000000000000");
    EXPECT_EQ(Show(CoshCorrectlyRounded(minusZero)), "3fff:8000000000000000");
    EXPECT_EQ(Show(SinhCorrectlyRounded(minusInfinity)), "ffff:8000000000000000");
    EXPECT_EQ(Show(CoshCorrectlyRounded(minusInfinity)), "7fff:8000000000000000");
    EXPECT_EQ(Show(TanhCorrectlyRounded(minusInfinity)), "bfff:8000000000000000");
    EXPECT_EQ(Show(TanhCorrectlyRounded(infinity)), "3fff:8000000000000000");
    EXPECT_EQ(Show(CoshCorrectlyRounded(kDefaultNaN)), Show(kDefaultNaN));
    EXPECT_EQ(Show(AtanCorrectlyRounded(minusZero)), "8000:0000000000000000");
    EXPECT_EQ(Show(AtanCorrectlyRounded(minusInfinity)), "bfff:c90fdaa22168c235");
    // asin and acos at their ends: zero's sign, +-1, beyond [-1, 1], tiny.
    const TExtendedBits one{0x3fff, uint64_t{1} << 63}, minusOne{0xbfff, uint64_t{1} << 63};
    const TExtendedBits aboveOne{0x3fff, (uint64_t{1} << 63) + 1}, tiny{0x3f80, uint64_t{1} << 63};
    EXPECT_EQ(Show(AsinCorrectlyRounded(minusZero)), "8000:0000000000000000");
    EXPECT_EQ(Show(AsinCorrectlyRounded(minusOne)), "bfff:c90fdaa22168c235");
    EXPECT_EQ(Show(AsinCorrectlyRounded(tiny)), Show(tiny));
    EXPECT_EQ(Show(AcosCorrectlyRounded(minusZero)), "3fff:c90fdaa22168c235");
    EXPECT_EQ(Show(AcosCorrectlyRounded(tiny)), "3fff:c90fdaa22168c235");
    EXPECT_EQ(Show(AcosCorrectlyRounded(one)), "0000:0000000000000000");
    EXPECT_EQ(Show(AcosCorrectlyRounded(minusOne)), "4000:c90fdaa22168c235");
    for (const TExtendedBits invalid : {aboveOne, minusInfinity, infinity, TExtendedBits{0xc000, uint64_t{1} << 63}}) {
        EXPECT_EQ(Show(AsinCorrectlyRounded(invalid)), Show(kDefaultNaN)) << Show(invalid);
        EXPECT_EQ(Show(AcosCorrectlyRounded(invalid)), Show(kDefaultNaN)) << Show(invalid);
    }
}

// ln and tan against values worked out apart from this code (mpmath at 600
// bits), and their edges.
TEST(ExtendedMath, LnAndTanCorrectlyRoundedAgainstTheReference)
{
    for (const TLnTanRow &row : kLnTanRows) {
        const TExtendedBits x{static_cast<uint16_t>(row.field), row.significand};
        const TExtendedBits expected{static_cast<uint16_t>(row.resultField), row.result};
        const TExtendedBits got = row.kind == 0 ? LnCorrectlyRounded(x) : TanCorrectlyRounded(x);
        EXPECT_EQ(Show(got), Show(expected)) << (row.kind == 0 ? "ln " : "tan ") << Show(x);
    }
    const TExtendedBits one{0x3fff, uint64_t{1} << 63};
    EXPECT_EQ(Show(LnCorrectlyRounded(one)), "0000:0000000000000000");
    EXPECT_EQ(Show(LnCorrectlyRounded({0, 0})), "ffff:8000000000000000");
    EXPECT_EQ(Show(LnCorrectlyRounded({0x8000, 0})), "ffff:8000000000000000");
    EXPECT_EQ(Show(LnCorrectlyRounded({0xbfff, uint64_t{1} << 63})), Show(kDefaultNaN));
    EXPECT_EQ(Show(LnCorrectlyRounded({0x7fff, uint64_t{1} << 63})), "7fff:8000000000000000");
    EXPECT_EQ(Show(TanCorrectlyRounded({0x8000, 0})), "8000:0000000000000000");
    EXPECT_EQ(Show(TanCorrectlyRounded({0x7fff, uint64_t{1} << 63})), Show(kDefaultNaN));
}
