// Any bytes as the text of an entry field: the conversion never crashes, and
// gives either a double of the 6-byte real format or the overflow failure.
#include "Entry.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    double value = 0;
    try {
        value = ReadEntry(text);
    } catch (const EMathError &failure) {
        if (std::strcmp(failure.what(), "Floating point overflow") != 0)
            std::abort();
        return 0;
    }
    if (value == 0) {
        if (std::signbit(value))
            std::abort(); // zero is always +0
        return 0;
    }
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 0x1p-128 && magnitude < 0x1p127))
        std::abort();
    // At most 40 significant bits: scaled to [2^39, 2^40) it is a whole number.
    int exponent = 0;
    const double significand = std::ldexp(std::frexp(magnitude, &exponent), 40);
    if (significand != std::floor(significand))
        std::abort();
    return 0;
}
