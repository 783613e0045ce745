#include "jobs/engine/per_input_runner.h"

#include "jobs/engine/tool_steps.h"
#include "services/ffmpeg_progress.h"
#include "services/media_probe.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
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

    void finished(int index)
    {
        const QMutexLocker lock(&m_mutex);
        ++m_finished;
        m_within.remove(index);
        m_context.Status(m_text, m_base + m_finished, m_total);
    }

    // A file in hand is `fraction` done (from its tool's own progress): the bar moves
    // during a long file, by the sum of what the files in hand have done.
    void within(int index, double fraction)
    {
        const QMutexLocker lock(&m_mutex);
        m_within[index] = std::clamp(fraction, 0.0, 0.99);
        double done = 0;
        for (const double part : std::as_const(m_within))
            done += part;
        m_context.Within(m_base + m_finished + done);
    }

private:
    const JobContext& m_context;
    QMutex m_mutex;
    QString m_text;
    QHash<int, double> m_within; // the files in hand, by input
    int m_finished = 0;
    int m_base;
    int m_total;
};

} // namespace

// The inputs' probes, run a share at a time (see probeMediaTogether): the workers ask for
// them one by one, but a tool start is most of what a probe costs.
class ProbeBatches
{
public:
    // `order`: the inputs' indices in the order the workers take them; `probed`: whether
    // the input may be probed at all (a picture's length is known without).
    ProbeBatches(const QStringList& inputs, QList<int> order, const QList<bool>& probed,
                 int workers)
        : m_inputs(inputs), m_order(std::move(order)), m_probes(inputs.size()), m_workers(workers)
    {
        for (const bool input : probed)
            m_state << (input ? State::Open : State::Alone);
    }

    // A worker has started the input: no other worker's share takes it any more.
    void taken(int index)
    {
        const QMutexLocker lock(&m_mutex);
        if (m_state.at(index) == State::Open)
            m_state[index] = State::Taken;
    }

    // The input's probe, from a share already run or run now with the input; nothing when
    // it is to be probed alone.
    std::optional<MediaProbe> probe(InputWork& work)
    {
        QMutexLocker lock(&m_mutex);
        const int index = work.index;
        while (m_state.at(index) == State::Probing)
            m_done.wait(&m_mutex);
        if (m_state.at(index) == State::Probed)
            return m_probes.at(index);
        if (m_state.at(index) == State::Alone)
            return std::nullopt;

        const auto open = [this](int k) {
            // Only a regular file: a pipe or a device would hold the whole share's run.
            const QFileInfo file(m_inputs.at(k));
            return m_state.at(k) == State::Open && file.isFile() && file.isReadable();
        };
        const qsizetype left = std::count_if(m_order.cbegin(), m_order.cend(), open);
        // At most 32 others: a share of hundreds would hold its worker's own input for
        // seconds, and 32 already spread one tool start over 33 probes.
        const qsizetype share = std::min<qsizetype>((left + m_workers - 1) / m_workers, 32);
        QList<int> batch{index};
        QStringList paths{m_inputs.at(index)};
        for (const int k : m_order) {
            if (batch.size() > share)
                break;
            if (open(k) && !paths.contains(m_inputs.at(k))) {
                batch << k;
                paths << m_inputs.at(k);
            }
        }
        if (batch.size() == 1) {
            m_state[index] = State::Alone;
            return std::nullopt;
        }
        for (const int k : batch)
            m_state[k] = State::Probing;
        lock.unlock();

        const QList<std::optional<MediaProbe>> probes =
            probeMediaTogether(paths, work.context.runner());

        lock.relock();
        for (int k = 0; k < batch.size(); ++k) {
            m_state[batch.at(k)] = probes.at(k) ? State::Probed : State::Alone;
            if (probes.at(k))
                m_probes[batch.at(k)] = *probes.at(k);
        }
        m_done.wakeAll();
        return probes.first();
    }

private:
    // Open: nobody has it yet; Taken: its worker probes it when asked; Probing: in a share
    // being run; Probed: its report is here; Alone: its worker runs a probe of its own.
    enum class State { Open, Taken, Probing, Probed, Alone };

    QMutex m_mutex;
    QWaitCondition m_done;
    const QStringList m_inputs;
    const QList<int> m_order;
    QList<State> m_state;
    QList<MediaProbe> m_probes;
    const qsizetype m_workers;
};

void probeInput(InputWork& work)
{
    const std::optional<MediaProbe> together =
        work.probes ? work.probes->probe(work) : std::nullopt;
    const MediaProbe probe = together ? *together : probeMedia(work.input, work.context.runner());
    work.facts = readMediaFacts(work.input, probe.report);
    work.seconds = work.facts.length.seconds;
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
                               context, -1, JobReport{}, MediaFacts{}});
    FinishedCounter counter(context, options, n);

    const int workers = std::min(workerCount(context.workers()), n);
    QList<InputWork*> order;
    for (InputWork& item : works)
        order << &item;
    if (workers > 1) {
        // Largest first: the workers then finish close together, instead of one working
        // alone through a long input picked up last. Sizes stand in for the lengths,
        // known only after each input's probe.
        QList<qint64> sizes;
        for (const InputWork& item : works)
            sizes << QFileInfo(item.input).size();
        std::stable_sort(order.begin(), order.end(), [&sizes](InputWork* a, InputWork* b) {
            return sizes.at(a->index) > sizes.at(b->index);
        });
    }
    QList<int> takenOrder;
    for (const InputWork* item : order)
        takenOrder << item->index;
    QList<double> knownSeconds;
    QList<bool> probed;
    for (const QString& input : inputs) {
        knownSeconds << (options.knownSeconds ? options.knownSeconds(input) : -1.0);
        probed << !(knownSeconds.back() >= 0);
    }
    ProbeBatches probes(inputs, takenOrder, probed, workers);
    if (n > 1) {
        for (InputWork& item : works)
            item.probes = &probes;
    }

    const auto work = [&](InputWork& item) {
        if (item.context.cancelled())
            return;
        probes.taken(item.index);
        counter.started(options.statusText + item.input);
        if (checkInputStep(item.report, item.input)) {
            if (!QDir().mkdir(item.folder)) {
                addFailure(item.report, item.input, QStringLiteral("временная папка"), -1,
                           QStringLiteral("не удалось создать папку %1").arg(item.folder));
            } else {
                if (knownSeconds.at(item.index) >= 0) {
                    item.seconds = knownSeconds.at(item.index);
                    item.context.setTimeBoundMs(toolTimeBoundMs(item.seconds));
                } else if (options.probeLength) {
                    probeInput(item);
                } else {
                    item.context.setTimeBoundMs(toolTimeBoundMs(item.seconds));
                }
                // ffmpeg's statistics against the input's length, once that is known.
                const ToolTimeListener listener([&counter, &item](double seconds) {
                    if (item.seconds > 0)
                        counter.within(item.index, seconds / item.seconds);
                });
                madeByInput[item.index] = chain(item) && !item.context.cancelled();
            }
        }
        counter.finished(item.index);
    };

    if (workers == 1) {
        for (InputWork& item : works)
            work(item);
    } else {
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
