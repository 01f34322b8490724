#!/usr/bin/env python3
"""Writes src/core/number/ExtendedMathTables.inc: the constants of the fast path of
exp, sin and cos, each the floor of the exact value in its fixed point, from
mpmath at 1000 bits (Debian's python3-mpmath).

    python3 tools/reference/fast_tables.py > src/core/number/ExtendedMathTables.inc
"""
import mpmath

mpmath.mp.prec = 1000


def fixed(v, bits):
    return int(mpmath.floor(v * mpmath.mpf(2) ** bits))


def u128(n):
    assert 0 <= n < 1 << 128
    return "U128{0x%xull} << 64 | 0x%xull" % (n >> 64, n & ((1 << 64) - 1))


print("// The fast path's constants, each the floor of the exact value in its fixed")
print("// point. Made by tools/reference/fast_tables.py; do not edit.")
ln2 = fixed(mpmath.log(2), 192)
print("constexpr U128 kLn2High = %s; // ln 2, 128 fraction bits" % u128(ln2 >> 64))
print("constexpr uint64_t kLn2Low = 0x%xull; // the next 64" % (ln2 & ((1 << 64) - 1)))
print("constexpr U128 kHalfPi = %s; // pi / 2, 126 fraction bits" % u128(fixed(mpmath.pi / 2, 126)))
two_over_pi = fixed(2 / mpmath.pi, 256)
print("constexpr uint64_t kTwoOverPi[4] = {%s}; // 2 / pi, 256 fraction bits, low limb first" %
      ", ".join("0x%xull" % ((two_over_pi >> (64 * i)) & ((1 << 64) - 1)) for i in range(4)))
tables = [
    ("kExpPlus", 23, "exp(j/64)", lambda j: mpmath.exp(mpmath.mpf(j) / 64)),
    ("kExpMinus", 23, "exp(-j/64)", lambda j: mpmath.exp(-mpmath.mpf(j) / 64)),
    ("kSinTable", 27, "sin(j/32)", lambda j: mpmath.sin(mpmath.mpf(j) / 32)),
    ("kCosTable", 27, "cos(j/32)", lambda j: mpmath.cos(mpmath.mpf(j) / 32)),
]
for name, count, what, f in tables:
    print("constexpr U128 %s[%d] = { // %s" % (name, count, what))
    for j in range(count):
        print("    %s," % u128(fixed(f(j), 126)))
    print("};")
print("constexpr U128 kInverseFactorial[20] = { // 1 / n!")
for n in range(20):
    print("    %s," % u128(fixed(1 / mpmath.factorial(n), 126)))
print("};")
