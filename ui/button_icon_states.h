#pragma once

#include <QIcon>

namespace tarvo
{

// A button's picture that shows the button's state: enabled, a picture the theme drew in
// pale grey only is inked darker; disabled, any picture is faded to a third, without
// colour. Its name stays the picture's.
QIcon withButtonStates(const QIcon& icon);

} // namespace tarvo
