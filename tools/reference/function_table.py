#!/usr/bin/env python3
"""Writes tests/number/FunctionTable.inc: sinh, cosh, tanh, atan, asin and acos of extended
arguments, each rounded to the nearest extended value (ties to even), from
mpmath at 800 bits, apart from the program's code (Debian's python3-mpmath).

    python3 tools/reference/function_table.py > tests/number/FunctionTable.inc

Arguments: around 2^-40 (below it sinh, tanh and atan round to x, cosh to 1)
and 2^-32, near 1 and ln 2, the ends of the range (sinh and cosh overflow a
little above 11356.5), tanh where it reaches 1 (about 22.9) and beyond, both
signs, and random ones over every magnitude from 2^-45 to 2^14; for atan also
the eighths (where its reduction changes), their neighbours, 1, and arguments
up to the largest extended value; for asin and acos 1/sqrt 2 (where their
reduction changes), the neighbours of +-1 and 1/2, 2^-32 (below it asin
rounds to x) and 2^-67 (below it acos rounds as pi/2 does), and random ones
over every magnitude below 1.
"""
import random
from fractions import Fraction

import mpmath

from ln_tan_table import ONE, extended, reference_row

mpmath.mp.prec = 800
FUNCTIONS = [mpmath.sinh, mpmath.cosh, mpmath.tanh, mpmath.atan, mpmath.asin, mpmath.acos]


def row(kind, field, m):
    return reference_row(kind, field, m, FUNCTIONS[kind])


args = [(0x3fd7, ONE), (0x3fd7, (1 << 64) - 1), (0x3fd6, (1 << 64) - 1), (0x3fd8, ONE + 1), (0x3fdf, ONE),
        (0x3fdf, (1 << 64) - 1), (0x3fff, ONE), (0x3ffe, 0xb17217f7d1cf79ac), (0x3ffd, 0xb17217f7d1cf79ac),
        (0x4003, 0xb7333333333333333 >> 4), (0x4004, 0xa000000000000000), (0x4005, ONE), (0x4005, (1 << 64) - 1),
        (0x4004, 0xb733333333333333), (0x4004, 0xb800000000000000)]
# The overflow of sinh and cosh: ln(2^16384 (2 - 2^-63))... near 11356.52.
edge = mpmath.log(mpmath.mpf(2) ** 16384 * 2 * (1 - mpmath.mpf(2) ** -65))
near = Fraction(int(mpmath.floor(edge * mpmath.mpf(2) ** 400))) / Fraction(2) ** 400
field, m = extended(near)
args += [(field, m + d) for d in (-2, -1, 0, 1, 2)]
args += [(0x400c, 0xb17217f7d1cf79ab), (0x400c, ONE), (0x400d, (1 << 64) - 1)]
rng = random.Random(20261218)
for _ in range(200):
    field = rng.choice([rng.randint(0x3fd2, 0x400c), rng.randint(0x3ff8, 0x4005)])
    args.append((field, rng.getrandbits(63) | ONE))
rows = []
for field, m in args:
    for kind in range(3):
        for sign in (0, 0x8000):
            if sign and rng.random() < 0.7:
                continue
            rows.append((kind, field | sign, m))
atans = [(0x3fff, ONE), (0x3fff, ONE + 1), (0x3ffe, (1 << 64) - 1), (0x7ffe, (1 << 64) - 1), (0x0000, 1),
         (0x3fd7, ONE), (0x3fd6, (1 << 64) - 1), (0x4045, ONE), (0x40ff, 0xabcdef0123456789)]
for j in range(1, 17):  # j/16: the eighths and the places between them, where the eighth chosen changes
    field, m = extended(Fraction(j, 16))
    atans += [(field, m + d) for d in (-1, 0, 1) if ONE <= m + d < 1 << 64]
for _ in range(150):
    field = rng.choice([rng.randint(0x3fd2, 0x4040), rng.randint(0x3ffa, 0x4004), rng.randint(1, 0x7ffe)])
    atans.append((field | rng.choice([0, 0x8000]), rng.getrandbits(63) | ONE))
rows += [(3, field, m) for field, m in atans]
arcs = [(0x3ffe, (1 << 64) - 1), (0x3ffe, (1 << 64) - 2), (0x3ffe, (1 << 64) - 3), (0x3ffd, (1 << 64) - 1),
        (0x3ffe, ONE), (0x3ffe, ONE + 1), (0x3ffd, (1 << 64) - 1), (0x3fdf, ONE), (0x3fde, (1 << 64) - 1),
        (0x3fdf, ONE + 1), (0x3fbc, ONE), (0x3fbb, (1 << 64) - 1), (0x3fbd, ONE), (0x3fff, ONE)]
root_half = Fraction(int(mpmath.floor(mpmath.sqrt(mpmath.mpf(1) / 2) * mpmath.mpf(2) ** 200)), 1 << 200)
field, m = extended(root_half)
arcs += [(field, m + d) for d in (-1, 0, 1, 2)]
for _ in range(150):
    field = rng.choice([rng.randint(0x3fdb, 0x3ffe), rng.randint(0x3ff8, 0x3ffe), 0x3ffe])
    arcs.append((field, rng.getrandbits(63) | ONE))
for kind in (4, 5):
    rows += [(kind, field | sign, m) for field, m in arcs for sign in (0, 0x8000)]

print("// 0 for sinh, 1 for cosh, 2 for tanh, 3 for atan, 4 for asin, 5 for acos; an extended argument")
print("// (sign-exponent, significand) and the function of it rounded to the nearest extended value.")
print("// Made by tools/reference/function_table.py; do not edit.")
for kind, field, m in rows:
    print(row(kind, field, m))
