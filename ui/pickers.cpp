// The folder and file pickers of the tabs, each starting where the last one of its kind ended.
#include "tracklist/path_lists.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace tarvo
{

namespace
{

const QString OpenFilesTitle = QStringLiteral("Открыть существующий файл ");
const QString FolderTitle = QStringLiteral("Выберите каталог ");
const QString JingleTitle = QStringLiteral("Выберите файл джингла ");
// A jingle is any sound ffmpeg reads; the second entry lets a video's sound be taken too.
const QString JingleFilter = QStringLiteral(
    "Звуковые файлы (*.mp3 *.wav *.ogg *.oga *.opus *.flac *.m4a *.aac *.wma *.aif *.aiff);;"
    "Все файлы (*)");

} // namespace

void TForm1::pickFolder(QLineEdit* edit)
{
    // The output folder the field names is where the user looks first; the last folder
    // chosen when it names none (yet).
    const QString current = edit->text();
    const bool exists = !current.isEmpty() && QFileInfo(current).isDir();
    const QString folder = m_dialogs.chooseFolder(
        this, FolderTitle, exists ? QDir(current).absolutePath() : m_openCommercialDialogFolder);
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
    // An open dialog: the jingle is read, never written.
    const QString file = m_dialogs.openFile(this, JingleTitle, m_saveDialogZIPFolder, JingleFilter);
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
