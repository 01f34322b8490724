// Two fuzzed extended values and an operation: the software extended real
// gives the x87 unit's result bit for bit (every arithmetic operation, the
// comparisons, the conversions to double and to a 32-bit integer, scaling).
#include "ScaleB.h"
#include "SoftExtended.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

long double Hard(TSoftExtended x)
{
    return X87FromBits({x.SignExponent(), x.Significand()});
}

bool Same(TSoftExtended soft, long double hard)
{
    return TExtendedBits{soft.SignExponent(), soft.Significand()} == X87Bits(hard);
}

// A canonical encoding from raw bits: the integer bit set for normal numbers
// and infinities, clear for subnormals.
TSoftExtended Canonical(uint16_t signExponent, uint64_t significand)
{
    const int field = signExponent & 0x7fff;
    significand = field == 0 ? significand & ~(uint64_t{1} << 63) : significand | uint64_t{1} << 63;
    return TSoftExtended::FromBits(signExponent, significand);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 21)
        return 0;
    uint64_t sa, sb;
    uint16_t ea, eb;
    std::memcpy(&sa, data, 8);
    std::memcpy(&ea, data + 8, 2);
    std::memcpy(&sb, data + 10, 8);
    std::memcpy(&eb, data + 18, 2);
    const TSoftExtended a = Canonical(ea, sa), b = Canonical(eb, sb);
    const long double x = Hard(a), y = Hard(b);
    bool ok = true;
    switch (data[20] % 8) {
    case 0:
        ok = Same(a + b, x + y);
        break;
    case 1:
        ok = Same(a - b, x - y);
        break;
    case 2:
        ok = Same(a * b, x * y);
        break;
    case 3:
        ok = Same(a / b, x / y);
        break;
    case 4:
        ok = (a == b) == (x == y) && (a < b) == (x < y) && (a <= b) == (x <= y);
        break;
    case 5: {
        const double soft = static_cast<double>(a), hard = static_cast<double>(x);
        ok = std::bit_cast<uint64_t>(soft) == std::bit_cast<uint64_t>(hard);
        break;
    }
    case 6: {
        int32_t soft;
        const bool softOk = a.TryRoundToInt32(soft);
        const long long r = __builtin_llrintl(x);
        const bool hardOk = !std::isnan(x) && r >= INT32_MIN && r <= INT32_MAX && !(r == INT64_MIN && x != -0x1p63L);
        ok = softOk == hardOk && (!softOk || soft == static_cast<int32_t>(r));
        break;
    }
    default: {
        const int n = static_cast<int16_t>(eb);
        ok = Same(ScaleB(a, n), std::ldexp(x, n));
        break;
    }
    }
    if (!ok)
        std::abort();
    return 0;
}
