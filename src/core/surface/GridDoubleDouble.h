#pragma once
// The grid shortcut's inner loop, in double-double arithmetic (each extended
// value as an unrounded sum of two doubles): one row of the grid against every
// column. Built once for every processor of the architecture and, on x86-64,
// for those with AVX2 and fused multiply-add and for those with AVX-512
// (GRAPH3D_X86_BUILDS); SurfaceGrid picks one when it is first used.

#include <cstdint>

// The most columns a row is taken against.
inline constexpr int kGridColumns = 1024;

// What one grid line contributes, each extended value as a double-double
// (hi + lo, both doubles): the square P = xx or yy rounded to extended, the
// cosine's part A = 4P or 2P, exp(-P), cos A and sin A.
struct TDoubleDoubleLine {
    double squareHi, squareLo, angleHi, angleLo, expHi, expLo, cosHi, cosLo, sinHi, sinLo;
};

// The same for every column, one array per term, so that the loop over the
// columns runs in vector registers. Unusable marks the columns to leave alone.
struct TDoubleDoubleColumns {
    double squareHi[kGridColumns], squareLo[kGridColumns], angleHi[kGridColumns], angleLo[kGridColumns],
        expHi[kGridColumns], expLo[kGridColumns], cosHi[kGridColumns], cosLo[kGridColumns], sinHi[kGridColumns],
        sinLo[kGridColumns];
    uint64_t unusable[kGridColumns];

    void Set(int j, const TDoubleDoubleLine &l, bool usable)
    {
        unusable[j] = usable ? 0 : 1;
        squareHi[j] = l.squareHi;
        squareLo[j] = l.squareLo;
        angleHi[j] = l.angleHi;
        angleLo[j] = l.angleLo;
        expHi[j] = l.expHi;
        expLo[j] = l.expLo;
        cosHi[j] = l.cosHi;
        cosLo[j] = l.cosLo;
        sinHi[j] = l.sinHi;
        sinLo[j] = l.sinLo;
    }
};

// For every column j < count: z[j] = FunctionXY(x, y_j) and doubt[j] = 0, or
// doubt[j] = 1 where the double-double value cannot settle the rounding (z[j]
// is then to be computed otherwise).
void DoubleDoubleRowPlain(const TDoubleDoubleLine &row, const TDoubleDoubleColumns &columns, int count, double *z, uint64_t *doubt);
#if GRAPH3D_X86_BUILDS
void DoubleDoubleRowFma(const TDoubleDoubleLine &row, const TDoubleDoubleColumns &columns, int count, double *z, uint64_t *doubt);
void DoubleDoubleRowAvx512(const TDoubleDoubleLine &row, const TDoubleDoubleColumns &columns, int count, double *z, uint64_t *doubt);
#endif
