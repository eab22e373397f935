// The supercell program's input: three dialogs of search parameters, then
// the current peak set's positions and those parameters as a .sat file.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/cryst_tools/cryst_tools.h"
#include "plotter_classic/cryst_tools/cryst_tools_common.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::cryst_tools {
namespace {

using item = kit::rw::dialog_item;

// A field read with a text for blank and a value for what does not read.
int int_or(const std::string& t, const char* blank, int fallback) {
  // Blank and unreadable are separate cases: with "1" and 0, as for the harmonics, an empty field
  // gives 1 and "abc" gives 0.
  int v = 0;
  return read_int(blank_text(t) ? std::string_view(blank) : std::string_view(t), v) ? v : fallback;
}
float real_or(const std::string& t, const char* blank, float fallback) {
  // Works as int_or does, for reals: the K limits pass "1" and 0, so an empty limit becomes 1 and
  // an unreadable one 0.
  float v = 0;
  return read_real(blank_text(t) ? std::string_view(blank) : std::string_view(t), v) ? v : fallback;
}

// The path last chosen, offered again by the next save dialog.
std::string last_sat_path;

}  // namespace

// Forgets the path alone; the search parameters in supercell_module are left as they are.
void reset_muldex_input() { last_sat_path.clear(); }

// Sets error to 1 for a blank, unreadable or too small text, and to 0 otherwise. The limit of
// 0.0001 shuts out zero and negative values, which no cell length, angle or wavelength may have.
// The number read is not handed back, so the caller reads the field again.
void verif_edit_box(std::string_view text, int& error) {
  error = 0;
  float v = 0;
  if (blank_text(text) || !read_real(text, v) || v < 1.0e-4f) error = 1;
}

