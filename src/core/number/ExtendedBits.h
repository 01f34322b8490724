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
