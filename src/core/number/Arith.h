#pragma once
// Floating-point ground rules shared by every part of the program.
//
// Every expression is evaluated in extended precision, the format of the x87
// extended real (64-bit significand), and rounded to double where it is
// stored. The pictures depend on that bit for bit. TExtended is that type:
// the hardware's long double on x86-64 with GCC or Clang, and elsewhere (or
// when configured with -DGRAPH3D_SOFT_EXTENDED=ON) TSoftExtended, the same
// format in software with results equal bit for bit.

#include "ExtendedBits.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#if GRAPH3D_SOFT_EXTENDED
#include "SoftExtended.h"

using TExtended = TSoftExtended;
inline constexpr const char *kExtendedBackend = "software";

inline TExtended ExtendedFromBits(TExtendedBits b)
{
    return TSoftExtended::FromBits(b.SignExponent, b.Significand);
}

inline TExtendedBits BitsOf(TExtended v)
{
    return {v.SignExponent(), v.Significand()};
}

inline bool TryRoundToInt32(TExtended v, int32_t &out)
{
    return v.TryRoundToInt32(out);
}

inline bool IsInfinite(TExtended v)
{
    return v.IsInf();
}

inline bool IsNotANumber(TExtended v)
{
    return v.IsNan();
}

inline bool SignBit(TExtended v)
{
    return v.SignBit();
}

inline TExtended Abs(TExtended v)
{
    return v.SignBit() ? -v : v;
}
#else
static_assert(std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384,
              "the hardware backend needs the x87 extended long double; configure with -DGRAPH3D_SOFT_EXTENDED=ON");

using TExtended = long double;
inline constexpr const char *kExtendedBackend = "x87";

inline TExtended ExtendedFromBits(TExtendedBits b)
{
    return X87FromBits(b);
}

inline TExtendedBits BitsOf(TExtended v)
{
    return X87Bits(v);
}

// Rounds to the nearest 32-bit integer, ties to even; false outside the range.
inline bool TryRoundToInt32(TExtended v, int32_t &out)
{
    // llrintl compiles to a single fistp under the default round-to-nearest mode;
    // out-of-range values and NaN give the "integer indefinite" INT64_MIN.
    const long long r = __builtin_llrintl(v);
    out = static_cast<int32_t>(r);
    return r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max();
}

// These stay single x87 instructions where they are hot (every stored value
// is checked for overflow).
inline bool IsInfinite(TExtended v)
{
    return std::isinf(v);
}

inline bool IsNotANumber(TExtended v)
{
    return std::isnan(v);
}

inline bool SignBit(TExtended v)
{
    return std::signbit(v);
}

inline TExtended Abs(TExtended v)
{
    return std::fabs(v);
}
#endif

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

// Rounds an extended value to the nearest 32-bit signed integer, ties to even.
// A result outside the 32-bit range (or a NaN) is an invalid operation.
//   RoundToInt32(2.5) == 2   RoundToInt32(3.5) == 4   RoundToInt32(-2.5) == -2
//   RoundToInt32(2147483647.5) raises "Invalid floating point operation"
inline int32_t RoundToInt32(TExtended v)
{
    int32_t r;
    if (!TryRoundToInt32(v, r))
        RaiseMathError(kInvalidOperation);
    return r;
}

// Puts the floating-point unit in the mode the arithmetic above assumes:
// round to nearest, x87 precision control at 64 bits (nothing to do for the
// software backend).
void SetFloatingPointMode();

// A stored result: the extended value rounded to double, where a finite value
// too large for a double is an overflow.
inline bool StoreOverflows(TExtended v, double &stored)
{
    stored = static_cast<double>(v);
    return std::isinf(stored) && !IsInfinite(v) && !IsNotANumber(v);
}

inline double StoreDouble(TExtended v)
{
    double d;
    if (StoreOverflows(v, d))
        RaiseMathError(kOverflow);
    return d;
}
