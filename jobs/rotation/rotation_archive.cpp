#include "jobs/engine/delivery.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/rotation_parts.h"
#include "jobs/rotation/zip_listing.h"
#include "services/media_probe.h"

#include <QFile>
#include <QFileInfo>
#include <future>

namespace tarvo
{

bool Directoty_ZIPing(const QStringList& files, const QString& OutputFile, JobContext& context,
                      JobReport& report)
{
    // The files named one by one, in play order: zip stores them in the order given, and a
    // player that plays an unpacked stick in directory order plays that order.
    QStringList arguments{QStringLiteral("-1"), QStringLiteral("-D"), QStringLiteral("-j"),
                          OutputFile};
    arguments += files;
    qint64 bytes = 0;
    for (const QString& file : files)
        bytes += QFileInfo(file).size();
    JobContext packing = context;
    packing.setTimeBoundMs(toolTimeBoundMs(ToolWork{-1, bytes}));
    return runStep(packing, report, OutputFile, ToolStep{Tool::Zip, arguments, RotationPackStep});
}

void packArchive(const RotationBuildOptions& options, const QStringList& plan,
                 const QList<RotationEntry>& entries, const QString& numbered, const QString& temp,
                 JobContext& context, JobReport& report, const std::function<void()>& whilePacking)
{
    context.Status(QStringLiteral("Собираю архив..."), -1, -1);
    const QString playlist = writeRotationPlaylist(options, plan, entries, temp, report);
    if (playlist.isEmpty())
        return;
    // The playlist last: an unpacked stick played in name order plays the numbered files.
    const QStringList files = placedFiles(numbered, plan, entries) + QStringList{playlist};
    const QString archive =
        rotationArchiveFile(options.outputDir, options.baseName, QDateTime::currentDateTime());
    const QString packed = temp + QStringLiteral("archive.zip");
    std::future<void> alongside;
    if (whilePacking)
        alongside = std::async(std::launch::async, whilePacking);
    const bool zipped = Directoty_ZIPing(files, packed, context, report);
    if (alongside.valid())
        alongside.get();
    if (!zipped)
        return;

    // Checked where zip wrote it, before it is called made.
    QByteArrayList listed;
    QString error;
    if (!readZipEntryNames(packed, listed, &error)) {
        addFailure(report, archive, RotationPackStep, -1, error);
        return;
    }
    QByteArrayList expected;
    for (const QString& file : files)
        expected << QFile::encodeName(QFileInfo(file).fileName());
    if (listed != expected) {
        QStringList absent;
        for (const QByteArray& name : expected) {
            if (!listed.contains(name))
                absent << QFile::decodeName(name);
        }
        addFailure(report, archive, RotationPackStep, -1,
                   !absent.isEmpty()
                       ? QStringLiteral("в архиве нет файлов: ") + absent.join(QStringLiteral(", "))
                   : listed.size() != expected.size()
                       ? QStringLiteral("в архиве лишние файлы")
                       : QStringLiteral("файлы в архиве не в порядке воспроизведения"));
        return;
    }
    const JobReport delivered =
        deliverOnlyOutput(context, report, packed, archive, InputIdentities(options.plan), true);
    if (delivered.files.isEmpty())
        return;
    report.done = 0;
    for (int position = 0; position < plan.size(); ++position) {
        if (!entries.at(position).placed)
            continue;
        ++report.done;
        report.outputs << madeEntry(rotationFileName(position, plan.at(position)),
                                    options.types.value(position), entries.at(position));
    }
}

} // namespace tarvo
