#pragma once

#include "jobs/engine/job_context.h"

#include <QString>

namespace tarvo
{

// How a delivered file takes its final name.
enum class Claim {
    // An earlier file of that name is replaced (an output of an earlier run).
    Replace,
    // A name that is taken is a failure; nothing is replaced.
    NoReplace,
    // A taken name gives way to the next free one: "BASE_2.ext", "BASE_3.ext", ...
    NextFree,
};

// A file being delivered: written under a hidden staging name in the output folder
// (staging_names.h), made by the program itself (exclusive create, no link followed), and
// renamed to its final name only once complete, so no half file ever stands under that
// name.
class StagedOutput
{
public:
    explicit StagedOutput(const QString& finalPath);
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Creates a fresh staging file beside the final path (never an existing one). The
    // first time in a folder it first removes what stopped runs left there
    // (removeStaleStagingFiles).
    bool open(QString* error = nullptr);
    // Copies the file's bytes into the staging file and flushes them to the drive. Stops
    // (false, no error) when the job is stopped.
    bool fill(const QString& file, const JobContext* context = nullptr, QString* error = nullptr);

    // The same for a file the program made and no longer needs: on the same drive it is
    // moved to the staging name instead of copied.
    bool take(const QString& file, const JobContext* context = nullptr, QString* error = nullptr);

    const QString& path() const { return m_path; }
    const QString& finalPath() const { return m_finalPath; }

    // Gives the staging file its final name as `claim` says. The name it took (the next
    // free one for NextFree) is finalPath() afterwards.
    bool commit(Claim claim, QString* error = nullptr);

    // Removes the staging file; done by the destructor unless committed.
    void discard();

private:
    void closeFile();

    QString m_finalPath;
    QString m_path;
    int m_fd = -1;
    bool m_committed = false;
};

// Gives the file `staging` the name `target` (both on one drive) unless that name is taken,
// without a moment where either could be lost or a taken name replaced. 0 or the errno.
int claimFreeName(const QByteArray& staging, const QByteArray& target);

// "BASE_2.ext" for the second try of "BASE.ext", and so on; `attempt` 1 is the path itself.
QString numberedName(const QString& finalPath, int attempt);

} // namespace tarvo
