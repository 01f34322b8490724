// The software extended real against the x87 unit, bit for bit.
#include "ScaleB.h"
#include "SoftExtended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)

namespace {

// Hands over the sign-exponent field and the significand as they are, so that the hardware works
// on the very operand the software had.
long double Hard(TSoftExtended x)
{
    return X87FromBits({x.SignExponent(), x.Significand()});
}

// The way back: a hardware result is taken apart into its fields, to be compared bit for bit with
// the software's.
TSoftExtended Soft(long double v)
{
    const TExtendedBits b = X87Bits(v);
    return TSoftExtended::FromBits(b.SignExponent, b.Significand);
}

std::string Show(TSoftExtended x)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04x:%016llx (%Lg)", x.SignExponent(),
                  static_cast<unsigned long long>(x.Significand()), Hard(x));
    return buffer;
}

// Stricter than ==: it tells -0 from +0, and it lets a NaN match a NaN with the same sign and
// payload, which == would refuse.
bool SameBits(TSoftExtended a, TSoftExtended b)
{
    return a.SignExponent() == b.SignExponent() && a.Significand() == b.Significand();
}

// Operands that reach every path: random exponents over the whole range, and
// clustered near the subnormal range, near overflow, near 1; subnormals;
// zeros, infinities, NaNs; significands with long runs of ones or zeros.
class TOperands {
public:
    // The seed fixes the whole sequence, so a failure comes back on the next run.
    explicit TOperands(uint32_t seed) : FRandom(seed) {}

    // Zero, infinity, NaN and subnormal each get one draw in sixteen; the other twelve are normal
    // numbers, whose exponent and significand are drawn separately below.
    TSoftExtended Next()
    {
        const uint16_t sign = Pick(2) ? 0x8000 : 0;
        switch (Pick(16)) {
        case 0:
            return TSoftExtended::FromBits(sign, 0); // zero
        case 1:
            return TSoftExtended::FromBits(sign | 0x7fff, 0x8000000000000000ull); // infinity
        case 2:
            // The shift keeps the random bits below the top bit, and the final 1 keeps the
            // fraction from being zero, which would make this an infinity. Bit 62 stays random,
            // and it decides between quiet and signalling.
            return TSoftExtended::FromBits(sign | 0x7fff, 0x8000000000000000ull | (Bits() >> 1) | 1); // NaN, quiet or signalling
        case 3:
            // A shift of 1 to 63 always clears the top bit, as the zero exponent field requires,
            // and leaves 63 down to 1 random bits, so the leading bit falls at any place.
            return TSoftExtended::FromBits(sign, Bits() >> (1 + Pick(63))); // subnormal
        default:
            break;
        }
        // The biased exponent of a normal number, from 1 to 0x7ffe; 0 and 0x7fff belong to the
        // special cases above.
        int field;
        switch (Pick(5)) {
        case 0:
            field = static_cast<int>(1 + Pick(0x7ffe));
            break;
        case 1:
            field = static_cast<int>(1 + Pick(200)); // near the subnormal range
            break;
        case 2:
            field = static_cast<int>(0x7ffe - Pick(200)); // near overflow
            break;
        default:
            // Two draws in five land here, with exponents from -70 to 69. Two such operands are
            // often less than 64 places apart, so their significands overlap in a sum.
            field = static_cast<int>(16383 - 70 + Pick(140)); // near 1
            break;
        }
        uint64_t significand = Bits();
        // Sets or clears the low 0 to 63 bits. The count stays below 64 because a shift by the
        // full width is undefined.
        if (Pick(4) == 0) // long runs
            significand = Pick(2) ? significand | ((uint64_t{1} << Pick(64)) - 1) : significand & ~((uint64_t{1} << Pick(64)) - 1);
        return TSoftExtended::FromBits(static_cast<uint16_t>(sign | field), significand | 0x8000000000000000ull);
    }

