#!/usr/bin/env python3
"""Writes tests/number/LnTanTable.inc: natural logarithms and tangents of
extended arguments, each rounded to the nearest extended value (ties to even),
from mpmath at 600 bits, apart from the program's code (Debian's
python3-mpmath).

    python3 tools/reference/ln_tan_table.py > tests/number/LnTanTable.inc

ln: 1 and its neighbours, powers of two and their neighbours, the ends of the
range (the largest value, the smallest normal and subnormal), values near the
split at 1.40625, and random ones over every magnitude. tan: arguments around
2^-35 (below it tan x rounds to x), next to multiples of pi/2 (the poles and
zeros), both signs, random ones up to 2^63.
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


def reference_row(kind, field, m, function):
    """A table row: the extended argument (field, m), and function of it (an
    mpmath function, at the module's precision) rounded to the nearest extended
    value, infinity beyond the range."""
    x = value(field & 0x7fff, m) * (-1 if field & 0x8000 else 1)
    r = function(mpmath.mpf(x.numerator) / x.denominator)
    # The mpmath value exactly (a fixed scale would lose the tiniest results).
    sign, man, exponent, _ = r._mpf_
    q = (-1) ** sign * Fraction(int(man)) * Fraction(2) ** int(exponent)
    neg = q < 0
    rounded = round_extended(abs(q))
    se, sig = (0x7fff, 1 << 63) if rounded is None else encode(*rounded)
    return f"    {{{kind}, 0x{field:04x}, 0x{m:016x}ull, 0x{(se | (0x8000 if neg else 0)):04x}, 0x{sig:016x}ull}},"


def row(kind, field, m):
    return reference_row(kind, field, m, mpmath.log if kind == 0 else mpmath.tan)


ONE = 1 << 63


def extended(q):
    """The extended encoding nearest q > 0: (field, significand)."""
    s, lsb = round_extended(q)
    return encode(s, lsb)


def main():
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
    rows = [(0, field, m) for field, m in args]


    tans = [(0x3fdc, ONE), (0x3fdc, (1 << 64) - 1), (0x3fdd, ONE), (0x3fdd, 0xc000000000000000), (0xbfdd, ONE + 5),
            (0x3fff, ONE), (0x3ffe, 0xc90fdaa22168c235), (0x4000, 0xc90fdaa22168c235), (0xbfff, 0xc90fdaa22168c235)]
    half_pi = mpmath.pi / 2
    for k in [1, 2, 3, 5, 100, 355, 2 ** 20 + 1, 10 ** 12, 2 ** 50]:
        near = Fraction(int(mpmath.floor(k * half_pi * mpmath.mpf(2) ** 400))) / Fraction(2) ** 400
        field, m = extended(near)
        for d in (-1, 0, 1):
            tans.append((field, m + d) if ONE <= m + d < 1 << 64 else (field, m))
    for _ in range(150):
        field = rng.choice([rng.randint(0x3fc0, 0x403d), rng.randint(0x3ff0, 0x4005)])
        tans.append((field | rng.choice([0, 0x8000]), rng.getrandbits(63) | ONE))
    rows += [(1, field, m) for field, m in tans]

    print("// 0 for ln, 1 for tan; an extended argument (sign-exponent, significand) and the")
    print("// function of it rounded to the nearest extended value.")
    print("// Made by tools/reference/ln_tan_table.py; do not edit.")
    for kind, field, m in rows:
        print(row(kind, field, m))


if __name__ == "__main__":
    main()
