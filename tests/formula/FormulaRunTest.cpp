// A typed formula drawn: the grid run against the plain one, holes that are
// neither projected nor drawn, a failure at the same sample as without holes,
// the grid's values kept only for the same surface.
#include "Formula.h"
#include "RasterTestUtil.h"
#include "Start.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char *kFailingWindow[kEntryCount] = {"-0.6", "-0.6", "1", "0", "0", "1", "-1e-9",
                                                     "1e-9", "-1e-9", "1e-9", "-2.5", "2.5", "-2.5", "2.5"};

TEntryTexts TextsOf(const char *const (&texts)[kEntryCount])
{
    TEntryTexts t;
    for (int i = 0; i < kEntryCount; ++i)
        t[i] = texts[i];
    return t;
}

struct TDrawn {
    std::optional<std::string> Error;
    const char *Stage;
    uint64_t Hash;
    TRunRecord Record;
    int Curves = 0;
    std::unique_ptr<TDrawing3D> Drawing;
};

TEntryTexts WithFormula(TEntryTexts texts, std::string_view formula)
{
    texts.Formula = formula;
    return texts;
}

TDrawn Draw(const TEntryTexts &texts, std::string_view formula, TRunFunction run = DrawingRun)
{
    TDrawn out;
    out.Drawing = std::make_unique<TDrawing3D>();
    Blank(*out.Drawing, 600, 500);
    TBounds bounds;
    const TStartOutcome outcome = PerformStart(WithFormula(texts, formula), *out.Drawing, bounds,
                                               {nullptr, [&out] { return ++out.Curves, true; }}, &out.Record, run);
    out.Error = outcome.Error;
    out.Stage = outcome.Stage;
    out.Hash = RasterHash(out.Drawing->Bitmap);
    return out;
}

} // namespace

TEST(FormulaRun, TheGridRunEqualsThePlainRun)
{
    const TEntryTexts defaults = DefaultEntryTexts();
    TEntryTexts oblique = defaults;
    oblique[0] = "0.3";
    oblique[1] = "-0.9";
    oblique[4] = "0.2";
    oblique[5] = "1.7";
    const TEntryTexts failing = TextsOf(kFailingWindow);
    TEntryTexts failingLater = defaults; // beyond 32 bits where z grows past 1e7
    failingLater[5] = "1e30";
    for (const char *text : {"x*y", "sqrt(4 - x^2 - y^2)", "x^2 - y^2", "1/(x*y)", "sqrt(x)", "sqrt(-1 - x^2)",
                             "exp(x^2 + y^2)^2", "sin(3*x)*cos(2*y)/(x + 0.03)", "abs(x) - abs(y)"}) {
        const char *formula = (text);
        for (const TEntryTexts *texts : std::vector<const TEntryTexts *>{&defaults, &oblique, &failing, &failingLater}) {
            const TDrawn grid = Draw(*texts, formula);
            const TDrawn plain = Draw(*texts, formula, DrawingRunDirect);
            const std::string which = std::string(text) + " with " + (*texts)[0] + " " + (*texts)[5] + " " + (*texts)[6];
            EXPECT_EQ(grid.Error, plain.Error) << which;
            EXPECT_EQ(grid.Curves, plain.Curves) << which;
            EXPECT_EQ(grid.Record.RedCounts, plain.Record.RedCounts) << which;
            EXPECT_EQ(grid.Record.GreenCounts, plain.Record.GreenCounts) << which;
            EXPECT_EQ(grid.Hash, plain.Hash) << which;
            EXPECT_TRUE(SamePoints(grid.Drawing->Points, plain.Drawing->Points, kPointsCapacity)) << which;
        }
    }
}

// The default text draws today's picture, and through the same shortcut.
TEST(FormulaRun, TheDefaultTextIsTheDefaultPicture)
{
    const char *formula = (" cos(4*x^2+2*y^2)*exp(-(x^2+y^2)) ");
    for (const TEntryTexts &texts : {DefaultEntryTexts(), TextsOf(kFailingWindow)}) {
        const TDrawn typed = Draw(texts, formula);
        const TDrawn plain = Draw(texts, kDefaultFormula);
        EXPECT_EQ(typed.Error, plain.Error);
        EXPECT_EQ(typed.Curves, plain.Curves);
        EXPECT_EQ(typed.Hash, plain.Hash);
    }
}

