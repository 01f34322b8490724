// The surface and the drawing run: sample counts, families, failures, the picture.
#include "RasterTestUtil.h"
#include "Start.h"
#include "SurfaceGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Texts = TEntryTexts;

Texts Defaults()
{
    return DefaultEntryTexts();
}

// The domain fields take the texts of [x1, x2] x [y1, y2]; the rest stay default.
Texts WithDomain(const char *x1, const char *x2, const char *y1, const char *y2)
{
    Texts t = Defaults();
    t[10] = x1;
    t[11] = x2;
    t[12] = y1;
    t[13] = y2;
    return t;
}

class RunTest : public ::testing::Test {
protected:
    void SetUp() override { Blank(*d, 600, 500); }

    // One Start; its failure is kept for the test.
    void Start(const Texts &texts)
    {
        failure = PerformStart(texts, *d, bounds, hooks, &record).Error.value_or("");
    }

    std::unique_ptr<TDrawing3D> d = std::make_unique<TDrawing3D>();
    TBounds bounds;
    TRunHooks hooks;
    TRunRecord record;
    std::string failure;
};

std::vector<int> Repeat(int count, int times)
{
    return std::vector<int>(static_cast<std::size_t>(times), count);
}

// Bit for bit: the expected doubles were worked out with mpmath at 300 bits,
// each step rounded to 64 bits as the extended arithmetic rounds it, then to
// double.
TEST(FunctionXY, Values)
{
    EXPECT_EQ(FunctionXY(0, 0), 1);
    EXPECT_EQ(FunctionXY(0.5, -0.25), 0x1.4306c2ce6e1adp-2);
    EXPECT_EQ(FunctionXY(-2.5, 2.5), 0x1.ea4cf5f778898p-19);
    EXPECT_EQ(FunctionXY(1, 1), 0x1.0a208f9e6562fp-3);
    EXPECT_EQ(FunctionXY(0.1, 0.2), 0x1.e386ed5884f9dp-1);
    EXPECT_EQ(FunctionXY(1e100, 0), 0) << "cosine argument past 2^63";
    EXPECT_EQ(FunctionXY(std::ldexp(1.0, 31), 0), 0) << "4x^2 = 2^64";
    EXPECT_EQ(FunctionXY(0, 1e19), 0);
}

// Every build of the grid's inner loop this processor runs, over grids as the
// cursor walks them: small, ordinary, large and lopsided sides; decimal steps,
// whose squares often add up to a power of two or tie halfway between two
// extended values; coordinates of 0 and near it; lines whose squares pass the
// double-double terms' range of 300; and random sides.
TEST(SurfaceGrid, GivesFunctionXYsDoublesExactly)
{
    struct TSides {
        double x1, x2, y1, y2;
    };
    std::vector<TSides> sides = {
        {-2.5, 2.5, -2.5, 2.5},  {-1, 2.2000000000007276, -2, 2}, {0, 1e-3, -1e-20, 1e-20}, {-40, 40, -3, 3},
        {1e5, 1.0001e5, -7, 7},  {-1e12, 1e12, 0, 1},             {-3e9, -2.9e9, 5, 6},     {0.123, 0.987, -0.5, 0.25},
        {-2, 2, -2, 2},          {-4, 4, -4, 4},                  {-1, 1, -1e-160, 1},      {-20, 20, -20, 20},
        {-17.5, 17.25, -0.5, 0}, {0, 0.5, 0, 0.25},               {-100, -70, 70, 100},     {-1.5, 1.5, -1e-300, 1e-300},
    };
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> edge(-12, 12);
    for (int k = 0; k < 6; ++k) {
        const double a = edge(random), b = edge(random), c = edge(random), e = edge(random);
        sides.push_back({std::min(a, b), std::max(a, b), std::min(c, e), std::max(c, e)});
    }
    ASSERT_GE(GridLoopCount(), 1);
    std::vector<double> z(std::size_t{128} * 128), want(std::size_t{101} * 101);
    for (const auto &s : sides) {
        std::vector<double> xs, ys;
        const double sx = (s.x2 - s.x1) / 100, sy = (s.y2 - s.y1) / 100;
        for (int k = 0; k <= 100; ++k) {
            xs.push_back(s.x1 + k * sx);
            ys.push_back(s.y1 + k * sy);
        }
        for (int i = 0; i <= 100; ++i)
            for (int j = 0; j <= 100; ++j)
                want[i * 101 + j] = FunctionXY(xs[i], ys[j]);
        for (int loop = 0; loop < GridLoopCount(); ++loop) {
            SurfaceGrid(xs.data(), 101, ys.data(), 101, z.data(), 128, loop);
            for (int i = 0; i <= 100; ++i)
                for (int j = 0; j <= 100; ++j)
                    ASSERT_EQ(z[i * 128 + j], want[i * 101 + j])
                        << GridLoopName(loop) << " at " << xs[i] << ", " << ys[j] << " of [" << s.x1 << ", " << s.x2
                        << "] x [" << s.y1 << ", " << s.y2 << ']';
        }
    }
}

