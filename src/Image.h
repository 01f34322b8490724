#pragma once
// The image control of the view window: shows the raster in place.

#include "Raster.h"

#include <QWidget>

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
