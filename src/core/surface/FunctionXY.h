#pragma once
// The plotted surface, z = cos(4x^2 + 2y^2) * exp(-(x^2 + y^2)).

#include "Arith.h"

// The cosine's argument is the sum of these two terms, each evaluated in
// extended precision as written: (4X)X and (2Y)Y.
inline TExtended AngleTermX(TExtended X)
{
    return TExtended(4.0) * X * X;
}

inline TExtended AngleTermY(TExtended Y)
{
    return TExtended(2.0) * Y * Y;
}

// z in extended precision as t = (-x)x - yy, e = exp(t), c = cos(AngleTermX +
// AngleTermY), result c * e rounded to double. A cosine argument of 2^63 or
// more gives c = 0.
//   FunctionXY(0, 0) == 1
double FunctionXY(double x, double y);
