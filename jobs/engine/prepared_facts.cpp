/*
 * Turns the facts kept with a cache entry into a JSON object and back. Writing starts at
 * preparedFactsJson and reading at preparedFactsFromJson; both pass the prepared file's and the
 * source's facts through the same pair of helpers, factsJson and factsFrom, which hand lengths,
 * damage and sound bounds to smaller pairs. Reading is strict at the top, where a missing part
 * rejects the whole record, and lenient below, where a missing field takes a fallback. The key
 * strings are the only link between the two directions, so a key changed on one side alone reads
 * back as that fallback without any error.
 */
#include "jobs/engine/prepared_facts.h"

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>
#include <limits>

namespace tarvo
{

namespace
{

// The origin is stored as the enum's number, so renumbering LengthOrigin would change the meaning
// of records already stored.
QJsonObject lengthJson(const MediaLength& length)
{
    return {{QStringLiteral("seconds"), length.seconds},
            {QStringLiteral("origin"), int(length.origin)},
            {QStringLiteral("uncertainty"), length.uncertainty}};
}

// A value that is no object reads as an empty one, giving -1 seconds, an Unknown origin and an
// uncertainty of 0.
MediaLength lengthFrom(const QJsonValue& value)
{
    const QJsonObject json = value.toObject();
    MediaLength length;
    length.seconds = json.value(QStringLiteral("seconds")).toDouble(-1);
    const int origin = json.value(QStringLiteral("origin")).toInt();
    // The number is matched against known origins instead of being cast, so one that this enum
    // does not have becomes Unknown rather than an invalid enum value.
    length.origin = origin == int(LengthOrigin::Frames)   ? LengthOrigin::Frames
                    : origin == int(LengthOrigin::Report) ? LengthOrigin::Report
                                                          : LengthOrigin::Unknown;
    length.uncertainty = json.value(QStringLiteral("uncertainty")).toDouble();
    return length;
}

// Each stretch becomes a two-element array, so its order carries the meaning: a stretch from 3 to
// 5.5 is kept as [3, 5.5], and damageFrom reads it by position.
QJsonObject damageJson(const SoundDamage& damage)
{
    QJsonArray stretches;
    for (const auto& [from, to] : damage.stretches)
        stretches.append(QJsonArray{from, to});
    return {{QStringLiteral("stretches"), stretches},
            {QStringLiteral("hiddenSeconds"), damage.hiddenSeconds},
            {QStringLiteral("readableSeconds"), damage.readableSeconds}};
}

QJsonObject soundJson(const SoundBounds& sound)
{
    QJsonArray inner;
    // The second number here is a duration, not an end as in damageJson: a silence at 10 lasting 2
    // is kept as [10, 2].
    for (const auto& [from, seconds] : sound.innerSilences)
        inner.append(QJsonArray{from, seconds});
    return {{QStringLiteral("start"), sound.start},
            {QStringLiteral("end"), sound.end},
            {QStringLiteral("length"), sound.length},
            {QStringLiteral("innerSilences"), inner}};
}

SoundBounds soundFrom(const QJsonObject& json)
{
    SoundBounds sound;
    // A missing bound becomes -1 and not 0, because 0 is a valid start and would pass for a
    // measured one.
    sound.start = json.value(QStringLiteral("start")).toDouble(-1);
    sound.end = json.value(QStringLiteral("end")).toDouble(-1);
    sound.length = json.value(QStringLiteral("length")).toDouble(-1);
    for (const QJsonValue& silence : json.value(QStringLiteral("innerSilences")).toArray()) {
        const QJsonArray pair = silence.toArray();
        // QJsonArray::at gives an undefined value past the end, so a pair that is too short reads
        // its missing numbers as 0 instead of failing.
        sound.innerSilences.append({pair.at(0).toDouble(), pair.at(1).toDouble()});
    }
    return sound;
}

SoundDamage damageFrom(const QJsonObject& json)
{
    SoundDamage damage;
    for (const QJsonValue& stretch : json.value(QStringLiteral("stretches")).toArray()) {
        const QJsonArray pair = stretch.toArray();
        damage.stretches.append({pair.at(0).toDouble(), pair.at(1).toDouble()});
    }
    damage.hiddenSeconds = json.value(QStringLiteral("hiddenSeconds")).toDouble();
    // The two fallbacks differ: no hiddenSeconds means 0, while a missing readableSeconds becomes
    // -1, which stays distinct from a real count of 0.
    damage.readableSeconds = json.value(QStringLiteral("readableSeconds")).toDouble(-1);
    return damage;
}

// JSON holds no infinity: silence's figures are kept as null.
QJsonValue figureJson(double value)
{
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

// Reverses figureJson: null comes back as minus infinity, and so does a missing key or a value of
// another type. A stored -1.5 comes back as -1.5.
double figureFrom(const QJsonValue& value)
{
    return value.isDouble() ? value.toDouble() : -std::numeric_limits<double>::infinity();
}

// The same length shape appears three times, for the audio, the video and the file as a whole;
// each sits in its own object, so the equal key names do not collide.
QJsonObject factsJson(const MediaFacts& facts)
{
    const AudioFacts& audio = facts.audio;
    return {{QStringLiteral("container"), facts.container},
            {QStringLiteral("audio"),
             QJsonObject{{QStringLiteral("present"), audio.present},
                         {QStringLiteral("format"), audio.format},
                         {QStringLiteral("channels"), audio.channels},
                         {QStringLiteral("sampleRate"), audio.sampleRate},
                         {QStringLiteral("bitRate"), audio.bitRate},
                         {QStringLiteral("variableRate"), audio.variableRate},
                         {QStringLiteral("length"), lengthJson(audio.length)}}},
            {QStringLiteral("audioTracks"), facts.audioTracks},
            {QStringLiteral("video"),
             QJsonObject{{QStringLiteral("present"), facts.video.present},
                         {QStringLiteral("width"), facts.video.width},
                         {QStringLiteral("height"), facts.video.height},
                         {QStringLiteral("length"), lengthJson(facts.video.length)}}},
            {QStringLiteral("image"), facts.image},
            {QStringLiteral("length"), lengthJson(facts.length)},
            {QStringLiteral("claimedSeconds"), facts.claimedSeconds},
            {QStringLiteral("damage"), damageJson(facts.damage)},
            {QStringLiteral("sound"), soundJson(facts.sound)}};
}

// Never fails: absent text is empty, absent numbers are 0 and absent flags are false, except for
// the fields whose helpers or own fallback give -1. Whether the object was there at all is checked
// by preparedFactsFromJson beforehand.
MediaFacts factsFrom(const QJsonObject& json)
{
    MediaFacts facts;
    facts.container = json.value(QStringLiteral("container")).toString();
    const QJsonObject audio = json.value(QStringLiteral("audio")).toObject();
    facts.audio.present = audio.value(QStringLiteral("present")).toBool();
    facts.audio.format = audio.value(QStringLiteral("format")).toString();
    facts.audio.channels = audio.value(QStringLiteral("channels")).toInt();
    facts.audio.sampleRate = audio.value(QStringLiteral("sampleRate")).toInt();
    facts.audio.bitRate = audio.value(QStringLiteral("bitRate")).toInt();
    facts.audio.variableRate = audio.value(QStringLiteral("variableRate")).toBool();
    facts.audio.length = lengthFrom(audio.value(QStringLiteral("length")));
    facts.audioTracks = json.value(QStringLiteral("audioTracks")).toInt();
    const QJsonObject video = json.value(QStringLiteral("video")).toObject();
    facts.video.present = video.value(QStringLiteral("present")).toBool();
    facts.video.width = video.value(QStringLiteral("width")).toInt();
    facts.video.height = video.value(QStringLiteral("height")).toInt();
    facts.video.length = lengthFrom(video.value(QStringLiteral("length")));
    facts.image = json.value(QStringLiteral("image")).toBool();
    facts.length = lengthFrom(json.value(QStringLiteral("length")));
    // As with lengths, -1 keeps an absent claim apart from a claim of 0 seconds.
    facts.claimedSeconds = json.value(QStringLiteral("claimedSeconds")).toDouble(-1);
    facts.damage = damageFrom(json.value(QStringLiteral("damage")).toObject());
    facts.sound = soundFrom(json.value(QStringLiteral("sound")).toObject());
    return facts;
}

} // namespace

// The checked flag is written as it stands, but a record written with false is refused by
// preparedFactsFromJson. The level and mp3gain keys are left out when unset, since the reader
// takes the mere presence of a key as a sign that the part exists.
QJsonObject preparedFactsJson(const PreparedFacts& facts)
{
    QJsonObject json{{QStringLiteral("prepared"), factsJson(facts.prepared)},
                     {QStringLiteral("source"), factsJson(facts.source)},
                     {QStringLiteral("checked"), facts.checked}};
    // Only entries levelled to a loudness target carry it: mp3gain's stay as they were.
    // Silence has no figures JSON can hold: it is said so.
    if (facts.level && !std::isfinite(facts.level->made.integrated))
        json.insert(QStringLiteral("level"),
                    QJsonObject{{QStringLiteral("silent"), true},
                                {QStringLiteral("target"), facts.level->target}});
    else if (facts.level)
        json.insert(QStringLiteral("level"),
                    QJsonObject{{QStringLiteral("integrated"), facts.level->made.integrated},
                                {QStringLiteral("truePeak"), facts.level->made.truePeak},
                                {QStringLiteral("wholeLength"), facts.level->made.wholeLength},
                                {QStringLiteral("target"), facts.level->target},
                                {QStringLiteral("lowered"), facts.level->lowered}});
    // Unlike a silent level, silence here needs no flag of its own: the peak becomes null through
    // figureJson and figureFrom restores it.
    if (facts.mp3gain)
        json.insert(QStringLiteral("mp3gain"),
                    QJsonObject{{QStringLiteral("truePeak"), figureJson(facts.mp3gain->truePeak)},
                                {QStringLiteral("heldBack"), facts.mp3gain->heldBack}});
    return json;
}

std::optional<PreparedFacts> preparedFactsFromJson(const QJsonObject& json)
{
    // The comparison is with a JSON true, so a missing flag, a 1 or the text "true" all reject the
    // record.
    if (!json.value(QStringLiteral("prepared")).isObject() ||
        !json.value(QStringLiteral("source")).isObject() ||
        json.value(QStringLiteral("checked")) != QJsonValue(true))
        return std::nullopt;
    PreparedFacts facts;
    facts.prepared = factsFrom(json.value(QStringLiteral("prepared")).toObject());
    facts.source = factsFrom(json.value(QStringLiteral("source")).toObject());
    facts.checked = true;
    // An absent level is fine, but one that is present and null or empty is not: it reads as an
    // object without figures and ends in nullopt below.
    if (json.contains(QStringLiteral("level"))) {
        // A level without its figures is no level: the entry is not whole.
        const QJsonObject level = json.value(QStringLiteral("level")).toObject();
        const QJsonValue integrated = level.value(QStringLiteral("integrated"));
        const QJsonValue truePeak = level.value(QStringLiteral("truePeak"));
        const QJsonValue target = level.value(QStringLiteral("target"));
        // This must come before the check of the figures, because a silent level carries none and
        // would be rejected there. For example, {"silent": true, "target": -14} gives minus
        // infinity for both figures, a target of -14 and a lowered of 0. Without a numeric target
        // it falls through and is rejected.
        if (level.value(QStringLiteral("silent")).toBool() && target.isDouble()) {
            const double silence = -std::numeric_limits<double>::infinity();
            facts.level = PreparedFacts::Level{{silence, silence}, target.toDouble(), 0};
            return facts;
        }
        if (!integrated.isDouble() || !truePeak.isDouble() || !target.isDouble())
            return std::nullopt;
        facts.level = PreparedFacts::Level{{integrated.toDouble(), truePeak.toDouble(),
                                            level.value(QStringLiteral("wholeLength")).toBool()},
                                           target.toDouble(),
                                           level.value(QStringLiteral("lowered")).toDouble()};
    }
    if (json.contains(QStringLiteral("mp3gain"))) {
        const QJsonObject mp3gain = json.value(QStringLiteral("mp3gain")).toObject();
        facts.mp3gain =
            PreparedFacts::Mp3gain{figureFrom(mp3gain.value(QStringLiteral("truePeak"))),
                                   mp3gain.value(QStringLiteral("heldBack")).toDouble()};
    }
    return facts;
}

} // namespace tarvo
