// The control panel as a user meets it: its form, its fields (typing, pasting,
// hints, long texts), Return, and what a screen reader is told.
#include "WindowTest.h"

namespace {

struct TControlRow {
    const char *name, *className;
    QRect geometry;
    const char *text;
};

const TControlRow kControls[] = {
    {"Start_Button", "QPushButton", {319, 91, 39, 20}, "Start"},
    {"StaticText10", "QLabel", {33, 7, 64, 20}, "Projection"},
    {"StaticText11", "QLabel", {13, 33, 23, 20}, "i'  ="},
    {"StaticText12", "QLabel", {13, 59, 23, 20}, "j'  ="},
    {"StaticText13", "QLabel", {13, 85, 24, 20}, "k' ="},
    {"EditI1", "QLineEdit", {46, 33, 39, 21}, "-0.6"},
    {"EditI2", "QLineEdit", {98, 33, 39, 21}, "-0.6"},
    {"EditJ1", "QLineEdit", {46, 59, 39, 21}, "1"},
    {"EditJ2", "QLineEdit", {98, 59, 39, 21}, "0"},
    {"EditK1", "QLineEdit", {46, 85, 39, 21}, "0"},
    {"EditK2", "QLineEdit", {98, 85, 39, 21}, "1"},
    {"StaticText14", "QLabel", {208, 7, 39, 20}, "Scale"},
    {"StaticText15", "QLabel", {156, 33, 20, 20}, "x ="},
    {"StaticText16", "QLabel", {156, 59, 21, 20}, "y ="},
    {"EditX1", "QLineEdit", {189, 33, 39, 21}, "-4.5"},
    {"EditX2", "QLineEdit", {241, 33, 39, 21}, "4.5"},
    {"EditY1", "QLineEdit", {189, 59, 39, 21}, "-2"},
    {"EditY2", "QLineEdit", {241, 59, 39, 21}, "2"},
    {"Exit_Button", "QPushButton", {371, 91, 39, 20}, "Exit"},
    {"StaticText1", "QLabel", {312, 7, 111, 20}, "Surface Boundary"},
    {"EditBoundX1", "QLineEdit", {319, 33, 39, 21}, "-2.5"},
    {"EditBoundX2", "QLineEdit", {371, 33, 39, 21}, "2.5"},
    {"EditBoundY1", "QLineEdit", {319, 59, 39, 21}, "-2.5"},
    {"EditBoundY2", "QLineEdit", {371, 59, 39, 21}, "2.5"},
    {"StaticText2", "QLabel", {293, 33, 20, 20}, "x ="},
    {"StaticText3", "QLabel", {293, 59, 21, 20}, "y ="},
};

} // namespace

