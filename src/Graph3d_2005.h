#pragma once
// The view window: the raster on screen, and the drawing state and primitives
// (TDrawing3D) that write into it.

#include "Drawing3D.h"

#include <QWidget>

class QFrame;
class TImage;
namespace Ui {
class TDraw3D;
}

class TDraw3D : public QWidget, public TDrawing3D {
    Q_OBJECT
public:
    explicit TDraw3D(QWidget *parent = nullptr);
    ~TDraw3D() override;

    // Sizes the panel, the image and the raster to W x H pixels; the image keeps
    // its place one pixel right of and below the panel's corner.
    void SetImageSize(int W, int H);

    // Puts the raster's current content on screen at once (a synchronous repaint
    // of the image alone).
    void RepaintImage();

    QFrame *Panel = nullptr;
    TImage *Image = nullptr;

    // Set once the window has been closed: the program is ending.
    bool Closing = false;

signals:
    void ImageRepainted();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::TDraw3D *FUi;
};

// The one view window; it lives from start-up to the end of the program.
extern TDraw3D *Draw3D;
