// The window-to-pixel mapping, the projection and polylines.
#include "Drawing3D.h"
#include "RasterTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks how a TDrawing3D turns 3D points into plane coordinates through the axis images, and
// those into pixels through FactorX, ShiftX, FactorY and ShiftY. GoogleTest builds a new fixture
// for each test, so a test may overwrite these fields freely. The later tests draw into the bitmap
// and compare the set of pixels that are no longer white.
class ProjectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The raster gets its size before SetWindow runs, because the factors are pixels per
        // window unit.
        Blank(*d, 600, 500);
        // J2 and K1 are not set here; AxesGoWhereTheirImagesSay relies on both being 0 in a new
        // drawing.
        d->I1 = -0.6;
        d->I2 = -0.6;
        d->J1 = 1;
        d->K2 = 1;
        d->SetWindow(-4.5, 4.5, -2, 2);
    }
    std::unique_ptr<TDrawing3D> d = std::make_unique<TDrawing3D>();
};

TEST_F(ProjectionTest, DefaultWindowMapping)
{
    EXPECT_EQ(d->FactorX, 600.0 / 9);
    EXPECT_EQ(d->ShiftX, 300);
    // 500 rows over a height of 4 give 125. Rows count downwards, so y = 2 lands at 250 - 2 * 125
    // = 0.
    EXPECT_EQ(d->FactorY, 125);
    EXPECT_EQ(d->ShiftY, 250);
    EXPECT_EQ(d->PixelX(0), 300);
    EXPECT_EQ(d->PixelY(0), 250);
    EXPECT_EQ(d->PixelX(-4.5), 0);
    EXPECT_EQ(d->PixelY(2), 0);
    EXPECT_EQ(d->PixelX(4.5), 600) << "the right edge is one past the last column";
    EXPECT_EQ(d->PixelY(-2), 500) << "the bottom edge is one past the last row";
}

TEST_F(ProjectionTest, PixelsRoundHalfToEven)
{
    // Factor 1 and shift 0 make PixelX round its bare argument, while PixelY also flips the sign,
    // hence the negated value below.
    d->FactorX = 1;
    d->ShiftX = 0;
    d->FactorY = 1;
    d->ShiftY = 0;
    const struct {
        double v;
        int32_t x;
    } rows[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {2.4999999999999996, 2}, {2147483647.0, 2147483647},
                {2147483647.25, 2147483647}, {-2147483648.5, -2147483648}};
    for (const auto &r : rows) {
        EXPECT_EQ(d->PixelX(r.v), r.x) << r.v;
        EXPECT_EQ(d->PixelY(-r.v), r.x) << r.v;
    }
}

TEST_F(ProjectionTest, PixelBeyond32BitsIsInvalidOperation)
{
    d->FactorX = 1;
    d->ShiftX = 0;
    // 2147483647.5 is a tie whose even neighbour, 2147483648, no longer fits; -2147483648.5 above
    // ties to the lowest value that does.
    for (const double v : {2147483647.5, -2147483649.0, 1e300, -1e300})
        EXPECT_EQ(FailureOf([&] { d->PixelX(v); }), "Invalid floating point operation") << v;
}

TEST_F(ProjectionTest, EqualWindowEdgesDivideByZero)
{
    for (const auto &w : {std::array{1.0, 1.0, -2.0, 2.0}, std::array{-4.5, 4.5, 3.0, 3.0}})
        EXPECT_EQ(FailureOf([&] { d->SetWindow(w[0], w[1], w[2], w[3]); }), "Floating point division by zero");
}

TEST_F(ProjectionTest, ReversedWindowMirrors)
{
    d->SetWindow(4.5, -4.5, 2, -2);
    EXPECT_EQ(d->PixelX(4.5), 0);
    EXPECT_EQ(d->PixelX(-4.5), 600);
    EXPECT_EQ(d->PixelY(-2), 0);
    EXPECT_EQ(d->PixelY(2), 500);
}

TEST_F(ProjectionTest, AxesGoWhereTheirImagesSay)
{
    const TPoint2D i = d->Project({1, 0, 0});
    const TPoint2D j = d->Project({0, 1, 0});
    const TPoint2D k = d->Project({0, 0, 1});
    EXPECT_EQ(i.x, -0.6);
    EXPECT_EQ(i.y, -0.6);
    EXPECT_EQ(j.x, 1);
    EXPECT_EQ(j.y, 0);
    EXPECT_EQ(k.x, 0);
    EXPECT_EQ(k.y, 1);
}

TEST_F(ProjectionTest, ProjectionSumsInExtendedPrecision)
{
    // 1 + 2^-60 - 1 is 2^-60 when the sum is kept in extended precision; in
    // doubles the small term would be lost.
    d->I1 = 1;
    // Near 1, doubles are 2^-52 apart and extended values 2^-63, so 2^-60 tells the two apart.
    d->J1 = 0x1p-60;
    d->K1 = -1;
    EXPECT_EQ(d->Project({1, 1, 1}).x, 0x1p-60);
}

TEST_F(ProjectionTest, Polylines)
{
    const TPoint3D one[] = {{0, 0, 0}};
    d->DrawPolyline(one, 1, 200, 0, 0);
    EXPECT_TRUE(LitPixels(d->Bitmap).empty()) << "one point draws nothing";

    const TPoint3D same[] = {{0, 0, 0}, {0, 0, 0}};
    d->DrawPolyline(same, 2, 200, 0, 0);
    EXPECT_EQ(LitPixels(d->Bitmap), (std::set<std::pair<int, int>>{{300, 250}}));

    // The origin, then a point on the right edge: that segment disappears whole,
    // and so does the next one, which starts there.
    Blank(*d, 600, 500);
    const TPoint3D leaving[] = {{0, -1, 0}, {0, 0, 0}, {0, 4.5, 0}, {0, 0, 0.5}};
    d->DrawPolyline(leaving, 4, 0, 180, 0);
    const auto lit = LitPixels(d->Bitmap);
    // y = -1 maps to 300 - 66.67, rounded to 233; with both ends lit that makes 300 - 233 + 1 =
    // 68.
    EXPECT_EQ(lit.size(), 68u) << "only (233,250)-(300,250)";
    EXPECT_TRUE(lit.count({233, 250}) && lit.count({300, 250}));
    EXPECT_EQ(PixelAt(d->Bitmap, 250, 250), kGreen);
}

TEST_F(ProjectionTest, SegmentMatchesPolylineOfTwo)
{
    const TPoint3D P{-1.3, 0.7, 0.4};
    const TPoint3D Q{2.1, -0.2, -0.5};
    d->DrawSegment(P, Q, 200, 0, 0);
    // Kept as a copy, since the same bitmap is blanked and drawn on again.
    const auto bySegment = LitPixels(d->Bitmap);
    Blank(*d, 600, 500);
    const TPoint3D pts[] = {P, Q};
    d->DrawPolyline(pts, 2, 200, 0, 0);
    EXPECT_EQ(LitPixels(d->Bitmap), bySegment);
    // Without this, two empty drawings would also count as a match.
    EXPECT_GT(bySegment.size(), 100u);
}

} // namespace
