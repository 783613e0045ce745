#pragma once

#include "jobs/rotation/chain/campaign.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tarvo
{

// A commercial of a shop as the file gives it: `ad = PATH | FROM | UNTIL | DAYS`.
struct ShopCommercial {
    QString path; // a file or a folder, absolute
    Campaign campaign;
};

// One section of the shops file: a shop's rotation. Paths are absolute (a relative one is
// taken from the file's folder); the rule's texts are as written, checked by the rotation.
struct Shop {
    QString name; // the section's name
    QString outputDir;
    QString baseName;
    bool loose = false;
    QStringList music; // files or folders, in file order
    QList<ShopCommercial> commercials;
    QString every;        // "every": a commercial every N tracks
    QString everyMinutes; // "every_minutes": every N minutes of music
    QString artistGap;    // "artist_gap"
    QString hours;        // "hours": "09:00-21:00"
    QString start;        // "start": "ad" or "music"
    // "trim_silence": "on", "off" or the seconds of silence kept at each end; empty: as the
    // levelling decides.
    QString trimSilence;
    // What is wrong with the section (a line not understood, an unknown key, a bad
    // campaign): the shop is not built, the others are. Empty when it may be built.
    QString problem;
};

struct ShopsFile {
    QList<Shop> shops;
    QString problem; // the file as a whole (cannot be read, no shop): nothing is built
};

// The shops file's text; `folder` is where relative paths start.
ShopsFile parseShopsText(const QString& text, const QString& folder);
ShopsFile readShopsFile(const QString& path);

// A music or commercial entry as the rotation takes it: a file as it is, a folder as its
// audio files sorted by name (not its subfolders). Empty, with `problem` set, for a path
// that is neither, or a folder without audio files.
QStringList shopFiles(const QString& path, QString* problem);

} // namespace tarvo
