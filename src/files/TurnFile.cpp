#include "TurnFile.h"

#include "EntryBlock.h"
#include "ImageFile.h"
#include "PictureEntries.h"
#include "Portable.h"

#include <gif_lib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// The palette: the view's white and the mesh's red and green, then the
// transparent entry of the pixels a frame leaves as they were.
constexpr uint8_t kTransparent = 3;
constexpr uint8_t kPaletteRgb[4][3] = {{255, 255, 255}, {200, 0, 0}, {0, 180, 0}, {0, 0, 0}};

std::string BE32(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string BE16(uint32_t v)
{
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}

struct TRect {
    int X = 0, Y = 0, W = 0, H = 0;
};

} // namespace

std::optional<TTurnFormat> TurnFormatNamed(const std::string &name)
{
    const std::string n = LowerAscii(name);
    if (n == "apng" || n == "png")
        return TTurnFormat::Apng;
    if (n == "gif")
        return TTurnFormat::Gif;
    return std::nullopt;
}

std::optional<TTurnFormat> TurnFormatFor(const std::string &path)
{
    const auto extension = FileExtension(path);
    return extension ? TurnFormatNamed(*extension) : std::nullopt;
}

struct TTurnEncoder::TState {
    TTurnFormat Format;
    int W, H;
    TTurnSettings Settings;
    std::string Entries;
    std::vector<uint8_t> Previous, Current; // palette indices, row by row
    int Added = 0;
    bool Failed = false;
    // APNG: the chunks of the frames, and the sequence number of the next.
    std::string Frames;
    uint32_t Sequence = 0;
    // GIF: giflib writes into Out.
    std::string Out;
    GifFileType *Gif = nullptr;
    ColorMapObject *Map = nullptr;

    bool Indices(const TRaster &raster)
    {
        // The green byte tells the three apart (255, 0, 180): a table of it
        // gives the index and the blue and red bytes that must go with it,
        // or a mark for a green no colour has. No branch in the loop: a
        // colour of its own is found once, at the end.
        static const std::array<uint32_t, 256> kByGreen = [] {
            std::array<uint32_t, 256> t;
            t.fill(0xff000000u);
            for (uint32_t i = 0; i < 3; ++i)
                t[kPaletteRgb[i][1]] = i | uint32_t{kPaletteRgb[i][2]} << 8 | uint32_t{kPaletteRgb[i][0]} << 16;
            return t;
        }();
        uint32_t wrong = 0;
        for (int y = 0; y < H; ++y) {
            const uint8_t *p = raster.ScanLine(y); // blue, green, red
            uint8_t *q = Current.data() + static_cast<std::size_t>(y) * W;
            const auto pixels = [&](int from, int to) {
                for (int x = from; x < to; ++x) {
                    const uint8_t *c = p + 3 * static_cast<std::ptrdiff_t>(x);
                    const uint32_t e = kByGreen[c[1]];
                    wrong |= (e >> 24) | (c[0] ^ ((e >> 8) & 0xff)) | (c[2] ^ ((e >> 16) & 0xff));
                    q[x] = static_cast<uint8_t>(e & 3);
                }
            };
            // Most of a mesh's picture is white: eight white pixels, 24 bytes
            // of 255, are told by three words.
            int x = 0;
            for (; x + 8 <= W; x += 8) {
                uint64_t words[3];
                std::memcpy(words, p + 3 * static_cast<std::ptrdiff_t>(x), sizeof words);
                if ((words[0] & words[1] & words[2]) == ~uint64_t{0})
                    std::memset(q + x, 0, 8);
                else
                    pixels(x, x + 8);
            }
            pixels(x, W);
        }
        return wrong == 0;
    }

    // What changed since the frame before: the whole raster for the first
    // frame, the first pixel for a frame that changed nothing.
    TRect Changed() const
    {
        if (Added == 0)
            return {0, 0, W, H};
        int top = H, bottom = -1, left = W, right = -1;
        for (int y = 0; y < H; ++y) {
            const uint8_t *a = Previous.data() + static_cast<std::size_t>(y) * W;
            const uint8_t *b = Current.data() + static_cast<std::size_t>(y) * W;
            if (std::memcmp(a, b, static_cast<std::size_t>(W)) == 0)
                continue;
            top = std::min(top, y);
            bottom = y;
            int x0 = 0, x1 = W - 1;
            while (a[x0] == b[x0])
                ++x0;
            while (a[x1] == b[x1])
                --x1;
            left = std::min(left, x0);
            right = std::max(right, x1);
        }
        if (bottom < 0)
            return {0, 0, 1, 1};
        return {left, top, right - left + 1, bottom - top + 1};
    }

