// The menu commands that open and save the plot files and save the data
// files: open .Vmzr (110), open .Vzf (111), save Sup file (116), the four
// "save data as" commands (118-121), Save as .Vmzr (123) and .Vzf (124),
// Save as PRF template (706) and Open PRF template file (707); the exports
// as PostScript (130), HP-GL (131) and bitmap (132).
#include <cmath>
#include <optional>
#include <string>

#include "kit/gui/realwin.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/dialogs/dialogs_services.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/export/export_services.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::exports {
namespace {
// Connects menu command numbers to the functions that open and save plots. Opening a plot logs the
// action, resets the state, asks for a file, reads it into the shared state and redraws only if
// the read succeeded. Opening a template skips the reset, so it acts on the plot already loaded.
// The save handlers mostly log or pass on a mode and leave the work to the export functions.
// Nothing here is reachable from the menu until register_export_commands has run.
auto& P() { return vexmira_params; }
void log_line(std::string_view l) {
  if (P().log_file_on == 1) write_log_file(l);
}
// The file chosen to open: plot_file_name, current_file_name and
// working_directory from it; nullopt when cancelled.
std::optional<std::string> chosen_file(std::string_view title, std::string_view description, std::string_view pattern) {
  auto& p = P();
  const auto path = kit::rw::get_open_file_name(title, p.working_directory.trimmed(),
                                                {{std::string(description), std::string(pattern)}});
  // Cancel leaves before any name or folder in the state is changed.
  if (!path) return std::nullopt;
  std::string name, dir;
  macros::get_name_directory(*path, name, dir);
  p.current_file_name = name;
  p.working_directory = dir;
  return path;
}
// The background brush is set before the redraw, and the menus are refreshed after it to match the
// new state.
void show_plot() {
  auto& p = P();
  menu_module.window_brush = p.screen_background_colour;
  drawing::dessin();
  modification_menus();
}

// Works in two stages: the list file restores the settings and the table of data files, then each
// data file is read again into its slot. The reset comes before the dialog, so Cancel leaves the
// state reset.
void open_vmzr(int) {
  auto& p = P();
  log_line("> Open a Vexmira file:");
  reinitialisation();
  const auto path = chosen_file("Select a template file:", "Vexmira file", "*.vmzr");
  if (!path) return;
  p.plot_file_name = *path;
  log_line(" ");
  log_line("          file name: " + *path);
  // A copy, so the error box still names the list file if reading it changes current_file_name.
  const std::string chosen(p.current_file_name.trimmed());
  lecture_fichier_vmzr();
  if (p.read_ok != 1) {
    p.message_answer =
        kit::rw::message_box("! Error reading the " + chosen + " file: " + p.reading_step.str() + " line !");
    return;
  }
  // Both flags stay set while the data files are read and are cleared at the end, whether or not
  // all of them could be read.
  p.file_name_given = 1;
  p.window_from_list = 1;
  // The data files again, each into the slot of its entry.
  const int first = p.profile_loaded != 0 ? 3 : 1, last = p.current_pattern;
  // Forced to 1 for the loop only; the user's value is put back afterwards, even when a file
  // fails.
  const int keep = p.keep_pattern_index;
  p.keep_pattern_index = 1;
  bool all_read = true;
  for (int j = first; j <= last && all_read; ++j) {
    // nb_patterns steps with j so that each file goes into the slot of its own entry. The format
    // and both path fields must be set before the reader is called.
    p.nb_patterns = j;
    p.data_file_format = p.data_file_features(j).format;
    p.plot_file_name = p.data_file_features(j).path;
    p.data_file_name = p.data_file_features(j).path;
    if (p.profile_loaded != 0) readers::lecture_rietveld_file();
    else if (p.MIC_plot != 0) readers::lecture_mic_file();
    else readers::lecture_fichier();
    all_read = p.read_ok == 1;
    // Only patterns actually read are marked as traced. The first failure ends the loop, and the
    // plot is then not drawn.
    if (all_read && j <= p.trace_pattern.size()) p.trace_pattern(j) = 1;
  }
  p.keep_pattern_index = keep;
  if (all_read) {
    p.nb_patterns = last;
    // Counted afresh from the trace marks: marks 1, 0, 1 give 2.
    p.nb_patterns_shown = 0;
    for (int j = 1; j <= last && j <= p.trace_pattern.size(); ++j) p.nb_patterns_shown += p.trace_pattern(j) != 0;
    // The shifts and offsets the list was saved with.
    if (std::fabs(p.x_shift) > 1.0e-6f) treatment::shift_calc("X", p.x_shift);
    if (std::fabs(p.y_shift) > 1.0e-6f) treatment::shift_calc("Y", p.y_shift);
    for (int j = 1; j <= last; ++j) {
      if (std::fabs(p.x_offset) > 1.0e-6f) treatment::offset_calc("X", p.x_offset, j);
      if (std::fabs(p.y_offset) > 1.0e-6f) treatment::offset_calc("Y", p.y_offset, j);
    }
    show_plot();
  }
  p.file_name_given = 0;
  p.window_from_list = 0;
}

void open_vzf(int) {
  auto& p = P();
  log_line("> Open a Vexmira graphic file:");
  reinitialisation();
  const auto path = chosen_file("Select a file:", "Vexmira graphic file", "*.vzf");
  if (!path) return;
  p.plot_file_name = *path;
  // Set before the read, so no format from an earlier data file is still in force.
  p.data_file_format = -1;
  log_line(" ");
  log_line("          file name: " + *path);
  lecture_fichier_vzf("VZF");
  if (p.read_ok == 1) return show_plot();
  p.message_answer = kit::rw::message_box("! Error reading the " + p.current_file_name.str() + " file ! ");
  p.bragg_labels_loaded = 0;
}

void open_template(int) {
  auto& p = P();
  log_line("> Open PRF template");
  const auto path = kit::rw::get_open_file_name("Select a PRF template file (.TPL)", p.working_directory.trimmed(),
                                                {{"PRF template", "*.TPL"}});
  if (!path) return;
  p.template_file_name = *path;
  lecture_fichier_vzf("TPL");
  // The square-root scale takes precedence if both flags are set.
  if (p.y_scale_sqrt != 0) drawing::sqrt_y_scale();
  else if (p.y_scale_log != 0) drawing::log_y_scale();
  if (p.read_ok == 1) drawing::dessin();
}

void save_vmzr(int) {
  log_line("> Save current plot as a Vexmira file: " + P().vmzr_file.str());
  save_as_vmzr();
}
void save_vzf(int) {
  log_line("> Save current plot as a Vexmira file: " + P().vzf_file.str());
  save_as_vzf("save");
}
void save_template(int) {
  log_line("> Save as PRF template");
  save_as_vzf("PRF_template");
}
// The calculated curve, in the slot after the last pattern, comes first. Without one, the current
// pattern is saved only if it is the single one shown; otherwise the command does nothing.
void save_sup(int) {
  auto& p = P();
  if (p.calc_pattern_flag == 1) save_as_sup_file(p.nb_patterns + 1);
  else if (p.nb_patterns_shown == 1) save_as_sup_file(p.current_pattern);
}
// Handlers must accept the command number, so the writers, which have other parameters, need these
// wrappers.
void save_multi(int) { save_as_multi_file(); }
// Any mode not starting with "CMD" selects the form with dialogs and boxes.
void save_xy(int) { save_as_xy_file("interactive"); }
void save_instrm_0(int) { save_as_instrm_0_file("interactive"); }
void save_scans(int) { save_as_single_scans(); }

// The graphics exports: the page orientation first for PostScript and HP-GL
// (whatever the box's answer), none for the bitmap.
void export_postscript(int) {
  dialogs::orientation_box();
  create_postscript_file();
}
void export_hpgl(int) {
  dialogs::orientation_box();
  create_hpgl_file();
}
void export_bmp(int) { create_bmp_file(); }
}  // namespace

void register_export_commands() {
  set_handler(130, export_postscript);
  set_handler(131, export_hpgl);
  set_handler(132, export_bmp);
  set_handler(110, open_vmzr);
  set_handler(111, open_vzf);
  set_handler(116, save_sup);
  set_handler(118, save_multi);
  set_handler(119, save_xy);
  set_handler(120, save_instrm_0);
  set_handler(121, save_scans);
  set_handler(123, save_vmzr);
  set_handler(124, save_vzf);
  set_handler(706, save_template);
  set_handler(707, open_template);
}

}  // namespace vexmira::exports
