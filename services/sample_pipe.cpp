#include "services/sample_pipe.h"

#include "services/file_io.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarvo
{

namespace
{

// How often a side waiting for the tool looks whether the tool has ended meanwhile (a tool
// that fails before it opens the pipe never opens it).
constexpr int LookMilliseconds = 20;

} // namespace

SamplePipe::SamplePipe(const QString& path) : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    if (::mkfifo(name.constData(), 0600) == 0)
        m_made = true;
    else
        m_error = systemErrorText(errno);
}

SamplePipe::~SamplePipe()
{
    if (m_made)
        ::unlink(QFile::encodeName(m_path).constData());
}

bool SamplePipe::drain(const std::function<bool()>& tool, const FloatSink& consume, bool* consumed)
{
    std::atomic_bool toolEnded{false};
    bool kept = true;
    std::thread reader([&] {
        // Never blocks: a tool that never opens the pipe must not hold this side forever.
        const int fd =
            ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        std::vector<char> buffer(size_t(1) << 16);
        size_t held = 0; // bytes of a sample not yet whole
        for (;;) {
            pollfd wait{fd, POLLIN, 0};
            const int ready = ::poll(&wait, 1, LookMilliseconds);
            if (ready < 0 && errno == EINTR)
                continue;
            // Nothing came: the tool is done (or never opened the pipe).
            if (ready == 0 && toolEnded.load())
                break;
            if (ready <= 0)
                continue;
            if (!(wait.revents & POLLIN) && (wait.revents & (POLLHUP | POLLERR)))
                break;
            const ssize_t got = ::read(fd, buffer.data() + held, buffer.size() - held);
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (got <= 0)
                break; // the tool closed its end
            held += size_t(got);
            const size_t whole = held / sizeof(float);
            std::vector<float> samples(whole);
            std::memcpy(samples.data(), buffer.data(), whole * sizeof(float));
            std::memmove(buffer.data(), buffer.data() + whole * sizeof(float),
                         held - whole * sizeof(float));
            held -= whole * sizeof(float);
            if (whole > 0 && !consume(samples.data(), whole)) {
                kept = false;
                break; // closing our end stops the tool
            }
        }
        ::close(fd);
    });
    const bool ran = tool();
    toolEnded = true;
    reader.join();
    if (consumed)
        *consumed = kept;
    return ran;
}

bool SamplePipe::feed(const std::function<bool()>& tool,
                      const std::function<bool(const FloatSink& write)>& produce, bool* produced)
{
    std::atomic_bool toolEnded{false};
    bool done = false;
    std::thread writer([&] {
        // A tool that stopped reading must give this side an error, not end the process.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        int fd = -1;
        // Open only once the tool reads: before that there is nobody to write to.
        while (fd < 0) {
            fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                break;
            if ((errno != ENXIO && errno != EINTR) || toolEnded.load())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        done = produce([fd](const float* samples, size_t count) {
            return fullWrite(fd, samples, count * sizeof(float));
        });
        ::close(fd);
    });
    const bool ran = tool();
    toolEnded = true;
    writer.join();
    if (produced)
        *produced = done;
    return ran;
}

} // namespace tarvo
