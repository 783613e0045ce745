#include "services/journal.h"

#include "services/file_io.h"
#include "services/text_line.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarvo
{

namespace
{

// Holds an exclusive lock on "<journal>.lock" for as long as it lives. The journal itself
// cannot carry the lock: QSaveFile replaces it by a rename, and a run waiting on the old
// file would then write over the records added meanwhile.
class JournalLock
{
public:
    explicit JournalLock(const QString& journal)
    {
        const QByteArray name = QFile::encodeName(journal + QStringLiteral(".lock"));
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_error = systemErrorText(errno);
            return;
        }
        int result;
        do
            result = ::flock(m_fd, LOCK_EX);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            m_error = systemErrorText(errno);
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~JournalLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    JournalLock(const JournalLock&) = delete;
    JournalLock& operator=(const JournalLock&) = delete;

    bool held() const { return m_fd >= 0; }
    const QString& error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

} // namespace

QString journalHeader(const QString& head, const QDateTime& when)
{
    const QDate date = when.date();
    const QString day = QStringLiteral("%1-%2-%3")
                            .arg(date.day())
                            .arg(date.month())
                            .arg(date.year() % 100, 2, 10, QLatin1Char('0'));
    return QStringLiteral("===========[") + head + QStringLiteral("]==== ") + day +
           QLatin1Char(' ') + when.time().toString(QStringLiteral("HH:mm:ss")) +
           QStringLiteral(" =========");
}

bool Jornal_Save(const QString& path, const QStringList& Info, const QString& Head,
                 const QDateTime& when, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Runs started side by side (scheduled tarvo-cli jobs) each read, extend and replace
    // the whole file: without the lock the last one to finish drops the others' records.
    const JournalLock lock(path);
    if (!lock.held()) {
        if (error)
            *error = lock.error();
        return false;
    }
    QStringList journal;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            if (error)
                *error = existing.errorString();
            return false;
        }
        QString text = QString::fromUtf8(existing.readAll());
        if (!text.isEmpty()) {
            journal = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
            // A final line end does not start another line.
            if (journal.last().isEmpty())
                journal.removeLast();
        }
    }
    // A file name may hold a line break: written as it is, it would add lines that read as
    // records of their own.
    journal << journalHeader(singleLine(Head), when);
    for (const QString& line : Info)
        journal << singleLine(line);
    journal << QString();

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray bytes;
    for (const QString& line : journal)
        bytes += line.toUtf8() + '\n';
    file.write(bytes);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace tarvo
