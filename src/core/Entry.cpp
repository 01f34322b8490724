#include "Entry.h"

#include "Arith.h"
#include "Decimal.h"
#include "Messages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The exponent style of a text: the entry fields' own ("1.5e-3"), or the C
// library's ("1.5e-03", at least two digits and always a sign).
enum class TExponentStyle { Entry, C };

// sign, digits d1 d2 ... (no trailing zeros) and exponent: d1.d2... * 10^exponent,
// written plain or with an exponent, whichever is shorter (plain on a tie).
std::string DecimalText(bool negative, std::string significand, int exponent, TExponentStyle style)
{
    while (significand.size() > 1 && significand.back() == '0')
        significand.pop_back();
    const int count = static_cast<int>(significand.size());

    std::string scientific = significand.substr(0, 1);
    if (count > 1)
        scientific += "." + significand.substr(1);
    if (style == TExponentStyle::C) {
        char tail[16]; // room for any int, though a double's exponent has at most 3 digits
        std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
        scientific += tail;
    } else if (exponent != 0) {
        scientific += "e" + std::to_string(exponent);
    }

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

// |v| to `digits` significant digits, correctly rounded by the C library: the
// digits as a whole number and the power of ten of the first.
struct TDigits {
    uint64_t whole;
    int exponent;
};

TDigits DigitsOf(double v, int digits)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, std::fabs(v));
    TDigits d{0, std::atoi(std::strchr(buffer, 'e') + 1)};
    for (const char *c = buffer; *c != 'e'; ++c)
        if (*c != '.')
            d.whole = d.whole * 10 + static_cast<uint64_t>(*c - '0');
    return d;
}

// v with `digits` significant decimal digits (correctly rounded by the C
// library), written as DecimalText writes it.
std::string DecimalText(double v, int digits, TExponentStyle style = TExponentStyle::Entry)
{
    const TDigits d = DigitsOf(v, digits);
    return DecimalText(std::signbit(v), std::to_string(d.whole), d.exponent, style);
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

std::optional<TNearbyEntry> NearbyEntryText(double v, double tolerance)
{
    if (v != 0 && std::isfinite(v))
        for (int digits = 1; digits < 17; ++digits) {
            try {
                const double stored = ReadEntry(DecimalText(v, digits));
                if (std::fabs(stored - v) <= tolerance)
                    return TNearbyEntry{ShortestEntryText(stored), stored};
            } catch (const EMathError &) {
                // rounded up beyond the fields' range: more digits
            }
        }
    try {
        const double stored = RoundReal48(TExtended(v));
        return TNearbyEntry{ShortestEntryText(stored), stored};
    } catch (const EMathError &) {
        return std::nullopt;
    }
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

std::string ShownEntryText(std::string_view text)
{
    // A character starts at every byte that is not a UTF-8 continuation byte.
    std::size_t characters = 0;
    std::size_t cut = text.size();
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80 && characters++ == kShownEntryChars)
            cut = i;
    if (characters <= kShownEntryChars)
        return std::string(text);
    return std::string(text.substr(0, cut)) + "… (" + std::to_string(characters) + " characters)";
}

namespace {

// ShortestRoundTripText's digits, before the padding of a whole number.
std::string ShortestDigitsText(double v)
{
    const double magnitude = std::fabs(v);
    const auto readsBack = [magnitude](uint64_t whole, int exponent, int digits) {
        const std::string text = std::to_string(whole) + "e" + std::to_string(exponent - (digits - 1));
        return std::strtod(text.c_str(), nullptr) == magnitude;
    };
    for (int digits = 1; digits <= 17; ++digits) {
        const TDigits d = DigitsOf(v, digits);
        if (readsBack(d.whole, d.exponent, digits))
            return DecimalText(std::signbit(v), std::to_string(d.whole), d.exponent, TExponentStyle::C);
        // At a power of two the values that read back reach further up than
        // down: the nearest decimal of this length may miss while its
        // neighbour on the far side reads back.
        for (const uint64_t whole : {d.whole + 1, d.whole - 1}) {
            if (!readsBack(whole, d.exponent, digits))
                continue;
            const std::string text = std::to_string(whole);
            // 10^digits, or 10^(digits-1) - 1: the first digit's power moves.
            const int exponent = d.exponent + static_cast<int>(text.size()) - digits;
            return DecimalText(std::signbit(v), text, exponent, TExponentStyle::C);
        }
    }
    return DecimalText(v, 17, TExponentStyle::C);
}

} // namespace

std::string ShortestRoundTripText(double v)
{
    if (v == 0 || !std::isfinite(v)) {
        const char *const word = v == 0 ? "0" : std::isnan(v) ? "nan" : "inf";
        return std::signbit(v) ? std::string("-") + word : word;
    }
    std::string text = ShortestDigitsText(v);
    // A whole number written plain is as long with its own digits as with the
    // shortest digits padded by zeros, and those are exact: to_chars takes them.
    if (std::fabs(v) >= 0x1p53 && text.find_first_of(".e") == std::string::npos) {
        char exact[400];
        std::snprintf(exact, sizeof exact, "%.0f", v);
        return exact;
    }
    return text;
}
