#include "Natural.h"

#include "Limbs.h"

#include <algorithm>
#include <bit>
#include <cmath>

TNatural::TNatural(uint64_t v)
{
    if (v)
        FLimbs.push_back(v);
}

TNatural TNatural::PowerOfTwo(int bits)
{
    TNatural n(1);
    n.ShiftLeft(bits);
    return n;
}

int TNatural::BitLength() const
{
    return FLimbs.empty() ? 0 : 64 * static_cast<int>(FLimbs.size()) - std::countl_zero(FLimbs.back());
}

bool TNatural::Bit(int i) const
{
    const auto limb = static_cast<std::size_t>(i / 64);
    return i >= 0 && limb < FLimbs.size() && (FLimbs[limb] >> (i % 64) & 1);
}

bool TNatural::AnyBelow(int i) const
{
    for (std::size_t limb = 0; limb < FLimbs.size() && 64 * static_cast<int>(limb) < i; ++limb) {
        const int bits = std::min(64, i - 64 * static_cast<int>(limb));
        const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
        if (FLimbs[limb] & mask)
            return true;
    }
    return false;
}

uint64_t TNatural::BitsFrom(int low) const
{
    if (low < 0) {
        TNatural shifted = *this;
        shifted.ShiftLeft(-low);
        return shifted.BitsFrom(0);
    }
    return LimbBits(FLimbs.data(), FLimbs.size(), low);
}

void TNatural::Multiply(uint64_t factor)
{
    unsigned __int128 carry = 0;
    for (uint64_t &limb : FLimbs) {
        const unsigned __int128 p = static_cast<unsigned __int128>(limb) * factor + carry;
        limb = static_cast<uint64_t>(p);
        carry = p >> 64;
    }
    if (carry)
        FLimbs.push_back(static_cast<uint64_t>(carry));
    Trim();
}

TNatural operator*(const TNatural &a, const TNatural &b)
{
    TNatural p;
    if (a.IsZero() || b.IsZero())
        return p;
    p.FLimbs.assign(a.FLimbs.size() + b.FLimbs.size(), 0);
    for (std::size_t i = 0; i < a.FLimbs.size(); ++i) {
        unsigned __int128 carry = 0;
        for (std::size_t j = 0; j < b.FLimbs.size(); ++j) {
            const unsigned __int128 t =
                static_cast<unsigned __int128>(a.FLimbs[i]) * b.FLimbs[j] + p.FLimbs[i + j] + carry;
            p.FLimbs[i + j] = static_cast<uint64_t>(t);
            carry = t >> 64;
        }
        p.FLimbs[i + b.FLimbs.size()] = static_cast<uint64_t>(carry);
    }
    p.Trim();
    return p;
}

TNatural &TNatural::operator+=(const TNatural &b)
{
    if (FLimbs.size() < b.FLimbs.size())
        FLimbs.resize(b.FLimbs.size(), 0);
    uint64_t carry = 0;
    for (std::size_t i = 0; i < FLimbs.size(); ++i) {
        const uint64_t add = i < b.FLimbs.size() ? b.FLimbs[i] : 0;
        const unsigned __int128 s = static_cast<unsigned __int128>(FLimbs[i]) + add + carry;
        FLimbs[i] = static_cast<uint64_t>(s);
        carry = static_cast<uint64_t>(s >> 64);
        if (!carry && i >= b.FLimbs.size())
            break;
    }
    if (carry)
        FLimbs.push_back(carry);
    return *this;
}

TNatural &TNatural::operator-=(const TNatural &b)
{
    // b is no larger, so its limbs past this number's are zeros.
    const std::size_t common = std::min(FLimbs.size(), b.FLimbs.size());
    uint64_t borrow = SubtractLimbs(FLimbs.data(), FLimbs.data(), b.FLimbs.data(), common);
    for (std::size_t i = common; borrow && i < FLimbs.size(); ++i)
        borrow = FLimbs[i]-- == 0 ? 1 : 0;
    Trim();
    return *this;
}

