// The folder and file pickers of the tabs, each starting where the last one of its kind ended.
#include "tracklist/path_lists.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

#include <QLineEdit>

namespace tarvo
{

namespace
{

const QString OpenFilesTitle = QStringLiteral("Открыть существующий файл ");
const QString FolderTitle = QStringLiteral("Выберите каталог ");
const QString SaveTitle = QStringLiteral("Сохранить файл как ");

} // namespace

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

QStringList TForm1::openFiles()
{
    const QStringList files = m_dialogs.openFiles(this, OpenFilesTitle, m_openDialogFilesFolder);
    if (!files.isEmpty())
        m_openDialogFilesFolder = startingFolderOf(files.constLast());
    return files;
}

} // namespace tarvo