    // b close to a: for cancellation, exact ties and equal exponents.
    TSoftExtended Near(TSoftExtended a)
    {
        // Zeros, subnormals, infinities and NaNs get an unrelated operand instead of a neighbour.
        const int field = a.SignExponent() & 0x7fff;
        if (field == 0 || field == 0x7fff)
            return Next();
        // From -2 to 2 units in the last place, 0 included, so b can equal a or be its exact
        // negative.
        const int delta = static_cast<int>(Pick(5)) - 2;
        // The sign is flipped half the time, so that both + and - get to cancel. The exponent is
        // kept and the top bit put back: 0x8000000000000000 less 1 becomes 0xffffffffffffffff,
        // still a normal number, though no longer close to a.
        return TSoftExtended::FromBits(a.SignExponent() ^ (Pick(2) ? 0x8000 : 0),
                                       (a.Significand() + static_cast<uint64_t>(delta)) | (a.Significand() & 0x8000000000000000ull));
    }

    // Uniform over 0 to n - 1; n must be at least 1, since n - 1 wraps around for 0.
    uint32_t Pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(FRandom); }
    uint64_t Bits() { return FRandom(); }

private:
    std::mt19937_64 FRandom;
};

constexpr int kPairs = 300000;

// One operation in both arithmetics. Lambdas without captures convert to these plain function
// pointers.
struct TOperation {
    const char *name;
    TSoftExtended (*soft)(TSoftExtended, TSoftExtended);
    long double (*hard)(long double, long double);
};

const TOperation kOperations[] = {
    {"+", [](TSoftExtended a, TSoftExtended b) { return a + b; }, [](long double a, long double b) { return a + b; }},
    {"-", [](TSoftExtended a, TSoftExtended b) { return a - b; }, [](long double a, long double b) { return a - b; }},
    {"*", [](TSoftExtended a, TSoftExtended b) { return a * b; }, [](long double a, long double b) { return a * b; }},
    {"/", [](TSoftExtended a, TSoftExtended b) { return a / b; }, [](long double a, long double b) { return a / b; }},
};

TEST(SoftExtended, ArithmeticMatchesTheHardware)
{
    for (const auto &op : kOperations) {
        // Seeded anew for each operation, so all four see the same sequence of pairs.
        TOperands operands(2026);
        int failures = 0;
        // Stops an operation after ten failures, so that one broken path does not flood the log.
        for (int i = 0; i < kPairs && failures < 10; ++i) {
            const TSoftExtended a = operands.Next();
            const TSoftExtended b = operands.Pick(4) == 0 ? operands.Near(a) : operands.Next();
            const TSoftExtended soft = op.soft(a, b);
            const TSoftExtended hard = Soft(op.hard(Hard(a), Hard(b)));
            if (!SameBits(soft, hard)) {
                ++failures;
                ADD_FAILURE() << Show(a) << ' ' << op.name << ' ' << Show(b) << ": " << Show(soft) << ", the hardware "
                              << Show(hard);
            }
        }
    }
}

TEST(SoftExtended, ComparisonsMatchTheHardware)
{
    TOperands operands(7);
    for (int i = 0; i < kPairs; ++i) {
        const TSoftExtended a = operands.Next();
        const TSoftExtended b = operands.Pick(4) == 0 ? operands.Near(a) : operands.Next();
        const long double x = Hard(a), y = Hard(b);
        // All six operators are checked on their own, because with a NaN operand none follows from
        // negating another: a < b and a >= b are both false.
        ASSERT_EQ(a == b, x == y) << Show(a) << " == " << Show(b);
        ASSERT_EQ(a != b, x != y) << Show(a) << " != " << Show(b);
        ASSERT_EQ(a < b, x < y) << Show(a) << " < " << Show(b);
        ASSERT_EQ(a <= b, x <= y) << Show(a) << " <= " << Show(b);
        ASSERT_EQ(a > b, x > y) << Show(a) << " > " << Show(b);
        ASSERT_EQ(a >= b, x >= y) << Show(a) << " >= " << Show(b);
        // Compared by bits, since == would not notice a wrong sign on zero.
        ASSERT_TRUE(SameBits(-a, Soft(-x))) << "-" << Show(a);
    }
}

