#include "Surface.h"

#include "FunctionXY.h"
#include "SurfaceGrid.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The surface a run samples: FunctionXY, or a typed formula's program, NaN at
// its holes. The default formula is FunctionXY (and its grid shortcut).
class TSurface {
public:
    explicit TSurface(const TFormula *formula) : FFormula(formula && !formula->IsDefault() ? formula : nullptr) {}

    double At(double x, double y)
    {
        if (!FFormula)
            return FunctionXY(x, y);
        return FFormula->Evaluate(x, y, FWork).value_or(std::numeric_limits<double>::quiet_NaN());
    }

    // The values over the grid xs x ys, into z[i * stride + j].
    void Grid(const double *xs, int nx, const double *ys, int ny, double *z, std::ptrdiff_t stride)
    {
        if (!FFormula) {
            SurfaceGrid(xs, nx, ys, ny, z, stride);
            return;
        }
        for (int i = 0; i < nx; ++i)
            FFormula->EvaluateRow(xs[i], ys, ny, z + i * stride, FWork);
    }

    // "" for FunctionXY.
    std::string Key() const { return FFormula ? FFormula->Key() : std::string(); }

private:
    const TFormula *FFormula;
    TFormulaWork FWork;
};

// The decimal constant of the step: the extended value nearest 0.01, just below it.
const TExtended kHundredth = ExtendedFromBits({0x3ff8, 0xa3d70a3d70a3d70aull});

double Advance(double cursor, double step)
{
    return StoreDouble(TExtended(cursor) + TExtended(step));
}

enum class Along { Y, X };

void SetColour(TDrawing3D &d, uint8_t R, uint8_t G, uint8_t B)
{
    d.ColorR = R;
    d.ColorG = G;
    d.ColorB = B;
}

// Everything up to the first curve.
void Prepare(TDrawing3D &d, const TBounds &b, const TRunHooks &hooks)
{
    if (hooks.ShowView)
        hooks.ShowView();
    d.ClearImage(255, 255, 255);
    d.SetWindow(d.ScaleX1, d.ScaleX2, d.ScaleY1, d.ScaleY2);
    SetColour(d, 200, 0, 0);
    d.StepX = StoreDouble((TExtended(b.BoundX2) - TExtended(b.BoundX1)) * kHundredth);
    d.StepY = StoreDouble((TExtended(b.BoundY2) - TExtended(b.BoundY1)) * kHundredth);
}

// After a curve: the family's cursor moves on, then the window has its say.
// Returns whether the family goes on.
bool NextCurve(double &cursor, double step, double upper, const TRunHooks &hooks, bool &ended)
{
    const double before = cursor;
    cursor = Advance(cursor, step);
    if (hooks.CurveDone && !hooks.CurveDone()) {
        ended = true;
        return false;
    }
    return !(cursor > upper || cursor == before);
}

// ---- The plain way ---------------------------------------------------------

// A curve of n samples in the record: its count, and its holes (zAt(m) the
// m-th sample's z).
template <class ZAt>
void Record(TRunRecord &record, Along along, int n, ZAt &&zAt)
{
    (along == Along::Y ? record.RedCounts : record.GreenCounts).push_back(n);
    for (int m = 0; m < n; ++m)
        record.Holes += std::isnan(zAt(m)) ? 1 : 0;
}

// Fills Points with one curve: along y at CurX, or along x at CurY.
int SampleCurve(TDrawing3D &d, const TBounds &b, Along along, TSurface &surface)
{
    double &cursor = along == Along::Y ? d.CurY : d.CurX;
    const double step = along == Along::Y ? d.StepY : d.StepX;
    const double upper = along == Along::Y ? b.BoundY2 : b.BoundX2;
    cursor = along == Along::Y ? b.BoundY1 : b.BoundX1;
    int n = 0;
    for (;;) {
        d.Points[n] = {d.CurX, d.CurY, surface.At(d.CurX, d.CurY)};
        const double before = cursor;
        cursor = Advance(cursor, step);
        ++n;
        if (cursor > upper || cursor == before || n == kPointsCapacity)
            return n;
    }
}

// One family of curves; false when the hook ended the run.
bool DrawFamilyDirect(TDrawing3D &d, const TBounds &b, Along along, const TRunHooks &hooks,
                      TRunRecord *record, TSurface &surface)
{
    double &cursor = along == Along::Y ? d.CurX : d.CurY;
    const double step = along == Along::Y ? d.StepX : d.StepY;
    const double upper = along == Along::Y ? b.BoundX2 : b.BoundY2;
    cursor = along == Along::Y ? b.BoundX1 : b.BoundY1;
    bool ended = false;
    do {
        const int n = SampleCurve(d, b, along, surface);
        if (record)
            Record(*record, along, n, [&d](int m) { return d.Points[m].z; });
        d.DrawPolyline(d.Points, static_cast<uint16_t>(n), d.ColorR, d.ColorG, d.ColorB);
    } while (NextCurve(cursor, step, upper, hooks, ended));
    return !ended;
}

// ---- Through the grid --------------------------------------------------------

