#pragma once
// The surface over a whole grid at once: the drawing run's shortcut.

#include <cstddef>

// FunctionXY at every point of the grid xs x ys, into z[i * zStride + j] for
// xs[i], ys[j]: the very same doubles as FunctionXY gives, computed faster. The
// exponential and the cosine of each point are put together from values taken
// once per row and once per column; where that leaves any doubt about the
// rounding to double, the point is evaluated by FunctionXY itself.
void SurfaceGrid(const double *xs, int nx, const double *ys, int ny, double *z, std::ptrdiff_t zStride);
