/*
 * A watcher owned by the window waits for whichever comes first: a paint, a first event loop turn
 * with the window still hidden, or the time limit. All three lead to run(), which acts once.
 */
#include "ui/after_first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace tarvo
{

namespace
{

class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget* window, std::function<void()> action, int longestWaitMs)
        : QObject(window), m_window(window), m_action(std::move(action))
    {
        window->installEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            if (!m_window->isVisible())
                run();
        });
        QTimer::singleShot(longestWaitMs, this, &FirstPaintWatch::run);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Queued: the paint finishes, and the window reaches the screen, first.
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, &FirstPaintWatch::run);
        // False lets the window handle its events as usual.
        return false;
    }

private:
    void run()
    {
        if (!m_action)
            return;
        // Emptying m_action makes later calls return early. The action runs last and from a local,
        // so it may even destroy the window, and this watcher with it.
        const std::function<void()> action = std::exchange(m_action, nullptr);
        m_window->removeEventFilter(this);
        deleteLater();
        action();
    }

    QWidget* m_window;
    std::function<void()> m_action;
};

} // namespace

void runAfterFirstPaint(QWidget* window, std::function<void()> action, int longestWaitMs)
{
    new FirstPaintWatch(window, std::move(action), longestWaitMs);
}

} // namespace tarvo
