// A turn as an animation: every frame of the APNG and GIF files, composed by
// decoders written here from the formats' own rules, is the picture
// graph3d-render draws of that frame's texts; the texts are the projection
// turned as rotations worked here say; the files' timing, loop and carried
// texts; bad settings and failing writes.
#include "PictureEntries.h"
#include "RenderCommand.h"
#include "TurnAnimation.h"
#include "Turn.h"
#include "TurnFile.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A picture as its pixels' colours, 0xRRGGBB, row by row.
struct TPixels {
    int W = 0, H = 0;
    std::vector<uint32_t> Rgb;
    bool operator==(const TPixels &) const = default;
};

// What a test reads out of an animation file.
struct TAnimation {
    std::vector<TPixels> Frames;       // each composed as a viewer shows it
    std::vector<double> DelaySeconds;  // each frame's
    int Loops = -1;                    // 0: forever
    std::map<std::string, std::string> Texts; // APNG: tEXt/iTXt by keyword; GIF: comments by their first word
    std::string Problem;                // a broken rule, if any
};

uint32_t BE(const std::string &s, std::size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | static_cast<uint8_t>(s[at + i]);
    return v;
}

int Paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// APNG after the PNG and APNG rules: chunks with their CRCs, indexed colour of
// any depth, every filter type, each frame's region disposed of and blended
// as its fcTL says (the default image being the first frame here).
TAnimation DecodeApng(const std::string &file)
{
    TAnimation a;
    if (file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        a.Problem = "no PNG signature";
        return a;
    }
    int W = 0, H = 0, depth = 0;
    std::vector<uint32_t> palette;
    std::vector<int> alpha;
    TPixels canvas;
    struct TRegion {
        int W, H, X, Y, Dispose, Blend;
        double Delay;
    } region{};
    std::string data;
    bool haveRegion = false;
    int frameCount = -1;
    uint32_t expectedSequence = 0;
    const auto endFrame = [&]() {
        if (!haveRegion)
            return;
        std::vector<uint8_t> raw;
        const std::size_t rowBytes = (static_cast<std::size_t>(region.W) * depth + 7) / 8;
        raw.resize((rowBytes + 1) * region.H);
        uLongf size = static_cast<uLongf>(raw.size());
        if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef *>(data.data()), static_cast<uLong>(data.size())) !=
                Z_OK ||
            size != raw.size()) {
            a.Problem = "frame data does not inflate to its size";
            return;
        }
        std::vector<uint8_t> previous(rowBytes, 0);
        const TPixels before = canvas;
        for (int y = 0; y < region.H; ++y) {
            uint8_t *row = raw.data() + (rowBytes + 1) * y;
            const int filter = row[0];
            for (std::size_t i = 0; i < rowBytes; ++i) {
                const int left = i ? row[i] : 0; // one byte a pixel at most: bpp 1
                const int up = previous[i], upLeft = i ? previous[i - 1] : 0;
                const int p = filter == 0   ? 0
                              : filter == 1 ? left
                              : filter == 2 ? up
                              : filter == 3 ? (left + up) / 2
                                            : Paeth(left, up, upLeft);
                row[i + 1] = static_cast<uint8_t>(row[i + 1] + p);
            }
            for (std::size_t i = 0; i < rowBytes; ++i)
                previous[i] = row[i + 1];
            for (int x = 0; x < region.W; ++x) {
                const int bit = x * depth;
                const int index = (row[1 + bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
                uint32_t &pixel = canvas.Rgb[static_cast<std::size_t>(region.Y + y) * W + region.X + x];
                const bool clear = index < static_cast<int>(alpha.size()) && alpha[index] == 0;
                if (index >= static_cast<int>(palette.size()))
                    a.Problem = "index beyond the palette";
                else if (!(clear && region.Blend == 1))
                    pixel = clear ? 0xff000000u : palette[index];
            }
        }
        a.Frames.push_back(canvas);
        a.DelaySeconds.push_back(region.Delay);
        if (region.Dispose == 1 || region.Dispose == 2) { // to transparent black, or back to before
            for (int y = 0; y < region.H; ++y)
                for (int x = 0; x < region.W; ++x) {
                    const std::size_t at = static_cast<std::size_t>(region.Y + y) * W + region.X + x;
                    canvas.Rgb[at] = region.Dispose == 1 ? 0xff000000u : before.Rgb[at];
                }
        }
        haveRegion = false;
        data.clear();
    };
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = BE(file, at, 4);
        const std::string type = file.substr(at + 4, 4);
        if (length > file.size() - at - 12) {
            a.Problem = "a chunk runs past the end";
            return a;
        }
        const std::string body = file.substr(at + 8, length);
        if (crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(file.data() + at + 4), length + 4) !=
            BE(file, at + 8 + length, 4)) {
            a.Problem = "bad CRC in " + type;
            return a;
        }
        at += 12 + length;
        if (type == "IHDR") {
            W = static_cast<int>(BE(body, 0, 4));
            H = static_cast<int>(BE(body, 4, 4));
            depth = static_cast<uint8_t>(body[8]);
            if (body[9] != 3 || body[12] != 0)
                a.Problem = "not indexed, or interlaced";
            canvas = {W, H, std::vector<uint32_t>(static_cast<std::size_t>(W) * H, 0xff000000u)};
        } else if (type == "PLTE") {
            for (std::size_t i = 0; i + 2 < body.size(); i += 3)
                palette.push_back(BE(body, i, 3));
        } else if (type == "tRNS") {
            for (const char c : body)
                alpha.push_back(static_cast<uint8_t>(c));
        } else if (type == "acTL") {
            frameCount = static_cast<int>(BE(body, 0, 4));
            a.Loops = static_cast<int>(BE(body, 4, 4));
        } else if (type == "fcTL" || type == "fdAT") {
            if (BE(body, 0, 4) != expectedSequence++)
                a.Problem = "sequence numbers out of order";
            if (type == "fdAT") {
                data += body.substr(4);
                continue;
            }
            endFrame();
            region = {static_cast<int>(BE(body, 4, 4)), static_cast<int>(BE(body, 8, 4)), static_cast<int>(BE(body, 12, 4)),
                      static_cast<int>(BE(body, 16, 4)), static_cast<uint8_t>(body[24]), static_cast<uint8_t>(body[25]),
                      BE(body, 20, 2) / static_cast<double>(BE(body, 22, 2) ? BE(body, 22, 2) : 100)};
            if (region.X + region.W > W || region.Y + region.H > H || region.W < 1 || region.H < 1)
                a.Problem = "a frame's region leaves the picture";
            haveRegion = true;
        } else if (type == "IDAT") {
            data += body;
        } else if (type == "tEXt") {
            const auto zero = body.find('\0');
            a.Texts[body.substr(0, zero)] = body.substr(zero + 1);
        } else if (type == "iTXt") {
            const auto zero = body.find('\0');
            std::string rest = body.substr(zero + 3); // compression flag and method
            rest = rest.substr(rest.find('\0') + 1);  // language
            a.Texts[body.substr(0, zero)] = rest.substr(rest.find('\0') + 1);
        } else if (type == "IEND") {
            endFrame();
            if (frameCount != static_cast<int>(a.Frames.size()))
                a.Problem = "acTL says " + std::to_string(frameCount) + " frames, the file holds " +
                            std::to_string(a.Frames.size());
            return a;
        }
    }
    a.Problem = "no IEND";
    return a;
}

