#include "ControlPanel.h"

#include "ClipboardHandover.h"
#include "PictureEntries.h"
#include "ErrorBox.h"
#include "FunctionWindow.h"
#include "Graph3d_2005.h"
#include "Identity.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

TControl_Panel *Control_Panel = nullptr;
TBounds Bounds;

TControl_Panel::TControl_Panel(QWidget *parent) : QWidget(parent)
{
    FUi.setupUi(this);
    FEdits = {FUi.EditI1, FUi.EditI2, FUi.EditJ1, FUi.EditJ2, FUi.EditK1, FUi.EditK2, FUi.EditX1,
              FUi.EditX2, FUi.EditY1, FUi.EditY2, FUi.EditBoundX1, FUi.EditBoundX2, FUi.EditBoundY1, FUi.EditBoundY2};
    FOuterSize = size();
    move(187, 4); // a form's own place is not applied by setupUi
    FitLabelFont();
    // An entry is read whole, however long: the window and graph3d-render must
    // agree on every text.
    for (QLineEdit *edit : FEdits)
        edit->setMaxLength(std::numeric_limits<int>::max());
    // Return clicks the button that has the focus, as Space does. Start, first
    // in the tab order, has it from the start, even before a window manager
    // (if any) activates the window.
    for (QPushButton *button : {FUi.Start_Button, FUi.Exit_Button})
        button->installEventFilter(this);
    // A picture file dropped anywhere on the panel, a field included, gives its
    // entries; text dropped on a field still goes into it.
    setAcceptDrops(true);
    for (QLineEdit *edit : FEdits)
        edit->installEventFilter(this);
    FUi.Start_Button->setFocus();
    // The wheel's burst: over once the wheel has rested (the timer runs out
    // only then: every notch starts it again).
    FClock.start();
    FBurstTimer.setSingleShot(true);
    FBurstTimer.setTimerType(Qt::PreciseTimer);
    connect(&FBurstTimer, &QTimer::timeout, this, [this] {
        if (!FHand.Active())
            return;
        if (FHand.BurstOver(static_cast<double>(FClock.elapsed())))
            EndGesture();
        else // early by a millisecond or so: the rest of the wait
            FBurstTimer.start(1);
    });
    // Back and Forward from the panel too.
    for (const auto &[keys, go] : {std::pair{QKeySequence(Qt::ALT | Qt::Key_Left), &TControl_Panel::GoBack},
                                   std::pair{QKeySequence(Qt::ALT | Qt::Key_Right), &TControl_Panel::GoForward}})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, go);
    RunHandler([this] { SetDrawCaption(); }, this);
}

TControl_Panel::~TControl_Panel()
{
    if (Draw3D == FView.get())
        Draw3D = nullptr;
    if (Control_Panel == this)
        Control_Panel = nullptr;
}

void TControl_Panel::FitLabelFont()
{
    // The labels' face is rarely installed; whichever stands in for it is made
    // small enough that every label's text fits its place, as the face's own did.
    const QList<QLabel *> labels = findChildren<QLabel *>();
    if (labels.isEmpty())
        return;
    labels.first()->ensurePolished(); // the style sheet's font
    QFont font = labels.first()->font();
    const int designed = font.pixelSize();
    for (int size = designed; size > 1; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        const bool fits = std::all_of(labels.begin(), labels.end(), [&](const QLabel *label) {
            return metrics.horizontalAdvance(label->text()) <= label->width() && metrics.height() <= label->height();
        });
        if (fits)
            break;
    }
    if (font.pixelSize() != designed)
        setStyleSheet(styleSheet() + QString("\nQLabel { font-size: %1px; }").arg(font.pixelSize()));
}

