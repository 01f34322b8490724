#include "SurfaceGrid.h"

#include "ExtendedMath.h"
#include "Surface.h"

#include <cmath>

namespace {

// What one grid line contributes: for a row x, a = (-x)x, the cosine term
// A = 4xx, exp(a), cos(A), sin(A); for a column y the same with b = yy,
// B = 2yy and exp(-b). All as FunctionXY rounds them.
struct TLineTerms {
    TExtended square; // a, or b
    TExtended angle;  // A, or B
    TExtended exp;    // exp(a), or exp(-b)
    TExtended cos, sin;
    bool usable;
};

TLineTerms RowTerms(double x)
{
    const TExtended X(x);
    TLineTerms t;
    t.square = (-X) * X;
    t.angle = TExtended(4.0) * X * X;
    t.exp = Exp(t.square);
    SinCos(t.angle, t.sin, t.cos);
    // Far from the ranges where exp(a) exp(-b) underflows or the cosine's argument is huge.
    t.usable = t.square > TExtended(-5000.0) && t.angle < TExtended(0x1p60);
    return t;
}

TLineTerms ColumnTerms(double y)
{
    const TExtended Y(y);
    TLineTerms t;
    t.square = Y * Y;
    t.angle = TExtended(2.0) * Y * Y;
    t.exp = Exp(-t.square);
    SinCos(t.angle, t.sin, t.cos);
    t.usable = t.square < TExtended(5000.0) && t.angle < TExtended(0x1p60);
    return t;
}

// u + v = sum + error exactly, for sum = u + v rounded (Knuth's two-sum; exact in
// extended arithmetic with round to nearest).
TExtended SumError(TExtended u, TExtended v, TExtended sum)
{
    const TExtended vv = sum - u;
    return (u - (sum - vv)) + (v - vv);
}

// Whether rounding to double is certain even if r were off by up to margin:
// both ends of [r - margin, r + margin] round to the same double, and since
// rounding is monotonic, so does every value between them.
bool RoundsSurely(TExtended r, TExtended margin, double &rounded)
{
    const double low = static_cast<double>(r - margin);
    const double high = static_cast<double>(r + margin);
    rounded = static_cast<double>(r);
    return low == high;
}

double GridPoint(const TLineTerms &row, const TLineTerms &col, double x, double y)
{
    if (!row.usable || !col.usable)
        return FunctionXY(x, y);
    // t = a - b, rounded as FunctionXY rounds it, and its rounding error r:
    // exp(t) = exp(a) exp(-b) exp(-r), with exp(-r) = 1 - r to far below an ulp.
    const TExtended t = row.square - col.square;
    const TExtended r = SumError(row.square, -col.square, t);
    const TExtended p = row.exp * col.exp;
    const TExtended e = p - p * r;
    // arg = A + B rounded, with A + B = arg + s exactly:
    // cos(arg) = cos(A + B) + s sin(A + B) to far below an ulp.
    const TExtended arg = row.angle + col.angle;
    const TExtended s = SumError(row.angle, col.angle, arg);
    const TExtended cosSum = row.cos * col.cos - row.sin * col.sin;
    const TExtended sinSum = row.sin * col.cos + row.cos * col.sin;
    const TExtended c = cosSum + s * sinSum;
    const TExtended value = c * e;
    // exp, cos and sin are correctly rounded (within half an ulp, ExtendedMath.h);
    // allowing each 2 ulps, cosSum is within 2^-60 absolute and e within 2^-60
    // relative; FunctionXY's own value is within 2^-61 relative. So value is within |value| 2^-59 + e 2^-60 of FunctionXY's
    // extended result (2^-60 / |c| relative is e 2^-60 absolute), and a result
    // whose rounding to double that could change is left to FunctionXY.
    if (!(Abs(c) > TExtended(0x1p-40)))
        return FunctionXY(x, y);
    const TExtended margin = Abs(value) * TExtended(0x1.01p-59) + e * TExtended(0x1.01p-60);
    double rounded;
    return RoundsSurely(value, margin, rounded) ? rounded : FunctionXY(x, y);
}

} // namespace

void SurfaceGrid(const double *xs, int nx, const double *ys, int ny, double *z, std::ptrdiff_t zStride)
{
    constexpr int kMaxSide = 1024;
    if (nx > kMaxSide || ny > kMaxSide) {
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j)
                z[i * zStride + j] = FunctionXY(xs[i], ys[j]);
        return;
    }
    TLineTerms cols[kMaxSide];
    for (int j = 0; j < ny; ++j)
        cols[j] = ColumnTerms(ys[j]);
    for (int i = 0; i < nx; ++i) {
        const TLineTerms row = RowTerms(xs[i]);
        for (int j = 0; j < ny; ++j)
            z[i * zStride + j] = GridPoint(row, cols[j], xs[i], ys[j]);
    }
}
