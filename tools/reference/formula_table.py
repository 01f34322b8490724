#!/usr/bin/env python3
"""Writes tests/formula/FormulaTable.inc: typed formulas at sample points and the
z each gives, worked out apart from the program's code: every operation exact
in Python's rationals (the functions from mpmath at 400 bits, Debian's
python3-mpmath) and rounded to the extended format (64-bit significand, ties
to even) after each, the value rounded to double at the end; a hole where an
operation has no finite value or z is beyond the double range.

    python3 tools/reference/formula_table.py > tests/formula/FormulaTable.inc
"""
import random
import re
import struct
from fractions import Fraction

import mpmath

from decimal_table import round_extended

mpmath.mp.prec = 400


class Hole(Exception):
    pass


# A value: an exact rational and, for zero, its sign.
class V:
    def __init__(self, q, negative=False):
        self.q = Fraction(q)
        self.negative = negative if self.q == 0 else self.q < 0


def ext(q, negative_zero=False):
    """q rounded to the extended format; a hole where it is beyond it."""
    q = Fraction(q)
    if q == 0:
        return V(0, negative_zero)
    r = round_extended(abs(q))
    if r is None:
        raise Hole()
    s, e = r
    v = Fraction(s) * Fraction(2) ** e
    return V(-v if q < 0 else v, q < 0)


def from_mp(x):
    sign, man, exponent, _ = mpmath.mpf(x)._mpf_
    return (-1) ** sign * Fraction(int(man)) * Fraction(2) ** int(exponent)


def to_mp(q):
    return mpmath.mpf(q.numerator) / q.denominator


HUGE = Fraction(2) ** 63


def call(name, a):
    q = a.q
    if name == "abs":
        return V(abs(q))
    if name == "sqrt":
        if q == 0:
            return V(0, a.negative)
        if q < 0:
            raise Hole()
        return ext(from_mp(mpmath.sqrt(to_mp(q))))
    if name in ("ln", "log"):
        if q <= 0:
            raise Hole()
        if q == 1:
            return V(0)
        return ext(from_mp(mpmath.log(to_mp(q))))
    if name == "exp":
        if q > 12000:
            raise Hole()
        if q < -12000:
            return V(0)
        return ext(from_mp(mpmath.exp(to_mp(q))))
    if name in ("sin", "cos", "tan"):
        if abs(q) >= HUGE:
            return V(0)
        if q == 0:
            return V(0, a.negative) if name != "cos" else V(1)
        f = {"sin": mpmath.sin, "cos": mpmath.cos, "tan": mpmath.tan}[name]
        return ext(from_mp(f(to_mp(q))))
    if name == "atan":
        if q == 0:
            return V(0, a.negative)
        return ext(from_mp(mpmath.atan(to_mp(q))))
    if name in ("asin", "acos"):
        if abs(q) > 1:
            raise Hole()  # invalid
        if q == 0 and name == "asin":
            return V(0, a.negative)
        return ext(from_mp((mpmath.asin if name == "asin" else mpmath.acos)(to_mp(q))))
    if name in ("sinh", "cosh", "tanh"):
        if q == 0:
            return V(0, a.negative) if name != "cosh" else V(1)
        if abs(q) > 12000:  # sinh and cosh beyond the range; tanh 1 to far more than 64 bits
            if name != "tanh":
                raise Hole()
            return V(1 if q > 0 else -1)
        f = {"sinh": mpmath.sinh, "cosh": mpmath.cosh, "tanh": mpmath.tanh}[name]
        return ext(from_mp(f(to_mp(q))))
    raise ValueError(name)


def power(a, n):
    if n == 0:
        return V(1)
    if a.q == 0:
        if n < 0:
            raise Hole()
        return V(0, a.negative and n % 2 == 1)
    return ext(a.q ** n)


def constant(text):
    return ext(Fraction(text))


PI = ext(from_mp(mpmath.pi))
E = ext(from_mp(mpmath.e))


# ---- A reader of its own for the formulas below (they are all well formed).
TOKEN = re.compile(r"\s*(?:(\d+\.?\d*(?:[eE][+-]?\d+)?|\.\d+(?:[eE][+-]?\d+)?)|([A-Za-z_]\w*)|(.))")


