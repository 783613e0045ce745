#include "services/ffmpeg_progress.h"

namespace tarvo
{

namespace
{

thread_local ToolTimeListener* innermost = nullptr;

bool isDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// "HH:MM:SS.ss" (hours may have more digits, the fraction may be missing) at `at`; -1
// when what stands there is not a whole reading.
double readTime(QByteArrayView text, qsizetype at)
{
    double parts[3] = {0, 0, 0};
    for (int part = 0; part < 3; ++part) {
        const qsizetype start = at;
        double value = 0;
        while (at < text.size() && isDigit(text[at]) && at - start < 12)
            value = value * 10 + (text[at++] - '0');
        if (at == start || (part > 0 && at - start != 2))
            return -1;
        parts[part] = value;
        if (part < 2) {
            if (at >= text.size() || text[at] != ':')
                return -1;
            ++at;
        }
    }
    if (parts[1] >= 60 || parts[2] >= 60)
        return -1;
    double fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        double scale = 0.1;
        const qsizetype start = at;
        while (at < text.size() && isDigit(text[at]) && at - start < 9) {
            fraction += (text[at++] - '0') * scale;
            scale /= 10;
        }
        if (at == start)
            return -1;
    }
    // A reading cut off by the end of the piece may lack digits yet to come.
    if (at >= text.size())
        return -1;
    return parts[0] * 3600 + parts[1] * 60 + parts[2] + fraction;
}

} // namespace

double lastReportedSeconds(QByteArrayView text)
{
    static constexpr QByteArrayView key("time=");
    for (qsizetype at = text.lastIndexOf(key); at >= 0;
         at = at > 0 ? text.lastIndexOf(key, at - 1) : -1) {
        const double seconds = readTime(text, at + key.size());
        if (seconds >= 0)
            return seconds;
    }
    return -1;
}

ToolTimeListener::ToolTimeListener(std::function<void(double)> heard)
    : m_heard(std::move(heard)), m_outer(innermost)
{
    innermost = this;
}

ToolTimeListener::~ToolTimeListener()
{
    innermost = m_outer;
}

ToolTimeListener* ToolTimeListener::current()
{
    return innermost;
}

} // namespace tarvo
