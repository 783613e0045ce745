#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarvo
{

// The hidden file the program writes beside every rotation it delivers into a folder: the
// files that are its own (a later run replaces exactly those, never a file of the user's),
// the previous rotation it keeps beside it, and what it was built from (an unchanged shop
// is not built again).
struct RotationManifest {
    enum class Form { Loose, Archive };
    struct File {
        QString name; // a plain name in the folder
        qint64 size = 0;
    };
    struct Entry {
        QString kind; // "R" or "M"
        double seconds = -1;
    };

    Form form = Form::Loose;
    QString base;       // the name its files are named after
    QList<File> files;  // its own files in the folder, the manifest itself not among them
    QList<File> kept;   // the previous rotation kept beside it ("efir.прошлая.zip")
    QList<Entry> loop;  // what it plays, in play order
    QJsonObject source; // what it was built from; empty when not recorded
};

// ".tarvo-rotation.json" for the folder's loose rotation (its numbered files leave room
// for one), ".efir.tarvo-rotation.json" for the archive rotation "efir".
QString rotationManifestName(RotationManifest::Form form, const QString& base);
// Whether `name` is a manifest's name, of either form.
bool isRotationManifestName(const QString& name);

// A name that stays inside its folder: not empty, no "/", not "." or "..", no control
// character, at most 255 bytes.
bool isPlainFileName(const QString& name);

// The manifest as JSON, written whole.
QByteArray rotationManifestBytes(const RotationManifest& manifest);
// The JSON object of a file the program wrote, when `bytes` hold one whose "format" is
// `format`; the manifest and the replacement journal are read through it.
std::optional<QJsonObject> formattedJsonObject(const QByteArray& bytes, const QString& format);
// The manifest of those bytes; nothing for bytes that are not one (damaged, another
// program's, another format's), or one naming a file outside its folder.
std::optional<RotationManifest> parseRotationManifest(const QByteArray& bytes);
// The same from a file (a regular file of at most a few megabytes, no link followed).
std::optional<RotationManifest> readRotationManifest(const QString& path);

} // namespace tarvo