    // Whether the frame is laid over the one before with the pixels that did
    // not change transparent, or replaces the rectangle whole: whichever has
    // fewer changes of index along its rows, which deflate and LZW both store
    // the more cheaply. A turn's frames move most lit pixels, so they are
    // mostly whole; a slow turn leaves most where they were.
    bool OverPrevious(const TRect &r) const
    {
        if (Added == 0)
            return false;
        // Every fourth row tells well enough, for a quarter of the work.
        long whole = 0, over = 0;
        for (int y = r.Y; y < r.Y + r.H; y += 4) {
            const uint8_t *a = Previous.data() + static_cast<std::size_t>(y) * W + r.X;
            const uint8_t *b = Current.data() + static_cast<std::size_t>(y) * W + r.X;
            int wholeRow = 0, overRow = 0;
            for (int x = 1; x < r.W; ++x) {
                const uint8_t o0 = a[x - 1] == b[x - 1] ? kTransparent : b[x - 1];
                const uint8_t o1 = a[x] == b[x] ? kTransparent : b[x];
                wholeRow += b[x] != b[x - 1];
                overRow += o1 != o0;
            }
            whole += wholeRow;
            over += overRow;
        }
        return over < whole;
    }

    // The rows of indices a frame stores over r: the current ones as they
    // are, or, laid over the frame before, with those that did not change
    // transparent (made into laid).
    struct TRows {
        uint8_t *First;
        std::size_t Stride;
        uint8_t *Row(int y) const { return First + Stride * static_cast<std::size_t>(y); }
    };
    TRows Rows(const TRect &r, bool over, std::vector<uint8_t> &laid)
    {
        if (!over)
            return {Current.data() + static_cast<std::size_t>(r.Y) * W + r.X, static_cast<std::size_t>(W)};
        laid.resize(static_cast<std::size_t>(r.W) * r.H);
        uint8_t *q = laid.data();
        for (int y = r.Y; y < r.Y + r.H; ++y) {
            const uint8_t *a = Previous.data() + static_cast<std::size_t>(y) * W + r.X;
            const uint8_t *b = Current.data() + static_cast<std::size_t>(y) * W + r.X;
            for (int x = 0; x < r.W; ++x)
                *q++ = a[x] == b[x] ? kTransparent : b[x];
        }
        return {laid.data(), static_cast<std::size_t>(r.W)};
    }

    bool AddApng(const TRect &r, bool over)
    {
        // Two bits a pixel, each row after its filter byte 0 ("none"): of the
        // depths and filters, the smallest for a mesh (docs/speed.md).
        std::vector<uint8_t> laid;
        const TRows rows = Rows(r, over, laid);
        const std::size_t rowBytes = (static_cast<std::size_t>(r.W) * 2 + 7) / 8;
        std::vector<uint8_t> raw((1 + rowBytes) * r.H, 0);
        for (int y = 0; y < r.H; ++y) {
            uint8_t *row = raw.data() + (1 + rowBytes) * y + 1;
            const uint8_t *in = rows.Row(y);
            int x = 0;
            for (; x + 4 <= r.W; x += 4)
                row[x >> 2] = static_cast<uint8_t>(in[x] << 6 | in[x + 1] << 4 | in[x + 2] << 2 | in[x + 3]);
            for (; x < r.W; ++x)
                row[x >> 2] |= static_cast<uint8_t>(in[x] << (6 - 2 * (x & 3)));
        }
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        std::string deflated(size, '\0');
        if (compress2(reinterpret_cast<Bytef *>(deflated.data()), &size, raw.data(), static_cast<uLong>(raw.size()),
                      kTurnPngLevel) != Z_OK)
            return false;
        deflated.resize(size);
        std::string control = BE32(Sequence++) + BE32(static_cast<uint32_t>(r.W)) + BE32(static_cast<uint32_t>(r.H)) +
                              BE32(static_cast<uint32_t>(r.X)) + BE32(static_cast<uint32_t>(r.Y)) + BE16(1) +
                              BE16(static_cast<uint32_t>(Settings.FramesPerSecond));
        control += '\0';                        // dispose: none, the frame stays
        control += over ? '\1' : '\0'; // blend: over the frame before, or replacing the rectangle
        Frames += PngChunk("fcTL", control);
        if (Added == 0)
            Frames += PngChunk("IDAT", deflated);
        else
            Frames += PngChunk("fdAT", BE32(Sequence++) + deflated);
        return true;
    }

