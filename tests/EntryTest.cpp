// From entry texts to stored doubles.
#include "Entry.h"
#include "Drawing3D.h"
#include "Surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();

struct TConvertCase {
    const char *text;
    long double value;
};

// ConvertText: the value before the 6-byte rounding.
const TConvertCase kConvertCases[] = {
    {"2.5", 2.5L},
    {" 2.5", 2.5L},           // leading blanks are skipped
    {"   ", 0},               // blanks only
    {"", 0},                  // empty
    {"2.5 ", 25},             // a trailing blank is malformed: the digits read so far
    {"1,5", 1},               // comma is no decimal separator
    {"1.5e3x", 15},           // exponent never applied to malformed text
    {"-7x", 7},               // nor the sign
    {"\t1", 0},               // only code 32 counts as a blank
    {"1.2.3", 12},
    {"1e", 1},                // an exponent needs a digit
    {"1e+", 1},
    {"--1", 0},
    {".", 0},
    {"E3", 0},
    {"+7", 7},
    {"-0.6", -0.6L},
    {"12e-1", 1.2L},
    {"1E2", 100},
    {".5", 0.5L},
    {"5.", 5},
    {"1e30", 1e30L},          // beyond the exactly representable powers of ten
    {"123e-40", 1.23e-38L},
    {"1e-40", 1e-40L},
    {"1e39", 1e39L},
    {"0.000000000000000000000000000001", 1e-30L},
    {"18446744073709551617", 0x1p64L}, // 2^64 + 1 rounds while the digits are gathered
    {"0e6000", kInf},         // a net exponent of 5120 or more is infinite, even for 0
    {"1e5120", kInf},
    {"1e-5120", 0},
    {"1e5000", kInf},         // beyond extended precision's range
    {"0e5119", 0},
};

TEST(ConvertText, Table)
{
    for (const auto &c : kConvertCases)
        EXPECT_EQ(ConvertText(c.text), c.value) << '"' << c.text << '"';
}

TEST(ConvertText, LoneMinusIsNegativeZero)
{
    EXPECT_TRUE(std::signbit(ConvertText("-")));
    EXPECT_EQ(ReadEntry("-"), 0.0);
    EXPECT_FALSE(std::signbit(ReadEntry("-"))) << "a negative zero is stored as +0";
}

TEST(ConvertText, HugeTextsStayLinear)
{
    const std::string digits(1 << 20, '7');
    EXPECT_EQ(ConvertText(digits), kInf);
    EXPECT_EQ(ConvertText("0." + std::string(1 << 20, '0') + "1"), 0) << "net exponent far below -5120";
    EXPECT_EQ(ConvertText("1e" + std::string(1 << 20, '9')), kInf);
    EXPECT_EQ(ConvertText("1e-" + std::string(1 << 20, '9')), 0);
    EXPECT_EQ(ConvertText(digits + "x"), kInf) << "malformed: the whole number, overflowed";
}

struct TRealCase {
    long double in;
    double out;
};

TEST(RoundReal48, KeepsFortyBitsHalfAwayFromZero)
{
    const TRealCase rows[] = {
        {-0.6L, -0x1.3333333334p-1},       // the 40-bit value nearest -0.6
        {2.2L, 0x1.199999999ap+1},
        {1 + 0x1p-40L, 1 + 0x1p-39},         // half way: away from zero
        {-(1 + 0x1p-40L), -(1 + 0x1p-39)},
        {1 + 0x1p-41L, 1},
        {0x1p-128L, 0x1p-128},               // the smallest magnitude kept
        {0x1p-128L * (1 - 0x1p-42L), 0x1p-128}, // rounds up to it first
        {0x1p-129L, 0},
        {1e-40L, 0},
        {-1e-40L, 0},
        {0x1p127L - 0x1p87L, 0x1p127 - 0x1p87}, // the largest magnitude kept
    };
    for (const auto &r : rows) {
        const double got = RoundReal48(r.in);
        EXPECT_EQ(got, r.out) << static_cast<double>(r.in);
        EXPECT_FALSE(got == 0 && std::signbit(got)) << "no negative zero";
    }
}

