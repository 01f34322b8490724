// The pixel of a space point in double arithmetic (the row loop's plain
// doubles and the double-double second look) against the extended
// evaluation: where either settles a result, that is the extended one, and
// together they settle nearly every vertex of an ordinary picture.
#include "Arith.h"
#include "PixelDoubleDouble.inc"
#include "PixelRow.inc"
#include "RasterTestUtil.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <tuple>

namespace {

// Both ways of taking a product's rounding error: Dekker's and the fused
// multiply-add (a library call where the processor has none, exact either way).
bool StoredSum(bool fma, double a, double x, double b, double y, double c, double z, double &stored)
{
    return fma ? pixel_double_double::StoredSum<true>(a, x, b, y, c, z, stored)
               : pixel_double_double::StoredSum<false>(a, x, b, y, c, z, stored);
}

bool RoundedPixel(bool fma, double f, double v, double shift, double sign, int32_t &pixel)
{
    return fma ? pixel_double_double::RoundedPixel<true>(f, v, shift, sign, pixel)
               : pixel_double_double::RoundedPixel<false>(f, v, shift, sign, pixel);
}


// The stored projected coordinate, as the extended evaluation gives it; false on overflow.
bool ExtendedSum(double a, double x, double b, double y, double c, double z, double &stored)
{
    const TExtended v = TExtended(a) * TExtended(x) + TExtended(b) * TExtended(y) + TExtended(c) * TExtended(z);
    return !StoreOverflows(v, stored);
}

bool ExtendedPixel(double f, double v, double shift, double sign, int32_t &pixel)
{
    const TExtended product = TExtended(f) * TExtended(v);
    return TryRoundToInt32(sign > 0 ? product + TExtended(shift) : TExtended(shift) - product, pixel);
}

double Ulp(double v)
{
    return std::nextafter(std::fabs(v), std::numeric_limits<double>::infinity()) - std::fabs(v);
}

// Worked examples: what the double arithmetic settles, and what it leaves
// (each "in doubt" a value whose rounding the bound cannot tell).
TEST(PixelDoubleDouble, WorkedExamples)
{
    for (const bool fma : {false, true}) {
        SCOPED_TRACE(fma ? "fused multiply-add" : "Dekker");
        double stored = 0;
        ASSERT_TRUE(StoredSum(fma, -0.6, 1.04, 1, -0.24, 0, 0.5, stored));
        EXPECT_EQ(stored, -0.6 * 1.04 - 0.24);
        // 1 + 2^-53 + 2^-105: the extended sum drops the 2^-105 and lands half-way,
        // so the store rounds to the even 1; the exact sum would round up.
        EXPECT_FALSE(StoredSum(fma, 1, 1, 0x1p-53, 1 + 0x1p-52, 0, 0, stored));
        double extended = 0;
        ASSERT_TRUE(ExtendedSum(1, 1, 0x1p-53, 1 + 0x1p-52, 0, 0, extended));
        EXPECT_EQ(extended, 1.0);
        // 1 + 2^-54 + 2^-60: far enough from half-way to settle.
        ASSERT_TRUE(StoredSum(fma, 1, 1, 0x1p-54, 1, 1, 0x1p-60, stored));
        EXPECT_EQ(stored, 1.0);
        // Just below a power of two the gap below is the full one, just above it half.
        ASSERT_TRUE(StoredSum(fma, 1, 2, -1, 0x1p-54, 0, 0, stored));
        EXPECT_EQ(stored, 2.0);
        // 2 - 2^-53 is half-way below 2, but exact in extended: the even 2.
        ASSERT_TRUE(StoredSum(fma, 1, 2, -1, 0x1p-53, 0, 0, stored));
        EXPECT_EQ(stored, 2.0);
        // A product just below -2^-660 (a subnormal factor), whose extended
        // rounding is to 2^-724, the last place below the power of two: the
        // products are 2^-713, 2^-660 and -2^-660 + 631 2^-724, and every
        // sum is exact in extended: (2048 + 631) 2^-724. Far enough down for
        // h l to underflow, so a sign test on that product took the rounding
        // to 2^-723 (632 2^-724) and settled a wrong value. Left is right.
        const double tail[6] = {0x1.0000000000080p0,     0x1.fffffffffffp-714,   0x1p-53,
                                0x1p-607, 0x0.0980000020000p-1022, -0x1.af286bc46ea04p366};
        ASSERT_TRUE(ExtendedSum(tail[0], tail[1], tail[2], tail[3], tail[4], tail[5], extended));
        EXPECT_EQ(extended, 0x1.4eep-713);
        if (StoredSum(fma, tail[0], tail[1], tail[2], tail[3], tail[4], tail[5], stored)) {
            EXPECT_EQ(stored, 0x1.4eep-713);
        }
        EXPECT_FALSE(StoredSum(fma, 0, 1, 0, 1, 0, 1, stored)) << "zero is left to the extended evaluation";
        EXPECT_FALSE(StoredSum(fma, 1e300, 1e300, 0, 0, 0, 0, stored)) << "an overflow";
        EXPECT_FALSE(StoredSum(fma, std::nan(""), 1, 0, 0, 0, 0, stored));

        int32_t pixel = 0;
        ASSERT_TRUE(RoundedPixel(fma, 600.0 / 9, -0.864, 300, 1, pixel));
        EXPECT_EQ(pixel, 242); // 242.4
        ASSERT_TRUE(RoundedPixel(fma, 125, 0.864, 250, -1, pixel));
        EXPECT_EQ(pixel, 142); // 250 - 108 and a hair
        EXPECT_FALSE(RoundedPixel(fma, 1, 2.5, 0, 1, pixel)) << "a tie";
        EXPECT_FALSE(RoundedPixel(fma, 125, 0.5, 250, -1, pixel)) << "187.5, a tie";
        EXPECT_FALSE(RoundedPixel(fma, 1, 0x1p30, 0, 1, pixel)) << "beyond 2^30";
        EXPECT_FALSE(RoundedPixel(fma, 1, std::nan(""), 0, 1, pixel));
        ASSERT_TRUE(RoundedPixel(fma, 1, 2.4999999999999996, 0, 1, pixel));
        EXPECT_EQ(pixel, 2);
        ASSERT_TRUE(RoundedPixel(fma, 1, -1073741823.25, 0, 1, pixel));
        EXPECT_EQ(pixel, -1073741823);
    }
}

// Doubles of every kind: ordinary, huge, tiny, subnormal, zero, non-finite.
double AnyDouble(std::mt19937_64 &random)
{
    switch (random() % 16) {
    case 0:
        return 0.0;
    case 1:
        return std::bit_cast<double>(random() & 0x800fffffffffffffull); // subnormal
    case 2:
        return std::bit_cast<double>(random() | 0x7ff0000000000000ull); // infinity or NaN
    case 3:
        return std::bit_cast<double>(random()); // any bits
    default:
        return std::ldexp(static_cast<double>(random() >> 11) * 0x1p-53 * (random() % 2 ? 1 : -1),
                          static_cast<int>(random() % 80) - 40);
    }
}

double Near(std::mt19937_64 &random, double v)
{
    for (int k = static_cast<int>(random() % 7) - 3; k != 0; k += k > 0 ? -1 : 1)
        v = std::nextafter(v, k > 0 ? 1e308 : -1e308);
    return v;
}

// Uniform in [-1, 1).
double Unit(std::mt19937_64 &random)
{
    return static_cast<double>(random() >> 11) * 0x1p-52 - 1;
}

// A random projection (now and then an odd or zero entry) and picture window,
// of any scale, mirrored in either direction about half the time.
void RandomView(std::mt19937_64 &random, TDrawing3D &d)
{
    auto scaled = [&](double v) { return std::ldexp(v, static_cast<int>(random() % 41) - 20); };
    for (double *p : {&d.I1, &d.I2, &d.J1, &d.J2, &d.K1, &d.K2})
        *p = random() % 8 ? Unit(random) : random() % 2 ? AnyDouble(random) : 0.0;
    const double x1 = scaled(Unit(random)), y1 = scaled(Unit(random));
    d.SetWindow(x1, Near(random, x1 + scaled(Unit(random))), y1, Near(random, y1 + scaled(Unit(random))));
}

// Sums built to land on and around half-way points between doubles: b y a
// double h, a x half its last place (give or take), c z far smaller.
TEST(PixelDoubleDouble, StoredSumIsTheExtendedStore)
{
    std::mt19937_64 random(23);
    long settled = 0, wrong = 0;
    const long cases = 400000;
    for (long i = 0; i < cases; ++i) {
        double a, x, b, y, c, z;
        if (i % 2) {
            a = AnyDouble(random), x = AnyDouble(random), b = AnyDouble(random);
            y = AnyDouble(random), c = AnyDouble(random), z = AnyDouble(random);
        } else {
            const double h =
                std::ldexp(static_cast<double>(random() >> 11) + 0x1p53, static_cast<int>(random() % 40) - 70);
            b = std::ldexp(1.0, static_cast<int>(random() % 5) - 2);
            y = h / b;
            a = random() % 2 ? 1.0 : -3.0;
            x = Near(random, Ulp(h) / 2 / a);
            c = random() % 2 ? 1.0 : -0.7;
            z = random() % 3 ? std::ldexp(Ulp(h), -static_cast<int>(random() % 30)) * (random() % 2 ? 1 : -1) : 0.0;
        }
        double fast, exact;
        if (!StoredSum(i % 4 < 2, a, x, b, y, c, z, fast))
            continue;
        ++settled;
        const bool same = ExtendedSum(a, x, b, y, c, z, exact) &&
                          std::bit_cast<uint64_t>(fast) == std::bit_cast<uint64_t>(exact);
        if (!same && ++wrong <= 10)
            ADD_FAILURE() << std::hexfloat << a << " " << x << " " << b << " " << y << " " << c << " " << z << ": "
                          << fast << " instead of " << exact;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(settled, cases / 4);
}

// Values built to land on and around half-integers and the 32-bit limits.
TEST(PixelDoubleDouble, RoundedPixelIsTheExtendedRounding)
{
    std::mt19937_64 random(29);
    long settled = 0, wrong = 0;
    const long cases = 400000;
    for (long i = 0; i < cases; ++i) {
        double f, v, shift;
        const double sign = random() % 2 ? 1.0 : -1.0;
        switch (i % 4) {
        case 0:
            f = AnyDouble(random), v = AnyDouble(random), shift = AnyDouble(random);
            break;
        case 1: { // f v + shift near k + 1/2
            f = std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 60));
            v = AnyDouble(random);
            const double k = static_cast<double>(static_cast<int64_t>(random() % 4000000) - 2000000) + 0.5;
            shift = Near(random, k - sign * (f * v));
            break;
        }
        case 2: // beside 2^30 and 2^31
            f = 1, shift = 0;
            v = Near(random, (random() % 2 ? 0x1p31 : 0x1p30) * (random() % 2 ? 1 : -1) +
                                 static_cast<double>(random() % 3) * 0.5 - 0.5);
            break;
        default: // an ordinary view
            f = 600 / (static_cast<double>(random() % 1000) * 0.01 + 0.01);
            shift = static_cast<double>(random() % 601);
            v = static_cast<double>(static_cast<int64_t>(random() >> 40) - (int64_t{1} << 23)) * 0x1p-20;
        }
        int32_t fast = 0, exact = 0;
        if (!RoundedPixel(i % 8 < 4, f, v, shift, sign, fast))
            continue;
        ++settled;
        if ((!ExtendedPixel(f, v, shift, sign, exact) || fast != exact) && ++wrong <= 10)
            ADD_FAILURE() << std::hexfloat << f << " " << v << " " << shift << " " << sign << ": " << fast
                          << " instead of " << exact;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(settled, cases / 4);
}

// The row loop's column or row of a point.
pixel_row::TCoordinate Quick(double a, double x, double b, double y, double c, double z, double f, double shift,
                             double sign)
{
    return pixel_row::QuickCoordinate(a, x, b, y, c, z, f, shift, sign);
}

bool ExtendedProjectedPixel(double a, double x, double b, double y, double c, double z, double f, double shift,
                            double sign, int32_t &pixel)
{
    double stored = 0;
    return ExtendedSum(a, x, b, y, c, z, stored) && ExtendedPixel(f, stored, shift, sign, pixel);
}

// The worked examples of the loop's contract for one coordinate: what it
// settles, what it says is beyond 32 bits, and what it must leave.
TEST(PixelRow, WorkedExamples)
{
    enum Says { kPixel, kLeft, kBeyond };
    struct Case {
        double a, x, b, y, c, z, f, shift, sign;
        Says says;
        bool fits;     // the extended evaluation's rounding fits 32 bits,
        int32_t pixel; // giving this, both worked out by hand
        const char *what;
    };
    const double nan = std::nan("");
    const double failing = 600 / 2e-9; // the window [-1e-9, 1e-9]
    const Case cases[] = {
        {-0.6, 1.04, 1, -0.24, 0, 0.5, 600.0 / 9, 300, 1, kPixel, true, 242, "column 300 - 57.6"},
        {0.1, 1.04, 0, -0.24, 1, 0.5, 100, 250, -1, kPixel, true, 190, "row 250 - 60.4"},
        {0, 1.04, 0, -0.24, 1, 0.5, 125, 250, -1, kLeft, true, 188, "row 187.5, a tie"},
        {1, 2.5, 0, 0, 0, 0, 1, 0, 1, kLeft, true, 2, "2.5, a tie"},
        {1, 2.5 + 0x1p-51, 0, 0, 0, 0, 1, 0, 1, kLeft, true, 3, "a hair above a tie"},
        {1, 2.4999999999999996, 0, 0, 0, 0, 1, 0, 1, kLeft, true, 2, "a hair below a tie"},
        {1, 2.4999, 0, 0, 0, 0, 1, 0, 1, kPixel, true, 2, "2.4999"},
        {1, 1e16, 1, -1e16, 1, 0.3, 1, 0, 1, kLeft, true, 0, "a sum that cancels"},
        {0, 1, 0, 1, 0, 1, 1, 300, 1, kPixel, true, 300, "zero"},
        {0x1p-1074, 0.5, 0, 0, 0, 0, 1, 7, 1, kPixel, true, 7, "a product that underflows"},
        {1, -1073741823.25, 0, 0, 0, 0, 1, 0, 1, kPixel, true, -1073741823, "just within 2^30"},
        {1, 0x1p30, 0, 0, 0, 0, 1, 0, 1, kLeft, true, 0x40000000, "2^30"},
        {1, 0x1p31 - 1, 0, 0, 0, 0, 1, 0, 1, kLeft, true, 0x7fffffff, "just inside 32 bits"},
        {1, 0x1p31 - 0.5, 0, 0, 0, 0, 1, 0, 1, kLeft, false, 0, "2^31 - 1/2, a tie that rounds to the even 2^31"},
        {0, 0, 0, 0, 0, 0, 1, 0x1p31 - 0.5, -1, kLeft, false, 0, "row 2^31 - 1/2"},
        {1, 0x1p31, 0, 0, 0, 0, 1, 0, 1, kLeft, false, 0, "2^31, just outside 32 bits"},
        {1, 0x1p31 + 0.5, 0, 0, 0, 0, 1, 0, 1, kLeft, false, 0, "2^31 + 1/2, within the margin"},
        {1, 0x1p31 + 1, 0, 0, 0, 0, 1, 0, 1, kBeyond, false, 0, "2^31 + 1"},
        {1, -0x1p31, 0, 0, 0, 0, 1, 0, 1, kLeft, true, INT32_MIN, "-2^31, the least 32-bit integer"},
        {1, -0x1p31 - 0.5, 0, 0, 0, 0, 1, 0, 1, kLeft, true, INT32_MIN, "-2^31 - 1/2, a tie that rounds to -2^31"},
        {1, -0x1p31 - 1, 0, 0, 0, 0, 1, 0, 1, kBeyond, false, 0, "-2^31 - 1"},
        {0, 0, 0, 0, 0, 0, 1, -0x1p31 - 1, -1, kBeyond, false, 0, "row -2^31 - 1"},
        {-0.6, -2.5, 1, -2.5, 0, 0, failing, 300, 1, kBeyond, false, 0, "the failing window's first column"},
        {-0.6, -2.5, 0, -2.5, 1, 0.5, 500 / 2e-9, 250, -1, kBeyond, false, 0, "and its first row"},
        {1, 1e16, 1, -1e16, 1, 0.3, 1e10, 0, 1, kLeft, false, 0, "3e9, but the sum cancels"},
        {1, 0x1p200, 0, 0, 0, 0, 0x1p-160, 0, 1, kBeyond, false, 0, "2^40 from a huge coordinate"},
        {1, 1, 0, 0, 0, 0, 1e300, 0, 1, kBeyond, false, 0, "1e300"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        int32_t exact = 0;
        ASSERT_EQ(ExtendedProjectedPixel(t.a, t.x, t.b, t.y, t.c, t.z, t.f, t.shift, t.sign, exact), t.fits);
        if (t.fits) {
            EXPECT_EQ(exact, t.pixel);
        }
        const pixel_row::TCoordinate quick = Quick(t.a, t.x, t.b, t.y, t.c, t.z, t.f, t.shift, t.sign);
        EXPECT_EQ(quick.settled, uint64_t{t.says == kPixel});
        EXPECT_EQ(quick.beyond, uint64_t{t.says == kBeyond});
        EXPECT_EQ(quick.storable, 1u);
        if (t.says == kPixel) {
            EXPECT_EQ(quick.pixel, t.pixel);
        }
    }
    // Neither settled nor beyond, whatever the extended evaluation makes of them.
    const struct {
        double a, x, f, shift;
        uint64_t storable;
        const char *what;
    } odd[] = {
        {1e300, 1e300, 1e-300, 0, 0, "an overflowing product"},
        {0x1p1000, 2, 0x1p-1020, 0, 0, "a coordinate beyond 2^1000"},
        {nan, 1, 1, 0, 0, "a NaN coordinate"},
        {1, 1, 1, nan, 1, "a NaN shift"},
        {1, 1, std::numeric_limits<double>::infinity(), 0, 1, "an infinite factor"},
        {1, 1, 1e308, 1e308, 1, "the mapped value beyond the doubles (2e308 in extended)"},
    };
    for (const auto &t : odd) {
        SCOPED_TRACE(t.what);
        const pixel_row::TCoordinate quick = Quick(t.a, t.x, 0, 0, 0, 0, t.f, t.shift, 1);
        EXPECT_EQ(quick.settled, 0u);
        EXPECT_EQ(quick.beyond, 0u);
        EXPECT_EQ(quick.storable, t.storable);
    }
}

// What the loop says of a whole point, through every build of it and through
// PixelRow: a point fails where either coordinate is beyond 32 bits and
// neither store can overflow, which the extended evaluation would report
// first; it is settled where both coordinates are.
TEST(PixelRow, APointFailsWhereEitherCoordinateDoesAndNeitherOverflows)
{
    const double nan = std::nan("");
    struct Case {
        TPixelMapping m;
        TPoint3D P;
        uint64_t verdict;
        const char *failure; // the extended evaluation's, worked out by hand
        const char *what;
    };
    // Column x and row z each mapped on its own, unless a case says otherwise.
    const Case cases[] = {
        {{1, 0, 0, 0, 0, 1, 1, 0, 125, 250}, {3, 0, 0.4}, kPixelSettled, nullptr, "(3, 200)"},
        {{1, 0, 0, 0, 0, 1, 1, 0, 125, 250}, {1e10, 0, 0.4}, kPixelFails, kInvalidOperation, "the column beyond"},
        {{1, 0, 0, 0, 0, 1, 1, 0, 125, 250}, {3, 0, 1e10}, kPixelFails, kInvalidOperation, "the row beyond"},
        {{1, 0, 0, 0, 0, 1, 1, 0, 125, 250}, {-1e10, 0, 1e10}, kPixelFails, kInvalidOperation, "both beyond"},
        {{1, 0, 0, 0, 0, 1, 1, 0, 125, 250}, {1e10, 0, 0.5}, kPixelFails, kInvalidOperation,
         "the column beyond, the row left (187.5, a tie)"},
        {{1, 0, 0, 0, 0, 1, 1, 0, 125, 250}, {2.5, 0, 0.4}, kPixelLeft, nullptr, "the column a tie"},
        {{1, 0, 0, 0, 1e300, 0, 1, 0, 125, 250}, {1e10, 1e300, 0}, kPixelLeft, kOverflow,
         "the column beyond, the row's store overflowing"},
        {{1, 0, 0, 0, 0, nan, 1, 0, 125, 250}, {1e10, 0, 0.4}, kPixelLeft, kInvalidOperation,
         "the column beyond, the row a NaN"},
        {{1, 1, 1, 0, 0, 1, 1e10, 0, 125, 250}, {1e16, -1e16, 0.3}, kPixelLeft, kInvalidOperation,
         "the column beyond 32 bits, but its sum cancels"},
    };
    auto d = std::make_unique<TDrawing3D>();
    Blank(*d, 600, 500);
    const TInstructionSets &sets = ProcessorInstructionSets();
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        const TPixelMapping &m = t.m;
        std::tie(d->I1, d->J1, d->K1, d->I2, d->J2, d->K2) = std::tie(m.I1, m.J1, m.K1, m.I2, m.J2, m.K2);
        std::tie(d->FactorX, d->ShiftX, d->FactorY, d->ShiftY) = std::tie(m.FactorX, m.ShiftX, m.FactorY, m.ShiftY);
        TScreenPoint exact{};
        const char *failure = d->ExtendedPixelOf(t.P, exact);
        ASSERT_STREQ(failure, t.failure);
        for (int s = 0; s < sets.count; ++s) {
            SCOPED_TRACE(InstructionSetName(sets.sets[s]));
            TScreenPoint out{};
            uint64_t verdict = 99;
            PixelRowBuild(sets.sets[s])(m, t.P.x, &t.P.y, &t.P.z, 1, &out, &verdict);
            EXPECT_EQ(verdict, t.verdict);
            if (verdict == kPixelSettled) {
                EXPECT_TRUE(out == exact);
            }
        }
        TVertex row[1];
        d->PixelRow(t.P.x, &t.P.y, &t.P.z, 1, row);
        EXPECT_STREQ(row[0].failure, t.failure);
        if (!failure) {
            EXPECT_TRUE(row[0].pixel == exact);
        }
    }
}

// Mapped values steered onto and around half-integers, from coordinates
// stored exactly as the extended evaluation stores them and from coordinates
// whose double sum and extended store part, through projections and scales
// of every kind; and the points of the 32-bit limits. Every pixel settled is
// the extended one, every coordinate said to be beyond 32 bits fails there,
// and every one said to be storable is.
TEST(PixelRow, QuickPixelIsTheExtendedPixel)
{
    std::mt19937_64 random(41);
    long settled = 0, nearHalf = 0, beyond = 0, nearEdge = 0, wrong = 0;
    const long cases = 600000;
    for (long i = 0; i < cases; ++i) {
        const bool odd = i % 5 == 0;
        auto entry = [&] { return odd ? AnyDouble(random) : Unit(random); };
        double a = entry(), b = entry(), c = random() % 4 ? entry() : 0.0;
        double x = odd ? AnyDouble(random) : Unit(random) * 3, y = odd ? AnyDouble(random) : Unit(random) * 3;
        double z = odd ? AnyDouble(random) : Unit(random);
        const double sign = random() % 2 ? 1.0 : -1.0;
        bool close = false, edge = false;
        double f = std::ldexp(Unit(random), static_cast<int>(random() % 61) - 20), shift;
        switch (i % 4) {
        case 0: { // f X + shift on or beside n + 1/2, X the stored coordinate
            // (often a small one, of a sum that all but cancels)
            if (c != 0 && random() % 2)
                z = -(a * x + b * y) / c * (1 + Unit(random) * std::ldexp(1.0, -static_cast<int>(random() % 40)));
            double stored = 0;
            if (!ExtendedSum(a, x, b, y, c, z, stored))
                continue;
            // Off the half-integer by 2^-30 .. 2^-56 (and a few last places) or
            // not at all: on both sides of the bound, which is near 2^-40 here.
            // One in four at the 32-bit limits, a tie 2^31 - 1/2 or -2^31 - 1/2 or
            // the edge of the margin 2^31 + 1/2 or -2^31 + 1/2, off by 2^-8 ..
            // 2^-56, where the bound is near 2^-19.
            edge = random() % 4 == 0;
            const double k = edge ? (random() % 2 ? 0x1p31 : -0x1p31) + (random() % 2 ? 0.5 : -0.5)
                                  : static_cast<double>(static_cast<int64_t>(random() % 2000) - 1000) + 0.5;
            const double off = std::ldexp(random() % 2 ? 1.0 : -1.0, -8 - static_cast<int>(random() % 49));
            close = !edge && random() % 4 && std::fabs(off) < 0x1p-30;
            shift = Near(random, k - sign * (f * stored) + (close || edge ? off : 0.0));
            break;
        }
        case 1: // beside 2^30 and 2^31 and half a pixel off them
            f = 1;
            shift = Near(random, (random() % 2 ? 0x1p31 : 0x1p30) * (random() % 2 ? 1 : -1) +
                                     static_cast<double>(random() % 3) * 0.5 - 0.5);
            break;
        case 2: // an ordinary window
            f = 600 / (static_cast<double>(random() % 1000) * 0.01 + 0.01);
            shift = static_cast<double>(random() % 601);
            break;
        default: { // the coordinate's sum on or beside a half-way point between
                   // doubles h and h + 2^-52, where the double sum and the
                   // extended store part; magnified so that one last place of
                   // the coordinate is 2^-j of a pixel, and the half-integer
                   // put between them
            const double h = 1 + static_cast<double>(random() >> 12) * 0x1p-52;
            b = 1, y = h;
            a = random() % 2 ? 1.0 : -3.0;
            x = Near(random, 0x1p-53 / a);
            c = random() % 2 ? 1.0 : -0.7;
            z = random() % 3 ? std::ldexp(random() % 2 ? 1.0 : -1.0, -53 - static_cast<int>(random() % 30)) : 0.0;
            const int j = 2 + static_cast<int>(random() % 20);
            f = std::ldexp(random() % 2 ? 1.0 : -1.0, 52 - j);
            shift = Near(random, 1000.5 - sign * (f * h));
        }
        }
        const pixel_row::TCoordinate quick = Quick(a, x, b, y, c, z, f, shift, sign);
        double stored = 0;
        int32_t exact = 0;
        const bool storable = ExtendedSum(a, x, b, y, c, z, stored);
        const bool fits = storable && ExtendedPixel(f, stored, shift, sign, exact);
        settled += static_cast<long>(quick.settled);
        nearHalf += quick.settled && close;
        beyond += static_cast<long>(quick.beyond);
        nearEdge += quick.beyond && edge;
        const bool right = (!quick.settled || (fits && quick.pixel == exact)) && !(quick.beyond && fits) &&
                           !(quick.storable && !storable);
        if (!right && ++wrong <= 10)
            ADD_FAILURE() << std::hexfloat << a << " " << x << " " << b << " " << y << " " << c << " " << z << " f "
                          << f << " shift " << shift << " sign " << sign << ": settled " << quick.settled << " pixel "
                          << quick.pixel << " beyond " << quick.beyond << " storable " << quick.storable
                          << "; extended " << (storable ? fits ? std::to_string(exact) : "beyond 32 bits" : "overflow");
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(settled, cases / 4);
    EXPECT_GT(nearHalf, cases / 100) << "values within 2^-30 of a half-integer settle too";
    EXPECT_GT(beyond, cases / 20);
    EXPECT_GT(nearEdge, cases / 1000) << "values within 2^-8 past 2^31 + 1/2 are beyond too";
}

// The whole pixel against ExtendedPixelOf, and PixelOf (whichever way it
// goes) against it too, failures included, over random projections and
// windows, mirrored and magnified ones among them.
TEST(PixelDoubleDouble, PixelOfIsTheExtendedPixel)
{
    std::mt19937_64 random(31);
    auto d = std::make_unique<TDrawing3D>();
    Blank(*d, 600, 500);
    long settled = 0, wrong = 0;
    const long cases = 300000;
    for (long i = 0; i < cases; ++i) {
        if (i % 1000 == 0)
            RandomView(random, *d);
        const TPoint3D P = i % 5 ? TPoint3D{Unit(random) * 3, Unit(random) * 3, Unit(random)}
                                 : TPoint3D{AnyDouble(random), AnyDouble(random), AnyDouble(random)};
        TScreenPoint exact{}, fast{}, either{};
        const char *failure = d->ExtendedPixelOf(P, exact);
        if (DoubleDoublePixel<false>(PixelMappingOf(*d), P.x, P.y, P.z, fast)) {
            ++settled;
            if ((failure || !(fast == exact)) && ++wrong <= 10)
                ADD_FAILURE() << "fast " << fast.x << "," << fast.y << " extended " << exact.x << "," << exact.y << " "
                              << (failure ? failure : "");
        }
        const char *eitherFailure = d->PixelOf(P, either);
        EXPECT_EQ(eitherFailure, failure);
        if (!failure) {
            EXPECT_TRUE(either == exact);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(settled, cases / 4);
}

// Every build of the row loop this processor runs against the extended
// evaluation, over rows of ordinary and of odd points: each pixel it settles
// is the extended one, each point it says fails is an invalid operation there.
TEST(PixelDoubleDouble, EveryRowBuildGivesTheExtendedPixels)
{
    std::mt19937_64 random(37);
    auto d = std::make_unique<TDrawing3D>();
    Blank(*d, 600, 500);
    auto unit = [&] { return Unit(random); };
    const TInstructionSets &sets = ProcessorInstructionSets();
    ASSERT_GE(sets.count, 1);
    ASSERT_EQ(sets.sets[sets.count - 1], TInstructionSet::Plain);
    long fails = 0;
    for (int rowNumber = 0; rowNumber < 2000; ++rowNumber) {
        if (rowNumber % 20 == 0)
            RandomView(random, *d);
        const int count = 1 + static_cast<int>(random() % 101);
        const double x = rowNumber % 7 ? unit() * 3 : AnyDouble(random);
        double ys[101], zs[101];
        for (int k = 0; k < count; ++k) {
            ys[k] = random() % 9 ? unit() * 3 : AnyDouble(random);
            zs[k] = random() % 9 ? unit() : AnyDouble(random);
        }
        for (int s = 0; s < sets.count; ++s) {
            TScreenPoint out[101];
            uint64_t verdict[101];
            PixelRowBuild(sets.sets[s])(PixelMappingOf(*d), x, ys, zs, count, out, verdict);
            for (int k = 0; k < count; ++k) {
                SCOPED_TRACE(testing::Message()
                             << InstructionSetName(sets.sets[s]) << " row " << rowNumber << " point " << k);
                ASSERT_LE(verdict[k], kPixelFails);
                if (verdict[k] == kPixelLeft)
                    continue;
                TScreenPoint exact{};
                const char *failure = d->ExtendedPixelOf({x, ys[k], zs[k]}, exact);
                if (verdict[k] == kPixelFails) {
                    ASSERT_STREQ(failure, kInvalidOperation);
                    fails += s == 0;
                } else {
                    ASSERT_TRUE(!failure && out[k] == exact);
                }
            }
        }
        TVertex row[101];
        d->PixelRow(x, ys, zs, count, row);
        for (int k = 0; k < count; ++k) {
            TScreenPoint exact{};
            const char *failure = d->ExtendedPixelOf({x, ys[k], zs[k]}, exact);
            ASSERT_EQ(row[k].failure, failure);
            if (!failure) {
                ASSERT_TRUE(row[k].pixel == exact);
            }
        }
    }
    EXPECT_GT(fails, 1000);
}

// The plain loop's pixel and verdict for every vertex of a drawing's grid:
// visit(i, j, pixel, verdict) for the vertex (X.At[i], Y.At[j]).
template <class TVisit>
void ForEachVerdict(const TDrawing3D &d, TVisit &&visit)
{
    const TRunGrid &g = d.Grid;
    for (int i = 0; i < g.X.Count; ++i) {
        TScreenPoint row[kGridSide];
        uint64_t verdict[kGridSide];
        PixelRowPlain(PixelMappingOf(d), g.X.At[i], g.Y.At, g.Z[i], g.Y.Count, row, verdict);
        for (int j = 0; j < g.Y.Count; ++j)
            visit(i, j, row[j], verdict[j]);
    }
}

// In the pictures people draw, nearly every vertex is settled in doubles:
// the row loop leaves fewer than one in a thousand, and fewer than one in a
// hundred would go the extended way even without it.
TEST(PixelDoubleDouble, SettlesNearlyEveryVertexOfAPicture)
{
    TEntryTexts mirrored = DefaultEntryTexts(), oblique = DefaultEntryTexts(), magnified = DefaultEntryTexts();
    mirrored[6] = "4.5"; // EditX1, EditX2
    mirrored[7] = "-4.5";
    oblique[0] = "0.31"; // EditI1 .. EditJ2
    oblique[1] = "-0.2";
    oblique[2] = "0.8";
    oblique[3] = "0.45";
    magnified[6] = "-1"; // EditX1 .. EditY2
    magnified[7] = "1";
    magnified[8] = "-0.5";
    magnified[9] = "0.5";
    for (const TEntryTexts &texts : {DefaultEntryTexts(), mirrored, oblique, magnified}) {
        const TFreshStart start = FreshStart(texts);
        ASSERT_FALSE(start.Outcome.Error);
        const TDrawing3D &d = *start.Drawing;
        const TRunGrid &g = d.Grid;
        ASSERT_GT(g.X.Count, 50);
        long leftByLoop = 0, leftByDoubleDouble = 0, vertices = 0;
        ForEachVerdict(d, [&](int i, int j, const TScreenPoint &, uint64_t verdict) {
            TScreenPoint p;
            leftByLoop += verdict != kPixelSettled;
            leftByDoubleDouble += !DoubleDoublePixel<false>(PixelMappingOf(d), g.X.At[i], g.Y.At[j], g.Z[i][j], p);
            ++vertices;
        });
        EXPECT_LT(leftByLoop * 1000, vertices) << leftByLoop << " of " << vertices;
        EXPECT_LT(leftByDoubleDouble * 100, vertices) << leftByDoubleDouble << " of " << vertices;
    }
}

// A picture whose every vertex is beyond 32 bits (the picture window
// [-1e-9, 1e-9]), and one whose vertices far out are drawn and those nearer
// the middle fail (the z axis magnified 1e30 over the domain [-10, 10]): the
// loop says of every vertex what the extended evaluation gives it, and leaves
// none of the first for it (each was an emulated evaluation, which made such a
// Start four times as costly as a picture in the software arithmetic).
TEST(PixelRow, SaysWhichVerticesOfAPictureFail)
{
    TEntryTexts tiny = DefaultEntryTexts(), steep = DefaultEntryTexts();
    for (int k : {6, 8}) { // EditX1, EditX2, EditY1, EditY2
        tiny[k] = "-1e-9";
        tiny[k + 1] = "1e-9";
    }
    steep[1] = "0"; // EditI2 .. EditK2, the domain
    steep[5] = "1e30";
    for (int k : {10, 12}) {
        steep[k] = "-10";
        steep[k + 1] = "10";
    }
    for (const TEntryTexts *texts : {&tiny, &steep}) {
        SCOPED_TRACE((*texts)[6] + " " + (*texts)[5]);
        const TFreshStart start = FreshStart(*texts);
        ASSERT_STREQ(start.Outcome.Error ? start.Outcome.Error->c_str() : "", kInvalidOperation);
        const TDrawing3D &d = *start.Drawing;
        const TRunGrid &g = d.Grid;
        ASSERT_GT(g.X.Count, 50);
        long fails = 0, drawn = 0, left = 0;
        ForEachVerdict(d, [&](int i, int j, const TScreenPoint &pixel, uint64_t verdict) {
            SCOPED_TRACE(testing::Message() << "vertex " << i << ", " << j);
            TScreenPoint exact{};
            const char *failure = d.ExtendedPixelOf({g.X.At[i], g.Y.At[j], g.Z[i][j]}, exact);
            if (verdict == kPixelLeft) {
                ++left;
            } else if (failure) {
                EXPECT_STREQ(failure, kInvalidOperation);
                EXPECT_EQ(verdict, kPixelFails);
                ++fails;
            } else {
                EXPECT_EQ(verdict, kPixelSettled);
                EXPECT_TRUE(pixel == exact);
                ++drawn;
            }
        });
        EXPECT_GT(fails, 100);
        if (texts == &tiny) {
            EXPECT_EQ(left, 0);
            EXPECT_EQ(drawn, 0);
        } else {
            // Those left are mostly pixels beyond 2^30, which the loop does not settle.
            EXPECT_GT(drawn, 1000);
            EXPECT_LT(left * 100, fails + drawn) << left;
        }
    }
}

} // namespace
