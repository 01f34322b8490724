// The entry texts inside picture files: written into PNG, SVG and PPM, read
// back exactly, and every file that holds none, or holds them damaged, told so.
#include "ImageFile.h"
#include "EntryLink.h"
#include "PictureEntries.h"
#include "RasterTestUtil.h"
#include "TurnFile.h"

#include <gtest/gtest.h>

#include <sstream>

#if GRAPH3D_PNG
#include <zlib.h>
#endif

namespace {

std::string Written(const TEntryTexts &texts, TImageFormat format, TFreshStart *start = nullptr)
{
    std::vector<TDrawnSegment> segments;
    TFreshStart fresh = FreshStart(texts, &segments);
    std::ostringstream out;
    EXPECT_TRUE(WriteImageTo(out, {fresh.Drawing->Bitmap, &segments, EntryBlock(texts)}, format));
    if (start)
        *start = std::move(fresh);
    return out.str();
}

struct TEntrySet {
    const char *what;
    TEntryTexts texts;
};

const TEntrySet kEntrySets[] = {
    {"the defaults", DefaultEntryTexts()},
    {"a long text", With({{0, "-0." + std::string(5000, '6')}, {7, std::string(3000, '9') + "e-2999"}})},
    {"quotes, < and &", With({{1, "\"-0.6\""}, {2, "<1>"}, {3, "0 & 0"}, {4, "'0'"}})},
    {"line breaks, tabs, a backslash", With({{6, "-4.5\n-4"}, {7, "4.5\r\n"}, {8, "\t-2\\n"}, {9, "2\\"}})},
    {"control characters and bytes that are not UTF-8", With({{10, std::string("-2.5\0x", 6)}, {11, "\x01\x7f\xff\xc3"}})},
    {"non-ASCII", With({{12, "\xe2\x88\x92" "2.5"}, {13, "2,5 \xc3\xa9\xf0\x9f\x99\x82"}})},
    {"spaces at either end", With({{0, " -0.6"}, {1, "-0.6  "}, {5, ""}})},
    {"a Start that fails", With({{11, "1e10"}, {10, "0"}, {0, "1"}, {1, "0"}, {2, "0"}, {3, "1"}, {4, "0"}, {5, "0"}})},
    {"a formula with holes", With({{0, "0.3"}}, "sqrt(1 - x^2 - y^2)")},
    {"the default formula spaced otherwise", With({}, "cos(4*x^2+2*y^2)*exp(-(x^2+y^2))")},
    {"a formula that is refused, with a line break, & and <", With({}, "x < 2 &\n\xff y\\")},
    {"an empty formula", With({}, "")},
};

// Each format written, then read: the same fourteen texts, and the picture
// they draw is the file's, pixel for pixel.
TEST(PictureEntries, RoundTripThroughEachFormat)
{
    for (const auto &[what, texts] : kEntrySets) {
        for (const TImageFormat format : {TImageFormat::Png, TImageFormat::Svg, TImageFormat::Ppm}) {
            if (format == TImageFormat::Png && !kPngWritten)
                continue;
            TFreshStart original;
            const std::string file = Written(texts, format, &original);
            std::string error;
            const auto read = EntriesOfPicture(file, error);
            ASSERT_TRUE(read) << what << ", format " << static_cast<int>(format) << ": " << error;
            EXPECT_EQ(*read, texts) << what << ", format " << static_cast<int>(format);
            EXPECT_EQ(Written(*read, format), file) << what << ": drawn again, the same bytes";
            EXPECT_TRUE(SameRaster(FreshStart(*read).Drawing->Bitmap, original.Drawing->Bitmap)) << what;
        }
    }
}

// The block as written: readable, one line a field.
TEST(PictureEntries, TheBlockReadsAsDocumented)
{
    const std::string block = EntryBlock(With({{6, "-4.5\n\\x"}, {12, "\xef\xbf\xbe\xef\xbf\xbd"}, {13, "\x01"}}));
    EXPECT_EQ(block.substr(0, 42), "graph3d-entries 1\nprogram = graph3d 1.0\ni1");
    EXPECT_NE(block.find("\ni1 = -0.6\ni2 = -0.6\nj1 = 1\n"), std::string::npos) << block;
    EXPECT_NE(block.find("\nx1 = -4.5\\n\\\\x\n"), std::string::npos) << block;
    EXPECT_NE(block.find("\nboundy2 = \\x01\n"), std::string::npos) << block;
    // U+FFFE, which no XML reader takes, byte by byte; U+FFFD as it is.
    EXPECT_NE(block.find("\nboundy1 = \\xef\\xbf\\xbe\xef\xbf\xbd\n"), std::string::npos) << block;
    EXPECT_EQ(block.find("function"), std::string::npos) << block;
    // Another formula makes it version 2, the formula on a line of its own at the end.
    const std::string typed = EntryBlock(With({}, "x*y\t/ 2"));
    EXPECT_EQ(typed.substr(0, 18), "graph3d-entries 2\n");
    EXPECT_EQ(typed.substr(typed.size() - 35), "\nboundy2 = 2.5\nfunction = x*y\\t/ 2\n");
}

// What is not such a picture, or holds the block damaged, is told, and nothing read.
TEST(PictureEntries, FilesWithoutReadableEntriesAreToldSo)
{
    const std::string png = kPngWritten ? Written(DefaultEntryTexts(), TImageFormat::Png) : std::string();
    const std::string ppm = Written(DefaultEntryTexts(), TImageFormat::Ppm);
    const std::string svg = Written(DefaultEntryTexts(), TImageFormat::Svg);
    std::vector<TDrawnSegment> none;
    const TFreshStart start = FreshStart(DefaultEntryTexts());
    std::ostringstream bmp, bare;
    WriteImageTo(bmp, {start.Drawing->Bitmap}, TImageFormat::Bmp);
    WriteImageTo(bare, {start.Drawing->Bitmap}, TImageFormat::Ppm);
    auto replaced = [](std::string s, const std::string &from, const std::string &to) {
        const std::size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    const std::string big = "graph3d-entries 1\n" + std::string(kEntryBlockLimit, 'x');
    // A one-frame turn's GIF, with the entries and without.
    const auto gif = [&](const std::string &entries) {
        TTurnEncoder encoder(TTurnFormat::Gif, 600, 500, {90, 0, 1, 25}, entries);
        EXPECT_TRUE(encoder.Add(start.Drawing->Bitmap));
        return encoder.Finish().value_or("");
    };
    const std::string withEntries = gif(EntryBlock(DefaultEntryTexts()));
    struct TCase {
        const char *what;
        std::string bytes;
        const char *error;
    } cases[] = {
        {"a BMP", bmp.str(), "it is not a PNG, GIF, SVG or PPM picture"},
        {"a GIF without entries", gif(""), "it holds no graph3d entries"},
        {"a GIF cut short", withEntries.substr(0, withEntries.size() - 40), "its GIF blocks are damaged"},
        {"a GIF's entries damaged", replaced(withEntries, "i1 = -0.6", "z9 = -0.6"),
         "its graph3d entries are damaged: line 3 names no field (z9)"},
        {"a GIF without its trailer", withEntries.substr(0, withEntries.size() - 1), "its GIF blocks are damaged"},
        {"nothing", "", "it is not a PNG, GIF, SVG or PPM picture"},
        {"a PPM without entries", bare.str(), "it holds no graph3d entries"},
        {"an SVG without entries", replaced(svg, "<metadata id=\"graph3d-entries\">", "<metadata>"),
         "it holds no graph3d entries"},
        {"a newer format", replaced(ppm, "# graph3d-entries 1", "# graph3d-entries 3"),
         "it holds graph3d entries of a newer format (version 3); this graph3d reads versions up to 2"},
        // Version 2 has the formula's line, version 1 has none.
        {"version 2 without its formula", replaced(ppm, "# graph3d-entries 1", "# graph3d-entries 2"),
         "its graph3d entries are damaged: function is missing"},
        {"version 1 with a formula", replaced(ppm, "# k2 = 1\n", "# k2 = 1\n# function = x\n"),
         "its graph3d entries are damaged: line 9 names no field (function)"},
        {"a formula twice", replaced(replaced(ppm, "# graph3d-entries 1", "# graph3d-entries 2"), "# k2 = 1\n",
                                     "# k2 = 1\n# function = x\n# function = x\n"),
         "its graph3d entries are damaged: function is given twice"},
        // Versions count from 1 without leading zeros: neither is newer.
        {"version 0", replaced(ppm, "# graph3d-entries 1", "# graph3d-entries 0"),
         "its graph3d entries are damaged: \"0\" is not a version (they are 1, 2, 3, ...)"},
        {"version 01", replaced(ppm, "# graph3d-entries 1", "# graph3d-entries 01"),
         "its graph3d entries are damaged: \"01\" is not a version (they are 1, 2, 3, ...)"},
        {"a field missing", replaced(ppm, "# k2 = 1\n", ""), "its graph3d entries are damaged: k2 is missing"},
        {"a field twice", replaced(ppm, "# k2 = 1\n", "# k1 = 1\n"), "its graph3d entries are damaged: k1 is given twice"},
        {"a stray backslash", replaced(svg, "i1 = -0.6", "i1 = -0.6\\q"),
         "its graph3d entries are damaged: line 3 has a \\ that stands for nothing"},
        {"an unknown name", replaced(svg, "i1 = -0.6", "z9 = -0.6"),
         "its graph3d entries are damaged: line 3 names no field (z9)"},
        {"larger than 1 MiB", replaced(svg, "i1 = -0.6", "i1 = " + std::string(kEntryBlockLimit, '6')),
         "its graph3d entries are larger than 1 MiB"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(EntriesOfPicture(c.bytes, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    std::string error;
    EXPECT_FALSE(ParseEntryBlock(big, error));
    EXPECT_EQ(error, "its graph3d entries are larger than 1 MiB");
    if (kPngWritten) {
        // One byte changed in the block: the chunk's checksum no longer fits.
        EXPECT_FALSE(EntriesOfPicture(replaced(png, "i1 = -0.6", "i1 = -0.7"), error));
        EXPECT_EQ(error, "its PNG chunks are damaged");
        EXPECT_FALSE(EntriesOfPicture(png.substr(0, png.size() / 2), error));
        EXPECT_EQ(error, "its PNG chunks are damaged");
    }
}

} // namespace

namespace {

// The page's link: every entry set of the table back through its fragment;
// a worked example; broken fragments refused with their reason.
TEST(EntryLink, FragmentsRoundTripAndRefuseWhatIsBroken)
{
    EXPECT_EQ(EntryLinkFragment(DefaultEntryTexts()),
              "i1=-0.6&i2=-0.6&j1=1&j2=0&k1=0&k2=1&x1=-4.5&x2=4.5&y1=-2&y2=2&boundx1=-2.5&boundx2=2.5&boundy1=-2.5"
              "&boundy2=2.5");
    EXPECT_EQ(EntryLinkFragment(With({{0, "1 & 2=\xc3\xa9#"}})).substr(0, 26), "i1=1%20%26%202%3D%C3%A9%23");
    // A formula other than the default text comes last, as f.
    const std::string typed = EntryLinkFragment(With({}, "sqrt(1 - x^2)*y"));
    EXPECT_EQ(typed.substr(typed.find("&boundy2")), "&boundy2=2.5&f=sqrt%281%20-%20x%5E2%29%2Ay");
    for (const auto &[what, texts] : kEntrySets) {
        std::string error;
        const auto back = ParseEntryLinkFragment("#" + EntryLinkFragment(texts), error);
        ASSERT_TRUE(back) << what << ": " << error;
        EXPECT_EQ(*back, texts) << what;
    }
    const std::string whole = EntryLinkFragment(DefaultEntryTexts());
    const struct {
        std::string fragment;
        const char *error;
    } broken[] = {
        {"", "i1 is missing"},
        {whole.substr(0, whole.rfind('&')), "boundy2 is missing"},
        {whole + "&x1=3", "x1 is given twice"},
        {"q1=3&" + whole, "\"q1\" names no field"},
        {"i1&" + whole, "\"i1\" names no field"},
        {"i1=%G0&" + whole.substr(whole.find('&') + 1), "%G0 is not a byte"},
        {"i1=5%2", "%2 is not a byte"},
        {whole + "&f=x&f=y", "f is given twice"},
        {whole + "&F=x", "\"F\" names no field"},
    };
    for (const auto &b : broken) {
        std::string error;
        EXPECT_FALSE(ParseEntryLinkFragment(b.fragment, error)) << b.fragment;
        EXPECT_EQ(error, b.error) << b.fragment;
    }
    // The formula may stand anywhere; a link without it is the default formula.
    std::string error;
    const auto first = ParseEntryLinkFragment("f=x%2By&" + whole, error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(*first, With({}, "x+y"));
    const auto plain = ParseEntryLinkFragment(whole, error);
    ASSERT_TRUE(plain) << error;
    EXPECT_EQ(plain->Formula, kDefaultFormula);
}

} // namespace

namespace {

// A PNG made elsewhere (the browser's, of the page's canvas) given the block:
// graph3d's own bytes where graph3d would write the same image data.
#if GRAPH3D_PNG
TEST(PictureEntries, APngGetsItsBlockAfterItsHeader)
{
    const TFreshStart start = FreshStart(DefaultEntryTexts());
    std::ostringstream bare;
    WriteImageTo(bare, {start.Drawing->Bitmap}, TImageFormat::Png);
    const auto given = PngWithEntries(bare.str(), EntryBlock(DefaultEntryTexts()));
    ASSERT_TRUE(given);
    // Signature and header, the chunk (its CRC by zlib), the rest as it was.
    const std::string block = EntryBlock(DefaultEntryTexts());
    std::string chunk = std::string("iTXt") + std::string("graph3d\0\0\0\0\0", 12) + block;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(chunk.data()), static_cast<uInt>(chunk.size()));
    const auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    chunk = be32(static_cast<uint32_t>(chunk.size() - 4)) + chunk + be32(static_cast<uint32_t>(crc));
    EXPECT_EQ(*given, bare.str().substr(0, 33) + chunk + bare.str().substr(33));
    std::string error;
    const auto texts = EntriesOfPicture(*given, error);
    ASSERT_TRUE(texts) << error;
    EXPECT_EQ(*texts, DefaultEntryTexts());
    EXPECT_FALSE(PngWithEntries("GIF89a", EntryBlock(DefaultEntryTexts())));
    // The chunk every PNG ends with, as the PNG standard prints it.
    EXPECT_EQ(PngChunk("IEND", ""), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
}
#endif

} // namespace