void TNatural::ShiftLeft(int bits)
{
    if (IsZero() || bits <= 0)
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

void TNatural::ShiftRight(int bits)
{
    if (bits <= 0)
        return;
    const auto words = static_cast<std::size_t>(bits / 64);
    const int rest = bits % 64;
    if (words >= FLimbs.size()) {
        FLimbs.clear();
        return;
    }
    FLimbs.erase(FLimbs.begin(), FLimbs.begin() + static_cast<std::ptrdiff_t>(words));
    if (rest)
        for (std::size_t i = 0; i < FLimbs.size(); ++i)
            FLimbs[i] = FLimbs[i] >> rest | (i + 1 < FLimbs.size() ? FLimbs[i + 1] << (64 - rest) : 0);
    Trim();
}

uint64_t TNatural::Divide(uint64_t d)
{
    unsigned __int128 remainder = 0;
    for (std::size_t i = FLimbs.size(); i-- > 0;) {
        const unsigned __int128 cur = remainder << 64 | FLimbs[i];
        FLimbs[i] = static_cast<uint64_t>(cur / d);
        remainder = cur % d;
    }
    Trim();
    return static_cast<uint64_t>(remainder);
}

TNatural TNatural::Quotient(const TNatural &a, const TNatural &b, bool &inexact)
{
    using U128 = unsigned __int128;
    TNatural q;
    if (a < b) {
        inexact = !a.IsZero();
        return q;
    }
    if (b.FLimbs.size() == 1) {
        q = a;
        inexact = q.Divide(b.FLimbs[0]) != 0;
        return q;
    }
    // Long division a limb at a time (Knuth's algorithm D): with the divisor
    // shifted until its top bit is set, the two top limbs of what is left over
    // the divisor's top limb give a quotient limb at most two too large, and
    // the divisor's second limb takes away all but one of those; a
    // subtraction that goes below zero adds the divisor back once.
    const int shift = std::countl_zero(b.FLimbs.back());
    TNatural v = b, u = a;
    v.ShiftLeft(shift);
    u.ShiftLeft(shift);
    if (u.FLimbs.size() == a.FLimbs.size())
        u.FLimbs.push_back(0);
    std::vector<uint64_t> &U = u.FLimbs;
    const std::vector<uint64_t> &V = v.FLimbs;
    const std::size_t n = V.size(), m = U.size() - n;
    q.FLimbs.assign(m, 0);
    for (std::size_t j = m; j-- > 0;) {
        const U128 top = static_cast<U128>(U[j + n]) << 64 | U[j + n - 1];
        U128 qhat = top / V[n - 1], rhat = top % V[n - 1];
        while (qhat >> 64 || qhat * V[n - 2] > (rhat << 64 | U[j + n - 2])) {
            --qhat;
            rhat += V[n - 1];
            if (rhat >> 64)
                break;
        }
        // U[j .. j + n] -= qhat V
        U128 carry = 0;
        uint64_t borrow = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const U128 product = qhat * V[i] + carry;
            carry = product >> 64;
            const U128 difference = static_cast<U128>(U[i + j]) - static_cast<uint64_t>(product) - borrow;
            U[i + j] = static_cast<uint64_t>(difference);
            borrow = static_cast<uint64_t>(difference >> 127); // 1 when it went below zero
        }
        const U128 difference = static_cast<U128>(U[j + n]) - carry - borrow;
        U[j + n] = static_cast<uint64_t>(difference);
        if (difference >> 127) { // one too many: add the divisor back
            --qhat;
            uint64_t c = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const U128 sum = static_cast<U128>(U[i + j]) + V[i] + c;
                U[i + j] = static_cast<uint64_t>(sum);
                c = static_cast<uint64_t>(sum >> 64);
            }
            U[j + n] += c;
        }
        q.FLimbs[j] = static_cast<uint64_t>(qhat);
    }
    q.Trim();
    u.Trim();
    inexact = !u.IsZero();
    return q;
}

TNatural TNatural::SquareRoot(const TNatural &a)
{
    // Newton's iteration x <- (x + a/x) / 2 in integers falls to the floor of
    // the root from any start at or above it, and stops there (the next x is
    // not smaller). The start: the root of a's top 63 or 64 bits in doubles,
    // within a part in 2^52 of theirs, plus 2, times 2^(half the bits below).
    if (a.IsZero())
        return a;
    const int low = std::max(0, (a.BitLength() - 63) / 2 * 2);
    TNatural x(static_cast<uint64_t>(std::sqrt(static_cast<double>(a.BitsFrom(low)))) + 2);
    x.ShiftLeft(low / 2);
    for (;;) {
        bool inexact = false;
        TNatural next = Quotient(a, x, inexact);
        next += x;
        next.ShiftRight(1);
        if (!(next < x))
            return x;
        x = next;
    }
}

bool operator<(const TNatural &a, const TNatural &b)
{
    if (a.FLimbs.size() != b.FLimbs.size())
        return a.FLimbs.size() < b.FLimbs.size();
    for (std::size_t i = a.FLimbs.size(); i-- > 0;)
        if (a.FLimbs[i] != b.FLimbs[i])
            return a.FLimbs[i] < b.FLimbs[i];
    return false;
}

void TNatural::Trim()
{
    while (!FLimbs.empty() && FLimbs.back() == 0)
        FLimbs.pop_back();
}

TExtendedBits RoundToExtendedBits(bool negative, const TNatural &n, bool inexact, int x)
{
    // The top 128 bits and whether anything below them is set decide the
    // rounding to 64 bits exactly as the whole number does.
    const int below = std::max(n.BitLength() - 128, 0);
    const unsigned __int128 top = static_cast<unsigned __int128>(n.BitsFrom(below + 64)) << 64 | n.BitsFrom(below);
    return RoundToExtended(negative, top, inexact || n.AnyBelow(below), x + below);
}