TEST(RoundReal48, OverflowsFromTwoToThe127)
{
    for (const long double v : {0x1p127L, 0x1p127L - 0x1p86L, -0x1p127L, 1e39L, kInf, -kInf}) {
        try {
            RoundReal48(v);
            ADD_FAILURE() << static_cast<double>(v) << " was kept";
        } catch (const EMathError &e) {
            EXPECT_STREQ(e.what(), "Floating point overflow");
        }
    }
}

TEST(ReadEntry, TextsOfTheFields)
{
    EXPECT_EQ(ReadEntry("-0.6"), -0x1.3333333334p-1);
    EXPECT_EQ(ReadEntry("-0.6"), -0.600000000000363797880709171295166015625);
    EXPECT_EQ(ReadEntry("1,5"), 1);
    EXPECT_EQ(ReadEntry("2.5 "), 25);
    EXPECT_EQ(ReadEntry(" 2.5"), 2.5);
    EXPECT_EQ(ReadEntry("1e-40"), 0);
    EXPECT_THROW(ReadEntry("1e39"), EMathError);
    EXPECT_THROW(ReadEntry("0e6000"), EMathError);
    EXPECT_THROW(ReadEntry("1" + std::string(45, '0') + "x"), EMathError) << "malformed, but still too large";
}

TEST(ReadParameters, StoresFieldByFieldUntilOneFails)
{
    auto d = std::make_unique<TDrawing3D>();
    TBounds b;
    for (double *target : EntryTargets(*d, b))
        *target = 7;
    std::array<std::string, kEntryCount> texts;
    for (int i = 0; i < kEntryCount; ++i)
        texts[i] = kEntryDefaults[i];
    texts[8] = "1e39"; // EditY1
    EXPECT_THROW(ReadParameters(texts, *d, b), EMathError);
    const auto stored = StoredEntries(*d, b);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(stored[i], ReadEntry(kEntryDefaults[i])) << kEntryNames[i];
    for (int i = 8; i < kEntryCount; ++i)
        EXPECT_EQ(stored[i], 7) << kEntryNames[i] << " keeps its previous value";
}

TEST(ReadParameters, FieldsLandInTheirTargets)
{
    auto d = std::make_unique<TDrawing3D>();
    TBounds b;
    std::array<std::string, kEntryCount> texts;
    for (int i = 0; i < kEntryCount; ++i)
        texts[i] = std::to_string(i + 1);
    ReadParameters(texts, *d, b);
    const double expected[] = {d->I1,      d->I2,      d->J1,      d->J2,      d->K1,      d->K2,      d->ScaleX1,
                               d->ScaleX2, d->ScaleY1, d->ScaleY2, b.BoundX1, b.BoundX2, b.BoundY1, b.BoundY2};
    for (int i = 0; i < kEntryCount; ++i)
        EXPECT_EQ(expected[i], i + 1) << kEntryNames[i];
}

TEST(Messages, BoxTextAddsThePeriodAfterLaterCharacters)
{
    EXPECT_EQ(BoxText("Floating point overflow"), "Floating point overflow.");
    EXPECT_EQ(BoxText("Floating point division by zero"), "Floating point division by zero.");
    EXPECT_EQ(BoxText("Invalid floating point operation"), "Invalid floating point operation.");
    EXPECT_EQ(BoxText("Done."), "Done.");
    EXPECT_EQ(BoxText("Why?"), "Why?.") << "'?' sorts after '.'";
    EXPECT_EQ(BoxText("Stop!"), "Stop!") << "'!' sorts before '.'";
    EXPECT_EQ(BoxText("1 + 1"), "1 + 1.");
    EXPECT_EQ(BoxText(""), "");
}

TEST(Messages, ApplicationTitleFromTheProgramFile)
{
    EXPECT_EQ(ApplicationTitle("/usr/bin/graph3d"), "graph3d");
    EXPECT_EQ(ApplicationTitle("/opt/x.y/Graph3D_2005.EXE"), "Graph3d_2005");
    EXPECT_EQ(ApplicationTitle("C:\\Prog\\GRAPH.3D.exe"), "Graph");
    EXPECT_EQ(ApplicationTitle("plain"), "plain");
}

} // namespace
