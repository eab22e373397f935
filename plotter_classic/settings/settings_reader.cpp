#include "plotter_classic/settings/settings.h"

namespace vexmira {
void read_vexmira_set(int) {}
void read_vexmira_set_suite() {}
}  // namespace vexmira
