#include "Graph3d_2005.h"

#include "Image.h"
#include "ui_Draw3D.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QRegion>

TDraw3D *Draw3D = nullptr;

TDraw3D::TDraw3D(QWidget *parent) : QWidget(parent), FUi(new Ui::TDraw3D)
{
    FUi->setupUi(this);
    Panel = FUi->Panel;
    Image = FUi->Image;
    TrackChanges = true;
}

TDraw3D::~TDraw3D()
{
    delete FUi;
}

void TDraw3D::SetImageSize(int W, int H)
{
    Panel->setGeometry(0, 0, W, H);
    Bitmap.SetSize(W, H);
    Image->SetRaster(&Bitmap);
    Image->setGeometry(1, 1, W, H);
    Image->show();
    Changed.AddAll(W, H);
}

void TDraw3D::RepaintImage()
{
    // The rest of the image already shows what the raster holds.
    if (!Changed.Empty()) {
        QRegion region;
        Changed.ForEach(Bitmap.Height(), [&](int x, int y, int w, int h) { region += QRect(x, y, w, h); });
        Image->repaint(region);
    }
    Changed.Clear();
    emit ImageRepainted();
}

void TDraw3D::closeEvent(QCloseEvent *event)
{
    // The view window is the main window: closing it ends the program. A run in
    // progress sees Closing at its next curve and stops.
    Closing = true;
    event->accept();
    QCoreApplication::quit();
}
