#pragma once
// What the window tests share: finding and typing into the fields, comparing
// the screen with the raster, recording error boxes, the picture graph3d-render
// draws, X servers and child processes of their own; and the fixture every
// window test starts from: a freshly started program.

#include "ControlPanel.h"
#include "Edit.h"
#include "ErrorBox.h"
#include "Graph3d_2005.h"
#include "Identity.h"
#include "Image.h"
#include "PictureEntries.h"
#include "Program.h"
#include "RasterTestUtil.h"
#include "RenderCommand.h"
#include "Turn.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

#include <sys/resource.h>

inline QLineEdit *Edit(const char *name)
{
    return Control_Panel->findChild<QLineEdit *>(name);
}

inline QPushButton *Button(const char *name)
{
    return Control_Panel->findChild<QPushButton *>(name);
}

inline void Type(const std::string &field, const QString &text)
{
    QLineEdit *edit = Edit(field.c_str());
    edit->selectAll();
    edit->del();
    // Keys can be typed only for ASCII; anything else goes in as an input method would put it.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    if (ascii)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

inline void ClickStart()
{
    QTest::mouseClick(Button("Start_Button"), Qt::LeftButton);
}

// Whether the screen shows the raster: raster pixel (x, y) as the k x k block
// at k(o + (x, y)) of the view's client area, k the scale factor and o where
// the image's corner is (1, 1 unless scrolled), wherever the scroll area's
// viewport shows it. The panel clips the image's last row and column. What is
// compared is what the window system holds, not a fresh rendering.
inline QString ScreenDiffersFromRaster()
{
    const qreal k = Draw3D->devicePixelRatio();
    // The offscreen platform hands back its grabs at the logical size: there the
    // window is rendered afresh instead, through the same paint code.
    const bool scaledOffscreen = k != 1 && QGuiApplication::platformName() == "offscreen";
    const QImage shot = (scaledOffscreen ? Draw3D->grab() : Draw3D->screen()->grabWindow(Draw3D->winId()))
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    const TRaster &r = Draw3D->Bitmap;
    const int K = static_cast<int>(k);
    const QPoint origin = Draw3D->Image->mapTo(Draw3D, QPoint(0, 0));
    const QWidget *viewport = Draw3D->Scroll->viewport();
    const QRect visible(viewport->mapTo(Draw3D, QPoint(0, 0)), viewport->size());
    if (K != k || shot.width() < K * Draw3D->width() || shot.height() < K * Draw3D->height())
        return QString("screen %1 x %2 at scale %3").arg(shot.width()).arg(shot.height()).arg(k);
    int differing = 0, compared = 0;
    QString first;
    for (int y = 0; y + 1 < r.Height(); ++y)
        for (int x = 0; x + 1 < r.Width(); ++x) {
            const QPoint at = origin + QPoint(x, y);
            if (!visible.contains(at))
                continue;
            ++compared;
            const TRgb c = PixelAt(r, x, y);
            const QRgb want = qRgb(c.R, c.G, c.B);
            for (int dy = 0; dy < K; ++dy)
                for (int dx = 0; dx < K; ++dx)
                    if (shot.pixel(K * at.x() + dx, K * at.y() + dy) != want && differing++ == 0)
                        first = QString("raster (%1, %2)").arg(x).arg(y);
        }
    if (compared == 0)
        return "no raster pixel is in view";
    return differing ? QString("%1 screen pixels differ from the raster, first at %2").arg(differing).arg(first)
                     : QString();
}

// What error boxes came up while it lived, each read at the moment it came up;
// it answers each with OK.
struct TBoxSeen {
    int count = 0;
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool ok = false;
    QString screen; // ScreenDiffersFromRaster() as the box came up
};

class TBoxRecorder {
public:
    TBoxRecorder()
    {
        SetErrorBoxSink([this](QMessageBox &box) {
            ++Seen.count;
            Seen.text = box.text();
            Seen.title = box.windowTitle();
            Seen.icon = box.icon();
            Seen.buttons = static_cast<int>(box.buttons().size());
            Seen.ok = box.button(QMessageBox::Ok) != nullptr;
            Seen.screen = ScreenDiffersFromRaster();
        });
    }
    ~TBoxRecorder() { SetErrorBoxSink({}); }
    TBoxSeen Seen;
};

// The raster graph3d-render draws for the same texts, and its curves' sample counts.
inline std::unique_ptr<TDrawing3D> Rendered(const TEntryTexts &texts, TRunRecord *record = nullptr)
{
    TFreshStart start = FreshStart(texts);
    if (record)
        *record = start.Record;
    return std::move(start.Drawing);
}


// What xprop says of a property of a widget's window, in the given format
// (xprop's own by default); empty off X11.
inline QString XProperty(QWidget *w, const QString &property, const QString &format = {})
{
    QStringList args = {"-id", QString::number(w->winId()), "-notype"};
    if (!format.isEmpty())
        args << "-f" << property << format;
    QProcess xprop;
    xprop.start("xprop", args << property);
    xprop.waitForFinished(10000);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

inline bool HasIconProperty(QWidget *w)
{
    // Width and height first, then the pixels.
    return XProperty(w, "_NET_WM_ICON", "32c").startsWith("_NET_WM_ICON = 256, 256, ");
}

inline bool WindowManagerRuns()
{
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
    xprop.waitForFinished(10000);
    return xprop.readAllStandardOutput().contains("window id");
}

// Where something a test needs from the machine could not be started: skipped
// on a developer's machine, a failure in CI (CI=true), which installs and starts
// everything the suite needs, so that a missing piece cannot pass unnoticed.
#define SKIP_OR_FAIL_IN_CI(message)                                                                                   \
    do {                                                                                                               \
        if (qEnvironmentVariable("CI") == "true")                                                                      \
            QFAIL(message);                                                                                            \
        QSKIP(message);                                                                                                \
    } while (false)

// An X server of its own, of the given size, for as long as it lives. Display
// is empty where none could be started.
struct TXServer {
    explicit TXServer(const QString &size)
    {
        // Kept as it is when its last client leaves: the resources set stay.
        Server.start("Xvfb", {"-displayfd", "1", "-noreset", "-screen", "0", size + "x24", "-nolisten", "tcp"});
        if (Server.waitForReadyRead(20000))
            Display = ":" + QString::fromLatin1(Server.readLine()).trimmed();
    }
    ~TXServer()
    {
        Server.kill();
        Server.waitForFinished();
    }
    QProcess Server;
    QString Display;
};

// What a child process of a window test does: a whole program of its own, for
// what ends the process or needs a start-up of its own.
enum class TChild {
    Platform,        // tells the platform Qt chose, and ends
    Scaled,          // draws the default picture; tells the scale and whether the screen shows it
    QueuedStarts,    // queues 3,000 Starts during the first curve
    ExitMidRun,      // presses Exit at the tenth curve
    CloseViewMidRun, // closes the view at the tenth curve
    CopyThenExit,    // draws the default picture, copies it, presses Exit
};

// The fixture: each test begins with a freshly started program, and ends it.
class TWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

protected:
    std::unique_ptr<TControl_Panel> FPanel;

    // The program itself, with no display but the one given and these
    // arguments: its exit status (-1 when it did not end normally) and output.
    struct TProgramRun {
        int status;
        QString out, err;
    };
    static TProgramRun RunTheProgram(const QString &display, const QStringList &args)
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
            env.remove(name);
        if (!display.isEmpty())
            env.insert("DISPLAY", display);
        program.setProcessEnvironment(env);
        program.start(GRAPH3D_PROGRAM, args);
        const bool ended = program.waitForFinished(60000) && program.exitStatus() == QProcess::NormalExit;
        return {ended ? program.exitCode() : -1, QString::fromLocal8Bit(program.readAllStandardOutput()),
                QString::fromLocal8Bit(program.readAllStandardError())};
    }

    // Presses the left button on the image at the first point, moves through
    // the others with it held, and lets go at the last unless told not to.
    static void Drag(const QList<QPoint> &points, bool release = true)
    {
        QWidget *image = Draw3D->Image;
        QTest::mousePress(image, Qt::LeftButton, {}, points.first());
        for (const QPoint &p : points.mid(1)) {
            QMouseEvent move(QEvent::MouseMove, p, image->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(image, &move);
        }
        if (release)
            QTest::mouseRelease(image, Qt::LeftButton, {}, points.last());
    }

    // Draws the default picture, hides the view if asked, types the edits and
    // presses Start again; returns what the error boxes showed, and the first
    // picture's hash.
    using TEdits = std::vector<std::pair<std::string, std::string>>;
    static TBoxSeen FailingStartAfterAPicture(const TEdits &edits, uint64_t &before, bool hideView)
    {
        ClickStart();
        before = RasterHash(Draw3D->Bitmap);
        if (hideView)
            Draw3D->hide();
        for (const auto &[field, text] : edits)
            Type(field, QString::fromStdString(text));
        TBoxRecorder boxes;
        ClickStart();
        return boxes.Seen;
    }

    // Clicks Start; at the fifth curve types text into field and presses Start
    // again, from within the run's event dispatch. Returns the curves shown.
    int StartAgainDuringARun(const char *field, const QString &text)
    {
        int curves = 0;
        connect(Control_Panel, &TControl_Panel::CurveShown, this, [&] {
            if (++curves == 5) {
                Type(field, text);
                QTimer::singleShot(0, this, [] { ClickStart(); });
            }
        });
        ClickStart();
        return curves;
    }

    // Runs this test program as a child in the given mode, with these variables
    // changed (an empty value removes one), if given a smaller stack, and these
    // arguments on its command line.
    static std::pair<int, QString> RunChild(TChild mode, const QList<QPair<QString, QString>> &env = {},
                                            rlim_t stackBytes = 0, const QStringList &arguments = {})
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, value] : env) {
            if (value.isEmpty())
                childEnv.remove(name);
            else
                childEnv.insert(name, value);
        }
        child.setProcessEnvironment(childEnv);
        if (stackBytes)
            child.setChildProcessModifier([stackBytes] {
                const rlimit limit{stackBytes, stackBytes};
                setrlimit(RLIMIT_STACK, &limit);
            });
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{"--child", QString::number(static_cast<int>(mode))} + arguments);
        if (!child.waitForFinished(60000)) {
            child.kill();
            return {-1, "timed out"};
        }
        return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2, QString::fromUtf8(child.readAll())};
    }
};

// The main of a window test program: a child when asked for one (RunChild),
// else the application and the tests.
int WindowTestMain(int argc, char **argv, QObject &test);
