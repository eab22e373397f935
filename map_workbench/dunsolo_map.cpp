// dunsolo_map: obtaining the map of the job's file and loading it.
#include <fstream>

#include "base/paths.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "map_workbench/dunsolo_initialize.h"
#include "map_workbench/dunsolo_operations.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/menu_calc.h"
#include "map_workbench/menu_plot.h"
#include "text/io_messages.h"

namespace dunsolo {

namespace gui = kit::gui;

namespace {

// Steps 2 to 6 of obtaining a map: open bin_name, reset the plot state, load.
void load_and_update_menu() {
  job_state& j = job;
  const std::string path = job_path(j.bin_name);
  // Tested before the existence check, so that a name which is there but is no regular file gets
  // its own message.
  if (const std::string what = describe_non_regular_file(path); !what.empty()) {
    error_message(path + " is " + what + ", not a file");
    j.job_error = 1;
    maps.map_loaded = false;
    gui::command_enable(cmd::plot, false);
    return;
  }
  if (!kit::os::file_exists(path)) {
    error_message("Error opening the binary file");
    j.job_error = 1;
    maps.map_loaded = false;
    gui::command_enable(cmd::plot, false);
    return;
  }
  // Must precede the load: it clears the plot state, and proc_carga then sets the oblique flags
  // for the new cell.
  init_var_graf();
  load_binary_map(path, true);
  if (j.job_error) {
    gui::command_enable(cmd::plot, maps.map_loaded);
    return;
  }
  // With kind 0 prep_plotting has already run Dunsil on the control file.
  gui::command_enable(cmd::calc_dunsil, j.file_kind != 0);
  gui::command_enable(cmd::plot, maps.map_loaded);
  gui::command_enable(cmd::file_save, true);
  gui::command_enable(cmd::file_print, true);
}

}  // namespace

void prep_plotting() {
  job_state& j = job;
  j.job_error = 0;
  switch (j.file_kind) {
    case 0:
      menu_c_dunsil();
      // The run may come back without an error and still not be done; there is then no map to
      // load.
      if (j.job_error || !j.run_done) return;
      j.bin_name = dunsil_map(j.inp_name);
      break;
    case 1: break;
    default:
      // The stem keeps its dot and ends at the first one, so a.b.asc gives a.bin.
      j.bin_name = stem_first_dot(j.asc_name) + "bin";
      convert_text_map(j.file_kind);
      if (j.job_error) return;
      break;
  }
  load_and_update_menu();
}

// Takes the last steps of kind 0 in prep_plotting, for a run that is already done.
void load_run_map() {
  job.job_error = 0;
  job.bin_name = dunsil_map(job.inp_name);
  load_and_update_menu();
}

}  // namespace dunsolo
