#include "jobs/common/prepared_form.h"

#include "jobs/common/loudness_level.h"
#include "jobs/common/mp3_form.h"
#include "jobs/engine/prepared_cache.h"

#include <cmath>

namespace tarvo
{

QString levelledMp3Recipe(const QString& gain, bool copiesCommonForm)
{
    const QString in = QStringLiteral("{source}");
    const QString out = QStringLiteral("{prepared}");
    // A source already in the form is copied instead of converted: decided by its bytes,
    // which the key holds.
    return QStringLiteral("%1ffmpeg %2\nmp3gain %3\nchecked: common MP3 form, frames against "
                          "the source's length")
        .arg(copiesCommonForm ? QStringLiteral("copy when in the form\n") : QString(),
             commonMp3Step(in, out).arguments.join(QLatin1Char(' ')),
             levelStep(out, gain).arguments.join(QLatin1Char(' ')));
}

QString loudnessMp3Recipe(double target, double ceiling)
{
    const QString in = QStringLiteral("{source}");
    const QString out = QStringLiteral("{prepared}");
    return QStringLiteral("level to %1 LUFS, true peak at most %2 dBTP\nmeasured: %3\n"
                          "ffmpeg %4\nor, when in the form: copy, mp3gain %5\nchecked: loudness "
                          "within %6 LU, true peak under the ceiling; common MP3 form, frames "
                          "against the source's length")
        .arg(QString::number(target, 'f', 2), QString::number(ceiling, 'f', 2),
             measuredFormStep(in, QStringLiteral("{samples}")).arguments.join(QLatin1Char(' ')),
             commonMp3Step(in, out, 0).arguments.join(QLatin1Char(' ')),
             gainStepsStep(out, 0).arguments.join(QLatin1Char(' ')),
             QString::number(LoudnessTolerance));
}

namespace
{

bool makeAndCheck(JobContext& context, JobReport& report, const QString& source,
                  const QString& output, PreparedFacts& prepared,
                  const std::function<std::optional<PreparedSource>()>& make)
{
    const std::optional<PreparedSource> made = make();
    if (!made)
        return false;
    prepared.source = made->facts;
    prepared.level = made->level;
    if (const QString notice = cutSourceNotice(source, made->facts); !notice.isEmpty())
        report.notices << notice;
    if (made->level) {
        if (const QString notice = levelNotice(source, *made->level); !notice.isEmpty())
            report.notices << notice;
    }
    prepared.checked =
        checkOutput(context, report, source, output, made->expected, &prepared.prepared);
    return prepared.checked;
}

} // namespace

bool preparedOrMade(JobContext& context, JobReport& report, const QString& source,
                    const QString& recipe, const QString& output, PreparedFacts& prepared,
                    const std::function<std::optional<PreparedSource>()>& make,
                    QByteArray* cacheKey)
{
    PreparedCache* const cache = context.cache();
    if (!cache || !cache->enabled())
        return makeAndCheck(context, report, source, output, prepared, make);
    ++report.preparedInputs;
    const QByteArray key = cache->key(source, recipe, context.runner());
    if (cacheKey)
        *cacheKey = key;
    if (std::optional<PreparedFacts> kept = cache->fetch(key, output)) {
        prepared = *kept;
        if (const QString notice = cutSourceNotice(source, prepared.source); !notice.isEmpty())
            report.notices << notice;
        if (prepared.level) {
            if (const QString notice = levelNotice(source, *prepared.level); !notice.isEmpty())
                report.notices << notice;
        }
        ++report.cachedInputs;
        return true;
    }
    if (!makeAndCheck(context, report, source, output, prepared, make))
        return false;
    if (!context.cancelled())
        cache->store(key, output, prepared);
    return true;
}

bool preparedAtLoudness(JobContext& context, JobReport& report, const QString& source,
                        const QString& output, double target, double ceiling,
                        PreparedFacts& prepared, const std::function<MediaFacts()>& probe,
                        QByteArray* cacheKey)
{
    return preparedOrMade(
        context, report, source, loudnessMp3Recipe(target, ceiling), output, prepared,
        [&]() -> std::optional<PreparedSource> {
            const MediaFacts facts = probe();
            const std::optional<LoudnessMade> made =
                makeAtLoudness(context, report, source, facts, output, target, ceiling,
                               output + QStringLiteral(".samples"));
            if (!made)
                return std::nullopt;
            return PreparedSource{
                facts,
                ExpectedOutput::mp3().add(facts.soundLength(),
                                          made->encoded ? PartMaking::Encoded : PartMaking::Copied),
                made->level};
        },
        cacheKey);
}

} // namespace tarvo
