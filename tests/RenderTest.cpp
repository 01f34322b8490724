// graph3d-render: arguments, exit status, the files it writes, its report.
#include "RasterTestUtil.h"
#include "ImageFile.h"
#include "RenderCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("graph3d-render-test-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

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
    std::string Path(const char *name) const { return (dir / name).string(); }

    // The pixels of a P6 file this tool wrote, as a raster.
    static TRaster ReadPpm(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int w = 0, h = 0, max = 0;
        in >> magic;
        // Header comments (the entry block) come before the numbers.
        while ((in >> std::ws).peek() == '#')
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        in >> w >> h >> max;
        in.get();
        TRaster r;
        r.SetSize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                char rgb[3];
                in.read(rgb, 3);
                uint8_t *p = r.PixelAddress(x, y);
                p[0] = static_cast<uint8_t>(rgb[2]);
                p[1] = static_cast<uint8_t>(rgb[1]);
                p[2] = static_cast<uint8_t>(rgb[0]);
            }
        EXPECT_TRUE(in.good()) << path;
        EXPECT_EQ(magic, "P6");
        return r;
    }

    static std::string ReadFile(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
    std::ostringstream out, err;
};

std::vector<std::string> Texts(std::initializer_list<const char *> texts)
{
    return {texts.begin(), texts.end()};
}

