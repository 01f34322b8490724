#pragma once
// The encoding of an extended real, as the x87 unit stores it.

#include <cstdint>

// Sign and 15-bit exponent (bias 16383), then the 64-bit significand with its
// explicit integer bit.
struct TExtendedBits {
    uint16_t SignExponent;
    uint64_t Significand;
    bool operator==(const TExtendedBits &) const = default;
};

// The weight of the smallest subnormal's bit.
inline constexpr int kLowestBitExponent = -16445;

// For a finite value, the E of |x| = Significand * 2^E: subnormals (exponent
// field 0) and the smallest normals share the weight 2^-16445 of their last bit.
inline int LastBitExponent(TExtendedBits b)
{
    const int field = b.SignExponent & 0x7fff;
    return field == 0 ? kLowestBitExponent : field - 16383 - 63;
}

// The x87 unit's default NaN (its "real indefinite"), and a NaN made quiet as
// the unit passes one on.
inline constexpr TExtendedBits kDefaultNaN{0xffff, 0xc000000000000000ull};

constexpr TExtendedBits QuietNaN(TExtendedBits b)
{
    return {b.SignExponent, b.Significand | 0xc000000000000000ull};
}

// An encoding taken apart: its sign, its kind, and for a finite value
// |x| = M * 2^E (LastBitExponent).
struct TExtendedParts {
    bool negative;
    bool zero, infinite, nan;
    uint64_t M;
    int E;
    int Top() const { return 63 - __builtin_clzll(M) + E; } // nonzero |x| in [2^Top, 2^(Top+1))
};

inline TExtendedParts PartsOf(TExtendedBits b)
{
    TExtendedParts p{};
    p.negative = b.SignExponent >> 15;
    const int field = b.SignExponent & 0x7fff;
    p.M = b.Significand;
    if (field == 0x7fff) {
        p.nan = (b.Significand << 1) != 0;
        p.infinite = !p.nan;
        return p;
    }
    p.zero = field == 0 && b.Significand == 0;
    p.E = LastBitExponent(b);
    return p;
}

// The number of bits of v, 0 for 0.
int BitLength128(unsigned __int128 v);

// Rounds (M + f) * 2^E to `bits` significant bits, ties to even, with no bit
// below weight 2^lowest; f is in [0, 1) and above 0 exactly when inexact is
// set. Gives S * 2^lsb with S < 2^bits (S may reach 2^bits only as a carry,
// which is folded back into S = 2^(bits-1) and lsb + 1).
void RoundBits(unsigned __int128 M, bool inexact, int E, int bits, int lowest, uint64_t &S, int &lsb);

// (M + f) * 2^E (f as for RoundBits) rounded once to the extended format,
// ties to even: subnormal below 2^-16382, infinite from 2^16384 on, and zero
// keeping its sign.
//   RoundToExtended(false, 3, false, -1) == the encoding of 1.5
TExtendedBits RoundToExtended(bool negative, unsigned __int128 M, bool inexact, int E);

#if defined(__x86_64__) || defined(__i386__)
#include <cstring>

// On x86 the hardware's long double is this format: significand, then sign
// and exponent, in its first ten bytes.
inline long double X87FromBits(TExtendedBits b)
{
    long double v = 0;
    std::memcpy(&v, &b.Significand, 8);
    std::memcpy(reinterpret_cast<char *>(&v) + 8, &b.SignExponent, 2);
    return v;
}

inline TExtendedBits X87Bits(long double v)
{
    TExtendedBits b;
    std::memcpy(&b.Significand, &v, 8);
    std::memcpy(&b.SignExponent, reinterpret_cast<const char *>(&v) + 8, 2);
    return b;
}
#endif