TEST(SoftExtended, ConversionsMatchTheHardware)
{
    TOperands operands(11);
    std::mt19937_64 random(5);
    for (int i = 0; i < kPairs; ++i) {
        // Extended to double: round to 53 bits, subnormal doubles, overflow.
        TSoftExtended a = operands.Next();
        // Exponents from -1100 to 1099 run past both ends of the double, whose smallest subnormal
        // is 2^-1074 and which overflows at 2^1024. Setting the top bit makes a normal number of
        // whatever was drawn.
        if (operands.Pick(2)) // into the double's range and its edges
            a = TSoftExtended::FromBits(static_cast<uint16_t>((a.SignExponent() & 0x8000) | (16383 - 1100 + operands.Pick(2200))),
                                        a.Significand() | 0x8000000000000000ull);
        const double soft = static_cast<double>(a);
        const double hard = static_cast<double>(Hard(a));
        // Compared as bits, so that NaN results and the sign of zero count too.
        ASSERT_EQ(std::bit_cast<uint64_t>(soft), std::bit_cast<uint64_t>(hard)) << Show(a) << " to double";

        // Double to extended: exact, NaN payloads included.
        uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isnan(d))
            bits |= uint64_t{1} << 51, std::memcpy(&d, &bits, sizeof d); // quiet NaNs only
        ASSERT_TRUE(SameBits(TSoftExtended(d), Soft(static_cast<long double>(d)))) << std::hexfloat << d;

        // 64-bit integers.
        const auto n = static_cast<int64_t>(random() >> operands.Pick(64));
        ASSERT_TRUE(SameBits(TSoftExtended::FromInt(n), Soft(static_cast<long double>(n)))) << n;
        // Any shift above 0 leaves n non-negative, so the negative integers come mostly from here.
        ASSERT_TRUE(SameBits(TSoftExtended::FromInt(-n), Soft(static_cast<long double>(-n)))) << -n;
    }
}

TEST(SoftExtended, RoundingToInt32MatchesTheHardware)
{
    TOperands operands(13);
    std::vector<TSoftExtended> values;
    // Ties go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. The values around
    // 2^31 lie on either side of the limits once rounded.
    for (const long double v : {0.5L, 1.5L, 2.5L, -0.5L, -2.5L, 2147483647.0L, 2147483647.5L, 2147483647.25L,
                                -2147483648.0L, -2147483648.5L, -2147483648.25L, 2147483646.5L, 1e300L, -0.0L,
                                0x1p-16445L, std::numeric_limits<long double>::infinity()})
        values.push_back(Soft(v));
    for (int i = 0; i < kPairs; ++i) {
        TSoftExtended a = operands.Next();
        // Exponents from -3 to 32, that is from 1/8 to just under 2^33, so that many values have a
        // fraction and some exceed 32 bits.
        if (operands.Pick(2)) // magnitudes up to about 2^33, with fractions
            a = TSoftExtended::FromBits(static_cast<uint16_t>((a.SignExponent() & 0x8000) | (16383 - 3 + operands.Pick(36))),
                                        a.Significand() | 0x8000000000000000ull);
        values.push_back(a);
    }
    for (const TSoftExtended a : values) {
        const long long r = __builtin_llrintl(Hard(a));
        // The range is tested after rounding: 2147483647.5 rounds to 2147483648 and is refused,
        // while -2147483648.5 rounds to the even -2147483648 and is accepted.
        const bool hardOk = !std::isnan(Hard(a)) && r >= INT32_MIN && r <= INT32_MAX &&
                            !(r == std::numeric_limits<long long>::min() && Hard(a) != -0x1p63L);
        int32_t soft;
        const bool softOk = a.TryRoundToInt32(soft);
        ASSERT_EQ(softOk, hardOk) << Show(a);
        // The value is compared only on success; after a refusal nothing is expected of it.
        if (softOk) {
            ASSERT_EQ(soft, static_cast<int32_t>(r)) << Show(a);
        }
    }
}

TEST(SoftExtended, ScalingByPowersOfTwoMatchesTheHardware)
{
    TOperands operands(17);
    for (int i = 0; i < kPairs; ++i) {
        const TSoftExtended a = operands.Next();
        // Half the shifts are small. The others reach 35000 either way, more than the whole span
        // from 2^-16445 to 2^16384, so even the smallest subnormal can overflow and the largest
        // number can vanish to zero.
        const int n = static_cast<int>(operands.Pick(2)) ? static_cast<int>(operands.Pick(200)) - 100
                                                          : static_cast<int>(operands.Pick(70000)) - 35000;
        ASSERT_TRUE(SameBits(ScaleB(a, n), Soft(std::ldexp(Hard(a), n)))) << Show(a) << " * 2^" << n;
    }
}

} // namespace

#endif
