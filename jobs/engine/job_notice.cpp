/*
 * Condenses a finished job's report into a short title and a body of at most two lines, one for
 * what was made and one for what failed. Both lists of names go through the same shortening, so
 * the notice stays small however many files the job had.
 */
#include "jobs/engine/job_notice.h"

#include "tracklist/path_lists.h"

namespace tarvo
{

namespace
{

// A notice is read at a glance: a few names, then how many more.
QString someNames(const QStringList& names)
{
    // Five names a to e give "a, b, c и ещё 2"; three or fewer are listed in full.
    constexpr int Shown = 3;
    QString text = names.mid(0, Shown).join(QStringLiteral(", "));
    if (names.size() > Shown)
        text += QStringLiteral(" и ещё %1").arg(names.size() - Shown);
    return text;
}

} // namespace

JobNotice describeNotice(const JobReport& report)
{
    JobNotice notice;
    QString outcome;
    // Failures are tested before the stop, so a job that failed on a file and was then cancelled
    // reads as one with errors.
    if (report.succeeded())
        outcome = QStringLiteral("готово");
    else if (!report.failures.isEmpty())
        outcome = QStringLiteral("есть ошибки");
    else
        outcome = QStringLiteral("остановлено");
    notice.summary = report.title + QStringLiteral(": ") + outcome;

    QStringList made;
    for (const QString& file : report.files)
        made << fileNamePart(file);
    QStringList lines;
    lines << (made.isEmpty() ? QStringLiteral("Ничего не сделано.")
                             : QStringLiteral("Сделано: ") + someNames(made));
    if (!report.failures.isEmpty()) {
        QStringList failed;
        for (const JobFailure& failure : report.failures) {
            const QString name =
                failure.input.isEmpty() ? failure.step : fileNamePart(failure.input);
            // A file that failed twice is named once, while the figure in brackets below still
            // counts both failures.
            if (!name.isEmpty() && !failed.contains(name))
                failed << name;
        }
        lines << QStringLiteral("Не удалось (%1): %2")
                     .arg(report.failures.size())
                     .arg(someNames(failed));
    }
    notice.body = lines.join(QLatin1Char('\n'));
    return notice;
}

} // namespace tarvo
