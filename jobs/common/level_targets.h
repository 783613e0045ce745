#pragma once

#include "jobs/engine/job_definition.h"
#include "services/loudness.h"
#include "services/sound_bounds.h"

#include <QList>
#include <QString>
#include <optional>

namespace tarvo
{

// How a job levels what it makes: by mp3gain's track gain, as the program always has, or
// linearly to a loudness target under a true-peak ceiling.
enum class LevelMode {
    Mp3gain,
    Loudness,
};

// tarvo-cli's options and the window's request; left out, the settings file's [loudness]
// decides.
inline const QString LevelOption = QStringLiteral("level");
inline const QString MusicTargetOption = QStringLiteral("music-lufs");
inline const QString CommercialTargetOption = QStringLiteral("ad-lufs");
inline const QString CeilingOption = QStringLiteral("ceiling");
// --trim-silence[=SECONDS]: "on" (the default gap), "off", or the gap in seconds; left out
// (empty), on when levelling to a loudness target and off with mp3gain.
inline const QString TrimSilenceOption = QStringLiteral("trim-silence");
inline const QString TrimOn = QStringLiteral("on");
inline const QString TrimOff = QStringLiteral("off");
inline const QString CutInnerSilenceOption = QStringLiteral("cut-inner-silence");
// The longest gap a trim may keep: longer is no trim.
inline constexpr double LongestTrimGap = 10;
// The values of --level and of [loudness] mode.
inline const QString LevelByMp3gain = QStringLiteral("mp3gain");
inline const QString LevelByLoudness = QStringLiteral("lufs");

// The described intent in loudness terms: commercials 3 LU over music (mp3gain's 95 dB
// against 92 dB), under EBU R 128's ceiling.
inline constexpr double DefaultMusicTarget = -15.0;
inline constexpr double DefaultCommercialTarget = -12.0;
inline constexpr double DefaultCeiling = -1.0;

struct LevelTargets {
    LevelMode mode = LevelMode::Mp3gain;
    double music = DefaultMusicTarget;           // LUFS
    double commercial = DefaultCommercialTarget; // LUFS: commercials, jingles, joins
    double ceiling = DefaultCeiling;             // dBTP
    // Seconds of silence kept at each end of a prepared file when its silence is trimmed;
    // negative: not trimmed.
    double trimGap = -1;
    bool cutInner = false; // silences inside files cut too (--cut-inner-silence)
    SilenceTrim silenceTrim() const { return {trimGap, cutInner}; }

    bool byLoudness() const { return mode == LevelMode::Loudness; }
    // The peak a made file may reach without a warning in the job's summary.
    double peakCeiling() const { return byLoudness() ? ceiling : TruePeakLimit; }
};

// "-15", "-15.5" or "-15,5" as a number; nothing for anything else.
std::optional<double> levelFigure(const QString& text);
// "-15" or "-15.5": as a figure is written back into the settings file and requests.
QString levelFigureText(double value);

// A usage error for a target or a ceiling as typed, or empty.
QString targetProblem(const QString& text);
QString ceilingProblem(const QString& text);

// A usage error for --trim-silence's value, or empty.
QString trimProblem(const QString& text);
// The gap a --trim-silence value means (negative: off), `byLoudness` deciding an empty one.
double trimGapOf(const QString& text, bool byLoudness);
// The value that means `gap`, as a request carries it.
QString trimText(double gap);

// --level, --ad-lufs, --ceiling and, with `trim`, --trim-silence; with `music` also --music-lufs
// (only the rotation levels music apart from commercials).
QList<JobOption> levelOptions(bool music, bool trim = true);

// The mode and figures of a request; a figure missing or unreadable takes its default.
LevelTargets levelTargetsOf(const JobRequest& request);

// Puts the targets into a request as the options carry them.
void setLevelTargets(JobRequest& request, const LevelTargets& targets);

} // namespace tarvo
