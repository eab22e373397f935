// cryst_tools: the older plotter's crystallographic tools (an hkl list from a
// cell, a space group and a wavelength; a space group's report; the cell,
// wavelength and group of a refinement control file; the cell volume; the
// molecular weight) and the dialogs that write the current peak set as the
// input of the indexing programs (dichotomy, trial-and-error, zone search,
// McMaille) and of the supercell program. The commands the dispatcher calls
// are declared in cryst_tools_services.h; this header holds their modules and
// the procedures behind them.
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "base/small_matrix.h"
#include "plotter_classic/cryst_tools/cryst_tools_services.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "symmetry/crystallographic_symmetry.h"

namespace vexmira::cryst_tools {

// ---- hkl list ----

// The tools' cell, wavelength, 2theta range and current space group.
struct hkl_gen_module_t {
  vec3f hkl_cell_lengths{};
  vec3f hkl_cell_angles{};
  float hkl_wavelength = 0;
  float hkl_two_theta_min = 0, hkl_two_theta_max = 0;
  float hkl_stl_min = 0, hkl_stl_max = 0;          // derived, sin(theta)/lambda
  ::text<20> hkl_symbol;
  int hkl_group_number = 0;                        // 1..230; the dialog's selected entry
  int hkl_count = 0;                               // capacity, then reflections generated
  int hkl_list_window = 0;
  int hkl_initialised = 0;
  text hkl_list_file;
  space_group hkl_space_group;                     // number 0 until a group is set
};
inline hkl_gen_module_t hkl_gen_module;

// The 230 symbols, element i-1 for number i (old notation, upper case).
struct list_space_groups_module_t {
  std::array<::text<32>, 230> space_group_symbol;
};
inline list_space_groups_module_t list_space_groups_module;
void definition_space_groups();

void init_hkl_generation_parameters();
// ok: 1 when the dialog's values were taken.
void get_hkl_generation_parameters(int& ok);
// The crystal system's constraints of hkl_group_number on the module's cell.
void verif_cell_parameters();
void calcul_2theta(float stl, float wavelength, float& two_theta);
// Generates, sorts and formats the list of the module's cell, group and range
// (steps 4 to 10 of the command): the text of gen_hkl.out.
std::string generate_hkl_list();

// ---- space-group report and control files ----

// "PCR": the tools' current group; anything else: the question window.
// (declared in cryst_tools_services.h: void get_spg_info(std::string_view))
// Takes "CELL", "WAVE" or "SPACE_GROUP" from a control file.
void read_pcr_file(std::string_view file_name, std::string_view keyword);
// A program's guide (docs/<name> of the installation folder) in the guide
// window beside a dialog; a box when it is missing.
void guide_text(std::string_view name);

// ---- cell volume, molecular weight ----

void get_unit_cell_parameters(int& ok);
void volume_calculation();
// The message of the volume command (line feeds inside).
std::string volume_message();

struct weight_module_t {
  std::array<::text<2>, 201> atom_symbols;        // entry i at i-1, upper case after filling
  std::array<float, 201> atom_weights{};
};
inline weight_module_t weight_module;
void definition_data();

// ---- indexing inputs ----

// The root of a data file name for the files of the indexing programs: the
// name up to its first ".", the whole trimmed name without one.
std::string input_file_root(std::string_view name);
// The values the four dialogs keep between calls back to their first use.
void reset_indexing_inputs();

// ---- supercell input ----

struct supercell_module_t {
  ::text<80> title;
  int nobs = 0;
  float tol = 0;
  int nsol = 0, idat = 0, ind = 0, kvt = 0;
  std::array<float, 6> cell{};
  std::array<float, 7> cell_entered{};
  float wavelength = 0;
  int i_amax = 0, i_bmax = 0, i_cmax = 0;
  int ntrials = 0, csystem = 0;
  std::array<float, 6> delta_cell{};
  int ilat = 0, n_harmonic = 0, iaxe = 0;
  int ixy = 0, iz0 = 0, iyz = 0, ix0 = 0, ixz = 0, iy0 = 0;
  int icond = 0;
  std::array<int, 3> ndiv{};
  float r_admis = 0;
  ::text<80> search_header;
  std::array<float, 6> k_range{0, 1, 0, 1, 0, 1};
};
inline supercell_module_t supercell_module;

void dialog_box_muldex();
void dialog_box_kvt_0();
void dialog_box_kvt_1();
// error: 1 for a blank text, one that reads as no real, or a value below 1.0E-4.
void verif_edit_box(std::string_view text, int& error);
void create_sat_file();
// The .sat file's text for the module and these positions.
std::string sat_file_text(std::span<const float> positions);

// Gives the dispatcher the commands 410 to 414 and 1001 to 1005.
void register_cryst_tools_commands();

// Resets every module of the tools to its start values (tests; a new run).
void reset_cryst_tools();

}  // namespace vexmira::cryst_tools
