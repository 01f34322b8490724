#pragma once
// The view window: the raster on screen, and the drawing state and primitives
// (TDrawing3D) that write into it.

#include "Drawing3D.h"

#include <QWidget>

class QFrame;
class QScrollArea;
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

    // Shows the window for a Start: restored if minimised and raised, without
    // taking the keyboard focus from the window that has it.
    void BringUp();

    // The panel sits in a scroll area filling the window, which shows scroll
    // bars when the window is smaller than the panel.
    QScrollArea *Scroll = nullptr;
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
