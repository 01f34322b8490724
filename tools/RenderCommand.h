#pragma once
// graph3d-render: one Start of a freshly started program, without any window.

#include "Start.h"
#include "TurnFile.h"

#include <iosfwd>
#include <string>
#include <string_view>

// The report as one JSON object; doubles in their shortest round-trip form;
// the formula drawn, and the samples taken where it is undefined ("holes").
std::string StartReportJson(const TStartOutcome &outcome, const TRunRecord &record, const TDrawing3D &drawing,
                            const TBounds &bounds, std::string_view formula);

// The report of a turn: its settings, its formula, and each frame's fourteen
// texts with its failure (null when drawn whole) and where it failed.
std::string TurnReportJson(const TTurnMade &made, const TTurnSettings &settings, std::string_view formula);

// The whole command: the picture or the report goes to out for the file name
// "-", messages to err. Returns the exit status (0 drawn, 1 the Start failed,
// 2 wrong usage or an unwritable file).
int RenderMain(int argc, const char *const *argv, std::ostream &out, std::ostream &err);
