/*
 * Holds the list of jobs, finds a job by its command and turns a request into a PreparedJob.
 * prepareJob checks the option values before it calls the job's own prepare, so prepare is not
 * reached with a value its option refuses. Refusals come back as text in the PreparedJob.
 */
#include "jobs/job_table.h"

#include "jobs/converter/converter.h"
#include "jobs/jingle/jingle.h"
#include "jobs/join_mp3/join_mp3.h"
#include "jobs/join_mp4/join_mp4.h"
#include "jobs/rotation/chain/shops_run.h"
#include "jobs/rotation/rotation_build.h"

namespace tarvo
{

const QList<JobDefinition>& jobTable()
{
    // Built once, on the first call, and constant afterwards, so the pointers findJob returns stay
    // valid while the program runs.
    static const QList<JobDefinition> table{
        joinMp3Job(), rotationJob(), jingleJob(), joinMp4Job(), convertJob(), rotationsJob(),
    };
    return table;
}

const JobDefinition* findJob(const QString& command)
{
    for (const JobDefinition& job : jobTable()) {
        if (job.command == command)
            return &job;
    }
    return nullptr;
}

QString optionValueProblem(const JobDefinition& job, const JobRequest& request)
{
    for (const JobOption& option : job.options) {
        if (!option.check)
            continue;
        for (const QString& value : request.all(option.name)) {
            if (value.isEmpty())
                continue;
            if (QString wrong = option.check(value); !wrong.isEmpty())
                return wrong;
        }
    }
    return {};
}

PreparedJob prepareJob(const JobDefinition& job, const JobRequest& request)
{
    // tarvo-cli checks what is typed as it reads it; the window's edits and a shops file's
    // values come this way only.
    if (QString wrong = optionValueProblem(job, request); !wrong.isEmpty()) {
        PreparedJob refused;
        // Option checks word their problem in lower case; here it stands alone as a sentence. The
        // text is not empty, so index 0 exists.
        wrong[0] = wrong[0].toUpper();
        refused.refusal = wrong;
        return refused;
    }
    PreparedJob prepared = job.prepare(request);
    // The job's own refusal goes first and is not overwritten, and a request answered with a
    // listing needs no files.
    if (prepared.refusal.isEmpty() && prepared.listing.isEmpty() && job.needsFiles &&
        request.files.isEmpty()) {
        prepared.refusal = NoInputsGiven;
        prepared.pipeline = {};
    }
    return prepared;
}

} // namespace tarvo
