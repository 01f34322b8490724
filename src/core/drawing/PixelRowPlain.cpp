// The pixels' loop for every processor of the architecture.
#include "PixelRow.inc"

void PixelRowPlain(const TPixelMapping &m, double x, const double *ys, const double *zs, int count, TScreenPoint *out,
                   uint64_t *verdict)
{
    QuickPixelRow(m, x, ys, zs, count, out, verdict);
}
