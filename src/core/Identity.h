#pragma once
// What the program says of itself, the same from every front-end: its view's
// caption, its version and its icon.

#include "Drawing3D.h"

#include <string>
#include <string_view>

// The view window's caption, which replaces its form's title when the window is
// made; the page's view shows the same.
inline constexpr const char *kViewCaption = "Function of two Variables";

// The version of graph3d, as its build names it.
extern const char *const kVersion;

// What --version prints: the program, its version, and the extended arithmetic
// the build computes in.
//   VersionText("graph3d") == "graph3d 1.0\nextended arithmetic: x87\n"
std::string VersionText(std::string_view program);

// The program's icon, drawn by its own core: the surface seen from a little
// higher than the default view, on a white 256 x 256 raster.
inline constexpr int kIconSize = 256;
void DrawIcon(TDrawing3D &drawing);
