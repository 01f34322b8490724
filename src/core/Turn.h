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
