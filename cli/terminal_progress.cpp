/*
 * Shows a job's progress as one redrawn line on a terminal, or as plain lines of text elsewhere.
 * Status() remembers the last position and maximum, so calls may update just one of them, and
 * finish() wipes the line before other output follows.
 */
#include "cli/terminal_progress.h"

#include <QString>
#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tarvo
{

// Widths up to 20, including the 0 some terminals report, become 80, which keeps the cut in
// Status() positive.
TerminalProgress::TerminalProgress(std::FILE* stream, bool terminal, int columns)
    : m_stream(stream), m_terminal(terminal), m_columns(columns > 20 ? columns : 80)
{
}

TerminalProgress TerminalProgress::forStream(std::FILE* stream)
{
    const int descriptor = fileno(stream);
    const bool terminal = isatty(descriptor) == 1;
    winsize size{};
    const int columns = terminal && ioctl(descriptor, TIOCGWINSZ, &size) == 0 ? size.ws_col : 80;
    return TerminalProgress(stream, terminal, columns);
}

void TerminalProgress::Status(const QString& Info, int Progress, int Max)
{
    // A negative number means "unchanged".
    if (Max >= 0)
        m_maximum = Max;
    if (Progress >= 0)
        m_position = Progress;
    if (!m_terminal) {
        if (!Info.isEmpty())
            std::fprintf(m_stream, "%s\n", Info.toUtf8().constData());
        std::fflush(m_stream);
        return;
    }
    constexpr int barWidth = 20;
    // Rounded down and capped: 3 of 8 gives 60 / 8 = 7 marks. A maximum of 0 draws an empty bar
    // and avoids dividing by zero.
    const int filled = m_maximum > 0 ? std::min(m_position, m_maximum) * barWidth / m_maximum : 0;
    QString line = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
                   QString(barWidth - filled, QLatin1Char('.')) + QStringLiteral("] ");
    if (m_maximum > 0)
        line += QStringLiteral("%1/%2 ").arg(m_position).arg(m_maximum);
    line += Info;
    // At 80 columns, 78 characters and the ellipsis make 79. A line that wrapped could not be
    // redrawn, as "\r" returns only to the start of the last row.
    if (line.size() > m_columns - 1)
        line = line.left(m_columns - 2) + QChar(0x2026);
    // "\r" and erase-line redraw the one line in place.
    std::fprintf(m_stream, "\r\033[K%s", line.toUtf8().constData());
    std::fflush(m_stream);
    m_drawn = true;
}

void TerminalProgress::finish()
{
    // Nothing is erased unless a bar was drawn, so a second call writes nothing.
    if (m_terminal && m_drawn)
        std::fputs("\r\033[K", m_stream);
    m_drawn = false;
    std::fflush(m_stream);
}

} // namespace tarvo
