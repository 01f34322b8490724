#pragma once
// Writing the raster to a picture file.

#include "Raster.h"

#include <iosfwd>
#include <optional>
#include <string>

enum class TImageFormat { Png, Ppm, Bmp };

// The format a file name asks for by its extension (".png", ".ppm", ".bmp", any
// case), or nothing for any other name.
std::optional<TImageFormat> ImageFormatFor(const std::string &path);

// The format a name gives: "png", "ppm" or "bmp" (any case), or nothing.
//   ImageFormatNamed("PPM") == TImageFormat::Ppm    ImageFormatNamed("jpg") == nullopt
std::optional<TImageFormat> ImageFormatNamed(const std::string &name);

// Writes the raster to a stream, row by row straight from the raster. Returns
// false when a write fails.
//   PNG: 8-bit RGB, or, when the raster has at most 256 colours (a mesh has
//   three), indexed colour at the smallest bit depth that holds them; deflate at
//   kPngLevel. BMP: 24-bit, bottom-up, rows padded to 4 bytes. PPM: binary P6.
bool WriteImageTo(std::ostream &out, const TRaster &raster, TImageFormat format);

// Writes the raster to the file at path; on failure returns false with a
// one-line reason in error.
bool WriteImage(const TRaster &raster, const std::string &path, TImageFormat format, std::string &error);

// The zlib level of PNG files, chosen by measurement on the default mesh
// (whole graph3d-render runs; the README's speed table): level 1 gives 15.7 KB,
// 3 gives 14.6 KB in the same time, 6 saves 1.4 KB more for 1 ms, 9 another
// 0.2 KB for 3 ms more.
inline constexpr int kPngLevel = 3;
