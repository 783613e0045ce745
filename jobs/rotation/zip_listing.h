#pragma once

#include <QByteArrayList>
#include <QString>

namespace tarvo
{

// The entry names of a ZIP archive as stored (zip keeps the file names' bytes), read
// from its central directory. False, with the reason, when the file is not a complete
// archive: a zip run cut short leaves no readable directory at its end.
bool readZipEntryNames(const QString& archive, QByteArrayList& names, QString* error = nullptr);

} // namespace tarvo