// GIF: giflib reads the blocks and their LZW data; the frames are composed
// here, each laid over what its disposal left, its transparent index showing
// what was there.
TAnimation DecodeGif(const std::string &file)
{
    TAnimation a;
    struct TReader {
        const std::string *File;
        std::size_t At = 0;
    } reader{&file};
    int error = 0;
    GifFileType *gif = DGifOpen(&reader, [](GifFileType *g, GifByteType *to, int n) {
        auto *r = static_cast<TReader *>(g->UserData);
        const int count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), r->File->size() - r->At));
        std::memcpy(to, r->File->data() + r->At, static_cast<std::size_t>(count));
        r->At += static_cast<std::size_t>(count);
        return count;
    }, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
        a.Problem = "giflib cannot read it";
        if (gif)
            DGifCloseFile(gif, &error);
        return a;
    }
    const int W = gif->SWidth, H = gif->SHeight;
    TPixels canvas{W, H, std::vector<uint32_t>(static_cast<std::size_t>(W) * H, 0)};
    const auto colour = [](const ColorMapObject *map, int i) {
        const GifColorType c = map->Colors[i];
        return static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
    };
    const auto blocks = [&](int count, const ExtensionBlock *blocks) {
        for (int i = 0; i < count; ++i) {
            const ExtensionBlock &b = blocks[i];
            const std::string bytes(reinterpret_cast<const char *>(b.Bytes), static_cast<std::size_t>(b.ByteCount));
            if (b.Function == COMMENT_EXT_FUNC_CODE) {
                a.Texts[bytes.substr(0, bytes.find_first_of(" \n"))] += bytes;
            } else if (b.Function == APPLICATION_EXT_FUNC_CODE && bytes == "NETSCAPE2.0" && i + 1 < count) {
                const ExtensionBlock &loop = blocks[i + 1];
                a.Loops = loop.Bytes[1] | loop.Bytes[2] << 8;
            }
        }
    };
    blocks(gif->ExtensionBlockCount, gif->ExtensionBlocks);
    for (int f = 0; f < gif->ImageCount; ++f) {
        const SavedImage &image = gif->SavedImages[f];
        blocks(image.ExtensionBlockCount, image.ExtensionBlocks);
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, f, &control);
        const GifImageDesc &d = image.ImageDesc;
        const ColorMapObject *map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        const TPixels before = canvas;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
                if (index == control.TransparentColor)
                    continue;
                if (index >= map->ColorCount)
                    a.Problem = "index beyond the palette";
                else
                    canvas.Rgb[static_cast<std::size_t>(d.Top + y) * W + d.Left + x] = colour(map, index);
            }
        a.Frames.push_back(canvas);
        a.DelaySeconds.push_back(control.DelayTime / 100.0);
        if (control.DisposalMode == DISPOSE_BACKGROUND || control.DisposalMode == DISPOSE_PREVIOUS)
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x) {
                    const std::size_t at = static_cast<std::size_t>(d.Top + y) * W + d.Left + x;
                    canvas.Rgb[at] = control.DisposalMode == DISPOSE_PREVIOUS ? before.Rgb[at] : 0;
                }
    }
    DGifCloseFile(gif, &error);
    return a;
}

