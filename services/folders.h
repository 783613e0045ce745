#pragma once

#include <QMutex>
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

// The file inside each temporary folder whose lock tells that the folder's run is alive.
inline constexpr char AppTempLockName[] = "tarvo-tool.lock";

// Removes the temporary folders that runs killed outright (kill -9, a power cut) left in
// the system temporary folder: only "tarvo-tool-<digits>" folders that are real folders,
// ours, mode 0700, holding a lock file nobody holds. A folder without a lock file is left
// alone: another version made it, or its run is making it right now. Returns how many
// were removed.
int removeAbandonedTemps(const QProcessEnvironment& environment);

// The run's private temporary folder "<system temp>/tarvo-tool-<postfix>/", mode 0700.
// Only a folder this object has just made with an exclusive mkdir is ever handed out:
// once removed, its path is made anew the same way, and when something else stands
// there (another user may plant a link in the gap) a fresh name is drawn instead.
// While the folder is ours we hold an exclusive lock on its AppTempLockName file.
// Thread-safe.
class AppTemp
{
public:
    explicit AppTemp(
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~AppTemp();
    AppTemp(const AppTemp&) = delete;
    AppTemp& operator=(const AppTemp&) = delete;

    // Draws postfixes until one names a folder that did not exist, and creates it.
    // False when the system temporary folder cannot hold one.
    bool claim();

    QString postfix() const;

    // The folder path ending in "/"; the folder is made (see above) when this run has
    // none. Empty when none can be made.
    QString GetAppTemp();

    // Removes the folder with everything in it; links are never followed. Whatever
    // stands at the path when it is not the folder this run made is left alone.
    void ClearAppTemp();

    // The path, whether or not it exists.
    QString path() const;

private:
    bool claimLocked();
    QString pathLocked() const;
    // mkdir of the folder, then its lock file, held; errno of the mkdir on failure.
    int makeLocked();
    void releaseLock();

    mutable QMutex m_mutex;
    QString m_base;
    QString m_postfix;
    bool m_made = false; // the folder at the path is the one we made and still ours
    int m_lockFd = -1;   // holds the folder's lock while m_made
};

} // namespace tarvo
