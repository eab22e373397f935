/*
 * Builds, resets and frees the state held in vexmira_params. The paths lead to the settings file,
 * the settings file gives the array sizes, and the arrays must exist before init_param fills them
 * and definition_couleurs copies the settings' records over. reinitialisation repeats this from
 * the sizes onward, after closing windows and saving the directory file, so a new session can have
 * other dimensions. An allocation that fails ends in write_err, which frees the arrays and stops
 * the program.
 */
#include "plotter_classic/shell/state.h"

#include <cstdlib>
#include <fstream>
#include <new>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/units.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/settings/settings.h"

namespace vexmira {

// Defined out of line, so the member-wise copy, move and destruction code is generated here and
// not in each file that includes the struct.
params::params() = default;
params::params(const params&) = default;
params::params(params&&) noexcept = default;
params& params::operator=(const params&) = default;
params& params::operator=(params&&) noexcept = default;
params::~params() = default;

namespace {
// Held in a function, so it is constructed on first use, even when the constructor of another
// static object calls set_stop_handler. It starts empty, and stop_program then simply exits.
std::function<void()>& stop_handler() {
  static std::function<void()> h;
  return h;
}
std::string& failing_array() {
  static std::string n;
  return n;
}
std::vector<std::function<void()>>& reinit_work() {
  static std::vector<std::function<void()>> w;
  return w;
}

// One array of the allocation order: free, allocate, or write_err.
template <class A, class... N>
void allocate_one(A& a, std::string_view name, N... n) {
  // Freeing first lets an array that is still held be allocated again, as happens to the tmp_
  // arrays on a reinitialisation; its old contents are lost.
  if (a.allocated()) a.deallocate();
  try {
    // A name set by fail_allocation_of throws the same exception as a real lack of memory and so
    // takes the same path through write_err. The match is on the label passed in, which can differ
    // from the field: fit_point answers to "fit_point(pat)", my_diffracto to "Diffractometer".
    if (!failing_array().empty() && failing_array() == name) throw std::bad_alloc();
    a.allocate(n...);
  } catch (const std::bad_alloc&) {
    write_err(name);
  } catch (const std::length_error&) {
    // Standard containers report a size beyond their maximum as length_error, not bad_alloc, so
    // very large dimensions from the settings file need this second handler.
    write_err(name);
  }
}

// Without one trailing separator.
std::string without_final_separator(std::string s) {
  // One separator goes and no more: a path ending in two keeps one, and a bare "/" becomes empty.
  if (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}
bool blank(std::string_view s) { return trim_both(s).empty(); }
}  // namespace

void set_stop_handler(std::function<void()> handler) { stop_handler() = std::move(handler); }
// The handler runs first; if it returns, the program still exits, with status 0 even after a
// failed allocation. A handler that throws keeps control away from std::exit.
void stop_program() {
  if (stop_handler()) stop_handler()();
  std::exit(0);
}
// The name stays armed until another replaces it; an empty name switches the forced failure off.
void fail_allocation_of(std::string_view name) { failing_array() = std::string(name); }
bool allocation_fails(std::string_view name) { return !failing_array().empty() && failing_array() == name; }

// Step 1 and 2 of the paths, shared by read_dimensions and init_param.
static void environment_paths() {
  // A variable that is set but blank counts as not defined. Both callers go back to the
  // environment, so init_param takes up a change made since read_dimensions ran.
  auto& p = vexmira_params;
  const std::string q = kit::os::env("QUORVEL");
  if (!blank(q)) {
    p.quorvel_env_defined = 1;
    p.quorvel_directory = without_final_separator(std::string(trim_both(q)));
    p.quorvel_dir_file = macros::join_path(p.quorvel_directory.trimmed(), "quorvel.dir");
  } else {
    p.quorvel_env_defined = 0;
    p.quorvel_directory = "";
  }
  const std::string v = kit::os::env("VEXMIRA");
  if (!blank(v)) {
    p.vexmira_env_defined = 1;
    p.vexmira_directory = without_final_separator(std::string(trim_both(v)));
  } else {
    p.vexmira_env_defined = 0;
    p.vexmira_directory = "";
  }
}

void read_dimensions() {
  auto& p = vexmira_params;
  environment_paths();
  if (p.vexmira_env_defined == 0) {
    p.message_answer = kit::rw::message_box(
        " The VEXMIRA/QUORVEL environment variable has not been set or activated (Close Vexmira and re-open it / "
        "Close your Windows and re-open it)");
  }
  // These values remain when VEXMIRA is not defined: a bare file name, looked up in the current
  // directory of the process, and blank ini paths.
  p.settings_file = "vexmira.set";
  p.working_directory = "";
  p.bextral_ini_file = "";
  p.plinnar_ini_file = "";
  if (p.vexmira_env_defined == 1) {
    p.vexmira_dir_file = macros::join_path(p.vexmira_directory.trimmed(), "vexmira.dir");
    const std::string dir_file(p.vexmira_dir_file.trimmed());
    // A missing vexmira.dir is accepted and leaves the working directory blank; one that exists
    // but cannot be opened ends the program.
    if (kit::os::file_exists(dir_file)) {
      std::ifstream f(dir_file, std::ios::binary);
      if (!f) {
        p.message_answer =
            kit::rw::message_box(" Vexmira.dir file can not be open: please check the file properties !!");
        stop_program();
      }
      std::string line;
      if (std::getline(f, line)) {
        // The file is opened in binary mode, so a line ended by CR LF still carries its CR here.
        // The path is cut to 132 characters before it is trimmed.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        p.working_directory = std::string(trim_both(line.substr(0, 132)));
      }
      p.settings_file = macros::join_path(p.working_directory.trimmed(), "vexmira.set");
      p.bextral_ini_file = macros::join_path(p.working_directory.trimmed(), "bextral.ini");
      p.plinnar_ini_file = macros::join_path(p.working_directory.trimmed(), "plinnar.ini");
    }
  }
  // The settings file of the working directory has priority. When it is absent, the one in the
  // VEXMIRA directory is named without a test that it exists; get_dimensions_arrays copes with a
  // missing file by using fixed sizes.
  if (!kit::os::file_exists(p.settings_file.trimmed()) && p.vexmira_env_defined == 1)
    p.settings_file = macros::join_path(p.vexmira_directory.trimmed(), "vexmira.set");
  // The two ini files are searched for one at a time, so bextral.ini can come from the working
  // directory while plinnar.ini comes from the VEXMIRA directory. Without VEXMIRA both end up
  // blank.
  for (auto [field, name] : {std::pair{&p.bextral_ini_file, "bextral.ini"}, {&p.plinnar_ini_file, "plinnar.ini"}}) {
    if (!blank(field->trimmed()) && kit::os::file_exists(field->trimmed())) continue;
    *field = p.vexmira_env_defined == 1 ? macros::join_path(p.vexmira_directory.trimmed(), name) : "";
  }
  get_dimensions_arrays();
}

void get_dimensions_arrays() {
  auto& p = vexmira_params;
  const int defaults[3] = {15, 50000, 6000};
  int* dims[3] = {&p.Max_Patterns, &p.Max_Points, &p.Max_Refl};
  const std::string file(p.settings_file.trimmed());
  // There are two sets of fallback sizes: no settings file gives 15000 points, while a file that
  // cannot be opened or has no usable dimensions block gives the 50000 of the table above.
  if (!kit::os::file_exists(file)) {
    p.Max_Patterns = 15;
    p.Max_Points = 15000;
    p.Max_Refl = 6000;
    return;
  }
  // Filled in before the file is opened, so the early return below and each skipped line leave a
  // usable size behind.
  for (int i = 0; i < 3; ++i) *dims[i] = defaults[i];
  const int unit = unit_find_free(20);
  if (unit < 0 || !unit_open_file(unit, file, unit_status::old_file, unit_action::read, false)) return;
  std::string title = "DIMENSIONS OF ARRAYS", line;
  int found = 0;
  macros::recherche(unit, title, found, line);
  if (found == 1) {
    // The lines are taken by position (patterns, points, reflections) and the name before the "="
    // is not checked. From "Max_Points = 20000 ! per pattern" the two cuts leave 20000. A value
    // that is blank, unreadable or below 1 is skipped and its default stands, without shifting the
    // lines after it.
    for (int i = 0; i < 3; ++i) {
      if (!unit_read_line(unit, line)) continue;
      std::string_view s = line;
      const std::size_t eq = s.find('=');
      if (eq != std::string_view::npos) s = s.substr(eq + 1);
      const std::size_t bang = s.find('!');
      if (bang != std::string_view::npos) s = s.substr(0, bang);
      int v[1] = {0};
      if (blank(s) || read_list_ints(s, v) != list_status::ok || v[0] < 1) continue;
      *dims[i] = v[0];
    }
  }
  unit_close(unit);
}

void allocate_arrays() {
  auto& p = vexmira_params;
  const int np = p.Max_Patterns, npt = p.Max_Points, nr = p.Max_Refl;
  // With Max_Patterns at 2 these tables still get 5 records; with 20 they get 20.
  const int tables = np < 5 ? 5 : np;   // the profile and fit tables use records 1 to 5
  allocate_one(p.data_file_features, "data_file_features", np);
  allocate_one(p.vexmira_data_file, "vexmira_data_file", 15);
  allocate_one(p.vexmira_raw_data_file, "vexmira_raw_data_file", 7);
  allocate_one(p.prof_fit_file, "prof_fit_file", 6);
  allocate_one(p.MIC_file, "MIC_file", 4);
  allocate_one(p.MIC_Format_Fichier, "MIC_Format_fichier", np);
  allocate_one(p.ZQP_Format, "ZQP_Format", np);
  allocate_one(p.nombre_de_points, "nombre_de_points", np);
  // One row per point and one column per pattern: 50000 points by 15 patterns make 750000 values
  // for X and as many for Y, so raising either dimension multiplies the memory needed.
  allocate_one(p.X, "X", npt, np);
  allocate_one(p.Y, "Y", npt, np);
  allocate_one(p.fit_point, "fit_point(pat)", np);
  allocate_one(p.Xmin, "Xmin", np);
  allocate_one(p.Xmax, "Xmax", np);
  allocate_one(p.Ymin, "Ymin", np);
  allocate_one(p.Ymax, "Ymax", np);
  allocate_one(p.my_diffracto, "Diffractometer", np);
  allocate_one(p.Moniteur, "Moniteur", np);
  allocate_one(p.step_size, "Step_size", np);
  allocate_one(p.longueur_d_onde, "longueur d'onde", np);
  allocate_one(p.p1, "p1", np);
  allocate_one(p.p2, "p2", np);
  allocate_one(p.pattern_features, "pattern_features", np);
  allocate_one(p.pattern_features_in_setting_file, "pattern_features_in_setting_file", np);
  allocate_one(p.PRF_attern_features, "PRF_attern_features", tables);
  allocate_one(p.set_PRF_pattern, "PRF_pattern_features_in_setting_file", tables);
  allocate_one(p.OSZ_attern_features, "OSZ_attern_features", tables);
  allocate_one(p.set_OSZ_pattern, "OSZ_pattern_features_in_setting_file", tables);
  allocate_one(p.MIC_pattern_features, "MIC_pattern_features", np);
  allocate_one(p.set_MIC_pattern, "MIC_pattern_features_in_setting_file", np);
  allocate_one(p.trace_pattern, "trace_pattern", np);
  allocate_one(p.trace_section, "trace_section", 7);
  allocate_one(p.H_ref, "H_ref", nr);
  allocate_one(p.angle_min_zone_exclue, "angle_min_zone_exclue", 100);
  allocate_one(p.angle_max_zone_exclue, "angle_max_zone_exclue", 100);
  allocate_one(p.vecteur_k, "vecteur_k", 16, 64);
  allocate_one(p.display_indices, "display_indices", 16);
  allocate_one(p.display_position, "display_position", 16);
  allocate_one(p.version, "version", 22);
  allocate_one(p.nb_dos_arg, "nb_dos_arg", 22);
  allocate_one(p.quorvel_progr, "quorvel_progr", 12);
  allocate_one(p.user_progr_name, "user_prog_name", 12);
  allocate_one(p.user_progr, "user_progr", 12);
  allocate_one(p.user_progr_help, "user_progr_help", 12);
  allocate_one(p.web_site_name, "web_site_name", 5);
  allocate_one(p.web_site_address, "web_site_address", 5);
  allocate_one(p.web_site_comment, "web_site_comment", 5);
  allocate_one(p.user_file_extension, "User_file_extension", 4);
  allocate_one(p.user_file_type, "User_file_type", 4);
  // The work copies follow the dimensions: a pattern of Max_Points points
  // always fits in them.
  allocate_tmp_arrays();
}

void allocate_tmp_arrays() {
  auto& p = vexmira_params;
  allocate_one(p.tmp_ALOW, "tmp_angle_min_zone_exclue", 100);
  allocate_one(p.tmp_AHIGH, "tmp_angle_max_zone_exclue", 100);
  allocate_one(p.tmp_x, "tmp_x", p.Max_Points);
  allocate_one(p.tmp_y, "tmp_y", p.Max_Points);
  allocate_one(p.tmp_sigY, "tmp_sigY", p.Max_Points);
}

void deallocate_arrays() {
  auto& p = vexmira_params;
  // The fold visits the arrays from left to right and passes over those not held, so it can run at
  // any stage, even from write_err halfway through allocate_arrays.
  auto free_all = [](auto&... a) { ((a.allocated() ? a.deallocate() : void()), ...); };
  // The list also names arrays that allocate_arrays does not create, such as sigY, XRDML_line and
  // position_pic. The tmp_ arrays are not in it: allocate_one frees them when they are next
  // allocated.
  free_all(p.data_file_features, p.vexmira_data_file, p.vexmira_raw_data_file, p.prof_fit_file, p.MIC_file,
           p.MIC_Format_Fichier, p.ZQP_Format, p.nombre_de_points, p.X, p.Y, p.sigY, p.sigma, p.raw_sigma,
           p.fit_point, p.Xmin, p.Xmax, p.Ymin, p.Ymax, p.my_diffracto, p.Moniteur, p.step_size,
           p.longueur_d_onde, p.p1, p.p2, p.pattern_features, p.pattern_features_in_setting_file, p.PRF_attern_features,
           p.set_PRF_pattern, p.OSZ_attern_features, p.set_OSZ_pattern, p.MIC_pattern_features, p.set_MIC_pattern,
           p.trace_pattern, p.trace_section, p.H_ref, p.angle_min_zone_exclue, p.angle_max_zone_exclue,
           p.vecteur_k, p.display_indices, p.display_position, p.version, p.nb_dos_arg, p.quorvel_progr,
           p.user_progr_name, p.user_progr, p.user_progr_help, p.web_site_name, p.web_site_address,
           p.web_site_comment, p.user_file_extension, p.user_file_type, p.XRDML_line, p.XRDML_intensities_line,
           p.X_IRESO_4, p.HG_IRESO_4, p.HL_IRESO_4, p.position_pic, p.intensite_pic, p.background_pic);
}

// Control does not come back from here: stop_program exits, or its handler throws out through the
// catch clause in allocate_one. That is why the calls to allocate_one are not followed by a test
// of success.
void write_err(std::string_view name) {
  auto& p = vexmira_params;
  p.message_text = "! Problem to allocate memory for \"" + std::string(trim_right(name)) +
                   "\" array: Program will be stop!";
  p.message_answer = kit::rw::message_box(p.message_text.trimmed(), "Vexmira memory allocation:");
  deallocate_arrays();
  stop_program();
}

// Sorts one entry of the version list by its lower-cased text. A leading "w" marks a window
// program and returns with nb_dos_arg(n) unchanged; otherwise a final digit in brackets gives the
// number of arguments, and a text without one gives 0. n counts from 1 and must lie within the 22
// entries.
void windows_or_dos_version(int n) {
  auto& p = vexmira_params;
  const std::string v = macros::l_case(p.version(n).trimmed());
  if (!v.empty() && v[0] == 'w') return;
  const std::size_t k = v.size();
  // Just one character may stand between the brackets: in "dos(2)" the ")" is at 5 and the "(" at
  // 3, so d is '2'. "dos(7)" is capped at 3, and "dos(12)" fails this test and ends with 0. The
  // check on k keeps k - 3 from wrapping below zero.
  if (k >= 3 && v[k - 1] == ')' && v[k - 3] == '(') {
    const char d = v[k - 2];
    // A character that is no digit gives a console program without arguments.
    const int count = (d >= '0' && d <= '9') ? d - '0' : 0;
    p.nb_dos_arg(n) = count > 3 ? 3 : count;
    return;
  }
  p.nb_dos_arg(n) = 0;
}

// Gives the column just after the last pattern, for an extra curve. With Max_Patterns at 15, 14
// patterns give column 15, while 15 patterns give 0, which is no column because they count from 1;
// callers must test for it. Nothing is reserved: nb_patterns does not change, so a second call
// gives the same column.
int claim_spare_column() {
  auto& p = vexmira_params;
  const int col = p.nb_patterns + 1;
  // The columns X really has are tested as well as Max_Patterns, because reinitialisation sets the
  // new dimension before X is allocated to match it.
  if (col >= 1 && col <= p.Max_Patterns && col <= p.X.columns()) {
    p.extra_pattern_room = 1;
    return col;
  }
  p.extra_pattern_room = 0;
  return 0;
}

void write_vexmira_dir() {
  auto& p = vexmira_params;
  // Returns before the file is opened, since opening truncates it: with a blank working directory
  // the one saved earlier survives.
  if (blank(p.working_directory.trimmed()) || blank(p.vexmira_directory.trimmed())) return;
  p.vexmira_dir_file = macros::join_path(p.vexmira_directory.trimmed(), "vexmira.dir");
  std::ofstream f(std::string(p.vexmira_dir_file.trimmed()), std::ios::binary | std::ios::trunc);
  if (!f) return;
  // read_dimensions takes the working directory from the first line, so this must be written
  // first. The format number is right-aligned in four columns, 11 becoming two blanks and "11".
  f << p.working_directory.trimmed() << "\n";
  if (!blank(p.current_data_file.trimmed())) {
    f << p.current_data_file.trimmed() << "\n";
    std::string n = ffmt("(i4)", p.current_format);
    f << n;
  }
}

// Work stays registered for the life of the program, runs in the order it was added, and runs
// twice if added twice.
void on_reinitialisation(std::function<void()> work) { reinit_work().push_back(std::move(work)); }

// Also runs from reinitialisation, when the fields still hold the values of the previous session:
// a field neither set here nor read from the settings file carries over. The arrays must already
// be allocated.
void init_param() {
  auto& p = vexmira_params;
  environment_paths();
  p.log_file = p.vexmira_env_defined == 1 ? macros::join_path(p.vexmira_directory.trimmed(), "vexmira.log")
                                          : std::string("vexmira.log");
  p.command_line_loading = 0;
  p.command_file_mode = 0;
  p.x_space = 1;
  p.nb_patterns = p.nb_patterns_shown = p.current_pattern = 0;
  p.calc_pattern_flag = p.extra_pattern_room = p.error_bars_on = 0;
  p.current_format = p.data_file_format = p.file_chosen = p.wavelength_known = p.coefficient_ok = 0;
  p.GLB1 = p.GLB8 = p.GLB9 = 0;
  p.calc_comment = "";
  p.data_2theta = 1;
  p.data_in_tof = p.data_in_energy = 0;
  p.y_scale_linear = 1;
  p.y_scale_sqrt = p.y_scale_log = p.y_scale_iq2 = 0;
  const int constants[16] = {100, 51, 55, 11, -1, 0, 100, 101, 102, 103, 104, 105, 201, 202, 203, 204};
  // These fields count from 1 and the table from 0, hence the i - 1 here and in the similar loops
  // below.
  for (int i = 1; i <= 16; ++i) p.format_constants(i) = constants[i - 1];
  p.prf_format_number = 101;
  p.osz_format = 100;
  p.tof_prf_format = 101;
  p.osz_format_number = 100;
  // What is shown: all off, but the file names; the two settings switches stay.
  for (int* f : {&p.reflections_loaded, &p.non_pattern_plot, &p.multi_section_data, &p.osz_file_shown,
                 &p.sigma_available, &p.irf_file_mode, &p.raw_data_mode, &p.scan_2r9_mode,
                 &p.single_crystal_data, &p.fmt_prf, &p.fmt_cif, &p.single_crystal_prf, &p.plot_f2,
                 &p.plot_i_sinthl, &p.plot_flipping, &p.sort_by_x, &p.whp_plot, &p.ass_plot, &p.MIC_plot,
                 &p.caglioti_curve_shown, &p.irf_curves_shown, &p.cyclic_reflections_read, &p.selected_section,
                 &p.single_peak_fit, &p.peak_list_shown, &p.background_points_shown, &p.peaks_searched,
                 &p.background_search_done, &p.reflection_text_file_read, &p.write_indices,
                 &p.write_indices_reflexion, &p.powder_toolbar_state, &p.hkl_buttons_shown,
                 &p.prf_buttons_shown, &p.profile_plot, &p.short_profile_plot, &p.prf_layout, &p.mic_hkl,
                 &p.nb_prf_files, &p.prf_file_list, &p.current_multi_pattern, &p.multi_pattern,
                 &p.nb_multi_patterns, &p.fmt_jana, &p.fmt_rietan, &p.isis_data, &p.reload_keep_limits,
                 &p.auto_peak_list, &p.points_selected})
    *f = 0;
  p.write_file_names = 1;
  for (text* t : {&p.last_pattern_file, &p.last_profile_file, &p.last_raw_file, &p.irf_mode_file, &p.pdf_file,
                  &p.ps_file_name, &p.bmp_file_name, &p.hgl_file_name, &p.cif_file, &p.vmzr_file, &p.vzf_file,
                  &p.tpl_file, &p.buffer_file, &p.background_copy_file, &p.peaks_file, &p.selected_points_file,
                  &p.sup_file, &p.multi_file, &p.zqpcyc_hkl_file, &p.pcr_file, &p.bextral_input_file,
                  &p.plinnar_input_file, &p.seraphy_input_file, &p.mcmaille_input_file, &p.pik_file,
                  &p.seq_file, &p.zvt_file, &p.data_file_name, &p.current_data_file, &p.short_file_name,
                  &p.prf_file_name, &p.last_file_name})
    *t = "";
  for (int i = 1; i <= 4; ++i) p.last_mic_files(i) = "";
  p.npatt = 0;
  p.multi_pattern_job = 0;
  p.thmin = p.thmax = p.step = 0;
  p.npts_file = 0;
  p.xout_min = p.xout_max = p.xout_step = 0;
  p.mean_counters = 1.0f;
  p.gsas_kind = 0;
  // The ranges start inverted, lowest above highest, so they read as empty and the first value
  // folded in by min and max replaces both ends: 12.5 turns 1.0e9 and -1.0e9 into 12.5 and 12.5.
  p.data_xmin = 1.0e9f;
  p.data_xmax = -1.0e9f;
  p.data_ymin = 1.0e9f;
  p.data_ymax = -1.0e9f;
  p.plot_x_min = 1.0e9f;
  p.plot_x_max = -1.0e9f;
  p.plot_y_min = 1.0e9f;
  p.plot_y_max = -1.0e9f;
  p.zoom_x_min = p.auto_x_min = 1.0e9f;
  p.zoom_x_max = p.auto_x_max = -1.0e9f;
  p.zoom_y_min = p.auto_y_min = 1.0e9f;
  p.zoom_y_max = p.auto_y_max = -1.0e9f;
  p.mouse_marks.fill(-1.0f);
  // The cell and the volume below belong together: with three right angles the volume is 10 x 10 x
  // 10 = 1000, so a change to one default needs the other changed too.
  const float cell[6] = {10, 10, 10, 90, 90, 90};
  for (int i = 1; i <= 6; ++i) p.hkl_cell(i) = cell[i - 1];
  p.cell_volume = 1000;
  p.hkl_quantity_label = "intensity";
  p.write_x_graduations = p.write_y_graduations = 1;
  p.auto_x_graduations = p.auto_y_graduations = 1;
  p.auto_extrema.fill(1);
  p.auto_first_x_graduation = p.auto_last_x_graduation = p.auto_first_y_graduation = p.auto_last_y_graduation = 1;
  p.span_3d_x = p.span_3d_y = -1;
  p.draw_bottom_x_line = p.draw_top_x_line = p.draw_left_y_line = p.draw_right_y_line = 1;
  p.plot_hidden_parts = 1;
  p.forward_order = 1;
  p.equi_f2_line = 1;
  p.lines_3d_colour = 0;
  p.lines_3d_pen_width = 1;
  p.background_points_pending = p.selected_points_pending = 0;
  p.nb_background_points = p.nb_selected_points = p.nb_fit_peaks = p.nb_edited_points = 0;
  p.peak_kind = 1;
  p.nb_iterations_smoothing = 1;
  p.x_legend = "";
  p.y_legend = "";
  p.main_legend = "";
  const char* micro[6] = {" ", "d* (A-1)", "Beta* x1000 (A-1)", "beta* / d*2 (A)", "(beta* / d*)2 ", " "};
  for (int i = 1; i <= 6; ++i) p.micro_axis_legend(i) = micro[i - 1];
  p.text_line = "";
  p.i_scratch = 0;
  p.read_ok = 0;
  p.eps = 1.0e-6f;
  // Bounded by data_file_features alone, yet it writes many arrays; this holds because
  // allocate_arrays gives each of them Max_Patterns entries. An array of another length needs a
  // loop of its own.
  for (int i = 1; i <= p.data_file_features.size(); ++i) {
    p.data_file_features(i) = data_file_info{};
    p.MIC_Format_Fichier(i) = 0;
    p.ZQP_Format(i) = -99;
    p.nombre_de_points(i) = 0;
    p.my_diffracto(i) = 0;
    p.Moniteur(i) = 0;
    p.step_size(i) = 0;
    p.longueur_d_onde(i) = 0;
    p.p1(i) = 0;
    p.Xmin(i) = 1.0e9f;
    p.Xmax(i) = -1.0e9f;
    p.Ymin(i) = 1.0e9f;
    p.Ymax(i) = -1.0e9f;
    p.trace_pattern(i) = 1;
  }
  // These two do not follow the pattern count (7 entries and Max_Refl entries), so they are filled
  // whole, outside the loop above.
  if (p.trace_section.allocated()) p.trace_section.fill(1);
  if (p.H_ref.allocated()) p.H_ref.fill(reflection_entry{});
  for (int i = 1; i <= 30 && i <= p.angle_min_zone_exclue.size(); ++i) {
    p.angle_min_zone_exclue(i) = 0;
    p.angle_max_zone_exclue(i) = 0;
  }
}

// Copies the records kept for the settings file into those used for drawing, so the two sets can
// differ afterwards. It has to follow read_vexmira_set, or the drawing would start from records
// not yet read.
void definition_couleurs() {
  auto& p = vexmira_params;
  for (int i = 1; i <= p.Max_Patterns && i <= p.pattern_features.size(); ++i) {
    p.pattern_features(i) = p.pattern_features_in_setting_file(i);
    p.MIC_pattern_features(i) = p.set_MIC_pattern(i);
  }
  // These tables have at least 5 records whatever the pattern count, so the four copies fit even
  // when Max_Patterns is 1.
  for (int i = 1; i <= 4 && i <= p.PRF_attern_features.size(); ++i) {
    p.PRF_attern_features(i) = p.set_PRF_pattern(i);
    p.OSZ_attern_features(i) = p.set_OSZ_pattern(i);
  }
}

void reinitialisation() {
  auto& p = vexmira_params;
  // A handle above 0 can belong to a window that is already gone, so its existence is checked
  // before it is destroyed.
  for (int* w : text_window_handles())
    if (*w > 0 && kit::rw::window_exists(*w)) kit::rw::destroy_window(*w);
  kit::rw::release_mouse_events(0);
  // Has to come before init_param, which blanks current_data_file and zeroes current_format;
  // written later, the file would hold the working directory alone.
  write_vexmira_dir();
  effacer_ecran();
  // The registered work runs while the arrays still hold the old data. It must not call
  // on_reinitialisation itself, since growing the vector would invalidate this loop.
  for (auto& work : reinit_work()) work();
  deallocate_arrays();
  // The sizes are read again from the settings_file now in force, so an edited dimensions block
  // takes effect without a restart. read_dimensions is not repeated, and the paths it found stay.
  get_dimensions_arrays();
  allocate_arrays();
  init_param();
  // Comes after init_param so that values from the settings file replace the defaults and are not
  // overwritten by them.
  read_vexmira_set(0);
  definition_couleurs();
  general_status_bar();
  redefinition_menus();
  install_start_screen();
  // The buttons of an earlier profile (PR-, PR+) and reflection list leave
  // the bar with it.
  const int earlier_file_buttons[] = {2013, 2014, 2015, 2016};
  set_tool_states(earlier_file_buttons, kit::rw::tool_hidden);
  set_powder_toolbar();
}

}  // namespace vexmira
