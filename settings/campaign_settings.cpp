#include "settings/campaign_settings.h"

#include "settings/ini_file.h"

#include <QRegularExpression>

namespace tarvo
{

namespace
{

const QString Section = QStringLiteral("campaigns");

// A key ends at its first "=": one in a path is written as %3D (and "%" as %25).
QString keyOf(const QString& path)
{
    return QString(path)
        .replace(QLatin1Char('%'), QStringLiteral("%25"))
        .replace(QLatin1Char('='), QStringLiteral("%3D"));
}

QString pathOf(const QString& key)
{
    return QString(key)
        .replace(QStringLiteral("%3D"), QStringLiteral("="))
        .replace(QStringLiteral("%25"), QStringLiteral("%"));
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
