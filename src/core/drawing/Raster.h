#pragma once
// The picture: W x H pixels of 3 bytes each, in memory order blue, green, red.
// Row 0 is the top row. Each row is contiguous and starts on a 4-byte boundary,
// so a QImage (Format_BGR888) can show the buffer in place without a copy.

#include <cstddef>
#include <cstdint>
#include <vector>

// A pixel position; x grows to the right and y downwards.
struct TScreenPoint {
    int32_t x;
    int32_t y;
    bool operator==(const TScreenPoint &) const = default;
};

class TRaster {
public:
    // A fresh raster of W x H pixels; its content is not relied on (callers clear it).
    void SetSize(int W, int H);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    std::ptrdiff_t BytesPerLine() const { return FBytesPerLine; }

    uint8_t *ScanLine(int y) { return FBits.data() + y * FBytesPerLine; }
    const uint8_t *ScanLine(int y) const { return FBits.data() + y * FBytesPerLine; }
    // The first of pixel (x, y)'s three bytes.
    uint8_t *PixelAddress(int x, int y) { return ScanLine(y) + 3 * static_cast<std::ptrdiff_t>(x); }
    const uint8_t *PixelAddress(int x, int y) const { return ScanLine(y) + 3 * static_cast<std::ptrdiff_t>(x); }
    const uint8_t *Bits() const { return FBits.data(); }
    uint8_t *Bits() { return FBits.data(); }

private:
    int FWidth = 0;
    int FHeight = 0;
    std::ptrdiff_t FBytesPerLine = 0;
    std::vector<uint8_t> FBits;
};
