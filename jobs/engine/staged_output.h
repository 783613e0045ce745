#pragma once

#include <QString>

namespace tarvo
{

// An output written under a hidden temporary name in its own folder and moved to its
// final name only once complete, so a failed or stopped job never leaves half a file
// under that name. The temporary name keeps the real extension last (ffmpeg picks the
// format from it): "/out/.name.k3Xa9Q.part.mp3" for "/out/name.mp3".
class StagedOutput
{
public:
    explicit StagedOutput(const QString& finalPath);
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Claims a fresh temporary file beside the final path (never an existing one).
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

} // namespace tarvo
