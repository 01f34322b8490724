#!/usr/bin/env python3
"""Writes tests/number/FunctionsTable.inc: exp, cos and sin of extended arguments,
each rounded to the nearest extended value (ties to even), from mpmath at 600
bits, apart from the program's code (Debian's python3-mpmath).

    python3 tools/reference/functions_table.py > tests/number/FunctionsTable.inc

The arguments: every exp and cos argument of the default picture, both the
plain evaluation's and the grid shortcut's (worked out here with the same
roundings as the program); arguments next to multiples of pi/2 up to 2^63;
edges of exp's range; random arguments over many magnitudes; and arguments
made hard to round (results within about 2^-128 of a midpoint).
"""
from fractions import Fraction
import random
import mpmath

mpmath.mp.prec = 600
LOWEST = -16445


def round_bits(x, bits, lowest):
    """Nearest value with `bits` significant bits and no bit below 2^lowest: (s, lsb)."""
    if x == 0:
        return (0, lowest)
    neg = x < 0
    x = abs(x)
    top = x.numerator.bit_length() - x.denominator.bit_length()
    while Fraction(2) ** top > x:
        top -= 1
    while Fraction(2) ** (top + 1) <= x:
        top += 1
    lsb = max(top - bits + 1, lowest)
    scaled = x / Fraction(2) ** lsb
    s = scaled.numerator // scaled.denominator
    rest = scaled - s
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and s % 2 == 1):
        s += 1
    if s == 1 << bits:
        s, lsb = 1 << (bits - 1), lsb + 1
    return (-s if neg else s, lsb)


def ext(x):
    s, lsb = round_bits(x, 64, LOWEST)
    return Fraction(s) * Fraction(2) ** lsb


def dbl(x):
    s, lsb = round_bits(x, 53, -1074)
    return Fraction(s) * Fraction(2) ** lsb


def encode(x):
    """(signExponent, significand) of an extended value x (exact), or infinity."""
    sign = 0x8000 if x < 0 else 0
    x = abs(x)
    if x == 0:
        return (sign, 0)
    s, lsb = round_bits(x, 64, LOWEST)
    assert Fraction(s) * Fraction(2) ** lsb == x
    if s < 1 << 63:
        return (sign, s)
    field = lsb + 63 + 16383
    if field >= 0x7fff:
        return (sign | 0x7fff, 1 << 63)
    return (sign | field, s)


def to_fraction(v):
    sign, m, e, _ = mpmath.mpf(v)._mpf_
    f = Fraction(int(m)) * Fraction(2) ** int(e)
    return -f if sign else f


def nearest(f, x):
    """f(x) rounded to extended, x an exact Fraction; checked at two precisions."""
    results = []
    for prec in (600, 900):
        mpmath.mp.prec = prec
        y = f(mpmath.mpf(x.numerator) / mpmath.mpf(x.denominator) if x.denominator != 1 else mpmath.mpf(x.numerator))
        fy = to_fraction(y)
        if abs(fy) >= Fraction(2) ** 16384:
            results.append((0x8000 if fy < 0 else 0) | 0x7fff)
            results[-1] = (results[-1], 1 << 63)
        else:
            s, lsb = round_bits(fy, 64, LOWEST)
            v = Fraction(s) * Fraction(2) ** lsb
            results.append(encode(v) if abs(v) < Fraction(2) ** 16384 else ((0x8000 if v < 0 else 0) | 0x7fff, 1 << 63))
    mpmath.mp.prec = 600
    assert results[0] == results[1], (x, results)
    return results[0]


def grid_arguments():
    """Every exp and cos argument of the default picture."""
    step = dbl(ext(Fraction(5) * ext(Fraction(1, 100))))
    positions = []
    c = Fraction(-5, 2)
    while True:
        positions.append(c)
        nxt = dbl(ext(c + step))
        if nxt > Fraction(5, 2) or nxt == c:
            break
        c = nxt
    exps, coss = set(), set()
    for X in positions:
        a = ext(-X * X)          # (-X) * X
        A = ext(ext(4 * X) * X)  # 4 * X * X
        exps.add(a)
        coss.add(A)
        for Y in positions:
            yy = ext(Y * Y)
            exps.add(ext(a - yy))                     # t = (-X)X - YY
            coss.add(ext(A + ext(ext(2 * Y) * Y)))    # 4XX + 2YY
            exps.add(-yy)                             # exp(-b), b = YY
            coss.add(ext(ext(2 * Y) * Y))             # B = 2YY
    return exps, coss, len(positions)


