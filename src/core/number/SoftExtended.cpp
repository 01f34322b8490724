#include "SoftExtended.h"
#include "Limbs.h"
#include "Portable.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

using U128 = unsigned __int128;

constexpr int kBias = 16383;
constexpr int kMaxExponentField = 0x7fff;

TSoftExtended DefaultNan()
{
    return TSoftExtended::FromBits(kDefaultNaN.SignExponent, kDefaultNaN.Significand);
}

TSoftExtended Infinity(bool negative)
{
    return TSoftExtended::FromBits(static_cast<uint16_t>((negative ? 0x8000 : 0) | kMaxExponentField),
                                   0x8000000000000000ull);
}

TSoftExtended Zero(bool negative)
{
    return TSoftExtended::FromBits(negative ? 0x8000 : 0, 0);
}

TSoftExtended Quiet(TSoftExtended nan)
{
    const TExtendedBits quiet = QuietNaN({nan.SignExponent(), nan.Significand()});
    return TSoftExtended::FromBits(quiet.SignExponent, quiet.Significand);
}

bool IsSignalling(TSoftExtended x)
{
    return x.IsNan() && !(x.Significand() >> 62 & 1);
}

// A NaN operand passed on as the x87 unit does, made quiet: of two NaNs a
// quiet one before a signalling one, else the one with the larger significand.
TSoftExtended PassNan(TSoftExtended a, TSoftExtended b)
{
    if (!a.IsNan())
        return Quiet(b);
    if (!b.IsNan())
        return Quiet(a);
    if (IsSignalling(a) != IsSignalling(b))
        return Quiet(IsSignalling(a) ? b : a);
    if (a.Significand() != b.Significand())
        return Quiet(a.Significand() > b.Significand() ? a : b);
    return Quiet(a.SignExponent() < b.SignExponent() ? a : b);
}

// A value taken apart; the arithmetic below uses it for finite nonzero ones.
TExtendedParts Unpack(TSoftExtended x)
{
    return PartsOf({x.SignExponent(), x.Significand()});
}

bool IsZero(TSoftExtended x)
{
    return (x.SignExponent() & 0x7fff) == 0 && x.Significand() == 0;
}

// (M + f) * 2^E as an extended value, rounded once.
TSoftExtended Round(bool negative, U128 M, bool inexact, int E)
{
    const TExtendedBits b = RoundToExtended(negative, M, inexact, E);
    return TSoftExtended::FromBits(b.SignExponent, b.Significand);
}

// The magnitude sum or difference of two finite values, a's exponent the larger.
TSoftExtended AddMagnitudes(TExtendedParts a, TExtendedParts b, bool subtract)
{
    // 63 guard bits below a's significand (the sum still fits 128 bits); b
    // aligned to them, its lost bits kept as one sticky bit.
    const U128 A = U128{a.M} << 63;
    const int shift = a.E - b.E;
    U128 B = U128{b.M} << 63;
    bool lost = false;
    if (shift >= 128) {
        lost = b.M != 0;
        B = 0;
    } else if (shift > 0) {
        lost = (B & (ShiftLeft128(1, shift) - 1)) != 0;
        B = ShiftRight128(B, shift);
    }
    const int E = a.E - 63;
    if (!subtract)
        return Round(a.negative, A + B, lost, E);
    if (A == B && !lost)
        return Zero(false); // x - x is +0 when rounding to nearest
    if (A > B || (A == B && lost)) {
        // A - (B + f) = (A - B - 1) + (1 - f) when f > 0.
        return Round(a.negative, A - B - (lost ? 1 : 0), lost, E);
    }
    return Round(!a.negative, B - A, lost, E); // only when nothing was lost
}

