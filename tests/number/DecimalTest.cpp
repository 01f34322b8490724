// Exact decimal scaling: m * 2^e * 10^k rounded once to the extended format.
#include "Decimal.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

const TExtended kInf = ExtendedFromBits({0x7fff, uint64_t{1} << 63});

TExtended X(uint16_t signExponent, uint64_t significand)
{
    return ExtendedFromBits({signExponent, significand});
}

struct TScaleCase {
    uint64_t m;
    int e, k;
    uint64_t significand;
    int exponent;
    bool infinite;
};

const TScaleCase kScaleCases[] = {
#include "DecimalTable.inc"
};

// Against values worked out in exact rationals apart from this code: normal,
// subnormal, overflowing, and every size of power of ten.
TEST(ScaleDecimal, IsTheNearestExtendedValue)
{
    for (const auto &c : kScaleCases) {
        // significand * 2^exponent: normal with its top bit set, else subnormal (exponent -16445).
        const TExtended want = c.infinite             ? kInf
                               : c.significand >> 63 ? X(static_cast<uint16_t>(c.exponent + 63 + 16383), c.significand)
                                                     : X(0, c.significand);
        EXPECT_EQ(ScaleDecimal(c.m, c.e, c.k), want) << c.m << " * 2^" << c.e << " * 10^" << c.k;
    }
}

} // namespace
