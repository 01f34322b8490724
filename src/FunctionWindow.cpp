#include "FunctionWindow.h"

#include "Formula.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

TFunctionWindow::TFunctionWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName("FunctionWindow");
    setWindowTitle("Function");
    auto *label = new QLabel("&z =", this);
    Field = new QLineEdit(QString::fromUtf8(kDefaultFormula.data(), static_cast<qsizetype>(kDefaultFormula.size())),
                          this);
    Field->setObjectName("EditFormula");
    // Read whole, as the panel's fields are; the formula itself says when it is too long.
    Field->setMaxLength(std::numeric_limits<int>::max());
    Field->setAccessibleName("z =");
    Field->setAccessibleDescription("The surface's formula in x and y");
    Field->setMinimumWidth(Field->fontMetrics().horizontalAdvance(QString(44, QChar('x'))));
    label->setBuddy(Field);
    auto *uses = new QLabel("Use " + QString::fromUtf8(kFormulaNames.data(), static_cast<qsizetype>(kFormulaNames.size())) +
                                ".",
                            this);
    uses->setObjectName("FormulaNames");
    uses->setWordWrap(true);
    DrawButton = new QPushButton("&Draw", this);
    DrawButton->setObjectName("DrawButton");
    // Return in the field draws.
    DrawButton->setDefault(true);
    DefaultButton = new QPushButton("De&fault", this);
    DefaultButton->setObjectName("DefaultButton");
    DefaultButton->setAutoDefault(false);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->addWidget(label);
    fieldRow->addWidget(Field, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(DefaultButton);
    buttons->addWidget(DrawButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fieldRow);
    layout->addWidget(uses);
    layout->addLayout(buttons);

    connect(DrawButton, &QPushButton::clicked, this, &TFunctionWindow::DrawWanted);
    // Default puts the default formula back for the next Draw or Start.
    connect(DefaultButton, &QPushButton::clicked, this, [this] {
        SetFormula(std::string(kDefaultFormula));
        Field->setFocus();
    });
}

std::string TFunctionWindow::Formula() const
{
    return Field->text().toStdString();
}

void TFunctionWindow::SetFormula(const std::string &formula)
{
    Field->setText(QString::fromStdString(formula));
    Field->setCursorPosition(0);
}

void TFunctionWindow::ShowForTyping()
{
    // The first time, beside the view rather than over its picture: right of
    // it where the screen has room, else below it, else where it fits.
    if (!FPlaced && parentWidget()) {
        FPlaced = true;
        adjustSize();
        const QRect view = parentWidget()->frameGeometry();
        const QScreen *screen = parentWidget()->screen();
        const QRect room = screen ? screen->availableGeometry() : QRect();
        const QSize outer = size() + QSize(16, 40); // a frame's likely size: the window manager's is not known yet
        QPoint at(view.right() + 8, view.top());
        if (!room.isEmpty() && at.x() + outer.width() > room.right())
            at = QPoint(view.left(), view.bottom() + 8);
        if (!room.isEmpty()) {
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - outer.width())));
            at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - outer.height())));
        }
        move(at);
    }
    show();
    raise();
    activateWindow();
    Field->setFocus();
    Field->selectAll();
}
