// Any projection a field can hold, turned by any drag or arrow steps: each of
// the six texts written for the fields reads back to exactly what the field
// stores of the turned value, or, for a value too large to store, makes Start
// report the overflow as a typed one does.
#include "Entry.h"
#include "Turn.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6 * 8 + 8)
        return 0;
    double v[6];
    std::memcpy(v, data, sizeof v);
    for (const double x : v)
        if (!std::isfinite(x) || std::fabs(x) > 0x1p127) // beyond what a field stores
            return 0;
    int32_t across, down;
    std::memcpy(&across, data + 48, 4);
    std::memcpy(&down, data + 52, 4);
    across %= 100000;
    down %= 100000;
    const TProjection p{v[0], v[1], v[2], v[3], v[4], v[5]};
    const bool steps = size > 56 && (data[56] & 1);
    const TProjection t = steps ? Turned(p, StepAngle(across % 1000), StepAngle(down % 1000))
                                : Turned(p, DragAngle(across), DragAngle(down));
    const double turned[6] = {t.I1, t.I2, t.J1, t.J2, t.K1, t.K2};
    const auto texts = ProjectionTexts(t);
    for (int k = 0; k < 6; ++k) {
        if (!std::isfinite(turned[k]))
            std::abort();
        bool fits = true;
        double wanted = 0;
        try {
            wanted = RoundReal48(TExtended(turned[k]));
        } catch (const EMathError &) {
            fits = false;
        }
        try {
            const double read = ReadEntry(texts[static_cast<std::size_t>(k)]);
            if (!fits || read != wanted)
                std::abort();
        } catch (const EMathError &failure) {
            if (fits || std::strcmp(failure.what(), "Floating point overflow") != 0)
                std::abort();
        }
    }
    return 0;
}
