#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"
#include "jobs/engine/prepared_facts.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tarvo
{

// A file mp3gain levelled, checked in this process: its true peak measured, and how far
// mp3gain held its gain back (read from `levelOutput`, what the level step printed). Empty
// when it could not be measured (a notice says so; the file was still made and checked).
std::optional<PreparedFacts::Mp3gain> checkMp3gainLevel(JobContext& context, JobReport& report,
                                                        const QString& input, const QString& file,
                                                        const QString& levelOutput);

// What the user is told of such a file: "«x.mp3»: тише цели на 46,7 дБ: mp3gain ограничил
// усиление, чтобы не было перегрузки", "«x.mp3»: истинный пик +0,4 dBTP, выше 0 dBTP:
// при воспроизведении звук может исказиться". Nothing for a file within full scale at its
// whole gain.
QStringList mp3gainNotices(const QString& input, const PreparedFacts::Mp3gain& level);

} // namespace tarvo
