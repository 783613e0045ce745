/*
 * Tells which files in an output folder belong to a previous rotation and which stand in a new
 * one's way. `findRotationInPlace` lists the folder and sorts names into own, kept, legacy and
 * foreign, trusting the manifest first and, for rotations without one, what playlists and reports
 * contain. `rotationInPlaceProblem` turns that result into a refusal text or an empty string.
 * Nothing here changes the folder, so the answer holds only while the caller keeps others from
 * changing it; `RotationReplacement` runs the search under its `FolderLock`.
 */
#include "jobs/rotation/chain/rotation_in_place.h"

#include "jobs/rotation/chain/airplay_report.h"
#include "jobs/rotation/output_checks.h"
#include "jobs/rotation/rotation_parts.h"
#include "services/folders.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <sys/stat.h>

namespace tarvo
{

namespace
{

// A playlist above this size reads as empty, lists nothing and so is not taken for a rotation's.
constexpr qint64 PlaylistMostBytes = 16 * 1024 * 1024;

// The size of a regular file at `path` (no link followed); -1 for anything else.
qint64 regularSize(const QString& path)
{
    // `lstat` looks at the link itself, so a symbolic link gives -1 even when it points to a
    // regular file.
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return qint64(info.st_size);
}

// Empty for a missing file, a link, one larger than `most` or one that cannot be opened. Callers
// see no difference between these and an empty file: in each case nothing is recognised.
QByteArray readSmall(const QString& path, qint64 most)
{
    QFile file(path);
    if (regularSize(path) < 0 || regularSize(path) > most || !file.open(QIODevice::ReadOnly))
        return {};
    return file.read(most);
}

// The airplay reports an earlier version wrote beside a playlist "BASE.m3u8":
// BASE.airplay.csv and .html ("airplay.*" beside "playlist.m3u8", an empty base name's).
QStringList reportNamesBeside(const QString& playlistName)
{
    // The five characters cut are ".m3u8": "efir.m3u8" gives "efir". Callers have checked that
    // ending, in any letter case.
    const QString base = playlistName.left(playlistName.size() - 5);
    QStringList names{base + QStringLiteral(".airplay.csv"),
                      base + QStringLiteral(".airplay.html")};
    if (base == QLatin1String("playlist"))
        names << QStringLiteral("airplay.csv") << QStringLiteral("airplay.html");
    return names;
}

// Loose files of earlier versions: every playlist that lists numbered files and nothing
// else is a rotation's, with the files it lists and its report.
QSet<QString> earlierLooseRotation(const QDir& dir, const QStringList& names,
                                   const QSet<QString>& own)
{
    const QSet<QString> present(names.cbegin(), names.cend());
    QSet<QString> found;
    for (const QString& name : names) {
        if (own.contains(name) || !name.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive) ||
            regularSize(dir.filePath(name)) < 0)
            continue;
        // An unreadable or empty playlist gives an empty list, which passes the `any_of` test
        // below but is dropped later, as it has no numbered files.
        const QStringList listed =
            playlistEntries(readSmall(dir.filePath(name), PlaylistMostBytes));
        // One that lists anything more is the user's, and so are the files it lists.
        if (std::any_of(listed.cbegin(), listed.cend(),
                        [](const QString& entry) { return rotationPositionOf(entry) < 0; }))
            continue;
        // Listed files count only when they are in the folder, regular and not already claimed by
        // the manifest. A playlist whose files are all gone is left alone, so it is not mistaken
        // for a rotation.
        QStringList numbered;
        for (const QString& entry : listed) {
            if (present.contains(entry) && !own.contains(entry) &&
                regularSize(dir.filePath(entry)) >= 0)
                numbered << entry;
        }
        if (numbered.isEmpty())
            continue;
        found.insert(name);
        for (const QString& file : numbered)
            found.insert(file);
        for (const QString& report : reportNamesBeside(name)) {
            if (present.contains(report) && !own.contains(report))
                found.insert(report);
        }
    }
    return found;
}

// Shows at most five names so that a refusal stays readable: seven names give the first five and "
// и ещё 2".
QString namesText(const QStringList& names)
{
    constexpr int Shown = 5;
    QString text = names.mid(0, Shown).join(QStringLiteral(", "));
    if (names.size() > Shown)
        text += QStringLiteral(" и ещё %1").arg(names.size() - Shown);
    return text;
}

} // namespace

