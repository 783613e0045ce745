#pragma once

#include "jobs/common/output_check.h"
#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"
#include "jobs/engine/prepared_facts.h"

#include <QString>
#include <functional>
#include <optional>

namespace tarvo
{

// The recipe of the common MP3 form levelled by `gain`: the argument lists of its steps,
// the paths left out, and the check the result passed. Part of the key of a cached
// prepared form. `copiesCommonForm`: a source already in the form is copied rather than
// converted (the bytes differ).
QString levelledMp3Recipe(const QString& gain, bool copiesCommonForm = true);

// The recipe of the common MP3 form levelled linearly to `target` LUFS under `ceiling`
// dBTP: the mode, the figures and the steps, so that no other levelling's entry matches.
QString loudnessMp3Recipe(double target, double ceiling);

// What a recipe gains when silence is cut as `trim` says (nothing when it is not).
QString trimmedRecipe(const QString& recipe, const SilenceTrim& trim);

// What the steps that prepared a source learnt of it: its facts, and what they meant to
// make of it; levelled to a loudness target, what it measured.
struct PreparedSource {
    MediaFacts facts;
    ExpectedOutput expected;
    std::optional<PreparedFacts::Level> level = {};
    std::optional<PreparedFacts::Mp3gain> mp3gain = {};
    std::optional<SoundCut> cut = {}; // the stretch of the source's sound it plays
};

// `output` as `make` would make it from `source` by `recipe`, checked against the source's
// facts: taken from the run's cache when it holds that source prepared that way, otherwise
// made, checked by the one output check, and then kept there with its facts. `prepared`
// gets the prepared file's facts and the source's, from the check or from the entry: a
// consumer never sees a prepared file that was not checked. A source whose frames play
// shorter than its header claims gets its notice either way. `cacheKey`, when given, gets
// the entry's key (empty without a cache), for what is kept beside the entry.
bool preparedOrMade(JobContext& context, JobReport& report, const QString& source,
                    const QString& recipe, const QString& output, PreparedFacts& prepared,
                    const std::function<std::optional<PreparedSource>()>& make,
                    QByteArray* cacheKey = nullptr);

// `source` made into `output` in the common MP3 form and levelled by mp3gain's `gain`: a
// copy of its frames when `copies` and it is in the form and decodes clean, else one encode
// (of what reads, for a damaged MPEG audio file); its true peak measured afterwards. With a
// `trim` the source is decoded first to find its sound, and its silence is cut so.
std::optional<PreparedSource> makeLevelled(JobContext& context, JobReport& report,
                                           const QString& source, MediaFacts facts,
                                           const QString& output, const QString& gain, bool copies,
                                           const SilenceTrim& trim = {});

// The same from the cache or made (and then kept there); `probe` tells the source's facts
// when it is made.
bool preparedByMp3gain(JobContext& context, JobReport& report, const QString& source,
                       const QString& output, const QString& gain, bool copies,
                       PreparedFacts& prepared, const std::function<MediaFacts()>& probe,
                       QByteArray* cacheKey = nullptr, const SilenceTrim& trim = {});

// Dead air inside a file: "«Трек 9.mp3»: тишина 1:12 с 3:41" for each silence of
// InnerSilenceSeconds or longer that `sound` found, where it plays in that file.
QStringList innerSilenceNotices(const QString& source, const SoundBounds& sound);

// What the user is told of a prepared file, the same whether it was made now or taken from
// the cache: its source cut or damaged, its level left under its target, dead air inside.
QStringList preparedNotices(const QString& source, const PreparedFacts& prepared);

// `source` in the common MP3 form at `target` LUFS under `ceiling` (makeAtLoudness), from
// the cache or made; `probe` tells the source's facts when it is made. A file its ceiling
// left under its target gets its notice either way.
bool preparedAtLoudness(JobContext& context, JobReport& report, const QString& source,
                        const QString& output, double target, double ceiling,
                        PreparedFacts& prepared, const std::function<MediaFacts()>& probe,
                        QByteArray* cacheKey = nullptr, const SilenceTrim& trim = {});

} // namespace tarvo
