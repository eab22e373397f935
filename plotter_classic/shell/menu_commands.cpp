// The commands of the Points selection, Calculations, X space, Rietveld plot
// options, Text, External applications and Help menus that hand over to one
// service each: the mouse modes and their point lists, the fits, the
// microstructure plots, the switches of the plot, the text colours and fonts,
// the programs, guides and windows. Each writes its log line first (while
// logging is on), redraws at most once and sets the menu items it changes.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/units.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/dialogs/dialogs_services.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/export/export_services.h"
#include "plotter_classic/fit_cw/fit_cw_services.h"
#include "plotter_classic/fit_tof/fit_tof_services.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/treatment/treatment_services.h"

namespace vexmira {
namespace {
auto& P() { return vexmira_params; }
void log_line(std::string_view l) {
  if (P().log_file_on == 1) write_log_file(l);
}
void redraw() { drawing::dessin(); }
// A missing selection: the box with the exclamation icon and no caption, its log copy.
void warn(std::string_view text) {
  P().message_answer = kit::rw::message_box(text, "", 48);
  log_message(text);
}
// The mouse layout of the status bar with its first field telling the buttons.
void mouse_help(std::string_view text) {
  new_status();
  auto& f = menu_module.status_fields;
  if (f.empty()) f.resize(1);
  f[0].kind = kit::rw::status_entry::plain;
  f[0].width = 0.5;
  f[0].text = std::string(text);
  show_status_bar();
}
// "text" followed by the value right-aligned in nine characters.
std::string with_i9(std::string_view text, int value) {
  char b[16];
  std::snprintf(b, sizeof b, "%9d", value);
  return std::string(text) + b;
}
// The fit's picking ends with the other mouse modes.
void end_fit_picking() {
  P().single_peak_fit = 0;
  P().fit_entry_active = 0;
}

// ---- Points selection ----

// Select background points (405) and Select points (407).
void mouse_selection(int command) {
  auto& p = P();
  const bool background = command == 405;
  log_line(background ? "> Select background points" : "> Select points");
  if (background) p.mode_selected_points = 0;
  else p.mode_background = 0;
  end_fit_picking();
  p.mode_integration = 0;
  if (background) {
    exports::save_selected_points();
    p.selected_points_pending = 0;
  } else {
    exports::save_background_points();
    p.background_points_pending = 0;
  }
  p.fit_background_mode = 0;
  if (background) p.mode_background = 1;
  else p.mode_selected_points = 1;
  new_status();
  show_status_bar();
  redraw();
  p.peak_list_shown = background ? 0 : 1;
  p.peaks_searched = 0;
  p.background_points_shown = background ? 1 : 0;
  p.background_search_done = 0;
}

// Save background points (406) and Save selected points (408).
void save_points(int command) {
  auto& p = P();
  if (command == 406) {
    log_line("> Save background points");
    if (p.background_points_pending == 0) return warn("!No selected background points !");
    exports::save_background_points();
  } else {
    log_line("> Save selected points");
    if (p.selected_points_pending == 0) return warn("!No selected points !");
    exports::save_selected_points();
  }
}

// Add (415) and Remove (416) peaks or background points.
void peak_editing(int command) {
  auto& p = P();
  const bool add = command == 415;
  log_line(add ? "> Add reflexions to the automatic peaks list:" : "> Remove reflexions from the automatic peaks list:");
  p.mode_add_peaks = add ? 1 : 0;
  p.mode_remove_peaks = add ? 0 : 1;
  mouse_help(add ? "Mouse: Left: select position & intensity  / Right: Valid & exit"
                 : "Mouse: Left: select peak to remove / Right: Valid & exit");
  p.nb_edited_points = 0;
  redraw();
  // The mouse procedure keeps its own state from here.
  if (add) p.mode_add_peaks = 0;
  else p.mode_remove_peaks = 0;
}

// Cancel display of peaks/background points (417).
void cancel_points(int) {
  auto& p = P();
  log_line("> Cancel display of peak/background points");
  p.nb_edited_points = 0;
  p.calc_pattern_flag = 0;
  p.selected_points_pending = 0;
  p.mode_selected_points = 0;
  p.background_points_pending = 0;
  p.mode_background = 0;
  if (p.nb_patterns <= 1) return;
  --p.nb_patterns;
  if (p.nb_patterns == 1) p.current_pattern = 1;
  p.peak_list_shown = 0;
  p.background_points_shown = 0;
  for (int c : {112, 415, 416, 417}) set_item_state(c, 1);
  redraw();
}

// ---- Calculations ----

void constant_time(int) {
  log_line("> Constant time normalization of data");
  readers::constant_time_normalization();
}

void centroid(int) {
  auto& p = P();
  log_line("> Centroid calculation");
  p.centroid_requested = 1;
  redraw();
  p.centroid_requested = 0;
}

// Integration (611): the results file named and its header appended, then
// the integration mouse mode. A file that cannot be written is reported and
// the mode is not entered, so that no integration is lost.
void integration(int) {
  auto& p = P();
  log_line("> Integration calculation");
  p.mode_background = 0;
  end_fit_picking();
  p.mode_selected_points = 0;
  p.selected_points_pending = 0;
  p.fit_background_mode = 0;
  p.background_points_pending = 0;
  // The mode counts its own two clicks: points picked before are not one.
  p.nb_selected_points = p.nb_background_points = 0;
  new_status();
  show_status_bar();
  // Beside the data when the pattern has a file name with a ".", else in the
  // current folder.
  std::string folder;
  const int c = p.current_pattern;
  if (c >= 1 && c <= p.data_file_features.size() &&
      std::string(p.data_file_features(c).name.trimmed()).find('.') != std::string::npos) {
    const std::string path(p.data_file_features(c).path.trimmed());
    const std::size_t sep = path.find_last_of("/\\");
    if (sep != std::string::npos) folder = path.substr(0, sep + 1);
  }
  const std::string file = folder + treatment::integration_file_name();
  p.integration_results_file = file;
  // The mode's result lines go to the same file, on unit 33, until its end.
  const int status = treatment::integration_start(folder);
  p.io_status = status;
  if (status == 1) return warn("! Problem to open the integration results file " + file + " !");
  if (status == 2) return warn("! Problem to write the integration results file " + file + " !");
  p.mode_integration = 1;
  redraw();
}

// Profile fitting (612).
void profile_fit(int) {
  auto& p = P();
  log_line("> Fit calculation");
  if (p.help_files_on != 0) drawing::vexmira_ins_text("6.9 Profile fitting", "6.10 Reload");
  p.error_bars_on = 0;
  const int c = p.current_pattern;
  if (c >= 1 && c <= p.ZQP_Format.size()) p.fit_data_format = p.ZQP_Format(c);
  if (p.current_format == 100) p.fit_done = 1;
  if (p.fit_done == 0) {
    const int from = p.raw_data_mode != 0 ? 1 : c;
    if (from >= 1 && from <= p.data_file_features.size()) p.fit_data_file = p.data_file_features(from).path;
  }
  if (p.x_space != 1 && p.x_space != 6 && p.x_space != 7) {
    p.message_answer = kit::rw::message_box("=> Plot in 2Theta space !", "Ostrel not available", 0);
    log_line(" => Ostrel not available: Plot in 2Theta space !");
    return;
  }
  if (p.fit_done != 0 || p.peak_list_shown != 0) {
    if (p.data_2theta != 0 || p.single_crystal_data != 0) fit_cw::cwl_ostrel_procedure("");
    else fit_tof::tof_ostrel_procedure();
    return;
  }
  p.mode_background = p.mode_integration = p.mode_selected_points = 0;
  p.background_points_pending = p.selected_points_pending = 0;
  p.fit_peak_count = 0;
  p.single_peak_fit = 1;
  p.fit_entry_active = 1;
  mouse_help("Mouse: Left: select left background / Right: Valid & exit");
  modification_menus();
  p.fit_background_mode = 0;
  redraw();
  set_item_state(123, 1);
}

// Fit with CWL (614) or TOF (615) .PIK/.NEW.
void fit_from_peak_file(int command) {
  auto& p = P();
  log_line("> Profile fitting from a PIK file:");
  reinitialisation();
  p.fit_from_file = 1;
  if (command == 615) fit_tof::tof_ostrel_procedure();
  else if (p.data_2theta != 0) fit_cw::cwl_ostrel_procedure("");
  p.fit_from_file = 0;
  if (p.nb_patterns != 0) modification_menus();
}

void single_peak(int command) {
  struct row {
    const char* line;
    const char* mode;
  };
  static const row rows[4] = {{"> Automatic fit of a single peak:", ""},
                              {"> Automatic fit of a cupper single doublet:", "Cu"},
                              {"> Automatic fit of a molybenum single doublet:", "Mo"},
                              {"> Automatic fit of a cobalt single doublet:", "Co"}};
  const row& r = rows[command - 616];
  log_line(r.line);
  treatment::fit_single_peak_procedure(r.mode);
}

void one_service(int command) {
  switch (command) {
    case 620: log_line("> Background points selection:"); treatment::background_points_selection(); break;
    case 621: log_line("> Remove background contribution:"); treatment::remove_background_contribution(); break;
    case 624: log_line("> Select and read IRF file"); treatment::select_irf_file("calc"); break;
    case 625: log_line("> Linear fit of microstructural data"); treatment::linear_fit(); break;
    case 626:
      log_line("> Determination of the crystallinity rate of a polymer");
      treatment::crystallinity_procedure();
      break;
  }
}

// ---- Microstructure plots ----

// Change to W.H. plot (507) and to ASS plot (509).
void change_microstructure_plot(int command) {
  auto& p = P();
  const bool whp = command == 507;
  if (whp) readers::change_from_ass_to_whp();
  else readers::change_from_whp_to_ass();
  p.non_pattern_plot = 1;
  p.whp_plot = whp ? 1 : 0;
  p.ass_plot = whp ? 0 : 1;
  p.calc_pattern_flag = 0;
  redraw();
  modification_menus();
  log_line(whp ? " > Change from a ASS to a WHP plot" : " > Change from a WHP to a ASS plot");
}

void save_microstructure_plot(int command) {
  const bool whp = command == 508;
  readers::save_as_mic_file(whp ? "WHP" : "ASS");
  log_line(whp ? " > Save data as a WHP file" : " > Save data as a ASS file");
}

// ---- Rietveld plot options ----

void hkl_list(int) {
  auto& p = P();
  log_line("> Display the Bragg reflexions");
  if (p.hkl_list_window != 0 && kit::rw::window_exists(p.hkl_list_window)) kit::rw::destroy_window(p.hkl_list_window);
  drawing::liste_hkl();
}

// The switches of the plot: each inverts what is drawn and redraws.
void zero_difference(int) {
  auto& p = P();
  log_line("> Plot an horizontal line as Yobs-Ycalc = 0");
  p.zero_difference_on = p.zero_difference_on == 0 ? 1 : 0;
  redraw();
}
void excluded_regions(int) {
  auto& p = P();
  p.hide_excluded_regions = p.hide_excluded_regions == 0 ? 1 : 0;
  log_line(p.hide_excluded_regions == 0 ? "> Plot in excluded regions" : "> Don't plot in excluded regions");
  redraw();
}
void equi_f2_line(int) {
  auto& p = P();
  p.equi_f2_line = p.equi_f2_line == 0 ? 1 : 0;
  log_line(p.equi_f2_line == 1 ? "> Plot the y = x line" : "> Don't plot the y = x line");
  redraw();
}

// Reload Rietveld file (703): the file of pattern 1 read again as a profile,
// no reset and no file dialog.
void reload_profile_file(int) {
  auto& p = P();
  log_line("> Reload PRF file");
  effacer_ecran();
  p.nb_patterns = 0;
  p.reload_keep_limits = 1;
  p.current_format = 101;
  p.data_file_format = 101;
  if (p.data_file_features.size() >= 1) p.data_file_name = p.data_file_features(1).path;
  if (p.log_file_on == 1) {
    write_log_file(std::string(10, ' ') + "format   : " + std::to_string(p.current_format));
    write_log_file(std::string(10, ' ') + "file name: " + std::string(p.data_file_name.trimmed()));
  }
  if (p.data_file_name.trimmed().empty()) return;
  readers::lecture_rietveld_file();
  if (p.read_ok == 1) redraw();
}

// ---- Text ----

void reflection_positions(int) {
  auto& p = P();
  log_line("> Display the reflexions list");
  if (p.positions_list_window != 0 && kit::rw::window_exists(p.positions_list_window))
    kit::rw::destroy_window(p.positions_list_window);
  drawing::display_liste_reflexions();
}

void file_names(int) {
  auto& p = P();
  p.write_file_names = p.write_file_names == 0 ? 1 : 0;
  log_line(p.write_file_names == 1 ? "> Write files names on screen" : "> Don't write files names on screen");
  set_item_state(803, p.write_file_names == 1 ? 8 : 0);
  p.write_PRF_filename = p.write_file_names;
  redraw();
}

void legends(int) {
  auto& p = P();
  log_line(" Enter X, Y, main legends");
  // The dialog sets the user-legends flag on OK and clears it on Cancel.
  dialogs::dialog_box_legende();
  if (p.fixed_legends != 0) redraw();
}

void write_graduations(int) {
  auto& p = P();
  dialogs::dialog_box_write_grad();
  if (p.log_file_on != 1) return;
  write_log_file("> Write or not graduations: ");
  write_log_file(std::string(10, ' ') + (p.write_x_graduations == 1 ? " . on X axis: Y" : " . on X axis: N"));
  write_log_file(std::string(10, ' ') + (p.write_y_graduations == 1 ? " . on Y axis: Y" : " . on Y axis: N"));
}

void negative_graduations(int) {
  auto& p = P();
  log_line(p.write_Y_negative_graduations == 1 ? "> Don't write Y negative graduations" : "> Write Y negative graduations");
  p.write_Y_negative_graduations = p.write_Y_negative_graduations == 0 ? 1 : 0;
  redraw();
}

// Text colours (807-812): the chooser's colour, negative when cancelled.
// The log texts and the place of the redraw are each item's own.
void text_colour(int command) {
  auto& p = P();
  struct row {
    const char* title;
    int* colour;
    const char* chosen;       // log when a colour was chosen
    bool chosen_value;        // ... followed by the new colour
    bool log_before_redraw;
    const char* cancelled;    // log on Cancel
    bool cancelled_value;     // ... followed by the item's colour
  };
  const row rows[6] = {
      {"Select color for main legend text:", &p.main_legend_colour, " > Select main legend color: ", true, false,
       "> Select main legend color: ", false},
      {"Select color for X legend text:", &p.x_legend_colour, "> Select X legend color: ", false, true,
       " > Select X legend color: ", true},
      {"Select color for Y legend text:", &p.y_legend_colour, "> Select Y legend color: ", false, true,
       " > Select Y legend color: ", true},
      {"Select color for X graduations text:", &p.x_graduations_color, " > Select X graduations color: ", true, true,
       "> Select X graduations color", false},
      {"Select color forY graduations text:", &p.y_graduations_color, " > Select Y graduations color: ", true, true,
       "> Select Y graduations color: ", false},
      {"Select color for (hkl) indices:", &p.hkl_colour, " > Select (hkl) indices color: ", true, true,
       "> Select (hkl) indices color: ", false},
  };
  const row& r = rows[command - 807];
  const int c = kit::rw::choose_color(r.title);
  if (c < 0) {
    log_line(r.cancelled_value ? with_i9(r.cancelled, *r.colour) : std::string(r.cancelled));
    return;
  }
  *r.colour = c;
  const std::string line = r.chosen_value ? with_i9(r.chosen, c) : std::string(r.chosen);
  if (r.log_before_redraw) log_line(line);
  redraw();
  if (!r.log_before_redraw) log_line(line);
}

// The kit's font chooser over the main window, opened on the current font: a
// font handle made for the angle (none: not turned), 0 when cancelled.
int choose_font(int current, const float* angle, std::string_view title) {
  return kit::rw::choose_font(menu_module.main_window, current, angle ? static_cast<double>(*angle) : 0.0, title);
}

// Text fonts (813-819).
void text_font(int command) {
  auto& p = P();
  struct row {
    const float* angle;
    const char* title;
    const char* line;
    int* font;
  };
  const row rows[7] = {
      {&p.main_legend_angle, "Select a font for the title: ", " > Select main legend font: ", &p.main_title_font},
      {&p.x_legend_angle, "Select a font for X legend text: ", " > Select X legend font: ", &p.x_legend_font},
      {&p.y_legend_angle, "Select a font for the Y legende text: ", " > Select Y legend font: ", &p.y_legend_font},
      {nullptr, "Select a font for X graduations: ", " > Select X graduations font: ", &p.x_graduation_font},
      {nullptr, "Select a font for Y gradutions: ", " > Select Y graduations font: ", &p.y_graduation_font},
      {nullptr, "Select a font for file names: ", " > Select file name font: ", &p.file_names_font},
      {&p.hkl_font_angle, "Select a font for (hkl) indices: ", " > Select (hkl) indices font: ", &p.hkl_font},
  };
  const row& r = rows[command - 813];
  const int f = choose_font(*r.font, r.angle, r.title);
  if (f == 0) return;
  *r.font = f;
  if (command == 814) p.x_legend_font_chosen = 1;
  log_line(with_i9(r.line, f));
  redraw();
}

void legend_positions(int) {
  auto& p = P();
  log_line(" > Change X_axis, Y_axis, main legend positions and rotation values: ");
  p.dialog_ok = 0;
  dialogs::select_legends_positions();
  if (p.dialog_ok == 1) redraw();
}

// ---- External applications ----

void dos_window(int) {
  log_line(" Open a DOS window: ");
  open_dos_window();
}

// The file manager on the working folder.
void explorer(int) {
  auto& p = P();
  log_line(" Run Windows Explorer in the current directory");
  std::string dir(p.working_directory.trimmed());
  if (dir.empty()) dir = ".";
  launch::start_program({"xdg-open", dir}, "", false);
}

void ini_file(int command) {
  auto& p = P();
  const bool bextral = command == 915;
  log_line(bextral ? "> Edit the BEXTRAL.ini file" : "> Edit the PLINNAR.ini file");
  const text& f = bextral ? p.bextral_ini_file : p.plinnar_ini_file;
  if (!f.trimmed().empty()) edition_fichier(f.trimmed());
}

// A program of the suite: a bare name is looked for beside this program
// (the suite's programs folder, in its letter case or in lower case), then
// in the VEXMIRA folder; a path is taken as it is.
std::string suite_program(std::string_view name) {
  const std::string n(trim_both(name));
  if (n.empty() || n.find_first_of("/\\") != std::string::npos) return n;
  const std::string here = kit::os::executable_dir();
  if (!here.empty()) {
    if (kit::os::file_exists(here + "/" + n)) return here + "/" + n;
    const std::string lower = macros::l_case(n);
    if (kit::os::file_exists(here + "/" + lower)) return here + "/" + lower;
  }
  const std::string vexmira_dir(P().vexmira_directory.trimmed());
  if (!vexmira_dir.empty() && kit::os::file_exists(vexmira_dir + "/" + n)) return vexmira_dir + "/" + n;
  return n;
}

void suite_editor(int command) {
  auto& p = P();
  struct row {
    const char* line;
    text* program;
  };
  const row rows[3] = {{"> Run Pendrask program", &p.pendrask_program},
                       {"> Run Kelvarox program", &p.kelvarox_program},
                       {"> Run Dunsolo program", &p.dunsolo_program}};
  const row& r = rows[command - 925];
  log_line(r.line);
  if (r.program->trimmed().empty()) return;
  launch::start_program({suite_program(r.program->trimmed())}, std::string(p.working_directory.trimmed()), false);
}

void calculator(int) { launch::start_program({"xcalc"}, "", false); }

// ---- Help ----

void user_guide(int command) {
  struct row {
    int command;
    const char* line;
    const char* file;
  };
  static const row rows[10] = {
      {1101, "> Edit Vexmira user's guide (Vexmira.ins file)", "vexmira.ins"},
      {1103, "> Edit QUORVEL user's guide (QUORVEL.ins file)", "quorvel.ins"},
      {1108, "> Edit BEXTRAL user's guide (BEXTRAL.ins file)", "bextral.ins"},
      {1109, "> Edit PLINNAR user's guide (PLINNAR.ins file)", "plinnar.ins"},
      {1110, "> Edit SERAPHY user's guide (SERAPHY.ins file)", "seraphy.ins"},
      {1111, "> Edit Muldex user's guide (MULDEX.ins file)", "muldex.ins"},
      {1113, "> Edit Irvanta user's guide (Irvanta.inf file)", "Irvanta.inf"},
      {1115, "> Edit Sorvane user's guide (Sorvane.inf file)", "Sorvane.inf"},
      {1117, "> Display Vexmira news (Vexmira.new file)", "vexmira.new"},
      {1119, "> Display Quorvel news (quorvex.inf)", "quorvex.inf"},
  };
  for (const row& r : rows)
    if (r.command == command) {
      log_line(r.line);
      drawing::edit_user_guide(r.file);
      return;
    }
}

void settings_text(int) {
  log_line("> Display Vexmira settings (Vexmira.set file)");
  drawing::vexmira_set();
}
void environment(int) {
  log_line("> Display Vexmira and QUORVEL environment variables)");
  get_environment_variables();
}
void help_files(int) {
  auto& p = P();
  p.help_files_on = p.help_files_on == 0 ? 1 : 0;
  log_line(p.help_files_on == 1 ? "> Display Help Files in windows" : "> Don't display Help Files in windows");
  set_item_state(1123, p.help_files_on == 1 ? 8 : 0);
}
void about(int) { drawing::text_about_vexmira(); }

}  // namespace

void register_menu_commands() {
  for (int c : {405, 407}) set_handler(c, mouse_selection);
  for (int c : {406, 408}) set_handler(c, save_points);
  for (int c : {415, 416}) set_handler(c, peak_editing);
  set_handler(417, cancel_points);
  set_handler(609, constant_time);
  set_handler(610, centroid);
  set_handler(611, integration);
  set_handler(612, profile_fit);
  for (int c : {614, 615}) set_handler(c, fit_from_peak_file);
  for (int c = 616; c <= 619; ++c) set_handler(c, single_peak);
  for (int c : {620, 621, 624, 625, 626}) set_handler(c, one_service);
  for (int c : {507, 509}) set_handler(c, change_microstructure_plot);
  for (int c : {508, 510}) set_handler(c, save_microstructure_plot);
  set_handler(701, hkl_list);
  set_handler(702, zero_difference);
  set_handler(703, reload_profile_file);
  set_handler(704, excluded_regions);
  set_handler(705, equi_f2_line);
  set_handler(802, reflection_positions);
  set_handler(803, file_names);
  set_handler(804, legends);
  set_handler(805, write_graduations);
  set_handler(806, negative_graduations);
  for (int c = 807; c <= 812; ++c) set_handler(c, text_colour);
  for (int c = 813; c <= 819; ++c) set_handler(c, text_font);
  set_handler(820, legend_positions);
  set_handler(901, dos_window);
  set_handler(902, explorer);
  for (int c : {915, 916}) set_handler(c, ini_file);
  for (int c = 925; c <= 927; ++c) set_handler(c, suite_editor);
  set_handler(947, calculator);
  for (int c : {1101, 1103, 1108, 1109, 1110, 1111, 1113, 1115, 1117, 1119}) set_handler(c, user_guide);
  set_handler(1121, settings_text);
  set_handler(1122, environment);
  set_handler(1123, help_files);
  set_handler(1137, about);
}

}  // namespace vexmira
