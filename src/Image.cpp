#include "Image.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

QImage RasterView(const TRaster &raster, int x, int y, int width, int height)
{
    return QImage(raster.PixelAddress(x, y), width, height, raster.BytesPerLine(), QImage::Format_BGR888);
}

TImage::TImage(QWidget *parent) : QWidget(parent)
{
    setAccessibleName("Surface picture");
    setAccessibleDescription("The surface z = cos(4x\u00b2 + 2y\u00b2) \u00b7 exp(\u2212(x\u00b2 + y\u00b2)) as a "
                             "wire mesh under the projection of the control panel: red curves along y, then green "
                             "curves along x, on white; all white until Start draws");
    // Every pixel is painted from the raster: nothing underneath to draw first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage::SetRaster(const TRaster *raster)
{
    FRaster = raster;
}

void TImage::paintEvent(QPaintEvent *event)
{
    ++FPaintCount;
    if (!FRaster)
        return;
    QPainter painter(this);
    const QRect whole(0, 0, FRaster->Width(), FRaster->Height());
    for (QRect area : event->region()) {
        area &= whole;
        if (area.isEmpty())
            continue;
        // A read-only view of just these rows and columns, in the raster's own
        // memory: the painter converts only these pixels, and nothing is copied.
        // Starting on a multiple of 4 columns keeps the view's rows 4-byte aligned.
        area.setLeft(area.left() & ~3);
        // In bands of 64 rows: Qt's raster engine hands taller blits to worker
        // threads, and for a few curves' worth of pixels the hand-over costs far
        // more than the copy.
        constexpr int kBand = 64;
        for (int top = area.top(); top <= area.bottom(); top += kBand) {
            const int rows = std::min(kBand, area.bottom() + 1 - top);
            const QImage view = RasterView(*FRaster, area.left(), top, area.width(), rows);
            painter.drawImage(QPoint(area.left(), top), view);
        }
    }
}
