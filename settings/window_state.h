#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace tarvo
{

// How the main window looked when it last closed. Kept in a file of its own, so the
// settings file holds only what the user typed.
struct WindowState {
    QRect normalGeometry; // the window's area when not maximised
    bool maximized = false;
    int tab = 0; // the active tab

    bool operator==(const WindowState&) const = default;
};

// Nothing when the file is missing or damaged in any way (a value missing or out of
// range, not text): a half-read state would place the window worse than the default.
std::optional<WindowState> loadWindowState(const QString& path);

// The window's size on a screen whose free area is `available`: `wanted` when it fits
// with room for a window manager's frame, smaller where it does not, never below
// `minimum`. A 1206x764 window on a 1366x768 laptop would hide its status bar.
QSize fittedWindowSize(QSize wanted, QSize minimum, QSize available);

// Writes the whole file through a temporary file, creating missing folders.
bool saveWindowState(const QString& path, const WindowState& state, QString* error = nullptr);

} // namespace tarvo
