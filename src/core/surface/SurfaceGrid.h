#pragma once
// The surface over a whole grid at once: the drawing run's shortcut.

#include <cstddef>

// FunctionXY at every point of the grid xs x ys, into z[i * zStride + j] for
// xs[i], ys[j]: the very same doubles as FunctionXY gives, computed faster. The
// exponential and the cosine of each point are put together from values taken
// once per row and once per column; where that leaves any doubt about the
// rounding to double, the point is evaluated by FunctionXY itself.
//
// The inner loop over a row is built for more than one instruction set where
// the architecture has them (x86-64: plain, AVX2 with fused multiply-add,
// AVX-512); loop picks one of those this processor runs, 0 the fastest.
void SurfaceGrid(const double *xs, int nx, const double *ys, int ny, double *z, std::ptrdiff_t zStride,
                 int loop = 0);
int GridLoopCount();
const char *GridLoopName(int loop); // "avx-512", "avx2-fma", "plain"
