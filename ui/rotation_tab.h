#pragma once

#include "jobs/engine/job_report.h"
#include "jobs/rotation/chain/campaign.h"
#include "jobs/rotation/rotation_rules.h"
#include "settings/app_settings.h"
#include "ui/preview_row_delegate.h"

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>

class QLabel;
class QListWidget;
class QMenu;
class QToolButton;

namespace tarvo
{

class AppTemp;
class LevellingControls;
class MediaLengths;
class TForm1;
class ToolRunner;

// The "Архив" tab's controller: the music and commercial lists and the plan preview built
// from them by the rules, the commercials' campaigns, the lines under the list, listening
// to a joint, and the build. The tab's controls are the window's, by their given names;
// this holds what they show and does what they start.
class RotationTab : public QObject
{
    Q_OBJECT
public:
    // Made once the window's controls, list and tool panel stand.
    explicit RotationTab(TForm1& window);
    ~RotationTab() override;

    // Under the list on "Архив": counts and play time, then the commercials not on air
    // today, greyed, with the reason.
    QLabel* RotationSummary = nullptr;
    QListWidget* RotationResting = nullptr;
    // "Прослушать стык" on the tab's tool page.
    QToolButton* BtnListenJoint = nullptr;

    // The source lists: the shared open dialog, a clear.
    void Lister_MusicLoad();
    void Lister_RolicLoad();
    void Lister_ClearMusics();
    void Lister_ClearRolics();
    // Files from outside: music, or commercials.
    void addFiles(const QStringList& files, bool commercials);
    // Rebuilds the plan and its preview; false (plan kept) when the step is not a usable
    // number.
    bool rebuildRotationPlan();
    // The Delete key on a preview row: its music or commercial entry goes.
    void deletePlanEntry();

    // The rule, the start and the step's box changed.
    void RotationRuleBoxChange();
    void StepEditChange();
    void rulesChanged();

    // "Период показа…" of a commercial, by its full path.
    void editCampaign(const QString& path);
    // The actions of preview row `row` for its context menu; nothing for a row that has
    // none. The menu is the caller's.
    void addRowActions(QMenu& menu, int row);

    // "Собрать": the plan as shown, edits of the preview included.
    void build();

    // The line under the list and the commercials not on air, shown on "Архив" only.
    void showRotationSummary();
    // What preview row k shows besides its name (plain rows off "Архив").
    PreviewRowLook previewRow(int row) const;
    MediaLengths& mediaLengths() { return *m_lengths; }
    // Loudness of the rotation's files, measured once the tab levels by loudness.
    MediaLengths* mediaLevels() { return m_levels; }
    bool rotationByMinutes() const;

    // The lists were emptied (a tab switch, "Очистить список") or brought back by Ctrl+Z:
    // what is said about them follows.
    void listsCleared();
    void listsRestored();

    // The tab's settings: the rule with each rule's number, artist spacing, the start,
    // archive or loose files, the output folder and name, the campaigns.
    void load(const AppSettings& settings, const QString& configFile);
    void store(AppSettings& settings) const;

    // The joint of the selected entry into the next one, rendered as the build makes them
    // and played.
    void playJoint();
    bool isRenderingJoint() const { return m_joint.isRunning(); }

private:
    void buildBelowList();
    void connectControls();
    void measureEntries(const QStringList& files);
    void measureLevels(const QStringList& files);
    bool rotationByLoudness() const;
    // The silence at the files' ends is trimmed: the preview's decodes find where the sound
    // lies, and the lengths shown are what the built files will play.
    bool rotationTrimmed() const;
    std::optional<double> playedSeconds(const QString& path) const;
    // Dead air inside the plan's files, as far as they were decoded.
    QStringList deadAirLines() const;
    // The gain a preview row's file will get ("+3,2 дБ"), "…" while measured, "?"
    // unmeasurable; empty when the rotation levels by mp3gain.
    QString entryGainText(const QString& path, bool commercial, bool* peakBound = nullptr) const;
    QString summaryText() const;
    QString loudnessSummary() const;
    void showRotationResting();
    // The rules' notes (artist spacing, commercials left out) for the lists as they are,
    // without rebuilding the plan shown.
    void refreshNotes();
    RuledRotation ruled(const RotationRules& rules, QString* waiting) const;
    bool onTab() const;
    void addJointButton();
    void jointRendered();
    // "a.mp3 → b.mp3": the joint at `positions` as the rows name it.
    QString jointName(const QList<int>& positions) const;

    TForm1& m_window;
    MediaLengths* m_lengths = nullptr;
    MediaLengths* m_levels = nullptr;
    // The preview's own: a job empties the session's temporary folder as it starts, and
    // closing the window stops the decodes under way.
    std::unique_ptr<AppTemp> m_levelsTemp;
    std::shared_ptr<ToolRunner> m_levelsRunner;
    LevellingControls* m_levelling = nullptr;
    QString m_hours;                                // [mixer] hours, kept as read
    QString m_cacheMegabytes;                       // [cache] megabytes, for the joint
    QString m_otherRuleStep = QStringLiteral("15"); // the box's value under the other rule
    QHash<QString, Campaign> m_campaigns;           // [campaigns], by commercial's path
    QList<RestingCommercial> m_resting;             // left out of the plan shown
    QStringList m_rotationNotes;                    // what the plan's rules could not meet
    QString m_rotationProblem;                      // why the rules have no plan yet, or empty
    // The joint is made in a temporary folder of its own: a job's start empties the job's.
    std::unique_ptr<AppTemp> m_jointTemp;
    std::unique_ptr<ToolRunner> m_jointRunner;
    QFutureWatcher<JobReport> m_joint;
    QString m_jointShown;       // the joint being rendered, as the rows name it
    QStringList m_jointSources; // its two files
};

} // namespace tarvo
