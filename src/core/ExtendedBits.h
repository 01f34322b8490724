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
