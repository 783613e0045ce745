#pragma once

#include <QString>

class QWidget;

namespace tarvo
{

class Dialogs;

// A job's output folder that is not there yet is offered to be made (a new stick, a folder
// typed by hand) rather than only refused. False when it could not be made (the user has
// been told); true otherwise: the folder is there, or the user declined, or nothing was
// asked (an empty or relative path), and the job's own check refuses as before.
bool offerMissingFolder(Dialogs& dialogs, QWidget* parent, const QString& folder);

} // namespace tarvo
