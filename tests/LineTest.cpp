// ClearImage and DrawLine: which pixels a segment lights.
#include "Drawing3D.h"
#include "LineWalk.h"
#include "RasterTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Pixels = std::set<std::pair<int, int>>;

class LineTest : public ::testing::Test {
protected:
    void SetUp() override { Blank(*d, 20, 10); }
    Pixels Draw(TScreenPoint a, TScreenPoint b)
    {
        Blank(*d, 20, 10);
        d->DrawLine(a, b, 200, 0, 0);
        return LitPixels(d->Bitmap);
    }
    std::unique_ptr<TDrawing3D> d = std::make_unique<TDrawing3D>();
};

TEST_F(LineTest, ColourIsStoredBlueGreenRed)
{
    d->DrawLine({3, 4}, {3, 4}, 200, 10, 20);
    const uint8_t *p = d->Bitmap.ScanLine(4) + 9;
    EXPECT_EQ(p[0], 20);
    EXPECT_EQ(p[1], 10);
    EXPECT_EQ(p[2], 200);
}

TEST_F(LineTest, ClearFillsEveryPixel)
{
    d->ClearImage(1, 2, 3);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(PixelAt(d->Bitmap, x, y), (TRgb{1, 2, 3})) << x << "," << y;
}

struct TLineCase {
    TScreenPoint a, b;
    Pixels lit;
};

// One row per case of the line table, in its order of tests.
const std::vector<TLineCase> kLineCases = {
    {{2, 2}, {2, 2}, {{2, 2}}},                                           // a single pixel
    {{4, 1}, {4, 4}, {{4, 1}, {4, 2}, {4, 3}, {4, 4}}},                   // vertical, down
    {{4, 4}, {4, 1}, {{4, 1}, {4, 2}, {4, 3}, {4, 4}}},                   // vertical, up
    {{1, 3}, {5, 3}, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},           // horizontal
    {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},                   // diagonal down
    {{0, 3}, {3, 0}, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},                   // diagonal up
    {{0, 0}, {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},   // steep down
    {{0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},   // shallow down
    {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},           // zero error stays
    {{0, 5}, {2, 0}, {{0, 5}, {0, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}},   // steep up
    {{0, 2}, {5, 0}, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}, {5, 0}}},   // shallow up
};

TEST_F(LineTest, LightsTheListedPixelsFromEitherEnd)
{
    for (const auto &c : kLineCases) {
        EXPECT_EQ(Draw(c.a, c.b), c.lit) << "(" << c.a.x << "," << c.a.y << ")-(" << c.b.x << "," << c.b.y << ")";
        EXPECT_EQ(Draw(c.b, c.a), c.lit) << "reversed (" << c.a.x << "," << c.a.y << ")-(" << c.b.x << "," << c.b.y << ")";
    }
}

// A cursor that remembers where it lit and what the walk decided on.
struct TTraceCursor {
    int x = 0, y = 0;
    std::vector<std::pair<int, int>> lit;
    std::vector<int> errors;
    void Start(int sx, int sy) { x = sx, y = sy; }
    void Right() { ++x; }
    void Vertical(int sy) { y += sy; }
    void RightIf(bool move) { x += move; }
    void VerticalIf(bool move, int sy) { y += move ? sy : 0; }
    void Decide(int e) { errors.push_back(e); }
    void Plot() { lit.emplace_back(x, y); }
};

TEST(LineWalk, ErrorBeforeEachDecision)
{
    struct {
        TScreenPoint a, b;
        std::vector<int> errors;
    } const cases[] = {
        {{0, 0}, {5, 2}, {-1, 3, -3, 1, -5}},
        {{0, 0}, {4, 2}, {0, 4, 0, 4}},
        {{0, 0}, {2, 5}, {-1, 3, -3, 1, -5}},
        {{0, 2}, {5, 0}, {-1, 3, -3, 1, -5}},
    };
    for (const auto &c : cases) {
        TTraceCursor t;
        WalkLine(c.a, c.b, t);
        EXPECT_EQ(t.errors, c.errors);
        EXPECT_EQ(t.lit.front(), std::make_pair(c.a.x, c.a.y)) << "starts at the left end";
        EXPECT_EQ(t.lit.back(), std::make_pair(c.b.x, c.b.y)) << "ends exactly on the right end";
    }
}

TEST_F(LineTest, WalksEverySlopeFromEitherEndAlike)
{
    // Every segment from (6, 4) to each pixel of a 13 x 10 box around it.
    for (int bx = 0; bx <= 12; ++bx)
        for (int by = 0; by <= 9; ++by) {
            const Pixels forward = Draw({6, 4}, {bx, by});
            const Pixels backward = Draw({bx, by}, {6, 4});
            ASSERT_EQ(forward, backward) << bx << "," << by;
            const int dx = bx > 6 ? bx - 6 : 6 - bx;
            const int dy = by > 4 ? by - 4 : 4 - by;
            ASSERT_EQ(forward.size(), static_cast<std::size_t>((dx > dy ? dx : dy) + 1)) << bx << "," << by;
        }
}

TEST_F(LineTest, SegmentWithAnEndOutsideIsDroppedWhole)
{
    const TScreenPoint inside{5, 5};
    for (const TScreenPoint outside : {TScreenPoint{20, 5}, TScreenPoint{5, 10}, TScreenPoint{-1, 5},
                                       TScreenPoint{5, -1}, TScreenPoint{20, 10}}) {
        EXPECT_TRUE(Draw(inside, outside).empty()) << outside.x << "," << outside.y;
        EXPECT_TRUE(Draw(outside, inside).empty()) << outside.x << "," << outside.y;
    }
    EXPECT_EQ(Draw({19, 9}, {19, 9}), (Pixels{{19, 9}})) << "the last column and row are inside";
}

} // namespace
