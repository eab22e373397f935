// orbst_param_global: Vexmira-2006's one module of state: the profile store
// (2000 pairs of records), the program state and plot mode, the start-up
// values, the settings, the point lists of the calculation tools and the
// drawing state. Every procedure of the frame, the profile data and the
// drawing reads and writes the fields of `orbst_param_global` directly.
//
// Each field keeps the name of the description that owns it (start-up, plot
// state, settings, profile store; the drawing's own fields). The other
// spellings the drawing and the point tools use are references to the same
// fields, after the record (`n_profiles` is `number_of_profiles`, `win_xmin`
// is `view_limits[0]`, ...). Integers are 32-bit, reals single precision,
// flags integers 0 or 1, texts blank-padded. Arrays of the store are 0-based
// in storage: profile i is element i - 1.
#pragma once
#include <array>
#include <cstddef>
#include <vector>

#include "base/fixed_text.h"               // text<N>: the blank-padded texts
#include "kit/gui/gui.h"                   // gui::msg: the last message of the loop
#include "patterns/diffraction_patterns_mod.h"  // diffraction_pattern: the basic record

namespace vexmira2006 {

inline constexpr int MAX_PROFILES = 2000;

// ==== THE BASIC RECORD ====
// `typebas` is the pattern library's record under the library's names. The
// names the plotter's descriptions give some of its fields are member
// pointers here: `pat.*typebas_fields::wave_constants` is `pat.conv_coef`.
using typebas = diffraction_pattern;
namespace typebas_fields {
inline constexpr auto format_text = &diffraction_pattern::format_id;
inline constexpr auto data_file = &diffraction_pattern::file_name;
inline constexpr auto scale_value = &diffraction_pattern::monitor;  // never read: readers leave it as monitor
inline constexpr auto temperature = &diffraction_pattern::t_sample;
inline constexpr auto temperature_2 = &diffraction_pattern::t_set;
inline constexpr auto constant_step = &diffraction_pattern::const_step;
inline constexpr auto wave_constants = &diffraction_pattern::conv_coef;
// "set together with the array" flags, and "allocated" flags
inline constexpr auto has_y = &diffraction_pattern::use_y;
inline constexpr auto has_ycalc = &diffraction_pattern::use_ycalc;
inline constexpr auto has_bgr = &diffraction_pattern::use_bgr;
inline constexpr auto has_sigma = &diffraction_pattern::use_sigma;
inline constexpr auto alloc_x = &diffraction_pattern::has_x;
inline constexpr auto alloc_y = &diffraction_pattern::has_y;
inline constexpr auto alloc_ycalc = &diffraction_pattern::has_ycalc;
inline constexpr auto alloc_bgr = &diffraction_pattern::has_bgr;
inline constexpr auto alloc_sigma = &diffraction_pattern::has_sigma;
inline constexpr auto alloc_istat = &diffraction_pattern::has_istat;
// the drawing's names
inline constexpr auto prof_xmin = &diffraction_pattern::xmin;
inline constexpr auto prof_xmax = &diffraction_pattern::xmax;
inline constexpr auto prof_ymin = &diffraction_pattern::ymin;
inline constexpr auto prof_ymax = &diffraction_pattern::ymax;
inline constexpr auto yobs = &diffraction_pattern::y;
}  // namespace typebas_fields

// ==== THE ADDITIONAL RECORD ====
struct typeadd {
  text<250> file_name;          // without its folder
  text<250> file_folder;        // without the final separator
  text<10> profile_type;        // "DATA", "PRF", "MONO", "RAW", "COPY", "SMOO", "SUMM", "AVER", "DIFF"
  text<30> format_label;
  int nphases = 0;
  int nrefl = 0;
  std::vector<int> Nvk;         // per phase
  std::vector<float> Vk;        // 3 x max Nvk x nphases, first index fastest
  int Vk_n1 = 0, Vk_n2 = 0, Vk_n3 = 0;  // its bounds
  std::vector<int> ReflCode, ReflPropagV, ReflNPhase;
  std::vector<float> ReflXpos;
  std::vector<text<60>> ReflIndiceText;
  // Allocation marks of the seven arrays (a zero-size array may be allocated).
  bool alloc_Nvk = false, alloc_Vk = false, alloc_ReflCode = false, alloc_ReflPropagV = false,
       alloc_ReflNPhase = false, alloc_ReflXpos = false, alloc_ReflIndiceText = false;
  int nexcl = 0;
  std::array<float, 10> excl_min{};
  std::array<float, 10> excl_max{};
  // The running totals of Multiply Y / Shift X: they travel with the profile
  // (sorting, deleting) and a new or reloaded profile starts at 0 and 1.
  float total_x_shift = 0;
  float total_y_multiplier = 1;
};
namespace typeadd_fields {
inline constexpr auto n_excl = &typeadd::nexcl;
inline constexpr auto excl_lo = &typeadd::excl_min;
inline constexpr auto excl_hi = &typeadd::excl_max;
inline constexpr auto refl_pos = &typeadd::ReflXpos;
inline constexpr auto refl_label = &typeadd::ReflIndiceText;
inline constexpr auto refl_phase = &typeadd::ReflNPhase;
inline constexpr auto kind = &typeadd::profile_type;
}  // namespace typeadd_fields

// ==== RECORDS OF THE SETTINGS AND THE TOOLS ====
struct profile_style_rec {
  int line_colour = 0, line_style = 0, line_width = 1, marker_colour = 0, marker_type = 2, marker_size = 5;
  int match_colour = 1;         // the match flag: marker colour follows line colour
};
struct fit_peak_rec {
  text<10> label;
  std::array<float, 7> values{};
};
struct detected_peak {
  float x = 0, y = 0, bgr = 0;
};
struct point_xy {
  float x = 0, y = 0;
};
struct hkl_marker {
  float x = 0, y = 0;
  text<30> label;
};

// ==== THE MODULE'S STATE ====
struct param_global {
  // --- the store
  std::vector<typebas> bas = std::vector<typebas>(MAX_PROFILES);
  std::vector<typeadd> add = std::vector<typeadd>(MAX_PROFILES);
  int number_of_profiles = 0;
  int prf_loaded = 0, prf_index = 0;
  int profiles_uniform = 0;     // the last data command loaded several profiles into an empty store

