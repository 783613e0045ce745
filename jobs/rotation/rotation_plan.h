#pragma once

#include <QList>
#include <QStringList>

namespace tarvo
{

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
// commercials repeat. A step below 1 is refused: false, plan untouched.
bool buildRotationPlan(const QStringList& music, const QStringList& rolics, bool primaryRolic,
                       int step, RotationPlan& plan);

// The same rule on the window's lists: ResultList and TypesList are rebuilt; both are left
// as they were (and false returned) when Step is below 1.
bool Lister_Mixer(const QStringList& MusicList, const QStringList& RolicList,
                  QStringList& TypesList, QStringList& ResultList, bool PrimaryRolic, int Step);

} // namespace tarvo
