// The grid shortcut's inner loop for x86-64 processors with AVX-512 (built
// with -march=x86-64-v4; called only where the processor has it).
#include "SurfaceGridNear.inc"

void NearRowAvx512(const TNearLine &row, const TNearColumns &columns, int count, double *z, uint64_t *doubt)
{
    NearRow<true>(row, columns, count, z, doubt);
}
