#pragma once

class QLineEdit;

namespace tarvo
{

// The word inside the step box: "треков", or "минут" under the minutes rule.
void showRotationRuleSuffix(QLineEdit* stepEdit, bool minutes);

} // namespace tarvo
