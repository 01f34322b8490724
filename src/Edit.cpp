#include "Edit.h"

#include "Entry.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// A line break in a pasted text ends what a single-line field takes of it.
QString KeptOf(const QString &pasted)
{
    const std::string text = pasted.toStdString();
    return QString::fromStdString(std::string(PastedEntryText(text)));
}

// The standard menu's Paste: named so from Qt 6.5 on, before that known by the
// shortcut its text shows.
bool IsPasteAction(const QAction *action)
{
    if (action->objectName() == QLatin1String("edit-paste"))
        return true;
    const QString shortcut = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    return !shortcut.isEmpty() && action->text().endsWith('\t' + shortcut);
}

// A tooltip shows its text as written, whatever markup the field holds.
QString PlainToolTip(const QStringList &lines)
{
    QStringList escaped;
    for (const QString &line : lines)
        escaped << line.toHtmlEscaped();
    return "<p style='white-space:pre'>" + escaped.join("<br>") + "</p>";
}

} // namespace

TEdit::TEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &TEdit::TextChanged);
}

QColor TEdit::HintColor()
{
    return QColor(255, 230, 160);
}

void TEdit::Paste(const QString &pasted)
{
    if (isReadOnly())
        return;
    insert(KeptOf(pasted));
}

void TEdit::PasteFrom(QClipboard::Mode mode)
{
    Paste(QGuiApplication::clipboard()->text(mode));
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Paste) {
        PasteFrom(QClipboard::Clipboard);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the X selection.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() && !isReadOnly()) {
        deselect();
        PasteFrom(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction *action : menu->actions()) {
        if (!IsPasteAction(action))
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this] { PasteFrom(QClipboard::Clipboard); });
    }
    menu->popup(event->globalPos());
}

void TEdit::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data->hasText() || KeptOf(data->text()) == data->text()) {
        QLineEdit::dropEvent(event);
        return;
    }
    QMimeData kept;
    kept.setText(KeptOf(data->text()));
    QDropEvent copy(event->position(), event->possibleActions(), &kept, event->buttons(), event->modifiers());
    QLineEdit::dropEvent(&copy);
    event->setDropAction(copy.dropAction());
    event->setAccepted(copy.isAccepted());
}

void TEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A field shows the start of its text (its sign and leading digits) when
    // the user has moved on; a context menu is no moving on.
    if (event->reason() != Qt::PopupFocusReason)
        setCursorPosition(0);
}

void TEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    UpdateToolTip();
}

void TEdit::TextChanged()
{
    // The same reading as Start's, so the hint says exactly what Start will store.
    const auto hint = EntryHint(text().toStdString());
    FHint = hint ? QString::fromStdString(*hint) : QString();
    if (hint.has_value() != FHinted) {
        FHinted = hint.has_value();
        QPalette p = palette();
        p.setColor(QPalette::Base, FHinted ? HintColor() : QApplication::palette(this).color(QPalette::Base));
        setPalette(p);
    }
    UpdateToolTip();
}

bool TEdit::TextFits() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    // QLineEdit keeps two pixels free on each side of its text.
    return fontMetrics().horizontalAdvance(text()) <= contents.width() - 4;
}

void TEdit::UpdateToolTip()
{
    QStringList lines;
    if (!TextFits())
        lines << QString::fromStdString(ShownEntryText(text().toStdString()));
    if (!FHint.isEmpty())
        lines << FHint;
    setToolTip(lines.isEmpty() ? QString() : PlainToolTip(lines));
}
