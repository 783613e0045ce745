/*
 * Turns a list of paths into the text ffmpeg's concat demuxer reads, saves it and builds the
 * ffmpeg step that joins the files it names. concatLine quotes a path, concatList strings the
 * lines together and writeConcatList puts them on disk. The step from concatJoinStep reads that
 * list file by path, so the list must be written before the step runs.
 */
#include "jobs/common/concat_list.h"

#include <QSaveFile>

namespace tarvo
{

QString concatLine(const QString& path)
{
    QString escaped = path;
    // Closes the quote, adds an escaped apostrophe and opens the quote again: it's.mp3 gives the
    // line file 'it'\''s.mp3'.
    escaped.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QStringLiteral("file '") + escaped + QLatin1Char('\'');
}

QByteArray concatList(const QStringList& files)
{
    QByteArray text;
    for (const QString& file : files)
        text += concatLine(file).toUtf8() + '\n';
    return text;
}

bool writeConcatList(const QString& listFile, const QStringList& files, QString* error)
{
    // ffmpeg ends a list line at LF, CR or NUL, with no way to quote them: such a name
    // would be read as another file.
    for (const QString& name : files) {
        if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')) ||
            name.contains(QChar(0))) {
            if (error)
                *error = QStringLiteral("не удалось записать %1: в имени %2 перевод строки")
                             .arg(listFile, name);
            return false;
        }
    }
    // The target is replaced at commit(), so a failed write leaves an earlier list as it was.
    QSaveFile file(listFile);
    if (file.open(QIODevice::WriteOnly) && file.write(concatList(files)) >= 0 && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("не удалось записать %1: %2").arg(listFile, file.errorString());
    return false;
}

ToolStep concatJoinStep(const QString& listFile, const QString& output)
{
    return {Tool::Ffmpeg,
            {QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"),
             QStringLiteral("0"), QStringLiteral("-i"), listFile, QStringLiteral("-codec"),
             QStringLiteral("copy"), output, QStringLiteral("-y")},
            step::Join};
}

} // namespace tarvo
