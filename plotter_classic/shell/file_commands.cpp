// The commands that open pattern files and lists, the zoom command and the
// four Y scales.
#include <cstdio>
#include <optional>
#include <string>

#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/dialogs/dialogs_services.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira {
namespace {

void log_line(std::string_view line) {
  if (vexmira_params.log_file_on == 1) write_log_file(line);
}

// The full store is refused before any dialog.
bool store_full() {
  auto& p = vexmira_params;
  if (p.nb_patterns < p.Max_Patterns) return false;
  char b[64];
  std::snprintf(b, sizeof b, "!! Max_Patterns = %3d in Vexmira.set !!", p.Max_Patterns);
  p.message_answer = kit::rw::message_box(b, "Warning!");
  log_message(std::string("WARNING: ") + b);
  return true;
}

// The chosen path becomes the file to read; its folder the working folder.
void take_path(const std::string& path) {
  auto& p = vexmira_params;
  std::string name, directory;
  macros::get_name_directory(path, name, directory);
  p.last_file_name = name;
  p.working_directory = directory;
  p.data_file_name = path;
}

// A new pattern is read on the linear scale and the scale in force is then
// given to every pattern, so that old and new are on one scale.
enum class y_scale { linear, sqrt, log, iq2 };
y_scale scale_in_force() {
  const auto& p = vexmira_params;
  return p.y_scale_sqrt == 1 ? y_scale::sqrt : p.y_scale_log == 1 ? y_scale::log : p.y_scale_iq2 == 1 ? y_scale::iq2 : y_scale::linear;
}
void give_scale(y_scale s) {
  switch (s) {
    case y_scale::sqrt: drawing::sqrt_y_scale(); break;
    case y_scale::log: drawing::log_y_scale(); break;
    case y_scale::iq2: drawing::y_q2_scale(); break;
    case y_scale::linear: break;
  }
}

// The common end of a successful read.
void after_read(y_scale s) {
  auto& p = vexmira_params;
  give_scale(s);
  if (p.file_infos_window != 0 && kit::rw::window_exists(p.file_infos_window)) drawing::display_file_infos();
  p.extra_pattern = 0;
  drawing::dessin();
  modification_menus();
}

void open_data_file(bool raw) {
  auto& p = vexmira_params;
  log_line(raw ? "> Open a raw data file:" : "> Open a data file:");
  if (raw && p.keep_pattern_index == 1) reinitialisation();
  if (store_full()) return;
  p.extra_pattern_room = p.nb_patterns + 2 == p.Max_Patterns ? 0 : 1;
  p.data_file_format = 0;
  if (raw) dialogs::dialog_box_format_raw_data("");
  else dialogs::dialog_box_format("");
  const int f = p.data_file_format;
  const file_kind* kind = !raw && f >= 1 && f <= p.vexmira_data_file.size()          ? &p.vexmira_data_file(f)
                          : raw && f >= 51 && f - 50 <= p.vexmira_raw_data_file.size() ? &p.vexmira_raw_data_file(f - 50)
                                                                                       : nullptr;
  if (kind == nullptr) return;
  const std::optional<std::string> path = kit::rw::get_open_file_name(
      "Select a data file:", p.working_directory.trimmed(), {{std::string(kind->type.trimmed()), std::string(kind->filter.trimmed())}});
  if (!path) return;
  take_path(*path);
  log_line(std::string("          format:    ").append(kind->type.trimmed()));
  log_line("          file name: " + *path);
  // Old and new patterns meet in the base space.
  const int space = treatment::base_space_before_read();
  if (space == 0) return;
  const y_scale s = scale_in_force();
  if (s != y_scale::linear) drawing::linear_y_scale();
  readers::lecture_fichier();
  if (p.read_ok != 1) {
    give_scale(s);
    treatment::space_again_after_read(space);
    return;
  }
  treatment::space_again_after_read(space);
  after_read(s);
}

void open_pattern_file(int) { open_data_file(false); }
void open_raw_data_file(int) { open_data_file(true); }

// A list of files (.buf), all read in one format; the list replaces the store.
void open_buffer_file(int) {
  auto& p = vexmira_params;
  log_line("> Open a buffer file:");
  reinitialisation();
  const std::optional<std::string> path =
      kit::rw::get_open_file_name("Select a buffer file:", p.working_directory.trimmed(), {{"Buffer file", "*.buf"}});
  if (!path) return;
  take_path(*path);
  log_line("buffer file name: " + *path);
  readers::lecture_fichier_tampon();
  if (p.read_ok != 1) {
    p.list_file_mode = 0;
    return;
  }
  p.data_file_format = 0;
  dialogs::dialog_box_format("");
  const int f = p.data_file_format;
  if (f < 1 || f > p.vexmira_data_file.size()) {
    p.nb_patterns = 0;
    p.list_file_mode = 0;
    return;
  }
  log_line(std::string("format:    ").append(p.vexmira_data_file(f).type.trimmed()));
  const int count = p.nb_patterns_shown;
  bool ok = true;
  for (int k = 1; k <= count && ok; ++k) {
    p.nb_patterns = k;
    p.data_file_name = p.data_file_features(k).path.trimmed();
    log_line(std::string("file name: ").append(p.data_file_features(k).path.trimmed()));
    readers::lecture_fichier();
    ok = p.read_ok == 1;
  }
  p.list_file_mode = 0;
  if (!ok) {
    p.nb_patterns = 0;
    return;
  }
  p.nb_patterns = count;
  p.nb_patterns_shown = count;
  drawing::dessin();
  modification_menus();
}

void zoom(int) {
  auto& p = vexmira_params;
  if (p.nb_patterns == 0) {
    drawing::warning_no_file();
    return;
  }
  log_line("> Zoom on plot:");
  drawing::new_dialog_box_zoom();
}

// A scale asked for while it is in force changes nothing; I.Q2 only in Q.
void scale_command(int command) {
  const auto& p = vexmira_params;
  switch (command) {
    case 302:
      if (p.y_scale_linear != 1) drawing::linear_y_scale();
      break;
    case 303:
      if (p.y_scale_log != 1) drawing::log_y_scale();
      break;
    case 304:
      if (p.y_scale_sqrt != 1) drawing::sqrt_y_scale();
      break;
    case 305:
      if (p.y_scale_iq2 != 1 && p.x_space == 2) drawing::y_q2_scale();
      break;
  }
}

// After a profile read: the plot, no point lists, the menus.
void after_profile_read() {
  auto& p = vexmira_params;
  drawing::dessin();
  p.extra_pattern = 0;
  p.peak_list_shown = 0;
  p.background_points_shown = 0;
  modification_menus();
}

// Open Rietveld/profile file: the format, the file, the read.
void open_profile_file(int) {
  auto& p = vexmira_params;
  reinitialisation();
  p.data_file_format = 0;
  dialogs::select_rietveld_format();
  const int f = p.data_file_format;
  if (f < 100 || f > 105 || f - 99 > p.prof_fit_file.size()) return;
  const file_kind& kind = p.prof_fit_file(f - 99);
  const std::optional<std::string> path = kit::rw::get_open_file_name(
      "Select a Rietveld file:", p.working_directory.trimmed(),
      {{std::string(kind.type.trimmed()), std::string(kind.filter.trimmed())}});
  if (!path) return;
  take_path(*path);
  readers::lecture_rietveld_file();
  if (p.read_ok != 1) return;
  after_profile_read();
  if (p.multi_pattern == 1 && p.fmt_cif == 1) {
    p.prf_buttons_shown = 0;
    modif_toolbar_prf();
  }
}

// Previous and next profile file: the next diffractogram of a multi-pattern
// powder CIF, or the next .prf file of the folder's list.
void browse_profiles(int command) {
  auto& p = vexmira_params;
  const bool next = command == 2016;
  log_line(next ? "> Load next PRF file" : "> Load previous PRF file");
  if (p.multi_pattern == 1) {
    if (next) {
      if (p.current_multi_pattern >= p.nb_multi_patterns) return;
      ++p.current_multi_pattern;
      readers::lecture_fichier_cif_profile();
    } else {
      if (p.current_multi_pattern <= 1) return;
      --p.current_multi_pattern;
      readers::reopen_unit(1, p.data_file_name.trimmed());
      p.cif_pattern_counter = 0;
      // One diffractogram a call: the counter must grow, else the file holds
      // fewer than counted and the loop stops.
      for (;;) {
        const int before = p.cif_pattern_counter;
        readers::lecture_fichier_cif_profile();
        if (p.cif_pattern_counter == p.current_multi_pattern && p.read_ok == 1) break;
        if (p.cif_pattern_counter <= before || p.cif_pattern_counter > p.current_multi_pattern) break;
      }
    }
    drawing::dessin();
    return;
  }
  if (p.prf_file_list != 1) return;
  if (next ? p.current_multi_pattern >= p.nb_prf_files : p.current_multi_pattern <= 1) return;
  const int current = p.current_multi_pattern + (next ? 1 : -1);
  if (current < 1 || current > p.prf_files.size()) return;
  const int count = p.nb_prf_files;
  const array<text> files = p.prf_files;
  reinitialisation();
  p.current_multi_pattern = current;
  p.nb_prf_files = count;
  p.prf_files = files;
  p.data_file_name = files(current);
  p.data_file_format = 101;
  p.prf_file_list = 1;
  const std::string name(p.data_file_name.trimmed());
  if (!kit::os::file_exists(name)) {
    p.message_answer = kit::rw::message_box(" ! The " + name + "doesn't exist !", "");
    return;
  }
  readers::lecture_rietveld_file();
  if (p.read_ok != 1) return;
  drawing::dessin();
  modification_menus();
}

void open_reflections(int) { readers::open_reflections_file(); }

// Write reflexions text: the one-switch dialog for point lists, the
// per-phase dialog for profiles and indexed microstructure points.
void reflection_text_dialog(int) {
  auto& p = vexmira_params;
  if (p.osz_file_shown != 0 || p.peaks_searched != 0 || p.reflection_text_file_read != 0) {
    dialogs::reflexion_text_dialog_box1();
  } else if (p.profile_plot != 0) {
    p.dialog_rows = 3 * p.nb_phases + 3;
    dialogs::reflexion_text_dialog_box3();
  } else if (p.MIC_plot != 0) {
    p.nb_phases = 1;
    p.dialog_rows = 6;
    if (p.mic_hkl != 0) dialogs::reflexion_text_dialog_box3();
    else dialogs::reflexion_text_dialog_box1();
    p.nb_phases = 0;
  }
}

}  // namespace

void register_file_commands() {
  set_handler(103, open_profile_file);
  set_handler(800, open_reflections);
  set_handler(2015, browse_profiles);
  set_handler(2016, browse_profiles);
  set_handler(801, reflection_text_dialog);
  set_handler(101, open_pattern_file);
  set_handler(102, open_raw_data_file);
  set_handler(109, open_buffer_file);
  set_handler(202, zoom);
  for (int c = 302; c <= 305; ++c) set_handler(c, scale_command);
}

}  // namespace vexmira