class PanelTest : public TWindowTest {
    Q_OBJECT

private slots:
    void controlPanelMatchesItsTable()
    {
        QCOMPARE(Control_Panel->objectName(), QString("Control_Panel"));
        QCOMPARE(Control_Panel->metaObject()->className(), "TControl_Panel");
        QCOMPARE(Control_Panel->windowTitle(), QString("Control Panel"));
        // A window manager reports the frame after mapping: wait for it.
        QTRY_COMPARE(Control_Panel->frameGeometry(), QRect(187, 4, 449, 149));
        for (const auto &row : kControls) {
            auto *w = Control_Panel->findChild<QWidget *>(row.name);
            QVERIFY2(w, row.name);
            QVERIFY2(w->inherits(row.className), row.name);
            QCOMPARE(w->property("text").toString(), QString(row.text));
            QCOMPARE(w->geometry(), row.geometry);
            // Whatever face stands in for the form's, a label's text fits its place.
            if (auto *label = qobject_cast<QLabel *>(w)) {
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), row.name);
                QVERIFY2(label->fontMetrics().height() <= label->height(), row.name);
            }
        }
    }

    void entryDefaultsAreTheRenderToolsDefaults()
    {
        const auto texts = Control_Panel->EntryTexts();
        for (int i = 0; i < kEntryCount; ++i)
            QCOMPARE(texts[i], std::string(kEntryDefaults[i]));
    }

    void fontsAndTabOrder()
    {
        // The labels' size is the form's 15 pixels, or less where a wider face
        // stands in for the form's, the same for all.
        const int labelSize = Control_Panel->findChild<QLabel *>("StaticText1")->font().pixelSize();
        QVERIFY(labelSize >= 8 && labelSize <= 15);
        for (QWidget *w : Control_Panel->findChildren<QWidget *>()) {
            if (!qobject_cast<QLabel *>(w) && !qobject_cast<QLineEdit *>(w) && !qobject_cast<QPushButton *>(w))
                continue;
            QCOMPARE(w->font().family(), QString("MS Sans Serif"));
            QCOMPARE(w->font().pixelSize(), qobject_cast<QLabel *>(w) ? labelSize : 10);
        }
        QStringList order;
        QWidget *w = Button("Start_Button");
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                order << w->objectName();
            w = w->nextInFocusChain();
        } while (w != Button("Start_Button"));
        QCOMPARE(order, QStringList({"Start_Button", "EditI1", "EditI2", "EditJ1", "EditJ2", "EditK1", "EditK2",
                                     "EditX1", "EditX2", "EditY1", "EditY2", "Exit_Button", "EditBoundX1",
                                     "EditBoundX2", "EditBoundY1", "EditBoundY2"}));
    }

    void buttonsAreBoundToTheirHandlers()
    {
        // A click on the button itself, so that an unbound Start draws nothing.
        QSignalSpy curves(Control_Panel, &TControl_Panel::CurveShown);
        ClickStart();
        QCOMPARE(curves.count(), 202);
        // Exit ends the process; ExitDuringARun clicks it in a child process.
    }

    void returnClicksTheFocusedButton()
    {
        QCOMPARE(Control_Panel->focusWidget(), Button("Start_Button")); // focused at start-up
        QSignalSpy curves(Control_Panel, &TControl_Panel::CurveShown);
        QTest::keyClick(Edit("EditI1"), Qt::Key_Return);
        QCOMPARE(curves.count(), 0);
        QTest::keyClick(Button("Start_Button"), Qt::Key_Return);
        QCOMPARE(curves.count(), 202);
        QTest::keyClick(Button("Start_Button"), Qt::Key_Enter);
        QCOMPARE(curves.count(), 404);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(Control_Panel->EntryTexts())->Bitmap));
    }

    // A pasted text counts whole, however long: here the blanks in front of
    // 4.5, which a field cut short would read as 0.
    void aLongPasteIsReadWhole()
    {
        const QString text = QString(99997, ' ') + "4.5";
        QApplication::clipboard()->setText(text);
        QLineEdit *edit = Edit("EditX2");
        edit->selectAll();
        edit->paste();
        QCOMPARE(edit->text().size(), 100000);
        ClickStart();
        const auto texts = Control_Panel->EntryTexts();
        QCOMPARE(texts[7].size(), std::size_t{100000});
        QCOMPARE(Draw3D->ScaleX2, 4.5);
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(texts)->Bitmap));
    }

    // A paste keeps the pasted text up to its first line break; what is kept
    // is read as typed.
    void pasteKeepsTheFirstLine_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("middle");
        QTest::newRow("LF") << "2.5\n" << "2.5" << false;
        QTest::newRow("CR LF") << "2.5\r\n" << "2.5" << false;
        QTest::newRow("two lines") << "2.5\n7" << "2.5" << false;
        QTest::newRow("tab: no line break") << "2.5\t" << "2.5\t" << false;
        QTest::newRow("middle button, LF") << "2.5\n" << "2.5" << true;
        QTest::newRow("context menu, LF") << "2.5\n" << "2.5" << false;
    }

    void pasteKeepsTheFirstLine()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(bool, middle);
        QLineEdit *edit = Edit("EditX2");
        edit->setFocus();
        edit->selectAll();
        edit->del();
        if (middle) {
            if (!QApplication::clipboard()->supportsSelection())
                QSKIP("no selection clipboard on this platform");
            QApplication::clipboard()->setText(pasted, QClipboard::Selection);
            QTRY_COMPARE(QApplication::clipboard()->text(QClipboard::Selection), pasted);
            QTest::mouseClick(edit, Qt::MiddleButton);
        } else {
            QApplication::clipboard()->setText(pasted);
            QTRY_COMPARE(QApplication::clipboard()->text(), pasted);
            if (QString(QTest::currentDataTag()).startsWith("context menu")) {
                QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
                QApplication::sendEvent(edit, &event);
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                QAction *paste = nullptr;
                for (QAction *a : menu->actions())
                    if (a->text().startsWith("&Paste"))
                        paste = a;
                QVERIFY(paste);
                paste->trigger();
                menu->close();
            } else {
                QTest::keySequence(edit, QKeySequence::Paste);
            }
        }
        QCOMPARE(edit->text(), kept);
        ClickStart();
        const auto texts = Control_Panel->EntryTexts();
        QCOMPARE(QString::fromStdString(texts[7]), kept);
        QCOMPARE(Draw3D->ScaleX2, ReadEntry(kept.toStdString()));
        QVERIFY(SameRaster(Draw3D->Bitmap, Rendered(texts)->Bitmap));
    }

    // A text that is not a number as written tints its field and says in the
    // tooltip what Start will store; nothing about what is read changes.
    void textsThatAreNotNumbersAreHinted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint"); // empty: not tinted
        QTest::newRow("trailing blank") << "2.5 " << "read as 25";
        QTest::newRow("comma") << "1,5" << "read as 1";
        QTest::newRow("Unicode minus") << QString::fromUtf8("\u22122.5") << "read as 0";
        QTest::newRow("empty") << "" << "read as 0";
        QTest::newRow("exponent") << "1e5" << "";
        QTest::newRow("default") << "-0.6" << "";
    }

    void textsThatAreNotNumbersAreHinted()
    {
        QFETCH(QString, text);
        QFETCH(QString, hint);
        for (const char *name : kEntryNames) {
            QVERIFY2(!Edit(name)->toolTip().contains("read as"), name);
            QVERIFY2(Edit(name)->palette().color(QPalette::Base) != TEdit::HintColor(), name);
        }
        Type("EditY2", text);
        QLineEdit *edit = Edit("EditY2");
        QCOMPARE(edit->palette().color(QPalette::Base) == TEdit::HintColor(), !hint.isEmpty());
        if (hint.isEmpty())
            QVERIFY2(!edit->toolTip().contains("read as"), qPrintable(edit->toolTip()));
        else
            QVERIFY2(edit->toolTip().contains(hint.toHtmlEscaped()), qPrintable(edit->toolTip()));
        // The field is tinted on screen, not only in its palette.
        const QImage shot = edit->grab().toImage();
        QCOMPARE(QColor(shot.pixel(edit->width() - 4, edit->height() / 2)) == TEdit::HintColor(), !hint.isEmpty());
        ClickStart();
        QCOMPARE(Draw3D->ScaleY2, ReadEntry(text.toStdString()));
        if (!hint.isEmpty())
            QCOMPARE("read as " + QString::fromStdString(ShortestEntryText(Draw3D->ScaleY2)), hint);
    }

    // A screen reader hears what each field is, and what the picture shows.
    void fieldsAndThePictureHaveAccessibleNames()
    {
        const QStringList expected = {"Projection i', horizontal", "Projection i', vertical",
                                      "Projection j', horizontal", "Projection j', vertical",
                                      "Projection k', horizontal", "Projection k', vertical",
                                      "Scale x, left edge",        "Scale x, right edge",
                                      "Scale y, bottom edge",      "Scale y, top edge",
                                      "Surface Boundary x, from",  "Surface Boundary x, to",
                                      "Surface Boundary y, from",  "Surface Boundary y, to"};
        for (int i = 0; i < kEntryCount; ++i) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(Edit(kEntryNames[i]));
            QCOMPARE(a->text(QAccessible::Name), expected[i]);
            QVERIFY(!a->text(QAccessible::Description).isEmpty());
        }
        const QList<QPair<const char *, const char *>> buddies = {
            {"StaticText11", "EditI1"}, {"StaticText12", "EditJ1"}, {"StaticText13", "EditK1"},
            {"StaticText15", "EditX1"}, {"StaticText16", "EditY1"}, {"StaticText2", "EditBoundX1"},
            {"StaticText3", "EditBoundY1"}};
        for (const auto &[label, field] : buddies)
            QCOMPARE(Control_Panel->findChild<QLabel *>(label)->buddy(), Edit(field));
        QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(Draw3D->Image);
        QCOMPARE(picture->role(), QAccessible::Graphic);
        QCOMPARE(picture->text(QAccessible::Name), QString("Surface picture"));
        QVERIFY(picture->text(QAccessible::Description).contains("wire mesh"));
        for (QWidget *window : {static_cast<QWidget *>(Control_Panel), static_cast<QWidget *>(Draw3D)}) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(window);
            QCOMPARE(a->role(), QAccessible::Window);
            QCOMPARE(a->text(QAccessible::Name), window->windowTitle());
        }
    }

    // A long text shows its start once the focus moves on, and the whole of it
    // in the tooltip.
    void longTextShowsItsStartWhenTheFocusMovesOn()
    {
        TEdit *edit = Control_Panel->findChild<TEdit *>("EditI1");
        Control_Panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Control_Panel));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "-12345.678");
        QVERIFY(!edit->TextFits());
        QCOMPARE(edit->cursorPosition(), 10);
        Edit("EditI2")->setFocus();
        QCOMPARE(edit->cursorPosition(), 0);
        QVERIFY2(edit->toolTip().contains("-12345.678"), qPrintable(edit->toolTip()));
        // Past 200 characters: their start and how many there are.
        edit->setText(QString(200, '1') + QString(50, '7'));
        QVERIFY2(edit->toolTip().contains(QString(200, '1') + "… (250 characters)"), qPrintable(edit->toolTip()));
        QVERIFY2(!edit->toolTip().contains('7'), qPrintable(edit->toolTip()));
        Type("EditI1", "-0.6");
        QVERIFY(edit->TextFits());
        QCOMPARE(edit->toolTip(), QString());
    }
};

int main(int argc, char **argv)
{
    PanelTest test;
    return WindowTestMain(argc, argv, test);
}

#include "PanelTest.moc"
