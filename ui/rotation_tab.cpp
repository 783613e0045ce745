// The "Архив" tab's controller: its wiring, its settings, and the build.
#include "ui/rotation_tab.h"

#include "jobs/common/loudness_check.h"
#include "jobs/engine/job_controller.h"
#include "jobs/job_table.h"
#include "jobs/rotation/artist_spacing.h"
#include "jobs/rotation/chain/campaign_settings.h"
#include "jobs/rotation/rotation_build.h"
#include "services/command_runner.h"
#include "services/folders.h"
#include "services/media_facts.h"
#include "services/media_lengths.h"
#include "services/media_probe.h"
#include "ui/dialogs.h"
#include "ui/levelling_controls.h"
#include "ui/main_window.h"
#include "ui/rotation_rule_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <algorithm>

namespace tarvo
{

RotationTab::RotationTab(TForm1& window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("RotationTab"));
    m_levelling = levellingControlsIn({window.TabSheet2}).first();
    const QProcessEnvironment environment = window.session().environment();
    // Few at once: mediainfo is quick, and the machine may be busy with a job.
    m_lengths = new MediaLengths(
        [environment](const QString& path, const std::atomic_bool&) {
            ToolRunner runner;
            runner.setEnvironment(environment);
            const MediaFacts facts = probeMediaFacts(path, runner);
            return MeasuredMedia(facts.length.seconds, trackArtist(path, facts.performer));
        },
        std::clamp(QThread::idealThreadCount(), 1, 4), this);
    connect(m_lengths, &MediaLengths::measured, this, [this] {
        if (!onTab())
            return;
        // The rules that wait for lengths and artists follow what is measured; the plan by
        // tracks does not, so the preview's edits stay.
        if (!m_rotationProblem.isEmpty() &&
            rotationStepProblem(m_window.StepEdit->text()).isEmpty())
            rebuildRotationPlan();
        m_window.FileList->viewport()->update();
        showRotationSummary();
    });
    m_window.FileList->setItemDelegate(
        new PreviewRowDelegate([this](int row) { return previewRow(row); }, m_window.FileList));
    buildBelowList();
    addJointButton();
    connectControls();
}

RotationTab::~RotationTab()
{
    if (m_jointRunner)
        m_jointRunner->cancel();
    m_joint.waitForFinished();
    // The preview's decodes stop before their temporary folder goes with the members.
    if (m_levelsRunner)
        m_levelsRunner->cancel();
    delete m_levels;
    m_levels = nullptr;
}

bool RotationTab::onTab() const
{
    return m_window.PageControl1->currentIndex() == TForm1::RotationTabIndex;
}

void RotationTab::connectControls()
{
    TForm1& w = m_window;
    connect(w.StepEdit, &QLineEdit::textChanged, this, &RotationTab::StepEditChange);
    connect(w.RadioButtonIsRolic, &QRadioButton::toggled, this, &RotationTab::rulesChanged);
    connect(w.RotationRuleBox, &QComboBox::currentIndexChanged, this,
            &RotationTab::RotationRuleBoxChange);
    connect(w.ArtistGapSpin, &QSpinBox::valueChanged, this, &RotationTab::rulesChanged);
    connect(w.BtnShops, &QPushButton::clicked, &w, &TForm1::BtnShopsClick);
    // A choice made on another tab shows here without a signal: measure on coming back.
    connect(w.PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (onTab())
            measureLevels(m_window.lists().MusicList + m_window.lists().RolicList);
        showRotationSummary();
    });
    // The gains follow the mode and the targets as they are typed.
    connect(m_levelling, &LevellingControls::changed, this, [this] {
        measureLevels(m_window.lists().MusicList + m_window.lists().RolicList);
        m_window.FileList->viewport()->update();
        showRotationSummary();
    });
}

void RotationTab::Lister_MusicLoad()
{
    m_window.forgetClearedLists();
    const QStringList files = m_window.openFiles();
    m_window.lists().MusicList.append(files);
    measureEntries(files);
}

void RotationTab::Lister_RolicLoad()
{
    m_window.forgetClearedLists();
    const QStringList files = m_window.openFiles();
    m_window.lists().RolicList.append(files);
    measureEntries(files);
}

void RotationTab::Lister_ClearMusics()
{
    m_window.forgetClearedLists();
    m_window.lists().MusicList.clear();
}

void RotationTab::Lister_ClearRolics()
{
    m_window.forgetClearedLists();
    m_window.lists().RolicList.clear();
}

void RotationTab::addFiles(const QStringList& files, bool commercials)
{
    PathLists& lists = m_window.lists();
    (commercials ? lists.RolicList : lists.MusicList).append(files);
    measureEntries(files);
    if (!files.isEmpty())
        rebuildRotationPlan();
}

// The box keeps each rule's number: switching shows the other one's.
void RotationTab::RotationRuleBoxChange()
{
    QLineEdit* step = m_window.StepEdit;
    const QString shown = step->text();
    {
        const QSignalBlocker quiet(step);
        step->setText(m_otherRuleStep);
    }
    showRotationRuleSuffix(step, rotationByMinutes());
    m_otherRuleStep = shown;
    StepEditChange();
}

bool RotationTab::rotationByMinutes() const
{
    return m_window.RotationRuleBox->currentIndex() == 1;
}

// The plan follows the box on every change, so what is shown is what "Собрать" builds. A
// step that is no step leaves the plan as it was and the line under the list says so.
void RotationTab::StepEditChange()
{
    // The lists of another tab are none of the step's business.
    if (!onTab())
        return;
    if (rotationStepProblem(m_window.StepEdit->text()).isEmpty())
        rebuildRotationPlan();
    else
        showRotationSummary();
}

