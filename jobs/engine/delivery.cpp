#include "jobs/engine/delivery.h"

#include "jobs/engine/tool_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo
{

namespace
{

QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

const QString partMark = QStringLiteral(".part");

QString randomToken()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString token;
    for (int i = 0; i < 6; ++i)
        token += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]);
    return token;
}

qsizetype nameBytes(const QString& name)
{
    return QFile::encodeName(name).size();
}

// ".<stem>.<pid>.<token>.part.<suffix>", the stem cut short (never inside a character)
// so the name stays within NAME_MAX bytes.
QString stagingName(const QString& finalName, const QString& token)
{
    const QFileInfo info(finalName);
    QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString stem = suffix.isEmpty() ? finalName : info.completeBaseName();
    const QString tail =
        QLatin1Char('.') + QString::number(::getpid()) + QLatin1Char('.') + token + partMark;
    // A "suffix" too long to leave room is no format extension: keep it with the stem.
    if (nameBytes(QLatin1Char('.') + tail + suffix) > NAME_MAX) {
        stem = finalName;
        suffix.clear();
    }
    const qsizetype budget = NAME_MAX - nameBytes(QLatin1Char('.') + tail + suffix);
    while (!stem.isEmpty() && nameBytes(stem) > budget) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return QLatin1Char('.') + stem + tail + suffix;
}

bool processIsGone(qint64 pid)
{
    return pid > 0 && pid <= INT_MAX && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Sweeps each folder once per run: a stale file cannot appear later, as every process
// that could leave one is either us or was already gone.
void sweepOnce(const QString& folder)
{
    static QMutex mutex;
    static QSet<QString> swept;
    {
        QMutexLocker lock(&mutex);
        if (swept.contains(folder))
            return;
        swept.insert(folder);
    }
    removeStaleStagingFiles(folder);
}

} // namespace

int removeStaleStagingFiles(const QString& folder)
{
    static const QRegularExpression form(
        QStringLiteral("^\\..*\\.([1-9][0-9]{0,9})\\.[A-Za-z0-9]{6}\\.part(\\.[^.]+)?$"));
    int removed = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = form.match(name);
        if (!match.hasMatch() || !processIsGone(match.captured(1).toLongLong()))
            continue;
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        struct stat info;
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

InputIdentities::InputIdentities(const QStringList& paths)
{
    for (const QString& path : paths)
        add(path);
}

void InputIdentities::add(const QString& path)
{
    const QByteArray name = encoded(path);
    struct stat info;
    // The file a link leads to, and the link itself: both are the user's.
    if (::stat(name.constData(), &info) == 0)
        m_identities.append({quint64(info.st_dev), quint64(info.st_ino), path});
    if (::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode))
        m_identities.append({quint64(info.st_dev), quint64(info.st_ino), path});
    const QFileInfo file(path);
    if (::stat(encoded(file.absolutePath()).constData(), &info) == 0)
        m_entries.append({quint64(info.st_dev), quint64(info.st_ino), file.fileName(), path});
}

