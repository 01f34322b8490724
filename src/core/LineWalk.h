#pragma once
// The pixels of a straight segment between two pixel positions.

#include "Raster.h"

#include <utility>

struct TNoTrace {
    void operator()(int) const {}
};

// Calls plot(x, y) for each pixel of the segment P1-P2, both ends included,
// starting from the left end (the ends are ordered by x, so P1-P2 and P2-P1
// light the same pixels). Vertical, horizontal and 45-degree segments are
// plotted directly; every other slope takes an error walk along its major
// axis, and trace(e) sees the error just before each of the walk's decisions.
// The minor axis moves only when e > 0, strictly: an error of zero stays put.
//
//   (0,0)-(5,2): (0,0) (1,0) (2,1) (3,1) (4,2) (5,2); errors -1, 3, -3, 1, -5
//   (0,0)-(4,2): (0,0) (1,0) (2,1) (3,1) (4,2);       errors 0, 4, 0, 4
//
// Both ends must lie inside the raster (DrawLine tests that first), which also
// keeps the differences below far from integer overflow.
template <class Plot, class Trace = TNoTrace>
inline void WalkLine(TScreenPoint P1, TScreenPoint P2, Plot &&plot, Trace &&trace = Trace{})
{
    if (P2.x < P1.x)
        std::swap(P1, P2);
    const int x1 = P1.x;
    const int y1 = P1.y;
    const int dx = P2.x - x1;
    const int dy = P2.y - y1;
    plot(x1, y1);
    if (dx == 0) {
        if (dy > 0)
            for (int y = y1 + 1; y <= P2.y; ++y)
                plot(x1, y);
        else
            for (int y = y1 - 1; y >= P2.y; --y)
                plot(x1, y);
    } else if (dy == 0) {
        for (int x = x1 + 1; x <= P2.x; ++x)
            plot(x, y1);
    } else if (dy == dx) {
        for (int k = 1; k <= dx; ++k)
            plot(x1 + k, y1 + k);
    } else if (dy == -dx) {
        for (int k = 1; k <= dx; ++k)
            plot(x1 + k, y1 - k);
    } else {
        const int sy = dy > 0 ? 1 : -1;
        const int ady = dy * sy;
        const bool steep = ady > dx;
        const int a = steep ? ady : dx; // along the major axis
        const int b = steep ? dx : ady; // along the minor axis
        int x = x1;
        int y = y1;
        int e = 2 * b - a;
        for (int i = 0; i < a; ++i) {
            trace(e);
            if (steep)
                y += sy;
            else
                ++x;
            if (e > 0) {
                if (steep)
                    ++x;
                else
                    y += sy;
                e += 2 * (b - a);
            } else {
                e += 2 * b;
            }
            plot(x, y);
        }
    }
}