void TControl_Panel::SetDrawCaption()
{
    FView = std::make_unique<TDraw3D>();
    Draw3D = FView.get();
    Draw3D->move(185, 155);
    Draw3D->resize(kImageWidth, kImageHeight);
    Draw3D->setWindowTitle(kViewCaption);
    Draw3D->SetImageSize(kImageWidth, kImageHeight);
    Draw3D->ClearImage(255, 255, 255);
    Draw3D->show();
    connect(Draw3D, &TDraw3D::PanelWanted, this, &TControl_Panel::ShowAgain);
    connect(Draw3D, &TDraw3D::TurnStarted, this, &TControl_Panel::StartTurn);
    connect(Draw3D, &TDraw3D::TurnMoved, this, &TControl_Panel::MoveTurn);
    connect(Draw3D, &TDraw3D::TurnStepped, this, &TControl_Panel::StepTurn);
    connect(Draw3D, &TDraw3D::TurnEnded, this, &TControl_Panel::EndGesture);
    connect(Draw3D, &TDraw3D::GestureCancelled, this, &TControl_Panel::CancelGesture);
    connect(Draw3D, &TDraw3D::PanStarted, this, &TControl_Panel::StartPan);
    connect(Draw3D, &TDraw3D::PanMoved, this, &TControl_Panel::MovePan);
    connect(Draw3D, &TDraw3D::ZoomNotched, this, &TControl_Panel::NotchZoom);
    connect(Draw3D, &TDraw3D::ZoomGestureEnded, this, &TControl_Panel::EndGesture);
    connect(Draw3D, &TDraw3D::ZoomKey, this, &TControl_Panel::KeyZoom);
    connect(Draw3D, &TDraw3D::PanKey, this, &TControl_Panel::KeyPan);
    connect(Draw3D, &TDraw3D::HomeWanted, this, &TControl_Panel::GoHome);
    connect(Draw3D, &TDraw3D::BackWanted, this, &TControl_Panel::GoBack);
    connect(Draw3D, &TDraw3D::ForwardWanted, this, &TControl_Panel::GoForward);
    connect(Draw3D, &TDraw3D::EntriesWanted, this, &TControl_Panel::OpenEntries);
    connect(Draw3D, &TDraw3D::EntriesDropped, this, &TControl_Panel::OpenEntriesLater);
    connect(Draw3D, &TDraw3D::PasteWanted, this, &TControl_Panel::PasteEntries);
    connect(Draw3D, &TDraw3D::TurnWanted, this, &TControl_Panel::SaveTurn);
    connect(Draw3D->Function, &TFunctionWindow::DrawWanted, this, &TControl_Panel::Plocha);
}

void TControl_Panel::SetFieldText(int field, const std::string &text)
{
    QLineEdit *edit = FEdits[static_cast<std::size_t>(field)];
    edit->setText(QString::fromStdString(text));
    edit->setCursorPosition(0);
}

void TControl_Panel::SetProjectionTexts(const std::array<std::string, 6> &texts)
{
    for (int i = 0; i < 6; ++i)
        SetFieldText(i, texts[static_cast<std::size_t>(i)]);
}

void TControl_Panel::SetScaleTexts(const TScaleTexts &texts)
{
    for (int i = 0; i < 4; ++i)
        SetFieldText(6 + i, texts[static_cast<std::size_t>(i)]);
}

void TControl_Panel::StartTurn()
{
    EndGesture(); // one gesture at a time: a wheel's burst ends here
    FTurn.BeginDrag(EntryTexts());
}

void TControl_Panel::MoveTurn(int across, int down)
{
    // Each position is taken from where the drag began and drawn whole, in the
    // same handler that set its texts: whenever the view repaints, the fields
    // and the picture agree.
    if (const auto texts = FTurn.DragTo(across, down)) {
        SetProjectionTexts(*texts);
        FRuns.Ask(TRunKind::Turn);
        FRuns.Drive(*this);
    }
}

void TControl_Panel::StepTurn(int across, int down)
{
    if (FHand.Active())
        EndGesture();
    if (const auto texts = FTurn.Step(EntryTexts(), across, down)) {
        SetProjectionTexts(*texts);
        FRuns.Ask(TRunKind::Turn);
        FRuns.Drive(*this);
    }
}

void TControl_Panel::CancelGesture()
{
    std::optional<TProjectionTexts> projection = FTurn.Cancel();
    const std::optional<TScaleTexts> scale = projection ? std::nullopt : FHand.Cancel();
    if (!projection && !scale)
        return;
    FBurstTimer.stop();
    if (projection)
        SetProjectionTexts(*projection);
    else
        SetScaleTexts(*scale);
    FRuns.Ask(TRunKind::Turn);
    FRuns.EndTurn();
    FRuns.Drive(*this);
}

