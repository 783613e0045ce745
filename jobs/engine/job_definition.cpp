#include "jobs/engine/job_definition.h"

namespace tarvo
{

QString JobDefinition::usage() const
{
    QStringList words{command};
    for (const JobOption& item : options) {
        QString word = QStringLiteral("--") + item.name;
        if (item.valueOptional)
            word += QStringLiteral("[=%1]").arg(item.valueName);
        else if (!item.valueName.isEmpty())
            word += QLatin1Char(' ') + item.valueName;
        // An option with a settings-file value may be left out.
        if (item.fallback || item.valueName.isEmpty() || item.repeatable || item.optional ||
            !item.qualifier.of.isEmpty())
            word = QLatin1Char('[') + word + QLatin1Char(']');
        if (item.repeatable)
            word += QStringLiteral("...");
        words << word;
    }
    if (needsFiles)
        words << filesName;
    return words.join(QLatin1Char(' '));
}

const JobOption* JobDefinition::option(const QString& name) const
{
    for (const JobOption& item : options) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

JobRequest withDefaults(const JobDefinition& job, JobRequest request, const AppSettings& settings)
{
    // An option given rules out its partner's settings-file value (--every given: the
    // settings file's minutes rule does not apply), whichever of the two names the other.
    const QHash<QString, QStringList> given = request.values;
    const auto ruledOut = [&](const JobOption& item) {
        if (!item.excludes.isEmpty() && given.contains(item.excludes))
            return true;
        for (const JobOption& other : job.options) {
            if (other.excludes == item.name && given.contains(other.name))
                return true;
        }
        return false;
    };
    for (const JobOption& item : job.options) {
        if (item.fallback && !request.values.contains(item.name) && !ruledOut(item))
            request.set(item.name, item.fallback(settings));
    }
    request.settings = settings;
    return request;
}

} // namespace tarvo
