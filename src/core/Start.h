#pragma once
// A Start, the program's one use case: the fourteen entry texts read into the
// drawing state and the domain, then the drawing run. The window, graph3d-render,
// the icon, the tests and the fuzzers all draw through PerformStart.

#include "Drawing3D.h"
#include "Entry.h"
#include "Surface.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The fourteen fields of the control panel, in the order they are read.
inline constexpr int kEntryCount = 14;
inline constexpr std::array<const char *, kEntryCount> kEntryNames = {
    "EditI1", "EditI2", "EditJ1", "EditJ2", "EditK1", "EditK2", "EditX1",
    "EditX2", "EditY1", "EditY2", "EditBoundX1", "EditBoundX2", "EditBoundY1", "EditBoundY2"};
// Their initial texts, the program's only defaults.
inline constexpr std::array<const char *, kEntryCount> kEntryDefaults = {
    "-0.6", "-0.6", "1", "0", "0", "1", "-4.5", "4.5", "-2", "2", "-2.5", "2.5", "-2.5", "2.5"};

// Where each field is stored, in the same order: the projection and the picture
// window of the drawing state, then the surface domain.
std::array<double *, kEntryCount> EntryTargets(TDrawing3D &drawing, TBounds &bounds);
std::array<double, kEntryCount> StoredEntries(const TDrawing3D &drawing, const TBounds &bounds);

// The texts a Start reads: the fourteen fields, in reading order, and the
// surface's formula (the fifteenth entry, read first). Two are equal when all
// fifteen are.
struct TEntryTexts : std::array<std::string, kEntryCount> {
    std::string Formula{kDefaultFormula};
    bool operator==(const TEntryTexts &) const = default;
};
TEntryTexts DefaultEntryTexts();

// The box's text for a formula that cannot be read:
//   "The formula cannot be read: an operator is missing at character 3"
std::string FormulaRefusedText(const TFormulaRefusal &refusal);

// Reads the fields in order, storing each right after it is read. A failing
// field stops the reading: the fields before it stay stored, the later ones
// keep their previous values.
void ReadParameters(const TEntryTexts &texts, TDrawing3D &drawing, TBounds &bounds);

// A freshly started program's view: a white 600 x 500 raster, all state zero.
void PrepareFreshView(TDrawing3D &drawing);

// How one Start ended.
struct TStartOutcome {
    std::optional<std::string> Error; // the failure's message, without the box's "."
    const char *Stage = nullptr;      // where it failed: "read" or "run"; nullptr when drawn
    // Whether the texts were read whole and the run began (and cleared the
    // view): the raster is then these texts' picture, whole or up to a failure.
    bool BeganDrawing() const { return !Stage || std::string_view(Stage) != "read"; }
};

// The drawing run a Start uses: DrawingRun, or DrawingRunDirect to compare.
using TRunFunction = void (*)(TDrawing3D &, const TBounds &, const TRunHooks &, TRunRecord *, const TFormula *);

// Start: the formula read, then ReadParameters, then the run with the
// window's hooks. A formula that cannot be read, or one of whose constants is
// beyond the range ("Floating point overflow"), stops the Start before any
// field is read. A failure stops it where it happens and is told in the
// outcome; whatever was stored or drawn before it stays. With record, the
// sample count of every curve (and the holes) is kept there.
TStartOutcome PerformStart(const TEntryTexts &texts, TDrawing3D &drawing, TBounds &bounds,
                           const TRunHooks &hooks = {}, TRunRecord *record = nullptr,
                           TRunFunction run = DrawingRun);
