// The grid shortcut's inner loop for x86-64 processors with AVX2 and fused
// multiply-add (built with -mavx2 -mfma; called only where the processor has them).
#include "SurfaceGridNear.inc"

void NearRowFma(const TNearLine &row, const TNearColumns &columns, int count, double *z, uint64_t *doubt)
{
    NearRow<true>(row, columns, count, z, doubt);
}
