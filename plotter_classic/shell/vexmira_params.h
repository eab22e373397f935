// vexmira_params: the older plotter's one global state. Every handler, reader,
// drawing routine, dialog and exporter reads and writes its fields directly:
// there are no accessors. Integers are 4 bytes, reals single precision, flags
// integers 0 or 1, texts blank-padded (256 characters unless said), arrays
// 1-based. The arrays sized by Max_Patterns, Max_Points and Max_Refl exist
// between allocate_arrays and deallocate_arrays; the other dynamic arrays
// belong to the routines that size them.
//
// The fields the state's own description holds are declared here; those that
// only the descriptions of the readers, drawing, dialogs, treatments, export,
// fitters, tools and launchers list come from vexmira_fields.inc, and their
// other spellings from vexmira_aliases.inc (one namespace per module folder,
// vexmira::readers, vexmira::drawing, ...: `log_on` there is
// vexmira_params.log_file_on). Both are written by tools/gen_vexmira_state.py.
#pragma once
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"

namespace vexmira {

using text = ::text<256>;

// A dynamic 1-based array: a(1) .. a(size()). allocated() says whether it
// exists; allocate frees first. Reading past its end is a fault of the caller
// (checked in debug builds).
template <class T>
struct array {
  std::vector<T> v;
  bool on = false;
  void allocate(int n) {
    v.clear();
    v.shrink_to_fit();
    v.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
    on = true;
  }
  void deallocate() {
    v.clear();
    v.shrink_to_fit();
    on = false;
  }
  bool allocated() const { return on; }
  int size() const { return static_cast<int>(v.size()); }
  T& operator()(int i) { return v.at(static_cast<std::size_t>(i - 1)); }
  const T& operator()(int i) const { return v.at(static_cast<std::size_t>(i - 1)); }
  void fill(const T& x) { std::fill(v.begin(), v.end(), x); }
};

// A dynamic 1-based two-index array, a(i, j), stored by columns (one column a
// pattern slot).
template <class T>
struct array2 {
  std::vector<T> v;
  int n1 = 0, n2 = 0;
  bool on = false;
  void allocate(int a, int b) {
    v.clear();
    v.shrink_to_fit();
    n1 = a < 0 ? 0 : a;
    n2 = b < 0 ? 0 : b;
    v.resize(static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2));
    on = true;
  }
  void deallocate() {
    v.clear();
    v.shrink_to_fit();
    n1 = n2 = 0;
    on = false;
  }
  bool allocated() const { return on; }
  int rows() const { return n1; }
  int columns() const { return n2; }
  T& operator()(int i, int j) { return v.at(static_cast<std::size_t>(j - 1) * n1 + static_cast<std::size_t>(i - 1)); }
  const T& operator()(int i, int j) const {
    return v.at(static_cast<std::size_t>(j - 1) * n1 + static_cast<std::size_t>(i - 1));
  }
  // The column of slot j, first point first.
  T* column(int j) { return v.data() + static_cast<std::size_t>(j - 1) * n1; }
};

// A fixed 1-based array of N entries.
template <class T, int N>
struct fixed {
  T v[N]{};
  T& operator()(int i) { return v[check(i)]; }
  const T& operator()(int i) const { return v[check(i)]; }
  static constexpr int size() { return N; }
  void fill(const T& x) { for (auto& e : v) e = x; }
  static int check(int i) {
    if (i < 1 || i > N) throw std::out_of_range("vexmira fixed array index");
    return i - 1;
  }
};

// Drawing attributes of one curve (one line of the settings' plot options).
struct plot_features {
  int colour = 0;      // red + 256 green + 65536 blue
  int marker = 0;
  float size = 0;
  int style = 0;
  int pen_width = 0;
  bool operator==(const plot_features&) const = default;
};

// The file record of one pattern.
struct data_file_info {
  int format = 0;      // format number of the file (see format_number.h)
  text path;           // full name
  text name;           // without the directory
  text extra;          // further text; blank until a reader sets it
  bool fit_curve = false;  // a curve of a fit's final plot: drawn in its own colours over the fitted range
};

// One reflection of a profile file: five integers, a label, six numbers.
struct reflection_entry {
  std::int32_t i[5]{};
  ::text<64> label;
  float r[6]{};
};

// One row of a file-kind table: the open dialogs' extension filter and the
// type text of a format.
struct file_kind {
  text filter, type;
};

