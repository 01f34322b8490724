// Turning the surface by hand: the rotation composed with the typed map, and
// the texts the fields then hold.
#include "Entry.h"
#include "Turn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TProjection P(double i1, double i2, double j1, double j2, double k1, double k2)
{
    return {i1, i2, j1, j2, k1, k2};
}

void ExpectNear(const TProjection &got, const TProjection &want, const char *what)
{
    const double g[] = {got.I1, got.I2, got.J1, got.J2, got.K1, got.K2};
    const double w[] = {want.I1, want.I2, want.J1, want.J2, want.K1, want.K2};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(g[i], w[i], 1e-15) << what << ", value " << i;
}

const TProjection kOblique = P(-0.6, -0.6, 1, 0, 0, 1);     // the defaults
const TProjection kOrthographic = P(1, 0, 0, 0, 0, 1);      // seen from the front of y
const TProjection kDegenerate = P(0.5, 0.5, 0.5, 0.5, 0, 1); // i' = j'

struct TTurnCase {
    const char *what;
    TProjection from;
    int across, down; // drag in raster pixels
    TProjection to;   // worked out by hand
};

const double h = std::sqrt(0.5);
const TTurnCase kTurnCases[] = {
    {"oblique, no drag", kOblique, 0, 0, kOblique},
    // A quarter turn about z: i' becomes j', j' becomes -i'.
    {"oblique, quarter turn across", kOblique, 300, 0, P(1, 0, 0.6, 0.6, 0, 1)},
    {"orthographic, half turn across", kOrthographic, 600, 0, P(-1, 0, 0, 0, 0, 1)},
    {"orthographic, eighth turn across", kOrthographic, 150, 0, P(h, 0, -h, 0, 0, 1)},
    // A quarter turn about x: j' becomes k', k' becomes -j'.
    {"orthographic, quarter tip down", kOrthographic, 0, 300, P(1, 0, 0, 1, 0, 0)},
    {"oblique, quarter tip down", kOblique, 0, 300, P(-0.6, -0.6, 0, 1, -1, 0)},
    // A degenerate map stays one: a quarter turn gives i' = j' and j' = -i'.
    {"degenerate, quarter turn across", kDegenerate, 300, 0, P(0.5, 0.5, -0.5, -0.5, 0, 1)},
    {"turn back", kOblique, -300, 0, P(-1, 0, -0.6, -0.6, 0, 1)},
};

TEST(Turned, TableOfProjections)
{
    for (const auto &c : kTurnCases)
        ExpectNear(Turned(c.from, DragAngle(c.across), DragAngle(c.down)), c.to, c.what);
}

// A turn about z keeps every surface point's height on screen where z shows,
// and a drag there and back returns to the start, up to rounding.
TEST(Turned, ThereAndBackAgain)
{
    for (const TProjection &p : {kOblique, kOrthographic, kDegenerate}) {
        const TProjection there = Turned(p, DragAngle(123), DragAngle(0));
        ExpectNear(Turned(there, DragAngle(-123), DragAngle(0)), p, "across and back");
        EXPECT_EQ(there.K1, p.K1);
        EXPECT_EQ(there.K2, p.K2);
    }
}

TEST(Turned, StepsAreFiveDegrees)
{
    const TProjection p = Turned(kOrthographic, StepAngle(1), StepAngle(0));
    EXPECT_NEAR(p.I1, std::cos(M_PI / 36), 1e-16);
    EXPECT_NEAR(p.J1, -std::sin(M_PI / 36), 1e-16);
    ExpectNear(Turned(kOrthographic, StepAngle(18), StepAngle(0)), Turned(kOrthographic, DragAngle(300), DragAngle(0)),
               "18 steps are a quarter turn");
}

