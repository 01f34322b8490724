// The pixels' loop for every processor of the architecture (a fused
// multiply-add where every one of them has it, as on arm64).
#include "PixelDoubleDouble.inc"

void DoubleDoublePixelRowPlain(const TPixelMapping &m, double x, const double *ys, const double *zs, int count,
                               TScreenPoint *out, uint64_t *doubt)
{
    DoubleDoublePixelRow<kNativeFma>(m, x, ys, zs, count, out, doubt);
}
