#pragma once
// The drawing run that samples the surface (FunctionXY, or a typed formula)
// into a wire mesh.

#include "Drawing3D.h"
#include "Formula.h"
#include "FunctionXY.h"

#include <cstddef>
#include <functional>
#include <vector>

// The rectangle of the x-y plane over which the surface is drawn; zero until
// the first Start.
struct TBounds {
    double BoundX1 = 0;
    double BoundX2 = 0;
    double BoundY1 = 0;
    double BoundY2 = 0;
};

// What the window around the run does at its two moments. Either may be empty.
struct TRunHooks {
    std::function<void()> ShowView; // make the view window visible, before the raster is cleared
    // After every curve: put the raster on screen and let pending events run.
    // Returning false ends the run there, quietly (a newer Start took over, or
    // the program is closing).
    std::function<bool()> CurveDone;
};

// The sample count of every curve in drawing order, for reports; a curve that
// a failure interrupted counts too.
struct TRunRecord {
    std::vector<int> RedCounts;
    std::vector<int> GreenCounts;
    // The samples taken where the surface is undefined, each family counting
    // its own (a failing curve's too: its samples are all taken before it is
    // drawn).
    int Holes = 0;
};

// Draws the mesh: the view is shown and cleared to white, the picture window
// mapped, then the red curves along y (one per sampled x), then the green ones
// along x (one per sampled y), each a polyline through its samples.
//
// The cursor advances by repeated addition of a step of (upper - lower) * 0.01,
// each sum rounded to double, and a curve or family ends once the cursor is
// past its upper bound: [-2.5, 2.5] gives 101 samples, the last 2.4999999999999987;
// [-2, 2] gives 100. A reversed side gives a single sample or curve. A cursor
// that stops advancing (equal bounds make a zero step) ends its loop after the
// current pass, and no curve takes more samples than Points holds.
//
// Failures of the primitives (EMathError) leave the run where they happen; what
// was drawn stays in the raster.
//
// The surface is FunctionXY, or formula where one is given: its holes (NaN z)
// are neither projected nor mapped, and no segment with a hole at an end is
// drawn; every other sample is projected and mapped as it would be without
// them, in the same order, so a failure comes at the same sample.
void DrawingRun(TDrawing3D &drawing, const TBounds &bounds, const TRunHooks &hooks = {},
                TRunRecord *record = nullptr, const TFormula *formula = nullptr);

// The same run done the plain way, one sample and one projection at a time,
// with no grid. DrawingRun computes each surface value and each vertex's pixel
// once per run, since both families pass through the same grid of cursor
// positions; this is what it must equal, pixel for pixel and field for field.
void DrawingRunDirect(TDrawing3D &drawing, const TBounds &bounds, const TRunHooks &hooks = {},
                      TRunRecord *record = nullptr, const TFormula *formula = nullptr);
