#pragma once
// From the text of an entry field to the double the drawing uses.

#include "Arith.h"

#include <string_view>

// The decimal value of an entry text, in extended precision. Never fails.
//
// Accepted: blanks (code 32 only), an optional "+" or "-", digits, optionally
// "." and more digits, optionally "E" or "e" with an optional sign and at least
// one digit, and nothing after. The decimal point is always ".". The digits are
// gathered as one whole number M (M * 10 + digit, each step rounded to the
// 64-bit significand), and the value is M * 10^k, correctly rounded, with k the
// exponent less the count of fraction digits; k >= 5120 gives infinity (even
// for M = 0), k <= -5120 gives 0.
//
// Any other text takes the whole number of the integer and fraction digits read
// before the offending character, with no sign, point or exponent applied.
//
//   "-0.6" -> -0.6 (the extended value nearest)   " 2.5" -> 2.5   "2.5 " -> 25   "1,5" -> 1
//   ""     -> 0                 "."    -> 0        "E3"   -> 0    "-"   -> -0
//   "1.5e3x" -> 15              "0e6000" -> +inf   "1e-40" -> 1e-40
TExtended ConvertText(std::string_view text);

// Rounds to the 6-byte real format and widens back to double (exactly): the
// significand is cut to 40 bits, rounding half away from zero; a magnitude
// below 2^-128 becomes +0, and one of 2^127 or more (infinity included) raises
// "Floating point overflow".
//   -0.6 (extended) -> -0.600000000000363797880709171295166015625
//   1e-40 -> 0    1e39 -> overflow
double RoundReal48(TExtended value);

// One field: ConvertText, then RoundReal48.
inline double ReadEntry(std::string_view text)
{
    return RoundReal48(ConvertText(text));
}
