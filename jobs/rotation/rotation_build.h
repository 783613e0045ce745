#pragma once

#include "jobs/common/level_targets.h"
#include "jobs/engine/job_context.h"
#include "jobs/engine/job_definition.h"
#include "jobs/engine/job_report.h"
#include "jobs/rotation/chain/airplay_report.h"
#include "services/sound_bounds.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tarvo
{

inline const QString RotationCaption = QStringLiteral("Архив");

// The request value that carries the plan's marks ("R" or "M", one per file of the
// request): the window hands over the plan it shows, edits included. Without it the
// plan is built from --music and --ad.
inline const QString RotationKinds = QStringLiteral("kinds");

// The request value that names the shop a rotation is for: the airplay report's heading.
inline const QString RotationShop = QStringLiteral("shop");
// The request value of the shops run's rotations (RotationBuildOptions::replace).
inline const QString RotationReplace = QStringLiteral("replace");
// The success text of a rotation that the one in place already is: nothing was written.
inline const QString RotationUnchanged = QStringLiteral("без изменений");
// Request values besides the options: per --ad its campaign in campaignField form
// (tarvo-cli fills it from --from, --until and --days), and what the window's preview said
// of the plan it hands over, for the build's report.
inline const QString RotationCampaigns = QStringLiteral("ad-campaign");
inline const QString RotationNotices = QStringLiteral("notices");

// The "Архив" tab's controls and the plan, read when "Собрать" is pressed.
struct RotationBuildOptions {
    QString outputDir;     // LabeledExportZIP
    QString baseName;      // LabeledExportZIPfile
    bool loose = false;    // NOTZIPCheckBox: loose files instead of an archive
    QStringList plan;      // MixedList, every entry, in play order
    QStringList types;     // TypesList: "R" for a commercial, "M" for music
    bool loudness = false; // measure each prepared entry's loudness and true peak
    // The airplay report's: the commercials as listed, with their campaigns (without them,
    // those of the plan, always running), the opening hours, the shop's name (else the
    // base name) and the day the rotation is for (else the day it is built).
    QList<AirplayCommercial> commercials;
    OpeningHours hours;
    QString shop;
    QDate date;
    // Loose: a previous rotation in the way is moved aside, into the folder named after
    // `movedOn`.
    bool movePrevious = false;
    QDate movedOn;
    // The shops run: an archive under fixed names ("efir.zip"), the previous rotation
    // replaced without asking, nothing written when the rotation in place was built from
    // the same (RotationUnchanged).
    bool replace = false;
    LevelTargets level; // mp3gain by mark, or music and commercials to their targets
    // What the plan's rules left out, repeat or could not meet, one notice each: said with
    // the report and kept in the journal record.
    QStringList notices;
};

// What the build made of one plan position.
struct RotationEntry {
    bool placed = false; // its numbered file is in the folder
    double seconds = -1; // its length as the output check found it
    std::optional<Loudness> loudness;
    QByteArray cacheKey; // its prepared entry's, empty without the cache
    SoundBounds sound;   // where its sound lies, when it was decoded
};

// The message that refuses the job (the base name as a file name, the output folder, then
// an empty plan, then a source whose file name holds a control character, then what is in
// the folder in the way of the new rotation), or empty. With `offerable`, whether moving a
// previous rotation aside would clear the way.
QString checkRotationInputs(const RotationBuildOptions& options, bool* offerable = nullptr);

// "00012": the play position, at least five digits.
QString rotationPosition(int position);

// "00012_ad.mp3.mp3": the position, "_", the source's file name, ".mp3". A control
// character or line separator in the name becomes U+FFFD: the playlist lists it on a line.
QString rotationFileName(int position, const QString& source);

// <outputDir>/<baseName>_<yyyyMMddHHmmss>.zip, absolute.
QString rotationArchiveFile(const QString& outputDir, const QString& baseName,
                            const QDateTime& packed);

// mp3gain's gain: "6" (95 dB) for a commercial, "3" (92 dB) for anything else.
QString rotationGain(const QString& type);

// "00003 R /path/ad.mp3", one line per plan entry: what tarvo-cli rotation --plan prints.
QStringList rotationListing(const QStringList& plan, const QStringList& types);

// Brings every plan entry to the common MP3 form, levelled by its mark, as
// `folder` + rotationFileName(position, source). The entries are prepared side by side,
// each source and mark once, then copied to every position it holds. A failure names the
// positions it leaves empty. Returns, per position, whether its file is in the folder, its
// length and, with `loudness`, how loud it plays (measured once per source and mark).
// Levelled to loudness targets, every entry is measured as it is made, `loudness` or not.
QList<RotationEntry> Lister_Convert(const QStringList& FList, const QStringList& TList,
                                    const QString& folder, JobContext& context, JobReport& report,
                                    bool loudness = false, const LevelTargets& level = {});

// "output.m3u8": the playlist beside the numbered files, named after the archive's base
// name ("playlist.m3u8" when that is empty).
QString rotationPlaylistName(const QString& baseName);

// An extended M3U playlist in UTF-8: the numbered files made, in play order, each with its
// length and its source's name; control characters in names are written as ControlMark.
QByteArray rotationPlaylist(const QStringList& plan, const QList<RotationEntry>& entries);

// Packs the files into the archive OutputFile with zip (fastest level, no folder entries,
// names without their folders), in the order given; the run is checked.
bool Directoty_ZIPing(const QStringList& files, const QString& OutputFile, JobContext& context,
                      JobReport& report);

// The whole build: numbered files, each checked, then one archive (checked to list every
// file in play order before it is delivered) or loose files. An archive of the window
// takes a stamped name; loose files and the shops run's archive are built beside the
// rotation in place and replace it whole, or not at all (RotationReplacement).
JobReport buildRotation(const RotationBuildOptions& options, JobContext& context);

// The same for minutes of music between blocks (--every-minutes, 1 to MaxRotationMinutes)
// and for the artist gap (--artist-gap, 0 to MaxArtistGap; 0: off).
QString rotationMinutesProblem(const QString& text);
QString artistGapProblem(const QString& text);

// What is wrong with a rotation step as typed in the step box or given as --every: empty
// for a whole number from 1 to MaxRotationStep, else a usage error in Russian that gives
// the bounds.
QString rotationStepProblem(const QString& text);

// tarvo-cli's "rotation" and the "Архив" tab.
JobDefinition rotationJob();

} // namespace tarvo