  // --- start-up values
  text<30> program_name, version_text, date_text;
  std::array<text<100>, 2> subtitles;
  text<100> home_page_address, downloads_address;
  int os_kind = 0;
  text<4> os_name;
  text<1> path_separator;
  text<2> line_break;
  text<512> start_directory;
  text<20> settings_file_name, recent_list_file_name;
  std::array<text<200>, 5> recent_files;
  int clipboard_open = 0;
  text<200> explorer_program, console_program, pcr_editor_program, viewer3d_program, bond_valence_program,
      representation_program, map_workbench_program, dichotomy_program, kvector_program;
  text<512> last_directory, last_pcr_file, last_data_file, current_directory;
  text<256> command_argument;
  int argument_pending = 1;
  int current_window = 0;
  int qv_window = 40, editor_window = -1;
  kit::gui::msg message;           // the last message of the loop (kind and record)
  std::vector<int> selection;   // the manual profile modes' chosen profiles (1 = chosen)

  // --- program state and plot mode
  text<20> plot_mode = "none";
  int calculation_kind = 0;
  int move_mode = 0;
  int mixed_scat_var = 0;
  text<20> current_xspace = "----";
  text<30> xaxis_label, yaxis_label;
  std::vector<int> profile_shown = std::vector<int>(MAX_PROFILES, 1);
  int show_ycalc = 1, show_difference = 1, show_reflections = 1;
  int view_target_centre = 0;
  float last_shift_x = 0, last_shift_y = 0;
  int raw_efficiency_correction = 0;
  std::array<float, 2> view3d_angles{0.0f, 22.0f};
  std::array<float, 4> view_limits{};
  std::array<float, 2> data_x_limits{};
  int qv_open = 0, mode2d_open = 0, hklgen_open = 0;
  int peak_edit_insert = 0, peak_edit_delete = 0, background_edit_insert = 0, background_edit_delete = 0;
  std::array<float, 6> fit_background{};
  std::array<fit_peak_rec, 20> fit_peaks;

  // --- point lists of the tools
  int peak_list_count = 0;
  std::array<detected_peak, 200> peak_list;
  int background_list_count = 0;
  std::array<point_xy, 300> background_list;
  int calc_num_reflections = 0;
  std::vector<hkl_marker> calc_reflections;
  text<30> hkl_spacegroup = "P b m n";   // the hkl generator's group and its crystal system
  text<30> crystal_system;

