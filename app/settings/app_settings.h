#pragma once

#include <QString>

namespace tarvo
{

// What the settings file carries between runs: the texts of the edits and the starting
// folders of the three file dialogs. Members follow the file's rows in order.
struct AppSettings {
    QString glueInterval;    // [glue] interval     -> SplitSEdit
    QString glueWorkdir;     // [glue] workdir      -> LabeledExport
    QString glueExpfile;     // [glue] expfile      -> LabeledExportFile
    QString mixerInterval;   // [mixer] interval    -> StepEdit
    QString mixerWorkdir;    // [mixer] workdir     -> LabeledExportZIP
    QString mixerExpfile;    // [mixer] expfile     -> LabeledExportZIPfile
    QString jingleFile;      // [jingle] jnfile     -> LabeledJingleFile
    QString jingleWorkdir;   // [jingle] workdir    -> LabeledJingleExportDir
    QString openDialogFiles; // [folders] OpenDialogFiles
    QString openRolicDialog; // [folders] OpenRolicDialog
    QString openMusicDialog; // [folders] OpenMusicDialog
    QString mp4Workdir;      // [gluemp4] workdir   -> LabeledExportMP4
    QString mp4Expfile;      // [gluemp4] expfile   -> LabeledExportFileMP4
    QString convertWorkdir;  // [convert] workdir   -> LabeledDirectoryConvert
    QString convertInterval; // [convert] interval  -> TimeFrameImageConvertor
};

// Reads the file at path; missing keys take their defaults (homeDir ends in "/").
// A stored starting folder is taken only when it names an existing folder; otherwise
// the matching member of `current` is kept.
AppSettings loadAppSettings(const QString& path, const QString& homeDir,
                            const AppSettings& current = {});

// Rewrites the file at path, keeping its comments and unknown keys.
bool saveAppSettings(const QString& path, const AppSettings& settings, QString* error = nullptr);

} // namespace tarvo
