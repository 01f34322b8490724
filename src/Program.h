#pragma once
// Start-up, shared by the program and its tests.

#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class QApplication;
class TControl_Panel;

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

// What graph3d prints when Qt cannot start: the one line of DisplayProblem
// when Qt said it could not reach the display, else Qt's own words (what it
// said on the way, then the fatal message), so that a missing platform plugin
// or library is not taken for a display problem. Each line begins "graph3d: ".
//   (["qt.qpa.xcb: could not connect to display :199"], "This application failed...", "cannot open display :199")
//     -> "graph3d: cannot open display :199\n"
QString StartUpFailureText(const QStringList &said, const QString &fatal, const QString &displayProblem);

// The largest whole scale, from factor down to 1, at which both windows at
// their places fit in the screen's available area (given in device pixels).
//   (2, 1920 x 1080) -> 1    (2, 3840 x 2160) -> 2    (2, 2400 x 2000) -> 2
int FittingScale(int factor, const QRect &available);

// Before the application object exists: the platform and a whole-number scale.
void PrepareEnvironment();

// The application object, on the platform PrepareEnvironment chose, at a scale
// that fits the screen, with the program's icon. Without a display it says so
// on one line and ends the process with status 1.
std::unique_ptr<QApplication> CreateApplication(int &argc, char **argv);

// What graph3d prints for --help and --version, or nothing for any other
// command line (whose arguments it ignores).
std::optional<std::string> CommandLineAnswer(int argc, const char *const *argv);

// With the application object: the control panel, and inside its creation the
// view window, which ends the program when it is closed. The caller owns the
// panel, and the panel the view; Control_Panel and Draw3D name them meanwhile.
[[nodiscard]] std::unique_ptr<TControl_Panel> StartProgram();

// The whole program: start-up, then the event loop. Without a display it says
// so on one line and returns 1; --help and --version are answered without one.
int RunProgram(int argc, char **argv);
