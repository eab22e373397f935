// The commands of the File menu (pattern, profile, microstructure and list
// files, viewing, reset, settings, printing, exports), the profile series of
// the tool bar, Reload data file, the zoom command and the four Y scales.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/draw/hardcopy.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/dialogs/dialogs_services.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/export/export_services.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/treatment/treatment_services.h"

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
  p.short_file_name = name;
  p.working_directory = directory;
  p.data_file_name = path;
}

// The file kind (filter and description) of a format number; null for none.
const file_kind* kind_of(int f) {
  auto& p = vexmira_params;
  auto at = [](array<file_kind>& a, int i) -> const file_kind* { return i >= 1 && i <= a.size() ? &a(i) : nullptr; };
  if (f >= 1 && f <= 15) return at(p.vexmira_data_file, f);
  if (f >= 51 && f <= 57) return at(p.vexmira_raw_data_file, f - 50);
  if (f >= 100 && f <= 105) return at(p.prof_fit_file, f - 99);
  if (f >= 201 && f <= 204) return at(p.MIC_file, f - 200);
  return nullptr;
}

// A message without caption, its copy in the log.
void refuse(std::string_view box, std::string_view logged) {
  auto& p = vexmira_params;
  p.message_answer = kit::rw::message_box(box, "");
  log_message(logged);
}

// The common end of a successful read: the plot, the information window, no
// calculated curve or point lists any more, the menus.
void after_read() {
  auto& p = vexmira_params;
  drawing::dessin();
  if (p.file_infos_window != 0 && kit::rw::window_exists(p.file_infos_window)) drawing::display_file_infos();
  p.calc_pattern_flag = 0;
  p.peak_list_shown = 0;
  p.background_points_shown = 0;
  p.extra_pattern = 0;
  modification_menus();
}

// Open pattern file (101) and Open raw data file (102): the checks against
// what is loaded, the format, the file, the read in the measured space.
void open_data_file(bool raw) {
  auto& p = vexmira_params;
  log_line(raw ? "> Open a raw data file:" : "> Open a data file:");
  if (!raw) {
    if (p.non_pattern_plot != 0 || p.single_crystal_prf != 0) reinitialisation();
    if (p.single_crystal_data != 0) reinitialisation();
  } else if (p.non_pattern_plot != 0 || p.single_crystal_prf != 0 || p.reflections_loaded != 0 ||
             p.scan_2r9_mode != 0 || p.keep_pattern_index == 1) {
    reinitialisation();
  }
  int f = 0;
  // The format dialog's filter, handed to the chooser.
  kit::rw::filter chosen;
  for (;;) {
    if (store_full()) return;
    // The room for a calculated curve: the column after the patterns.
    claim_spare_column();
    p.data_file_format = 0;
    if (raw) dialogs::dialog_box_format_raw_data(chosen);
    else dialogs::dialog_box_format(chosen);
    f = p.data_file_format;
    if (f == 0) return;
    if (p.nb_patterns == 0) break;
    if (!raw && f == 100) {
      // A profile-fit result replaces what is shown.
      reinitialisation();
      claim_spare_column();
      p.data_file_format = 100;
      break;
    }
    if (p.data_in_tof == 1 && (raw || (f != 11 && f != 1))) {
      if (raw)
        refuse("! Constant wavelength data cannot be mixed with time of flight data: please reset !",
               "! Constant wavelength data cannot be mixed with time of flight data: please reset !");
      else
        refuse("! Constant wavelength data cannot be mixed with time of flight data !",
               "! Constant wavelength data can not be mixed with time of flight data !");
      continue;
    }
    if (p.caglioti_curve_shown != 0 || p.irf_curves_shown != 0) {
      refuse("! Diffraction data can not be mixed with a IRF file: please Reset !",
             "! Diffraction data can not be mixed with a IRF file: please Reset !");
      continue;
    }
    break;
  }
  const file_kind* kind = kind_of(f);
  if (kind == nullptr) return;
  text& remembered = raw ? p.last_raw_file : p.last_pattern_file;
  if (remembered.trimmed().empty()) remembered = p.file_record_names(1);
  const std::optional<std::string> path =
      kit::rw::get_open_file_name("Select a data file:", p.working_directory.trimmed(), {chosen});
  if (!path) return;
  take_path(*path);
  remembered = *path;
  p.current_data_file = *path;
  // Old and new patterns meet in the measured space, on the linear scale.
  const int space = treatment::base_space_before_read();
  if (space == 0) return;
  if (p.y_scale_linear != 1) drawing::linear_y_scale();
  log_line(std::string("          format:    ").append(kind->type.trimmed()));
  log_line("          file name: " + *path);
  readers::lecture_fichier();
  // A failed read too gives the loaded patterns back to the space shown.
  treatment::space_again_after_read(space);
  if (p.read_ok == 0) return;
  claim_spare_column();
  if (!raw && p.irf_file_mode != 0) p.irf_mode_file = p.current_data_file;
  if (raw && f == 56) kit::rw::update_menu_item(121, 0);
  after_read();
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
  if (!path) {
    p.list_file_mode = 0;
    return;
  }
  take_path(*path);
  p.buffer_file = *path;
  log_line("          buffer file name: " + *path);
  readers::lecture_fichier_tampon();
  if (p.read_ok == 0) {
    p.list_file_mode = 0;
    return;
  }
  p.data_file_format = 0;
  kit::rw::filter chosen;
  dialogs::dialog_box_format(chosen);
  const file_kind* kind = kind_of(p.data_file_format);
  if (p.data_file_format == 0 || kind == nullptr) {
    p.nb_patterns = 0;
    p.list_file_mode = 0;
    return;
  }
  log_line(std::string("          format:    ").append(kind->type.trimmed()));
  const int count = std::min(p.nb_patterns_shown, p.data_file_features.size());
  bool ok = count > 0;
  for (int k = 1; k <= count && ok; ++k) {
    p.nb_patterns = k;
    p.data_file_name = p.data_file_features(k).path.trimmed();
    log_line(std::string("          file name: ").append(p.data_file_features(k).path.trimmed()));
    readers::lecture_fichier();
    ok = p.read_ok != 0;
  }
  p.list_file_mode = 0;
  if (!ok) {
    p.nb_patterns = 0;
    return;
  }
  p.nb_patterns = p.nb_patterns_shown;
  claim_spare_column();
  drawing::dessin();
  modification_menus();
}

