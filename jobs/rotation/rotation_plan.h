#pragma once

#include <QList>
#include <QStringList>

namespace tarvo
{

// The step box takes three digits.
constexpr int MaxRotationStep = 999;
// The same box under the minutes rule: 999 minutes, more than sixteen hours of music, is
// longer than a shop's day; a longer interval would leave most days without a block.
constexpr int MaxRotationMinutes = 999;
// Play positions are named in five digits: a longer loop's names would no longer sort in
// play order (100000_… comes before 10001_…), and a preview that long helps nobody.
constexpr int MaxPlanEntries = 100000;

// The play order of the "Архив" tab: paths, their kind ("R" commercial, "M" music) and,
// per entry, its position in the music or commercial list it was taken from.
struct RotationPlan {
    QStringList paths;
    QStringList types;
    QList<int> sources;
};

// A commercial every `step` music tracks, starting with a commercial when primaryRolic.
// When the music is too short for that (commercials × step > music), every commercial
// occurs once and the music repeats; otherwise every track occurs once and the
// commercials repeat. A single commercial opening the loop would leave no music in the
// first order: it is followed by all the music once instead. A step below 1 or above
// MaxRotationStep, or a plan that would pass MaxPlanEntries: false, plan untouched.
bool buildRotationPlan(const QStringList& music, const QStringList& rolics, bool primaryRolic,
                       int step, RotationPlan& plan);

// A commercial block wherever the music since the last block reaches `minutes` minutes of
// play (`seconds`: one length per music track), starting with a commercial when
// primaryRolic. When the music plays shorter than commercials × minutes, every commercial
// occurs once with at least `minutes` of music, cycling in list order, beside it;
// otherwise every track occurs once and the commercials repeat. A loop that starts with a
// commercial gets no block after its last track: the first one follows it. Minutes below
// 1 or above MaxRotationMinutes, lengths that are not one known length per track, or music
// so short that the loop would outgrow MaxPlanEntries: false, plan untouched.
bool buildMinutesPlan(const QStringList& music, const QList<double>& seconds,
                      const QStringList& rolics, bool primaryRolic, int minutes,
                      RotationPlan& plan);

// Minutes of music between commercial blocks as the loop plays over and over: one value
// per block (commercials in a row are one block), from it to the next one, wrapping at
// the end. `seconds` holds one length per plan entry; only music counts.
QList<double> blockSpacing(const QStringList& types, const QList<double>& seconds);

// "Между блоками роликов: от 14,2 до 16,9 мин, медиана 15,3 мин"; empty without blocks.
QString blockSpacingText(const QList<double>& minutes);

// The same rule on the window's lists: ResultList and TypesList are rebuilt; both are left
// as they were (and false returned) when Step is below 1.
bool Lister_Mixer(const QStringList& MusicList, const QStringList& RolicList,
                  QStringList& TypesList, QStringList& ResultList, bool PrimaryRolic, int Step);

} // namespace tarvo
