#include "FunctionXY.h"

#include "ExtendedMath.h"

double FunctionXY(double x, double y)
{
    const TExtended X(x);
    const TExtended Y(y);
    const TExtended t = (-X) * X - Y * Y;
    const TExtended e = Exp(t);
    const TExtended arg = AngleTermX(X) + AngleTermY(Y);
    const TExtended c = Abs(arg) >= TExtended(0x1p63) ? TExtended(0.0) : Cos(arg);
    return static_cast<double>(c * e);
}