struct params {
  // BEGIN FIELDS
  // Installation and start-up.
  text working_directory;          // directory of the last data file, ending with the separator
  text vexmira_dir_file;           // full name of vexmira.dir
  text vexmira_directory;          // VEXMIRA without a trailing separator
  text quorvel_directory;          // QUORVEL without a trailing separator
  text quorvel_dir_file;           // full name of quorvel.dir
  text settings_file;              // the settings file in use
  text bextral_ini_file, plinnar_ini_file;
  int vexmira_env_defined = 0, quorvel_env_defined = 0;
  int command_line_loading = 0;    // a file named on the command line is being loaded
  int command_file_mode = 0;       // a command file is being run
  int Max_Patterns = 0, Max_Points = 0, Max_Refl = 0;
  int log_file_on = 0;             // [LOG FILE] is Y
  text log_file;                   // full name of vexmira.log
  int help_files_on = 0;           // [HELP FILES] is Y

  // Patterns held (allocate_arrays unless said).
  array<data_file_info> data_file_features;   // Max_Patterns
  array<file_kind> vexmira_data_file;         // 15: formats 1 to 15
  array<file_kind> vexmira_raw_data_file;     // 7: formats 51 to 57
  array<file_kind> prof_fit_file;             // 6: formats 100 to 105
  array<file_kind> MIC_file;                  // 4: formats 201 to 204
  array<int> MIC_Format_Fichier;              // Max_Patterns
  array<int> ZQP_Format;                      // Max_Patterns; -99: none
  array<int> nombre_de_points;                // Max_Patterns
  array2<float> X, Y;                         // Max_Points x Max_Patterns
  array2<float> sigY;                         // Max_Points x (Max_Patterns, or 1 without sigma arrays); settings reader
  array<int> sigma, raw_sigma;                // Max_Patterns; with sigY
  array<int> fit_point;                       // Max_Patterns
  array<float> Xmin, Xmax, Ymin, Ymax;        // Max_Patterns
  array<int> my_diffracto;                    // Max_Patterns
  array<float> Moniteur, step_size, longueur_d_onde, p1, p2;  // Max_Patterns
  array<int> trace_pattern;                   // Max_Patterns
  array<int> trace_section;                   // 7

  // Drawing attributes: working arrays and the copies read from the settings.
  array<plot_features> pattern_features, pattern_features_in_setting_file;   // Max_Patterns
  array<plot_features> PRF_attern_features, set_PRF_pattern;   // Max_Patterns; 1 to 4 used
  array<plot_features> OSZ_attern_features, set_OSZ_pattern;   // Max_Patterns; 1 to 4 used
  array<plot_features> MIC_pattern_features, set_MIC_pattern;

  // Reflections and excluded regions.
  array<reflection_entry> H_ref;              // Max_Refl
  array2<::text<32>> vecteur_k;               // 16 phases x 64 vectors
  array<int> display_indices;                 // 16: per phase, write the indices of its reflections
  array<int> display_position;              // 16: per phase, write their positions
  int write_indices_reflexion = 0;            // indices are written at the reflections
  array<float> angle_min_zone_exclue, angle_max_zone_exclue;  // 100

  // Program and web lists (allocate_arrays).
  array<text> version;                        // 22: run mode of each program: named 1-10, user k 10 + k
  array<int> nb_dos_arg;                      // 22
  array<int> quorvel_progr;                   // 12
  array<::text<16>> user_progr_name;          // 12
  array<text> user_progr, user_progr_help;    // 12
  array<text> user_file_extension, user_file_type;      // 4
  array<::text<32>> web_site_name;            // 5
  array<text> web_site_address, web_site_comment;       // 5

  // Temporary arrays (allocate_tmp_arrays).
  array<float> tmp_ALOW, tmp_AHIGH;           // 100
  array<float> tmp_x, tmp_y, tmp_sigY;        // Max_Points

  // Arrays of other owners.
  array<fixed<float, 3>> Profile_parameter;   // reader of profile-fit files; not freed by deallocate_arrays
  array<std::string> XRDML_line, XRDML_intensities_line;  // XRDML reader; freed
  array<float> X_IRESO_4, HG_IRESO_4, HL_IRESO_4;         // resolution-file reader; freed
  array<float> position_pic, intensite_pic, background_pic;  // peak search; freed
  array<float> background_X, background_Y;    // background selection; not freed
  array<float> select_point_X, select_point_Y;  // point selection; not freed

