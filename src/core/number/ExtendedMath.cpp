#include "ExtendedMath.h"

#include "Limbs.h"
#include "Natural.h"
#include "TwoSum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr TExtendedBits kOne{16383, uint64_t{1} << 63};

// A fixed-point number: value * 2^-F.
// atan(1/n) or atanh(1/n), to F bits with an error below F-bit units times
// the number of terms.
TNatural ArcSeries(uint64_t n, int F, bool hyperbolic)
{
    TNatural power = TNatural::PowerOfTwo(F);
    power.Divide(n); // 1/n
    TNatural plus = power, minus;
    const uint64_t n2 = n * n;
    for (uint64_t k = 1;; ++k) {
        power.Divide(n2);
        if (power.IsZero())
            break;
        TNatural term = power;
        term.Divide(2 * k + 1);
        if (hyperbolic || k % 2 == 0)
            plus += term;
        else
            minus += term;
    }
    plus -= minus;
    return plus;
}

// ln 2 and pi / 2 to F bits, each within one unit of the last place. ln 2 is
// kept for the last F asked (ln needs it at every call, at the same F).
TNatural Ln2(int F)
{
    thread_local int keptF = -1;
    thread_local TNatural kept;
    if (F != keptF) {
        kept = ArcSeries(3, F + 32, true); // ln 2 = 2 atanh(1/3)
        kept.ShiftLeft(1);
        kept.ShiftRight(32);
        keptF = F;
    }
    return kept;
}

TNatural HalfPi(int F)
{
    // pi / 2 = 8 atan(1/5) - 2 atan(1/239)
    TNatural a = ArcSeries(5, F + 32, false), b = ArcSeries(239, F + 32, false);
    a.ShiftLeft(3);
    b.ShiftLeft(1);
    a -= b;
    a.ShiftRight(32);
    return a;
}

// sum over n of (+-) r^n / n! for the n that pass the filter (all, even, odd),
// to F bits, with r = R 2^-F below 1 in magnitude; alternating signs when
// alternate is set. The error stays below terms^2 units.
TNatural Series(const TNatural &R, int F, int first, int step, bool alternate, int &terms)
{
    TNatural term = TNatural::PowerOfTwo(F), plus, minus;
    // term = r^first / first!
    for (int n = 1; n <= first; ++n) {
        term = term * R;
        term.ShiftRight(F);
        term.Divide(static_cast<uint64_t>(n));
    }
    terms = 0;
    for (int n = first, sign = 0; !term.IsZero(); n += step, sign ^= 1, ++terms) {
        (alternate && sign ? minus : plus) += term;
        for (int j = 1; j <= step; ++j) {
            term = term * R;
            term.ShiftRight(F);
            term.Divide(static_cast<uint64_t>(n) + static_cast<uint64_t>(j));
        }
    }
    plus -= minus;
    return plus;
}

// The rounding of V * 2^x, if V +- error rounds the same way.
bool Decide(bool negative, const TNatural &V, const TNatural &error, int x, TExtendedBits &out)
{
    if (!(error < V))
        return false;
    TNatural low = V, high = V;
    low -= error;
    high += error;
    out = RoundToExtendedBits(negative, low, false, x);
    return RoundToExtendedBits(negative, high, false, x) == out;
}

// |x| in fixed point with F fraction bits, exactly (F + E >= 0).
TNatural Fixed(const TExtendedParts &p, int F)
{
    TNatural v(p.M);
    if (p.E + F >= 0)
        v.ShiftLeft(p.E + F);
    else
        v.ShiftRight(-(p.E + F));
    return v;
}

// exp(t) as (S +- Error) 2^Exponent, for |t| < 2^14.
struct TExpValue {
    TNatural S, Error;
    int Exponent = 0;
};

TExpValue ExpValue(const TExtendedParts &t, int F)
{
    // t = k ln 2 + r, |r| <= about ln 2 / 2; k from a rough quotient, any k near it will do.
    const double estimate = t.zero ? 0.0 : std::ldexp(static_cast<double>(t.M), t.E) * (t.negative ? -1 : 1);
    const long long k = std::llround(estimate / 0.6931471805599453);
    const TNatural ln2 = Ln2(F);
    TNatural kln2 = ln2;
    kln2.Multiply(static_cast<uint64_t>(std::llabs(k)));
    const bool kNegative = k < 0;
    // r = t - k ln 2, its sign and magnitude; its error is |k| units.
    TNatural T = t.zero ? TNatural() : Fixed(t, F);
    bool rNegative;
    TNatural R;
    if (t.negative == kNegative) {
        rNegative = t.negative;
        if (T < kln2) {
            rNegative = !rNegative;
            R = kln2;
            R -= T;
        } else {
            R = T;
            R -= kln2;
        }
    } else { // cannot happen with k rounded from t, but stays right if it did
        rNegative = t.negative;
        R = T;
        R += kln2;
    }
    int terms = 0;
    TExpValue v;
    v.S = Series(R, F, 0, 1, rNegative, terms);
    // r is off by at most |k| + 1 units, exp(r) < 2 magnifies that twice.
    v.Error = TNatural(4 * static_cast<uint64_t>(std::llabs(k) + 1) + static_cast<uint64_t>(terms * terms) + 16);
    v.Exponent = static_cast<int>(k) - F;
    return v;
}

bool ExpAt(const TExtendedParts &t, int P, TExtendedBits &out)
{
    const TExpValue v = ExpValue(t, P + 80);
    return Decide(false, v.S, v.Error, v.Exponent, out);
}

// exp |x| and exp -|x| to a common exponent (that of the smaller): the
// hyperbolic functions are their sums and differences.
struct TExpPair {
    TNatural Up, UpError, Down, DownError;
    int Exponent = 0;
};

TExpPair ExpPair(const TExtendedParts &x, int F)
{
    TExtendedParts up = x, down = x;
    up.negative = false;
    down.negative = true;
    TExpValue a = ExpValue(up, F);
    const TExpValue b = ExpValue(down, F);
    // exp |x| >= 1 >= exp -|x|, and each exponent is within a few of the
    // value's own: a's is the larger.
    const int shift = a.Exponent - b.Exponent;
    a.S.ShiftLeft(shift);
    a.Error.ShiftLeft(shift);
    return {a.S, a.Error, b.S, b.Error, b.Exponent};
}

