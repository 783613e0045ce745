#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tarvo
{

// Who a job's inputs are: device and inode of each, the file a link leads to and the
// link itself. Names are no guide: on a case-insensitive drive "SONG.mp3" is "SONG.MP3".
// Where the drive's inode numbers follow the name rather than the file (a FUSE drive such
// as exFAT gives each spelling its own), a name that the drive folded onto an entry of
// another spelling is that entry: an input when the entry is one in the same folder.
class InputIdentities
{
public:
    InputIdentities() = default;
    explicit InputIdentities(const QStringList& paths);
    void add(const QString& path);
    // The input that `path` is (followed or not), or empty when it is none of them.
    QString inputAt(const QString& path) const;

private:
    struct Identity {
        quint64 device;
        quint64 inode;
        QString path;
    };
    // An input by its folder's identity and its entry's name.
    struct Entry {
        quint64 device;
        quint64 inode;
        QString name;
        QString path;
    };
    QList<Identity> m_identities;
    QList<Entry> m_entries;
};

// The reason a file may not be delivered to `finalPath` because it is an input; empty
// when it is none.
QString replacesInput(const QString& finalPath, const InputIdentities& inputs);

} // namespace tarvo
