#pragma once
// graph3d-render: one Start of a freshly started program, without any window.

#include "Drawing3D.h"
#include "Entry.h"
#include "Surface.h"

#include <array>
#include <iosfwd>
#include <optional>
#include <string>

// Everything one Start did, for the report.
struct TStartOutcome {
    std::optional<std::string> Error; // the failure's message, without the box's "."
    const char *Stage = nullptr;      // nullptr, "read" or "run"
    TRunRecord Record;
};

// A freshly started program's view: a white 600 x 500 raster, all state zero.
void PrepareFreshView(TDrawing3D &drawing);

// Start: read the fourteen texts into the drawing state and the domain, then
// the drawing run. Failures are caught and told in the outcome.
TStartOutcome PerformStart(const std::array<std::string, kEntryCount> &texts, TDrawing3D &drawing,
                           TBounds &bounds, const TRunHooks &hooks = {});

// The report as one JSON object; doubles in their shortest round-trip form.
std::string StartReportJson(const TStartOutcome &outcome, const TDrawing3D &drawing, const TBounds &bounds);

// The whole command: returns the exit status (0 drawn, 1 the Start failed,
// 2 wrong usage or an unwritable file).
int RenderMain(int argc, const char *const *argv, std::ostream &out, std::ostream &err);
