#pragma once

#include "jobs/engine/made_summary.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace tarvo
{

// The length of a file as known so far: seconds, negative when it cannot be read,
// nothing while it is being measured.
using LengthOf = std::function<std::optional<double>(const QString& path)>;

// The rotation plan at a glance.
struct RotationTotals {
    int music = 0;       // plays: the plan's music entries
    int commercials = 0; // and its commercial entries
    // Files: the entries of the music and commercial lists; -1 when not given.
    int musicFiles = -1;
    int commercialFiles = -1;
    double seconds = 0;     // of the entries whose length is known
    int measuring = 0;      // files whose length is not known yet
    QStringList unreadable; // names of the files that could not be read, each once
};

// Over the plan's entries (paths with their "R"/"M" marks), repeats counted.
RotationTotals rotationTotals(const QStringList& paths, const QStringList& types,
                              const LengthOf& lengthOf);

// What a preview row shows beside its name: the play time, "?" for a file that cannot
// be read, "…" while it is being measured.
QString entryLengthText(std::optional<double> seconds);

// Under the preview when levelling by loudness: the files whose loudness is still being
// measured, those whose peak will keep them under their target (their rows say "(пик)"),
// and the names of those that cannot be measured. Empty when there is nothing to say.
QString levelSummaryText(int measuring, int peakBound, const QStringList& unmeasurable = {});

// How the plan's music stands against the music list: the list entries it leaves out and
// the ones it plays more than once. A file's plays are shared out over its entries, so a
// file listed twice and played once has one entry left out.
struct MusicCoverage {
    QStringList leftOut;  // paths, one per entry left out
    QStringList repeated; // paths, one per entry played more than once
};

// Over the plan as it stands (edits of the preview included); only "M" entries are plays.
MusicCoverage musicCoverage(const QStringList& music, const QStringList& paths,
                            const QStringList& types);

// What the plan leaves out or repeats, one remark each, said with the build and kept in
// its journal record: the music tracks left out ("Не войдут в ротацию 2 трека: «M4.mp3»,
// «M5.mp3»"), those played more than once, and the commercials (those running on the
// plan's day) left out. Empty when every entry plays exactly once.
QStringList coverageRemarks(const QStringList& music, const QStringList& rolics,
                            const QStringList& paths, const QStringList& types);

// The line under the preview, e.g. "Музыка: 8 файлов, 10 выходов в эфир; ролики: 3 файла,
// 4 выхода в эфир; время звучания: 25:41", with "не войдут: N треков" and "повторятся:
// N треков" after the counts when that happens.
QString rotationSummaryText(const RotationTotals& totals, const MusicCoverage& coverage = {});

// The hint of that line: the names of the tracks left out, one per line; empty when none.
QString leftOutHint(const MusicCoverage& coverage);

} // namespace tarvo
