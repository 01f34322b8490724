#pragma once
// exp, cos, sin, tan, ln, sinh, cosh, tanh, atan, asin and acos of an extended value, correctly rounded: the
// extended value nearest to the exact result, ties to even (a tie cannot occur
// but at exp(0), cos(0), ln(1)). Exact integer arithmetic only, so they are the same on
// every processor and with every backend of the extended type.
//
// The result is worked out to a precision of P bits together with a bound on
// its error; when the interval of that bound holds a rounding boundary, P is
// doubled and the work done again, so every result is decided.
//   ExpCorrectlyRounded(0) == 1      ExpCorrectlyRounded(-inf) == +0
//   CosCorrectlyRounded(0) == 1      SinCorrectlyRounded(-0) == -0
//   exp below about -11399.5 is +0; above about 11356.5 it is +infinity;
//   cos and sin of an infinity or a NaN are the default NaN.

#include "Arith.h"

TExtendedBits ExpCorrectlyRounded(TExtendedBits t);
// The natural logarithm, by the exact path only (no fast path yet): ln 1 = +0,
// ln(+-0) = -infinity (a division by zero), ln of a value below zero the
// default NaN (an invalid operation), ln(+inf) = +inf.
//   LnCorrectlyRounded(2) == 0x3ffe:b17217f7d1cf79ac (the nearest to ln 2)
TExtendedBits LnCorrectlyRounded(TExtendedBits x);
TExtendedBits CosCorrectlyRounded(TExtendedBits x);
TExtendedBits SinCorrectlyRounded(TExtendedBits x);
// The tangent, by the exact path only (sine and cosine with their errors, and
// the interval of their quotient): tan of an infinity or a NaN is the default NaN.
TExtendedBits TanCorrectlyRounded(TExtendedBits x);
// The hyperbolic sine, cosine and tangent, by the exact path only (exp x and
// exp -x with their errors, their sum, difference or the interval of their
// quotient): sinh and tanh keep a zero's sign, cosh 0 = 1; sinh and cosh
// beyond the range are infinite, tanh of an infinity is +-1.
TExtendedBits SinhCorrectlyRounded(TExtendedBits x);
TExtendedBits CoshCorrectlyRounded(TExtendedBits x);
TExtendedBits TanhCorrectlyRounded(TExtendedBits x);
// The arctangent, by the exact path only (an eighth's arctangent by Euler's
// series, and the rest's): atan keeps a zero's sign; atan(+-inf) is +-pi/2
// rounded.
TExtendedBits AtanCorrectlyRounded(TExtendedBits x);
// The arcsine and arccosine, by the exact path only (sqrt(1 - x^2) in exact
// integers, and the arctangent of |x| over it or of it over |x|): asin keeps
// a zero's sign, acos 1 is +0; an argument beyond [-1, 1] is invalid (the
// default NaN).
TExtendedBits AsinCorrectlyRounded(TExtendedBits x);
TExtendedBits AcosCorrectlyRounded(TExtendedBits x);
// Both at once, from one reduction of x.
void SinCosCorrectlyRounded(TExtendedBits x, TExtendedBits &sinOut, TExtendedBits &cosOut);

// Most arguments take a fast path: 128-bit fixed point with a proven error
// bound of 64 units of 2^-126 and the same rounding test; the rest (results
// within about 2^-118 of a rounding boundary, cosines and sines near 0,
// arguments beyond the fast path's range) take the exact path.
//
// The exact path alone, as the fast path must agree with it.
TExtendedBits ExpExactPath(TExtendedBits t);
TExtendedBits CosExactPath(TExtendedBits x);
TExtendedBits SinExactPath(TExtendedBits x);

// The fast path's constants (ln 2, pi / 2, 2 / pi, the tables, 1 / n!) are
// written in ExtendedMathTables.inc; this is the largest difference, in units
// of their last place, from the exact path's own values of them.
int FastConstantsDeviation();

// A value as the sum of two doubles, hi + lo.
struct TDoubleDouble {
    double hi, lo;
};

// The fast path's values before their rounding, as double-doubles for sums
// and products in double arithmetic: exp(t) within 2^-104 of itself, sin x and
// cos x within 2^-104. False (and nothing written) where the fast path does
// not reach: NaNs, infinities, exp beyond 2^-960 .. 2^1000, |x| >= 2^63.
// Near 0 they are short series: ExpDoubleDouble(0) == {1, 0}, SinCosDoubleDouble(0) gives
// {0, 0} and {1, 0}.
bool ExpDoubleDouble(TExtendedBits t, TDoubleDouble &out);
bool SinCosDoubleDouble(TExtendedBits x, TDoubleDouble &sinOut, TDoubleDouble &cosOut);

// The same on the program's extended type.
inline TExtended Exp(TExtended t)
{
    return ExtendedFromBits(ExpCorrectlyRounded(BitsOf(t)));
}

inline TExtended Cos(TExtended x)
{
    return ExtendedFromBits(CosCorrectlyRounded(BitsOf(x)));
}

inline void SinCos(TExtended x, TExtended &sinOut, TExtended &cosOut)
{
    TExtendedBits s, c;
    SinCosCorrectlyRounded(BitsOf(x), s, c);
    sinOut = ExtendedFromBits(s);
    cosOut = ExtendedFromBits(c);
}
