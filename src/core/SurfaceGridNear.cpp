// The grid shortcut's inner loop for every processor of the architecture.
#include "SurfaceGridNear.inc"

// aarch64 always has fused multiply-add; baseline x86-64 does not.
#if defined(__FMA__) || defined(__ARM_FEATURE_FMA)
constexpr bool kPlainHasFma = true;
#else
constexpr bool kPlainHasFma = false;
#endif

void NearRowPlain(const TNearLine &row, const TNearColumns &columns, int count, double *z, uint64_t *doubt)
{
    NearRow<kPlainHasFma>(row, columns, count, z, doubt);
}