// The usual sum, of two normal values of one sign less than 64 binades apart,
// added in 64-bit words and rounded by RoundToExtended; false for any other,
// which the general path takes.
bool AddNormalsOfOneSign(TSoftExtended a, TSoftExtended b, TSoftExtended &sum)
{
    if (((a.SignExponent() ^ b.SignExponent()) & 0x8000) != 0)
        return false;
    int fieldA = a.SignExponent() & 0x7fff, fieldB = b.SignExponent() & 0x7fff;
    uint64_t big = a.Significand(), small = b.Significand();
    if (fieldA == 0 || fieldB == 0 || fieldA == kMaxExponentField || fieldB == kMaxExponentField ||
        !(big >> 63) || !(small >> 63))
        return false;
    if (fieldB > fieldA) {
        std::swap(fieldA, fieldB);
        std::swap(big, small);
    }
    const int shift = fieldA - fieldB;
    if (shift >= 64)
        return false;
    // small's bits that fall below big's last, left-aligned, and the sum above them.
    const uint64_t below = shift ? small << (64 - shift) : 0;
    const uint64_t upper = big + (shift ? small >> shift : small);
    // The exact sum as 128 bits: with a carry, one binade up (below's last bit is
    // 0, as shift < 64, so nothing is lost).
    const int E = fieldA - kBias - 63 - 64;
    const TExtendedBits rounded = upper < big
        ? RoundToExtended(a.SignBit(), U128{1} << 127 | U128{upper} << 63 | below >> 1, false, E + 1)
        : RoundToExtended(a.SignBit(), U128{upper} << 64 | below, false, E);
    sum = TSoftExtended::FromBits(rounded.SignExponent, rounded.Significand);
    return true;
}

TSoftExtended Add(TSoftExtended a, TSoftExtended b)
{
    if (TSoftExtended sum; AddNormalsOfOneSign(a, b, sum))
        return sum;
    if (a.IsNan() || b.IsNan())
        return PassNan(a, b);
    if (a.IsInf() || b.IsInf()) {
        if (a.IsInf() && b.IsInf() && a.SignBit() != b.SignBit())
            return DefaultNan();
        return a.IsInf() ? a : b;
    }
    if (IsZero(a) && IsZero(b))
        return Zero(a.SignBit() && b.SignBit());
    if (IsZero(a))
        return b;
    if (IsZero(b))
        return a;
    TExtendedParts ua = Unpack(a), ub = Unpack(b);
    // Order by magnitude's exponent; equal exponents are sorted out by the subtraction.
    if (ub.E > ua.E || (ub.E == ua.E && ub.M > ua.M))
        std::swap(ua, ub);
    return AddMagnitudes(ua, ub, ua.negative != ub.negative);
}

// Shifts a subnormal significand up to bit 63, lowering E to match.
void Normalize(TExtendedParts &u)
{
    const int shift = std::countl_zero(u.M);
    u.M <<= shift;
    u.E -= shift;
}

} // namespace

TSoftExtended::TSoftExtended(double d)
{
    const auto bits = BitCast<uint64_t>(d);
    const bool negative = bits >> 63;
    const int field = static_cast<int>(bits >> 52 & 0x7ff);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (field == 0x7ff) {
        *this = fraction == 0 ? Infinity(negative)
                              : FromBits(static_cast<uint16_t>((negative ? 0x8000 : 0) | kMaxExponentField),
                                         0xc000000000000000ull | fraction << 11);
        return;
    }
    if (field == 0) {
        *this = Round(negative, fraction, false, -1074);
        return;
    }
    // Every normal double is a normal extended value: only the fields move.
    *this = FromBits(static_cast<uint16_t>((negative ? 0x8000 : 0) | (field - 1023 + kBias)),
                     (fraction | uint64_t{1} << 52) << 11);
}

TSoftExtended TSoftExtended::FromInt(int64_t v)
{
    const bool negative = v < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    return Round(negative, magnitude, false, 0);
}

