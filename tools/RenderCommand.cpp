#include "RenderCommand.h"

#include "Entry.h"
#include "Identity.h"
#include "Messages.h"
#include "PictureEntries.h"
#include "ImageFile.h"
#include "Portable.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

namespace {

constexpr const char *kUsage =
    "usage: graph3d-render [-o FILE] [--format FORMAT] [--json REPORT] [--function FORMULA]\n"
    "                      [--entries-from PICTURE | T1 ... T14]\n"
    "Draws the mesh of one Start, as the program's view window would show it, into FILE\n"
    "(default graph3d.png). T1 ... T14 are the control panel's fields in order (EditI1 EditI2\n"
    "EditJ1 EditJ2 EditK1 EditK2 EditX1 EditX2 EditY1 EditY2 EditBoundX1 EditBoundX2 EditBoundY1\n"
    "EditBoundY2); without them, the fields' defaults. Texts may begin with '-'; every argument\n"
    "after '--' is a text.\n"
    "  -o FILE          the picture file; - writes the picture to standard output\n"
    "  --format FORMAT  png, ppm, bmp or svg (the drawn segments as a vector drawing); by\n"
    "                   default what FILE's extension says, png for -\n"
    "  --json REPORT    also write an account of the Start as JSON\n"
    "  --function FORMULA\n"
    "                   the surface z = FORMULA, in x and y (by default\n"
    "                   cos(4*x^2 + 2*y^2) * exp(-(x^2 + y^2))); see graph3d-render(1)\n"
    "  --entries-from PICTURE\n"
    "                   the fourteen texts a PNG, SVG or PPM picture graph3d wrote carries,\n"
    "                   and its formula, in place of T1 ... T14 (every PNG, SVG and PPM it\n"
    "                   writes carries them); --function replaces the formula\n"
    "  --version        the version, and which extended arithmetic the build uses\n"
    "  -h, --help       this text\n"
    "Exit status: 0 drawn, 1 the Start failed (its message on stderr), 2 wrong usage, a\n"
    "FORMULA that cannot be read (why and where on stderr, nothing written), a file that\n"
    "cannot be written, or a PICTURE without entries that can be read.\n";

void AppendDouble(std::string &out, double v)
{
    out += ShortestRoundTripText(v);
}

void AppendString(std::string &out, std::string_view s)
{
    out += '"';
    for (const char c : s) {
        if (static_cast<unsigned char>(c) < 0x20) {
            constexpr const char *kHex = "0123456789abcdef";
            out += "\\u00";
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[c & 15];
            continue;
        }
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
}

void AppendCounts(std::string &out, const std::vector<int> &counts)
{
    out += '[';
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (i)
            out += ", ";
        out += std::to_string(counts[i]);
    }
    out += ']';
}

struct TArguments {
    std::string Output = "graph3d.png";
    std::string Report;
    std::optional<TImageFormat> Format;
    std::vector<std::string> Texts;
    std::optional<std::string> EntriesFrom;
    std::optional<std::string> Function;
    bool Help = false;
    bool Version = false;
};

// Returns an error line, or nothing when the arguments make sense.
std::optional<std::string> ParseArguments(int argc, const char *const *argv, TArguments &args)
{
    bool textsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (!textsOnly && a == "--") {
            textsOnly = true;
        } else if (!textsOnly && (a == "-h" || a == "--help")) {
            args.Help = true;
        } else if (!textsOnly && a == "--version") {
            args.Version = true;
        } else if (!textsOnly && a == "--function") {
            // The formula always follows, also when it begins with "-"; an
            // empty one is refused as the panel refuses it.
            if (i + 1 == argc)
                return "--function needs a formula";
            args.Function = argv[++i];
        } else if (!textsOnly && (a == "-o" || a == "--json" || a == "--format" || a == "--entries-from")) {
            if (i + 1 == argc)
                return std::string(a) + (a == "--format" ? " needs png, ppm, bmp or svg" : " needs a file name");
            const std::string value = argv[++i];
            // An empty name is a slip (an unset shell variable), never "not given".
            if (value.empty())
                return std::string(a) + (a == "--format" ? " needs png, ppm, bmp or svg" : " needs a file name");
            if (a == "-o") {
                args.Output = value;
            } else if (a == "--entries-from") {
                args.EntriesFrom = value;
            } else if (a == "--json") {
                args.Report = value;
            } else if (!(args.Format = ImageFormatNamed(value))) {
                return "unknown picture format " + value + " (use png, ppm, bmp or svg)";
            }
        } else if (!textsOnly && a.size() > 2 && a.substr(0, 2) == "--") {
            return "unknown option " + std::string(a) + " (put texts that begin with -- after --)";
        } else {
            args.Texts.emplace_back(a); // "-0.6" and friends are texts
        }
    }
    if (args.EntriesFrom && !args.Texts.empty())
        return "--entries-from takes the place of the texts: give one or the other";
    if (!args.Texts.empty() && args.Texts.size() != static_cast<std::size_t>(kEntryCount))
        return "expected 0 or 14 texts, got " + std::to_string(args.Texts.size());
    if (!args.Format)
        args.Format = args.Output == "-" ? TImageFormat::Png : ImageFormatFor(args.Output);
    if (!args.Format)
        return "cannot tell the picture format of " + args.Output + " (use .png, .ppm, .bmp or .svg, or --format)";
    if (*args.Format == TImageFormat::Png && !kPngWritten)
        return "this build writes no PNG (use --format ppm, bmp or svg)";
    if (args.Output == "-" && args.Report == "-")
        return "the picture and the report cannot both go to standard output";
    return std::nullopt;
}

} // namespace