// sinh |x| (or cosh x when cosine is set) to P bits, for 2^-40 <= |x| < 2^14:
// (exp |x| -+ exp -|x|) / 2, whose interval must round one way.
bool HyperbolicAt(const TExtendedParts &x, int P, bool cosine, TExtendedBits &out)
{
    TExpPair e = ExpPair(x, P + 80);
    TNatural error = e.UpError;
    error += e.DownError;
    if (cosine) {
        e.Up += e.Down;
    } else {
        if (!(e.Down < e.Up))
            return false;
        e.Up -= e.Down;
    }
    return Decide(!cosine && x.negative, e.Up, error, e.Exponent - 1, out);
}

// tanh x to P bits, for 2^-40 <= |x| < 64: (exp |x| - exp -|x|) / (exp |x| +
// exp -|x|), the quotient's interval from the smallest numerator over the
// largest denominator to the largest over the smallest. The four ends are
// cut to about P + 40 bits first, each outwards (the lower ones down, the
// upper ones up a unit), so that the two divisions are short ones.
bool TanhAt(const TExtendedParts &x, int P, TExtendedBits &out)
{
    const TExpPair e = ExpPair(x, P + 80);
    TNatural error = e.UpError;
    error += e.DownError;
    if (!(e.Down < e.Up))
        return false;
    TNatural numerator = e.Up;
    numerator -= e.Down;
    TNatural denominator = e.Up;
    denominator += e.Down;
    if (!(error < numerator))
        return false;
    TNatural low = numerator, high = numerator, lowDenominator = denominator, highDenominator = denominator;
    low -= error;
    high += error;
    lowDenominator -= error;  // the smallest denominator, for the largest quotient
    highDenominator += error; // and the largest, for the smallest
    const int cut = std::max(0, highDenominator.BitLength() - (P + 40));
    for (TNatural *end : {&low, &high, &lowDenominator, &highDenominator})
        end->ShiftRight(cut);
    high += TNatural(1);
    highDenominator += TNatural(1);
    // Quotients with G fraction bits: the smallest rounded down, the largest up.
    const int G = P + 40;
    low.ShiftLeft(G);
    high.ShiftLeft(G);
    bool lowInexact = false, highInexact = false;
    const TNatural smallest = TNatural::Quotient(low, highDenominator, lowInexact);
    TNatural largest = TNatural::Quotient(high, lowDenominator, highInexact);
    if (highInexact)
        largest += TNatural(1);
    out = RoundToExtendedBits(x.negative, smallest, false, -G);
    return RoundToExtendedBits(x.negative, largest, false, -G) == out;
}

// sin or cos of x (cosine when cosine is set) to P bits.
// The signs of sin x and cos x for |x| = q pi/2 + s, s = -|r| where rNegative
// else |r|, in quadrant q mod 4: sin|x| is sin s, cos s, -sin s, -cos s, and
// cos|x| is cos s, -sin s, -cos s, sin s; sin x takes x's sign, cos x does not.
bool SinNegative(unsigned quadrant, bool rNegative, bool xNegative)
{
    return (quadrant == 3 || (quadrant == 0 && rNegative) || (quadrant == 2 && !rNegative)) != xNegative;
}

bool CosNegative(unsigned quadrant, bool rNegative)
{
    return quadrant == 2 || (quadrant == 1 && !rNegative) || (quadrant == 3 && rNegative);
}

// |x| = q pi/2 + r in fixed point with F fraction bits: |r| <= pi/4 (about),
// off by at most q + 1 units; j = q mod 4.
struct TReduced {
    int F;
    TNatural R, q;
    bool rNegative;
    unsigned j;
};

TReduced Reduce(const TExtendedParts &x, int P)
{
    TReduced out;
    const int top = x.Top();
    out.F = P + std::max(top, 0) + 80;
    const TNatural halfPi = HalfPi(out.F);
    const TNatural X = Fixed(x, out.F);
    // q from the quotient, rounded.
    bool inexact = false;
    TNatural twiceX = X;
    twiceX.ShiftLeft(1);
    out.q = TNatural::Quotient(twiceX, halfPi, inexact); // floor(2x / (pi/2))
    const bool roundUp = out.q.Bit(0);
    out.q.ShiftRight(1);
    if (roundUp)
        out.q += TNatural(1);
    TNatural qHalfPi = halfPi * out.q;
    out.rNegative = false;
    out.R = X;
    if (out.R < qHalfPi) {
        out.rNegative = true;
        out.R = qHalfPi;
        out.R -= X;
    } else {
        out.R -= qHalfPi;
    }
    out.j = static_cast<unsigned>(out.q.BitsFrom(0) & 3);
    return out;
}

bool TrigAt(const TExtendedParts &x, int P, bool cosine, TExtendedBits &out)
{
    const TReduced r = Reduce(x, P);
    // |x| = q pi/2 + s with s = -r or r; j = q mod 4:
    //   sin |x| = sin s, cos s, -sin s, -cos s      cos |x| = cos s, -sin s, -cos s, sin s
    // and sin x takes x's sign, cos x does not.
    const bool needSin = cosine == ((r.j & 1) == 1);
    int terms = 0;
    const TNatural S = needSin ? Series(r.R, r.F, 1, 2, true, terms) : Series(r.R, r.F, 0, 2, true, terms);
    const bool negative = cosine ? CosNegative(r.j, r.rNegative) : SinNegative(r.j, r.rNegative, x.negative);
    // r is off by at most q + 1 units (q times pi/2's error, and x's own
    // rounding to F bits: none); sin and cos do not magnify it.
    TNatural error = r.q;
    error += TNatural(1);
    error.ShiftLeft(1);
    error += TNatural(static_cast<uint64_t>(terms * terms) + 16);
    return Decide(negative, S, error, -r.F, out);
}

