/*
 * Starts the kit, then builds the shared state in a fixed order: sizes before arrays, arrays
 * before the defaults and settings that fill them.
 */
#include "plotter_classic/shell/startup.h"

#include <cstdio>

#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

const kit::res::embedded& vexmira_resources();

namespace vexmira {

void initialize_realwin() {
  // The tool-bar pictures; the menus, bars and dialogs are built in code.
  if (!kit::gui::started() && !kit::gui::start(vexmira_resources()))
    std::fprintf(stderr, "vexmira: %s\n", kit::gui::start_error().c_str());
  kit::rw::initialize();
}

int main_program() {
  initialize_realwin();
  read_dimensions();
  allocate_arrays();
  allocate_tmp_arrays();
  init_param();
  read_vexmira_set(1);
  definition_couleurs();
  ligne_commande();
  // init_param has cleared this flag; if it is no longer 0 after ligne_commande, the main window
  // and its loop are skipped.
  if (vexmira_params.command_line_loading == 0) rw_main();
  return 0;
}

}  // namespace vexmira
