#pragma once
// A single-line entry field of the control panel.

#include <QClipboard>
#include <QLineEdit>

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget *parent = nullptr);

    // The background of a field whose text is not a number as written.
    static QColor HintColor();

    // Whether the whole text fits in the field's visible width.
    bool TextFits() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Paste(const QString &pasted);
    void PasteFrom(QClipboard::Mode mode);
    void TextChanged();
    void UpdateToolTip();

    bool FHinted = false;
    QString FHint;
};
