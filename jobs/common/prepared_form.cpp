#include "jobs/common/prepared_form.h"

#include "jobs/common/mp3_form.h"
#include "jobs/engine/prepared_cache.h"

namespace tarvo
{

QString levelledMp3Recipe(const QString& gain, bool copiesCommonForm)
{
    const QString in = QStringLiteral("{source}");
    const QString out = QStringLiteral("{prepared}");
    // A source already in the form is copied instead of converted: decided by its bytes,
    // which the key holds.
    return QStringLiteral("%1ffmpeg %2\nmp3gain %3")
        .arg(copiesCommonForm ? QStringLiteral("copy when in the form\n") : QString(),
             commonMp3Step(in, out).arguments.join(QLatin1Char(' ')),
             levelStep(out, gain).arguments.join(QLatin1Char(' ')));
}

bool preparedOrMade(JobContext& context, JobReport& report, const QString& source,
                    const QString& recipe, const QString& output, double& seconds,
                    const std::function<bool()>& make)
{
    PreparedCache* const cache = context.cache();
    if (!cache || !cache->enabled())
        return make();
    ++report.preparedInputs;
    const QByteArray key = cache->key(source, recipe, context.runner());
    if (const std::optional<PreparedFacts> facts = cache->fetch(key, output)) {
        seconds = facts->seconds;
        ++report.cachedInputs;
        return true;
    }
    if (!make())
        return false;
    if (!context.cancelled())
        cache->store(key, output, PreparedFacts{seconds});
    return true;
}

} // namespace tarvo
