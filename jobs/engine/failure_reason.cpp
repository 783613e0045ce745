#include "jobs/engine/failure_reason.h"

#include <QRegularExpression>
#include <QStringList>

namespace tarvo
{

namespace
{

struct Reading {
    const char* words; // as the tool writes them, compared ignoring case
    const char* reason;
};

// Looked for in this order: running out of room says more than the damaged output it
// leaves, and a file that holds no sound is not a damaged one.
const Reading Readings[] = {
    {"No space left on device", "на диске нет места"},
    {"Disk quota exceeded", "на диске нет места (исчерпана квота)"},
    {"Read-only file system", "диск защищён от записи"},
    {"Permission denied", "нет доступа к файлу или папке"},
    {"No such file or directory", "файл не найден"},
    {"does not contain any stream", "в файле нет звука"},
    {"matches no streams", "в файле нет звука"},
    {"Output file is empty, nothing was encoded", "в файле нет звука"},
    {"moov atom not found", "файл повреждён (видео записано не до конца)"},
    {"Invalid data found when processing input", "файл повреждён или это не звук и не видео"},
    {"could not find codec parameters", "файл повреждён или это не звук и не видео"},
    // A text or other file given a media name: ffmpeg guesses its form and cannot read it.
    {"misdetection possible", "файл повреждён или это не звук и не видео"},
    {"Failed to read frame size", "файл повреждён или это не звук и не видео"},
    {"EBML header parsing failed", "файл повреждён"},
    {"Header missing", "файл повреждён"},
    {"Error while decoding", "файл повреждён"},
    {"Invalid frame", "файл повреждён"},
    {"Can't find any valid MP3 frames", "файл повреждён или это не MP3"},
    {"Not an MP3 file", "файл повреждён или это не MP3"},
};

// Our own sentences begin with a Russian word; a tool's line with a path or an English one.
bool isOurs(const QString& line)
{
    for (const QChar ch : line)
        if (ch.isLetter())
            return ch.script() == QChar::Script_Cyrillic;
    return false;
}

} // namespace

QString likelyFailureReason(const QString& words)
{
    for (const Reading& reading : Readings)
        if (words.contains(QString::fromUtf8(reading.words), Qt::CaseInsensitive))
            return QString::fromUtf8(reading.reason);
    return {};
}

QString failureReasonLine(const QString& words)
{
    if (const QString reason = likelyFailureReason(words); !reason.isEmpty())
        return reason;
    const QStringList lines = words.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    const QString last = lines.last().trimmed();
    if (isOurs(last))
        return last;
    // The runner's first line names the tool and how it ended ("ffmpeg: код завершения 1",
    // "ffmpeg аварийно завершилась").
    static const QRegularExpression exitLine(QStringLiteral("^(\\S+): код завершения -?\\d+$"));
    const QString first = lines.first().trimmed();
    if (const QRegularExpressionMatch exit = exitLine.match(first); exit.hasMatch())
        return QStringLiteral("%1 завершилась с ошибкой (её слова — в подробностях)")
            .arg(exit.captured(1));
    if (first.contains(QStringLiteral("аварийно завершилась")) ||
        first.contains(QStringLiteral("не завершилась за")))
        return first;
    return QStringLiteral("программа обработки сообщила об ошибке (её слова — в подробностях)");
}

} // namespace tarvo
