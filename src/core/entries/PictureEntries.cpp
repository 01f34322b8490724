#include "PictureEntries.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint32_t Crc32(std::string_view bytes)
{
    static const auto kTable = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return table;
    }();
    uint32_t c = 0xffffffffu;
    for (const char b : bytes)
        c = kTable[(c ^ static_cast<unsigned char>(b)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

uint32_t LoadBE32(std::string_view bytes, std::size_t at)
{
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    return v;
}

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view kKeyword("graph3d\0", 8);
constexpr std::string_view kSvgOpen = "<metadata id=\"graph3d-entries\">";
constexpr std::string_view kSvgClose = "</metadata>";
constexpr std::string_view kPpmFirst = "# graph3d-entries ";
constexpr std::string_view kBlockFirst = "graph3d-entries ";

// The text of the first iTXt chunk with the keyword graph3d. Every chunk up to
// IEND is checked: a file cut short or changed anywhere is damaged.
std::optional<std::string> PngBlock(std::string_view png, std::string &error)
{
    std::size_t at = kPngSignature.size();
    std::optional<std::string> block;
    while (true) {
        if (png.size() - at < 12) {
            error = "its PNG chunks are damaged";
            return std::nullopt;
        }
        const uint32_t length = LoadBE32(png, at);
        const std::string_view type = png.substr(at + 4, 4);
        if (length > png.size() - at - 12) {
            error = "its PNG chunks are damaged";
            return std::nullopt;
        }
        const std::string_view data = png.substr(at + 8, length);
        if (Crc32(png.substr(at + 4, 4 + std::size_t{length})) != LoadBE32(png, at + 8 + length)) {
            error = "its PNG chunks are damaged";
            return std::nullopt;
        }
        if (type == "iTXt" && data.substr(0, kKeyword.size()) == kKeyword && !block) {
            // Not compressed, then a language tag and a translated keyword, each
            // ending in a zero byte.
            std::string_view rest = data.substr(kKeyword.size());
            if (rest.size() < 2 || rest[0] != 0) {
                error = "its graph3d entries are damaged: they are compressed";
                return std::nullopt;
            }
            rest.remove_prefix(2);
            for (int field = 0; field < 2; ++field) {
                const std::size_t zero = rest.find('\0');
                if (zero == std::string_view::npos) {
                    error = "its graph3d entries are damaged: their chunk is cut short";
                    return std::nullopt;
                }
                rest.remove_prefix(zero + 1);
            }
            block = std::string(rest);
        }
        if (type == "IEND") {
            if (!block)
                error = "it holds no graph3d entries";
            return block;
        }
        at += 12 + std::size_t{length};
    }
}

// The first comment extension that holds an entry block. Every block up to
// the trailer is walked: a file cut short is damaged.
std::optional<std::string> GifBlock(std::string_view gif, std::string &error)
{
    const auto damaged = [&] {
        error = "its GIF blocks are damaged";
        return std::nullopt;
    };
    // The header, the screen's size, flags, background and aspect, then the
    // global colour table if the flags say there is one.
    if (gif.size() < 13)
        return damaged();
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(gif[at]); };
    std::size_t at = 13;
    if (byte(10) & 0x80)
        at += 3u << ((byte(10) & 7) + 1);
    // The data sub-blocks from at, each a length and that many bytes, up to
    // one of length 0; their bytes are joined into text when it is given.
    const auto subBlocks = [&](std::string *text) {
        while (at < gif.size()) {
            const std::size_t length = byte(at++);
            if (length == 0)
                return true;
            if (gif.size() - at < length)
                return false;
            if (text)
                text->append(gif.substr(at, length));
            at += length;
        }
        return false;
    };
    std::optional<std::string> block;
    while (at < gif.size()) {
        const unsigned char kind = byte(at++);
        if (kind == 0x3b) { // the trailer
            if (!block)
                error = "it holds no graph3d entries";
            return block;
        }
        if (kind == 0x21 && at < gif.size()) { // an extension: its label, then its sub-blocks
            const bool comment = byte(at++) == 0xfe;
            std::string text;
            if (!subBlocks(comment ? &text : nullptr))
                return damaged();
            if (comment && !block && text.rfind(kBlockFirst, 0) == 0)
                block = std::move(text);
        } else if (kind == 0x2c && gif.size() - at >= 10) { // an image: its place and size, flags
            const unsigned char flags = byte(at + 8);
            at += 9;
            if (flags & 0x80)
                at += 3u << ((flags & 7) + 1);
            ++at; // the LZW code size
            if (at > gif.size() || !subBlocks(nullptr))
                return damaged();
        } else {
            return damaged();
        }
    }
    return damaged();
}

// The metadata element's text, its XML references resolved.
std::optional<std::string> SvgBlock(std::string_view svg, std::string &error)
{
    const std::size_t open = svg.find(kSvgOpen);
    const std::size_t close = open == std::string_view::npos ? open : svg.find(kSvgClose, open);
    if (open == std::string_view::npos || close == std::string_view::npos) {
        error = "it holds no graph3d entries";
        return std::nullopt;
    }
    const std::string_view text = svg.substr(open + kSvgOpen.size(), close - open - kSvgOpen.size());
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '&') {
            out += text[at];
            continue;
        }
        const std::size_t end = text.find(';', at);
        const std::string_view name = end == std::string_view::npos ? "" : text.substr(at + 1, end - at - 1);
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        bool known = false;
        for (const auto &[entity, c] : kNamed)
            if (name == entity) {
                out += c;
                known = true;
            }
        if (!known) {
            error = "its graph3d entries are damaged: an XML reference it cannot read";
            return std::nullopt;
        }
        at = end;
    }
    return out;
}

