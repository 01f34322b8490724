#pragma once
// How the drawings a user asks for follow one another: one rule for every
// front-end, which only draws, paints and delivers the user's requests.
//
// There are two kinds of drawing. A Start (the button, Return) draws curve by
// curve and shows each curve as it comes; a turn position (a drag, an arrow key)
// is drawn whole and then shown at once, so a turning surface never shows a
// picture half drawn. Either draws what the fields hold when it begins, so only
// the newest request matters: a request replaces the one waiting, and a Start
// in progress ends at its next curve once anything is waiting. A turn position
// is never interrupted: it takes a fraction of a frame.
//
// A Start's failure is told (the error box) as soon as it happens. A turn
// position's is told only if the turn ends on it: a drag that passes through
// positions that cannot be drawn shows them as a Start would, but the box comes
// once, at the release, and only if the final position fails.
//
//   Ask(Turn), Drive: the position is drawn whole; its failure is kept.
//   Ask(Turn), Ask(Turn), Drive: only the second is drawn.
//   Drive drawing a Start; in its pause Ask(Turn): the Start ends at its next
//     curve (GoesOn is false), then the same Drive draws the position.
//   Ask(Turn) failing, EndTurn, Drive: drawn, then its failure told.
//   Ask(Turn) failing, Ask(Start), Drive: the Start is drawn and tells its own.
#include "Start.h"

#include <optional>
#include <string>

enum class TRunKind { Start, Turn };

// What a front-end does for the queue.
class TRunner {
public:
    // Draws one request from the fields as they are now: a Start with a pause
    // after each curve that asks GoesOn, a turn position whole and then shown.
    virtual TStartOutcome Draw(TRunKind kind) = 0;
    // Shows a failure as a Start's error box does (error without the box's ".").
    virtual void Tell(const std::string &error) = 0;

protected:
    ~TRunner() = default;
};

class TRunQueue {
public:
    // The user asked for a drawing; it replaces any request still waiting.
    void Ask(TRunKind kind);
    // The turn has ended (the button released, the key let go, Escape): the
    // failure of the position it ends on, if any, is told once it is drawn.
    void EndTurn();
    // For a Start's pause after a curve: whether it goes on, nothing newer waiting.
    bool GoesOn() const { return !FWaiting; }
    // Whether a Drive is in progress (its Start may be paused).
    bool Driving() const { return FDriving; }
    // Draws what is waiting, newest request first, until nothing is. Called
    // during a drawing (a click handled in a Start's pause) it returns at once:
    // the drawing ends at its next curve and the Drive in progress goes on.
    void Drive(TRunner &runner);

private:
    std::optional<TRunKind> FWaiting;
    bool FTurnEnding = false;
    bool FDriving = false;
    // The failure of the last turn position drawn, while it is not told.
    std::optional<std::string> FTurnError;
};
