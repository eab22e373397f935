// menu_calc: running Dunsil and showing its listing.
#include "map_workbench/menu_calc.h"

#include "kit/draw/draw.h"
#include "kit/gui/front_end.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "map_workbench/dunsolo_operations.h"
#include "map_workbench/dunsolo_parametros.h"
#include "text/io_messages.h"

namespace dunsolo {

namespace gui = kit::gui;

std::vector<std::string> dunsil_command() { return {"dunsil", job.inp_name}; }

void program_missing_box(const std::string& program) {
  error_message("The program " + program + " is not installed: it was found neither beside this program nor on the PATH");
}

void menu_c_dunsil() {
  job_state& j = job;
  j.run_done = 0;
  if (j.job_cancelled || j.job_error) return;

  // The run waits in the running box (its seconds, Stop, and the close box's
  // question); a stop ends Dunsil and puts its listing and map back as they
  // were before the run.
  gui::status_text(0, 1, "Dunsil Program is running...");
  kit::front_end::run_request run;
  run.argv = dunsil_command();
  run.dir = j.work_dir;
  run.window = 0;
  run.box_title = "Dunsil";
  run.results = {job_path(dunsil_listing(j.inp_name)), job_path(dunsil_map(j.inp_name))};
  run.own_start_box = true;
  const kit::front_end::run_result r = kit::front_end::run_console_program(run);
  gui::status_text(0, 1, "");

  if (!r.started) {
    program_missing_box("dunsil");
    j.job_error = 1;
  } else if (r.stopped) {
    j.job_error = 1;  // the files are as they were: nothing new to show
  } else if (r.exit_code != 0 && r.exit_code != 2) {
    // Dunsil wrote what went wrong into its listing: it stays on offer, and
    // no map of an earlier run is taken for this one.
    error_message("Error executing Fourier Calculations");
    j.job_error = 1;
    gui::command_enable(cmd::calc_output, true);
  } else {
    // 2: the map is made, without the reflection lines Dunsil could not read
    // (its listing names them).
    if (r.exit_code == 2)
      info_message("Dunsil skipped reflection lines it could not read: see Output Fourier");
    j.run_done = 1;
    gui::command_enable(cmd::calc_output, true);
    j.job_modified = 0;
    j.job_cancelled = 0;
  }
  gui::status_text(0, 2, "File: " + j.inp_name);
}

void menu_c_visual() {
  job_state& j = job;
  if (j.listing_window == 0) j.listing_window = -1;
  std::string listing = dunsil_listing(j.inp_name);
  if (!kit::os::file_exists(job_path(listing))) listing = stem_first_dot(listing) + "out";
  std::string path = job_path(listing);
  if (kit::os::file_exists(path)) {
    j.listing_name = listing;
  } else {
    j.listing_name.clear();
    gui::file_request req;
    req.filters = gui::parse_filters("Fourier Output |*.out;*.fout|");
    req.title = "Load Output Fourier File";
    req.must_exist = true;
    req.make_current = false;
    const auto chosen = gui::choose_file(req);
    if (!chosen) return;
    path = *chosen;
    j.listing_name = path;
  }
  if (j.listing_window < 0 || !gui::window_exists(j.listing_window)) {
    gui::window_spec spec;
    spec.title = "View of calculations";
    j.listing_window = gui::open_child(spec);
    if (j.listing_window < 0) return;
  }
  gui::text_view v;
  v.read_only = true;
  v.file = path;
  if (!gui::open_editor(j.listing_window, v)) error_message("Cannot read the listing " + path);
}

}  // namespace dunsolo
