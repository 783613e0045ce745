#include "jobs/rotation/rotation_build.h"

#include "jobs/common/mp3_form.h"
#include "jobs/common/output_names.h"
#include "jobs/engine/per_input_runner.h"
#include "jobs/engine/staged_output.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/rotation_plan.h"
#include "jobs/rotation/zip_listing.h"
#include "services/media_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace tarvo
{

namespace
{

const QString PackStep = QStringLiteral("упаковка в архив");
const QString NoOutputFolder = QStringLiteral("Рабочая директория не найдена!");
const QString EmptyPlan = QStringLiteral("Список ротации пуст: собирать нечего");

// The step of StepEdit or --every; 0 when the text is not a usable step.
int stepOf(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return 0;
    bool number = false;
    const int step = text.toInt(&number);
    return number ? step : 0;
}

QString positionsText(const QList<int>& positions)
{
    QStringList numbers;
    for (const int position : positions)
        numbers << rotationPosition(position);
    return (positions.size() == 1 ? QStringLiteral("позиция ") : QStringLiteral("позиции ")) +
           numbers.join(QStringLiteral(", "));
}

// One source with one mark, and the plan positions it holds.
struct PlanSource {
    QString path;
    QString type;
    QList<int> positions;
};

QList<PlanSource> sourcesOf(const QStringList& plan, const QStringList& types)
{
    QList<PlanSource> sources;
    for (int position = 0; position < plan.size(); ++position) {
        const QString type = types.value(position);
        const auto same = std::find_if(sources.begin(), sources.end(), [&](const PlanSource& s) {
            return s.path == plan.at(position) && s.type == type;
        });
        if (same != sources.end())
            same->positions << position;
        else
            sources.append({plan.at(position), type, {position}});
    }
    return sources;
}

// Copies the bytes into `target`, which is created (with the permissions any new file
// gets) or emptied first. Stops when the job is stopped.
bool copyContents(const QString& source, const QString& target, const JobContext& context,
                  QString* error)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("не удалось открыть %1: %2").arg(source, in.errorString());
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("не удалось создать %1: %2").arg(target, out.errorString());
        return false;
    }
    while (!in.atEnd()) {
        if (context.cancelled())
            return false;
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            *error =
                QStringLiteral("не удалось скопировать %1 в %2: %3")
                    .arg(source, target, chunk.isEmpty() ? in.errorString() : out.errorString());
            return false;
        }
    }
    if (!out.flush()) {
        *error = QStringLiteral("не удалось записать %1: %2").arg(target, out.errorString());
        return false;
    }
    return true;
}

// Renames `source` over the existing `target` in one step; false when they lie on
// different file systems or the rename fails otherwise.
bool moveOver(const QString& source, const QString& target)
{
    return std::rename(QFile::encodeName(source).constData(),
                       QFile::encodeName(target).constData()) == 0;
}

// The prepared track becomes the file of every position its source holds.
bool placeAtPositions(InputWork& work, const QString& track, const PlanSource& source,
                      const QString& folder, bool* placed)
{
    bool all = true;
    for (const int position : source.positions) {
        const QString target = folder + rotationFileName(position, source.path);
        QString error;
        // The last position takes the track itself: both lie in the temporary folder,
        // and a rename saves writing the file once more.
        const bool last = position == source.positions.last();
        if ((last && QFile::rename(track, target)) ||
            copyContents(track, target, work.context, &error)) {
            placed[position] = true;
            continue;
        }
        // A part of a file must not be packed.
        QFile::remove(target);
        all = false;
        if (!work.context.cancelled())
            addFailure(work.report, source.path, step::Copy, -1, error);
    }
    return all;
}

// Each failure of a source names the plan positions left without a file; a source that
// is unreadable under both marks is reported once.
void namePositions(JobReport& report, int firstNew, const QStringList& plan,
                   const QList<bool>& placed)
{
    QList<JobFailure> named;
    for (int k = firstNew; k < report.failures.size(); ++k) {
        JobFailure failure = report.failures.at(k);
        QList<int> missing;
        for (int position = 0; position < plan.size(); ++position) {
            if (plan.at(position) == failure.input && !placed.at(position))
                missing << position;
        }
        if (!missing.isEmpty())
            failure.step += QStringLiteral(" (%1)").arg(positionsText(missing));
        const bool repeated = std::any_of(named.cbegin(), named.cend(), [&](const JobFailure& f) {
            return f.input == failure.input && f.step == failure.step && f.words == failure.words;
        });
        if (!repeated)
            named << failure;
    }
    report.failures = report.failures.mid(0, firstNew) + named;
}

