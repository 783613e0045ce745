#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"

#include <QList>
#include <QString>
#include <QStringList>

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

// Who a job's inputs are: device and inode of each, the file a link leads to and the
// link itself. Names are no guide: on a case-insensitive drive "SONG.mp3" is "SONG.MP3".
// Where the drive's inode numbers follow the name rather than the file (a FUSE drive such
// as exFAT gives each spelling its own), a name that the drive folded onto an entry of
// another spelling is that entry: an input when the entry is one in the same folder.
class InputIdentities
{
public:
    InputIdentities() = default;
    explicit InputIdentities(const QStringList& paths);
    void add(const QString& path);
    // The input that `path` is (followed or not), or empty when it is none of them.
    QString inputAt(const QString& path) const;

private:
    struct Identity {
        quint64 device;
        quint64 inode;
        QString path;
    };
    // An input by its folder's identity and its entry's name.
    struct Entry {
        quint64 device;
        quint64 inode;
        QString name;
        QString path;
    };
    QList<Identity> m_identities;
    QList<Entry> m_entries;
};

// A file being delivered: written under a hidden staging name in the output folder, made
// by the program itself (exclusive create, no link followed), and renamed to its final
// name only once complete, so no half file ever stands under that name. The staging name
// keeps the real extension last and names the process that writes it:
// "/out/.name.<pid>.k3Xa9Q.part.mp3" for "/out/name.mp3"; near the file-name limit the
// "name" part is shortened so it still fits.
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

// The one way a file reaches the user's folder: `file` (in the run's temporary folder,
// where the tools wrote it; moved when it can be, so no longer there) becomes a staging
// file there and is renamed to `finalPath` as `claim` says, never over any of `inputs`. Returns the
// path it took, or empty with the reason (the system's own words) in `error`; empty with no error
// when the job was stopped.
QString deliverFile(const QString& file, const QString& finalPath, Claim claim,
                    const InputIdentities& inputs, const JobContext* context = nullptr,
                    QString* error = nullptr);

// Copies `file` into the new file `target` (never an existing one, never through a link),
// readable and writable by the owner only: the job's own copy inside its temporary
// folder, which the tools may change. Stops (false, no error) when the job is stopped.
bool copyFile(const QString& file, const QString& target, const JobContext* context = nullptr,
              QString* error = nullptr);

// The reason a file may not be delivered to `finalPath` because it is an input; empty
// when it is none.
QString replacesInput(const QString& finalPath, const InputIdentities& inputs);

// "BASE_2.ext" for the second try of "BASE.ext", and so on; `attempt` 1 is the path itself.
QString numberedName(const QString& finalPath, int attempt);

// Removes the staging files of the form above left in a folder by processes that are
// no longer running (a job killed outright). Only regular files of ours whose name has
// exactly that form are touched; a file of a live process is kept. Returns how many
// were removed.
int removeStaleStagingFiles(const QString& folder);

// The end of a job with one stamped output: when its steps all ran (`made`) and nothing
// was stopped, `file` is delivered under its final name (the next free one when taken)
// and the report says so, with `note` as the tool's last words for the status line and
// `output` (named by the path delivered) among what was made; otherwise the report says
// why not.
JobReport deliverOnlyOutput(JobContext& context, JobReport& report, const QString& file,
                            const QString& finalPath, const InputIdentities& inputs, bool made,
                            const QString& note = QString(),
                            std::optional<MadeOutput> output = std::nullopt);

} // namespace tarvo
