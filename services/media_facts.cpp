/*
 * Turns mediainfo's text report, and for MPEG audio the frames read from the file itself, into one
 * MediaFacts value. The report is cut into sections of name and value text, and small parsers turn
 * that text into numbers, giving a marker such as -1 or 0 instead of an error. readMediaFacts
 * starts from the report and then lets the file's own data overwrite it, so that order matters.
 * The MediaFacts questions answer from the stored fields alone and read no file.
 */
#include "services/media_facts.h"

#include "services/command_runner.h"
#include "services/media_probe.h"
#include "services/mp3_frames.h"
#include "services/mp4_boxes.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvo
{

namespace
{

// One titled block of the report, its values still text with their units.
struct ReportSection {
    QString kind; // "General", "Audio", "Video", "Image", ...
    QHash<QString, QString> fields;
};

// mediainfo's text report: a section title alone on a line ("Audio", "Audio #2"), then
// "Name : value" lines.
QList<ReportSection> parseReport(const QString& report)
{
    QList<ReportSection> sections;
    for (const QString& rawLine : report.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        // The first " : " splits the line, so a value may hold another one. A line without it
        // opens a new section.
        const qsizetype colon = line.indexOf(QLatin1String(" : "));
        if (colon < 0) {
            ReportSection section;
            // Only the first word is kept, so "Audio" and "Audio #2" both get the kind "Audio".
            section.kind = line.section(QLatin1Char(' '), 0, 0);
            sections << section;
            continue;
        }
        // A value before the first title belongs to no section, and last() needs a list that is
        // not empty.
        if (sections.isEmpty())
            continue;
        const QString name = line.left(colon).trimmed();
        // The first value of a repeated name wins; later ones are dropped.
        if (!sections.last().fields.contains(name))
            sections.last().fields.insert(name, line.mid(colon + 3).trimmed());
    }
    return sections;
}

// "1 536 kb/s", "44.1 kHz", "1 920 pixels", "2 channels": the number (digits grouped by
// spaces) times its unit's factor; -1 for anything else. Of several values ("48.0 kHz /
// 24.0 kHz") the first.
double measure(const QString& text, const QHash<QString, double>& units)
{
    const QStringList words =
        text.section(QStringLiteral(" / "), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A number without a unit is refused, as its scale would be unknown.
    if (words.size() < 2)
        return -1;
    const auto unit = units.constFind(words.last());
    if (unit == units.constEnd())
        return -1;
    // The words before the unit are joined to undo the digit grouping: "1 536 kb/s" gives "1536",
    // then 1536 * 1000 = 1536000.
    bool number = false;
    const double value =
        QStringList(words.mid(0, words.size() - 1)).join(QString()).toDouble(&number);
    if (!number || !std::isfinite(value) || value < 0)
        return -1;
    return value * unit.value();
}

// Rounds to an int, turning measure's -1 into the 0 that the facts use for unknown.
int whole(double value)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(value >= 0))
        return 0;
    // Clamped before rounding, since a larger value does not fit an int: 3 Gb/s is 3e9 and becomes
    // 2147483647.
    return value >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                            : int(std::lround(value));
}

// "3 min 0 s", "2 s 38 ms", "1 h 2 min": known to the smallest unit it names.
MediaLength durationOf(const QString& text)
{
    static const QHash<QString, double> units{
        {QStringLiteral("day"), 86400}, {QStringLiteral("days"), 86400},
        {QStringLiteral("h"), 3600},    {QStringLiteral("min"), 60},
        {QStringLiteral("s"), 1},       {QStringLiteral("ms"), 0.001}};
    // The words must come in pairs of number and unit; an odd count or one bad pair makes the
    // whole length unknown.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() % 2 != 0)
        return {};
    // "3 min 0 s" adds 180 and 0, and its uncertainty is 1 second; "2 s 38 ms" gives 2.038 with
    // 0.001. The last unit read counts as the smallest, which relies on units running from large
    // to small.
    double seconds = 0;
    double smallest = 0;
    for (qsizetype k = 0; k < parts.size(); k += 2) {
        bool number = false;
        const double value = parts.at(k).toDouble(&number);
        const auto unit = units.constFind(parts.at(k + 1));
        if (!number || unit == units.constEnd() || !std::isfinite(value) || value < 0)
            return {};
        seconds += value * unit.value();
        smallest = unit.value();
    }
    if (!std::isfinite(seconds))
        return {};
    return {seconds, LengthOrigin::Report, smallest};
}

// "16:9", "2.40:1", "1.778": the shown width over the height; 0 for anything else.
double aspectOf(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.isEmpty() || parts.size() > 2)
        return 0;
    bool number = false;
    const double width = parts.first().toDouble(&number);
    if (!number)
        return 0;
    // A lone figure such as "1.778" is already the ratio, so it is divided by 1.
    double height = 1;
    if (parts.size() == 2)
        height = parts.last().toDouble(&number);
    // The quotient is checked too, because two finite numbers can still overflow to infinity when
    // divided.
    if (!number || !(width > 0) || !(height > 0) || !std::isfinite(width / height))
        return 0;
    return width / height;
}

