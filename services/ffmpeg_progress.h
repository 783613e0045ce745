#pragma once

#include <QByteArrayView>
#include <functional>

namespace tarvo
{

// The media time ffmpeg's statistics last reached in `text`, a piece of its standard error
// ("size=  512kB time=00:01:02.50 bitrate= 67.4kbits/s ..."), in seconds; -1 when the
// piece holds no complete reading ("time=N/A", a line cut short).
double lastReportedSeconds(QByteArrayView text);

// While one lives on a thread, the tool runs started on that thread tell it how far
// ffmpeg's statistics have come, in seconds of media, as they come. Listeners nest; the
// innermost hears.
class ToolTimeListener
{
public:
    explicit ToolTimeListener(std::function<void(double seconds)> heard);
    ~ToolTimeListener();
    ToolTimeListener(const ToolTimeListener&) = delete;
    ToolTimeListener& operator=(const ToolTimeListener&) = delete;

    // The listener of the calling thread, or null.
    static ToolTimeListener* current();
    void hear(double seconds) const { m_heard(seconds); }

private:
    std::function<void(double)> m_heard;
    ToolTimeListener* m_outer;
};

} // namespace tarvo