// The archive is made in the temporary folder (zip's own scratch file never lands in the
// output folder), copied there under a hidden name and given its final name only when it
// lists exactly the numbered files.
void packArchive(const RotationBuildOptions& options, const QString& numbered, const QString& temp,
                 JobContext& context, JobReport& report)
{
    context.Status(QStringLiteral("Собираю архив..."), -1, -1);
    const QString archive =
        rotationArchiveFile(options.outputDir, options.baseName, QDateTime::currentDateTime());
    const QString packed = temp + QStringLiteral("archive.zip");
    context.setTimeBoundMs(toolTimeBoundMs(-1));
    if (!Directoty_ZIPing(numbered, packed, context, report))
        return;

    StagedOutput output(archive);
    QString error;
    // Moved rather than copied where the output folder is on the same file system.
    const bool moved = output.open(&error) && moveOver(packed, output.path());
    if (!moved &&
        (output.path().isEmpty() || !copyContents(packed, output.path(), context, &error))) {
        if (!context.cancelled())
            addFailure(report, archive, step::Deliver, -1, error);
        return;
    }
    QByteArrayList listed;
    if (!readZipEntryNames(output.path(), listed, &error)) {
        addFailure(report, archive, PackStep, -1, error);
        return;
    }
    QByteArrayList expected;
    for (const QString& name : QDir(numbered).entryList(QDir::Files | QDir::Hidden))
        expected << QFile::encodeName(name);
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    if (listed != expected) {
        QStringList absent;
        for (const QByteArray& name : expected) {
            if (!listed.contains(name))
                absent << QFile::decodeName(name);
        }
        addFailure(report, archive, PackStep, -1,
                   absent.isEmpty() ? QStringLiteral("в архиве лишние файлы")
                                    : QStringLiteral("в архиве нет файлов: ") +
                                          absent.join(QStringLiteral(", ")));
        return;
    }
    if (context.cancelled())
        return;
    if (!output.commit(&error)) {
        addFailure(report, archive, step::Deliver, -1, error);
        return;
    }
    report.files << output.finalPath();
    report.done = int(expected.size());
}

// Loose files go into the output folder one by one, each complete before it takes its
// name; a name already there is left alone and listed for the user.
void deliverLoose(const RotationBuildOptions& options, const QString& numbered,
                  const QStringList& plan, const QList<bool>& placed, JobContext& context,
                  JobReport& report)
{
    QStringList untouched;
    for (int position = 0; position < plan.size(); ++position) {
        if (!placed.at(position))
            continue;
        if (context.cancelled())
            return;
        const QString name = rotationFileName(position, plan.at(position));
        const QString target = QFileInfo(joinPath(options.outputDir, name)).absoluteFilePath();
        const QFileInfo there(target);
        if (there.exists() || there.isSymLink()) {
            untouched << name;
            continue;
        }
        StagedOutput output(target);
        QString error;
        if (!output.open(&error) ||
            !copyContents(numbered + name, output.path(), context, &error) ||
            !output.commit(&error)) {
            if (!context.cancelled())
                addFailure(report, plan.at(position), step::Deliver, -1, error);
            continue;
        }
        report.files << target;
        ++report.done;
    }
    if (!untouched.isEmpty())
        report.notices << QStringLiteral("В папке %1 уже были файлы с этими именами, они оставлены "
                                         "без изменений: %2")
                              .arg(QFileInfo(options.outputDir).absoluteFilePath(),
                                   untouched.join(QStringLiteral(", ")));
}

} // namespace

