#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>

namespace tarvo
{

// The entry names of a ZIP archive as stored (zip keeps the file names' bytes), read
// from its central directory. False, with the reason, when the file is not a complete
// archive: a zip run cut short leaves no readable directory at its end.
bool readZipEntryNames(const QString& archive, QByteArrayList& names, QString* error = nullptr);

// Appends the entries of the archives `parts` (each zip's own, none needing ZIP64) after
// those of `archive`, in that order, moving no compressed byte: the result is the archive
// one zip run over all their files would have written. False, with the reason, otherwise.
bool appendZipArchives(const QString& archive, const QStringList& parts, QString* error = nullptr);

} // namespace tarvo
