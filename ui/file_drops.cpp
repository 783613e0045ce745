// Files from outside the program: dropped from a file manager onto the list, or named on
// the command line ("Открыть с помощью" of a file manager).
#include "services/russian_plural.h"
#include "tracklist/input_paths.h"
#include "ui/main_window.h"
#include "ui/rotation_tab.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTabWidget>

namespace tarvo
{

// Answers drag enter, drag move and drop alike. The verdict travels in the event's accepted flag,
// while the result is true on each path, so the list's own drag handling never runs.
bool TForm1::FileListDragDrop(QDropEvent* event)
{
    const QStringList paths =
        event->mimeData() ? localPathsOf(event->mimeData()->urls()) : QStringList();
    // Never a move: the file manager would delete what it thinks we took over.
    const Qt::DropActions possible = event->possibleActions();
    // Copy wins over link: a source offering move and link gets link, and one offering only move
    // is refused.
    const Qt::DropAction action = possible & Qt::CopyAction   ? Qt::CopyAction
                                  : possible & Qt::LinkAction ? Qt::LinkAction
                                                              : Qt::IgnoreAction;
    if (m_jobRunning || paths.isEmpty() || action == Qt::IgnoreAction) {
        event->ignore();
        return true;
    }
    // The action is set explicitly before accepting, since the one proposed by the source may be a
    // move.
    event->setDropAction(action);
    event->accept();
    // Enter and move events only give the answer; files are added once, on the drop, with Ctrl
    // read at that moment.
    if (event->type() == QEvent::Drop)
        addFilesFromOutside(paths, event->modifiers().testFlag(Qt::ControlModifier));
    return true;
}

// The page shown decides which list grows; `commercials` matters only on the rotation page.
void TForm1::addFilesFromOutside(const QStringList& paths, bool commercials)
{
    forgetClearedLists();
    const InputFiles input = expandInputPaths(paths, QDir::currentPath());
    // Counts the files after expansion, not the paths passed in.
    const int count = int(input.files.size());
    const QString files =
        countRu(count, QStringLiteral("файл"), QStringLiteral("файла"), QStringLiteral("файлов"));
    QString said;
    switch (PageControl1->currentIndex()) {
    case RotationTabIndex:
        m_rotation->addFiles(input.files, commercials);
        said = commercials
                   ? QStringLiteral("Добавлено в ролики: %1").arg(files)
                   : QStringLiteral("Добавлено в музыку: %1 (с Ctrl — в ролики)").arg(files);
        break;
    case JingleTabIndex:
        m_lists.JingleList.append(input.files);
        if (count > 0)
            Lister_Repaint(m_lists.JingleList);
        said = QStringLiteral("Добавлено: %1").arg(files);
        break;
    default:
        m_lists.JoinMList.append(input.files);
        if (count > 0)
            Lister_Repaint(m_lists.JoinMList);
        said = QStringLiteral("Добавлено: %1").arg(files);
        break;
    }
    // Replaces the "added" text, which would otherwise report zero files; missing names are still
    // appended after it.
    if (count == 0)
        said = QStringLiteral("Нет файлов для добавления");
    if (!input.missing.isEmpty())
        said += QStringLiteral(". Не найдено: ") + input.missing.join(QStringLiteral(", "));
    Status(said, 0, 0);
}

void TForm1::openStartFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Must come before the call below, which picks the list by the current page.
    PageControl1->setCurrentIndex(JoinTabIndex);
    addFilesFromOutside(paths);
}

} // namespace tarvo
