#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/engine/job_definition.h"
#include "jobs/engine/job_report.h"
#include "jobs/rotation/rotation_build.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace tarvo
{

// The flag that moves a previous loose rotation out of the way before a loose build.
inline const QString MovePreviousOption = QStringLiteral("move-previous");

// "прошлая ротация 2026-12-16": the folder a previous rotation is moved into.
QString previousRotationFolderName(const QDate& day);

// What a folder holds of a previous loose rotation, by the names in it.
struct PreviousRotation {
    // Its numbered files (those its playlists list), the playlists and their airplay
    // reports: what moves.
    QStringList files;
    // Numbered files in the way of the new build that no playlist there lists: they belong
    // to no rotation that can be told apart, so nothing is moved.
    QStringList foreign;
};

// The previous rotation in `folder`, in the way of a loose build of `entries` positions.
PreviousRotation findPreviousRotation(const QString& folder, int entries);

// Why the previous rotation in `folder` cannot be moved aside (foreign numbered files in
// the way), or empty.
QString previousRotationProblem(const QString& folder, int entries);

// The question that offers to move it: the refusal's words, then the offer.
QString previousRotationOffer(const QString& refusal, const QDate& day);

// When a loose build was refused only for a previous rotation in the way, and that one can
// be told apart, the window's offer to move it aside on `day` (--move-previous).
void offerMovingPrevious(const RotationBuildOptions& options, const QDate& day,
                         PreparedJob& prepared);

// Moves `previous.files` of `folder` into a new subfolder previousRotationFolderName(day)
// (the next free name when that is taken: "…_2"), none replacing a file and nothing deleted.
// A move that fails puts back what was moved and removes the subfolder again. The
// subfolder's path, or empty with the reason in `error`.
QString movePreviousRotation(const QString& folder, const PreviousRotation& previous,
                             const QDate& day, QString* error);

// tarvo-cli rotation --loose --move-previous and the window's "yes" to the offer: the
// previous rotation moved aside (said in the report), then the build.
JobReport buildAfterMovingPrevious(const RotationBuildOptions& options, const QDate& day,
                                   JobContext& context);

} // namespace tarvo
