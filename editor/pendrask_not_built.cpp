// The dialogs not built yet: each shows not_built_text. Remove a line when its
// dialog lands in a source of its own.
#include "editor/pendrask_dialogs.h"
#include "text/io_messages.h"

namespace pendrask {

void dialog_not_built() { info_message(not_built_text); }

void info_refinement() { dialog_not_built(); }
void info_constraints() { dialog_not_built(); }
void info_restraints() { dialog_not_built(); }

}  // namespace pendrask