QString checkRotationInputs(const RotationBuildOptions& options)
{
    if (options.outputDir.isEmpty() || !QFileInfo(options.outputDir).isDir())
        return NoOutputFolder;
    if (options.plan.isEmpty())
        return EmptyPlan;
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

QList<bool> Lister_Convert(const QStringList& FList, const QStringList& TList,
                           const QString& folder, JobContext& context, JobReport& report)
{
    QList<bool> placed(FList.size(), false);
    bool* const placedAt = placed.data(); // written from the workers, no detach there
    const QList<PlanSource> sources = sourcesOf(FList, TList);
    QStringList paths;
    for (const PlanSource& source : sources)
        paths << source.path;
    const int firstNew = int(report.failures.size());
    runPerInput(context, report, paths, [&](InputWork& work) {
        JobContext& job = work.context;
        const PlanSource& source = sources.at(work.index);
        const QString track = work.folder + QStringLiteral("track.mp3");
        job.Status(QStringLiteral("Смотрю информацию о формате файла ") + source.path, -1, -1);
        const bool made =
            isCommonMp3Report(work.mediaReport)
                ? copyStep(job, work.report, source.path, track)
                : runStep(job, work.report, source.path, commonMp3Step(source.path, track));
        if (!made)
            return false;
        job.Status(QStringLiteral("Нормализация звука ") + source.path, -1, -1);
        return runStep(job, work.report, source.path,
                       levelStep(track, rotationGain(source.type))) &&
               placeAtPositions(work, track, source, folder, placedAt);
    });
    namePositions(report, firstNew, FList, placed);
    return placed;
}

bool Directoty_ZIPing(const QString& Dir, const QString& OutputFile, JobContext& context,
                      JobReport& report)
{
    const ToolStep zip{Tool::Zip,
                       {QStringLiteral("-1"), QStringLiteral("-D"), QStringLiteral("-j"),
                        QStringLiteral("-r"), OutputFile, Dir},
                       PackStep,
                       OutputFile};
    return runStep(context, report, OutputFile, zip);
}

JobReport buildRotation(const RotationBuildOptions& options, JobContext& context)
{
    JobReport report;
    report.title = RotationCaption;
    const QStringList plan = absolutePaths(options.plan);
    report.journalLines = plan;
    report.total = int(plan.size());
    if (plan.isEmpty()) {
        addFailure(report, options.outputDir, PackStep, -1, EmptyPlan);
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

    const QList<bool> placed = Lister_Convert(plan, options.types, numbered, context, report);
    if (context.cancelled())
        return stopped(report);
    context.Status(QStringLiteral("Нормализация громкости..."), -1, -1);
    // With every entry failed there is nothing to deliver (zip would refuse an empty folder).
    if (placed.contains(true)) {
        if (options.loose)
            deliverLoose(options, numbered, plan, placed, context, report);
        else
            packArchive(options, numbered, temp, context, report);
    }
    if (context.cancelled())
        return stopped(report);
    context.Status(QString(), 0, 0);
    return report;
}

JobDefinition rotationJob()
{
    JobDefinition job;
    job.command = QStringLiteral("rotation");
    job.caption = RotationCaption;
    job.summary = QStringLiteral(
        "чередовать музыку и ролики: пронумерованные выровненные MP3 в ZIP или папку");
    job.needsFiles = false;
    job.options = {
        {QStringLiteral("music"), QStringLiteral("ФАЙЛ"),
         QStringLiteral("файл музыки; повторяется, порядок сохраняется"), true},
        {QStringLiteral("ad"), QStringLiteral("ФАЙЛ"),
         QStringLiteral("файл ролика; повторяется, порядок сохраняется"), true},
        {QStringLiteral("every"), QStringLiteral("N"), QStringLiteral("ролик каждые N треков"),
         false,
         [](const AppSettings& settings) {
             return settings.rotationStep.isEmpty() ? QStringLiteral("5") : settings.rotationStep;
         },
         [](const QString& value) {
             return stepOf(value) > 0 ? QString()
                                      : QStringLiteral("неверный шаг ротации: %1 (нужно целое "
                                                       "число не меньше 1)")
                                            .arg(value);
         }},
        {QStringLiteral("start"), QStringLiteral("ad|music"),
         QStringLiteral("начать с ролика (ad, по умолчанию) или с музыки (music)"), false,
         [](const AppSettings&) { return QStringLiteral("ad"); },
         [](const QString& value) {
             return value == QLatin1String("ad") || value == QLatin1String("music")
                        ? QString()
                        : QStringLiteral("неверное начало ротации: %1 (нужно ad или music)")
                              .arg(value);
         }},
        {QStringLiteral("loose"), QString(),
         QStringLiteral("выгрузить файлы без архива; файлы, что уже есть в папке, не заменяются")},
        {QStringLiteral("plan"), QString(),
         QStringLiteral("ничего не собирать, вывести порядок: позиция, R или M, путь")},
        {QStringLiteral("out-dir"), QStringLiteral("ПАПКА"),
         QStringLiteral("существующая папка для архива или файлов"), false,
         [](const AppSettings& settings) { return settings.rotationOutputDir; }},
        {QStringLiteral("name"), QStringLiteral("ИМЯ"),
         QStringLiteral("начало имени архива: ИМЯ_ггггММддччммсс.zip"), false,
         [](const AppSettings& settings) { return settings.rotationBaseName; }},
    };
    job.prepare = [](const JobRequest& request) {
        PreparedJob prepared;
        RotationBuildOptions options;
        options.outputDir = request.value(QStringLiteral("out-dir"));
        options.baseName = request.value(QStringLiteral("name"));
        options.loose = request.flag(QStringLiteral("loose"));
        if (request.values.contains(RotationKinds)) {
            options.plan = request.files;
            options.types = request.all(RotationKinds);
        } else {
            if (!request.files.isEmpty()) {
                prepared.refusal =
                    QStringLiteral("файлы ротации задаются параметрами --music и --ad");
                prepared.subject = request.files.first();
                return prepared;
            }
            const QString every = request.value(QStringLiteral("every"));
            RotationPlan plan;
            if (!buildRotationPlan(absolutePaths(request.all(QStringLiteral("music"))),
                                   absolutePaths(request.all(QStringLiteral("ad"))),
                                   request.value(QStringLiteral("start")) != QLatin1String("music"),
                                   stepOf(every), plan)) {
                prepared.refusal = QStringLiteral("Неверный шаг ротации");
                prepared.subject = every;
                return prepared;
            }
            options.plan = plan.paths;
            options.types = plan.types;
        }
        if (request.flag(QStringLiteral("plan"))) {
            prepared.listing = rotationListing(absolutePaths(options.plan), options.types);
            if (prepared.listing.isEmpty()) {
                prepared.refusal = EmptyPlan;
                prepared.subject = QStringLiteral("--music, --ad");
            }
            return prepared;
        }
        prepared.refusal = checkRotationInputs(options);
        prepared.subject =
            prepared.refusal == EmptyPlan ? QStringLiteral("--music, --ad") : options.outputDir;
        if (!options.loose)
            prepared.tools = {Tool::Zip};
        prepared.pipeline = [options](JobContext& context) {
            return buildRotation(options, context);
        };
        return prepared;
    };
    return job;
}

} // namespace tarvo
