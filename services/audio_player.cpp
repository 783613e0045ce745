/*
 * Finds the listening module on the first request and keeps the outcome, factory or reason, for
 * later calls. Naming another module clears the outcome, so the next request searches again. One
 * mutex guards this shared state.
 */
#include "services/audio_player.h"

#include "build_config.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

namespace tarvo
{

namespace
{

QMutex factoryMutex;
AudioPlayerFactory loadedFactory = nullptr;
QString loadError;
bool moduleTried = false;
QString givenModule;

} // namespace

AudioPlayerFactory audioPlayerFactory(QString* error)
{
    const QMutexLocker lock(&factoryMutex);
    if (!moduleTried) {
        // Set before the search, so a failed one is not repeated on each call.
        moduleTried = true;
        // Installed beside the network module; in the build tree beside the program.
        const QString programDir = QCoreApplication::applicationDirPath();
        const QString module = QString::fromUtf8(build::PlayerModule);
        // This reason stands when no candidate file exists; a file that fails to load replaces it
        // with its own.
        loadError = QStringLiteral("не найден модуль прослушивания %1").arg(module);
        const QStringList places =
            givenModule.isEmpty()
                ? QStringList{programDir + QLatin1Char('/') + QString::fromUtf8(build::ModuleDir) +
                                  QLatin1Char('/') + module,
                              programDir + QLatin1Char('/') + module}
                : QStringList{givenModule};
        for (const QString& path : places) {
            if (!QFileInfo(path).isFile())
                continue;
            // Destroying a QLibrary does not unload it, so the factory outlives this local object.
            QLibrary library(path);
            // Stays loaded: its players live until the program ends.
            loadedFactory =
                reinterpret_cast<AudioPlayerFactory>(library.resolve(AudioPlayerSymbol));
            if (loadedFactory)
                break;
            loadError =
                QStringLiteral("не удалось загрузить %1: %2").arg(path, library.errorString());
        }
    }
    if (!loadedFactory && error)
        *error = loadError;
    return loadedFactory;
}

// An empty path brings back the usual places. Nothing is loaded until the next request.
void setAudioPlayerModule(const QString& path)
{
    const QMutexLocker lock(&factoryMutex);
    givenModule = path;
    moduleTried = false;
    loadedFactory = nullptr;
}

} // namespace tarvo