// The "# " comment lines from "# graph3d-entries" on, in the PPM's header.
std::optional<std::string> PpmBlock(std::string_view ppm, std::string &error)
{
    std::string block;
    bool inBlock = false;
    int numbers = 0;
    std::size_t at = 2;
    while (at < ppm.size() && numbers < 3) {
        const char c = ppm[at];
        if (c == '#') {
            const std::size_t end = ppm.find('\n', at);
            if (end == std::string_view::npos)
                break;
            const std::string_view line = ppm.substr(at, end - at);
            if (line.substr(0, kPpmFirst.size()) == kPpmFirst)
                inBlock = block.empty();
            if (inBlock && line.substr(0, 2) == "# ")
                block.append(line.substr(2)).append("\n");
            else
                inBlock = false;
            at = end + 1;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++at;
        } else if (c >= '0' && c <= '9') {
            while (at < ppm.size() && ppm[at] >= '0' && ppm[at] <= '9')
                ++at;
            ++numbers;
            inBlock = false;
        } else {
            break;
        }
    }
    if (block.empty()) {
        error = "it holds no graph3d entries";
        return std::nullopt;
    }
    return block;
}

} // namespace

std::optional<TEntryTexts> EntriesOfPicture(std::string_view bytes, std::string &error)
{
    std::optional<std::string> block;
    if (bytes.substr(0, kPngSignature.size()) == kPngSignature)
        block = PngBlock(bytes, error);
    else if (bytes.substr(0, 6) == "GIF89a" || bytes.substr(0, 6) == "GIF87a")
        block = GifBlock(bytes, error);
    else if (bytes.substr(0, 2) == "P6")
        block = PpmBlock(bytes, error);
    else if (bytes.substr(0, 5) == "<?xml" || bytes.substr(0, 4) == "<svg")
        block = SvgBlock(bytes, error);
    else
        error = "it is not a PNG, GIF, SVG or PPM picture";
    if (!block)
        return std::nullopt;
    return ParseEntryBlock(*block, error);
}

std::optional<TEntryTexts> EntriesOfPictureFile(const std::string &path, std::string &error)
{
    // Opened without waiting: a named pipe with no writer would otherwise hold
    // the open (and the window) forever; then only a regular file is read, as
    // a pipe, a device or a folder has no end to wait for, or no bytes at all.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct TClose {
        int Fd;
        ~TClose() { ::close(Fd); }
    } closing{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = path + ": it is not a regular file";
        return std::nullopt;
    }
    std::string bytes;
    std::array<char, 1 << 16> chunk{};
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = path + ": cannot be read: " + std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(chunk.data(), static_cast<std::size_t>(n));
        // Also a file that grows while it is read ends here.
        if (bytes.size() > kPictureFileLimit) {
            error = path + ": " + kPictureTooLarge;
            return std::nullopt;
        }
    }
    auto texts = EntriesOfPicture(bytes, error);
    if (!texts)
        error = path + ": " + error;
    return texts;
}

std::string EntriesProblemText(std::string_view problem)
{
    return "Cannot take the entries from " + std::string(problem);
}

std::string PngChunk(std::string_view type, std::string_view data)
{
    std::string chunk;
    chunk.reserve(12 + data.size());
    const auto put32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            chunk += static_cast<char>(v >> (24 - 8 * k));
    };
    put32(static_cast<uint32_t>(data.size()));
    chunk.append(type).append(data);
    put32(Crc32(std::string_view(chunk).substr(4)));
    return chunk;
}

std::string PngEntriesChunk(std::string_view block)
{
    std::string data(kKeyword);
    data.append(4, '\0'); // not compressed, method 0, no language, no translated keyword
    data.append(block);
    return PngChunk("iTXt", data);
}

std::string SvgEntriesElement(std::string_view block)
{
    std::string out(kSvgOpen);
    for (const char c : block) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    out.append(kSvgClose).append("\n");
    return out;
}

std::string PpmEntriesComments(std::string_view block)
{
    std::string out;
    for (std::size_t at = 0; at < block.size();) {
        const std::size_t end = block.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? block.size() : end + 1;
        out.append("# ").append(block.substr(at, next - at));
        if (end == std::string_view::npos)
            out += '\n';
        at = next;
    }
    return out;
}

std::optional<std::string> PngWithEntries(std::string_view png, std::string_view block)
{
    // Signature, then IHDR: 13 bytes of data between its length, type and CRC.
    constexpr std::size_t kHeaderEnd = 8 + 12 + 13;
    if (png.size() < kHeaderEnd || png.substr(0, kPngSignature.size()) != kPngSignature ||
        png.substr(12, 4) != "IHDR" || LoadBE32(png, 8) != 13)
        return std::nullopt;
    std::string out(png.substr(0, kHeaderEnd));
    out += PngEntriesChunk(block);
    out.append(png.substr(kHeaderEnd));
    return out;
}
