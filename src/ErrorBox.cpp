#include "ErrorBox.h"

#include <QCoreApplication>
#include <QMessageBox>

void ShowErrorBox(const std::string &message)
{
    const QString title = QString::fromStdString(ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
    QMessageBox box(QMessageBox::Critical, title, QString::fromStdString(BoxText(message)), QMessageBox::Ok);
    box.setObjectName("ErrorBox");
    box.exec();
}
