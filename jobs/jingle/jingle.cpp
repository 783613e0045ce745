#include "jobs/jingle/jingle.h"

#include "jobs/engine/staged_output.h"
#include "jobs/engine/tool_steps.h"

#include <QFile>
#include <QFileInfo>

namespace tarvo
{

QString checkJingleInputs(const JingleOptions& options)
{
    if (options.outputDir.isEmpty() || !QFileInfo(options.outputDir).isDir())
        return QStringLiteral("Укажите существующую директорию выгрузки");
    if (options.jingleFile.isEmpty() || !QFileInfo(options.jingleFile).isFile())
        return QStringLiteral("Файл джингла не найден");
    return {};
}

QString jingleOutputFile(const QString& outputDir, const QString& source)
{
    const QString name =
        QStringLiteral("jingle_") + QFileInfo(source).fileName() + QStringLiteral("_.mp3");
    return QFileInfo(joinPath(outputDir, name)).absoluteFilePath();
}

JobReport Jingle_Convert(const JingleOptions& options, JobContext& context)
{
    JobReport report;
    report.title = JingleCaption;
    const QStringList commercials = absolutePaths(options.commercials);
    report.journalLines = commercials;
    const int n = int(commercials.size());
    report.total = n;

    const QString temp = jobTempFolder(context, report);
    if (temp.isEmpty())
        return report;
    const QString jingle = QFileInfo(options.jingleFile).absoluteFilePath();
    const QString jingleCopy = temp + QStringLiteral("tarvoltd_jingle.mp3");
    const QString commercialCopy = temp + QStringLiteral("tarvoltd_temp.mp3");
    const QString listFile = temp + QStringLiteral("veskinput.txt");

    if (!runStep(context, report, jingle, step::Convert, QStringLiteral("ffmpeg"),
                 commonMp3Arguments(jingle, jingleCopy), jingleCopy) ||
        !runStep(context, report, jingle, step::Level, QStringLiteral("mp3gain"),
                 mp3gainArguments(jingleCopy)))
        return context.cancelled() ? stopped(report) : report;

    for (int i = 0; i < n; ++i) {
        const QString& source = commercials.at(i);
        context.Status(QStringLiteral("Работаю с файлом: ") + source, i, n);
        const QString outputFile = jingleOutputFile(options.outputDir, source);
        // The previous commercial's copy must not stand in for this one.
        QFile::remove(commercialCopy);
        QString error;
        bool made = runStep(context, report, source, step::Convert, QStringLiteral("ffmpeg"),
                            commonMp3Arguments(source, commercialCopy), commercialCopy) &&
                    runStep(context, report, source, step::Level, QStringLiteral("mp3gain"),
                            mp3gainArguments(commercialCopy));
        if (made && !writeConcatList(listFile, {jingleCopy, commercialCopy}, &error)) {
            addFailure(report, source, step::Join, -1, error);
            made = false;
        }
        if (made) {
            StagedOutput output(outputFile);
            made = output.open(&error);
            if (!made)
                addFailure(report, source, step::Deliver, -1, error);
            made = made &&
                   runStep(context, report, source, step::Join, QStringLiteral("ffmpeg"),
                           concatJoinArguments(listFile, output.path()), output.path()) &&
                   runStep(context, report, source, step::Level, QStringLiteral("mp3gain"),
                           mp3gainArguments(output.path()));
            if (made && !context.cancelled()) {
                made = output.commit(&error);
                if (!made)
                    addFailure(report, source, step::Deliver, -1, error);
            }
        }
        if (made) {
            // Two commercials of one name share an output; the later one replaced it.
            report.files.removeAll(outputFile);
            report.files << outputFile;
            ++report.done;
        }
        if (context.cancelled())
            return stopped(report);
    }
    context.Status(QString(), 0, 0);
    return report;
}

} // namespace tarvo
