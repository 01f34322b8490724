#pragma once
// Which parts of the raster changed since the window last showed it.

#include <algorithm>

// Where pixels were written since it was last emptied: for each band of 16
// rows, the span of columns touched. A drawn curve covers only a sliver of its
// bounding box, so the window repaints these bands instead of the box.
class TChangedBands {
public:
    static constexpr int kBandRows = 16;
    static constexpr int kBands = 64; // rows past the last band count in it

    TChangedBands() { Clear(); }
    bool Empty() const { return FFirst > FLast; }
    void Clear();
    // Columns x1 <= x2 in rows y1 .. y2 (either order), all inside the raster.
    void Add(int x1, int y1, int x2, int y2)
    {
        if (FAll) // nothing to add (a Start's lines after its clearing, say)
            return;
        int b1 = Band(y1), b2 = Band(y2);
        if (b2 < b1)
            std::swap(b1, b2);
        for (int b = b1; b <= b2; ++b) {
            FLeft[b] = x1 < FLeft[b] ? x1 : FLeft[b];
            FRight[b] = x2 > FRight[b] ? x2 : FRight[b];
        }
        FFirst = b1 < FFirst ? b1 : FFirst;
        FLast = b2 > FLast ? b2 : FLast;
    }
    // The whole W x H raster, until the next Clear.
    void AddAll(int W, int H);
    // Calls span(left, top, width, height) for each band with changes.
    template <class Span>
    void ForEach(int H, Span &&span) const
    {
        for (int b = FFirst; b <= FLast; ++b)
            if (FLeft[b] <= FRight[b]) {
                const int top = b * kBandRows;
                const int bottom = b == kBands - 1 ? H : std::min(H, top + kBandRows);
                span(FLeft[b], top, FRight[b] - FLeft[b] + 1, bottom - top);
            }
    }

private:
    static int Band(int y) { return y / kBandRows < kBands ? y / kBandRows : kBands - 1; }
    int FLeft[kBands];
    int FRight[kBands];
    int FFirst = kBands;
    int FLast = -1;
    bool FAll = false;
};
