// The picture files graph3d writes, each with its entry block, read by other
// programs: Qt's readers, Pillow, ImageMagick and pngcheck for PNG and PPM,
// Python's XML parser (expat) and rsvg-convert for SVG. Each must take the file,
// see the raster's pixels, and, where it reads the block, the texts written.
// The entry texts are the ones that break writers: markup, backslashes, line
// breaks, characters outside ASCII, bytes that are not UTF-8, great length.
#include "ImageFile.h"
#include "OutsideReaders.h"
#include "PictureEntries.h"
#include "RasterTestUtil.h"
#include "RenderCommand.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Repeated(const std::string &piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

struct TEntrySet {
    const char *what;
    TEntryTexts texts;
};

// The texts are on fields whose default is 0 (j2, k1), after a 0 the field
// still reads, or are a default padded with zeros in front (x2): each set draws
// the whole default mesh, so there are pixels to compare. The long set's block
// stays under the 1 MiB graph3d reads of one.
const TEntrySet kEntrySets[] = {
    {"the defaults", DefaultEntryTexts()},
    {"markup and comment marks", With({{3, "0 <metadata> </svg> & &amp; &lt; ]]> <!-- -- --> \"'"},
                                       {4, "0 # P6 1 1 255 #"}})},
    {"backslashes and what looks like an escape", With({{3, "0\\"}, {4, "0 \\\\n \\x41 \\u00e9 \\"}})},
    {"line breaks", With({{3, "0\nk2 = 5\n"}, {4, "0\r\n\r# P6\n\t"}})},
    {"characters outside ASCII", With({{3, "0 \xc3\xa9 \xe2\x88\x9a \xe2\x88\x92 \xf0\x9f\x98\x80 \xef\xbb\xbf"},
                                       {4, "0\xc2\x85\xe2\x80\xa8\xe2\x80\xa9\xc2\x80\xc2\x9f"}})},
    {"characters UTF-8 holds and XML does not", With({{3, "0 \xef\xbf\xbe"}, {4, "0\xef\xbf\xbf"}})},
    {"bytes that are not UTF-8, and control characters",
     With({{3, "0 \xff\xfe\xc3 \xed\xa0\x80"}, {4, "0\x01\x1b[31m\x7f"}})},
    {"great length", With({{3, "0 " + Repeated("x<&\\\xc3\xa9--", 60000)}, {7, std::string(100000, '0') + "4.5"}})},
};

// graph3d-render's picture of the texts, as the command writes it.
void Render(const TEntryTexts &texts, const std::string &path)
{
    std::vector<std::string> args = {"graph3d-render", "-o", path, "--"};
    args.insert(args.end(), texts.begin(), texts.end());
    std::vector<const char *> argv;
    argv.reserve(args.size());
    for (const auto &a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    ASSERT_EQ(RenderMain(static_cast<int>(argv.size()), argv.data(), out, err), 0) << err.str();
}

// The texts of a block an outside reader handed back.
void ExpectTexts(const QByteArray &block, const TEntryTexts &texts, const std::string &where)
{
    std::string error;
    const auto read = ParseEntryBlock(block.toStdString(), error);
    ASSERT_TRUE(read) << where << ": " << error;
    EXPECT_EQ(*read, texts) << where;
}

QByteArray ImageRgb(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    for (int y = 0; y < rgb.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), qsizetype{3} * rgb.width());
    return bytes;
}

// Pillow's reading of a picture: "W H\n", its pixels as RGB, then the text of
// its "graph3d" chunk (nothing for a PPM).
constexpr const char *kPillow = R"(import sys
from PIL import Image
with Image.open(sys.argv[1]) as im:
    rgb = im.convert("RGB").tobytes()
    text = im.info.get("graph3d", "")
    sys.stdout.buffer.write(b"%d %d\n" % im.size + rgb + text.encode())
)";

// The text of the SVG's <metadata id="graph3d-entries">, through Python's XML parser.
constexpr const char *kSvgMetadata = R"(import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
block = next(m for m in root.iter("{http://www.w3.org/2000/svg}metadata") if m.get("id") == "graph3d-entries")
sys.stdout.buffer.write(block.text.encode())
)";

