#include "services/http_get.h"

#include "build_config.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

namespace tarvo
{

namespace
{

QMutex getMutex;
HttpGetFunction chosenGet = nullptr;
bool moduleTried = false;

} // namespace

HttpGetFunction loadHttpGet(const QString& path, QString* error)
{
    QLibrary module(path);
    // Stays loaded: its objects live until the program ends.
    const auto get = reinterpret_cast<HttpGetFunction>(module.resolve(HttpGetSymbol));
    if (!get && error)
        *error = module.errorString();
    return get;
}

HttpGetFunction httpGet()
{
    const QMutexLocker lock(&getMutex);
    if (chosenGet || moduleTried)
        return chosenGet;
    moduleTried = true;
    // Installed beside the other libraries; in the build tree beside the program. Only
    // these two places, both where the program itself lies.
    const QString programDir = QCoreApplication::applicationDirPath();
    for (const QString& path :
         {programDir + QLatin1Char('/') + QString::fromUtf8(build::ModuleDir) + QLatin1Char('/') +
              QString::fromUtf8(build::HttpModule),
          programDir + QLatin1Char('/') + QString::fromUtf8(build::HttpModule)}) {
        if (!QFileInfo(path).isFile())
            continue;
        QString error;
        if ((chosenGet = loadHttpGet(path, &error)))
            break;
        // The look-up then finds nothing, as without a network; the reason goes to the log.
        qWarning("tarvo-tool: не удалось загрузить %s: %s", qPrintable(path), qPrintable(error));
    }
    return chosenGet;
}

void setHttpGet(HttpGetFunction get)
{
    const QMutexLocker lock(&getMutex);
    chosenGet = get;
}

} // namespace tarvo