// A P6 file's pixels.
TPixels PixelsOfPpm(const std::string &ppm)
{
    std::istringstream in(ppm);
    std::string magic;
    TPixels p;
    int max = 0;
    in >> magic;
    while ((in >> std::ws).peek() == '#')
        in.ignore(1 << 20, '\n');
    in >> p.W >> p.H >> max;
    in.get();
    p.Rgb.resize(static_cast<std::size_t>(p.W) * p.H);
    for (uint32_t &v : p.Rgb) {
        unsigned char rgb[3];
        in.read(reinterpret_cast<char *>(rgb), 3);
        v = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
    }
    return p;
}

class TurnFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("graph3d-turn-test-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        ::chmod(dir.c_str(), 0755);
        fs::remove_all(dir);
    }

    int Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), "graph3d-render");
        std::vector<const char *> argv;
        argv.reserve(args.size());
        for (const auto &a : args)
            argv.push_back(a.c_str());
        out.str("");
        err.str("");
        return RenderMain(static_cast<int>(argv.size()), argv.data(), out, err);
    }
    std::string Path(const std::string &name) const { return (dir / name).string(); }
    static std::string ReadFile(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // The frames' texts from the report, fourteen to a frame.
    std::vector<std::vector<std::string>> ReportTexts(const std::string &json)
    {
        std::vector<std::vector<std::string>> frames;
        for (std::size_t at = 0; (at = json.find("\"texts\": [", at)) != std::string::npos;) {
            at += 10;
            std::vector<std::string> texts;
            while (json[at] == '"') {
                const std::size_t end = json.find('"', at + 1);
                texts.push_back(json.substr(at + 1, end - at - 1));
                at = end + 1;
                if (json.compare(at, 2, ", ") == 0)
                    at += 2;
            }
            frames.push_back(texts);
        }
        return frames;
    }

    // graph3d-render's picture of one frame's texts, as a single Start draws it.
    TPixels Picture(const std::vector<std::string> &texts)
    {
        std::vector<std::string> args = {"-o", "-", "--format", "ppm", "--"};
        args.insert(args.end(), texts.begin(), texts.end());
        Run(args);
        return PixelsOfPpm(out.str());
    }

    // Makes the turn in both formats and checks every frame against a Start
    // of its texts. Returns the report's texts.
    std::vector<std::vector<std::string>> CheckEveryFrame(const std::vector<std::string> &options,
                                                          const std::vector<std::string> &texts)
    {
        std::vector<std::vector<std::string>> reported;
        for (const std::string name : {"turn.png", "turn.gif"}) {
            std::vector<std::string> args = options;
            args.insert(args.end(), {"-o", Path(name), "--json", Path("report.json"), "--"});
            args.insert(args.end(), texts.begin(), texts.end());
            EXPECT_EQ(Run(args), 0) << err.str();
            const std::string file = ReadFile(Path(name));
            const TAnimation a = name == "turn.png" ? DecodeApng(file) : DecodeGif(file);
            EXPECT_EQ(a.Problem, "") << name;
            reported = ReportTexts(ReadFile(Path("report.json")));
            EXPECT_EQ(a.Frames.size(), reported.size()) << name;
            for (std::size_t k = 0; k < a.Frames.size() && k < reported.size(); ++k)
                EXPECT_TRUE(a.Frames[k] == Picture(reported[k])) << name << " frame " << k;
        }
        return reported;
    }

    fs::path dir;
    std::ostringstream out, err;
};

