// From entry texts to stored doubles.
#include "Decimal.h"
#include "Entry.h"
#include "Messages.h"
#include "RasterTestUtil.h"
#include "Start.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

const TExtended kInf = ExtendedFromBits({0x7fff, uint64_t{1} << 63});

// Extended values that no double holds, by their encoding (worked out in
// exact rational arithmetic).
TExtended X(uint16_t signExponent, uint64_t significand)
{
    return ExtendedFromBits({signExponent, significand});
}

TExtended D(double v)
{
    return TExtended(v);
}

// A stored value, or the overflow failure.
constexpr std::optional<double> kOverflows = std::nullopt;

// An entry text, its value before the 6-byte rounding (ConvertText), and what
// is stored (ReadEntry). The stored values were worked out apart from this
// code, in exact rational arithmetic.
struct TEntryCase {
    std::string text;
    TExtended value;
    std::optional<double> stored;
};

const TEntryCase kEntryCases[] = {
    {"2.5", D(2.5), 2.5},
    {" 2.5", D(2.5), 2.5},             // leading blanks are skipped
    {"   ", D(0), 0},                   // blanks only
    {"", D(0), 0},                      // empty
    {"2.5 ", D(25), 25},                // a trailing blank is malformed: the digits read so far
    {"1,5", D(1), 1},                   // comma is no decimal separator
    {"1.5e3x", D(15), 15},              // exponent never applied to malformed text
    {"-7x", D(7), 7},                   // nor the sign
    {"\t1", D(0), 0},                   // only code 32 counts as a blank
    {"1.2.3", D(12), 12},
    {"1e", D(1), 1},                    // an exponent needs a digit
    {"1e+", D(1), 1},
    {"--1", D(0), 0},
    {".", D(0), 0},
    {"E3", D(0), 0},
    {"+7", D(7), 7},
    {"-0.6", X(0xbffe, 0x999999999999999aull), -0x1.3333333334p-1}, // the 40-bit value nearest -0.6
    {"12e-1", X(0x3fff, 0x999999999999999aull), 0x1.3333333334p+0},
    {"1E2", D(100), 100},
    {".5", D(0.5), 0.5},
    {"5.", D(5), 5},
    {"1e30", X(0x4062, 0xc9f2c9cd04674edfull), 0x1.93e5939a08p+99}, // beyond the exactly representable powers of ten
    {"123e-40", X(0x3f81, 0x85ef654f657181eaull), 0x1.0bdeca9ecap-126},
    {"1e-40", X(0x3f7a, 0x8b61313bbabce2c6ull), 0},            // below 2^-128
    {"1e39", X(0x4080, 0xbc143fa4e250eb31ull), kOverflows},     // 2^127 or more
    {"0.000000000000000000000000000001", X(0x3f9b, 0xa2425ff75e14fc32ull), 0x1.4484bfeebcp-100},
    {"18446744073709551617", D(0x1p64), 0x1p64}, // 2^64 + 1 rounds while the digits are gathered
    // Gathered digit by digit, each step rounded: one unit above 1e45 correctly
    // rounded. Malformed, but still too large.
    {"1" + std::string(45, '0') + "x", X(0x4094, 0xb35dbf821ae4f38dull), kOverflows},
    {"0e6000", kInf, kOverflows},    // a net exponent of 5120 or more is infinite, even for 0
    {"1e5120", kInf, kOverflows},
    {"1e-5120", D(0), 0},
    {"1e5000", kInf, kOverflows},    // beyond extended precision's range
    {"0e5119", D(0), 0},
};

TEST(Entry, TextToValueToStoredDouble)
{
    for (const auto &c : kEntryCases) {
        EXPECT_EQ(ConvertText(c.text), c.value) << '"' << c.text << '"';
        if (c.stored)
            EXPECT_EQ(ReadEntry(c.text), *c.stored) << '"' << c.text << '"';
        else
            EXPECT_EQ(FailureOf([&] { ReadEntry(c.text); }), "Floating point overflow") << '"' << c.text << '"';
    }
}

// Long texts of tiny values: the whole number of thousands of digits times a
// large negative power of ten is read like its short form. From 4,934 digits
// on, the whole number itself passes the largest extended value (about
// 1.19e4932) while the digits are gathered, and the text is an overflow.
TEST(ConvertText, LongTextsOfTinyValuesReadLikeTheirShortForm)
{
    for (int digits = 4905; digits <= 4935; ++digits)
        for (const int power : {-38, -33, -30, -25}) {
            const std::string text = "1" + std::string(static_cast<std::size_t>(digits - 1), '0') + "e" +
                                     std::to_string(power - (digits - 1));
            const std::string which = std::to_string(digits) + " digits, 1e" + std::to_string(power);
            if (digits <= 4933)
                EXPECT_EQ(ReadEntry(text), ReadEntry("1e" + std::to_string(power))) << which;
            else
                EXPECT_THROW(ReadEntry(text), EMathError) << which;
        }
}

