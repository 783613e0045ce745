// Controls that do not apply to the chosen settings are disabled, with their captions.
#include "ui/levelling_controls.h"
#include "ui/main_window.h"
#include "ui/tool_button_states.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace tarvo
{

namespace
{

void setApplicable(QWidget* control, bool applicable)
{
    control->setEnabled(applicable);
    if (QWidget* column = control->parentWidget())
        for (QLabel* label : column->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->buddy() == control)
                label->setEnabled(applicable);
}

} // namespace

// Runs after the job lock too, which would otherwise leave these enabled for nothing.
void TForm1::applyControlRules()
{
    // "Имя файла (zip)" stays: without an archive it names the playlist and the reports.
    // An MP3 has no pictures and nothing to turn.
    const bool video = ConvertType->currentIndex() != 0;
    setApplicable(TimeFrameImageConvertor, video);
    setApplicable(RotateSelectorConvertor, video);
    // Only an MP3 is levelled.
    for (LevellingControls* levelling : levellingControlsIn({TabSheet5}))
        levelling->setEnabled(!video);
    applyToolButtonStates(*this);
}

} // namespace tarvo
