#include "TurnAnimation.h"

#include "Entry.h"
#include "Turn.h"

#include <charconv>
#include <cmath>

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

TExtended Radians(double degrees, int k, int frames)
{
    return TExtended(degrees) * TExtended(static_cast<double>(k)) / TExtended(static_cast<double>(frames)) * kPi /
           TExtended(180.0);
}

} // namespace

std::optional<double> ReadTurnDegrees(std::string_view name, std::string_view text, std::string &problem)
{
    double value = 0;
    const char *end = text.data() + text.size();
    // from_chars takes no leading "+" and no spaces; it does take "inf" and
    // "nan", which are refused below.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
        problem = std::string(name) + " needs a finite number of degrees, not " + Quoted(text);
        return std::nullopt;
    }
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
