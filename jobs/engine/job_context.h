#pragma once

#include "services/command_runner.h"
#include "services/folders.h"
#include "services/progress.h"

namespace tarvo
{

class PreparedCache;

// What a running pipeline may use: the tool runner (whose cancel flag is the job's),
// the progress sink, the run's temporary folder, how many inputs may be worked on at
// once, and the time bound of each tool run. Cheap to copy: the per-input runner gives
// every input its own copy with that input's time bound.
class JobContext
{
public:
    JobContext(ToolRunner& runner, ProgressSink& progress, AppTemp& temp, int workers = 0)
        : m_runner(&runner), m_progress(&progress), m_temp(&temp), m_workers(workers)
    {
    }

    ToolRunner& runner() const { return *m_runner; }
    AppTemp& temp() const { return *m_temp; }
    bool cancelled() const { return m_runner->isCancelled(); }
    void Status(const QString& Info, int Progress, int Max) const
    {
        m_progress->Status(Info, Progress, Max);
    }
    void Caption(const QString& text) const { m_progress->Caption(text); }
    void Within(double position) const { m_progress->Within(position); }

    // As asked for (--jobs N); 0 or less leaves the choice to workerCount().
    int workers() const { return m_workers; }

    // Prepared forms kept between runs; null when the run goes without them.
    PreparedCache* cache() const { return m_cache; }
    void setCache(PreparedCache* cache) { m_cache = cache; }

    // Milliseconds a tool run may take before it is killed; 0 means no bound.
    int timeBoundMs() const { return m_timeBoundMs; }
    void setTimeBoundMs(int milliseconds) { m_timeBoundMs = milliseconds; }

private:
    ToolRunner* m_runner;
    ProgressSink* m_progress;
    AppTemp* m_temp;
    int m_workers;
    int m_timeBoundMs = 0;
    PreparedCache* m_cache = nullptr;
};

} // namespace tarvo