def tokens(text):
    out = []
    at = 0
    while at < len(text):
        m = TOKEN.match(text, at)
        if not m or m.end() == at:
            break
        at = m.end()
        if m.group(1):
            out.append(("num", m.group(1)))
        elif m.group(2):
            out.append(("name", m.group(2)))
        elif m.group(3) and not m.group(3).isspace():
            out.append(("op", m.group(3)))
    out.append(("end", ""))
    return out


def evaluate(text, x, y):
    toks = tokens(text)
    pos = [0]

    def peek():
        return toks[pos[0]]

    def take():
        pos[0] += 1
        return toks[pos[0] - 1]

    def expr():
        v = term()
        while peek() in (("op", "+"), ("op", "-")):
            op = take()[1]
            w = term()
            if op == "+":
                v = ext(v.q + w.q, v.negative and w.negative)
            else:
                v = ext(v.q - w.q, v.negative and not w.negative)
        return v

    def term():
        v = unary()
        while peek() in (("op", "*"), ("op", "/")):
            op = take()[1]
            w = unary()
            if op == "*":
                v = ext(v.q * w.q, v.negative != w.negative)
            else:
                if w.q == 0:
                    raise Hole()
                v = ext(v.q / w.q, v.negative != w.negative)
        return v

    def unary():
        neg = False
        while peek() in (("op", "+"), ("op", "-")):
            neg ^= take()[1] == "-"
        v = pw()
        return V(-v.q, not v.negative) if neg else v

    def pw():
        v = primary()
        if peek() == ("op", "^"):
            take()
            paren = peek() == ("op", "(")
            if paren:
                take()
            sign = 1
            if peek() in (("op", "+"), ("op", "-")):
                sign = -1 if take()[1] == "-" else 1
            n = sign * int(take()[1])
            if paren:
                take()
            v = power(v, n)
        return v

    def primary():
        kind, t = take()
        if kind == "num":
            return constant(t)
        if kind == "op" and t == "(":
            v = expr()
            take()
            return v
        if t == "x":
            return V(Fraction(x), str(x).startswith("-"))
        if t == "y":
            return V(Fraction(y), str(y).startswith("-"))
        if t == "pi":
            return PI
        if t == "e":
            return E
        take()  # (
        v = call(t, expr())
        take()  # )
        return v

    v = expr()
    assert peek()[0] == "end", text
    try:
        z = float(v.q)
    except OverflowError:
        raise Hole()
    if z == 0 and v.negative:
        z = -0.0
    return z


def bits(z):
    return struct.unpack("<Q", struct.pack("<d", z))[0]