// Holes are never projected nor mapped: a surface that is all holes draws
// nothing and does not fail, even where every defined vertex would.
TEST(FormulaRun, HolesAreNeitherProjectedNorDrawn)
{
    const char *none = ("sqrt(-1 - x^2)");
    for (const TEntryTexts &texts : {DefaultEntryTexts(), TextsOf(kFailingWindow)}) {
        const TDrawn drawn = Draw(texts, none);
        EXPECT_FALSE(drawn.Error) << *drawn.Error;
        EXPECT_EQ(drawn.Curves, 202);
        EXPECT_TRUE(LitPixels(drawn.Drawing->Bitmap).empty());
    }
    // Left of x = 0 every sample is a hole: in the failing window the run
    // fails at the first sample right of it, on the first red curve there.
    const char *right = ("sqrt(x)");
    const TDrawn drawn = Draw(TextsOf(kFailingWindow), right);
    ASSERT_TRUE(drawn.Error);
    EXPECT_EQ(*drawn.Error, "Invalid floating point operation");
    EXPECT_GE(drawn.Curves, 50);
    EXPECT_LE(drawn.Curves, 51);
    EXPECT_TRUE(LitPixels(drawn.Drawing->Bitmap).empty());
    // A hemisphere over its disk: lit inside, and no segment reaches a hole.
    const char *dome = ("sqrt(1 - x^2 - y^2)");
    const char *whole = ("sqrt(abs(1 - x^2 - y^2))");
    const TDrawn half = Draw(DefaultEntryTexts(), dome);
    const TDrawn full = Draw(DefaultEntryTexts(), whole);
    EXPECT_FALSE(half.Error);
    const auto lit = LitPixels(half.Drawing->Bitmap);
    const auto all = LitPixels(full.Drawing->Bitmap);
    EXPECT_FALSE(lit.empty());
    EXPECT_LT(lit.size(), all.size() / 2);
    for (const auto &pixel : lit)
        EXPECT_TRUE(all.count(pixel)) << pixel.first << ", " << pixel.second;
}

// A z beyond the double range is a hole; a projected coordinate beyond it
// (z within range, the projection's factor huge) is the overflow failure.
TEST(FormulaRun, AProjectionBeyondTheDoubleRangeOverflows)
{
    TEntryTexts texts = DefaultEntryTexts();
    texts[5] = "1e30";
    const char *large = ("1e300*(x + 3)");
    const TDrawn drawn = Draw(texts, large);
    ASSERT_TRUE(drawn.Error);
    EXPECT_EQ(*drawn.Error, "Floating point overflow");
    EXPECT_EQ(drawn.Curves, 0);
    const char *beyond = ("1e300*(x + 3)*1e10");
    const TDrawn holes = Draw(texts, beyond);
    EXPECT_FALSE(holes.Error);
    EXPECT_TRUE(LitPixels(holes.Drawing->Bitmap).empty());
}

// A constant beyond the range stops the Start before any field is read.
TEST(FormulaRun, AConstantBeyondTheRangeStopsBeforeTheFields)
{
    const char *formula = ("x + 1e5000");
    auto d = std::make_unique<TDrawing3D>();
    Blank(*d, 600, 500);
    TBounds bounds;
    const TStartOutcome outcome = PerformStart(WithFormula(DefaultEntryTexts(), formula), *d, bounds);
    ASSERT_TRUE(outcome.Error);
    EXPECT_EQ(*outcome.Error, "Floating point overflow");
    EXPECT_EQ(std::string(outcome.Stage), "read");
    EXPECT_EQ(d->I1, 0);
    EXPECT_EQ(bounds.BoundX2, 0);
}

// A formula that cannot be read stops the Start as a constant's overflow
// does: nothing read, stored or drawn, and the box says why and where.
TEST(FormulaRun, ARefusedFormulaStopsBeforeTheFields)
{
    auto d = std::make_unique<TDrawing3D>();
    Blank(*d, 600, 500);
    d->Bitmap.PixelAddress(7, 9)[0] = 1;
    TBounds bounds;
    const TStartOutcome outcome = PerformStart(WithFormula(DefaultEntryTexts(), "x*(y"), *d, bounds);
    ASSERT_TRUE(outcome.Error);
    EXPECT_EQ(*outcome.Error, "The formula cannot be read: a \")\" is missing at character 5");
    EXPECT_FALSE(outcome.BeganDrawing());
    EXPECT_EQ(d->I1, 0);
    EXPECT_EQ(bounds.BoundX2, 0);
    EXPECT_EQ(LitPixels(d->Bitmap).size(), 1U);
}

// The grid's values are kept for a Start with the same domain and surface
// only: formulas one after another on one drawing give each its own picture.
TEST(FormulaRun, TheGridKeepsOnlyTheSameSurfacesValues)
{
    const char *a = ("x*y");
    const char *b = ("x*y + 0.5");
    const char *spaced = (" x * y ");
    auto d = std::make_unique<TDrawing3D>();
    Blank(*d, 600, 500);
    TBounds bounds;
    for (const char *formula : {a, b, kDefaultFormula.data(), spaced, a}) {
        PerformStart(WithFormula(DefaultEntryTexts(), formula), *d, bounds);
        EXPECT_EQ(RasterHash(d->Bitmap), Draw(DefaultEntryTexts(), formula, DrawingRunDirect).Hash);
    }
}