// tan x to P bits: tan |x| = tan s for an even q, -cot s for an odd one
// (s = -r or r), from sin |s| and cos s with their errors: the quotient's
// interval, from the smallest numerator over the largest denominator to the
// largest over the smallest, must round one way.
bool TanAt(const TExtendedParts &x, int P, TExtendedBits &out)
{
    const TReduced r = Reduce(x, P);
    int sinTerms = 0, cosTerms = 0;
    const TNatural sinR = Series(r.R, r.F, 1, 2, true, sinTerms);
    const TNatural cosR = Series(r.R, r.F, 0, 2, true, cosTerms);
    const bool odd = r.j & 1;
    const TNatural &numerator = odd ? cosR : sinR;
    const TNatural &denominator = odd ? sinR : cosR;
    TNatural base = r.q;
    base += TNatural(1);
    base.ShiftLeft(1);
    TNatural numeratorError = base, denominatorError = base;
    numeratorError += TNatural(static_cast<uint64_t>((odd ? cosTerms : sinTerms) * (odd ? cosTerms : sinTerms)) + 16);
    denominatorError += TNatural(static_cast<uint64_t>((odd ? sinTerms : cosTerms) * (odd ? sinTerms : cosTerms)) + 16);
    if (!(denominatorError < denominator) || !(numeratorError < numerator))
        return false;
    TNatural low = numerator, high = numerator, lowDenominator = denominator, highDenominator = denominator;
    low -= numeratorError;
    high += numeratorError;
    lowDenominator -= denominatorError;  // the smallest denominator, for the largest quotient
    highDenominator += denominatorError; // and the largest, for the smallest
    // Quotients with F fraction bits: the smallest rounded down, the largest up.
    low.ShiftLeft(r.F);
    high.ShiftLeft(r.F);
    bool lowInexact = false, highInexact = false;
    const TNatural smallest = TNatural::Quotient(low, highDenominator, lowInexact);
    TNatural largest = TNatural::Quotient(high, lowDenominator, highInexact);
    if (highInexact)
        largest += TNatural(1);
    // tan |x| is negative where s < 0 for an even q and where s > 0 for an odd one; tan is odd.
    const bool negative = (r.rNegative != odd) != x.negative;
    out = RoundToExtendedBits(negative, smallest, false, -r.F);
    return RoundToExtendedBits(negative, largest, false, -r.F) == out;
}

// ---- The fast path -----------------------------------------------------------
//
// Fixed point with 126 fraction bits in 128-bit integers (values below 4).
// Every step truncates, so each result below is the exact one less at most the
// stated number of units of 2^-126 ("ulps") above or below; the rounding test
// then decides from the interval value +- bound, and an undecided result (an
// argument whose result lies within 2^-118 of a rounding boundary, or a
// cosine or sine near 0) goes to the exact path above.

using U128 = unsigned __int128;
constexpr int kFraction = 126;

// (a * b) >> shift for shift 126 or 128, exactly (floor), a * b < 2^(128 + shift).
[[gnu::always_inline]] inline U128 MulShift(U128 a, U128 b, int shift)
{
    const uint64_t a0 = static_cast<uint64_t>(a), a1 = static_cast<uint64_t>(a >> 64);
    const uint64_t b0 = static_cast<uint64_t>(b), b1 = static_cast<uint64_t>(b >> 64);
    const U128 p00 = U128{a0} * b0, p01 = U128{a0} * b1, p10 = U128{a1} * b0, p11 = U128{a1} * b1;
    const U128 mid = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
    const U128 high = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64); // bits 128 .. 255
    const auto midLow = static_cast<uint64_t>(mid);                   // bits 64 .. 127
    return shift == 128 ? high : high << 2 | midLow >> 62;
}

[[gnu::always_inline]] inline U128 Mul(U128 a, U128 b)
{
    return MulShift(a, b, kFraction);
}

U128 ToU128(const TNatural &n, int low)
{
    return U128{n.BitsFrom(low + 64)} << 64 | n.BitsFrom(low);
}

#include "ExtendedMathTables.inc"

// The same constants from the exact path, for the check that they agree.
struct TExactConstants {
    U128 ln2High;
    uint64_t ln2Low;
    U128 halfPi;
    uint64_t twoOverPi[4];
    U128 expPlus[23], expMinus[23], sinTable[27], cosTable[27], inverseFactorial[20];
};

TExactConstants ExactConstants()
{
    TExactConstants k{};
    constexpr int F = 320;
    const TNatural ln2 = Ln2(F);
    k.ln2High = ToU128(ln2, F - 128);
    k.ln2Low = ln2.BitsFrom(F - 192);
    k.halfPi = ToU128(HalfPi(F), F - kFraction);
    bool inexact = false;
    const TNatural twoOverPi = TNatural::Quotient(TNatural::PowerOfTwo(F + 256), HalfPi(F), inexact);
    for (int i = 0; i < 4; ++i)
        k.twoOverPi[i] = twoOverPi.BitsFrom(64 * i);
    int terms = 0;
    for (int j = 0; j < 23; ++j) {
        TNatural r(static_cast<uint64_t>(j));
        r.ShiftLeft(F - 6);
        k.expPlus[j] = ToU128(Series(r, F, 0, 1, false, terms), F - kFraction);
        k.expMinus[j] = ToU128(Series(r, F, 0, 1, true, terms), F - kFraction);
    }
    for (int j = 0; j < 27; ++j) {
        TNatural r(static_cast<uint64_t>(j));
        r.ShiftLeft(F - 5);
        k.sinTable[j] = ToU128(Series(r, F, 1, 2, true, terms), F - kFraction);
        k.cosTable[j] = ToU128(Series(r, F, 0, 2, true, terms), F - kFraction);
    }
    U128 f = U128{1} << kFraction;
    for (int n = 0; n < 20; ++n) {
        if (n)
            f /= static_cast<uint64_t>(n);
        k.inverseFactorial[n] = f;
    }
    return k;
}

// The rounding of V * 2^x, if V +- error rounds the same way.
bool DecideFast(bool negative, U128 V, U128 error, int x, TExtendedBits &out)
{
    if (V <= error)
        return false;
    out = RoundToExtended(negative, V - error, false, x);
    return RoundToExtended(negative, V + error, false, x) == out;
}

constexpr U128 kFastError = 64; // ulps: the bounds below add up to less

