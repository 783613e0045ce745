#pragma once

#include "jobs/rotation/chain/rotation_manifest.h"

#include <QByteArray>
#include <QDate>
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

// What a new rotation does with a previous one of the program's in its way.
enum class PreviousRotationUse {
    // The window's and tarvo-cli's loose build until asked.
    Refuse,
    // --move-previous, the window's yes: into «прошлая ротация ГГГГ-ММ-ДД».
    MoveAside,
    // The shops run: an archive kept once as "efir.прошлая.zip", loose files removed; a
    // rotation of an earlier version (no manifest) moved aside.
    Replace,
};

// "прошлая ротация 2026-12-16": the folder a previous rotation is moved into.
QString previousRotationFolderName(const QDate& day);

// The question that offers to move it: the refusal's words, then the offer.
QString previousRotationOffer(const QString& refusal, const QDate& day);

// Why a rotation of `form` named `base` with `entries` positions cannot replace what
// `inPlace` holds under `use`: files not the program's in its way, or (Refuse) a previous
// rotation there at all. Empty when it can. `offerable`, when given, tells whether moving
// the previous one aside would clear the way.
QString rotationInPlaceProblem(const QString& folder, const RotationInPlace& inPlace,
                               RotationManifest::Form form, const QString& base,
                               PreviousRotationUse use, bool* offerable = nullptr);

// The files of the rotation the program delivered into `folder` for a shop of that form
// and `name` (taken as the rotation takes it: safeBaseName), by its manifest, as full
// paths; none when there is none. What an unchanged shop has in place.
QStringList shopRotationInPlace(const QString& folder, bool loose, const QString& name);

// The names a playlist lists (its lines that are neither empty nor comments).
QStringList playlistEntries(const QByteArray& playlist);

// Whether the file is an airplay report as earlier versions wrote it (its CSV header, or
// its HTML page's heading).
bool isEarlierAirplayReport(const QString& path);

} // namespace tarvo
