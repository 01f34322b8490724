// The program on a desktop: the scale that fits the screen, the platform, no
// display, --help and --version.
#include "WindowTest.h"

// Checks how the program starts under different screens, scales and environments. The rules behind
// the start (scale, platform, wording of failures) are called directly, while whole starts go
// through RunChild or RunTheProgram and are judged by exit status and output, because Qt settles
// scale and platform when the application object is made. Qt Test runs a slot once for each row of
// the _data slot of the same name, and QFETCH finds a column by its name and type, so the two must
// agree. Lists named environment hold QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY, in that order.
class DesktopTest : public TWindowTest {
    Q_OBJECT

private slots:
    // The desktop's scale, made whole and then lowered until both windows fit
    // the screen; each raster pixel an exact k x k block. Each row on an X
    // server of its own, of the row's size.
    void scaleIsWholeFitsTheScreenAndThePictureCrisp_data()
    {
        // The last column is the scale the child must end with. A factor of 1.5 becomes 2 first;
        // that stays on 3840 x 2160 but falls to 1 on 1920 x 1080.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("dpi");
        QTest::addColumn<int>("ratio");
        QTest::newRow("2048 x 1600, 2") << "2048x1600" << "2" << "" << 2;
        QTest::newRow("2048 x 1600, 1.5 rounds up") << "2048x1600" << "1.5" << "" << 2;
        QTest::newRow("2048 x 1600, 1.25 rounds down") << "2048x1600" << "1.25" << "" << 1;
        QTest::newRow("1920 x 1080, 1.5 does not fit at 2") << "1920x1080" << "1.5" << "" << 1;
        // 144 dpi is 1.5 times the usual 96, so the desktop can ask for a scale by its resolution
        // as well as by the factor.
        QTest::newRow("1920 x 1080, 144 dpi") << "1920x1080" << "" << "144" << 1;
        // Both sources ask for a larger scale at once, and the screen still brings it down to 1.
        QTest::newRow("1920 x 1080, 192 dpi and 2") << "1920x1080" << "2" << "192" << 1;
        QTest::newRow("3840 x 2160, 1.5") << "3840x2160" << "1.5" << "" << 2;
        QTest::newRow("3840 x 2160, 2") << "3840x2160" << "2" << "" << 2;
        QTest::newRow("3840 x 2160, 192 dpi") << "3840x2160" << "" << "192" << 2;
        QTest::newRow("2400 x 2000, 2") << "2400x2000" << "2" << "" << 2;
    }

