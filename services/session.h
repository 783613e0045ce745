#pragma once

#include "services/folders.h"

#include <QProcessEnvironment>
#include <QString>

namespace tarvo
{

// What one run of the program shares between its window (or command line) and its jobs:
// the working folder with settings and journal, and the private temporary folder.
class Session
{
public:
    explicit Session(
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    // Makes the working folder (with its parents), removes the temporary folders of runs
    // that are gone (removeAbandonedTemps) and claims the temporary folder.
    // False when the working folder could not be made.
    bool prepare();

    const QProcessEnvironment& environment() const { return m_environment; }
    const QString& WorkDir() const { return m_workDir; }
    QString ConfigFile() const { return m_workDir + QStringLiteral("tarvo-tool.cfg"); }
    QString journalFile() const { return m_workDir + QStringLiteral("journal.log"); }
    // The window's size, place and tab; apart from the settings file, which the user edits.
    QString windowStateFile() const { return m_workDir + QStringLiteral("window-state.ini"); }
    QString homeDir() const { return homeDirWithSlash(m_environment); }
    AppTemp& temp() { return m_temp; }

    // The version-check address: the build's, unless TARVO_VERSION_URL is set (an empty
    // value turns the check off).
    QString versionUrl() const;

private:
    QProcessEnvironment m_environment;
    QString m_workDir;
    AppTemp m_temp;
};

// Trims blanks and control characters from both ends, as the version answer needs.
QString trimControls(const QString& text);

} // namespace tarvo
