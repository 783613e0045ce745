#include "jobs/rotation/rotation_build.h"

#include "jobs/common/output_names.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/output_checks.h"
#include "jobs/rotation/rotation_parts.h"
#include "jobs/rotation/rotation_rules.h"
#include "services/text_line.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace tarvo
{

RotationManifest::Form rotationForm(const RotationBuildOptions& options)
{
    return options.loose ? RotationManifest::Form::Loose : RotationManifest::Form::Archive;
}

PreviousRotationUse previousRotationUse(const RotationBuildOptions& options)
{
    return options.replace        ? PreviousRotationUse::Replace
           : options.movePrevious ? PreviousRotationUse::MoveAside
                                  : PreviousRotationUse::Refuse;
}

QString checkRotationInputs(const RotationBuildOptions& options, bool* offerable)
{
    if (offerable)
        *offerable = false;
    // The shops run makes a shop's folder that is not there yet; a read-only one is refused
    // now, not after every file was converted.
    if (const QString problem = outputFolderProblem(options.outputDir, options.replace);
        !problem.isEmpty())
        return problem;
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
    if (!options.loose && !options.replace)
        return {};
    if (!options.loose && options.baseName.isEmpty())
        return QStringLiteral("Не задано имя архива: ротации магазина нужно имя (name)");
    // Refused before any tool runs: what the folder holds that the new rotation may not
    // replace (another rotation's numbers would play mixed with its own).
    const QString base = QFileInfo(options.baseName).fileName();
    return rotationInPlaceProblem(options.outputDir,
                                  findRotationInPlace(options.outputDir, rotationForm(options),
                                                      base, int(options.plan.size())),
                                  rotationForm(options), base, previousRotationUse(options),
                                  offerable);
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

namespace
{

bool sameDrive(const QString& a, const QString& b)
{
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev;
}

} // namespace

bool hasRoom(const RotationBuildOptions& options, const QStringList& plan, const QString& temp,
             JobReport& report)
{
    // An archive is packed in the temporary folder beside the files it packs: on the output
    // folder's drive it needs their room twice.
    const qint64 bytes = estimatedRotationBytes(plan);
    const qint64 needed = !options.loose && sameDrive(temp, options.outputDir) ? 2 * bytes : bytes;
    const QString problem = roomProblem(options.outputDir, needed);
    if (!problem.isEmpty())
        addFailure(report, options.outputDir, RotationRoomStep, -1, problem);
    return problem.isEmpty();
}

bool rotationFolders(JobContext& context, JobReport& report, QString& temp, QString& numbered)
{
    temp = jobTempFolder(context, report);
    if (temp.isEmpty())
        return false;
    numbered = temp + QStringLiteral("numbered/");
    if (QDir().mkpath(numbered))
        return true;
    addFailure(report, numbered, QStringLiteral("временная папка"), -1,
               QStringLiteral("не удалось создать папку %1").arg(numbered));
    return false;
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
    if (options.loose || options.replace)
        return buildReplacing(options, plan, context, report);
    QString temp;
    QString numbered;
    if (!rotationFolders(context, report, temp, numbered) || !hasRoom(options, plan, temp, report))
        return report;

    report.plannedEntries = int(plan.size());
    // The measuring waits for the packing, where it costs no time: zip keeps only one core
    // busy.
    QList<RotationEntry> entries =
        Lister_Convert(plan, options.types, numbered, context, report, false, options.level);
    if (context.cancelled())
        return stopped(report);
    context.Status(QStringLiteral("Нормализация громкости..."), -1, -1);
    // With every entry failed there is nothing to deliver (zip would refuse to pack nothing).
    if (!placedFiles(numbered, plan, entries).isEmpty()) {
        const std::optional<PackedArchive> packed =
            packMeasuredArchive(options, plan, entries, numbered, temp, context, report);
        if (packed)
            deliverStampedArchive(options, plan, entries, *packed, context, report);
    }
    if (context.cancelled())
        return stopped(report);
    context.Status(QString(), 0, 0);
    return report;
}

} // namespace tarvo
