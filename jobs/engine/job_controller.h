#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/engine/job_definition.h"
#include "jobs/engine/job_report.h"

#include <QFutureWatcher>
#include <QObject>
#include <functional>
#include <memory>

namespace tarvo
{

// Runs a pipeline on the calling thread: clears the temporary folder first (each job
// starts with an empty one) and again when the job was stopped. `workers` as asked for
// (0: one per core). With a cache, inputs prepared before are taken from it, and it is
// trimmed to its cap at the end.
JobReport runJob(const JobPipeline& pipeline, ToolRunner& runner, ProgressSink& progress,
                 AppTemp& temp, int workers = 0, PreparedCache* cache = nullptr);

// Runs one job at a time on a worker thread, so the window keeps turning.
class JobController : public QObject
{
    Q_OBJECT
public:
    // With its own tool runner, or with one given (tests record or fail runs with it).
    explicit JobController(AppTemp& temp, QObject* parent = nullptr);
    JobController(AppTemp& temp, ToolRunner& runner, QObject* parent = nullptr);
    // Stops a running job and waits for it.
    ~JobController() override;

    // False (and nothing happens) while another job runs.
    bool start(const JobPipeline& pipeline, int workers = 0,
               std::shared_ptr<PreparedCache> cache = nullptr);
    bool isRunning() const { return m_running; }
    ToolRunner& runner() const { return m_runner; }
    // Blocks until the running job has ended (its finished() still comes from the loop).
    void wait();

public slots:
    // Kills the running tool; the pipeline stops at its next step and cleans up.
    void cancel();

signals:
    // Status(text, i, n) of the pipeline; emitted on the worker thread, so connections to
    // window objects are queued.
    void progress(const QString& text, int position, int maximum);
    // The window caption the pipeline asks for (queued like progress).
    void caption(const QString& text);
    // How far into its files the job is between two progress steps (queued like progress).
    void within(double position);
    void finished(const tarvo::JobReport& report);

private:
    class SignalProgress;
    void watchJobs();

    AppTemp& m_temp;
    std::unique_ptr<ToolRunner> m_ownRunner;
    ToolRunner& m_runner;
    std::unique_ptr<SignalProgress> m_progress;
    QFutureWatcher<JobReport> m_watcher;
    bool m_running = false;
};

} // namespace tarvo