TEST_F(RunTest, DefaultEntriesDraw101CurvesOf101Samples)
{
    int curves = 0;
    hooks.CurveDone = [&] { return ++curves, true; };
    Start(Defaults());
    EXPECT_EQ(failure, "");
    EXPECT_EQ(record.RedCounts, Repeat(101, 101));
    EXPECT_EQ(record.GreenCounts, Repeat(101, 101));
    EXPECT_EQ(curves, 202) << "the hook follows every curve";
    EXPECT_EQ(d->StepX, 0.05);
    EXPECT_EQ(d->ColorG, 180) << "the run ends in green";
}

TEST_F(RunTest, LastSampleOfMinusTwoPointFiveToTwoPointFive)
{
    Start(Defaults());
    // The last green curve's samples are along x at the last y; Points keeps them.
    EXPECT_EQ(d->Points[100].x, 2.4999999999999987);
    EXPECT_EQ(d->Points[0].x, -2.5);
    EXPECT_GT(d->CurX, 2.5);
}

// The sample count of every curve for a domain [x1, x2] x [y1, y2]; lit says
// whether anything is drawn (-1: not checked).
struct TDomainCase {
    const char *x1, *x2, *y1, *y2;
    std::vector<int> red, green;
    int lit = -1;
};

TEST_F(RunTest, SampleCountsOfDomains)
{
    const TDomainCase rows[] = {
        {"-2.5", "2.5", "-2.5", "2.5", Repeat(101, 101), Repeat(101, 101)},
        // The cursor goes from 1.9600000000000024 to 2.000000000000002.
        {"-2", "2", "-2", "2", Repeat(100, 100), Repeat(100, 100)},
        {"-1", "2.2", "-1", "2.2", Repeat(101, 101), Repeat(101, 101)},
        {"0", "1", "0", "1", Repeat(100, 100), Repeat(100, 100)}, // last sample 0.9900000000000007
        // Reversed: one curve at the lower bound, across single-sample curves.
        {"2.5", "-2.5", "-2.5", "2.5", Repeat(101, 1), Repeat(1, 101)},
        {"-2.5", "2.5", "2.5", "-2.5", Repeat(1, 101), Repeat(101, 1)},
        // Equal: a zero step would never carry the cursor past its bound.
        {"1", "1", "-2.5", "2.5", Repeat(101, 1), Repeat(1, 101), 1},
        {"-2.5", "2.5", "1", "1.0000000000001", Repeat(1, 101), Repeat(101, 1)}, // equal once rounded to 40 bits
        {"0", "0", "0", "0", Repeat(1, 1), Repeat(1, 1), 0},
    };
    for (const auto &r : rows) {
        record = {};
        Start(WithDomain(r.x1, r.x2, r.y1, r.y2));
        const std::string which = std::string(r.x1) + ".." + r.x2 + " x " + r.y1 + ".." + r.y2;
        EXPECT_EQ(failure, "") << which;
        EXPECT_EQ(record.RedCounts, r.red) << which;
        EXPECT_EQ(record.GreenCounts, r.green) << which;
        EXPECT_EQ(d->Points[0].x, ReadEntry(r.x1)) << which << ": the last curve starts at BoundX1";
        if (r.lit >= 0) {
            EXPECT_EQ(!LitPixels(d->Bitmap).empty(), r.lit == 1) << which;
        }
    }
}

TEST_F(RunTest, TheStepsConstantIsExtendedPrecision)
{
    // With the double 0.01 the side [-1, 2.2] would get 100 samples: count them.
    const double lower = ReadEntry("-1");
    const double upper = ReadEntry("2.2");
    const double doubleStep = static_cast<double>((TExtended(upper) - TExtended(lower)) * TExtended(0.01));
    int n = 0;
    double c = lower;
    while (c <= upper) {
        c = static_cast<double>(TExtended(c) + TExtended(doubleStep));
        ++n;
    }
    EXPECT_EQ(n, 100);
    Start(WithDomain("-1", "2.2", "-1", "2.2"));
    EXPECT_NE(d->StepX, doubleStep);
    EXPECT_EQ(record.RedCounts.front(), 101);
}