// Fills the general parameters and sets dialog_ok to 1 only after every check has passed;
// save_as_muldex_file relies on that to go on. The title, counts and choices are stored before the
// cell is checked, so they keep their new values even when a cell field is refused.
void dialog_box_muldex() {
  auto& p = vexmira_params;
  auto& s = supercell_module;
  // Unset cell values get starting ones: 5 for the three lengths at 0 to 2, 90 for the three
  // angles at 3 to 5.
  for (int i = 0; i < 3; ++i) {
    if (s.cell[static_cast<std::size_t>(i)] < 0.001f) s.cell[static_cast<std::size_t>(i)] = 5.0f;
    if (s.cell[static_cast<std::size_t>(i + 3)] < 0.001f) s.cell[static_cast<std::size_t>(i + 3)] = 90.0f;
  }
  // Pattern numbers start at 1, so both ends are checked before the wavelength is looked up.
  if (p.nb_patterns_shown == 1 && p.current_pattern >= 1 && p.current_pattern <= p.longueur_d_onde.size()) {
    s.wavelength = p.longueur_d_onde(p.current_pattern);
  } else {
    // With several patterns shown, the first one in order gives the wavelength. If none qualifies,
    // the value from before stays.
    for (int k = 1; k <= std::min(p.nb_patterns, p.trace_pattern.size()); ++k)
      if (p.trace_pattern(k) != 0 && k <= p.longueur_d_onde.size()) {
        s.wavelength = p.longueur_d_onde(k);
        break;
      }
  }
  if (s.wavelength < 0.001f) s.wavelength = 1.0f;
  // Presets the button from the plot: 1 for 2theta, 2 for 1/d. Any other space gives 0, no preset,
  // and the positions are not converted later, so the type chosen has to fit them.
  const int idat_on = p.x_space == 1 && angle_dispersive_data != 0 ? 1 : p.x_space == 5 ? 2 : 0;

  dialog_builder d;
  d.label("* line_1: TITLE");
  std::string t(trim_right(main_title.view().substr(0, 64)));
  const auto f_title = d.edit_text(t);
  d.label("* line_2:");
  const auto f_nobs = d.field("NOBS:", static_cast<float>(nb_selected_peaks));
  const auto f_tol = d.field("TOL:", s.tol);
  const auto f_nsol = d.field("NSOL:", static_cast<float>(s.nsol));
  const auto r_idat = d.radios("IDAT:", {"1: 2Theta (deg)", "2: 1/d (A-1)"}, idat_on);
  const auto r_ind = d.radios("IND:", {"triclinic", "monoclinic", "orthorhombic"}, 1);
  const auto r_kvt = d.radios("KVT:", {"0: commensurate", "1: incommensurate"}, 1);
  d.label("* line_3: Cell parameters and wavelength:");
  const char* names[7] = {"a (A):", "b (A):", "c (A):", "Alfa (\xc2\xb0):", "Beta (\xc2\xb0):", "Gamma (\xc2\xb0):",
                          "wavelength (A):"};
  std::size_t f_cell[7];
  for (int i = 0; i < 7; ++i) f_cell[i] = d.field(names[i], i < 6 ? s.cell[static_cast<std::size_t>(i)] : s.wavelength);
  d.buttons();
  p.dialog_ok = 0;
  if (kit::rw::dialog_box(d.v, "Input parameters for Muldex") != 1) return;
  std::string title(trim_right(d.text(f_title)));
  if (title.size() > 80) title.resize(80);
  s.title = title;
  s.nobs = int_or(d.text(f_nobs), "", 1);
  if (s.nobs == 0) s.nobs = 1;
  // A blank field reads as 0.0, which the next test turns into 0.03; unreadable text gives 0.03
  // directly.
  s.tol = real_or(d.text(f_tol), "0.0", 0.03f);
  if (s.tol < 1.0e-5f) s.tol = 0.03f;
  s.nsol = int_or(d.text(f_nsol), "5", 5);
  if (s.nsol <= 0) s.nsol = 5;
  // With no button on, the type accepted earlier is kept.
  if (const int k = d.radio_on(r_idat, 2); k != 0) s.idat = k;
  s.ind = std::max(1, d.radio_on(r_ind, 3));
  // radio_on counts from 1 while the file wants 0 or 1: the second button gives 2 - 1 = 1,
  // incommensurate. The max keeps an empty group from giving -1.
  s.kvt = std::max(1, d.radio_on(r_kvt, 2)) - 1;
  static const char* messages[7] = {"! Erroneous A parameter value !",    "! Erroneous B parameter value !",
                                    "! Erroneous C parameter value !",    "! Erroneous Alfa parameter value !",
                                    "! Erroneous Beta parameter value !", "! Erroneous Gamma parameter value !",
                                    "! Erroneous Wavelength value !"};
  // The seven entries go to cell_entered first and reach cell only after the loop, so a bad Gamma
  // leaves the previous cell whole rather than half replaced.
  for (int i = 0; i < 7; ++i) {
    int error = 0;
    const std::string& f = d.text(f_cell[i]);
    verif_edit_box(f, error);
    if (error != 0) {
      p.message_answer = kit::rw::message_box(messages[i], "", 48);
      return;
    }
    float v = 0;
    if (!read_real(f, v)) {
      p.message_answer = kit::rw::message_box(messages[i], "", 16);
      return;
    }
    s.cell_entered[static_cast<std::size_t>(i)] = v;
  }
  for (int i = 0; i < 6; ++i) s.cell[static_cast<std::size_t>(i)] = s.cell_entered[static_cast<std::size_t>(i)];
  // Kept for the supercell file alone; the pattern's record is not changed, and the next opening
  // takes the wavelength from a shown pattern again.
  s.wavelength = s.cell_entered[6];
  p.dialog_ok = 1;
}