QString InputIdentities::inputAt(const QString& path) const
{
    const QByteArray name = encoded(path);
    struct stat info;
    bool exists = false;
    for (const auto statCall : {&::stat, &::lstat}) {
        if (statCall(name.constData(), &info) != 0)
            continue;
        exists = true;
        for (const Identity& identity : m_identities) {
            if (identity.device == quint64(info.st_dev) && identity.inode == quint64(info.st_ino))
                return identity.path;
        }
    }
    if (!exists)
        return {};
    // The name was found: when no entry has exactly that name, the drive folded it onto
    // an entry of another spelling, which may be an input.
    const QFileInfo file(path);
    if (::stat(encoded(file.absolutePath()).constData(), &info) != 0)
        return {};
    const QStringList names =
        QDir(file.absolutePath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (names.contains(file.fileName()))
        return {};
    for (const Entry& entry : m_entries) {
        if (entry.device == quint64(info.st_dev) && entry.inode == quint64(info.st_ino) &&
            entry.name.compare(file.fileName(), Qt::CaseInsensitive) == 0 &&
            names.contains(entry.name))
            return entry.path;
    }
    return {};
}

QString replacesInput(const QString& finalPath, const InputIdentities& inputs)
{
    const QString input = inputs.inputAt(finalPath);
    if (input.isEmpty())
        return {};
    return QStringLiteral("результат %1 заменил бы исходный файл %2; файл не записан, исходный "
                          "не изменён")
        .arg(finalPath, input);
}

QString numberedName(const QString& finalPath, int attempt)
{
    if (attempt <= 1)
        return finalPath;
    const QFileInfo info(finalPath);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = info.fileName().left(info.fileName().size() - suffix.size());
    return info.absolutePath() + QLatin1Char('/') + stem + QLatin1Char('_') +
           QString::number(attempt) + suffix;
}

namespace
{

// Gives `staging` the name `target` unless that name is taken, in one step where the
// file system can (renameat2), else by a hard link; where it has neither (FAT, exFAT),
// the name is first created exclusively and the staging file then renamed over that
// empty claim of ours. Never "check, then rename". 0 or the errno.
int claimFreeName(const QByteArray& staging, const QByteArray& target)
{
    if (::renameat2(AT_FDCWD, staging.constData(), AT_FDCWD, target.constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return error;
    if (::link(staging.constData(), target.constData()) == 0) {
        ::unlink(staging.constData());
        return 0;
    }
    error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS && error != EMLINK)
        return error;
    const int claim =
        ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim < 0)
        return errno;
    ::close(claim);
    if (::rename(staging.constData(), target.constData()) == 0)
        return 0;
    error = errno;
    ::unlink(target.constData());
    return error;
}

} // namespace

StagedOutput::StagedOutput(const QString& finalPath)
    : m_finalPath(QFileInfo(finalPath).absoluteFilePath())
{
}

StagedOutput::~StagedOutput()
{
    if (!m_committed)
        discard();
}

void StagedOutput::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool StagedOutput::open(QString* error)
{
    const QFileInfo info(m_finalPath);
    sweepOnce(info.absolutePath());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            info.absolutePath() + QLatin1Char('/') + stagingName(info.fileName(), randomToken());
        // Exclusive create: never an existing file, never through a link planted at the
        // name. Permissions follow the umask like any new file.
        const int fd = ::open(encoded(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_path = candidate;
            return true;
        }
        if (errno == EEXIST)
            continue;
        if (error)
            *error = QStringLiteral("не удалось создать файл в %1: %2")
                         .arg(info.absolutePath(), systemWords(errno));
        return false;
    }
    if (error)
        *error = QStringLiteral("не удалось подобрать временное имя в %1").arg(info.absolutePath());
    return false;
}

namespace
{

// Copies the bytes of `file` into the open `out`; flushed to the drive when `sync`.
// Stops (false, no error) when the job is stopped.
bool copyBytes(const QString& file, int out, const QString& target, bool sync,
               const JobContext* context, QString* error)
{
    const auto fail = [&](const QString& text, int code) {
        if (error)
            *error = text + QStringLiteral(": ") + systemWords(code);
        return false;
    };
    const int in = ::open(encoded(file).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(QStringLiteral("не удалось открыть %1").arg(file), errno);
    const QString writing = QStringLiteral("не удалось записать %1").arg(target);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (context && context->cancelled()) {
            ::close(in);
            return false;
        }
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int code = errno;
            ::close(in);
            return fail(QStringLiteral("не удалось прочитать %1").arg(file), code);
        }
        if (got == 0)
            break;
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote = ::write(out, buffer.constData() + put, size_t(got - put));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote < 0) {
                const int code = errno;
                ::close(in);
                return fail(writing, code);
            }
            put += wrote;
        }
        total += got;
    }
    ::close(in);
    if (total == 0)
        return fail(QStringLiteral("файл %1 пуст").arg(file), ENODATA);
    // A USB stick pulled after "made" must hold the file: the bytes reach the drive (and
    // a full drive says so) before the name is given.
    if (sync && ::fdatasync(out) != 0 && errno != EINVAL && errno != EROFS)
        return fail(writing, errno);
    return true;
}

} // namespace

bool copyFile(const QString& file, const QString& target, const JobContext* context, QString* error)
{
    const QByteArray name = encoded(target);
    const int out =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        if (error)
            *error = QStringLiteral("не удалось создать %1: %2").arg(target, systemWords(errno));
        return false;
    }
    bool copied = copyBytes(file, out, target, false, context, error);
    if (::close(out) != 0 && copied) {
        copied = false;
        if (error)
            *error = QStringLiteral("не удалось записать %1: %2").arg(target, systemWords(errno));
    }
    if (!copied)
        ::unlink(name.constData());
    return copied;
}

