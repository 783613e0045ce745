#include "ui/dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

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

int QtDialogs::choose(QWidget* parent, const QString& text, const QString& details,
                      const QStringList& answers)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::NoButton, parent);
    box.setDetailedText(details);
    QList<QPushButton*> buttons;
    for (int index = 0; index < answers.size(); ++index) {
        const bool last = index == answers.size() - 1;
        buttons << box.addButton(answers.at(index),
                                 last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    }
    if (!buttons.isEmpty()) {
        box.setEscapeButton(buttons.last());
        box.setDefaultButton(buttons.last());
    }
    box.exec();
    const int chosen = int(buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    return chosen < 0 ? int(answers.size()) - 1 : chosen;
}

bool QtDialogs::result(QWidget* parent, const ResultBox& box)
{
    QMessageBox message(box.failure ? QMessageBox::Warning : QMessageBox::Information,
                        QApplication::applicationDisplayName(), box.text, QMessageBox::Ok, parent);
    message.setDetailedText(box.details);
    QPushButton* open = box.offerFolder ? message.addButton(QStringLiteral("Открыть папку"),
                                                            QMessageBox::ActionRole)
                                        : nullptr;
    message.setDefaultButton(QMessageBox::Ok);
    message.exec();
    return open && message.clickedButton() == open;
}

void QtDialogs::openFolder(QWidget* parent, const QString& folder)
{
    // No file manager (a bare window manager) is worth a word, not a silent click.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        information(parent, QStringLiteral("Не удалось открыть папку: ") + folder);
}

} // namespace tarvo
