// The rotation tab: its music and commercial lists and the plan preview built from them,
// with each entry's length and the rotation's totals.
#include "jobs/rotation/rotation_build.h"
#include "jobs/rotation/rotation_plan.h"
#include "jobs/rotation/rotation_summary.h"
#include "services/command_runner.h"
#include "services/media_lengths.h"
#include "services/media_probe.h"
#include "ui/main_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <algorithm>

namespace tarvo
{

// A preview row stands for one entry of the music or commercial list: that entry goes,
// and the plan is rebuilt from what is left.
void TForm1::deletePlanEntry()
{
    forgetClearedLists();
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

QLabel* TForm1::buildRotationSummary()
{
    const QProcessEnvironment environment = m_session.environment();
    // Few at once: mediainfo is quick, and the machine may be busy with a job.
    m_lengths = new MediaLengths(
        [environment](const QString& path) {
            ToolRunner runner;
            runner.setEnvironment(environment);
            return GetMediaSeconds(path, runner);
        },
        std::clamp(QThread::idealThreadCount(), 1, 4), this);
    connect(m_lengths, &MediaLengths::measured, this, [this] {
        if (PageControl1->currentIndex() != RotationTab)
            return;
        FileList->viewport()->update();
        showRotationSummary();
    });
    FileList->setItemDelegate(
        new PreviewRowDelegate([this](int row) { return previewRow(row); }, FileList));

    RotationSummary = new QLabel;
    RotationSummary->setObjectName(QStringLiteral("RotationSummary"));
    RotationSummary->setWordWrap(true);
    RotationSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    RotationSummary->hide();
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::showRotationSummary);
    return RotationSummary;
}

PreviewRowLook TForm1::previewRow(int row) const
{
    if (PageControl1->currentIndex() != RotationTab || row < 0 || row >= m_lists.MixedList.size())
        return {};
    const QString& path = m_lists.MixedList.at(row);
    const bool commercial =
        row < m_lists.TypesList.size() && m_lists.TypesList.at(row) == QLatin1String("R");
    return {true, commercial, entryLengthText(m_lengths->seconds(path))};
}

void TForm1::showRotationSummary()
{
    const bool shown = PageControl1->currentIndex() == RotationTab;
    RotationSummary->setVisible(shown);
    if (!shown)
        return;
    const RotationTotals totals =
        rotationTotals(m_lists.MixedList, m_lists.TypesList,
                       [this](const QString& path) { return m_lengths->seconds(path); });
    // Against the plan as shown, so the user sees it before building and can change the step.
    const MusicCoverage coverage =
        musicCoverage(m_lists.MusicList, m_lists.MixedList, m_lists.TypesList);
    QString text = rotationSummaryText(totals, coverage);
    if (QString problem = rotationStepProblem(StepEdit->text()); !problem.isEmpty()) {
        problem[0] = problem[0].toUpper();
        text = problem + QStringLiteral(": список не перестроен, собрать его нельзя\n") + text;
    }
    RotationSummary->setText(text);
    RotationSummary->setToolTip(leftOutHint(coverage));
}

void TForm1::Lister_MusicLoad()
{
    forgetClearedLists();
    const QStringList files = openFiles();
    m_lists.MusicList.append(files);
    m_lengths->request(files);
}

void TForm1::Lister_RolicLoad()
{
    forgetClearedLists();
    const QStringList files = openFiles();
    m_lists.RolicList.append(files);
    m_lengths->request(files);
}

void TForm1::Lister_ClearMusics()
{
    forgetClearedLists();
    m_lists.MusicList.clear();
}

void TForm1::Lister_ClearRolics()
{
    forgetClearedLists();
    m_lists.RolicList.clear();
}

bool TForm1::rebuildRotationPlan()
{
    forgetClearedLists();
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
    showRotationSummary();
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

// The plan follows the box on every change, so what is shown is what "Собрать" builds. A
// step that is no step leaves the plan as it was and the line under the list says so.
void TForm1::StepEditChange()
{
    // The lists of another tab are none of the step's business.
    if (PageControl1->currentIndex() != RotationTab)
        return;
    if (rotationStepProblem(StepEdit->text()).isEmpty())
        rebuildRotationPlan();
    else
        showRotationSummary();
}

void TForm1::RadioButtonIsRolicChange()
{
    rebuildRotationPlan();
}

} // namespace tarvo
