#pragma once
// The view window: the raster on screen, and the drawing state and primitives
// (TDrawing3D) that write into it.

#include "Drawing3D.h"
#include "Start.h"
#include "ui_Draw3D.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QWidget>

#include <optional>
#include <vector>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QMouseEvent;
class QRegion;
class QFrame;
class QScrollArea;
class TFunctionWindow;
class TImage;
class TTurnDialog;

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
    // Asks for the raster's changes to go on screen at the next repaint, which
    // shows whatever the raster holds by then: drawings between are never seen.
    void UpdateImage();

    // Shows the window for a Start: restored if minimised and raised, without
    // taking the keyboard focus from the window that has it.
    void BringUp();

    // The raster as it stands, as an image of its own.
    QImage Picture() const;
    // The raster as a PNG file's bytes, with the entries it was drawn from
    // (DrawnFrom) inside, as Save writes it.
    QByteArray PictureFile() const;

    // Writes the picture as it stands to path, in the format its extension
    // names (PNG, PPM, BMP, or SVG from the segments drawn), with the same code
    // as graph3d-render. On failure returns false with the reason in error.
    bool SavePicture(const QString &path, QString &error) const;

    // Save Turn...: asks how the surface turns (TTurnDialog) and where to,
    // then draws the turn of texts and writes it as an animation.
    void SaveTurnAs(const TEntryTexts &texts);

    // The context menu's actions, also the window's shortcuts.
    QAction *CopyAction = nullptr;  // Copy Picture, Ctrl+C
    QAction *SaveAction = nullptr;  // Save Picture..., Ctrl+S
    QAction *TurnAction = nullptr;  // Save Turn..., Ctrl+Shift+S
    QAction *OpenAction = nullptr;  // Open Entries..., Ctrl+O
    QAction *PasteAction = nullptr; // Paste Entries, Ctrl+V
    QAction *FunctionAction = nullptr; // Function..., Ctrl+F
    QAction *PanelAction = nullptr; // Control Panel
    QAction *BackAction = nullptr;    // Back, Alt+Left: the view before
    QAction *ForwardAction = nullptr; // Forward, Alt+Right
    QAction *HomeAction = nullptr;    // Home: the view of the last Start

    // The Function window, which holds the formula every Start draws.
    TFunctionWindow *Function = nullptr;

    // The panel sits in a scroll area filling the window, which shows scroll
    // bars when the window is smaller than the panel.
    QScrollArea *Scroll = nullptr;
    QFrame *Panel = nullptr;
    TImage *Image = nullptr;

    // Set once the window has been closed: the program is ending.
    bool Closing = false;

    // The entry texts of the drawing the raster holds (the last Start or turn
    // position that read its texts and began to draw), which Save puts in the
    // file; nothing before the first.
    std::optional<TEntryTexts> DrawnFrom;

signals:
    void ImageRepainted();
    // The user asked for the control panel.
    void PanelWanted();
    // The user chose a picture file in Open Entries, or dropped one on the
    // view, to take the entry texts from.
    void EntriesWanted(const QString &path);
    void EntriesDropped(const QString &path);
    // Paste Entries: the entries of a picture on the clipboard are wanted.
    void PasteWanted();
    // Save Turn...: an animation of the fields' texts turning is wanted.
    void TurnWanted();
    // Turning by hand: a drag has begun to move; it has moved by (across, down)
    // raster pixels from where it began.
    void TurnStarted();
    void TurnMoved(int across, int down);
    // An arrow key: one step across or down (-1 or 1).
    void TurnStepped(int across, int down);
    // A drag that moved was released, or an arrow key let go, or the focus
    // left the view while one was held: a turn, zoom or pan by hand ends.
    void TurnEnded();
    // Escape: a turn, zoom or pan by hand in progress goes back to its start.
    void GestureCancelled();
    // Panning by hand (the middle button, or Shift and the left button): a
    // drag has begun to move; it has moved by (across, down) raster pixels
    // from where it began. Its release ends it as TurnEnded.
    void PanStarted();
    void PanMoved(double across, double down);
    // The wheel (or a trackpad's pinch) over the raster point at: notches up
    // (positive) zoom in. A trackpad's pinch that ended ends its zoom.
    void ZoomNotched(double notches, QPointF at);
    void ZoomGestureEnded();
    // The keys: + and - (a notch about the centre), Shift and an arrow (a
    // tenth of the window); the key let go ends it as TurnEnded.
    void ZoomKey(int notches);
    void PanKey(int across, int down);
    // Home or a double click: the view of the last Start. The history's Back
    // and Forward (Alt+Left and Alt+Right, the mouse's back and forward buttons).
    void HomeWanted();
    void BackWanted();
    void ForwardWanted();

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CopyPicture();
    void SavePictureAs();
    void OpenEntries();
    void ShowMenu(const QPoint &globalPos);
    // A button pressed over the image: a drag that turns or pans begins, or
    // the history's Back or Forward; false when the press is not for these.
    bool Pressed(const QMouseEvent &mouse);
    // The changed bands as a region, the record of them cleared.
    QRegion TakeChangedRegion();

    Ui::TDraw3D FUi;
    // The segments drawn since the raster was last cleared, for SVG.
    std::vector<TDrawnSegment> FSegments;
    // A drag with the left button (a turn) or the middle button or Shift and
    // the left (a pan): where it began, and whether it has moved.
    bool FDragging = false;
    bool FPanning = false; // the drag pans
    bool FDragMoved = false;
    Qt::MouseButton FDragButton = Qt::NoButton;
    bool FLastPressDragged = false; // a double click after a drag is no double click
    QPointF FDragFrom;
    // An arrow key is held (its release, or the focus leaving, ends the turn).
    bool FKeyHeld = false;
    // Save Picture and Save Turn start where either last saved.
    QString FSaveFolder;
    QString FOpenFolder;
    // Made at the first Save Turn; keeps what was typed in it since.
    TTurnDialog *FTurnDialog = nullptr;
};

// The local file a drag or drop carries (its first), the event then accepted;
// an empty text, and the event left alone, when it carries none.
QString DroppedPicture(QDropEvent *event);

// The one view window; it lives from start-up to the end of the program.
extern TDraw3D *Draw3D;
