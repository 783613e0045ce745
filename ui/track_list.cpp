// The track list: the rows and the path list they mirror on the active tab, the tab switch,
// the row-count hint and search.
#include "tracklist/search.h"
#include "ui/main_window.h"
#include "ui/rotation_tab.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <utility>

namespace tarvo
{

void TForm1::PageControl1Change(int index)
{
    // "Конвертор" has no page of its own; it edits JoinMList like "Склейка mp4".
    QWidget* const pages[] = {Glue, Mixer, Page1, Convertor, Convertor};
    if (index >= 0 && index < int(std::size(pages)))
        ToolPanel->setCurrentWidget(pages[index]);
    // Every list is emptied, as before; what was there is kept for Ctrl+Z.
    ClearedLists cleared{std::exchange(m_listsTab, index), m_lists, fileListRows(), selectedRow()};
    clearAllLists();
    keepClearedLists(std::move(cleared));
}

QStringList& TForm1::activeList()
{
    switch (PageControl1->currentIndex()) {
    case RotationTabIndex:
        return m_lists.MixedList;
    case JingleTabIndex:
        return m_lists.JingleList;
    default:
        return m_lists.JoinMList;
    }
}

Mirrors TForm1::activeMirrors()
{
    if (PageControl1->currentIndex() == RotationTabIndex)
        return Mirrors().add(m_lists.MixedList).add(m_lists.TypesList).add(m_lists.MixedSources);
    return Mirrors().add(activeList());
}

const QStringList& TForm1::activePaths() const
{
    return const_cast<TForm1*>(this)->activeList();
}

QStringList TForm1::checkedPaths() const
{
    const QStringList& paths = activePaths();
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
    forgetClearedLists();
    FileList->setUpdatesEnabled(false);
    // Ten thousand rows refill at once: one insertion for all rows, and their texts and
    // marks set without a signal each; the view lays them out afresh afterwards.
    if (FileList->count() != rows.size()) {
        FileList->clear();
        QStringList texts;
        texts.reserve(rows.size());
        for (const TrackRow& row : rows)
            texts.append(row.text);
        FileList->addItems(texts);
    }
    {
        const QSignalBlocker quiet(FileList->model());
        for (int k = 0; k < rows.size(); ++k) {
            QListWidgetItem* item = FileList->item(k);
            item->setText(rows.at(k).text);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(rows.at(k).checked ? Qt::Checked : Qt::Unchecked);
        }
    }
    FileList->doItemsLayout();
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

void TForm1::ItemClear()
{
    forgetClearedLists();
    clearAllLists();
}

void TForm1::clearAllLists()
{
    // The lists first: the tool buttons look at them as the rows go.
    m_lists.clear();
    FileList->clear();
    m_rotation->listsCleared();
}

void TForm1::SearchEditKeyPress()
{
    const int found = SearchList(
        FileList->count(), [this](int row) { return FileList->item(row)->text(); },
        SearchEdit->text(), m_searchPosition);
    m_searchPosition = found;
    if (found >= 0) {
        FileList->setCurrentRow(found);
        FileList->scrollToItem(FileList->item(found));
    }
}

} // namespace tarvo
