/*
 * Vets where a rotation will be written and estimates how much it will take. The folder and room
 * checks answer with a message to show, an empty string meaning no objection, while the name check
 * hands back the usable name and reports through two out-strings. They share no state, but order
 * matters: outputFolderProblem may create the folder, and roomProblem stays silent about a path
 * that does not exist yet. Sizes are estimates from play time or file size, so nothing is decoded
 * or converted here.
 */
#include "jobs/rotation/output_checks.h"

#include "services/file_io.h"
#include "services/mp3_frames.h"
#include "services/text_line.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tarvo
{

namespace
{

// Past this a name with the suffixes it takes (".прошлая.airplay.html", the manifest's,
// the staging name's) would reach the 255-byte limit of a file name.
constexpr qsizetype MostNameBytes = 180;
// 24000 bytes for each second of play.
constexpr double CommonFormBytesPerSecond = 192000.0 / 8;
constexpr double MegaByte = 1024.0 * 1024.0;

bool replacedInName(QChar c)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    return isControlCharacter(c) || refused.contains(c);
}

// Bytes of the common form per byte of a file of this kind, for a file whose frames are
// not counted: PCM at CD quality, lossless at about half of it, lossy at about 128 kbit/s.
double commonFormPerByte(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Values are kbit/s. A WAV gives 192 / 1411, about 0.136, so 50 MB of it counts as roughly 6.8
    // MB; a suffix not listed falls to 128 and grows by half.
    static const QHash<QString, double> bitRates{
        {QStringLiteral("wav"), 1411},  {QStringLiteral("aif"), 1411},
        {QStringLiteral("aiff"), 1411}, {QStringLiteral("w64"), 1411},
        {QStringLiteral("flac"), 800},  {QStringLiteral("ape"), 800},
        {QStringLiteral("wv"), 800},
    };
    return 192.0 / bitRates.value(suffix, 128);
}

qint64 estimatedBytes(const QString& path)
{
    // A 180-second MP3 counts as 4,320,000 bytes whatever its own bit rate. When no frames or no
    // play time can be read, the size of the file decides instead.
    if (const std::optional<Mp3Frames> frames = readMp3Frames(path); frames && frames->seconds > 0)
        return qint64(frames->seconds * CommonFormBytesPerSecond);
    return qint64(double(QFileInfo(path).size()) * commonFormPerByte(path));
}

QString megabytes(double bytes, bool up)
{
    const double value = bytes / MegaByte;
    return QString::number(qint64(up ? std::ceil(value) : std::floor(value)));
}

} // namespace

// Both pointers must be valid, and each is written only in its own case. An empty name comes back
// empty with neither set, so an empty result alone does not mean a refusal.
QString safeBaseName(const QString& name, QString* remark, QString* refusal)
{
    QString safe = name;
    for (QChar& c : safe) {
        if (replacedInName(c))
            c = QLatin1Char('-');
    }
    // Trimming has to follow the replacement: "../x" is "..-x" by now, and the dash made from the
    // slash goes with the dots. At the end a dash stays, so "x/" gives "x-".
    static const QString leading = QStringLiteral(". -");
    while (!safe.isEmpty() && leading.contains(safe.front()))
        safe.remove(0, 1);
    while (!safe.isEmpty() && (safe.back() == QLatin1Char('.') || safe.back() == QLatin1Char(' ')))
        safe.chop(1);
    if (safe.isEmpty() && !name.isEmpty()) {
        *refusal = QStringLiteral("Имя «%1» не годится для имени файла: в нём не остаётся ни "
                                  "одного знака, кроме точек, косых черт и управляющих символов")
                       .arg(singleLine(name));
        return {};
    }
    // Counted in encoded bytes, not characters: in UTF-8 a Cyrillic letter takes two, so 91 of
    // them are already too many.
    if (QFile::encodeName(safe).size() > MostNameBytes) {
        *refusal = QStringLiteral("Имя «%1» слишком длинное для имени файла (больше %2 байт)")
                       .arg(singleLine(name))
                       .arg(MostNameBytes);
        return {};
    }
    if (safe != name)
        *remark = QStringLiteral("Имя «%1» не годится для имени файла (косая черта, точка в "
                                 "начале или знак, которого не принимает флешка): файлы названы "
                                 "«%2»")
                      .arg(singleLine(name), safe);
    return safe;
}

QString outputFolderProblem(const QString& folder, bool make)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info;
    if (folder.isEmpty() || ::stat(path.constData(), &info) != 0) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (!make || folder.isEmpty() || !QFileInfo(parent).isDir())
            return QStringLiteral("Рабочая директория не найдена!");
        // EEXIST is let through because something else may have made the folder since the first
        // stat. The second stat then fills `info` for the checks below, and still fails on a link
        // that points nowhere.
        if (::mkdir(path.constData(), 0777) != 0 && errno != EEXIST)
            return QStringLiteral("Не удалось создать папку %1: %2")
                .arg(folder, systemErrorText(errno));
        if (::stat(path.constData(), &info) != 0)
            return QStringLiteral("Рабочая директория не найдена!");
    }
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("Рабочая директория не найдена!");
    struct statvfs drive;
    // Asked before the access check, which would also fail on such a drive but with a less telling
    // message. If statvfs itself fails, the access check decides.
    if (::statvfs(path.constData(), &drive) == 0 && (drive.f_flag & ST_RDONLY))
        return QStringLiteral("Папка %1 на диске, подключённом только для чтения: записать в неё "
                              "ротацию нельзя")
            .arg(folder);
    // Creating a file in a folder takes both the write and the search right. AT_EACCESS tests the
    // effective user, the one the writes will run as.
    if (::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("В папку %1 нельзя записать: %2").arg(folder, systemErrorText(errno));
    return {};
}

// Each source is measured once and added at every position it holds, so a jingle played 40 times
// costs one read but counts 40 times.
qint64 estimatedRotationBytes(const QStringList& plan)
{
    QHash<QString, qint64> bytesOf;
    qint64 total = 0;
    for (const QString& source : plan) {
        auto known = bytesOf.constFind(source);
        if (known == bytesOf.constEnd())
            known = bytesOf.insert(source, estimatedBytes(source));
        total += *known;
    }
    return total;
}

QString roomProblem(const QString& folder, qint64 bytes)
{
    struct statvfs drive;
    if (::statvfs(QFile::encodeName(folder).constData(), &drive) != 0)
        return {};
    // f_bavail leaves out blocks reserved for the superuser, and it is counted in units of
    // f_frsize, not f_bsize.
    const double free = double(drive.f_bavail) * double(drive.f_frsize);
    if (free >= double(bytes))
        return {};
    return QStringLiteral("В папке %1 мало места: нужно около %2 МБ, свободно %3 МБ")
        .arg(folder, megabytes(double(bytes), true), megabytes(free, false));
}

} // namespace tarvo
