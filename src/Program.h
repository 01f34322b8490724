#pragma once
// Start-up, shared by the program and its tests.

#include <QString>

// Which Qt platform to ask for, given the user's QT_QPA_PLATFORM, DISPLAY and
// WAYLAND_DISPLAY. A window can place itself only on X11, so X11 (through
// Xwayland under a Wayland session) is preferred wherever a DISPLAY exists;
// the user's own choice stands; with Wayland alone Qt picks its native platform.
//   ("", ":0", "")           -> "xcb"
//   ("", ":0", "wayland-0")  -> "xcb;wayland"   (Qt tries them in order)
//   ("wayland", ":0", "")    -> "wayland"
//   ("", "", "wayland-0")    -> ""              (Qt's own choice)
QString ChoosePlatform(const QString &platform, const QString &display, const QString &waylandDisplay);

// A scale factor the user asked for, made whole: raster pixels stay crisp k x k
// blocks. 1.25 -> 1, 1.5 -> 2, 2 -> 2; below 1 it is 1. Not a number: 0.
int WholeScaleFactor(const QString &factor);

// The one line graph3d prints when no window system can be reached, for the
// same three variables as ChoosePlatform (after its choice).
//   ("xcb", ":199", "")      -> "cannot open display :199"
//   ("", "", "wayland-9")    -> "cannot connect to the Wayland display wayland-9"
QString DisplayProblem(const QString &platform, const QString &display, const QString &waylandDisplay);

// Before the application object exists: the platform and a whole-number scale.
void PrepareEnvironment();

// With the application object: the control panel, and inside its creation the
// view window, which ends the program when it is closed.
void StartProgram();

// The whole program: start-up, then the event loop. Without a display it says
// so on one line and returns 1.
int RunProgram(int argc, char **argv);
