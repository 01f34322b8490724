#include "Graph3d_2005.h"

#include "EntryBlock.h"
#include "ErrorBox.h"
#include "FunctionWindow.h"
#include "Image.h"
#include "ImageFile.h"
#include "TurnDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QCoreApplication>
#include <QRegion>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <sstream>

TDraw3D *Draw3D = nullptr;

TDraw3D::TDraw3D(QWidget *parent) : QWidget(parent)
{
    FUi.setupUi(this);
    Panel = FUi.Panel;
    Image = FUi.Image;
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

    // The lines drawn, kept for a vector copy of the picture; room for a
    // default mesh's worth, so that a Start allocates nothing.
    FSegments.reserve(32768);
    Segments = &FSegments;

    // The arrow keys turn the surface: the window takes them, not the scroll area.
    setFocusPolicy(Qt::StrongFocus);
    Scroll->setFocusPolicy(Qt::NoFocus);
    Image->installEventFilter(this);

    CopyAction = new QAction("&Copy Picture", this);
    CopyAction->setObjectName("CopyAction");
    CopyAction->setShortcut(QKeySequence::Copy);
    connect(CopyAction, &QAction::triggered, this, &TDraw3D::CopyPicture);
    SaveAction = new QAction("&Save Picture...", this);
    SaveAction->setObjectName("SaveAction");
    SaveAction->setShortcut(QKeySequence::Save);
    connect(SaveAction, &QAction::triggered, this, &TDraw3D::SavePictureAs);
    TurnAction = new QAction("Save &Turn...", this);
    TurnAction->setObjectName("TurnAction");
    TurnAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(TurnAction, &QAction::triggered, this, &TDraw3D::TurnWanted);
    OpenAction = new QAction("&Open Entries...", this);
    OpenAction->setObjectName("OpenAction");
    OpenAction->setShortcut(QKeySequence::Open);
    connect(OpenAction, &QAction::triggered, this, &TDraw3D::OpenEntries);
    PasteAction = new QAction("&Paste Entries", this);
    PasteAction->setObjectName("PasteAction");
    PasteAction->setShortcut(QKeySequence::Paste);
    connect(PasteAction, &QAction::triggered, this, &TDraw3D::PasteWanted);
    Function = new TFunctionWindow(this);
    FunctionAction = new QAction("&Function...", this);
    FunctionAction->setObjectName("FunctionAction");
    FunctionAction->setShortcut(QKeySequence::Find);
    connect(FunctionAction, &QAction::triggered, Function, &TFunctionWindow::ShowForTyping);
    PanelAction = new QAction("Control &Panel", this);
    PanelAction->setObjectName("PanelAction");
    connect(PanelAction, &QAction::triggered, this, &TDraw3D::PanelWanted);
    BackAction = new QAction("&Back", this);
    BackAction->setObjectName("BackAction");
    BackAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    connect(BackAction, &QAction::triggered, this, &TDraw3D::BackWanted);
    ForwardAction = new QAction("For&ward", this);
    ForwardAction->setObjectName("ForwardAction");
    ForwardAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    connect(ForwardAction, &QAction::triggered, this, &TDraw3D::ForwardWanted);
    HomeAction = new QAction("&Home", this);
    HomeAction->setObjectName("HomeAction");
    HomeAction->setShortcut(QKeySequence(Qt::Key_Home));
    connect(HomeAction, &QAction::triggered, this, &TDraw3D::HomeWanted);
    addActions({CopyAction, SaveAction, TurnAction, OpenAction, PasteAction, FunctionAction, PanelAction, BackAction,
                ForwardAction, HomeAction});
    // A picture file dropped on the view gives its entries, as Open Entries does.
    setAcceptDrops(true);
}

TDraw3D::~TDraw3D() = default;

void TDraw3D::SetImageSize(int W, int H)
{
    Panel->resize(W, H);
    Bitmap.SetSize(W, H);
    Image->SetRaster(&Bitmap);
    Image->setGeometry(1, 1, W, H);
    Image->show();
    Changed.AddAll(W, H);
}

QRegion TDraw3D::TakeChangedRegion()
{
    // The rest of the image already shows what the raster holds.
    QRegion region;
    Changed.ForEach(Bitmap.Height(), [&](int x, int y, int w, int h) { region += QRect(x, y, w, h); });
    Changed.Clear();
    return region;
}

void TDraw3D::RepaintImage()
{
    if (!Changed.Empty())
        Image->repaint(TakeChangedRegion());
    emit ImageRepainted();
}

