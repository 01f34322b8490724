// The grid loop's rounding error of an extended sum, worked out in doubles,
// against the extended arithmetic itself.
#include "Arith.h"
#include "GridDoubleDouble.inc"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct TSumCase {
    TExtended P, Q;
};

void Split(TExtended v, double &hi, double &lo)
{
    hi = static_cast<double>(v);
    lo = static_cast<double>(v - TExtended(hi));
}

// Random significands at exponents from e to e + spread, and sums built to land
// just below, on and just above powers of two, where the last place of the sum
// changes.
std::vector<TSumCase> Cases()
{
    std::mt19937_64 random(11);
    auto value = [&](int low, int spread) {
        const int e = low + static_cast<int>(random() % static_cast<uint64_t>(spread + 1));
        return ExtendedFromBits({static_cast<uint16_t>(16383 + e), random() | uint64_t{1} << 63});
    };
    std::vector<TSumCase> cases;
    cases.reserve(140002);
    for (int i = 0; i < 40000; ++i) // one binade: sums of 65 bits, half of them ties
        cases.push_back({value(0, 0), value(0, 0)});
    for (int i = 0; i < 40000; ++i)
        cases.push_back({value(-10, 20), value(-10, 20)});
    for (int i = 0; i < 20000; ++i)
        cases.push_back({value(-30, 70), value(-30, 70)});
    for (int i = 0; i < 40000; ++i) {
        const TExtended Q = value(-8, 8);
        const TExtended power = ExtendedFromBits({static_cast<uint16_t>(16383 + 1 + static_cast<int>(random() % 3)), uint64_t{1} << 63});
        TExtended P = power - Q;
        const TExtended ulp = ExtendedFromBits({static_cast<uint16_t>(BitsOf(P).SignExponent - 63), uint64_t{1} << 63});
        for (int k = static_cast<int>(random() % 9) - 4; k != 0; k += k > 0 ? -1 : 1)
            P = P + (k > 0 ? ulp : -ulp);
        cases.push_back({P, Q});
    }
    cases.push_back({TExtended(0.0), value(0, 0)});
    cases.push_back({value(3, 0), TExtended(0.0)});
    return cases;
}

TEST(GridSum, RoundingErrorOfAnExtendedSum)
{
    int settled = 0, wrong = 0;
    const auto cases = Cases();
    for (const auto &c : cases) {
        double ph, pl, qh, ql;
        Split(c.P, ph, pl);
        Split(c.Q, qh, ql);
        uint64_t bad = 0;
        const double got = SumResidual(ph, pl, qh, ql, bad);
        if (bad)
            continue;
        ++settled;
        // Knuth's two-sum in extended: P + Q = S' + error exactly.
        const TExtended S = c.P + c.Q;
        const TExtended back = S - c.P;
        const TExtended error = (c.P - (S - back)) + (c.Q - back);
        const TExtended want = error; // res = S - S'
        // Exact in doubles but where P and Q are far apart, and then within 2^-39 of S's last place.
        const TExtended slack = Abs(S) * TExtended(0x1p-100);
        if (!(Abs(TExtended(got) - want) <= slack) && ++wrong <= 10)
            ADD_FAILURE() << "P " << static_cast<double>(c.P) << " Q " << static_cast<double>(c.Q) << ": " << got
                          << " instead of " << static_cast<double>(want);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(settled, static_cast<int>(cases.size()) * 99 / 100) << "only sums next to a power of two or far apart are left";
}

} // namespace
