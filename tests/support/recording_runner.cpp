/*
 * Lets a hook see each tool call, has a fake answer it or passes it to the real runner, then keeps
 * the outcome in a mutex-guarded list that the getters copy.
 */
#include "support/recording_runner.h"

namespace tarvo::test
{

ToolRun RecordingRunner::run(const QString& program, const QStringList& arguments,
                             RunOptions options, int timeoutMs)
{
    if (beforeRun)
        beforeRun(program, arguments);
    ToolRun result;
    result.program = program;
    result.arguments = arguments;
    result.timeoutMs = timeoutMs;
    // A fake that returns false loses whatever it wrote to the result, since the real run
    // overwrites it.
    if (!(fake && fake(program, arguments, result)))
        result = ToolRunner::run(program, arguments, options, timeoutMs);
    QMutexLocker lock(&m_mutex);
    m_runs << result;
    return result;
}

QList<ToolRun> RecordingRunner::runs() const
{
    QMutexLocker lock(&m_mutex);
    return m_runs;
}

QList<ToolRun> RecordingRunner::runsOf(const QString& program) const
{
    QList<ToolRun> found;
    for (const ToolRun& run : runs())
        if (run.program == program)
            found << run;
    return found;
}

} // namespace tarvo::test
