#!/usr/bin/env python3
"""Writes tests/number/LnTable.inc: natural logarithms of extended arguments,
each rounded to the nearest extended value (ties to even), from mpmath at 600
bits, apart from the program's code (Debian's python3-mpmath).

    python3 tools/reference/ln_table.py > tests/number/LnTable.inc

The arguments: 1 and its neighbours, powers of two and their neighbours, the
ends of the range (the largest value, the smallest normal and subnormal),
values near the split at 1.40625, and random ones over every magnitude.
"""
import random
from fractions import Fraction

import mpmath

from decimal_table import round_extended

mpmath.mp.prec = 600
LOWEST = -16445


def encode(s, lsb):
    """The extended encoding of s * 2^lsb (s < 2^64): (sign-exponent, significand)."""
    if s == 0:
        return (0, 0)
    while s < (1 << 63) and lsb > LOWEST:
        s, lsb = s << 1, lsb - 1
    if s < (1 << 63):  # subnormal
        assert lsb == LOWEST
        return (0, s)
    return (lsb + 63 + 16383, s)


def value(field, m):
    return Fraction(m) * Fraction(2) ** ((field if field else 1) - 16383 - 63)


def ln_row(field, m):
    x = value(field, m)
    r = mpmath.log(mpmath.mpf(x.numerator) / x.denominator)
    q = Fraction(int(mpmath.floor(r * mpmath.mpf(2) ** 560))) / Fraction(2) ** 560
    neg = q < 0
    s, lsb = round_extended(abs(q))
    se, sig = encode(s, lsb)
    return f"    {{0x{field:04x}, 0x{m:016x}ull, 0x{(se | (0x8000 if neg else 0)):04x}, 0x{sig:016x}ull}},"


ONE = 1 << 63
args = [(0x3fff, ONE + 1), (0x3ffe, (1 << 64) - 1), (0x3fff, ONE + 3), (0x3ffe, (1 << 64) - 7), (0x4000, ONE),
        (0x3ffe, ONE), (0x7ffe, (1 << 64) - 1), (0x0001, ONE), (0x0000, 1), (0x0000, 0x123456789),
        (0x3fff, 0xb400000000000000), (0x3fff, 0xb3ffffffffffffff), (0x4000, 0xadf85458a2bb4a9b),
        (0x4002, 0xa000000000000000), (0x3ffb, 0xcccccccccccccccd), (0x43fe, ONE), (0x3bff, ONE)]
rng = random.Random(20261218)
for _ in range(300):
    field = rng.choice([rng.randint(1, 0x7ffe), rng.randint(0x3ff0, 0x4010), 0x3fff, 0x3ffe])
    args.append((field, rng.getrandbits(63) | ONE))
for _ in range(10):
    args.append((0, rng.getrandbits(rng.randint(1, 63)) or 1))

print("// Extended arguments (sign-exponent, significand) and their natural logarithm,")
print("// rounded to the nearest extended value. Made by tools/reference/ln_table.py; do not edit.")
for field, m in args:
    print(ln_row(field, m))
