// The view window as a user meets it: its layout, the screen against the
// raster, scrolling, the menu, Copy and Save, turning by hand.
#include "WindowTest.h"

#include "Entry.h"
#include "Explore.h"
#include "FunctionWindow.h"
#include "TurnDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPainter>
#include <QProgressDialog>
#include <QUrl>

#include <cmath>

// Watches every repaint of the view's image and keeps what the screen shows:
// the raster within each painted region, the rest as it was. Whether what is
// on screen after each repaint is the whole picture a Start draws from the
// texts the fields hold (a region that leaves out part of what changed would
// show a new picture over part of an old one).
class TRepaintWatch : public QObject {
public:
    TRepaintWatch() : FScreen(RasterImage(Draw3D->Bitmap)) { Draw3D->Image->installEventFilter(this); }
    ~TRepaintWatch() override
    {
        if (Draw3D)
            Draw3D->Image->removeEventFilter(this);
    }
    int Paints = 0;
    int NotWhole = 0;
    int Failing = 0; // repaints of positions whose Start fails
    TEntryTexts LastShown;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Paints;
            // The image shows the raster pixel for pixel at its own origin.
            const QImage raster = RasterImage(Draw3D->Bitmap);
            QPainter painter(&FScreen);
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                painter.drawImage(rect, raster, rect);
            painter.end();
            LastShown = Control_Panel->EntryTexts();
            const TFreshStart want = FreshStart(LastShown);
            // The image's last column and row lie under the panel's edge.
            const QRect seen = Draw3D->Image->visibleRegion().boundingRect();
            NotWhole += FScreen.copy(seen) == RasterImage(want.Drawing->Bitmap).copy(seen) ? 0 : 1;
            Failing += want.Outcome.Error ? 1 : 0;
        }
        return false;
    }

private:
    QImage FScreen;
};

namespace {

// The frames an animation file holds, read from its own structure: an APNG's
// frame controls (fcTL chunks), a GIF's image descriptors; -1 for any other
// file, or one cut short.
int AnimationFrames(const QByteArray &file)
{
    const auto byte = [&](qsizetype i) { return i < file.size() ? static_cast<unsigned char>(file[i]) : 0; };
    int frames = 0;
    if (file.startsWith("\x89PNG\r\n\x1a\n")) {
        for (qsizetype at = 8; at + 12 <= file.size();) {
            const qsizetype length =
                (qsizetype{byte(at)} << 24) | (byte(at + 1) << 16) | (byte(at + 2) << 8) | byte(at + 3);
            const QByteArray type = file.mid(at + 4, 4);
            frames += type == "fcTL" ? 1 : 0;
            if (type == "IEND")
                return frames;
            at += 12 + length;
        }
        return -1;
    }
    if (!file.startsWith("GIF89a"))
        return -1;
    // A colour table of 2^(n+1) entries follows a packed byte with its top bit set.
    const auto table = [](unsigned char packed) { return packed & 0x80 ? 3 << ((packed & 7) + 1) : 0; };
    qsizetype at = 13 + table(byte(10));
    const auto skipSubBlocks = [&] {
        while (at < file.size() && byte(at) != 0)
            at += byte(at) + 1;
        ++at;
    };
    while (at < file.size()) {
        switch (byte(at)) {
        case 0x3B: // the trailer
            return frames;
        case 0x21: // an extension: its label, then its data
            at += 2;
            skipSubBlocks();
            break;
        case 0x2C: // an image: its descriptor, colour table, code size, then its data
            ++frames;
            at += 10 + table(byte(at + 9)) + 1;
            skipSubBlocks();
            break;
        default:
            return -1;
        }
    }
    return -1;
}

} // namespace

class ViewTest : public TWindowTest {
    Q_OBJECT

private slots:
    void viewWindowLayout()
    {
        QCOMPARE(Draw3D->objectName(), QString("Draw3D"));
        QCOMPARE(Draw3D->windowTitle(), QString("Function of two Variables"));
        QTRY_COMPARE(Draw3D->frameGeometry().topLeft(), QPoint(185, 155));
        QCOMPARE(Draw3D->size(), QSize(600, 500));
        QTRY_COMPARE(Control_Panel->frameGeometry().size(), QSize(449, 149));
        QVERIFY(!Control_Panel->frameGeometry().intersects(Draw3D->frameGeometry()));
        QCOMPARE(Draw3D->Panel->objectName(), QString("Panel"));
        QCOMPARE(Draw3D->Panel->geometry(), QRect(0, 0, 600, 500));
        QCOMPARE(Draw3D->Panel->frameShape(), QFrame::Panel);
        QCOMPARE(Draw3D->Panel->frameShadow(), QFrame::Raised);
        QCOMPARE(Draw3D->Panel->lineWidth(), 1);
        QCOMPARE(Draw3D->Image->objectName(), QString("Image"));
        QCOMPARE(Draw3D->Image->parentWidget(), Draw3D->Panel);
        QCOMPARE(Draw3D->Image->geometry(), QRect(1, 1, 600, 500));
        QCOMPARE(Draw3D->Bitmap.Width(), 600);
        QCOMPARE(Draw3D->Bitmap.Height(), 500);
        QVERIFY(LitPixels(Draw3D->Bitmap).empty());
        QCOMPARE(Draw3D->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(Draw3D->devicePixelRatio(), 1.0);
        QVERIFY(Draw3D->isVisible());

        Draw3D->resize(300, 200);
        QCOMPARE(Draw3D->Panel->geometry(), QRect(0, 0, 600, 500));
        QCOMPARE(Draw3D->Image->geometry(), QRect(1, 1, 600, 500));
        QCOMPARE(Draw3D->Bitmap.Width(), 600);
    }

    void screenShowsRasterPixelOneRightAndDown()
    {
        ClickStart();
        QCOMPARE(ScreenDiffersFromRaster(), QString());
        QVERIFY(LitPixels(Draw3D->Bitmap).size() > 10000);
        const QImage shot = Draw3D->grab().toImage();
        // The panel's raised bevel shows along its top and left edges.
        const QRgb light = Draw3D->Panel->palette().color(QPalette::Light).rgb();
        for (int i = 0; i < 500; i += 50) {
            QCOMPARE(shot.pixel(i, 0), light);
            QCOMPARE(shot.pixel(0, i), light);
        }
    }

    // A window smaller than the picture scrolls it, in each direction apart;
    // scrolled to the end it shows the last raster pixels the panel lets show.
    void viewScrollsWhenSmallerThanThePicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("across");
        QTest::addColumn<bool>("down");
        QTest::newRow("300 x 250") << QSize(300, 250) << true << true;
        QTest::newRow("600 x 500") << QSize(600, 500) << false << false;
        QTest::newRow("800 x 700") << QSize(800, 700) << false << false;
        QTest::newRow("800 x 300") << QSize(800, 300) << false << true;
        QTest::newRow("300 x 700") << QSize(300, 700) << true << false;
    }

