#pragma once
// A turn of the surface as an animation file: every frame a Start of that
// frame's texts (TurnFrameTexts), drawn whole by the core into one view as a
// turn position is, then stored as APNG or GIF. Used by graph3d-render --turn,
// the view's Save Turn... and the page's Save Turn.
//
// Both formats hold the mesh's three colours in an indexed palette, with a
// fourth, transparent entry. The first frame is whole; each after it is the
// bounding rectangle of the pixels that differ from the frame before, which
// stays around it: either the rectangle whole, or laid over the frame before
// with the pixels that did not change transparent, whichever stores the
// smaller. A frame equal to the one before is still stored, as its first
// pixel left as it was, so every file has exactly Frames frames. It loops
// forever.
//   APNG: acTL/fcTL/fdAT around the PNG chunks; each frame's delay exactly
//   1/FramesPerSecond s; the entry block of frame 0's texts in the iTXt chunk
//   "graph3d" as every PNG graph3d writes has it, the turn's parameters
//   (TurnParametersText) in a tEXt chunk "graph3d-turn".
//   GIF 89a: delays in whole hundredths of a second (GifDelayHundredths:
//   rounded); the Netscape loop extension; the entry block, then the turn's
//   parameters, each in a comment extension of its own.

#include "Raster.h"
#include "Start.h"
#include "TurnAnimation.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class TTurnFormat { Apng, Gif };

// The zlib level of an APNG's frames, chosen by measurement on the default
// 72-frame turn (docs/speed.md): level 4 makes 1.31 MB in 0.15 s of processor
// time, 6 saves 5 % for two thirds more time, 9 saves 6 % for three times it.
inline constexpr int kTurnPngLevel = 4;

// The format a name asks for: "apng", "png" (a turn in PNG is APNG) or "gif",
// any case; nothing for any other.
std::optional<TTurnFormat> TurnFormatNamed(const std::string &name);
// The format a file name asks for by its extension (.png, .apng, .gif, any case).
std::optional<TTurnFormat> TurnFormatFor(const std::string &path);

// Frames in, file bytes out. Add each frame's raster in order, then Finish.
class TTurnEncoder {
public:
    TTurnEncoder(TTurnFormat format, int width, int height, const TTurnSettings &settings, std::string entries);
    ~TTurnEncoder();
    TTurnEncoder(const TTurnEncoder &) = delete;
    TTurnEncoder &operator=(const TTurnEncoder &) = delete;
    // False when the raster holds a colour other than the mesh's three (white,
    // red, green), or the encoder fails; the file is then not made.
    bool Add(const TRaster &raster);
    // The whole file, once every frame was added; nothing after a failure.
    std::optional<std::string> Finish();

private:
    struct TState;
    TState *F;
};

// One frame as it was made: the texts it was drawn from and how its Start ended.
struct TTurnFrame {
    TEntryTexts Texts;
    TStartOutcome Outcome;
};

struct TTurnMade {
    std::vector<TTurnFrame> Frames;
    std::string Bytes; // the whole file
};

// Draws every frame of the turn from texts and makes the file. A frame that
// cannot be drawn stays as its Start leaves the view (a failure while reading
// leaves the frame before; one while drawing, the curves drawn before it), and
// the turn goes on. progress, if given, is told after each frame how many are
// done; when it returns false the turn stops and nothing is made. False when
// stopped, or when the encoder fails (then Bytes is empty).
bool MakeTurn(const TEntryTexts &texts, const TTurnSettings &settings, TTurnFormat format, TTurnMade &made,
              const std::function<bool(int done)> &progress = {});

// The warning for the frames that could not be drawn whole, grouped by their
// message, frames counted from 0 as the report counts them; empty when every
// frame was drawn:
//   "Frames 3 to 5, 9, 10 could not be drawn whole: Floating point overflow"
//   "Frame 0 could not be drawn whole: Invalid floating point operation"
std::string TurnFailuresText(const TTurnMade &made);