  // Pattern bookkeeping and formats.
  int nb_patterns = 0;             // patterns held; a reader stores into slot nb_patterns + 1
  int nb_patterns_shown = 0;       // patterns of the current set that are plotted
  int current_pattern = 0;
  data_file_info current_record;   // the file record of the pattern copied after the last read
  int calc_pattern_flag = 0;       // a calculated curve is in slot nb_patterns + 1
  int extra_pattern_room = 0;      // 1 exactly when column nb_patterns + 1 exists (claim_spare_column)
  int x_space = 1;                 // 1 measured, 2 Q, 3 d, 4 sin(theta)/lambda, 5 1/d; readers' own codes
  int data_2theta = 1, data_in_tof = 0, data_in_energy = 0;   // the measured variable
  int error_bars_on = 0;
  int current_format = 0;          // format of the data shown (third line of vexmira.dir)
  int data_file_format = 0;        // format of the file to read next
  int default_format = 0, default_raw_format = 0, default_rietveld_format = 0;
  int dat_command_line_format = 0, uxd_command_line_format = 0, prf_command_line_format = 0;
  int sigma_arrays_on = 0;
  int file_chosen = 0;
  text data_file_name;             // the pattern file being read
  text current_data_file;          // the data file shown (second line of vexmira.dir)
  text short_file_name;            // name of the last file chosen in a file dialog
  text current_file_name;          // name of current_data_file
  int file_record_format = 0;      // the file to read again after a re-initialisation
  fixed<text, 4> file_record_names;
  int wavelength_known = 0;
  int coefficient_ok = 0;          // the time-of-flight or energy coefficient p1 is known
  float GLB1 = 0, GLB8 = 0, GLB9 = 0;   // instrument zero and constants 1, 2 of the profile file shown
  fixed<int, 16> format_constants; // 100, 51, 55, 11, -1, 0, 100 to 105, 201 to 204

  // What is shown.
  int reflections_loaded = 0, non_pattern_plot = 0, multi_section_data = 0, osz_file_shown = 0;
  int sigma_available = 0, irf_file_mode = 0, raw_data_mode = 0, scan_2r9_mode = 0;
  int single_crystal_data = 0, fmt_prf = 0, fmt_cif = 0, single_crystal_prf = 0;
  int plot_f2 = 0, plot_i_sinthl = 0, plot_flipping = 0, sort_by_x = 0;
  int whp_plot = 0, ass_plot = 0, MIC_plot = 0, caglioti_curve_shown = 0, irf_curves_shown = 0;
  int cyclic_reflections_read = 0, selected_section = 0, single_peak_fit = 0;
  int peak_list_shown = 0, background_points_shown = 0, peaks_searched = 0, background_search_done = 0;
  int reflection_list_column = 0;  // the column holding the positions of the reflection list read
  int reflection_text_file_read = 0, write_file_names = 1, write_PRF_filename = 0, write_indices = 0;
  int write_Y_negative_graduations = 0;
  int powder_toolbar_state = 0, hkl_buttons_shown = 0, prf_buttons_shown = 0;

  // Last file names offered by the choosers.
  text last_pattern_file, last_profile_file, last_raw_file;
  fixed<text, 4> last_mic_files;
  text irf_file, irf_mode_file;
  text pdf_file, ps_file_name, bmp_file_name, hgl_file_name, cif_file;
  text vmzr_file, vzf_file, tpl_file, buffer_file;
  text background_copy_file, peaks_file, selected_points_file, sup_file, multi_file;
  text zqpcyc_hkl_file, pcr_file, pcr_text_2;
  text bextral_input_file, plinnar_input_file, seraphy_input_file, mcmaille_input_file;
  text pik_file, seq_file, zvt_file;

  // Plot geometry and scales.
  float data_xmin = 1.0e9f, data_xmax = -1.0e9f, data_ymin = 1.0e9f, data_ymax = -1.0e9f;
  float plot_x_min = 1.0e9f, plot_x_max = -1.0e9f, plot_y_min = 1.0e9f, plot_y_max = -1.0e9f;
  float set_frame_width = 0, frame_width = 0;
  int frame_line_thickness = 0;
  int major_x_tic_thickness = 0, major_x_tic_length = 0, minor_x_tic_thickness = 0, minor_x_tic_length = 0;
  int major_y_tic_thickness = 0, major_y_tic_length = 0, minor_y_tic_thickness = 0, minor_y_tic_length = 0;
  int auto_x_graduations = 1, auto_y_graduations = 1;
  int nb_major_x_intervals = 0, nb_major_y_intervals = 0, nb_minor_x_intervals = 0, nb_minor_y_intervals = 0;
  int x_grid = 0, y_grid = 0;
  int y_scale_linear = 1, y_scale_sqrt = 0, y_scale_log = 0, y_scale_iq2 = 0;
  int write_x_graduations = 1, write_y_graduations = 1;
  int draw_bottom_x_line = 1, draw_top_x_line = 1, draw_left_y_line = 1, draw_right_y_line = 1;
  fixed<int, 8> auto_extrema;      // "Auto" switches: four plot extrema, four first and last graduations
  int plot_hidden_parts = 1, forward_order = 1;
  int equi_f2_line = 1;            // the y = x line of an F2 plot is drawn (command 705 toggles it)
  int lines_3d_colour = 0, lines_3d_pen_width = 1;
  float shift_x = 0, shift_y = 0, offset_x = 0, offset_y = 0;
  fixed<text, 6> micro_axis_legend;
  fixed<float, 4> mouse_marks;     // the four mouse marks

