// dunsolo_parametros: all of Dunsolo's state, one process-wide record in three
// groups: the job state (the Fourier job being edited, the names of its files
// and the flags the commands talk to each other with), the map store (the map
// loaded from a binary map file) and the plot state (the plot window's
// settings). init_var_prog, init_var_graf and init_graf (dunsolo_initialize)
// give them their initial values.
//
// Texts are held without trailing blanks; where a field was a fixed text its
// width is the longest text it keeps (titles 80 characters, names 150).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "atoms/atom_module.h"                   // atom_list
#include "symmetry/crystallographic_symmetry.h"  // space_group
#include "text/crystal_types.h"                  // crystal_cell

namespace dunsolo {

// Release data, shown by the banner and the About box.
inline constexpr const char* version_text = "04.06";
inline constexpr const char* release_date = "March - 2007";

inline constexpr int max_atoms = 800;
inline constexpr int n_levels_max = 20;
inline constexpr const char* initial_title = "****---- Dunsolo Program ----****";

// Commands of the main menu and tool bar.
namespace cmd {
inline constexpr int file_new = 40025, file_open = 40026, file_save = 40027, file_print = 40028, file_exit = 40007;
inline constexpr int edit_title = 40010, edit_datafile = 40017, edit_cell = 40013, edit_space = 40014,
                     edit_atoms = 40009, edit_listinfo = 40019, edit_fourier = 40015, edit_reflec = 40012,
                     edit_search = 40020;
inline constexpr int calc_dunsil = 40005, calc_output = 40008;
inline constexpr int plot = 40022, help = 40029, about = 40016, quit = 40024;
// The pop-ups greyed as a whole.
inline constexpr int popup_edit = 40201, popup_calc = 40202;
}  // namespace cmd

inline constexpr int menu_main = 30001;
inline constexpr int toolbar_main = 30101;

// ---- The job state ----
struct job_state {
  // File names and directories.
  std::string os_kind;       // "WIND" or "UNIX"
  char dir_sep = '/';
  std::string browser_path;  // web browser for the help page (settings file)
  std::string suite_dir;     // value of QUORVEL
  std::string work_dir;      // working directory of the job
  std::string code_name;     // job code: the file name without folder and extension
  std::string inp_name;      // control file
  std::string atm_name;      // atoms file; blank when no atoms come from a file
  std::string refl_name;     // reflections file
  std::string listing_name;  // listing of the last run
  std::string bin_name;      // binary map file
  std::string wmf_name, ps_name;  // export names of the plot window
  std::string asc_name;      // ASCII or text map
  std::string proposed_inp;  // the name the save chooser proposed last

  // Crystallographic and synthesis data.
  std::string job_title;       // at most 80 characters
  std::string job_spg_symbol;  // Hermann-Mauguin symbol, upper case
  crystal_cell job_cell;       // a, b, c, alpha, beta, gamma edited here
  space_group job_spg;         // filled when a binary map is loaded
  atom_list job_atoms;         // label (4 characters), x, y, z, occupancy; at most 800
  int fou_type = 0;            // 1 Fobs, 2 Fcal, 3 Fo-Fc, 4 Fobs Patterson, 5 Fcal Patterson, 6 A,B; 7 user
  std::array<int, 3> ngrid{};  // < 1: automatic
  float f000 = 0, scale = 1;
  float smin = 0, smax = 0, sig_cut = 0;
  std::array<int, 9> col_pos{};  // h, k, l, Fobs, Fcal, sigma, phase, A, B; 0 = absent
  std::array<std::array<float, 3>, 3> u_matrix{};
  int n_peaks = 0;
  int scan_on = 0;
  int list_mode = 0;           // 0 none, 1 atoms in the cell, 2 distances, 3 both
  float dmin = 0, dmax = 0;
  int binary_wanted = 0;

