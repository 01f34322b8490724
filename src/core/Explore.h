#pragma once
// Zooming and panning by hand, going back to where the user began, and the
// history of the views seen: the rules every front-end follows, which only
// translates its events (the wheel, a middle-button or Shift drag, a pinch,
// keys) into these calls and draws what they give, as it does for turning.
//
// A zoom or pan changes the four Scale fields only: the picture window. Each
// of its positions is drawn whole, as a turn position is (TRunKind::Turn), and
// the texts the fields get are the shortest that read back as the values the
// fields store, so that the view shown is exactly a Start's picture of them.

#include "Start.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The picture window as the four Scale fields store it.
struct TScaleWindow {
    double X1, X2, Y1, Y2;
};

// The stored values of the Scale fields, or nothing when one of them cannot be
// stored (it overflows).
std::optional<TScaleWindow> ScaleWindowOf(const TEntryTexts &texts);

using TScaleTexts = std::array<std::string, 4>;

// A place on the raster, in raster pixels from its top-left corner (not
// rounded: a pointer between pixels is where it is).
struct TRasterPoint {
    double X, Y;
};

// The raster's centre, about which the keys zoom.
inline constexpr TRasterPoint kRasterCentre{kImageWidth / 2.0, kImageHeight / 2.0};

// The window whose sides are factor times window's, placed so that the point
// of the picture plane under from in window is under to in the new one; the
// four texts for it, or nothing when the fields cannot hold it (a value beyond
// the fields' format, or both edges of a side storing the same value). In
// extended precision, each edge rounded once to double.
//   window [-4.5, 4.5] x [-2, 2], factor 0.5, from = to = (150, 125):
//     {"-3.375", "1.125", "-0.5", "1.5"}   (the point (-2.25, 1) stays put)
//   the same, factor 1, from (300, 250) to (360, 200): {"-5.4", "3.6", "-2.4", "1.6"}
std::optional<TScaleTexts> Reframed(const TScaleWindow &window, TExtended factor, TRasterPoint from, TRasterPoint to);

// The factor of a turn of the wheel by this many notches (120 units of a
// wheel's delta; fractions from smooth-scrolling devices): 2^(-notches/4), so
// a notch up (positive) zooms in and four halve the window. Whole quarters of
// a halving are exact powers of two.
TExtended ZoomFactor(double notches);

// How long the wheel must rest for its burst of notches to end (one step of
// the history, one failure's box at most).
inline constexpr double kWheelBurstEndMilliseconds = 300;

// A zoom or pan by hand in progress, kept alike by every front-end, as
// THandTurn keeps a turn: where it began (Escape puts it back), and whether
// it is going on, so that it ends once, however it ends.
//   BeginPan(defaults); PanTo(60, -50) -> {"-5.4", "3.6", "-2.4", "1.6"}
//   Notch(defaults, 4, (300, 250), now) -> {"-2.25", "2.25", "-1", "1"}; the
//   burst is over at now + 300 ms (BurstOver); Cancel() gives back where it began
class THandView {
public:
    // A drag that pans (the middle button, Shift and the left button): each
    // position moves the window it began with by (across, down) raster
    // pixels, so that the picture follows the pointer. False, and no pan,
    // when the Scale fields cannot be stored.
    bool BeginPan(const TEntryTexts &texts);
    std::optional<TScaleTexts> PanTo(double across, double down) const;
    // Two fingers: the window they began on scaled by the ratio of their
    // distances (twice as far apart, half the window) about their midpoint,
    // which the picture follows.
    bool BeginPinch(const TEntryTexts &texts, TRasterPoint middle, double distance);
    std::optional<TScaleTexts> PinchTo(TRasterPoint middle, double distance) const;
    // A turn of the wheel over at, or a trackpad's pinch: zooms the window the
    // texts hold now (not the burst's first) by ZoomFactor(notches); while
    // the texts are what the notch before gave and at is where it was, as the
    // window those notches began from zoomed by all of them at once (the same
    // up to rounding; in and out again, exactly the same). The first notch of
    // a burst keeps where it began. Nothing when the zoomed window cannot be
    // held: the wheel does not go further.
    std::optional<TScaleTexts> Notch(const TEntryTexts &texts, double notches, TRasterPoint at,
                                     double milliseconds);
    // Whether a burst of notches has rested long enough to be over.
    bool BurstOver(double milliseconds) const;
    // The keys: + and - zoom a notch about the centre, and Shift with an
    // arrow pans a tenth of the window, (across, down) tenths; the keys' zoom
    // or pan goes on until End, as a burst does.
    std::optional<TScaleTexts> KeyZoom(const TEntryTexts &texts, int notches);
    std::optional<TScaleTexts> KeyPan(const TEntryTexts &texts, int across, int down);
    // Escape: the Scale texts it began with, and it is over; nothing when
    // nothing is going on.
    std::optional<TScaleTexts> Cancel();
    // It is over: whether anything was going on.
    bool End();
    bool Active() const { return FFrom.has_value(); }

private:
    bool Begin(const TEntryTexts &texts);
    TScaleTexts FFromTexts;
    std::optional<TScaleWindow> FFrom;
    TRasterPoint FMiddle{};
    double FDistance = 0;
    double FLastNotch = 0;
    // The notches at one place, also across bursts and key presses: the
    // window they began from, how many, and the texts the last gave (the
    // fields holding anything else, they begin anew).
    TScaleWindow FZoomBase{};
    double FZoomNotches = 0;
    TRasterPoint FZoomAt{};
    std::optional<TScaleTexts> FZoomed;
};

// The steps of the views a user has seen, and where Home goes back to. A step
// is every Start (a button, Return, Draw), every opened picture or link, the
// end of every turn, zoom or pan, and Home; going back and forward walks the
// steps without making new ones, and a new step after going back drops the
// steps ahead of it. A step the same as the one it would follow is not made.
//   Started(a); Ended(b); Back() -> a; Forward() -> b; Back(); Ended(c): b is gone
class TViewSteps {
public:
    // A Start or an opened picture or link: a step, and where Home goes back to.
    void Started(const TEntryTexts &texts);
    // A turn, zoom or pan ended on these texts.
    void Ended(const TEntryTexts &texts);
    // Home: the fourteen fields as at the last Start, with the formula the
    // user has now; a step. Nothing before the first Start.
    std::optional<TEntryTexts> Home(const TEntryTexts &now);
    std::optional<TEntryTexts> Back();
    std::optional<TEntryTexts> Forward();
    // The most steps kept: the oldest go first.
    static constexpr std::size_t kMostSteps = 1000;

private:
    void Add(const TEntryTexts &texts);
    std::vector<TEntryTexts> FSteps;
    std::size_t FAt = 0; // the step shown, while FSteps is not empty
    std::optional<TEntryTexts> FHome;
};
