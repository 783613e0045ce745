#include "ui/job_settings_lock.h"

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
        edit->setReadOnly(running);
    for (QWidget* control :
         std::initializer_list<QWidget*>{window.NOTZIPCheckBox, window.RotateSelector,
                                         window.RotateSelectorConvertor, window.ConvertType})
        control->setEnabled(!running);
}

} // namespace tarvo
