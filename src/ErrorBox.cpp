#include "ErrorBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

namespace {

TErrorBoxSink gSink;

// The error box, belonging to its owner's window (a window manager keeps it
// with that window, minimised or not) but placed as a box of its own is:
// centred on the screen, not on the owner.
class TErrorBox : public QMessageBox {
public:
    TErrorBox(QMessageBox::Icon icon, const QString &text, QWidget *owner)
        : QMessageBox(icon, ApplicationTitleText(), text, QMessageBox::Ok), FOwner(owner)
    {
        setObjectName("ErrorBox");
    }

    static QString ApplicationTitleText()
    {
        return QString::fromStdString(ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
    }

    void Show()
    {
        if (gSink)
            gSink(*this);
        else
            exec();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event); // places it, still without an owner
        // Before the box is mapped: the window manager sees the owner at once.
        if (FOwner && FOwner->windowHandle())
            windowHandle()->setTransientParent(FOwner->windowHandle());
    }

private:
    QPointer<QWidget> FOwner;
};

} // namespace

void SetErrorBoxSink(TErrorBoxSink sink)
{
    gSink = std::move(sink);
}

void ShowErrorBox(const std::string &message, QWidget *owner)
{
    TErrorBox(QMessageBox::Critical, QString::fromStdString(BoxText(message)), owner).Show();
}

void ShowProblemBox(const QString &text, QWidget *owner)
{
    TErrorBox(QMessageBox::Warning, text, owner).Show();
}
