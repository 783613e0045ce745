#pragma once

#include "services/command_runner.h"

#include <QList>
#include <QMutex>
#include <functional>

namespace tarvo::test
{

// Runs the real tools and keeps every run; a hook may look at (or cancel) a run before it
// starts, and a fake may answer for a tool instead of running it.
class RecordingRunner : public ToolRunner
{
public:
    ToolRun run(const QString& program, const QStringList& arguments,
                RunOptions options = NoRunOptions, int timeoutMs = 0) override;

    QList<ToolRun> runs() const;
    // Runs of one program, in order.
    QList<ToolRun> runsOf(const QString& program) const;

    std::function<void(const QString& program, const QStringList& arguments)> beforeRun;
    // Returns true and fills the result to stand in for the real tool.
    std::function<bool(const QString& program, const QStringList& arguments, ToolRun& result)> fake;

private:
    mutable QMutex m_mutex;
    QList<ToolRun> m_runs;
};

} // namespace tarvo::test