// The second dialog when KVT is 0. It clears dialog_ok before showing and sets it on acceptance,
// so the caller's second test does not see the first dialog's result.
void dialog_box_kvt_0() {
  auto& p = vexmira_params;
  auto& s = supercell_module;
  s.search_header = "=> Input parameter for a commensurate supercell search:";
  // Only zero counts as unset here; a value accepted earlier is shown again.
  for (int* m : {&s.i_amax, &s.i_bmax, &s.i_cmax})
    if (*m == 0) *m = 5;
  dialog_builder d;
  d.label(std::string(s.search_header.trimmed()));
  d.label("* line_5:");
  const auto f_a = d.field("i_Amax:", static_cast<float>(s.i_amax));
  const auto f_b = d.field("i_Bmax:", static_cast<float>(s.i_bmax));
  const auto f_c = d.field("i_Cmax:", static_cast<float>(s.i_cmax));
  d.label("* line_6:");
  const auto f_trials = d.field("NTRIALS:", static_cast<float>(s.ntrials));
  const auto r_sys = d.radios("CSYSTEM:", {"1: triclinic", "2: monoclinic", "3: orthorhombic", "4: tetragonal",
                                           "5: rhomboedric", "6: hexagonal", "7: cubic"},
                              1);
  d.label("* line_7:");
  const char* names[6] = {"delta_A:", "delta_B:", "delta_C:", "delta_Alfa:", "delta_Beta:", "delta_Gamma:"};
  std::size_t f_delta[6];
  for (int i = 0; i < 6; ++i) f_delta[i] = d.field(names[i], s.delta_cell[static_cast<std::size_t>(i)]);
  d.buttons();
  p.dialog_ok = 0;
  if (kit::rw::dialog_box(d.v, "Input parameters for Muldex") != 1) return;
  // A blank, unreadable or zero entry gives 1, so none of these counts goes out as 0.
  auto one_or = [&](std::size_t f) {
    const int v = int_or(d.text(f), "1", 1);
    return v == 0 ? 1 : v;
  };
  s.i_amax = one_or(f_a);
  s.i_bmax = one_or(f_b);
  s.i_cmax = one_or(f_c);
  s.ntrials = one_or(f_trials);
  s.csystem = std::max(1, d.radio_on(r_sys, 7));
  // Blank and unreadable both mean 0 here.
  for (int i = 0; i < 6; ++i) s.delta_cell[static_cast<std::size_t>(i)] = real_or(d.text(f_delta[i]), "0.0", 0.0f);
  p.dialog_ok = 1;
}

