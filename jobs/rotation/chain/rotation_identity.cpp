/*
 * Describes as JSON what a rotation would be built from, so that a later run can compare.
 * `rotationSource` walks the plan in order, picks each position's recipe and takes the key from
 * the open cache, or hashes the source here when there is none. An unreadable source or a
 * cancelled job gives an empty object, which `RotationReplacement::unchanged` treats as a change.
 */
#include "jobs/rotation/chain/rotation_identity.h"

#include "build_config.h"
#include "jobs/common/prepared_form.h"
#include "jobs/engine/prepared_cache.h"
#include "jobs/engine/prepared_entry.h"
#include "services/sha256.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>

namespace tarvo
{

namespace
{

// The recipe becomes part of the key, and that is how the level settings enter the identity: the
// returned object has no field for them. By loudness, a type other than "R" takes the music
// target.
QString recipeOf(const QString& type, const LevelTargets& level)
{
    // As the build prepares it: its trim is part of what it made.
    if (level.byLoudness())
        return trimmedRecipe(
            loudnessMp3Recipe(type == QLatin1String("R") ? level.commercial : level.music,
                              level.ceiling),
            level.silenceTrim());
    return trimmedRecipe(levelledMp3Recipe(rotationGain(type)), level.silenceTrim());
}

// Without a cache, the parts its key is made of, hashed alike.
QByteArray keyWithoutCache(const QString& source, const QString& recipe, const QByteArray& tools)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    Sha256 key;
    // The zero byte closes each part; without it "1.2" with "3" and "1." with "23" would hash
    // alike.
    for (const QByteArray& part : {QByteArray(build::Version), tools, recipe.toUtf8()})
        key.add(part + '\0');
    QByteArray chunk(PreparedChunkBytes, Qt::Uninitialized);
    // A read gives 0 at the end and a negative number on failure, which drops the key rather than
    // hash half a source.
    for (qint64 got; (got = file.read(chunk.data(), chunk.size())) != 0;) {
        if (got < 0)
            return {};
        key.add(chunk.constData(), got);
    }
    return key.result().toHex();
}

} // namespace

QJsonObject rotationSource(const RotationBuildOptions& options, JobContext& context)
{
    PreparedCache* const cache = context.cache();
    QByteArray tools;
    if (!cache)
        tools = PreparedCache::probeToolVersions(context.runner()).toUtf8();
    QHash<QString, QByteArray> keys;
    QJsonArray entries;
    for (int position = 0; position < options.plan.size(); ++position) {
        const QString source = QFileInfo(options.plan.at(position)).absoluteFilePath();
        const QString type = options.types.value(position);
        const QString recipe = recipeOf(type, options.level);
        // A source repeated under the same type is hashed once: in a plan A, B, A of one type the
        // third position finds the first one's key. The type belongs here because it picks the
        // recipe.
        QByteArray& key = keys[type + QLatin1Char('\n') + source];
        if (key.isEmpty())
            key = cache ? cache->key(source, recipe, context.runner())
                        : keyWithoutCache(source, recipe, tools);
        if (key.isEmpty() || context.cancelled())
            return {};
        entries.append(QJsonArray{type, source, QString::fromLatin1(key)});
    }
    // Kept in list order: JSON arrays compare by position, so reordered commercials count as a
    // change.
    QJsonArray commercials;
    for (const AirplayCommercial& commercial : options.commercials)
        commercials.append(QJsonArray{QFileInfo(commercial.path).absoluteFilePath(),
                                      campaignField(commercial.campaign)});
    return QJsonObject{
        {QStringLiteral("program"), QString::fromUtf8(build::Version)},
        {QStringLiteral("form"), options.loose ? QStringLiteral("loose") : QStringLiteral("zip")},
        {QStringLiteral("base"), options.baseName},
        {QStringLiteral("entries"), entries},
        {QStringLiteral("shop"), options.shop},
        {QStringLiteral("hours"), QJsonArray{options.hours.opens, options.hours.closes}},
        {QStringLiteral("commercials"), commercials},
    };
}

} // namespace tarvo
