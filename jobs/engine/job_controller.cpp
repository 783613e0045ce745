/*
 * Runs a job's pipeline on a worker thread and hands its report back on the controller's own
 * thread. start() marks the controller busy and launches runJob(), which reports progress through
 * signals as it works; the watcher's finished signal then clears the mark and passes the report
 * on. The worker uses the controller's runner, temporary folder and progress sink by reference, so
 * the controller has to outlive it.
 */
#include "jobs/engine/job_controller.h"

#include "jobs/engine/prepared_cache.h"

#include <QtConcurrent/QtConcurrentRun>

namespace tarvo
{

JobReport runJob(const JobPipeline& pipeline, ToolRunner& runner, ProgressSink& progress,
                 AppTemp& temp, int workers, PreparedCache* cache)
{
    temp.ClearAppTemp();
    JobContext context(runner, progress, temp, workers);
    context.setCache(cache);
    JobReport report = pipeline(context);
    if (report.cancelled)
        temp.ClearAppTemp();
    if (cache) {
        if (const QString reason = cache->offReason(); !reason.isEmpty())
            report.notices << reason;
        // Once however many entries it was: each was prepared or packed again.
        if (cache->takeDamageFound())
            report.notices << QStringLiteral("кэш: запись повреждена, подготовлено заново");
        cache->trim();
    }
    return report;
}

class JobController::SignalProgress : public ProgressSink
{
public:
    explicit SignalProgress(JobController& controller) : m_controller(controller) {}
    void Status(const QString& Info, int Progress, int Max) override
    {
        emit m_controller.progress(Info, Progress, Max);
    }
    void Caption(const QString& text) override { emit m_controller.caption(text); }
    void Within(double position) override { emit m_controller.within(position); }

private:
    JobController& m_controller;
};

JobController::JobController(AppTemp& temp, QObject* parent)
    : QObject(parent), m_temp(temp), m_ownRunner(std::make_unique<ToolRunner>()),
      m_runner(*m_ownRunner), m_progress(std::make_unique<SignalProgress>(*this))
{
    watchJobs();
}

JobController::JobController(AppTemp& temp, ToolRunner& runner, QObject* parent)
    : QObject(parent), m_temp(temp), m_runner(runner),
      m_progress(std::make_unique<SignalProgress>(*this))
{
    watchJobs();
}

void JobController::watchJobs()
{
    qRegisterMetaType<tarvo::JobReport>();
    connect(&m_watcher, &QFutureWatcher<JobReport>::finished, this, [this] {
        // Cleared before the signal goes out, so that a slot on finished() can start the next job
        // at once.
        m_running = false;
        emit finished(m_watcher.result());
    });
}

JobController::~JobController()
{
    // Disconnected first, so that no finished() is emitted from a controller being destroyed. The
    // wait below keeps the members alive until the worker has stopped using them.
    m_watcher.disconnect(this);
    if (m_running) {
        m_runner.cancel();
        m_watcher.waitForFinished();
    }
}

bool JobController::start(const JobPipeline& pipeline, int workers,
                          std::shared_ptr<PreparedCache> cache)
{
    if (m_running)
        return false;
    m_running = true;
    // Must come before the launch: a cancel left from the last job would stop this one, and a
    // reset after it could swallow a new cancel.
    m_runner.resetCancel();
    m_watcher.setFuture(QtConcurrent::run([this, pipeline, workers, cache] {
        return runJob(pipeline, m_runner, *m_progress, m_temp, workers, cache.get());
    }));
    return true;
}

void JobController::wait()
{
    // m_running stays true until the event loop delivers the watcher's signal, so start() called
    // straight after this still returns false.
    m_watcher.waitForFinished();
}

void JobController::cancel()
{
    if (m_running)
        m_runner.cancel();
}

} // namespace tarvo
