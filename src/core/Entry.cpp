#include "Entry.h"

#include "Arith.h"
#include "Decimal.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// 10^n for n <= 27 is exact in extended precision (5^27 < 2^64).
constexpr int kExactPowers = 27;

TExtended ExactPowerOfTen(int n)
{
    TExtended p(1.0);
    for (int i = 0; i < n; ++i)
        p = p * TExtended(10.0);
    return p;
}

// M * 10^k correctly rounded to extended precision, for |k| < 5120.
TExtended Scale(TExtended M, long long k)
{
    if (M == TExtended(0.0) || k == 0 || IsInfinite(M))
        return M;
    if (k > 0 && k <= kExactPowers)
        return M * ExactPowerOfTen(static_cast<int>(k));
    if (k < 0 && k >= -kExactPowers)
        return M / ExactPowerOfTen(static_cast<int>(-k));
    // M is a whole number m * 2^e with m < 2^64 (its significand and
    // exponent): m * 2^e * 10^k in exact integers, rounded once.
    const TExtendedBits bits = BitsOf(M);
    return ScaleDecimal(bits.Significand, LastBitExponent(bits), static_cast<int>(k));
}

} // namespace

TExtended ConvertText(std::string_view s)
{
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    TExtended M(0.0);
    long long fractionDigits = 0;
    while (i < n && IsDigit(s[i]))
        M = M * TExtended(10.0) + TExtended(s[i++] - '0');
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && IsDigit(s[i])) {
            M = M * TExtended(10.0) + TExtended(s[i++] - '0');
            ++fractionDigits;
        }
    }
    long long exponent = 0;
    if (i < n && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            negativeExponent = s[i] == '-';
            ++i;
        }
        if (i == n || !IsDigit(s[i]))
            return M; // an exponent needs a digit
        while (i < n && IsDigit(s[i])) {
            // Saturate: past a billion only the sign of the net exponent matters.
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (s[i] - '0');
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != n)
        return M; // malformed: the digits read so far, nothing else applied

    const long long k = exponent - fractionDigits;
    TExtended value(0.0);
    if (k >= 5120)
        value = TExtended(std::numeric_limits<double>::infinity());
    else if (k > -5120)
        value = Scale(M, k);
    return negative ? -value : value;
}

double RoundReal48(TExtended value)
{
    if (IsNotANumber(value))
        RaiseMathError(kInvalidOperation);
    if (IsInfinite(value))
        RaiseMathError(kOverflow);
    const TExtendedBits bits = BitsOf(value);
    uint64_t m = bits.Significand;
    if (m == 0)
        return 0.0; // a negative zero becomes +0 too
    // |value| = m * 2^E; with m's top bit at position top, keep 40 bits.
    int E = LastBitExponent(bits);
    const int top = 63 - __builtin_clzll(m);
    const int drop = top - 39;
    if (drop > 0) {
        // Half away from zero: the magnitude rounds up on a tie.
        m = (m >> drop) + (m >> (drop - 1) & 1);
        E += drop;
    }
    // m * 2^E with m < 2^41 (2^40 after a carry): exact as a double where it is kept.
    const int magnitudeTop = 63 - __builtin_clzll(m) + E;
    if (magnitudeTop < -128)
        return 0.0;
    if (magnitudeTop >= 127)
        RaiseMathError(kOverflow);
    const double magnitude = std::ldexp(static_cast<double>(m), E);
    return bits.SignExponent >> 15 ? -magnitude : magnitude;
}