CASES = [
    ("x*y", ["1.1", "2.3"]), ("x/y", ["1", "3"]), ("x - y", ["0.1", "0.3"]), ("0.1 + 0.2", ["0", "0"]),
    ("x+y*2", ["1e-20", "1"]), ("1/3", ["0", "0"]), ("x^3", ["1.1", "0"]), ("x^-3", ["1.1", "0"]),
    ("x^(-3)", ["3", "0"]), ("x^64", ["1.01", "0"]), ("x^-64", ["0.99", "0"]), ("(x+y)^2", ["0.3", "0.7"]),
    ("x^0", ["0", "0"]), ("0^0", ["5", "5"]), ("-x^2", ["3", "0"]), ("x--y", ["1", "2"]), ("2*-x", ["1.5", "0"]),
    ("+-+x", ["2", "0"]), ("-x", ["0", "0"]), ("x*-1", ["0", "0"]), ("sqrt(x)", ["2", "0"]),
    ("sqrt(x)", ["0.5", "0"]), ("sqrt(x)", ["1e-300", "0"]), ("sqrt(x*x + y*y)", ["3", "4"]),
    ("sqrt(x)", ["-0.0", "0"]), ("sqrt(1 - x^2 - y^2)", ["0.3", "0.4"]), ("exp(x)", ["1", "0"]),
    ("exp(x)", ["-1", "0"]), ("exp(-x^2)", ["2.5", "0"]), ("sin(x)", ["1e-5", "0"]), ("sin(x)", ["3", "0"]),
    ("sin(x)", ["-0.0", "0"]), ("cos(x)", ["1.5", "0"]), ("cos(x)", ["1e19", "0"]), ("sin(x*1e10)", ["1e10", "0"]),
    ("abs(x)", ["-2.5", "0"]), ("pi", ["0", "0"]), ("e", ["0", "0"]), ("e^2", ["0", "0"]), ("pi*x^2", ["2", "0"]),
    ("1.5e-3*x", ["7", "0"]), ("5.", ["0", "0"]), (".5", ["0", "0"]), ("1.e5", ["0", "0"]), ("2E3", ["0", "0"]),
    ("0.1000000000000000000000000000000000000001", ["0", "0"]), ("123456789012345678901234567890", ["0", "0"]),
    ("1e4932", ["0", "0"]), ("1e4932*x", ["1e-300", "0"]), ("1e-4940*1e4930", ["0", "0"]), ("1e4932*1e-4900", ["0", "0"]), ("1e-5000", ["0", "0"]),
    ("1e300*x", ["1e10", "0"]), ("sin(x)*cos(y)", ["0.5", "-0.25"]), ("exp(-x^2)*cos(3*y)", ["0.7", "0.2"]),
    ("cos(4*x^2 + 2*y^2) * exp(-(x^2 + y^2))", ["0.45", "-1.2"]),
    ("sqrt(1e-4940)", ["0", "0"]), ("sqrt(2e-4940)*1e2470", ["0", "0"]), ("(1e-2000)^2*1e4000", ["0", "0"]),
    ("(1e-3000)^2", ["0", "0"]), ("(-1e-3000)^3", ["0", "0"]), ("(1e-4000)^-1*1e-4000", ["0", "0"]),
    ("(x*0)^3", ["-2", "0"]),
    ("ln(x)", ["2", "0"]), ("log(x)", ["0.5", "0"]), ("ln(x)", ["1", "0"]), ("ln(x*y)", ["1e-300", "1e-300"]),
    ("ln(x^2 + y^2)", ["0.3", "-0.4"]), ("ln(1e4932)", ["0", "0"]), ("ln(1e-4940)", ["0", "0"]),
    ("exp(ln(x))", ["3", "0"]), ("ln(e)", ["0", "0"]), ("tan(x)", ["1", "0"]), ("tan(x)", ["-0.0", "0"]),
    ("tan(x)*y", ["1.5707963267948966", "2"]), ("tan(x)", ["1e19", "0"]), ("tan(pi/2)", ["0", "0"]),
    ("ln(x)", ["0", "0"]), ("ln(x)", ["-0.0", "0"]), ("ln(x)", ["-1", "0"]), ("1/ln(x)", ["1", "0"]),
    # Holes.
    ("sqrt(x)", ["-1", "0"]), ("1/x", ["0", "0"]), ("x/y", ["0", "0"]), ("exp(x)", ["20000", "0"]),
    ("1e4000*1e4000", ["0", "0"]), ("x^64", ["1e300", "0"]), ("1e300*x", ["1e300", "0"]), ("x^-2", ["0", "0"]),
    ("sqrt(1 - x^2 - y^2)", ["1", "1"]), ("1/(x-y)", ["0.5", "0.5"]), ("(1e-4940)^-1", ["0", "0"]),
    ("x^-1", ["-0.0", "0"]), ("(x*1e-4000)^-2", ["1e-300", "0"]),
    # The hyperbolic functions: signed zeros, tiny and large arguments, overflow (a hole), tanh's 1.
    ("sinh(x)", ["-0.0", "0"]), ("tanh(x)", ["-0.0", "0"]), ("cosh(x)", ["-0.0", "0"]), ("sinh(x)", ["1e-300", "0"]),
    ("sinh(x)", ["3e-10", "0"]), ("cosh(x)", ["3e-10", "0"]), ("tanh(x)", ["-3e-10", "0"]),
    ("sinh(x)*y", ["0.7", "2"]), ("cosh(x) - sinh(x)", ["5", "0"]), ("tanh(x)", ["22.9", "0"]),
    ("tanh(x)", ["-40", "0"]), ("tanh(x)", ["1e300", "0"]), ("exp(-x^2)*tanh(3*y)", ["0.3", "-0.8"]),
    ("sinh(x)", ["11356", "0"]), ("cosh(x)", ["-11357", "0"]), ("sinh(x)", ["-20000", "0"]),
    ("cosh(x)^2 - sinh(x)^2", ["2.5", "0"]), ("tanh(sinh(x))", ["1.25", "0"]),
    # atan: signed zero, the eighths' edges, 1, large and tiny arguments.
    ("atan(x)", ["-0.0", "0"]), ("atan(x)", ["1", "0"]), ("4*atan(x)", ["1", "0"]), ("atan(x)", ["0.0625", "0"]),
    ("atan(x)", ["0.1875", "0"]), ("atan(x/y)", ["1", "3"]), ("atan(x)", ["-1e300", "0"]), ("atan(x)", ["1e-300", "0"]),
    ("atan(1/x)", ["0", "0"]), ("atan(x)*y", ["7.5", "-2"]), ("atan(sinh(x))", ["0.75", "0"]),
    # asin and acos: signed zero, +-1, just beyond (a hole), 1/sqrt 2, tiny arguments.
    ("asin(x)", ["-0.0", "0"]), ("acos(x)", ["-0.0", "0"]), ("asin(x)", ["-1", "0"]), ("acos(x)", ["-1", "0"]),
    ("acos(x)", ["1", "0"]), ("asin(x*(1 + 1e-18))", ["1", "0"]), ("acos(x - 1e-18)", ["-1", "0"]),
    ("asin(sqrt(x))", ["0.5", "0"]), ("acos(-sqrt(x))", ["0.5", "0"]), ("asin(x)", ["1e-300", "0"]),
    ("acos(x)", ["1e-300", "0"]), ("acos(x)", ["3e-20", "0"]), ("asin(x)", ["3e-10", "0"]),
    ("asin(x*y)", ["0.999", "-0.9995"]), ("2*asin(x) - acos(y)", ["0.25", "0.25"]),
]


