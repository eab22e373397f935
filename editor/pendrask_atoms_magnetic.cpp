// The magnetic atom dialogs of a phase (178, 183, 185, 189).
#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_refinement.h"

namespace pendrask {

void subdialog_atomref2(int) { dialog_not_built(); }
void subdialog_atomref4(int) { dialog_not_built(); }
void subdialog_atomref5(int) { dialog_not_built(); }
void subdialog_atomref6(int) { dialog_not_built(); }

}  // namespace pendrask
