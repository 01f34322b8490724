#include "Natural.h"

#include "Limbs.h"

#include <algorithm>
#include <bit>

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

TNatural TNatural::Quotient(TNatural a, const TNatural &b, bool &inexact)
{
    // Long division, one quotient bit at a time.
    TNatural q;
    const int bits = a.BitLength() - b.BitLength();
    if (bits >= 0) {
        TNatural shifted = b;
        shifted.ShiftLeft(bits);
        q.FLimbs.assign(static_cast<std::size_t>(bits / 64) + 1, 0);
        for (int i = bits; i >= 0; --i) {
            if (!(a < shifted)) {
                a -= shifted;
                q.FLimbs[static_cast<std::size_t>(i / 64)] |= uint64_t{1} << (i % 64);
            }
            shifted.ShiftRight(1);
        }
        q.Trim();
    }
    inexact = !a.IsZero();
    return q;
}

TNatural TNatural::SquareRoot(TNatural a)
{
    // Digit by digit, one root bit at a time: root holds the bits found, as
    // (2 root) 2^i for the root bit i being tried, so that a takes away
    // (2 root + 2^i) 2^i exactly when that bit is set.
    TNatural root;
    if (a.IsZero())
        return root;
    const int top = (a.BitLength() - 1) / 2;
    TNatural bit = PowerOfTwo(2 * top);
    for (int i = top; i >= 0; --i) {
        TNatural trial = root;
        trial += bit;
        root.ShiftRight(1);
        if (!(a < trial)) {
            a -= trial;
            root += bit;
        }
        bit.ShiftRight(2);
    }
    return root;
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
