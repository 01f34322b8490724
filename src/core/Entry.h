#pragma once
// From the text of an entry field to the double the drawing uses.

#include "Arith.h"

#include <optional>
#include <string>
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

// ConvertText, and whether the text is a number as written: read to its end,
// with at least one digit before any exponent.
//   "2.5" -> 2.5, complete    "-1e5" -> -100000, complete
//   "2.5 " -> 25, not         "" -> 0, not        "." -> 0, not    "1e" -> 1, not
struct TTextReading {
    TExtended Value;
    bool Complete;
};
TTextReading ReadText(std::string_view text);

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

// The shortest text that ReadEntry reads back as v: the fewest significant
// digits, written plain or with an exponent, whichever is shorter (plain on a
// tie). For a value ReadEntry stored it always exists; any other double gets
// 17 digits.
//   25 -> "25"    1000 -> "1e3"    100 -> "100"    -0.5 -> "-0.5"    0.01 -> "0.01"
//   0.001 -> "1e-3"    0 -> "0"
//   ReadEntry("-0.6") -> "-0.6"   (not its 40-bit value's 13 digits)
std::string ShortestEntryText(double v);

// A field's text for a value worked out (an edge of a zoomed or panned
// window): the shortest text whose stored value lies within tolerance of v,
// with that value; else the shortest for the value a field stores of v
// itself. Nothing when a field cannot hold v (it overflows).
//   -4.95000000000018, tolerance 1e-9 -> {"-4.95", -4.95's stored value}
//   1.3499999999990905, tolerance 0 -> {"1.349999999999", ...}
struct TNearbyEntry {
    std::string Text;
    double Stored;
};
std::optional<TNearbyEntry> NearbyEntryText(double v, double tolerance);

// The shortest text that reads back as v in the C library (strtod), written
// as std::to_chars(v) writes it: the fewest significant digits (the nearest
// such decimal), plain or as d.ddde+XX (at least two exponent digits, always a
// sign), whichever is shorter, plain on a tie; a whole number written plain
// with its exact digits. For the reports, where a standard library may lack
// to_chars for doubles.
//   0.1 -> "0.1"    1e21 -> "1e+21"    0.0001 -> "1e-04"    -0.0 -> "-0"    123456 -> "123456"
//   2^55 -> "36028797018963968"
std::string ShortestRoundTripText(double v);

// What a field's text tells a user who reads it as a number: nothing when it is
// one as written (ReadText's Complete), else what Start will store from it.
//   "2.5 " -> "read as 25"    "1,5" -> "read as 1"    "" -> "read as 0"
//   "2.5" -> nothing          "1e39" -> nothing (a number, if too large)
//   "1" + 45 zeros + "x" -> "read as a number too large: Start stops with
//                            \"Floating point overflow.\""
std::optional<std::string> EntryHint(std::string_view text);

// What a single-line field keeps of a pasted text: everything before its first
// line break (CR or LF).
//   "2.5\n" -> "2.5"    "2.5\r\n7" -> "2.5"    "2.5\t" -> "2.5\t"    "\n2" -> ""
std::string_view PastedEntryText(std::string_view pasted);

// What a field's tooltip shows of a text too long for the field: all of it, or
// past kShownEntryChars characters (Unicode code points of the UTF-8 text) the
// first ones, "…" and how many there are.
//   "12.5" -> "12.5"    "9" x 300 -> "9" x 200 + "… (300 characters)"
inline constexpr int kShownEntryChars = 200;
std::string ShownEntryText(std::string_view text);