  // --- the settings
  int always_save_context = 0, use_internal_editor = 1;
  text<512> suite_directory;
  text<200> editor_program, browser_program, pdf_reader_program, cif_viewer_program, ps_viewer_program;
  text<30> refinement_program, console_prefix;
  std::array<profile_style_rec, 12> profile_styles;
  text<50> title_single, title_multi;
  int frame_background = 0, frame_foreground = 0, exclreg_colour = 0, show_exclreg = 1;
  std::array<int, 5> title_text_style{}, label_x_style{}, label_y_style{};
  std::array<int, 4> legend_style{};
  std::array<int, 5> scale_x_style{}, scale_y_style{};
  std::array<int, 5> ycalc_style{}, ydif_style{};
  int reflections_colour = 0, reflections_width = 1, live_reflections = 0;
  int exclreg_ignore_sides = 0, exclreg_match_foreground = 1, hide_negative = 1;
  text<120> title_contour;
  std::array<int, 4> contour_colours{};
  int contour_type = 1, contour_granularity = 8, contour_levels = 30;
  std::array<int, 20> contour_palette{};
  text<50> title_3d;
  int background_3d = 0;
  text<50> title_3dsurf;
  std::array<int, 4> surface_colours{};
  int surface_type = 1;
  int qv_background = 0, qv_foreground = 0, qv_hide_exclreg = 1, qv_exclreg_colour = 0;

