#pragma once
// The pixel of a space point in plain double arithmetic, exact or not given.
//
// PixelOf's extended evaluation rounds six products, four sums, two stores to
// double, two more products and sums and two conversions to integer, each an
// emulated operation where the extended type is software. Here every product
// of two doubles is kept exactly as a double-double (the product rounded and
// its rounding error), their sums nearly so, and the roundings of the sums are
// covered by a bound instead of being carried out. Where every value the bound
// allows leads to the same result, that result is the extended evaluation's;
// where it does not, DoubleDoublePixel says so and the caller evaluates in
// extended precision. So it never gives a pixel the extended evaluation would
// not, and it never reports a failure: every point that could fail (overflow,
// a pixel beyond 32 bits, a NaN) is left to the extended evaluation, which
// raises it exactly where it always did.
//
// Stage 1, the projected coordinate X = I1 x + J1 y + K1 z stored to double.
// Each product is rounded to extended exactly here (ExtendedProduct), as
// q = h + r with h a double; the extended value is then (q1 + q2) + q3 with
// the two sums rounded to 64 bits, within u |q1 + q2| + u |Q| (and a hair) of
// the exact Q = q1 + q2 + q3, u = 2^-64. Q is summed here as sh + sl, sh the
// double nearest, to within 2^-101 (|h1| + |h2| + |h3|); the bound E is twice
// all that. If every value in [sh + sl - E, sh + sl + E] rounds to sh, the
// stored coordinate is sh; that holds when |sl| + E stays below half the gap
// to sh's neighbour on each side (the gap towards zero is half as wide when sh
// is a power of two). Ties are never taken on a bound: a value half-way or
// near it is settled only when no extended operation rounded at all
// (ExactSum), and otherwise left.
//   I1 = -0.6, J1 = 1, K1 = 0, (x, y) = (1.04, -0.24): Q is within 2^-55 of
//   -0.864, far from a half-way point between doubles, so X = -0.864 rounded.
//   I1 = 1, J1 = 2^-53, (x, y) = (1, 1 + 2^-52): Q = 1 + 2^-53 + 2^-105 lies
//   just above the half-way point 1 + 2^-53, which the extended sum rounds to
//   (and then to the even 1), while the exact sum would round up: in doubt.
//   I1 = 1, J1 = -1, (x, y) = (2, 2^-53): 2 - 2^-53, half-way below 2, but
//   exact in extended: the even 2.
//
// Stage 2, the pixel V = round(F X + Shift) (for y, Shift - F Y). The product
// F X is exact as a double-double, added to Shift as s + e + l with s the
// rounded sum; the extended value is within E2 = 2^-62 (|F X| + |Shift|) of
// it. With n the integer nearest s and r = (s - n) + (e + l) (the last two
// additions each within 2^-53 of their result), the pixel is n when |r| and
// those errors and E2 stay below a half. n is only taken within 2^30 of zero,
// so that it fits 32 bits with room to spare.
//   F = 600/9, Shift = 300, X = -0.864: F X + Shift = 242.4, pixel 242.
//   F = 1, Shift = 0, X = 2.5: r = 0.5, a tie: in doubt (the extended
//   evaluation rounds it to the even 2).
//
// Underflow and overflow. A product's rounding error is exact only while it
// does not underflow; where a product is below 2^-969 its error is off by at
// most 2^-1074, which E covers as long as |sh| is at least 2^-960; smaller
// coordinates, zero among them, are left to the extended evaluation, as are
// those beyond 2^1000. Overflowing products and NaN make the comparisons
// false and so leave the point too.

#include "Drawing3D.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

// Whether PixelOf tries DoubleDoublePixel first: with the software extended
// type, where it is several times faster than the emulated evaluation.
#if GRAPH3D_SOFT_EXTENDED
inline constexpr bool kPixelInDoubles = true;
#else
inline constexpr bool kPixelInDoubles = false;
#endif

