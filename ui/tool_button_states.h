#pragma once

namespace tarvo
{

class TForm1;

// The tool panel's buttons are enabled only when their command would do something: a move
// needs a selected row with room to move, copy and delete a selected row, the whole-list
// commands a row at all, the rotation's partial clears a list to clear. While a job runs
// the job lock keeps them disabled.
void applyToolButtonStates(TForm1& window);

// Follows the list: rows added, removed, moved or checked, and the selection.
void followToolButtonStates(TForm1& window);

} // namespace tarvo
