#include "jobs/rotation/chain/campaign_settings.h"

#include "settings/ini_file.h"

#include <QRegularExpression>

namespace tarvo
{

namespace
{

const QString Section = QStringLiteral("campaigns");

// A key is one line that ends at its first "=" and loses the spaces around it; a line
// that starts with "[", ";" or "#" is no key. So "%", "=", control characters, spaces at
// either end and such a first character are written as %XX; a path cannot add a line or
// a section to the settings file.
QString keyOf(const QString& path)
{
    QString key;
    for (qsizetype at = 0; at < path.size(); ++at) {
        const QChar ch = path.at(at);
        const bool edge = at == 0 || at == path.size() - 1;
        if (ch == QLatin1Char('%') || ch == QLatin1Char('=') || ch.unicode() < 0x20 ||
            ch.unicode() == 0x7F || (edge && ch == QLatin1Char(' ')) ||
            (at == 0 && QStringLiteral("[;#").contains(ch)))
            key += QStringLiteral("%%1").arg(ch.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            key += ch;
    }
    return key;
}

QString pathOf(const QString& key)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(key.toUtf8()));
}

} // namespace

QHash<QString, Campaign> loadCampaigns(const QString& configFile)
{
    QHash<QString, Campaign> campaigns;
    IniFile ini;
    if (!ini.load(configFile))
        return campaigns;
    // The file keeps its section's lines as written: read them back through the text.
    bool inSection = false;
    static const QRegularExpression header(QStringLiteral("^\\[(.*)\\]$"));
    for (const QString& raw : ini.toText().split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (const auto match = header.match(line); match.hasMatch()) {
            inSection = match.captured(1).trimmed().compare(Section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inSection || equals <= 0 || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        Campaign campaign;
        if (campaignFromField(line.mid(equals + 1).trimmed(), campaign) && !campaign.isAlways())
            campaigns.insert(pathOf(line.left(equals).trimmed()), campaign);
    }
    return campaigns;
}

bool saveCampaign(const QString& configFile, const QString& path, const Campaign& campaign,
                  QString* error)
{
    IniFile ini;
    if (!ini.load(configFile)) {
        if (error)
            *error = QStringLiteral("не удалось прочитать %1").arg(configFile);
        return false;
    }
    // Paths differ by letter case: "Sale.mp3" and "sale.mp3" are two commercials.
    ini.setValue(Section, keyOf(path), campaign.isAlways() ? QString() : campaignField(campaign),
                 Qt::CaseSensitive);
    return ini.save(configFile, error);
}

} // namespace tarvo
