#pragma once

#include "jobs/engine/job_context.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarvo
{

// Packs `files` into `packed` from zip's streams of their data: an entry's stream kept
// in the cache in place of its file (`keys`, one per file) is taken from there, one not kept
// yet is zipped alone and kept, and a file without an entry (empty key: the playlist) is zipped
// alone in `work`; the headers and the directory are written as the zip run over all the
// files writes them, which makes the same archive byte for byte. False, nothing being
// reported and nothing left at `packed`, when any file's stream cannot be had that way (no
// cache, zip not writing the headers expected, a damaged stream): the caller then zips.
bool packFromStreams(const QStringList& files, const QList<QByteArray>& keys, const QString& packed,
                     const QString& work, JobContext& context);

} // namespace tarvo
