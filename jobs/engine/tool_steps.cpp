#include "jobs/engine/tool_steps.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tarvo
{

QStringList commonMp3Arguments(const QString& input, const QString& output)
{
    return {QStringLiteral("-i"),    input,
            QStringLiteral("-vn"),   QStringLiteral("-ar"),
            QStringLiteral("44100"), QStringLiteral("-ac"),
            QStringLiteral("1"),     QStringLiteral("-b:a"),
            QStringLiteral("192k"),  QStringLiteral("-f"),
            QStringLiteral("mp3"),   output,
            QStringLiteral("-y")};
}

QStringList mp3gainArguments(const QString& file, const QString& gain)
{
    return {QStringLiteral("-c"),
            QStringLiteral("-p"),
            QStringLiteral("-r"),
            QStringLiteral("-d"),
            gain,
            file};
}

QStringList concatJoinArguments(const QString& listFile, const QString& output)
{
    return {QStringLiteral("-f"),     QStringLiteral("concat"), QStringLiteral("-safe"),
            QStringLiteral("0"),      QStringLiteral("-i"),     listFile,
            QStringLiteral("-codec"), QStringLiteral("copy"),   output,
            QStringLiteral("-y")};
}

QString concatLine(const QString& path)
{
    QString escaped = path;
    escaped.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QStringLiteral("file '") + escaped + QLatin1Char('\'');
}

QByteArray concatList(const QStringList& files)
{
    QByteArray text;
    for (const QString& file : files)
        text += concatLine(file).toUtf8() + '\n';
    return text;
}

bool writeConcatList(const QString& listFile, const QStringList& files, QString* error)
{
    QSaveFile file(listFile);
    if (file.open(QIODevice::WriteOnly) && file.write(concatList(files)) >= 0 && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("не удалось записать %1: %2").arg(listFile, file.errorString());
    return false;
}

QStringList absolutePaths(const QStringList& paths)
{
    QStringList absolute;
    for (const QString& path : paths)
        absolute << QFileInfo(path).absoluteFilePath();
    return absolute;
}

QString jobTempFolder(JobContext& context, JobReport& report)
{
    const QString temp = context.temp().GetAppTemp();
    if (temp.isEmpty())
        addFailure(report, context.temp().path(), QStringLiteral("временная папка"), -1,
                   QStringLiteral("не удалось создать временную папку"));
    return temp;
}

bool toolSucceeded(const ToolRun& run)
{
    if (!run.ok())
        return false;
    if (run.program == QLatin1String("mid3v2"))
        return run.errorOutput.trimmed().isEmpty();
    return true;
}

bool isNonEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

void addFailure(JobReport& report, const QString& input, const QString& stepName, int exitCode,
                const QString& words)
{
    report.failures << JobFailure{input, stepName, exitCode, words};
}

bool runStep(JobContext& context, JobReport& report, const QString& input, const QString& stepName,
             const QString& program, const QStringList& arguments, const QString& makesFile,
             ToolRun* result)
{
    if (context.cancelled())
        return false;
    const ToolRun run = context.runner().run(program, arguments);
    if (result)
        *result = run;
    if (context.cancelled())
        return false;
    const int exitCode = run.started && !run.crashed ? run.exitCode : -1;
    if (!toolSucceeded(run)) {
        addFailure(report, input, stepName, exitCode, run.diagnostics());
        return false;
    }
    if (!makesFile.isEmpty() && !isNonEmptyFile(makesFile)) {
        QString words = run.diagnostics();
        words += (words.isEmpty() ? QString() : QStringLiteral("\n")) +
                 QStringLiteral("%1 не создала файл %2").arg(program, makesFile);
        addFailure(report, input, stepName, exitCode, words);
        return false;
    }
    return true;
}

bool copyStep(JobContext& context, JobReport& report, const QString& source, const QString& target)
{
    if (context.cancelled())
        return false;
    QFile::remove(target);
    QFile file(source);
    if (file.copy(target) && isNonEmptyFile(target))
        return true;
    addFailure(report, source, step::Copy, -1,
               QStringLiteral("не удалось скопировать в %1: %2").arg(target, file.errorString()));
    return false;
}

} // namespace tarvo
