// data_init: start-up of the data-reduction front end.
#include "reduction/data_init.h"

#include <cstdio>

#include "kit/os/os.h"
#include "text/io_messages.h"

// Prepares the front end's shared state, takes the control file from the command line and opens
// the main window. load_settings has to run before line_arguments, which uses the separator to
// split the name. init_variables replaces the whole job, so calling it after line_arguments would
// lose the code stored there.
const kit::res::embedded& sorvanex_resources();

namespace data_init {

namespace gui = kit::gui;

// Only the last dot counts: "a.b.cfl" gives "a.b", and ".cfl" gives an empty code.
std::string code_of(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  std::string code = dot == std::string::npos ? name : name.substr(0, dot);
  if (code.size() > 40) code.resize(40);
  return code;
}

void load_settings(sorvanex_state& s) { s.separator = kit::os::dir_separator(); }

void line_arguments(sorvanex_state& s, const std::vector<std::string>& args) {
  s.file_name.clear();
  s.work_dir.clear();
  // Taken before change_dir below, so it keeps the folder the program was started from.
  s.start_dir = kit::os::cwd();
  if (!args.empty()) {
    std::string name = args[0];
    // Both separators are folder separators here (names typed the Windows way).
    const std::size_t sep = name.find_last_of(std::string("/\\") + s.separator);
    if (sep != std::string::npos) {
      // The separator stays with the folder, so "/run.cfl" gives "/" and not an empty work_dir.
      s.work_dir = name.substr(0, sep + 1);
      name = name.substr(sep + 1);
      const std::size_t first = name.find_first_not_of(' ');
      name = first == std::string::npos ? std::string() : name.substr(first);
    }
    s.file_name = name;
  }
  if (!s.work_dir.empty() && !kit::os::change_dir(s.work_dir)) {
    error_message("The working directory " + s.work_dir + " does not exist");
    // With both names cleared, the steps below fall back to the current folder and leave the job's
    // code untouched.
    s.file_name.clear();
    s.work_dir.clear();
  }
  if (s.work_dir.empty()) s.work_dir = kit::os::cwd();
  if (!s.file_name.empty()) s.job.code = code_of(s.file_name);
}

void show_status(const sorvanex_state& s) {
  gui::status_text(0, 2, s.work_dir);
  gui::status_text(0, 4, s.job.code.str());
}

bool main_window(sorvanex_state& s) {
  // Nothing else here may run before the kit has started; on failure no window has been opened.
  if (!gui::start(sorvanex_resources())) return false;
  gui::window_spec spec;
  spec.title = window_title;
  spec.menu = 30001;
  spec.client_dialog = dlg_main;
  spec.status_bar = true;
  gui::open_root(spec);
  gui::status_parts(0, {1000, 5500, 650, 1400, 420, -1});
  gui::status_text(0, 1, "Work Directory:");
  gui::status_text(0, 3, "Code File:");
  gui::status_text(0, 5, "Date:");
  const kit::os::date_time t = kit::os::now();
  char date[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", t.day, t.month, t.year);
  gui::status_text(0, 6, date);
  // Needs work_dir and the job's code already set, since it copies them as they are now.
  show_status(s);
  // Initial states of the dialog.
  gui::put_check(dlg_main, chk_friedel, true);
  for (int d = 1; d <= 5; ++d) gui::grid_row_label(dlg_main, grid_domains, d, "Domain " + std::to_string(d));
  return true;
}

void init_variables(sorvanex_state& s) { data_param::init_variables(s.job); }

}  // namespace data_init