  // Fonts of the Greek symbols and of the dialog boxes (the text items' own
  // positions, colours and fonts are declared with the drawing's fields).
  int symbol_font = 0, dialog_font = 0, dialog_bold_font = 0;

  // Colours of the screen.
  int screen_background_colour = 0, text_background_colour = 0, plot_background_colour = 0;
  int plot_frame_color = 0, excluded_region_colour = 0;

  // Main window.
  float main_window_x = 0, main_window_y = 0, main_window_width = 0, main_window_height = 0;
  int main_window_cursor = 0;

  // Profile fitting, peak search and resolution.
  float peak_threshold = 0, shoulder_threshold = 0, background_threshold = 0;
  float u_inst = 0, v_inst = 0, w_inst = 0, x_inst = 0, y_inst = 0, z_inst = 0;
  int ireso = 0, resolution_given = 0, intrinsic_profile = 0;
  float lambda1 = 0, lambda2 = 0, lambda_ratio = 0, my_wavelength_4 = 0;
  int peak_kind = 1, nb_iterations_smoothing = 1;
  int background_points_pending = 0, selected_points_pending = 0;
  int fit_background_mode = 0;     // sub-state of the fit's mouse entry, cleared before a new mode
  text integration_results_file;   // where each integration of the mouse mode appends its line
  fixed<float, 6> hkl_cell;
  float cell_volume = 1000;
  ::text<16> hkl_quantity_label;   // "intensity"
  ::text<128> calc_comment;        // the averaging and subtraction commands' text

  // Text windows: 0, or a handle that may no longer name a window.
  int guide_window = 0, vexmira_news_window = 0, quorvel_guide_window = 0, quorvel_news_window = 0;
  int bextral_guide_window = 0, plinnar_guide_window = 0, muldex_guide_window = 0;
  int hkl_list_window = 0, info_reflexions_window = 0, positions_list_window = 0, info_osz_window = 0;
  int picked_background_window = 0, selected_points_window = 0, peaks_window = 0, background_window = 0;
  int file_infos_window = 0, sg_info_window = 0, space_group_info_window_2 = 0, mol_weight_window = 0;
  int linear_fit_window = 0, irf_info_window = 0, normalization_window = 0, centroid_window = 0;
  int integration_window = 0, fit_output_window = 0, fit_window = 0;
  int reading_box_window = 0, progress_box = 0, waiting_box_window = 0;
  int log_window = 0;

  // Program lists.
  text quorvel_program, zqp_console_program, editor_program, bextral_program, muldex_program;
  text plinnar_program, seraphy_program, pendrask_program, kelvarox_program, dunsolo_program;
  fixed<int, 10> program_slot;     // slot in version of each named program above, in that order
  int nb_programs = 0, nb_user_progr = 0;
  text browser_program, postscript_viewer, pdf_reader, bmp_viewer, hgl_viewer, cif_viewer;
  text help_program;
  int plot_prf_after_run = 0, after_run_edit_pcr = 0, edit_new_after_run = 0, draw_zvt_after_run = 0;
  int nb_user_files = 0, nb_web_sites = 0;

  // Shared scratch.
  int i_scratch = 0;               // a count
  int read_ok = 0;                 // the readers' verdict: 1 read, 0 failed
  int dialog_ok = 0;               // 1 OK, 0 Cancel
  int io_status = 0;               // status of the last open, read, write or allocation
  text message_text;
  int message_answer = 0;
  text text_line;
  float eps = 1.0e-6f;
  // END FIELDS

#include "plotter_classic/shell/vexmira_fields.inc"

  // Built once, in state.cpp: with this many fields, every file that made
  // its own copies of these spent most of its compile time on them.
  params();
  params(const params&);
  params(params&&) noexcept;
  params& operator=(const params&);
  params& operator=(params&&) noexcept;
  ~params();
};

// The module's one instance.
inline params vexmira_params;

}  // namespace vexmira

#include "plotter_classic/shell/vexmira_aliases.inc"
