#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace tarvo
{

// TEMP, then TMP, then TMPDIR, else "/tmp"; as given (no trailing "/" added).
QString systemTempDir(const QProcessEnvironment& environment);

// The home folder with one final "/"; the system temporary folder when HOME is unset or empty.
QString homeDirWithSlash(const QProcessEnvironment& environment);

// <home>/.config/tarvotools/
QString workDirFor(const QProcessEnvironment& environment);

// a + "/" + b with exactly one "/" between them.
QString joinPath(const QString& a, const QString& b);

// Removes a folder tree; links are removed, never followed. Stops at the first entry
// that cannot be removed. Returns true when nothing is left.
bool removeTree(const QString& path);

// The run's private temporary folder "<system temp>/tarvo-tool-<postfix>/". The name is
// claimed exclusively at creation, so two runs never share one.
class AppTemp
{
public:
    explicit AppTemp(
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    // Draws postfixes until one names a folder that did not exist, and creates it.
    // False when the system temporary folder cannot hold one.
    bool claim();

    const QString& postfix() const { return m_postfix; }

    // The folder path ending in "/"; the folder is created when missing. Empty when it
    // cannot be created.
    QString GetAppTemp();

    // Removes the folder with everything in it; links inside are never followed.
    void ClearAppTemp();

    // The path, whether or not it exists.
    QString path() const;

private:
    QString m_base;
    QString m_postfix;
};

} // namespace tarvo
