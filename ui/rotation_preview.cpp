// The rotation tab's preview: the plan built from its music and commercial lists, each
// entry's length (and gain when levelling by loudness), and the line under the list.
#include "jobs/common/loudness_level.h"
#include "jobs/common/prepared_form.h"
#include "jobs/rotation/artist_spacing.h"
#include "jobs/rotation/rotation_build.h"
#include "jobs/rotation/rotation_plan.h"
#include "jobs/rotation/rotation_summary.h"
#include "services/command_runner.h"
#include "services/folders.h"
#include "services/media_facts.h"
#include "services/media_lengths.h"
#include "services/media_probe.h"
#include "services/russian_plural.h"
#include "ui/levelling_controls.h"
#include "ui/main_window.h"
#include "ui/rotation_tab.h"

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

namespace
{

QString tracks(qint64 n)
{
    return countRu(n, QStringLiteral("трек"), QStringLiteral("трека"), QStringLiteral("треков"));
}

QString files(qint64 n)
{
    return countRu(n, QStringLiteral("файл"), QStringLiteral("файла"), QStringLiteral("файлов"));
}

} // namespace

// A preview row stands for one entry of the music or commercial list: that entry goes,
// and the plan is rebuilt from what is left.
void RotationTab::deletePlanEntry()
{
    m_window.forgetClearedLists();
    PathLists& lists = m_window.lists();
    const int row = m_window.selectedRow();
    if (row < 0 || row >= lists.MixedSources.size() || row >= lists.TypesList.size())
        return;
    // A row's source is its index in the list its type selects: type "R" with source 1 means the
    // second entry of RolicList, while any other type means MusicList. The number says nothing
    // without the type.
    const int source = lists.MixedSources.at(row);
    QStringList& list =
        lists.TypesList.at(row) == QLatin1String("R") ? lists.RolicList : lists.MusicList;
    // Without a usable step the plan could not follow; leave everything as it is.
    bool usable = false;
    // Checked before the removal because rebuildRotationPlan turns away the same step values;
    // removing first would leave rows on show whose sources no longer match the lists.
    const int step = m_window.StepEdit->text().toInt(&usable);
    if (!usable || step < 1 || source < 0 || source >= list.size())
        return;
    list.removeAt(source);
    rebuildRotationPlan();
    // Keeps the selection at the same row number so that deletions can follow one another. If row
    // 9 was deleted and 8 rows remain, min(9, 7) selects the last one.
    QListWidget* rows = m_window.FileList;
    if (rows->count() > 0)
        rows->setCurrentRow(std::min(row, rows->count() - 1));
}

// Lengths are requested whatever the settings; the costlier level measurement decides for itself
// whether it is needed.
void RotationTab::measureEntries(const QStringList& files)
{
    m_lengths->request(files);
    measureLevels(files);
}

// Does nothing unless levelling by loudness or silence trimming is on, as only those use the
// results. Until the first real request m_levels stays null, and the readers below test for that.
void RotationTab::measureLevels(const QStringList& files)
{
    if ((!rotationByLoudness() && !rotationTrimmed()) || files.isEmpty())
        return;
    // The measurer is built once, with half the ideal thread count held between 1 and 4: one core
    // gives 1 worker, six give 3 and sixteen give 4. The callback shares ownership of the runner,
    // which therefore lives as long as the callback does.
    if (!m_levels) {
        const QProcessEnvironment environment = m_window.session().environment();
        m_levelsTemp = std::make_unique<AppTemp>(environment);
        m_levelsRunner = std::make_shared<ToolRunner>();
        m_levelsRunner->setEnvironment(environment);
        // A file that is not MPEG audio is decoded into here to be measured.
        const QString scratch = m_levelsTemp->GetAppTemp();
        // Decoding is the work of a core: leave the other ones to the window and a job.
        m_levels = new MediaLengths(
            [runner = m_levelsRunner, scratch](const QString& path,
                                               const std::atomic_bool& stopping) {
                if (scratch.isEmpty())
                    return MeasuredMedia();
                // Workers run in parallel, so the thread id in the name keeps one from overwriting
                // another's samples; a thread taking its next file uses the same name again.
                const QString file =
                    scratch +
                    QStringLiteral("level-%1.f32").arg(quintptr(QThread::currentThreadId()));
                SoundBounds sound;
                const std::optional<Loudness> heard = measureSourceLoudness(
                    path, *runner, file, nullptr, [&stopping] { return stopping.load(); }, &sound);
                // The first value is a mark here, not a length: 0 for measured and -1 for failed.
                // entryGainText reads it that way, and playing times have to come from the sound
                // bounds or from m_lengths.
                return MeasuredMedia(heard ? 0.0 : -1.0, {}, heard, sound);
            },
            std::clamp(QThread::idealThreadCount() / 2, 1, 4), this);
        // A result changes no item text. Updating the viewport makes the delegate ask previewRow
        // again, which picks up the new figures.
        connect(m_levels, &MediaLengths::measured, this, [this] {
            if (!onTab())
                return;
            m_window.FileList->viewport()->update();
            showRotationSummary();
        });
    }
    m_levels->request(files);
}

