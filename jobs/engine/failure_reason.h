#pragma once

#include <QString>

namespace tarvo
{

// What a tool's own words (its standard error, in English) most likely mean for the user,
// as a Russian phrase: "файл повреждён или это не звук и не видео", "в файле нет звука",
// "на диске нет места"... Empty when the words allow no such reading.
QString likelyFailureReason(const QString& words);

// The phrase a report line shows for a failure: the likely reason; the words themselves
// when they are already ours (Russian); otherwise a plain sentence that sends the reader to
// the details, where the tool's own words are kept.
QString failureReasonLine(const QString& words);

} // namespace tarvo
