#pragma once

#include <QString>
#include <cstddef>
#include <functional>

namespace tarvo
{

// 32-bit float samples in order; false stops them.
using FloatSink = std::function<bool(const float* samples, std::size_t count)>;

// A named pipe through which raw 32-bit float samples pass between this process and a tool
// (ffmpeg's "f32le"), so that no file of samples is ever written: an hour of one channel
// is 600 MB. The tool runs on the calling thread, as every tool of a job does; this
// process's side of the pipe on a thread of its own for as long as the tool runs.
class SamplePipe
{
public:
    // Made at `path` (what stands there is replaced); removed again with the object.
    explicit SamplePipe(const QString& path);
    ~SamplePipe();
    SamplePipe(const SamplePipe&) = delete;
    SamplePipe& operator=(const SamplePipe&) = delete;

    bool made() const { return m_made; }
    // Why it could not be made, in the system's words.
    const QString& error() const { return m_error; }
    const QString& path() const { return m_path; }

    // Runs `tool`, which writes samples into the pipe, while what it writes goes to
    // `consume` (whole samples only). `consumed` is false when `consume` stopped them.
    // Returns what `tool` returned.
    bool drain(const std::function<bool()>& tool, const FloatSink& consume, bool* consumed);
    // Runs `tool`, which reads samples from the pipe, while `produce` writes them through the
    // sink it is given (false from it: the tool stopped reading). `produced` gets what
    // `produce` returned. Returns what `tool` returned.
    bool feed(const std::function<bool()>& tool,
              const std::function<bool(const FloatSink& write)>& produce, bool* produced);

private:
    QString m_path;
    QString m_error;
    bool m_made = false;
};

} // namespace tarvo
