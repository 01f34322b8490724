#include "SurfaceGrid.h"

#include "ExtendedMath.h"
#include "Surface.h"

#include <cmath>

namespace {

// What one grid line contributes: for a row x, a = (-x)x, the cosine term
// A = 4xx, exp(a), cos(A), sin(A); for a column y the same with b = yy,
// B = 2yy and exp(-b). All as FunctionXY rounds them.
struct TLineTerms {
    long double square; // a, or b
    long double angle;  // A, or B
    long double exp;    // exp(a), or exp(-b)
    long double cos, sin;
    bool usable;
};

TLineTerms RowTerms(double x)
{
    const long double X = x;
    TLineTerms t;
    t.square = (-X) * X;
    t.angle = 4 * X * X;
    t.exp = Exp(t.square);
    SinCos(t.angle, t.sin, t.cos);
    // Far from the ranges where exp(a) exp(-b) underflows or the cosine's argument is huge.
    t.usable = t.square > -5000 && t.angle < 0x1p60L;
    return t;
}

TLineTerms ColumnTerms(double y)
{
    const long double Y = y;
    TLineTerms t;
    t.square = Y * Y;
    t.angle = 2 * Y * Y;
    t.exp = Exp(-t.square);
    SinCos(t.angle, t.sin, t.cos);
    t.usable = t.square < 5000 && t.angle < 0x1p60L;
    return t;
}

// u + v = sum + error exactly, for sum = u + v rounded (Knuth's two-sum; exact in
// extended arithmetic with round to nearest).
long double SumError(long double u, long double v, long double sum)
{
    const long double vv = sum - u;
    return (u - (sum - vv)) + (v - vv);
}

// Whether rounding to double is certain even if r were off by up to margin:
// both ends of [r - margin, r + margin] round to the same double, and since
// rounding is monotonic, so does every value between them.
bool RoundsSurely(long double r, long double margin, double &rounded)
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
    const long double t = row.square - col.square;
    const long double r = SumError(row.square, -col.square, t);
    const long double p = row.exp * col.exp;
    const long double e = p - p * r;
    // arg = A + B rounded, with A + B = arg + s exactly:
    // cos(arg) = cos(A + B) + s sin(A + B) to far below an ulp.
    const long double arg = row.angle + col.angle;
    const long double s = SumError(row.angle, col.angle, arg);
    const long double cosSum = row.cos * col.cos - row.sin * col.sin;
    const long double sinSum = row.sin * col.cos + row.cos * col.sin;
    const long double c = cosSum + s * sinSum;
    const long double value = c * e;
    // exp, cos and sin are correctly rounded (within half an ulp, ExtendedMath.h);
    // allowing each 2 ulps, cosSum is within 2^-60 absolute and e within 2^-60
    // relative; FunctionXY's own value is within 2^-61 relative. So value is within |value| 2^-59 + e 2^-60 of FunctionXY's
    // extended result (2^-60 / |c| relative is e 2^-60 absolute), and a result
    // whose rounding to double that could change is left to FunctionXY.
    if (!(std::fabs(c) > 0x1p-40L))
        return FunctionXY(x, y);
    const long double margin = std::fabs(value) * 0x1.01p-59L + e * 0x1.01p-60L;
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