TEST_F(RunTest, HookCanEndTheRun)
{
    int curves = 0;
    hooks.CurveDone = [&] { return ++curves < 3; };
    Start(Defaults());
    EXPECT_EQ(curves, 3);
    EXPECT_EQ(record.RedCounts.size(), 3u);
    EXPECT_TRUE(record.GreenCounts.empty());
}

// A run ended by its pause (a newer request waits) before the curve that
// would fail has no failure: nothing to tell for a Start that was superseded.
TEST_F(RunTest, ARunEndedBeforeItsFailingCurveHasNoFailure)
{
    // x from 0 to 3.24e7 in steps of 3.24e5 on the picture's x: only the last
    // red curve, at x = 3.24e7 (column 2.16e9), leaves the 32-bit range.
    const Texts t = {"1", "0", "0", "1", "0", "0", "-4.5", "4.5", "-2", "2", "0", "3.24e7", "-1", "1"};
    int curves = 0;
    hooks.CurveDone = [&] { return ++curves, true; };
    Start(t);
    EXPECT_EQ(failure, "Invalid floating point operation");
    EXPECT_EQ(record.RedCounts.size(), 101u);
    curves = 0;
    record = {};
    hooks.CurveDone = [&] { return ++curves < 10; };
    Start(t);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(record.RedCounts.size(), 10u);
}

TEST_F(RunTest, ShowComesBeforeTheClear)
{
    d->DrawLine({0, 0}, {10, 0}, 1, 2, 3);
    bool sawOldPicture = false;
    hooks.ShowView = [&] { sawOldPicture = PixelAt(d->Bitmap, 5, 0) == (TRgb{1, 2, 3}); };
    Start(Defaults());
    EXPECT_TRUE(sawOldPicture);
}

TEST_F(RunTest, EqualPictureEdgesFailAfterClearing)
{
    d->DrawLine({0, 0}, {10, 0}, 1, 2, 3);
    Texts t = Defaults();
    t[6] = "1";
    t[7] = "1";
    bool shown = false;
    hooks.ShowView = [&] { shown = true; };
    Start(t);
    EXPECT_EQ(failure, "Floating point division by zero");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(LitPixels(d->Bitmap).empty()) << "cleared to white, nothing drawn";
    EXPECT_TRUE(record.RedCounts.empty());
}

TEST_F(RunTest, PixelsBeyond32BitsStopTheRunAndKeepWhatWasDrawn)
{
    // i' = (1, 0), j' = (0, 1): the first red curve, at x = 0, is the column
    // 300 from y = -1 (row 375) to its last sample y = 0.9800000000000012
    // (row 127.49999999999985, so 127); the second, at x = 1e8, maps to column 6.7e9.
    Texts t = {"1", "0", "0", "1", "0", "0", "-4.5", "4.5", "-2", "2", "0", "1e10", "-1", "1"};
    int curves = 0;
    hooks.CurveDone = [&] { return ++curves, true; };
    Start(t);
    EXPECT_EQ(failure, "Invalid floating point operation");
    EXPECT_EQ(record.RedCounts, Repeat(100, 2)) << "the interrupted curve counts";
    EXPECT_TRUE(record.GreenCounts.empty());
    EXPECT_EQ(curves, 1);
    const auto lit = LitPixels(d->Bitmap);
    EXPECT_EQ(lit.size(), 249u);
    EXPECT_TRUE(lit.count({300, 127}) && lit.count({300, 375}));
    EXPECT_EQ(PixelAt(d->Bitmap, 300, 250), kRed);
}