// The counterpart for KVT = 1, with the same handling of dialog_ok. The lattice and axis groups
// open on their first button each time, while the numeric fields show the values held in
// supercell_module.
void dialog_box_kvt_1() {
  auto& p = vexmira_params;
  auto& s = supercell_module;
  s.search_header = "=> Input parameters for a incommensurate supercell search:";
  dialog_builder d;
  d.label(std::string(s.search_header.trimmed()));
  d.label("* line_5:");
  const auto r_lat = d.radios("ILAT:", {"1. primitive lattice", "2. rhomboedral lattice on hexagonal indices",
                                        "3. F-centered lattice", "4. I-centered lattice", "5. C-centered lattice"},
                              1);
  const auto f_harm = d.field("N_harmonic:", static_cast<float>(s.n_harmonic));
  d.label("* line_6:");
  const auto r_axe = d.radios("IAXE:", {"1. K // a*", "2. K // b*", "3. K // c*"}, 1);
  // add returns the item's index in d.v, through which the tick is read back once the dialog
  // closes.
  const auto c_xy = d.add(item::check, "Kx = Ky");
  const auto c_yz = d.add(item::check, "Ky = Kz");
  const auto c_xz = d.add(item::check, "Kx = Kz");
  const auto c_x0 = d.add(item::check, "Kx = 0.");
  const auto c_y0 = d.add(item::check, "Ky = 0.");
  const auto c_z0 = d.add(item::check, "Kz = 0.");
  const auto c_cond = d.add(item::check, "ICOND");
  d.label("* line_7:");
  // Shown as the three minima, then the three maxima.
  const char* names[6] = {"Kx_min:", "Ky_min:", "Kz_min:", "Kx_max:", "Ky_max:", "Kz_max:"};
  // k_range holds a minimum and maximum pair per axis, as the file lists them, so the dialog order
  // needs a map: the fourth field, Kx_max, goes to slot 1, and the second, Ky_min, to slot 2.
  const int slot[6] = {0, 2, 4, 1, 3, 5};
  std::size_t f_k[6];
  for (int i = 0; i < 6; ++i) f_k[i] = d.field(names[i], s.k_range[static_cast<std::size_t>(slot[i])]);
  d.label("* line_8:");
  const char* div_names[3] = {"N_div_a:", "N_div_b:", "N_div_c:"};
  std::size_t f_div[3];
  for (int i = 0; i < 3; ++i) f_div[i] = d.field(div_names[i], static_cast<float>(s.ndiv[static_cast<std::size_t>(i)]));
  d.label("* line_9:");
  const auto f_r = d.field("R_admis:", s.r_admis);
  d.buttons();
  p.dialog_ok = 0;
  if (kit::rw::dialog_box(d.v, "Input parameters for Muldex") != 1) return;
  s.ilat = std::max(1, d.radio_on(r_lat, 5));
  s.n_harmonic = int_or(d.text(f_harm), "1", 0);
  s.iaxe = std::max(1, d.radio_on(r_axe, 3));
  auto on = [&](std::size_t k) { return d.v[k].on ? 1 : 0; };
  s.ixy = on(c_xy);
  s.iyz = on(c_yz);
  s.ixz = on(c_xz);
  s.ix0 = on(c_x0);
  s.iy0 = on(c_y0);
  s.iz0 = on(c_z0);
  s.icond = on(c_cond);
  // Without ICOND the limits and divisions typed are dropped and the earlier ones stay;
  // sat_file_text leaves those lines out as well.
  if (s.icond != 0) {
    for (int i = 0; i < 6; ++i) s.k_range[static_cast<std::size_t>(slot[i])] = real_or(d.text(f_k[i]), "1", 0.0f);
    for (int i = 0; i < 3; ++i) s.ndiv[static_cast<std::size_t>(i)] = int_or(d.text(f_div[i]), "1", 1);
  }
  s.r_admis = real_or(d.text(f_r), "1", 1.0f);
  p.dialog_ok = 1;
}

// Builds the text from supercell_module and the positions given, and changes neither. The value of
// kvt decides which closing block is written, so the matching dialog has to be accepted first.
std::string sat_file_text(std::span<const float> positions) {
  const auto& s = supercell_module;
  std::string o;
  o += std::string(s.title.trimmed()) + "\n";
  o += "! Nobser  TOL  Nsol  Idat(=1 2th,=2 1/d)  Ind(1=tri,2=mon,3=orth)   K_VT\n";
  o += ffmt("(1X,I4,1X,F7.3,1X,I3,7X,I1,22X,I1,21X,I1)", s.nobs, s.tol, s.nsol, s.idat, s.ind, s.kvt);
  o += "!    a          b         c         alpha       beta      gamma   Wavelength\n";
  o += ffmt("(1X,F9.5,5(2X,F9.5),2X,F8.5)", s.cell[0], s.cell[1], s.cell[2], s.cell[3], s.cell[4], s.cell[5],
            s.wavelength);
  // IDAT selects the caption only; the positions below are written just as they were passed in.
  o += s.idat == 1 ? "! 2*theta (deg.)\n" : "! 1/d (A-1)\n";
  // Stops at the smaller of the two counts: with nobs = 5 and 12 positions, the first five are
  // written.
  for (int i = 0; i < s.nobs && i < static_cast<int>(positions.size()); ++i)
    o += ffmt("(F9.5)", positions[static_cast<std::size_t>(i)]);
  if (s.kvt == 0) {
    o += "!     IAmax   IBmax   ICmax\n";
    o += ffmt("(3(5X,I3))", s.i_amax, s.i_bmax, s.i_cmax);
    o += "!     NTRIALS  CSYSTEM\n";
    o += ffmt("(2(5X,I4))", s.ntrials, s.csystem);
    o += "! delta_A  delta_B  delta_C  delta_ALFA  delta_BETA  delta_GAMMA\n";
    const auto& c = s.delta_cell;
    o += ffmt("(3(2X,F7.4),3(5X,F7.4))", c[0], c[1], c[2], c[3], c[4], c[5]);
  } else if (s.kvt == 1) {
    o += "!     Lattice_Type   Harmonics\n";
    o += ffmt("(2(10X,I2))", s.ilat, s.n_harmonic);
    o += "!  axe,x=y,z=0,y=z,x=0,x=z,y=0, Conditions\n";
    // The flags go out in the order of the caption, not in that of the dialog. Axis 3 with Kx = Ky
    // ticked and nothing else gives "   3 1 0 0 0 0 0 0".
    o += ffmt("(2X,8I2)", s.iaxe, s.ixy, s.iz0, s.iyz, s.ix0, s.ixz, s.iy0, s.icond);
    if (s.icond != 0) {
      const auto& k = s.k_range;
      o += "! Kx_min  Kx_max      Ky_min  Ky_max      Kz_min  Kz_max\n";
      // Takes k_range straight through, as it already lies in minimum and maximum pairs.
      o += ffmt("(2F8.2,2(4X,2F8.2))", k[0], k[1], k[2], k[3], k[4], k[5]);
      o += "!    ndiv_a  ndiv_b  ndiv_c\n";
      o += ffmt("(3(4X,I4))", s.ndiv[0], s.ndiv[1], s.ndiv[2]);
    }
    o += "! R_admis (max. value)\n";
    o += ffmt("(2X,F6.3)", s.r_admis);
  }
  return o;
}