// exp(t) for 2^-30 <= |t| < 2^14, as V 2^x with V within kFastError of the
// exact V; false where the reduction came out of its range.
bool ExpFastValue(const TExtendedParts &t, U128 &V, int &x)
{
    // t = k ln 2 + r: T = |t| 2^192 and K = |k| ln 2 2^192 in 256 bits.
    const double estimate = std::ldexp(static_cast<double>(t.M), t.E) * (t.negative ? -1 : 1);
    const long long k = std::llround(estimate / 0.6931471805599453);
    const auto absK = static_cast<uint64_t>(std::llabs(k));
    // K = absK * (ln2High 2^64 + ln2Low): below 2^207.
    const U128 lowProduct = U128{kLn2Low} * absK;
    const U128 highLow = U128{static_cast<uint64_t>(kLn2High)} * absK + (lowProduct >> 64);
    const U128 highHigh = U128{static_cast<uint64_t>(kLn2High >> 64)} * absK + (highLow >> 64);
    // K as (K2 K1 K0) limbs of 64 bits, and T likewise: M 2^(E + 192), E + 192 in 99 .. 142.
    const uint64_t K[4] = {static_cast<uint64_t>(lowProduct), static_cast<uint64_t>(highLow),
                           static_cast<uint64_t>(highHigh), static_cast<uint64_t>(highHigh >> 64)};
    uint64_t T[4] = {0, 0, 0, 0};
    const int shift = t.E + 192;
    T[shift / 64] = t.M << (shift % 64);
    if (shift % 64)
        T[shift / 64 + 1] = t.M >> (64 - shift % 64);
    // |R| = |T - K| with its sign; r = +-|R| 2^-192, and |r| <= ln 2 / 2 + tiny.
    bool less = false;
    for (int i = 3; i >= 0; --i)
        if (T[i] != K[i]) {
            less = T[i] < K[i];
            break;
        }
    const uint64_t *big = less ? K : T, *small = less ? T : K;
    uint64_t R[4];
    SubtractLimbs(R, big, small, 4);
    const bool rNegative = t.negative != less;
    if (R[3] >> 2)
        return false; // |r| >= 4: k came out far off; the exact path copes
    // r in 126 fraction bits (within 1 ulp: the shift, and K's error of |k| 2^-192).
    const U128 r = U128{R[3]} << 126 | U128{R[2]} << 62 | R[1] >> 2;
    const auto j = static_cast<int>(r >> (kFraction - 6));
    if (j > 22)
        return false;
    const U128 rest = r - (U128{static_cast<uint64_t>(j)} << (kFraction - 6)); // < 2^-6
    // exp(+-rest) by Horner's rule to rest^16 (the tail is below 2^-150);
    // 16 truncations of at most 1 ulp each, shrunk by rest < 2^-6 on the way.
    U128 p = kInverseFactorial[16];
    for (int n = 15; n >= 0; --n)
        p = rNegative ? kInverseFactorial[n] - Mul(p, rest) : kInverseFactorial[n] + Mul(p, rest);
    // exp(r) = exp(+-j/64) exp(+-rest): table 1 ulp, polynomial 17, product 1,
    // r's own error 1.5: about 21 ulps of a value near 1.
    V = Mul(rNegative ? kExpMinus[j] : kExpPlus[j], p);
    x = static_cast<int>(k) - kFraction;
    return true;
}

bool ExpFast(const TExtendedParts &t, TExtendedBits &out)
{
    U128 V;
    int x;
    return ExpFastValue(t, V, x) && DecideFast(false, V, kFastError, x, out);
}

// |sin x| and |cos x| for 2^-30 <= |x| < 2^63, each as V 2^-126 within
// kFastError of the exact V, with their signs; false where the reduction came
// out of its range.
struct TSinCosValue {
    U128 sinV, cosV;
    bool sinNegative, cosNegative;
};

bool SinCosFastValue(const TExtendedParts &x, TSinCosValue &out)
{
    // |x| 2/pi = M 2^E C 2^-256: the 320-bit product P, with the binary point at bit b.
    uint64_t P[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        U128 carry = U128{x.M} * kTwoOverPi[i] + P[i];
        P[i] = static_cast<uint64_t>(carry);
        P[i + 1] = static_cast<uint64_t>(carry >> 64);
    }
    const int b = 256 - x.E; // 257 .. 349
    auto bitsFrom = [&P](int low) { return LimbBits(P, 5, low); };
    unsigned quadrant = static_cast<unsigned>(bitsFrom(b) & 3);
    // The fraction to 128 bits (C's error moves it by less than 2^-190), then
    // the nearest quadrant: |x| = (q + f) pi/2, f in [-1/2, 1/2].
    U128 f = U128{bitsFrom(b - 64)} << 64 | bitsFrom(b - 128);
    bool rNegative = false;
    if (f >> 127) {
        quadrant = (quadrant + 1) & 3;
        f = -f; // 2^128 - f
        rNegative = true;
    }
    // |r| = |f| pi/2, 126 fraction bits: f's 1 ulp, pi/2's 1 ulp, the product's 1.
    const U128 r = MulShift(f, kHalfPi, 128);
    const auto j = static_cast<int>(r >> (kFraction - 5));
    if (j > 26)
        return false;
    const U128 rest = r - (U128{static_cast<uint64_t>(j)} << (kFraction - 5)); // < 2^-5
    const U128 z = Mul(rest, rest);
    // sin(rest) / rest and cos(rest) by Horner's rule in z to z^9 (tails below 2^-140).
    U128 s = kInverseFactorial[19], co = kInverseFactorial[18];
    for (int n = 8; n >= 0; --n) {
        const auto twice = 2 * static_cast<std::size_t>(n);
        s = kInverseFactorial[twice + 1] - Mul(s, z);
        co = kInverseFactorial[twice] - Mul(co, z);
    }
    const U128 sinRest = Mul(s, rest);
    // sin|r| = sin(j/32) cos(rest) + cos(j/32) sin(rest), cos|r| = cos cos - sin sin:
    // about 3 ulps from r, 12 from the polynomials, 4 from the products.
    const U128 sinR = Mul(kSinTable[j], co) + Mul(kCosTable[j], sinRest);
    const U128 cosR = Mul(kCosTable[j], co) - Mul(kSinTable[j], sinRest);
    // |x| = q pi/2 + s, s = +-|r|:  sin|x| = sin s, cos s, -sin s, -cos s;
    // cos|x| = cos s, -sin s, -cos s, sin s. sin x takes x's sign.
    const bool odd = quadrant & 1;
    const bool sinNegative = SinNegative(quadrant, rNegative, x.negative);
    const bool cosNegative = CosNegative(quadrant, rNegative);
    out = {odd ? cosR : sinR, odd ? sinR : cosR, sinNegative, cosNegative};
    return true;
}

