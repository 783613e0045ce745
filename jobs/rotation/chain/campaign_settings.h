#pragma once

#include "jobs/rotation/chain/campaign.h"

#include <QHash>
#include <QString>

namespace tarvo
{

// The commercials' campaigns as the window keeps them: section [campaigns] of the
// settings file, one key per commercial's full path, its value "FROM|UNTIL|DAYS".
// A commercial without a key, or with an empty or unreadable value, always runs.
QHash<QString, Campaign> loadCampaigns(const QString& configFile);

// Writes one commercial's campaign into the file, keeping everything else; an always
// running campaign is written empty.
bool saveCampaign(const QString& configFile, const QString& path, const Campaign& campaign,
                  QString* error = nullptr);

} // namespace tarvo
