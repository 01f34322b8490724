#include "Program.h"

#include "Arith.h"
#include "ControlPanel.h"

#include <QApplication>
#include <QByteArray>
#include <QList>

#include <cmath>
#include <cstdio>
#include <cstdlib>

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

void StartProgram()
{
    SetFloatingPointMode();
    // Closing the control panel only hides it; the view window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    Control_Panel = new TControl_Panel();
    Control_Panel->show();
}

namespace {

// What Qt says while it connects to the window system: held back, so that a
// failure to connect is told in one line of our own instead of Qt's several.
QList<QByteArray> gHeld;

void HoldStartUpMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        const QString problem = DisplayProblem(qEnvironmentVariable("QT_QPA_PLATFORM"),
                                               qEnvironmentVariable("DISPLAY"),
                                               qEnvironmentVariable("WAYLAND_DISPLAY"));
        std::fprintf(stderr, "graph3d: %s\n", problem.toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    const QByteArray category = context.category && *context.category && qstrcmp(context.category, "default") != 0
                                    ? QByteArray(context.category) + ": "
                                    : QByteArray();
    gHeld.append(category + message.toLocal8Bit());
}

} // namespace

int RunProgram(int argc, char **argv)
{
    PrepareEnvironment();
    qInstallMessageHandler(HoldStartUpMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    // Connected after all: what Qt had to say on the way is still worth showing.
    for (const QByteArray &m : std::as_const(gHeld))
        std::fprintf(stderr, "%s\n", m.constData());
    gHeld.clear();
    StartProgram();
    return app.exec();
}
