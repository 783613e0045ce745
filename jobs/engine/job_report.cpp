#include "jobs/engine/job_report.h"

#include "jobs/engine/failure_reason.h"
#include "jobs/engine/made_summary.h"
#include "services/journal.h"

#include <QFileInfo>

namespace tarvo
{

namespace
{

QString firstLine(const QString& words)
{
    const QStringList lines = words.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.first().trimmed();
}

QString doneText(const JobReport& report)
{
    return QStringLiteral("Готово: %1 из %2").arg(report.done).arg(report.total);
}

} // namespace

JobMessage describeReport(const JobReport& report)
{
    JobMessage message;
    QStringList notes = report.notices;
    if (!report.note.isEmpty())
        notes.prepend(report.note);
    message.note = notes.join(QLatin1Char('\n'));
    message.summary = madeSummary(report);
    message.loudness = loudnessLines(report);
    message.folder = madeFolder(report);
    // The job's own first line stays first; what was made follows it.
    const auto withSummary = [&message](const QString& first) {
        return message.summary.isEmpty()
                   ? first
                   : first + QStringLiteral("\n\n") + message.summary.join(QLatin1Char('\n'));
    };
    if (report.succeeded()) {
        message.text =
            withSummary(report.successText.isEmpty() ? QStringLiteral("Процесс завершен!")
                                                     : report.successText);
        return message;
    }
    if (report.failures.isEmpty()) {
        message.text =
            withSummary(QStringLiteral("Задание остановлено. %1.").arg(doneText(report)));
        message.status = QStringLiteral("Остановлено. %1").arg(doneText(report));
        return message;
    }

    message.failure = true;
    QStringList summary;
    QStringList details;
    for (const JobFailure& failure : report.failures) {
        const QString name = QFileInfo(failure.input).fileName();
        QString line =
            QStringLiteral("%1 — %2").arg(name.isEmpty() ? failure.input : name, failure.step);
        const bool stoppedByBound = failure.exitCode == JobFailure::StoppedByTimeBound;
        // A tool stopped by its bound: the run's first line says so; its last is the tool's
        // progress at that moment.
        // Otherwise what the words most likely mean, in Russian; the words themselves go
        // to the details below.
        const QString said =
            stoppedByBound ? firstLine(failure.words) : failureReasonLine(failure.words);
        if (!said.isEmpty())
            line += QStringLiteral(": ") + said;
        summary << line;
        // A tool killed for taking too long has no exit status: the kill's signal number
        // would read as one.
        const QString exitCode =
            stoppedByBound         ? QStringLiteral("нет (остановлена по истечении отведённого времени)")
            : failure.exitCode < 0 ? QStringLiteral("нет")
                                   : QString::number(failure.exitCode);
        details << QStringLiteral("%1\nШаг: %2\nКод завершения: %3\n%4")
                       .arg(failure.input, failure.step, exitCode, failure.words)
                       .trimmed();
    }
    QString first = QStringLiteral("Не все файлы обработаны. %1.\nОшибки:\n%2")
                        .arg(doneText(report), summary.join(QLatin1Char('\n')));
    if (report.cancelled)
        first += QStringLiteral("\nЗадание остановлено.");
    message.text = withSummary(first);
    message.details = details.join(QStringLiteral("\n\n"));
    message.status = doneText(report);
    return message;
}

bool saveJobJournal(const QString& journalFile, const JobReport& report, QString* error)
{
    return Jornal_Save(journalFile, report.journalLines, report.title, QDateTime::currentDateTime(),
                       error);
}

} // namespace tarvo
