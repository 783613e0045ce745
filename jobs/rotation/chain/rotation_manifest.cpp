/*
 * Writes a rotation's manifest as JSON and reads it back, refusing anything that does not fit
 * completely. Reading goes from `readRotationManifest`, which opens the file, through
 * `parseRotationManifest` and `formattedJsonObject` to the field checks. Names from a manifest
 * later decide which files are moved or removed, so each has to pass `isPlainFileName` and cannot
 * point outside the folder. One bad field makes the result empty, and callers then act as if no
 * manifest were readable.
 */
#include "jobs/rotation/chain/rotation_manifest.h"

#include "services/file_io.h"
#include "services/text_line.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo
{

namespace
{

// Changed when what a manifest holds changes: an older one then reads as foreign, and its
// shop is built once more.
const QString Format = QStringLiteral("tarvo-rotation-1");
// Both forms of the name end in this, which is how `isRotationManifestName` knows them without the
// base.
const QString Suffix = QStringLiteral("tarvo-rotation.json");
// Tens of thousands of files fit; anything bigger is not ours.
constexpr qint64 MostBytes = 16 * 1024 * 1024;

// Used for writing and for parsing, so the two cannot drift apart.
QString formText(RotationManifest::Form form)
{
    return form == RotationManifest::Form::Loose ? QStringLiteral("loose") : QStringLiteral("zip");
}

// JSON numbers are doubles, exact for whole numbers up to 2^53, about 9.007e15; the 9e15 limit in
// `readFiles` stays below that.
QJsonArray filesJson(const QList<RotationManifest::File>& files)
{
    QJsonArray array;
    for (const RotationManifest::File& file : files)
        array.append(QJsonObject{{QStringLiteral("name"), file.name},
                                 {QStringLiteral("size"), double(file.size)}});
    return array;
}

// One bad item fails the whole list. `files` may by then hold the items before it, so the caller
// has to discard it on false.
bool readFiles(const QJsonValue& value, QList<RotationManifest::File>& files)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject object = item.toObject();
        const QString name = object.value(QStringLiteral("name")).toString();
        // A missing or non-numeric size becomes -1 and is refused below, as is 12.5, whose floor
        // is 12. An item that is no object gives an empty name and fails likewise.
        const double size = object.value(QStringLiteral("size")).toDouble(-1);
        // Sizes are whole bytes a file system can hold.
        if (!isPlainFileName(name) || !(size >= 0 && size < 9e15) || size != std::floor(size))
            return false;
        files << RotationManifest::File{name, qint64(size)};
    }
    return true;
}

} // namespace

// The base in an archive's manifest name lets several archive rotations share a folder without
// overwriting each other's manifest.
QString rotationManifestName(RotationManifest::Form form, const QString& base)
{
    return form == RotationManifest::Form::Loose
               ? QLatin1Char('.') + Suffix
               : QLatin1Char('.') + base + QLatin1Char('.') + Suffix;
}

bool isRotationManifestName(const QString& name)
{
    return name.startsWith(QLatin1Char('.')) && name.endsWith(Suffix);
}

// The length is measured in encoded bytes, not characters: in UTF-8 a Cyrillic letter takes two,
// so 127 of them fit (254 bytes) and 128 do not (256).
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           !hasControlCharacters(name) && QFile::encodeName(name).size() <= 255;
}

QByteArray rotationManifestBytes(const RotationManifest& manifest)
{
    // Each entry becomes a pair such as ["R", 30]; the parser insists on exactly this shape.
    QJsonArray loop;
    for (const RotationManifest::Entry& entry : manifest.loop)
        loop.append(QJsonArray{entry.kind, entry.seconds});
    const QJsonObject object{
        {QStringLiteral("format"), Format},
        {QStringLiteral("form"), formText(manifest.form)},
        {QStringLiteral("base"), manifest.base},
        {QStringLiteral("files"), filesJson(manifest.files)},
        {QStringLiteral("kept"), filesJson(manifest.kept)},
        {QStringLiteral("loop"), loop},
        {QStringLiteral("source"), manifest.source},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<QJsonObject> formattedJsonObject(const QByteArray& bytes, const QString& format)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A missing "format" reads as an empty string and so does not match.
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        document.object().value(QStringLiteral("format")).toString() != format)
        return std::nullopt;
    return document.object();
}

std::optional<RotationManifest> parseRotationManifest(const QByteArray& bytes)
{
    const std::optional<QJsonObject> read = formattedJsonObject(bytes, Format);
    if (!read)
        return std::nullopt;
    const QJsonObject& object = *read;
    RotationManifest manifest;
    const QString form = object.value(QStringLiteral("form")).toString();
    // An unknown form is refused instead of falling back to the struct's default, `Loose`.
    if (form == formText(RotationManifest::Form::Loose))
        manifest.form = RotationManifest::Form::Loose;
    else if (form == formText(RotationManifest::Form::Archive))
        manifest.form = RotationManifest::Form::Archive;
    else
        return std::nullopt;
    const QJsonValue base = object.value(QStringLiteral("base"));
    manifest.base = base.toString();
    // `toString` turns a non-string into an empty string, which is a valid base, so the type is
    // checked separately.
    if (!base.isString() || (!manifest.base.isEmpty() && !isPlainFileName(manifest.base)))
        return std::nullopt;
    if (!readFiles(object.value(QStringLiteral("files")), manifest.files) ||
        !readFiles(object.value(QStringLiteral("kept")), manifest.kept))
        return std::nullopt;
    const QJsonValue loop = object.value(QStringLiteral("loop"));
    if (!loop.isArray())
        return std::nullopt;
    for (const QJsonValue& item : loop.toArray()) {
        const QJsonArray entry = item.toArray();
        if (entry.size() != 2 || !entry.at(0).isString() || !entry.at(1).isDouble())
            return std::nullopt;
        manifest.loop << RotationManifest::Entry{entry.at(0).toString(), entry.at(1).toDouble()};
    }
    // The object has to be there but may be empty: such a manifest still tells whose the files
    // are, though `unchanged` will not match it.
    const QJsonValue source = object.value(QStringLiteral("source"));
    if (!source.isObject())
        return std::nullopt;
    manifest.source = source.toObject();
    return manifest;
}

std::optional<RotationManifest> readRotationManifest(const QString& path)
{
    // `O_NOFOLLOW` makes opening fail when the last part of the path is a link. The checks below
    // use the open descriptor, so they concern the very file that is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    QByteArray bytes;
    // For anything but a regular file within the limit `bytes` stays empty, and empty bytes do not
    // parse.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= MostBytes) {
        bytes.resize(qsizetype(info.st_size));
        const ssize_t got = bytes.isEmpty() ? 0 : safeRead(fd, bytes.data(), size_t(bytes.size()));
        // A short read is cut to what arrived, so no unfilled bytes reach the parser; a failed one
        // leaves nothing.
        bytes.resize(got < 0 ? 0 : qsizetype(got));
    }
    ::close(fd);
    return parseRotationManifest(bytes);
}

} // namespace tarvo