def random_formula(rng, depth):
    if depth == 0 or rng.random() < 0.25:
        return rng.choice(["x", "y", "x", "y", "pi", "e", "2", "0.5", "3.25", "1e-3", "7"])
    r = rng.random()
    a = random_formula(rng, depth - 1)
    if r < 0.45:
        b = random_formula(rng, depth - 1)
        return f"({a} {rng.choice('+-*/')} {b})"
    if r < 0.6:
        return f"({a})^{rng.choice([2, 3, -1, -2, 5, 0])}"
    if r < 0.7:
        return f"-{a}"
    return f"{rng.choice(['abs', 'sqrt', 'exp', 'ln', 'sin', 'cos', 'tan'])}({a})"


def random_hyperbolic(rng, depth):
    """A random formula with a hyperbolic function at its top or inside."""
    a = random_formula(rng, depth)
    return f"{rng.choice(['sinh', 'cosh', 'tanh', 'atan'])}({a})"


def main():
    rng = random.Random(20261218)
    for _ in range(150):
        CASES.append((random_formula(rng, 4), [repr(rng.uniform(-3, 3)), repr(rng.uniform(-3, 3))]))
    for _ in range(40):
        CASES.append((random_hyperbolic(rng, 3), [repr(rng.uniform(-3, 3)), repr(rng.uniform(-3, 3))]))
    for _ in range(40):  # asin and acos of something that is often within [-1, 1]
        inner = f"{rng.choice(['sin', 'cos', 'tanh'])}({random_formula(rng, 2)})"
        CASES.append((f"{rng.choice(['asin', 'acos'])}({inner})", [repr(rng.uniform(-3, 3)), repr(rng.uniform(-3, 3))]))

    print("// A formula, x, y, then z as the bits of a double, or a hole.")
    print("// Made by tools/reference/formula_table.py; do not edit.")
    for text, (x, y) in CASES:
        xv, yv = float(x), float(y)
        try:
            z = evaluate(text, xv, yv)
            print(f'    {{"{text}", {xv!r}, {yv!r}, 0x{bits(z):016x}ull, false}},')
        except Hole:
            print(f'    {{"{text}", {xv!r}, {yv!r}, 0, true}},')


if __name__ == "__main__":
    main()