// The video track's form: what decides whether its frames may be copied into a film of
// others (the time scale is not in the report: readMediaFacts reads it from the file).
void readVideoForm(VideoFacts& video, const QHash<QString, QString>& fields)
{
    const auto field = [&fields](const char* name) {
        return fields.value(QString::fromLatin1(name));
    };
    static const QHash<QString, double> framesPerSecond{{QStringLiteral("FPS"), 1}};
    static const QHash<QString, double> bits{{QStringLiteral("bits"), 1},
                                             {QStringLiteral("bit"), 1}};
    video.format = field("Format");
    // "High@L4", "High 4:4:4 Predictive@L1.3", "Main@L4@Main" (a tier after the level).
    const QString profile = field("Format profile");
    // For "High@L4" the mark is at 4, so the profile is "High" and the level starts at 6: "4". In
    // "Main@L4@Main" the tier after the second "@" is cut off.
    const qsizetype level = profile.indexOf(QLatin1String("@L"));
    video.profile = level < 0 ? profile : profile.left(level);
    video.level = level < 0 ? QString() : profile.mid(level + 2).section(QLatin1Char('@'), 0, 0);
    video.formatSettings = field("Format settings");
    // "25.000 FPS", "23.976 (24000/1001) FPS": the exact fraction only repeats the figure.
    QStringList rate = field("Frame rate").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Left in, the fraction would be joined to the figure as "23.976(24000/1001)", which is no
    // number, and the rate would be lost.
    rate.removeIf([](const QString& word) { return word.startsWith(QLatin1Char('(')); });
    video.frameRate = std::max(0.0, measure(rate.join(QLatin1Char(' ')), framesPerSecond));
    video.constantFrameRate = field("Frame rate mode") == QLatin1String("Constant");
    video.colorSpace = field("Color space");
    video.chromaSubsampling = field("Chroma subsampling");
    video.bitDepth = whole(measure(field("Bit depth"), bits));
    // The report gives the shown shape only; the pixel's follows from the stored frame.
    const double shown = aspectOf(field("Display aspect ratio"));
    // A 720 x 576 frame shown at 16:9 gives 1.778 * 576 / 720 = 1.42, a pixel wider than high.
    // Width and height must be filled in before this runs.
    if (shown > 0 && video.width > 0 && video.height > 0)
        video.sampleAspect = shown * video.height / video.width;
}

} // namespace

MediaLength MediaFacts::soundLength() const
{
    return audio.length.known() ? audio.length : length;
}

bool MediaFacts::isCommonMp3() const
{
    // The format text is the same from either source: the report's "MPEG Audio" and "Layer 3"
    // joined, or the layer number written by takeFrames.
    return container == QLatin1String("MPEG Audio") && audioTracks == 1 &&
           audio.format == QLatin1String("MPEG Audio Layer 3") && audio.bitRate == 192000 &&
           audio.channels == 1 && audio.sampleRate == 44100 && !video.present && !image;
}

double SoundDamage::seconds() const
{
    // Stretches 1 to 2 and 5 to 5.5 give 1.5. Overlapping stretches would count twice, and
    // hiddenSeconds is not included.
    double total = 0;
    for (const auto& [from, to] : stretches)
        total += to - from;
    return total;
}

// With 180 s claimed, 170 s of frames and 3 s of damage, 180 > 174 means cut; with 9.5 s of damage
// it does not. A length from the report is too coarse to judge by, so only counted frames qualify.
bool MediaFacts::cutShort() const
{
    // A second: far beyond what encoders pad, far below what a cut loses.
    return length.origin == LengthOrigin::Frames &&
           claimedSeconds > length.seconds + damage.seconds() + 1;
}

bool MediaFacts::headerShort() const
{
    // The check for 0 keeps an absent claim out: -1 would otherwise be less than nearly any length
    // and count as a lie.
    return length.origin == LengthOrigin::Frames && claimedSeconds >= 0 &&
           claimedSeconds < length.seconds - 1;
}

// Any layer passes, but a channel count of 0, meaning unknown, does not.
bool MediaFacts::isMpegAudio() const
{
    return container == QLatin1String("MPEG Audio") &&
           audio.format.startsWith(QLatin1String("MPEG Audio Layer")) && audio.channels >= 1 &&
           audio.channels <= 2 && !video.present && !image;
}

