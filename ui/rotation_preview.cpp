// The rotation tab: its music and commercial lists and the plan preview built from them,
// with each entry's length and the rotation's totals.
#include "jobs/common/loudness_level.h"
#include "jobs/rotation/artist_spacing.h"
#include "jobs/rotation/rotation_build.h"
#include "jobs/rotation/rotation_plan.h"
#include "jobs/rotation/rotation_rules.h"
#include "jobs/rotation/rotation_summary.h"
#include "services/command_runner.h"
#include "services/folders.h"
#include "services/media_facts.h"
#include "services/media_lengths.h"
#include "services/media_probe.h"
#include "ui/levelling_controls.h"
#include "ui/main_window.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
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
        [environment](const QString& path, const std::atomic_bool&) {
            ToolRunner runner;
            runner.setEnvironment(environment);
            const MediaFacts facts = probeMediaFacts(path, runner);
            return MeasuredMedia(facts.length.seconds, trackArtist(path, facts.performer));
        },
        std::clamp(QThread::idealThreadCount(), 1, 4), this);
    connect(m_lengths, &MediaLengths::measured, this, [this] {
        if (PageControl1->currentIndex() != RotationTab)
            return;
        // The minutes rule and artist spacing follow what is measured; the plan by tracks
        // does not, so the preview's edits stay.
        if ((rotationByMinutes() || ArtistGapSpin->value() > 0) &&
            rotationStepProblem(StepEdit->text()).isEmpty())
            rebuildRotationPlan();
        FileList->viewport()->update();
        showRotationSummary();
    });
    FileList->setItemDelegate(
        new PreviewRowDelegate([this](int row) { return previewRow(row); }, FileList));
    // The gains follow the mode and the targets as they are typed; measuring starts when
    // the mode turns to loudness.
    m_rotationLevels = levellingControlsIn({TabSheet2}).first();
    // A choice made on another tab shows here without a signal: measure on coming back.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == RotationTab)
            measureLevels(m_lists.MusicList + m_lists.RolicList);
    });
    connect(m_rotationLevels, &LevellingControls::changed, this, [this] {
        measureLevels(m_lists.MusicList + m_lists.RolicList);
        FileList->viewport()->update();
        showRotationSummary();
    });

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
    return {true, commercial, entryLengthText(m_lengths->seconds(path)),
            entryGainText(path, commercial)};
}

bool TForm1::rotationByLoudness() const
{
    return m_rotationLevels && m_rotationLevels->targets().byLoudness();
}

void TForm1::measureEntries(const QStringList& files)
{
    m_lengths->request(files);
    measureLevels(files);
}

void TForm1::measureLevels(const QStringList& files)
{
    if (!rotationByLoudness() || files.isEmpty())
        return;
    if (!m_levels) {
        m_levelsTemp = std::make_unique<AppTemp>(m_session.environment());
        m_levelsRunner = std::make_shared<ToolRunner>();
        m_levelsRunner->setEnvironment(m_session.environment());
        // A file that is not MPEG audio is decoded into here to be measured.
        const QString scratch = m_levelsTemp->GetAppTemp();
        // Decoding is the work of a core: leave the other ones to the window and a job.
        m_levels = new MediaLengths(
            [runner = m_levelsRunner, scratch](const QString& path,
                                               const std::atomic_bool& stopping) {
                if (scratch.isEmpty())
                    return MeasuredMedia();
                const QString file =
                    scratch +
                    QStringLiteral("level-%1.f32").arg(quintptr(QThread::currentThreadId()));
                const std::optional<Loudness> heard = measureSourceLoudness(
                    path, *runner, file, nullptr, [&stopping] { return stopping.load(); });
                return MeasuredMedia(heard ? 0.0 : -1.0, {}, heard);
            },
            std::clamp(QThread::idealThreadCount() / 2, 1, 4), this);
        connect(m_levels, &MediaLengths::measured, this, [this] {
            if (PageControl1->currentIndex() != RotationTab)
                return;
            FileList->viewport()->update();
            showRotationSummary();
        });
    }
    m_levels->request(files);
}

