#include "ErrorBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {
TErrorBoxSink gSink;
}

void SetErrorBoxSink(TErrorBoxSink sink)
{
    gSink = std::move(sink);
}

void ShowErrorBox(const std::string &message, QWidget *owner)
{
    const QString title = QString::fromStdString(ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
    QMessageBox box(QMessageBox::Critical, title, QString::fromStdString(BoxText(message)), QMessageBox::Ok, owner);
    box.setObjectName("ErrorBox");
    if (gSink)
        gSink(box);
    else
        box.exec();
}
