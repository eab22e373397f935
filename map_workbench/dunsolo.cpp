// dunsolo: start-up, main loop, exit.
#include "map_workbench/dunsolo.h"

#include <string>

#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "map_workbench/dunsolo_initialize.h"
#include "map_workbench/dunsolo_operations.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/menu_calc.h"
#include "map_workbench/menu_file.h"
#include "map_workbench/menu_help.h"
#include "map_workbench/menu_plot.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"

// Starts the graphics back end, opens a named file or restores the last directory, then turns
// window messages into menu commands until one asks to leave. Handlers report through the shared
// job and maps state, so the dispatcher tests those flags after a call to choose the next step.
const kit::res::embedded& dunsolo_resources();

namespace dunsolo {

namespace gui = kit::gui;

namespace {

bool unix_like() { return job.os_kind == "UNIX"; }

// The plot window, when a map is held; the banner again afterwards.
void enter_plot() {
  // Reached from the plot command as well, where no map need be held; the window is then left as
  // it is.
  if (!maps.map_loaded) return;
  menu_plotting();
  if (unix_like()) write_header();
}

}  // namespace

void exit_sequence() {
  // The two flags are independent, so leaving asks two, one or no questions; an answer other than
  // 1 skips that save.
  if (job.job_modified == 1) {
    question_message("Do you want to save the last modifications?");
    if (gui::box_answer() == 1) fourier_filesave();
  }
  if (job.settings_changed == 1) {
    question_message("Do you want to save the present settings?");
    if (gui::box_answer() == 1) save_settings_file("DUNSOLO");
  }
  directory_update("w");
}

bool dispatch_command(int command) {
  switch (command) {
    case cmd::file_new: menu_f_new(); break;
    case cmd::file_open:
      menu_f_open();
      // A file of kind 4, say, can open without error and still not lead to the plot.
      if (!job.job_cancelled && job.file_kind >= 1 && job.file_kind <= 3 && job.job_error == 0) enter_plot();
      break;
    case cmd::file_save: menu_f_save(); break;
    case cmd::file_print: menu_f_printfile(); break;
    case cmd::file_exit:
    case cmd::quit: return false;
    case cmd::edit_title: menu_e_title(); break;
    case cmd::edit_datafile: menu_e_datafile(); break;
    case cmd::edit_cell: menu_e_cell(); break;
    case cmd::edit_space: menu_e_space(); break;
    case cmd::edit_atoms: menu_e_atoms(); break;
    case cmd::edit_listinfo: menu_e_listinfo(); break;
    case cmd::edit_fourier: menu_e_fourier(); break;
    case cmd::edit_reflec: menu_e_reflec(); break;
    case cmd::edit_search: menu_e_search(); break;
    case cmd::calc_dunsil:
      menu_c_dunsil();
      if (job.run_done == 1) {
        // The finished run's map must be loaded before plotting, and job_error is tested
        // afterwards because the load itself can fail.
        load_run_map();
        if (job.job_error == 0) enter_plot();
      }
      break;
    case cmd::calc_output: menu_c_visual(); break;
    case cmd::plot: enter_plot(); break;
    case cmd::help: menu_h_help(); break;
    case cmd::about: menu_h_about(); break;
    default: break;
  }
  return true;
}

int run_dunsolo(std::string_view file) {
  if (!gui::start(dunsolo_resources())) {
    error_message(gui::start_error());
    return 1;
  }
  init_var_prog();
  init_graf();

  std::string name(trim_both(file));
  if (name.size() > 150) name.resize(150);
  if (name.empty()) {
    directory_update("r");
    write_header();
  } else {
    job.code_name = name;
    file_validation();
    if (job.job_error == 0) {
      // The directory changes before prep_plotting, so relative paths used from there on resolve
      // against work_dir.
      if (name_start(name) > 0 && !job.work_dir.empty()) kit::os::change_dir(job.work_dir);
      prep_plotting();
      if (job.job_error == 0) enter_plot();
      else write_header();
    } else {
      write_header();
    }
  }

  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.kind == gui::msg_kind::close_request) {
      // Source 0 is the main window and ends the loop; another window is closed alone, and
      // listing_window is reset so that it keeps no stale number.
      if (m.source == 0) break;
      gui::close_window(m.source);
      if (m.source == job.listing_window) job.listing_window = -1;
      continue;
    }
    if (m.source != 0) continue;
    if (m.kind == gui::msg_kind::command) {
      if (!dispatch_command(m.v1)) break;
    } else if (m.kind == gui::msg_kind::expose) {
      write_header();
    } else if (m.kind == gui::msg_kind::resize) {
      init_graphics_unit();
      write_header();
    }
  }
  // The questions need a working window, so they come before the close and stop calls.
  exit_sequence();
  gui::close_window(0);
  gui::stop();
  return 0;
}

}  // namespace dunsolo
