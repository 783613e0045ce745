#include "services/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace tarvo
{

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
    journal << journalHeader(Head, when);
    journal << Info;
    journal << QString();

    QDir().mkpath(QFileInfo(path).absolutePath());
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