TEST_F(RunTest, DefaultPicture)
{
    Start(Defaults());
    const TRaster &r = d->Bitmap;
    // The peak, f(0, 0) = 1, at picture point (0, 1): pixel (300, 125).
    EXPECT_EQ(PixelAt(r, 300, 125), kGreen);
    // Only the two mesh colours on white.
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) {
            const TRgb c = PixelAt(r, x, y);
            ASSERT_TRUE(c == kWhite || c == kRed || c == kGreen) << x << "," << y;
        }
    // Every vertex of the mesh, worked out here in plain doubles, lies on or
    // next to a lit pixel.
    for (int i = 0; i <= 100; ++i)
        for (int j = 0; j <= 100; ++j) {
            const double x = -2.5 + 0.05 * i;
            const double y = -2.5 + 0.05 * j;
            const double z = std::cos(4 * x * x + 2 * y * y) * std::exp(-x * x - y * y);
            const double px = (-0.6 * x + y) * 600 / 9 + 300;
            const double py = 250 - 125 * (-0.6 * x + z);
            const int cx = static_cast<int>(std::lround(px));
            const int cy = static_cast<int>(std::lround(py));
            bool lit = false;
            for (int ox = -1; ox <= 1; ++ox)
                for (int oy = -1; oy <= 1; ++oy)
                    lit = lit || !(PixelAt(r, cx + ox, cy + oy) == kWhite);
            ASSERT_TRUE(lit) << "vertex " << i << "," << j;
        }
    // The outline: the corner (-2.5, -2.5) lands at (-1, 1.5), pixel (233, 62).
    EXPECT_FALSE(PixelAt(r, 233, 62) == kWhite);
}

// The grid run against the plain one: same pixels, same fields, same counts,
// same failure, for a spread of entries.
TEST(GridRun, EqualsThePlainRun)
{
    std::vector<Texts> cases = {
        Defaults(),
        WithDomain("2.5", "-2.5", "-2.5", "2.5"),
        WithDomain("1", "1", "-2", "2"),
        WithDomain("0", "0", "0", "0"),
        WithDomain("-1", "2.2", "-2", "2"),
        WithDomain("-1e-30", "1e-30", "3", "3.5"),
        {"1", "0", "0", "1", "0", "0", "-4.5", "4.5", "-2", "2", "0", "1e10", "-1", "1"}, // fails on curve 2
        // fails in the middle of curve 15, where the surface's values grow
        {"-0.6", "0", "1", "0", "0", "1e30", "-4.5", "4.5", "-2", "2", "-10", "10", "-10", "10"},
        // fails at the first vertex, as every other vertex would
        {"-0.6", "-0.6", "1", "0", "0", "1", "-1e-9", "1e-9", "-1e-9", "1e-9", "-2.5", "2.5", "-2.5", "2.5"},
        {"0", "0", "0", "0", "0", "0", "1", "1", "0", "1", "0", "1", "0", "1"},             // fails before drawing
        {"-0.6", "-0.6", "1", "0", "0", "1", "4.5", "-4.5", "2", "-2", "-2.5", "2.5", "-2.5", "2.5"},
        {"1e20", "3", "1", "0", "0", "1", "-4.5", "4.5", "-2", "2", "-2.5", "2.5", "-2.5", "2.5"},
    };
    // And a reproducible spread of projections, windows and domains.
    uint64_t seed = 12345;
    auto next = [&seed](int lo, int hi) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return lo + static_cast<int>((seed >> 33) % static_cast<uint64_t>(hi - lo + 1));
    };
    for (int c = 0; c < 60; ++c) {
        Texts t;
        for (int i = 0; i < kEntryCount; ++i)
            t[i] = std::to_string(next(-40, 40) / 10.0);
        cases.push_back(t);
    }
    for (const Texts &t : cases) {
        auto a = std::make_unique<TDrawing3D>();
        auto b = std::make_unique<TDrawing3D>();
        Blank(*a, 600, 500);
        Blank(*b, 600, 500);
        TBounds ba, bb;
        TRunRecord ra, rb;
        int ca = 0, cb = 0;
        const auto fa = PerformStart(t, *a, ba, {nullptr, [&] { return ++ca, true; }}, &ra).Error;
        const auto fb = PerformStart(t, *b, bb, {nullptr, [&] { return ++cb, true; }}, &rb, DrawingRunDirect).Error;
        const std::string which = t[0] + " " + t[6] + " " + t[10] + " " + t[11] + " " + t[12] + " " + t[13];
        EXPECT_EQ(fa, fb) << which;
        EXPECT_EQ(ca, cb) << which;
        EXPECT_EQ(ra.RedCounts, rb.RedCounts) << which;
        EXPECT_EQ(ra.GreenCounts, rb.GreenCounts) << which;
        EXPECT_EQ(RasterHash(a->Bitmap), RasterHash(b->Bitmap)) << which;
        EXPECT_EQ(a->CurX, b->CurX) << which;
        EXPECT_EQ(a->CurY, b->CurY) << which;
        EXPECT_EQ(a->ColorG, b->ColorG) << which;
        EXPECT_TRUE(SamePoints(a->Points, b->Points, kPointsCapacity)) << which;
    }
}

