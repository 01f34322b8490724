#!/usr/bin/env python3
"""Writes tests/pictures/*.ppm: whole pictures of typed formulas, drawn apart
from the program's code, for the render tests to compare graph3d-render's
pixels with.

    python3 tools/reference/picture_reference.py tests/pictures

Each picture is the run as the program describes it, step by step in exact
rationals rounded where the program rounds: the samples' z from the formula
reference (formula_table.evaluate), the projection and the pixel mapping in
the extended format (64-bit significand, each operation rounded once) stored
to double, the steps (the side times 0.01 held in the extended format), the
cursor added and stored to double, segments with a hole at either end left
out, and the pixels of each segment by the error walk of the line drawing.
The texts are chosen to be exact in the fields' 40-bit format, so that what a
field stores is the number as written.

The pictures: a polynomial (the monkey saddle, whose z runs out of the picture
window at two corners, so that segments with an end outside the raster vanish)
and a formula with holes (a hemisphere over its disk, nothing outside it).
"""
import os
import sys
from fractions import Fraction

from decimal_table import round_extended
from formula_table import Hole, evaluate

W, H = 600, 500
RED, GREEN, WHITE = (200, 0, 0), (0, 180, 0), (255, 255, 255)

PICTURES = {
    # name: (the fourteen texts, the formula)
    "polynomial": ("-0.5 -0.375 1 -0.125 0 0.0625 -2.5 2.5 -0.75 0.75 -1.5 1.5 -1.25 1.25", "x^3 - 3*x*y^2"),
    "holes": ("-0.5 -0.5 1 0 0 1 -2 2 -1.5 2 -1.25 1.25 -1.25 1.25", "sqrt(1 - x^2 - y^2)"),
}


def ext(q):
    """q rounded to the extended format (these values stay far from its ends)."""
    if q == 0:
        return Fraction(0)
    s, e = round_extended(abs(q))
    v = Fraction(s) * Fraction(2) ** e
    return -v if q < 0 else v


def dbl(q):
    """q stored to double."""
    return Fraction(float(q))


HUNDREDTH = ext(Fraction(1, 100))


def line(raster, p1, p2, colour):
    """The pixels of the segment p1 to p2, both ends included, by the cases
    and the error walk of the line drawing; nothing when an end is outside."""
    (x1, y1), (x2, y2) = p1, p2
    if not all(0 <= x < W for x in (x1, x2)) or not all(0 <= y < H for y in (y1, y2)):
        return
    if x2 < x1:
        x1, y1, x2, y2 = x2, y2, x1, y1
    dx, dy = x2 - x1, y2 - y1
    raster[y1][x1] = colour
    if dx == 0:
        step = 1 if dy > 0 else -1
        for y in range(y1 + step, y2 + step, step) if dy != 0 else []:
            raster[y][x1] = colour
        return
    if dy == 0:
        for x in range(x1 + 1, x2 + 1):
            raster[y1][x] = colour
        return
    if abs(dy) == dx:
        sy = 1 if dy > 0 else -1
        for k in range(1, dx + 1):
            raster[y1 + sy * k][x1 + k] = colour
        return
    sy = 1 if dy > 0 else -1
    steep = abs(dy) > dx
    a, b = (abs(dy), dx) if steep else (dx, abs(dy))
    x, y, e = x1, y1, 2 * b - a
    for _ in range(a):
        if steep:
            y += sy
        else:
            x += 1
        if e > 0:
            if steep:
                x += 1
            else:
                y += sy
            e += 2 * (b - a)
        else:
            e += 2 * b
        raster[y][x] = colour


def picture(texts, formula):
    i1, i2, j1, j2, k1, k2, sx1, sx2, sy1, sy2, bx1, bx2, by1, by2 = (Fraction(t) for t in texts.split())
    factor_x = dbl(ext(W / ext(sx2 - sx1)))
    factor_y = dbl(ext(H / ext(sy2 - sy1)))
    shift_x = dbl(ext(-sx1 * factor_x))
    shift_y = dbl(ext(sy2 * factor_y))

    def pixel(x, y, z):
        px = dbl(ext(ext(ext(i1 * x) + ext(j1 * y)) + ext(k1 * z)))
        py = dbl(ext(ext(ext(i2 * x) + ext(j2 * y)) + ext(k2 * z)))
        return round(ext(ext(factor_x * px) + shift_x)), round(ext(shift_y - ext(factor_y * py)))

    def sample(x, y):
        try:
            return x, y, Fraction(evaluate(formula, float(x), float(y)))
        except Hole:
            return None

    def curve(points, colour):
        for p, q in zip(points, points[1:]):
            if p is not None and q is not None:
                line(raster, pixel(*p), pixel(*q), colour)

    step_x = dbl(ext(ext(bx2 - bx1) * HUNDREDTH))
    step_y = dbl(ext(ext(by2 - by1) * HUNDREDTH))
    xs, ys = [bx1], [by1]
    while dbl(ext(xs[-1] + step_x)) <= bx2:
        xs.append(dbl(ext(xs[-1] + step_x)))
    while dbl(ext(ys[-1] + step_y)) <= by2:
        ys.append(dbl(ext(ys[-1] + step_y)))
    z = {(x, y): sample(x, y) for x in xs for y in ys}
    raster = [[WHITE] * W for _ in range(H)]
    for x in xs:
        curve([z[x, y] for y in ys], RED)
    for y in ys:
        curve([z[x, y] for x in xs], GREEN)
    return raster


def main():
    folder = sys.argv[1]
    for name, (texts, formula) in PICTURES.items():
        raster = picture(texts, formula)
        with open(os.path.join(folder, name + ".ppm"), "wb") as out:
            out.write(b"P6\n# graph3d-render " + texts.encode() + b" --function '" + formula.encode() + b"'\n")
            out.write(b"600 500\n255\n" + bytes(c for row in raster for pixel in row for c in pixel))


if __name__ == "__main__":
    main()
