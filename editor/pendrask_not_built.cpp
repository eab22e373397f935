// The dialogs not built yet: each shows not_built_text. Remove a line when its
// dialog lands in a source of its own.
#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_refinement.h"
#include "text/io_messages.h"

namespace pendrask {

void dialog_not_built() { info_message(not_built_text); }

}  // namespace pendrask
