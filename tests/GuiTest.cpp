// The two windows as a user meets them, on the offscreen platform.
#include "ControlPanel.h"
#include "Graph3d_2005.h"
#include "Image.h"
#include "Program.h"
#include "RasterTestUtil.h"
#include "RenderCommand.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <iostream>
#include <memory>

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

void Type(const char *field, const QString &text)
{
    QLineEdit *edit = Edit(field);
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}

void ClickStart()
{
    QTest::mouseClick(Button("Start_Button"), Qt::LeftButton);
}

// What an error box showed, read from the box itself while it was up.
struct TBoxSeen {
    int count = 0;
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool ok = false;
};

// Answers every error box that comes up while the test runs: reads it and clicks OK.
class TBoxWatcher : public QObject {
public:
    TBoxWatcher()
    {
        connect(&FTimer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            ++Seen.count;
            Seen.text = box->text();
            Seen.title = box->windowTitle();
            Seen.icon = box->icon();
            Seen.buttons = static_cast<int>(box->buttons().size());
            Seen.ok = box->button(QMessageBox::Ok) != nullptr;
            box->button(QMessageBox::Ok)->click();
        });
        FTimer.start(5);
    }
    TBoxSeen Seen;

private:
    QTimer FTimer;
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

// The raster graph3d-render draws for the same texts.
std::unique_ptr<TDrawing3D> Rendered(const std::array<std::string, kEntryCount> &texts)
{
    auto d = std::make_unique<TDrawing3D>();
    TBounds b;
    PrepareFreshView(*d);
    PerformStart(texts, *d, b);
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
        QCOMPARE(Control_Panel->frameGeometry().topLeft(), QPoint(187, 4));
        QCOMPARE(Control_Panel->frameGeometry().size(), QSize(449, 149));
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
        QCOMPARE(Draw3D->frameGeometry().topLeft(), QPoint(185, 155));
        QCOMPARE(Draw3D->size(), QSize(600, 500));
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
        const QImage shot = Draw3D->grab().toImage();
        QCOMPARE(shot.size(), QSize(600, 500));
        int lit = 0;
        for (int y = 0; y < 499; ++y)
            for (int x = 0; x < 599; ++x) {
                const TRgb c = PixelAt(Draw3D->Bitmap, x, y);
                const QRgb s = shot.pixel(x + 1, y + 1);
                if (qRed(s) != c.R || qGreen(s) != c.G || qBlue(s) != c.B)
                    QFAIL(qPrintable(QString("raster (%1, %2) differs on screen").arg(x).arg(y)));
                lit += !(c == kWhite);
            }
        QVERIFY(lit > 10000);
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
        const auto expected = Rendered(Control_Panel->EntryTexts());
        QVERIFY(SameRaster(Draw3D->Bitmap, expected->Bitmap));
        TRunRecord record;
        {
            auto d = std::make_unique<TDrawing3D>();
            TBounds b;
            PrepareFreshView(*d);
            ReadParameters(Control_Panel->EntryTexts(), *d, b);
            DrawingRun(*d, b, {}, &record);
        }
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
        const TBoxSeen seen = FailingStartAfterAPicture({{"EditX2", "4"}, {"EditY1", "1e39"}, {"EditY2", "3"}}, before);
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

    void equalPictureEdgesShowAndClearFirst()
    {
        uint64_t before = 0;
        const TBoxSeen seen = FailingStartAfterAPicture({{"EditX1", "1"}, {"EditX2", "1"}}, before);
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.text, QString("Floating point division by zero."));
        QVERIFY(Draw3D->isVisible());
        QVERIFY(LitPixels(Draw3D->Bitmap).empty());
    }

    void startDuringARunSupersedesIt()
    {
        QCOMPARE(StartAgainDuringARun("EditI1", "0.4"), 5 + 202);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(Control_Panel->EntryTexts())->Bitmap));
    }

    void failingStartDuringARunEndsItToo()
    {
        TBoxWatcher watcher;
        QCOMPARE(StartAgainDuringARun("EditBoundY1", "1e39"), 5);
        QCOMPARE(watcher.Seen.count, 1);
        QCOMPARE(watcher.Seen.text, QString("Floating point overflow."));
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

private:
    // Draws the default picture, hides the view, types the edits and presses
    // Start again; returns what the error boxes showed, and the first picture's hash.
    static TBoxSeen FailingStartAfterAPicture(std::initializer_list<std::pair<const char *, const char *>> edits,
                                              uint64_t &before)
    {
        ClickStart();
        before = RasterHash(Draw3D->Bitmap);
        Draw3D->hide();
        for (const auto &[field, text] : edits)
            Type(field, text);
        TBoxWatcher watcher;
        ClickStart();
        return watcher.Seen;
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

    static std::pair<int, QString> RunChild(const QString &mode)
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--child", mode});
        if (!child.waitForFinished(60000)) {
            child.kill();
            return {-1, "timed out"};
        }
        return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2, QString::fromUtf8(child.readAll())};
    }
};

// A whole program in a child process, for what ends the process.
static int ChildMain(int argc, char **argv, const std::string &mode)
{
    PrepareEnvironment();
    QApplication app(argc, argv);
    StartProgram();
    int curves = 0;
    QObject::connect(Control_Panel, &TControl_Panel::CurveShown, [&] {
        std::cout << "curve " << ++curves << std::endl;
        if (curves == 10) {
            if (mode == "exit-mid-run")
                QTest::mouseClick(Button("Exit_Button"), Qt::LeftButton);
            else
                Draw3D->close();
        }
    });
    QTimer::singleShot(0, [] {
        ClickStart();
        std::cout << "run returned" << std::endl;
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
