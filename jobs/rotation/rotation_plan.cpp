#include "jobs/rotation/rotation_plan.h"

#include <QQueue>

namespace tarvo
{

namespace
{

const QString Rolic = QStringLiteral("R");
const QString Music = QStringLiteral("M");

void append(RotationPlan& plan, const QStringList& list, const QString& type, int index)
{
    plan.paths.append(list.at(index));
    plan.types.append(type);
    plan.sources.append(index);
}

// Every commercial once; the music cycles in list order between them.
void rolicLed(const QStringList& music, const QStringList& rolics, bool primaryRolic, int step,
              RotationPlan& plan)
{
    QQueue<int> musicQueue;
    for (int index = 0; index < music.size(); ++index)
        musicQueue.enqueue(index);
    int next = 0;
    if (primaryRolic && next < rolics.size())
        append(plan, rolics, Rolic, next++);
    for (; next < rolics.size(); ++next) {
        for (int track = 0; track < step && !musicQueue.isEmpty(); ++track) {
            const int index = musicQueue.dequeue();
            musicQueue.enqueue(index);
            append(plan, music, Music, index);
        }
        append(plan, rolics, Rolic, next);
    }
}

// Every track once; a commercial before each `step` tracks, the commercials cycling.
void musicLed(const QStringList& music, const QStringList& rolics, bool primaryRolic, int step,
              RotationPlan& plan)
{
    QQueue<int> rolicQueue;
    for (int index = 0; index < rolics.size(); ++index)
        rolicQueue.enqueue(index);
    for (int track = 0; track < music.size(); ++track) {
        if (track % step == 0 && !rolicQueue.isEmpty()) {
            const int index = rolicQueue.dequeue();
            rolicQueue.enqueue(index);
            append(plan, rolics, Rolic, index);
        }
        append(plan, music, Music, track);
    }
    if (!primaryRolic && !rolics.isEmpty()) {
        plan.paths.removeFirst();
        plan.types.removeFirst();
        plan.sources.removeFirst();
    }
}

} // namespace

bool buildRotationPlan(const QStringList& music, const QStringList& rolics, bool primaryRolic,
                       int step, RotationPlan& plan)
{
    if (step < 1)
        return false;
    plan = {};
    if (qint64(rolics.size()) * step > music.size())
        rolicLed(music, rolics, primaryRolic, step, plan);
    else
        musicLed(music, rolics, primaryRolic, step, plan);
    return true;
}

bool Lister_Mixer(const QStringList& MusicList, const QStringList& RolicList,
                  QStringList& TypesList, QStringList& ResultList, bool PrimaryRolic, int Step)
{
    RotationPlan plan;
    if (!buildRotationPlan(MusicList, RolicList, PrimaryRolic, Step, plan))
        return false;
    ResultList = plan.paths;
    TypesList = plan.types;
    return true;
}

} // namespace tarvo
