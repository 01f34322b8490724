#include "SurfaceGrid.h"

#include "ExtendedMath.h"
#include "FunctionXY.h"
#include "Portable.h"
#include "TwoSum.h"
#include "GridDoubleDouble.h"
#include "InstructionSets.h"

#include <cfloat>
#include <cmath>
#include <memory>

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
    t.angle = AngleTermX(X);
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
    t.angle = AngleTermY(Y);
    t.exp = Exp(-t.square);
    SinCos(t.angle, t.sin, t.cos);
    t.usable = t.square < TExtended(5000.0) && t.angle < TExtended(0x1p60);
    return t;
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
    const TExtended r = TwoSumError(row.square, -col.square, t);
    const TExtended p = row.exp * col.exp;
    const TExtended e = p - p * r;
    // arg = A + B rounded, with A + B = arg + s exactly:
    // cos(arg) = cos(A + B) + s sin(A + B) to far below an ulp.
    const TExtended arg = row.angle + col.angle;
    const TExtended s = TwoSumError(row.angle, col.angle, arg);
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

// The double-double terms of a line with square P and angle A (4P or 2P);
// false where the line is out of their range. P up to 300 keeps exp(-P) exp(-Q)
// and every partial product of the inner loop among the normal doubles; P
// from 2^-900 keeps the low half of P normal too.
bool DoubleDoubleTerms(TExtended square, TExtended angle, TDoubleDoubleLine &l)
{
    if (!(square == TExtended(0.0) || (square >= TExtended(0x1p-900) && square <= TExtended(300.0))))
        return false;
    auto split = [](TExtended v, double &hi, double &lo) {
        hi = static_cast<double>(v);
        lo = static_cast<double>(v - TExtended(hi)); // exact: at most 11 bits
    };
    split(square, l.squareHi, l.squareLo);
    split(angle, l.angleHi, l.angleLo);
    TDoubleDouble e, s, c;
    if (!ExpDoubleDouble(BitsOf(-square), e) || !SinCosDoubleDouble(BitsOf(angle), s, c))
        return false;
    l.expHi = e.hi;
    l.expLo = e.lo;
    l.cosHi = c.hi;
    l.cosLo = c.lo;
    l.sinHi = s.hi;
    l.sinLo = s.lo;
    return true;
}

using TDoubleDoubleRow = void (*)(const TDoubleDoubleLine &, const TDoubleDoubleColumns &, int, double *, uint64_t *);

struct TGridLoop {
    const char *name;
    TDoubleDoubleRow row;
};

// The builds of the inner loop this processor runs, fastest first.
struct TGridLoops {
    TGridLoop loops[3];
    int count = 0;
    TGridLoops()
    {
        const TInstructionSets &sets = ProcessorInstructionSets();
        for (int k = 0; k < sets.count; ++k)
            loops[count++] = {InstructionSetName(sets.sets[k]), LoopBuild(sets.sets[k], GRAPH3D_LOOP_BUILDS(DoubleDoubleRow))};
    }
};

const TGridLoops &GridLoops()
{
    static const TGridLoops loops;
    return loops;
}

// The double-double loop relies on every double operation rounding once.
constexpr bool kDoublesRoundOnce = FLT_EVAL_METHOD == 0;

// The extended terms of the columns, worked out when a point first needs them.
class TExtendedColumns {
public:
    TExtendedColumns(const double *ys, int count) : ys_(ys), count_(count) {}
    const TLineTerms &operator[](int j)
    {
        if (!terms_) {
            terms_ = std::make_unique<TLineTerms[]>(static_cast<std::size_t>(count_));
            for (int k = 0; k < count_; ++k)
                terms_[k] = ColumnTerms(ys_[k]);
        }
        return terms_[j];
    }

private:
    const double *ys_;
    int count_;
    std::unique_ptr<TLineTerms[]> terms_;
};

} // namespace

int GridLoopCount()
{
    return GridLoops().count;
}

const char *GridLoopName(int loop)
{
    return GridLoops().loops[loop].name;
}

void SurfaceGrid(const double *xs, int nx, const double *ys, int ny, double *z, std::ptrdiff_t zStride, int loop)
{
    if (nx > kGridColumns || ny > kGridColumns) {
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j)
                z[i * zStride + j] = FunctionXY(xs[i], ys[j]);
        return;
    }
    // First the double-double loop; where it leaves a point in doubt, or its
    // line is out of its range, the extended terms; where those leave doubt,
    // FunctionXY itself.
    const TDoubleDoubleRow doubleDoubleRow = GridLoops().loops[loop].row;
    const auto columns = MakeUniqueForOverwrite<TDoubleDoubleColumns>(); // 90 KB: not on the stack
    TDoubleDoubleColumns &near = *columns;
    for (int j = 0; j < ny; ++j) {
        TDoubleDoubleLine l{};
        const TExtended Y(ys[j]);
        const bool usable = kDoublesRoundOnce && DoubleDoubleTerms(Y * Y, AngleTermY(Y), l);
        near.Set(j, l, usable);
    }
    TExtendedColumns extendedColumns(ys, ny);
    uint64_t doubt[kGridColumns];
    for (int i = 0; i < nx; ++i) {
        double *row = z + i * zStride;
        const TExtended X(xs[i]);
        TDoubleDoubleLine l{};
        const bool rowUsable = kDoublesRoundOnce && DoubleDoubleTerms(X * X, AngleTermX(X), l);
        if (rowUsable)
            doubleDoubleRow(l, near, ny, row, doubt);
        bool haveRowTerms = false;
        TLineTerms rowTerms;
        for (int j = 0; j < ny; ++j) {
            if (rowUsable && !doubt[j])
                continue;
            // A point the double-double loop could not settle is near a
            // rounding boundary, which the extended terms' wider margin
            // would not settle either.
            if (rowUsable && !near.unusable[j]) {
                row[j] = FunctionXY(xs[i], ys[j]);
                continue;
            }
            if (!haveRowTerms) {
                rowTerms = RowTerms(xs[i]);
                haveRowTerms = true;
            }
            row[j] = GridPoint(rowTerms, extendedColumns[j], xs[i], ys[j]);
        }
    }
}
