// Start as a user meets it: the picture it draws, its failures and their boxes,
// Starts during a run, closing and Exit, the view brought up, the icon.
#include "WindowTest.h"

#include <QDateTime>

class StartTest : public TWindowTest {
    Q_OBJECT

private slots:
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
        QCOMPARE(seen.title, QString("start_tests"));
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
        if (QGuiApplication::platformName() == "xcb" && WindowManagerRuns())
            QVERIFY(QTest::qWaitFor([] { return !Draw3D->windowHandle()->isExposed(); }, 2000));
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
        const auto [status, out] = RunChild(TChild::ExitMidRun);
        QCOMPARE(status, 0);
        QVERIFY2(out.contains("curve 10"), qPrintable(out));
        QVERIFY2(!out.contains("run returned"), qPrintable(out));
        QVERIFY2(!out.contains("curve 11"), qPrintable(out));
    }

    // Copy Picture, then Exit: the picture stays on the clipboard, kept by the
    // desktop's clipboard manager; with none, Exit is as immediate as ever.
    void aCopiedPictureOutlivesExit_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::newRow("a clipboard manager runs") << true;
        QTest::newRow("no clipboard manager") << false;
    }
    void aCopiedPictureOutlivesExit()
    {
        QFETCH(bool, manager);
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("the X11 clipboard: checked in the runs on an X server");
        QProcess keeper;
        if (manager) {
            QVERIFY2(!QByteArray(GRAPH3D_CLIPBOARD_MANAGER).isEmpty(),
                     "the tests' clipboard manager is built with GRAPH3D_DESKTOP_TESTS only");
            keeper.start(GRAPH3D_CLIPBOARD_MANAGER, QStringList());
            QVERIFY(keeper.waitForReadyRead(10000));
            QCOMPARE(keeper.readLine().trimmed(), QByteArray("ready"));
        }
        const auto [status, out] = RunChild(TChild::CopyThenExit);
        const qint64 ended = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(status, 0);
        QVERIFY2(out.contains("copied") && !out.contains("Exit returned"), qPrintable(out));
        if (!manager) {
            // Nothing to hand over: Exit ends the program at once, not after
            // the 3 s a manager is given (the child says when it pressed Exit).
            const QRegularExpressionMatch pressed = QRegularExpression("Exit pressed at (\\d+)").match(out);
            QVERIFY2(pressed.hasMatch(), qPrintable(out));
            const qint64 took = ended - pressed.captured(1).toLongLong();
            QVERIFY2(took < 1500, qPrintable(QString("Exit took %1 ms").arg(took)));
            return;
        }
        QVERIFY(keeper.waitForReadyRead(10000));
        const QByteArray said = keeper.readLine().trimmed();
        QVERIFY2(said.startsWith("saved "), said.constData());
        // The clipboard, read now that the program is gone: its picture.
        const QImage kept = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB888);
        // Its PNG, as the manager took it from the program: the entries too.
        const QByteArray png = QGuiApplication::clipboard()->mimeData()->data("image/png");
        std::string problem;
        const auto carried = EntriesOfPicture(std::string_view(png.constData(), static_cast<std::size_t>(png.size())), problem);
        keeper.kill();
        keeper.waitForFinished();
        const auto want = Rendered(DefaultEntryTexts());
        QCOMPARE(kept.size(), QSize(600, 500));
        QCOMPARE(kept, RasterImage(want->Bitmap).convertToFormat(QImage::Format_RGB888));
        QVERIFY2(carried.has_value(), problem.c_str());
        QCOMPARE(*carried, DefaultEntryTexts());
    }

    void closingTheViewEndsTheProgram()
    {
        const auto [status, out] = RunChild(TChild::CloseViewMidRun);
        QCOMPARE(status, 0);
        QVERIFY2(out.contains("loop ended after 10 curves"), qPrintable(out));
    }

    // Starts queued while the program is busy (a stuck machine, a key held
    // down) each only ask for another Start: with the stack cut to 1 MB, 3,000
    // of them end in one more run and one correct picture.
    void thousandsOfQueuedStartsEndInOnePicture()
    {
        const auto [status, out] = RunChild(TChild::QueuedStarts, {}, 1 << 20);
        QCOMPARE(status, 0);
        // The first run stops after its first curve; the last Start draws all 202.
        QVERIFY2(out.contains("curves 203\n"), qPrintable(out));
        QVERIFY2(out.contains("stack 1048576\n"), qPrintable(out));
        const QString hash = QString::number(RasterHash(Rendered(Control_Panel->EntryTexts())->Bitmap));
        QVERIFY2(out.contains("raster " + hash + "\n"), qPrintable(out));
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
            // How the view asks not to be activated: a user time of 0, which
            // tells the window manager no user action brought it up.
            QCOMPARE(XProperty(Draw3D, "_NET_WM_USER_TIME"), QString("_NET_WM_USER_TIME = 0\n"));
            // And it is not: the keyboard stays with the panel for the next half second.
            QVERIFY(!QTest::qWaitFor([] { return QApplication::activeWindow() != Control_Panel; }, 500));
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
};

int main(int argc, char **argv)
{
    StartTest test;
    return WindowTestMain(argc, argv, test);
}

#include "StartTest.moc"