const std::vector<std::string> kDefaults = {"-0.6", "-0.6", "1", "0", "0", "1", "-4.5", "4.5",
                                            "-2", "2", "-2.5", "2.5", "-2.5", "2.5"};
// Seen from the side and above, a narrower window.
const std::vector<std::string> kOblique = {"0.8", "-0.3", "-0.5", "-0.45", "0.1", "1.2", "-3",
                                           "3.5", "-1.5", "2.5", "-2", "2.5", "-1.5", "2"};

TEST_F(TurnFileTest, EveryFrameOfTheDefaultTurnIsTheStartOfItsTexts)
{
    const auto texts = CheckEveryFrame({"--turn", "360"}, kDefaults);
    ASSERT_EQ(texts.size(), 72u);
    EXPECT_EQ(texts[0], kDefaults); // frame 0 keeps the texts as typed
}

TEST_F(TurnFileTest, EveryFrameOfAnObliqueTiltedTurn)
{
    const auto texts = CheckEveryFrame({"--turn", "-150,40", "--frames", "10", "--fps", "30"}, kOblique);
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[0], kOblique);
}

// The projection of frame k is the typed one turned by k/N of the angle about
// the surface's z axis, then of the tilt about its x axis, worked here in long
// double from the rotation matrices; the texts are the fields' rounding of it,
// good to about 12 digits. A positive angle turns i' toward j', as a drag to
// the right does (THandTurn with a positive drag).
TEST_F(TurnFileTest, TheFramesTextsAreTheRotationsOfTheTypedProjection)
{
    const std::vector<std::string> &typed = kOblique;
    std::vector<std::string> args = {"--turn", "-150,40", "--frames", "10", "-o", Path("t.gif"), "--json", Path("r.json"), "--"};
    args.insert(args.end(), typed.begin(), typed.end());
    ASSERT_EQ(Run(args), 0) << err.str();
    const auto frames = ReportTexts(ReadFile(Path("r.json")));
    ASSERT_EQ(frames.size(), 10u);
    const long double pi = 3.14159265358979323846264338327950288L;
    long double p[6];
    for (int i = 0; i < 6; ++i)
        p[i] = std::strtold(typed[i].c_str(), nullptr);
    for (int k = 0; k < 10; ++k) {
        const long double t = -150.0L * k / 10 * pi / 180, f = 40.0L * k / 10 * pi / 180;
        // About z: i' = cos t i + sin t j, j' = -sin t i + cos t j; then about
        // x: j'' = cos f j' + sin f k, k' = -sin f j' + cos f k.
        long double i1 = std::cos(t) * p[0] + std::sin(t) * p[2], i2 = std::cos(t) * p[1] + std::sin(t) * p[3];
        long double j1 = -std::sin(t) * p[0] + std::cos(t) * p[2], j2 = -std::sin(t) * p[1] + std::cos(t) * p[3];
        const long double expected[6] = {i1, i2, std::cos(f) * j1 + std::sin(f) * p[4], std::cos(f) * j2 + std::sin(f) * p[5],
                                         -std::sin(f) * j1 + std::cos(f) * p[4], -std::sin(f) * j2 + std::cos(f) * p[5]};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(std::strtod(frames[k][i].c_str(), nullptr), static_cast<double>(expected[i]), 1e-11)
                << "frame " << k << " field " << i;
        for (int i = 6; i < 14; ++i)
            EXPECT_EQ(frames[k][i], typed[i]);
    }
    // The direction: a drag to the right from the defaults gives the first
    // frame's turn of a positive angle, up to the fields' rounding.
    THandTurn hand;
    TEntryTexts defaults = DefaultEntryTexts();
    ASSERT_TRUE(hand.BeginDrag(defaults));
    const auto dragged = hand.DragTo(10, 0); // 3 degrees
    const TEntryTexts frame = TurnFrameTexts(defaults, {36, 0, 12, 25}, 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(std::strtod((*dragged)[i].c_str(), nullptr), std::strtod(frame[i].c_str(), nullptr), 1e-11) << i;
}

// Timing, loop, the carried texts, read straight from the chunks and blocks.
TEST_F(TurnFileTest, TimingLoopEntriesAndTheTurnsOwnText)
{
    std::vector<std::string> args = {"--turn", "90,-10", "--frames", "6", "--fps", "30", "--function", "x*y"};
    for (const std::string name : {"t.png", "t.gif"}) {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"-o", Path(name), "--"});
        a.insert(a.end(), kOblique.begin(), kOblique.end());
        ASSERT_EQ(Run(a), 0) << err.str();
        const std::string file = ReadFile(Path(name));
        const TAnimation anim = name == "t.png" ? DecodeApng(file) : DecodeGif(file);
        EXPECT_EQ(anim.Problem, "");
        ASSERT_EQ(anim.Frames.size(), 6u);
        EXPECT_EQ(anim.Loops, 0) << name; // forever
        // 1/30 s exactly in APNG; 3 hundredths in GIF (3.33 rounded).
        for (const double d : anim.DelaySeconds)
            EXPECT_DOUBLE_EQ(d, name == "t.png" ? 1.0 / 30 : 0.03) << name;
        EXPECT_EQ(anim.Texts.at("graph3d-turn"),
                  "graph3d-turn 1\nangle 90\ntilt -10\nframes 6\nframes-per-second 30\n") << name;
        std::string problem;
        const auto carried = EntriesOfPictureFile(Path(name), problem);
        ASSERT_TRUE(carried) << problem;
        EXPECT_EQ(std::vector<std::string>(carried->begin(), carried->end()), kOblique);
        EXPECT_EQ(carried->Formula, "x*y");
        // And graph3d-render draws it again from them.
        EXPECT_EQ(Run({"--entries-from", Path(name), "-o", Path("again.ppm")}), 0) << err.str();
    }
}

