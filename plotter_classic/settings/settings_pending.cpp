// Placeholders of the settings services not built yet: the call goes to a
// test's fake, else shows "Command not yet implemented".
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/seams.h"

namespace vexmira {

void open_settings_file() { seam::pending("open_settings_file"); }
void save_vexmira_setup() { seam::pending("save_vexmira_setup"); }

}  // namespace vexmira
