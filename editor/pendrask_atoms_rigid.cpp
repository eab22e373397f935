// The rigid-block atom dialog of a phase (167).
#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_refinement.h"

namespace pendrask {

void subdialog_atomref3(int) { dialog_not_built(); }

}  // namespace pendrask