    void viewScrollsWhenSmallerThanThePicture()
    {
        QFETCH(QSize, size);
        QFETCH(bool, across);
        QFETCH(bool, down);
        ClickStart();
        Draw3D->resize(size);
        QTRY_COMPARE(Draw3D->Scroll->size(), size);
        QScrollBar *h = Draw3D->Scroll->horizontalScrollBar();
        QScrollBar *v = Draw3D->Scroll->verticalScrollBar();
        // The bars are shown or hidden once the event loop has run.
        QTRY_COMPARE(h->isVisible(), across);
        QTRY_COMPARE(v->isVisible(), down);
        h->setValue(h->maximum());
        v->setValue(v->maximum());
        QCoreApplication::processEvents();
        QCOMPARE(Draw3D->Panel->size(), QSize(600, 500));
        QCOMPARE(Draw3D->Image->geometry(), QRect(1, 1, 600, 500));
        QCOMPARE(Draw3D->Bitmap.Width(), 600);
        if (across || down) {
            // The panel's far corner is at the viewport's far corner.
            const QWidget *viewport = Draw3D->Scroll->viewport();
            QCOMPARE(Draw3D->Panel->mapTo(viewport, QPoint(599, 499)),
                     QPoint(across ? viewport->width() - 1 : 599, down ? viewport->height() - 1 : 499));
        }
        QTRY_COMPARE(ScreenDiffersFromRaster(), QString());
    }