// sin(x) and cos(x) for 2^-30 <= |x| < 2^63; each false where undecided.
void SinCosFast(const TExtendedParts &x, TExtendedBits &sinOut, bool &sinDecided, TExtendedBits &cosOut, bool &cosDecided)
{
    TSinCosValue v;
    if (!SinCosFastValue(x, v)) {
        sinDecided = cosDecided = false;
        return;
    }
    sinDecided = DecideFast(v.sinNegative, v.sinV, kFastError, -kFraction, sinOut);
    cosDecided = DecideFast(v.cosNegative, v.cosV, kFastError, -kFraction, cosOut);
}

// floor(a / d) for d below 2^96, and whether a remainder is left: 32 bits of
// the quotient at a time, each from a remainder below d and the next 32 bits
// of a, which fit 128 bits together.
TNatural QuotientBySmall(const TNatural &a, unsigned __int128 d, bool &inexact)
{
    using U128 = unsigned __int128;
    TNatural q;
    U128 rest = 0;
    for (int low = (a.BitLength() + 31) / 32 * 32 - 32; low >= 0; low -= 32) {
        rest = rest << 32 | (a.BitsFrom(low) & 0xffffffffu);
        q.ShiftLeft(32);
        q += TNatural(static_cast<uint64_t>(rest / d));
        rest %= d;
    }
    inexact = rest != 0;
    return q;
}

// ln x to P bits, for a finite x > 0 other than 1. With x = m 2^k, m in
// [1/sqrt 2, sqrt 2) (near enough: the split is taken on M's leading bits),
// ln x = k ln 2 + 2 atanh(u), u = (m - 1) / (m + 1), |u| < 0.172, whose
// series gains five bits a term.
bool LnAt(const TExtendedParts &x, int P, TExtendedBits &out)
{
    const int F = P + 80;
    const int length = 64 - std::countl_zero(x.M); // M has length bits
    // m = M / 2^(length - 1) in [1, 2), or half of it from 1.40625 on.
    const uint64_t lead = length >= 6 ? x.M >> (length - 6) : x.M << (6 - length); // floor(32 m)
    const bool half = lead >= 45;
    const long long k = static_cast<long long>(x.E) + (length - 1) + (half ? 1 : 0);
    const unsigned __int128 denominator = static_cast<unsigned __int128>(1) << (length - 1 + (half ? 1 : 0));
    const unsigned __int128 numerator = x.M;
    // |u| in fixed point, less than one unit below the exact value.
    const bool uNegative = numerator < denominator;
    TNatural difference(static_cast<uint64_t>(uNegative ? denominator - numerator : numerator - denominator));
    difference.ShiftLeft(F);
    bool inexact = false;
    const TNatural U = QuotientBySmall(difference, numerator + denominator, inexact);
    // atanh |u| = sum of u^(2j+1) / (2j+1): each power and term truncated,
    // a unit or two each.
    TNatural U2 = U * U;
    U2.ShiftRight(F);
    TNatural power = U, series;
    uint64_t terms = 0;
    for (uint64_t j = 0; !power.IsZero(); ++j, ++terms) {
        TNatural term = power;
        term.Divide(2 * j + 1);
        series += term;
        power = power * U2;
        power.ShiftRight(F);
    }
    series.ShiftLeft(1); // 2 atanh |u|
    TNatural kln2 = Ln2(F);
    kln2.Multiply(static_cast<uint64_t>(std::llabs(k)));
    // k ln 2 and 2 atanh u, each with its sign.
    const bool kNegative = k < 0;
    TNatural V;
    bool negative;
    if (kNegative == uNegative || k == 0) {
        V = kln2;
        V += series;
        negative = k == 0 ? uNegative : kNegative;
    } else if (series < kln2) {
        V = kln2;
        V -= series;
        negative = kNegative;
    } else {
        V = series;
        V -= kln2;
        negative = uNegative;
    }
    // ln 2's unit times |k|, the series' 3 units a term doubled, u's unit
    // magnified by 2 / (1 - u^2) < 2.1, and room.
    const TNatural error(static_cast<uint64_t>(std::llabs(k)) + 6 * terms + 16);
    return Decide(negative, V, error, -F, out);
}

// atan(j / 8) for j = 1 ... 7 to F bits, by Euler's series
//   atan c = c / (1 + c^2) sum over k of (2k)!! / (2k + 1)!! y^k,  y = c^2 / (1 + c^2) <= 1/2,
// each term from the one before by a product and a quotient of small
// integers (each truncated, a unit or two a term); terms counts them.
TNatural AtanOfEighths(uint64_t j, int F, int &terms)
{
    const uint64_t denominator = 64 + j * j;
    TNatural term = TNatural::PowerOfTwo(F);
    term.Multiply(8 * j);
    term.Divide(denominator); // c / (1 + c^2)
    TNatural sum;
    terms = 0;
    for (uint64_t k = 1; !term.IsZero(); ++k, ++terms) {
        sum += term;
        term.Multiply(2 * k * j * j);
        term.Divide((2 * k + 1) * denominator);
    }
    return sum;
}

// Where an arctangent's value is taken from: atan u itself, pi/2 - atan u,
// pi/2 + atan u, or pi - atan u.
enum class TArcFrom { Zero, HalfPiLess, HalfPiMore, PiLess };

