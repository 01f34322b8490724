// The grid shortcut's inner loop for x86-64 processors with AVX2 and fused
// multiply-add (built with -mavx2 -mfma; called only where the processor has them).
#include "GridDoubleDouble.inc"

void DoubleDoubleRowFma(const TDoubleDoubleLine &row, const TDoubleDoubleColumns &columns, int count, double *z, uint64_t *doubt)
{
    DoubleDoubleRow<true>(row, columns, count, z, doubt);
}
