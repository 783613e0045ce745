// mediainfo's reports, text and JSON, as the jobs read them: any bytes a tool prints give
// a length that is unknown (-1) or a real one, and a report split among several files
// gives each file only a report that names it.
#include "jobs/common/media_tracks.h"
#include "services/command_runner.h"
#include "services/media_probe.h"
#include "support/input_file.h"

#include <cmath>
#include <cstdlib>

namespace
{

bool isLength(double seconds)
{
    return seconds == -1 || (std::isfinite(seconds) && seconds >= 0);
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
    if (!isLength(tarvo::reportSeconds(report)) ||
        !isLength(tarvo::reportSeconds(report, QStringLiteral("Audio"))))
        std::abort();
    if (tarvo::isCommonMp3Report(report) && !tarvo::reportHasTrack(report, QStringLiteral("Audio")))
        std::abort();

    const tarvo::MediaTracks tracks =
        tarvo::parseMediaTracks(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!isLength(tracks.seconds) || !isLength(tracks.videoSeconds) || tracks.width < -1 ||
        tracks.height < -1 || tracks.channels < 0 || tracks.sampleRate < 0 || tracks.bitRate < 0)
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
            !report.contains(own.trimmed()) || !isLength(probes.at(k)->seconds))
            std::abort();
    }
    return 0;
}