TEST(TurnDelays, HundredthsRoundedToTheNearestHalvesUp)
{
    const std::pair<int, int> cases[] = {{25, 4}, {30, 3}, {40, 3}, {1, 100}, {3, 33}, {7, 14},
                                         {66, 2}, {67, 1}, {80, 1}, {100, 1}, {8, 13}};
    for (const auto &[fps, hundredths] : cases)
        EXPECT_EQ(GifDelayHundredths(fps), hundredths) << fps;
}

// A turn through positions that cannot be drawn: the projection 1.3e38 and
// its turns, 20 degrees a frame. At 40, 60, 120 and 140 degrees a turned value
// is beyond what a field stores, so those Starts stop while reading and the
// frame before stays; the others' coordinates are beyond the pixels' range,
// so each is the picture its Start leaves. The file is made, the warning and
// the report say which frames failed and why.
TEST_F(TurnFileTest, FramesThatCannotBeDrawnAreStoredAsStartLeavesThem)
{
    std::vector<std::string> texts = kDefaults;
    texts[0] = texts[2] = "1.3e38";
    texts[1] = texts[3] = "0";
    std::vector<std::string> args = {"--turn", "180", "--frames", "9", "-o", Path("t.gif"), "--json", Path("r.json"), "--"};
    args.insert(args.end(), texts.begin(), texts.end());
    EXPECT_EQ(Run(args), 1);
    const std::string warned = err.str();
    const std::string report = ReadFile(Path("r.json"));
    const TAnimation a = DecodeGif(ReadFile(Path("t.gif")));
    ASSERT_EQ(a.Frames.size(), 9u);
    const auto frames = ReportTexts(report);
    ASSERT_EQ(frames.size(), 9u);
    std::string readFailures, runFailures;
    for (int k = 0; k < 9; ++k) {
        const std::size_t at = report.find("{\"frame\": " + std::to_string(k) + ", ");
        const std::string stage = report.substr(report.find("\"stage\": ", at) + 9, 6);
        if (stage == "\"read\"") {
            readFailures += std::to_string(k) + " ";
            EXPECT_TRUE(a.Frames[k] == a.Frames[k - 1]) << "frame " << k;
        } else {
            EXPECT_EQ(stage, "\"run\"}") << "frame " << k;
            runFailures += std::to_string(k) + " ";
            EXPECT_TRUE(a.Frames[k] == Picture(frames[k])) << "frame " << k;
        }
    }
    EXPECT_EQ(readFailures, "2 3 6 7 ");
    EXPECT_EQ(runFailures, "0 1 4 5 8 ");
    EXPECT_EQ(warned, "graph3d-render: warning: Frames 0, 1, 4, 5, 8 could not be drawn whole: Invalid floating point "
                         "operation\nFrames 2, 3, 6, 7 could not be drawn whole: Floating point overflow\n");
}