std::string StartReportJson(const TStartOutcome &outcome, const TRunRecord &record, const TDrawing3D &drawing,
                            const TBounds &bounds, std::string_view formula)
{
    std::string out = "{\"error\": ";
    if (outcome.Error)
        AppendString(out, *outcome.Error);
    else
        out += "null";
    out += ", \"stage\": ";
    if (outcome.Stage)
        AppendString(out, outcome.Stage);
    else
        out += "null";
    out += ", \"stored\": {";
    const auto stored = StoredEntries(drawing, bounds);
    for (int i = 0; i < kEntryCount; ++i) {
        if (i)
            out += ", ";
        AppendString(out, kEntryNames[i]);
        out += ": ";
        AppendDouble(out, stored[i]);
    }
    out += "}, \"StepX\": ";
    AppendDouble(out, drawing.StepX);
    out += ", \"StepY\": ";
    AppendDouble(out, drawing.StepY);
    out += ", \"red_counts\": ";
    AppendCounts(out, record.RedCounts);
    out += ", \"green_counts\": ";
    AppendCounts(out, record.GreenCounts);
    out += ", \"formula\": ";
    AppendString(out, formula);
    out += ", \"holes\": " + std::to_string(record.Holes);
    out += "}\n";
    return out;
}

int RenderMain(int argc, const char *const *argv, std::ostream &out, std::ostream &err)
{
    TArguments args;
    if (const auto problem = ParseArguments(argc, argv, args)) {
        err << "graph3d-render: " << *problem << " (see --help)\n";
        return 2;
    }
    if (args.Help) {
        out << kUsage;
        return 0;
    }
    if (args.Version) {
        out << VersionText("graph3d-render");
        return 0;
    }
    TEntryTexts texts = DefaultEntryTexts();
    if (!args.Texts.empty())
        std::copy(args.Texts.begin(), args.Texts.end(), texts.begin());
    if (args.EntriesFrom) {
        std::string problem;
        const auto carried = EntriesOfPictureFile(*args.EntriesFrom, problem);
        if (!carried) {
            err << "graph3d-render: " << problem << '\n';
            return 2;
        }
        texts = *carried;
    }
    if (args.Function)
        texts.Formula = *args.Function;
    // A formula that cannot be read is a mistake in the command, as a wrong
    // option is: nothing is drawn or written.
    TFormulaRefusal refusal;
    if (!TFormula::Read(texts.Formula, refusal)) {
        err << BoxText(FormulaRefusedText(refusal)) << '\n';
        return 2;
    }

    // Only what the state declares is set; the run's workspace is written before it is read.
    const auto fresh = MakeUniqueForOverwrite<TDrawing3D>();
    TDrawing3D &drawing = *fresh;
    TBounds bounds;
    // A vector drawing is made of the segments as they are drawn.
    std::vector<TDrawnSegment> segments;
    if (*args.Format == TImageFormat::Svg)
        drawing.Segments = &segments;
    PrepareFreshView(drawing);
    TRunRecord record;
    const TStartOutcome outcome = PerformStart(texts, drawing, bounds, {}, &record);

    int status = outcome.Error ? 1 : 0;
    if (outcome.Error)
        err << BoxText(*outcome.Error) << '\n';
    // A failure while reading leaves the view untouched: nothing to write.
    if (outcome.BeganDrawing()) {
        std::string problem;
        const TPicture picture(drawing.Bitmap, &segments, EntryBlock(texts));
        if (args.Output == "-") {
            if (!WriteImageTo(out, picture, *args.Format))
                problem = "cannot write the picture to standard output";
        } else {
            WriteImage(picture, args.Output, *args.Format, problem);
        }
        if (!problem.empty()) {
            err << "graph3d-render: " << problem << '\n';
            status = 2;
        }
    }
    if (args.Report == "-") {
        out << StartReportJson(outcome, record, drawing, bounds, texts.Formula) << std::flush;
    } else if (!args.Report.empty()) {
        const std::string report = StartReportJson(outcome, record, drawing, bounds, texts.Formula);
        std::string problem;
        if (!WriteFileWhole(args.Report, [&](std::ostream &file) { return static_cast<bool>(file << report); },
                            problem)) {
            err << "graph3d-render: " << problem << '\n';
            status = 2;
        }
    }
    return status;
}