// atan u, or pi/2 -+ atan u, for u = U 2^-F in [0, 1] within uError units, to
// F bits: V and its error in units, false where the error swamps the value.
// With c = j/8 the eighth nearest u, atan u = atan c + atan t,
// t = (u - c) / (1 + u c), |t| <= 1/16, whose series gains eight bits a term.
bool ArctanFixed(const TNatural &U, uint64_t uError, int F, TArcFrom from, TNatural &V, uint64_t &error)
{
    const uint64_t j = ((U.BitLength() > F + 1 ? 16 : U.BitsFrom(F - 4)) + 1) >> 1; // 8u rounded
    V = TNatural();
    error = 0;
    // t in fixed point with its sign: (8U - j 2^F) 2^F / (8 2^F + j U), a
    // unit below at most, and u's error at most doubled (dt/du <= 2).
    TNatural cj = TNatural::PowerOfTwo(F);
    cj.Multiply(j);
    TNatural eightU = U;
    eightU.ShiftLeft(3);
    const bool tNegative = eightU < cj;
    TNatural difference = tNegative ? cj : eightU;
    difference -= tNegative ? eightU : cj;
    TNatural denominator = TNatural::PowerOfTwo(F + 3);
    TNatural jU = U;
    jU.Multiply(j);
    denominator += jU;
    difference.ShiftLeft(F);
    bool inexact = false;
    const TNatural T = TNatural::Quotient(difference, denominator, inexact);
    error += 2 * uError + 1;
    // atan |t| = |t| - |t|^3/3 + ...: each power and term truncated, two units a term.
    TNatural T2 = T * T;
    T2.ShiftRight(F);
    TNatural power = T, plus, minus;
    for (uint64_t k = 0; !power.IsZero(); ++k) {
        TNatural term = power;
        term.Divide(2 * k + 1);
        (k % 2 ? minus : plus) += term;
        power = power * T2;
        power.ShiftRight(F);
        error += 2;
    }
    plus -= minus;
    // atan c, then atan c +- atan |t|.
    if (j == 8) {
        V = HalfPi(F);
        V.ShiftRight(1); // pi/4
        error += 1;
    } else if (j > 0) {
        int terms = 0;
        V = AtanOfEighths(j, F, terms);
        error += 2 * static_cast<uint64_t>(terms) + 2;
    }
    if (!tNegative) {
        V += plus;
    } else {
        if (V < plus)
            return false; // u below c by more than atan c: cannot happen, but stay right
        V -= plus;
    }
    if (from != TArcFrom::Zero) {
        TNatural base = HalfPi(F); // within a unit; pi within two
        if (from == TArcFrom::PiLess)
            base.ShiftLeft(1);
        if (from == TArcFrom::HalfPiMore) {
            V += base;
        } else {
            if (base < V)
                return false;
            base -= V;
            V = base;
        }
        error += from == TArcFrom::PiLess ? 2 : 1;
    }
    return true;
}

// atan x to P bits, for 2^-40 <= |x|: with u = |x|, or 1/|x| from 1 on
// (atan |x| = pi/2 - atan(1/|x|)).
bool AtanAt(const TExtendedParts &x, int P, TExtendedBits &out)
{
    const int F = P + 80;
    const bool inverted = x.Top() >= 0;
    // u in fixed point, and its error in units: exact, or one unit below.
    TNatural U;
    uint64_t uError = 0;
    if (!inverted) {
        U = Fixed(x, F);
    } else if (F - x.E >= 0) {
        bool inexact = false;
        U = QuotientBySmall(TNatural::PowerOfTwo(F - x.E), x.M, inexact);
        uError = 1;
    } else {
        uError = 1; // 1/|x| below a unit
    }
    TNatural V;
    uint64_t error = 0;
    if (!ArctanFixed(U, uError, F, inverted ? TArcFrom::HalfPiLess : TArcFrom::Zero, V, error))
        return false;
    return Decide(x.negative, V, TNatural(error + 16), -F, out);
}

// asin x (or acos x) to P bits, for 2^-32 <= |x| < 1 (for acos, 2^-67 <=
// |x| < 1): with s = sqrt(1 - x^2), asin |x| = atan(|x| / s), taken as
// pi/2 - atan(s / |x|) from |x| = 1/sqrt 2 on so that u stays at most 1, and
// acos |x| = pi/2 - asin |x|, acos -|x| = pi/2 + asin |x|.
bool ArcsineAt(const TExtendedParts &x, int P, bool cosine, TExtendedBits &out)
{
    const int F = std::max(P + 80, 63 - x.Top()); // |x| exactly in fixed point
    const TNatural X = Fixed(x, F);
    // 1 - x^2 with 2F fraction bits, exactly; s below it by less than a unit.
    TNatural D = TNatural::PowerOfTwo(2 * F), X2 = X * X;
    D -= X2;
    const TNatural S = TNatural::SquareRoot(D);
    // u = |x| / s or s / |x|, at most 1: a unit below its value with the s
    // found, and s's unit moves it by u/s or 1/|x|, at most sqrt 2 units.
    TNatural twice = X2;
    twice.ShiftLeft(1);
    const bool inverted = !(twice < TNatural::PowerOfTwo(2 * F)); // |x| >= 1/sqrt 2
    TNatural numerator = inverted ? S : X;
    numerator.ShiftLeft(F);
    bool inexact = false;
    const TNatural U = TNatural::Quotient(numerator, inverted ? X : S, inexact);
    const TArcFrom from = !cosine    ? (inverted ? TArcFrom::HalfPiLess : TArcFrom::Zero)
                          : x.negative ? (inverted ? TArcFrom::PiLess       // pi/2 + (pi/2 - atan u)
                                                   : TArcFrom::HalfPiMore)  // pi/2 + atan u
                          : inverted   ? TArcFrom::Zero                     // pi/2 - (pi/2 - atan u)
                                       : TArcFrom::HalfPiLess;
    TNatural V;
    uint64_t error = 0;
    if (!ArctanFixed(U, 3, F, from, V, error))
        return false;
    return Decide(!cosine && x.negative, V, TNatural(error + 16), -F, out);
}

// ln, atan and the hyperbolic functions, which have no fast path, start their
// exact path from 48 bits (128 in fixed point), which nearly always decide:
// the hyperbolic functions also after the cancellation of exp x - exp -x for
// |x| down to 2^-40 (40 bits lost).
constexpr int kExactOnlyFirst = 48;

// at(P, out) for P = first, twice that, ... until it decides.
template <class At>
TExtendedBits Decided(At &&at, int first = 128)
{
    TExtendedBits out{};
    for (int P = first; P <= 1 << 16; P *= 2) {
        if (at(P, out))
            return out;
    }
    return out; // not reached for any extended argument
}

} // namespace

TExtendedBits ExpCorrectlyRounded(TExtendedBits t)
{
    const TExtendedParts p = PartsOf(t);
    if (p.nan)
        return QuietNaN(t);
    if (p.infinite)
        return p.negative ? TExtendedBits{0, 0} : t;
    if (p.zero || p.Top() < -70)
        return kOne; // within a quarter of the last place of 1
    if (p.Top() >= 14) // |t| >= 16384: far beyond both ends of the range
        return p.negative ? TExtendedBits{0, 0} : TExtendedBits{0x7fff, uint64_t{1} << 63};
    TExtendedBits out;
    if (p.Top() >= -30 && ExpFast(p, out))
        return out;
    return Decided([&](int P, TExtendedBits &result) { return ExpAt(p, P, result); });
}