bool Positions(double lower, double step, double upper, TAxis &axis)
{
    double cursor = lower;
    for (;;) {
        if (axis.Count == kGridSide)
            return false;
        axis.At[axis.Count++] = cursor;
        const double before = cursor;
        cursor = Advance(cursor, step);
        if (cursor > upper || cursor == before) {
            axis.After = cursor;
            return true;
        }
    }
}

bool SameAxis(const TAxis &a, const TAxis &b)
{
    return a.Count == b.Count && std::memcmp(a.At, b.At, sizeof a.At[0] * static_cast<std::size_t>(a.Count)) == 0;
}

bool DrawFamilyFromGrid(TDrawing3D &d, const TBounds &b, const TRunGrid &g, Along along, const TRunHooks &hooks,
                        TRunRecord *record)
{
    const bool red = along == Along::Y;
    const TAxis &outer = red ? g.X : g.Y;
    const TAxis &inner = red ? g.Y : g.X;
    double &outerCursor = red ? d.CurX : d.CurY;
    double &innerCursor = red ? d.CurY : d.CurX;
    const double step = red ? d.StepX : d.StepY;
    const double upper = red ? b.BoundX2 : b.BoundY2;
    outerCursor = outer.At[0];
    // Points ends up holding the curve drawn last, as the plain way leaves it;
    // no one looks at it in between, so only that curve is written there.
    auto fillPoints = [&](int k) {
        if (red)
            for (int m = 0; m < inner.Count; ++m)
                d.Points[m] = {outer.At[k], inner.At[m], g.Z[k][m]};
        else
            for (int m = 0; m < inner.Count; ++m)
                d.Points[m] = {inner.At[m], outer.At[k], g.Z[m][k]};
    };
    bool ended = false;
    int k = 0, current = 0;
    try {
        do {
            current = k;
            innerCursor = inner.After;
            if (record)
                Record(*record, along, inner.Count, [&g, red, k](int m) { return red ? g.Z[k][m] : g.Z[m][k]; });
            // The curve's vertices, stopping at the first whose pixel failed.
            d.DrawChain(
                inner.Count,
                [&g, red, k](int m) {
                    const TVertex &v = red ? g.V[k][m] : g.V[m][k];
                    if (v.failure)
                        RaiseMathError(v.failure);
                    return v.pixel;
                },
                d.ColorR, d.ColorG, d.ColorB);
            ++k;
        } while (NextCurve(outerCursor, step, upper, hooks, ended) && k < outer.Count);
    } catch (...) {
        fillPoints(current); // a failure leaves the failing curve there
        throw;
    }
    fillPoints(current);
    return !ended;
}

// The red family, then (unless the hook ended the run) the green one.
template <class DrawFamily>
void RedThenGreen(TDrawing3D &d, DrawFamily &&drawFamily)
{
    if (!drawFamily(Along::Y))
        return;
    SetColour(d, 0, 180, 0);
    drawFamily(Along::X);
}

void DrawFamiliesDirect(TDrawing3D &d, const TBounds &b, const TRunHooks &hooks, TRunRecord *record,
                        TSurface &surface)
{
    RedThenGreen(d, [&](Along along) {
        return DrawFamilyDirect(d, b, along, hooks, record, surface);
    });
}

} // namespace

void DrawingRunDirect(TDrawing3D &d, const TBounds &b, const TRunHooks &hooks, TRunRecord *record,
                      const TFormula *formula)
{
    Prepare(d, b, hooks);
    TSurface surface(formula);
    DrawFamiliesDirect(d, b, hooks, record, surface);
}

void DrawingRun(TDrawing3D &d, const TBounds &b, const TRunHooks &hooks, TRunRecord *record,
                const TFormula *formula)
{
    Prepare(d, b, hooks);
    TSurface surface(formula);
    // A Start pressed during a run reuses the grid too, which is why the
    // interrupted run must draw nothing more once its hook says so.
    TRunGrid &g = d.Grid;
    g.X.Count = 0;
    g.Y.Count = 0;
    if (!Positions(b.BoundX1, d.StepX, b.BoundX2, g.X) || !Positions(b.BoundY1, d.StepY, b.BoundY2, g.Y)) {
        // Not a grid that fits: the plain way, from its first curve.
        DrawFamiliesDirect(d, b, hooks, record, surface);
        return;
    }
    // A Start over the same domain and surface (a new projection, say) takes
    // the last one's surface values.
    const std::string key = surface.Key();
    if (!(g.SurfaceValid && SameAxis(g.SurfaceX, g.X) && SameAxis(g.SurfaceY, g.Y) && g.SurfaceKey == key)) {
        g.SurfaceValid = false;
        surface.Grid(g.X.At, g.X.Count, g.Y.At, g.Y.Count, &g.Z[0][0], kGridSide);
        g.SurfaceX = g.X;
        g.SurfaceY = g.Y;
        g.SurfaceKey = key;
        g.SurfaceValid = true;
    }
    for (int i = 0; i < g.X.Count; ++i)
        d.PixelRow(g.X.At[i], g.Y.At, g.Z[i], g.Y.Count, g.V[i]);
    RedThenGreen(d, [&](Along along) {
        return DrawFamilyFromGrid(d, b, g, along, hooks, record);
    });
}
