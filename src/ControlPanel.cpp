#include "ControlPanel.h"

#include "ErrorBox.h"
#include "Graph3d_2005.h"
#include "ui_ControlPanel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>

TControl_Panel *Control_Panel = nullptr;
TBounds Bounds;

TControl_Panel::TControl_Panel(QWidget *parent) : QWidget(parent), FUi(new Ui::TControl_Panel)
{
    FUi->setupUi(this);
    FOuterSize = size();
    move(187, 4); // a form's own place is not applied by setupUi
    // Static texts size themselves to their text: where the face is absent and a
    // wider one stands in, a label grows to the right instead of being cut off.
    for (QLabel *label : findChildren<QLabel *>()) {
        label->ensurePolished();
        const int needed = label->sizeHint().width();
        if (needed > label->width())
            label->resize(needed, label->height());
    }
    RunHandler([this] { SetDrawCaption(); });
}

TControl_Panel::~TControl_Panel()
{
    delete FUi;
}

void TControl_Panel::SetDrawCaption()
{
    Draw3D = new TDraw3D();
    Draw3D->move(185, 155);
    Draw3D->resize(kImageWidth, kImageHeight);
    Draw3D->setWindowTitle("Function of two Variables");
    Draw3D->SetImageSize(kImageWidth, kImageHeight);
    Draw3D->ClearImage(255, 255, 255);
    Draw3D->show();
}

void TControl_Panel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The frame is known once the window is shown: take it off the client area.
    const QSize frame = frameGeometry().size() - size();
    resize(FOuterSize - frame);
}

std::array<std::string, kEntryCount> TControl_Panel::EntryTexts() const
{
    std::array<std::string, kEntryCount> texts;
    for (int i = 0; i < kEntryCount; ++i)
        texts[i] = findChild<QLineEdit *>(kEntryNames[i])->text().toStdString();
    return texts;
}

bool TControl_Panel::AfterCurve(unsigned run)
{
    Draw3D->RepaintImage();
    emit CurveShown();
    QCoreApplication::processEvents();
    return run == FLatestRun && !Draw3D->Closing;
}

void TControl_Panel::Plocha()
{
    const unsigned run = ++FLatestRun;
    RunHandler([&] {
        ReadParameters(EntryTexts(), *Draw3D, Bounds);
        TRunHooks hooks;
        hooks.ShowView = [] { Draw3D->show(); };
        hooks.CurveDone = [this, run] { return AfterCurve(run); };
        DrawingRun(*Draw3D, Bounds, hooks);
    });
}

void TControl_Panel::Exit()
{
    Draw3D->hide();
    // At once, also in the middle of a run: nothing is left to save.
    std::fflush(nullptr);
    std::_Exit(0);
}
