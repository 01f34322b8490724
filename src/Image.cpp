#include "Image.h"

#include <QPaintEvent>
#include <QPainter>

TImage::TImage(QWidget *parent) : QWidget(parent)
{
    // Every pixel is painted from the raster: nothing underneath to draw first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage::SetRaster(const TRaster *raster)
{
    // A const view: painting never detaches it, so no copy is ever made.
    FView = raster ? QImage(raster->Bits(), raster->Width(), raster->Height(), raster->BytesPerLine(),
                            QImage::Format_BGR888)
                   : QImage();
}

void TImage::paintEvent(QPaintEvent *event)
{
    ++FPaintCount;
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area.topLeft(), FView, area);
}