TEST_F(TurnFileTest, BadSettingsWriteNothing)
{
    const struct {
        std::vector<std::string> Args;
        std::string Said;
    } cases[] = {
        {{"--turn", "inf"}, "--turn needs a finite number of degrees, not \"inf\""},
        {{"--turn", "nan"}, "--turn needs a finite number of degrees, not \"nan\""},
        {{"--turn", "1e400"}, "--turn needs a finite number of degrees, not \"1e400\""},
        {{"--turn", ""}, "--turn needs a finite number of degrees, not \"\""},
        {{"--turn", "90,"}, "--turn's tilt needs a finite number of degrees, not \"\""},
        {{"--turn", "90, 5"}, "--turn's tilt needs a finite number of degrees, not \" 5\""},
        {{"--turn", "90", "--frames", "0"}, "--frames needs a whole number of frames from 1 to 3600, not \"0\""},
        {{"--turn", "90", "--frames", "3601"}, "--frames needs a whole number of frames from 1 to 3600, not \"3601\""},
        {{"--turn", "90", "--frames", "7.5"}, "--frames needs a whole number of frames from 1 to 3600, not \"7.5\""},
        {{"--turn", "90", "--frames", "-3"}, "--frames needs a whole number of frames from 1 to 3600, not \"-3\""},
        {{"--turn", "90", "--fps", "0"}, "--fps needs a whole number of frames a second from 1 to 100, not \"0\""},
        {{"--turn", "90", "--fps", "101"}, "--fps needs a whole number of frames a second from 1 to 100, not \"101\""},
        {{"--turn", "90", "--fps", "2.5"}, "--fps needs a whole number of frames a second from 1 to 100, not \"2.5\""},
        {{"--frames", "9"}, "--frames goes with --turn"},
        {{"--turn", "90", "--format", "ppm"}, "unknown animation format ppm (use apng or gif)"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"-o", Path("t.gif")});
        EXPECT_EQ(Run(args), 2) << c.Said;
        EXPECT_EQ(err.str(), "graph3d-render: " + c.Said + " (see --help)\n");
        EXPECT_FALSE(fs::exists(Path("t.gif"))) << c.Said;
    }
    EXPECT_EQ(Run({"--turn", "90", "-o", Path("t.bmp")}), 2);
    EXPECT_EQ(err.str(), "graph3d-render: cannot tell the animation format of " + Path("t.bmp") +
                             " (use .png or .gif, or --format) (see --help)\n");
    EXPECT_EQ(Run({"--turn", "90", "-o", "-"}), 2);
    EXPECT_EQ(err.str(), "graph3d-render: a turn to standard output needs --format apng or gif (see --help)\n");
    // The value follows --turn whatever it looks like: a turn to the left.
    EXPECT_EQ(Run({"--turn", "-90", "--frames", "2", "-o", Path("left.gif")}), 0) << err.str();
    EXPECT_EQ(Run({"--turn", "-o", Path("t.gif")}), 2);
    EXPECT_EQ(err.str(), "graph3d-render: --turn needs a finite number of degrees, not \"-o\" (see --help)\n");
}

