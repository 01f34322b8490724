#include "Entry.h"

#include "Arith.h"
#include "Decimal.h"
#include "Messages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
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

TTextReading ReadText(std::string_view s)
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
    const std::size_t digitsFrom = i;
    while (i < n && IsDigit(s[i]))
        M = M * TExtended(10.0) + TExtended(s[i++] - '0');
    bool anyDigit = i != digitsFrom;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && IsDigit(s[i])) {
            M = M * TExtended(10.0) + TExtended(s[i++] - '0');
            ++fractionDigits;
            anyDigit = true;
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
            return {M, false}; // an exponent needs a digit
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
        return {M, false}; // malformed: the digits read so far, nothing else applied

    const long long k = exponent - fractionDigits;
    TExtended value(0.0);
    if (k >= 5120)
        value = TExtended(std::numeric_limits<double>::infinity());
    else if (k > -5120)
        value = Scale(M, k);
    return {negative ? -value : value, anyDigit};
}

TExtended ConvertText(std::string_view text)
{
    return ReadText(text).Value;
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

namespace {

// v with `digits` significant decimal digits (correctly rounded by the C
// library), written plain or with an exponent, whichever is shorter.
std::string DecimalText(double v, int digits)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, v);
    // buffer: [-]d[.ddd]e(+|-)xx
    const std::string_view text(buffer);
    const std::size_t e = text.find('e');
    const bool negative = text[0] == '-';
    std::string significand;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (text[i] != '.')
            significand += text[i];
    while (significand.size() > 1 && significand.back() == '0')
        significand.pop_back();
    const int exponent = std::atoi(buffer + e + 1);
    const int count = static_cast<int>(significand.size());

    std::string scientific = significand.substr(0, 1);
    if (count > 1)
        scientific += "." + significand.substr(1);
    if (exponent != 0)
        scientific += "e" + std::to_string(exponent);

    std::string plain;
    if (exponent < 0)
        plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + significand;
    else if (exponent + 1 >= count)
        plain = significand + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
    else
        plain = significand.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
                significand.substr(static_cast<std::size_t>(exponent) + 1);

    const std::string &shorter = plain.size() <= scientific.size() ? plain : scientific;
    return negative ? "-" + shorter : shorter;
}

bool ReadsBackAs(const std::string &text, double v)
{
    try {
        return ReadEntry(text) == v;
    } catch (const EMathError &) {
        return false;
    }
}

} // namespace

std::string ShortestEntryText(double v)
{
    if (v == 0 || !std::isfinite(v))
        return v == 0 ? "0" : DecimalText(v, 17);
    for (int digits = 1; digits < 17; ++digits) {
        std::string text = DecimalText(v, digits);
        if (ReadsBackAs(text, v))
            return text;
    }
    return DecimalText(v, 17);
}

std::optional<std::string> EntryHint(std::string_view text)
{
    const TTextReading reading = ReadText(text);
    if (reading.Complete)
        return std::nullopt;
    try {
        return "read as " + ShortestEntryText(RoundReal48(reading.Value));
    } catch (const EMathError &failure) {
        return "read as a number too large: Start stops with \"" + BoxText(failure.what()) + "\"";
    }
}

std::string_view PastedEntryText(std::string_view pasted)
{
    return pasted.substr(0, pasted.find_first_of("\r\n"));
}
