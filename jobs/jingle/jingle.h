#pragma once

#include "jobs/common/level_targets.h"
#include "jobs/engine/job_context.h"
#include "jobs/engine/job_definition.h"
#include "jobs/engine/job_report.h"

#include <QString>
#include <QStringList>

namespace tarvo
{

inline const QString JingleCaption = QStringLiteral("Джингл");

// The "Джингл" tab's controls, read when "Собрать" is pressed.
struct JingleOptions {
    QString jingleFile;      // LabeledJingleFile
    QString outputDir;       // LabeledJingleExportDir
    QStringList commercials; // checked rows of JingleList, top to bottom
    bool loudness = false;   // measure each result's loudness and true peak
    // A file already there is kept: the output takes a numbered name.
    bool keepExisting = false;
    LevelTargets level; // mp3gain, or the commercials' target for both parts
};

// The message that refuses the job (output folder first, then the jingle), or empty.
QString checkJingleInputs(const JingleOptions& options);

// <outputDir>/jingle_<file name of source>_.mp3, absolute.
QString jingleOutputFile(const QString& outputDir, const QString& source);

// One levelled MP3 per commercial: the jingle, then the commercial. The jingle is
// prepared once, then the commercials side by side; a commercial that fails gets no
// output. Two commercials of one name: the later one in the list wins.
JobReport Jingle_Convert(const JingleOptions& options, JobContext& context);

// tarvo-cli's "jingle" and the "Джингл" tab.
JobDefinition jingleJob();

} // namespace tarvo
