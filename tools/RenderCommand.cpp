#include "RenderCommand.h"

#include "Entry.h"
#include "Identity.h"
#include "Messages.h"
#include "PictureEntries.h"
#include "ImageFile.h"
#include "Portable.h"
#include "TurnFile.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

namespace {

constexpr const char *kUsage =
    "usage: graph3d-render [-o FILE] [--format FORMAT] [--json REPORT] [--function FORMULA]\n"
    "                      [--turn ANGLE[,TILT] [--frames N] [--fps F]]\n"
    "                      [--entries-from PICTURE | T1 ... T14]\n"
    "Draws the mesh of one Start, as the program's view window would show it, into FILE\n"
    "(default graph3d.png). T1 ... T14 are the control panel's fields in order (EditI1 EditI2\n"
    "EditJ1 EditJ2 EditK1 EditK2 EditX1 EditX2 EditY1 EditY2 EditBoundX1 EditBoundX2 EditBoundY1\n"
    "EditBoundY2); without them, the fields' defaults. Texts may begin with '-'; every argument\n"
    "after '--' is a text.\n"
    "  -o FILE          the picture file; - writes the picture to standard output\n"
    "  --format FORMAT  png, ppm, bmp or svg (the drawn segments as a vector drawing); by\n"
    "                   default what FILE's extension says, png for -; with --turn apng\n"
    "                   or gif (png is APNG), needed with -o -\n"
    "  --json REPORT    also write an account of the Start as JSON\n"
    "  --function FORMULA\n"
    "                   the surface z = FORMULA, in x and y (by default\n"
    "                   cos(4*x^2 + 2*y^2) * exp(-(x^2 + y^2))); see graph3d-render(1)\n"
    "  --entries-from PICTURE\n"
    "                   the fourteen texts a PNG, GIF, SVG or PPM picture graph3d wrote carries,\n"
    "                   and its formula, in place of T1 ... T14 (every PNG, SVG and PPM it\n"
    "                   writes carries them); --function replaces the formula\n"
    "  --turn ANGLE[,TILT]\n"
    "                   an animation of the surface turning ANGLE degrees about its z axis\n"
    "                   (a positive one as a drag to the right turns it) and TILT about its\n"
    "                   x axis (default 0), frame k turned k/N of the way, into FILE (.png:\n"
    "                   animated PNG, .gif); frame 0 is the texts as given; it loops forever\n"
    "  --frames N       frames in the turn, 1 to 3600 (default 72)\n"
    "  --fps F          frames a second, 1 to 100 (default 25; a GIF keeps delays in whole\n"
    "                   hundredths of a second, rounded)\n"
    "  --version        the version, and which extended arithmetic the build uses\n"
    "  -h, --help       this text\n"
    "Exit status: 0 drawn, 1 the Start failed (its message on stderr; with --turn, a frame\n"
    "failed: which and why on stderr, the file still written), 2 wrong usage, a\n"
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
    std::optional<std::string> FormatName;
    std::optional<std::string> Turn, Frames, Fps;
    TTurnSettings TurnSettings;
    TTurnFormat TurnFormat = TTurnFormat::Apng;
    std::vector<std::string> Texts;
    std::optional<std::string> EntriesFrom;
    std::optional<std::string> Function;
    bool Help = false;
    bool Version = false;
};

