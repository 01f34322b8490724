// The picture files graph3d-render writes, read back by Qt's own readers.
#include "ImageFile.h"
#include "RasterTestUtil.h"
#include "Start.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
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
    const auto d = std::make_unique<TDrawing3D>();
    TBounds b;
    PrepareFreshView(*d);
    PerformStart(DefaultEntryTexts(), *d, b);
    return d->Bitmap;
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

} // namespace
