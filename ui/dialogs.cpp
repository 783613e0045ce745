/*
 * Shows the modal dialogs and turns what the user did into plain return values. The dialogs built
 * here live on the stack and block in exec(), so selections and clicked buttons are read before
 * the method returns. Opening a folder reports its own failure through the information box.
 */
#include "ui/dialogs.h"

#include "ui/shops_run_dialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace tarvo
{

namespace
{

// The window's own caption: the program's name "tarvo-tool" tells a shop employee nothing.
const QString BoxTitle = QStringLiteral("Обработка файлов mp3");

} // namespace

QStringList QtDialogs::openFiles(QWidget* parent, const QString& title, const QString& startFolder)
{
    QFileDialog dialog(parent, title, startFolder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setSizeGripEnabled(true);
    // The result of exec() decides, because selectedFiles() can name a path even when the user
    // chose nothing.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtDialogs::chooseFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(parent, title, startFolder);
}

QString QtDialogs::openFile(QWidget* parent, const QString& title, const QString& startFolder,
                            const QString& filter)
{
    QFileDialog dialog(parent, title, startFolder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void QtDialogs::information(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, BoxTitle, text);
}

void QtDialogs::failure(QWidget* parent, const QString& text, const QString& details)
{
    QMessageBox box(QMessageBox::Warning, BoxTitle, text, QMessageBox::Ok, parent);
    box.setDetailedText(details);
    box.setDefaultButton(QMessageBox::Ok);
    // This loop must follow setDetailedText, which adds a button of its own when there are
    // details. With auto-default off, Enter on that button falls to the default OK instead of
    // unfolding the text.
    for (QPushButton* button : box.findChildren<QPushButton*>())
        if (button != box.button(QMessageBox::Ok))
            button->setAutoDefault(false);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

bool QtDialogs::question(QWidget* parent, const QString& text)
{
    // Escape or closing the box counts as No, so only an explicit Yes gives true.
    return QMessageBox::question(parent, BoxTitle, text) == QMessageBox::Yes;
}

int QtDialogs::choose(QWidget* parent, const QString& text, const QString& details,
                      const QStringList& answers)
{
    QMessageBox box(QMessageBox::Question, BoxTitle, text, QMessageBox::NoButton, parent);
    box.setDetailedText(details);
    QList<QPushButton*> buttons;
    for (int index = 0; index < answers.size(); ++index) {
        // Of three answers, 0 and 1 get the accept role and 2 the reject role. The box may arrange
        // buttons by role and platform, so `buttons` keeps them in the order of `answers` for the
        // lookup below.
        const bool last = index == answers.size() - 1;
        buttons << box.addButton(answers.at(index),
                                 last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    }
    // The last answer is also the default, so a hasty Enter cancels just as Escape does. An empty
    // list has no last() to take.
    if (!buttons.isEmpty()) {
        box.setEscapeButton(buttons.last());
        box.setDefaultButton(buttons.last());
    }
    box.exec();
    const int chosen = int(buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    // A click that matches none of the added buttons gives -1 and is taken as the cancel: with
    // three answers, 2. With no answers at all the result is -1, which is no valid index.
    return chosen < 0 ? int(answers.size()) - 1 : chosen;
}

bool QtDialogs::result(QWidget* parent, const ResultBox& box)
{
    QMessageBox message(box.failure ? QMessageBox::Warning : QMessageBox::Information, BoxTitle,
                        box.text, QMessageBox::Ok, parent);
    message.setDetailedText(box.details);
    // Stays null when no folder is offered; the test after exec() relies on that.
    QPushButton* open = box.offerFolder ? message.addButton(QStringLiteral("Открыть папку"),
                                                            QMessageBox::ActionRole)
                                        : nullptr;
    message.setDefaultButton(QMessageBox::Ok);
    // Enter is OK and Escape closes, whichever button has the focus: the details button
    // would otherwise take Enter for itself, and with three buttons the box has no Escape.
    for (QPushButton* button : message.findChildren<QPushButton*>())
        if (button != message.button(QMessageBox::Ok))
            button->setAutoDefault(false);
    message.setEscapeButton(QMessageBox::Ok);
    message.exec();
    // `open` is tested first because clickedButton() can be null as well, and two null pointers
    // would compare equal and report a wish to open the folder. The opening itself is left to the
    // caller.
    return open && message.clickedButton() == open;
}

void QtDialogs::shopsResult(QWidget* parent, const ShopsBox& box)
{
    ShopsRunDialog dialog(box, parent);
    // The table stays up while folders are opened from it, so several shops can be looked at in
    // turn. Passing the dialog as parent puts a failure message over the table rather than over
    // the window behind it. Capturing it by reference is sound because it is also the connection's
    // context and the connection ends with it.
    QObject::connect(&dialog, &ShopsRunDialog::openFolderAsked, &dialog,
                     [this, &dialog](const QString& folder) { openFolder(&dialog, folder); });
    dialog.exec();
}

void QtDialogs::openFolder(QWidget* parent, const QString& folder)
{
    // No file manager (a bare window manager) is worth a word, not a silent click.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        information(parent, QStringLiteral("Не удалось открыть папку: ") + folder);
}

} // namespace tarvo