void TControl_Panel::EndGesture()
{
    const bool turned = FTurn.End();
    const bool moved = FHand.End();
    if (turned || moved) {
        FBurstTimer.stop();
        FSteps.Ended(EntryTexts());
        FRuns.EndTurn();
        FRuns.Drive(*this);
    }
}

void TControl_Panel::ShowScale(const std::optional<TScaleTexts> &texts)
{
    // Nothing when the window cannot be held: the gesture stays where it is.
    if (!texts)
        return;
    SetScaleTexts(*texts);
    FRuns.Ask(TRunKind::Turn);
    FRuns.Drive(*this);
}

void TControl_Panel::StartPan()
{
    EndGesture();
    FHand.BeginPan(EntryTexts());
}

void TControl_Panel::MovePan(double across, double down)
{
    ShowScale(FHand.PanTo(across, down));
}

void TControl_Panel::NotchZoom(double notches, QPointF at)
{
    if (FTurn.Turning())
        return;
    const double now = static_cast<double>(FClock.elapsed());
    ShowScale(FHand.Notch(EntryTexts(), notches, {at.x(), at.y()}, now));
    if (FHand.Active())
        FBurstTimer.start(static_cast<int>(kWheelBurstEndMilliseconds));
}

void TControl_Panel::KeyZoom(int notches)
{
    if (FTurn.Turning())
        EndGesture();
    ShowScale(FHand.KeyZoom(EntryTexts(), notches));
}

void TControl_Panel::KeyPan(int across, int down)
{
    if (FTurn.Turning())
        EndGesture();
    ShowScale(FHand.KeyPan(EntryTexts(), across, down));
}

void TControl_Panel::ShowStep(const std::optional<TEntryTexts> &texts)
{
    if (!texts)
        return;
    for (int i = 0; i < kEntryCount; ++i)
        SetFieldText(i, (*texts)[static_cast<std::size_t>(i)]);
    Draw3D->Function->SetFormula(texts->Formula);
    FRuns.Ask(TRunKind::Start);
    FRuns.Drive(*this);
}

void TControl_Panel::GoHome()
{
    EndGesture();
    ShowStep(FSteps.Home(EntryTexts()));
}

void TControl_Panel::GoBack()
{
    EndGesture();
    ShowStep(FSteps.Back());
}

void TControl_Panel::GoForward()
{
    EndGesture();
    ShowStep(FSteps.Forward());
}

void TControl_Panel::dragEnterEvent(QDragEnterEvent *event)
{
    DroppedPicture(event);
}

void TControl_Panel::dropEvent(QDropEvent *event)
{
    const QString path = DroppedPicture(event);
    if (!path.isEmpty())
        OpenEntriesLater(path);
}

void TControl_Panel::OpenEntriesLater(const QString &path)
{
    QMetaObject::invokeMethod(this, [this, path] { OpenEntries(path); }, Qt::QueuedConnection);
}

void TControl_Panel::OpenEntries(const QString &path)
{
    std::string problem;
    const auto texts = EntriesOfPictureFile(path.toStdString(), problem);
    TakeEntries(texts, problem);
}

void TControl_Panel::PasteEntries()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    std::string problem;
    std::optional<TEntryTexts> texts;
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    if (data && data->hasFormat("image/png")) {
        const QByteArray png = data->data("image/png");
        texts = EntriesOfPicture(std::string_view(png.constData(), static_cast<std::size_t>(png.size())), problem);
        if (!texts)
            problem = std::string(kPastedPicture) + ": " + problem;
    } else if (!urls.isEmpty() && urls.first().isLocalFile()) {
        texts = EntriesOfPictureFile(urls.first().toLocalFile().toStdString(), problem);
    } else if (data && data->hasImage()) {
        problem = std::string(kPastedPicture) + ": it holds no graph3d entries";
    } else {
        problem = kNoPictureToPaste;
    }
    TakeEntries(texts, problem);
}

void TControl_Panel::SaveTurn()
{
    // A turn, zoom or pan by hand ends where it is: the animation turns from there.
    EndGesture();
    Draw3D->SaveTurnAs(EntryTexts());
}

