/*
 * Turns the text of an ini file into a list of shops, and expands a music or commercial path into
 * the audio files behind it. parseShopsText passes each named section through readShop and then
 * compares it with the shops already in the list, so of two shops that clash the later one is
 * refused. A fault inside a section stays in that shop's `problem` and the shop is still listed; a
 * fault of the file as a whole returns with no shops. Whether a music or commercial path exists is
 * not asked while parsing but by shopFiles.
 */
#include "jobs/rotation/chain/shops_file.h"

#include "jobs/common/level_targets.h"

#include "jobs/rotation/output_checks.h"
#include "settings/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarvo
{

namespace
{

const QStringList AudioSuffixes = {
    QStringLiteral("mp3"), QStringLiteral("wav"),  QStringLiteral("flac"), QStringLiteral("ogg"),
    QStringLiteral("oga"), QStringLiteral("opus"), QStringLiteral("m4a"),  QStringLiteral("aac"),
    QStringLiteral("wma"), QStringLiteral("aif"),  QStringLiteral("aiff"), QStringLiteral("mp2"),
};

// Lower-case names, since readShop lowers a key before looking it up here. A new key needs an
// entry here or in ListKeys besides the code that reads it, or a section using it is refused as
// having an unknown key.
const QStringList SingleKeys = {
    QStringLiteral("out"),   QStringLiteral("name"),          QStringLiteral("loose"),
    QStringLiteral("every"), QStringLiteral("every_minutes"), QStringLiteral("artist_gap"),
    QStringLiteral("hours"), QStringLiteral("start"),         QStringLiteral("trim_silence")};
const QStringList ListKeys = {QStringLiteral("music"), QStringLiteral("ad")};

// "~/x" from the home folder, "x" from the file's folder.
QString absolutePath(const QString& path, const QString& folder)
{
    // Only the bare tilde and "~/" mean the home folder; "~ads/x" is an ordinary relative name.
    // mid(1) keeps the slash, so "~/ads" under /home/u becomes /home/u/ads.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return QDir::cleanPath(QDir::homePath() + path.mid(1));
    return QDir::cleanPath(QDir(folder).absoluteFilePath(path));
}

// What is wrong with the section, or empty; fills the shop from it.
QString readShop(const IniFile& ini, const QString& folder, Shop& shop)
{
    const QString name = shop.name;
    if (const QStringList stray = ini.strayLines(name); !stray.isEmpty())
        return QStringLiteral("строка не понята: «%1» (нужно ключ = значение)").arg(stray.first());
    const QStringList keys = ini.keys(name);
    for (const QString& key : keys) {
        const QString known = key.toLower();
        if (!SingleKeys.contains(known) && !ListKeys.contains(known))
            return QStringLiteral("неизвестный ключ «%1»").arg(key);
        if (SingleKeys.contains(known) && ini.values(name, known).size() > 1)
            return QStringLiteral("ключ «%1» указан больше одного раза").arg(key);
    }
    // The default passed is an empty string, so the checks below treat a key left out like one
    // left blank: no `loose` means an archive, and a blank `every` beside `every_minutes` is no
    // conflict.
    const auto single = [&](const char* key) {
        return ini.value(name, QString::fromLatin1(key), QString());
    };
    if (single("out").isEmpty())
        return QStringLiteral("не указана папка: out = ПАПКА");
    shop.outputDir = absolutePath(single("out"), folder);
    shop.baseName = single("name");
    const QString loose = single("loose");
    if (!loose.isEmpty() && loose != QLatin1String("0") && loose != QLatin1String("1"))
        return QStringLiteral("loose = %1: нужно 1 (файлы без архива) или 0").arg(loose);
    shop.loose = loose == QLatin1String("1");
    shop.every = single("every");
    shop.everyMinutes = single("every_minutes");
    shop.artistGap = single("artist_gap");
    if (!shop.every.isEmpty() && !shop.everyMinutes.isEmpty())
        return QStringLiteral("every и every_minutes не сочетаются: укажите один");
    shop.hours = single("hours");
    shop.start = single("start");
    if (!shop.start.isEmpty() && shop.start != QLatin1String("ad") &&
        shop.start != QLatin1String("music"))
        return QStringLiteral("start = %1: нужно ad (начать с ролика) или music (с музыки)")
            .arg(shop.start);
    shop.trimSilence = single("trim_silence");
    if (const QString problem = trimProblem(shop.trimSilence); !problem.isEmpty())
        return QStringLiteral("trim_silence = %1: %2").arg(shop.trimSilence, problem);

    for (const QString& music : ini.values(name, QStringLiteral("music"))) {
        if (music.isEmpty())
            return QStringLiteral("пустое значение music");
        shop.music << absolutePath(music, folder);
    }
    for (const QString& ad : ini.values(name, QStringLiteral("ad"))) {
        // Empty parts are kept, so positions hold: "spot.mp3 | | | X" gives four fields with the
        // two dates blank. A bare path gives one field, and value() below returns an empty string
        // for the three absent ones. A fifth field refuses the section, so a path cannot contain
        // the separator itself.
        const QStringList fields = ad.split(QLatin1Char('|'));
        const QString path = fields.first().trimmed();
        if (path.isEmpty() || fields.size() > 4)
            return QStringLiteral("ad = %1: нужно ПУТЬ | С | ПО | ДНИ (поля после пути можно "
                                  "не заполнять)")
                .arg(ad);
        ShopCommercial commercial{absolutePath(path, folder), Campaign{}};
        QString problem;
        if (!parseCampaign(fields.value(1), fields.value(2), fields.value(3), commercial.campaign,
                           &problem))
            return QStringLiteral("ad = %1: %2").arg(ad, problem);
        shop.commercials << commercial;
    }
    if (shop.music.isEmpty() && shop.commercials.isEmpty())
        return QStringLiteral("не указано ни music, ни ad");
    return {};
}

// Two shops delivered into one folder would replace each other's rotation: a loose one
// takes the whole folder, an archive the files of its name (compared as a FAT stick does).
QString sharedFolderProblem(const Shop& shop, const QList<Shop>& earlier)
{
    // The fallback to the section's name has to match the one in shopRequest, or the names
    // compared here would not be the ones the rotations are delivered under. The remark and
    // refusal are dropped: only the name matters here.
    const auto base = [](const Shop& of) {
        QString remark;
        QString refusal;
        return safeBaseName(of.baseName.isEmpty() ? of.name : of.baseName, &remark, &refusal);
    };
    for (const Shop& other : earlier) {
        // An earlier shop with a problem is not built and so holds no folder. With A faulty, B and
        // C all naming one folder, B passes and C is refused because of B.
        if (!other.problem.isEmpty() ||
            QDir::cleanPath(other.outputDir) != QDir::cleanPath(shop.outputDir))
            continue;
        // Two archives may share a folder under different names, "North" and "South", but not as
        // "North" and "north". One loose shop is enough to refuse the pair whatever the names.
        if (shop.loose || other.loose || base(shop).compare(base(other), Qt::CaseInsensitive) == 0)
            return QStringLiteral("папка %1 уже отдана магазину «%2»: ротации заменяли бы "
                                  "друг друга")
                .arg(QDir::toNativeSeparators(shop.outputDir), other.name);
    }
    return {};
}

} // namespace

ShopsFile parseShopsText(const QString& text, const QString& folder)
{
    IniFile ini;
    ini.parse(text);
    ShopsFile file;
    if (!ini.keys(QString()).isEmpty() || !ini.strayLines(QString()).isEmpty()) {
        file.problem = QStringLiteral("строки до первого магазина: каждый магазин начинается "
                                      "строкой [Имя магазина]");
        return file;
    }
    const QStringList names = ini.sectionNames();
    if (names.isEmpty()) {
        file.problem = QStringLiteral("в файле нет ни одного магазина ([Имя магазина])");
        return file;
    }
    QStringList seen;
    for (const QString& name : names) {
        Shop shop;
        shop.name = name;
        if (name.isEmpty())
            shop.problem = QStringLiteral("у магазина нет имени: []");
        else if (seen.contains(name, Qt::CaseInsensitive))
            shop.problem = QStringLiteral("магазин «%1» уже описан выше").arg(name);
        else
            shop.problem = readShop(ini, folder, shop);
        // Asked only of a section read without a fault: after a failed name check readShop has not
        // run and outputDir is still empty.
        if (shop.problem.isEmpty())
            shop.problem = sharedFolderProblem(shop, file.shops);
        // A refused section keeps its name taken too, so a second section of that name is reported
        // as a repeat even when the first was faulty.
        seen << name;
        file.shops << shop;
    }
    return file;
}

ShopsFile readShopsFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShopsFile unread;
        unread.problem = QStringLiteral("не удалось прочитать файл магазинов %1: %2")
                             .arg(path, file.errorString());
        return unread;
    }
    return parseShopsText(QString::fromUtf8(file.readAll()), QFileInfo(path).absolutePath());
}

QStringList shopFiles(const QString& path, QString* problem)
{
    const QFileInfo info(path);
    // A file named directly is taken whatever its suffix; AudioSuffixes filters only the contents
    // of a folder.
    if (info.isFile())
        return {path};
    if (!info.isDir()) {
        *problem = QStringLiteral("нет такого файла или папки: %1").arg(path);
        return {};
    }
    QStringList files;
    const QDir folder(path);
    // The order is that of text, so "10.mp3" comes before "2.mp3"; hidden files are not listed, as
    // QDir::Hidden is not asked for.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        if (AudioSuffixes.contains(QFileInfo(name).suffix().toLower()))
            files << folder.filePath(name);
    }
    if (files.isEmpty())
        *problem = QStringLiteral("в папке %1 нет звуковых файлов").arg(path);
    return files;
}

} // namespace tarvo
