#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/chain/rotation_identity.h"
#include "jobs/rotation/rotation_parts.h"
#include "services/folders.h"

#include <QFileInfo>

namespace tarvo
{

namespace
{

const QString PreviousKept =
    QStringLiteral("Новая ротация не собрана: прошлая ротация оставлена на месте");

// A shop whose rotation in place is the one it would build: nothing is written, and the
// result shows what the rotation in place plays.
JobReport unchangedReport(const RotationManifest& manifest, JobContext& context, JobReport& report)
{
    for (const RotationManifest::Entry& entry : manifest.loop)
        report.outputs << MadeOutput{QString(), entry.seconds, entry.kind, std::nullopt};
    report.successText = RotationUnchanged;
    context.Status(QString(), 0, 0);
    return report;
}

// Stopped or failed before the swap: the previous rotation is as it was, and the report
// says so.
JobReport previousKept(bool hadPrevious, JobContext& context, JobReport& report)
{
    if (hadPrevious)
        report.notices.prepend(PreviousKept);
    if (context.cancelled())
        return stopped(report);
    context.Status(QString(), 0, 0);
    return report;
}

// The archive and its airplay report into the staging folder, under their fixed names.
bool placeArchive(RotationReplacement& replacement, const RotationBuildOptions& options,
                  const PackedArchive& packed, const QString& base, JobContext& context,
                  JobReport& report)
{
    QList<std::pair<QString, QString>> files{{packed.archive, base + QStringLiteral(".zip")}};
    for (const QString& file : packed.airplay)
        files.append({file, QFileInfo(file).fileName()});
    for (const auto& [file, name] : files) {
        QString error;
        if (!replacement.place(file, name, context, &error)) {
            if (!context.cancelled())
                addFailure(report, joinPath(options.outputDir, name), step::Deliver, -1, error);
            return false;
        }
    }
    return true;
}

} // namespace

JobReport buildReplacing(const RotationBuildOptions& options, const QStringList& plan,
                         JobContext& context, JobReport& report)
{
    const QString base = QFileInfo(options.baseName).fileName();
    RotationReplacement replacement(
        {options.outputDir, rotationForm(options), base, previousRotationUse(options),
         options.movedOn.isValid() ? options.movedOn : QDate::currentDate(), int(plan.size())});
    QString error;
    if (!replacement.begin(&error)) {
        addFailure(report, options.outputDir, RotationReplaceStep, -1, error);
        return report;
    }
    const bool hadPrevious = replacement.inPlace().hasPrevious();
    QJsonObject source;
    if (options.replace) {
        context.Status(QStringLiteral("Сравниваю с ротацией в папке ") + options.outputDir, -1, -1);
        source = rotationSource(options, context);
        if (context.cancelled())
            return stopped(report);
        if (!source.isEmpty() && replacement.unchanged(source))
            return unchangedReport(*replacement.inPlace().manifest, context, report);
    }
    QString temp;
    QString numbered;
    if (!rotationFolders(context, report, temp, numbered))
        return report;
    if (!hasRoom(options, plan, temp, report))
        return previousKept(hadPrevious, context, report);

    report.plannedEntries = int(plan.size());
    // Loose files are measured as they are made; for an archive the measuring waits for
    // the packing, where it costs no time: zip keeps only one core busy.
    QList<RotationEntry> entries = Lister_Convert(plan, options.types, numbered, context, report,
                                                  options.loudness && options.loose, options.level);
    if (context.cancelled())
        return previousKept(hadPrevious, context, report);
    context.Status(QStringLiteral("Нормализация громкости..."), -1, -1);
    const qsizetype placed = placedFiles(numbered, plan, entries).size();
    // A rotation short of entries never replaces a whole one; with none in place, what was
    // made plays rather than nothing (the report names what is missing).
    if (placed == 0 || (placed < plan.size() && hadPrevious))
        return previousKept(hadPrevious, context, report);
    bool staged = false;
    if (options.loose) {
        staged = placeLoose(replacement, options, plan, entries, numbered, temp, context, report);
    } else {
        const std::optional<PackedArchive> packed =
            packMeasuredArchive(options, plan, entries, numbered, temp, context, report);
        staged = packed && placeArchive(replacement, options, *packed, base, context, report);
    }
    if (!staged)
        return previousKept(hadPrevious, context, report);

    RotationManifest manifest;
    for (int position = 0; position < plan.size(); ++position) {
        if (entries.at(position).placed)
            manifest.loop << RotationManifest::Entry{options.types.value(position),
                                                     entries.at(position).seconds};
    }
    // One short of entries is built again next time, whatever it was built from.
    if (placed == plan.size())
        manifest.source = source;
    if (!replacement.commit(manifest, context, &error)) {
        if (!error.isEmpty() && !context.cancelled())
            addFailure(report, options.outputDir, RotationReplaceStep, -1, error);
        return previousKept(hadPrevious, context, report);
    }
    if (!error.isEmpty())
        report.notices << error;
    report.files = replacement.files();
    if (options.loose) {
        for (int position = 0; position < plan.size(); ++position) {
            if (!entries.at(position).placed)
                continue;
            ++report.done;
            report.outputs << madeEntry(
                joinPath(options.outputDir, rotationFileName(position, plan.at(position))),
                options.types.value(position), entries.at(position));
        }
    } else {
        archiveOutputs(options, plan, entries, report);
    }
    if (!replacement.movedAside().isEmpty())
        report.notices.prepend(QStringLiteral("Прошлая ротация (файлов: %1) перенесена в папку %2")
                                   .arg(replacement.movedAsideFiles())
                                   .arg(replacement.movedAside()));
    context.Status(QString(), 0, 0);
    return report;
}

} // namespace tarvo