void TControl_Panel::TakeEntries(const std::optional<TEntryTexts> &texts, const std::string &problem)
{
    if (!texts) {
        ShowProblemBox(QString::fromStdString(EntriesProblemText(problem)), BoxOwner());
        return;
    }
    for (int i = 0; i < kEntryCount; ++i)
        SetFieldText(i, (*texts)[static_cast<std::size_t>(i)]);
    Draw3D->Function->SetFormula(texts->Formula);
    Plocha();
}

void TControl_Panel::ShowAgain()
{
    show();
    raise();
    activateWindow();
}

bool TControl_Panel::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A window manager reports the frame some time after the window is mapped,
    // with a move or resize of the client; it may change it later on.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        FitOuterSize();
        break;
    default:
        break;
    }
    return handled;
}

void TControl_Panel::FitOuterSize()
{
    if (!isVisible() || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QSize frame = frameGeometry().size() - size();
    // Only a frame not seen before resizes: a size the user gave the window by
    // hand stays.
    if (frame == FFrameSeen)
        return;
    FFrameSeen = frame;
    resize(FOuterSize - frame);
}

bool TControl_Panel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop) {
        const QString path = DroppedPicture(static_cast<QDropEvent *>(event));
        if (!path.isEmpty()) {
            if (event->type() == QEvent::Drop)
                OpenEntriesLater(path);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
                button->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

TEntryTexts TControl_Panel::EntryTexts() const
{
    TEntryTexts texts;
    for (int i = 0; i < kEntryCount; ++i)
        texts[static_cast<std::size_t>(i)] = FEdits[static_cast<std::size_t>(i)]->text().toStdString();
    texts.Formula = Draw3D->Function->Formula();
    return texts;
}

bool TControl_Panel::AfterCurve()
{
    Draw3D->RepaintImage();
    emit CurveShown();
    QCoreApplication::processEvents();
    return FRuns.GoesOn() && !Draw3D->Closing;
}

void TControl_Panel::Plocha()
{
    // Pressed during a run (its click came in the run's event dispatch), the
    // Start waits: the run ends at its next curve, and the Drive in progress
    // starts the new one once the old one has returned. Starts never nest.
    EndGesture();
    FSteps.Started(EntryTexts());
    FRuns.Ask(TRunKind::Start);
    FRuns.Drive(*this);
}

TStartOutcome TControl_Panel::Draw(TRunKind kind)
{
    if (Draw3D->Closing)
        return {};
    // A turn happens in the view, which the user sees already: only a Start
    // brings it up.
    TRunHooks hooks;
    if (kind == TRunKind::Start) {
        hooks.ShowView = [] { Draw3D->BringUp(); };
        hooks.CurveDone = [this] { return AfterCurve(); };
    }
    const TEntryTexts texts = EntryTexts();
    TStartOutcome outcome = PerformStart(texts, *Draw3D, Bounds, hooks);
    // Read whole, the texts began a drawing: the raster is theirs now.
    if (outcome.BeganDrawing())
        Draw3D->DrawnFrom = texts;
    // A Start's last curves, or a whole turn position, go on screen: at once
    // for a Start (its error box, if any, comes over the raster as it stands);
    // a turn position at the next repaint, which shows only the newest.
    if (kind == TRunKind::Start) {
        if (!Draw3D->Changed.Empty())
            Draw3D->RepaintImage();
    } else {
        Draw3D->UpdateImage();
    }
    return outcome;
}

void TControl_Panel::Tell(const std::string &error)
{
    ShowErrorBox(error, BoxOwner());
}

QWidget *TControl_Panel::BoxOwner()
{
    // The box goes with the Function window while the user types there (a
    // formula's refusal belongs to it), else with the panel; with the panel
    // closed, with the view.
    if (Draw3D->Function->isVisible() && Draw3D->Function->isActiveWindow())
        return Draw3D->Function;
    return isVisible() ? static_cast<QWidget *>(this) : Draw3D;
}

void TControl_Panel::Exit()
{
    Draw3D->hide();
    // A picture copied to the clipboard outlives the program: the desktop's
    // clipboard manager, if any, takes it first (the one wait there is).
    HandClipboardOver();
    // Then at once, also in the middle of a run: nothing else is left to save.
    std::fflush(nullptr);
    std::_Exit(0);
}
