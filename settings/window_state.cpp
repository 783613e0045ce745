/*
 * Stores the main window's area, maximised flag and active tab in one INI section through IniFile,
 * and fits a wanted size to a screen. Loading is all or nothing: number() gives an optional for
 * each key, and a state is built only when all six are present. Saving starts from an empty
 * IniFile, so anything else the file held is dropped.
 */
#include "settings/window_state.h"

#include "settings/ini_file.h"

#include <QFileInfo>

namespace tarvo
{

namespace
{

const QString Section = QStringLiteral("window");
// Far beyond any screen; a larger number is damage, not a place.
constexpr int Limit = 1 << 20;

// A missing key reads as an empty string, which toInt() rejects just like text that is no number.
// Both bounds are allowed values.
std::optional<int> number(const IniFile& ini, const char* key, int low, int high)
{
    bool ok = false;
    const int value = ini.value(Section, QString::fromLatin1(key), QString()).toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<WindowState> loadWindowState(const QString& path)
{
    const QFileInfo info(path);
    // IniFile::load() reads the whole file into memory, so the size is checked first.
    if (!info.isFile() || info.size() > 64 * 1024)
        return std::nullopt;
    IniFile ini;
    if (!ini.load(path))
        return std::nullopt;
    const auto x = number(ini, "x", -Limit, Limit);
    const auto y = number(ini, "y", -Limit, Limit);
    const auto width = number(ini, "width", 1, Limit);
    const auto height = number(ini, "height", 1, Limit);
    const auto maximized = number(ini, "maximized", 0, 1);
    const auto tab = number(ini, "tab", 0, 99);
    if (!x || !y || !width || !height || !maximized || !tab)
        return std::nullopt;
    return WindowState{QRect(*x, *y, *width, *height), *maximized == 1, *tab};
}

bool saveWindowState(const QString& path, const WindowState& state, QString* error)
{
    IniFile ini;
    const QRect& area = state.normalGeometry;
    ini.setValue(Section, QStringLiteral("x"), QString::number(area.x()));
    ini.setValue(Section, QStringLiteral("y"), QString::number(area.y()));
    ini.setValue(Section, QStringLiteral("width"), QString::number(area.width()));
    ini.setValue(Section, QStringLiteral("height"), QString::number(area.height()));
    ini.setValue(Section, QStringLiteral("maximized"),
                 state.maximized ? QStringLiteral("1") : QStringLiteral("0"));
    ini.setValue(Section, QStringLiteral("tab"), QString::number(state.tab));
    return ini.save(path, error);
}

QSize fittedWindowSize(QSize wanted, QSize minimum, QSize available)
{
    // A title bar and borders, as common window managers draw them.
    const QSize frame(16, 40);
    // The minimum comes last and so wins. 1206x764 wanted on a free 1366x768 is first held to
    // 1350x728, giving 1206x728.
    return wanted.boundedTo(available - frame).expandedTo(minimum);
}

} // namespace tarvo
