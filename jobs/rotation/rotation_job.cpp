#include "jobs/common/loudness_check.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/previous_rotation.h"
#include "jobs/rotation/rotation_parts.h"
#include "jobs/rotation/rotation_plan.h"

#include <QRegularExpression>

namespace tarvo
{

int rotationStepOf(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return 0;
    bool number = false;
    const int step = text.toInt(&number);
    return number ? step : 0;
}

QString rotationStepProblem(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("не указан шаг ротации (нужно целое число не меньше 1)");
    return rotationStepOf(text) > 0
               ? QString()
               : QStringLiteral("неверный шаг ротации: %1 (нужно целое число не меньше 1)")
                     .arg(text);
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
         rotationStepProblem},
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
        {MovePreviousOption, QString(),
         QStringLiteral("с --loose: пронумерованные файлы прошлой ротации и её список "
                        "перенести в папку «прошлая ротация ГГГГ-ММ-ДД»")},
        {QStringLiteral("plan"), QString(),
         QStringLiteral("ничего не собирать, вывести порядок: позиция, R или M, путь")},
        {QStringLiteral("out-dir"), QStringLiteral("ПАПКА"),
         QStringLiteral("существующая папка для архива или файлов"), false,
         [](const AppSettings& settings) { return settings.rotationOutputDir; }},
        {QStringLiteral("name"), QStringLiteral("ИМЯ"),
         QStringLiteral("начало имени архива: ИМЯ_ггггММддччммсс.zip"), false,
         [](const AppSettings& settings) { return settings.rotationBaseName; }},
        {QStringLiteral("hours"), QStringLiteral("ЧЧ:ММ-ЧЧ:ММ"),
         QStringLiteral("часы работы магазина для эфирной справки (09:00-21:00)"), false,
         [](const AppSettings& settings) { return settings.rotationHours; }, openingHoursProblem},
        loudnessOption(),
    };
    job.options += levelOptions(true);
    job.prepare = [](const JobRequest& request) {
        PreparedJob prepared;
        RotationBuildOptions options;
        options.outputDir = request.value(QStringLiteral("out-dir"));
        options.baseName = request.value(QStringLiteral("name"));
        options.loose = request.flag(QStringLiteral("loose"));
        options.movePrevious = request.flag(MovePreviousOption);
        options.loudness = request.flag(LoudnessOption);
        options.level = levelTargetsOf(request);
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
                                   rotationStepOf(every), plan)) {
                prepared.refusal = QStringLiteral("Неверный шаг ротации");
                prepared.subject = every;
                return prepared;
            }
            options.plan = plan.paths;
            options.types = plan.types;
        }
        if (const QString problem = readAirplayOptions(request, options); !problem.isEmpty()) {
            prepared.refusal = problem;
            prepared.subject = QStringLiteral("--hours, --ad");
            return prepared;
        }
        if (request.flag(QStringLiteral("plan"))) {
            prepared.listing = rotationListing(absolutePaths(options.plan), options.types);
            if (prepared.listing.isEmpty()) {
                prepared.refusal = RotationEmptyPlan;
                prepared.subject = QStringLiteral("--music, --ad");
            }
            return prepared;
        }
        prepared.refusal = checkRotationInputs(options);
        prepared.subject = prepared.refusal == RotationEmptyPlan ? QStringLiteral("--music, --ad")
                                                                 : options.outputDir;
        const QDate day = request.stamp.date();
        offerMovingPrevious(options, day, prepared);
        if (!options.loose)
            prepared.tools = {Tool::Zip};
        prepared.pipeline = [options, day](JobContext& context) {
            return options.loose && options.movePrevious
                       ? buildAfterMovingPrevious(options, day, context)
                       : buildRotation(options, context);
        };
        return prepared;
    };
    return job;
}

} // namespace tarvo
