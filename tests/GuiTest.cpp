// The two windows as a user meets them: on the offscreen platform, and on an X
// server with or without a window manager (scripts/desktop).
#include "ControlPanel.h"
#include "Edit.h"
#include "Identity.h"
#include "Turn.h"
#include "ErrorBox.h"
#include "Graph3d_2005.h"
#include "Image.h"
#include "Program.h"
#include "RasterTestUtil.h"
#include "RenderCommand.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

#include <sys/resource.h>

namespace {

QStringList gConnectionWarnings;
QtMessageHandler gPreviousHandler = nullptr;

void WatchMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains("No such slot") || message.contains("No such signal") || message.contains("No matching signal"))
        gConnectionWarnings << message;
    gPreviousHandler(type, context, message);
}

QLineEdit *Edit(const char *name)
{
    return Control_Panel->findChild<QLineEdit *>(name);
}

QPushButton *Button(const char *name)
{
    return Control_Panel->findChild<QPushButton *>(name);
}

void Type(const std::string &field, const QString &text)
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

void ClickStart()
{
    QTest::mouseClick(Button("Start_Button"), Qt::LeftButton);
}

// Whether the screen shows the raster: raster pixel (x, y) as the k x k block
// at k(o + (x, y)) of the view's client area, k the scale factor and o where
// the image's corner is (1, 1 unless scrolled), wherever the scroll area's
// viewport shows it. The panel clips the image's last row and column. What is
// compared is what the window system holds, not a fresh rendering.
QString ScreenDiffersFromRaster()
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

bool SameRaster(const TRaster &a, const TRaster &b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), 3 * static_cast<std::size_t>(a.Width())) != 0)
            return false;
    return true;
}

// The raster graph3d-render draws for the same texts, and its curves' sample counts.
std::unique_ptr<TDrawing3D> Rendered(const TEntryTexts &texts, TRunRecord *record = nullptr)
{
    TFreshStart start = FreshStart(texts);
    if (record)
        *record = start.Record;
    return std::move(start.Drawing);
}

struct TControlRow {
    const char *name, *className;
    QRect geometry;
    const char *text;
};

const TControlRow kControls[] = {
    {"Start_Button", "QPushButton", {319, 91, 39, 20}, "Start"},
    {"StaticText10", "QLabel", {33, 7, 64, 20}, "Projection"},
    {"StaticText11", "QLabel", {13, 33, 23, 20}, "i'  ="},
    {"StaticText12", "QLabel", {13, 59, 23, 20}, "j'  ="},
    {"StaticText13", "QLabel", {13, 85, 24, 20}, "k' ="},
    {"EditI1", "QLineEdit", {46, 33, 39, 21}, "-0.6"},
    {"EditI2", "QLineEdit", {98, 33, 39, 21}, "-0.6"},
    {"EditJ1", "QLineEdit", {46, 59, 39, 21}, "1"},
    {"EditJ2", "QLineEdit", {98, 59, 39, 21}, "0"},
    {"EditK1", "QLineEdit", {46, 85, 39, 21}, "0"},
    {"EditK2", "QLineEdit", {98, 85, 39, 21}, "1"},
    {"StaticText14", "QLabel", {208, 7, 39, 20}, "Scale"},
    {"StaticText15", "QLabel", {156, 33, 20, 20}, "x ="},
    {"StaticText16", "QLabel", {156, 59, 21, 20}, "y ="},
    {"EditX1", "QLineEdit", {189, 33, 39, 21}, "-4.5"},
    {"EditX2", "QLineEdit", {241, 33, 39, 21}, "4.5"},
    {"EditY1", "QLineEdit", {189, 59, 39, 21}, "-2"},
    {"EditY2", "QLineEdit", {241, 59, 39, 21}, "2"},
    {"Exit_Button", "QPushButton", {371, 91, 39, 20}, "Exit"},
    {"StaticText1", "QLabel", {312, 7, 111, 20}, "Surface Boundary"},
    {"EditBoundX1", "QLineEdit", {319, 33, 39, 21}, "-2.5"},
    {"EditBoundX2", "QLineEdit", {371, 33, 39, 21}, "2.5"},
    {"EditBoundY1", "QLineEdit", {319, 59, 39, 21}, "-2.5"},
    {"EditBoundY2", "QLineEdit", {371, 59, 39, 21}, "2.5"},
    {"StaticText2", "QLabel", {293, 33, 20, 20}, "x ="},
    {"StaticText3", "QLabel", {293, 59, 21, 20}, "y ="},
};

// What xprop says of a property of a widget's window, in the given format
// (xprop's own by default); empty off X11.
QString XProperty(QWidget *w, const QString &property, const QString &format = {})
{
    QStringList args = {"-id", QString::number(w->winId()), "-notype"};
    if (!format.isEmpty())
        args << "-f" << property << format;
    QProcess xprop;
    xprop.start("xprop", args << property);
    xprop.waitForFinished(10000);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

bool HasIconProperty(QWidget *w)
{
    // Width and height first, then the pixels.
    return XProperty(w, "_NET_WM_ICON", "32c").startsWith("_NET_WM_ICON = 256, 256, ");
}

bool WindowManagerRuns()
{
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
    xprop.waitForFinished(10000);
    return xprop.readAllStandardOutput().contains("window id");
}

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

} // namespace

class GuiTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        gConnectionWarnings.clear();
        // A connection made by name that finds nothing fails the test it comes in.
        for (const char *warning : {"No such slot", "No such signal", "No matching signal"})
            QTest::failOnWarning(QRegularExpression(warning));
        FPanel = StartProgram();
        QVERIFY(QTest::qWaitForWindowExposed(Draw3D));
    }

    void cleanup()
    {
        FPanel.reset(); // and with it the view
        QVERIFY(!Control_Panel);
        QVERIFY(!Draw3D);
        Bounds = {};
    }

    void controlPanelMatchesItsTable()
    {
        QCOMPARE(Control_Panel->objectName(), QString("Control_Panel"));
        QCOMPARE(Control_Panel->metaObject()->className(), "TControl_Panel");
        QCOMPARE(Control_Panel->windowTitle(), QString("Control Panel"));
        // A window manager reports the frame after mapping: wait for it.
        QTRY_COMPARE(Control_Panel->frameGeometry(), QRect(187, 4, 449, 149));
        for (const auto &row : kControls) {
            auto *w = Control_Panel->findChild<QWidget *>(row.name);
            QVERIFY2(w, row.name);
            QVERIFY2(w->inherits(row.className), row.name);
            QCOMPARE(w->property("text").toString(), QString(row.text));
            QCOMPARE(w->geometry(), row.geometry);
            // Whatever face stands in for the form's, a label's text fits its place.
            if (auto *label = qobject_cast<QLabel *>(w)) {
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), row.name);
                QVERIFY2(label->fontMetrics().height() <= label->height(), row.name);
            }
        }
    }

    void entryDefaultsAreTheRenderToolsDefaults()
    {
        const auto texts = Control_Panel->EntryTexts();
        for (int i = 0; i < kEntryCount; ++i)
            QCOMPARE(texts[i], std::string(kEntryDefaults[i]));
    }

    void fontsAndTabOrder()
    {
        // The labels' size is the form's 15 pixels, or less where a wider face
        // stands in for the form's, the same for all.
        const int labelSize = Control_Panel->findChild<QLabel *>("StaticText1")->font().pixelSize();
        QVERIFY(labelSize >= 8 && labelSize <= 15);
        for (QWidget *w : Control_Panel->findChildren<QWidget *>()) {
            if (!qobject_cast<QLabel *>(w) && !qobject_cast<QLineEdit *>(w) && !qobject_cast<QPushButton *>(w))
                continue;
            QCOMPARE(w->font().family(), QString("MS Sans Serif"));
            QCOMPARE(w->font().pixelSize(), qobject_cast<QLabel *>(w) ? labelSize : 10);
        }
        QStringList order;
        QWidget *w = Button("Start_Button");
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                order << w->objectName();
            w = w->nextInFocusChain();
        } while (w != Button("Start_Button"));
        QCOMPARE(order, QStringList({"Start_Button", "EditI1", "EditI2", "EditJ1", "EditJ2", "EditK1", "EditK2",
                                     "EditX1", "EditX2", "EditY1", "EditY2", "Exit_Button", "EditBoundX1",
                                     "EditBoundX2", "EditBoundY1", "EditBoundY2"}));
    }

    void buttonsAreBoundToTheirHandlers()
    {
        QVERIFY2(gConnectionWarnings.isEmpty(), qPrintable(gConnectionWarnings.join("\n")));
        QCOMPARE(Control_Panel->metaObject()->indexOfSlot("Plocha()") >= 0, true);
        QCOMPARE(Control_Panel->metaObject()->indexOfSlot("Exit()") >= 0, true);
        QSignalSpy curves(Control_Panel, &TControl_Panel::CurveShown);
        ClickStart();
        QCOMPARE(curves.count(), 202);
        // Exit ends the process; ExitDuringARun clicks it in a child process.
    }

    void viewWindowLayout()
    {
        QCOMPARE(Draw3D->objectName(), QString("Draw3D"));
        QCOMPARE(Draw3D->windowTitle(), QString("Function of two Variables"));
        QTRY_COMPARE(Draw3D->frameGeometry().topLeft(), QPoint(185, 155));
        QCOMPARE(Draw3D->size(), QSize(600, 500));
        QTRY_COMPARE(Control_Panel->frameGeometry().size(), QSize(449, 149));
        QVERIFY(!Control_Panel->frameGeometry().intersects(Draw3D->frameGeometry()));
        QCOMPARE(Draw3D->Panel->objectName(), QString("Panel"));
        QCOMPARE(Draw3D->Panel->geometry(), QRect(0, 0, 600, 500));
        QCOMPARE(Draw3D->Panel->frameShape(), QFrame::Panel);
        QCOMPARE(Draw3D->Panel->frameShadow(), QFrame::Raised);
        QCOMPARE(Draw3D->Panel->lineWidth(), 1);
        QCOMPARE(Draw3D->Image->objectName(), QString("Image"));
        QCOMPARE(Draw3D->Image->parentWidget(), Draw3D->Panel);
        QCOMPARE(Draw3D->Image->geometry(), QRect(1, 1, 600, 500));
        QCOMPARE(Draw3D->Bitmap.Width(), 600);
        QCOMPARE(Draw3D->Bitmap.Height(), 500);
        QVERIFY(LitPixels(Draw3D->Bitmap).empty());
        QCOMPARE(Draw3D->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(Draw3D->devicePixelRatio(), 1.0);
        QVERIFY(Draw3D->isVisible());

        Draw3D->resize(300, 200);
        QCOMPARE(Draw3D->Panel->geometry(), QRect(0, 0, 600, 500));
        QCOMPARE(Draw3D->Image->geometry(), QRect(1, 1, 600, 500));
        QCOMPARE(Draw3D->Bitmap.Width(), 600);
    }

    void screenShowsRasterPixelOneRightAndDown()
    {
        ClickStart();
        QCOMPARE(ScreenDiffersFromRaster(), QString());
        QVERIFY(LitPixels(Draw3D->Bitmap).size() > 10000);
        const QImage shot = Draw3D->grab().toImage();
        // The panel's raised bevel shows along its top and left edges.
        const QRgb light = Draw3D->Panel->palette().color(QPalette::Light).rgb();
        for (int i = 0; i < 500; i += 50) {
            QCOMPARE(shot.pixel(i, 0), light);
            QCOMPARE(shot.pixel(0, i), light);
        }
    }

    void startDrawsWhatTheRenderToolDraws_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::newRow("defaults") << QStringList();
        QTest::newRow("other projection") << QStringList({"EditI1", "0.5", "EditI2", "-0.3", "EditK2", "1.5"});
        QTest::newRow("reversed domain") << QStringList({"EditBoundX1", "2", "EditBoundX2", "-2"});
        QTest::newRow("equal y bounds") << QStringList({"EditBoundY1", "1", "EditBoundY2", "1"});
        QTest::newRow("sloppy texts") << QStringList({"EditX1", " -3", "EditX2", "3 ", "EditBoundY2", "1,5"});
        QTest::newRow("mirrored window") << QStringList({"EditY1", "2", "EditY2", "-2"});
    }

    void startDrawsWhatTheRenderToolDraws()
    {
        QFETCH(QStringList, edits);
        for (int i = 0; i + 1 < edits.size(); i += 2)
            Type(qPrintable(edits[i]), edits[i + 1]);
        QSignalSpy curves(Control_Panel, &TControl_Panel::CurveShown);
        QSignalSpy repaints(Draw3D, &TDraw3D::ImageRepainted);
        const int paintsBefore = Draw3D->Image->PaintCount();
        ClickStart();
        TRunRecord record;
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(Control_Panel->EntryTexts(), &record)->Bitmap));
        const int curveCount = static_cast<int>(record.RedCounts.size() + record.GreenCounts.size());
        QCOMPARE(curves.count(), curveCount);
        QCOMPARE(repaints.count(), curveCount);
        // Every curve that drew something was painted: all of them, by default.
        QVERIFY(Draw3D->Image->PaintCount() > paintsBefore);
        if (edits.isEmpty())
            QVERIFY(Draw3D->Image->PaintCount() - paintsBefore >= 202);
    }

    void overflowingEntryStopsBeforeDrawing()
    {
        uint64_t before = 0;
        const TBoxSeen seen =
            FailingStartAfterAPicture({{"EditX2", "4"}, {"EditY1", "1e39"}, {"EditY2", "3"}}, before, true);
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.text, QString("Floating point overflow."));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, 1);
        QVERIFY(seen.ok);
        QCOMPARE(seen.title, QString::fromStdString(ApplicationTitle(QCoreApplication::applicationFilePath().toStdString())));
        QCOMPARE(seen.title, QString("gui_tests"));
        QCOMPARE(Draw3D->ScaleX2, 4.0);  // fields before the failing one are stored
        QCOMPARE(Draw3D->ScaleY1, -2.0); // the failing one and later keep their values
        QCOMPARE(Draw3D->ScaleY2, 2.0);
        QVERIFY(!Draw3D->isVisible());
        QCOMPARE(RasterHash(Draw3D->Bitmap), before);
    }

    // A Start that fails once the view is cleared leaves the screen showing the
    // raster as it stands: white, or the curves drawn up to the failure,
    // including the curve that failed. Not the picture before.
    void failingStartShowsTheRasterAsItStands_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("white");
        QTest::newRow("equal Scale edges") << QStringList({"EditX1", "1", "EditX2", "1"})
                                           << "Floating point division by zero." << true;
        // The z axis stretched so far that near the top of the surface the pixel
        // rows leave the 32-bit range: the 15th red curve fails part-way.
        QTest::newRow("mid-run") << QStringList({"EditI2", "0", "EditK2", "1e30", "EditBoundX1", "-10", "EditBoundX2",
                                                 "10", "EditBoundY1", "-10", "EditBoundY2", "10"})
                                 << "Invalid floating point operation." << false;
    }

    void failingStartShowsTheRasterAsItStands()
    {
        QFETCH(QStringList, edits);
        QFETCH(QString, message);
        QFETCH(bool, white);
        TEdits typed;
        for (int i = 0; i + 1 < edits.size(); i += 2)
            typed.emplace_back(edits[i].toStdString(), edits[i + 1].toStdString());
        uint64_t before = 0;
        const TBoxSeen seen = FailingStartAfterAPicture(typed, before, false);
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.text, message);
        QCOMPARE(seen.screen, QString()); // as the box came up
        QVERIFY(Draw3D->isVisible());
        QVERIFY(RasterHash(Draw3D->Bitmap) != before);
        QCOMPARE(LitPixels(Draw3D->Bitmap).empty(), white);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(Control_Panel->EntryTexts())->Bitmap));
        // After OK, and after the window has been minimised and restored.
        QCoreApplication::processEvents();
        QCOMPARE(ScreenDiffersFromRaster(), QString());
        Draw3D->showMinimized();
        // Gone from the screen, where a window manager minimises it: offscreen
        // and on a bare X server it stays.
        if (QGuiApplication::platformName() != "offscreen")
            (void)QTest::qWaitFor([] { return !Draw3D->windowHandle()->isExposed(); }, 2000);
        Draw3D->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(Draw3D));
        QTRY_COMPARE(ScreenDiffersFromRaster(), QString());
    }

    void startDuringARunSupersedesIt()
    {
        QCOMPARE(StartAgainDuringARun("EditI1", "0.4"), 5 + 202);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(Control_Panel->EntryTexts())->Bitmap));
    }

    void failingStartDuringARunEndsItToo()
    {
        TBoxRecorder boxes;
        QCOMPARE(StartAgainDuringARun("EditBoundY1", "1e39"), 5);
        QCOMPARE(boxes.Seen.count, 1);
        QCOMPARE(boxes.Seen.text, QString("Floating point overflow."));
    }

    void closingTheViewStopsTheRunAtItsNextCurve()
    {
        int curves = 0;
        connect(Control_Panel, &TControl_Panel::CurveShown, this, [&] {
            if (++curves == 3)
                Draw3D->close();
        });
        ClickStart();
        QCOMPARE(curves, 3);
        QVERIFY(Draw3D->Closing);
    }

    void closingThePanelOnlyHidesIt()
    {
        Control_Panel->close();
        QVERIFY(!Control_Panel->isVisible());
        QVERIFY(Draw3D->isVisible());
        QVERIFY(!Draw3D->Closing);
        QVERIFY(!QApplication::quitOnLastWindowClosed());
    }

    void exitDuringARunEndsTheProgram()
    {
        const auto [status, out] = RunChild("exit-mid-run");
        QCOMPARE(status, 0);
        QVERIFY2(out.contains("curve 10"), qPrintable(out));
        QVERIFY2(!out.contains("run returned"), qPrintable(out));
        QVERIFY2(!out.contains("curve 11"), qPrintable(out));
    }

    void closingTheViewEndsTheProgram()
    {
        const auto [status, out] = RunChild("close-view-mid-run");
        QCOMPARE(status, 0);
        QVERIFY2(out.contains("loop ended after 10 curves"), qPrintable(out));
    }

    // Starts queued while the program is busy (a stuck machine, a key held
    // down) each only ask for another Start: with the stack cut to 1 MB, 3,000
    // of them end in one more run and one correct picture.
    void thousandsOfQueuedStartsEndInOnePicture()
    {
        const auto [status, out] = RunChild("queued-starts", {}, 1 << 20);
        QCOMPARE(status, 0);
        // The first run stops after its first curve; the last Start draws all 202.
        QVERIFY2(out.contains("curves 203\n"), qPrintable(out));
        QVERIFY2(out.contains("stack 1048576\n"), qPrintable(out));
        const QString hash = QString::number(RasterHash(Rendered(Control_Panel->EntryTexts())->Bitmap));
        QVERIFY2(out.contains("raster " + hash + "\n"), qPrintable(out));
    }

    void returnClicksTheFocusedButton()
    {
        QCOMPARE(Control_Panel->focusWidget(), Button("Start_Button")); // focused at start-up
        QSignalSpy curves(Control_Panel, &TControl_Panel::CurveShown);
        QTest::keyClick(Edit("EditI1"), Qt::Key_Return);
        QCOMPARE(curves.count(), 0);
        QTest::keyClick(Button("Start_Button"), Qt::Key_Return);
        QCOMPARE(curves.count(), 202);
        QTest::keyClick(Button("Start_Button"), Qt::Key_Enter);
        QCOMPARE(curves.count(), 404);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(Control_Panel->EntryTexts())->Bitmap));
    }

    // A pasted text counts whole, however long: here the blanks in front of
    // 4.5, which a field cut short would read as 0.
    void aLongPasteIsReadWhole()
    {
        const QString text = QString(99997, ' ') + "4.5";
        QApplication::clipboard()->setText(text);
        QLineEdit *edit = Edit("EditX2");
        edit->selectAll();
        edit->paste();
        QCOMPARE(edit->text().size(), 100000);
        ClickStart();
        const auto texts = Control_Panel->EntryTexts();
        QCOMPARE(texts[7].size(), std::size_t{100000});
        QCOMPARE(Draw3D->ScaleX2, 4.5);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(texts)->Bitmap));
    }

    // A window smaller than the picture scrolls it, in each direction apart;
    // scrolled to the end it shows the last raster pixels the panel lets show.
    void viewScrollsWhenSmallerThanThePicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("across");
        QTest::addColumn<bool>("down");
        QTest::newRow("300 x 250") << QSize(300, 250) << true << true;
        QTest::newRow("600 x 500") << QSize(600, 500) << false << false;
        QTest::newRow("800 x 700") << QSize(800, 700) << false << false;
        QTest::newRow("800 x 300") << QSize(800, 300) << false << true;
        QTest::newRow("300 x 700") << QSize(300, 700) << true << false;
    }

    void viewScrollsWhenSmallerThanThePicture()
    {
        QFETCH(QSize, size);
        QFETCH(bool, across);
        QFETCH(bool, down);
        ClickStart();
        Draw3D->resize(size);
        QTRY_COMPARE(Draw3D->Scroll->size(), size);
        QScrollBar *h = Draw3D->Scroll->horizontalScrollBar();
        QScrollBar *v = Draw3D->Scroll->verticalScrollBar();
        // The bars are shown or hidden once the event loop has run.
        QTRY_COMPARE(h->isVisible(), across);
        QTRY_COMPARE(v->isVisible(), down);
        h->setValue(h->maximum());
        v->setValue(v->maximum());
        QCoreApplication::processEvents();
        QCOMPARE(Draw3D->Panel->size(), QSize(600, 500));
        QCOMPARE(Draw3D->Image->geometry(), QRect(1, 1, 600, 500));
        QCOMPARE(Draw3D->Bitmap.Width(), 600);
        if (across || down) {
            // The panel's far corner is at the viewport's far corner.
            const QWidget *viewport = Draw3D->Scroll->viewport();
            QCOMPARE(Draw3D->Panel->mapTo(viewport, QPoint(599, 499)),
                     QPoint(across ? viewport->width() - 1 : 599, down ? viewport->height() - 1 : 499));
        }
        QTRY_COMPARE(ScreenDiffersFromRaster(), QString());
    }

    // A paste keeps the pasted text up to its first line break; what is kept
    // is read as typed.
    void pasteKeepsTheFirstLine_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("middle");
        QTest::newRow("LF") << "2.5\n" << "2.5" << false;
        QTest::newRow("CR LF") << "2.5\r\n" << "2.5" << false;
        QTest::newRow("two lines") << "2.5\n7" << "2.5" << false;
        QTest::newRow("tab: no line break") << "2.5\t" << "2.5\t" << false;
        QTest::newRow("middle button, LF") << "2.5\n" << "2.5" << true;
        QTest::newRow("context menu, LF") << "2.5\n" << "2.5" << false;
    }

    void pasteKeepsTheFirstLine()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(bool, middle);
        QLineEdit *edit = Edit("EditX2");
        edit->setFocus();
        edit->selectAll();
        edit->del();
        if (middle) {
            if (!QApplication::clipboard()->supportsSelection())
                QSKIP("no selection clipboard on this platform");
            QApplication::clipboard()->setText(pasted, QClipboard::Selection);
            QTRY_COMPARE(QApplication::clipboard()->text(QClipboard::Selection), pasted);
            QTest::mouseClick(edit, Qt::MiddleButton);
        } else {
            QApplication::clipboard()->setText(pasted);
            QTRY_COMPARE(QApplication::clipboard()->text(), pasted);
            if (QString(QTest::currentDataTag()).startsWith("context menu")) {
                QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
                QApplication::sendEvent(edit, &event);
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                QAction *paste = nullptr;
                for (QAction *a : menu->actions())
                    if (a->text().startsWith("&Paste"))
                        paste = a;
                QVERIFY(paste);
                paste->trigger();
                menu->close();
            } else {
                QTest::keySequence(edit, QKeySequence::Paste);
            }
        }
        QCOMPARE(edit->text(), kept);
        ClickStart();
        const auto texts = Control_Panel->EntryTexts();
        QCOMPARE(QString::fromStdString(texts[7]), kept);
        QCOMPARE(Draw3D->ScaleX2, ReadEntry(kept.toStdString()));
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(texts)->Bitmap));
    }

    // A text that is not a number as written tints its field and says in the
    // tooltip what Start will store; nothing about what is read changes.
    void textsThatAreNotNumbersAreHinted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint"); // empty: not tinted
        QTest::newRow("trailing blank") << "2.5 " << "read as 25";
        QTest::newRow("comma") << "1,5" << "read as 1";
        QTest::newRow("Unicode minus") << QString::fromUtf8("\u22122.5") << "read as 0";
        QTest::newRow("empty") << "" << "read as 0";
        QTest::newRow("exponent") << "1e5" << "";
        QTest::newRow("default") << "-0.6" << "";
    }

    void textsThatAreNotNumbersAreHinted()
    {
        QFETCH(QString, text);
        QFETCH(QString, hint);
        for (const char *name : kEntryNames) {
            QVERIFY2(!Edit(name)->toolTip().contains("read as"), name);
            QVERIFY2(Edit(name)->palette().color(QPalette::Base) != TEdit::HintColor(), name);
        }
        Type("EditY2", text);
        QLineEdit *edit = Edit("EditY2");
        QCOMPARE(edit->palette().color(QPalette::Base) == TEdit::HintColor(), !hint.isEmpty());
        if (hint.isEmpty())
            QVERIFY2(!edit->toolTip().contains("read as"), qPrintable(edit->toolTip()));
        else
            QVERIFY2(edit->toolTip().contains(hint.toHtmlEscaped()), qPrintable(edit->toolTip()));
        // The field is tinted on screen, not only in its palette.
        const QImage shot = edit->grab().toImage();
        QCOMPARE(QColor(shot.pixel(edit->width() - 4, edit->height() / 2)) == TEdit::HintColor(), !hint.isEmpty());
        ClickStart();
        QCOMPARE(Draw3D->ScaleY2, ReadEntry(text.toStdString()));
        if (!hint.isEmpty())
            QCOMPARE("read as " + QString::fromStdString(ShortestEntryText(Draw3D->ScaleY2)), hint);
    }

    // A screen reader hears what each field is, and what the picture shows.
    void fieldsAndThePictureHaveAccessibleNames()
    {
        const QStringList expected = {"Projection i', horizontal", "Projection i', vertical",
                                      "Projection j', horizontal", "Projection j', vertical",
                                      "Projection k', horizontal", "Projection k', vertical",
                                      "Scale x, left edge",        "Scale x, right edge",
                                      "Scale y, bottom edge",      "Scale y, top edge",
                                      "Surface Boundary x, from",  "Surface Boundary x, to",
                                      "Surface Boundary y, from",  "Surface Boundary y, to"};
        for (int i = 0; i < kEntryCount; ++i) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(Edit(kEntryNames[i]));
            QCOMPARE(a->text(QAccessible::Name), expected[i]);
            QVERIFY(!a->text(QAccessible::Description).isEmpty());
        }
        const QList<QPair<const char *, const char *>> buddies = {
            {"StaticText11", "EditI1"}, {"StaticText12", "EditJ1"}, {"StaticText13", "EditK1"},
            {"StaticText15", "EditX1"}, {"StaticText16", "EditY1"}, {"StaticText2", "EditBoundX1"},
            {"StaticText3", "EditBoundY1"}};
        for (const auto &[label, field] : buddies)
            QCOMPARE(Control_Panel->findChild<QLabel *>(label)->buddy(), Edit(field));
        QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(Draw3D->Image);
        QCOMPARE(picture->role(), QAccessible::Graphic);
        QCOMPARE(picture->text(QAccessible::Name), QString("Surface picture"));
        QVERIFY(picture->text(QAccessible::Description).contains("wire mesh"));
        for (QWidget *window : {static_cast<QWidget *>(Control_Panel), static_cast<QWidget *>(Draw3D)}) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(window);
            QCOMPARE(a->role(), QAccessible::Window);
            QCOMPARE(a->text(QAccessible::Name), window->windowTitle());
        }
    }

    // A long text shows its start once the focus moves on, and the whole of it
    // in the tooltip.
    void longTextShowsItsStartWhenTheFocusMovesOn()
    {
        TEdit *edit = Control_Panel->findChild<TEdit *>("EditI1");
        Control_Panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Control_Panel));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "-12345.678");
        QVERIFY(!edit->TextFits());
        QCOMPARE(edit->cursorPosition(), 10);
        Edit("EditI2")->setFocus();
        QCOMPARE(edit->cursorPosition(), 0);
        QVERIFY2(edit->toolTip().contains("-12345.678"), qPrintable(edit->toolTip()));
        Type("EditI1", "-0.6");
        QVERIFY(edit->TextFits());
        QCOMPARE(edit->toolTip(), QString());
    }

    // A Start shows a minimised view again and raises it; the panel keeps the
    // keyboard.
    void startBringsUpAMinimisedView()
    {
        ClickStart();
        const bool managed = QGuiApplication::platformName() == "xcb" && WindowManagerRuns();
        Draw3D->showMinimized();
        if (managed)
            QTRY_VERIFY(!Draw3D->windowHandle()->isExposed());
        if (managed) {
            Control_Panel->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), Control_Panel);
        }
        Button("Start_Button")->setFocus();
        ClickStart();
        QVERIFY(!(Draw3D->windowState() & Qt::WindowMinimized));
        QVERIFY(Draw3D->isVisible());
        if (managed) {
            QTRY_VERIFY(Draw3D->windowHandle()->isExposed());
            QTRY_COMPARE(ScreenDiffersFromRaster(), QString());
            QTest::qWait(200);
            QCOMPARE(QApplication::activeWindow(), Control_Panel);
        }
        QCOMPARE(Control_Panel->focusWidget(), Button("Start_Button"));
    }

    // The windows and the error box carry the program's icon; the box belongs
    // to the panel.
    void windowsCarryTheIconAndTheBoxBelongsToThePanel()
    {
        QVERIFY(!QApplication::windowIcon().isNull());
        QCOMPARE(QApplication::windowIcon().availableSizes().value(0), QSize(kIconSize, kIconSize));
        const bool x11 = QGuiApplication::platformName() == "xcb";
        if (x11) {
            QVERIFY(HasIconProperty(Control_Panel));
            QVERIFY(HasIconProperty(Draw3D));
        }
        bool seen = false;
        SetErrorBoxSink([&](QMessageBox &box) {
            seen = true;
            QVERIFY(box.windowFlags() & Qt::Dialog);
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            QCOMPARE(box.windowHandle()->transientParent(), Control_Panel->windowHandle());
            // Where a box of its own goes: about the middle of the screen, not onto the panel.
            const QPoint middle = box.screen()->availableGeometry().center();
            const auto where = [&] {
                const QRect f = box.frameGeometry();
                return QString("box %1, %2, %3 x %4; screen's middle %5, %6")
                    .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()).arg(middle.x()).arg(middle.y());
            };
            QTRY_VERIFY2((box.frameGeometry().center() - middle).manhattanLength() < 100, qPrintable(where()));
            if (x11) {
                QVERIFY(HasIconProperty(&box));
                QCOMPARE(XProperty(&box, "WM_TRANSIENT_FOR").contains(
                             QString("window id # 0x%1").arg(Control_Panel->winId(), 0, 16)),
                         true);
            }
            box.hide();
        });
        Type("EditX2", "-4.5");
        ClickStart();
        SetErrorBoxSink({});
        QVERIFY(seen);
    }

    // The desktop's scale, made whole and then lowered until both windows fit
    // the screen; each raster pixel an exact k x k block. Each row on an X
    // server of its own, of the row's size.
    void scaleIsWholeFitsTheScreenAndThePictureCrisp_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("dpi");
        QTest::addColumn<int>("ratio");
        QTest::newRow("2048 x 1600, 2") << "2048x1600" << "2" << "" << 2;
        QTest::newRow("2048 x 1600, 1.5 rounds up") << "2048x1600" << "1.5" << "" << 2;
        QTest::newRow("2048 x 1600, 1.25 rounds down") << "2048x1600" << "1.25" << "" << 1;
        QTest::newRow("1920 x 1080, 1.5 does not fit at 2") << "1920x1080" << "1.5" << "" << 1;
        QTest::newRow("1920 x 1080, 144 dpi") << "1920x1080" << "" << "144" << 1;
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
            QSKIP("needs Xvfb");
        if (!dpi.isEmpty())
            QCOMPARE(QProcess::execute("xprop", {"-display", x.Display, "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                                                 "RESOURCE_MANAGER", "Xft.dpi:\t" + dpi + "\n"}),
                     0);
        const auto [status, out] = RunChild("scaled", {{"DISPLAY", x.Display},
                                                       {"QT_QPA_PLATFORM", "xcb"},
                                                       {"WAYLAND_DISPLAY", ""},
                                                       {"QT_SCALE_FACTOR", factor}});
        QCOMPARE(status, 0);
        QVERIFY2(out.contains(QString("ratio %1\n").arg(ratio)), qPrintable(out));
        QVERIFY2(out.contains("screen shows the raster\n"), qPrintable(out));
    }

    void fittingScaleRule_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<int>("scale");
        QTest::newRow("1920 x 1080 at 2") << 2 << QRect(0, 0, 1920, 1080) << 1;
        QTest::newRow("1920 x 1080 at 3") << 3 << QRect(0, 0, 1920, 1080) << 1;
        QTest::newRow("3840 x 2160 at 2") << 2 << QRect(0, 0, 3840, 2160) << 2;
        QTest::newRow("3840 x 2160 at 4") << 4 << QRect(0, 0, 3840, 2160) << 3;
        QTest::newRow("2400 x 2000 at 2") << 2 << QRect(0, 0, 2400, 2000) << 2;
        QTest::newRow("a task bar takes the bottom") << 2 << QRect(0, 0, 2400, 1380) << 1;
        QTest::newRow("small screen at 1") << 1 << QRect(0, 0, 640, 480) << 1;
        QTest::newRow("no factor") << 0 << QRect(0, 0, 1920, 1080) << 1;
    }

    void fittingScaleRule()
    {
        QFETCH(int, factor);
        QFETCH(QRect, available);
        QFETCH(int, scale);
        QCOMPARE(FittingScale(factor, available), scale);
    }

    void startUpChoices_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("X11 alone") << "platform" << QStringList({"", ":0", ""}) << "xcb";
        QTest::newRow("Wayland session with Xwayland") << "platform" << QStringList({"", ":0", "wayland-0"})
                                                       << "xcb;wayland";
        QTest::newRow("the user's choice") << "platform" << QStringList({"wayland", ":0", "wayland-0"}) << "wayland";
        QTest::newRow("Wayland alone") << "platform" << QStringList({"", "", "wayland-0"}) << "";
        QTest::newRow("nothing") << "platform" << QStringList({"", "", ""}) << "";
        QTest::newRow("scale 1") << "scale" << QStringList({"1"}) << "1";
        QTest::newRow("scale 2.5") << "scale" << QStringList({"2.5"}) << "3";
        QTest::newRow("scale 0.5") << "scale" << QStringList({"0.5"}) << "1";
        QTest::newRow("scale junk") << "scale" << QStringList({"big"}) << "0";
        QTest::newRow("display nobody listens on") << "problem" << QStringList({"xcb", ":199", ""})
                                                   << "cannot open display :199";
        QTest::newRow("no display at all") << "problem" << QStringList({"", "", ""})
                                           << "cannot open a display: DISPLAY is not set";
        QTest::newRow("Wayland gone") << "problem" << QStringList({"wayland", "", "wayland-9"})
                                      << "cannot connect to the Wayland display wayland-9";
        QTest::newRow("Wayland alone, gone") << "problem" << QStringList({"", "", "wayland-9"})
                                             << "cannot connect to the Wayland display wayland-9";
        QTest::newRow("other platform") << "problem" << QStringList({"vnc", "", ""})
                                        << "cannot start the window system (QT_QPA_PLATFORM=vnc)";
    }

    void startUpChoices()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        if (what == "platform")
            QCOMPARE(ChoosePlatform(args[0], args[1], args[2]), expected);
        else if (what == "scale")
            QCOMPARE(QString::number(WholeScaleFactor(args[0])), expected);
        else
            QCOMPARE(DisplayProblem(args[0], args[1], args[2]), expected);
    }

    // In a Wayland session that has Xwayland the program goes through X11,
    // where it can place its windows.
    void waylandSessionWithXwaylandUsesX11()
    {
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs an X server (scripts/desktop)");
        const auto [status, out] = RunChild("platform", {{"QT_QPA_PLATFORM", ""},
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
        QCOMPARE(run.err, said);
        QCOMPARE(run.out, QString());
    }

    // Copy Picture puts exactly the raster on the clipboard.
    void copyPutsTheRasterOnTheClipboard()
    {
        ClickStart();
        QApplication::clipboard()->clear();
        Draw3D->activateWindow();
        Draw3D->CopyAction->trigger();
        QImage copied;
        QTRY_VERIFY(!(copied = QApplication::clipboard()->image()).isNull());
        copied = copied.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(copied.size(), QSize(600, 500));
        int differing = 0;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 600; ++x) {
                const TRgb c = PixelAt(Draw3D->Bitmap, x, y);
                differing += copied.pixel(x, y) != qRgb(c.R, c.G, c.B);
            }
        QCOMPARE(differing, 0);
        QCOMPARE(Draw3D->CopyAction->shortcut(), QKeySequence(QKeySequence::Copy));
        QCOMPARE(Draw3D->SaveAction->shortcut(), QKeySequence(QKeySequence::Save));
    }

    // Save Picture writes the bytes graph3d-render writes for the same texts.
    void saveWritesWhatTheRenderToolWrites_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("PNG") << "mesh.png";
        QTest::newRow("PPM") << "mesh.ppm";
        QTest::newRow("BMP") << "mesh.bmp";
        QTest::newRow("SVG") << "mesh.svg";
    }

    void saveWritesWhatTheRenderToolWrites()
    {
        QFETCH(QString, name);
        Type("EditI1", "0.3");
        Type("EditBoundY1", "-1");
        ClickStart();
        QTemporaryDir dir;
        const QString saved = dir.filePath("saved-" + name), rendered = dir.filePath(name);
        QString error;
        QVERIFY2(Draw3D->SavePicture(saved, error), qPrintable(error));
        std::vector<std::string> args = {"graph3d-render", "-o", rendered.toStdString()};
        for (const auto &text : Control_Panel->EntryTexts())
            args.push_back(text);
        std::vector<const char *> argv;
        argv.reserve(args.size());
        for (const auto &a : args)
            argv.push_back(a.c_str());
        std::ostringstream out, err;
        QCOMPARE(RenderMain(static_cast<int>(argv.size()), argv.data(), out, err), 0);
        QFile a(saved), b(rendered);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray bytes = a.readAll();
        QVERIFY(bytes.size() > 1000);
        QVERIFY(bytes == b.readAll());
    }

    // A save that fails says why in a box, and the program goes on.
    void aFailedSaveSaysWhy()
    {
        ClickStart();
        QString error;
        QVERIFY(!Draw3D->SavePicture("/no/such/folder/mesh.png", error));
        QCOMPARE(error, QString("cannot write /no/such/folder/mesh.png: No such file or directory"));
        QVERIFY(!Draw3D->SavePicture("/tmp/mesh.gif", error));
        QVERIFY2(error.contains("cannot tell the picture format"), qPrintable(error));
    }

    // Dragging in the view turns the surface: the projection fields show the
    // turned projection, and the picture is the one Start draws from them.
    void dragTurnsTheSurface()
    {
        ClickStart();
        QSignalSpy curves(Control_Panel, &TControl_Panel::CurveShown);
        const auto before = ProjectionOf(Control_Panel->EntryTexts());
        QVERIFY(before);
        Drag({{100, 100}, {130, 110}, {160, 80}});
        const TEntryTexts texts = Control_Panel->EntryTexts();
        const auto want = ProjectionTexts(Turned(*before, DragAngle(60), DragAngle(-20)));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(texts[i], want[i]);
        QVERIFY(texts[0] != "-0.6");
        QVERIFY(curves.count() >= 202);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(texts)->Bitmap));
        QCOMPARE(Edit("EditI1")->cursorPosition(), 0);
    }

    // Escape during a drag puts the projection back, and its picture.
    void escapeDuringADragPutsItBack()
    {
        ClickStart();
        const TEntryTexts before = Control_Panel->EntryTexts();
        Drag({{100, 100}, {200, 150}}, /*release=*/false);
        QVERIFY(Control_Panel->EntryTexts() != before);
        QTest::keyClick(Draw3D, Qt::Key_Escape);
        QCOMPARE(Control_Panel->EntryTexts(), before);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(before)->Bitmap));
        QTest::mouseRelease(Draw3D->Image, Qt::LeftButton, {}, QPoint(200, 150));
        QCOMPARE(Control_Panel->EntryTexts(), before);
    }

    // A plain click turns nothing and draws nothing.
    void aPlainClickDoesNothing()
    {
        ClickStart();
        QSignalSpy curves(Control_Panel, &TControl_Panel::CurveShown);
        const TEntryTexts before = Control_Panel->EntryTexts();
        Drag({{100, 100}, {100, 100}});
        QCOMPARE(Control_Panel->EntryTexts(), before);
        QCOMPARE(curves.count(), 0);
    }

    // The arrow keys turn by 5 degrees a press.
    void arrowKeysTurnInSteps()
    {
        const auto before = ProjectionOf(Control_Panel->EntryTexts());
        Draw3D->setFocus();
        QTest::keyClick(Draw3D, Qt::Key_Right);
        QTest::keyClick(Draw3D, Qt::Key_Up);
        const auto once = Turned(*before, StepAngle(1), StepAngle(0));
        const auto want = ProjectionTexts(Turned(*ProjectionOf(TextsWith(ProjectionTexts(once))), StepAngle(0),
                                                 StepAngle(-1)));
        const TEntryTexts texts = Control_Panel->EntryTexts();
        for (int i = 0; i < 6; ++i)
            QCOMPARE(texts[i], want[i]);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(texts)->Bitmap));
    }

    // The view's menu: its three entries; Control Panel brings a closed panel back.
    void contextMenuAndThePanelBack()
    {
        QStringList seen;
        QTimer::singleShot(0, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    seen << a->text();
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), Draw3D->mapToGlobal(QPoint(50, 50)));
        QApplication::sendEvent(Draw3D, &event);
        QCOMPARE(seen, QStringList({"&Copy Picture", "&Save Picture...", "Control &Panel"}));
        Control_Panel->close();
        QVERIFY(!Control_Panel->isVisible());
        Draw3D->PanelAction->trigger();
        QVERIFY(Control_Panel->isVisible());
    }

    // --help and --version are answered on standard output without a window:
    // here without any display to open one on.
    void helpAndVersionNeedNoWindow_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("said");
        QTest::newRow("version") << "--version" << QString::fromStdString(VersionText("graph3d"));
        QTest::newRow("help") << "--help" << "usage: graph3d [--help | --version]\n";
        QTest::newRow("help, short") << "-h" << "usage: graph3d [--help | --version]\n";
    }

    void helpAndVersionNeedNoWindow()
    {
        QFETCH(QString, argument);
        QFETCH(QString, said);
        const TProgramRun run = RunTheProgram({}, {"-x", argument});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.startsWith(said), qPrintable(run.out));
        QVERIFY2(argument == "--version" || run.out.contains("man graph3d"), qPrintable(run.out));
        QCOMPARE(run.err, QString());
    }