// Supplies the row delegate. The default look returned for another tab or a row outside the plan
// has shown = false, so such rows are painted plainly; a row without a type counts as music.
PreviewRowLook RotationTab::previewRow(int row) const
{
    const PathLists& lists = m_window.lists();
    if (!onTab() || row < 0 || row >= lists.MixedList.size())
        return {};
    const QString& path = lists.MixedList.at(row);
    const bool commercial =
        row < lists.TypesList.size() && lists.TypesList.at(row) == QLatin1String("R");
    return {true, commercial, entryLengthText(playedSeconds(path)),
            entryGainText(path, commercial)};
}

bool RotationTab::rotationTrimmed() const
{
    return m_levelling->targets().silenceTrim().any();
}

// Gives the time an entry will sound rather than its file length. With trimming on and the bounds
// known, a 200 s file whose cut keeps 192 s counts as 192; with no cut the measured length stands.
// Until the bounds are known the plain length is returned, so the figure can change later. No
// value means not measured yet, a negative one that the file could not be read.
std::optional<double> RotationTab::playedSeconds(const QString& path) const
{
    const SilenceTrim trim = m_levelling->targets().silenceTrim();
    if (trim.any() && m_levels) {
        if (const SoundBounds sound = m_levels->sound(path); sound.known()) {
            const std::optional<SoundCut> cut = trimmedStretch(sound, trim);
            return cut ? cut->seconds() : sound.length;
        }
    }
    return m_lengths->seconds(path);
}

QStringList RotationTab::deadAirLines() const
{
    QStringList lines;
    if (!m_levels)
        return lines;
    const SilenceTrim trim = m_levelling->targets().silenceTrim();
    QSet<QString> seen;
    for (const QString& path : m_window.lists().MixedList) {
        if (seen.contains(path))
            continue;
        seen.insert(path);
        // The notices are drawn from the bounds left after the cut, so they describe the sound as
        // it will be played and not the source file.
        const SoundBounds sound = m_levels->sound(path);
        const std::optional<SoundCut> cut = trimmedStretch(sound, trim);
        lines << innerSilenceNotices(path, cut ? boundsAfterCut(sound, *cut) : sound);
    }
    return lines;
}

bool RotationTab::rotationByLoudness() const
{
    return m_levelling->targets().byLoudness();
}

// Returns an empty text when no gain applies, "…" while measuring, "?" when measuring failed, and
// otherwise the planned gain. loudnessSummary counts entries by comparing these exact marks, so
// change them in both places. peakBound is written only when a gain is planned; the caller must
// set it beforehand.
QString RotationTab::entryGainText(const QString& path, bool commercial, bool* peakBound) const
{
    if (!m_levels || !rotationByLoudness())
        return {};
    const std::optional<double> measured = m_levels->seconds(path);
    if (!measured)
        return QStringLiteral("…");
    const std::optional<Loudness> heard = m_levels->loudness(path);
    if (*measured < 0 || !heard)
        return QStringLiteral("?");
    const LevelTargets targets = m_levelling->targets();
    // As an encode would level it; mp3gain's steps on a file already in the common form
    // land within a few tenths of this.
    const PlannedGain plan = plannedGain(
        *heard, false, commercial ? targets.commercial : targets.music, targets.ceiling);
    if (peakBound)
        *peakBound = plan.peakBound;
    return plannedGainText(plan);
}

void RotationTab::showRotationSummary()
{
    // Runs on other tabs too, where its work is to hide the line.
    const bool shown = onTab();
    RotationSummary->setVisible(shown);
    showRotationResting();
    if (!shown)
        return;
    const PathLists& lists = m_window.lists();
    RotationSummary->setText(summaryText());
    // The hint compares the music list with the plan, which means nothing while a problem is
    // standing in for the plan's figures.
    RotationSummary->setToolTip(
        m_rotationProblem.isEmpty()
            ? leftOutHint(musicCoverage(lists.MusicList, lists.MixedList, lists.TypesList))
            : QString());
}