// The turn's options read (--turn, --frames, --fps, the format), or what is wrong.
std::optional<std::string> TurnArguments(TArguments &args)
{
    std::string problem;
    TTurnSettings &turn = args.TurnSettings;
    const std::string &value = *args.Turn;
    const auto comma = value.find(',');
    const auto angle = ReadTurnDegrees("--turn", value.substr(0, comma), problem);
    if (!angle)
        return problem;
    turn.Angle = *angle;
    if (comma != std::string::npos) {
        const auto tilt = ReadTurnDegrees("--turn's tilt", value.substr(comma + 1), problem);
        if (!tilt)
            return problem;
        turn.Tilt = *tilt;
    }
    if (args.Frames) {
        const auto frames = ReadTurnFrames("--frames", *args.Frames, problem);
        if (!frames)
            return problem;
        turn.Frames = *frames;
    }
    if (args.Fps) {
        const auto fps = ReadTurnFramesPerSecond("--fps", *args.Fps, problem);
        if (!fps)
            return problem;
        turn.FramesPerSecond = *fps;
    }
    std::optional<TTurnFormat> format;
    if (args.FormatName) {
        if (!(format = TurnFormatNamed(*args.FormatName)))
            return "unknown animation format " + *args.FormatName + " (use apng or gif)";
    } else if (args.Output == "-") {
        return "a turn to standard output needs --format apng or gif";
    } else if (!(format = TurnFormatFor(args.Output))) {
        return "cannot tell the animation format of " + args.Output + " (use .png or .gif, or --format)";
    }
    args.TurnFormat = *format;
    if (args.Output == "-" && args.Report == "-")
        return "the animation and the report cannot both go to standard output";
    return std::nullopt;
}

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
        } else if (!textsOnly && (a == "--turn" || a == "--frames" || a == "--fps")) {
            // The value always follows, also when it begins with "-" (a turn to the left).
            if (i + 1 == argc)
                return std::string(a) + (a == "--turn" ? " needs an angle in degrees" : " needs a number");
            (a == "--turn" ? args.Turn : a == "--frames" ? args.Frames : args.Fps) = argv[++i];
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
            } else {
                args.FormatName = value;
            }
        } else if (!textsOnly && a.size() > 2 && a.substr(0, 2) == "--") {
            return "unknown option " + std::string(a) + " (put texts that begin with -- after --)";
        } else {
            args.Texts.emplace_back(a); // "-0.6" and friends are texts
        }
    }
    // The turn's values first: "--turn -o x.gif" took "-o" for the angle.
    if (args.Turn) {
        if (auto problem = TurnArguments(args))
            return problem;
    }
    if (args.EntriesFrom && !args.Texts.empty())
        return "--entries-from takes the place of the texts: give one or the other";
    if (!args.Texts.empty() && args.Texts.size() != static_cast<std::size_t>(kEntryCount))
        return "expected 0 or 14 texts, got " + std::to_string(args.Texts.size());
    if (args.Turn)
        return std::nullopt;
    if (args.Frames || args.Fps)
        return std::string(args.Frames ? "--frames" : "--fps") + " goes with --turn";
    if (args.FormatName && !(args.Format = ImageFormatNamed(*args.FormatName)))
        return "unknown picture format " + *args.FormatName + " (use png, ppm, bmp or svg)";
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

std::string TurnReportJson(const TTurnMade &made, const TTurnSettings &settings, std::string_view formula)
{
    std::string out = "{\"turn\": {\"angle\": ";
    AppendDouble(out, settings.Angle);
    out += ", \"tilt\": ";
    AppendDouble(out, settings.Tilt);
    out += ", \"frames\": " + std::to_string(settings.Frames);
    out += ", \"fps\": " + std::to_string(settings.FramesPerSecond);
    out += "}, \"formula\": ";
    AppendString(out, formula);
    out += ", \"frames\": [";
    for (std::size_t k = 0; k < made.Frames.size(); ++k) {
        const TTurnFrame &frame = made.Frames[k];
        out += k ? ",\n  " : "\n  ";
        out += "{\"frame\": " + std::to_string(k) + ", \"texts\": [";
        for (int i = 0; i < kEntryCount; ++i) {
            if (i)
                out += ", ";
            AppendString(out, frame.Texts[i]);
        }
        out += "], \"error\": ";
        if (frame.Outcome.Error)
            AppendString(out, *frame.Outcome.Error);
        else
            out += "null";
        out += ", \"stage\": ";
        if (frame.Outcome.Stage)
            AppendString(out, frame.Outcome.Stage);
        else
            out += "null";
        out += "}";
    }
    out += "\n]}\n";
    return out;
}

namespace {

// graph3d-render --turn: every frame drawn, then the file made whole.
int RenderTurn(const TArguments &args, const TEntryTexts &texts, std::ostream &out, std::ostream &err)
{
    TTurnMade made;
    int status = 0;
    if (!MakeTurn(texts, args.TurnSettings, args.TurnFormat, made)) {
        err << "graph3d-render: the animation could not be made\n";
        return 2;
    }
    if (const std::string failures = TurnFailuresText(made); !failures.empty()) {
        err << "graph3d-render: warning: " << failures << '\n';
        status = 1;
    }
    std::string problem;
    if (args.Output == "-") {
        if (!out.write(made.Bytes.data(), static_cast<std::streamsize>(made.Bytes.size())) || !out.flush())
            problem = "cannot write the animation to standard output";
    } else {
        WriteFileWhole(args.Output, [&](std::ostream &file) {
            return static_cast<bool>(file.write(made.Bytes.data(), static_cast<std::streamsize>(made.Bytes.size())));
        }, problem);
    }
    if (!problem.empty()) {
        err << "graph3d-render: " << problem << '\n';
        status = 2;
    }
    if (!args.Report.empty()) {
        const std::string report = TurnReportJson(made, args.TurnSettings, texts.Formula);
        if (args.Report == "-") {
            out << report << std::flush;
        } else if (!WriteFileWhole(args.Report, [&](std::ostream &file) { return static_cast<bool>(file << report); },
                                   problem)) {
            err << "graph3d-render: " << problem << '\n';
            status = 2;
        }
    }
    return status;
}

} // namespace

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

    if (args.Turn)
        return RenderTurn(args, texts, out, err);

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
