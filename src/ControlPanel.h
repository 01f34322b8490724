#pragma once
// The control panel: the fourteen entries, Start and Exit.

#include "Explore.h"
#include "Runs.h"
#include "Start.h"
#include "Turn.h"
#include "ui_ControlPanel.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>

class QLineEdit;
class TDraw3D;

class TControl_Panel : public QWidget, private TRunner {
    Q_OBJECT
public:
    // Builds the panel from its form and, inside that, the view window
    // (SetDrawCaption), which the panel owns: a window of its own, not a child.
    explicit TControl_Panel(QWidget *parent = nullptr);
    ~TControl_Panel() override;

    // The entry texts as they stand, in reading order, and the formula the
    // view's Function window holds.
    TEntryTexts EntryTexts() const;

    // Puts texts in the six projection fields, each showing its start.
    void SetProjectionTexts(const std::array<std::string, 6> &texts);

public slots:
    void Plocha(); // Start: read the entries, then draw
    // Sets the fourteen fields to the texts a picture file carries and draws as
    // Start does; a file without readable entries gets a box and changes nothing.
    void OpenEntries(const QString &path);
    // The same, after the event in hand has returned: for a drop, so that the
    // program that dragged the file does not wait for the drawing or a box.
    void OpenEntriesLater(const QString &path);
    // Paste Entries: the same for a picture on the clipboard (a PNG graph3d
    // made, or a picture file copied in a file manager).
    void PasteEntries();
    // Save Turn...: the turn of the texts the fields and the Function window
    // hold, as an animation file.
    void SaveTurn();
    void Exit();   // hide the view window and end the program at once

signals:
    // After each curve has been repainted, before pending events run.
    void CurveShown();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void SetDrawCaption();
    // Sets the fields to texts and draws as Start does; without texts, a box
    // says why (problem: what the picture is and why it has none).
    void TakeEntries(const std::optional<TEntryTexts> &texts, const std::string &problem);
    // Sets field i (0 ... 13) to text, showing its start.
    void SetFieldText(int field, const std::string &text);
    TStartOutcome Draw(TRunKind kind) override;
    void Tell(const std::string &error) override;
    bool AfterCurve();
    void FitOuterSize();
    void FitLabelFont();
    QWidget *BoxOwner();
    void StartTurn();
    void MoveTurn(int across, int down);
    void StepTurn(int across, int down);
    // Any turn, zoom or pan by hand: Escape puts its start back; its end is a
    // step of the history.
    void CancelGesture();
    void EndGesture();
    void StartPan();
    void MovePan(double across, double down);
    void NotchZoom(double notches, QPointF at);
    void KeyZoom(int notches);
    void KeyPan(int across, int down);
    // Puts texts in the four Scale fields, each showing its start.
    void SetScaleTexts(const TScaleTexts &texts);
    // A zoom or pan position's texts in the Scale fields, drawn whole.
    void ShowScale(const std::optional<TScaleTexts> &texts);
    // Home, Back, Forward: the fields (and formula) set to a step, drawn as a
    // Start draws, which makes no step of its own.
    void GoHome();
    void GoBack();
    void GoForward();
    void ShowStep(const std::optional<TEntryTexts> &texts);
    void ShowAgain();

    Ui::TControl_Panel FUi;
    // The fourteen fields in reading order.
    std::array<QLineEdit *, kEntryCount> FEdits{};
    std::unique_ptr<TDraw3D> FView;
    // Which drawing comes next: Starts and turn positions, newest first.
    TRunQueue FRuns;
    // The form's size is the window's outer size, frame included. The frame is
    // known only once the window manager has put one around the window, and may
    // change later: the client area follows each frame seen.
    QSize FOuterSize;
    QSize FFrameSeen{-1, -1};
    // A turn by hand in progress: where a drag began, and whether one is on.
    THandTurn FTurn;
    // A zoom or pan by hand in progress; the wheel's burst ends when this
    // timer finds it has rested (the rule is the core's).
    THandView FHand;
    QTimer FBurstTimer;
    QElapsedTimer FClock;
    // The views seen, and where Home goes.
    TViewSteps FSteps;
};

// The one control panel, and the surface domain its Start reads (zero until then).
extern TControl_Panel *Control_Panel;
extern TBounds Bounds;
