#pragma once
// Small helpers for the tests: a fresh Start, a failure's message, looking at
// a raster.

#include "Drawing3D.h"
#include "Raster.h"
#include "Start.h"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct TRgb {
    uint8_t R, G, B;
    bool operator==(const TRgb &) const = default;
};

inline TRgb PixelAt(const TRaster &r, int x, int y)
{
    const uint8_t *p = r.PixelAddress(x, y);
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

// Whether two point buffers hold the very same doubles, bit for bit.
inline bool SamePoints(const TPoint3D *a, const TPoint3D *b, int n)
{
    for (int i = 0; i < n; ++i)
        for (const auto member : {&TPoint3D::x, &TPoint3D::y, &TPoint3D::z})
            if (std::bit_cast<uint64_t>(a[i].*member) != std::bit_cast<uint64_t>(b[i].*member))
                return false;
    return true;
}

// Whether two rasters have the same size and the same visible bytes in every row.
inline bool SameRaster(const TRaster &a, const TRaster &b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), 3 * static_cast<std::size_t>(a.Width())) != 0)
            return false;
    return true;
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

// One Start of a freshly started program from these texts, as graph3d-render
// performs it: the drawing it leaves, how it ended, and its sample counts.
struct TFreshStart {
    std::unique_ptr<TDrawing3D> Drawing;
    TBounds Bounds;
    TStartOutcome Outcome;
    TRunRecord Record;
};

inline TFreshStart FreshStart(const TEntryTexts &texts, std::vector<TDrawnSegment> *segments = nullptr)
{
    TFreshStart s{std::make_unique<TDrawing3D>(), {}, {}, {}};
    s.Drawing->Segments = segments;
    PrepareFreshView(*s.Drawing);
    s.Outcome = PerformStart(texts, *s.Drawing, s.Bounds, {}, &s.Record);
    return s;
}

// The message a call fails with, or "" when it does not fail.
template <class Call>
std::string FailureOf(Call &&call)
{
    try {
        call();
        return "";
    } catch (const EMathError &failure) {
        return failure.what();
    }
}

// The default entry texts with some fields changed: {{field, text}, ...}, and
// the formula formula.
inline TEntryTexts With(std::initializer_list<std::pair<int, std::string>> changes,
                        std::string_view formula = kDefaultFormula)
{
    TEntryTexts texts = DefaultEntryTexts();
    for (const auto &[field, text] : changes)
        texts[static_cast<std::size_t>(field)] = text;
    texts.Formula = formula;
    return texts;
}
