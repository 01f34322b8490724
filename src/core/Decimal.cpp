#include "Decimal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A natural number in 64-bit limbs, least significant first.
class TNatural {
public:
    explicit TNatural(uint64_t v = 0)
    {
        if (v)
            FLimbs.push_back(v);
    }

    bool IsZero() const { return FLimbs.empty(); }

    int BitLength() const
    {
        return FLimbs.empty() ? 0 : 64 * static_cast<int>(FLimbs.size()) - __builtin_clzll(FLimbs.back());
    }

    bool Bit(int i) const
    {
        const auto limb = static_cast<std::size_t>(i / 64);
        return i >= 0 && limb < FLimbs.size() && (FLimbs[limb] >> (i % 64) & 1);
    }

    // Whether any bit below bit i is set.
    bool AnyBelow(int i) const
    {
        for (std::size_t limb = 0; limb < FLimbs.size() && 64 * static_cast<int>(limb) < i; ++limb) {
            const int bits = std::min(64, i - 64 * static_cast<int>(limb));
            const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
            if (FLimbs[limb] & mask)
                return true;
        }
        return false;
    }

    // The bits from bit low upwards, at most 64 of them.
    uint64_t BitsFrom(int low) const
    {
        uint64_t v = 0;
        for (int i = 0; i < 64; ++i)
            v |= static_cast<uint64_t>(Bit(low + i)) << i;
        return v;
    }

    void Multiply(uint64_t factor)
    {
        unsigned __int128 carry = 0;
        for (uint64_t &limb : FLimbs) {
            const unsigned __int128 p = static_cast<unsigned __int128>(limb) * factor + carry;
            limb = static_cast<uint64_t>(p);
            carry = p >> 64;
        }
        if (carry)
            FLimbs.push_back(static_cast<uint64_t>(carry));
    }

    // Sets the bits of v in the lowest limb, which must be 0.
    void Add(uint64_t v)
    {
        if (FLimbs.empty())
            FLimbs.push_back(v);
        else
            FLimbs[0] |= v;
        Trim();
    }

    void ShiftLeft(int bits)
    {
        if (IsZero() || bits == 0)
            return;
        const int words = bits / 64, rest = bits % 64;
        FLimbs.insert(FLimbs.begin(), static_cast<std::size_t>(words), 0);
        if (rest) {
            uint64_t carry = 0;
            for (std::size_t i = static_cast<std::size_t>(words); i < FLimbs.size(); ++i) {
                const uint64_t next = FLimbs[i] >> (64 - rest);
                FLimbs[i] = FLimbs[i] << rest | carry;
                carry = next;
            }
            if (carry)
                FLimbs.push_back(carry);
        }
    }

    void ShiftRightOne()
    {
        for (std::size_t i = 0; i < FLimbs.size(); ++i)
            FLimbs[i] = FLimbs[i] >> 1 | (i + 1 < FLimbs.size() ? FLimbs[i + 1] << 63 : 0);
        Trim();
    }

    bool NotLess(const TNatural &b) const
    {
        if (FLimbs.size() != b.FLimbs.size())
            return FLimbs.size() > b.FLimbs.size();
        for (std::size_t i = FLimbs.size(); i-- > 0;)
            if (FLimbs[i] != b.FLimbs[i])
                return FLimbs[i] > b.FLimbs[i];
        return true;
    }

    // *this -= b, for *this >= b.
    void Subtract(const TNatural &b)
    {
        uint64_t borrow = 0;
        for (std::size_t i = 0; i < FLimbs.size(); ++i) {
            const uint64_t sub = i < b.FLimbs.size() ? b.FLimbs[i] : 0;
            const uint64_t d = FLimbs[i] - sub - borrow;
            borrow = (FLimbs[i] < sub || (FLimbs[i] == sub && borrow)) ? 1 : 0;
            FLimbs[i] = d;
        }
        Trim();
    }

private:
    void Trim()
    {
        while (!FLimbs.empty() && FLimbs.back() == 0)
            FLimbs.pop_back();
    }

    std::vector<uint64_t> FLimbs;
};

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

// The extended value nearest to (q + f) * 2^x, f in [0, 1) and above 0 exactly
// when inexact is set.
long double RoundToExtended(const TNatural &q, bool inexact, int x)
{
    if (q.IsZero())
        return 0.0L;
    constexpr int kLowestBit = -16445; // the smallest subnormal's
    const int top = q.BitLength() - 1 + x;
    const int lsb = std::max(top - 63, kLowestBit);
    const int drop = lsb - x; // bits of q below the significand
    if (drop <= 0)            // exact: q fits the significand
        return std::ldexp(static_cast<long double>(q.BitsFrom(0)), x);
    uint64_t s = q.BitsFrom(drop);
    const bool half = q.Bit(drop - 1);
    const bool beyond = inexact || q.AnyBelow(drop - 1);
    if (half && (beyond || (s & 1))) {
        if (++s == 0) // carried out of 64 bits
            return std::ldexp(0x1p64L, lsb);
    }
    // Exact: s has at most 64 bits and lsb is within the format, or the
    // result overflows to infinity as it should.
    return std::ldexp(static_cast<long double>(s), lsb);
}

} // namespace

long double ScaleDecimal(uint64_t m, int e, int k)
{
    if (m == 0)
        return 0.0L;
    if (k >= 0) {
        TNatural n = PowerOfTen(k);
        n.Multiply(m);
        return RoundToExtended(n, false, e);
    }
    // m 2^e / 10^-k: a quotient of 68 or 69 bits by long division, and whether
    // a remainder is left.
    TNatural a(m);
    TNatural b = PowerOfTen(-k);
    const int t = 68 + b.BitLength() - a.BitLength();
    if (t >= 0)
        a.ShiftLeft(t);
    else
        b.ShiftLeft(-t);
    unsigned __int128 q = 0;
    b.ShiftLeft(69);
    for (int i = 69; i >= 0; --i) {
        q <<= 1;
        if (a.NotLess(b)) {
            a.Subtract(b);
            q |= 1;
        }
        b.ShiftRightOne();
    }
    TNatural quotient(static_cast<uint64_t>(q >> 64));
    quotient.ShiftLeft(64);
    quotient.Add(static_cast<uint64_t>(q));
    return RoundToExtended(quotient, !a.IsZero(), e - t);
}
