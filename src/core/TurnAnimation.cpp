#include "TurnAnimation.h"

#include "Entry.h"
#include "Turn.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// pi rounded to the extended format.
const TExtended kPi = ExtendedFromBits({0x4000, 0xc90fdaa22168c235ull});

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// A whole number of decimal digits within [least, most], or nothing.
std::optional<int> WholeNumber(std::string_view text, int least, int most)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < least || value > most)
        return std::nullopt;
    return value;
}

// A finite number written whole as from_chars reads one, or nothing: the
// digits with at most one ".", at least one digit, an optional "-" before and
// exponent after; nothing that rounds to infinity, or to 0 from a digit that
// is not 0 (from_chars says the value is out of range for both).
std::optional<double> DecimalNumber(std::string_view text)
{
#ifdef __cpp_lib_to_chars
    double value = 0;
    const char *end = text.data() + text.size();
    // from_chars also reads "inf" and "nan", which are refused here.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
#else
    // A library without from_chars for floating point (emscripten's): the
    // same numbers checked by hand and read by strtod, which the page's C
    // library does in the "C" locale whatever the browser's language.
    std::size_t i = text.starts_with('-') ? 1 : 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    const std::size_t mantissaFrom = i;
    std::size_t count = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        count += digits();
    }
    const std::size_t mantissaEnd = i;
    if (count == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    const bool nonzero = text.substr(mantissaFrom, mantissaEnd - mantissaFrom).find_first_of("123456789") !=
                         std::string_view::npos;
    if (!std::isfinite(value) || (value == 0 && nonzero))
        return std::nullopt;
    return value;
#endif
}

TExtended Radians(double degrees, int k, int frames)
{
    return TExtended(degrees) * TExtended(static_cast<double>(k)) / TExtended(static_cast<double>(frames)) * kPi /
           TExtended(180.0);
}

} // namespace

std::optional<double> ReadTurnDegrees(std::string_view name, std::string_view text, std::string &problem)
{
    const auto value = DecimalNumber(text);
    if (!value)
        problem = std::string(name) + " needs a finite number of degrees, not " + Quoted(text);
    return value;
}

std::optional<int> ReadTurnFrames(std::string_view name, std::string_view text, std::string &problem)
{
    const auto value = WholeNumber(text, 1, kMostTurnFrames);
    if (!value)
        problem = std::string(name) + " needs a whole number of frames from 1 to " + std::to_string(kMostTurnFrames) +
                  ", not " + Quoted(text);
    return value;
}

std::optional<int> ReadTurnFramesPerSecond(std::string_view name, std::string_view text, std::string &problem)
{
    const auto value = WholeNumber(text, 1, kMostTurnFramesPerSecond);
    if (!value)
        problem = std::string(name) + " needs a whole number of frames a second from 1 to " +
                  std::to_string(kMostTurnFramesPerSecond) + ", not " + Quoted(text);
    return value;
}

TEntryTexts TurnFrameTexts(const TEntryTexts &texts, const TTurnSettings &settings, int k)
{
    TEntryTexts frame = texts;
    const auto from = ProjectionOf(texts);
    if (k == 0 || !from)
        return frame;
    const auto turned = ProjectionTexts(Turned(*from, Radians(settings.Angle, k, settings.Frames),
                                               Radians(settings.Tilt, k, settings.Frames)));
    std::copy(turned.begin(), turned.end(), frame.begin());
    return frame;
}

std::string TurnParametersText(const TTurnSettings &settings)
{
    return "graph3d-turn 1\nangle " + ShortestRoundTripText(settings.Angle) + "\ntilt " +
           ShortestRoundTripText(settings.Tilt) + "\nframes " + std::to_string(settings.Frames) +
           "\nframes-per-second " + std::to_string(settings.FramesPerSecond) + "\n";
}

int GifDelayHundredths(int framesPerSecond)
{
    return (200 / framesPerSecond + 1) / 2;
}