TExtendedBits LnCorrectlyRounded(TExtendedBits x)
{
    const TExtendedParts p = PartsOf(x);
    if (p.nan)
        return QuietNaN(x);
    if (p.zero || p.M == 0)
        return {0xffff, uint64_t{1} << 63}; // -infinity
    if (p.negative)
        return kDefaultNaN;
    if (p.infinite)
        return x;
    if (x == kOne)
        return {0, 0};
    return Decided([&](int P, TExtendedBits &result) { return LnAt(p, P, result); }, kExactOnlyFirst);
}

void SinCosCorrectlyRounded(TExtendedBits x, TExtendedBits &sinOut, TExtendedBits &cosOut)
{
    const TExtendedParts p = PartsOf(x);
    if (p.nan) {
        sinOut = cosOut = QuietNaN(x);
        return;
    }
    if (p.infinite) {
        sinOut = cosOut = kDefaultNaN;
        return;
    }
    if (p.zero || p.Top() < -34) {
        sinOut = x; // x - x^3/6 rounds to x
        cosOut = kOne; // 1 - x^2/2 rounds to 1
        return;
    }
    bool sinDecided = false, cosDecided = false;
    if (p.Top() >= -30 && p.Top() < 63)
        SinCosFast(p, sinOut, sinDecided, cosOut, cosDecided);
    if (!sinDecided)
        sinOut = Decided([&](int P, TExtendedBits &result) { return TrigAt(p, P, false, result); });
    if (!cosDecided)
        cosOut = Decided([&](int P, TExtendedBits &result) { return TrigAt(p, P, true, result); });
}

TExtendedBits TanCorrectlyRounded(TExtendedBits x)
{
    const TExtendedParts p = PartsOf(x);
    if (p.nan)
        return QuietNaN(x);
    if (p.infinite)
        return kDefaultNaN;
    if (p.zero || p.Top() < -34)
        return x; // x + x^3/3 rounds to x
    return Decided([&](int P, TExtendedBits &result) { return TanAt(p, P, result); });
}

TExtendedBits AtanCorrectlyRounded(TExtendedBits x)
{
    const TExtendedParts p = PartsOf(x);
    if (p.nan)
        return QuietNaN(x);
    if (p.zero || (!p.infinite && p.Top() < -40))
        return x; // x - x^3/3 rounds to x
    if (p.infinite) // pi/2 rounded, with x's sign
        return {static_cast<uint16_t>(p.negative ? 0xbfff : 0x3fff), 0xc90fdaa22168c235ull};
    return Decided([&](int P, TExtendedBits &result) { return AtanAt(p, P, result); }, kExactOnlyFirst);
}

// asin and acos: |x| above 1 is an invalid operation (the default NaN).
TExtendedBits ArcsineCorrectlyRounded(TExtendedBits x, bool cosine)
{
    const TExtendedParts p = PartsOf(x);
    if (p.nan)
        return QuietNaN(x);
    if (p.infinite || (!p.zero && p.Top() >= 0 && !(p.Top() == 0 && p.M == kOne.Significand)))
        return kDefaultNaN;
    constexpr TExtendedBits kHalfPi{0x3fff, 0xc90fdaa22168c235ull}, kPi{0x4000, 0xc90fdaa22168c235ull};
    if (!p.zero && p.Top() == 0) // +-1
        return cosine ? (p.negative ? kPi : TExtendedBits{0, 0}) : TExtendedBits{x.SignExponent, kHalfPi.Significand};
    if (!cosine && (p.zero || p.Top() < -32))
        return x; // x + x^3/6 rounds to x
    if (cosine && (p.zero || p.Top() < -67))
        return kHalfPi; // pi/2 - x rounds as pi/2 does: pi/2 is 0.27 units of its last place from a tie
    return Decided([&](int P, TExtendedBits &result) { return ArcsineAt(p, P, cosine, result); }, kExactOnlyFirst);
}

TExtendedBits AsinCorrectlyRounded(TExtendedBits x) { return ArcsineCorrectlyRounded(x, false); }
TExtendedBits AcosCorrectlyRounded(TExtendedBits x) { return ArcsineCorrectlyRounded(x, true); }

TExtendedBits SinhCorrectlyRounded(TExtendedBits x)
{
    const TExtendedParts p = PartsOf(x);
    if (p.nan)
        return QuietNaN(x);
    if (p.infinite)
        return x;
    if (p.zero || p.Top() < -40)
        return x; // x + x^3/6 rounds to x
    if (p.Top() >= 14) // |x| >= 16384: beyond the range
        return {static_cast<uint16_t>(p.negative ? 0xffff : 0x7fff), uint64_t{1} << 63};
    return Decided([&](int P, TExtendedBits &result) { return HyperbolicAt(p, P, false, result); }, kExactOnlyFirst);
}

TExtendedBits CoshCorrectlyRounded(TExtendedBits x)
{
    const TExtendedParts p = PartsOf(x);
    if (p.nan)
        return QuietNaN(x);
    if (p.infinite || (!p.zero && p.Top() >= 14))
        return {0x7fff, uint64_t{1} << 63};
    if (p.zero || p.Top() < -40)
        return kOne; // 1 + x^2/2 rounds to 1
    return Decided([&](int P, TExtendedBits &result) { return HyperbolicAt(p, P, true, result); }, kExactOnlyFirst);
}

TExtendedBits TanhCorrectlyRounded(TExtendedBits x)
{
    const TExtendedParts p = PartsOf(x);
    if (p.nan)
        return QuietNaN(x);
    if (p.zero || (!p.infinite && p.Top() < -40))
        return x; // x - x^3/3 rounds to x
    if (p.infinite || p.Top() >= 6) // |x| >= 64: 1 - tanh |x| < 2^-184
        return {static_cast<uint16_t>(p.negative ? 0xbfff : 0x3fff), uint64_t{1} << 63};
    return Decided([&](int P, TExtendedBits &result) { return TanhAt(p, P, result); }, kExactOnlyFirst);
}