bool StagedOutput::fill(const QString& file, const JobContext* context, QString* error)
{
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("файл для %1 не открыт").arg(m_finalPath);
        return false;
    }
    if (!copyBytes(file, m_fd, m_finalPath, true, context, error))
        return false;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        if (error)
            *error =
                QStringLiteral("не удалось записать %1: %2").arg(m_finalPath, systemWords(errno));
        return false;
    }
    return true;
}

bool StagedOutput::take(const QString& file, const JobContext* context, QString* error)
{
    if (m_fd < 0)
        return fill(file, context, error);
    const int in = ::open(encoded(file).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat source;
    struct stat staged;
    const bool sameDrive = in >= 0 && ::fstat(in, &source) == 0 && S_ISREG(source.st_mode) &&
                           source.st_size > 0 && ::fstat(m_fd, &staged) == 0 &&
                           source.st_dev == staged.st_dev;
    // On the same drive the file itself takes the staging name, over the empty one made
    // for it: nothing is written twice. It gets the mode the made file has (the umask's).
    if (sameDrive && ::rename(encoded(file).constData(), encoded(m_path).constData()) == 0) {
        ::fchmod(in, staged.st_mode & 07777);
        const int writing = ::fdatasync(in) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
        ::close(in);
        closeFile();
        if (writing != 0) {
            if (error)
                *error = QStringLiteral("не удалось записать %1: %2")
                             .arg(m_finalPath, systemWords(writing));
            return false;
        }
        return true;
    }
    if (in >= 0)
        ::close(in);
    return fill(file, context, error);
}

bool StagedOutput::commit(Claim claim, QString* error)
{
    closeFile();
    if (m_path.isEmpty()) {
        if (error)
            *error = QStringLiteral("файл не создан");
        return false;
    }
    const QByteArray staging = encoded(m_path);
    int code = 0;
    QString taken = m_finalPath;
    switch (claim) {
    case Claim::Replace:
        // rename(2) replaces the target in one step: never a moment without a file of
        // the final name when one existed before.
        code = ::rename(staging.constData(), encoded(m_finalPath).constData()) == 0 ? 0 : errno;
        break;
    case Claim::NoReplace:
        code = claimFreeName(staging, encoded(m_finalPath));
        break;
    case Claim::NextFree:
        for (int attempt = 1; attempt <= 1000; ++attempt) {
            taken = numberedName(m_finalPath, attempt);
            code = claimFreeName(staging, encoded(taken));
            if (code != EEXIST)
                break;
        }
        break;
    }
    if (code != 0) {
        if (error)
            *error = code == EEXIST ? QStringLiteral("файл %1 уже есть, он не заменён").arg(taken)
                                    : QStringLiteral("не удалось дать файлу имя %1: %2")
                                          .arg(taken, systemWords(code));
        return false;
    }
    m_finalPath = taken;
    m_committed = true;
    return true;
}

void StagedOutput::discard()
{
    closeFile();
    if (!m_path.isEmpty())
        ::unlink(encoded(m_path).constData());
}

QString deliverFile(const QString& file, const QString& finalPath, Claim claim,
                    const InputIdentities& inputs, const JobContext* context, QString* error)
{
    StagedOutput output(finalPath);
    if (!output.open(error) || !output.take(file, context, error))
        return {};
    if (context && context->cancelled())
        return {};
    // Checked as late as can be: a taken name of NoReplace and NextFree is never replaced.
    if (claim == Claim::Replace) {
        if (const QString reason = replacesInput(output.finalPath(), inputs); !reason.isEmpty()) {
            if (error)
                *error = reason;
            return {};
        }
    }
    if (!output.commit(claim, error))
        return {};
    return output.finalPath();
}

JobReport deliverOnlyOutput(JobContext& context, JobReport& report, const QString& file,
                            const QString& finalPath, const InputIdentities& inputs, bool made,
                            const QString& note, std::optional<MadeOutput> output)
{
    if (context.cancelled())
        return stopped(report);
    if (!made)
        return report;
    QString error;
    const QString delivered =
        deliverFile(file, finalPath, Claim::NextFree, inputs, &context, &error);
    if (context.cancelled())
        return stopped(report);
    if (delivered.isEmpty()) {
        addFailure(report, finalPath, step::Deliver, -1, error);
        return report;
    }
    report.files << delivered;
    report.done = 1;
    if (output) {
        output->name = delivered;
        report.outputs << *output;
    }
    report.note = note.trimmed();
    context.Status(report.note, 0, 0);
    return report;
}

} // namespace tarvo
