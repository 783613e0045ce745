/*
 * Moves the program's settings between an ini file and an AppSettings value. One table pairs each
 * section and key with a pointer to the struct member that holds it, and both the load and the
 * save walk that table, so a new setting needs a member and a row and no other code here. Loading
 * falls back row by row to a default; saving goes through the existing file first.
 */
#include "app/settings/app_settings.h"

#include "app/settings/ini_file.h"

#include <QFileInfo>

namespace tarvo
{

namespace
{

// Where a row's value comes from when the file lacks it: Home takes the caller's homeDir, Text the
// row's own literal, and Folder leaves the member as it was.
enum class Default { Home, Text, Folder };

struct Row {
    const char* section;
    const char* key;
    QString AppSettings::*member;
    Default kind;
    // Read for Text rows only; the other kinds leave it null.
    const char* text;
};

// The file's rows in the order they are read and written.
const Row Rows[] = {
    {"glue", "interval", &AppSettings::glueInterval, Default::Text, "1.5"},
    {"glue", "workdir", &AppSettings::glueWorkdir, Default::Home, nullptr},
    {"glue", "expfile", &AppSettings::glueExpfile, Default::Text, "outfile"},
    {"mixer", "interval", &AppSettings::mixerInterval, Default::Text, "5"},
    {"mixer", "workdir", &AppSettings::mixerWorkdir, Default::Home, nullptr},
    {"mixer", "expfile", &AppSettings::mixerExpfile, Default::Text, "outfile"},
    {"jingle", "jnfile", &AppSettings::jingleFile, Default::Text, "outfile"},
    {"jingle", "workdir", &AppSettings::jingleWorkdir, Default::Home, nullptr},
    {"folders", "OpenDialogFiles", &AppSettings::openDialogFiles, Default::Folder, nullptr},
    {"folders", "OpenRolicDialog", &AppSettings::openRolicDialog, Default::Folder, nullptr},
    {"folders", "OpenMusicDialog", &AppSettings::openMusicDialog, Default::Folder, nullptr},
    {"gluemp4", "workdir", &AppSettings::mp4Workdir, Default::Home, nullptr},
    {"gluemp4", "expfile", &AppSettings::mp4Expfile, Default::Text, "output"},
    {"convert", "workdir", &AppSettings::convertWorkdir, Default::Home, nullptr},
    {"convert", "interval", &AppSettings::convertInterval, Default::Text, "5"},
};

} // namespace

AppSettings loadAppSettings(const QString& path, const QString& homeDir, const AppSettings& current)
{
    IniFile ini;
    ini.load(path);
    // The copy matters for Folder rows alone: Text and Home rows are overwritten on each load,
    // whatever "current" held.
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
            if (!folder.isEmpty() && QFileInfo(folder).isDir())
                settings.*row.member = folder;
            break;
        }
        }
    }
    return settings;
}

bool saveAppSettings(const QString& path, const AppSettings& settings, QString* error)
{
    IniFile ini;
    // The loaded file is the base the rows are written into, so a failed load must stop here:
    // saving then would write an ini without the comments and unknown keys it had.
    if (!ini.load(path)) {
        if (error)
            *error = QStringLiteral("не удалось прочитать %1").arg(path);
        return false;
    }
    for (const Row& row : Rows)
        ini.setValue(QString::fromLatin1(row.section), QString::fromLatin1(row.key),
                     settings.*row.member);
    return ini.save(path, error);
}

} // namespace tarvo