void TDraw3D::UpdateImage()
{
    // As one rectangle: the window system gets the picture in one piece, so a
    // screen never shows a new picture's top over an old one's bottom.
    if (!Changed.Empty())
        Image->update(TakeChangedRegion().boundingRect());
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

QImage TDraw3D::Picture() const
{
    return RasterImage(Bitmap);
}

bool TDraw3D::SavePicture(const QString &path, QString &error) const
{
    const std::string name = path.toStdString();
    const auto format = ImageFormatFor(name);
    std::string problem = format ? std::string() : "cannot tell the picture format of " + name;
    if (format)
        WriteImage({Bitmap, &FSegments, DrawnFrom ? EntryBlock(*DrawnFrom) : std::string()}, name, *format, problem);
    error = QString::fromStdString(problem);
    return problem.empty();
}

QByteArray TDraw3D::PictureFile() const
{
    std::ostringstream png;
    if (!WriteImageTo(png, {Bitmap, nullptr, DrawnFrom ? EntryBlock(*DrawnFrom) : std::string()}, TImageFormat::Png))
        return {};
    const std::string bytes = png.str();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void TDraw3D::CopyPicture()
{
    // The image for programs that take pixels, and beside it the PNG file as
    // Save writes it, so that a paste into a file (or into graph3d) keeps the
    // entries the picture was drawn from.
    auto *data = new QMimeData;
    data->setImageData(Picture());
    const QByteArray png = PictureFile();
    if (!png.isEmpty())
        data->setData("image/png", png);
    QGuiApplication::clipboard()->setMimeData(data);
}

namespace {

// The save dialog's file types, the first the default, and their extensions.
const QList<QPair<QString, QString>> kSaveFilters = {{"PNG image (*.png)", ".png"},
                                                      {"PPM image (*.ppm)", ".ppm"},
                                                      {"BMP image (*.bmp)", ".bmp"},
                                                      {"SVG drawing (*.svg)", ".svg"}};

} // namespace

void TDraw3D::SavePictureAs()
{
    QStringList filters;
    for (const auto &[filter, extension] : kSaveFilters)
        filters << filter;
    QFileDialog dialog(this, "Save Picture", FSaveFolder.isEmpty() ? QDir::currentPath() : FSaveFolder,
                       filters.join(";;"));
    dialog.setObjectName("SaveDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("png");
    // The default suffix follows the chosen type; a name with a picture
    // extension of its own keeps it.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        for (const auto &[f, extension] : kSaveFilters)
            if (f == filter)
                dialog.setDefaultSuffix(extension.mid(1));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().first();
    if (!ImageFormatFor(path.toStdString())) {
        for (const auto &[f, extension] : kSaveFilters)
            if (f == dialog.selectedNameFilter())
                path += extension;
    }
    FSaveFolder = QFileInfo(path).absolutePath();
    QString error;
    if (!SavePicture(path, error))
        ShowProblemBox(error, this);
}

void TDraw3D::SaveTurnAs(const TEntryTexts &texts)
{
    if (!FTurnDialog)
        FTurnDialog = new TTurnDialog(this);
    if (FTurnDialog->exec() != QDialog::Accepted)
        return;
    const bool gif = FTurnDialog->Format() == TTurnFormat::Gif;
    const QString suffix = gif ? "gif" : "png";
    QFileDialog dialog(this, "Save Turn", FSaveFolder.isEmpty() ? QDir::currentPath() : FSaveFolder,
                       gif ? "GIF animation (*.gif)" : "Animated PNG (*.png)");
    dialog.setObjectName("SaveTurnDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().first();
    // A name that says a format of its own (x.gif, x.apng) is written in it,
    // as graph3d-render writes it; any other gets the chosen one's extension.
    auto format = TurnFormatFor(path.toStdString());
    if (!format) {
        path += "." + suffix;
        format = FTurnDialog->Format();
    }
    FSaveFolder = QFileInfo(path).absolutePath();
    WriteTurn(texts, FTurnDialog->Settings(), *format, path, this, [this] { return Closing; });
}

void TDraw3D::OpenEntries()
{
    QFileDialog dialog(this, "Open Entries", FOpenFolder.isEmpty() ? QDir::currentPath() : FOpenFolder,
                       "Pictures graph3d saved (*.png *.gif *.svg *.ppm);;All files (*)");
    dialog.setObjectName("OpenDialog");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    FOpenFolder = QFileInfo(path).absolutePath();
    emit EntriesWanted(path);
}

QString DroppedPicture(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl &url : data->urls())
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return url.toLocalFile();
        }
    return {};
}

void TDraw3D::dragEnterEvent(QDragEnterEvent *event)
{
    DroppedPicture(event);
}

void TDraw3D::dropEvent(QDropEvent *event)
{
    const QString path = DroppedPicture(event);
    if (!path.isEmpty())
        emit EntriesDropped(path);
}

void TDraw3D::ShowMenu(const QPoint &globalPos)
{
    QMenu menu(this);
    menu.setObjectName("ViewMenu");
    menu.addActions({CopyAction, SaveAction, TurnAction, OpenAction, PasteAction});
    menu.addSeparator();
    menu.addActions({BackAction, ForwardAction, HomeAction});
    menu.addSeparator();
    menu.addActions({FunctionAction, PanelAction});
    menu.exec(globalPos);
}

void TDraw3D::contextMenuEvent(QContextMenuEvent *event)
{
    ShowMenu(event->globalPos());
}

namespace {

// An arrow key's step (across, down), or (0, 0) for another key.
QPoint ArrowStep(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return {-1, 0};
    case Qt::Key_Right:
        return {1, 0};
    case Qt::Key_Up:
        return {0, -1};
    case Qt::Key_Down:
        return {0, 1};
    default:
        return {};
    }
}

bool ZoomKeyOf(int key, int &notches)
{
    notches = key == Qt::Key_Plus || key == Qt::Key_Equal ? 1 : key == Qt::Key_Minus ? -1 : 0;
    return notches != 0;
}

} // namespace

void TDraw3D::keyPressEvent(QKeyEvent *event)
{
    const QPoint step = ArrowStep(event->key());
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    int notches = 0;
    if (!step.isNull() && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        FKeyHeld = true;
        // Shift pans a tenth of the window; without it the arrows turn.
        if (modifiers == Qt::ShiftModifier)
            emit PanKey(step.x(), step.y());
        else
            emit TurnStepped(step.x(), step.y());
        return;
    }
    if (ZoomKeyOf(event->key(), notches) && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
        FKeyHeld = true;
        emit ZoomKey(notches);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        if (FDragging) {
            FDragging = FPanning = FDragMoved = false;
        }
        emit GestureCancelled();
        return;
    case Qt::Key_F10:
        if (event->modifiers() == Qt::ShiftModifier) {
            ShowMenu(mapToGlobal(rect().center()));
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void TDraw3D::keyReleaseEvent(QKeyEvent *event)
{
    // A held key repeats its press and release; only the last release ends the turn.
    int notches = 0;
    if (!ArrowStep(event->key()).isNull() || ZoomKeyOf(event->key(), notches)) {
        if (!event->isAutoRepeat() && FKeyHeld) {
            FKeyHeld = false;
            emit TurnEnded();
        }
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TDraw3D::focusOutEvent(QFocusEvent *event)
{
    // The release of a key held while the focus goes elsewhere comes to
    // another window, if anywhere: the turn ends here.
    if (FKeyHeld) {
        FKeyHeld = false;
        emit TurnEnded();
    }
    QWidget::focusOutEvent(event);
}

bool TDraw3D::Pressed(const QMouseEvent &mouse)
{
    if (mouse.button() == Qt::BackButton || mouse.button() == Qt::ForwardButton) {
        emit(mouse.button() == Qt::BackButton ? BackWanted() : ForwardWanted());
        return true;
    }
    const bool pans = mouse.button() == Qt::MiddleButton ||
                      (mouse.button() == Qt::LeftButton && (mouse.modifiers() & Qt::ShiftModifier));
    if ((mouse.button() != Qt::LeftButton && !pans) || FDragging)
        return false;
    // Shift decides as the button goes down, not once the drag moves.
    FDragging = true;
    FPanning = pans;
    FDragMoved = false;
    FDragButton = mouse.button();
    FDragFrom = mouse.position();
    setFocus(Qt::MouseFocusReason);
    return true;
}

bool TDraw3D::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Image)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (Pressed(*static_cast<QMouseEvent *>(event)))
            return true;
        break;
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (FDragging && (mouse->buttons() & FDragButton)) {
            const QPointF moved = mouse->position() - FDragFrom;
            // A turn moves by whole raster pixels; a pan follows the pointer.
            const QPoint pixels = moved.toPoint();
            if (!FDragMoved && (FPanning ? moved.isNull() : pixels.isNull()))
                return true;
            if (!FDragMoved)
                emit(FPanning ? PanStarted() : TurnStarted());
            FDragMoved = true;
            if (FPanning)
                emit PanMoved(moved.x(), moved.y());
            else
                emit TurnMoved(pixels.x(), pixels.y());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == FDragButton && FDragging) {
            const bool moved = FDragMoved;
            FLastPressDragged = moved;
            FDragging = FPanning = FDragMoved = false;
            if (moved)
                emit TurnEnded();
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        // Two clicks: the press before this one did not drag. After a drag, a
        // quick press where it began is a press (a drag may follow).
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !FLastPressDragged) {
            emit HomeWanted();
            return true;
        }
        if (Pressed(*static_cast<QMouseEvent *>(event)))
            return true;
        break;
    case QEvent::Wheel: {
        // 120 units a notch; a smooth-scrolling device's smaller deltas in
        // proportion. Not during a drag: one gesture at a time.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (!FDragging && wheel->angleDelta().y() != 0)
            emit ZoomNotched(wheel->angleDelta().y() / 120.0, wheel->position());
        return true;
    }
    case QEvent::NativeGesture: {
        // A trackpad's pinch: value is how much larger the fingers' span grew
        // since the last event (0.1: a tenth), so the window shrinks by as much.
        const auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && !FDragging && gesture->value() > -1)
            emit ZoomNotched(4 * std::log2(1 + gesture->value()), gesture->position());
        else if (gesture->gestureType() == Qt::EndNativeGesture)
            emit ZoomGestureEnded();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TDraw3D::closeEvent(QCloseEvent *event)
{
    // The view window is the main window: closing it ends the program. A run in
    // progress sees Closing at its next curve and stops.
    Closing = true;
    event->accept();
    QCoreApplication::quit();
}
