#include "jobs/rotation/rotation_rules.h"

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
    if (rules.artistGap > 0 && inputs.musicArtists.size() == inputs.music.size()) {
        const ArtistSpacing spacing = spaceArtists(inputs.musicArtists, rules.artistGap);
        musicSources = spacing.order;
        ruled.shortfalls = spacing.shortfalls;
    } else {
        for (int track = 0; track < inputs.music.size(); ++track)
            musicSources << track;
    }
    QStringList music;
    QList<double> seconds;
    for (const int track : musicSources) {
        music << inputs.music.at(track);
        seconds << inputs.musicSeconds.value(track, -1);
    }

    ruled.built = rules.minutes > 0 ? buildMinutesPlan(music, seconds, rolics, rules.primaryRolic,
                                                       rules.minutes, ruled.plan)
                                    : buildRotationPlan(music, rolics, rules.primaryRolic,
                                                        rules.step, ruled.plan);
    // Back to the positions in the lists given, which the window's delete key relies on.
    for (int entry = 0; entry < ruled.plan.sources.size(); ++entry) {
        int& source = ruled.plan.sources[entry];
        source = ruled.plan.types.at(entry) == QLatin1String("R") ? rolicSources.value(source)
                                                                  : musicSources.value(source);
    }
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
    for (const ArtistShortfall& shortfall : ruled.shortfalls)
        notices << shortfallText(shortfall);
    return notices;
}

} // namespace tarvo
