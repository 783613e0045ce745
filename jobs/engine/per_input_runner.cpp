#include "jobs/engine/per_input_runner.h"

#include "jobs/engine/tool_steps.h"
#include "services/media_probe.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <numeric>

namespace tarvo
{

int workerCount(int requested)
{
    return requested > 0 ? requested : std::max(1, QThread::idealThreadCount());
}

namespace
{

// Serialises the inputs' status calls so that the count only grows.
class FinishedCounter
{
public:
    FinishedCounter(const JobContext& context, const PerInputOptions& options, int inputs)
        : m_context(context), m_base(options.progressBase),
          m_total(options.progressTotal > 0 ? options.progressTotal : inputs)
    {
    }

    void started(const QString& text)
    {
        const QMutexLocker lock(&m_mutex);
        m_text = text;
        m_context.Status(m_text, m_base + m_finished, m_total);
    }

    void finished()
    {
        const QMutexLocker lock(&m_mutex);
        ++m_finished;
        m_context.Status(m_text, m_base + m_finished, m_total);
    }

private:
    const JobContext& m_context;
    QMutex m_mutex;
    QString m_text;
    int m_finished = 0;
    int m_base;
    int m_total;
};

} // namespace

void probeInput(InputWork& work)
{
    MediaProbe probe = probeMedia(work.input, work.context.runner());
    work.seconds = probe.seconds;
    work.mediaReport = std::move(probe.report);
    work.context.setTimeBoundMs(toolTimeBoundMs(work.seconds));
}

QList<bool> runPerInput(JobContext& context, JobReport& report, const QStringList& inputs,
                        const InputChain& chain, const PerInputOptions& options)
{
    const int n = int(inputs.size());
    QList<bool> made(n, false);
    if (n == 0)
        return made;
    bool* const madeByInput = made.data(); // written from the workers, no detach there
    const QString temp = jobTempFolder(context, report);
    if (temp.isEmpty())
        return made;

    QList<InputWork> works;
    works.reserve(n);
    for (int k = 0; k < n; ++k)
        works.append(InputWork{k, inputs.at(k), temp + QString::number(k) + QLatin1Char('/'),
                               context, -1, JobReport{}, QString()});
    FinishedCounter counter(context, options, n);

    const auto work = [&](InputWork& item) {
        if (item.context.cancelled())
            return;
        counter.started(options.statusText + item.input);
        if (checkInputStep(item.report, item.input)) {
            if (!QDir().mkdir(item.folder)) {
                addFailure(item.report, item.input, QStringLiteral("временная папка"), -1,
                           QStringLiteral("не удалось создать папку %1").arg(item.folder));
            } else {
                const double known = options.knownSeconds ? options.knownSeconds(item.input) : -1.0;
                if (known >= 0) {
                    item.seconds = known;
                    item.context.setTimeBoundMs(toolTimeBoundMs(item.seconds));
                } else if (options.probeLength) {
                    probeInput(item);
                } else {
                    item.context.setTimeBoundMs(toolTimeBoundMs(item.seconds));
                }
                madeByInput[item.index] = chain(item) && !item.context.cancelled();
            }
        }
        counter.finished();
    };

    const int workers = std::min(workerCount(context.workers()), n);
    if (workers == 1) {
        for (InputWork& item : works)
            work(item);
    } else {
        // Largest first: the workers then finish close together, instead of one working
        // alone through a long input picked up last. Sizes stand in for the lengths,
        // known only after each input's probe.
        QList<InputWork*> order;
        QList<qint64> sizes;
        for (InputWork& item : works) {
            order << &item;
            sizes << QFileInfo(item.input).size();
        }
        std::stable_sort(order.begin(), order.end(), [&sizes](InputWork* a, InputWork* b) {
            return sizes.at(a->index) > sizes.at(b->index);
        });
        QThreadPool pool;
        pool.setMaxThreadCount(workers);
        QtConcurrent::blockingMap(&pool, order, [&work](InputWork* item) { work(*item); });
    }
    for (const InputWork& item : works)
        report.failures += item.report.failures;
    for (const InputWork& item : works) {
        report.notices += item.report.notices;
        report.preparedInputs += item.report.preparedInputs;
        report.cachedInputs += item.report.cachedInputs;
    }
    return made;
}

} // namespace tarvo
