#pragma once
// Other programs that read graph3d's picture files in the file tests: finding
// them, running them, and setting an SVG renderer's drawing against the raster.

#include "RasterTestUtil.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

// A program of a Debian package scripts/deps.sh installs, looked for where
// Debian puts it: another program of the same name earlier on PATH (a python3
// of a virtual environment without Pillow, a convert that is not ImageMagick's)
// is not the reader meant. Missing, the test fails, naming the package: a
// reader not run must not pass as a file read.
inline QString OutsideTool(const char *name, const char *package)
{
    QString path = QStandardPaths::findExecutable(name, {"/usr/bin"});
    EXPECT_FALSE(path.isEmpty()) << name << " is missing: apt-get install " << package;
    return path;
}

struct TToolRun {
    int Status = -1; // -1: it did not start, or did not finish within a minute
    QByteArray Out;
    QByteArray Err;
};

inline TToolRun RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    TToolRun run;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        run.Status = process.exitCode();
    else
        process.kill();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    if (run.Status == -1)
        run.Err += program.toUtf8() + ": " + process.errorString().toUtf8();
    return run;
}

// The raster's pixels as rows of red, green and blue bytes.
inline QByteArray RasterRgb(const TRaster &r)
{
    QByteArray rgb;
    rgb.reserve(qsizetype{3} * r.Width() * r.Height());
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) {
            const TRgb p = PixelAt(r, x, y);
            rgb.append(static_cast<char>(p.R)).append(static_cast<char>(p.G)).append(static_cast<char>(p.B));
        }
    return rgb;
}

// An SVG drawing drawn by a real SVG renderer at the raster's size, set against
// the raster: every lit raster pixel should lie within one pixel of a drawn one
// (a quarter of the pixel covered or more), and the reverse.
struct TDrawnSvg {
    QByteArray Problem; // the renderer's complaint; empty when it drew
    int Lit = 0;
    int UnmatchedLit = 0;   // lit raster pixels with nothing drawn near
    int UnmatchedDrawn = 0; // drawn pixels with no lit raster pixel near
};

inline TDrawnSvg DrawnAgainstRaster(const QString &renderer, const QString &svg, const QString &png,
                                    const TRaster &raster)
{
    const int W = raster.Width(), H = raster.Height();
    TDrawnSvg result;
    QFile::remove(png); // what an earlier call drew is not this drawing
    const TToolRun run =
        RunTool(renderer, {"-w", QString::number(W), "-h", QString::number(H), "-b", "white", "-o", png, svg});
    const QImage drawn = QImage(png).convertToFormat(QImage::Format_RGB32);
    if (run.Status != 0 || drawn.size() != QSize(W, H)) {
        result.Problem = run.Err.isEmpty() ? QByteArray("no picture of the raster's size") : run.Err;
        return result;
    }
    const auto isDrawn = [&](int x, int y) {
        const QRgb p = drawn.pixel(x, y);
        return std::min({qRed(p), qGreen(p), qBlue(p)}) < 192;
    };
    const auto isLit = [&](int x, int y) { return !(PixelAt(raster, x, y) == kWhite); };
    const auto nearby = [&](int x, int y, const auto &test) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && x + dx < W && y + dy >= 0 && y + dy < H && test(x + dx, y + dy))
                    return true;
        return false;
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            result.Lit += isLit(x, y);
            result.UnmatchedLit += isLit(x, y) && !nearby(x, y, isDrawn);
            result.UnmatchedDrawn += isDrawn(x, y) && !nearby(x, y, isLit);
        }
    return result;
}
