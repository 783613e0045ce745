// The track list: loaders, the editing commands and keys, the rotation preview, search,
// the tab switch and the folder and file pickers.
#include "jobs/rotation/rotation_plan.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <algorithm>

namespace tarvo
{

namespace
{

const QString OpenFilesTitle = QStringLiteral("Открыть существующий файл ");

enum Tab { GlueTab, MixerTab, JingleTab, Mp4Tab, ConvertorTab };

} // namespace

void TForm1::PageControl1Change(int index)
{
    // "Конвертор" has no page of its own; it edits JoinMList like "Склейка mp4".
    QWidget* const pages[] = {Glue, Mixer, Page1, Convertor, Convertor};
    if (index >= 0 && index < int(std::size(pages)))
        ToolPanel->setCurrentWidget(pages[index]);
    ItemClear();
}

QStringList& TForm1::activeList()
{
    switch (PageControl1->currentIndex()) {
    case MixerTab:
        return m_lists.MixedList;
    case JingleTab:
        return m_lists.JingleList;
    default:
        return m_lists.JoinMList;
    }
}

Mirrors TForm1::activeMirrors()
{
    if (PageControl1->currentIndex() == MixerTab)
        return Mirrors().add(m_lists.MixedList).add(m_lists.TypesList).add(m_lists.MixedSources);
    return Mirrors().add(activeList());
}

QStringList TForm1::checkedPaths() const
{
    const QStringList& paths = const_cast<TForm1*>(this)->activeList();
    QStringList checked;
    for (int row = 0; row < FileList->count() && row < paths.size(); ++row)
        if (FileList->item(row)->checkState() == Qt::Checked)
            checked.append(paths.at(row));
    return checked;
}

TrackRows TForm1::fileListRows() const
{
    TrackRows rows;
    rows.reserve(FileList->count());
    for (int row = 0; row < FileList->count(); ++row) {
        const QListWidgetItem* item = FileList->item(row);
        rows.append({item->text(), item->checkState() == Qt::Checked});
    }
    return rows;
}

void TForm1::setFileListRows(const TrackRows& rows, int selected)
{
    FileList->setUpdatesEnabled(false);
    FileList->clear();
    for (const TrackRow& row : rows) {
        auto* item = new QListWidgetItem(row.text, FileList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(row.checked ? Qt::Checked : Qt::Unchecked);
    }
    if (selected >= 0 && selected < FileList->count()) {
        FileList->setCurrentRow(selected);
        FileList->scrollToItem(FileList->item(selected));
    } else {
        FileList->setCurrentItem(nullptr);
        FileList->clearSelection();
    }
    FileList->setUpdatesEnabled(true);
}

int TForm1::selectedRow() const
{
    const QList<QListWidgetItem*> selected = FileList->selectedItems();
    return selected.isEmpty() ? -1 : FileList->row(selected.first());
}

QString TForm1::FileListShowHint() const
{
    return QStringLiteral("Количество позиций: ") + QString::number(FileList->count());
}

void TForm1::Lister_Repaint(const QStringList& paths)
{
    setFileListRows(tarvo::Lister_Repaint(paths), -1);
}

void TForm1::runCommand(int (*command)(TrackRows&, int, const Mirrors&))
{
    TrackRows rows = fileListRows();
    const int selected = command(rows, selectedRow(), activeMirrors());
    setFileListRows(rows, selected);
}

void TForm1::setAllChecks(bool checked)
{
    for (int row = 0; row < FileList->count(); ++row)
        FileList->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TForm1::ItemClear()
{
    FileList->clear();
    m_lists.clear();
}

void TForm1::ItemShuffle()
{
    QStringList& list = activeList();
    if (list.isEmpty())
        return;
    tarvo::ItemShuffle(list, m_random);
    Lister_Repaint(list);
}

QStringList TForm1::openFiles()
{
    const QStringList files = m_dialogs.openFiles(this, OpenFilesTitle, m_openDialogFilesFolder);
    if (!files.isEmpty())
        m_openDialogFilesFolder = startingFolderOf(files.constLast());
    return files;
}

bool TForm1::FilesLoad()
{
    const QStringList files = openFiles();
    m_lists.JoinMList.append(files);
    return !files.isEmpty();
}

void TForm1::BtnLoadClick()
{
    FilesLoad();
    Lister_Repaint(m_lists.JoinMList);
}

void TForm1::BtnLoad2Click()
{
    runCommand(MovePullUp);
}

void TForm1::BtnLoad3Click()
{
    runCommand(MoveUp);
}

void TForm1::BtnLoad4Click()
{
    ItemShuffle();
}

void TForm1::BtnLoad5Click()
{
    setAllChecks(false);
}

void TForm1::BtnLoad6Click()
{
    runCommand(ItemDeleted);
}

void TForm1::BtnLoad7Click()
{
    runCommand(ItemCopy);
}

void TForm1::BtnLoad8Click()
{
    runCommand(MoveDown);
}

void TForm1::BtnLoad9Click()
{
    runCommand(MovePullDown);
}

void TForm1::BtnLoad10Click()
{
    setAllChecks(true);
}

void TForm1::BtnLoad11Click()
{
    ItemClear();
}

bool TForm1::FileListKeyDown(int key)
{
    if (m_jobRunning)
        return false;
    switch (key) {
    case Qt::Key_Delete:
        if (PageControl1->currentIndex() == MixerTab)
            deletePlanEntry();
        else
            runCommand(ItemDeleted);
        return true;
    case Qt::Key_Up:
        runCommand(MoveUp);
        return true;
    case Qt::Key_Down:
        runCommand(MoveDown);
        return true;
    default:
        return false;
    }
}

// A preview row stands for one entry of the music or commercial list: that entry goes,
// and the plan is rebuilt from what is left.
void TForm1::deletePlanEntry()
{
    const int row = selectedRow();
    if (row < 0 || row >= m_lists.MixedSources.size() || row >= m_lists.TypesList.size())
        return;
    const int source = m_lists.MixedSources.at(row);
    QStringList& list =
        m_lists.TypesList.at(row) == QLatin1String("R") ? m_lists.RolicList : m_lists.MusicList;
    // Without a usable step the plan could not follow; leave everything as it is.
    bool usable = false;
    const int step = StepEdit->text().toInt(&usable);
    if (!usable || step < 1 || source < 0 || source >= list.size())
        return;
    list.removeAt(source);
    MixerRebuild();
    if (FileList->count() > 0)
        FileList->setCurrentRow(std::min(row, FileList->count() - 1));
}

void TForm1::Lister_MusicLoad()
{
    m_lists.MusicList.append(openFiles());
}

void TForm1::Lister_RolicLoad()
{
    m_lists.RolicList.append(openFiles());
}

void TForm1::Lister_ClearMusics()
{
    m_lists.MusicList.clear();
}

void TForm1::Lister_ClearRolics()
{
    m_lists.RolicList.clear();
}

bool TForm1::MixerRebuild()
{
    bool usable = false;
    const int step = StepEdit->text().toInt(&usable);
    RotationPlan plan;
    if (!usable || !buildRotationPlan(m_lists.MusicList, m_lists.RolicList,
                                      RadioButtonIsRolic->isChecked(), step, plan))
        return false;
    m_lists.MixedList = plan.paths;
    m_lists.TypesList = plan.types;
    m_lists.MixedSources = plan.sources;
    Lister_Repaint(m_lists.MixedList);
    return true;
}

void TForm1::BtnLoad12Click()
{
    Lister_MusicLoad();
    MixerRebuild();
}

void TForm1::BtnLoad14Click()
{
    Lister_RolicLoad();
    MixerRebuild();
}

void TForm1::BtnLoad13Click()
{
    Lister_ClearMusics();
    Lister_ClearRolics();
    MixerRebuild();
}

void TForm1::BtnLoad15Click()
{
    Lister_ClearMusics();
    MixerRebuild();
}

void TForm1::BtnLoad16Click()
{
    Lister_ClearRolics();
    MixerRebuild();
}

void TForm1::StepEditEditingDone()
{
    MixerRebuild();
}

void TForm1::RadioButtonIsRolicChange()
{
    MixerRebuild();
}

bool TForm1::Jingle_MusicLoad()
{
    const QStringList files = openFiles();
    m_lists.JingleList.append(files);
    return !files.isEmpty();
}

void TForm1::BtnLoad_JingleClick()
{
    if (Jingle_MusicLoad())
        Lister_Repaint(m_lists.JingleList);
}

} // namespace tarvo