// Uses the parameters that the dialogs left in supercell_module. Cancelling the file dialog ends
// here with nothing changed.
void create_sat_file() {
  auto& p = vexmira_params;
  auto& s = supercell_module;
  const std::optional<std::string> path = kit::rw::get_save_file_name(
      "Save as Muldex input file", {{"Save as Muldex input file", "*.sat;*.SAT"}}, p.working_directory.trimmed(),
      last_sat_path);
  if (!path) return;
  // Remembered before the save, so a failed write still offers the same path next time.
  last_sat_path = *path;
  std::string name, directory;
  macros::get_name_directory(*path, name, directory);
  // The folder chosen becomes the working directory, where the next save dialog opens.
  p.working_directory = directory;
  p.chosen_file_name = name;
  // The positions are the peak set's own, never more than it holds.
  std::vector<float> positions;
  for (const auto& q : current_peak_set().points) positions.push_back(q[0]);
  // Has to come before sat_file_text, which writes nobs in its header: 10 asked for with 8 peaks
  // becomes 8, so header and rows agree. A smaller number is left alone.
  if (s.nobs > static_cast<int>(positions.size())) s.nobs = static_cast<int>(positions.size());
  if (!save_file_or_say(*path, sat_file_text(positions))) return;
  p.message_text = std::string(p.chosen_file_name.trimmed()) + " has been created";
  p.message_answer = kit::rw::message_box(p.message_text.trimmed());
}

void save_as_muldex_file() {
  auto& p = vexmira_params;
  // Checked first, so the user does not fill in two dialogs for an empty list.
  if (current_peak_set().points.empty()) {
    p.message_answer = kit::rw::message_box("!No selected points !", "", 48);
    return;
  }
  // The dialogs return nothing; dialog_ok alone tells whether they were accepted, so it starts at
  // 0.
  p.dialog_ok = 0;
  dialog_box_muldex();
  if (p.dialog_ok != 1) return;
  // The KVT just accepted picks the second dialog, so the first has to have run.
  if (supercell_module.kvt == 0) dialog_box_kvt_0();
  else dialog_box_kvt_1();
  if (p.dialog_ok != 1) return;
  create_sat_file();
}

}  // namespace vexmira::cryst_tools
