#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

namespace tarvo
{

// The staging folders of rotation replacements, and the sweep of those that runs killed
// outright left behind.

// ".tarvo-rotation-XXXXXX": a replacement's staging folder inside the output folder.
inline const QString StagingFolderPrefix = QStringLiteral(".tarvo-rotation-");

// A folder opened to be locked (no link followed); -1 when it cannot be.
int openFolder(const QString& path);

// The names in `folder` of `filters`, hidden ones included.
QStringList entriesOf(const QString& folder, QDir::Filters filters);

// The output folder held while what is in place is read or changed: two runs into one
// folder (the window and a timer's) never swap at once. A drive that cannot lock goes
// without.
class FolderLock
{
public:
    explicit FolderLock(const QString& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

// Removes a staging folder whose previous rotation is back in place (or was never moved):
// the new files, the journal, the folder. One that still holds previous files is kept for
// a later run to put back; false then.
bool removeStaging(const QString& staging);

// Puts away what runs killed outright left in `folder`: a swap cut short is rolled back by
// its journal (carried forward when only the previous rotation's disposal was left), and
// staging folders no running process holds are removed. How many were found.
int recoverRotationFolder(const QString& folder);

} // namespace tarvo
