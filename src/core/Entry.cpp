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

long double ExactPowerOfTen(int n)
{
    long double p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// M * 10^k correctly rounded to extended precision, for |k| < 5120.
long double Scale(long double M, long long k)
{
    if (M == 0 || k == 0 || std::isinf(M))
        return M;
    if (k > 0 && k <= kExactPowers)
        return M * ExactPowerOfTen(static_cast<int>(k));
    if (k < 0 && k >= -kExactPowers)
        return M / ExactPowerOfTen(static_cast<int>(-k));
    // M is a whole number m * 2^e with m < 2^64: m * 2^e * 10^k in exact
    // integers, rounded once.
    int e = 0;
    uint64_t m = 0;
    if (M < 0x1p64L) {
        m = static_cast<uint64_t>(M);
    } else {
        const long double f = std::frexp(M, &e);
        m = static_cast<uint64_t>(std::ldexp(f, 64));
        e -= 64;
    }
    return ScaleDecimal(m, e, static_cast<int>(k));
}

} // namespace

long double ConvertText(std::string_view s)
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
    long double M = 0;
    long long fractionDigits = 0;
    while (i < n && IsDigit(s[i]))
        M = M * 10 + (s[i++] - '0');
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && IsDigit(s[i])) {
            M = M * 10 + (s[i++] - '0');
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
    long double value = 0;
    if (k >= 5120)
        value = std::numeric_limits<long double>::infinity();
    else if (k > -5120)
        value = Scale(M, k);
    return negative ? -value : value;
}

double RoundReal48(long double value)
{
    if (std::isnan(value))
        RaiseMathError(kInvalidOperation);
    if (std::isinf(value))
        RaiseMathError(kOverflow);
    if (value == 0)
        return 0.0; // a negative zero becomes +0 too
    int e = 0;
    const long double f = std::frexp(std::fabs(value), &e);        // [0.5, 1)
    const long double significand = std::round(std::ldexp(f, 40)); // half away from zero
    const long double magnitude = std::ldexp(significand, e - 40);
    if (magnitude < 0x1p-128L)
        return 0.0;
    if (magnitude >= 0x1p127L)
        RaiseMathError(kOverflow);
    return static_cast<double>(value < 0 ? -magnitude : magnitude);
}
