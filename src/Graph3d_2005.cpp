#include "Graph3d_2005.h"

#include "Image.h"
#include "ui_Draw3D.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QRegion>
#include <QScrollArea>
#include <QVBoxLayout>

TDraw3D *Draw3D = nullptr;

TDraw3D::TDraw3D(QWidget *parent) : QWidget(parent), FUi(new Ui::TDraw3D)
{
    FUi->setupUi(this);
    Panel = FUi->Panel;
    Image = FUi->Image;
    TrackChanges = true;
    // A window smaller than its panel scrolls it; neither the panel, nor the
    // image, nor the raster follows the window's size. Without a frame of its
    // own the scroll area puts the panel at the client area's corner.
    Scroll = new QScrollArea(this);
    Scroll->setObjectName("Scroll");
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setWidgetResizable(false);
    Scroll->setWidget(Panel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Scroll);
    // Shown again by a Start, the view does not take the focus from the panel.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

TDraw3D::~TDraw3D()
{
    delete FUi;
}

void TDraw3D::SetImageSize(int W, int H)
{
    Panel->resize(W, H);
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

void TDraw3D::BringUp()
{
    QWidget *active = QApplication::activeWindow();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    // A window manager may give a restored window the focus: it goes back.
    if (active && active != this)
        active->activateWindow();
}

void TDraw3D::closeEvent(QCloseEvent *event)
{
    // The view window is the main window: closing it ends the program. A run in
    // progress sees Closing at its next curve and stops.
    Closing = true;
    event->accept();
    QCoreApplication::quit();
}
