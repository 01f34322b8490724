#pragma once
// What the error box says, from every front-end alike.

#include <string>
#include <string_view>

// The text of the error box: the message, with "." appended when its last
// character sorts after "." (so "Floating point overflow" gets one, while a
// message that already ends in "." or "!" does not).
//   BoxText("Floating point overflow") == "Floating point overflow."
//   BoxText("Done.") == "Done."    BoxText("") == ""
std::string BoxText(std::string_view message);

// The application's title, used as the error box's caption: the program file's
// name without its directory, cut at its first ".", every character after the
// first in lower case.
//   ApplicationTitle("/usr/bin/graph3d") == "graph3d"
//   ApplicationTitle("C:\\Prog\\Graph3D_2005.EXE") == "Graph3d_2005"
std::string ApplicationTitle(std::string_view programPath);
