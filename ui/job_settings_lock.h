#pragma once

namespace tarvo
{

class TForm1;

// While a job runs, the settings it was started with (output folders and names, the pause,
// the picture interval and turn, the output format, the archive choice) cannot be changed:
// the edits become read-only (their text can still be selected and copied), the lists and
// boxes disabled. Changing them could not change the job, and would only mislead.
void lockJobSettings(TForm1& window, bool running);

} // namespace tarvo
