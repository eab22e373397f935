#include "plotter_classic/shell/startup.h"

#include "kit/gui/realwin.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira {

void initialize_realwin() { kit::rw::initialize(); }

int main_program() {
  initialize_realwin();
  read_dimensions();
  allocate_arrays();
  allocate_tmp_arrays();
  init_param();
  read_vexmira_set(1);
  definition_couleurs();
  ligne_commande();
  if (vexmira_params.command_line_loading == 0) rw_main();
  return 0;
}

}  // namespace vexmira