QString RotationTab::summaryText() const
{
    const PathLists& lists = m_window.lists();
    const QString loaded = QStringLiteral("Загружено: музыка — %1, ролики — %2")
                               .arg(files(lists.MusicList.size()), files(lists.RolicList.size()));
    // The rules wait for what is measured: there is no plan yet, so no plan's figures.
    if (!m_rotationProblem.isEmpty())
        return m_rotationProblem + QLatin1Char('\n') + loaded;
    RotationTotals totals =
        rotationTotals(lists.MixedList, lists.TypesList,
                       [this](const QString& path) { return playedSeconds(path); });
    totals.musicFiles = int(lists.MusicList.size());
    totals.commercialFiles = int(lists.RolicList.size());
    // Against the plan as shown, so the user sees it before building and can change the step.
    QString text = rotationSummaryText(
        totals, musicCoverage(lists.MusicList, lists.MixedList, lists.TypesList));
    // The plan on show still belongs to the last good step, so the objection goes in front of its
    // figures and does not replace them.
    if (QString problem = rotationStepProblem(m_window.StepEdit->text()); !problem.isEmpty()) {
        problem[0] = problem[0].toUpper();
        text = problem + QStringLiteral(": список не перестроен, собрать его нельзя\n") + text;
    }
    // Distances between blocks add up the lengths of the entries, so one missing length would
    // falsify them; the text waits until none is being measured or unreadable.
    if (rotationByMinutes() && totals.measuring == 0 && totals.unreadable.isEmpty()) {
        QList<double> seconds;
        for (const QString& path : lists.MixedList)
            seconds << playedSeconds(path).value_or(-1);
        if (const QString spacing = blockSpacingText(blockSpacing(lists.TypesList, seconds));
            !spacing.isEmpty())
            text += QLatin1Char('\n') + spacing;
    }
    for (const QString& note : m_rotationNotes)
        text += QLatin1Char('\n') + note;
    for (const QString& line : deadAirLines())
        text += QLatin1Char('\n') + line;
    if (const QString levels = loudnessSummary(); !levels.isEmpty())
        text += QLatin1Char('\n') + levels;
    return text;
}

