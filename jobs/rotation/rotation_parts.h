#pragma once

#include "jobs/engine/input_identities.h"
#include "jobs/engine/job_context.h"
#include "jobs/engine/job_definition.h"
#include "jobs/engine/job_report.h"
#include "jobs/rotation/rotation_build.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tarvo
{

// The pieces of the rotation build, each in a file of its own.

inline const QString RotationPackStep = QStringLiteral("упаковка в архив");
inline const QString RotationPlaylistStep = QStringLiteral("список воспроизведения");
inline const QString RotationEmptyPlan = QStringLiteral("Список ротации пуст: собирать нечего");

// The numbered files of the plan's positions that were made, in play order.
QStringList placedFiles(const QString& numbered, const QStringList& plan,
                        const QList<RotationEntry>& entries);

// What the result shows of a position delivered as `name`.
MadeOutput madeEntry(const QString& name, const QString& type, const RotationEntry& entry);

// Measures the loudness of the numbered files placed, once per source and mark, side by
// side; a file that cannot be measured gets a notice in `report`.
void measureEntries(const QStringList& plan, const QStringList& types, const QString& numbered,
                    QList<RotationEntry>& entries, JobContext& context, JobReport& report);

// Packs the numbered files and the playlist into one archive in the temporary folder,
// checks that it lists exactly them in play order, and delivers it under its stamped name
// (the next free one when taken). `whilePacking` runs on a thread of its own while zip
// packs (zip keeps one core busy, the others are free) and has ended when this returns.
void packArchive(const RotationBuildOptions& options, const QStringList& plan,
                 const QList<RotationEntry>& entries, const QString& numbered, const QString& temp,
                 JobContext& context, JobReport& report,
                 const std::function<void()>& whilePacking = {});

// Delivers the numbered files into the output folder one by one, none replacing a file,
// then the playlist of those that arrived.
void deliverLoose(const RotationBuildOptions& options, const QStringList& plan,
                  QList<RotationEntry> entries, const QString& numbered, const QString& temp,
                  JobContext& context, JobReport& report);

// How many files in `folder` already carry a position number of a plan of `entries`
// ("00003_..."): loose files delivered beside them would mix two rotations.
int numberedFilesInTheWay(const QString& folder, int entries);

// The position "00012_…" names, as rotationFileName writes it; -1 for another name.
qint64 rotationPositionOf(const QString& name);

// Writes the playlist of the positions placed into the temporary folder, under its name;
// the path, or empty with a failure in the report.
QString writeRotationPlaylist(const RotationBuildOptions& options, const QStringList& plan,
                              const QList<RotationEntry>& entries, const QString& temp,
                              JobReport& report);

// Writes the airplay report of the positions placed beside the playlist in the temporary
// folder: its CSV and HTML paths, or none with a failure in the report.
QStringList writeAirplayReport(const RotationBuildOptions& options, const QStringList& plan,
                               const QList<RotationEntry>& entries, const QString& temp,
                               JobReport& report);

// The report's part of a request: the commercials of `ad` with `campaigns` (as read from
// `ad-campaign` beside it; none: always running), `hours`, the shop's name, and the day the
// rotation is for. A usage error in Russian, or empty.
QString readAirplayOptions(const JobRequest& request, const QList<Campaign>& campaigns,
                           const QDate& date, RotationBuildOptions& options);

// Delivers files of the temporary folder into the output folder under their own names (the
// next free one when taken: they carry no stamp), each named among the files made.
void deliverBeside(const QStringList& files, const RotationBuildOptions& options,
                   const InputIdentities& inputs, JobContext& context, JobReport& report);

// The number of StepEdit, --every, --every-minutes or --artist-gap; 0 when the text holds
// none. Its bounds are the option checks' business (rotationStepProblem and the like).
int rotationStepOf(const QString& text);

} // namespace tarvo
