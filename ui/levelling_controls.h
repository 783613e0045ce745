#pragma once

#include "jobs/common/level_targets.h"
#include "settings/app_settings.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tarvo
{

// How a tab levels what it makes: mp3gain, or to loudness targets ("по громкости (LUFS)")
// with the targets beside it, greyed while mp3gain levels. The rotation shows the music's
// target and the commercials'; the other tabs level everything as commercials, so they
// show that one only. The ceiling comes from the settings file and goes back unchanged.
// Tabs whose files meet others (`trim`) show whether the silence at the files' ends is
// cut: as the levelling decides (on by loudness) until the user ticks it either way.
class LevellingControls : public QWidget
{
    Q_OBJECT
public:
    explicit LevellingControls(bool music, bool trim = false, QWidget* parent = nullptr);

    // What the edits hold; a figure that is no figure takes its default.
    LevelTargets targets() const;
    void setTargets(const LevelTargets& targets);

    // Puts the choice into a job's request; by loudness the figures go as typed, so the
    // job refuses one that is no target instead of levelling to a default.
    void fillRequest(JobRequest& request) const;

    // While a job runs: the choice is disabled, the figures read-only, as the job's other
    // settings are.
    void setReadOnly(bool readOnly);

    void load(const AppSettings& settings);
    void store(AppSettings& settings) const;

    // The trim as the settings file keeps it: "1", "0", or empty (as the levelling decides).
    QString trimChoice() const { return m_trimChoice; }
    void setTrimChoice(const QString& choice);

signals:
    void changed();

private:
    void greyTargets();
    void showTrim();

    QComboBox* m_mode;
    QLineEdit* m_music = nullptr;
    QLineEdit* m_commercial;
    QCheckBox* m_trim = nullptr;
    QString m_trimChoice;
    QString m_ceiling = levelFigureText(DefaultCeiling);
};

// The controls of each tab, in order (a tab without them is left out).
QList<LevellingControls*> levellingControlsIn(const QList<QWidget*>& tabs);

// Every tab shows the one choice the settings file keeps: a change on one tab shows on the
// others.
void linkLevellingControls(const QList<LevellingControls*>& all);

} // namespace tarvo