void RotationTab::rulesChanged()
{
    rebuildRotationPlan();
}

void RotationTab::listsCleared()
{
    m_resting.clear();
    m_rotationNotes.clear();
    m_rotationProblem.clear();
    showRotationSummary();
}

void RotationTab::listsRestored()
{
    refreshNotes();
    showRotationSummary();
}

// The plan is handed over as shown, edits of the preview included; it is not rebuilt. It
// follows the step box, so a box that holds no step means there is no plan to build.
void RotationTab::build()
{
    TForm1& w = m_window;
    if (QString problem = rotationStepProblem(w.StepEdit->text()); !problem.isEmpty()) {
        problem[0] = problem[0].toUpper();
        w.dialogs().information(&w, problem);
        return;
    }
    if (!m_rotationProblem.isEmpty()) {
        w.dialogs().information(&w, m_rotationProblem);
        return;
    }
    const PathLists& lists = w.lists();
    JobRequest request;
    request.set(QStringLiteral("out-dir"), w.LabeledExportZIP->text());
    request.set(QStringLiteral("name"), w.LabeledExportZIPfile->text());
    if (w.NOTZIPCheckBox->isChecked())
        request.set(QStringLiteral("loose"), QStringLiteral("1"));
    request.set(LoudnessOption, w.loudnessAsked(true));
    request.set(QStringLiteral("hours"), m_hours);
    m_levelling->fillRequest(request);
    request.files = lists.MixedList;
    request.values[RotationKinds] = lists.TypesList;
    // The commercials and their campaigns, so the build names those left out for the day.
    request.values[QStringLiteral("ad")] = lists.RolicList;
    // The music as listed, so the build says what the plan leaves out or repeats.
    request.values[QStringLiteral("music")] = lists.MusicList;
    for (const QString& rolic : lists.RolicList)
        request.values[RotationCampaigns] << campaignField(m_campaigns.value(rolic));
    request.values[RotationNotices] = m_rotationNotes;
    w.startJob(QStringLiteral("rotation"), request);
}

void RotationTab::load(const AppSettings& settings, const QString& configFile)
{
    TForm1& w = m_window;
    {
        // The box holds the step of the rule shown; the other rule's waits beside it.
        const bool minutes = settings.rotationRule == QLatin1String("minutes");
        const QSignalBlocker quietRule(w.RotationRuleBox);
        const QSignalBlocker quietStep(w.StepEdit);
        const QSignalBlocker quietGap(w.ArtistGapSpin);
        w.RotationRuleBox->setCurrentIndex(minutes ? 1 : 0);
        w.StepEdit->setText(minutes ? settings.rotationMinutes : settings.rotationStep);
        showRotationRuleSuffix(w.StepEdit, minutes);
        m_otherRuleStep = minutes ? settings.rotationStep : settings.rotationMinutes;
        bool number = false;
        const int gap = settings.rotationArtistGap.toInt(&number);
        w.ArtistGapSpin->setValue(number ? gap : 0);
    }
    {
        const QSignalBlocker quietAd(w.RadioButtonIsRolic);
        const QSignalBlocker quietMusic(w.RadioButton2);
        const bool music = settings.rotationStart == QLatin1String("music");
        w.RadioButtonIsRolic->setChecked(!music);
        w.RadioButton2->setChecked(music);
    }
    w.NOTZIPCheckBox->setChecked(settings.rotationLoose == QLatin1String("1"));
    w.LabeledExportZIP->setText(settings.rotationOutputDir);
    w.LabeledExportZIPfile->setText(settings.rotationBaseName);
    m_hours = settings.rotationHours;
    m_cacheMegabytes = settings.cacheMegabytes;
    m_campaigns = loadCampaigns(configFile);
}

void RotationTab::store(AppSettings& settings) const
{
    const TForm1& w = m_window;
    const bool minutes = rotationByMinutes();
    settings.rotationStep = minutes ? m_otherRuleStep : w.StepEdit->text();
    settings.rotationMinutes = minutes ? w.StepEdit->text() : m_otherRuleStep;
    settings.rotationRule = minutes ? QStringLiteral("minutes") : QStringLiteral("tracks");
    settings.rotationArtistGap = QString::number(w.ArtistGapSpin->value());
    settings.rotationStart =
        w.RadioButton2->isChecked() ? QStringLiteral("music") : QStringLiteral("ad");
    settings.rotationLoose =
        w.NOTZIPCheckBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    settings.rotationOutputDir = w.LabeledExportZIP->text();
    settings.rotationBaseName = w.LabeledExportZIPfile->text();
}

// The window's handlers of the tab's controls hand over to its controller.

void TForm1::BtnLoad12Click()
{
    m_rotation->Lister_MusicLoad();
    m_rotation->rebuildRotationPlan();
}

void TForm1::BtnLoad14Click()
{
    m_rotation->Lister_RolicLoad();
    m_rotation->rebuildRotationPlan();
}

void TForm1::BtnLoad13Click()
{
    m_rotation->Lister_ClearMusics();
    m_rotation->Lister_ClearRolics();
    m_rotation->rebuildRotationPlan();
}

void TForm1::BtnLoad15Click()
{
    m_rotation->Lister_ClearMusics();
    m_rotation->rebuildRotationPlan();
}

void TForm1::BtnLoad16Click()
{
    m_rotation->Lister_ClearRolics();
    m_rotation->rebuildRotationPlan();
}

void TForm1::StepEditChange()
{
    m_rotation->StepEditChange();
}

void TForm1::RadioButtonIsRolicChange()
{
    m_rotation->rulesChanged();
}

void TForm1::BtnConvert1Click()
{
    m_rotation->build();
}

} // namespace tarvo