  // Program flags.
  int job_error = 0;
  int job_cancelled = 0;
  int job_modified = 0;
  int run_done = 0;
  int settings_changed = 0;
  int file_kind = 0;           // 0 control file, 1 binary map, 2 ASCII map, 3 text map
  int listing_window = 0;      // 0 and below: no viewer
};

// ---- The map store (filled by the map loader) ----
struct map_store {
  bool map_loaded = false;     // a map is held and the plot window may open
  std::array<int, 3> ngrid{};  // nx, ny, nz of the map over one cell
  // The map, x fastest: (i, j, k) from 1 at rho[(i-1) + nx*(j-1) + nx*ny*(k-1)],
  // the density at ((i-1)/nx, (j-1)/ny, (k-1)/nz).
  std::vector<float> rho;
  // The map resampled over the limits, (nx+1)(ny+1)(nz+1) points, x fastest:
  // (i, j, k) at (xlim[0] + (i-1) map_step[0], ...).
  std::vector<float> rho_ext;
  std::array<float, 2> xlim{}, ylim{}, zlim{};
  std::array<float, 3> map_step{};
  float rho_min = 0, rho_max = 0;     // of rho_ext
  // The least and greatest value of rho, found once when the density is read
  // (the levels of every layer divide it); rho_range_held is false until then.
  float rho_cell_min = 0, rho_cell_max = 0;
  bool rho_range_held = false;
  float rho_mean = 0, rho_sigma = 0;  // of the cell, as stored in the file
  std::array<int, 3> oblique_view{};
  std::array<int, 4> saved_menu_states{};  // Plot, Save, Print File, Dunsil Program
  // The merged list of atoms and peaks of the file, for the plot's overlay;
  // job_atoms keeps the header's atoms (so Save never writes peaks as atoms).
  atom_list map_atoms;
};

// ---- The plot state (the parts start-up and the settings fill) ----
struct level_style_t {
  int colour = 0;  // palette index
  int type = 0;    // line type
  int width = 1;
};
struct plot_state {
  int plot_kind = 1, view_dir = 1;
  std::array<int, 3> layer{1, 1, 1};
  int sum_on = 0, n_sum = 1, legends_on = 0, pointer_on = 0, atoms_on = 0, plane_on = 0, iso_box_on = 0;
  int levels_sigma = 0, levels_user = 0, nlevels = 20;
  float iso_level = 1.5f;
  float surf_rotation = -90.0f, surf_elevation = 22.5f;
  std::array<std::string, 3> plane_points;
  int molecular_view = 0, overlay_on = 0, colour_dialog_on = 0;

  // The section on show: its fractional origin and steps along the
  // horizontal, vertical and normal axes of the view; the Cartesian grid of
  // an oblique section (xmin, dx, xmax, ymin, dy, ymax, angstrom); the box of
  // an oriented plane (hmin, hmax, vmin, vmax); and the section itself,
  // section_h by section_v values, the horizontal index fastest.
  std::array<float, 3> sec_min{}, sec_max{}, sec_step{};
  std::array<float, 2> level_range{}, level_range_sig{};  // the user's range, density values
  std::array<float, 6> sec_cart{};
  std::array<float, 4> plane_box{};
  int section_h = 0, section_v = 0;
  std::vector<float> section;

  // Adding layers: the ranges summed (fractions along the view's normal), and
  // the dialog's last From and To; the oriented plane's offset along its
  // normal (angstrom).
  std::array<float, 2> sum_from{}, sum_to{}, sum_input{};
  float plane_shift = 0;
  std::array<float, 4> plane_eq{};  // the oriented plane a X + b Y + c Z + d = 0 (Cartesian)
  std::array<float, 2> plane_angles{};  // polar angle and azimuth of its normal, degrees
  int drag_button = 0;              // the button held since the last press in the plot (0 none)
  std::array<int, 2> drag_from{};   // the pointer at the last press or move, pixels
  int user_colours_on = 0;   // the user's level colours confirmed since the last reset
  // The atom overlay: peaks shown too; the map's atoms and peaks expanded to
  // one cell, made at the first overlay of a visit of the plot window.
  int peaks_on = 0;
  // The bond fragment (molecular_view is set once one is read): per entry its
  // atom, operator and bonded entries, its fractional and its Cartesian
  // position about the centroid iso_centre.
  std::vector<std::array<int, 12>> mol_bonds;  // atom, bond count, up to 10 bonded entries
  std::vector<std::array<float, 3>> mol_frac, mol_cart;
  std::array<float, 3> iso_centre{};
  atom_list cell_atoms;
  bool cell_atoms_made = false;
  // The isosurface (kind 4): its mesh, iso_npoints points of four values each
  // (x, y, z in angstrom about iso_centre, turned and zoomed with the view,
  // and the polygon code of the point's group), in a store of 150000 points
  // made at the first mesh; whether the mesher left groups out for want of
  // room; the view's accumulated rotation (column j the image of axis j); the
  // box of the limits command (fractional lower and upper x, y, z).
  int iso_npoints = 0;
  std::vector<float> iso_points;
  bool iso_truncated = false;
  std::array<std::array<float, 3>, 3> iso_rot{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::array<float, 6> iso_box{};
  int plot_bmp = 0;          // the plot window's off-screen bitmap (0 none)

  int back_colour = 0, fore_colour = 0xffffff;
  int level_colour_set = 1;  // 1 set #1, 2 set #2, 3 the user's colours
  std::array<level_style_t, n_levels_max> level_style{};
  std::array<int, n_levels_max> level_red{}, level_green{}, level_blue{};
};

inline job_state job;
inline map_store maps;
inline plot_state plot;

// Colour sets of the contour levels: palette entries 197 to 216.
inline constexpr int level_palette_first = 197;
extern const std::array<int, n_levels_max> colour_set_1;
extern const std::array<int, n_levels_max> colour_set_2;

}  // namespace dunsolo
