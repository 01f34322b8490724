#pragma once
// Decimal scaling in integer arithmetic: no C library conversion, the same
// result on every processor.

#include "Arith.h"

#include <cstdint>
#include <string_view>

// m * 2^e * 10^k rounded once to the extended format: a 64-bit significand,
// ties to even, subnormal below 2^-16382 down to 2^-16445, infinity from
// 2^16384 on. Exact integers throughout, so every k gives the nearest value.
//   ScaleDecimal(1, 0, -1)   == the extended value nearest 0.1 (0x3ffb:cccccccccccccccd)
//   ScaleDecimal(1, 0, 4932) == +inf          ScaleDecimal(2, 0, -4951) == the smallest subnormal
// k may be anything from -20000 to 20000; e from -64 to 20000.
TExtended ScaleDecimal(uint64_t m, int e, int k);

// The decimal numeral digits * 10^k (digits: decimal digits, as many as
// written) rounded once to the extended format, as ScaleDecimal rounds:
// infinity where the value reaches the format's overflow threshold, 0 or a
// subnormal below its range. k may be anything a long holds.
//   NearestExtended("1", -2) == the extended value nearest 0.01
//   NearestExtended("000", 7) == 0     NearestExtended("12", 4931) == +inf
TExtended NearestExtended(std::string_view digits, long k);