// The format: the name's extension, --format over it, APNG for "png", and
// the file's bytes on standard output the same as in a file.
TEST_F(TurnFileTest, FormatsAndStandardOutput)
{
    ASSERT_EQ(Run({"--turn", "30", "--frames", "3", "-o", Path("a.png")}), 0);
    const std::string apng = ReadFile(Path("a.png"));
    EXPECT_EQ(apng.substr(0, 8), "\x89PNG\r\n\x1a\n");
    ASSERT_EQ(Run({"--turn", "30", "--frames", "3", "--format", "gif", "-o", Path("b.png")}), 0);
    EXPECT_EQ(ReadFile(Path("b.png")).substr(0, 6), "GIF89a");
    ASSERT_EQ(Run({"--turn", "30", "--frames", "3", "--format", "PNG", "-o", "-"}), 0);
    EXPECT_EQ(out.str(), apng);
    ASSERT_EQ(Run({"--turn", "30", "--frames", "3", "--format", "apng", "-o", Path("c.apng")}), 0);
    EXPECT_EQ(ReadFile(Path("c.apng")), apng);
}

// Written whole or not at all: a full device, a folder that takes no file,
// and a file size limit part-way leave what was there.
TEST_F(TurnFileTest, AFailedWriteLeavesTheOldFile)
{
    EXPECT_EQ(Run({"--turn", "30", "--frames", "3", "--format", "gif", "-o", "/dev/full"}), 2);
    EXPECT_EQ(err.str(), "graph3d-render: cannot write /dev/full: No space left on device\n");

#if !GRAPH3D_EMULATED // a process's file size limit does not carry through the emulator
    const std::string old = "last week's turn";
    std::ofstream(Path("old.gif"), std::ios::binary) << old;
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(30);
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
        ::_exit(Run({"--turn", "30", "--frames", "3", "-o", Path("old.gif")}));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(ReadFile(Path("old.gif")), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
#endif

    if (::geteuid() != 0) { // root writes anywhere
        const std::string folder = Path("closed");
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0555);
        EXPECT_EQ(Run({"--turn", "30", "--frames", "3", "-o", folder + "/t.gif"}), 2);
        EXPECT_FALSE(fs::exists(folder + "/t.gif"));
        ::chmod(folder.c_str(), 0755);
    }
}

// Frames the same as the one before are still frames; a rectangle of what
// changed, laid over or whole, never more than the picture.
TEST(TurnEncoder, EveryFrameIsStoredAndComposesBack)
{
    TRaster white, lined;
    white.SetSize(8, 4);
    lined.SetSize(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t *w = white.PixelAddress(x, y), *l = lined.PixelAddress(x, y);
            w[0] = w[1] = w[2] = 255;
            // blue, green, red: a red pixel at (2, 1), a green one at (5, 3)
            const bool red = x == 2 && y == 1, green = x == 5 && y == 3;
            l[0] = red || green ? 0 : 255;
            l[1] = red ? 0 : green ? 180 : 255;
            l[2] = green ? 0 : red ? 200 : 255;
        }
    for (const TTurnFormat format : {TTurnFormat::Apng, TTurnFormat::Gif}) {
        const TTurnSettings settings{90, 0, 4, 10};
        TTurnEncoder encoder(format, 8, 4, settings, "");
        for (const TRaster *r : {&white, &white, &lined, &white})
            ASSERT_TRUE(encoder.Add(*r));
        const auto file = encoder.Finish();
        ASSERT_TRUE(file);
        const TAnimation a = format == TTurnFormat::Apng ? DecodeApng(*file) : DecodeGif(*file);
        EXPECT_EQ(a.Problem, "");
        ASSERT_EQ(a.Frames.size(), 4u);
        const auto at = [&](int k, int x, int y) { return a.Frames[k].Rgb[static_cast<std::size_t>(y) * 8 + x]; };
        for (int k : {0, 1, 3})
            for (int i = 0; i < 32; ++i)
                EXPECT_EQ(a.Frames[k].Rgb[i], 0xffffffu) << k;
        EXPECT_EQ(at(2, 2, 1), 0xc80000u);
        EXPECT_EQ(at(2, 5, 3), 0x00b400u);
        EXPECT_EQ(at(2, 0, 0), 0xffffffu);
    }
    // A colour the mesh never has is refused, and then there is no file.
    TRaster blue;
    blue.SetSize(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t *p = blue.PixelAddress(x, y);
            p[0] = 255;
            p[1] = p[2] = 0;
        }
    TTurnEncoder encoder(TTurnFormat::Gif, 8, 4, {90, 0, 1, 10}, "");
    EXPECT_FALSE(encoder.Add(blue));
    EXPECT_FALSE(encoder.Finish());
}

} // namespace
