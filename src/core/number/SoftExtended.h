#pragma once
// The x87 extended real in software: sign, 15-bit exponent (bias 16383),
// 64-bit significand with an explicit integer bit, subnormals, infinities and
// NaN, every operation rounded once to nearest, ties to even, exactly as the
// x87 unit rounds at 64-bit precision. Integer arithmetic only, so the results
// are the same bits on every processor.
//
// Encodings are the canonical ones the hardware produces: a normal number has
// its integer bit set, a subnormal (exponent field 0) has it clear. An invalid
// operation gives the hardware's default NaN (negative, significand
// 0xC000000000000000); a NaN operand is passed on, made quiet.
//   TSoftExtended(0.1) / TSoftExtended(3.0) == the x87 quotient of 0.1 and 3
//   TSoftExtended(1.0) / TSoftExtended(0.0) == +infinity

#include "ExtendedBits.h"

#include <cstdint>

class TSoftExtended {
public:
    constexpr TSoftExtended() = default; // +0

    // Every double is an extended value: exact.
    explicit TSoftExtended(double d);
    // Every integer up to 64 bits is an extended value: exact.
    static TSoftExtended FromInt(int64_t v);
    static TSoftExtended FromBits(uint16_t signExponent, uint64_t significand)
    {
        TSoftExtended x;
        x.FSignExponent = signExponent;
        x.FSignificand = significand;
        return x;
    }

    uint16_t SignExponent() const { return FSignExponent; }
    uint64_t Significand() const { return FSignificand; }

    // Rounded to the nearest double, ties to even; beyond the largest double
    // infinity, below the smallest subnormal double 0.
    explicit operator double() const;

    friend TSoftExtended operator+(TSoftExtended a, TSoftExtended b);
    friend TSoftExtended operator-(TSoftExtended a, TSoftExtended b);
    friend TSoftExtended operator*(TSoftExtended a, TSoftExtended b);
    friend TSoftExtended operator/(TSoftExtended a, TSoftExtended b);
    TSoftExtended operator-() const { return FromBits(FSignExponent ^ 0x8000, FSignificand); }

    // IEEE comparisons: a NaN is unordered, -0 equals +0.
    friend bool operator==(TSoftExtended a, TSoftExtended b);
    friend bool operator<(TSoftExtended a, TSoftExtended b);
    friend bool operator!=(TSoftExtended a, TSoftExtended b) { return !(a == b); }
    friend bool operator>(TSoftExtended a, TSoftExtended b) { return b < a; }
    friend bool operator<=(TSoftExtended a, TSoftExtended b) { return a < b || a == b; }
    friend bool operator>=(TSoftExtended a, TSoftExtended b) { return b < a || a == b; }

    bool IsNan() const { return (FSignExponent & 0x7fff) == 0x7fff && FSignificand << 1 != 0; }
    bool IsInf() const { return (FSignExponent & 0x7fff) == 0x7fff && FSignificand << 1 == 0; }
    bool SignBit() const { return FSignExponent >> 15; }

    // The nearest 32-bit integer, ties to even; false (an invalid operation)
    // for a NaN, an infinity or a result outside the 32-bit range.
    bool TryRoundToInt32(int32_t &out) const;

private:
    uint16_t FSignExponent = 0;
    uint64_t FSignificand = 0;
};
