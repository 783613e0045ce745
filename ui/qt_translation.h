#pragma once

#include <QString>

class QCoreApplication;

namespace tarvo
{

// Where Debian's qt6-translations-l10n puts Qt's own catalogues.
QString qtTranslationsFolder();

// Gives Qt's own texts (file dialogs, standard buttons, edit-box menus) in Russian, to
// match the rest of the window whatever the user's locale. Returns false and changes
// nothing when the catalogue is not in `folder`: the program then runs with them in English.
bool installQtRussian(QCoreApplication& application,
                      const QString& folder = qtTranslationsFolder());

} // namespace tarvo
