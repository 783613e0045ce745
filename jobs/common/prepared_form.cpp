/*
 * Turns a source into a levelled MP3 that has passed the output check, reusing a cached result
 * when one matches. The recipe functions describe the work as text, which goes into the cache key
 * together with the source. Both public entry points hand preparedOrMade such a recipe and a
 * callback that does the work; on a cache miss the callback runs, its result is checked, and only
 * then stored. Notices are built from the stored facts, so a cached file and a fresh one are
 * reported alike.
 */
#include "jobs/common/prepared_form.h"

#include "jobs/common/common_form.h"
#include "jobs/common/loudness_level.h"
#include "jobs/common/mp3_form.h"
#include "jobs/common/peak_check.h"
#include "jobs/engine/made_summary.h"
#include "jobs/engine/prepared_cache.h"

#include <QFileInfo>
#include <cmath>

namespace tarvo
{

// The text is never run; it only tells one way of preparing from another. Placeholders stand for
// the paths, so the same work gives the same recipe wherever the files lie. A change to the steps
// in makeLevelled that their argument lists do not show must be put into this wording, or entries
// made the former way still match.
QString levelledMp3Recipe(const QString& gain, bool copiesCommonForm)
{
    const QString in = QStringLiteral("{source}");
    const QString out = QStringLiteral("{prepared}");
    // A source already in the form is copied instead of converted: decided by its bytes,
    // which the key holds.
    return QStringLiteral("%1ffmpeg %2\nmp3gain %3\nmeasured: true peak\nchecked: common MP3 "
                          "form, frames against the source's length")
        .arg(copiesCommonForm ? QStringLiteral("copy when in the form and its frames decode "
                                               "clean, the summary frame truthful\n")
                              : QString(),
             commonMp3Step(in, out).arguments.join(QLatin1Char(' ')),
             levelStep(out, gain).arguments.join(QLatin1Char(' ')));
}

// Target and ceiling are written with two decimals, so -16 becomes "-16.00" and figures equal to
// that precision share a recipe. The tolerance is part of the text too: changing LoudnessTolerance
// makes earlier entries stop matching, as they were accepted under another limit.
QString loudnessMp3Recipe(double target, double ceiling)
{
    const QString in = QStringLiteral("{source}");
    const QString out = QStringLiteral("{prepared}");
    return QStringLiteral("level to %1 LUFS, true peak at most %2 dBTP\nmeasured: %3, or MPEG "
                          "audio decoded here, its damaged frames left out, a short item over "
                          "its whole length\nffmpeg %4\nor, when in the form and its frames "
                          "decode clean: copy, mp3gain %5\naimed at the target by the encoded "
                          "result's loudness\nchecked: loudness within %6 LU, true peak under "
                          "the ceiling; common MP3 form, frames against the source's length")
        .arg(QString::number(target, 'f', 2), QString::number(ceiling, 'f', 2),
             measuredFormStep(in, QStringLiteral("{samples}")).arguments.join(QLatin1Char(' ')),
             commonMp3Step(in, out, 0).arguments.join(QLatin1Char(' ')),
             gainStepsStep(out, 0).arguments.join(QLatin1Char(' ')),
             QString::number(LoudnessTolerance));
}

QString trimmedRecipe(const QString& recipe, const SilenceTrim& trim)
{
    QString trimmed = recipe;
    // A negative gap means the ends are left alone, while 0 is a real trim that leaves no silence.
    // A gap of 0.25 is written as "0.250". With neither kind of cut the recipe comes back
    // unchanged, so it matches untrimmed entries.
    if (trim.gap >= 0)
        trimmed += QStringLiteral("\ntrimmed: silence under %1 dBFS at the ends down to %2 s, "
                                  "sample-exact when encoded, by whole frames with the "
                                  "summary's delay and padding when copied")
                       .arg(QString::number(SilenceDecibels), QString::number(trim.gap, 'f', 3));
    if (trim.inner)
        trimmed +=
            QStringLiteral("\ncut inside: silences of %1 s or more down to twice the gap, "
                           "at least %2 s, encoded")
                .arg(QString::number(InnerSilenceSeconds), QString::number(InnerSilenceKept));
    return trimmed;
}

namespace
{

// Runs `make`, copies what it learnt into `prepared`, then checks the file. When `make` gives
// nothing, `prepared` stays untouched; when the check fails, it is already filled, so callers must
// go by the returned flag.
bool makeAndCheck(JobContext& context, JobReport& report, const QString& source,
                  const QString& output, PreparedFacts& prepared,
                  const std::function<std::optional<PreparedSource>()>& make)
{
    const std::optional<PreparedSource> made = make();
    if (!made)
        return false;
    prepared.source = made->facts;
    prepared.level = made->level;
    prepared.mp3gain = made->mp3gain;
    // Not decoded again: where its sound lies follows from the source's and the cut.
    const SoundBounds sound = commonFormBounds(made->facts, made->cut);
    // Set before the notices are built, because preparedNotices reads the inner silences from
    // here.
    prepared.prepared.sound = sound;
    // Reported ahead of the check, so the user learns of a cut or damaged source even when the
    // check then fails.
    report.notices << preparedNotices(source, prepared);
    ExpectedOutput expected = made->expected;
    expected.cause = sourceStateText(made->facts);
    prepared.checked = checkOutput(context, report, source, output, expected, &prepared.prepared);
    // The check fills the same facts with what it read from the file, so the derived sound bounds
    // are put back after it. Without this the cache would store facts that lack them.
    prepared.prepared.sound = sound;
    return prepared.checked;
}

} // namespace

bool preparedOrMade(JobContext& context, JobReport& report, const QString& source,
                    const QString& recipe, const QString& output, PreparedFacts& prepared,
                    const std::function<std::optional<PreparedSource>()>& make,
                    QByteArray* cacheKey)
{
    PreparedCache* const cache = context.cache();
    // Without a usable cache the file is still made and checked, but neither counter moves and
    // `cacheKey` is left as the caller set it.
    if (!cache || !cache->enabled())
        return makeAndCheck(context, report, source, output, prepared, make);
    // Counts every input that asks the cache, hit or miss; cachedInputs below counts the hits, so
    // it cannot exceed this one.
    ++report.preparedInputs;
    const QByteArray key = cache->key(source, recipe, context.runner());
    if (cacheKey)
        *cacheKey = key;
    // A hit is not checked again: entries are stored only after makeAndCheck succeeded. The
    // notices are rebuilt from the entry's facts, since none of the steps that would raise them
    // run here.
    if (std::optional<PreparedFacts> kept = cache->fetch(key, output)) {
        prepared = *kept;
        report.notices << preparedNotices(source, prepared);
        ++report.cachedInputs;
        return true;
    }
    if (!makeAndCheck(context, report, source, output, prepared, make))
        return false;
    // A cancelled run stores nothing, though the file passed its check and the call still
    // succeeds.
    if (!context.cancelled())
        cache->store(key, output, prepared);
    return true;
}

QStringList innerSilenceNotices(const QString& source, const SoundBounds& sound)
{
    QStringList notices;
    // Each pair holds the start first and the length second, while the text names the length
    // first, hence the swapped arguments.
    for (const auto& [from, seconds] : sound.innerSilences)
        notices << QStringLiteral("«%1»: тишина %2 с %3")
                       .arg(QFileInfo(source).fileName(), playTimeText(seconds),
                            playTimeText(from));
    return notices;
}

// Shared by the fresh and the cached path, so a new notice belongs here and must be derivable from
// PreparedFacts alone. One raised inside a making step would be missing on a cache hit.
QStringList preparedNotices(const QString& source, const PreparedFacts& prepared)
{
    QStringList notices = innerSilenceNotices(source, prepared.prepared.sound);
    if (const QString notice = cutSourceNotice(source, prepared.source); !notice.isEmpty())
        notices << notice;
    if (const QString notice = damagedSourceNotice(source, prepared.source); !notice.isEmpty())
        notices << notice;
    if (prepared.level) {
        if (const QString notice = levelNotice(source, *prepared.level); !notice.isEmpty())
            notices << notice;
    }
    if (prepared.mp3gain)
        notices << mp3gainNotices(source, *prepared.mp3gain);
    return notices;
}

// Finds the sound or tests the frames, makes the common form, levels it in place, then measures
// the peak. `facts` is taken by value because the decoding steps add to it, and the enriched copy
// travels back in the result.
std::optional<PreparedSource> makeLevelled(JobContext& context, JobReport& report,
                                           const QString& source, MediaFacts facts,
                                           const QString& output, const QString& gain, bool copies,
                                           const SilenceTrim& trim)
{
    std::optional<SoundCut> cut;
    if (trim.any()) {
        // Where the sound lies is learnt by decoding it, which also judges a copy's frames.
        if (!findSoundBounds(context, report, source, facts, output + QStringLiteral(".samples")))
            return std::nullopt;
        // Needs facts.sound, which findSoundBounds has just filled. Without a trim `cut` stays
        // empty, meaning the whole source is played.
        cut = trimmedStretch(facts.sound, trim);
        // Decoded clean is no leave to copy a source its job converts.
        if (!copies && copiesAsItIs(facts))
            facts.damage.readableSeconds = -1;
    } else if (copies && facts.isCommonMp3() &&
               !checkSourceFrames(context, report, source, facts)) {
        // A copy is only as good as its frames: decoded here first.
        return std::nullopt;
    }
    // `making` and `cut` are both handed to makeCommonForm and read again afterwards: the expected
    // length depends on whether the frames were copied or encoded, and on the stretch kept.
    PartMaking making = PartMaking::Encoded;
    if (!makeCommonForm(context, report, source, facts, output, std::nullopt, making, &cut))
        return std::nullopt;
    context.Status(QStringLiteral("Нормализация звука ") + source, -1, -1);
    ToolRun level;
    // The printed output is kept because checkMp3gainLevel reads the held-back gain from it.
    if (!runStep(context, report, source, levelStep(output, gain), &level))
        return std::nullopt;
    PreparedSource made{facts, commonFormExpected(facts, making, cut)};
    made.cut = cut;
    made.mp3gain = checkMp3gainLevel(context, report, source, output, level.output);
    // An unmeasured peak alone does not fail the job: the field stays empty and the file goes on
    // to the check. Only cancellation discards it.
    if (context.cancelled())
        return std::nullopt;
    return made;
}

bool preparedByMp3gain(JobContext& context, JobReport& report, const QString& source,
                       const QString& output, const QString& gain, bool copies,
                       PreparedFacts& prepared, const std::function<MediaFacts()>& probe,
                       QByteArray* cacheKey, const SilenceTrim& trim)
{
    // The recipe and the callback must be given the same gain, `copies` and trim, or the key would
    // describe other work than was done. `probe` is called inside the callback, so a cache hit
    // costs no reading of the source's facts.
    return preparedOrMade(
        context, report, source, trimmedRecipe(levelledMp3Recipe(gain, copies), trim), output,
        prepared,
        [&] { return makeLevelled(context, report, source, probe(), output, gain, copies, trim); },
        cacheKey);
}

bool preparedAtLoudness(JobContext& context, JobReport& report, const QString& source,
                        const QString& output, double target, double ceiling,
                        PreparedFacts& prepared, const std::function<MediaFacts()>& probe,
                        QByteArray* cacheKey, const SilenceTrim& trim)
{
    return preparedOrMade(
        context, report, source, trimmedRecipe(loudnessMp3Recipe(target, ceiling), trim), output,
        prepared,
        [&]() -> std::optional<PreparedSource> {
            MediaFacts facts = probe();
            // The working samples go beside the output, under its name with ".samples" added, so
            // outputs with different paths do not share them.
            const std::optional<LoudnessMade> made =
                makeAtLoudness(context, report, source, facts, output, target, ceiling,
                               output + QStringLiteral(".samples"), trim);
            if (!made)
                return std::nullopt;
            // This local hides the parameter of the same name. The outer one is filled later by
            // makeAndCheck from the value returned here.
            PreparedSource prepared{
                facts,
                commonFormExpected(facts, made->encoded ? PartMaking::Encoded : PartMaking::Copied,
                                   made->cut),
                made->level};
            prepared.cut = made->cut;
            return prepared;
        },
        cacheKey);
}

} // namespace tarvo
