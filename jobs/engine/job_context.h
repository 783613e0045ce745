#pragma once

#include "services/command_runner.h"
#include "services/folders.h"
#include "services/progress.h"

namespace tarvo
{

// What a running pipeline may use: the tool runner (whose cancel flag is the job's),
// the progress sink and the run's temporary folder.
class JobContext
{
public:
    JobContext(ToolRunner& runner, ProgressSink& progress, AppTemp& temp)
        : m_runner(runner), m_progress(progress), m_temp(temp)
    {
    }

    ToolRunner& runner() const { return m_runner; }
    AppTemp& temp() const { return m_temp; }
    bool cancelled() const { return m_runner.isCancelled(); }
    void Status(const QString& Info, int Progress, int Max) const
    {
        m_progress.Status(Info, Progress, Max);
    }

private:
    ToolRunner& m_runner;
    ProgressSink& m_progress;
    AppTemp& m_temp;
};

} // namespace tarvo
