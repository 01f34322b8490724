// The pixels' loop for x86-64 processors with AVX-512 (built for x86-64-v4;
// called only where the processor has it).
#include "PixelRow.inc"

void PixelRowAvx512(const TPixelMapping &m, double x, const double *ys, const double *zs, int count,
                    TScreenPoint *out, uint64_t *verdict)
{
    QuickPixelRow(m, x, ys, zs, count, out, verdict);
}
