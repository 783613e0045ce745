#include "jobs/rotation/chain/previous_rotation.h"

#include "jobs/engine/staged_output.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/rotation_parts.h"
#include "services/file_io.h"
#include "services/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace tarvo
{

namespace
{

// The names a playlist lists (its lines that are not comments).
QStringList listedNames(const QString& playlist)
{
    QFile file(playlist);
    // A playlist is small; anything else that ends in .m3u8 is not read whole.
    if (file.size() > 16 * 1024 * 1024 || !file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            names << line;
    }
    return names;
}

// The airplay reports written beside a playlist "BASE.m3u8": BASE.airplay.csv and .html
// ("airplay.*" beside "playlist.m3u8", the playlist of an empty base name).
QStringList reportNames(const QString& playlistName)
{
    const QString base = playlistName.left(playlistName.size() - 5);
    QStringList names{base + QStringLiteral(".airplay.csv"),
                      base + QStringLiteral(".airplay.html")};
    if (base == QLatin1String("playlist"))
        names << QStringLiteral("airplay.csv") << QStringLiteral("airplay.html");
    return names;
}

// Moves names of `target` back into `folder`, never over a file; the names that stay.
QStringList putBack(const QString& folder, const QString& target, const QStringList& names)
{
    QStringList stuck;
    for (const QString& name : names) {
        if (claimFreeName(QFile::encodeName(joinPath(target, name)),
                          QFile::encodeName(joinPath(folder, name))) != 0)
            stuck << name;
    }
    if (stuck.isEmpty())
        QDir().rmdir(target);
    return stuck;
}

} // namespace

QString previousRotationFolderName(const QDate& day)
{
    return QStringLiteral("прошлая ротация ") + day.toString(QStringLiteral("yyyy-MM-dd"));
}

PreviousRotation findPreviousRotation(const QString& folder, int entries)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const QSet<QString> present(names.cbegin(), names.cend());
    QSet<QString> moving;
    for (const QString& name : names) {
        if (!name.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive) ||
            !QFileInfo(dir.filePath(name)).isFile())
            continue;
        // A playlist of a rotation lists numbered files and nothing else; one that lists
        // anything more is the user's, and so are the files it lists.
        const QStringList listed = listedNames(dir.filePath(name));
        if (std::any_of(listed.cbegin(), listed.cend(),
                        [](const QString& entry) { return rotationPositionOf(entry) < 0; }))
            continue;
        QStringList numbered;
        for (const QString& entry : listed) {
            if (present.contains(entry) && QFileInfo(dir.filePath(entry)).isFile())
                numbered << entry;
        }
        if (numbered.isEmpty())
            continue;
        moving.insert(name);
        for (const QString& file : numbered)
            moving.insert(file);
        for (const QString& report : reportNames(name)) {
            if (present.contains(report))
                moving.insert(report);
        }
    }
    PreviousRotation previous;
    for (const QString& name : names) {
        if (moving.contains(name))
            previous.files << name;
        else if (const qint64 position = rotationPositionOf(name);
                 position >= 0 && position < entries)
            previous.foreign << name;
    }
    return previous;
}

QString previousRotationProblem(const QString& folder, int entries)
{
    const PreviousRotation previous = findPreviousRotation(folder, entries);
    if (previous.foreign.isEmpty())
        return {};
    constexpr int shown = 5;
    QString names = previous.foreign.mid(0, shown).join(QStringLiteral(", "));
    if (previous.foreign.size() > shown)
        names += QStringLiteral(" и ещё %1").arg(previous.foreign.size() - shown);
    return QStringLiteral("В папке %1 есть пронумерованные файлы, которых нет ни в одном списке "
                          "воспроизведения прошлой ротации (%2): их нельзя перенести как прошлую "
                          "ротацию. Выберите пустую папку или уберите эти файлы.")
        .arg(QFileInfo(folder).absoluteFilePath(), names);
}

QString previousRotationOffer(const QString& refusal, const QDate& day)
{
    return refusal + QStringLiteral("\n\nПеренести прошлую ротацию в папку «%1»?")
                         .arg(previousRotationFolderName(day));
}

