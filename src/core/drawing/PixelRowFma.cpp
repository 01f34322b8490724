// The pixels' loop for x86-64 processors with AVX2 and fused multiply-add
// (built with -mavx2 -mfma; called only where the processor has them).
#include "PixelRow.inc"

void PixelRowFma(const TPixelMapping &m, double x, const double *ys, const double *zs, int count, TScreenPoint *out,
                 uint64_t *verdict)
{
    QuickPixelRow(m, x, ys, zs, count, out, verdict);
}
