#include "Program.h"

#include "Arith.h"
#include "ControlPanel.h"
#include "Identity.h"
#include "Image.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

QString ChoosePlatform(const QString &platform, const QString &display, const QString &waylandDisplay)
{
    if (!platform.isEmpty() || display.isEmpty())
        return platform;
    return waylandDisplay.isEmpty() ? QStringLiteral("xcb") : QStringLiteral("xcb;wayland");
}

int WholeScaleFactor(const QString &factor)
{
    bool ok = false;
    const double value = factor.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // Halves round up, as Qt rounds a screen's own factor.
    return value < 1.5 ? 1 : static_cast<int>(std::min(std::floor(value + 0.5), 64.0));
}

QString DisplayProblem(const QString &platform, const QString &display, const QString &waylandDisplay)
{
    // Left to itself, Qt goes for Wayland where only Wayland is named.
    const QString chosen = !platform.isEmpty() ? platform : display.isEmpty() && !waylandDisplay.isEmpty() ? "wayland" : "xcb";
    const QStringList tried = chosen.split(';');
    if (tried.first() == "xcb")
        return display.isEmpty() ? QStringLiteral("cannot open a display: DISPLAY is not set")
                                 : QStringLiteral("cannot open display %1").arg(display);
    if (tried.first() == "wayland")
        return waylandDisplay.isEmpty() ? QStringLiteral("cannot open a display: WAYLAND_DISPLAY is not set")
                                        : QStringLiteral("cannot connect to the Wayland display %1").arg(waylandDisplay);
    return QStringLiteral("cannot start the window system (QT_QPA_PLATFORM=%1)").arg(platform);
}

QString StartUpFailureText(const QStringList &said, const QString &fatal, const QString &displayProblem)
{
    // How Qt's X11 and Wayland platforms say the display is out of reach.
    const bool display = std::any_of(said.begin(), said.end(), [](const QString &line) {
        return line.contains(QLatin1String("could not connect to display"), Qt::CaseInsensitive) ||
               line.contains(QLatin1String("Failed to create wl_display"), Qt::CaseInsensitive);
    });
    if (display)
        return "graph3d: " + displayProblem + "\n";
    QString text;
    for (const QString &line : said + fatal.split('\n', Qt::SkipEmptyParts))
        text += "graph3d: " + line + "\n";
    return text;
}

namespace {

// The part of the desktop both windows cover at scale 1: the view's frame at
// 185, 155 around its 600 x 500 client area, with room for a window manager's
// borders and title bar. The panel lies within it.
constexpr int kWindowsRight = 185 + 600 + 10;
constexpr int kWindowsBottom = 155 + 500 + 40;

} // namespace

int FittingScale(int factor, const QRect &available)
{
    int k = std::max(factor, 1);
    while (k > 1 && (k * kWindowsRight > available.right() + 1 || k * kWindowsBottom > available.bottom() + 1))
        --k;
    return k;
}

void PrepareEnvironment()
{
    const QString platform = ChoosePlatform(qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
                                            qEnvironmentVariable("WAYLAND_DISPLAY"));
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform.toLocal8Bit());
    // The desktop's scale is honoured, made whole, so that every raster pixel
    // is shown as an exact block of screen pixels.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        const int factor = WholeScaleFactor(qEnvironmentVariable("QT_SCALE_FACTOR"));
        if (factor > 0)
            qputenv("QT_SCALE_FACTOR", QByteArray::number(factor));
        else
            qunsetenv("QT_SCALE_FACTOR");
    }
}

