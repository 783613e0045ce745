#pragma once

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace tarvo
{

// For bench/run: prints "shown" and the monotonic clock in nanoseconds when the watched
// window is first painted, then closes it, so the time from launch to a visible window
// can be measured from outside. Shared with bench/minimal_window.cpp, whose figure is the
// yardstick: both report the same moment the same way.
class ShownReport : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("shown %lld\n",
                        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            if (auto* window = qobject_cast<QWidget*>(watched))
                QTimer::singleShot(0, window, &QWidget::close);
        }
        return false;
    }

private:
    bool m_reported = false;
};

} // namespace tarvo
