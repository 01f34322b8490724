#pragma once
// A turn kept as an animation: the settings a user chooses (how far it turns,
// how much it tilts, how many frames, how fast), read from their texts with a
// message naming the option or field, and the entry texts of each frame.
// Every front-end (graph3d-render --turn, Save Turn... in the view's menu, the
// page's Save Turn) reads and turns through these.

#include "Start.h"

#include <optional>
#include <string>
#include <string_view>

inline constexpr int kMostTurnFrames = 3600;
inline constexpr int kMostTurnFramesPerSecond = 100;

struct TTurnSettings {
    double Angle = 360;       // degrees about the surface's z axis over the whole turn
    double Tilt = 0;          // degrees about its x axis over the whole turn
    int Frames = 72;          // 1 ... kMostTurnFrames
    int FramesPerSecond = 25; // 1 ... kMostTurnFramesPerSecond
    bool operator==(const TTurnSettings &) const = default;
};

// Each reader takes the text and the name the user knows the value by, and
// gives the value, or nothing with a message naming it:
//   ReadTurnDegrees("--turn", "inf")  -> "--turn needs a finite number of degrees, not \"inf\""
//   ReadTurnFrames("--frames", "0")   -> "--frames needs a whole number of frames from 1 to 3600, not \"0\""
//   ReadTurnFramesPerSecond("--fps", "2.5")
//     -> "--fps needs a whole number of frames a second from 1 to 100, not \"2.5\""
// A number is written as a C program writes one ("90", "-7.5", "1e2"), with no
// spaces; a whole number in decimal digits only.
std::optional<double> ReadTurnDegrees(std::string_view name, std::string_view text, std::string &problem);
std::optional<int> ReadTurnFrames(std::string_view name, std::string_view text, std::string &problem);
std::optional<int> ReadTurnFramesPerSecond(std::string_view name, std::string_view text, std::string &problem);

// The texts of frame k (0 <= k < Frames): frame 0 the texts as they are; frame k
// the texts turning by hand gives for a drag from them by k*Angle/Frames
// degrees about the surface's z axis and k*Tilt/Frames about its x axis (a
// positive angle turns as a drag to the right does, a positive tilt as one
// down), turned once from the texts, never frame by frame. The angle is worked
// in extended precision as ((Angle * k) / Frames) * pi / 180. A projection that
// cannot be stored (a field overflows) turns nothing, as a drag does not: every
// frame keeps the texts, and each Start then fails as the typed texts do.
//   default texts, {360, 0, 72, 25}, k = 1 -> turned 5 degrees about z:
//   "-0.5105610761075", "-0.597716818856", "1.04848814374", "0.0522934456486",
//   "0", "1", and the other eight as they were
TEntryTexts TurnFrameTexts(const TEntryTexts &texts, const TTurnSettings &settings, int k);

// The turn's own text, which an animation file carries beside the entry block:
//   "graph3d-turn 1\nangle 360\ntilt 0\nframes 72\nframes-per-second 25\n"
std::string TurnParametersText(const TTurnSettings &settings);

// A GIF frame's delay in hundredths of a second: 100 / FramesPerSecond rounded
// to the nearest, halves up (25 -> 4, 30 -> 3, 40 -> 3, 100 -> 1).
int GifDelayHundredths(int framesPerSecond);
