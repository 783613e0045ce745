#include "jobs/rotation/rotation_build.h"

#include "jobs/common/output_names.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/chain/previous_rotation.h"
#include "jobs/rotation/rotation_parts.h"
#include "jobs/rotation/rotation_rules.h"
#include "services/text_line.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarvo
{

namespace
{

const QString NoOutputFolder = QStringLiteral("Рабочая директория не найдена!");

} // namespace

QString checkRotationInputs(const RotationBuildOptions& options)
{
    if (options.outputDir.isEmpty() || !QFileInfo(options.outputDir).isDir())
        return NoOutputFolder;
    if (options.plan.isEmpty())
        return RotationEmptyPlan;
    // A playlist line can neither hold such a name nor change it: the entry would then
    // point at no file of the archive.
    for (const QString& source : options.plan) {
        const QString name = QFileInfo(source).fileName();
        if (hasControlCharacters(name))
            return QStringLiteral("В имени файла «%1» есть управляющий символ (перевод строки, "
                                  "табуляция или другой, здесь он показан как %2): список "
                                  "воспроизведения не может сослаться на такой файл. "
                                  "Переименуйте файл.")
                .arg(singleLine(name), QChar(ControlMark));
    }
    // Refused before any tool runs: a folder holding another rotation's numbers would
    // play the two mixed.
    if (options.loose && options.movePrevious)
        return previousRotationProblem(options.outputDir, int(options.plan.size()));
    if (options.loose) {
        if (const int inTheWay = numberedFilesInTheWay(options.outputDir, int(options.plan.size())))
            return QStringLiteral("В папке %1 уже есть пронумерованные файлы с номерами этой "
                                  "ротации (%2): выгрузка перемешала бы две ротации. Выберите "
                                  "пустую папку или уберите эти файлы.")
                .arg(QFileInfo(options.outputDir).absoluteFilePath())
                .arg(inTheWay);
    }
    return {};
}

QString rotationPosition(int position)
{
    return QStringLiteral("%1").arg(position, 5, 10, QLatin1Char('0'));
}

QString rotationFileName(int position, const QString& source)
{
    return rotationPosition(position) + QLatin1Char('_') + QFileInfo(source).fileName() +
           QStringLiteral(".mp3");
}

QString rotationArchiveFile(const QString& outputDir, const QString& baseName,
                            const QDateTime& packed)
{
    return stampedOutputFile(outputDir, baseName, packed, QStringLiteral("zip"));
}

QString rotationGain(const QString& type)
{
    return type == QLatin1String("R") ? QStringLiteral("6") : QStringLiteral("3");
}

QStringList rotationListing(const QStringList& plan, const QStringList& types)
{
    QStringList lines;
    for (int position = 0; position < plan.size(); ++position)
        lines << QStringLiteral("%1 %2 %3")
                     .arg(rotationPosition(position), types.value(position), plan.at(position));
    return lines;
}

QStringList placedFiles(const QString& numbered, const QStringList& plan,
                        const QList<RotationEntry>& entries)
{
    QStringList files;
    for (int position = 0; position < plan.size(); ++position) {
        if (entries.value(position).placed)
            files << numbered + rotationFileName(position, plan.at(position));
    }
    return files;
}

MadeOutput madeEntry(const QString& name, const QString& type, const RotationEntry& entry)
{
    return MadeOutput{name, entry.seconds, type, entry.loudness};
}

QString rotationPlaylistName(const QString& baseName)
{
    const QString base = QFileInfo(baseName).fileName();
    return (base.isEmpty() ? QStringLiteral("playlist") : base) + QStringLiteral(".m3u8");
}

QByteArray rotationPlaylist(const QStringList& plan, const QList<RotationEntry>& entries)
{
    QByteArray text("#EXTM3U\n");
    for (int position = 0; position < plan.size(); ++position) {
        const RotationEntry& entry = entries.value(position);
        if (!entry.placed)
            continue;
        // Whole seconds, -1 for a length not known, as players expect; a length no whole
        // number holds (a tool's report may say anything) is not known either.
        const qint64 seconds =
            entry.seconds >= 0 && entry.seconds < 1e15 ? qRound64(entry.seconds) : -1;
        // A name's control character would start a line of its own (checkRotationInputs
        // refuses such names before the build; this keeps the lines whole regardless).
        text += QStringLiteral("#EXTINF:%1,%2\n%3\n")
                    .arg(seconds)
                    .arg(singleLine(QFileInfo(plan.at(position)).completeBaseName()),
                         singleLine(rotationFileName(position, plan.at(position))))
                    .toUtf8();
    }
    return text;
}

QString writeRotationPlaylist(const RotationBuildOptions& options, const QStringList& plan,
                              const QList<RotationEntry>& entries, const QString& temp,
                              JobReport& report)
{
    const QString folder = temp + QStringLiteral("playlist/");
    const QString path = folder + rotationPlaylistName(options.baseName);
    QFile file(path);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(rotationPlaylist(plan, entries)) < 0 || !file.flush()) {
        addFailure(report, path, RotationPlaylistStep, -1,
                   QStringLiteral("не удалось записать список воспроизведения: ") +
                       file.errorString());
        return {};
    }
    return path;
}

JobReport buildRotation(const RotationBuildOptions& options, JobContext& context)
{
    JobReport report;
    report.title = RotationCaption;
    report.peakCeiling = options.level.peakCeiling();
    const QStringList plan = absolutePaths(options.plan);
    report.journalLines = plan;
    for (const QString& notice : options.notices)
        report.journalLines << journalRemark(notice);
    report.total = int(plan.size());
    report.notices << options.notices;
    if (plan.isEmpty()) {
        addFailure(report, options.outputDir, RotationPackStep, -1, RotationEmptyPlan);
        return report;
    }
    const QString temp = jobTempFolder(context, report);
    if (temp.isEmpty())
        return report;
    const QString numbered = temp + QStringLiteral("numbered/");
    if (!QDir().mkpath(numbered)) {
        addFailure(report, numbered, QStringLiteral("временная папка"), -1,
                   QStringLiteral("не удалось создать папку %1").arg(numbered));
        return report;
    }

    report.plannedEntries = int(plan.size());
    // Loose files are measured as they are made; for an archive the measuring waits for
    // the packing, where it costs no time: zip keeps only one core busy.
    QList<RotationEntry> entries = Lister_Convert(plan, options.types, numbered, context, report,
                                                  options.loudness && options.loose, options.level);
    if (context.cancelled())
        return stopped(report);
    context.Status(QStringLiteral("Нормализация громкости..."), -1, -1);
    // With every entry failed there is nothing to deliver (zip would refuse to pack nothing).
    if (!placedFiles(numbered, plan, entries).isEmpty()) {
        if (options.loose) {
            deliverLoose(options, plan, entries, numbered, temp, context, report);
        } else {
            JobReport measured;
            const auto measure = [&] {
                measureEntries(plan, options.types, numbered, entries, context, measured);
            };
            packArchive(options, plan, entries, numbered, temp, context, report,
                        options.loudness && !options.level.byLoudness()
                            ? std::function<void()>(measure)
                            : nullptr);
            report.notices += measured.notices;
        }
    }
    if (context.cancelled())
        return stopped(report);
    context.Status(QString(), 0, 0);
    return report;
}

} // namespace tarvo