void offerMovingPrevious(const RotationBuildOptions& options, const QDate& day,
                         PreparedJob& prepared)
{
    if (!options.loose || options.movePrevious || prepared.refusal.isEmpty())
        return;
    // Refused for nothing else: the same build into an archive would be taken.
    RotationBuildOptions archive = options;
    archive.loose = false;
    if (!checkRotationInputs(archive).isEmpty() ||
        !previousRotationProblem(options.outputDir, int(options.plan.size())).isEmpty())
        return;
    prepared.offer = previousRotationOffer(prepared.refusal, day);
    prepared.offerFlag = MovePreviousOption;
}

QString movePreviousRotation(const QString& folder, const PreviousRotation& previous,
                             const QDate& day, QString* error)
{
    // A fresh folder of our own: an existing one (or a name the drive folds onto one, as
    // FAT does with letter case) is never reused, the next free name is.
    QString target;
    for (int attempt = 1;; ++attempt) {
        const QString path = numberedName(
            QFileInfo(joinPath(folder, previousRotationFolderName(day))).absoluteFilePath(),
            attempt);
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) {
            target = path;
            break;
        }
        if (errno != EEXIST || attempt >= 1000) {
            *error =
                QStringLiteral("не удалось создать папку %1: %2").arg(path, systemErrorText(errno));
            return {};
        }
    }
    QStringList moved;
    for (const QString& name : previous.files) {
        const QString from = joinPath(folder, name);
        const QString to = joinPath(target, name);
        if (const int failed = claimFreeName(QFile::encodeName(from), QFile::encodeName(to))) {
            *error = QStringLiteral("не удалось перенести %1 в папку %2: %3")
                         .arg(from, target, systemErrorText(failed));
            // Put back what was moved: the folder is as it was, the build does not start.
            if (const QStringList stuck = putBack(folder, target, moved); !stuck.isEmpty())
                *error += QStringLiteral("; остались в папке %1: %2")
                              .arg(target, stuck.join(QStringLiteral(", ")));
            return {};
        }
        moved << name;
    }
    return target;
}

JobReport buildAfterMovingPrevious(const RotationBuildOptions& options, const QDate& day,
                                   JobContext& context)
{
    const int entries = int(options.plan.size());
    const auto refused = [&](const QString& reason) {
        JobReport report;
        report.title = RotationCaption;
        report.journalLines = absolutePaths(options.plan);
        report.total = entries;
        addFailure(report, options.outputDir, QStringLiteral("перенос прошлой ротации"), -1,
                   reason);
        return report;
    };
    // Found again: the folder may have changed since the job was prepared.
    const PreviousRotation previous = findPreviousRotation(options.outputDir, entries);
    if (const QString problem = previousRotationProblem(options.outputDir, entries);
        !problem.isEmpty())
        return refused(problem);
    QString moved;
    if (!previous.files.isEmpty()) {
        QString error;
        moved = movePreviousRotation(options.outputDir, previous, day, &error);
        if (moved.isEmpty())
            return refused(error);
    }
    JobReport report = buildRotation(options, context);
    if (moved.isEmpty())
        return report;
    // Nothing new delivered (stopped, or every entry failed): the shop keeps last week's
    // rotation rather than an empty folder.
    if (report.files.isEmpty()) {
        const QStringList stuck = putBack(options.outputDir, moved, previous.files);
        report.notices.prepend(
            stuck.isEmpty()
                ? QStringLiteral("Новая ротация не собрана: прошлая оставлена на месте")
                : QStringLiteral("Новая ротация не собрана; прошлая ротация осталась в папке %1 "
                                 "(не вернулись: %2)")
                      .arg(moved, stuck.join(QStringLiteral(", "))));
        return report;
    }
    report.notices.prepend(QStringLiteral("Прошлая ротация (файлов: %1) перенесена в папку %2")
                               .arg(previous.files.size())
                               .arg(moved));
    return report;
}

} // namespace tarvo
