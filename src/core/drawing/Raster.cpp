#include "Raster.h"

void TRaster::SetSize(int W, int H)
{
    FWidth = W > 0 ? W : 0;
    FHeight = H > 0 ? H : 0;
    FBytesPerLine = (static_cast<std::ptrdiff_t>(FWidth) * 3 + 3) / 4 * 4;
    FBits.assign(static_cast<std::size_t>(FBytesPerLine) * static_cast<std::size_t>(FHeight), 0);
}
