#pragma once

#include <QString>

class QWidget;

namespace tarvo
{

class Dialogs;

// A job's output folder that is not there yet is offered to be made (a new stick, a folder
// typed by hand) rather than only refused. False when the job is not to start: the user
// declined, or it could not be made (the user has been told); true otherwise: the folder
// is there, or nothing was asked (an empty or relative path) and the job's own check
// refuses as before.
bool offerMissingFolder(Dialogs& dialogs, QWidget* parent, const QString& folder);

} // namespace tarvo