  // --- the drawing's own fields
  int n_phases_prf = 0;
  float data_ymin = 0, data_ymax = 0;
  float drawn_xmin = 0, drawn_xmax = 0, drawn_ymin = 0, drawn_ymax = 0;
  float prf_ybottom = 0, refl_band = 0, ydif_base = 0;
  std::array<float, 16> refl_tick_high{}, refl_tick_low{};
  int contour_pmin = 1, contour_pmax = 0;
  int plot_bitmap = 0, qv_bitmap = 0;
  std::array<float, 4> plot_area{0.15f, 0.15f, 0.85f, 0.85f};
  std::array<float, 4> gr_units{0.0f, 0.0f, 1200.0f, 800.0f};
  int axes_colour_3d = 1;
  // the intensity matrix of the surface, the contour and the 3D model:
  // matrix_z[i + nx * j] is X index i of the j-th profile of the range
  std::vector<float> matrix_x, matrix_y, matrix_z;
  text<30> matrix_ylabel;
  int drawn_pmin = 1, drawn_pmax = 1;
  // orbst_graphics' own data
  float refl_step = 0;
  std::vector<float> excl_x, excl_y;
};

inline param_global orbst_param_global;

// Back to the state the program starts with (tests; the program itself
// resets through init_val and the mode operations).
void reset_orbst_param_global();

// ==== OTHER SPELLINGS ====
// The drawing's and the point tools' names for fields of the record above.
inline auto& g_ = orbst_param_global;
inline int& n_profiles = g_.number_of_profiles;
inline int& calc_tool = g_.calculation_kind;
inline int& mouse_mode = g_.move_mode;
inline int& mixed_xspace = g_.mixed_scat_var;
inline std::vector<int>& show_profile = g_.profile_shown;
inline int& show_ydif = g_.show_difference;
inline int& show_target = g_.view_target_centre;
inline float& win_xmin = g_.view_limits[0];
inline float& win_xmax = g_.view_limits[1];
inline float& win_ymin = g_.view_limits[2];
inline float& win_ymax = g_.view_limits[3];
inline float& data_xmin = g_.data_x_limits[0];
inline float& data_xmax = g_.data_x_limits[1];
inline float& rot3d = g_.view3d_angles[0];
inline float& elev3d = g_.view3d_angles[1];
inline text<30>& xlabel = g_.xaxis_label;
inline text<30>& ylabel = g_.yaxis_label;
inline text<30>& prog_name = g_.program_name;
inline text<30>& prog_version = g_.version_text;
inline text<30>& prog_date = g_.date_text;
inline text<100>& prog_subtitle1 = g_.subtitles[0];
inline text<100>& prog_subtitle2 = g_.subtitles[1];
inline text<100>& web_site_address = g_.home_page_address;
inline std::array<profile_style_rec, 12>& profile_style = g_.profile_styles;
inline int& title_colour = g_.title_text_style[0];
inline int& title_pos = g_.title_text_style[1];
inline int& title_font = g_.title_text_style[2];
inline int& title_style = g_.title_text_style[3];
inline int& title_size = g_.title_text_style[4];
inline int& xlabel_colour = g_.label_x_style[0];
inline int& xlabel_pos = g_.label_x_style[1];
inline int& xlabel_font = g_.label_x_style[2];
inline int& xlabel_style = g_.label_x_style[3];
inline int& xlabel_size = g_.label_x_style[4];
inline int& ylabel_colour = g_.label_y_style[0];
inline int& ylabel_pos = g_.label_y_style[1];
inline int& ylabel_font = g_.label_y_style[2];
inline int& ylabel_style = g_.label_y_style[3];
inline int& ylabel_size = g_.label_y_style[4];
inline int& legend_pos = g_.legend_style[0];
inline int& legend_font = g_.legend_style[1];
// The drawing calls the legend's text style `legend_style`, the name the
// settings give the whole legend record: here it is legend_text_style.
inline int& legend_text_style = g_.legend_style[2];
inline int& legend_size = g_.legend_style[3];
inline int& xscale_colour = g_.scale_x_style[0];
inline int& xscale_format = g_.scale_x_style[1];
inline int& xscale_font = g_.scale_x_style[2];
inline int& xscale_style = g_.scale_x_style[3];
inline int& xscale_size = g_.scale_x_style[4];
inline int& yscale_colour = g_.scale_y_style[0];
inline int& yscale_format = g_.scale_y_style[1];
inline int& yscale_font = g_.scale_y_style[2];
inline int& yscale_style = g_.scale_y_style[3];
inline int& yscale_size = g_.scale_y_style[4];
inline int& ycalc_colour = g_.ycalc_style[0];
inline int& ycalc_line_style = g_.ycalc_style[1];
inline int& ycalc_width = g_.ycalc_style[2];
inline int& ycalc_marker = g_.ycalc_style[3];
inline int& ycalc_marker_size = g_.ycalc_style[4];
inline int& ydif_colour = g_.ydif_style[0];
inline int& ydif_line_style = g_.ydif_style[1];
inline int& ydif_width = g_.ydif_style[2];
inline int& ydif_marker = g_.ydif_style[3];
inline int& ydif_marker_size = g_.ydif_style[4];
inline int& refl_colour = g_.reflections_colour;
inline int& refl_width = g_.reflections_width;
inline int& show_excl = g_.show_exclreg;
inline int& excl_colour = g_.exclreg_colour;
inline int& excl_ignore_sides = g_.exclreg_ignore_sides;
inline int& peak_insert = g_.peak_edit_insert;
inline int& peak_delete = g_.peak_edit_delete;
inline int& bkg_insert = g_.background_edit_insert;
inline int& bkg_delete = g_.background_edit_delete;
inline int& n_detected_peaks = g_.peak_list_count;
inline std::array<detected_peak, 200>& detected_peaks = g_.peak_list;
inline int& n_background_points = g_.background_list_count;
inline std::array<point_xy, 300>& background_points = g_.background_list;
inline int& n_hkl_refl = g_.calc_num_reflections;
inline std::vector<hkl_marker>& hkl_refl = g_.calc_reflections;
inline std::vector<int>& selected = g_.selection;
inline kit::gui::msg& win_msg = g_.message;
// The 3D, surface and contour views' names of their settings.
inline text<50>& graph3d_title = g_.title_3d;
inline int& graph3d_background = g_.background_3d;
inline text<50>& surf_title = g_.title_3dsurf;
inline int& surf_background = g_.surface_colours[0];
inline int& surf_lattice_colour = g_.surface_colours[1];
inline int& surf_zmin_colour = g_.surface_colours[2];
inline int& surf_zmax_colour = g_.surface_colours[3];
inline int& surf_type = g_.surface_type;
inline text<120>& contour_title = g_.title_contour;
inline int& contour_background = g_.contour_colours[0];
inline int& contour_foreground = g_.contour_colours[1];
inline int& contour_zmin_colour = g_.contour_colours[2];
inline int& contour_zmax_colour = g_.contour_colours[3];
// The settings file calls the custom fill's number of levels (4..20)
// "granularity" and its granularity (3..50) "levels".
inline int& fill_levels = g_.contour_granularity;
inline int& fill_granularity = g_.contour_levels;
inline std::array<int, 20>& fill_colours = g_.contour_palette;

}  // namespace vexmira2006
