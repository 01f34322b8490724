#pragma once
// The pixels of a straight segment between two pixel positions.

#include "Raster.h"

#include <cstdint>
#include <utility>

// Walks the segment P1-P2 with a cursor, both ends included, starting from the
// left end (the ends are ordered by x, so P1-P2 and P2-P1 light the same
// pixels). Vertical, horizontal and 45-degree segments are plotted directly;
// every other slope takes an error walk along its major axis. The minor axis
// moves only when the error is above zero, strictly: an error of zero stays put.
//
//   (0,0)-(5,2): (0,0) (1,0) (2,1) (3,1) (4,2) (5,2); errors -1, 3, -3, 1, -5
//   (0,0)-(4,2): (0,0) (1,0) (2,1) (3,1) (4,2);       errors 0, 4, 0, 4
//
// The cursor is told where to start (Start), to move (Right, Vertical with +1
// for down or -1 for up; RightIf and VerticalIf move only when told true, which
// lets the raster's cursor decide without a branch) and to light its pixel
// (Plot); Decide(e) sees the error just before each of the walk's decisions.
// Both ends must lie inside the raster (DrawLine tests that first), which also
// keeps the differences far from integer overflow.
template <class Cursor>
inline void WalkLine(TScreenPoint P1, TScreenPoint P2, Cursor &c)
{
    if (P2.x < P1.x)
        std::swap(P1, P2);
    const int dx = P2.x - P1.x;
    const int dy = P2.y - P1.y;
    c.Start(P1.x, P1.y);
    c.Plot();
    if (dx == 0) {
        const int sy = dy > 0 ? 1 : -1;
        for (int k = dy * sy; k > 0; --k) {
            c.Vertical(sy);
            c.Plot();
        }
    } else if (dy == 0) {
        for (int k = dx; k > 0; --k) {
            c.Right();
            c.Plot();
        }
    } else if (dy == dx || dy == -dx) {
        const int sy = dy > 0 ? 1 : -1;
        for (int k = dx; k > 0; --k) {
            c.Right();
            c.Vertical(sy);
            c.Plot();
        }
    } else {
        const int sy = dy > 0 ? 1 : -1;
        const int ady = dy * sy;
        if (ady > dx) { // steep: y is the major axis
            const int a = ady, b = dx;
            int e = 2 * b - a;
            for (int k = a; k > 0; --k) {
                c.Decide(e);
                const bool minor = e > 0;
                c.Vertical(sy);
                c.RightIf(minor);
                e += minor ? 2 * (b - a) : 2 * b;
                c.Plot();
            }
        } else { // shallow: x is the major axis
            const int a = dx, b = ady;
            int e = 2 * b - a;
            for (int k = a; k > 0; --k) {
                c.Decide(e);
                const bool minor = e > 0;
                c.Right();
                c.VerticalIf(minor, sy);
                e += minor ? 2 * (b - a) : 2 * b;
                c.Plot();
            }
        }
    }
}

// The cursor that writes into a raster: it keeps a pointer to its pixel and
// moves it by 3 bytes across, and by whole rows up and down.
class TRasterCursor {
public:
    TRasterCursor(TRaster &raster, uint8_t R, uint8_t G, uint8_t B)
        : FRaster(raster), FRow(raster.BytesPerLine()), FR(R), FG(G), FB(B)
    {
    }
    void Start(int x, int y) { FPixel = FRaster.PixelAddress(x, y); }
    void Right() { FPixel += 3; }
    void Vertical(int sy) { FPixel += sy * FRow; }
    void RightIf(bool move) { FPixel += move ? 3 : 0; }
    void VerticalIf(bool move, int sy) { FPixel += move ? sy * FRow : 0; }
    void Decide(int) {}
    void Plot()
    {
        FPixel[0] = FB;
        FPixel[1] = FG;
        FPixel[2] = FR;
    }

private:
    TRaster &FRaster;
    std::ptrdiff_t FRow;
    uint8_t *FPixel = nullptr;
    uint8_t FR, FG, FB;
};