MediaFacts factsFromReport(const QString& report)
{
    static const QHash<QString, double> rates{{QStringLiteral("Hz"), 1},
                                              {QStringLiteral("kHz"), 1000}};
    static const QHash<QString, double> bitRates{{QStringLiteral("b/s"), 1},
                                                 {QStringLiteral("kb/s"), 1000},
                                                 {QStringLiteral("Mb/s"), 1e6},
                                                 {QStringLiteral("Gb/s"), 1e9}};
    static const QHash<QString, double> channels{{QStringLiteral("channel"), 1},
                                                 {QStringLiteral("channels"), 1}};
    static const QHash<QString, double> pixels{{QStringLiteral("pixels"), 1},
                                               {QStringLiteral("pixel"), 1}};
    MediaFacts facts;
    bool general = false;
    for (const ReportSection& section : parseReport(report)) {
        const auto field = [&section](const char* name) {
            return section.fields.value(QString::fromLatin1(name));
        };
        if (section.kind == QLatin1String("General") && !general) {
            general = true;
            facts.container = field("Format");
            facts.length = durationOf(field("Duration"));
            facts.performer = field("Performer");
        } else if (section.kind == QLatin1String("Audio")) {
            // Counts each sound section but reads only the first: two sections leave audioTracks
            // at 2 and the first one's form.
            if (facts.audioTracks++ > 0)
                continue;
            AudioFacts& audio = facts.audio;
            audio.present = true;
            // isCommonMp3 and isMpegAudio compare against this joined text; trimming removes the
            // space left when there is no profile.
            audio.format = (field("Format") + QLatin1Char(' ') + field("Format profile")).trimmed();
            audio.channels = whole(measure(field("Channel(s)"), channels));
            audio.sampleRate = whole(measure(field("Sampling rate"), rates));
            audio.bitRate = whole(measure(field("Bit rate"), bitRates));
            audio.variableRate = field("Bit rate mode") == QLatin1String("Variable");
            audio.length = durationOf(field("Duration"));
            // The stream holds more than it plays (an AAC's priming and last frame): a
            // decoder may hand on that much more.
            const MediaLength held = durationOf(field("Source duration"));
            // A duration of 180 s and a source duration of 181 s, each known to 1 s, give max(1, 1
            // + 1) = 2 s. The uncertainty can only grow here.
            if (held.known() && audio.length.known())
                audio.length.uncertainty =
                    std::max(audio.length.uncertainty,
                             std::abs(held.seconds - audio.length.seconds) + held.uncertainty);
        } else if (section.kind == QLatin1String("Video")) {
            if (facts.video.present)
                continue;
            facts.video.present = true;
            facts.video.width = whole(measure(field("Width"), pixels));
            facts.video.height = whole(measure(field("Height"), pixels));
            facts.video.length = durationOf(field("Duration"));
            // Called after width and height are set, as the sample aspect is worked out from them.
            readVideoForm(facts.video, section.fields);
        } else if (section.kind == QLatin1String("Image")) {
            facts.image = true;
        }
    }
    return facts;
}

namespace
{

// The frames' word on an MPEG audio stream's form and length, over the report's.
void takeFrames(MediaFacts& facts, const Mp3Frames& frames)
{
    // Fields the frames say nothing of, such as performer and image, keep what the report gave.
    AudioFacts& audio = facts.audio;
    audio.present = true;
    audio.format = QStringLiteral("MPEG Audio Layer %1").arg(frames.layer);
    audio.channels = frames.channels;
    audio.sampleRate = frames.sampleRate;
    audio.bitRate = frames.bitRate;
    audio.variableRate = frames.variableRate;
    // ffmpeg decodes what is left of a cut last frame as a whole frame.
    const double lastFrame =
        frames.lastFrameCut && frames.frames > 0 ? frames.seconds / double(frames.frames) : 0;
    // For 1000 frames playing 26 s with the last one cut, the uncertainty is one average frame,
    // 0.026 s; otherwise it is 0.
    audio.length = {frames.seconds, LengthOrigin::Frames, lastFrame};
    // Frames prove at least one track even if the report listed none; a higher count from the
    // report stays.
    facts.audioTracks = std::max(facts.audioTracks, 1);
    facts.length = audio.length;
    facts.claimedSeconds = frames.claimedSeconds;
    facts.summaryTruthful = frames.summaryTruthful();
    facts.damage.stretches.clear();
    for (const Mp3Damage& stretch : frames.damage)
        facts.damage.stretches.append({stretch.from, stretch.to});
    facts.damage.hiddenSeconds = frames.hiddenSeconds;
}

} // namespace

MediaFacts factsFromFrames(const Mp3Frames& frames)
{
    MediaFacts facts;
    // Set by hand, as there is no report here and isCommonMp3 and isMpegAudio both ask for this
    // container.
    facts.container = QStringLiteral("MPEG Audio");
    takeFrames(facts, frames);
    return facts;
}

MediaFacts readMediaFacts(const QString& path, const QString& report)
{
    MediaFacts facts = factsFromReport(report);
    if (facts.container == QLatin1String("MPEG-4") && facts.video.present)
        facts.video.timeScale = readVideoTimeScale(path);
    // If the frames cannot be read, the report's facts stand. Their length origin is then not
    // Frames, so cutShort and headerShort both answer false.
    if (facts.container == QLatin1String("MPEG Audio") && !facts.video.present) {
        if (const std::optional<Mp3Frames> frames = readMp3Frames(path))
            takeFrames(facts, *frames);
    }
    return facts;
}

MediaFacts probeMediaFacts(const QString& path, ToolRunner& runner)
{
    // An empty report leaves the container empty, so neither the time scale nor the frames are
    // read from the file.
    return readMediaFacts(path, probeMedia(path, runner).report);
}

} // namespace tarvo
