#pragma once
// Floating-point ground rules shared by every part of the program.
//
// Every expression is evaluated in x87 extended precision (long double, 64-bit
// significand) and rounded to double where it is stored. The pictures depend on
// that bit for bit, so refuse to build anywhere else.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

static_assert(std::numeric_limits<long double>::digits == 64,
              "graph3d needs long double with a 64-bit significand (x87 extended precision)");

// An extended value's encoding: sign and 15-bit exponent (bias 16383), then
// the 64-bit significand with its explicit integer bit.
struct TExtendedBits {
    uint16_t SignExponent;
    uint64_t Significand;
    bool operator==(const TExtendedBits &) const = default;
};

// The x87 long double holds exactly these ten bytes, significand first.
inline long double FromExtendedBits(TExtendedBits b)
{
    long double v = 0;
    std::memcpy(&v, &b.Significand, 8);
    std::memcpy(reinterpret_cast<char *>(&v) + 8, &b.SignExponent, 2);
    return v;
}

inline TExtendedBits ExtendedBitsOf(long double v)
{
    TExtendedBits b;
    std::memcpy(&b.Significand, &v, 8);
    std::memcpy(&b.SignExponent, reinterpret_cast<const char *>(&v) + 8, 2);
    return b;
}

// The three floating-point events that stop a handler. The message is the text
// the error box shows, before BoxText adds its final ".".
class EMathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char *kDivisionByZero = "Floating point division by zero";
inline constexpr const char *kInvalidOperation = "Invalid floating point operation";
inline constexpr const char *kOverflow = "Floating point overflow";

[[noreturn]] void RaiseMathError(const char *message);

// The text of the error box: the message, with "." appended when its last
// character sorts after "." (so "Floating point overflow" gets one, while a
// message that already ends in "." or "!" does not).
//   BoxText("Floating point overflow") == "Floating point overflow."
//   BoxText("Done.") == "Done."    BoxText("") == ""
std::string BoxText(std::string_view message);

// The application's title, used as the error box's caption: the program file's
// name without its directory, cut at its first ".", every character after the
// first in lower case.
//   ApplicationTitle("/usr/bin/graph3d") == "graph3d"
//   ApplicationTitle("C:\\Prog\\Graph3D_2005.EXE") == "Graph3d_2005"
std::string ApplicationTitle(std::string_view programPath);

// Rounds an extended value to the nearest 32-bit signed integer, ties to even.
// A result outside the 32-bit range (or a NaN) is an invalid operation.
//   RoundToInt32(2.5L) == 2   RoundToInt32(3.5L) == 4   RoundToInt32(-2.5L) == -2
//   RoundToInt32(2147483647.5L) raises "Invalid floating point operation"
inline bool TryRoundToInt32(long double v, int32_t &out)
{
    // llrintl compiles to a single fistp under the default round-to-nearest mode;
    // out-of-range values and NaN give the "integer indefinite" INT64_MIN.
    const long long r = __builtin_llrintl(v);
    out = static_cast<int32_t>(r);
    return r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max();
}

inline int32_t RoundToInt32(long double v)
{
    int32_t r;
    if (!TryRoundToInt32(v, r))
        RaiseMathError(kInvalidOperation);
    return r;
}

// Puts the floating-point unit in the mode the arithmetic above assumes:
// round to nearest, x87 precision control at 64 bits.
void SetFloatingPointMode();

// A stored result: the extended value rounded to double, where a finite value
// too large for a double is an overflow.
inline bool StoreOverflows(long double v, double &stored)
{
    stored = static_cast<double>(v);
    return std::isinf(stored) && std::isfinite(v);
}

inline double StoreDouble(long double v)
{
    double d;
    if (StoreOverflows(v, d))
        RaiseMathError(kOverflow);
    return d;
}
