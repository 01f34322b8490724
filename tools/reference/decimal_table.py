#!/usr/bin/env python3
"""Writes tests/number/DecimalTable.inc: m * 2^e * 10^k rounded to the extended format
(64-bit significand, ties to even, subnormals down to 2^-16445, infinity from
2^16384), worked out in Python's exact rationals, apart from the program's code.

    python3 tools/reference/decimal_table.py > tests/number/DecimalTable.inc
"""
from fractions import Fraction
import random

LOWEST = -16445  # the smallest subnormal's bit


def round_extended(x):
    """(significand, exponent) with x ~ significand * 2^exponent, or None for infinity."""
    if x == 0:
        return (0, 0)
    top = x.numerator.bit_length() - x.denominator.bit_length()
    if Fraction(2) ** top > x:
        top -= 1
    elif Fraction(2) ** (top + 1) <= x:
        top += 1
    lsb = max(top - 63, LOWEST)
    scaled = x / Fraction(2) ** lsb
    s = scaled.numerator // scaled.denominator
    rest = scaled - s
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and s % 2 == 1):
        s += 1
    if s == 1 << 64:
        s, lsb = 1 << 63, lsb + 1
    if s and s.bit_length() - 1 + lsb > 16383:
        return None
    return (s, lsb)


def row(m, e, k):
    x = Fraction(m) * Fraction(2) ** e * Fraction(10) ** k
    r = round_extended(x)
    if r is None:
        return f"    {{{m}ull, {e}, {k}, 0, 0, true}},"
    return f"    {{{m}ull, {e}, {k}, 0x{r[0]:x}ull, {r[1]}, false}},"


def main():
    cases = [
        (1, 0, -1), (6, 0, -1), (1, 0, 1), (123, 0, -40), (1, 0, 30), (1, 0, -30),
        (1, 0, 4931), (1, 0, 4932), (11, 0, 4931), (1, 0, -4931), (1, 0, -4932),
        (1, 0, -4950), (4, 0, -4951), (2, 0, -4951), (1, 0, -4951), (1, 0, -4952),
        (18, 0, -4952), (19, 0, -4952), (1, 0, 5119), (1, 0, -5119), ((1 << 64) - 1, 0, -5119),
        ((1 << 64) - 1, 0, 5119), ((1 << 64) - 1, 0, 4913), ((1 << 64) - 1, 0, 4914),
        (1, 16300, -4900), (0xb35dbf821ae4f38d, 16000, -4959), (0xffffffffffffffff, 16320, -1),
        (1 << 63, 16320, -4), (3, 0, -16), (1, 0, 28), (1, 0, -28), (5, 0, -324), (22, 0, -1),
    ]
    rng = random.Random(20261215)
    for _ in range(120):
        m = rng.getrandbits(rng.choice([1, 8, 20, 40, 53, 63, 64])) or 1
        k = rng.choice([rng.randint(-60, 60), rng.randint(-5119, 5119), rng.randint(-4960, -4900),
                        rng.randint(4900, 4940)])
        cases.append((m, 0, k))
    for _ in range(30):
        m = rng.getrandbits(64) | (1 << 63)
        e = rng.randint(0, 16300)
        k = rng.randint(-5119, -29)
        cases.append((m, e, k))

    print("// m, e, k, then m * 2^e * 10^k in the extended format: significand and")
    print("// exponent (value = significand * 2^exponent), or infinity.")
    print("// Made by tools/reference/decimal_table.py; do not edit.")
    for c in cases:
        print(row(*c))


if __name__ == "__main__":
    main()