// The texts read back as what the fields will store, and are no longer than needed.
TEST(ProjectionTexts, ReadBackAsTheStoredValues)
{
    const TProjection p = Turned(kOblique, DragAngle(37), DragAngle(-12));
    const auto texts = ProjectionTexts(p);
    const double values[] = {p.I1, p.I2, p.J1, p.J2, p.K1, p.K2};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ReadEntry(texts[i]), RoundReal48(TExtended(values[i]))) << texts[i];
        // 40 significant bits never need more than 13 significant digits.
        const std::string digits = texts[i].substr(0, texts[i].find('e'));
        const auto first = digits.find_first_of("123456789");
        const auto count = std::count_if(digits.begin() + static_cast<std::ptrdiff_t>(first), digits.end(),
                                         [](char c) { return c >= '0' && c <= '9'; });
        EXPECT_LE(count, 13) << texts[i];
    }
    EXPECT_EQ(ProjectionTexts(kOblique), (std::array<std::string, 6>{"-0.6", "-0.6", "1", "0", "0", "1"}));
    // A turned value too large to store keeps its digits; reading it overflows, as typed.
    const auto huge = ProjectionTexts(Turned(P(1.7e38, 0, 1.7e38, 0, 0, 1), DragAngle(150), DragAngle(0)));
    EXPECT_THROW(ReadEntry(huge[0]), EMathError);
}

TEST(ProjectionOf, ReadsTheFirstSixFields)
{
    TEntryTexts texts = DefaultEntryTexts();
    const auto p = ProjectionOf(texts);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->I1, ReadEntry("-0.6"));
    EXPECT_EQ(p->K2, 1);
    texts[3] = "1e39";
    EXPECT_FALSE(ProjectionOf(texts));
}

// A turn by hand: each drag position from where it began, Escape back there,
// and the turn ended once however it ends.
TEST(HandTurn, DragsFromWhereTheyBeganAndEndOnce)
{
    // 60 pixels across, 20 up from the defaults (tools/reference/turn_texts.py).
    const TProjectionTexts turned = {"-0.2616169154026", "-0.570633909778",  "1.130241029356",
                                     "0.0798660369005",  "0.1187931190564", "1.013902538296"};
    const TProjectionTexts defaults = {"-0.6", "-0.6", "1", "0", "0", "1"};
    const TProjection stored = *ProjectionOf(DefaultEntryTexts());
    THandTurn turn;
    EXPECT_FALSE(turn.Turning());
    EXPECT_FALSE(turn.DragTo(60, -20));
    ASSERT_TRUE(turn.BeginDrag(DefaultEntryTexts()));
    EXPECT_TRUE(turn.Turning());
    EXPECT_EQ(turn.DragTo(10, 10), ProjectionTexts(Turned(stored, DragAngle(10), DragAngle(10))));
    EXPECT_EQ(turn.DragTo(60, -20), turned); // from the start, not from the last position
    EXPECT_EQ(turn.Cancel(), defaults);
    EXPECT_FALSE(turn.Turning());
    EXPECT_FALSE(turn.End()); // Escape ended it already
    EXPECT_FALSE(turn.Cancel());

    ASSERT_TRUE(turn.BeginDrag(DefaultEntryTexts()));
    EXPECT_TRUE(turn.End());
    EXPECT_FALSE(turn.End());
    EXPECT_FALSE(turn.DragTo(60, -20));

    // A projection that cannot be stored turns nothing, and there is nothing to end.
    TEntryTexts overflowing = DefaultEntryTexts();
    overflowing[2] = "1e39";
    EXPECT_FALSE(turn.BeginDrag(overflowing));
    EXPECT_FALSE(turn.DragTo(60, -20));
    EXPECT_FALSE(turn.Cancel());
    EXPECT_FALSE(turn.Step(overflowing, 1, 0));
    EXPECT_FALSE(turn.End());

    // The keys turn from the texts as they are, until the turn ends.
    EXPECT_EQ(turn.Step(DefaultEntryTexts(), 1, 0), ProjectionTexts(Turned(stored, StepAngle(1), StepAngle(0))));
    EXPECT_TRUE(turn.Turning());
    EXPECT_FALSE(turn.Cancel()); // Escape ends a drag, not the keys
    EXPECT_TRUE(turn.End());
    EXPECT_FALSE(turn.Turning());
}

} // namespace
