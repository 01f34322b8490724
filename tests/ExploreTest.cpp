// Zooming and panning by hand, and the steps of the views seen: windows worked
// out by hand, the windows the fields cannot hold, the history's walk.
#include "Entry.h"
#include "Explore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TScaleTexts S(const char *x1, const char *x2, const char *y1, const char *y2)
{
    return {x1, x2, y1, y2};
}

const TScaleWindow kDefaults{-4.5, 4.5, -2, 2};

struct TReframeCase {
    const char *what;
    TScaleWindow window;
    double factor;
    TRasterPoint from, to;
    TScaleTexts want; // by hand
};

const TReframeCase kReframeCases[] = {
    {"half about the centre", kDefaults, 0.5, {300, 250}, {300, 250}, S("-2.25", "2.25", "-1", "1")},
    {"half about the top-left corner", kDefaults, 0.5, {0, 0}, {0, 0}, S("-4.5", "0", "0", "2")},
    // The point (-2.25, 1) is under (150, 125) before and after.
    {"half about a quarter in", kDefaults, 0.5, {150, 125}, {150, 125}, S("-3.375", "1.125", "-0.5", "1.5")},
    {"twice about the centre", kDefaults, 2, {300, 250}, {300, 250}, S("-9", "9", "-4", "4")},
    // Mirrored: x grows to the left, and stays so.
    {"half, mirrored", {4.5, -4.5, -2, 2}, 0.5, {150, 125}, {150, 125}, S("3.375", "-1.125", "-0.5", "1.5")},
    // The pointer 60 pixels right and 50 up: the picture follows it, the
    // window goes 0.9 left and 0.4 down.
    {"pan", kDefaults, 1, {300, 250}, {360, 200}, S("-5.4", "3.6", "-2.4", "1.6")},
    {"pan, upside down", {-4.5, 4.5, 2, -2}, 1, {300, 250}, {300, 300}, S("-4.5", "4.5", "1.6", "-2.4")},
    // Zoom and pan at once (two fingers): the point under (150, 125) ends
    // under the centre, in a window half as large.
    {"pinch", kDefaults, 0.5, {150, 125}, {300, 250}, S("-4.5", "0", "0", "2")},
};

TEST(Reframed, TableOfWindows)
{
    for (const auto &c : kReframeCases) {
        const auto got = Reframed(c.window, TExtended(c.factor), c.from, c.to);
        ASSERT_TRUE(got.has_value()) << c.what;
        EXPECT_EQ(*got, c.want) << c.what;
    }
}

// A window stops where the fields cannot hold it: beyond their format, or
// with both edges of a side storing the same value.
TEST(Reframed, OnlyWindowsTheFieldsHold)
{
    EXPECT_FALSE(Reframed({-1e38, 1e38, -1, 1}, TExtended(2.0), {300, 250}, {300, 250}));
    EXPECT_TRUE(Reframed({-5e37, 5e37, -1, 1}, TExtended(2.0), {300, 250}, {300, 250}));
    // The fields keep 40 bits: near 1, sides of 2^-40 are gone.
    EXPECT_FALSE(Reframed({1, 1 + 1e-9, -1, 1}, TExtended(1.0 / 4096), {300, 250}, {300, 250}));
    EXPECT_TRUE(Reframed({1, 1 + 1e-9, -1, 1}, TExtended(1.0 / 2), {300, 250}, {300, 250}));
    // Panned far off, an edge overflows.
    EXPECT_FALSE(Reframed({1e38, 1.6e38, -1, 1}, TExtended(1.0), {300, 250}, {-1e3, 250}));
}

TEntryTexts Defaults()
{
    return DefaultEntryTexts();
}

TEntryTexts WithScale(TEntryTexts texts, const TScaleTexts &scale)
{
    std::copy(scale.begin(), scale.end(), texts.begin() + 6);
    return texts;
}

TScaleTexts ScaleOf(const TEntryTexts &texts)
{
    return {texts[6], texts[7], texts[8], texts[9]};
}

