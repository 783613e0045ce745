#pragma once

#include <QIcon>

namespace tarvo
{

// The pictures of the window's buttons. Each comes from the desktop's icon theme when it
// has one (Adwaita, Debian's default, when no desktop names a theme), otherwise from a
// picture drawn here or the widget style's, so a bare system still shows every icon.
enum class IconRole {
    OpenFiles,
    Music,
    Commercials,
    Folder,
    PickFile,
    Build,
    Convert,
    PullUp,
    Up,
    Copy,
    Delete,
    Down,
    PullDown,
    Help,
    CheckAll,
    UncheckAll,
    Shuffle,
    Clear,
    ClearMusic,
    ClearCommercials,
    Cancel,
    Play,
    Stop,
    Joint,
};

// The role's picture; disabled, it is faded, so a button that does nothing looks it.
QIcon roleIcon(IconRole role);

// The window's own icon, drawn so that it needs no image file.
QIcon applicationIcon();

} // namespace tarvo
