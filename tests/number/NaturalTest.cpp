// The exact integers' division and square root: worked examples, and random
// operands (limbs drawn from the patterns where long division corrects its
// guess) checked by the multiplication, which neither uses.
#include "Natural.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// Horner's scheme in base 2^64: each limb moves the value so far up by 64 bits and is added below
// it, so {1, 0, 5} becomes 2^128 + 5.
TNatural FromLimbs(std::initializer_list<uint64_t> limbs) // most significant first
{
    TNatural n;
    for (const uint64_t limb : limbs) {
        n.ShiftLeft(64);
        n += TNatural(limb);
    }
    return n;
}

// Leading limbs may be drawn as 0, so the value can be shorter than the count asked for, or even
// zero; a caller that divides by it must check first.
TNatural Random(std::mt19937_64 &rng, int limbs)
{
    constexpr uint64_t kTop = uint64_t{1} << 63, kAll = ~uint64_t{0};
    constexpr uint64_t kPatterns[] = {0, 1, kTop, kAll, kAll - 1, kTop - 1};
    TNatural n;
    for (int i = 0; i < limbs; ++i) {
        n.ShiftLeft(64);
        // Two limbs in three come from the patterns, the rest are plain random bits.
        n += TNatural(rng() % 3 ? kPatterns[rng() % std::size(kPatterns)] : rng());
    }
    return n;
}

} // namespace

TEST(Natural, QuotientAndSquareRootOfWorkedExamples)
{
    bool inexact = false;
    // (2^64 + 1)(2^64 - 1) = 2^128 - 1, so 2^128 + 5 leaves 6.
    EXPECT_TRUE(TNatural::Quotient(FromLimbs({1, 0, 5}), FromLimbs({1, 1}), inexact) == TNatural(~uint64_t{0}));
    EXPECT_TRUE(inexact);
    // (2^64 - 2) 2^64 + 1 = 2^128 - 2^65 + 1 = (2^64 + 1)(2^64 - 3) + 4
    EXPECT_TRUE(TNatural::Quotient(FromLimbs({~uint64_t{0} - 1, 1}), FromLimbs({1, 1}), inexact) ==
                TNatural(~uint64_t{0} - 2));
    EXPECT_TRUE(inexact);
    // The flag is still true from the call before, so the check after this also shows that an
    // exact division clears it.
    EXPECT_TRUE(TNatural::Quotient(FromLimbs({7, 0}), FromLimbs({7, 0}), inexact) == TNatural(1));
    EXPECT_FALSE(inexact);
    // A dividend below the divisor: the quotient is 0 and the whole 5 is left over.
    EXPECT_TRUE(TNatural::Quotient(TNatural(5), FromLimbs({1, 0}), inexact).IsZero());
    EXPECT_TRUE(inexact);
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1 <= 2^128 - 1 < 2^128
    EXPECT_TRUE(TNatural::SquareRoot(FromLimbs({~uint64_t{0}, ~uint64_t{0}})) == TNatural(~uint64_t{0}));
    EXPECT_TRUE(TNatural::SquareRoot(FromLimbs({1, 0, 0})) == FromLimbs({1, 0})); // of 2^128
    // 10^20 is above 2^64, so this root needs two limbs, and its square 10^40 three.
    TNatural ten40(1);
    for (int i = 0; i < 40; ++i)
        ten40.Multiply(10);
    TNatural ten20(1);
    for (int i = 0; i < 20; ++i)
        ten20.Multiply(10);
    EXPECT_TRUE(TNatural::SquareRoot(ten40) == ten20);
    EXPECT_TRUE(TNatural::SquareRoot(TNatural(0)).IsZero());
    // The root is rounded down: 1^2 <= 3 < 2^2.
    EXPECT_TRUE(TNatural::SquareRoot(TNatural(3)) == TNatural(1));
}

TEST(Natural, QuotientAndSquareRootOfRandomOperands)
{
    // The fixed seed repeats the same operands in each run, so the trial number printed on failure
    // is enough to find them again.
    std::mt19937_64 rng(20261218);
    for (int trial = 0; trial < 20000; ++trial) {
        const TNatural a = Random(rng, 1 + static_cast<int>(rng() % 6));
        const TNatural b = Random(rng, 1 + static_cast<int>(rng() % 4));
        // A zero divisor has no quotient; the whole trial is dropped, its square root too.
        if (b.IsZero())
            continue;
        bool inexact = false;
        const TNatural q = TNatural::Quotient(a, b, inexact);
        // Exactly one q satisfies both bounds, so they prove the quotient without computing a
        // remainder.
        TNatural low = q * b, high = low;
        high += b;
        ASSERT_TRUE(!(a < low) && a < high) << trial; // q b <= a < (q + 1) b
        ASSERT_EQ(inexact, !(low == a)) << trial;

        const TNatural r = TNatural::SquareRoot(a);
        TNatural next = r;
        next += TNatural(1);
        ASSERT_TRUE(!(a < r * r) && a < next * next) << trial; // r^2 <= a < (r + 1)^2
    }
}