// An edge worked out from the fields' 40-bit values takes the shortest text
// within a millionth of a pixel: panning "-4.05" by 0.9 gives "-4.95", not
// the "-4.950000000004" its own 40-bit value reads as.
TEST(NearbyEntryText, TheShortestWithinTheSlack)
{
    const auto snapped = NearbyEntryText(-4.9500000000001, 1e-9);
    ASSERT_TRUE(snapped);
    EXPECT_EQ(snapped->Text, "-4.95");
    EXPECT_EQ(snapped->Stored, ReadEntry("-4.95"));
    // No slack: the value's own stored text.
    EXPECT_EQ(NearbyEntryText(-4.9500000000001, 0)->Text, ShortestEntryText(RoundReal48(TExtended(-4.9500000000001))));
    EXPECT_EQ(NearbyEntryText(0, 1)->Text, "0");
    EXPECT_FALSE(NearbyEntryText(2e38, 1e30));
    // Panned a tenth from [-4.05, 4.95]: both edges short.
    THandView view;
    EXPECT_EQ(view.KeyPan(WithScale(Defaults(), S("-4.05", "4.95", "-2", "2")), 1, 0), S("-4.95", "4.05", "-2", "2"));
}

TEST(ZoomFactor, QuartersOfAHalving)
{
    EXPECT_EQ(ZoomFactor(4), TExtended(0.5));
    EXPECT_EQ(ZoomFactor(-4), TExtended(2.0));
    EXPECT_EQ(ZoomFactor(0), TExtended(1.0));
    EXPECT_EQ(ZoomFactor(8), TExtended(0.25));
    // 2^-1/4 = 0.8408964152537145430..., 2^-1/2 = 0.7071067811865475244...
    EXPECT_NEAR(static_cast<double>(ZoomFactor(1)), 0.8408964152537145430, 1e-16);
    EXPECT_NEAR(static_cast<double>(ZoomFactor(2)), 0.7071067811865475244, 1e-16);
    EXPECT_NEAR(static_cast<double>(ZoomFactor(-0.5)), 1.0905077326652576592, 1e-16);
    EXPECT_GT(ZoomFactor(1e9), TExtended(0.0)); // a device's absurd delta stays a number
}

// A burst notch by notch at one place, each given the texts the one before
// gave: four notches in give the halved window's own texts, and four out
// give the start's back (the notches count from where they began). Moved,
// or with the fields changed, a notch zooms the window the fields hold.
TEST(HandView, NotchByNotchInAndOutAgain)
{
    THandView view;
    TEntryTexts texts = Defaults();
    const auto notch = [&](double notches, TRasterPoint at) {
        const auto next = view.Notch(texts, notches, at, 0);
        ASSERT_TRUE(next);
        texts = WithScale(texts, *next);
    };
    const TRasterPoint at{400, 200};
    for (int i = 0; i < 4; ++i)
        notch(1, at);
    // About (400, 200), the point (1.5, 0.4): x from 1.5 - 2/3 * 4.5, y from 0.4 + 0.4 * 2.
    EXPECT_EQ(ScaleOf(texts), S("-1.5", "3", "-0.8", "1.2"));
    for (int i = 0; i < 4; ++i)
        notch(-1, at);
    EXPECT_EQ(ScaleOf(texts), S("-4.5", "4.5", "-2", "2"));
    // Typed over between notches: from the new window.
    texts = WithScale(texts, S("-9", "9", "-4", "4"));
    notch(4, kRasterCentre);
    EXPECT_EQ(ScaleOf(texts), S("-4.5", "4.5", "-2", "2"));
    // The pointer moved: from the window the fields hold, about the new place.
    notch(4, {0, 0});
    EXPECT_EQ(ScaleOf(texts), S("-4.5", "0", "0", "2"));
}

TEST(HandView, PanFromWhereItBeganAndEscape)
{
    THandView view;
    TEntryTexts typed = Defaults();
    typed[6] = "-4.50"; // as typed, put back by Escape
    ASSERT_TRUE(view.BeginPan(typed));
    EXPECT_EQ(view.PanTo(60, -50), S("-5.4", "3.6", "-2.4", "1.6"));
    EXPECT_EQ(view.PanTo(0, 0), S("-4.5", "4.5", "-2", "2"));
    EXPECT_EQ(view.Cancel(), S("-4.50", "4.5", "-2", "2"));
    EXPECT_FALSE(view.End());
    EXPECT_FALSE(view.PanTo(1, 1));
    TEntryTexts overflowing = Defaults();
    overflowing[7] = "1e39";
    EXPECT_FALSE(view.BeginPan(overflowing));
    EXPECT_FALSE(view.PanTo(1, 1));
}

