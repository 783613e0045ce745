/*
 * Carries the levelling settings between text, as options, requests and the settings file hold
 * them, and the numbers a job works with. Text is read in two ways: the ...Problem functions
 * explain a bad value to the user, while figureOr and trimGapOf quietly put a default in its
 * place. levelOptions ties both to the options it lists. levelTargetsOf reads a request into
 * LevelTargets and setLevelTargets writes one back, so the two must agree on option names and on
 * what the texts mean.
 */
#include "jobs/common/level_targets.h"

#include <cmath>

namespace tarvo
{

namespace
{

// Wider than any sensible use, narrow enough to catch a sign left out or a typo.
constexpr double LowestTarget = -40;
// The limits are inclusive: -5 passes, -4.9 is refused. The option checks, the settings fallback
// and the reading of a request share them, so a figure one accepts is not dropped by another.
constexpr double HighestTarget = -5;
constexpr double LowestCeiling = -10;
// A ceiling typed as 1, its minus forgotten, falls outside and is refused.
constexpr double HighestCeiling = 0;

QString figureProblem(const QString& text, double lowest, double highest, const QString& what,
                      const QString& unit)
{
    const std::optional<double> value = levelFigure(text);
    if (value && *value >= lowest && *value <= highest)
        return {};
    // The texts go in through a single arg() call, so a %1 inside what the user typed is not taken
    // for a place marker.
    return QStringLiteral("неверный %1: %2 (нужно число от %3 до %4 %5)")
        .arg(what, text, levelFigureText(lowest), levelFigureText(highest), unit);
}

// Empty, unreadable and out-of-range texts end alike in the fallback, with no message; a caller
// that must tell the user uses figureProblem.
double figureOr(const QString& text, double fallback, double lowest, double highest)
{
    const std::optional<double> value = levelFigure(text);
    return value && *value >= lowest && *value <= highest ? *value : fallback;
}

// The settings file's figure when it is one, else the default: a bad file never turns
// into a usage error of an option the user did not give.
std::function<QString(const AppSettings&)>
settingsFigure(QString AppSettings::*member, double fallback, double lowest, double highest)
{
    // Captured by value, because the function is called after settingsFigure has returned. The
    // figure is also rewritten in plain form: a stored "-15,50" comes out as "-15.5".
    return [=](const AppSettings& settings) {
        return levelFigureText(figureOr(settings.*member, fallback, lowest, highest));
    };
}

} // namespace

std::optional<double> levelFigure(const QString& text)
{
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    number.replace(QChar(0x2212), QLatin1Char('-')); // a typographic minus
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString levelFigureText(double value)
{
    // Six significant digits with no trailing zeros: -15.0 gives "-15", -15.12345678 gives
    // "-15.1235". A tiny value takes exponent form, such as "1e-05", which levelFigure reads back.
    return QString::number(value, 'g', 6);
}

QString targetProblem(const QString& text)
{
    return figureProblem(text, LowestTarget, HighestTarget, QStringLiteral("уровень громкости"),
                         QStringLiteral("LUFS"));
}

QString ceilingProblem(const QString& text)
{
    return figureProblem(text, LowestCeiling, HighestCeiling, QStringLiteral("потолок пика"),
                         QStringLiteral("dBTP"));
}

QString trimProblem(const QString& text)
{
    // Empty is valid here: it leaves the choice to the levelling mode, in trimGapOf.
    if (text.isEmpty() || text == TrimOn || text == TrimOff)
        return {};
    const std::optional<double> gap = levelFigure(text);
    if (gap && *gap >= 0 && *gap <= LongestTrimGap)
        return {};
    return QStringLiteral("неверная длина тишины по краям: %1 (нужно число секунд от 0 до %2, "
                          "on или off)")
        .arg(text, levelFigureText(LongestTrimGap));
}

// A gap of 0 is still a trim, one that keeps no silence at the ends; only a negative result means
// the ends are left alone.
double trimGapOf(const QString& text, bool byLoudness)
{
    if (text == TrimOff)
        return -1;
    if (text == TrimOn)
        return DefaultTrimGap;
    const std::optional<double> gap = levelFigure(text);
    if (gap && *gap >= 0 && *gap <= LongestTrimGap)
        return *gap;
    // Reached by an empty text and also by a bad one: "12", over the limit of 10, gives the
    // default gap with loudness levelling and -1 with mp3gain.
    return byLoudness ? DefaultTrimGap : -1;
}

QString trimText(double gap)
{
    // Off is spelled out, since an empty text would be decided by the mode again when read back.
    return gap < 0 ? TrimOff : levelFigureText(gap);
}

QList<JobOption> levelOptions(bool music, bool trim)
{
    QList<JobOption> options;
    options << JobOption{LevelOption,
                         QStringLiteral("mp3gain|lufs"),
                         QStringLiteral("выравнивание громкости: mp3gain (по умолчанию) или lufs — "
                                        "линейно к цели в LUFS под потолком пика"),
                         false,
                         [](const AppSettings& settings) {
                             // A settings file holding anything but "lufs" means mp3gain, whereas
                             // a value given to the option itself must match one of the two
                             // exactly.
                             return settings.loudnessMode == LevelByLoudness ? LevelByLoudness
                                                                             : LevelByMp3gain;
                         },
                         [](const QString& value) {
                             return value == LevelByMp3gain || value == LevelByLoudness
                                        ? QString()
                                        : QStringLiteral("неверное выравнивание: %1 (нужно "
                                                         "mp3gain или lufs)")
                                              .arg(value);
                         }};
    if (music)
        options << JobOption{MusicTargetOption,
                             QStringLiteral("LUFS"),
                             QStringLiteral("с --level lufs: громкость музыки (-15)"),
                             false,
                             settingsFigure(&AppSettings::loudnessMusic, DefaultMusicTarget,
                                            LowestTarget, HighestTarget),
                             targetProblem};
    // Without the music option this is the one target there is, so its help speaks of the result
    // instead of commercials.
    options << JobOption{CommercialTargetOption,
                         QStringLiteral("LUFS"),
                         music ? QStringLiteral("с --level lufs: громкость роликов (-12)")
                               : QStringLiteral("с --level lufs: громкость результата (-12)"),
                         false,
                         settingsFigure(&AppSettings::loudnessCommercial, DefaultCommercialTarget,
                                        LowestTarget, HighestTarget),
                         targetProblem}
            << JobOption{CeilingOption,
                         QStringLiteral("dBTP"),
                         QStringLiteral("с --level lufs: наибольший истинный пик (-1)"),
                         false,
                         settingsFigure(&AppSettings::loudnessCeiling, DefaultCeiling,
                                        LowestCeiling, HighestCeiling),
                         ceilingProblem};
    if (!trim)
        return options;
    JobOption trimming{TrimSilenceOption,
                       QStringLiteral("СЕКУНДЫ"),
                       QStringLiteral("убрать тишину в начале и в конце каждого файла, оставив "
                                      "СЕКУНДЫ (0.2); off — не убирать; по умолчанию убирается с "
                                      "--level lufs"),
                       false,
                       [](const AppSettings& settings) {
                           // Three states: "1" is on, "0" is off, and anything else stays empty so
                           // that the levelling mode decides.
                           return settings.trimSilence == QLatin1String("1")   ? TrimOn
                                  : settings.trimSilence == QLatin1String("0") ? TrimOff
                                                                               : QString();
                       },
                       trimProblem};
    trimming.valueOptional = true;
    trimming.optional = true;
    options << trimming
            << JobOption{CutInnerSilenceOption, QString(),
                         QStringLiteral("вырезать и тишину от 5 с внутри треков, оставив 0,4 с "
                                        "(по умолчанию она только называется)")};
    return options;
}

LevelTargets levelTargetsOf(const JobRequest& request)
{
    LevelTargets targets;
    targets.mode =
        request.value(LevelOption) == LevelByLoudness ? LevelMode::Loudness : LevelMode::Mp3gain;
    targets.music =
        figureOr(request.value(MusicTargetOption), DefaultMusicTarget, LowestTarget, HighestTarget);
    targets.commercial = figureOr(request.value(CommercialTargetOption), DefaultCommercialTarget,
                                  LowestTarget, HighestTarget);
    targets.ceiling =
        figureOr(request.value(CeilingOption), DefaultCeiling, LowestCeiling, HighestCeiling);
    // The mode must be set by now, because byLoudness() reads it to settle an empty value.
    targets.trimGap = trimGapOf(request.value(TrimSilenceOption), targets.byLoudness());
    targets.cutInner = request.flag(CutInnerSilenceOption);
    return targets;
}

void setLevelTargets(JobRequest& request, const LevelTargets& targets)
{
    // Both targets and the ceiling are written whatever the mode, so switching the mode later
    // finds the figures still there.
    request.set(LevelOption, targets.byLoudness() ? LevelByLoudness : LevelByMp3gain);
    request.set(MusicTargetOption, levelFigureText(targets.music));
    request.set(CommercialTargetOption, levelFigureText(targets.commercial));
    request.set(CeilingOption, levelFigureText(targets.ceiling));
    request.set(TrimSilenceOption, trimText(targets.trimGap));
    if (targets.cutInner)
        request.set(CutInnerSilenceOption, QStringLiteral("1"));
}

} // namespace tarvo
