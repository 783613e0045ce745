// The rotation tab: its music and commercial lists and the plan preview built from them.
#include "jobs/rotation/rotation_plan.h"
#include "ui/main_window.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <algorithm>

namespace tarvo
{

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
    rebuildRotationPlan();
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

bool TForm1::rebuildRotationPlan()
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
    rebuildRotationPlan();
}

void TForm1::BtnLoad14Click()
{
    Lister_RolicLoad();
    rebuildRotationPlan();
}

void TForm1::BtnLoad13Click()
{
    Lister_ClearMusics();
    Lister_ClearRolics();
    rebuildRotationPlan();
}

void TForm1::BtnLoad15Click()
{
    Lister_ClearMusics();
    rebuildRotationPlan();
}

void TForm1::BtnLoad16Click()
{
    Lister_ClearRolics();
    rebuildRotationPlan();
}

void TForm1::StepEditEditingDone()
{
    rebuildRotationPlan();
}

void TForm1::RadioButtonIsRolicChange()
{
    rebuildRotationPlan();
}

} // namespace tarvo
