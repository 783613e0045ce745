// Events of the window's controls: typed-key filters, the list keys, double clicks on
// folder edits, the list's hint, files dropped onto the list and the progress row
// following the tab header.
#include "tracklist/key_filters.h"
#include "ui/edit_widgets.h"
#include "ui/main_window.h"

#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>

namespace tarvo
{

// Returning true ends the event here, so the watched control never receives it; false lets it go
// on. A key pressed in a control not named below falls through to the base class at the end.
bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == FileList)
            return FileListKeyDown(key->key());
        // The cast is sound only because the pointer was just matched against known edits, so a
        // widget added to this test must be a QLineEdit too.
        if (watched == LabeledExportFile || watched == LabeledExportZIPfile ||
            watched == LabeledExportFileMP4)
            return filterTypedKey(static_cast<QLineEdit*>(watched), key, CharFilter);
        if (watched == StepEdit || watched == TimeFrameImage || watched == TimeFrameImageConvertor)
            return filterTypedKey(static_cast<QLineEdit*>(watched), key, DigitFilter);
        if (watched == SplitSEdit)
            return filterSecondsKey(SplitSEdit, key);
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // While the button is disabled the double click is not taken, and the edit handles it as
        // usual.
        if (watched == LabeledExportMP4 && SpeedButton5->isEnabled()) {
            SpeedButton5Click();
            return true;
        }
        if (watched == LabeledDirectoryConvert && SpeedButton6->isEnabled()) {
            SpeedButton6Click();
            return true;
        }
    } else if (event->type() == QEvent::ToolTip && watched == FileList->viewport()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), FileListShowHint(),
                           FileList);
        return true;
    } else if ((event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                event->type() == QEvent::Drop) &&
               watched == FileList->viewport()) {
        // Qt derives the drag-enter and drag-move events from QDropEvent, so one cast fits all
        // three types.
        return FileListDragDrop(static_cast<QDropEvent*>(event));
    } else if (event->type() == QEvent::Resize &&
               (watched == PageControl1 || watched == PageControl1->tabBar())) {
        // The resize is not swallowed: it goes on to the base class below.
        placeProgressRow();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tarvo
