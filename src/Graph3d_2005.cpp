#include "Graph3d_2005.h"

#include "Image.h"
#include "ui_Draw3D.h"

#include <QCloseEvent>
#include <QCoreApplication>

TDraw3D *Draw3D = nullptr;

TDraw3D::TDraw3D(QWidget *parent) : QWidget(parent), FUi(new Ui::TDraw3D)
{
    FUi->setupUi(this);
    Panel = FUi->Panel;
    Image = FUi->Image;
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
}

void TDraw3D::RepaintImage()
{
    Image->repaint();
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
