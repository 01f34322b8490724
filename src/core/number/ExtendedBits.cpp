#include "ExtendedBits.h"
#include "Limbs.h"

#include <algorithm>
#include <bit>

namespace {
using U128 = unsigned __int128;
}

int BitLength128(U128 v)
{
    const auto high = static_cast<uint64_t>(v >> 64);
    return high ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<uint64_t>(v));
}


void RoundBits(U128 M, bool inexact, int E, int bits, int lowest, uint64_t &S, int &lsb)
{
    if (M == 0) {
        S = 0;
        lsb = lowest;
        return;
    }
    const int top = BitLength128(M) - 1 + E;
    lsb = std::max(top - (bits - 1), lowest);
    const int drop = lsb - E;
    if (drop <= 0) {
        S = static_cast<uint64_t>(ShiftLeft128(M, -drop)); // exact: an inexact tail stays below half
        return;
    }
    const U128 kept = drop >= 128 ? 0 : ShiftRight128(M, drop);
    const bool half = drop <= 128 && (ShiftRight128(M, drop - 1) & 1);
    const bool rest = inexact || (drop >= 2 && (drop - 1 >= 128 ? M != 0 : (M & (ShiftLeft128(1, drop - 1) - 1)) != 0));
    S = static_cast<uint64_t>(kept);
    if (half && (rest || (S & 1))) {
        ++S;
        if (bits < 64 ? S == uint64_t{1} << bits : S == 0) {
            S = uint64_t{1} << (bits - 1);
            ++lsb;
        }
    }
}

TExtendedBits RoundToExtended(bool negative, U128 M, bool inexact, int E)
{
    const uint16_t sign = negative ? 0x8000 : 0;
    // The usual case, a product or sum of 65 to 128 bits rounded to a normal
    // value, on the two 64-bit halves (a 32-bit target would otherwise pay for
    // library calls at every operation).
    if (const auto high = static_cast<uint64_t>(M >> 64)) {
        const int n = std::countl_zero(high);
        const auto low = static_cast<uint64_t>(M);
        uint64_t top = n ? high << n | low >> (64 - n) : high; // M's 64 highest bits
        const uint64_t below = low << n;                       // the bits under them
        int field = E + 64 - n + 63 + 16383;
        if (field >= 1) {
            const bool half = below >> 63;
            if (half && ((below << 1) != 0 || inexact || (top & 1)) && ++top == 0) {
                top = uint64_t{1} << 63;
                ++field;
            }
            if (field >= 0x7fff)
                return {static_cast<uint16_t>(sign | 0x7fff), uint64_t{1} << 63};
            return {static_cast<uint16_t>(sign | field), top};
        }
    }
    if (M == 0 && !inexact)
        return {sign, 0};
    uint64_t S;
    int lsb;
    RoundBits(M, inexact, E, 64, kLowestBitExponent, S, lsb);
    if (S == 0)
        return {sign, 0};
    if (!(S >> 63)) // subnormal: lsb is the lowest
        return {sign, S};
    const int field = lsb + 63 + 16383;
    if (field >= 0x7fff)
        return {static_cast<uint16_t>(sign | 0x7fff), uint64_t{1} << 63};
    return {static_cast<uint16_t>(sign | field), S};
}
