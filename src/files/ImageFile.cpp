#include "ImageFile.h"

#include "PictureEntries.h"

#if GRAPH3D_PNG
#include <zlib.h>
#endif

#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <streambuf>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes to a stream, remembering whether every write went through.
class TOut {
public:
    explicit TOut(std::ostream &stream) : FStream(stream) {}
    void Put(const void *data, std::size_t size)
    {
        if (size && !FStream.write(static_cast<const char *>(data), static_cast<std::streamsize>(size)))
            FOk = false;
    }
    void PutLE(uint32_t v, int bytes)
    {
        uint8_t b[4];
        for (int i = 0; i < bytes; ++i)
            b[i] = static_cast<uint8_t>(v >> (8 * i));
        Put(b, static_cast<std::size_t>(bytes));
    }
    bool Ok() const { return FOk; }

private:
    std::ostream &FStream;
    bool FOk = true;
};

// One raster row turned from blue-green-red into red-green-blue. Each pixel
// but the last is moved as a 4-byte word (the byte after it comes along and is
// overwritten by the next pixel), which takes a third of the instructions of a
// byte-by-byte copy.
void RowToRgb(const uint8_t *bgr, int W, uint8_t *rgb)
{
    int x = 0;
    for (; std::endian::native == std::endian::little && x + 1 < W; ++x, bgr += 3, rgb += 3) {
        uint32_t v;
        std::memcpy(&v, bgr, 4);
        v = __builtin_bswap32(v) >> 8; // B G R x becomes R G B 0
        std::memcpy(rgb, &v, 4);
    }
    for (; x < W; ++x, bgr += 3, rgb += 3) {
        rgb[0] = bgr[2];
        rgb[1] = bgr[1];
        rgb[2] = bgr[0];
    }
}

#if GRAPH3D_PNG
void StoreBE32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint32_t Key(const uint8_t *bgr)
{
    return static_cast<uint32_t>(bgr[0]) | static_cast<uint32_t>(bgr[1]) << 8 | static_cast<uint32_t>(bgr[2]) << 16;
}

// The raster's colours in order of appearance, or nothing beyond 256 of them.
std::optional<std::vector<uint32_t>> Palette(const TRaster &r)
{
    std::vector<uint32_t> colours;
    uint32_t last = 0xffffffff;
    for (int y = 0; y < r.Height(); ++y) {
        const uint8_t *p = r.ScanLine(y);
        for (int x = 0; x < r.Width(); ++x, p += 3) {
            const uint32_t k = Key(p);
            if (k == last)
                continue;
            last = k;
            bool known = false;
            for (const uint32_t c : colours)
                known = known || c == k;
            if (!known) {
                if (colours.size() == 256)
                    return std::nullopt;
                colours.push_back(k);
            }
        }
    }
    return colours;
}

class TPngWriter {
public:
    TPngWriter(TOut &out) : FOut(out) {}

