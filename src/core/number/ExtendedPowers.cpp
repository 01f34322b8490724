#include "ExtendedPowers.h"

#include "Natural.h"

#include <bit>

namespace {

using U128 = unsigned __int128;

constexpr TExtendedBits kInfinity{0x7fff, uint64_t{1} << 63};

TExtendedBits WithSign(TExtendedBits b, bool negative)
{
    b.SignExponent = static_cast<uint16_t>((b.SignExponent & 0x7fff) | (negative ? 0x8000 : 0));
    return b;
}

} // namespace

TExtendedBits SqrtCorrectlyRounded(TExtendedBits x)
{
    const TExtendedParts p = PartsOf(x);
    if (p.nan)
        return QuietNaN(x);
    if (p.zero)
        return x;
    if (p.negative)
        return kDefaultNaN;
    if (p.infinite)
        return x;
    // |x| = M 2^E with E even (M doubled otherwise), then M 2^(2t) with at
    // least 130 bits: its whole square root r has 65 or 66, enough to round
    // to 64, and the remainder says whether anything is left below r.
    uint64_t high = 0; // M's bit 64, where doubling carries it
    uint64_t m = p.M;
    int e = p.E;
    if (e & 1) {
        high = m >> 63;
        m <<= 1;
        --e;
    }
    const int length = high ? 65 : 64 - std::countl_zero(m);
    const int t = (130 - length + 1) / 2;
    // The bits of M 2^(2t), two at a time from the top: 2t + length bits, rounded up to even.
    const int pairs = (length + 1) / 2 + t;
    U128 root = 0;
    U128 rest = 0;
    for (int i = pairs - 1; i >= 0; --i) {
        const int bit = 2 * i - 2 * t; // the weight of the pair's lower bit within M
        unsigned pair = 0;
        if (bit >= 0) {
            const auto bitOf = [&](int b) -> unsigned {
                if (b == 64)
                    return static_cast<unsigned>(high);
                return b < 64 ? static_cast<unsigned>(m >> b & 1) : 0u;
            };
            pair = bitOf(bit + 1) << 1 | bitOf(bit);
        }
        rest = rest << 2 | pair;
        const U128 trial = root << 2 | 1;
        if (rest >= trial) {
            rest -= trial;
            root = root << 1 | 1;
        } else {
            root <<= 1;
        }
    }
    return RoundToExtended(false, root, rest != 0, e / 2 - t);
}

TExtendedBits PowerCorrectlyRounded(TExtendedBits x, int n)
{
    const TExtendedParts p = PartsOf(x);
    const bool negative = p.negative && (n & 1);
    if (n == 0)
        return {0x3fff, uint64_t{1} << 63};
    if (p.nan)
        return QuietNaN(x);
    if (p.zero)
        return n > 0 ? TExtendedBits{static_cast<uint16_t>(negative ? 0x8000 : 0), 0} : WithSign(kInfinity, negative);
    if (p.infinite)
        return n > 0 ? WithSign(kInfinity, negative) : TExtendedBits{static_cast<uint16_t>(negative ? 0x8000 : 0), 0};
    const int k = n < 0 ? -n : n;
    // The exact power M^k 2^(Ek): at most 64 x 64 bits.
    TNatural power(1);
    for (int i = 0; i < k; ++i)
        power.Multiply(p.M);
    if (n > 0)
        return RoundToExtendedBits(negative, power, false, p.E * k);
    // 1 / (M^k 2^(Ek)): the quotient 2^S / M^k with 66 bits or more, and
    // whether a remainder is left.
    const int shift = power.BitLength() + 66;
    bool inexact = false;
    const TNatural q = TNatural::Quotient(TNatural::PowerOfTwo(shift), power, inexact);
    return RoundToExtendedBits(negative, q, inexact, -shift - p.E * k);
}