private:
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

    // The entry texts with these six projection texts.
    static TEntryTexts TextsWith(const std::array<std::string, 6> &projection)
    {
        TEntryTexts texts = Control_Panel->EntryTexts();
        std::copy(projection.begin(), projection.end(), texts.begin());
        return texts;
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
    // changed (an empty value removes one) and, if given, a smaller stack.
    static std::pair<int, QString> RunChild(const QString &mode, const QList<QPair<QString, QString>> &env = {},
                                            rlim_t stackBytes = 0)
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
        child.start(QCoreApplication::applicationFilePath(), {"--child", mode});
        if (!child.waitForFinished(60000)) {
            child.kill();
            return {-1, "timed out"};
        }
        return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2, QString::fromUtf8(child.readAll())};
    }
};

// A whole program in a child process, for what ends the process or needs a
// start-up of its own. It tells what happened on standard output.
static int ChildMain(int argc, char **argv, const std::string &mode)
{
    const auto application = CreateApplication(argc, argv);
    QApplication &app = *application;
    if (mode == "platform") {
        std::cout << "platform " << QGuiApplication::platformName().toStdString() << std::endl;
        return 0;
    }
    const auto panel = StartProgram();
    int curves = 0;
    QObject::connect(Control_Panel, &TControl_Panel::CurveShown, [&] {
        ++curves;
        if (mode == "queued-starts" && curves == 1) {
            QPushButton *start = Button("Start_Button");
            const QPointF at = start->rect().center();
            for (int i = 0; i < 3000; ++i)
                for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    QCoreApplication::postEvent(start, new QMouseEvent(type, at, start->mapToGlobal(at), Qt::LeftButton,
                                                                       type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                                        : Qt::NoButton,
                                                                       Qt::NoModifier));
        }
        if (mode.ends_with("mid-run")) {
            std::cout << "curve " << curves << std::endl;
            if (curves == 10) {
                if (mode == "exit-mid-run")
                    QTest::mouseClick(Button("Exit_Button"), Qt::LeftButton);
                else
                    Draw3D->close();
            }
        }
    });
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitForWindowExposed(Draw3D))
            std::cout << "view not exposed" << std::endl;
        ClickStart();
        std::cout << "run returned" << std::endl;
        if (mode.ends_with("mid-run"))
            return;
        rlimit stack{};
        getrlimit(RLIMIT_STACK, &stack);
        std::cout << "curves " << curves << "\n"
                  << "stack " << stack.rlim_cur << "\n"
                  << "raster " << RasterHash(Draw3D->Bitmap) << "\n"
                  << "ratio " << Draw3D->devicePixelRatio() << std::endl;
        const QString screen = ScreenDiffersFromRaster();
        std::cout << (screen.isEmpty() ? std::string("screen shows the raster") : screen.toStdString()) << std::endl;
        QCoreApplication::quit();
    });
    const int status = app.exec();
    std::cout << "loop ended after " << curves << " curves" << std::endl;
    return status;
}

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return ChildMain(1, argv, argv[2]);
    const auto app = CreateApplication(argc, argv);
    gPreviousHandler = qInstallMessageHandler(WatchMessages);
    GuiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "GuiTest.moc"