    void scaleIsWholeFitsTheScreenAndThePictureCrisp()
    {
        QFETCH(QString, screen);
        QFETCH(QString, factor);
        QFETCH(QString, dpi);
        QFETCH(int, ratio);
        TXServer x(screen);
        if (x.Display.isEmpty())
            SKIP_OR_FAIL_IN_CI("needs Xvfb, which did not start");
        // The resolution is a resource on the root window, as a desktop sets it. It must be there
        // before the child starts, since Qt reads it on connecting.
        if (!dpi.isEmpty())
            QCOMPARE(QProcess::execute("xprop", {"-display", x.Display, "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                                                 "RESOURCE_MANAGER", "Xft.dpi:\t" + dpi + "\n"}),
                     0);
        // Naming xcb and emptying WAYLAND_DISPLAY ties the child to the server just started,
        // whatever session the tests themselves run in.
        const auto [status, out] = RunChild(TChild::Scaled, {{"DISPLAY", x.Display},
                                                       {"QT_QPA_PLATFORM", "xcb"},
                                                       {"WAYLAND_DISPLAY", ""},
                                                       {"QT_SCALE_FACTOR", factor}});
        QCOMPARE(status, 0);
        // The line end belongs to the text looked for: without it, "ratio 1" would also be found
        // in "ratio 1.5".
        QVERIFY2(out.contains(QString("ratio %1\n").arg(ratio)), qPrintable(out));
        QVERIFY2(out.contains("screen shows the raster\n"), qPrintable(out));
    }

    // Started again at the scale that fits, the program keeps the display and
    // platform given on its command line (here the only place they are named).
    void scaleAgainKeepsTheCommandLine()
    {
        // A screen on which the factor 2 given below does not fit, so that the scale has to be
        // lowered to 1.
        TXServer x("1920x1080");
        if (x.Display.isEmpty())
            SKIP_OR_FAIL_IN_CI("needs Xvfb, which did not start");
        // With the three variables empty, a child that lost its arguments on the way would have no
        // display left to open.
        const auto [status, out] = RunChild(TChild::Scaled,
                                            {{"DISPLAY", ""},
                                             {"QT_QPA_PLATFORM", ""},
                                             {"WAYLAND_DISPLAY", ""},
                                             {"QT_SCALE_FACTOR", "2"}},
                                            0, {"-platform", "xcb", "-display", x.Display});
        QCOMPARE(status, 0);
        QVERIFY2(out.contains("ratio 1\n"), qPrintable(out));
        QVERIFY2(out.contains("screen shows the raster\n"), qPrintable(out));
    }

    void fittingScaleRule_data()
    {
        // The factor is an upper limit and the result the largest whole scale that fits: 4 on 3840
        // x 2160 gives 3, so the scale goes down by ones and is not halved.
        QTest::addColumn<int>("factor");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<int>("scale");
        QTest::newRow("1920 x 1080 at 2") << 2 << QRect(0, 0, 1920, 1080) << 1;
        QTest::newRow("1920 x 1080 at 3") << 3 << QRect(0, 0, 1920, 1080) << 1;
        QTest::newRow("3840 x 2160 at 2") << 2 << QRect(0, 0, 3840, 2160) << 2;
        QTest::newRow("3840 x 2160 at 4") << 4 << QRect(0, 0, 3840, 2160) << 3;
        QTest::newRow("2400 x 2000 at 2") << 2 << QRect(0, 0, 2400, 2000) << 2;
        // As wide as the screen in the row before, which takes scale 2, but only 1380 high: the
        // height alone can lower the scale, and the area counted is what the desktop leaves free.
        QTest::newRow("a task bar takes the bottom") << 2 << QRect(0, 0, 2400, 1380) << 1;
        // The scale does not go below 1, even on a small screen.
        QTest::newRow("small screen at 1") << 1 << QRect(0, 0, 640, 480) << 1;
        // A factor of 0 is what WholeScaleFactor gives for a text that is no number; it ends as
        // scale 1.
        QTest::newRow("no factor") << 0 << QRect(0, 0, 1920, 1080) << 1;
    }

    void fittingScaleRule()
    {
        QFETCH(int, factor);
        QFETCH(QRect, available);
        QFETCH(int, scale);
        QCOMPARE(FittingScale(factor, available), scale);
    }

    // The platform asked for, from QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY.
    void platformChoice_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("platform");
        QTest::newRow("X11 alone") << QStringList({"", ":0", ""}) << "xcb";
        // Qt tries the platforms of such a list from left to right, so X11 comes first and Wayland
        // is the fallback.
        QTest::newRow("Wayland session with Xwayland") << QStringList({"", ":0", "wayland-0"}) << "xcb;wayland";
        // A platform already named is passed on unchanged, although a display for X11 is there
        // too.
        QTest::newRow("the user's choice") << QStringList({"wayland", ":0", "wayland-0"}) << "wayland";
        // An empty answer names no platform; without DISPLAY, xcb is not asked for.
        QTest::newRow("Wayland alone") << QStringList({"", "", "wayland-0"}) << "";
        QTest::newRow("nothing") << QStringList({"", "", ""}) << "";
    }

    void platformChoice()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, platform);
        QCOMPARE(ChoosePlatform(environment[0], environment[1], environment[2]), platform);
    }

    // QT_SCALE_FACTOR made whole.
    void wholeScaleFactor_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::addColumn<int>("whole");
        QTest::newRow("1") << "1" << 1;
        // Halves go up, so 2.5 gives 3 and 0.5 gives 1.
        QTest::newRow("2.5") << "2.5" << 3;
        QTest::newRow("0.5") << "0.5" << 1;
        // 0 marks a text that is no number, which keeps it apart from a real factor of 1.
        QTest::newRow("junk") << "big" << 0;
    }

    void wholeScaleFactor()
    {
        QFETCH(QString, factor);
        QFETCH(int, whole);
        QCOMPARE(WholeScaleFactor(factor), whole);
    }

    // The one line said when no window system can be reached.
    void displayProblem_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("said");
        QTest::newRow("display nobody listens on") << QStringList({"xcb", ":199", ""}) << "cannot open display :199";
        QTest::newRow("no display at all") << QStringList({"", "", ""})
                                           << "cannot open a display: DISPLAY is not set";
        QTest::newRow("Wayland gone") << QStringList({"wayland", "", "wayland-9"})
                                      << "cannot connect to the Wayland display wayland-9";
        // No platform is named here, yet the Wayland display is blamed: it is the only one the
        // environment gives.
        QTest::newRow("Wayland alone, gone") << QStringList({"", "", "wayland-9"})
                                             << "cannot connect to the Wayland display wayland-9";
        // For a platform that is neither X11 nor Wayland no display is named, just the setting.
        QTest::newRow("other platform") << QStringList({"vnc", "", ""})
                                        << "cannot start the window system (QT_QPA_PLATFORM=vnc)";
    }

    void displayProblem()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, said);
        QCOMPARE(DisplayProblem(environment[0], environment[1], environment[2]), said);
    }

    // Qt's own words where the display is not the problem: a platform plugin
    // that will not load, or one that does not exist.
    void startUpFailureText_data()
    {
        // The first column holds the messages Qt gave before the fatal one, the second the fatal
        // one itself; which of them is passed on depends on whether a display could not be
        // reached.
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QString>("fatal");
        QTest::addColumn<QString>("text");
        const QString fatal = "This application failed to start because no Qt platform plugin could be "
                              "initialized.\n\nAvailable platform plugins are: offscreen, xcb.";
        QTest::newRow("X11 display out of reach")
            << QStringList({"qt.qpa.xcb: could not connect to display :199"}) << fatal
            << "graph3d: cannot open display :199\n";
        // The message about the plugin appears here as well, but the failed connection before it
        // decides: the cause is the display, and Qt's words are dropped.
        QTest::newRow("Wayland display out of reach")
            << QStringList({"Failed to create wl_display (No such file or directory)",
                            "qt.qpa.plugin: Could not load the Qt platform plugin \"wayland\" in \"\" even though "
                            "it was found."})
            << fatal << "graph3d: cannot open display :199\n";
        // The plugin message alone means trouble with the plugin, so everything Qt said is kept.
        // Each line gets the program's name in front, and the blank line inside the fatal text
        // disappears.
        QTest::newRow("plugin that will not load")
            << QStringList({"qt.qpa.plugin: Could not load the Qt platform plugin \"xcb\" in \"\" even though it "
                            "was found."})
            << fatal
            << "graph3d: qt.qpa.plugin: Could not load the Qt platform plugin \"xcb\" in \"\" even though it was "
               "found.\ngraph3d: This application failed to start because no Qt platform plugin could be "
               "initialized.\ngraph3d: Available platform plugins are: offscreen, xcb.\n";
        QTest::newRow("nothing said before") << QStringList() << "no plugin"
                                             << "graph3d: no plugin\n";
    }

    void startUpFailureText()
    {
        QFETCH(QStringList, said);
        QFETCH(QString, fatal);
        QFETCH(QString, text);
        // The display problem is the same fixed text for all rows, which is why the Wayland row
        // expects an X11 display in its answer.
        QCOMPARE(StartUpFailureText(said, fatal, "cannot open display :199"), text);
    }

    // In a Wayland session that has Xwayland the program goes through X11,
    // where it can place its windows.
    void waylandSessionWithXwaylandUsesX11()
    {
        // Asks for the platform of this test process: the child inherits its DISPLAY, so an X
        // server must stand behind it.
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs an X server (scripts/desktop)");
        // The emptied platform leaves the choice to the program, and the made-up Wayland name
        // makes both kinds of display seem present, the case for which ChoosePlatform gives
        // "xcb;wayland".
        const auto [status, out] = RunChild(TChild::Platform, {{"QT_QPA_PLATFORM", ""},
                                                         {"WAYLAND_DISPLAY", "wayland-graph3d-test"},
                                                         {"XDG_SESSION_TYPE", "wayland"}});
        QCOMPARE(status, 0);
        QVERIFY2(out.contains("platform xcb\n"), qPrintable(out));
    }

    // Without a display the program says so on one line and ends with status 1.
    void noDisplayIsOneLineAndStatusOne_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("said");
        QTest::newRow("nobody listens") << ":199" << "graph3d: cannot open display :199\n";
        QTest::newRow("none") << "" << "graph3d: cannot open a display: DISPLAY is not set\n";
    }

    void noDisplayIsOneLineAndStatusOne()
    {
        QFETCH(QString, display);
        QFETCH(QString, said);
        const TProgramRun run = RunTheProgram(display, {});
        QCOMPARE(run.status, 1);
        // The whole of standard error is compared, so a message of Qt's own beside the one line
        // would fail the test.
        QCOMPARE(run.err, said);
        QCOMPARE(run.out, QString());
    }

    // --help and --version are answered on standard output without a window:
    // here without any display to open one on.
    void helpAndVersionNeedNoWindow_data()
    {
        QTest::addColumn<QString>("argument");
        // Only the beginning of the output is fixed by this column; more may follow it.
        QTest::addColumn<QString>("said");
        // The version from the project's build, the arithmetic as configuring chose it.
        QTest::newRow("version") << "--version"
                                 << QString("graph3d %1\nextended arithmetic: %2\n")
                                        .arg(GRAPH3D_PROJECT_VERSION, kExtendedBackend);
        QTest::newRow("help") << "--help" << "usage: graph3d [--help | --version]\n";
        QTest::newRow("help, short") << "-h" << "usage: graph3d [--help | --version]\n";
    }

    void helpAndVersionNeedNoWindow()
    {
        QFETCH(QString, argument);
        QFETCH(QString, said);
        // The argument comes second, after -x, so it must be found in a later place too, and the
        // option before it must not turn the answer into an error.
        const TProgramRun run = RunTheProgram({}, {"-x", argument});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.startsWith(said), qPrintable(run.out));
        // The help must also point to the manual page; the version output is exempt from this.
        QVERIFY2(argument == "--version" || run.out.contains("man graph3d"), qPrintable(run.out));
        QCOMPARE(run.err, QString());
    }
};

int main(int argc, char **argv)
{
    DesktopTest test;
    return WindowTestMain(argc, argv, test);
}

#include "DesktopTest.moc"