TEST(ConvertText, LoneMinusIsNegativeZero)
{
    EXPECT_TRUE(SignBit(ConvertText("-")));
    EXPECT_EQ(ReadEntry("-"), 0.0);
    EXPECT_FALSE(std::signbit(ReadEntry("-"))) << "a negative zero is stored as +0";
}

TEST(ConvertText, HugeTextsStayLinear)
{
    const std::string digits(1 << 20, '7');
    EXPECT_EQ(ConvertText(digits), kInf);
    EXPECT_EQ(ConvertText("0." + std::string(1 << 20, '0') + "1"), D(0)) << "net exponent far below -5120";
    EXPECT_EQ(ConvertText("1e" + std::string(1 << 20, '9')), kInf);
    EXPECT_EQ(ConvertText("1e-" + std::string(1 << 20, '9')), D(0));
    EXPECT_EQ(ConvertText(digits + "x"), kInf) << "malformed: the whole number, overflowed";
}

// RoundReal48: 40 significant bits, half away from zero; below 2^-128 is 0,
// from 2^127 on an overflow.
struct TRealCase {
    TExtended in;
    std::optional<double> out;
};

const TRealCase kRealCases[] = {
    {X(0xbffe, 0x999999999999999aull), -0x1.3333333334p-1},            // the 40-bit value nearest -0.6
    {X(0x4000, 0x8ccccccccccccccdull), 0x1.199999999ap+1},
    {D(1 + 0x1p-40), 1 + 0x1p-39},            // half way: away from zero
    {D(-(1 + 0x1p-40)), -(1 + 0x1p-39)},
    {D(1 + 0x1p-41), 1},
    {D(0x1p-128), 0x1p-128},                  // the smallest magnitude kept
    {D(0x1p-128 * (1 - 0x1p-42)), 0x1p-128}, // rounds up to it first
    {D(0x1p-129), 0},
    {X(0x3f7a, 0x8b61313bbabce2c6ull), 0},
    {X(0xbf7a, 0x8b61313bbabce2c6ull), 0},                           // no negative zero
    {D(0x1p127 - 0x1p87), 0x1p127 - 0x1p87}, // the largest magnitude kept
    {D(0x1p127 - 0x1p86), kOverflows},       // rounds up to 2^127
    {D(0x1p127), kOverflows},
    {D(-0x1p127), kOverflows},
    {X(0x4080, 0xbc143fa4e250eb31ull), kOverflows},
    {kInf, kOverflows},
    {-kInf, kOverflows},
};

TEST(RoundReal48, Table)
{
    for (const auto &r : kRealCases) {
        if (!r.out) {
            EXPECT_EQ(FailureOf([&] { RoundReal48(r.in); }), "Floating point overflow") << static_cast<double>(r.in);
            continue;
        }
        const double got = RoundReal48(r.in);
        EXPECT_EQ(got, *r.out) << static_cast<double>(r.in);
        EXPECT_FALSE(got == 0 && std::signbit(got)) << "no negative zero";
    }
}

// What a field's hint says: nothing for a number as written, else the value
// Start stores, in the shortest text that reads back to it.
struct THintCase {
    std::string text;
    const char *hint; // nullptr: no hint
};

const THintCase kHintCases[] = {
    {"2.5", nullptr},
    {"-0.6", nullptr},
    {"1e5", nullptr},
    {" 2.5", nullptr},                  // leading blanks are skipped
    {"+.5", nullptr},
    {"5.", nullptr},
    {"1e39", nullptr},                  // a number as written, though too large to store
    {"2.5 ", "read as 25"},
    {"1,5", "read as 1"},
    {"\xe2\x88\x92" "2.5", "read as 0"}, // a Unicode minus stops the reading at once
    {"", "read as 0"},
    {"   ", "read as 0"},
    {".", "read as 0"},
    {"-", "read as 0"},
    {"E3", "read as 0"},
    {"1e", "read as 1"},
    {"1.5e3x", "read as 15"},
    {"2.5\t", "read as 25"},
    {"12345678901234567x", "read as 12345678901230000"}, // what 40 bits keep of it
    {"1" + std::string(45, '0') + "x", "read as a number too large: Start stops with \"Floating point overflow.\""},
};

TEST(EntryHint, Table)
{
    for (const auto &c : kHintCases) {
        const auto hint = EntryHint(c.text);
        if (c.hint)
            EXPECT_EQ(hint.value_or("(none)"), c.hint) << '"' << c.text << '"';
        else
            EXPECT_FALSE(hint) << '"' << c.text << "\": " << *hint;
    }
}

// The shortest text read back as a stored value: fewest digits first, then the
// shorter of the plain and the exponent form.
struct TShortestCase {
    double stored;
    const char *text;
};