// A PNG or PPM file read by each outside reader: its pixels the raster's, and
// a PNG's block the texts.
void ExpectReadByOthers(const QString &path, const TRaster &raster, const TEntryTexts &texts, const std::string &what)
{
    const bool png = path.endsWith(".png");
    const std::string where = what + ", " + path.section('/', -1).toStdString();
    const QByteArray rgb = RasterRgb(raster);

    const QImage qt(path);
    ASSERT_FALSE(qt.isNull()) << where << ": Qt";
    EXPECT_EQ(qt.size(), QSize(raster.Width(), raster.Height())) << where << ": Qt";
    EXPECT_TRUE(ImageRgb(qt) == rgb) << where << ": Qt's pixels";
    if (png)
        ExpectTexts(qt.text("graph3d").toUtf8(), texts, where + ": Qt");

    const TToolRun pillow = RunTool(OutsideTool("python3", "python3-pil"), {"-c", kPillow, path});
    ASSERT_EQ(pillow.Status, 0) << where << ": Pillow: " << pillow.Err.constData();
    const QByteArray size = QByteArray::number(raster.Width()) + " " + QByteArray::number(raster.Height()) + "\n";
    ASSERT_TRUE(pillow.Out.startsWith(size)) << where << ": Pillow: " << pillow.Out.left(20).constData();
    EXPECT_TRUE(pillow.Out.mid(size.size(), rgb.size()) == rgb) << where << ": Pillow's pixels";
    const QByteArray pillowText = pillow.Out.mid(size.size() + rgb.size());
    if (png)
        ExpectTexts(pillowText, texts, where + ": Pillow");
    else
        EXPECT_TRUE(pillowText.isEmpty()) << where;

    // Debian's ImageMagick 6 (convert); 8 bits a channel as the file has them.
    const TToolRun magick = RunTool(OutsideTool("convert", "imagemagick"), {path, "-depth", "8", "rgb:-"});
    EXPECT_EQ(magick.Status, 0) << where << ": ImageMagick";
    EXPECT_TRUE(magick.Err.isEmpty()) << where << ": ImageMagick: " << magick.Err.constData();
    EXPECT_TRUE(magick.Out == rgb) << where << ": ImageMagick's pixels";

    if (png) {
        const TToolRun check = RunTool(OutsideTool("pngcheck", "pngcheck"), {"-v", path});
        EXPECT_EQ(check.Status, 0) << where << ": pngcheck:\n" << check.Out.constData();
    }
}

#if GRAPH3D_PNG
TEST(OutsideReaders, PngFilesReadWithTheirEntries)
{
    QTemporaryDir dir;
    for (const auto &[what, texts] : kEntrySets) {
        const TFreshStart start = FreshStart(texts);
        const QString path = dir.filePath("rendered.png");
        ASSERT_NO_FATAL_FAILURE(Render(texts, path.toStdString()));
        ExpectReadByOthers(path, start.Drawing->Bitmap, texts, what);

        // A PNG made elsewhere (the page's, by the browser) given the block.
        std::ostringstream bare;
        ASSERT_TRUE(WriteImageTo(bare, {start.Drawing->Bitmap}, TImageFormat::Png));
        const auto given = PngWithEntries(bare.str(), EntryBlock(texts));
        ASSERT_TRUE(given) << what;
        const QString givenPath = dir.filePath("given.png");
        std::ofstream(givenPath.toStdString(), std::ios::binary) << *given;
        ExpectReadByOthers(givenPath, start.Drawing->Bitmap, texts, what);
    }
}
#endif

TEST(OutsideReaders, PpmFilesReadWithTheirEntries)
{
    QTemporaryDir dir;
    for (const auto &[what, texts] : kEntrySets) {
        const QString path = dir.filePath("rendered.ppm");
        ASSERT_NO_FATAL_FAILURE(Render(texts, path.toStdString()));
        ExpectReadByOthers(path, FreshStart(texts).Drawing->Bitmap, texts, what);
    }
}

// The drawing is well-formed XML whose metadata holds the texts, and a real
// SVG renderer draws it as the raster.
TEST(OutsideReaders, SvgFilesParseAndDrawWithTheirEntries)
{
    const QString python = OutsideTool("python3", "python3");
    const QString renderer = OutsideTool("rsvg-convert", "librsvg2-bin");
    ASSERT_FALSE(python.isEmpty() || renderer.isEmpty());
    QTemporaryDir dir;
    for (const auto &[what, texts] : kEntrySets) {
        const QString path = dir.filePath("rendered.svg");
        ASSERT_NO_FATAL_FAILURE(Render(texts, path.toStdString()));
        const TToolRun parsed = RunTool(python, {"-c", kSvgMetadata, path});
        EXPECT_EQ(parsed.Status, 0) << what << ": Python's XML parser: " << parsed.Err.constData();
        if (parsed.Status == 0)
            ExpectTexts(parsed.Out, texts, std::string(what) + ": Python's XML parser");
        const TDrawnSvg drawn =
            DrawnAgainstRaster(renderer, path, dir.filePath("drawn.png"), FreshStart(texts).Drawing->Bitmap);
        EXPECT_TRUE(drawn.Problem.isEmpty()) << what << ": rsvg-convert: " << drawn.Problem.constData();
        if (!drawn.Problem.isEmpty())
            continue;
        EXPECT_GT(drawn.Lit, 1000) << what;
        EXPECT_EQ(drawn.UnmatchedLit, 0) << what << ": lit raster pixels with nothing drawn near";
        EXPECT_EQ(drawn.UnmatchedDrawn, 0) << what << ": drawn pixels with no lit raster pixel near";
    }
}

} // namespace
