#include "ChangedBands.h"

#include <iterator>
#include <limits>

void TChangedBands::Clear()
{
    std::fill(std::begin(FLeft), std::end(FLeft), std::numeric_limits<int>::max());
    std::fill(std::begin(FRight), std::end(FRight), -1);
    FFirst = kBands;
    FLast = -1;
    FAll = false;
}

void TChangedBands::AddAll(int W, int H)
{
    if (W > 0 && H > 0) {
        Add(0, 0, W - 1, H - 1);
        FAll = true;
    }
}
