// The picture files graph3d-render writes, read back by Qt's own readers.
#include "ImageFile.h"
#include "OutsideReaders.h"
#include "RasterTestUtil.h"
#include "Start.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

// A W x H raster whose pixel (x, y) gets colour(x, y).
TRaster Painted(int W, int H, const std::function<TRgb(int, int)> &colour)
{
    TRaster r;
    r.SetSize(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const TRgb c = colour(x, y);
            uint8_t *p = r.PixelAddress(x, y);
            p[0] = c.B;
            p[1] = c.G;
            p[2] = c.R;
        }
    return r;
}

TRaster DefaultMesh()
{
    return FreshStart(DefaultEntryTexts()).Drawing->Bitmap;
}

uint8_t Byte(int v)
{
    return static_cast<uint8_t>(v & 0xff);
}

struct TPictureCase {
    const char *name;
    TRaster raster;
};

TEST(ImageFile, EveryFormatReadsBackAsTheRaster)
{
    // Colour counts that take each PNG bit depth (1, 2, 4, 8 and RGB), and
    // widths whose rows end inside a byte or need padding.
    const TPictureCase cases[] = {
        {"default mesh", DefaultMesh()},
        {"two colours, 7 wide", Painted(7, 5, [](int x, int y) { return (x + y) % 2 ? kRed : kWhite; })},
        {"nine colours, 3 wide", Painted(3, 4, [](int x, int y) { return TRgb{Byte(x * 40), Byte(y * 3), 7}; })},
        {"200 colours", Painted(20, 10, [](int x, int y) { return TRgb{Byte(x), Byte(y * 20), Byte(x * y)}; })},
        {"many colours", Painted(61, 33, [](int x, int y) { return TRgb{Byte(x * 4), Byte(y * 7), Byte(x + y)}; })},
        {"one pixel", Painted(1, 1, [](int, int) { return kGreen; })},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases)
        for (const char *extension : {".png", ".ppm", ".bmp"}) {
            const std::string path = dir.filePath(QString("p") + extension).toStdString();
            std::string error;
            ASSERT_TRUE(WriteImage(c.raster, path, *ImageFormatFor(path), error)) << error;
            const QImage image(QString::fromStdString(path));
            ASSERT_FALSE(image.isNull()) << c.name << extension;
            ASSERT_EQ(image.width(), c.raster.Width()) << c.name << extension;
            ASSERT_EQ(image.height(), c.raster.Height()) << c.name << extension;
            int differing = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const TRgb want = PixelAt(c.raster, x, y);
                    differing += image.pixel(x, y) != qRgb(want.R, want.G, want.B);
                }
            EXPECT_EQ(differing, 0) << c.name << extension;
        }
}

TEST(ImageFile, TheMeshIsAPaletteOfThreeColours)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("m.png").toStdString();
    std::string error;
    ASSERT_TRUE(WriteImage(DefaultMesh(), path, TImageFormat::Png, error)) << error;
    const QImage image(QString::fromStdString(path));
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    QList<QRgb> colours = image.colorTable();
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, QList<QRgb>({qRgb(0, 180, 0), qRgb(200, 0, 0), qRgb(255, 255, 255)}));
}

TEST(ImageFile, SvgPathsFollowTheSegments)
{
    std::ostringstream out;
    WriteSvgTo(out, 8, 6,
               {{{1, 2}, {3, 2}, 255, 0, 0}, {{3, 2}, {3, 4}, 255, 0, 0}, {{0, 0}, {0, 0}, 255, 0, 0},
                {{0, 0}, {7, 5}, 0, 200, 0}});
    const std::string svg = out.str();
    EXPECT_NE(svg.find("width=\"8\" height=\"6\" viewBox=\"0 0 8 6\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("<rect width=\"8\" height=\"6\" fill=\"#ffffff\"/>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<path stroke=\"#ff0000\" d=\"M1.5 2.5L3.5 2.5L3.5 4.5M0.5 0.5L0.5 0.5\"/>\n"
                       "<path stroke=\"#00c800\" d=\"M0.5 0.5L7.5 5.5\"/>"),
              std::string::npos)
        << svg;
}

// A Start's segments as SVG, drawn by a real SVG renderer at the raster's size:
// every lit raster pixel lies within one pixel of a drawn one, and the reverse.
TEST(ImageFile, SvgDrawnByARendererMatchesTheRaster)
{
    const QString renderer = OutsideTool("rsvg-convert", "librsvg2-bin");
    ASSERT_FALSE(renderer.isEmpty());
    struct TSvgCase {
        const char *name;
        TEntryTexts texts;
    };
    TEntryTexts mirrored = DefaultEntryTexts();
    mirrored[6] = "4.5";
    mirrored[7] = "-4.5";
    TEntryTexts failing = DefaultEntryTexts(); // the z axis so long that a red curve leaves the 32-bit range
    for (const auto &[i, t] : {std::pair{1, "0"}, {5, "1e30"}, {10, "-10"}, {11, "10"}, {12, "-10"}, {13, "10"}})
        failing[static_cast<std::size_t>(i)] = t;
    TEntryTexts magnified = DefaultEntryTexts(); // a corner of the mesh, seen close: long lines
    for (const auto &[i, t] : {std::pair{6, "1.9"}, {7, "2.1"}, {8, "-0.1"}, {9, "0.1"}})
        magnified[static_cast<std::size_t>(i)] = t;
    const TSvgCase cases[] = {{"default", DefaultEntryTexts()},
                              {"mirrored Scale", mirrored},
                              {"failing mid-run", failing},
                              {"magnified", magnified}};
    QTemporaryDir dir;
    for (const auto &c : cases) {
        std::vector<TDrawnSegment> segments;
        const TFreshStart start = FreshStart(c.texts, &segments);
        const auto &d = start.Drawing;
        EXPECT_EQ(start.Outcome.Error.has_value(), std::string(c.name) == "failing mid-run") << c.name;
        ASSERT_FALSE(segments.empty()) << c.name;
        const std::string svg = dir.filePath("mesh.svg").toStdString();
        std::string error;
        ASSERT_TRUE(WriteImage({d->Bitmap, &segments}, svg, TImageFormat::Svg, error)) << error;
        const TDrawnSvg drawn =
            DrawnAgainstRaster(renderer, QString::fromStdString(svg), dir.filePath("mesh.png"), d->Bitmap);
        ASSERT_TRUE(drawn.Problem.isEmpty()) << c.name << ": " << drawn.Problem.constData();
        EXPECT_GT(drawn.Lit, 1000) << c.name;
        EXPECT_EQ(drawn.UnmatchedLit, 0) << c.name << ": lit raster pixels with nothing drawn near";
        EXPECT_EQ(drawn.UnmatchedDrawn, 0) << c.name << ": drawn pixels with no lit raster pixel near";
    }
}

} // namespace
