#pragma once

#include "jobs/engine/input_identities.h"
#include "jobs/engine/job_context.h"
#include "jobs/engine/job_definition.h"
#include "jobs/engine/job_report.h"
#include "jobs/rotation/chain/rotation_replacement.h"
#include "jobs/rotation/rotation_build.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tarvo
{

// The pieces of the rotation build, each in a file of its own.

inline const QString RotationPackStep = QStringLiteral("упаковка в архив");
inline const QString RotationPlaylistStep = QStringLiteral("список воспроизведения");
inline const QString RotationReplaceStep = QStringLiteral("замена ротации");
inline const QString RotationRoomStep = QStringLiteral("место на диске");
inline const QString RotationEmptyPlan = QStringLiteral("Список ротации пуст: собирать нечего");

// The form a rotation is delivered in, and what it does with a previous one in its way.
RotationManifest::Form rotationForm(const RotationBuildOptions& options);
PreviousRotationUse previousRotationUse(const RotationBuildOptions& options);

// Whether the output folder has room for about what the plan's files take (told before
// anything is converted); false with a failure in the report, its words giving both
// figures.
bool hasRoom(const RotationBuildOptions& options, const QStringList& plan, const QString& temp,
             JobReport& report);

// The job's temporary folder and, in it, the folder of the numbered files; false with a
// failure in the report.
bool rotationFolders(JobContext& context, JobReport& report, QString& temp, QString& numbered);

// The numbered files of the plan's positions that were made, in play order.
QStringList placedFiles(const QString& numbered, const QStringList& plan,
                        const QList<RotationEntry>& entries);

// What the result shows of a position delivered as `name`.
MadeOutput madeEntry(const QString& name, const QString& type, const RotationEntry& entry);

// Measures the loudness of the numbered files placed, once per source and mark, side by
// side; a file that cannot be measured gets a notice in `report`.
void measureEntries(const QStringList& plan, const QStringList& types, const QString& numbered,
                    QList<RotationEntry>& entries, JobContext& context, JobReport& report);

// An archive packed in the temporary folder, with the airplay report written beside it.
struct PackedArchive {
    QString archive;
    QStringList airplay;
};

// Packs the numbered files and the playlist into one archive in the temporary folder and
// checks that it lists exactly them in play order; the archive and the airplay report, or
// nothing with a failure in the report. `whilePacking` runs on a thread of its own while
// zip packs (zip keeps one core busy, the others are free) and has ended when this returns.
std::optional<PackedArchive>
packArchive(const RotationBuildOptions& options, const QStringList& plan,
            const QList<RotationEntry>& entries, const QString& numbered, const QString& temp,
            JobContext& context, JobReport& report, const std::function<void()>& whilePacking = {});

// packArchive, with the entries measured while zip packs when the loudness is asked of an
// mp3gain levelling (their figures set in `entries`, their notices added to the report).
std::optional<PackedArchive> packMeasuredArchive(const RotationBuildOptions& options,
                                                 const QStringList& plan,
                                                 QList<RotationEntry>& entries,
                                                 const QString& numbered, const QString& temp,
                                                 JobContext& context, JobReport& report);

// Delivers the packed archive under its stamped name (the next free one when taken), its
// airplay report beside it, and says what it holds.
void deliverStampedArchive(const RotationBuildOptions& options, const QStringList& plan,
                           const QList<RotationEntry>& entries, const PackedArchive& packed,
                           JobContext& context, JobReport& report);

// What the result shows of the archive's entries, with `report.done` counted.
void archiveOutputs(const RotationBuildOptions& options, const QStringList& plan,
                    const QList<RotationEntry>& entries, JobReport& report);

// Loose files, and the shops run's archive under its fixed name: built beside the rotation
// in place and swapped in whole, or nothing changes (RotationReplacement).
JobReport buildReplacing(const RotationBuildOptions& options, const QStringList& plan,
                         JobContext& context, JobReport& report);

// Places the numbered files made, in play order, then their playlist and airplay report,
// into the replacement's staging folder. False when one could not be placed: a failure in
// the report unless the job was stopped.
bool placeLoose(RotationReplacement& replacement, const RotationBuildOptions& options,
                const QStringList& plan, const QList<RotationEntry>& entries,
                const QString& numbered, const QString& temp, JobContext& context,
                JobReport& report);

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
