#include "Program.h"

#include "Arith.h"
#include "ControlPanel.h"

#include <QApplication>

void PrepareEnvironment()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
}

void StartProgram()
{
    SetFloatingPointMode();
    // Closing the control panel only hides it; the view window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    Control_Panel = new TControl_Panel();
    Control_Panel->show();
}
