#pragma once

#include "jobs/rotation/chain/rotation_manifest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarvo
{

// "efir.прошлая.zip" for "efir.zip": the name a file of the previous archive rotation
// keeps beside the new one.
QString keptName(const QString& base, const QString& name);

// The names a rotation of `form` named `base` delivers besides its numbered files: the
// archive (none for loose files), the playlist (loose files only: an archive holds its
// own) and the airplay report.
QStringList rotationFixedNames(RotationManifest::Form form, const QString& base);

// What a folder holds of rotations in the way of a new one of `form` named `base`
// (`entries` plan positions).
struct RotationInPlace {
    // The rotation the program delivered there, by its manifest: loose files, the folder's
    // one; an archive, the one of that name.
    std::optional<RotationManifest> manifest;
    // Its files that are there as it recorded them, its manifest included (a file at the
    // manifest's name is ours even when it cannot be read).
    QStringList own;
    // The previous one it kept beside it, there as it recorded them.
    QStringList kept;
    // A rotation of an earlier version, which wrote no manifest, told by what it holds: loose
    // files listed by a playlist that lists numbered files only, with the playlist and its
    // airplay report; beside an archive, its airplay report.
    QStringList legacy;
    // Files of no rotation told apart that hold a name the new rotation needs (loose: a
    // number of its positions; an archive: one of its names or of the kept ones).
    QStringList foreign;
    // Loose: how many files carry a number of the new rotation's positions, whoever's.
    int numbered = 0;

    bool hasPrevious() const { return !own.isEmpty() || !legacy.isEmpty(); }
};

RotationInPlace findRotationInPlace(const QString& folder, RotationManifest::Form form,
                                    const QString& base, int entries);

// The names a playlist lists (its lines that are neither empty nor comments).
QStringList playlistEntries(const QByteArray& playlist);

// Whether the file is an airplay report as earlier versions wrote it (its CSV header, or
// its HTML page's heading).
bool isEarlierAirplayReport(const QString& path);

} // namespace tarvo
