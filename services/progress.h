#pragma once

#include <QString>

namespace tarvo
{

// Where a job reports progress: Status(text, i, n) before step i of n,
// Status(text, -1, -1) for text only, Status(text, 0, 0) at the end. A negative value
// leaves that part of the bar unchanged. Called from the job's thread.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual void Status(const QString& Info, int Progress, int Max) = 0;
    // The window's caption follows the file a job works on (the converter's); fronts
    // without a caption ignore it.
    virtual void Caption(const QString&) {}
    // Between two Status calls: the bar stands at `position` (e.g. 2.4 of the last Max)
    // while the files in hand are part done. Fronts without a bar ignore it.
    virtual void Within(double /*position*/) {}
};

// Discards progress (tests, quiet command-line runs).
class NullProgress : public ProgressSink
{
public:
    void Status(const QString&, int, int) override {}
};

} // namespace tarvo
