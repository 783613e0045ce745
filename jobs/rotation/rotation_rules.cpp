#include "jobs/rotation/rotation_rules.h"

#include "jobs/rotation/rotation_build.h"
#include "jobs/rotation/rotation_summary.h"

#include <QFileInfo>

namespace tarvo
{

QList<RestingCommercial> restingCommercials(const QStringList& rolics,
                                            const QList<Campaign>& campaigns, const QDate& date)
{
    QList<RestingCommercial> resting;
    if (!date.isValid())
        return resting;
    for (int rolic = 0; rolic < rolics.size() && rolic < campaigns.size(); ++rolic) {
        const QString reason = campaigns.at(rolic).notRunningReason(date);
        if (!reason.isEmpty())
            resting << RestingCommercial{rolics.at(rolic), reason};
    }
    return resting;
}

namespace
{

// The music in `order` (positions in the music list given) woven with the commercials.
bool weave(const RotationInputs& inputs, const RotationRules& rules, const QStringList& rolics,
           const QList<int>& order, RotationPlan& plan)
{
    QStringList music;
    QList<double> seconds;
    for (const int track : order) {
        music << inputs.music.at(track);
        seconds << inputs.musicSeconds.value(track, -1);
    }
    return rules.minutes > 0
               ? buildMinutesPlan(music, seconds, rolics, rules.primaryRolic, rules.minutes, plan)
               : buildRotationPlan(music, rolics, rules.primaryRolic, rules.step, plan);
}

// The artist of each music play of a plan woven from `order`, in play order.
QStringList playedArtists(const RotationPlan& plan, const QList<int>& order,
                          const QStringList& artists)
{
    QStringList played;
    for (int entry = 0; entry < plan.types.size(); ++entry)
        if (plan.types.at(entry) != QLatin1String("R"))
            played << artists.at(order.at(plan.sources.at(entry)));
    return played;
}

// The plan plays the order once, track after track: its loop is the order's loop.
bool playsOnceRound(const RotationPlan& plan, int tracks)
{
    int next = 0;
    for (int entry = 0; entry < plan.types.size(); ++entry)
        if (plan.types.at(entry) != QLatin1String("R") && plan.sources.at(entry) != next++)
            return false;
    return next == tracks;
}

int missedBy(const QList<ArtistShortfall>& shortfalls)
{
    int missed = 0;
    for (const ArtistShortfall& shortfall : shortfalls)
        missed += shortfall.gap - shortfall.reached;
    return missed;
}

// Plan entries woven in search of a turn that keeps the spacing: a few tens of milliseconds
// at most, so the preview keeps up.
constexpr qint64 TurnBudget = 200000;

// Where the weave repeats the music or leaves some out, the loop as played is not the
// spaced order's loop. Turning the order (starting it further on) keeps its own spacing
// and moves the seam: the first turn whose loop keeps the gap, else the one missing it
// least.
QList<ArtistShortfall> keepSpacingAsPlayed(const RotationInputs& inputs, const RotationRules& rules,
                                           const QStringList& rolics, QList<int>& order,
                                           RotationPlan& plan)
{
    QList<ArtistShortfall> best =
        loopShortfalls(playedArtists(plan, order, inputs.musicArtists), rules.artistGap);
    const int tracks = int(order.size());
    qint64 woven = plan.paths.size();
    for (int turn = 1; turn < tracks && !best.isEmpty() && woven < TurnBudget; ++turn) {
        const QList<int> turned = order.mid(turn) + order.mid(0, turn);
        RotationPlan tried;
        if (!weave(inputs, rules, rolics, turned, tried))
            break;
        woven += tried.paths.size();
        const QList<ArtistShortfall> shortfalls =
            loopShortfalls(playedArtists(tried, turned, inputs.musicArtists), rules.artistGap);
        if (missedBy(shortfalls) < missedBy(best)) {
            best = shortfalls;
            plan = tried;
            order = turned;
        }
    }
    return best;
}

QString artistKeyOf(const QString& artist)
{
    return artist.simplified().toCaseFolded();
}

// Why the rules give no plan.
QString ruleProblem(const RotationInputs& inputs, const RotationRules& rules)
{
    if (rules.artistGap < 0 || rules.artistGap > MaxArtistGap)
        return artistGapProblem(QString::number(rules.artistGap));
    const QString tooLong = QStringLiteral("в цикле вышло бы больше %1 файлов, и их имена "
                                           "перестали бы идти в порядке воспроизведения")
                                .arg(MaxPlanEntries);
    if (rules.minutes <= 0) {
        const QString step = rotationStepProblem(QString::number(rules.step));
        return step.isEmpty() ? QStringLiteral("ролик каждые %1 треков: ").arg(rules.step) + tooLong
                              : step;
    }
    if (rules.minutes > MaxRotationMinutes)
        return rotationMinutesProblem(QString::number(rules.minutes));
    for (int track = 0; track < inputs.music.size(); ++track)
        if (!(inputs.musicSeconds.value(track, -1) >= 0))
            return QStringLiteral("не известна длительность трека %1: ролики по минутам не "
                                  "расставить")
                .arg(QFileInfo(inputs.music.at(track)).fileName());
    return QStringLiteral("музыка звучит слишком мало для блока роликов каждые %1 мин: ")
               .arg(rules.minutes) +
           tooLong;
}

} // namespace

RuledRotation ruleRotation(const RotationInputs& inputs, const RotationRules& rules)
{
    RuledRotation ruled;
    QStringList rolics;
    QList<int> rolicSources;
    for (int rolic = 0; rolic < inputs.rolics.size(); ++rolic) {
        const bool runs = !rules.date.isValid() || rolic >= inputs.campaigns.size() ||
                          inputs.campaigns.at(rolic).runsOn(rules.date);
        if (runs) {
            rolics << inputs.rolics.at(rolic);
            rolicSources << rolic;
        }
    }
    ruled.resting = restingCommercials(inputs.rolics, inputs.campaigns, rules.date);
    ruled.noCommercialRuns = !inputs.rolics.isEmpty() && rolics.isEmpty();

    QList<int> musicSources;
    for (int track = 0; track < inputs.music.size(); ++track)
        musicSources << track;
    if (rules.artistGap < 0 || rules.artistGap > MaxArtistGap) {
        ruled.problem = ruleProblem(inputs, rules);
        return ruled;
    }
    const bool spaced = rules.artistGap > 0 && inputs.musicArtists.size() == inputs.music.size();
    ArtistSpacing spacing;
    if (spaced) {
        spacing = spaceArtists(inputs.musicArtists, rules.artistGap);
        musicSources = spacing.order;
    }
    ruled.built = weave(inputs, rules, rolics, musicSources, ruled.plan);
    if (!ruled.built) {
        ruled.problem = ruleProblem(inputs, rules);
        return ruled;
    }
    if (spaced && playsOnceRound(ruled.plan, int(musicSources.size()))) {
        ruled.shortfalls = spacing.shortfalls;
    } else if (spaced) {
        // An artist the list itself cannot space is said so; one only the loop's repeats
        // or cuts bring together, as missed there.
        for (ArtistShortfall shortfall :
             keepSpacingAsPlayed(inputs, rules, rolics, musicSources, ruled.plan)) {
            for (const ArtistShortfall& unreachable : spacing.shortfalls) {
                if (artistKeyOf(unreachable.artist) == artistKeyOf(shortfall.artist)) {
                    const int reached = shortfall.reached; // as it plays
                    shortfall = unreachable;
                    shortfall.reached = reached;
                }
            }
            ruled.shortfalls << shortfall;
        }
    }
    // Back to the positions in the lists given, which the window's delete key relies on.
    for (int entry = 0; entry < ruled.plan.sources.size(); ++entry) {
        int& source = ruled.plan.sources[entry];
        source = ruled.plan.types.at(entry) == QLatin1String("R") ? rolicSources.value(source)
                                                                  : musicSources.value(source);
    }
    ruled.coverage = coverageRemarks(inputs.music, rolics, ruled.plan.paths, ruled.plan.types);
    return ruled;
}

QString restingText(const RestingCommercial& resting, const QDate& date)
{
    return QStringLiteral("Ролик «%1» не в эфире %2: %3")
        .arg(QFileInfo(resting.path).fileName(), readableDate(date), resting.reason);
}

QString noCommercialRunsText(const QDate& date)
{
    return QStringLiteral("Ни один ролик не выходит в эфир %1: собирать нечего")
        .arg(readableDate(date));
}

QString restingReasons(const QList<RestingCommercial>& resting)
{
    QStringList reasons;
    for (const RestingCommercial& one : resting)
        reasons << QStringLiteral("%1: %2").arg(QFileInfo(one.path).fileName(), one.reason);
    return reasons.join(QStringLiteral("; "));
}

QStringList ruledNotices(const RuledRotation& ruled, const QDate& date)
{
    QStringList notices;
    for (const RestingCommercial& resting : ruled.resting)
        notices << restingText(resting, date);
    notices << ruled.coverage;
    for (const ArtistShortfall& shortfall : ruled.shortfalls)
        notices << shortfallText(shortfall);
    return notices;
}

QString journalRemark(const QString& notice)
{
    // The record's other lines are absolute paths: a remark never starts like one.
    return QStringLiteral("Примечание: ") + notice;
}

} // namespace tarvo
