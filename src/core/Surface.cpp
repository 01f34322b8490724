#include "Surface.h"

#include <cmath>

double FunctionXY(double x, double y)
{
    const long double X = x;
    const long double Y = y;
    const long double t = (-X) * X - Y * Y;
    const long double e = std::exp(t);
    const long double arg = 4 * X * X + 2 * Y * Y;
    const long double c = std::fabs(arg) >= 0x1p63L ? 0.0L : std::cos(arg);
    return static_cast<double>(c * e);
}

namespace {

// The decimal constant of the step, as an extended value (just below 0.01).
constexpr long double kHundredth = 0.01L;

double Advance(double cursor, double step)
{
    return StoreDouble(static_cast<long double>(cursor) + step);
}

enum class Along { Y, X };

// Fills Points with one curve: along y at CurX, or along x at CurY.
int SampleCurve(TDrawing3D &d, const TBounds &b, Along along)
{
    double &cursor = along == Along::Y ? d.CurY : d.CurX;
    const double step = along == Along::Y ? d.StepY : d.StepX;
    const double upper = along == Along::Y ? b.BoundY2 : b.BoundX2;
    cursor = along == Along::Y ? b.BoundY1 : b.BoundX1;
    int n = 0;
    for (;;) {
        d.Points[n] = {d.CurX, d.CurY, FunctionXY(d.CurX, d.CurY)};
        const double before = cursor;
        cursor = Advance(cursor, step);
        ++n;
        if (cursor > upper || cursor == before || n == kPointsCapacity)
            return n;
    }
}

// One family of curves; false when the hook ended the run.
bool DrawFamily(TDrawing3D &d, const TBounds &b, Along along, const TRunHooks &hooks,
                std::vector<int> *counts)
{
    // The family's own cursor moves across the curves.
    double &cursor = along == Along::Y ? d.CurX : d.CurY;
    const double step = along == Along::Y ? d.StepX : d.StepY;
    const double upper = along == Along::Y ? b.BoundX2 : b.BoundY2;
    cursor = along == Along::Y ? b.BoundX1 : b.BoundY1;
    for (;;) {
        const int n = SampleCurve(d, b, along);
        if (counts)
            counts->push_back(n);
        d.DrawPolyline(d.Points, static_cast<uint16_t>(n), d.ColorR, d.ColorG, d.ColorB);
        const double before = cursor;
        cursor = Advance(cursor, step);
        if (hooks.CurveDone && !hooks.CurveDone())
            return false;
        if (cursor > upper || cursor == before)
            return true;
    }
}

} // namespace

void DrawingRun(TDrawing3D &d, const TBounds &b, const TRunHooks &hooks, TRunRecord *record)
{
    if (hooks.ShowView)
        hooks.ShowView();
    d.ClearImage(255, 255, 255);
    d.SetWindow(d.ScaleX1, d.ScaleX2, d.ScaleY1, d.ScaleY2);
    d.ColorR = 200;
    d.ColorG = 0;
    d.ColorB = 0;
    d.StepX = StoreDouble((static_cast<long double>(b.BoundX2) - b.BoundX1) * kHundredth);
    d.StepY = StoreDouble((static_cast<long double>(b.BoundY2) - b.BoundY1) * kHundredth);
    if (!DrawFamily(d, b, Along::Y, hooks, record ? &record->RedCounts : nullptr))
        return;
    d.ColorR = 0;
    d.ColorG = 180;
    d.ColorB = 0;
    DrawFamily(d, b, Along::X, hooks, record ? &record->GreenCounts : nullptr);
}
