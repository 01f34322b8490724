// The grid shortcut's inner loop for x86-64 processors with AVX-512 (built
// with -march=x86-64-v4; called only where the processor has it).
#include "GridDoubleDouble.inc"

void DoubleDoubleRowAvx512(const TDoubleDoubleLine &row, const TDoubleDoubleColumns &columns, int count, double *z, uint64_t *doubt)
{
    DoubleDoubleRow<true>(row, columns, count, z, doubt);
}