    // Copy Picture puts exactly the raster on the clipboard.
    void copyPutsTheRasterOnTheClipboard()
    {
        ClickStart();
        QApplication::clipboard()->clear();
        Draw3D->activateWindow();
        Draw3D->CopyAction->trigger();
        QImage copied;
        QTRY_VERIFY(!(copied = QApplication::clipboard()->image()).isNull());
        copied = copied.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(copied.size(), QSize(600, 500));
        int differing = 0;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 600; ++x) {
                const TRgb c = PixelAt(Draw3D->Bitmap, x, y);
                differing += copied.pixel(x, y) != qRgb(c.R, c.G, c.B);
            }
        QCOMPARE(differing, 0);
        // Beside the image, the PNG file as Save writes it: the same pixels,
        // and the entries they were drawn from.
        const QByteArray png = QApplication::clipboard()->mimeData()->data("image/png");
        std::string problem;
        const auto carried = EntriesOfPicture(std::string_view(png.constData(), static_cast<std::size_t>(png.size())), problem);
        QVERIFY2(carried.has_value(), problem.c_str());
        QCOMPARE(*carried, Control_Panel->EntryTexts());
        QCOMPARE(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32),
                 Draw3D->Picture().convertToFormat(QImage::Format_RGB32));
        QCOMPARE(Draw3D->CopyAction->shortcut(), QKeySequence(QKeySequence::Copy));
        QCOMPARE(Draw3D->PasteAction->shortcut(), QKeySequence(QKeySequence::Paste));
        QCOMPARE(Draw3D->SaveAction->shortcut(), QKeySequence(QKeySequence::Save));
    }

    // Save Picture writes the bytes graph3d-render writes for the same texts.
    void saveWritesWhatTheRenderToolWrites_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("PNG") << "mesh.png";
        QTest::newRow("PPM") << "mesh.ppm";
        QTest::newRow("BMP") << "mesh.bmp";
        QTest::newRow("SVG") << "mesh.svg";
    }

    void saveWritesWhatTheRenderToolWrites()
    {
        QFETCH(QString, name);
        Type("EditI1", "0.3");
        Type("EditBoundY1", "-1");
        ClickStart();
        QTemporaryDir dir;
        const QString saved = dir.filePath("saved-" + name), rendered = dir.filePath(name);
        QString error;
        QVERIFY2(Draw3D->SavePicture(saved, error), qPrintable(error));
        std::vector<std::string> args = {"graph3d-render", "-o", rendered.toStdString()};
        for (const auto &text : Control_Panel->EntryTexts())
            args.push_back(text);
        std::vector<const char *> argv;
        argv.reserve(args.size());
        for (const auto &a : args)
            argv.push_back(a.c_str());
        std::ostringstream out, err;
        QCOMPARE(RenderMain(static_cast<int>(argv.size()), argv.data(), out, err), 0);
        QFile a(saved), b(rendered);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray bytes = a.readAll();
        QVERIFY(bytes.size() > 1000);
        QVERIFY(bytes == b.readAll());
    }

    // Save Picture... through its dialog: a name without an extension gets the
    // chosen type's; a folder that is not there gets the problem box.
    void saveDialogAddsTheExtensionAndSaysWhy_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("said");
        QTest::newRow("PPM by its filter") << "PPM image (*.ppm)" << "picture" << "picture.ppm" << "";
        QTest::newRow("SVG by its filter") << "SVG drawing (*.svg)" << "drawing" << "drawing.svg" << "";
        QTest::newRow("an extension of its own") << "PNG image (*.png)" << "kept.bmp" << "kept.bmp" << "";
        QTest::newRow("no such folder") << "PNG image (*.png)" << "gone/picture" << ""
                                        << "cannot write %1/gone/picture.png: No such file or directory";
    }

    void saveDialogAddsTheExtensionAndSaysWhy()
    {
        QFETCH(QString, filter);
        QFETCH(QString, name);
        QFETCH(QString, written);
        QFETCH(QString, said);
        ClickStart();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        TBoxRecorder boxes;
        bool answered = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = Draw3D->findChild<QFileDialog *>("SaveDialog");
            if (!dialog)
                return;
            dialog->setDirectory(folder.path());
            dialog->selectNameFilter(filter);
            emit dialog->filterSelected(filter); // as a user's choice does
            dialog->selectFile(folder.filePath(name));
            answered = true;
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog makes it protected
        });
        Draw3D->SaveAction->trigger();
        QVERIFY(answered);
        if (said.isEmpty()) {
            QCOMPARE(boxes.Seen.count, 0);
            const QString path = folder.filePath(written);
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Each format's first bytes.
            const QByteArray magic = written.endsWith(".ppm")   ? "P6\n"
                                     : written.endsWith(".svg") ? "<?xml"
                                     : written.endsWith(".bmp") ? "BM"
                                                                : "\x89PNG";
            QCOMPARE(file.read(magic.size()), magic);
        } else {
            QCOMPARE(boxes.Seen.count, 1);
            QCOMPARE(boxes.Seen.text, said.arg(QDir(folder.path()).canonicalPath()));
            QCOMPARE(boxes.Seen.icon, QMessageBox::Warning);
        }
    }

    // A picture saved with one set of texts gives them back, by Open Entries,
    // dropped on either window or pasted (the picture itself, or the file as a
    // file manager copies it): the fields hold them and the picture is theirs.
    // A file without entries gets a box and changes nothing.
    void picturesGiveTheirEntriesBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("file");
        for (const char *how : {"Open Entries", "dropped on the view", "dropped on the panel", "dropped on a field",
                                "pasted", "pasted as a file"}) {
            QTest::newRow(qPrintable(QString("%1, PNG").arg(how))) << how << "saved.png";
            QTest::newRow(qPrintable(QString("%1, BMP").arg(how))) << how << "saved.bmp";
        }
        QTest::newRow("pasted as a file, SVG") << "pasted as a file" << "saved.svg";
        QTest::newRow("dropped on the view, SVG") << "dropped on the view" << "saved.svg";
        QTest::newRow("dropped on the panel, PPM") << "dropped on the panel" << "saved.ppm";
    }
    void picturesGiveTheirEntriesBack()
    {
        QFETCH(QString, how);
        QFETCH(QString, file);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(file);
        Type("EditI1", "0.3");
        Type("EditX2", "5 x");
        Type("EditBoundY1", "-3\u00e9");
        Draw3D->Function->SetFormula("sqrt(4 - x^2 - y^2)");
        ClickStart();
        const TEntryTexts saved = Control_Panel->EntryTexts();
        QCOMPARE(saved.Formula, std::string("sqrt(4 - x^2 - y^2)"));
        QString error;
        QVERIFY2(Draw3D->SavePicture(path, error), qPrintable(error));
        for (const char *field : {"EditI1", "EditX2", "EditBoundY1"})
            Type(field, "1");
        Draw3D->Function->SetFormula("x*y");
        ClickStart();
        const TEntryTexts before = Control_Panel->EntryTexts();
        const uint64_t picture = RasterHash(Draw3D->Bitmap);
        TBoxRecorder boxes;
        if (how == "Open Entries") {
            QTimer::singleShot(0, this, [&] {
                if (auto *dialog = Draw3D->findChild<QFileDialog *>("OpenDialog")) {
                    dialog->selectFile(path);
                    static_cast<QDialog *>(dialog)->accept();
                }
            });
            Draw3D->OpenAction->trigger();
        } else if (how.startsWith("pasted")) {
            auto *data = new QMimeData;
            QFile bytes(path);
            QVERIFY(bytes.open(QIODevice::ReadOnly));
            if (how == "pasted")
                data->setData("image/png", bytes.readAll());
            else
                data->setUrls({QUrl::fromLocalFile(path)});
            QApplication::clipboard()->setMimeData(data);
            Draw3D->PasteAction->trigger();
        } else {
            QWidget *target = how == "dropped on the view"    ? static_cast<QWidget *>(Draw3D)
                              : how == "dropped on the panel" ? static_cast<QWidget *>(Control_Panel)
                                                              : Edit("EditJ1");
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            // The drop returns first (the program that dragged the file waits
            // for it), then the entries are opened.
            QCOMPARE(Control_Panel->EntryTexts(), before);
            QCOMPARE(boxes.Seen.count, 0);
            QCoreApplication::processEvents();
        }
        if (file.endsWith(".bmp")) {
            QCOMPARE(boxes.Seen.count, 1);
            const QString name = how == "pasted" ? QString("the pasted picture") : path;
            QCOMPARE(boxes.Seen.text, "Cannot take the entries from " + name + ": it is not a PNG, GIF, SVG or PPM picture");
            QCOMPARE(Control_Panel->EntryTexts(), before);
            QCOMPARE(RasterHash(Draw3D->Bitmap), picture);
            return;
        }
        QCOMPARE(boxes.Seen.count, 0);
        QCOMPARE(Control_Panel->EntryTexts(), saved);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(saved)->Bitmap));
    }

    // Paste Entries with no graph3d picture on the clipboard says what it holds.
    void pastingWhatIsNoPictureSaysSo()
    {
        ClickStart();
        const TEntryTexts before = Control_Panel->EntryTexts();
        TBoxRecorder boxes;
        QApplication::clipboard()->setText("-0.6");
        Draw3D->PasteAction->trigger();
        QCOMPARE(boxes.Seen.text, QString("Cannot take the entries from the clipboard: it holds no picture"));
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::white);
        QApplication::clipboard()->setImage(image);
        Draw3D->PasteAction->trigger();
        QCOMPARE(boxes.Seen.text, QString("Cannot take the entries from the pasted picture: it holds no graph3d entries"));
        QCOMPARE(boxes.Seen.count, 2);
        QCOMPARE(Control_Panel->EntryTexts(), before);
    }

    // A save that fails says why in a box, and the program goes on.
    void aFailedSaveSaysWhy()
    {
        ClickStart();
        QString error;
        QVERIFY(!Draw3D->SavePicture("/no/such/folder/mesh.png", error));
        QCOMPARE(error, QString("cannot write /no/such/folder/mesh.png: No such file or directory"));
        QVERIFY(!Draw3D->SavePicture("/tmp/mesh.gif", error));
        QVERIFY2(error.contains("cannot tell the picture format"), qPrintable(error));
    }

    // Save Turn... through its dialogs, turning 90 degrees and tilting 30 in
    // 4 frames at 10 a second: the file has the chosen format's extension, 4
    // frames, the entries of the texts the fields held, and the bytes
    // graph3d-render writes for them. A frame that cannot be drawn is said
    // once the file is written; a frame count the dialog cannot read is said
    // and the dialog stays open; Cancel while the frames are drawn writes nothing.
    void saveTurnWritesTheAnimation_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("frames");
        QTest::addColumn<QString>("y1"); // typed into EditY1 when given
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("written"); // the one file in the folder, if any
        QTest::addColumn<QString>("said");    // the box, if any
        QTest::newRow("GIF") << "GIF" << "4" << "" << false << "turn.gif" << "";
        QTest::newRow("Animated PNG") << "Animated PNG" << "4" << "" << false << "turn.png" << "";
        QTest::newRow("frames that cannot be drawn")
            << "GIF" << "4" << "1e39" << false << "turn.gif"
            << "Frames 0 to 3 could not be drawn whole: Floating point overflow";
        QTest::newRow("no frames") << "GIF" << "0" << "" << false << ""
                                   << "Frames needs a whole number of frames from 1 to 3600, not \"0\"";
        QTest::newRow("cancelled") << "GIF" << "4" << "" << true << "" << "";
    }

    void saveTurnWritesTheAnimation()
    {
        QFETCH(QString, format);
        QFETCH(QString, frames);
        QFETCH(QString, y1);
        QFETCH(bool, cancel);
        QFETCH(QString, written);
        QFETCH(QString, said);
        Type("EditI1", "0.3");
        if (!y1.isEmpty())
            Type("EditY1", y1);
        Draw3D->Function->SetFormula("x*y/4");
        const TEntryTexts texts = Control_Panel->EntryTexts();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        TBoxRecorder boxes;
        // Answers each dialog as it comes up, as a user would.
        bool turnAnswered = false, turnRefused = false, fileAnswered = false, cancelled = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *turn = Draw3D->findChild<TTurnDialog *>("TurnDialog");
            auto *file = Draw3D->findChild<QFileDialog *>("SaveTurnDialog");
            auto *progress = Draw3D->findChild<QProgressDialog *>("TurnProgress");
            if (turn && turn->isVisible() && turnAnswered) {
                // Still open after OK: its box was read, and the user gives up.
                turnRefused = true;
                turn->reject();
            } else if (turn && turn->isVisible()) {
                turnAnswered = true;
                turn->AngleField->setText("90");
                turn->TiltField->setText("30");
                turn->FramesField->setText(frames);
                turn->RateField->setText("10");
                turn->FormatField->setCurrentText(format);
                turn->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            } else if (file && !fileAnswered) {
                fileAnswered = true;
                file->setDirectory(folder.path());
                file->selectFile(folder.filePath("turn"));
                static_cast<QDialog *>(file)->accept();
            } else if (progress && cancel && !cancelled) {
                cancelled = true;
                progress->cancel();
            }
        });
        answer.start(0);
        Draw3D->TurnAction->trigger();
        answer.stop();
        QVERIFY(turnAnswered);
        QCOMPARE(cancelled, cancel);
        QCOMPARE(turnRefused, frames == "0");
        QCOMPARE(fileAnswered, frames != "0");
        QCOMPARE(boxes.Seen.count, said.isEmpty() ? 0 : 1);
        QCOMPARE(boxes.Seen.text, said);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 written.isEmpty() ? QStringList() : QStringList{written});
        if (written.isEmpty())
            return;
        QCOMPARE(boxes.Seen.icon, said.isEmpty() ? QMessageBox::NoIcon : QMessageBox::Warning);
        const QString path = folder.filePath(written);
        std::string problem;
        const auto carried = EntriesOfPictureFile(path.toStdString(), problem);
        QVERIFY2(carried.has_value(), problem.c_str());
        QCOMPARE(*carried, texts);
        const QString rendered = folder.filePath("rendered-" + written);
        std::vector<std::string> args = {"graph3d-render", "--turn", "90,30", "--frames", "4", "--fps", "10",
                                         "--function", texts.Formula, "-o", rendered.toStdString()};
        args.insert(args.end(), texts.begin(), texts.end());
        std::vector<const char *> argv;
        argv.reserve(args.size());
        for (const auto &a : args)
            argv.push_back(a.c_str());
        std::ostringstream out, err;
        RenderMain(static_cast<int>(argv.size()), argv.data(), out, err);
        QFile saved(path), wanted(rendered);
        QVERIFY(saved.open(QIODevice::ReadOnly) && wanted.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        QCOMPARE(AnimationFrames(bytes), 4);
        QVERIFY(bytes == wanted.readAll());
    }

    // Dragging in the view turns the surface: the projection fields show the
    // turned projection, and the picture is the one Start draws from them.
    void dragTurnsTheSurface()
    {
        ClickStart();
        QSignalSpy curves(Control_Panel, &TControl_Panel::CurveShown);
        Drag({{100, 100}, {130, 110}, {160, 80}});
        const TEntryTexts texts = Control_Panel->EntryTexts();
        // 60 pixels across, 20 up: 18 degrees about z, -6 about x, worked out
        // in exact arithmetic by tools/reference/turn_texts.py.
        const std::array<std::string, 6> want = {"-0.2616169154026", "-0.570633909778",  "1.130241029356",
                                                 "0.0798660369005",  "0.1187931190564", "1.013902538296"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(texts[i], want[i]);
        QCOMPARE(curves.count(), 0); // drawn whole, not curve by curve
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(texts)->Bitmap));
        QCOMPARE(Edit("EditI1")->cursorPosition(), 0);
    }

    // Every repaint of the view during a turn shows the whole picture of the
    // texts the fields hold at that moment, the last one the final position's;
    // no error box comes up before the turn ends, and at its end one only if
    // the final position cannot be drawn. With the picture window +-5.6e-7 wide
    // the surface fits the pixel range turned by 0 or 300 pixels across, not by 240.
    void everyRepaintDuringATurnIsAWholePicture_data()
    {
        QTest::addColumn<QString>("turn");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<bool>("failsAtTheEnd");
        QTest::newRow("a drag of small moves") << "drag 300" << false << false;
        QTest::newRow("a held arrow key") << "key" << false << false;
        QTest::newRow("a drag through failing positions") << "drag 300" << true << false;
        QTest::newRow("a drag ending on a failing position") << "drag 240" << true << true;
        QTest::newRow("Escape") << "escape" << false << false;
    }
    void everyRepaintDuringATurnIsAWholePicture()
    {
        QFETCH(QString, turn);
        QFETCH(bool, narrow);
        QFETCH(bool, failsAtTheEnd);
        if (narrow) {
            Type("EditX1", "-5.6e-7");
            Type("EditX2", "5.6e-7");
        }
        ClickStart();
        const TEntryTexts before = Control_Panel->EntryTexts();
        TRepaintWatch watch;
        QSignalSpy curves(Control_Panel, &TControl_Panel::CurveShown);
        TBoxRecorder boxes;
        QWidget *image = Draw3D->Image;
        const QPoint from(100, 100);
        if (turn.startsWith("drag") || turn == "escape") {
            const int across = turn == "escape" ? 200 : turn.mid(5).toInt();
            QTest::mousePress(image, Qt::LeftButton, {}, from);
            for (int x = 2; x <= across; x += 2) {
                const QPoint p = from + QPoint(x, x % 7);
                QMouseEvent move(QEvent::MouseMove, p, image->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(image, &move);
                QCoreApplication::processEvents();
            }
            QCOMPARE(boxes.Seen.count, 0);
            if (turn == "escape")
                QTest::keyClick(Draw3D, Qt::Key_Escape);
            QTest::mouseRelease(image, Qt::LeftButton, {}, from + QPoint(across, across % 7));
        } else {
            Draw3D->setFocus();
            for (int i = 0; i < 40; ++i) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), /*autorep=*/i > 0);
                QApplication::sendEvent(Draw3D, &press);
                if (i > 0) {
                    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, QString(), true);
                    QApplication::sendEvent(Draw3D, &release);
                }
                QCoreApplication::processEvents();
            }
            QCOMPARE(boxes.Seen.count, 0);
            QTest::keyRelease(Draw3D, Qt::Key_Right);
        }
        QCoreApplication::processEvents();
        QVERIFY2(watch.Paints >= 20, qPrintable(QString::number(watch.Paints)));
        QCOMPARE(watch.NotWhole, 0);
        if (narrow)
            QVERIFY(watch.Failing > 0 && watch.Failing < watch.Paints);
        QCOMPARE(curves.count(), 0);
        const TEntryTexts texts = Control_Panel->EntryTexts();
        QCOMPARE(watch.LastShown, texts);
        if (turn == "escape")
            QCOMPARE(texts, before);
        else
            QVERIFY(texts != before);
        const TFreshStart want = FreshStart(texts);
        QVERIFY(SameRaster(Draw3D->Bitmap, want.Drawing->Bitmap));
        QCOMPARE(want.Outcome.Error.has_value(), failsAtTheEnd);
        QCOMPARE(boxes.Seen.count, failsAtTheEnd ? 1 : 0);
        if (failsAtTheEnd) {
            QCOMPARE(boxes.Seen.text, QString("Invalid floating point operation."));
            QCOMPARE(boxes.Seen.screen, QString()); // the failing position's picture is on screen
        }
    }

    // A Start pressed during a drag draws curve by curve, as Start does.
    void aStartDuringATurnDrawsCurveByCurve()
    {
        ClickStart();
        Drag({{100, 100}, {150, 120}}, /*release=*/false);
        QSignalSpy curves(Control_Panel, &TControl_Panel::CurveShown);
        ClickStart();
        QCOMPARE(curves.count(), 202);
        QTest::mouseRelease(Draw3D->Image, Qt::LeftButton, {}, QPoint(150, 120));
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(Control_Panel->EntryTexts())->Bitmap));
    }

    // Escape during a drag puts the projection back, and its picture.
    void escapeDuringADragPutsItBack()
    {
        ClickStart();
        const TEntryTexts before = Control_Panel->EntryTexts();
        Drag({{100, 100}, {200, 150}}, /*release=*/false);
        QVERIFY(Control_Panel->EntryTexts() != before);
        QTest::keyClick(Draw3D, Qt::Key_Escape);
        QCOMPARE(Control_Panel->EntryTexts(), before);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(before)->Bitmap));
        QTest::mouseRelease(Draw3D->Image, Qt::LeftButton, {}, QPoint(200, 150));
        QCOMPARE(Control_Panel->EntryTexts(), before);
    }

    // A plain click turns nothing and draws nothing.
    void aPlainClickDoesNothing()
    {
        ClickStart();
        QSignalSpy curves(Control_Panel, &TControl_Panel::CurveShown);
        const TEntryTexts before = Control_Panel->EntryTexts();
        Drag({{100, 100}, {100, 100}});
        QCOMPARE(Control_Panel->EntryTexts(), before);
        QCOMPARE(curves.count(), 0);
    }

    // The arrow keys turn by 5 degrees a press.
    void arrowKeysTurnInSteps()
    {
        Draw3D->setFocus();
        QTest::keyClick(Draw3D, Qt::Key_Right);
        QTest::keyClick(Draw3D, Qt::Key_Up);
        // 5 degrees about z, then from the texts that gave, -5 about x
        // (tools/reference/turn_texts.py).
        const std::array<std::string, 6> want = {"-0.5105610761075", "-0.597716818856",   "1.044498329806",
                                                 "-0.0350612894476", "0.0913817629298", "1.000752372189"};
        const TEntryTexts texts = Control_Panel->EntryTexts();
        for (int i = 0; i < 6; ++i)
            QCOMPARE(texts[i], want[i]);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(texts)->Bitmap));
    }

    // An arrow key held while the focus leaves the view (its release goes to
    // another window) ends the turn there: a failing last position gets its box.
    void aHeldKeyEndsItsTurnWhenTheFocusLeaves()
    {
        Type("EditX1", "-5.6e-7");
        Type("EditX2", "5.6e-7");
        ClickStart();
        Draw3D->setFocus();
        TBoxRecorder boxes;
        bool failing = false;
        for (int step = 0; step < 36 && !failing; ++step) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), step > 0);
            QApplication::sendEvent(Draw3D, &press);
            failing = FreshStart(Control_Panel->EntryTexts()).Outcome.Error.has_value();
        }
        QVERIFY(failing);
        QCOMPARE(boxes.Seen.count, 0);
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(Draw3D, &out);
        QCOMPARE(boxes.Seen.count, 1);
        QCOMPARE(boxes.Seen.text, QString("Invalid floating point operation."));
        // The key's release, should it still come, ends nothing more.
        QTest::keyRelease(Draw3D, Qt::Key_Right);
        QCOMPARE(boxes.Seen.count, 1);
    }

    // The wheel over the view, n notches (120 units each) at a raster point.
    static void Wheel(QPoint at, int units)
    {
        QWidget *image = Draw3D->Image;
        QWheelEvent wheel(at, image->mapToGlobal(at), QPoint(), QPoint(0, units), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(image, &wheel);
    }
    // A drag with a button (and modifiers) through points, released at the last.
    static void DragWith(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QList<QPoint> &points,
                         bool release = true)
    {
        QWidget *image = Draw3D->Image;
        QTest::mousePress(image, button, modifiers, points.first());
        for (const QPoint &p : points.mid(1)) {
            QMouseEvent move(QEvent::MouseMove, p, image->mapToGlobal(p), Qt::NoButton, button, modifiers);
            QApplication::sendEvent(image, &move);
            QCoreApplication::processEvents();
        }
        if (release)
            QTest::mouseRelease(image, button, modifiers, points.last());
    }
    static TScaleTexts ScaleTexts()
    {
        const TEntryTexts texts = Control_Panel->EntryTexts();
        return {texts[6], texts[7], texts[8], texts[9]};
    }

    // Zooming and panning by hand, as turning: every repaint the whole picture
    // of the texts the fields then hold, drawn whole (no curve by curve), and
    // the Scale fields the windows worked out by hand (the core's tests).
    void zoomAndPanByHand_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QStringList>("want"); // the Scale texts at its end
        QTest::newRow("four notches up at the centre") << "wheel" << QStringList{"-2.25", "2.25", "-1", "1"};
        QTest::newRow("a burst up and down, at the corner") << "wheel burst" << QStringList{"-4.5", "0", "0", "2"};
        QTest::newRow("the middle button") << "middle" << QStringList{"-5.4", "3.6", "-2.4", "1.6"};
        QTest::newRow("Shift and the left button") << "shift" << QStringList{"-5.4", "3.6", "-2.4", "1.6"};
        QTest::newRow("Escape during a pan") << "escape pan" << QStringList{"-4.5", "4.5", "-2", "2"};
        QTest::newRow("Escape during a burst") << "escape wheel" << QStringList{"-4.5", "4.5", "-2", "2"};
        QTest::newRow("+ four times") << "plus" << QStringList{"-2.25", "2.25", "-1", "1"};
        QTest::newRow("Shift and Right") << "shift right" << QStringList{"-5.4", "3.6", "-2", "2"};
    }
    void zoomAndPanByHand()
    {
        QFETCH(QString, gesture);
        QFETCH(QStringList, want);
        ClickStart();
        TRepaintWatch watch;
        QSignalSpy curves(Control_Panel, &TControl_Panel::CurveShown);
        const QPoint centre(300, 250);
        Draw3D->setFocus();
        if (gesture == "wheel") {
            for (int i = 0; i < 4; ++i)
                Wheel(centre, 120);
        } else if (gesture == "wheel burst") {
            // Four notches at once halve the window exactly: twice in, once out.
            Wheel({0, 0}, 480);
            Wheel({0, 0}, 480);
            Wheel({0, 0}, -480);
        } else if (gesture == "middle" || gesture == "shift" || gesture == "escape pan") {
            QList<QPoint> points;
            for (int k = 0; k <= 12; ++k)
                points << QPoint(100 + 5 * k, 100 - 5 * k * 5 / 6);
            const Qt::MouseButton button = gesture == "shift" ? Qt::LeftButton : Qt::MiddleButton;
            const Qt::KeyboardModifiers modifiers = gesture == "shift" ? Qt::ShiftModifier : Qt::NoModifier;
            DragWith(button, modifiers, points, gesture != "escape pan");
            if (gesture == "escape pan") {
                QTest::keyClick(Draw3D, Qt::Key_Escape);
                QTest::mouseRelease(Draw3D->Image, button, modifiers, points.last());
            }
        } else if (gesture == "escape wheel") {
            for (int i = 0; i < 6; ++i)
                Wheel(centre, 120);
            QTest::keyClick(Draw3D, Qt::Key_Escape);
        } else if (gesture == "plus") {
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(Draw3D, Qt::Key_Plus);
        } else {
            QTest::keyClick(Draw3D, Qt::Key_Right, Qt::ShiftModifier);
        }
        QCoreApplication::processEvents();
        QVERIFY(watch.Paints >= 1);
        QCOMPARE(watch.NotWhole, 0);
        QCOMPARE(curves.count(), 0);
        const TScaleTexts got = ScaleTexts();
        QCOMPARE(QStringList({QString::fromStdString(got[0]), QString::fromStdString(got[1]),
                              QString::fromStdString(got[2]), QString::fromStdString(got[3])}),
                 want);
        QCOMPARE(watch.LastShown, Control_Panel->EntryTexts());
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(Control_Panel->EntryTexts())->Bitmap));
        // The projection is the typed one: only the window moved.
        QCOMPARE(Control_Panel->EntryTexts()[0], std::string("-0.6"));
    }

    // A trackpad's pinch (the window system's zoom gesture): fingers spread
    // to twice their span halve the window about the pointer, its end is a
    // step, every repaint whole.
    void aTrackpadPinchZooms()
    {
        ClickStart();
        TRepaintWatch watch;
        QWidget *image = Draw3D->Image;
        const QPointF at(300, 250);
        const auto send = [&](Qt::NativeGestureType type, qreal value) {
            QNativeGestureEvent gesture(type, QPointingDevice::primaryPointingDevice(), 2, at, at,
                                        image->mapToGlobal(at), value, QPointF());
            QApplication::sendEvent(image, &gesture);
        };
        send(Qt::BeginNativeGesture, 0);
        // Each event: how much the span grew since the last, 4 times by 2^(1/4).
        for (int i = 0; i < 4; ++i) {
            send(Qt::ZoomNativeGesture, std::pow(2.0, 0.25) - 1);
            QCoreApplication::processEvents();
        }
        send(Qt::EndNativeGesture, 0);
        QCOMPARE(ScaleTexts(), (TScaleTexts{"-2.25", "2.25", "-1", "1"}));
        QCOMPARE(watch.NotWhole, 0);
        QVERIFY(watch.Paints >= 1);
        // Its end was a step: Back goes to the Start's view.
        Draw3D->BackAction->trigger();
        QCOMPARE(ScaleTexts(), (TScaleTexts{"-4.5", "4.5", "-2", "2"}));
    }

    // A touch screen: one finger turns, as the left button does.
    void oneFingerTurns()
    {
        ClickStart();
        const TEntryTexts before = Control_Panel->EntryTexts();
        static QPointingDevice *screen = QTest::createTouchDevice();
        QWidget *image = Draw3D->Image;
        QTest::touchEvent(image, screen).press(0, QPoint(100, 100));
        QTest::touchEvent(image, screen).move(0, QPoint(160, 120));
        QTest::touchEvent(image, screen).release(0, QPoint(160, 120));
        QCoreApplication::processEvents();
        const TEntryTexts texts = Control_Panel->EntryTexts();
        QVERIFY(texts[0] != before[0] && texts[6] == before[6]);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(texts)->Bitmap));
    }

    // The wheel stops where the fields cannot hold the window: nothing more
    // is drawn, nothing is said.
    void theWheelStopsAtTheLastWindowTheFieldsHold()
    {
        Type("EditX1", "-1e38");
        Type("EditX2", "1e38");
        ClickStart();
        TBoxRecorder boxes;
        for (int i = 0; i < 80; ++i)
            Wheel({300, 250}, -120);
        // 2^(3/4) times 1e38 is held, 2e38 is beyond the fields' 1.7e38.
        const TEntryTexts texts = Control_Panel->EntryTexts();
        QCOMPARE(texts[7].substr(0, 5), std::string("1.681"));
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(texts)->Bitmap));
        QTest::qWait(static_cast<int>(kWheelBurstEndMilliseconds) + 100);
        QCOMPARE(boxes.Seen.count, 0);
    }

    // Each Start and the end of each gesture is a step: Back and Forward (Alt
    // and the arrows in either window, the mouse's buttons) walk them, drawing
    // each as a Start does; a new step after Back drops the steps ahead; Home
    // and a double click go back to the last Start.
    void theHistoryOfTheViews()
    {
        ClickStart();
        const TEntryTexts start = Control_Panel->EntryTexts();
        // The keys go to the view as to the window the user works in.
        Draw3D->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Draw3D));
        Draw3D->setFocus();
        for (int i = 0; i < 4; ++i)
            Wheel({300, 250}, 120);
        // The burst ends once the wheel has rested.
        QTRY_COMPARE_WITH_TIMEOUT(ScaleTexts()[0], std::string("-2.25"), 2000);
        QTest::qWait(static_cast<int>(kWheelBurstEndMilliseconds) + 100);
        const TEntryTexts zoomed = Control_Panel->EntryTexts();
        Drag({{100, 100}, {160, 120}});
        const TEntryTexts turned = Control_Panel->EntryTexts();
        QVERIFY(turned != zoomed);
        {
            // A quick press where that drag began is a double click to the
            // window system, but after a drag it is a press: a drag may follow.
            QWidget *image = Draw3D->Image;
            QMouseEvent again(QEvent::MouseButtonDblClick, QPointF(100, 100), image->mapToGlobal(QPointF(100, 100)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(image, &again);
            QCOMPARE(Control_Panel->EntryTexts(), turned);
            QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(100, 100));
            QCOMPARE(Control_Panel->EntryTexts(), turned);
        }
        QSignalSpy curves(Control_Panel, &TControl_Panel::CurveShown);
        QTest::keyClick(Draw3D, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(Control_Panel->EntryTexts(), zoomed);
        QVERIFY(curves.count() > 0); // drawn as a Start draws
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(zoomed)->Bitmap));
        Control_Panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Control_Panel));
        QTest::keyClick(Edit("EditI1"), Qt::Key_Left, Qt::AltModifier); // from the panel
        QCOMPARE(Control_Panel->EntryTexts(), start);
        Draw3D->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Draw3D));
        QTest::mouseClick(Draw3D->Image, Qt::ForwardButton, {}, QPoint(50, 50));
        QCOMPARE(Control_Panel->EntryTexts(), zoomed);
        // A new step here drops the turn ahead of it.
        QTest::keyClick(Draw3D, Qt::Key_Right, Qt::ShiftModifier);
        const TEntryTexts panned = Control_Panel->EntryTexts();
        QVERIFY(panned != zoomed);
        QTest::keyClick(Draw3D, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(Control_Panel->EntryTexts(), panned);
        QTest::mouseClick(Draw3D->Image, Qt::BackButton, {}, QPoint(50, 50));
        QCOMPARE(Control_Panel->EntryTexts(), zoomed);
        // Home and a double click: the last Start's texts, drawn.
        QTest::keyClick(Draw3D, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(Draw3D, Qt::Key_Home);
        QCOMPARE(Control_Panel->EntryTexts(), start);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(start)->Bitmap));
        QTest::keyClick(Draw3D, Qt::Key_Minus);
        QVERIFY(Control_Panel->EntryTexts() != start);
        QTest::mouseDClick(Draw3D->Image, Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(Control_Panel->EntryTexts(), start);
        QTest::keyClick(Draw3D, Qt::Key_Left, Qt::AltModifier);
        QVERIFY(Control_Panel->EntryTexts() != start); // the zoom out before Home
    }

    // Function... (Ctrl+F): the formula typed and drawn with Return, turned,
    // refused with a box that says where (nothing changes), and Default.
    void theFunctionWindowDrawsAFormula()
    {
        TFunctionWindow *window = Draw3D->Function;
        QCOMPARE(Draw3D->FunctionAction->shortcut(), QKeySequence(QKeySequence::Find));
        QVERIFY(!window->isVisible());
        Draw3D->FunctionAction->trigger();
        QVERIFY(window->isVisible());
        QCOMPARE(window->Field->text().toStdString(), std::string(kDefaultFormula));
        QCOMPARE(window->Field->selectedText(), window->Field->text());
        // What a screen reader says of it.
        QCOMPARE(window->windowTitle(), QString("Function"));
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(window->Field);
        QVERIFY(field);
        QCOMPARE(field->text(QAccessible::Name), QString("z ="));
        QCOMPARE(field->text(QAccessible::Description), QString("The surface's formula in x and y"));
        // Beside the view, not over its picture, where the screen has room
        // (an X server's 2048 pixels; the offscreen platform's 800 have none).
        const QRect room = Draw3D->screen()->availableGeometry();
        if (room.right() > Draw3D->frameGeometry().right() + window->frameGeometry().width() + 50)
            QVERIFY(!window->frameGeometry().intersects(Draw3D->frameGeometry()));
        QVERIFY(window->findChild<QLabel *>("FormulaNames")->text().contains("sqrt"));

        window->Field->selectAll();
        QTest::keyClicks(window->Field, "sqrt(1 - x^2 - y^2)");
        QTest::keyClick(window->Field, Qt::Key_Return);
        TEntryTexts dome = DefaultEntryTexts();
        dome.Formula = "sqrt(1 - x^2 - y^2)";
        QCOMPARE(Control_Panel->EntryTexts(), dome);
        QVERIFY(window->isVisible());
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(dome)->Bitmap));
        QVERIFY(!SameRaster(Draw3D->Bitmap, Rendered(DefaultEntryTexts())->Bitmap));
        QCOMPARE(*Draw3D->DrawnFrom, dome);

        // An arrow key turns the dome, not the default surface.
        Draw3D->setFocus();
        QTest::keyClick(Draw3D, Qt::Key_Right);
        QCOMPARE(Control_Panel->EntryTexts().Formula, dome.Formula);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(Control_Panel->EntryTexts())->Bitmap));
        const uint64_t turned = RasterHash(Draw3D->Bitmap);
        const TEntryTexts fields = Control_Panel->EntryTexts();

        TBoxRecorder boxes;
        window->Field->selectAll();
        QTest::keyClicks(window->Field, "x*(y");
        QTest::keyClick(window->Field, Qt::Key_Return);
        QCOMPARE(boxes.Seen.count, 1);
        QCOMPARE(boxes.Seen.text, QString("The formula cannot be read: a \")\" is missing at character 5."));
        QCOMPARE(RasterHash(Draw3D->Bitmap), turned);
        QCOMPARE(*Draw3D->DrawnFrom, fields);
        QCOMPARE(Control_Panel->EntryTexts().Formula, std::string("x*(y"));

        QTest::mouseClick(window->DefaultButton, Qt::LeftButton);
        QCOMPARE(window->Field->text().toStdString(), std::string(kDefaultFormula));
        QTest::mouseClick(window->DrawButton, Qt::LeftButton);
        QCOMPARE(boxes.Seen.count, 1);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(Control_Panel->EntryTexts())->Bitmap));
        QCOMPARE(Draw3D->DrawnFrom->Formula, std::string(kDefaultFormula));
    }

    // The view's menu: its entries in order; Control Panel brings a closed panel back.
    void contextMenuAndThePanelBack()
    {
        QStringList seen;
        QTimer::singleShot(0, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    seen << a->text();
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), Draw3D->mapToGlobal(QPoint(50, 50)));
        QApplication::sendEvent(Draw3D, &event);
        QCOMPARE(seen, QStringList({"&Copy Picture", "&Save Picture...", "Save &Turn...", "&Open Entries...",
                                    "&Paste Entries", "&Back", "For&ward", "&Home", "&Function...", "Control &Panel"}));
        Control_Panel->close();
        QVERIFY(!Control_Panel->isVisible());
        Draw3D->PanelAction->trigger();
        QVERIFY(Control_Panel->isVisible());
    }
};

int main(int argc, char **argv)
{
    ViewTest test;
    return WindowTestMain(argc, argv, test);
}

#include "ViewTest.moc"
