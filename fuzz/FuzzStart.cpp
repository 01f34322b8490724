// One whole Start from fourteen texts (the input's lines): never crashes, never
// touches memory outside the raster or Points, never hangs, and ends with a
// picture or one of the three failures. The grid run must also agree with the
// plain run, pixel for pixel.
#include "FuzzInput.h"
#include "Start.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

bool KnownFailure(const std::string &message)
{
    return message == "Floating point division by zero" || message == "Invalid floating point operation" ||
           message == "Floating point overflow";
}

struct TOutcome {
    std::string Failure;
    TRunRecord Record;
};

TOutcome Start(const TEntryTexts &texts, TDrawing3D &d, TRunFunction run)
{
    TOutcome o;
    TBounds b;
    PrepareFreshView(d);
    const TStartOutcome outcome = PerformStart(texts, d, b, {}, &o.Record, run);
    if (outcome.Error) {
        o.Failure = *outcome.Error;
        if (!KnownFailure(o.Failure))
            std::abort();
    }
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TEntryTexts texts = TextsFromLines(data, size);
    const auto gridRun = std::make_unique<TDrawing3D>();
    const auto plainRun = std::make_unique<TDrawing3D>();
    TDrawing3D &grid = *gridRun;
    TDrawing3D &plain = *plainRun;
    const TOutcome a = Start(texts, grid, DrawingRun);
    const TOutcome b = Start(texts, plain, DrawingRunDirect);
    for (const auto *counts : {&a.Record.RedCounts, &a.Record.GreenCounts})
        for (const int n : *counts)
            if (n < 1 || n > kPointsCapacity)
                std::abort();
    if (a.Failure != b.Failure || a.Record.RedCounts != b.Record.RedCounts ||
        a.Record.GreenCounts != b.Record.GreenCounts ||
        std::memcmp(grid.Bitmap.Bits(), plain.Bitmap.Bits(), 500 * static_cast<std::size_t>(grid.Bitmap.BytesPerLine())) != 0 ||
        std::memcmp(grid.Points, plain.Points, sizeof grid.Points) != 0)
        std::abort();
    return 0;
}
