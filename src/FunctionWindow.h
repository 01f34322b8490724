#pragma once
// The Function window: the surface's formula, z = ..., which every Start
// draws. A window of its own beside the view, opened from the view's menu; its
// field keeps the formula for as long as the program runs, shown or not.

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

class TFunctionWindow : public QDialog {
    Q_OBJECT
public:
    explicit TFunctionWindow(QWidget *parent = nullptr);

    // The formula as the field holds it, and setting it (an opened picture's).
    std::string Formula() const;
    void SetFormula(const std::string &formula);

    // Shows the window, raised, with the field's text selected for typing over.
    void ShowForTyping();

    QLineEdit *Field = nullptr;
    QPushButton *DrawButton = nullptr;
    QPushButton *DefaultButton = nullptr;

signals:
    // Draw (or Return): a Start with this formula and the fourteen fields.
    void DrawWanted();

private:
    bool FPlaced = false; // put beside the view, the first time it is shown
};