    bool Write(const TRaster &r, const std::string &entries)
    {
        const int W = r.Width();
        const auto palette = Palette(r);
        const int depth = !palette ? 8 : palette->size() <= 2 ? 1 : palette->size() <= 4 ? 2 : palette->size() <= 16 ? 4 : 8;
        static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        FOut.Put(kSignature, 8);
        uint8_t header[13];
        StoreBE32(header, static_cast<uint32_t>(W));
        StoreBE32(header + 4, static_cast<uint32_t>(r.Height()));
        header[8] = static_cast<uint8_t>(depth);
        header[9] = palette ? 3 : 2; // indexed colour, or RGB
        header[10] = header[11] = header[12] = 0; // deflate, filter set 0, no interlace
        Chunk("IHDR", header, sizeof header);
        if (palette) {
            std::vector<uint8_t> plte;
            for (const uint32_t c : *palette)
                plte.insert(plte.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
            Chunk("PLTE", plte.data(), plte.size());
        }
        if (!entries.empty())
            Put(PngEntriesChunk(entries));

        // Each row: filter byte 0 ("none"), then the pixels.
        const std::size_t rowBytes = palette ? (static_cast<std::size_t>(W) * depth + 7) / 8 : 3 * static_cast<std::size_t>(W);
        std::vector<uint8_t> row(1 + rowBytes);
        if (deflateInit(&FStream, kPngLevel) != Z_OK)
            return false;
        bool deflated = true;
        for (int y = 0; y < r.Height() && deflated; ++y) {
            if (palette)
                PackRow(r.ScanLine(y), W, *palette, depth, row.data() + 1);
            else
                RowToRgb(r.ScanLine(y), W, row.data() + 1);
            deflated = Deflate(row.data(), row.size(), Z_NO_FLUSH);
        }
        deflated = deflated && Deflate(nullptr, 0, Z_FINISH);
        deflateEnd(&FStream);
        if (!deflated)
            return false;
        FlushIdat();
        Chunk("IEND", nullptr, 0);
        return FOut.Ok();
    }

private:
    static void PackRow(const uint8_t *bgr, int W, const std::vector<uint32_t> &palette, int depth, uint8_t *out)
    {
        uint32_t lastKey = Key(bgr);
        unsigned lastIndex = 0;
        while (palette[lastIndex] != lastKey)
            ++lastIndex;
        unsigned acc = 0;
        int bits = 0;
        for (int x = 0; x < W; ++x, bgr += 3) {
            const uint32_t k = Key(bgr);
            if (k != lastKey) {
                lastKey = k;
                lastIndex = 0;
                while (palette[lastIndex] != k)
                    ++lastIndex;
            }
            acc = acc << depth | lastIndex;
            bits += depth;
            if (bits == 8) {
                *out++ = static_cast<uint8_t>(acc);
                acc = 0;
                bits = 0;
            }
        }
        if (bits)
            *out = static_cast<uint8_t>(acc << (8 - bits));
    }

    // False where zlib fails (a broken stream, or no progress with room to
    // write), which makes the whole file fail rather than come out cut short.
    bool Deflate(const uint8_t *data, std::size_t size, int flush)
    {
        FStream.next_in = const_cast<Bytef *>(data);
        FStream.avail_in = static_cast<uInt>(size);
        int result = Z_OK;
        do {
            FStream.next_out = FBuffer.data() + FUsed;
            FStream.avail_out = static_cast<uInt>(FBuffer.size() - FUsed);
            result = deflate(&FStream, flush);
            const bool moved = FStream.avail_out < FBuffer.size() - FUsed;
            if (result == Z_STREAM_ERROR || (result == Z_BUF_ERROR && !moved))
                return false;
            FUsed = FBuffer.size() - FStream.avail_out;
            if (FUsed == FBuffer.size())
                FlushIdat();
        } while (FStream.avail_in > 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        return true;
    }

    void FlushIdat()
    {
        if (FUsed)
            Chunk("IDAT", FBuffer.data(), FUsed);
        FUsed = 0;
    }

    void Chunk(const char type[4], const uint8_t *data, std::size_t size)
    {
        Put(PngChunk(std::string_view(type, 4), std::string_view(reinterpret_cast<const char *>(data), size)));
    }
    void Put(const std::string &bytes) { FOut.Put(bytes.data(), bytes.size()); }

    TOut &FOut;
    z_stream FStream{};
    std::array<uint8_t, 1 << 16> FBuffer{};
    std::size_t FUsed = 0;
};
#endif

void WritePpm(TOut &out, const TRaster &r, const std::string &entries)
{
    std::string header = "P6\n" + PpmEntriesComments(entries);
    header += std::to_string(r.Width()) + " " + std::to_string(r.Height()) + "\n255\n";
    out.Put(header.data(), header.size());
    std::vector<uint8_t> row(3 * static_cast<std::size_t>(r.Width()));
    for (int y = 0; y < r.Height(); ++y) {
        RowToRgb(r.ScanLine(y), r.Width(), row.data());
        out.Put(row.data(), row.size());
    }
}

// A 24-bit bottom-up BMP: its rows are the raster's rows, blue-green-red
// already, padded to 4 bytes.
void WriteBmp(TOut &out, const TRaster &r)
{
    const uint32_t pixelBytes = static_cast<uint32_t>(r.Width()) * 3;
    const uint32_t rowBytes = (pixelBytes + 3) / 4 * 4;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(r.Height());
    out.Put("BM", 2);
    for (const auto &[value, bytes] : std::initializer_list<std::pair<uint32_t, int>>{
             {54 + imageBytes, 4}, {0, 4}, {54, 4}, {40, 4}, {static_cast<uint32_t>(r.Width()), 4},
             {static_cast<uint32_t>(r.Height()), 4}, {1, 2}, {24, 2}, {0, 4}, {imageBytes, 4},
             {3780, 4}, {3780, 4}, {0, 4}, {0, 4}}) // 3780 pixels per metre: 96 per inch
        out.PutLE(value, bytes);
    static const uint8_t kPad[3] = {0, 0, 0};
    for (int y = r.Height() - 1; y >= 0; --y) {
        out.Put(r.ScanLine(y), pixelBytes);
        out.Put(kPad, rowBytes - pixelBytes);
    }
}

} // namespace

std::string LowerAscii(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::optional<std::string> FileExtension(const std::string &path)
{
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    return path.substr(dot + 1);
}

std::optional<TImageFormat> ImageFormatFor(const std::string &path)
{
    const auto extension = FileExtension(path);
    return extension ? ImageFormatNamed(*extension) : std::nullopt;
}

std::optional<TImageFormat> ImageFormatNamed(const std::string &name)
{
    const std::string n = LowerAscii(name);
    if (n == "png")
        return TImageFormat::Png;
    if (n == "ppm")
        return TImageFormat::Ppm;
    if (n == "bmp")
        return TImageFormat::Bmp;
    if (n == "svg")
        return TImageFormat::Svg;
    return std::nullopt;
}

void WriteSvgTo(std::ostream &out, int width, int height, const std::vector<TDrawnSegment> &segments,
                const std::string &entries)
{
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << width << "\" height=\""
        << height << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n";
    if (!entries.empty())
        out << SvgEntriesElement(entries);
    out
        << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"#ffffff\"/>\n"
        << "<g fill=\"none\" stroke-width=\"1\" stroke-linecap=\"square\" stroke-linejoin=\"round\">\n";
    std::size_t i = 0;
    while (i < segments.size()) {
        const TDrawnSegment &first = segments[i];
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", first.R, first.G, first.B);
        out << "<path stroke=\"" << colour << "\" d=\"";
        const TDrawnSegment *previous = nullptr;
        for (; i < segments.size() && segments[i].R == first.R && segments[i].G == first.G &&
               segments[i].B == first.B;
             ++i) {
            const TDrawnSegment &s = segments[i];
            // A segment that starts where the last one ended continues its line.
            if (!previous || s.P1 != previous->P2)
                out << 'M' << s.P1.x << ".5 " << s.P1.y << ".5";
            out << 'L' << s.P2.x << ".5 " << s.P2.y << ".5";
            previous = &s;
        }
        out << "\"/>\n";
    }
    out << "</g>\n</svg>\n";
}

bool WriteImageTo(std::ostream &stream, const TPicture &picture, TImageFormat format)
{
    const TRaster &raster = picture.Raster;
    if (format == TImageFormat::Svg) {
        static const std::vector<TDrawnSegment> kNone;
        WriteSvgTo(stream, raster.Width(), raster.Height(), picture.Segments ? *picture.Segments : kNone,
                   picture.Entries);
        return static_cast<bool>(stream.flush());
    }
    TOut out(stream);
    if (format == TImageFormat::Png) {
#if GRAPH3D_PNG
        const auto png = std::make_unique<TPngWriter>(out);
        if (!png->Write(raster, picture.Entries))
            return false;
#else
        return false;
#endif
    } else if (format == TImageFormat::Ppm) {
        WritePpm(out, raster, picture.Entries);
    } else {
        WriteBmp(out, raster);
    }
    return out.Ok() && stream.flush();
}

namespace {

std::string Reason(const std::string &path, int error)
{
    return "cannot write " + path + (error ? std::string(": ") + std::strerror(error) : std::string());
}

// Writes straight into path: for what cannot be replaced, a device or a pipe,
// and for a file in a folder where no new file can be made.
bool WriteDirectly(const std::string &path, const std::function<bool(std::ostream &)> &write, std::string &error)
{
    errno = 0;
    std::ofstream file(path, std::ios::binary);
    if (!file || !write(file) || (file.close(), file.fail())) {
        error = Reason(path, errno);
        return false;
    }
    return true;
}

// A stream's bytes into a file descriptor through a buffer of its own; the
// first failing write's errno is kept.
class TDescriptorBuffer : public std::streambuf {
public:
    explicit TDescriptorBuffer(int fd) : FFd(fd) { setp(FBuffer.data(), FBuffer.data() + FBuffer.size()); }
    int Error() const { return FError; }

protected:
    int_type overflow(int_type c) override
    {
        if (!Drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    bool Drain()
    {
        const char *p = pbase();
        while (FError == 0 && p < pptr()) {
            const ssize_t n = ::write(FFd, p, static_cast<std::size_t>(pptr() - p));
            if (n > 0)
                p += n;
            else if (n < 0 && errno != EINTR)
                FError = errno;
            else if (n == 0)
                FError = EIO;
        }
        setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
        return FError == 0;
    }

    int FFd;
    int FError = 0;
    std::array<char, 1 << 16> FBuffer{};
};

// A new file beside target, named .NAME.XXXXXX with XXXXXX chosen at random,
// made with mode 0666 less the process's umask (the kernel applies it, so the
// umask is neither read nor changed). -1 with errno set where none can be made.
int NewTemporary(const std::string &target, std::string &temporary)
{
    const auto slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder;
        temporary += '.';
        temporary += name;
        temporary += '.';
        for (int k = 0; k < 6; ++k)
            temporary += kLetters[device() % (sizeof kLetters - 1)];
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

bool WriteFileWhole(const std::string &path, const std::function<bool(std::ostream &)> &write, std::string &error)
{
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return WriteDirectly(path, write, error);
    // Through a link, the file it names is the one replaced.
    std::string target = path;
    if (exists) {
        if (char *resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    std::string temporary;
    const int fd = NewTemporary(target, temporary);
    if (fd < 0) {
        const int why = errno;
        // A folder where no file can be made, but the file itself may be
        // written: written in place, as editors do (its old content is then
        // lost if the writing fails half-way).
        if (exists && (why == EACCES || why == EPERM || why == EROFS) && ::access(path.c_str(), W_OK) == 0)
            return WriteDirectly(path, write, error);
        error = Reason(path, why);
        return false;
    }
    // The new file gets the old one's permissions. A file system without Unix
    // permissions refuses to change them: the file is still written.
    if (exists)
        (void)::fchmod(fd, existing.st_mode & 07777);
    // One descriptor from creation to rename. The rename makes the file appear
    // whole or not at all to every reader. Replacing a file, the new one's
    // bytes are also on the disk before the rename, so that a power cut leaves
    // the old file or the new one, never an empty or partial file in place of
    // what the user had. A new file is not synced: a power cut can lose it
    // (nothing the user had is lost), and syncing was most of a render's time.
    TDescriptorBuffer buffer(fd);
    std::ostream file(&buffer);
    errno = 0;
    const bool written = write(file) && file.flush();
    int failure = written ? 0 : (buffer.Error() ? buffer.Error() : errno ? errno : EIO);
    if (!failure && exists && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (!failure && ::rename(temporary.c_str(), target.c_str()) != 0)
        failure = errno;
    if (failure) {
        ::unlink(temporary.c_str());
        error = Reason(path, failure);
        return false;
    }
    return true;
}

bool WriteImage(const TPicture &picture, const std::string &path, TImageFormat format, std::string &error)
{
    return WriteFileWhole(path, [&](std::ostream &out) { return WriteImageTo(out, picture, format); }, error);
}