QString RotationTab::loudnessSummary() const
{
    if (!rotationByLoudness())
        return {};
    const PathLists& lists = m_window.lists();
    int measuring = 0;
    int peakBound = 0;
    QStringList unmeasurable;
    QSet<QString> counted; // a file repeated in the plan is one file
    for (int row = 0; row < lists.MixedList.size(); ++row) {
        const bool commercial = lists.TypesList.value(row) == QLatin1String("R");
        const QString& path = lists.MixedList.at(row);
        // The kind is part of the key because music and commercials have separate targets: a.mp3
        // used as both is counted twice, as a.mp3M and a.mp3R, and may be bound by its peak in one
        // role only.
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
    return levelSummaryText(measuring, peakBound, unmeasurable);
}

// Has two outcomes. Either waiting receives a message and the result is a default one with nothing
// built, or waiting is left empty and the rules have been applied. Callers must look at waiting
// first; it may not be null.
RuledRotation RotationTab::ruled(const RotationRules& rules, QString* waiting) const
{
    const PathLists& lists = m_window.lists();
    RotationInputs inputs;
    inputs.music = lists.MusicList;
    inputs.rolics = lists.RolicList;
    // Appends one campaign per commercial, a default one where none is recorded, so that campaigns
    // and rolics stay matched by index.
    for (const QString& rolic : lists.RolicList)
        inputs.campaigns << m_campaigns.value(rolic);
    int measuring = 0;
    QStringList unreadable;
    for (const QString& track : lists.MusicList) {
        const std::optional<double> seconds = m_lengths->seconds(track);
        // The music lists also run in step by index. Here -1 stands for both an unmeasured and an
        // unreadable track; the counters below keep the two apart.
        inputs.musicSeconds << seconds.value_or(-1);
        inputs.musicArtists << m_lengths->artist(track);
        if (!seconds)
            ++measuring;
        else if (*seconds < 0)
            unreadable << QFileInfo(track).fileName();
    }
    const qint64 total = lists.MusicList.size();
    waiting->clear();
    // The order decides which message wins. With a minutes rule and 3 of 40 tracks unmeasured, the
    // wait is reported first; unreadable files are named once nothing is pending. They block only
    // the minutes rule, while artist spacing goes ahead without their lengths. With neither rule
    // on, nothing waits.
    if (rules.minutes > 0 && measuring > 0)
        *waiting = QStringLiteral("Длительность треков ещё измеряется (осталось %1 из %2): "
                                  "ролики по минутам будут расставлены после")
                       .arg(tracks(measuring))
                       .arg(total);
    else if (rules.minutes > 0 && !unreadable.isEmpty())
        *waiting = QStringLiteral("Не удалось узнать длительность: %1 — ролики по минутам не "
                                  "расставить")
                       .arg(unreadable.join(QStringLiteral(", ")));
    // Artists are known once measured: spacing waits for them, as the minutes rule does.
    else if (rules.artistGap > 0 && measuring > 0)
        *waiting = QStringLiteral("Исполнители ещё определяются (осталось %1 из %2): треки "
                                  "будут разнесены после")
                       .arg(tracks(measuring))
                       .arg(total);
    if (!waiting->isEmpty())
        return {};
    return ruleRotation(inputs, rules);
}

// Returns true when the plan's lists were replaced, even by an empty plan that is waiting for
// measurements, and false when the old plan stays.
bool RotationTab::rebuildRotationPlan()
{
    m_window.forgetClearedLists();
    bool usable = false;
    const int step = m_window.StepEdit->text().toInt(&usable);
    if (!usable || step < 1)
        return false;
    RotationRules rules;
    rules.primaryRolic = m_window.RadioButtonIsRolic->isChecked();
    rules.step = step;
    // One field serves both modes: 15 means 15 minutes when placing by minutes, and otherwise
    // minutes is 0, which switches that rule off.
    rules.minutes = rotationByMinutes() ? step : 0;
    rules.artistGap = m_window.ArtistGapSpin->value();
    rules.date = QDate::currentDate();
    QString waiting;
    const RuledRotation made = ruled(rules, &waiting);
    // An empty waiting text with nothing built means the rules themselves refused. The lists are
    // left alone, so the rows remain usable.
    if (waiting.isEmpty() && !made.built) {
        // The plan shown stays; the line under it says why it no longer follows.
        m_rotationProblem = made.problem;
        if (!m_rotationProblem.isEmpty())
            m_rotationProblem[0] = m_rotationProblem[0].toUpper();
        showRotationSummary();
        return false;
    }
    // While waiting, the plan is the default empty one: the rows go, and summaryText shows this
    // message with the loaded counts.
    m_rotationProblem = waiting;
    PathLists& lists = m_window.lists();
    // These three lists are parallel, one entry per row, and must be replaced together;
    // deletePlanEntry uses them to get from a row back to its source.
    lists.MixedList = made.plan.paths;
    lists.TypesList = made.plan.types;
    lists.MixedSources = made.plan.sources;
    m_resting = made.resting;
    m_rotationNotes.clear();
    for (const ArtistShortfall& shortfall : made.shortfalls)
        m_rotationNotes << shortfallText(shortfall);
    m_window.Lister_Repaint(lists.MixedList);
    showRotationSummary();
    return true;
}

// Works out the resting entries and notes again for the current inputs without touching the plan's
// lists or the display. Clearing comes before the step check, so an unusable step leaves no stale
// notes behind.
void RotationTab::refreshNotes()
{
    bool usable = false;
    const int step = m_window.StepEdit->text().toInt(&usable);
    m_resting.clear();
    m_rotationNotes.clear();
    m_rotationProblem.clear();
    if (!usable || step < 1)
        return;
    RotationRules rules;
    rules.primaryRolic = m_window.RadioButtonIsRolic->isChecked();
    rules.step = step;
    rules.minutes = rotationByMinutes() ? step : 0;
    rules.artistGap = m_window.ArtistGapSpin->value();
    rules.date = QDate::currentDate();
    // The waiting message goes straight into m_rotationProblem, which ruled empties first when
    // nothing has to wait.
    const RuledRotation made = ruled(rules, &m_rotationProblem);
    m_resting = made.resting;
    for (const ArtistShortfall& shortfall : made.shortfalls)
        m_rotationNotes << shortfallText(shortfall);
}

} // namespace tarvo
