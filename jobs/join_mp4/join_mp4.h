#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/engine/job_definition.h"
#include "jobs/engine/job_report.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/join_mp4/clip_form.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tarvo
{

inline const QString JoinMp4Caption = QStringLiteral("Склейка mp4");

// A request value only the window sets: its user sees the video clips re-encoded in a
// terminal window. tarvo-cli has no such option; it runs them directly.
inline const QString TerminalWindowRequest = QStringLiteral("terminal-window");

// The "Склейка mp4" tab's controls, read when "Собрать" is pressed.
struct JoinMp4Options {
    QString outputDir;                              // LabeledExportMP4
    QString baseName;                               // LabeledExportFileMP4
    QString imageSeconds = QStringLiteral("5");     // TimeFrameImage
    int rotation = 0;                               // RotateSelector's index, 0 to 3
    QStringList sources;                            // checked rows, top to bottom
    QDateTime stamp = QDateTime::currentDateTime(); // when the output was named
    // Video clips are re-encoded in a terminal window, one at a time, when there is a
    // terminal and a display; otherwise (and always when false) directly, side by side.
    bool terminalWindow = false;
};

// The message that refuses the job, or empty when it may run.
QString checkJoinMp4Inputs(const JoinMp4Options& options);

// <outputDir>/<baseName>_<yyyyMMddHHmmss>.mp4, absolute.
QString joinMp4OutputFile(const JoinMp4Options& options);

// The status text before the rotation run: "Поворачиваю на 90 градусов" ...
QString rotationStatus(int index);

// Every source becomes a clip of the one form in its own temporary folder, a picture in
// one run too; the clips are joined in list order, their video copied when every clip
// shows that form, and turned when asked. A source that fails stops the job before the
// join: no output is made.
JobReport ConvertMP4(const JoinMp4Options& options, JobContext& context);

// tarvo-cli's "join-mp4" and the "Склейка mp4" tab.
JobDefinition joinMp4Job();

} // namespace tarvo
