// The list commands of the tool panel and the list keys, and the loaders of the join and
// jingle tabs.
#include "ui/main_window.h"
#include "ui/rotation_tab.h"

#include <QListWidget>
#include <QTabWidget>

namespace tarvo
{

// Each command gets the rows by reference, edits them in place and returns the row to select;
// setFileListRows then takes both back. The rotation summary is refreshed last, so it follows the
// changed list.
void TForm1::runCommand(int (*command)(TrackRows&, int, const Mirrors&))
{
    TrackRows rows = fileListRows();
    const int selected = command(rows, selectedRow(), activeMirrors());
    setFileListRows(rows, selected);
    m_rotation->showRotationSummary();
}

void TForm1::setAllChecks(bool checked)
{
    // Checks are set straight on the widget items, outside runCommand, so the selection and
    // rotation summary are not touched here.
    forgetClearedLists();
    for (int row = 0; row < FileList->count(); ++row)
        FileList->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TForm1::ItemShuffle()
{
    forgetClearedLists();
    QStringList& list = activeList();
    // An empty list skips both shuffle and repaint, though forgetClearedLists has already run.
    if (list.isEmpty())
        return;
    // The qualifier is needed: inside the class, the plain name finds the member without
    // parameters, which hides the namespace function.
    tarvo::ItemShuffle(list, m_random);
    Lister_Repaint(list);
}

bool TForm1::FilesLoad()
{
    forgetClearedLists();
    const QStringList files = openFiles();
    m_lists.JoinMList.append(files);
    // False means openFiles returned nothing, in which case the append left JoinMList as it was.
    return !files.isEmpty();
}

void TForm1::BtnLoadClick()
{
    // The result is ignored, so the list is repainted even when nothing was added.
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
    // During a job no key is handled, and false tells the caller so.
    if (m_jobRunning)
        return false;
    switch (key) {
    case Qt::Key_Delete:
        // Only Delete depends on the tab; Up and Down run the list commands on every tab.
        if (PageControl1->currentIndex() == RotationTabIndex)
            m_rotation->deletePlanEntry();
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

bool TForm1::Jingle_MusicLoad()
{
    forgetClearedLists();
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
