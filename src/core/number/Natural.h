#pragma once
// Natural numbers of any size, and rounding them to the extended format: the
// exact integer arithmetic under the decimal scaling and the correctly rounded
// exp, cos and sin.

#include "ExtendedBits.h"

#include <cstdint>
#include <vector>

// A natural number in 64-bit limbs, least significant first.
class TNatural {
public:
    explicit TNatural(uint64_t v = 0);
    // 2^bits.
    static TNatural PowerOfTwo(int bits);

    bool IsZero() const { return FLimbs.empty(); }
    int BitLength() const;
    bool Bit(int i) const;
    bool AnyBelow(int i) const;   // whether any bit below bit i is set
    uint64_t BitsFrom(int low) const; // bits low .. low + 63

    void Multiply(uint64_t factor);
    friend TNatural operator*(const TNatural &a, const TNatural &b);
    TNatural &operator+=(const TNatural &b);
    TNatural &operator-=(const TNatural &b); // for *this >= b
    void ShiftLeft(int bits);
    void ShiftRight(int bits);
    // *this /= d, returning the remainder.
    uint64_t Divide(uint64_t d);
    // Floor of a / b and whether a remainder is left, for b > 0.
    static TNatural Quotient(const TNatural &a, const TNatural &b, bool &inexact);
    // Floor of the square root.
    static TNatural SquareRoot(const TNatural &a);

    friend bool operator<(const TNatural &a, const TNatural &b);
    friend bool operator==(const TNatural &a, const TNatural &b) { return a.FLimbs == b.FLimbs; }

private:
    void Trim();
    std::vector<uint64_t> FLimbs;
};

// (n + f) * 2^x rounded once to the extended format (64 bits, ties to even,
// subnormal down to 2^-16445, infinity from 2^16384), f in [0, 1) and above 0
// exactly when inexact is set.
TExtendedBits RoundToExtendedBits(bool negative, const TNatural &n, bool inexact, int x);
