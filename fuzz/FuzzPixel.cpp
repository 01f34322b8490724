// A fuzzed projection, window mapping and point: wherever the double
// arithmetic settles a pixel (or a stage of it), the row loop's plain doubles
// or the double-double second look, that is the extended evaluation's;
// wherever the loop says a point fails, the extended evaluation fails there
// with an invalid operation; and PixelOf and PixelRow give the extended pixel
// or failure either way. The input's first byte picks how the rest is shaped:
// raw doubles, or values steered onto half-way points between doubles, onto
// sums that all but cancel, onto half-integers of the mapped coordinate and
// onto the 32-bit limits. At the end of a run it says how many points the
// loop settled, said would fail and left (those that then drew and failed).
#include "Arith.h"
#include "Drawing3D.h"
#include "PixelDoubleDouble.inc"
#include "PixelRow.inc"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

double Take(const uint8_t *&data, size_t &size)
{
    double v = 0;
    if (size >= 8) {
        std::memcpy(&v, data, 8);
        data += 8;
        size -= 8;
    }
    return v;
}

double Ulp(double v)
{
    return std::nextafter(std::fabs(v), INFINITY) - std::fabs(v);
}

// The points of a run by what the fastest build of the loop said of them.
struct TTally {
    long settled = 0, fails = 0, leftDrawn = 0, leftFailing = 0;
    TTally()
    {
        std::atexit([] {
            const TTally &t = Tally();
            std::fprintf(stderr, "FuzzPixel: the loop settled %ld points, said %ld fail, left %ld (%ld of them fail)\n",
                         t.settled, t.fails, t.leftDrawn + t.leftFailing, t.leftFailing);
        });
    }
    static TTally &Tally()
    {
        static TTally tally;
        return tally;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t shape = data[0];
    ++data;
    --size;
    static const auto d = std::make_unique<TDrawing3D>();
    for (double *field :
         {&d->I1, &d->J1, &d->K1, &d->I2, &d->J2, &d->K2, &d->FactorX, &d->ShiftX, &d->FactorY, &d->ShiftY})
        *field = Take(data, size);
    TPoint3D P{Take(data, size), Take(data, size), Take(data, size)};
    if (shape & 1) { // the x coordinate's sum half a last place off J1 y, plus K1 z
        const double h = d->J1 * P.y;
        if (std::isfinite(h) && d->I1 != 0 && std::isfinite(d->I1))
            P.x = Ulp(h) / 2 / d->I1;
    }
    if (shape & 4) { // the x coordinate's sum all but cancelling
        const double rest = d->I1 * P.x + d->J1 * P.y;
        if (std::isfinite(rest) && d->K1 != 0 && std::isfinite(d->K1))
            P.z = -rest / d->K1;
    }
    if ((shape & 10) == 2) { // the column half-way between two pixels
        const double v = d->FactorX * P.x;
        if (std::isfinite(v))
            d->ShiftX = std::nearbyint(v) + 0.5 - v;
    }
    if (shape & 8) { // the column of the stored coordinate half-way between two pixels, give or take;
                     // with 2, at a tie of a 32-bit limit, 2^31 - 1/2 or -2^31 - 1/2, give or take
        double stored;
        const TExtended v = TExtended(d->I1) * TExtended(P.x) + TExtended(d->J1) * TExtended(P.y) +
                            TExtended(d->K1) * TExtended(P.z);
        const double mapped = StoreOverflows(v, stored) ? NAN : d->FactorX * stored;
        if (std::isfinite(mapped)) {
            const double edge = mapped < 0 ? -0x1p31 - 0.5 : 0x1p31 - 0.5;
            d->ShiftX = shape & 2 ? edge - mapped : std::nearbyint(mapped) + 0.5 - mapped;
            for (int k = (shape >> 4) % 8; k > 0; --k)
                d->ShiftX = std::nextafter(d->ShiftX, shape & 0x80 ? INFINITY : -INFINITY);
        }
    }

    using pixel_double_double::RoundedPixel;
    using pixel_double_double::StoredSum;
    double fast, exact;
    if (StoredSum<false>(d->I1, P.x, d->J1, P.y, d->K1, P.z, fast)) {
        const TExtended v = TExtended(d->I1) * TExtended(P.x) + TExtended(d->J1) * TExtended(P.y) +
                            TExtended(d->K1) * TExtended(P.z);
        if (StoreOverflows(v, exact) || std::memcmp(&fast, &exact, 8) != 0)
            std::abort();
    }
    int32_t pixel, want;
    if (RoundedPixel<false>(d->FactorY, P.y, d->ShiftY, -1.0, pixel)) {
        if (!TryRoundToInt32(TExtended(d->ShiftY) - TExtended(d->FactorY) * TExtended(P.y), want) || pixel != want)
            std::abort();
    }
    // The loop's column alone: a settled pixel is the extended one, a column
    // beyond 32 bits one whose extended rounding fails, and a storable
    // coordinate one whose store does not overflow.
    const pixel_row::TCoordinate column =
        pixel_row::QuickCoordinate(d->I1, P.x, d->J1, P.y, d->K1, P.z, d->FactorX, d->ShiftX, 1.0);
    const bool overflows = StoreOverflows(TExtended(d->I1) * TExtended(P.x) + TExtended(d->J1) * TExtended(P.y) +
                                              TExtended(d->K1) * TExtended(P.z),
                                          exact);
    const bool fits =
        !overflows && TryRoundToInt32(TExtended(d->FactorX) * TExtended(exact) + TExtended(d->ShiftX), want);
    if ((column.settled && (!fits || column.pixel != want)) || (column.beyond && fits) ||
        (column.storable && overflows))
        std::abort();
    TScreenPoint got{}, expected{}, either{};
    const char *failure = d->ExtendedPixelOf(P, expected);
    const TPixelMapping mapping = PixelMappingOf(*d);
    if (DoubleDoublePixel<false>(mapping, P.x, P.y, P.z, got) && (failure || !(got == expected)))
        std::abort();
    // Every build of the row loop this processor runs, the fastest first.
    const TInstructionSets &sets = ProcessorInstructionSets();
    for (int s = 0; s < sets.count; ++s) {
        uint64_t verdict = kPixelLeft;
        PixelRowBuild(sets.sets[s])(mapping, P.x, &P.y, &P.z, 1, &got, &verdict);
        if ((verdict == kPixelSettled && (failure || !(got == expected))) ||
            (verdict == kPixelFails && (!failure || std::strcmp(failure, kInvalidOperation) != 0)) ||
            verdict > kPixelFails)
            std::abort();
        if (s == 0) {
            TTally &tally = TTally::Tally();
            ++(verdict == kPixelSettled ? tally.settled
               : verdict == kPixelFails ? tally.fails
               : failure                ? tally.leftFailing
                                        : tally.leftDrawn);
        }
    }
    const char *eitherFailure = d->PixelOf(P, either);
    if (eitherFailure != failure || (!failure && !(either == expected)))
        std::abort();
    TVertex row[1];
    d->PixelRow(P.x, &P.y, &P.z, 1, row);
    if (row[0].failure != failure || (!failure && !(row[0].pixel == expected)))
        std::abort();
    return 0;
}
