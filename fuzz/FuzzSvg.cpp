// One whole Start from fourteen texts (the input's lines), kept as an SVG
// drawing: well formed as the writer shapes it, and its paths, read back,
// are the segments the raster got, in order and colour, none missing.
#include "FuzzInput.h"
#include "ImageFile.h"
#include "Start.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The segments of one path's data: M and L commands with coordinates of
// pixel centres ("12.5 40.5").
bool ReadPath(const std::string &d, uint8_t r, uint8_t g, uint8_t b, std::vector<TDrawnSegment> &segments)
{
    std::size_t i = 0;
    TScreenPoint at{};
    bool placed = false;
    while (i < d.size()) {
        const char command = d[i++];
        int x = 0, y = 0, used = 0;
        if ((command != 'M' && command != 'L') ||
            std::sscanf(d.c_str() + i, "%d.5 %d.5%n", &x, &y, &used) != 2 || used <= 0)
            return false;
        i += static_cast<std::size_t>(used);
        if (command == 'L') {
            if (!placed)
                return false;
            segments.push_back({at, {x, y}, r, g, b});
        }
        at = {x, y};
        placed = true;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TEntryTexts texts = TextsFromLines(data, size);
    const auto drawing = std::make_unique<TDrawing3D>();
    std::vector<TDrawnSegment> drawn;
    drawing->Segments = &drawn;
    PrepareFreshView(*drawing);
    TBounds bounds;
    PerformStart(texts, *drawing, bounds, {});
    std::ostringstream out;
    WriteSvgTo(out, drawing->Bitmap.Width(), drawing->Bitmap.Height(), drawn);
    const std::string svg = out.str();
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ";
    const std::string tail = "</g>\n</svg>\n";
    if (svg.compare(0, head.size(), head) != 0 || svg.size() < tail.size() ||
        svg.compare(svg.size() - tail.size(), tail.size(), tail) != 0)
        std::abort();
    std::vector<TDrawnSegment> read;
    std::size_t at = 0;
    while ((at = svg.find("<path stroke=\"#", at)) != std::string::npos) {
        unsigned r = 0, g = 0, b = 0;
        if (std::sscanf(svg.c_str() + at + 15, "%2x%2x%2x", &r, &g, &b) != 3)
            std::abort();
        const std::size_t open = svg.find(" d=\"", at), close = svg.find("\"/>\n", at);
        if (open == std::string::npos || close == std::string::npos || open > close)
            std::abort();
        if (!ReadPath(svg.substr(open + 4, close - open - 4), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                      static_cast<uint8_t>(b), read))
            std::abort();
        at = close;
    }
    if (read != drawn)
        std::abort();
    // Every drawn segment lies inside the raster (DrawLine drops the rest).
    for (const TDrawnSegment &s : drawn)
        for (const TScreenPoint p : {s.P1, s.P2})
            if (p.x < 0 || p.y < 0 || p.x >= drawing->Bitmap.Width() || p.y >= drawing->Bitmap.Height())
                std::abort();
    return 0;
}
