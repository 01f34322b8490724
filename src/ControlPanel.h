#pragma once
// The control panel: the fourteen entries, Start and Exit.

#include "Entry.h"
#include "Surface.h"

#include <QWidget>

#include <array>
#include <string>

namespace Ui {
class TControl_Panel;
}

class TControl_Panel : public QWidget {
    Q_OBJECT
public:
    // Builds the panel from its form and, inside that, the view window
    // (SetDrawCaption).
    explicit TControl_Panel(QWidget *parent = nullptr);
    ~TControl_Panel() override;

    // The entry texts as they stand, in reading order.
    std::array<std::string, kEntryCount> EntryTexts() const;

public slots:
    void Plocha(); // Start: read the entries, then draw
    void Exit();   // hide the view window and end the program at once

signals:
    // After each curve has been repainted, before pending events run.
    void CurveShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void SetDrawCaption();
    bool AfterCurve(unsigned run);

    Ui::TControl_Panel *FUi;
    // Each Start takes a new number; a run whose number is no longer the latest
    // has been superseded by a Start pressed during it, and draws nothing more.
    unsigned FLatestRun = 0;
    // The form's size is the window's outer size, frame included.
    QSize FOuterSize;
};

// The one control panel, and the surface domain its Start reads (zero until then).
extern TControl_Panel *Control_Panel;
extern TBounds Bounds;
