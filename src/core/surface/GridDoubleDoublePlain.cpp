// The grid shortcut's inner loop for every processor of the architecture.
#include "GridDoubleDouble.inc"

// aarch64 always has fused multiply-add; baseline x86-64 does not.
#if defined(__FMA__) || defined(__ARM_FEATURE_FMA)
constexpr bool kPlainHasFma = true;
#else
constexpr bool kPlainHasFma = false;
#endif

void DoubleDoubleRowPlain(const TDoubleDoubleLine &row, const TDoubleDoubleColumns &columns, int count, double *z, uint64_t *doubt)
{
    DoubleDoubleRow<kPlainHasFma>(row, columns, count, z, doubt);
}