std::vector<std::string> Cat(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(RenderTest, DefaultsGiveTheCoreRunsPicture)
{
    ASSERT_EQ(Run({"-o", Path("d.ppm")}), 0) << err.str();
    const TFreshStart start = FreshStart(DefaultEntryTexts());
    ASSERT_FALSE(start.Outcome.Error);
    const auto &d = start.Drawing;
    const TRaster written = ReadPpm(Path("d.ppm"));
    EXPECT_EQ(written.Width(), 600);
    EXPECT_EQ(written.Height(), 500);
    EXPECT_EQ(RasterHash(written), RasterHash(d->Bitmap));
    EXPECT_EQ(err.str(), "");
}

TEST_F(RenderTest, TextsMayStartWithMinusBeforeOrAfterTheOptions)
{
    const auto defaults = Texts({"-0.6", "-0.6", "1", "0", "0", "1", "-4.5", "4.5", "-2", "2", "-2.5", "2.5", "-2.5", "2.5"});
    ASSERT_EQ(Run({"-o", Path("a.ppm")}), 0);
    ASSERT_EQ(Run(Cat({"-o", Path("b.ppm")}, defaults)), 0) << err.str();
    ASSERT_EQ(Run(Cat(Cat({"--"}, defaults), {})), 0) << err.str(); // default file name, in the cwd
    fs::remove("graph3d.png");
    ASSERT_EQ(Run(Cat(Cat(defaults, {"-o"}), {Path("c.ppm")})), 0) << err.str();
    EXPECT_EQ(ReadFile(Path("a.ppm")), ReadFile(Path("b.ppm")));
    EXPECT_EQ(ReadFile(Path("a.ppm")), ReadFile(Path("c.ppm")));
}

TEST_F(RenderTest, FormatsByExtension)
{
    ASSERT_EQ(Run({"-o", Path("m.png")}), 0);
    ASSERT_EQ(Run({"-o", Path("m.BMP")}), 0);
    const std::string png = ReadFile(Path("m.png"));
    const std::string bmp = ReadFile(Path("m.BMP"));
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(bmp.size(), 54u + 1800u * 500u);
}

TEST_F(RenderTest, FailureInTheRunWritesTheRasterAsItStood)
{
    EXPECT_EQ(Run({"-o", Path("x.ppm"), "--json", Path("x.json"), "0", "0", "0", "0", "0", "0", "1", "1", "0", "1",
                   "0", "1", "0", "1"}),
              1);
    EXPECT_EQ(err.str(), "Floating point division by zero.\n");
    EXPECT_TRUE(LitPixels(ReadPpm(Path("x.ppm"))).empty()) << "a white raster";
    const std::string json = ReadFile(Path("x.json"));
    EXPECT_NE(json.find("\"error\": \"Floating point division by zero\", \"stage\": \"run\""), std::string::npos)
        << json;
}

TEST_F(RenderTest, FailureWhileReadingWritesNoPicture)
{
    EXPECT_EQ(Run({"-o", Path("y.ppm"), "--json", Path("y.json"), "--", "-0.6", "-0.6", "1", "0", "0", "1", "-4.5",
                   "4.5", "1e39", "2", "-2.5", "2.5", "-2.5", "2.5"}),
              1);
    EXPECT_EQ(err.str(), "Floating point overflow.\n");
    EXPECT_FALSE(fs::exists(Path("y.ppm")));
    const std::string json = ReadFile(Path("y.json"));
    EXPECT_NE(json.find("\"stage\": \"read\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"EditX2\": 4.5, \"EditY1\": 0, \"EditY2\": 0"), std::string::npos) << json;
    EXPECT_NE(json.find("\"StepX\": 0, \"StepY\": 0, \"red_counts\": [], \"green_counts\": []"), std::string::npos)
        << json;
}

TEST_F(RenderTest, ReportOfTheDefaults)
{
    ASSERT_EQ(Run({"-o", Path("d.png"), "--json", Path("d.json")}), 0);
    const std::string json = ReadFile(Path("d.json"));
    EXPECT_EQ(json.rfind("{\"error\": null, \"stage\": null, \"stored\": {\"EditI1\": -0.6000000000003638, ", 0), 0u)
        << json;
    EXPECT_NE(json.find("\"EditBoundY2\": 2.5}, \"StepX\": 0.05, \"StepY\": 0.05, \"red_counts\": [101, 101, "),
              std::string::npos);
    std::string counts = "[101";
    for (int i = 1; i < 101; ++i)
        counts += ", 101";
    counts += "]";
    EXPECT_NE(json.find("\"green_counts\": " + counts + ", \"formula\": \"cos(4*x^2 + 2*y^2) * exp(-(x^2 + y^2))\", "
                        "\"holes\": 0}"),
              std::string::npos)
        << json;
}

// --function: the surface drawn, its holes counted; a formula that cannot be
// read writes nothing; a constant beyond the range fails as a field does.
TEST_F(RenderTest, TheFunctionOption)
{
    // Fifty steps of 0.05 from -2.5 put the cursor at -5.1e-16 (each sum
    // rounded to extended, then to double, worked with exact fractions), so
    // x is negative at the first 51 of the 101 positions: 51 x 101 holes in
    // each family. The formula is taken as it stands, "-" first included.
    ASSERT_EQ(Run({"-o", Path("f.ppm"), "--json", Path("f.json"), "--function", "-sqrt(x)\t"}), 0) << err.str();
    const std::string json = ReadFile(Path("f.json"));
    EXPECT_NE(json.find("\"formula\": \"-sqrt(x)\\u0009\", \"holes\": 10302}"), std::string::npos) << json;
    // Only the half where x > 0 is drawn: a part of the whole surface.
    const auto lit = LitPixels(ReadPpm(Path("f.ppm")));
    ASSERT_EQ(Run({"-o", Path("w.ppm"), "--function", "-sqrt(abs(x))"}), 0) << err.str();
    const auto whole = LitPixels(ReadPpm(Path("w.ppm")));
    EXPECT_TRUE(std::includes(whole.begin(), whole.end(), lit.begin(), lit.end()));
    EXPECT_GT(lit.size(), whole.size() / 4);
    EXPECT_LT(lit.size(), whole.size() * 3 / 4);
    // The picture carries its formula: drawn again from it, the same file.
    ASSERT_EQ(Run({"--entries-from", Path("f.ppm"), "-o", Path("g.ppm")}), 0) << err.str();
    EXPECT_EQ(ReadFile(Path("g.ppm")), ReadFile(Path("f.ppm")));
    // --function replaces the picture's formula.
    ASSERT_EQ(Run({"--entries-from", Path("f.ppm"), "--function", "x*y", "-o", Path("h.ppm"), "--json", "-"}), 0);
    EXPECT_NE(out.str().find("\"formula\": \"x*y\", \"holes\": 0}"), std::string::npos) << out.str();

    EXPECT_EQ(Run({"-o", Path("r.ppm"), "--json", Path("r.json"), "--function", "x*(y"}), 2);
    EXPECT_EQ(err.str(), "The formula cannot be read: a \")\" is missing at character 5.\n");
    EXPECT_EQ(Run({"-o", Path("r.ppm"), "--json", Path("r.json"), "--function", ""}), 2);
    EXPECT_EQ(err.str(), "The formula cannot be read: the formula is empty at character 1.\n");
    EXPECT_FALSE(fs::exists(Path("r.ppm")));
    EXPECT_FALSE(fs::exists(Path("r.json")));

    EXPECT_EQ(Run({"-o", Path("o.ppm"), "--json", Path("o.json"), "--function", "x + 1e5000"}), 1);
    EXPECT_EQ(err.str(), "Floating point overflow.\n");
    EXPECT_FALSE(fs::exists(Path("o.ppm")));
    EXPECT_NE(ReadFile(Path("o.json")).find("\"stage\": \"read\", \"stored\": {\"EditI1\": 0, "), std::string::npos);
}

// Whole pictures of typed formulas drawn apart from this code, by
// tools/reference/picture_reference.py, which writes in each file's comment
// the texts and the formula it drew: a polynomial running out of the picture
// window, and a hemisphere, whose formula has holes outside its disk.
TEST_F(RenderTest, PicturesOfFormulasWorkedOutsideTheCode)
{
    for (const char *name : {"polynomial", "holes"}) {
        const std::string reference = std::string(GRAPH3D_REFERENCE_PICTURES) + "/" + name + ".ppm";
        const std::string file = ReadFile(reference);
        const std::string lead = "P6\n# graph3d-render ", marker = " --function '";
        const std::size_t texts = lead.size(), function = file.find(marker), end = file.find("'\n");
        ASSERT_TRUE(file.starts_with(lead) && function != std::string::npos && end > function) << reference;
        std::vector<std::string> args{"-o", Path("p.ppm"), "--function",
                                      file.substr(function + marker.size(), end - function - marker.size())};
        std::istringstream words(file.substr(texts, function - texts));
        for (std::string word; words >> word;)
            args.push_back(word);
        ASSERT_EQ(args.size(), 4u + 14u) << reference;
        ASSERT_EQ(Run(args), 0) << err.str();
        const TRaster expected = ReadPpm(reference), got = ReadPpm(Path("p.ppm"));
        ASSERT_TRUE(got.Width() == expected.Width() && got.Height() == expected.Height()) << name;
        std::size_t differ = 0;
        for (int y = 0; y < expected.Height(); ++y)
            for (int x = 0; x < expected.Width(); ++x)
                differ += !std::equal(got.PixelAddress(x, y), got.PixelAddress(x, y) + 3, expected.PixelAddress(x, y));
        EXPECT_EQ(differ, 0u) << name;
        EXPECT_GT(LitPixels(expected).size(), 20000u) << name; // a whole mesh, not a blank
    }
}

TEST_F(RenderTest, EmptyArgumentIsAnEmptyField)
{
    ASSERT_EQ(Run({"-o", Path("e.ppm"), "--json", Path("e.json"), "", "-0.6", "1", "0", "0", "1", "-4.5", "4.5", "-2",
                   "2", "-2.5", "2.5", "-2.5", "2.5"}),
              0);
    EXPECT_NE(ReadFile(Path("e.json")).find("\"EditI1\": 0, "), std::string::npos);
}

TEST_F(RenderTest, WrongUsage)
{
    const struct {
        std::vector<std::string> args;
        const char *says;
    } rows[] = {
        {{"1", "2", "3"}, "expected 0 or 14 texts, got 3"},
        {{"--frob"}, "unknown option --frob"},
        {{"-o"}, "-o needs a file name"},
        {{"-o", "picture.gif"}, "cannot tell the picture format"},
        {{"-o", "picture"}, "cannot tell the picture format"},
        {{"--format", "gif"}, "unknown picture format gif"},
        {{"--format"}, "--format needs png, ppm, bmp or svg"},
        {{"-o", "-", "--json", "-"}, "cannot both go to standard output"},
        // An empty value (an unset shell variable) is a slip, not "not given".
        {{"--entries-from", ""}, "--entries-from needs a file name"},
        {{"-o", ""}, "-o needs a file name"},
        {{"--json", ""}, "--json needs a file name"},
        {{"--function"}, "--function needs a formula"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(Run(r.args), 2) << r.says;
        EXPECT_NE(err.str().find(r.says), std::string::npos) << err.str();
        const std::string said = err.str();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "one line: " << said;
    }
    EXPECT_EQ(Run({"-o", Path("no/such/dir/x.png")}), 2);
    EXPECT_NE(err.str().find("cannot write " + Path("no/such/dir/x.png") + ": No such file or directory"),
              std::string::npos)
        << err.str();
}

// Every write error names its reason; a device is written directly.
TEST_F(RenderTest, WriteErrorsSayWhy)
{
    EXPECT_EQ(Run({"-o", Path("a.png"), "--json", "/dev/full"}), 2);
    EXPECT_EQ(err.str(), "graph3d-render: cannot write /dev/full: No space left on device\n");
    EXPECT_EQ(Run({"-o", "/dev/full", "--format", "ppm"}), 2);
    EXPECT_EQ(err.str(), "graph3d-render: cannot write /dev/full: No space left on device\n");
    EXPECT_EQ(Run({"-o", "/dev/null", "--format", "png", "--json", "/dev/null"}), 0) << err.str();
}

// A file is replaced whole or not at all: a write that runs out of room (here
// the process's file size limit, as a full disk would) leaves the old file as
// it was, and no partial file beside it.
TEST_F(RenderTest, AFailedWriteKeepsTheOldFile)
{
#if GRAPH3D_EMULATED
    GTEST_SKIP() << "a process's file size limit does not carry through the emulator";
#endif
    for (const char *name : {"old.ppm", "old.svg", "report.json"}) {
        const std::string old = "the picture made last week";
        std::ofstream(Path(name), std::ios::binary) << old;
        const bool report = std::string_view(name).ends_with(".json");
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(30); // whatever happens, the child ends
            const rlimit limit{1000, 1000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_IGN);
            // The limit binds regular files only: the picture goes to a device.
            const int status = report ? Run({"-o", "/dev/null", "--format", "png", "--json", Path(name)})
                                      : Run({"-o", Path(name)});
            std::fputs(err.str().c_str(), stderr);
            ::_exit(status);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << name;
        EXPECT_EQ(WEXITSTATUS(status), 2) << name;
        EXPECT_EQ(ReadFile(Path(name)), old) << name;
        std::vector<std::string> left;
        for (const auto &entry : fs::directory_iterator(dir))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        const std::vector<std::string> expected =
            report ? std::vector<std::string>{"old.ppm", "old.svg", "report.json"}
                   : (std::string(name) == "old.ppm" ? std::vector<std::string>{"old.ppm"}
                                                     : std::vector<std::string>{"old.ppm", "old.svg"});
        EXPECT_EQ(left, expected) << name;
    }
}

// Replacing a file, the new bytes are on the disk before they take its place,
// so that a power cut leaves the old picture or the new one; a new file is
// not synced (nothing the user had can be lost, and syncing is most of a
// render's time). Seen from outside, in the system calls made.
TEST_F(RenderTest, AReplacedFileIsOnTheDiskBeforeItTakesThePlace)
{
#if GRAPH3D_EMULATED
    GTEST_SKIP() << "the emulator's system calls are not the program's";
#endif
    const auto calls = [&](const char *name) {
        // The leak checker cannot run under a tracer; the trace is all this looks at.
        const std::string command = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -e trace=fsync,fdatasync,rename,renameat,renameat2 -o " +
                                    Path("trace.txt") + " " + GRAPH3D_RENDER + " -o " + Path(name);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<std::string> names;
        std::istringstream trace(ReadFile(Path("trace.txt")));
        for (std::string line; std::getline(trace, line);) {
            const std::size_t paren = line.find('(');
            const std::size_t start = line.find_last_of(' ', paren) + 1;
            if (paren != std::string::npos)
                names.push_back(line.substr(start, paren - start));
        }
        return names;
    };
    EXPECT_EQ(calls("new.ppm"), std::vector<std::string>{"rename"});
    EXPECT_EQ(calls("new.ppm"), (std::vector<std::string>{"fsync", "rename"}));
}

// On a real file system that is full: a small tmpfs, where it can be mounted.
TEST_F(RenderTest, AFullFileSystemKeepsTheOldFile)
{
    const std::string mount = Path("small");
    fs::create_directories(mount);
    if (std::system(("mount -t tmpfs -o size=64k graph3d-test " + mount + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const std::string target = mount + "/mesh.ppm";
    const std::string old(20000, 'x');
    std::ofstream(target, std::ios::binary) << old;
    EXPECT_EQ(Run({"-o", target}), 2);
    EXPECT_EQ(err.str(), "graph3d-render: cannot write " + target + ": No space left on device\n");
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(mount), fs::directory_iterator()), 1);
    EXPECT_EQ(std::system(("umount " + mount).c_str()), 0);
}

// A link is written through: the file it names gets the picture, the link stays.
TEST_F(RenderTest, WritesThroughALink)
{
    ASSERT_EQ(Run({"-o", Path("real.ppm")}), 0);
    std::ofstream(Path("real.ppm")) << "old";
    fs::create_symlink(Path("real.ppm"), Path("link.ppm"));
    ASSERT_EQ(Run({"-o", Path("link.ppm")}), 0) << err.str();
    EXPECT_TRUE(fs::is_symlink(Path("link.ppm")));
    EXPECT_EQ(ReadFile(Path("real.ppm")).substr(0, 2), "P6");
}

// A new file gets the permissions the umask leaves, an old one keeps its own,
// and the umask is left as it was.
TEST_F(RenderTest, PermissionsOfNewAndOldFiles)
{
    const mode_t before = ::umask(027);
    ASSERT_EQ(Run({"-o", Path("new.ppm")}), 0) << err.str();
    EXPECT_EQ(fs::status(Path("new.ppm")).permissions(), fs::perms(0640));
    std::ofstream(Path("kept.ppm")) << "old";
    fs::permissions(Path("kept.ppm"), fs::perms(0604));
    ASSERT_EQ(Run({"-o", Path("kept.ppm")}), 0) << err.str();
    EXPECT_EQ(fs::status(Path("kept.ppm")).permissions(), fs::perms(0604));
    EXPECT_EQ(::umask(before), 027);
}

// A file that may be written in a folder where no file may be made is written
// in place; one that may not be written is left alone, with the reason.
TEST_F(RenderTest, AWritableFileInAFolderThatIsNot)
{
#if GRAPH3D_EMULATED
    GTEST_SKIP() << "its forked child, which changes its user, hangs under the emulator";
#endif
    const std::string folder = Path("locked");
    fs::create_directories(folder);
    std::ofstream(folder + "/open.ppm") << "old";
    std::ofstream(folder + "/closed.ppm") << "old";
    const bool root = ::geteuid() == 0;
    // Root passes every permission: the writing is then done as nobody.
    if (root) {
        ASSERT_EQ(::chown((folder + "/open.ppm").c_str(), 65534, 65534), 0);
        ::chmod(dir.c_str(), 0755);
    }
    fs::permissions(folder + "/open.ppm", fs::perms(0644));
    fs::permissions(folder + "/closed.ppm", fs::perms(0444));
    fs::permissions(folder, fs::perms(0555));
    for (const char *name : {"open.ppm", "closed.ppm"}) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(30);
            if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(99);
            const int status = Run({"-o", folder + "/" + name});
            std::fputs(err.str().c_str(), stderr);
            ::_exit(status);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << name;
        if (std::string_view(name) == "open.ppm") {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(ReadFile(folder + "/open.ppm").substr(0, 2), "P6");
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 2);
            EXPECT_EQ(ReadFile(folder + "/closed.ppm"), "old");
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << "no temporary left";
    fs::permissions(folder, fs::perms(0755));
}

TEST_F(RenderTest, SvgOfTheSegmentsDrawn)
{
    ASSERT_EQ(Run({"-o", Path("m.svg")}), 0) << err.str();
    ASSERT_EQ(Run({"-o", Path("n"), "--format", "svg"}), 0) << err.str();
    const std::string svg = ReadFile(Path("m.svg"));
    EXPECT_EQ(svg, ReadFile(Path("n")));
    EXPECT_EQ(svg.substr(0, 5), "<?xml");
    EXPECT_NE(svg.find("width=\"600\" height=\"500\""), std::string::npos);
    // Red first, then green; one path for each.
    const auto red = svg.find("stroke=\"#c80000\""), green = svg.find("stroke=\"#00b400\"");
    ASSERT_NE(red, std::string::npos);
    ASSERT_NE(green, std::string::npos);
    EXPECT_LT(red, green);
    EXPECT_EQ(svg.rfind("<path"), green - 6);
}

TEST_F(RenderTest, HelpAndVersion)
{
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(out.str().find("usage: graph3d-render"), std::string::npos);
    EXPECT_EQ(Run({"-h"}), 0);
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_EQ(out.str(), std::string("graph3d-render " GRAPH3D_PROJECT_VERSION "\nextended arithmetic: ") +
                             (GRAPH3D_SOFT_EXTENDED ? "software" : "x87") + "\n");
}

// The manual page keeps up with --help: every option --help lists is in it.
TEST_F(RenderTest, ManualPageHasEveryOption)
{
    std::string page = ReadFile(GRAPH3D_MANUAL_PAGE);
    ASSERT_FALSE(page.empty());
    for (std::size_t at; (at = page.find("\\-")) != std::string::npos;)
        page.replace(at, 2, "-"); // roff's minus sign
    ASSERT_EQ(Run({"--help"}), 0);
    std::istringstream help(out.str());
    int options = 0;
    for (std::string line; std::getline(help, line);) {
        if (line.rfind("  -", 0) != 0)
            continue;
        std::istringstream words(line);
        for (std::string word; words >> word && word[0] == '-';) {
            if (word.back() == ',')
                word.pop_back();
            ++options;
            EXPECT_NE(page.find(word), std::string::npos) << word << " is not in the manual page";
        }
    }
    EXPECT_GE(options, 6) << out.str();
}

// "-o -" puts the picture on standard output, in the format --format names
// (PNG without it); --format also overrides a file's extension.
TEST_F(RenderTest, PictureToStandardOutput)
{
    ASSERT_EQ(Run({"-o", Path("f.ppm")}), 0);
    const std::string file = ReadFile(Path("f.ppm"));
    ASSERT_EQ(Run({"-o", "-", "--format", "ppm"}), 0) << err.str();
    EXPECT_EQ(out.str(), file);
    EXPECT_EQ(err.str(), "");
    ASSERT_EQ(Run({"-o", "-"}), 0);
    EXPECT_EQ(out.str().substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    ASSERT_EQ(Run({"--format", "PPM", "-o", Path("f.png")}), 0);
    EXPECT_EQ(ReadFile(Path("f.png")), file);
    // The report may take standard output instead.
    ASSERT_EQ(Run({"-o", Path("g.ppm"), "--json", "-"}), 0);
    EXPECT_EQ(out.str().rfind("{\"error\": null", 0), 0u) << out.str();
}

TEST_F(RenderTest, TheProgramItself)
{
    const std::string command = std::string(GRAPH3D_RENDER) + " -o " + Path("p.png") + " 0 0 0 0 0 0 1 1 0 1 0 1 0 1 2>" +
                                Path("stderr.txt");
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFile(Path("stderr.txt")), "Floating point division by zero.\n");
    EXPECT_TRUE(fs::exists(Path("p.png")));
}

} // namespace

// A picture's entries draw it again: --entries-from gives the same file, byte
// for byte; a picture without entries, or texts given as well, is an error.
TEST_F(RenderTest, EntriesFromAPictureDrawItAgain)
{
    const std::vector<std::string> texts = {"1,5",  "0.3", "1.1 ", "0.2", "0",   "1.7", "-3",
                                            "3",    "-2",  "2",    "-2",  "2 x", "-3",  "1"};
    for (const char *name : {"a.svg", "a.ppm", kPngWritten ? "a.png" : "a.ppm"}) {
        std::vector<std::string> args = {"-o", Path(name), "--"};
        args.insert(args.end(), texts.begin(), texts.end());
        ASSERT_EQ(Run(args), 0) << err.str();
        const std::string again = std::string("again-") + name;
        ASSERT_EQ(Run({"--entries-from", Path(name), "-o", Path(again.c_str())}), 0) << err.str();
        EXPECT_EQ(ReadFile(Path(again.c_str())), ReadFile(Path(name))) << name;
    }
    ASSERT_EQ(Run({"-o", Path("b.bmp")}), 0);
    EXPECT_EQ(Run({"--entries-from", Path("b.bmp"), "-o", Path("c.png")}), 2);
    EXPECT_EQ(err.str(), "graph3d-render: " + Path("b.bmp") + ": it is not a PNG, GIF, SVG or PPM picture\n");
    EXPECT_FALSE(std::filesystem::exists(Path("c.png")));
    EXPECT_EQ(Run({"--entries-from", Path("no-such.png")}), 2);
    EXPECT_EQ(err.str(), "graph3d-render: " + Path("no-such.png") + ": No such file or directory\n");
    // Only a regular file is read: a named pipe without a writer, a device or a
    // folder is refused at once, not waited on (a wait would end the test at
    // its time limit).
    ASSERT_EQ(::mkfifo(Path("fifo.png").c_str(), 0600), 0);
    const int status = Run({"--entries-from", Path("fifo.png"), "-o", Path("d.png")});
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err.str(), "graph3d-render: " + Path("fifo.png") + ": it is not a regular file\n");
    for (const std::string &other : {dir.string(), std::string("/dev/null")}) {
        EXPECT_EQ(Run({"--entries-from", other, "-o", Path("d.png")}), 2) << other;
        EXPECT_EQ(err.str(), "graph3d-render: " + other + ": it is not a regular file\n");
    }
    EXPECT_FALSE(std::filesystem::exists(Path("d.png")));
    std::vector<std::string> both = {"--entries-from", Path("a.svg"), "--"};
    both.insert(both.end(), texts.begin(), texts.end());
    EXPECT_EQ(Run(both), 2);
    EXPECT_NE(err.str().find("--entries-from takes the place of the texts"), std::string::npos) << err.str();
}