QString previousRotationFolderName(const QDate& day)
{
    return QStringLiteral("прошлая ротация ") + day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString previousRotationOffer(const QString& refusal, const QDate& day)
{
    return refusal + QStringLiteral("\n\nПеренести прошлую ротацию в папку «%1»?")
                         .arg(previousRotationFolderName(day));
}

// For an archive only foreign files block, whatever `use` says. For loose files `Refuse` stops at
// a numbered file or a trace of a previous rotation, while the other uses stop only at foreign
// files, since the rest can be moved or removed.
QString rotationInPlaceProblem(const QString& folder, const RotationInPlace& inPlace,
                               RotationManifest::Form form, const QString& base,
                               PreviousRotationUse use, bool* offerable)
{
    const QString path = QFileInfo(folder).absoluteFilePath();
    if (offerable)
        *offerable = false;
    if (form == RotationManifest::Form::Archive) {
        if (inPlace.foreign.isEmpty())
            return {};
        return QStringLiteral("В папке %1 уже есть %2: их сделала не эта программа для ротации "
                              "«%3» (или они изменены после неё), они не заменяются. Уберите их "
                              "или задайте ротации другое имя.")
            .arg(path, namesText(inPlace.foreign), base);
    }
    // Refused before any tool runs: a folder holding another rotation's numbers would play
    // the two mixed.
    if (use == PreviousRotationUse::Refuse && (inPlace.numbered > 0 || inPlace.hasPrevious())) {
        // Moving the previous rotation aside leaves foreign files where they are, so the offer is
        // made only when there are none.
        if (offerable)
            *offerable = inPlace.foreign.isEmpty();
        // The count can be 0 here, for example when just the manifest is left of the previous
        // rotation; the text then says 1.
        return QStringLiteral("В папке %1 уже есть пронумерованные файлы с номерами этой "
                              "ротации (%2): выгрузка перемешала бы две ротации. Выберите "
                              "пустую папку или уберите эти файлы.")
            .arg(path)
            .arg(std::max(inPlace.numbered, 1));
    }
    if (inPlace.foreign.isEmpty())
        return {};
    return QStringLiteral("В папке %1 есть пронумерованные файлы, которых нет ни в одной "
                          "прошлой ротации этой программы (%2): их нельзя убрать как прошлую "
                          "ротацию. Выберите пустую папку или уберите эти файлы.")
        .arg(path, namesText(inPlace.foreign));
}

// The mark goes between the base and the rest: with base "efir", "efir.airplay.csv" splits after
// four characters and becomes "efir.прошлая.airplay.csv". A name that does not start with the base
// and a dot gets the mark at its end.
QString keptName(const QString& base, const QString& name)
{
    const QString mark = QStringLiteral(".прошлая");
    if (!base.isEmpty() && name.startsWith(base + QLatin1Char('.')))
        return base + mark + name.mid(base.size());
    return name + mark;
}

QStringList rotationFixedNames(RotationManifest::Form form, const QString& base)
{
    return {form == RotationManifest::Form::Loose ? rotationPlaylistName(base)
                                                  : base + QStringLiteral(".zip"),
            airplayCsvName(base), airplayHtmlName(base)};
}

QStringList playlistEntries(const QByteArray& playlist)
{
    // Trimming comes before the tests, so Windows line ends and indented comments are handled too.
    QStringList names;
    for (const QByteArray& raw : playlist.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            names << line;
    }
    return names;
}

// Tests the first 4096 bytes, so the HTML heading has to lie within them. The cut may split a
// character at the end, which does not affect the start that is compared. A file over 1 MiB reads
// as empty and is not recognised.
bool isEarlierAirplayReport(const QString& path)
{
    const QString start = QString::fromUtf8(readSmall(path, 1024 * 1024).left(4096));
    return start.startsWith(QStringLiteral("Файл;Показ с;Показ по;")) ||
           (start.startsWith(QStringLiteral("<!DOCTYPE html>")) &&
            start.contains(QStringLiteral("<h1>Эфирная справка</h1>")));
}

QStringList shopRotationInPlace(const QString& folder, bool loose, const QString& name)
{
    QString remark;
    QString refusal;
    const QString base = safeBaseName(name, &remark, &refusal);
    const RotationManifest::Form form =
        loose ? RotationManifest::Form::Loose : RotationManifest::Form::Archive;
    // A loose manifest's name does not carry the base, so the folder may hold another shop's
    // rotation; comparing `base` below keeps its files out of the answer.
    const std::optional<RotationManifest> manifest =
        readRotationManifest(QDir(folder).filePath(rotationManifestName(form, base)));
    QStringList files;
    if (!manifest || manifest->base != base)
        return files;
    for (const RotationManifest::File& file : manifest->files) {
        // A file deleted or changed in size since delivery is left out, so the list can be shorter
        // than the manifest's.
        if (regularSize(QDir(folder).filePath(file.name)) == file.size)
            files << QDir(folder).absoluteFilePath(file.name);
    }
    return files;
}

// The order matters: own names are settled first, then kept, then legacy, and each later group
// leaves out names claimed before it. Foreign is what remains among the names the new rotation
// needs.
RotationInPlace findRotationInPlace(const QString& folder, RotationManifest::Form form,
                                    const QString& base, int entries)
{
    RotationInPlace found;
    const QDir dir(folder);
    // Hidden entries are needed because the manifest's name starts with a dot. `QDir::System` adds
    // broken links, which occupy a name just as files do.
    const QStringList names = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const QSet<QString> present(names.cbegin(), names.cend());
    const bool loose = form == RotationManifest::Form::Loose;

    const QString manifestName = rotationManifestName(form, base);
    QSet<QString> own;
    if (present.contains(manifestName)) {
        own.insert(manifestName);
        found.manifest = readRotationManifest(dir.filePath(manifestName));
        // A manifest of the other form, or an archive's with another base, is dropped, but its
        // name stays in `own` and can still be replaced. A loose one may have any base, since the
        // folder has one loose manifest name.
        if (found.manifest &&
            (found.manifest->form != form || (!loose && found.manifest->base != base)))
            found.manifest.reset();
    }
    QSet<QString> kept;
    if (found.manifest) {
        // A file is ours only as we left it: one changed since is the user's now.
        for (const RotationManifest::File& file : found.manifest->files) {
            // As we left it means a regular file of the recorded size; one that fails this stays
            // out of `own` and can turn up as foreign below.
            if (file.name != manifestName && regularSize(dir.filePath(file.name)) == file.size)
                own.insert(file.name);
        }
        for (const RotationManifest::File& file : found.manifest->kept) {
            if (!own.contains(file.name) && regularSize(dir.filePath(file.name)) == file.size)
                kept.insert(file.name);
        }
    }
    QSet<QString> legacy;
    if (loose) {
        // Loose playlists are searched even beside a valid manifest, as an older rotation may lie
        // next to a newer one. For an archive, old reports matter only without a manifest.
        legacy = earlierLooseRotation(dir, names, own);
    } else if (!found.manifest) {
        for (const QString& name : {airplayCsvName(base), airplayHtmlName(base)}) {
            if (present.contains(name) && isEarlierAirplayReport(dir.filePath(name)))
                legacy.insert(name);
        }
    }
    const auto ours = [&](const QString& name) {
        return own.contains(name) || kept.contains(name) || legacy.contains(name);
    };
    if (loose) {
        for (const QString& name : names) {
            const qint64 position = rotationPositionOf(name);
            // With 120 entries, positions 0 to 119 count; a file numbered beyond them would not
            // clash with the new rotation and is passed over.
            if (position < 0 || position >= entries)
                continue;
            ++found.numbered;
            if (!ours(name))
                found.foreign << name;
        }
    } else {
        // The kept names must be free as well, since the previous "efir.zip" may be renamed to
        // "efir.прошлая.zip".
        QStringList needed;
        for (const QString& name : rotationFixedNames(form, base))
            needed << name << keptName(base, name);
        for (const QString& name : needed) {
            if (present.contains(name) && !ours(name))
                found.foreign << name;
        }
    }
    // Going through `names` keeps each list sorted by name and puts a name into one list at most.
    for (const QString& name : names) {
        if (own.contains(name))
            found.own << name;
        else if (kept.contains(name))
            found.kept << name;
        else if (legacy.contains(name))
            found.legacy << name;
    }
    return found;
}

} // namespace tarvo
