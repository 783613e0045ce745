/*
 * Makes the airplay report of a rotation, from the request's options to the delivered files.
 * readAirplayOptions fills the commercials, hours, shop and date; writeAirplayReport combines them
 * with the plan and the built entries into a CSV and an HTML file in the temporary folder;
 * deliverBeside later copies or moves such files to the output folder. Failures of writing and
 * delivery go into the JobReport under one step name, while bad opening hours come back as text.
 */
#include "jobs/common/prepared_form.h"
#include "jobs/engine/delivery.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/rotation_parts.h"
#include "services/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarvo
{

namespace
{

const QString AirplayStep = QStringLiteral("эфирная справка");

// The flush brings out a write error, such as a full disk, while it can still be returned; left to
// the destructor it would be lost.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(bytes) == bytes.size() && file.flush())
        return true;
    *error = file.errorString();
    return false;
}

} // namespace

QString readAirplayOptions(const JobRequest& request, const QList<Campaign>& campaigns,
                           const QDate& date, RotationBuildOptions& options)
{
    const QStringList ads = absolutePaths(request.all(QStringLiteral("ad")));
    options.commercials.clear();
    // Commercials and campaigns pair by position, so both lists must keep the request's order. A
    // commercial past the end of `campaigns` gets a default-made one.
    for (int k = 0; k < ads.size(); ++k)
        options.commercials << AirplayCommercial{ads.at(k), campaigns.value(k)};
    const QString hours = request.value(QStringLiteral("hours"));
    QString problem;
    // On unreadable hours the commercials are already replaced but shop and date are not, so the
    // options are not to be used after a non-empty answer.
    if (!parseOpeningHours(hours.isEmpty() ? DefaultOpeningHours : hours, options.hours, &problem))
        return problem;
    options.shop = request.value(RotationShop);
    options.date = date;
    return {};
}

// Returns both paths, CSV first, or an empty list with a failure recorded; packArchive stops
// before zipping on the empty one. Notices added before a failed write stay in the report.
QStringList writeAirplayReport(const RotationBuildOptions& options, const QStringList& plan,
                               const QList<RotationEntry>& entries, const QString& temp,
                               JobReport& report)
{
    // What the player loops: the files that were built, with the lengths they were checked
    // to have.
    QList<PlayedEntry> loop;
    for (int position = 0; position < plan.size(); ++position) {
        if (entries.value(position).placed)
            loop << PlayedEntry{plan.at(position), options.types.value(position),
                                entries.at(position).seconds};
    }
    QList<AirplayCommercial> commercials;
    for (const AirplayCommercial& commercial : options.commercials)
        commercials << AirplayCommercial{QFileInfo(commercial.path).absoluteFilePath(),
                                         commercial.campaign};
    // Taken once, so the report and its heading carry the same day even if midnight passes in
    // between.
    const QDate day = options.date.isValid() ? options.date : QDate::currentDate();
    const AirplayReport airplay = airplayReport(loop, commercials, options.hours, day);
    AirplayHeading heading{
        options.shop.isEmpty() ? QFileInfo(options.baseName).fileName() : options.shop, day};
    for (int position = 0; position < plan.size(); ++position) {
        if (!entries.value(position).placed)
            continue;
        // A source looped at several positions would give the same line each time; comparing the
        // text keeps one.
        for (const QString& line :
             innerSilenceNotices(plan.at(position), entries.at(position).sound))
            if (!heading.deadAir.contains(line))
                heading.deadAir << line;
    }
    // A rotation carried for a week plays on days its campaigns may not: said where the
    // run's summary is read, not only in the report.
    for (const AirplayRow& row : airplay.rows) {
        for (const CampaignChange& change : row.changes)
            report.notices << campaignChangeText(row.source, change);
    }

    // Plain concatenation, so `temp` must end with a slash.
    const QString folder = temp + QStringLiteral("playlist/");
    const QStringList files{folder + airplayCsvName(options.baseName),
                            folder + airplayHtmlName(options.baseName)};
    const QList<QByteArray> contents{airplayCsv(airplay), airplayHtml(airplay, heading)};
    for (int k = 0; k < files.size(); ++k) {
        // Set beforehand for the case where mkpath fails and writeWhole is never reached; a failed
        // writeWhole replaces it with the file's own error.
        QString error = QStringLiteral("не удалось создать папку ") + folder;
        if (!QDir().mkpath(folder) || !writeWhole(files.at(k), contents.at(k), &error)) {
            addFailure(report, files.at(k), AirplayStep, -1,
                       QStringLiteral("не удалось записать эфирную справку: ") + error);
            return {};
        }
    }
    return files;
}

// Each file is delivered on its own: if the CSV fails, the HTML is still tried.
void deliverBeside(const QStringList& files, const RotationBuildOptions& options,
                   const InputIdentities& inputs, JobContext& context, JobReport& report)
{
    for (const QString& file : files) {
        QString error;
        const QString delivered = deliverFile(
            file,
            QFileInfo(joinPath(options.outputDir, QFileInfo(file).fileName())).absoluteFilePath(),
            Claim::NextFree, inputs, &context, &error);
        // The path deliverFile returned is recorded, not the one asked for. An empty one after
        // cancelling is no failure, so it adds nothing.
        if (!delivered.isEmpty())
            report.files << delivered;
        else if (!context.cancelled())
            addFailure(report, file, AirplayStep, -1, error);
    }
}

} // namespace tarvo
