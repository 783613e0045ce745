#include "services/session.h"

#include "build_config.h"

#include <QDir>

namespace tarvo
{

Session::Session(const QProcessEnvironment& environment)
    : m_environment(environment), m_workDir(workDirFor(environment)), m_temp(environment)
{
}

bool Session::prepare()
{
    const bool made = QDir().mkpath(m_workDir);
    // The window and tarvo-cli both start here: what runs killed outright left behind
    // goes before this run makes its own folder.
    removeAbandonedTemps(m_environment);
    m_temp.claim();
    return made;
}

QString Session::versionUrl() const
{
    const QString name = QStringLiteral("TARVO_VERSION_URL");
    if (m_environment.contains(name))
        return m_environment.value(name);
    return QString::fromUtf8(build::UrlVersion);
}

QString trimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace tarvo