TEST(GridRun, NeverKeepsAnotherDomainsSurface)
{
    // Starts over one domain, another, the first again and a projection change:
    // each picture is the plain run's.
    const Texts sequence[] = {Defaults(), WithDomain("-2.5", "2.5", "-2.5", "2.4"), Defaults(),
                              WithDomain("-2.5", "2.5", "-2.5", "2.5000001"), Defaults()};
    auto fresh = std::make_unique<TDrawing3D>();
    auto d = std::make_unique<TDrawing3D>();
    Blank(*d, 600, 500);
    TBounds b;
    for (const Texts &t : sequence) {
        PerformStart(t, *d, b);
        Blank(*fresh, 600, 500);
        TBounds fb;
        PerformStart(t, *fresh, fb, {}, nullptr, DrawingRunDirect);
        EXPECT_EQ(RasterHash(d->Bitmap), RasterHash(fresh->Bitmap)) << t[13];
        EXPECT_TRUE(SamePoints(d->Points, fresh->Points, kPointsCapacity)) << t[13];
    }
}

TEST(ChangedBands, CoverEveryPixelTheRunWrites)
{
    // A copy of the screen that takes only the reported bands after each curve
    // stays equal to the raster: nothing written is ever left out.
    for (const Texts &t : {Defaults(), WithDomain("2.5", "-2.5", "-2.5", "2.5"),
                           Texts{"0.3", "-0.9", "1.1", "0.2", "0", "1.7", "-3", "3", "-2", "2", "-2", "2", "-3", "1"}}) {
        auto d = std::make_unique<TDrawing3D>();
        Blank(*d, 600, 500);
        d->TrackChanges = true;
        TRaster screen = d->Bitmap;
        auto show = [&] {
            d->Changed.ForEach(d->Bitmap.Height(), [&](int x, int y, int w, int h) {
                for (int r = y; r < y + h; ++r)
                    std::memcpy(screen.PixelAddress(x, r), d->Bitmap.PixelAddress(x, r), 3 * static_cast<std::size_t>(w));
            });
            d->Changed.Clear();
            return std::memcmp(screen.Bits(), d->Bitmap.Bits(), static_cast<std::size_t>(500 * d->Bitmap.BytesPerLine())) == 0;
        };
        TBounds b;
        int curves = 0, behind = 0;
        PerformStart(t, *d, b, {nullptr, [&] { return ++curves, behind += !show(), true; }});
        EXPECT_GT(curves, 100);
        EXPECT_EQ(behind, 0) << t[0];
    }
}

TEST_F(RunTest, DefaultPictureBits)
{
    // Guards every pixel of the default mesh, once the checks above hold.
    Start(Defaults());
    EXPECT_EQ(RasterHash(d->Bitmap), 0x5c538f2794b2333aull) << std::hex << RasterHash(d->Bitmap);
}

// The arguments the reference table of exp, cos and sin holds (see
// tests/number/FunctionsTable.inc).
struct TFunctionsRow {
    uint64_t argument[2], exp[2], cos[2], sin[2];
};

const TFunctionsRow kFunctionRows[] = {
#include "number/FunctionsTable.inc"
};

// The table holds every argument the default picture passes to exp and cos,
// as the surface's evaluation and its grid shortcut form them.
TEST(ExtendedMath, TheTableCoversTheDefaultPicture)
{
    std::set<std::pair<uint16_t, uint64_t>> inTable;
    for (const auto &row : kFunctionRows)
        inTable.insert({static_cast<uint16_t>(row.argument[0]), row.argument[1]});
    const TFreshStart start = FreshStart(DefaultEntryTexts());
    ASSERT_FALSE(start.Outcome.Error);
    const TRunGrid &g = start.Drawing->Grid;
    ASSERT_EQ(g.X.Count, 101);
    int missing = 0;
    auto check = [&](TExtended v) {
        const TExtendedBits bits = BitsOf(v);
        missing += !inTable.count({bits.SignExponent, bits.Significand});
    };
    for (int i = 0; i < g.X.Count; ++i) {
        const TExtended X(g.X.At[i]);
        check((-X) * X);
        check(AngleTermX(X));
        for (int j = 0; j < g.Y.Count; ++j) {
            const TExtended Y(g.Y.At[j]);
            check((-X) * X - Y * Y);
            check(AngleTermX(X) + AngleTermY(Y));
            check(-(Y * Y));
            check(AngleTermY(Y));
        }
    }
    EXPECT_EQ(missing, 0);
}

} // namespace
