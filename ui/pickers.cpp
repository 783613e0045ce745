// Search in the track list and the folder and file pickers of the tabs.
#include "tracklist/path_lists.h"
#include "tracklist/search.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

#include <QLineEdit>
#include <QListWidget>

namespace tarvo
{

namespace
{

const QString FolderTitle = QStringLiteral("Выберите каталог ");
const QString SaveTitle = QStringLiteral("Сохранить файл как ");

} // namespace

void TForm1::SearchEditKeyPress()
{
    QStringList names;
    for (int row = 0; row < FileList->count(); ++row)
        names.append(FileList->item(row)->text());
    const int found = SearchList(names, SearchEdit->text(), m_searchPosition);
    m_searchPosition = found;
    if (found >= 0) {
        FileList->setCurrentRow(found);
        FileList->scrollToItem(FileList->item(found));
    }
}

void TForm1::pickFolder(QLineEdit* edit)
{
    const QString folder = m_dialogs.chooseFolder(this, FolderTitle, m_openCommercialDialogFolder);
    if (folder.isEmpty())
        return;
    m_openCommercialDialogFolder = startingFolderOf(folder);
    edit->setText(folder);
}

void TForm1::SpeedButton1Click()
{
    pickFolder(LabeledExport);
}

void TForm1::SpeedButton2Click()
{
    pickFolder(LabeledExportZIP);
}

void TForm1::SpeedButton3Click()
{
    pickFolder(LabeledJingleExportDir);
}

void TForm1::SpeedButton5Click()
{
    pickFolder(LabeledExportMP4);
}

void TForm1::SpeedButton6Click()
{
    pickFolder(LabeledDirectoryConvert);
}

void TForm1::SpeedButton4Click()
{
    const QString file = m_dialogs.saveFile(this, SaveTitle, m_saveDialogZIPFolder);
    if (file.isEmpty())
        return;
    m_saveDialogZIPFolder = startingFolderOf(file);
    LabeledJingleFile->setText(file);
}

} // namespace tarvo
