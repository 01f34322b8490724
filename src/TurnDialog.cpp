/*
 * Asks how a surface should turn and in which format, then draws that turn and writes it as an
 * animation file. The constructor fills the fields from a default TTurnSettings, and accept turns
 * their texts back into settings, closing the dialog only when all four read. WriteTurn takes
 * settings and format as plain arguments and does not touch the dialog. It makes the whole
 * animation in memory first, keeping the event loop running between steps, and opens the file only
 * afterwards, so a cancelled turn writes nothing.
 */
#include "TurnDialog.h"

#include "ErrorBox.h"
#include "ImageFile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QVBoxLayout>

#include <ostream>
#include <string>

TTurnDialog::TTurnDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName("TurnDialog");
    setWindowTitle("Save Turn");
    auto *form = new QFormLayout;
    // Each field's accessible name is the name its message gives it; the
    // form makes each label its field's buddy.
    const auto field = [&](const char *name, const char *label, const char *accessible, const QString &text) {
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(name);
        edit->setAccessibleName(accessible);
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(12, QChar('0'))));
        form->addRow(label, edit);
        return edit;
    };
    const TTurnSettings defaults;
    AngleField = field("EditAngle", "&Angle (degrees):", "Angle", QString::number(defaults.Angle));
    TiltField = field("EditTilt", "&Tilt (degrees):", "Tilt", QString::number(defaults.Tilt));
    FramesField = field("EditFrames", "&Frames:", "Frames", QString::number(defaults.Frames));
    RateField = field("EditFramesPerSecond", "Frames a &second:", "Frames a second",
                      QString::number(defaults.FramesPerSecond));
    FormatField = new QComboBox(this);
    FormatField->setObjectName("FormatBox");
    FormatField->setAccessibleName("Format");
    // The item carries its TTurnFormat as data, which Format reads back, so the order and wording
    // of the list can change freely. An item added without data would read as 0.
    FormatField->addItem("Animated PNG", static_cast<int>(TTurnFormat::Apng));
    FormatField->addItem("GIF", static_cast<int>(TTurnFormat::Gif));
    form->addRow("F&ormat:", FormatField);
    auto *note = new QLabel("A GIF keeps each frame's delay in whole hundredths of a second, rounded.", this);
    note->setObjectName("GifNote");
    note->setWordWrap(true);
    form->addRow(note);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TTurnDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TTurnDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // However the platform lays a form out, the dialog is as large as its rows need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TTurnFormat TTurnDialog::Format() const
{
    return static_cast<TTurnFormat>(FormatField->currentData().toInt());
}

// Reads into a local copy, so FSettings changes only when every field is good: with a valid angle
// and a bad tilt, the earlier settings stay whole. A refusal returns before QDialog::accept, which
// leaves the dialog open with the typed texts.
void TTurnDialog::accept()
{
    TTurnSettings read;
    std::string problem;
    // The first field that does not read is named, and the user is taken to it.
    const auto refuse = [&](QLineEdit *edit) {
        ShowProblemBox(QString::fromStdString(problem), this);
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    };
    const auto text = [](const QLineEdit *edit) { return edit->text().toStdString(); };
    // The condition asks whether a value came back, not what it is; on failure problem holds the
    // text that refuse shows.
    if (const auto angle = ReadTurnDegrees("Angle", text(AngleField), problem))
        read.Angle = *angle;
    else
        return refuse(AngleField);
    if (const auto tilt = ReadTurnDegrees("Tilt", text(TiltField), problem))
        read.Tilt = *tilt;
    else
        return refuse(TiltField);
    if (const auto frames = ReadTurnFrames("Frames", text(FramesField), problem))
        read.Frames = *frames;
    else
        return refuse(FramesField);
    if (const auto rate = ReadTurnFramesPerSecond("Frames a second", text(RateField), problem))
        read.FramesPerSecond = *rate;
    else
        return refuse(RateField);
    FSettings = read;
    QDialog::accept();
}

// Returns true once the file is written, even if a box then reports failures from the making. A
// turn stopped by Cancel or by ending returns false silently; other failures show their reason
// first.
bool WriteTurn(const TEntryTexts &texts, const TTurnSettings &settings, TTurnFormat format, const QString &path,
               QWidget *owner, const std::function<bool()> &ending)
{
    QProgressDialog progress(QString("Drawing the turn's %1 frames...").arg(settings.Frames), "Cancel", 0,
                             settings.Frames, owner);
    progress.setObjectName("TurnProgress");
    progress.setWindowTitle("Save Turn");
    // Modal to every window once shown: no Start or second turn begins under it.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    bool stopped = false;
    TTurnMade made;
    const bool whole = MakeTurn(texts, settings, format, made, [&](int done) {
        progress.setValue(done);
        // Until the dialog shows, only what is not the user's input runs: a
        // click or key meanwhile waits, then meets the dialog or the program
        // as it is once the turn is made.
        QCoreApplication::processEvents(progress.isVisible() ? QEventLoop::AllEvents
                                                             : QEventLoop::ExcludeUserInputEvents);
        // Kept in a variable because resetting the progress dialog clears wasCanceled.
        stopped = progress.wasCanceled() || ending();
        return !stopped;
    });
    // Takes the progress dialog off the screen before any message box opens.
    progress.reset();
    if (stopped)
        return false;
    // From here an empty problem means success: the write's outcome is judged by this text alone.
    std::string problem = whole ? std::string() : "the animation could not be made";
    if (whole)
        WriteFileWhole(path.toStdString(), [&](std::ostream &file) {
            // Written by byte count, since the data may contain zero bytes; the stream's state
            // afterwards tells whether the write succeeded.
            return static_cast<bool>(file.write(made.Bytes.data(), static_cast<std::streamsize>(made.Bytes.size())));
        }, problem);
    if (!problem.empty()) {
        ShowProblemBox(QString::fromStdString(problem), owner);
        return false;
    }
    if (const std::string failures = TurnFailuresText(made); !failures.empty())
        ShowProblemBox(QString::fromStdString(failures), owner);
    return true;
}