TSoftExtended::operator double() const
{
    const bool negative = SignBit();
    const uint64_t sign = negative ? uint64_t{1} << 63 : 0;
    if (IsNan()) // the top 52 fraction bits, kept quiet
        return BitCast<double>(sign | uint64_t{0x7ff} << 52 | uint64_t{1} << 51 | (FSignificand << 1 >> 12));
    if (IsInf())
        return BitCast<double>(sign | uint64_t{0x7ff} << 52);
    if (IsZero(*this))
        return BitCast<double>(sign);
    const TExtendedParts u = Unpack(*this);
    uint64_t S;
    int lsb;
    RoundBits(u.M, false, u.E, 53, -1074, S, lsb);
    if (S == 0)
        return BitCast<double>(sign);
    if (!(S >> 52)) // a subnormal double
        return BitCast<double>(sign | S);
    const int field = lsb + 52 + 1023;
    if (field >= 0x7ff)
        return BitCast<double>(sign | uint64_t{0x7ff} << 52);
    return BitCast<double>(sign | static_cast<uint64_t>(field) << 52 | (S & ((uint64_t{1} << 52) - 1)));
}

TSoftExtended operator+(TSoftExtended a, TSoftExtended b)
{
    return Add(a, b);
}

TSoftExtended operator-(TSoftExtended a, TSoftExtended b)
{
    return Add(a, b.IsNan() ? b : -b);
}

TSoftExtended operator*(TSoftExtended a, TSoftExtended b)
{
    if (a.IsNan() || b.IsNan())
        return PassNan(a, b);
    const bool negative = a.SignBit() != b.SignBit();
    if (a.IsInf() || b.IsInf()) {
        if (IsZero(a) || IsZero(b))
            return DefaultNan();
        return Infinity(negative);
    }
    if (IsZero(a) || IsZero(b))
        return Zero(negative);
    const TExtendedParts ua = Unpack(a), ub = Unpack(b);
    return Round(negative, U128{ua.M} * ub.M, false, ua.E + ub.E);
}

TSoftExtended operator/(TSoftExtended a, TSoftExtended b)
{
    if (a.IsNan() || b.IsNan())
        return PassNan(a, b);
    const bool negative = a.SignBit() != b.SignBit();
    if (a.IsInf())
        return b.IsInf() ? DefaultNan() : Infinity(negative);
    if (b.IsInf())
        return Zero(negative);
    if (IsZero(b))
        return IsZero(a) ? DefaultNan() : Infinity(negative);
    if (IsZero(a))
        return Zero(negative);
    TExtendedParts ua = Unpack(a), ub = Unpack(b);
    Normalize(ua);
    Normalize(ub);
    // 128 quotient bits in two long divisions, and whether a remainder is left.
    const int first = ua.M >= ub.M ? 63 : 64;
    const U128 q1 = (U128{ua.M} << first) / ub.M;
    const U128 r1 = (U128{ua.M} << first) % ub.M;
    const U128 q2 = (r1 << 64) / ub.M;
    const U128 r2 = (r1 << 64) % ub.M;
    return Round(negative, q1 << 64 | q2, r2 != 0, ua.E - ub.E - first - 64);
}

bool operator==(TSoftExtended a, TSoftExtended b)
{
    if (a.IsNan() || b.IsNan())
        return false;
    if (IsZero(a) && IsZero(b))
        return true;
    return a.SignExponent() == b.SignExponent() && a.Significand() == b.Significand();
}

bool operator<(TSoftExtended a, TSoftExtended b)
{
    if (a.IsNan() || b.IsNan() || (IsZero(a) && IsZero(b)))
        return false;
    if (a.SignBit() != b.SignBit())
        return a.SignBit();
    const auto magnitude = [](TSoftExtended x) {
        return U128{static_cast<uint64_t>(x.SignExponent() & 0x7fff)} << 64 | x.Significand();
    };
    return a.SignBit() ? magnitude(b) < magnitude(a) : magnitude(a) < magnitude(b);
}

bool TSoftExtended::TryRoundToInt32(int32_t &out) const
{
    out = 0;
    if (IsNan() || IsInf())
        return false;
    if (IsZero(*this))
        return true;
    const TExtendedParts u = Unpack(*this);
    if (u.E > 0)
        return false; // at least 2^64
    uint64_t S;
    int lsb;
    // To whole numbers: no bit below 2^0.
    RoundBits(u.M, false, u.E, 64, 0, S, lsb);
    if (lsb > 0 || S > (u.negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1))
        return false;
    out = static_cast<int32_t>(u.negative ? 0 - S : S);
    return true;
}
