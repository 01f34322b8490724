#include "ImageFile.h"

#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::string Lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void PutBE32(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutLE(std::vector<uint8_t> &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutChunk(std::vector<uint8_t> &out, const char type[4], const std::vector<uint8_t> &data)
{
    PutBE32(out, static_cast<uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutBE32(out, static_cast<uint32_t>(crc));
}

// RGB rows, each led by PNG's filter byte 0 ("none").
std::vector<uint8_t> EncodePng(const TRaster &r)
{
    const int W = r.Width();
    const int H = r.Height();
    std::vector<uint8_t> rows;
    rows.reserve(static_cast<std::size_t>(H) * (1 + 3 * static_cast<std::size_t>(W)));
    for (int y = 0; y < H; ++y) {
        rows.push_back(0);
        const uint8_t *p = r.ScanLine(y);
        for (int x = 0; x < W; ++x, p += 3) {
            rows.push_back(p[2]);
            rows.push_back(p[1]);
            rows.push_back(p[0]);
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), Z_DEFAULT_COMPRESSION);
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    PutBE32(header, static_cast<uint32_t>(W));
    PutBE32(header, static_cast<uint32_t>(H));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits per channel, RGB, deflate, no filter set, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> EncodePpm(const TRaster &r)
{
    const std::string header = "P6\n" + std::to_string(r.Width()) + " " + std::to_string(r.Height()) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    for (int y = 0; y < r.Height(); ++y) {
        const uint8_t *p = r.ScanLine(y);
        for (int x = 0; x < r.Width(); ++x, p += 3)
            out.insert(out.end(), {p[2], p[1], p[0]});
    }
    return out;
}

// A 24-bit bottom-up BMP: its rows are our rows, blue-green-red already, padded to 4 bytes.
std::vector<uint8_t> EncodeBmp(const TRaster &r)
{
    const uint32_t rowBytes = (static_cast<uint32_t>(r.Width()) * 3 + 3) / 4 * 4;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(r.Height());
    std::vector<uint8_t> out = {'B', 'M'};
    PutLE(out, 54 + imageBytes, 4);
    PutLE(out, 0, 4);
    PutLE(out, 54, 4);
    PutLE(out, 40, 4);
    PutLE(out, static_cast<uint32_t>(r.Width()), 4);
    PutLE(out, static_cast<uint32_t>(r.Height()), 4);
    PutLE(out, 1, 2);
    PutLE(out, 24, 2);
    PutLE(out, 0, 4);
    PutLE(out, imageBytes, 4);
    PutLE(out, 3780, 4); // 96 pixels per inch
    PutLE(out, 3780, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    for (int y = r.Height() - 1; y >= 0; --y) {
        const uint8_t *p = r.ScanLine(y);
        out.insert(out.end(), p, p + 3 * static_cast<std::ptrdiff_t>(r.Width()));
        out.insert(out.end(), rowBytes - 3 * static_cast<uint32_t>(r.Width()), 0);
    }
    return out;
}

} // namespace

std::optional<TImageFormat> ImageFormatFor(const std::string &path)
{
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    const std::string ext = Lower(path.substr(dot));
    if (ext == ".png")
        return TImageFormat::Png;
    if (ext == ".ppm")
        return TImageFormat::Ppm;
    if (ext == ".bmp")
        return TImageFormat::Bmp;
    return std::nullopt;
}

bool WriteImage(const TRaster &raster, const std::string &path, TImageFormat format, std::string &error)
{
    const std::vector<uint8_t> bytes = format == TImageFormat::Png   ? EncodePng(raster)
                                       : format == TImageFormat::Ppm ? EncodePpm(raster)
                                                                     : EncodeBmp(raster);
    const std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
