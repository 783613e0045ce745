#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"

#include <QString>

namespace tarvo
{

// An output written under a hidden temporary name in its own folder and moved to its
// final name only once complete, so a failed or stopped job never leaves half a file
// under that name. The temporary name keeps the real extension last (ffmpeg picks the
// format from it) and names the process that writes it:
// "/out/.name.<pid>.k3Xa9Q.part.mp3" for "/out/name.mp3". When the final name is near
// the file-name limit, the "name" part is shortened so the temporary name still fits.
class StagedOutput
{
public:
    explicit StagedOutput(const QString& finalPath);
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Claims a fresh temporary file beside the final path (never an existing one). The
    // first time in a folder it first removes what stopped runs left there
    // (removeStaleStagingFiles).
    bool open(QString* error = nullptr);

    const QString& path() const { return m_path; }
    const QString& finalPath() const { return m_finalPath; }

    // Checks that the file is not empty and renames it over the final path (an existing
    // file of that name is replaced only now).
    bool commit(QString* error = nullptr);

    // Removes the temporary file; done by the destructor unless committed.
    void discard();

private:
    QString m_finalPath;
    QString m_path;
    bool m_committed = false;
};

// Removes the temporary files of the form above left in a folder by processes that are
// no longer running (a job killed outright). Only regular files of ours whose name has
// exactly that form are touched; a file of a live process is kept. Returns how many
// were removed.
int removeStaleStagingFiles(const QString& folder);

// The end of a job with one output: when its steps all ran (`made`) and nothing was
// stopped, the output takes its final name and the report says so, with `note` as the
// tool's last words for the status line; otherwise the report says why not.
JobReport deliverOnlyOutput(JobContext& context, JobReport& report, StagedOutput& output, bool made,
                            const QString& note = QString());

} // namespace tarvo
