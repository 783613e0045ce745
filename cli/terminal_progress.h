#pragma once

#include "services/progress.h"

#include <cstdio>

namespace tarvo
{

// Progress on stderr: on a terminal one line with a bar, redrawn in place; otherwise each
// status text on a line of its own, for logs.
class TerminalProgress : public ProgressSink
{
public:
    TerminalProgress(std::FILE* stream, bool terminal, int columns);
    // Reads whether stream is a terminal and how wide it is.
    static TerminalProgress forStream(std::FILE* stream);

    void Status(const QString& Info, int Progress, int Max) override;
    // Clears the bar so that what follows starts on a clean line.
    void finish();

private:
    std::FILE* m_stream;
    bool m_terminal;
    int m_columns;
    int m_position = 0;
    int m_maximum = 0;
    bool m_drawn = false;
};

} // namespace tarvo
