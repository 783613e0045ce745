#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"
#include "services/media_facts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tarvo
{

// How many inputs are worked on at once: as asked for when 1 or more, otherwise one per
// core. The only place that decides it.
int workerCount(int requested);

class ProbeBatches;

// One input as its chain of tool runs sees it.
struct InputWork {
    int index = 0;       // position among the job's inputs
    QString input;       // the input's full path
    QString folder;      // a temporary folder of its own, ending in "/"
    JobContext context;  // the job's, with this input's time bound
    double seconds = -1; // the input's media length, -1 when unknown
    JobReport report;    // what this input's chain failed at
    // What the probe found of the input (its mediainfo report, an MP3's frames): read again
    // by chains that ask its form, its tracks or its sound's length.
    MediaFacts facts;
    ProbeBatches* probes = nullptr; // the job's inputs probed together, when there are several
};

// The chain of one input: true when the input got its output.
using InputChain = std::function<bool(InputWork&)>;

struct PerInputOptions {
    QString statusText = QStringLiteral("Работаю с файлом: "); // followed by the input
    // The length a job already knows for an input (a picture becomes a clip of the
    // picture seconds), or -1 to leave it to the probe. Such an input is not probed.
    std::function<double(const QString& input)> knownSeconds = {};
    // Progress shown as the inputs finish, counted after this many earlier steps out of
    // `progressTotal` (0: the number of inputs).
    int progressBase = 0;
    int progressTotal = 0;
    // Probe each input's length (and facts) before its chain. A chain that learns
    // the length another way turns it off: its first tool then runs with the bound an
    // input of unknown length gets, and seconds stays -1.
    bool probeLength = true;
};

// Probes the input's facts (one mediainfo report, an MP3's frames) and bounds its tools by
// its length:
// what the runner does before each chain unless told not to (a chain that may not need
// the probe, its input's prepared form being in the cache, calls it itself). The first
// probe a worker asks for also probes a share of the inputs no worker has taken yet, in
// the same tool run.
void probeInput(InputWork& work);

// Runs the chain of every input on one bounded pool (workerCount(context.workers())
// at once, the largest files first; 1 means strictly one after another, in order). An
// input that is not a regular readable file is refused without running its chain. Each
// input gets its own temporary folder, so no two share a file name. Progress is
// Status(text, finished, n), never going backwards, its text naming an input being worked
// on. Failures are added to `report` in input order. After cancel nothing new starts (the
// runner has killed every running tool). Returns for each input whether its chain
// succeeded.
QList<bool> runPerInput(JobContext& context, JobReport& report, const QStringList& inputs,
                        const InputChain& chain, const PerInputOptions& options = {});

} // namespace tarvo
