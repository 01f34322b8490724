#pragma once
// Small helpers for looking at a raster in tests.

#include "Drawing3D.h"
#include "Raster.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>

struct TRgb {
    uint8_t R, G, B;
    bool operator==(const TRgb &) const = default;
};

inline TRgb PixelAt(const TRaster &r, int x, int y)
{
    const uint8_t *p = r.ScanLine(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

inline constexpr TRgb kWhite{255, 255, 255};
inline constexpr TRgb kRed{200, 0, 0};
inline constexpr TRgb kGreen{0, 180, 0};

// The pixels that are not white.
inline std::set<std::pair<int, int>> LitPixels(const TRaster &r)
{
    std::set<std::pair<int, int>> lit;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            if (!(PixelAt(r, x, y) == kWhite))
                lit.insert({x, y});
    return lit;
}

// FNV-1a over the visible bytes of every row.
inline uint64_t RasterHash(const TRaster &r)
{
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < r.Height(); ++y) {
        const uint8_t *p = r.ScanLine(y);
        for (int i = 0; i < 3 * r.Width(); ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

// A white raster of W x H.
inline void Blank(TDrawing3D &d, int W, int H)
{
    d.Bitmap.SetSize(W, H);
    d.ClearImage(255, 255, 255);
}