// The text after the first ":" of a line, trimmed.
std::string after_colon(const std::string& line) {
  const auto c = line.find(':');
  return c == std::string::npos ? std::string() : std::string(trim_both(std::string_view(line).substr(c + 1)));
}

}  // namespace

bool osz_data_file(std::string_view osz, std::string& file, int& format) {
  file.clear();
  format = 0;
  std::ifstream in{std::string(osz), std::ios::binary};
  if (!in) return false;
  std::string first, second, third;
  std::getline(in, first);
  std::getline(in, second);
  std::getline(in, third);
  for (std::string* l : {&second, &third})
    if (!l->empty() && l->back() == '\r') l->pop_back();
  file = after_colon(second);
  if (file.size() > 256) file.resize(256);
  std::istringstream(after_colon(third)) >> format;
  return true;
}

namespace {

// Reload data file (613): the data file behind a profile fit read again into
// an emptied plot, with the wavelengths, resolution file and excluded regions
// the fit was set up with.
void reload_data_file(int) {
  auto& p = vexmira_params;
  log_line("> Reload data file");
  const bool osz = p.osz_file_shown != 0;
  if (osz) {
    std::string file;
    int format = 0;
    osz_data_file(p.current_data_file.trimmed(), file, format);
    p.file_record_names(1) = file;
    p.file_record_format = format;
  } else {
    p.file_record_names(1) = p.fit_data_file;
    p.file_record_format = p.fit_data_format;
  }
  // What the re-initialisation forgets.
  const float l1 = p.lambda1, l2 = p.lambda2, ratio = p.lambda_ratio;
  const int ireso = p.ireso, hide = p.hide_excluded_regions;
  const int irf_mode = p.irf_file_mode, raw_mode = p.raw_data_mode;
  int regions = std::clamp(p.nb_excluded_regions, 0, 100);
  std::vector<float> low, high;
  for (int i = 1; i <= regions && i <= p.angle_min_zone_exclue.size(); ++i) {
    low.push_back(p.angle_min_zone_exclue(i));
    high.push_back(p.angle_max_zone_exclue(i));
  }
  p.file_record_names(2) = p.irf_file;
  int pattern = 0;
  if (irf_mode != 0) {
    p.file_record_names(1) = p.irf_mode_file;
    regions = 0;
  }
  if (raw_mode != 0) {
    p.file_record_names(1) = p.last_raw_file;
    pattern = p.current_pattern;
    regions = 0;
  }
  const int format = p.file_record_format;
  const std::string file(p.file_record_names(1).trimmed()), irf(p.file_record_names(2).trimmed());
  const std::string fitted(p.fit_data_file.trimmed());
  const int fitted_format = p.fit_data_format;
  reinitialisation();
  p.file_record_format = format;
  p.file_record_names(1) = file;
  p.file_record_names(2) = irf;
  p.data_file_format = format;
  p.data_file_name = file;
  p.current_data_file = file;
  p.irf_file = irf;
  p.last_pattern_file = file;
  std::string name, directory;
  macros::get_name_directory(file, name, directory);
  p.short_file_name = name;
  p.fit_data_file = fitted;
  p.fit_data_format = fitted_format;
  p.lambda1 = l1;
  p.lambda2 = l2;
  p.lambda_ratio = ratio;
  p.ireso = ireso;
  if (!irf.empty()) treatment::read_irf_file("no");
  const int kept = std::min({regions, static_cast<int>(low.size()), p.angle_min_zone_exclue.size()});
  for (int i = 1; i <= kept; ++i) {
    p.angle_min_zone_exclue(i) = low[static_cast<std::size_t>(i - 1)];
    p.angle_max_zone_exclue(i) = high[static_cast<std::size_t>(i - 1)];
  }
  p.nb_excluded_regions = kept;
  p.hide_excluded_regions = hide;
  char b[32];
  std::snprintf(b, sizeof b, "%4d", format);
  log_line(std::string("          format   : ") + b);
  log_line("          file name: " + file);
  p.irf_file_mode = irf_mode;
  p.raw_data_mode = raw_mode;
  if (irf_mode != 0) p.irf_mode_file = file;
  if (raw_mode != 0) {
    p.last_raw_file = file;
    p.current_pattern = pattern;
  }
  if (irf_mode != 0 || raw_mode != 0) {
    p.nb_excluded_regions = 0;
    p.hide_excluded_regions = 0;
  }
  // The file an OSZ result names is read itself: the work copies of the fit
  // belong to the pattern fitted, not to it.
  if (raw_mode != 0 || osz) readers::lecture_fichier();
  else readers::get_data_file_features();
  if (p.read_ok == 0) return;
  claim_spare_column();
  drawing::dessin();
  modification_menus();
}

void zoom(int) {
  log_line("> Zoom on plot:");
  if (vexmira_params.nb_patterns == 0) drawing::warning_no_file();
  else drawing::new_dialog_box_zoom();
}

// A scale asked for while it is in force changes nothing and logs nothing;
// I.Q2 is logged but taken only in Q space.
void scale_command(int command) {
  const auto& p = vexmira_params;
  switch (command) {
    case 302:
      if (p.y_scale_linear == 1) return;
      log_line("> Change Y scale to linear Y");
      drawing::linear_y_scale();
      break;
    case 303:
      if (p.y_scale_log == 1) return;
      log_line("> Change Y scale to log(Y)");
      drawing::log_y_scale();
      break;
    case 304:
      if (p.y_scale_sqrt == 1) return;
      log_line("> Change Y scale to SQRT(Y)");
      drawing::sqrt_y_scale();
      break;
    case 305:
      if (p.y_scale_iq2 == 1) return;
      log_line("> Change Y scale to Y(Q).Q2");
      if (p.x_space == 2) drawing::y_q2_scale();
      break;
  }
}

// After a profile read: the plot, no calculated curve or point lists, the menus.
void after_profile_read() {
  auto& p = vexmira_params;
  drawing::dessin();
  p.calc_pattern_flag = 0;
  p.extra_pattern = 0;
  p.peak_list_shown = 0;
  p.background_points_shown = 0;
  modification_menus();
}

std::optional<std::string> choose(std::string_view title, const file_kind* kind) {
  auto& p = vexmira_params;
  std::vector<kit::rw::filter> filters;
  if (kind != nullptr) filters.push_back({std::string(kind->type.trimmed()), std::string(kind->filter.trimmed())});
  return kit::rw::get_open_file_name(title, p.working_directory.trimmed(), filters);
}

// The profile file chosen in the chooser read and drawn; false when cancelled
// or not read.
bool read_profile_file(std::string_view title, int format, const kit::rw::filter* chosen = nullptr) {
  auto& p = vexmira_params;
  const std::optional<std::string> path =
      chosen != nullptr ? kit::rw::get_open_file_name(title, p.working_directory.trimmed(), {*chosen})
                        : choose(title, kind_of(format));
  if (!path) return false;
  take_path(*path);
  p.last_profile_file = *path;
  p.current_data_file = *path;
  readers::lecture_rietveld_file();
  if (p.read_ok == 0) return false;
  // The reflections come with a profile file, as when it is named on the
  // command line: the Text menu's reflection commands follow them.
  p.reflections_loaded = 1;
  after_profile_read();
  return true;
}

// Open Rietveld/profile file (103): the format, the file, the read.
void open_profile_file(int) {
  auto& p = vexmira_params;
  log_line("> Open a Rietveld file:");
  reinitialisation();
  p.data_file_format = 0;
  kit::rw::filter chosen;
  dialogs::select_rietveld_format(chosen);
  const int f = p.data_file_format;
  if (f < 100 || f > 105) return;
  if (!read_profile_file("Select a Rietveld file:", f, &chosen)) return;
  if (p.multi_pattern == 1 && p.fmt_cif == 1) {
    p.prf_buttons_shown = 0;
    modif_toolbar_prf();
  }
}

// Open PRF file (2017): a profile file of the refinement program.
void open_prf_file(int) {
  auto& p = vexmira_params;
  log_line("> Open a Quorvel .PRF file:");
  reinitialisation();
  p.fmt_prf = 1;
  p.data_file_format = 101;
  read_profile_file("Select a Quorvel .PRF file:", 101);
}

// The microstructure files (105 to 108): a Williamson-Hall or size-strain
// plot is added to, anything else is cleared first.
void open_microstructure_file(int command) {
  auto& p = vexmira_params;
  struct kind {
    const char* line;
    const char* title;
    bool options;    // the plot-options dialog first
  };
  static const kind kinds[4] = {
      {"> Open a .MIC file (created by Quorvel)", "Select a .MIC file (created by Quorvel)", true},
      {"> Open a WHP file:", "Select a WHP file:", false},
      {"> Open a ASS file:", "Select a ASS file:", false},
      {"> Open a .IPC file (created by Vexmira)", "Select a .IPC file (created by Vexmira)", true}};
  const int k = command - 104;
  const kind& use = kinds[k - 1];
  log_line(use.line);
  const bool keep = k == 2 ? p.whp_plot != 0 : k == 3 ? p.ass_plot != 0 : p.whp_plot != 0 || p.ass_plot != 0;
  if (!keep) reinitialisation();
  if (k != 3) {
    p.linear_fit_shown = 0;
    if (p.linear_fit_window != 0 && kit::rw::window_exists(p.linear_fit_window)) kit::rw::destroy_window(p.linear_fit_window);
  }
  const std::optional<std::string> path = choose(use.title, kind_of(200 + k));
  if (!path) return;
  take_path(*path);
  p.last_mic_files(k) = *path;
  p.current_data_file = *path;
  p.data_file_format = 200 + k;
  if (use.options) {
    p.dialog_ok = 0;
    dialogs::zqpmic_dialog_box();
    if (p.dialog_ok == 0) return;
  }
  readers::lecture_mic_file();
  if (p.read_ok == 0) return;
  p.non_pattern_plot = 1;
  if (k == 2) {
    p.whp_plot = 1;
    p.ass_plot = 0;
  } else if (k == 3) {
    p.ass_plot = 1;
    p.whp_plot = 0;
  }
  after_profile_read();
}

// View file (114): any file in a scrolling text window.
void view_file(int) {
  auto& p = vexmira_params;
  log_line("> Open a file to view:");
  std::string initial, directory;
  macros::get_name_directory(p.current_data_file.trimmed(), initial, directory);
  const auto path = kit::rw::get_open_file_name("Select a file:", directory.empty() ? std::string(p.working_directory.trimmed()) : directory, {});
  if (!path) return;
  std::string name, folder;
  macros::get_name_directory(*path, name, folder);
  p.short_file_name = name;
  p.working_directory = folder;
  kit::rw::font_spec f;
  f.face = "courier new";
  f.size = 8;
  kit::rw::window_spec w;
  w.title = *path;
  w.left = 0.5;
  w.top = 0.05;
  w.width = 0.5;
  w.height = 0.5;
  w.font = kit::rw::select_font(f);
  const int win = kit::rw::create_window(w);
  if (win >= 0) {
    std::ifstream in(*path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      kit::rw::write_scroll_line(win, line);
    }
    kit::rw::capture_mouse_events(win, drawing::drag_proc, kit::rw::mouse_text_mark);
  }
  log_line("          file name: " + *path);
}

void file_infos(int) {
  log_line("> Display infos about the data files:");
  drawing::display_file_infos();
}

// Reset (125): pending points offered, then everything cleared.
void reset(int) {
  log_line("> Reset all the arrays and initialize parameters");
  exports::save_background_points();
  exports::save_selected_points();
  reinitialisation();
  allocate_tmp_arrays();
}

void open_settings(int) {
  log_line("> Select and open a Vexmira settings file");
  open_settings_file();
}
void save_settings(int) {
  log_line("> Save current settings in the Vexmira.set file");
  save_vexmira_setup();
}

// Print (128): the plot drawn once more onto the printer's page.
void print_plot(int) {
  auto& p = vexmira_params;
  log_line("> Print current plot");
  if (p.nb_patterns == 0) {
    drawing::warning_no_file();
    return;
  }
  const auto page = kit::hardcopy::options_dialog(kit::hardcopy::driver::printer, "vexmira_plot.ps");
  if (!page || !kit::hardcopy::begin(kit::hardcopy::driver::printer, *page)) return;
  p.printing = 1;
  drawing::plot_patterns();
  p.printing = 0;
  if (!kit::hardcopy::end()) p.message_answer = kit::rw::message_box(kit::hardcopy::message(), "");
}

void export_postscript(int) {
  dialogs::orientation_box();
  exports::create_postscript_file();
}
void export_hpgl(int) {
  dialogs::orientation_box();
  exports::create_hpgl_file();
}
void export_bmp(int) { exports::create_bmp_file(); }

// The member `number` of a numbered series: the path of pattern 1 up to and
// with its last "_", the number, and its text from the last ".".
std::string series_member(const std::string& first, int number) {
  const auto under = first.rfind('_');
  const auto dot = first.rfind('.');
  const std::string head = under == std::string::npos ? std::string() : first.substr(0, under + 1);
  const std::string tail = dot == std::string::npos ? std::string() : first.substr(dot);
  return head + std::to_string(number) + tail;
}

// A profile file of a series or list read into an emptied plot.
void read_series_member(const std::string& name, bool list) {
  auto& p = vexmira_params;
  const int current = p.current_multi_pattern, last = list ? p.nb_prf_files : p.nb_multi_patterns;
  const array<text> files = p.prf_files;
  p.file_record_format = current;
  reinitialisation();
  p.current_multi_pattern = current;
  if (list) {
    p.nb_prf_files = last;
    p.prf_files = files;
    p.prf_file_list = 1;
  } else {
    p.nb_multi_patterns = last;
    p.multi_pattern = 1;
  }
  p.data_file_format = 101;
  p.data_file_name = name;
  char b[8];
  std::snprintf(b, sizeof b, "  %2d", p.data_file_format);
  log_line(std::string("          format   : ") + b);
  log_line("          file name: " + name);
  if (!kit::os::file_exists(name)) {
    p.message_answer = kit::rw::message_box(" ! The " + name + "doesn't exist !", "");
    return;
  }
  readers::lecture_rietveld_file();
  if (p.read_ok == 0) return;
  drawing::dessin();
  modification_menus();
}

// Previous and next profile file (2015, 2016): the next member of a numbered
// series (the next diffractogram of a multi-pattern powder CIF, or the file
// of the next number), or the next profile file of the folder's list.
// Previous and next profile file: the next diffractogram of a multi-pattern
// powder CIF, or the next .prf file of the folder's list.
void browse_profiles(int command) {
  auto& p = vexmira_params;
  const bool next = command == 2016;
  const char* line = next ? "> Load next PRF file" : "> Load previous PRF file";
  if (p.multi_pattern == 1) {
    if (next ? p.current_multi_pattern >= p.nb_multi_patterns : p.current_multi_pattern <= 1) return;
    log_line(line);
    if (p.fmt_cif == 1) {
      if (next) {
        ++p.current_multi_pattern;
        readers::lecture_fichier_cif_profile();
      } else {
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
    const std::string first(p.data_file_features.size() >= 1 ? p.data_file_features(1).path.trimmed() : std::string_view());
    p.current_multi_pattern += next ? 1 : -1;
    read_series_member(series_member(first, p.current_multi_pattern), false);
    return;
  }
  if (p.prf_file_list != 1) return;
  if (next ? p.current_multi_pattern >= p.nb_prf_files : p.current_multi_pattern <= 1) return;
  const int current = p.current_multi_pattern + (next ? 1 : -1);
  if (current < 1 || current > p.prf_files.size()) return;
  log_line(line);
  p.current_multi_pattern = current;
  read_series_member(std::string(p.prf_files(current).trimmed()), true);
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
  for (int c = 105; c <= 108; ++c) set_handler(c, open_microstructure_file);
  set_handler(114, view_file);
  set_handler(115, file_infos);
  set_handler(125, reset);
  set_handler(126, open_settings);
  set_handler(127, save_settings);
  set_handler(128, print_plot);
  set_handler(130, export_postscript);
  set_handler(131, export_hpgl);
  set_handler(132, export_bmp);
  set_handler(613, reload_data_file);
  set_handler(2017, open_prf_file);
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
