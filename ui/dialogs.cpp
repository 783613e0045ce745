#include "ui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace tarvo
{

QStringList QtDialogs::openFiles(QWidget* parent, const QString& title, const QString& startFolder)
{
    QFileDialog dialog(parent, title, startFolder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtDialogs::chooseFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(parent, title, startFolder);
}

QString QtDialogs::saveFile(QWidget* parent, const QString& title, const QString& startFolder)
{
    // Picking an existing jingle is the point, so no overwrite question.
    return QFileDialog::getSaveFileName(parent, title, startFolder, QString(), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

void QtDialogs::information(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
}

void QtDialogs::failure(QWidget* parent, const QString& text, const QString& details)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, parent);
    box.setDetailedText(details);
    box.exec();
}

bool QtDialogs::question(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, QApplication::applicationDisplayName(), text) ==
           QMessageBox::Yes;
}

} // namespace tarvo
