#pragma once
// The drawing run's workspace: the grid of cursor positions both families of
// curves pass through, the surface value and pixel of every grid point, and
// which grid the surface values belong to. A fixed part of the drawing object,
// so that nothing is allocated per run.

#include "Raster.h"

#include <string>

// A run with a proper domain has at most about 103 cursor positions per side;
// anything longer takes the plain way, without the grid.
inline constexpr int kGridSide = 128;

// The positions a cursor takes from the lower bound until it passes the upper
// one (or stops moving), and where it ends up after the last one.
struct TAxis {
    double At[kGridSide];
    int Count = 0;
    double After = 0;
};

// One grid point's pixel, or the failure that computing it meets (raised only
// when a segment needs it).
struct TVertex {
    TScreenPoint pixel;
    const char *failure;
};

struct TRunGrid {
    TAxis X, Y;
    TVertex V[kGridSide][kGridSide]; // [x index][y index]
    // The surface values, [x index][y index], NaN at a hole. They depend on
    // nothing but the grid and the surface, so they are kept for a Start over
    // the same domain: SurfaceX and SurfaceY say which grid they belong to,
    // SurfaceKey which surface ("" for the default function).
    double Z[kGridSide][kGridSide];
    bool SurfaceValid = false;
    TAxis SurfaceX, SurfaceY;
    std::string SurfaceKey;
};
