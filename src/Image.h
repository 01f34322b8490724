#pragma once
// The image control of the view window: shows the raster in place.

#include "Raster.h"

#include <QImage>
#include <QWidget>

// A rectangle of the raster seen as an image, in the raster's own memory (no
// copy: valid while the raster is).
QImage RasterView(const TRaster &raster, int x, int y, int width, int height);

// The whole raster as an image of its own.
inline QImage RasterImage(const TRaster &raster)
{
    return RasterView(raster, 0, 0, raster.Width(), raster.Height()).copy();
}

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);

    // Shows this raster from now on. The raster's memory is used as it is, not
    // copied; call again whenever the raster is resized.
    void SetRaster(const TRaster *raster);

    // Paint events so far: each repaint puts the raster's content on screen.
    int PaintCount() const { return FPaintCount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const TRaster *FRaster = nullptr;
    int FPaintCount = 0;
};
