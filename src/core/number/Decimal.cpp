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

} // namespace

TExtended ScaleDecimal(uint64_t m, int e, int k)
{
    if (m == 0)
        return TExtended(0.0);
    TNatural n = PowerOfTen(std::abs(k));
    if (k >= 0) {
        n.Multiply(m);
        return ExtendedFromBits(RoundToExtendedBits(false, n, false, e));
    }
    // m 2^e / 10^-k: a quotient of 68 or 69 bits, and whether a remainder is left.
    TNatural a(m);
    const int t = 68 + n.BitLength() - a.BitLength();
    if (t >= 0)
        a.ShiftLeft(t);
    else
        n.ShiftLeft(-t);
    bool inexact = false;
    const TNatural q = TNatural::Quotient(a, n, inexact);
    return ExtendedFromBits(RoundToExtendedBits(false, q, inexact, e - t));
}
