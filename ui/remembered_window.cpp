// The window's size, place, maximised state and tab, carried from one run to the next in
// a state file of their own.
#include "settings/window_state.h"
#include "ui/main_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>

namespace tarvo
{

void TForm1::restoreWindowState()
{
    const std::optional<WindowState> state = loadWindowState(m_session.windowStateFile());
    if (!state) {
        // The first run: the default size, as far as the screen has room for it.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            resize(fittedWindowSize(size(), minimumSize(), area.size()));
            move(area.center() - rect().center());
        }
        return;
    }
    if (state->tab < PageControl1->count())
        PageControl1->setCurrentIndex(state->tab);
    QRect area = state->normalGeometry;
    // A screen unplugged since then would leave the window where nobody sees it.
    if (!QGuiApplication::screenAt(area.center()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            area.moveCenter(screen->availableGeometry().center());
    setGeometry(area);
    if (state->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TForm1::rememberWindowState() const
{
    // A window never shown (start-up stopped early) has nothing worth keeping.
    if (!isVisible())
        return;
    // Losing the window's place is no reason to trouble the user at exit.
    saveWindowState(m_session.windowStateFile(),
                    WindowState{normalGeometry(), isMaximized(), PageControl1->currentIndex()});
}

} // namespace tarvo