namespace {

// What a screen reader is told a widget is, where Qt's own guess for a plain
// widget does not fit: the two windows are windows, the image a picture.
QAccessibleInterface *AccessibleRole(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("TImage"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("TControl_Panel") || className == QLatin1String("TDraw3D"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

} // namespace

std::unique_ptr<TControl_Panel> StartProgram()
{
    static const bool rolesInstalled = (QAccessible::installFactory(AccessibleRole), true);
    (void)rolesInstalled;
    SetFloatingPointMode();
    // Closing the control panel only hides it; the view window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    auto panel = std::make_unique<TControl_Panel>();
    Control_Panel = panel.get();
    panel->show();
    return panel;
}

namespace {

constexpr const char *kUsage =
    "usage: graph3d [--help | --version]\n"
    "Draws z = cos(4x^2 + 2y^2) * exp(-(x^2 + y^2)) as a red-and-green wire mesh under any\n"
    "parallel projection you type in. Two windows open: the Control Panel, with fourteen number\n"
    "fields, Start and Exit, and the Function of two Variables view, where Start draws the mesh\n"
    "curve by curve. Other arguments are ignored.\n"
    "  --help     this text\n"
    "  --version  the version, and which extended arithmetic the build uses\n"
    "The fields, the numbers they take and the messages: man graph3d. The same picture into a\n"
    "file: graph3d-render.\n";

// What Qt says while it connects to the window system: held back, so that a
// failure to connect is told in one line of our own instead of Qt's several.
QList<QByteArray> gHeld;

void HoldStartUpMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        const QString problem = DisplayProblem(qEnvironmentVariable("QT_QPA_PLATFORM"),
                                               qEnvironmentVariable("DISPLAY"),
                                               qEnvironmentVariable("WAYLAND_DISPLAY"));
        QStringList said;
        for (const QByteArray &line : std::as_const(gHeld))
            said << QString::fromLocal8Bit(line);
        std::fputs(StartUpFailureText(said, message, problem).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    const QByteArray category = context.category && *context.category && qstrcmp(context.category, "default") != 0
                                    ? QByteArray(context.category) + ": "
                                    : QByteArray();
    gHeld.append(category + message.toLocal8Bit());
}

// Connects to the window system; a failure ends the process with one line.
std::unique_ptr<QApplication> ConnectedApplication(int &argc, char **argv)
{
    qInstallMessageHandler(HoldStartUpMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(nullptr);
    // Connected after all: what Qt had to say on the way is still worth showing.
    for (const QByteArray &m : std::as_const(gHeld))
        std::fprintf(stderr, "%s\n", m.constData());
    gHeld.clear();
    return app;
}

QIcon ProgramIcon()
{
    const auto drawing = std::make_unique<TDrawing3D>();
    DrawIcon(*drawing);
    return QIcon(QPixmap::fromImage(RasterImage(drawing->Bitmap)));
}

} // namespace

std::optional<std::string> CommandLineAnswer(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h")
            return kUsage;
        if (a == "--version")
            return VersionText("graph3d");
    }
    return std::nullopt;
}

std::unique_ptr<QApplication> CreateApplication(int &argc, char **argv)
{
    PrepareEnvironment();
    // The application object takes Qt's own arguments (-display, -platform...)
    // out of argv; a second one is given them again.
    const std::vector<char *> arguments(argv, argv + argc + 1);
    const int argumentCount = argc;
    auto app = ConnectedApplication(argc, argv);
    // The scale was made whole before the screen was known. Where the windows
    // would not fit at it, the application starts again at one that fits: the
    // scale can be set only before the application object exists.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const qreal ratio = screen->devicePixelRatio();
        const int factor = qRound(ratio);
        const QRect available = screen->availableGeometry();
        const int fit = FittingScale(factor, QRect(available.topLeft() * ratio, available.size() * ratio));
        if (fit < factor) {
            // The screen's own share of the ratio stays; the global factor makes up the rest.
            const double global = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                      ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                      : 1.0;
            qputenv("QT_SCALE_FACTOR", QByteArray::number(fit / (ratio / global), 'g', 17));
            app.reset();
            argc = argumentCount;
            std::copy(arguments.begin(), arguments.end(), argv);
            app = ConnectedApplication(argc, argv);
        }
    }
    SetFloatingPointMode();
    QApplication::setWindowIcon(ProgramIcon());
    return app;
}

int RunProgram(int argc, char **argv)
{
    if (const auto answer = CommandLineAnswer(argc, argv)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    const auto app = CreateApplication(argc, argv);
    const auto panel = StartProgram();
    return app->exec();
}
