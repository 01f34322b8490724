#include "ExtendedMath.h"

#include "Natural.h"

#include <algorithm>
#include <cmath>

namespace {

long long gRetries = 0;

constexpr TExtendedBits kOne{16383, uint64_t{1} << 63};
constexpr TExtendedBits kDefaultNan{0xffff, 0xc000000000000000ull};

struct TParts {
    bool negative;
    bool zero, infinite, nan;
    uint64_t M; // finite: |x| = M * 2^E
    int E;
    int Top() const { return 63 - __builtin_clzll(M) + E; } // |x| in [2^Top, 2^(Top+1))
};

TParts Parts(TExtendedBits b)
{
    TParts p{};
    p.negative = b.SignExponent >> 15;
    const int field = b.SignExponent & 0x7fff;
    p.M = b.Significand;
    if (field == 0x7fff) {
        p.nan = (b.Significand << 1) != 0;
        p.infinite = !p.nan;
        return p;
    }
    p.zero = field == 0 && b.Significand == 0;
    p.E = field == 0 ? -16445 : field - 16383 - 63;
    return p;
}

TExtendedBits Quiet(TExtendedBits b)
{
    return {b.SignExponent, b.Significand | 0xc000000000000000ull};
}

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

// ln 2 and pi / 2 to F bits, each within one unit of the last place.
TNatural Ln2(int F)
{
    TNatural v = ArcSeries(3, F + 32, true); // ln 2 = 2 atanh(1/3)
    v.ShiftLeft(1);
    v.ShiftRight(32);
    return v;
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
            term.Divide(static_cast<uint64_t>(n + j));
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
TNatural Fixed(const TParts &p, int F)
{
    TNatural v(p.M);
    if (p.E + F >= 0)
        v.ShiftLeft(p.E + F);
    else
        v.ShiftRight(-(p.E + F));
    return v;
}

bool ExpAt(const TParts &t, int P, TExtendedBits &out)
{
    const int F = P + 80;
    // t = k ln 2 + r, |r| <= about ln 2 / 2; k from a rough quotient, any k near it will do.
    const double estimate = std::ldexp(static_cast<double>(t.M), t.E) * (t.negative ? -1 : 1);
    const long long k = std::llround(estimate / 0.6931471805599453);
    const TNatural ln2 = Ln2(F);
    TNatural kln2 = ln2;
    kln2.Multiply(static_cast<uint64_t>(std::llabs(k)));
    const bool kNegative = k < 0;
    // r = t - k ln 2, its sign and magnitude; its error is |k| units.
    TNatural T = Fixed(t, F);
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
    const TNatural S = Series(R, F, 0, 1, rNegative, terms);
    // r is off by at most |k| + 1 units, exp(r) < 2 magnifies that twice.
    const TNatural error(4 * static_cast<uint64_t>(std::llabs(k) + 1) + static_cast<uint64_t>(terms * terms) + 16);
    return Decide(false, S, error, static_cast<int>(k) - F, out);
}

// sin or cos of x (cosine when cosine is set) to P bits.
bool TrigAt(const TParts &x, int P, bool cosine, TExtendedBits &out)
{
    const int top = x.Top();
    const int F = P + std::max(top, 0) + 80;
    const TNatural halfPi = HalfPi(F);
    const TNatural X = Fixed(x, F);
    // x = q pi/2 + r with |r| <= pi/4 (about): q from the quotient, rounded.
    bool inexact = false;
    TNatural twiceX = X;
    twiceX.ShiftLeft(1);
    TNatural q = TNatural::Quotient(twiceX, halfPi, inexact); // floor(2x / (pi/2))
    const bool roundUp = q.Bit(0);
    q.ShiftRight(1);
    if (roundUp)
        q += TNatural(1);
    TNatural qHalfPi = halfPi * q;
    bool rNegative = false;
    TNatural R = X;
    if (R < qHalfPi) {
        rNegative = true;
        R = qHalfPi;
        R -= X;
    } else {
        R -= qHalfPi;
    }
    // |x| = q pi/2 + s with s = -r or r; j = q mod 4:
    //   sin |x| = sin s, cos s, -sin s, -cos s      cos |x| = cos s, -sin s, -cos s, sin s
    // and sin x takes x's sign, cos x does not.
    const unsigned j = static_cast<unsigned>(q.BitsFrom(0) & 3);
    const bool needSin = cosine == ((j & 1) == 1);
    int terms = 0;
    const TNatural S = needSin ? Series(R, F, 1, 2, true, terms) : Series(R, F, 0, 2, true, terms);
    bool negative;
    if (cosine)
        negative = j == 2 || (j == 1 && !rNegative) || (j == 3 && rNegative);
    else
        negative = (j == 3 || (j == 0 && rNegative) || (j == 2 && !rNegative)) != x.negative;
    // r is off by at most q + 1 units (q times pi/2's error, and x's own
    // rounding to F bits: none); sin and cos do not magnify it.
    TNatural error = q;
    error += TNatural(1);
    error.ShiftLeft(1);
    error += TNatural(static_cast<uint64_t>(terms * terms) + 16);
    return Decide(negative, S, error, -F, out);
}

template <class At>
TExtendedBits Decided(At &&at)
{
    TExtendedBits out{};
    for (int P = 128; P <= 1 << 16; P *= 2) {
        if (at(P, out))
            return out;
        ++gRetries;
    }
    return out; // not reached for any extended argument
}

} // namespace

long long ExtendedMathRetries()
{
    return gRetries;
}

TExtendedBits ExpCorrectlyRounded(TExtendedBits t)
{
    const TParts p = Parts(t);
    if (p.nan)
        return Quiet(t);
    if (p.infinite)
        return p.negative ? TExtendedBits{0, 0} : t;
    if (p.zero || p.Top() < -70)
        return kOne; // within a quarter of the last place of 1
    if (p.Top() >= 14) // |t| >= 16384: far beyond both ends of the range
        return p.negative ? TExtendedBits{0, 0} : TExtendedBits{0x7fff, uint64_t{1} << 63};
    return Decided([&](int P, TExtendedBits &out) { return ExpAt(p, P, out); });
}

TExtendedBits CosCorrectlyRounded(TExtendedBits x)
{
    const TParts p = Parts(x);
    if (p.nan)
        return Quiet(x);
    if (p.infinite)
        return kDefaultNan;
    if (p.zero || p.Top() < -34)
        return kOne; // 1 - x^2/2 rounds to 1
    return Decided([&](int P, TExtendedBits &out) { return TrigAt(p, P, true, out); });
}

TExtendedBits SinCorrectlyRounded(TExtendedBits x)
{
    const TParts p = Parts(x);
    if (p.nan)
        return Quiet(x);
    if (p.infinite)
        return kDefaultNan;
    if (p.zero || p.Top() < -34)
        return x; // x - x^3/6 rounds to x
    return Decided([&](int P, TExtendedBits &out) { return TrigAt(p, P, false, out); });
}
