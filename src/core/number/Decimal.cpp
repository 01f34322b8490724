#include "Decimal.h"

#include "Natural.h"

#include <cstdlib>

namespace {

TNatural PowerOfTen(int n)
{
    TNatural p(1);
    for (; n >= 19; n -= 19)
        p.Multiply(10'000'000'000'000'000'000ull);
    uint64_t rest = 1;
    for (; n > 0; --n)
        rest *= 10;
    p.Multiply(rest);
    return p;
}

// a 2^e 10^k rounded once, for a > 0.
TExtended Scaled(TNatural a, int e, int k)
{
    TNatural n = PowerOfTen(std::abs(k));
    if (k >= 0)
        return ExtendedFromBits(RoundToExtendedBits(false, a * n, false, e));
    // a 2^e / 10^-k: a quotient of 68 or 69 bits, and whether a remainder is left.
    const int t = 68 + n.BitLength() - a.BitLength();
    if (t >= 0)
        a.ShiftLeft(t);
    else
        n.ShiftLeft(-t);
    bool inexact = false;
    const TNatural q = TNatural::Quotient(a, n, inexact);
    return ExtendedFromBits(RoundToExtendedBits(false, q, inexact, e - t));
}

} // namespace

TExtended ScaleDecimal(uint64_t m, int e, int k)
{
    if (m == 0)
        return TExtended(0.0);
    return Scaled(TNatural(m), e, k);
}

TExtended NearestExtended(std::string_view digits, long k)
{
    while (!digits.empty() && digits.front() == '0')
        digits.remove_prefix(1);
    if (digits.empty())
        return TExtended(0.0);
    // 10^(k + L - 1) <= value < 10^(k + L), L the digits' count: from 10^4933
    // on beyond 2^16384, below 10^-4952 under half the smallest subnormal.
    const long length = static_cast<long>(digits.size());
    if (k >= 4933 - (length - 1))
        return ExtendedFromBits({0x7fff, uint64_t{1} << 63});
    if (k <= -4952 - length)
        return TExtended(0.0);
    TNatural a(0);
    uint64_t chunk = 0;
    uint64_t scale = 1;
    for (const char c : digits) {
        chunk = chunk * 10 + static_cast<uint64_t>(c - '0');
        scale *= 10;
        if (scale == 10'000'000'000'000'000'000ull) {
            a.Multiply(scale);
            a += TNatural(chunk);
            chunk = 0;
            scale = 1;
        }
    }
    a.Multiply(scale);
    a += TNatural(chunk);
    return Scaled(a, 0, static_cast<int>(k));
}
