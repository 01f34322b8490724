#pragma once
// The pixels of a row of grid points in plain double arithmetic with a bound
// on its error (see PixelRow.inc for how and why that is exact where it
// settles a pixel), built once for every processor of the architecture and,
// on x86-64, for AVX2 with fused multiply-add and for AVX-512
// (GRAPH3D_X86_BUILDS); Drawing3D picks one when it is first used.

#include "InstructionSets.h"
#include "Raster.h"

#include <cstdint>

// The projection and the window mapping a pixel depends on.
struct TPixelMapping {
    double I1, J1, K1, I2, J2, K2;
    double FactorX, ShiftX, FactorY, ShiftY;
};

class TDrawing3D;
// A drawing's projection and mapping, as the loop takes them.
TPixelMapping PixelMappingOf(const TDrawing3D &d);

// What the loop says of a point: its pixel is settled (the one PixelOf
// gives); it surely fails as PixelOf would, with a pixel beyond 32 bits (an
// invalid operation); or it is left, to be computed otherwise.
inline constexpr uint64_t kPixelSettled = 0;
inline constexpr uint64_t kPixelLeft = 1;
inline constexpr uint64_t kPixelFails = 2;

// For every k < count: what the loop says of (x, ys[k], zs[k]) in
// verdict[k], and where that is kPixelSettled, the pixel in out[k].
using TPixelRow = void (*)(const TPixelMapping &m, double x, const double *ys, const double *zs, int count,
                           TScreenPoint *out, uint64_t *verdict);
void PixelRowPlain(const TPixelMapping &m, double x, const double *ys, const double *zs, int count, TScreenPoint *out,
                   uint64_t *verdict);
#if GRAPH3D_X86_BUILDS
void PixelRowFma(const TPixelMapping &m, double x, const double *ys, const double *zs, int count, TScreenPoint *out,
                 uint64_t *verdict);
void PixelRowAvx512(const TPixelMapping &m, double x, const double *ys, const double *zs, int count,
                    TScreenPoint *out, uint64_t *verdict);
#endif

// The build of the loop for an instruction set (one the processor runs).
TPixelRow PixelRowBuild(TInstructionSet set);
