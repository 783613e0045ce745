/*
 * Moves the settings between AppSettings and an ini file by walking tables that tie a section and
 * key to a member and its default. loadAppSettings() starts from the current values and overwrites
 * them row by row; saveAppSettings() reads the file again before setting its rows, then writes it.
 * A setting in neither table is read by its own statement and is not set on saving. Everything
 * stays text here: numbers are neither parsed nor checked.
 */
#include "settings/app_settings.h"

#include "settings/ini_file.h"

#include <QFileInfo>

namespace tarvo
{

namespace
{

// What a missing key falls back to: Home takes the caller's home directory, Text the row's own
// text, and Folder keeps the member's current value.
enum class Default { Home, Text, Folder };

// Section and key together name a row, since keys such as workdir and interval occur in several
// sections.
struct Row {
    const char* section;
    const char* key;
    // A pointer to member lets the same loops read and write each setting through
    // settings.*row.member.
    QString AppSettings::*member;
    Default kind;
    // Null in the Home and Folder rows; only Text rows are converted from it, as UTF-8.
    const char* text;
};

// The file's rows in the order they are read and written.
const Row Rows[] = {
    {"glue", "interval", &AppSettings::joinPause, Default::Text, "1.5"},
    {"glue", "workdir", &AppSettings::joinOutputDir, Default::Home, nullptr},
    {"glue", "expfile", &AppSettings::joinBaseName, Default::Text, "outfile"},
    {"mixer", "interval", &AppSettings::rotationStep, Default::Text, "5"},
    {"mixer", "workdir", &AppSettings::rotationOutputDir, Default::Home, nullptr},
    {"mixer", "expfile", &AppSettings::rotationBaseName, Default::Text, "outfile"},
    {"jingle", "jnfile", &AppSettings::jingleFile, Default::Text, "outfile"},
    {"jingle", "workdir", &AppSettings::jingleOutputDir, Default::Home, nullptr},
    {"folders", "OpenDialogFiles", &AppSettings::openDialogFiles, Default::Folder, nullptr},
    {"folders", "OpenRolicDialog", &AppSettings::openCommercialDialog, Default::Folder, nullptr},
    {"folders", "OpenMusicDialog", &AppSettings::openMusicDialog, Default::Folder, nullptr},
    {"gluemp4", "workdir", &AppSettings::joinMp4OutputDir, Default::Home, nullptr},
    {"gluemp4", "expfile", &AppSettings::joinMp4BaseName, Default::Text, "output"},
    {"convert", "workdir", &AppSettings::convertOutputDir, Default::Home, nullptr},
    {"convert", "interval", &AppSettings::convertImageSeconds, Default::Text, "5"},
    {"loudness", "mode", &AppSettings::loudnessMode, Default::Text, "mp3gain"},
    {"loudness", "music", &AppSettings::loudnessMusic, Default::Text, "-15"},
    {"loudness", "commercial", &AppSettings::loudnessCommercial, Default::Text, "-12"},
    {"loudness", "ceiling", &AppSettings::loudnessCeiling, Default::Text, "-1"},
};

// Rows written only when they differ from their defaults or are in the file already.
const Row QuietRows[] = {
    {"mixer", "rule", &AppSettings::rotationRule, Default::Text, "tracks"},
    {"mixer", "minutes", &AppSettings::rotationMinutes, Default::Text, "15"},
    {"mixer", "artistgap", &AppSettings::rotationArtistGap, Default::Text, "0"},
    {"mixer", "start", &AppSettings::rotationStart, Default::Text, "ad"},
    {"mixer", "loose", &AppSettings::rotationLoose, Default::Text, "0"},
    {"gluemp4", "interval", &AppSettings::joinMp4ImageSeconds, Default::Text, "5"},
    {"gluemp4", "rotate", &AppSettings::joinMp4Rotate, Default::Text, "0"},
    {"convert", "format", &AppSettings::convertFormat, Default::Text, "mp3"},
    {"convert", "rotate", &AppSettings::convertRotate, Default::Text, "0"},
    {"loudness", "trim", &AppSettings::trimSilence, Default::Text, ""},
};

} // namespace

AppSettings loadAppSettings(const QString& path, const QString& homeDir, const AppSettings& current)
{
    IniFile ini;
    ini.load(path);
    // Folder rows may leave their member untouched, so this copy decides what those hold
    // afterwards.
    AppSettings settings = current;
    for (const Row& row : Rows) {
        const QString section = QString::fromLatin1(row.section);
        const QString key = QString::fromLatin1(row.key);
        switch (row.kind) {
        case Default::Text:
            settings.*row.member = ini.value(section, key, QString::fromUtf8(row.text));
            break;
        case Default::Home:
            settings.*row.member = ini.value(section, key, homeDir);
            break;
        case Default::Folder: {
            const QString folder = ini.value(section, key, QString());
            // A remembered folder that has since been deleted, or a path to a plain file, leaves
            // the current one in place.
            if (!folder.isEmpty() && QFileInfo(folder).isDir())
                settings.*row.member = folder;
            break;
        }
        }
    }
    // These rows are all of kind Text, so kind is not looked at; a row of another kind would need
    // the switch above.
    for (const Row& row : QuietRows)
        settings.*row.member = ini.value(QString::fromLatin1(row.section),
                                         QString::fromLatin1(row.key), QString::fromUtf8(row.text));
    // Read only: no control edits it, so the file keeps it as the user wrote it.
    settings.loudnessEverywhere =
        ini.value(QStringLiteral("loudness"), QStringLiteral("all"), QStringLiteral("0"));
    settings.cacheMegabytes =
        ini.value(QStringLiteral("cache"), QStringLiteral("megabytes"), QStringLiteral("2048"));
    settings.rotationHours =
        ini.value(QStringLiteral("mixer"), QStringLiteral("hours"), QStringLiteral("09:00-21:00"));
    settings.joinMp4Terminal =
        ini.value(QStringLiteral("gluemp4"), QStringLiteral("terminal"), QStringLiteral("1"));
    return settings;
}

bool saveAppSettings(const QString& path, const AppSettings& settings, QString* error)
{
    IniFile ini;
    // Stopping here keeps a file that could not be read from being overwritten. The caller's error
    // pointer may be null.
    if (!ini.load(path)) {
        if (error)
            *error = QStringLiteral("не удалось прочитать %1").arg(path);
        return false;
    }
    for (const Row& row : Rows)
        ini.setValue(QString::fromLatin1(row.section), QString::fromLatin1(row.key),
                     settings.*row.member);
    for (const Row& row : QuietRows) {
        const QString section = QString::fromLatin1(row.section);
        const QString key = QString::fromLatin1(row.key);
        // With no minutes key in the file, "15" is not written but "20" is. Once the key is there,
        // going back to "15" is written too, or the old "20" would stay.
        if (ini.contains(section, key) || settings.*row.member != QString::fromUtf8(row.text))
            ini.setValue(section, key, settings.*row.member);
    }
    return ini.save(path, error);
}

} // namespace tarvo
