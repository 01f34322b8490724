// The library pieces written for every build, against the standard ones.
#include "Limbs.h"
#include "Portable.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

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
    EXPECT_EQ(ours->set, 7) << "the constructor ran";
    EXPECT_EQ(standard->set, 7);
    static_assert(std::is_same_v<decltype(ours), decltype(standard)>);
}

// Every shift count, over values with bits in both halves, at the edges and random.
TEST(Portable, ShiftsOnHalvesAreTheCompilers)
{
    using U128 = unsigned __int128;
    std::mt19937_64 random(5);
    std::vector<U128> values = {0, 1, ~U128{0}, U128{1} << 63, U128{1} << 64, U128{1} << 127,
                                U128{0x8000000000000001u} << 64 | 0x8000000000000001u};
    for (int i = 0; i < 200; ++i)
        values.push_back(U128{random()} << 64 | random());
    for (const U128 m : values)
        for (int n = 0; n < 128; ++n) {
            ASSERT_TRUE(ShiftRight128(m, n) == m >> n) << n;
            ASSERT_TRUE(ShiftLeft128(m, n) == m << n) << n;
        }
}

} // namespace
