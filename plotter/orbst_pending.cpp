// orbst_pending: seams of later work.
#include "plotter/orbst_pending.h"

#include "text/io_messages.h"

namespace vexmira2006 {

void command_not_implemented() { error_message(not_yet); }


}  // namespace vexmira2006