    bool OpenGif()
    {
        int error = 0;
        Gif = EGifOpen(this, [](GifFileType *gif, const GifByteType *bytes, int n) {
            static_cast<TState *>(gif->UserData)->Out.append(reinterpret_cast<const char *>(bytes), static_cast<std::size_t>(n));
            return n;
        }, &error);
        if (!Gif)
            return false;
        GifColorType colours[4];
        for (int i = 0; i < 4; ++i)
            colours[i] = {kPaletteRgb[i][0], kPaletteRgb[i][1], kPaletteRgb[i][2]};
        Map = GifMakeMapObject(4, colours);
        EGifSetGifVersion(Gif, true);
        if (!Map || EGifPutScreenDesc(Gif, W, H, 8, 0, Map) == GIF_ERROR)
            return false;
        // Loop forever (the Netscape application extension, count 0).
        static const uint8_t kLoop[3] = {1, 0, 0};
        if (EGifPutExtensionLeader(Gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(Gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
            EGifPutExtensionBlock(Gif, 3, kLoop) == GIF_ERROR || EGifPutExtensionTrailer(Gif) == GIF_ERROR)
            return false;
        return (Entries.empty() || Comment(Entries)) && Comment(TurnParametersText(Settings));
    }

    bool Comment(const std::string &text)
    {
        if (EGifPutExtensionLeader(Gif, COMMENT_EXT_FUNC_CODE) == GIF_ERROR)
            return false;
        for (std::size_t at = 0; at < text.size(); at += 255)
            if (EGifPutExtensionBlock(Gif, static_cast<int>(std::min<std::size_t>(255, text.size() - at)),
                                      text.data() + at) == GIF_ERROR)
                return false;
        return EGifPutExtensionTrailer(Gif) != GIF_ERROR;
    }

    bool AddGif(const TRect &r, bool over)
    {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = GifDelayHundredths(Settings.FramesPerSecond);
        control.TransparentColor = over ? kTransparent : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR ||
            EGifPutImageDesc(Gif, r.X, r.Y, r.W, r.H, false, nullptr) == GIF_ERROR)
            return false;
        // giflib masks each index to the palette's bits in place, which
        // leaves every index here as it is.
        std::vector<uint8_t> laid;
        const TRows rows = Rows(r, over, laid);
        for (int y = 0; y < r.H; ++y)
            if (EGifPutLine(Gif, rows.Row(y), r.W) == GIF_ERROR)
                return false;
        return true;
    }

    void CloseGif()
    {
        if (Gif) {
            int error = 0;
            if (EGifCloseFile(Gif, &error) == GIF_ERROR)
                Failed = true;
            Gif = nullptr;
        }
        if (Map) {
            GifFreeMapObject(Map);
            Map = nullptr;
        }
    }
};

TTurnEncoder::TTurnEncoder(TTurnFormat format, int width, int height, const TTurnSettings &settings,
                           std::string entries)
    : F(new TState{format, width, height, settings, std::move(entries), {}, {}, 0, false, {}, 0, {}, nullptr, nullptr})
{
    F->Previous.resize(static_cast<std::size_t>(width) * height);
    F->Current.resize(F->Previous.size());
    if (format == TTurnFormat::Gif && !F->OpenGif())
        F->Failed = true;
}

TTurnEncoder::~TTurnEncoder()
{
    F->CloseGif();
    delete F;
}

bool TTurnEncoder::Add(const TRaster &raster)
{
    if (F->Failed || raster.Width() != F->W || raster.Height() != F->H || F->Added == F->Settings.Frames ||
        !F->Indices(raster)) {
        F->Failed = true;
        return false;
    }
    const TRect changed = F->Changed();
    const bool over = F->OverPrevious(changed);
    if (!(F->Format == TTurnFormat::Apng ? F->AddApng(changed, over) : F->AddGif(changed, over))) {
        F->Failed = true;
        return false;
    }
    ++F->Added;
    std::swap(F->Previous, F->Current);
    return true;
}

std::optional<std::string> TTurnEncoder::Finish()
{
    if (F->Failed || F->Added != F->Settings.Frames)
        return std::nullopt;
    if (F->Format == TTurnFormat::Gif) {
        F->CloseGif();
        if (F->Failed)
            return std::nullopt;
        return std::move(F->Out);
    }
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // Two bits a pixel, indexed colour, deflate, filter set 0, no interlace.
    png += PngChunk("IHDR", BE32(static_cast<uint32_t>(F->W)) + BE32(static_cast<uint32_t>(F->H)) +
                                std::string{2, 3, 0, 0, 0});
    std::string palette;
    for (const auto &c : kPaletteRgb)
        palette.append({static_cast<char>(c[0]), static_cast<char>(c[1]), static_cast<char>(c[2])});
    png += PngChunk("PLTE", palette);
    png += PngChunk("tRNS", std::string("\xff\xff\xff\x00", 4));
    if (!F->Entries.empty())
        png += PngEntriesChunk(F->Entries);
    png += PngChunk("tEXt", std::string("graph3d-turn\0", 13) + TurnParametersText(F->Settings));
    png += PngChunk("acTL", BE32(static_cast<uint32_t>(F->Settings.Frames)) + BE32(0));
    png += F->Frames;
    png += PngChunk("IEND", "");
    return png;
}

bool MakeTurn(const TEntryTexts &texts, const TTurnSettings &settings, TTurnFormat format, TTurnMade &made,
              const std::function<bool(int done)> &progress)
{
    made = {};
    // Only what the state declares is set; the run's workspace is written before it is read.
    const auto fresh = MakeUniqueForOverwrite<TDrawing3D>();
    TDrawing3D &drawing = *fresh;
    PrepareFreshView(drawing);
    TBounds bounds;
    TTurnEncoder encoder(format, drawing.Bitmap.Width(), drawing.Bitmap.Height(), settings, EntryBlock(texts));
    made.Frames.reserve(static_cast<std::size_t>(settings.Frames));
    for (int k = 0; k < settings.Frames; ++k) {
        TEntryTexts frame = TurnFrameTexts(texts, settings, k);
        const TStartOutcome outcome = PerformStart(frame, drawing, bounds);
        made.Frames.push_back({std::move(frame), outcome});
        if (!encoder.Add(drawing.Bitmap) || (progress && !progress(k + 1)))
            return false;
    }
    auto bytes = encoder.Finish();
    if (!bytes)
        return false;
    made.Bytes = std::move(*bytes);
    return true;
}

std::string TurnFailuresText(const TTurnMade &made)
{
    // Each message with its frames, in the order the messages first came.
    std::vector<std::pair<std::string, std::vector<int>>> groups;
    for (std::size_t k = 0; k < made.Frames.size(); ++k) {
        const auto &error = made.Frames[k].Outcome.Error;
        if (!error)
            continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == *error; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {*error, {}});
        group->second.push_back(static_cast<int>(k));
    }
    std::string text;
    for (const auto &[error, frames] : groups) {
        std::string list;
        for (std::size_t i = 0; i < frames.size();) {
            std::size_t j = i;
            while (j + 1 < frames.size() && frames[j + 1] == frames[j] + 1)
                ++j;
            // Three or more in a row as a range, fewer one by one.
            for (std::size_t n = i; n <= j; n = n < j && j - i < 2 ? n + 1 : j + 1) {
                if (!list.empty())
                    list += ", ";
                list += std::to_string(frames[n]);
                if (j - i >= 2) {
                    list += " to " + std::to_string(frames[j]);
                    break;
                }
            }
            i = j + 1;
        }
        if (!text.empty())
            text += '\n';
        text += frames.size() == 1 ? "Frame " : "Frames ";
        text += list;
        text += " could not be drawn whole: ";
        text += error;
    }
    return text;
}
