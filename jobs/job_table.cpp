#include "jobs/job_table.h"

#include "jobs/converter/converter.h"
#include "jobs/jingle/jingle.h"
#include "jobs/join_mp3/join_mp3.h"
#include "jobs/join_mp4/join_mp4.h"
#include "jobs/rotation/rotation_build.h"
#include "jobs/rotation/shops_run.h"

namespace tarvo
{

const QList<JobDefinition>& jobTable()
{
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

PreparedJob prepareJob(const JobDefinition& job, const JobRequest& request)
{
    PreparedJob prepared = job.prepare(request);
    if (prepared.refusal.isEmpty() && prepared.listing.isEmpty() && job.needsFiles &&
        request.files.isEmpty()) {
        prepared.refusal = NoInputsGiven;
        prepared.pipeline = {};
    }
    return prepared;
}

} // namespace tarvo