rng = random.Random(20261215)
exps, coss, count = grid_arguments()
assert count == 101
arguments = set(exps) | set(coss)

# Next to multiples of pi/2, up to 2^63: the extended values nearest k pi/2 and
# their neighbours.
mpmath.mp.prec = 600
half_pi = to_fraction(mpmath.pi / 2)
for k in [1, 2, 3, 4, 5, 7, 10, 100, 355, 710, 1000, 65536, 10 ** 6, 2 ** 30 + 1, 10 ** 12, 2 ** 45, 10 ** 17,
          2 ** 60, 2 ** 62 - 1] + [rng.randrange(1, 2 ** 61) for _ in range(12)]:
    x = ext(k * half_pi)
    if x >= Fraction(2) ** 63:
        continue
    s, lsb = round_bits(x, 64, LOWEST)
    for d in (-1, 0, 1):
        arguments.add(Fraction(s + d) * Fraction(2) ** lsb)

# The edges of exp's range, tiny arguments, and random ones.
for v in [Fraction(11356), Fraction(-11355), Fraction(-11399), Fraction(-11398), Fraction(-11397), Fraction(-11390),
          Fraction(-11200), Fraction(1, 2 ** 65), Fraction(-1, 2 ** 66), Fraction(1, 2 ** 40), Fraction(-1, 2 ** 34),
          Fraction(1, 1000), Fraction(-45, 2), Fraction(700), Fraction(-16000)]:
    arguments.add(ext(v))
for _ in range(300):
    magnitude = rng.choice([rng.randint(-60, 13), rng.randint(-3, 6), rng.randint(6, 62)])
    x = ext(Fraction(rng.getrandbits(64) | (1 << 63), 2 ** 63) * Fraction(2) ** magnitude)
    arguments.add(-x if rng.random() < 0.5 else x)

# Hard to round, by construction: arguments whose exact results lie within about
# 2^-128 of a midpoint between two extended values.
# exp(t) = 1 + t + t^2/2 + ...: t an odd multiple of half the last place next to 1.
for j in range(4):
    arguments.add(Fraction(2 * j + 1, 2 ** 64))   # just above 1 + (2j+1) 2^-64
    arguments.add(-Fraction(2 * j + 1, 2 ** 65))  # just above 1 - (2j+1) 2^-65
# cos x = 1 - x^2/2 + x^4/24: x = m 2^-32 with m odd puts 1 - x^2/2 on a midpoint below 1.
for m in (1, 3, 5, 7, 9, 11):
    arguments.add(Fraction(m, 2 ** 32))
    arguments.add(-Fraction(m, 2 ** 32))


def icbrt(n):
    r = int(round(n ** (1.0 / 3))) if n < 2 ** 1000 else 1 << (n.bit_length() // 3)
    while r ** 3 > n:
        r -= 1
    while (r + 1) ** 3 <= n:
        r += 1
    return r


# sin x = x - x^3/6 + ...: x = m 2^E with x^3/6 as near as a 64-bit m gets to
# (k + 1/2) 2^E, half a last place of x (m^3 = 3 (2k + 1) 2^(-2E)).
for E in range(-98, -90):
    for k in range(4):
        m = icbrt(3 * (2 * k + 1) * 2 ** (-2 * E))
        for mm in (m, m + 1):
            if 2 ** 63 <= mm < 2 ** 64:
                arguments.add(Fraction(mm) * Fraction(2) ** E)
                arguments.add(-Fraction(mm) * Fraction(2) ** E)

print("// argument, then exp, cos and sin of it rounded to the nearest extended value;")
print("// each as signExponent, significand. Made by tools/reference/functions_table.py")
print("// from mpmath at 600 and 900 bits; do not edit.")
for x in sorted(arguments):
    a = encode(x)
    e = nearest(mpmath.exp, x) if abs(x) < 16384 else ((0, 0) if x < 0 else (0x7fff, 1 << 63))
    c = nearest(mpmath.cos, x)
    s = nearest(mpmath.sin, x)
    print("{0x%x,0x%x,0x%x,0x%x,0x%x,0x%x,0x%x,0x%x}," % (a[0], a[1], e[0], e[1], c[0], c[1], s[0], s[1]))
