// The two windows as a user meets them: on the offscreen platform, and on an X
// server with or without a window manager (scripts/desktop).
#include "ControlPanel.h"
#include "ErrorBox.h"
#include "Graph3d_2005.h"
#include "Image.h"
#include "Program.h"
#include "RasterTestUtil.h"
#include "RenderCommand.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <iostream>
#include <memory>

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
    QTest::keyClicks(edit, text);
}

void ClickStart()
{
    QTest::mouseClick(Button("Start_Button"), Qt::LeftButton);
}

// Whether the screen shows the raster: raster pixel (x, y) as the k x k block
// at (k(x + 1), k(y + 1)) of the view's client area, k the scale factor. What
// is compared is what the window system holds, not a fresh rendering.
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
    if (K != k || shot.width() < K * r.Width() || shot.height() < K * r.Height())
        return QString("screen %1 x %2 at scale %3").arg(shot.width()).arg(shot.height()).arg(k);
    int differing = 0;
    QString first;
    for (int y = 0; y + 1 < r.Height(); ++y)
        for (int x = 0; x + 1 < r.Width(); ++x) {
            const TRgb c = PixelAt(r, x, y);
            const QRgb want = qRgb(c.R, c.G, c.B);
            for (int dy = 0; dy < K; ++dy)
                for (int dx = 0; dx < K; ++dx)
                    if (shot.pixel(K * (x + 1) + dx, K * (y + 1) + dy) != want && differing++ == 0)
                        first = QString("raster (%1, %2)").arg(x).arg(y);
        }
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
    auto d = std::make_unique<TDrawing3D>();
    TBounds b;
    PrepareFreshView(*d);
    PerformStart(texts, *d, b, {}, record);
    return d;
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

} // namespace

class GuiTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        gConnectionWarnings.clear();
        StartProgram();
        QVERIFY(QTest::qWaitForWindowExposed(Draw3D));
    }

    void cleanup()
    {
        delete Control_Panel;
        delete Draw3D;
        Control_Panel = nullptr;
        Draw3D = nullptr;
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
            QCOMPARE(w->metaObject()->className(), row.className);
            QCOMPARE(w->property("text").toString(), QString(row.text));
            if (qobject_cast<QLabel *>(w)) {
                // A label keeps its place and height and grows only to fit its text.
                QCOMPARE(w->pos(), row.geometry.topLeft());
                QCOMPARE(w->height(), row.geometry.height());
                QCOMPARE(w->width(), std::max(row.geometry.width(), w->sizeHint().width()));
            } else {
                QCOMPARE(w->geometry(), row.geometry);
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
        for (QWidget *w : Control_Panel->findChildren<QWidget *>()) {
            if (!qobject_cast<QLabel *>(w) && !qobject_cast<QLineEdit *>(w) && !qobject_cast<QPushButton *>(w))
                continue;
            QCOMPARE(w->font().family(), QString("MS Sans Serif"));
            QCOMPARE(w->font().pixelSize(), qobject_cast<QLabel *>(w) ? 15 : 10);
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

    // The desktop's scale, made whole; each raster pixel an exact k x k block.
    void scaleFactorIsWholeAndThePictureCrisp_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::addColumn<int>("ratio");
        QTest::newRow("2") << "2" << 2;
        QTest::newRow("1.5 rounds up") << "1.5" << 2;
        QTest::newRow("1.25 rounds down") << "1.25" << 1;
    }

    void scaleFactorIsWholeAndThePictureCrisp()
    {
        QFETCH(QString, factor);
        QFETCH(int, ratio);
        const auto [status, out] = RunChild("scaled", {{"QT_SCALE_FACTOR", factor}});
        QCOMPARE(status, 0);
        QVERIFY2(out.contains(QString("ratio %1\n").arg(ratio)), qPrintable(out));
        QVERIFY2(out.contains("screen shows the raster\n"), qPrintable(out));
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
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
            env.remove(name);
        if (!display.isEmpty())
            env.insert("DISPLAY", display);
        program.setProcessEnvironment(env);
        program.start(GRAPH3D_PROGRAM, QStringList());
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), said);
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
    }

private:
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
    PrepareEnvironment();
    QApplication app(argc, argv);
    if (mode == "platform") {
        std::cout << "platform " << QGuiApplication::platformName().toStdString() << std::endl;
        return 0;
    }
    StartProgram();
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
    PrepareEnvironment();
    gPreviousHandler = qInstallMessageHandler(WatchMessages);
    QApplication app(argc, argv);
    GuiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "GuiTest.moc"
