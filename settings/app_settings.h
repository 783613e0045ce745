#pragma once

#include <QString>

namespace tarvo
{

// What the settings file carries between runs: the texts of the edits and the starting
// folders of the three file dialogs. Members follow the file's rows in order.
struct AppSettings {
    QString joinPause;            // [glue] interval     -> SplitSEdit
    QString joinOutputDir;        // [glue] workdir      -> LabeledExport
    QString joinBaseName;         // [glue] expfile      -> LabeledExportFile
    QString rotationStep;         // [mixer] interval    -> StepEdit
    QString rotationOutputDir;    // [mixer] workdir     -> LabeledExportZIP
    QString rotationBaseName;     // [mixer] expfile     -> LabeledExportZIPfile
    QString jingleFile;           // [jingle] jnfile     -> LabeledJingleFile
    QString jingleOutputDir;      // [jingle] workdir    -> LabeledJingleExportDir
    QString openDialogFiles;      // [folders] OpenDialogFiles
    QString openCommercialDialog; // [folders] OpenRolicDialog
    QString openMusicDialog;      // [folders] OpenMusicDialog
    QString joinMp4OutputDir;     // [gluemp4] workdir   -> LabeledExportMP4
    QString joinMp4BaseName;      // [gluemp4] expfile   -> LabeledExportFileMP4
    QString convertOutputDir;     // [convert] workdir   -> LabeledDirectoryConvert
    QString convertImageSeconds;  // [convert] interval  -> TimeFrameImageConvertor
    QString loudnessMode;         // [loudness] mode       "mp3gain" or "lufs"
    QString loudnessMusic;        // [loudness] music      LUFS
    QString loudnessCommercial;   // [loudness] commercial LUFS (also jingles and joins)
    QString loudnessCeiling;      // [loudness] ceiling    dBTP
    // "1" or "0": the silence at the ends of prepared files trimmed or not, as the user
    // ticked it; empty: as the levelling decides (trimmed when levelling to LUFS).
    QString trimSilence; // [loudness] trim
    // The rotation's rule and artist spacing. Written only once they differ from their
    // defaults, so a file that never used them stays as it was.
    QString rotationRule = QStringLiteral("tracks"); // [mixer] rule: "tracks" or "minutes"
    QString rotationMinutes = QStringLiteral("15");  // [mixer] minutes
    QString rotationArtistGap = QStringLiteral("0"); // [mixer] artistgap; 0: off
    // The other choices of the tabs, kept the same way.
    QString rotationStart = QStringLiteral("ad");      // [mixer] start: "ad" or "music"
    QString rotationLoose = QStringLiteral("0");       // [mixer] loose: "1" files, no archive
    QString joinMp4ImageSeconds = QStringLiteral("5"); // [gluemp4] interval -> TimeFrameImage
    QString joinMp4Rotate = QStringLiteral("0");       // [gluemp4] rotate: degrees
    QString convertFormat = QStringLiteral("mp3");     // [convert] format: "mp3" or "mp4"
    QString convertRotate = QStringLiteral("0");       // [convert] rotate: degrees
    // "1": every job measures its MP3s' loudness (the rotation and the jingle always do in
    // the window). No control edits it, and it is never written.
    QString loudnessEverywhere; // [loudness] all
    // The prepared-file cache's cap in megabytes; "0" turns it off. Read only, as above.
    QString cacheMegabytes; // [cache] megabytes
    // The shop's opening hours for the airplay report ("09:00-21:00"). Read only, as above.
    QString rotationHours; // [mixer] hours
    // "0": the MP4 join runs its ffmpeg without the terminal window, its progress shown in
    // the main window only. Read only, as above.
    QString joinMp4Terminal; // [gluemp4] terminal
};

// Reads the file at path; missing keys take their defaults (homeDir ends in "/").
// A stored starting folder is taken only when it names an existing folder; otherwise
// the matching member of `current` is kept.
AppSettings loadAppSettings(const QString& path, const QString& homeDir,
                            const AppSettings& current = {});

// Rewrites the file at path, keeping its comments and unknown keys.
bool saveAppSettings(const QString& path, const AppSettings& settings, QString* error = nullptr);

} // namespace tarvo