QString TForm1::entryGainText(const QString& path, bool commercial, bool* peakBound) const
{
    if (!m_levels || !rotationByLoudness())
        return {};
    const std::optional<double> measured = m_levels->seconds(path);
    if (!measured)
        return QStringLiteral("…");
    const std::optional<Loudness> heard = m_levels->loudness(path);
    if (*measured < 0 || !heard)
        return QStringLiteral("?");
    const LevelTargets targets = m_rotationLevels->targets();
    // As an encode would level it; mp3gain's steps on a file already in the common form
    // land within a few tenths of this.
    const PlannedGain plan = plannedGain(
        *heard, false, commercial ? targets.commercial : targets.music, targets.ceiling);
    if (peakBound)
        *peakBound = plan.peakBound;
    return plannedGainText(plan);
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
    } else if (!m_rotationProblem.isEmpty()) {
        text = m_rotationProblem + QLatin1Char('\n') + text;
    }
    if (rotationByMinutes() && totals.measuring == 0 && totals.unreadable.isEmpty()) {
        QList<double> seconds;
        for (const QString& path : m_lists.MixedList)
            seconds << m_lengths->seconds(path).value_or(-1);
        if (const QString spacing = blockSpacingText(blockSpacing(m_lists.TypesList, seconds));
            !spacing.isEmpty())
            text += QLatin1Char('\n') + spacing;
    }
    for (const QString& note : m_rotationNotes)
        text += QLatin1Char('\n') + note;
    if (rotationByLoudness()) {
        int measuring = 0;
        int peakBound = 0;
        QStringList unmeasurable;
        QSet<QString> counted; // a file repeated in the plan is one file
        for (int row = 0; row < m_lists.MixedList.size(); ++row) {
            const bool commercial = m_lists.TypesList.value(row) == QLatin1String("R");
            const QString& path = m_lists.MixedList.at(row);
            if (counted.contains(path + (commercial ? u'R' : u'M')))
                continue;
            counted.insert(path + (commercial ? u'R' : u'M'));
            bool bound = false;
            const QString gain = entryGainText(path, commercial, &bound);
            measuring += gain == QStringLiteral("…");
            if (gain == QStringLiteral("?") && !unmeasurable.contains(QFileInfo(path).fileName()))
                unmeasurable << QFileInfo(path).fileName();
            peakBound += bound;
        }
        if (const QString levels = levelSummaryText(measuring, peakBound, unmeasurable);
            !levels.isEmpty())
            text += QLatin1Char('\n') + levels;
    }
    RotationSummary->setText(text);
    showRotationResting();
    RotationSummary->setToolTip(leftOutHint(coverage));
}

void TForm1::Lister_MusicLoad()
{
    forgetClearedLists();
    const QStringList files = openFiles();
    m_lists.MusicList.append(files);
    measureEntries(files);
}

void TForm1::Lister_RolicLoad()
{
    forgetClearedLists();
    const QStringList files = openFiles();
    m_lists.RolicList.append(files);
    measureEntries(files);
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
    if (!usable || step < 1)
        return false;
    RotationInputs inputs;
    inputs.music = m_lists.MusicList;
    inputs.rolics = m_lists.RolicList;
    for (const QString& rolic : m_lists.RolicList)
        inputs.campaigns << m_campaigns.value(rolic);
    RotationRules rules;
    rules.primaryRolic = RadioButtonIsRolic->isChecked();
    rules.step = step;
    rules.minutes = rotationByMinutes() ? step : 0;
    rules.artistGap = ArtistGapSpin->value();
    rules.date = QDate::currentDate();
    int measuring = 0;
    QStringList unreadable;
    for (const QString& track : m_lists.MusicList) {
        const std::optional<double> seconds = m_lengths->seconds(track);
        inputs.musicSeconds << seconds.value_or(-1);
        inputs.musicArtists << m_lengths->artist(track);
        if (!seconds)
            ++measuring;
        else if (*seconds < 0)
            unreadable << QFileInfo(track).fileName();
    }
    m_rotationProblem.clear();
    if (rules.minutes > 0 && measuring > 0)
        m_rotationProblem = QStringLiteral("Длительность треков ещё измеряется (осталось %1): "
                                           "ролики по минутам будут расставлены после")
                                .arg(measuring);
    else if (rules.minutes > 0 && !unreadable.isEmpty())
        m_rotationProblem = QStringLiteral("Не удалось узнать длительность: %1 — ролики по "
                                           "минутам не расставить")
                                .arg(unreadable.join(QStringLiteral(", ")));
    // Artists are known once measured: spacing waits for them, as the minutes rule does.
    if (rules.artistGap > 0 && measuring > 0 && m_rotationProblem.isEmpty())
        m_rotationProblem =
            QStringLiteral("Исполнители ещё определяются (осталось %1 треков)").arg(measuring);
    RuledRotation ruled;
    if (m_rotationProblem.isEmpty()) {
        ruled = ruleRotation(inputs, rules);
        if (!ruled.built) {
            // The plan shown stays; the line under it says why it no longer follows.
            m_rotationProblem = ruled.problem;
            if (!m_rotationProblem.isEmpty())
                m_rotationProblem[0] = m_rotationProblem[0].toUpper();
            showRotationSummary();
            return false;
        }
    }
    m_lists.MixedList = ruled.plan.paths;
    m_lists.TypesList = ruled.plan.types;
    m_lists.MixedSources = ruled.plan.sources;
    m_resting = ruled.resting;
    m_rotationNotes.clear();
    for (const ArtistShortfall& shortfall : ruled.shortfalls)
        m_rotationNotes << shortfallText(shortfall);
    Lister_Repaint(m_lists.MixedList);
    showRotationSummary();
    updateCampaignAction();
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