namespace pixel_double_double {

[[gnu::always_inline]] inline uint64_t BitsOfDouble(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

[[gnu::always_inline]] inline double DoubleOfBits(uint64_t b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

[[gnu::always_inline]] inline double Magnitude(double v)
{
    return v < 0 ? -v : v;
}

// a + b = sum + error exactly, sum = a + b rounded (Knuth's two-sum).
[[gnu::always_inline]] inline double SumError(double a, double b, double sum)
{
    const double back = sum - a;
    return (a - (sum - back)) + (b - back);
}

// The rounding error of p = a * b: a b = p + error exactly (no underflow).
// A fused multiply-add where the processor has one; elsewhere (WebAssembly,
// x86-64 before AVX2) Dekker's product of halves of 26 bits, each exact.
[[gnu::always_inline]] inline double ProductError(double a, double b, double p)
{
#if defined(__FMA__) || defined(__aarch64__)
    return __builtin_fma(a, b, -p);
#else
    constexpr double kSplit = 134217729.0; // 2^27 + 1
    const double ta = kSplit * a, tb = kSplit * b;
    const double ah = ta - (ta - a), bh = tb - (tb - b);
    const double al = a - ah, bl = b - bh;
    return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
#endif
}

// The product a b rounded to extended, exactly, as h + r: h = a b rounded to
// double and r its rounding error a b - h rounded to a multiple of the
// extended last place u of a b, ties to even (h is a multiple of 2^11 u, so
// the evenness is r's). u is 2^(E - 63) for a b in [2^E, 2^(E+1)): E is h's
// exponent, one less where h is a power of two and a b below it. Products
// below 2^-958 keep r unrounded and add the most the rounding could move
// them, 2^-63 |h| (with room), to slack. An overflow or NaN makes r a NaN.
//   0.6 * 2.45: h = 0x1.7851eb851eb85p0, error -0x1.2p-55 (about), u = 2^-63,
//   r = -0x1.2p-55 rounded to a multiple of 2^-63 = -0x1.2p-55.
[[gnu::always_inline]] inline void ExtendedProduct(double a, double b, double &h, double &r, double &slack)
{
    h = a * b;
    const double l = ProductError(a, b, h);
    const double size = Magnitude(h);
    const double low = DoubleOfBits(BitsOfDouble(size) & 0x7ff0000000000000ull); // 2^E <= |h|
    const bool tiny = !(size >= 0x1p-958);
    const bool below = (size == low) & (h * l < 0);
    // 2^(E - 63), halved when below; 1 for tiny products, whose r stays l.
    const double unit = tiny ? 1.0 : low * (below ? 0x1p-64 : 0x1p-63);
    const double inverse = DoubleOfBits(0x7fe0000000000000ull - (BitsOfDouble(unit) & 0x7ff0000000000000ull));
    const double f = l * inverse;               // |f| <= 2^11, exact
    const double q = (f + 0x1.8p52) - 0x1.8p52; // nearest integer, ties to even
    r = tiny ? l : q * unit;
    slack += tiny ? size * 0x1p-62 : 0.0;
}

// The exponent of v's lowest set bit; kNoBit for zero.
inline constexpr int kNoBit = 1 << 20;
inline int LowestBit(double v)
{
    const uint64_t bits = BitsOfDouble(v) & 0x7fffffffffffffffull;
    if (bits == 0)
        return kNoBit;
    const int field = static_cast<int>(bits >> 52);
    const uint64_t significand = (bits & 0xfffffffffffffull) | (field ? uint64_t{1} << 52 : 0);
    return (field ? field : 1) - 1075 + std::countr_zero(significand);
}

// Stage 1 on the bound alone: the double nearest a x + b y + c z (the stored
// value unless doubt is set), and doubt set where the bound cannot tell.
[[gnu::always_inline]] inline double BoundedSum(double a, double x, double b, double y, double c, double z, uint64_t &doubt)
{
    double h1, h2, h3, r1, r2, r3, slack = 0;
    ExtendedProduct(a, x, h1, r1, slack);
    ExtendedProduct(b, y, h2, r2, slack);
    ExtendedProduct(c, z, h3, r3, slack);
    const double s1 = h1 + h2;
    const double e1 = SumError(h1, h2, s1);
    const double s2 = s1 + h3;
    const double e2 = SumError(s1, h3, s2);
    const double tail = ((r1 + r2) + r3) + (e1 + e2);
    const double sh = s2 + tail;
    const double sl = SumError(s2, tail, sh);
    const double total = Magnitude(h1) + Magnitude(h2) + Magnitude(h3);
    const double size = Magnitude(sh);
    const double bound = (Magnitude(s1) + Magnitude(r1) + Magnitude(r2) + size) * 0x1p-63 + total * 0x1p-100 + slack;
    // Half the gaps to sh's neighbours: away from zero half a last place,
    // towards zero a quarter of one where sh is a power of two.
    const double low = DoubleOfBits(BitsOfDouble(size) & 0x7ff0000000000000ull); // 2^E <= |sh|
    const double halfAway = low * 0x1p-53;
    const double halfTowards = size == low ? low * 0x1p-54 : halfAway;
    const double outward = sh < 0 ? -sl : sl; // sl measured away from zero
    // Rounding is monotonic, so a computed sum below a double is a true sum
    // below it. NaN fails every comparison.
    const bool settled =
        (size >= 0x1p-960) & (size < 0x1p1000) & (outward + bound < halfAway) & (bound - outward < halfTowards);
    doubt |= static_cast<uint64_t>(!settled);
    return sh;
}

// Stage 1's second chance, for sums of few bits: the values in doubt in an
// ordinary picture are mostly sums whose exact value lands half-way between
// doubles (-0.6 times -2.5 has 55 bits and lies half-way itself). When each of
// the six parts of the rounded products is a multiple of 2^m and total, the
// sum of the products' magnitudes, is below 2^(m + 63), every product and
// every partial sum is a multiple of 2^m below 2^(m + 64): exact in extended.
// The extended sum is then the exact one, and so is sh + sl (the tail adds
// multiples of 2^m far below 2^(m + 53)); sh, the exact sum rounded once, is
// the stored value.
//   -0.6 (-2.5) + 1 (-1.5 - 3 2^-52) + 0 z: m = -54, total < 4 < 2^9.
inline bool ExactSum(double a, double x, double b, double y, double c, double z, double &stored)
{
    double h1, h2, h3, r1, r2, r3, slack = 0;
    ExtendedProduct(a, x, h1, r1, slack);
    ExtendedProduct(b, y, h2, r2, slack);
    ExtendedProduct(c, z, h3, r3, slack);
    int m = kNoBit;
    for (const double part : {h1, r1, h2, r2, h3, r3})
        m = std::min(m, LowestBit(part));
    if (m == kNoBit)
        return false; // zero, whose sign the extended evaluation decides
    // m above -960: no product has underflowed, so each part is exact; a
    // product that rounds to zero (below 2^-1075) is far below the last
    // extended place of any sum it meets and does not move it. total is NaN
    // where a product overflowed or met a NaN, and Dekker's product of zero
    // and a huge factor is a NaN part, which makes sh one too.
    const double total = Magnitude(h1) + Magnitude(h2) + Magnitude(h3);
    const double s1 = h1 + h2;
    const double e1 = SumError(h1, h2, s1);
    const double s2 = s1 + h3;
    const double e2 = SumError(s1, h3, s2);
    const double sh = s2 + (((r1 + r2) + r3) + (e1 + e2));
    if (!(total < 0x1p900 && m > -960 && Magnitude(sh) < 0x1p1000))
        return false;
    int exponent;
    std::frexp(total, &exponent); // total < 2^exponent
    if (exponent > m + 63)
        return false;
    stored = sh;
    return true;
}

// Stage 1: the stored value of a x + b y + c z, or false where in doubt.
inline bool StoredSum(double a, double x, double b, double y, double c, double z, double &stored)
{
    uint64_t doubt = 0;
    stored = BoundedSum(a, x, b, y, c, z, doubt);
    return !doubt || ExactSum(a, x, b, y, c, z, stored);
}

// Stage 2: round(shift + sign f v) as a 32-bit integer (0 where in doubt),
// doubt set where the bound cannot tell; sign is +1 for columns, -1 for rows.
[[gnu::always_inline]] inline int32_t PixelRounding(double f, double v, double shift, double sign, uint64_t &doubt)
{
    const double h = f * v;
    const double l = ProductError(f, v, h) * sign;
    const double hs = h * sign;
    const double s = shift + hs;
    const double e = SumError(shift, hs, s);
    const double n = (s + 0x1.8p52) - 0x1.8p52; // nearest integer, ties to even
    const double t = e + l;
    const double r = (s - n) + t; // s - n is exact
    const double bound = (Magnitude(h) + Magnitude(shift)) * 0x1p-62 + 0x1p-1000 +
                         (Magnitude(t) + Magnitude(r) + 1.0) * 0x1p-52;
    const bool settled = (Magnitude(s) < 0x1p30) & (Magnitude(r) + bound < 0.5); // false for NaN
    doubt |= static_cast<uint64_t>(!settled);
    return static_cast<int32_t>(settled ? n : 0.0);
}

inline bool RoundedPixel(double f, double v, double shift, double sign, int32_t &pixel)
{
    uint64_t doubt = 0;
    pixel = PixelRounding(f, v, shift, sign, doubt);
    return !doubt;
}

} // namespace pixel_double_double

// The pixel PixelOf gives for P, when that is certain from double arithmetic
// and is not a failure; false where the extended evaluation must decide.
inline bool DoubleDoublePixel(const TDrawing3D &d, const TPoint3D &P, TScreenPoint &out)
{
    using namespace pixel_double_double;
    double px, py;
    return StoredSum(d.I1, P.x, d.J1, P.y, d.K1, P.z, px) && StoredSum(d.I2, P.x, d.J2, P.y, d.K2, P.z, py) &&
           RoundedPixel(d.FactorX, px, d.ShiftX, 1.0, out.x) && RoundedPixel(d.FactorY, py, d.ShiftY, -1.0, out.y);
}

// The same for the points (x, ys[k], zs[k]), k < count, on the bounds alone:
// doubt[k] = 0 and the pixel in out[k], or doubt[k] = 1 (then the point is to
// be taken by DoubleDoublePixel or the extended evaluation). The projection
// and the mapping are read once for the row.
inline void DoubleDoublePixelRow(const TDrawing3D &d, double x, const double *__restrict ys, const double *__restrict zs,
                                 int count, TScreenPoint *__restrict out, uint64_t *__restrict doubt)
{
    using namespace pixel_double_double;
    const double i1 = d.I1, j1 = d.J1, k1 = d.K1, i2 = d.I2, j2 = d.J2, k2 = d.K2;
    const double fx = d.FactorX, sx = d.ShiftX, fy = d.FactorY, sy = d.ShiftY;
    for (int k = 0; k < count; ++k) {
        uint64_t bad = 0;
        const double px = BoundedSum(i1, x, j1, ys[k], k1, zs[k], bad);
        const double py = BoundedSum(i2, x, j2, ys[k], k2, zs[k], bad);
        out[k].x = PixelRounding(fx, px, sx, 1.0, bad);
        out[k].y = PixelRounding(fy, py, sy, -1.0, bad);
        doubt[k] = bad;
    }
}
