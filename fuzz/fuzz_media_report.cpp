// mediainfo's text reports as the jobs read them: any bytes a tool prints give facts whose
// lengths are unknown (-1) or real and whose figures are no negative counts, and a report
// split among several files gives each file only a report that names it.
#include "services/command_runner.h"
#include "services/media_facts.h"
#include "services/media_probe.h"
#include "support/input_file.h"

#include <cmath>
#include <cstdlib>

namespace
{

bool isLength(const tarvo::MediaLength& length)
{
    return (length.seconds == -1 || (std::isfinite(length.seconds) && length.seconds >= 0)) &&
           std::isfinite(length.uncertainty) && length.uncertainty >= 0;
}

bool isFacts(const tarvo::MediaFacts& facts)
{
    return isLength(facts.length) && isLength(facts.audio.length) && isLength(facts.video.length) &&
           facts.audio.channels >= 0 && facts.audio.sampleRate >= 0 && facts.audio.bitRate >= 0 &&
           facts.video.width >= 0 && facts.video.height >= 0 && facts.audioTracks >= 0 &&
           // The common form is an MP3 with a sound track, whatever the report says.
           (!facts.isCommonMp3() || facts.audio.present);
}

// A mediainfo that prints the input, whatever it is asked.
class PrintingRunner : public tarvo::ToolRunner
{
public:
    explicit PrintingRunner(const QString& output) : m_output(output) {}

    tarvo::ToolRun run(const QString& program, const QStringList& arguments, tarvo::RunOptions,
                       int timeoutMs) override
    {
        tarvo::ToolRun run;
        run.program = program;
        run.resolved = QStringLiteral("/usr/bin/") + program;
        run.arguments = arguments;
        run.started = true;
        run.exitCode = 0;
        run.timeoutMs = timeoutMs;
        run.output = m_output;
        return run;
    }

private:
    QString m_output;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString report = tarvo::fuzz::inputText(data, size);
    if (!isFacts(tarvo::factsFromReport(report)))
        std::abort();

    // The files a run over several was given: the ones the report may name.
    const QStringList paths{QStringLiteral("/a.mp3"), QStringLiteral("-b.mp3"),
                            QStringLiteral("/c d.wav")};
    PrintingRunner runner(report);
    const QList<std::optional<tarvo::MediaProbe>> probes = tarvo::probeMediaTogether(paths, runner);
    if (probes.size() != paths.size())
        std::abort();
    for (qsizetype k = 0; k < probes.size(); ++k) {
        if (!probes.at(k))
            continue;
        const QString& own = probes.at(k)->report;
        const QString target = paths.at(k).startsWith(QLatin1Char('-'))
                                   ? QStringLiteral("./") + paths.at(k)
                                   : paths.at(k);
        if (!own.startsWith(QLatin1String("General\n")) || !own.contains(target) ||
            !report.contains(own.trimmed()))
            std::abort();
    }
    return 0;
}
