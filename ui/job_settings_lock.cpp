/*
 * Locks or unlocks the window's job settings from one flag, so the call with false undoes the call
 * with true.
 */
#include "ui/job_settings_lock.h"

#include "ui/edit_widgets.h"
#include "ui/levelling_controls.h"
#include "ui/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace tarvo
{

void lockJobSettings(TForm1& window, bool running)
{
    for (QLineEdit* edit :
         {window.SplitSEdit, window.LabeledExport, window.LabeledExportFile,
          window.LabeledExportZIP, window.LabeledExportZIPfile, window.LabeledJingleFile,
          window.LabeledJingleExportDir, window.TimeFrameImage, window.LabeledExportMP4,
          window.LabeledExportFileMP4, window.TimeFrameImageConvertor,
          window.LabeledDirectoryConvert})
        setReadOnlyLook(edit, running);
    // The element type is spelled out because the pointers differ in class and no common type
    // would be deduced. Unlocking enables all four, whatever their state was before.
    for (QWidget* control :
         std::initializer_list<QWidget*>{window.NOTZIPCheckBox, window.RotateSelector,
                                         window.RotateSelectorConvertor, window.ConvertType})
        control->setEnabled(!running);
    // The levelling controls lock their own parts, since their edits also depend on the chosen
    // mode.
    for (LevellingControls* levelling : levellingControlsIn(
             {window.TabSheet1, window.TabSheet2, window.TabSheet3, window.TabSheet5}))
        levelling->setReadOnly(running);
}

} // namespace tarvo
