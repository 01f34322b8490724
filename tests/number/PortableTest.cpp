// The library pieces written for every build, against the standard ones.
#include "Portable.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

namespace {

TEST(Portable, BitCastIsStdBitCast)
{
    std::mt19937_64 random(3);
    for (int i = 0; i < 10000; ++i) {
        const uint64_t bits = random();
        const double d = std::bit_cast<double>(bits);
        EXPECT_EQ(BitCast<uint64_t>(d), bits);
        EXPECT_EQ(BitCast<uint64_t>(BitCast<double>(bits)), std::bit_cast<uint64_t>(std::bit_cast<double>(bits)));
    }
    static_assert(BitCast<uint64_t>(1.0) == 0x3ff0000000000000u);
    static_assert(BitCast<uint64_t>(-0.0) == std::bit_cast<uint64_t>(-0.0));
}

struct TPartlySet {
    int set = 7;
    int unset;
    double more[4];
};

// What a constructor sets is set in both; nothing else is promised by either.
TEST(Portable, MakeUniqueForOverwriteIsTheStandardOne)
{
    const auto ours = MakeUniqueForOverwrite<TPartlySet>();
    const auto standard = std::make_unique_for_overwrite<TPartlySet>();
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->set, standard->set);
    static_assert(std::is_same_v<decltype(ours), decltype(standard)>);
}

} // namespace
