// The shops file on any text: every shop it names is either refused with a reason or
// complete (a folder, something to play, every path absolute), and reading the same text
// again gives the same shops.
#include "jobs/rotation/chain/shops_file.h"
#include "support/input_file.h"

#include <QDir>
#include <cstdlib>

namespace
{

bool absolute(const QString& path)
{
    return QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = tarvo::fuzz::inputText(data, size);
    const tarvo::ShopsFile file = tarvo::parseShopsText(text, QStringLiteral("/shops"));
    if (file.problem.isEmpty() == file.shops.isEmpty())
        std::abort(); // a file either holds shops or says why it holds none
    for (const tarvo::Shop& shop : file.shops) {
        if (!shop.problem.isEmpty())
            continue;
        if (shop.name.isEmpty() || !absolute(shop.outputDir) ||
            (shop.music.isEmpty() && shop.commercials.isEmpty()) ||
            (!shop.every.isEmpty() && !shop.everyMinutes.isEmpty()))
            std::abort();
        for (const QString& music : shop.music)
            if (!absolute(music))
                std::abort();
        for (const tarvo::ShopCommercial& commercial : shop.commercials)
            if (!absolute(commercial.path) ||
                (commercial.campaign.from.isValid() && commercial.campaign.until.isValid() &&
                 commercial.campaign.from > commercial.campaign.until))
                std::abort();
    }
    const tarvo::ShopsFile again = tarvo::parseShopsText(text, QStringLiteral("/shops"));
    if (again.shops.size() != file.shops.size() || again.problem != file.problem)
        std::abort();
    for (qsizetype k = 0; k < file.shops.size(); ++k)
        if (again.shops.at(k).problem != file.shops.at(k).problem ||
            again.shops.at(k).music != file.shops.at(k).music)
            std::abort();
    return 0;
}
