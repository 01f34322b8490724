#pragma once
// Writing the raster to a picture file.

#include "Raster.h"

#include <optional>
#include <string>

enum class TImageFormat { Png, Ppm, Bmp };

// The format a file name asks for by its extension (".png", ".ppm", ".bmp", any
// case), or nothing for any other name.
std::optional<TImageFormat> ImageFormatFor(const std::string &path);

// Writes the raster; on failure returns false with a one-line reason in error.
bool WriteImage(const TRaster &raster, const std::string &path, TImageFormat format, std::string &error);
