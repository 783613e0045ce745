#pragma once

#include <QString>

namespace tarvo
{

// The hidden name a file has in the output folder while it is written, and the sweep of
// such files that stopped runs left behind. The name keeps the real extension last and
// names the machine and the process that write it:
// "/out/.name.<machine>-<pid>.k3Xa9Q.part.mp3" for "/out/name.mp3"; near the file-name
// limit the "name" part is shortened so it still fits.

// The staging name for `finalName` (a file name, no folder) with the random `token`.
QString stagingName(const QString& finalName, const QString& token);
// Six random letters and digits for stagingName.
QString stagingToken();

// This machine in staging names: eight hex digits of the kernel's boot id.
QString stagingMachine();

// Removes the staging files left in `folder` by runs that are no longer running (a job
// killed outright, a machine switched off). Only regular files of ours whose name has
// exactly the form above are touched:
// - this machine's, when their process is gone and they are at least ten minutes old;
// - another machine's (or this one's before a reboot), and the earlier form without the
//   machine (".name.<pid>.k3Xa9Q.part.mp3"), when they are at least a day old.
// Returns how many were removed.
int removeStaleStagingFiles(const QString& folder);

// removeStaleStagingFiles once per folder in a run.
void removeStaleStagingFilesOnce(const QString& folder);

} // namespace tarvo
