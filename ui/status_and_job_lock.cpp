// The status line and progress bar, and the lock on the inputs while a job runs.
#include "ui/main_window.h"

#include "ui/job_settings_lock.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <algorithm>

namespace tarvo
{

void TForm1::Status(const QString& Info, int Progress, int Max)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, Info, Progress, Max] { applyStatus(Info, Progress, Max); },
            Qt::QueuedConnection);
        return;
    }
    applyStatus(Info, Progress, Max);
}

void TForm1::applyStatus(const QString& Info, int Progress, int Max)
{
    m_statusLabel->setText(Info);
    if (Max >= 0)
        m_progressMax = Max;
    if (Progress >= 0)
        m_progressPosition = Progress;
    // A bar with maximum 0 would show Qt's busy animation; it is meant to be empty.
    if (m_progressMax <= 0) {
        ProgressBar->setRange(0, 1);
        ProgressBar->setValue(0);
    } else {
        ProgressBar->setRange(0, m_progressMax);
        ProgressBar->setValue(std::clamp(m_progressPosition, 0, m_progressMax));
    }
    showProgressIdle();
}

void TForm1::applyWithin(double position)
{
    // A late report of a job that has moved on (or ended) must not move the bar back.
    if (!m_jobRunning || m_progressMax <= 0 || position < m_progressPosition)
        return;
    constexpr int Steps = 100; // a file's share of the bar, in steps
    ProgressBar->setRange(0, m_progressMax * Steps);
    ProgressBar->setValue(std::clamp(int(position * Steps), 0, m_progressMax * Steps));
}

void TForm1::showProgressIdle()
{
    const bool idle = !m_jobRunning && m_progressMax <= 0;
    ProgressBar->setTextVisible(true);
    ProgressBar->setFormat(idle ? QStringLiteral("Ожидание") : QStringLiteral("%p%"));
    ProgressBar->setAlignment(Qt::AlignCenter);
}

QString TForm1::statusText() const
{
    return m_statusLabel->text();
}

void TForm1::setJobRunning(bool running)
{
    if (running && !m_jobRunning)
        forgetClearedLists();
    m_jobRunning = running;
    for (QWidget* widget : m_jobLocked)
        widget->setEnabled(!running);
    lockJobSettings(*this, running);
    if (!running)
        applyControlRules();
    showProgressIdle();
    // Ctrl+Tab switches tabs past a disabled tab bar; only enabled tabs take it.
    for (int tab = 0; tab < PageControl1->count(); ++tab)
        PageControl1->setTabEnabled(tab, !running || tab == PageControl1->currentIndex());
    BtnCancel->setEnabled(running);
    BtnCancel->setVisible(running);
    placeProgressRow();
    if (!running && m_closePending)
        close();
}

} // namespace tarvo