TEST(HandView, WheelBurstZoomsFromTheFieldsAndEnds)
{
    THandView view;
    auto texts = Defaults();
    const auto first = view.Notch(texts, 4, kRasterCentre, 1000);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, S("-2.25", "2.25", "-1", "1"));
    texts = WithScale(texts, *first);
    EXPECT_FALSE(view.BurstOver(1000 + kWheelBurstEndMilliseconds - 1));
    // Each notch from the window the fields hold: another four halve it again.
    const auto second = view.Notch(texts, 4, {0, 0}, 1200);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, S("-2.25", "0", "0", "1"));
    EXPECT_FALSE(view.BurstOver(1499));
    EXPECT_TRUE(view.BurstOver(1500));
    // Escape puts back the window the burst began with.
    EXPECT_EQ(view.Cancel(), S("-4.5", "4.5", "-2", "2"));
    EXPECT_FALSE(view.BurstOver(5000));
    // Zoomed in as far as the fields hold, the wheel goes no further.
    texts = WithScale(Defaults(), S("1", "1.000000001", "-1", "1"));
    EXPECT_FALSE(view.Notch(texts, 48, kRasterCentre, 0));
}

TEST(HandView, PinchAndKeys)
{
    THandView view;
    ASSERT_TRUE(view.BeginPinch(Defaults(), {150, 125}, 100));
    EXPECT_EQ(view.PinchTo({150, 125}, 200), S("-3.375", "1.125", "-0.5", "1.5"));
    EXPECT_EQ(view.PinchTo({300, 250}, 200), S("-4.5", "0", "0", "2"));
    EXPECT_FALSE(view.PinchTo({300, 250}, 0));
    EXPECT_TRUE(view.End());

    // Shift and an arrow: a tenth of the window, as a drag of 60 or 50 pixels.
    EXPECT_EQ(view.KeyPan(Defaults(), 1, 0), S("-5.4", "3.6", "-2", "2"));
    EXPECT_EQ(view.KeyPan(Defaults(), 0, -1), S("-4.5", "4.5", "-2.4", "1.6"));
    EXPECT_EQ(view.KeyZoom(Defaults(), -4), S("-9", "9", "-4", "4"));
    EXPECT_TRUE(view.End());
    EXPECT_FALSE(view.End());
}

TEntryTexts Step(const char *x1)
{
    TEntryTexts texts = DefaultEntryTexts();
    texts[6] = x1;
    return texts;
}

TEST(ViewSteps, BackForwardAndANewStepAfterBack)
{
    TViewSteps steps;
    EXPECT_FALSE(steps.Back());
    EXPECT_FALSE(steps.Home(Step("-1")));
    const TEntryTexts a = Step("-1"), b = Step("-2"), c = Step("-3");
    steps.Started(a);
    steps.Ended(b);
    steps.Ended(b); // the same again is no step
    EXPECT_EQ(steps.Back(), a);
    EXPECT_FALSE(steps.Back());
    EXPECT_EQ(steps.Forward(), b);
    EXPECT_FALSE(steps.Forward());
    EXPECT_EQ(steps.Back(), a);
    steps.Ended(c); // drops b
    EXPECT_FALSE(steps.Forward());
    EXPECT_EQ(steps.Back(), a);
    EXPECT_EQ(steps.Forward(), c);
    // Home: the fourteen fields of the last Start, the formula as it is now.
    TEntryTexts now = c;
    now.Formula = "x*y";
    TEntryTexts home = a;
    home.Formula = "x*y";
    EXPECT_EQ(steps.Home(now), home);
    EXPECT_EQ(steps.Back(), c);
    EXPECT_EQ(steps.Forward(), home);
}

TEST(ViewSteps, KeepsTheNewestSteps)
{
    TViewSteps steps;
    for (std::size_t i = 0; i <= TViewSteps::kMostSteps; ++i)
        steps.Ended(Step(std::to_string(i).c_str()));
    std::size_t back = 0;
    std::optional<TEntryTexts> oldest;
    while (const auto step = steps.Back()) {
        oldest = step;
        ++back;
    }
    EXPECT_EQ(back, TViewSteps::kMostSteps - 1);
    EXPECT_EQ(oldest, Step("1")); // step 0 went first
}

} // namespace