TExtendedBits CosCorrectlyRounded(TExtendedBits x)
{
    TExtendedBits s, c;
    SinCosCorrectlyRounded(x, s, c);
    return c;
}

TExtendedBits SinCorrectlyRounded(TExtendedBits x)
{
    TExtendedBits s, c;
    SinCosCorrectlyRounded(x, s, c);
    return s;
}

namespace {

// +-V 2^x as a double-double. V is first shifted to [2^125, 2^126) (dropping
// at most two bits, when it is above), so that its top 64 bits make a double
// below 2^62; hi is that double, lo the rest rounded once: hi + lo within
// 2^-104 of V relatively. Scaling is exact while the result stays among the
// normal doubles.
TDoubleDouble ToDoubleDouble(bool negative, U128 V, int x)
{
    if (V == 0)
        return {0, 0};
    const auto high = static_cast<uint64_t>(V >> 64);
    const int lead = high ? 127 - __builtin_clzll(high) : 63 - __builtin_clzll(static_cast<uint64_t>(V));
    if (lead < 125)
        V <<= 125 - lead;
    else
        V >>= lead - 125;
    x += lead - 125;
    const auto top = static_cast<int64_t>(V >> 64);
    const double topD = static_cast<double>(top);
    const int64_t rest = top - static_cast<int64_t>(topD); // within 2^9
    const double low = static_cast<double>(rest) + static_cast<double>(static_cast<uint64_t>(V)) * 0x1p-64;
    const double sign = negative ? -1.0 : 1.0;
    const int power = x + 64;
    if (power < -1022 || power > 1023)
        return {sign * std::ldexp(topD, power), sign * std::ldexp(low, power)};
    double scale; // 2^power
    const uint64_t bits = static_cast<uint64_t>(1023 + power) << 52;
    std::memcpy(&scale, &bits, sizeof scale);
    return {sign * topD * scale, sign * low * scale};
}

TDoubleDouble ToDoubleDouble(const TExtendedParts &p)
{
    return p.zero ? TDoubleDouble{0, 0} : ToDoubleDouble(p.negative, p.M, p.E);
}

// u + v = sum + error exactly, for sum = u + v rounded to double.
TDoubleDouble TwoSum(double u, double v)
{
    const double sum = u + v;
    return {sum, TwoSumError(u, v, sum)};
}

} // namespace

bool ExpDoubleDouble(TExtendedBits t, TDoubleDouble &out)
{
    const TExtendedParts p = PartsOf(t);
    if (p.nan || p.infinite)
        return false;
    if (p.zero || p.Top() < -30) {
        // 1 + t + t^2/2 + t^3/6; the rest is below 2^-120.
        const TDoubleDouble x = ToDoubleDouble(p);
        out = TwoSum(1.0, x.hi);
        out.lo += x.lo + x.hi * x.hi * 0.5 + x.hi * x.hi * x.hi / 6;
        return true;
    }
    U128 V;
    int x;
    // Results from 2^-960 to 2^1000 only, so that both halves are normal doubles.
    if (p.Top() >= 14 || !ExpFastValue(p, V, x) || x + kFraction < -960 || x + kFraction > 1000)
        return false;
    out = ToDoubleDouble(false, V, x);
    return true;
}

bool SinCosDoubleDouble(TExtendedBits x, TDoubleDouble &sinOut, TDoubleDouble &cosOut)
{
    const TExtendedParts p = PartsOf(x);
    if (p.nan || p.infinite || (!p.zero && p.Top() >= 63))
        return false;
    if (p.zero || p.Top() < -30) {
        // x - x^3/6 and 1 - x^2/2 + x^4/24; the rest is below 2^-120.
        const TDoubleDouble v = ToDoubleDouble(p);
        const double square = v.hi * v.hi;
        sinOut = {v.hi, v.lo - square * v.hi / 6};
        cosOut = TwoSum(1.0, -0.5 * square);
        cosOut.lo += -v.hi * v.lo + square * square / 24;
        return true;
    }
    TSinCosValue v;
    if (!SinCosFastValue(p, v))
        return false;
    sinOut = ToDoubleDouble(v.sinNegative, v.sinV, -kFraction);
    cosOut = ToDoubleDouble(v.cosNegative, v.cosV, -kFraction);
    return true;
}

TExtendedBits ExpExactPath(TExtendedBits t)
{
    const TExtendedParts p = PartsOf(t);
    if (p.nan || p.infinite || p.zero || p.Top() < -70 || p.Top() >= 14)
        return ExpCorrectlyRounded(t);
    return Decided([&](int P, TExtendedBits &result) { return ExpAt(p, P, result); });
}

TExtendedBits CosExactPath(TExtendedBits x)
{
    const TExtendedParts p = PartsOf(x);
    if (p.nan || p.infinite || p.zero || p.Top() < -34)
        return CosCorrectlyRounded(x);
    return Decided([&](int P, TExtendedBits &result) { return TrigAt(p, P, true, result); });
}

TExtendedBits SinExactPath(TExtendedBits x)
{
    const TExtendedParts p = PartsOf(x);
    if (p.nan || p.infinite || p.zero || p.Top() < -34)
        return SinCorrectlyRounded(x);
    return Decided([&](int P, TExtendedBits &result) { return TrigAt(p, P, false, result); });
}

int FastConstantsDeviation()
{
    const TExactConstants k = ExactConstants();
    U128 worst = 0;
    auto note = [&worst](U128 a, U128 b) { worst = std::max(worst, a > b ? a - b : b - a); };
    note(k.ln2High, kLn2High);
    note(k.ln2Low, kLn2Low);
    note(k.halfPi, kHalfPi);
    for (int i = 0; i < 4; ++i)
        note(k.twoOverPi[i], kTwoOverPi[i]);
    for (int j = 0; j < 23; ++j) {
        note(k.expPlus[j], kExpPlus[j]);
        note(k.expMinus[j], kExpMinus[j]);
    }
    for (int j = 0; j < 27; ++j) {
        note(k.sinTable[j], kSinTable[j]);
        note(k.cosTable[j], kCosTable[j]);
    }
    for (int n = 0; n < 20; ++n)
        note(k.inverseFactorial[n], kInverseFactorial[n]);
    return worst > 1000 ? 1000 : static_cast<int>(worst);
}