const TShortestCase kShortestCases[] = {
    {0, "0"},
    {25, "25"},
    {-0.5, "-0.5"},
    {1000, "1e3"},
    {100, "100"},                          // as long as "1e2": plain wins the tie
    {ReadEntry("0.01"), "0.01"},            // as long as "1e-2"
    {ReadEntry("0.001"), "1e-3"},
    {ReadEntry("0.0001"), "1e-4"},
    {123456, "123456"},
    {-0x1.3333333334p-1, "-0.6"},          // the 40-bit value of -0.6, not its 13 digits
    {0x1.199999999ap+1, "2.2"},
    {1.0 + 0x1p-39, "1.000000000002"},     // one unit of the 40-bit significand above 1
    {0x1p-128, "2.938735877056e-39"},      // the smallest stored magnitude
    {0x1p127 - 0x1p87, "1.701411834603e38"}, // the largest
    {ReadEntry("12345678901234567"), "12345678901230000"}, // 40 bits keep 13 digits
};

TEST(ShortestEntryText, Table)
{
    for (const auto &c : kShortestCases) {
        const std::string text = ShortestEntryText(c.stored);
        EXPECT_EQ(text, c.text) << c.stored;
        EXPECT_EQ(ReadEntry(text), c.stored) << text;
    }
    // A double that no entry stores (it has more than 40 bits): its 17 digits.
    EXPECT_EQ(ShortestEntryText(0.1), "0.10000000000000001");
}

// Every stored value of a table of entries reads back from its shortest text,
// and no shorter significand does.
TEST(ShortestEntryText, ReadsBackForStoredValues)
{
    for (const char *entry : {"-0.6", "4.5", "3.14159265358979", "1e-38", "-123.456e7", "0.3", "7e37", "1.1e-12"}) {
        const double stored = ReadEntry(entry);
        const std::string text = ShortestEntryText(stored);
        EXPECT_EQ(ReadEntry(text), stored) << entry << " -> " << text;
        EXPECT_LE(text.size(), std::string_view(entry).size()) << entry << " -> " << text;
    }
}

// The reports' number texts are the standard library's to_chars texts, byte for
// byte: specials (signed zeros, infinities and NaNs among them), every power of
// two, and random doubles of every magnitude.
TEST(ShortestRoundTripText, IsToCharsText)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values = {0.0, -0.0, 0.1, 1e21, 1e-4, 123456, 5e-324, 1.7976931348623157e308, 0.3,
                                  2.2250738585072014e-308, 9007199254740993.0, 1e22, 1e23, 0.01, 1e15, 1e16,
                                  inf, -inf, nan, -nan};
    for (int e = -1074; e <= 1023; ++e)
        values.push_back(std::ldexp(1.0, e));
    std::mt19937_64 random(7);
    for (int i = 0; i < 60000; ++i) {
        const double v = std::bit_cast<double>(random());
        if (std::isfinite(v))
            values.push_back(v);
    }
    for (int i = 0; i < 20000; ++i) // short decimals, as entries store them
        values.push_back(static_cast<double>(random() % 2000001) / std::pow(10.0, static_cast<int>(random() % 12)));
    int differing = 0;
    for (const double v : values) {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        const std::string want(buffer, end);
        if (ShortestRoundTripText(v) != want && differing++ < 10)
            ADD_FAILURE() << want << ": " << ShortestRoundTripText(v);
    }
    EXPECT_EQ(differing, 0);
}

TEST(PastedEntryText, KeepsTheFirstLine)
{
    EXPECT_EQ(PastedEntryText("2.5\n"), "2.5");
    EXPECT_EQ(PastedEntryText("2.5\r\n"), "2.5");
    EXPECT_EQ(PastedEntryText("2.5\r7"), "2.5");
    EXPECT_EQ(PastedEntryText("2.5\t"), "2.5\t") << "a tab is no line break";
    EXPECT_EQ(PastedEntryText("\n2.5"), "");
    EXPECT_EQ(PastedEntryText("-4.5"), "-4.5");
}

TEST(ShownEntryText, CutsPastTwoHundredCharacters)
{
    EXPECT_EQ(ShownEntryText("12.5"), "12.5");
    EXPECT_EQ(ShownEntryText(std::string(200, '9')), std::string(200, '9'));
    EXPECT_EQ(ShownEntryText(std::string(201, '9')), std::string(200, '9') + "… (201 characters)");
    // Characters, not bytes: "é" is two bytes, one character, and is never cut in two.
    std::string accents;
    for (int i = 0; i < 201; ++i)
        accents += "é";
    EXPECT_EQ(ShownEntryText(accents), accents.substr(0, 400) + "… (201 characters)");
    EXPECT_EQ(ShownEntryText(accents.substr(0, 400)), accents.substr(0, 400));
}

TEST(ReadParameters, StoresFieldByFieldUntilOneFails)
{
    auto d = std::make_unique<TDrawing3D>();
    TBounds b;
    for (double *target : EntryTargets(*d, b))
        *target = 7;
    TEntryTexts texts = DefaultEntryTexts();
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
    TEntryTexts texts;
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
