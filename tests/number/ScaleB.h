#pragma once
// x * 2^n rounded once, for checking the software extended type's rounding at
// the edges of the range against the hardware's ldexp (a test of the rounding
// every operation shares, not an operation of the program's).

#include "SoftExtended.h"

#include <algorithm>

inline TSoftExtended ScaleB(TSoftExtended x, int n)
{
    const TExtendedParts p = PartsOf({x.SignExponent(), x.Significand()});
    if (p.nan) {
        const TExtendedBits quiet = QuietNaN({x.SignExponent(), x.Significand()});
        return TSoftExtended::FromBits(quiet.SignExponent, quiet.Significand);
    }
    if (p.infinite || p.zero)
        return x;
    const int limited = std::clamp(n, -40000, 40000); // beyond, all results are 0 or infinite alike
    const TExtendedBits b = RoundToExtended(p.negative, p.M, false, p.E + limited);
    return TSoftExtended::FromBits(b.SignExponent, b.Significand);
}
