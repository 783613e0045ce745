#include "jobs/common/loudness_check.h"
#include "jobs/common/video_clip.h"
#include "jobs/engine/job_controller.h"
#include "jobs/engine/job_notice.h"
#include "jobs/engine/prepared_cache.h"
#include "jobs/job_table.h"
#include "jobs/join_mp3/join_mp3.h"
#include "jobs/join_mp4/join_mp4.h"
#include "jobs/rotation/rotation_build.h"
#include "ui/desktop_notice.h"
#include "ui/dialogs.h"
#include "ui/job_questions.h"
#include "ui/levelling_controls.h"
#include "ui/main_window.h"
#include "ui/missing_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

namespace tarvo
{

void TForm1::startJob(const QString& command, const JobRequest& request)
{
    if (!offerMissingFolder(m_dialogs, this, request.value(QStringLiteral("out-dir"))))
        return;
    bool cancelled = false;
    const PreparedJob prepared = settleJob(m_dialogs, this, *findJob(command), request, &cancelled);
    if (cancelled)
        return;
    if (!prepared.refusal.isEmpty()) {
        m_dialogs.information(this, prepared.refusal);
        return;
    }
    for (const Tool tool : prepared.tools) {
        if (const QString missing = checkJobTool(tool, m_jobs->runner()); !missing.isEmpty()) {
            m_dialogs.information(this, missing);
            return;
        }
    }
    // The window keeps its caption: the converter's file shows in the status line.
    setJobRunning(true);
    if (!m_jobs->start(prepared.pipeline, 0,
                       openPreparedCache(m_cacheMegabytes, m_session.environment())))
        setJobRunning(false);
}

// The rotation and the jingle exist to set levels, so they are measured always; the other
// jobs when the settings file asks.
QString TForm1::loudnessAsked(bool levellingJob) const
{
    return levellingJob || m_loudnessEverywhere == QLatin1String("1") ? QStringLiteral("1")
                                                                      : QString();
}

void TForm1::BtnConvertClick()
{
    // The pause is typed in the window now, so it is checked here, before anything runs.
    if (QString problem = joinPauseProblem(SplitSEdit->text()); !problem.isEmpty()) {
        problem[0] = problem[0].toUpper();
        m_dialogs.information(this, problem);
        return;
    }
    JobRequest request;
    request.set(QStringLiteral("out-dir"), LabeledExport->text());
    request.set(QStringLiteral("name"), LabeledExportFile->text());
    request.set(QStringLiteral("pause"), SplitSEdit->text());
    request.set(LoudnessOption, loudnessAsked(false));
    levellingControlsIn({TabSheet1}).first()->fillRequest(request);
    request.files = checkedPaths();
    startJob(QStringLiteral("join"), request);
}

void TForm1::BtnConvert2Click()
{
    JobRequest request;
    request.set(QStringLiteral("jingle"), LabeledJingleFile->text());
    request.set(QStringLiteral("out-dir"), LabeledJingleExportDir->text());
    request.set(LoudnessOption, loudnessAsked(true));
    levellingControlsIn({TabSheet3}).first()->fillRequest(request);
    request.files = checkedPaths();
    startJob(QStringLiteral("jingle"), request);
}

void TForm1::BtnConvertMP4Click()
{
    // An empty picture interval becomes 5 seconds, and the user sees it, once the job runs.
    const QString seconds =
        TimeFrameImage->text().isEmpty() ? QStringLiteral("5") : TimeFrameImage->text();
    JobRequest request;
    request.set(QStringLiteral("out-dir"), LabeledExportMP4->text());
    request.set(QStringLiteral("name"), LabeledExportFileMP4->text());
    request.set(QStringLiteral("image-seconds"), seconds);
    request.set(QStringLiteral("rotate"),
                rotationDegrees(std::max(0, RotateSelector->currentIndex())));
    // The terminal window is kept unless the settings file turns it off.
    if (m_joinMp4Terminal != QLatin1String("0"))
        request.set(TerminalWindowRequest, QStringLiteral("1"));
    request.files = checkedPaths();
    startJob(QStringLiteral("join-mp4"), request);
    if (isJobRunning())
        TimeFrameImage->setText(seconds);
}

void TForm1::BtnConvertStartClick()
{
    static const QStringList types{QStringLiteral("mp3"), QStringLiteral("mp4")};
    JobRequest request;
    request.set(QStringLiteral("to"), types.value(ConvertType->currentIndex()));
    request.set(QStringLiteral("out-dir"), LabeledDirectoryConvert->text());
    request.set(QStringLiteral("image-seconds"), TimeFrameImageConvertor->text());
    request.set(QStringLiteral("rotate"),
                rotationDegrees(std::max(0, RotateSelectorConvertor->currentIndex())));
    request.set(LoudnessOption, loudnessAsked(false));
    levellingControlsIn({TabSheet5}).first()->fillRequest(request);
    request.files = checkedPaths();
    startJob(QStringLiteral("convert"), request);
}

void TForm1::jobFinished(const JobReport& report)
{
    QString error;
    const bool journalled = saveJobJournal(m_session.journalFile(), report, &error);
    const JobMessage message = describeReport(report);
    const bool closing = m_closePending;
    setJobRunning(false); // this closes the window when a close was waiting for the job
    if (closing)
        return;
    Status(message.status, 0, 0);
    noticeJobEnded(report); // before the message box, which waits for the user
    // One box for the job: its notices (what was left out, what was moved where) and a
    // journal that could not be written go into its result.
    QString journal;
    if (!journalled)
        journal = QStringLiteral("Журнал не дописан (%1): %2")
                      .arg(error.isEmpty() ? QStringLiteral("файл недоступен") : error,
                           m_session.journalFile());
    if (!report.parts.isEmpty()) {
        // The shops run's note is its table, which its own result shows.
        showShopsRun(report, message, journal);
        return;
    }
    QString text = message.text;
    if (!message.note.isEmpty())
        text += QStringLiteral("\n\n") + message.note;
    if (!journal.isEmpty())
        text += QStringLiteral("\n\n") + journal;
    QStringList details;
    if (!message.loudness.isEmpty())
        details << QStringLiteral("Громкость и истинный пик:\n") +
                       message.loudness.join(QLatin1Char('\n'));
    if (!message.details.isEmpty())
        details << message.details;
    const ResultBox box{message.failure, text, details.join(QStringLiteral("\n\n")),
                        !message.folder.isEmpty()};
    if (m_dialogs.result(this, box))
        m_dialogs.openFolder(this, message.folder);
}

// A long job ends while the user works in another window: the task bar entry asks for
// attention and the desktop says how it went.
void TForm1::noticeJobEnded(const JobReport& report)
{
    if (isActiveWindow())
        return;
    QApplication::alert(this);
    if (m_desktopNotice) {
        const JobNotice notice = describeNotice(report);
        m_desktopNotice->show(notice.summary, notice.body);
    }
}

} // namespace tarvo
