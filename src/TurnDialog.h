#pragma once
// Save Turn... in the view's menu: the dialog that asks how the surface turns
// and in which format, and the making and writing of the animation.

#include "Start.h"
#include "TurnAnimation.h"
#include "TurnFile.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QString;

// How far the surface turns and tilts, in how many frames, how fast, and as
// APNG or GIF. OK reads every field as graph3d-render reads its options; a
// value that does not read gets a box naming the field, and the dialog stays
// open with that field's text selected. The fields keep what was typed for as
// long as the dialog lives.
class TTurnDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTurnDialog(QWidget *parent = nullptr);

    // What the fields held when OK was last accepted.
    const TTurnSettings &Settings() const { return FSettings; }
    TTurnFormat Format() const;

    QLineEdit *AngleField = nullptr;
    QLineEdit *TiltField = nullptr;
    QLineEdit *FramesField = nullptr;
    QLineEdit *RateField = nullptr; // frames a second
    QComboBox *FormatField = nullptr;

public slots:
    void accept() override;

private:
    TTurnSettings FSettings;
};

// Draws every frame of the turn from texts and writes the file at path whole,
// or not at all. A progress dialog belonging to owner comes up when the
// drawing is to take more than half a second; its Cancel, or the program
// ending, stops it and nothing is written. A write that fails gets a box
// saying why; frames that could not be drawn get a warning box once the file
// is written. ending says whether the program is ending. Returns whether the
// file was written.
bool WriteTurn(const TEntryTexts &texts, const TTurnSettings &settings, TTurnFormat format, const QString &path,
               QWidget *owner, const std::function<bool()> &ending);
