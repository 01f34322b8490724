#include "WindowTest.h"

#include <QDateTime>

#include <iostream>
#include <vector>

void TWindowTest::init()
{
    // A connection made by name that finds nothing fails the test it comes in.
    for (const char *warning : {"No such slot", "No such signal", "No matching signal"})
        QTest::failOnWarning(QRegularExpression(warning));
    FPanel = StartProgram();
    QVERIFY(QTest::qWaitForWindowExposed(Draw3D));
}

void TWindowTest::cleanup()
{
    FPanel.reset(); // and with it the view
    QVERIFY(!Control_Panel);
    QVERIFY(!Draw3D);
    Bounds = {};
}

namespace {

// A child process: it tells what happened on standard output.
int ChildMain(int argc, char **argv, TChild mode)
{
    const auto application = CreateApplication(argc, argv);
    if (mode == TChild::Platform) {
        std::cout << "platform " << QGuiApplication::platformName().toStdString() << std::endl;
        return 0;
    }
    const bool midRun = mode == TChild::ExitMidRun || mode == TChild::CloseViewMidRun;
    const auto panel = StartProgram();
    int curves = 0;
    QObject::connect(Control_Panel, &TControl_Panel::CurveShown, [&] {
        ++curves;
        if (mode == TChild::QueuedStarts && curves == 1) {
            QPushButton *start = Button("Start_Button");
            const QPointF at = start->rect().center();
            for (int i = 0; i < 3000; ++i)
                for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    QCoreApplication::postEvent(start, new QMouseEvent(type, at, start->mapToGlobal(at), Qt::LeftButton,
                                                                       type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                                        : Qt::NoButton,
                                                                       Qt::NoModifier));
        }
        if (midRun) {
            std::cout << "curve " << curves << std::endl;
            if (curves == 10) {
                if (mode == TChild::ExitMidRun)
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
        if (midRun)
            return;
        if (mode == TChild::CopyThenExit) {
            Draw3D->CopyAction->trigger();
            std::cout << "copied" << std::endl;
            std::cout << "Exit pressed at " << QDateTime::currentMSecsSinceEpoch() << std::endl;
            QTest::mouseClick(Button("Exit_Button"), Qt::LeftButton);
            std::cout << "Exit returned" << std::endl;
            return;
        }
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
    const int status = application->exec();
    std::cout << "loop ended after " << curves << " curves" << std::endl;
    return status;
}

} // namespace

int WindowTestMain(int argc, char **argv, QObject &test)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        // The child's own command line: the program, then what followed the mode.
        std::vector<char *> arguments{argv[0]};
        arguments.insert(arguments.end(), argv + 3, argv + argc + 1);
        int count = argc - 2;
        return ChildMain(count, arguments.data(), static_cast<TChild>(std::atoi(argv[2])));
    }
    const auto app = CreateApplication(argc, argv);
    return QTest::qExec(&test, argc, argv);
}
