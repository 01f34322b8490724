#pragma once
// Writing the raster to a picture file.

#include "Drawing3D.h"
#include "Raster.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class TImageFormat { Png, Ppm, Bmp, Svg };

// Whether this build writes PNG (a WebAssembly build has no zlib; the page
// makes its PNG files through the browser).
inline constexpr bool kPngWritten = GRAPH3D_PNG;

// A name in lower case, A-Z only ("PNG" -> "png").
std::string LowerAscii(std::string s);

// What follows a file name's last dot, or nothing where its last part has none:
//   "a/mesh.PNG" -> "PNG"    "a.b/mesh" -> nothing
std::optional<std::string> FileExtension(const std::string &path);

// The format a file name asks for by its extension (".png", ".ppm", ".bmp",
// ".svg", any case), or nothing for any other name.
std::optional<TImageFormat> ImageFormatFor(const std::string &path);

// The format a name gives: "png", "ppm", "bmp" or "svg" (any case), or nothing.
//   ImageFormatNamed("PPM") == TImageFormat::Ppm    ImageFormatNamed("jpg") == nullopt
std::optional<TImageFormat> ImageFormatNamed(const std::string &name);

// What a picture file is made from: the raster, and for SVG the segments drawn
// into it (TDrawing3D::Segments), in drawing order; and the entry block of the
// texts it was drawn from (EntryBlock), which PNG, SVG and PPM files carry
// (empty: none).
struct TPicture {
    TPicture(const TRaster &raster, const std::vector<TDrawnSegment> *segments = nullptr, std::string entries = {})
        : Raster(raster), Segments(segments), Entries(std::move(entries))
    {
    }
    const TRaster &Raster;
    const std::vector<TDrawnSegment> *Segments;
    std::string Entries;
};

// The segments as an SVG drawing the raster's size in user units: a white
// background, then each run of segments of one colour as one path, every
// segment from pixel centre to pixel centre with a 1-unit stroke and square
// caps (so a one-pixel segment is a one-unit square); a segment that starts
// where the one before it ended continues that line.
//   red (1, 2)-(3, 2), (3, 2)-(3, 4), (0, 0)-(0, 0):
//   <path stroke="#ff0000" d="M1.5 2.5L3.5 2.5L3.5 4.5M0.5 0.5L0.5 0.5"/>
// The entry block, if any, goes in a <metadata id="graph3d-entries"> element
// first thing in the drawing, its text escaped for XML.
void WriteSvgTo(std::ostream &out, int width, int height, const std::vector<TDrawnSegment> &segments,
                const std::string &entries = {});

// Writes the raster to a stream, row by row straight from the raster. Returns
// false when a write fails.
//   PNG: 8-bit RGB, or, when the raster has at most 256 colours (a mesh has
//   three), indexed colour at the smallest bit depth that holds them; deflate at
//   kPngLevel; the entry block in an uncompressed iTXt chunk, keyword "graph3d",
//   before the image data. BMP: 24-bit, bottom-up, rows padded to 4 bytes, no
//   entries. PPM: binary P6, each line of the entry block a "# " comment line
//   right after "P6".
// SVG: WriteSvgTo, from the picture's segments (none when it has no list).
// PNG in a build without it (kPngWritten false) writes nothing and fails.
bool WriteImageTo(std::ostream &out, const TPicture &picture, TImageFormat format);

// Writes a file whole or not at all: into a new file beside it, then put in
// its place, so that on a full disk or any other error the file that was there
// stays as it was, no partial file remains, and no reader sees part of one.
// Replacing a file, the new one is synced before the rename, so that a power
// cut leaves the old file or the new one; a new file is not synced. A link is
// written through to the file it names. Written in place: a device or pipe
// (/dev/stdout, /dev/full), and a file that may be written in a folder where
// no new file can be made (an error half-way then leaves it cut short). On
// failure returns false with a one-line reason in error:
//   "cannot write /dev/full: No space left on device"
bool WriteFileWhole(const std::string &path, const std::function<bool(std::ostream &)> &write, std::string &error);

// WriteImageTo into the file at path, through WriteFileWhole.
bool WriteImage(const TPicture &picture, const std::string &path, TImageFormat format, std::string &error);

// The zlib level of PNG files, chosen by measurement on the default mesh
// (whole graph3d-render runs; docs/speed.md): level 1 gives 15.7 KB,
// 3 gives 14.6 KB in the same time, 6 saves 1.4 KB more for 1 ms, 9 another
// 0.2 KB for 3 ms more.
inline constexpr int kPngLevel = 3;
