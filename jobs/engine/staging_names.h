#pragma once

#include <QString>

namespace tarvo
{

// The hidden name a file has in the output folder while it is written, and the sweep of
// such files that stopped runs left behind. The name keeps the real extension last and
// names the machine, the process that writes it and the pid namespace it runs in:
// "/out/.name.<machine>-<pid>-<pid space>.k3Xa9Q.part.mp3" for "/out/name.mp3"; near the
// file-name limit the "name" part is shortened so it still fits.

// The staging name for `finalName` (a file name, no folder) with the random `token`.
QString stagingName(const QString& finalName, const QString& token);
// Six random letters and digits for stagingName.
QString stagingToken();

// This machine in staging names: eight hex digits of the kernel's boot id.
QString stagingMachine();

// Removes the staging files left in `folder` by runs that are no longer running (a job
// killed outright, a machine switched off): archives, playlists, airplay reports, every
// file delivered. Only regular files of ours whose name has exactly the form above are
// touched, never what another name or a folder (another object's staging) is:
// - this machine's and this pid namespace's, at once when their process is gone;
// - this machine's of another pid namespace (a container sharing the folder), or of the
//   earlier form without it (".name.<machine>-<pid>.k3Xa9Q.part.mp3"), when their process
//   is gone here and they are at least ten minutes old;
// - another machine's (or this one's before a reboot), and the earliest form without the
//   machine (".name.<pid>.k3Xa9Q.part.mp3"), when they are at least a day old.
// Returns how many were removed.
int removeStaleStagingFiles(const QString& folder);

// removeStaleStagingFiles at most once a minute per folder.
void removeStaleStagingFilesOnce(const QString& folder);

} // namespace tarvo
