#pragma once
// Whole numbers as arrays of 64-bit limbs, least significant first: the two
// operations the exact integers and the fixed-point fast path both need; and
// shifts of 128-bit numbers done on their two 64-bit halves.

#include <cstddef>
#include <cstdint>

// Bits low .. low + 63 of the number (zeros beyond its last limb); low >= 0.
//   LimbBits({0x1, 0x2}, 2, 60) == 0x20    LimbBits({0x1, 0x2}, 2, 64) == 0x2
inline uint64_t LimbBits(const uint64_t *limbs, std::size_t count, int low)
{
    const auto limb = static_cast<std::size_t>(low / 64);
    const int rest = low % 64;
    const uint64_t first = limb < count ? limbs[limb] : 0;
    const uint64_t second = limb + 1 < count ? limbs[limb + 1] : 0;
    return rest ? first >> rest | second << (64 - rest) : first;
}

// out = big - small over count limbs (out may be big); returns the borrow out
// of the last limb, 1 when small was the larger.
inline uint64_t SubtractLimbs(uint64_t *out, const uint64_t *big, const uint64_t *small, std::size_t count)
{
    uint64_t borrow = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const uint64_t d = big[i] - small[i] - borrow;
        borrow = (big[i] < small[i] || (big[i] == small[i] && borrow)) ? 1 : 0;
        out[i] = d;
    }
    return borrow;
}

// m >> n and m << n for 0 <= n < 128, worked on the two 64-bit halves: a
// 32-bit target (WebAssembly) has no 128-bit shift by a variable count and
// calls a library routine for it, which the rounding of every software
// extended operation would pay.
//   ShiftRight128(U128{1} << 100, 37) == U128{1} << 63
inline unsigned __int128 ShiftRight128(unsigned __int128 m, int n)
{
    const auto high = static_cast<uint64_t>(m >> 64);
    const auto low = static_cast<uint64_t>(m);
    if (n == 0)
        return m;
    if (n < 64)
        return static_cast<unsigned __int128>(high >> n) << 64 | (low >> n | high << (64 - n));
    return high >> (n - 64);
}

inline unsigned __int128 ShiftLeft128(unsigned __int128 m, int n)
{
    const auto high = static_cast<uint64_t>(m >> 64);
    const auto low = static_cast<uint64_t>(m);
    if (n == 0)
        return m;
    if (n < 64)
        return static_cast<unsigned __int128>(high << n | low >> (64 - n)) << 64 | (low << n);
    return static_cast<unsigned __int128>(low << (n - 64)) << 64;
}
