#pragma once
// The square root and whole powers of an extended value, each the exact result
// rounded once to the extended format (64-bit significand, ties to even), in
// integer arithmetic: the same bits from the x87 and the software backend.

#include "Arith.h"

// sqrt(x) correctly rounded. sqrt(+-0) = +-0, sqrt(+inf) = +inf; a NaN or a
// value below zero gives the default NaN (an invalid operation).
//   Sqrt(4) == 2    Sqrt(2) == 0x3fff:b504f333f9de6484 (the nearest to sqrt 2)
TExtendedBits SqrtCorrectlyRounded(TExtendedBits x);

// x^n for n from -64 to 64: the exact power rounded once, so x^2 is x*x and
// x^-1 is 1/x. x^0 is 1 for every x (0 and infinity too); 0^n for n < 0 is
// infinity with the sign of the odd power (a division by zero); a power too
// large for the format is infinity, one too small 0 or subnormal.
//   Power(3, 3) == 27    Power(-2, -3) == -0.125    Power(10, -1) == the nearest to 0.1
TExtendedBits PowerCorrectlyRounded(TExtendedBits x, int n);

// The x87 unit's square root is correctly rounded to the precision it is set
// to (64 bits, SetFloatingPointMode), so it gives the same bits.
inline TExtended Sqrt(TExtended x)
{
#if GRAPH3D_SOFT_EXTENDED
    return ExtendedFromBits(SqrtCorrectlyRounded(BitsOf(x)));
#else
    return x < 0 ? ExtendedFromBits(kDefaultNaN) : __builtin_sqrtl(x);
#endif
}

inline TExtended Power(TExtended x, int n)
{
    return ExtendedFromBits(PowerCorrectlyRounded(BitsOf(x), n));
}
