#include "jobs/engine/job_controller.h"
#include "jobs/jingle/jingle.h"
#include "jobs/join_mp3/join_mp3.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

#include <QLineEdit>

namespace tarvo
{

void TForm1::startJob(const JobPipeline& pipeline)
{
    setJobRunning(true);
    if (!m_jobs->start(pipeline))
        setJobRunning(false);
}

void TForm1::BtnConvertClick()
{
    JoinMp3Options options;
    options.outputDir = LabeledExport->text();
    options.baseName = LabeledExportFile->text();
    options.pause = SplitSEdit->text();
    options.sources = checkedPaths();
    if (const QString refusal = checkJoinInputs(options); !refusal.isEmpty()) {
        m_dialogs.information(this, refusal);
        return;
    }
    startJob([options](JobContext& context) { return Convert(options, context); });
}

void TForm1::BtnConvert2Click()
{
    JingleOptions options;
    options.jingleFile = LabeledJingleFile->text();
    options.outputDir = LabeledJingleExportDir->text();
    options.commercials = checkedPaths();
    if (const QString refusal = checkJingleInputs(options); !refusal.isEmpty()) {
        m_dialogs.information(this, refusal);
        return;
    }
    startJob([options](JobContext& context) { return Jingle_Convert(options, context); });
}

// These tabs' builds come in a later version; a silent button would look broken.
void TForm1::BtnConvert1Click()
{
    m_dialogs.information(this, QStringLiteral("Сборка архива пока недоступна в этой версии."));
}

void TForm1::BtnConvertMP4Click()
{
    m_dialogs.information(this, QStringLiteral("Склейка mp4 пока недоступна в этой версии."));
}

void TForm1::BtnConvertStartClick()
{
    m_dialogs.information(this, QStringLiteral("Конвертор пока недоступен в этой версии."));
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
    if (!message.note.isEmpty())
        m_dialogs.information(this, message.note);
    if (!journalled)
        m_dialogs.failure(
            this, QStringLiteral("Не удалось записать журнал: ") + m_session.journalFile(), error);
    if (message.failure)
        m_dialogs.failure(this, message.text, message.details);
    else
        m_dialogs.information(this, message.text);
}

} // namespace tarvo
