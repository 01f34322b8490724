#pragma once
// Turning the surface by hand: a rotation of space composed with the typed
// projection, and the field texts that hold the result. Every front-end turns
// the surface through these, so a drag gives the same texts everywhere.

#include "Arith.h"
#include "Start.h"

#include <array>
#include <optional>
#include <string>

// The images i', j', k' of the three unit axis vectors, as the first six
// fields store them.
struct TProjection {
    double I1, I2, J1, J2, K1, K2;
};

// The stored values of the six projection fields, or nothing when one of
// them cannot be stored (it overflows).
std::optional<TProjection> ProjectionOf(const TEntryTexts &texts);

// Space turned by theta about the surface's z axis, then by phi about its x
// axis, seen through p. Angles in radians; each result rounded once to double.
//   i' <- cos theta * i' + sin theta * j',  j' <- -sin theta * i' + cos theta * j'
//   j' <- cos phi * j' + sin phi * k',      k' <- -sin phi * j' + cos phi * k'
// So it works for any typed map, oblique or not.
//   (i', j', k') = ((1, 0), (0, 1), (0, 0)), theta = pi/2: i' = (0, 1), j' = (-1, 0)
TProjection Turned(const TProjection &p, TExtended theta, TExtended phi);

// The angle of a drag over this many raster pixels: half a turn per raster width.
TExtended DragAngle(int pixels);
// One step of the arrow keys: 5 degrees.
TExtended StepAngle(int steps);

// The six field texts for a projection: for each value, the shortest text that
// reads back as the value the field will store. A value too large to store
// keeps all its digits, and Start reports the overflow as for a typed one.
std::array<std::string, 6> ProjectionTexts(const TProjection &p);

using TProjectionTexts = std::array<std::string, 6>;

// A turn by hand in progress, kept alike by every front-end: where a drag
// began (each position is turned from there, not step by step, and Escape
// puts it back), and whether a drag or the arrow keys are turning, so that the
// turn ends once, however it ends (the button released, the key let go, the
// focus gone elsewhere, Escape).
//   BeginDrag(defaults); DragTo(60, -20) -> {"-0.2616169154026", ...}, the
//   default projection turned 18 degrees about z and -6 about x
//   Cancel() -> {"-0.6", "-0.6", "1", "0", "0", "1"}; End() -> false
//   Step(defaults, 1, 0) -> turned 5 degrees about z; End() -> true; End() -> false
class THandTurn {
public:
    // A drag has begun to move from these texts. False, and no turn, when
    // their projection cannot be stored (a field overflows): then it turns nothing.
    bool BeginDrag(const TEntryTexts &texts);
    // The projection texts for the drag's position, (across, down) raster
    // pixels from where it began; nothing without a drag that can turn.
    std::optional<TProjectionTexts> DragTo(int across, int down) const;
    // One arrow-key step, (across, down) steps of 5 degrees from the texts
    // as they are; nothing when their projection cannot be stored. The keys
    // turn until End.
    std::optional<TProjectionTexts> Step(const TEntryTexts &texts, int across, int down);
    // Escape: the projection texts the drag began from, and the turn is over;
    // nothing when no drag is turning.
    std::optional<TProjectionTexts> Cancel();
    // The turn is over: whether one was going on (its last position's failure,
    // if any, is then due to be told: TRunQueue::EndTurn).
    bool End();
    // Whether a drag or the keys are turning.
    bool Turning() const { return FFrom.has_value() || FKeys; }

private:
    TProjectionTexts FFromTexts;
    std::optional<TProjection> FFrom;
    bool FKeys = false;
};
