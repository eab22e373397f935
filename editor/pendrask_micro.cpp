// The Size / Strain dialog of a phase in a pattern (198): the formulation
// (Str), the strain page (210: Str1..Str3, the Lorentzian mixing XI and one
// strain model: the axial vector, the additional or general strain
// parameters, or the quartic form of a Laue class) and the size page (134:
// the platelet vector, hkl rules with a size each, the spherical harmonics of
// a Laue class, and the generalized size parameters).
//
// Several uses share value slots: Str1..Str3 and the first quartic
// coefficients (18..20), the rule sizes, the harmonics and the generalized
// size parameters (51..59). OK refuses a model the formulation chosen does
// not allow (the quartic form where the formulation keeps Str1..Str3, rules
// or harmonics where it keeps the generalized size parameters), so no value
// typed is overwritten by another. OK reads everything first and stores all
// or nothing; a failing group shows its message and the dialog stays open.
// A stored platelet-vector sign (1 or -1) is kept.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "editor/pendrask_codewords.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "editor/pendrask_refinement.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

#include "editor/pendrask_micro_tables.inc"

constexpr int dlg_micro = 198, combo_str = 1413, tabs_top = 1208;
constexpr int page_strain = 210, grid_str = 1385, grid_xi = 1414, combo_strain = 1310, tabs_strain = 1410;
constexpr int page_axial = 169, grid_axial = 1247, page_add = 244, grid_add = 1398;
constexpr int page_quartic = 269, combo_quartic = 1392, grid_quartic = 1402;
constexpr int page_size = 134, combo_size = 1255, tabs_size = 1290;
constexpr int page_plate = 205, grid_plate = 1294, page_rules = 265, grid_rules = 1387;
constexpr int page_sh = 280, combo_sh = 1393, grid_sh = 1391, page_gen = 286, grid_gen = 1394;
constexpr int btn_refine_all = 1342, btn_fix_all = 1343;
constexpr std::string_view f_str = "(f10.5)", f_value = "(f14.5)", f_axial = "(f8.4)";
// Rule r keeps its size in value slot 50 + r, so nine rules fill slots 51 to 59, and Size_Model
// for rules runs from -2 to -9.
constexpr int max_rules = 9;
// Str by the option of the formulation combo.
constexpr std::array<int, 5> str_of_option = {0, 1, 2, -1, 3};

void state(int d, int c, bool on) { gui::put_state(d, c, on ? gui::field_state::enabled : gui::field_state::disabled); }
bool enabled(int d, int c) { return gui::get_state(d, c) == gui::field_state::enabled; }

template <std::size_t N>
const micro_class* class_of_code(const std::array<micro_class, N>& t, int code) {
  for (const micro_class& c : t)
    if (c.code == code) return &c;
  return nullptr;
}
// Finds the table row by the position chosen in a combo, counted from 1: option 1 is t[0]. Option
// 0 or one past the table gives null, so the rows of the table must stand in the order of the
// combo's entries.
template <std::size_t N>
const micro_class* class_of_option(const std::array<micro_class, N>& t, int option) {
  return option >= 1 && option <= static_cast<int>(N) ? &t[static_cast<std::size_t>(option - 1)] : nullptr;
}

// The formulation as it stands on the screen, which may differ from ph.Str until OK. Option 4
// gives -1 and option 5 gives 3; with no option in range the result is empty, and OK then keeps
// ph.Str.
std::optional<int> str_of_combo() {
  const int o = gui::get_choice(dlg_micro, combo_str);
  if (o < 1 || o > 5) return std::nullopt;
  return str_of_option[static_cast<std::size_t>(o - 1)];
}
// Tells whether slots 18 to 20 hold Str1 to Str3. With str 1 they do so just while no strain model
// is set, because the quartic coefficients start at slot 18 too; OK therefore has to settle the
// strain model before it asks.
bool keeps_str123(int str, int strain_model) { return str == 0 || str == 3 || (str == 1 && strain_model == 0); }
// The formulations whose six generalized size parameters occupy slots 51 to 56. They are options 3
// to 5 of the combo, and the handler of combo_str tests o >= 3 for the same set, so the two must
// change together.
bool general_size(int str) { return str == -1 || str == 2 || str == 3; }

// Grid 1398 with 10 columns (Str4..Str8, Str 0) or 24 (Str1..Str12, any other).
void layout_additional(int str) {
  // Ten columns are five pairs of value and code, 24 are twelve pairs. The headings start at Str4
  // or Str1, yet both layouts are filled from slot 21 on: slot 21 is headed Str4 with Str 0 and
  // Str1 otherwise.
  const int cols = str == 0 ? 10 : 24;
  grid_value_pairs(page_add, grid_add, cols);
  const int first = str == 0 ? 4 : 1;
  for (int k = 0; k < cols / 2; ++k) {
    std::array<char, 8> b{};
    std::snprintf(b.data(), b.size(), "Str%-2d", first + k);
    std::string h = b.data();
    while (!h.empty() && h.back() == ' ') h.pop_back();
    gui::grid_column_label(page_add, grid_add, 2 * k + 1, h);
  }
}

void only_page(int d, int tabs, std::initializer_list<int> pages, int page) {
  for (int p : pages) gui::tab_state(d, tabs, p, p == page);
  gui::put_tab(d, tabs, page);
}

// Writes the values back unchanged with the state refined or fixed, which is how the two buttons
// set the codes of a whole grid. The step of 2 lands on the value cells, the code being in the
// next column; a cell without a readable value is skipped, so empty rules stay empty.
void reput(int d, int g, int cols, int rows, int first_col, bool refine, std::string_view fmt) {
  for (int r = 1; r <= rows; ++r)
    for (int c = first_col; c <= cols; c += 2)
      if (const auto v = read_cell_value(d, g, c, r)) wgridputcellcodeword(d, g, c, r, *v, refine ? state_refin : state_fixed, fmt);
}

// Shapes a coefficient grid for one class: the combo entry, the number of columns, and one heading
// per word on the odd columns. No value is written here, so the fill routines call it before they
// put the coefficients. A code missing from the table leaves the grid as it is.
template <std::size_t N>
void lay_out(const std::array<micro_class, N>& t, int code, int page, int combo, int grid, bool quartic) {
  const micro_class* c = class_of_code(t, code);
  if (!c) return;
  gui::put_choice(page, combo, c->option);
  grid_value_pairs(page, grid, c->columns);
  int col = 1;
  for (const std::string& w : blank_words(c->headers)) {
    gui::grid_column_label(page, grid, col, w);
    col += 2;
  }
  if (!quartic) return;
  // The class laid out before may have had fewer coefficients and left its last columns read-only,
  // so every column is opened first.
  for (int k = 1; k <= c->columns; ++k) gui::column_read_only(page, grid, k, false);
  // The columns past the coefficients, of a grid kept at 8 columns.
  for (int k = col; k <= c->columns; ++k) {
    // With three headings col ends at 7, so in a grid of 8 columns 7 and 8 are closed, and the
    // heading of column 7 is blanked because it may still be that of the former class.
    if (k % 2 == 1) gui::grid_column_label(page, grid, k, " ");
    gui::column_read_only(page, grid, k, true);
  }
}

}  // namespace

void subdialog_labelstrain2c(int code) { lay_out(strain_classes, code, page_quartic, combo_quartic, grid_quartic, true); }
void subdialog_labelsize3c(int code) { lay_out(size_classes, code, page_sh, combo_sh, grid_sh, false); }

// Fills the strain page from the job for the given formulation and model. One branch on the pair
// enables at most one model page and brings it to the front. Values are put after the layout of
// their grid is set, since the layout decides which columns exist.
void subdialog_strain(int iph, int ipat, int str, int strain_model) {
  const pcr_phase& ph = job.phase(iph);
  const pcr_phase_pattern& q = ph.pat(ipat);
  const param_histogram h;
  auto put = [&](int d, int g, int col, int slot, std::string_view fmt) {
    wgridputcellcodeword(d, g, col, 1, q.profile_value(slot), getcodecolor(q.profile_code(slot), h), fmt);
  };
  // Where slots 18 to 20 belong to the quartic form, or the formulation has no Str1 to Str3, zeros
  // are shown in place of foreign values. OK reads these three cells whatever the formulation, so
  // they must not be left empty.
  for (int i = 0; i < 3; ++i) {
    if (keeps_str123(str, strain_model)) put(page_strain, grid_str, 2 * i + 1, 18 + i, f_str);
    else wgridputcellcodeword(page_strain, grid_str, 2 * i + 1, 1, 0.0f, state_fixed, f_str);
  }
  // With Npr 7 and Str 0 the mixing needs a strain model; Str 1 and Str 3 have it without one. The
  // state of the grid is also what OK looks at: a disabled grid is not read and slot 33 keeps its
  // value.
  const bool xi = q.Npr >= 7 && (strain_model != 0 || str == 1 || str == 3);
  state(page_strain, grid_xi, xi);
  if (xi) put(page_strain, grid_xi, 1, 33, f_value);
  for (int p : {page_axial, page_add, page_quartic}) gui::tab_state(page_strain, tabs_strain, p, false);
  gui::put_choice(page_strain, combo_strain, 1);
  // Str -1 takes the same branches as Str 1. Str 2 matches none of them, so the combo stays at
  // option 1 and no model page is enabled.
  const int a = std::abs(str);
  if (a == 0 && strain_model == 7) {
    gui::put_choice(page_strain, combo_strain, 2);
    gui::tab_state(page_strain, tabs_strain, page_axial, true);
    gui::put_tab(page_strain, tabs_strain, page_axial);
    for (int c = 1; c <= 3; ++c) wgridputcellrealcolor(page_axial, grid_axial, c, 1, ph.strain_axis(c), "", f_axial);
  } else if (a == 0 && strain_model >= 9) {
    gui::put_choice(page_strain, combo_strain, 3);
    gui::tab_state(page_strain, tabs_strain, page_add, true);
    gui::put_tab(page_strain, tabs_strain, page_add);
    layout_additional(0);
    for (int k = 0; k < 5; ++k) put(page_add, grid_add, 2 * k + 1, 21 + k, f_value);
  } else if (a == 0) {
    gui::put_tab(page_strain, tabs_strain, page_axial);
    state(page_axial, grid_axial, false);
  } else if (a == 1 && strain_model != 0) {
    gui::put_choice(page_strain, combo_strain, 4);
    gui::tab_state(page_strain, tabs_strain, page_quartic, true);
    gui::put_tab(page_strain, tabs_strain, page_quartic);
    subdialog_labelstrain2c(strain_model);
    if (const micro_class* c = class_of_code(strain_classes, strain_model))
      for (int k = 0; k < c->n; ++k) put(page_quartic, grid_quartic, 2 * k + 1, 18 + k, f_value);
  } else if (a == 1 || a == 3) {
    // The general strain parameters; with Str 3 as with Str 1 the page is enabled.
    gui::put_choice(page_strain, combo_strain, 3);
    gui::dialog_title(page_add, "General Parameters");
    gui::tab_state(page_strain, tabs_strain, page_add, true);
    gui::put_tab(page_strain, tabs_strain, page_add);
    layout_additional(str);
    // Twelve parameters fill slots 21 to 32, between Str1 to Str3 in 18 to 20 and the mixing in
    // 33, so they can be used together with both.
    for (int k = 0; k < 12; ++k) put(page_add, grid_add, 2 * k + 1, 21 + k, f_value);
  }
}

// Fills the size page. Two things are independent here: the size model, taken from the range of
// size_model, and the generalized size parameters, taken from the formulation. Both can be in use
// at once with a platelet vector, which is kept outside the profile slots.
void subdialog_size(int iph, int ipat, int str, int size_model) {
  const pcr_phase& ph = job.phase(iph);
  const pcr_phase_pattern& q = ph.pat(ipat);
  const param_histogram h;
  auto put = [&](int d, int g, int col, int row, int slot) {
    wgridputcellcodeword(d, g, col, row, q.profile_value(slot), getcodecolor(q.profile_code(slot), h), f_value);
  };
  for (int p : {page_plate, page_rules, page_sh, page_gen}) gui::tab_state(page_size, tabs_size, p, false);
  gui::put_choice(page_size, combo_size, 1);
  // -1 is a platelet vector and not a single rule, which is why the rules begin at -2. A code
  // outside these ranges is shown as no size model.
  const bool rules = size_model >= -max_rules && size_model <= -2, plate = size_model == 1 || size_model == -1;
  const bool sh = size_model >= 15 && size_model <= 22;
  if (rules) {
    gui::put_choice(page_size, combo_size, 3);
    gui::tab_state(page_size, tabs_size, page_rules, true);
  } else if (plate) {
    gui::put_choice(page_size, combo_size, 2);
    gui::tab_state(page_size, tabs_size, page_plate, true);
  } else if (sh) {
    gui::put_choice(page_size, combo_size, 4);
    gui::tab_state(page_size, tabs_size, page_sh, true);
  }
  if (general_size(str)) {
    gui::tab_state(page_size, tabs_size, page_gen, true);
    gui::put_tab(page_size, tabs_size, page_gen);
    for (int k = 0; k < 6; ++k) put(page_gen, grid_gen, 2 * k + 1, 1, 51 + k);
  }
  if (rules) {
    gui::put_tab(page_size, tabs_size, page_rules);
    // Size_Model -3 gives rows 1 to 3 with sizes from slots 51 to 53. The five integers of a rule
    // are elements 4 to 8 of its conditions, shown in columns 1 to 5; the size stands in column 6
    // and its code in 7.
    for (int r = 1; r <= -size_model; ++r) {
      for (int c = 1; c <= 5; ++c) gui::put_cell_integer(page_rules, grid_rules, c, r, ph.size_conditions(r)(3 + c));
      put(page_rules, grid_rules, 6, r, 50 + r);
    }
  } else if (plate) {
    gui::put_tab(page_size, tabs_size, page_plate);
    for (int c = 1; c <= 3; ++c) wgridputcellrealcolor(page_plate, grid_plate, c, 1, ph.size_vector(c), "", f_value);
  } else if (sh) {
    gui::put_tab(page_size, tabs_size, page_sh);
    subdialog_labelsize3c(size_model);
    if (const micro_class* c = class_of_code(size_classes, size_model))
      for (int k = 0; k < c->n; ++k) put(page_sh, grid_sh, 2 * k + 1, 1, 51 + k);
  } else {
    // No size model: the generalized size page stays in front when it is in use.
    if (!general_size(str)) gui::put_tab(page_size, tabs_size, page_plate);
    state(page_plate, grid_plate, false);
  }
}

// Runs the dialog until OK or Cancel. The screen is filled from the job once; from then on the
// chosen formulation and models live in the controls alone, and the job is written at the very end
// of a successful OK.
void dialog_refpha_micro(int iph, int ipat) {
  gui::load_dialog(dlg_micro);
  for (int d : {dlg_micro, page_strain, page_size, page_axial, page_add, page_quartic, page_plate, page_rules, page_sh,
                page_gen})
    forget_cells(d);
  std::array<char, 64> title{};
  std::snprintf(title.data(), title.size(), "Size / Strain Information: Phase %2d   Pattern %1d ", iph, ipat % 10);
  gui::dialog_title(dlg_micro, title.data());
  pcr_phase& ph = job.phase(iph);
  pcr_phase_pattern& q = ph.pat(ipat);
  int option = 0;
  for (std::size_t o = 0; o < str_of_option.size(); ++o)
    if (str_of_option[o] == ph.Str) option = static_cast<int>(o) + 1;
  gui::put_choice(dlg_micro, combo_str, option);
  subdialog_strain(iph, ipat, ph.Str, ph.Strain_Model);
  subdialog_size(iph, ipat, ph.Str, ph.Size_Model);

  const field_messages on;
  gui::show_dialog(dlg_micro, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_micro) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v1 != m.v2) continue;
      switch (m.v1) {
        case combo_str: {
          const int o = gui::get_choice(dlg_micro, combo_str);
          // Options 3 to 5 are Str 2, -1 and 3, the formulations with generalized size parameters.
          // The page follows the formulation and not the size model, so the handler of combo_size
          // leaves it alone.
          gui::tab_state(page_size, tabs_size, page_gen, o >= 3);
          // The additional-parameter grid follows the formulation while that model is chosen.
          if (const auto s = str_of_combo(); s && gui::get_choice(page_strain, combo_strain) == 3) layout_additional(*s);
          break;
        }
        case combo_strain: {
          const int o = gui::get_choice(page_strain, combo_strain);
          if (o == 1) {
            for (int p : {page_axial, page_add, page_quartic}) gui::tab_state(page_strain, tabs_strain, p, false);
            gui::put_tab(page_strain, tabs_strain, page_axial);
            state(page_axial, grid_axial, false);
          } else if (o == 2) {
            only_page(page_strain, tabs_strain, {page_axial, page_add, page_quartic}, page_axial);
            state(page_axial, grid_axial, true);
          } else if (o == 3) {
            only_page(page_strain, tabs_strain, {page_axial, page_add, page_quartic}, page_add);
            state(page_add, grid_add, true);
            // The grid must have the shape of the formulation on the screen, because OK takes 5 or
            // 12 pairs from it by that same choice.
            layout_additional(str_of_combo().value_or(ph.Str));
          } else if (o == 4) {
            only_page(page_strain, tabs_strain, {page_axial, page_add, page_quartic}, page_quartic);
            state(page_quartic, combo_quartic, true);
            state(page_quartic, grid_quartic, true);
            if (const micro_class* c = class_of_option(strain_classes, gui::get_choice(page_quartic, combo_quartic)))
              subdialog_labelstrain2c(c->code);
          }
          break;
        }
        case combo_size: {
          const int o = gui::get_choice(page_size, combo_size);
          const std::initializer_list<int> pages = {page_plate, page_rules, page_sh};
          if (o == 1) {
            for (int p : pages) gui::tab_state(page_size, tabs_size, p, false);
            gui::put_tab(page_size, tabs_size, page_plate);
            state(page_plate, grid_plate, false);
          } else if (o == 2) {
            only_page(page_size, tabs_size, pages, page_plate);
            state(page_plate, grid_plate, true);
          } else if (o == 3) {
            only_page(page_size, tabs_size, pages, page_rules);
            state(page_rules, grid_rules, true);
          } else if (o == 4) {
            only_page(page_size, tabs_size, pages, page_sh);
            state(page_sh, combo_sh, true);
            state(page_sh, grid_sh, true);
            if (const micro_class* c = class_of_option(size_classes, gui::get_choice(page_sh, combo_sh)))
              subdialog_labelsize3c(c->code);
          }
          break;
        }
        case combo_quartic:
          if (const micro_class* c = class_of_option(strain_classes, gui::get_choice(page_quartic, combo_quartic)))
            subdialog_labelstrain2c(c->code);
          break;
        case combo_sh:
          if (const micro_class* c = class_of_option(size_classes, gui::get_choice(page_sh, combo_sh)))
            subdialog_labelsize3c(c->code);
          break;
        case grid_str: wgridactualizecode(page_strain, m, 2, f_str); break;
        case grid_xi: wgridactualizecode(page_strain, m, 2, f_value); break;
        case grid_add: wgridactualizecode(page_add, m, 2, f_value); break;
        case grid_quartic: wgridactualizecode(page_quartic, m, 2, f_value); break;
        case grid_sh: wgridactualizecode(page_sh, m, 2, f_value); break;
        case grid_gen: wgridactualizecode(page_gen, m, 2, f_value); break;
        case grid_rules: wgridactualizecode(page_rules, m, 7, f_value); break;
        default: break;
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_refphapatmicrostruct.htm");
    } else if (m.v1 == btn_refine_all || m.v1 == btn_fix_all) {
      const bool refine = m.v1 == btn_refine_all;
      // The buttons act on the page in front and not on the whole dialog, apart from Str1 to Str3
      // and the mixing, which lie outside the strain sub-tabs. The axial and platelet pages hold
      // no codes and are left alone.
      if (gui::get_tab(dlg_micro, tabs_top) == page_strain) {
        reput(page_strain, grid_str, 5, 1, 1, refine, f_str);
        if (enabled(page_strain, grid_xi)) reput(page_strain, grid_xi, 1, 1, 1, refine, f_value);
        const int front = gui::get_tab(page_strain, tabs_strain);
        if (front == page_add) reput(page_add, grid_add, gui::grid_column_count(page_add, grid_add), 1, 1, refine, f_value);
        else if (front == page_quartic)
          reput(page_quartic, grid_quartic, gui::grid_column_count(page_quartic, grid_quartic), 1, 1, refine, f_value);
      } else {
        const int front = gui::get_tab(page_size, tabs_size);
        if (front == page_rules) reput(page_rules, grid_rules, 6, max_rules, 6, refine, f_value);
        else if (front == page_sh) reput(page_sh, grid_sh, gui::grid_column_count(page_sh, grid_sh), 1, 1, refine, f_value);
        else if (front == page_gen) reput(page_gen, grid_gen, 11, 1, 1, refine, f_value);
      }
    } else if (m.v1 == 1) {
      // Everything into copies first.
      pcr_phase nph = ph;
      pcr_phase_pattern nq = q;
      // Reads a value and the code beside it into nq. The code is taken even when the value is
      // missing, so after a false return nq can hold half a pair; the callers either fail the
      // whole OK or put an older copy back.
      auto pair = [&](int d, int g, int col, int row, int slot) {
        const auto v = read_cell_value(d, g, col, row);
        if (v) nq.profile_value(slot) = *v;
        wgridgetcellcodeword(d, g, col + 1, row, nq.profile_code(slot));
        return v.has_value();
      };
      std::string failed;
      auto fail = [&](std::string_view text) {
        if (failed.empty()) failed = text;
      };
      // 1. the formulation
      const int str = str_of_combo().value_or(ph.Str);
      nph.Str = str;
      // 2. Str1..Str3 into a scratch triple
      std::array<float, 3> sv{}, sc{};
      // Slots 18 to 20 may be needed by the quartic form, which is not known before step 4, so the
      // three values wait outside nq. Their codes start from the stored ones.
      for (int i = 0; i < 3; ++i) {
        sc[static_cast<std::size_t>(i)] = q.profile_code(18 + i);
        const auto v = read_cell_value(page_strain, grid_str, 2 * i + 1, 1);
        if (v) sv[static_cast<std::size_t>(i)] = *v;
        else fail("Undefine Values parameters");
        wgridgetcellcodeword(page_strain, grid_str, 2 * i + 2, 1, sc[static_cast<std::size_t>(i)]);
      }
      // 3. the Lorentzian strain mixing
      if (failed.empty() && enabled(page_strain, grid_xi) && !pair(page_strain, grid_xi, 1, 1, 33))
        fail("Lorentzian Strain mixing is undefined");
      // 4. the strain model
      if (failed.empty()) {
        switch (gui::get_choice(page_strain, combo_strain)) {
          case 1: nph.Strain_Model = 0; break;
          case 2:
            nph.Strain_Model = 7;
            for (int c = 1; c <= 3; ++c) {
              const auto v = read_cell_value(page_axial, grid_axial, c, 1);
              if (v) nph.strain_axis(c) = *v;
              else fail("Axial vector is undefined");
            }
            break;
          case 3: {
            const int n = str == 0 ? 5 : 12;
            // Str 0 stores 9, which subdialog_strain recognises by >= 9. The other formulations
            // must store 0: with Str 1 or -1 a nonzero model would be taken for the quartic form
            // at the next opening.
            nph.Strain_Model = str == 0 ? 9 : 0;
            // With Str 1 twelve pairs need 24 columns. A grid still laid out with 10 fails here,
            // before a column that does not exist is read.
            bool ok = gui::grid_column_count(page_add, grid_add) >= 2 * n;
            for (int k = 0; k < n && ok; ++k) ok = pair(page_add, grid_add, 2 * k + 1, 1, 21 + k);
            if (!ok) fail("Additional Strain Parameters are undefined");
            break;
          }
          case 4: {
            const micro_class* c = class_of_option(strain_classes, gui::get_choice(page_quartic, combo_quartic));
            // A quartic form accepted here would lose its first three coefficients to step 5, as
            // keeps_str123 holds for Str 0 and 3 with every model.
            if (str == 0 || str == 3) {
              fail("The formulation chosen keeps Str1 to Str3 where the quartic form keeps its coefficients: "
                   "choose another strain model or formulation");
            } else if (!c) {
              fail("Broadening model was not completly fill");
            } else {
              nph.Strain_Model = c->code;
              bool ok = true;
              for (int k = 0; k < c->n; ++k) ok = pair(page_quartic, grid_quartic, 2 * k + 1, 1, 18 + k) && ok;
              if (!ok) fail("Broadening model was not completly fill");
            }
            break;
          }
          default: break;
        }
      }
      // 5. Str1..Str3 where the formulation keeps them
      if (failed.empty() && keeps_str123(str, nph.Strain_Model))
        for (int i = 0; i < 3; ++i) {
          // With Str 1 and a quartic class this is skipped and slots 18 to 20 keep the
          // coefficients of step 4. With Str 1 and the twelve general parameters the model is 0,
          // and Str1 to Str3 are stored beside slots 21 to 32.
          nq.profile_value(18 + i) = sv[static_cast<std::size_t>(i)];
          nq.profile_code(18 + i) = sc[static_cast<std::size_t>(i)];
        }
      // 6. the size model
      if (failed.empty()) {
        const int o = gui::get_choice(page_size, combo_size);
        if ((o == 3 || o == 4) && general_size(str)) {
          fail("The formulation chosen keeps the generalized size parameters where rules and spherical "
               "harmonics keep their values: choose another size model or formulation");
        } else if (o == 1) {
          nph.Size_Model = 0;
        } else if (o == 2) {
          nph.Size_Model = ph.Size_Model == -1 ? -1 : 1;
          for (int c = 1; c <= 3; ++c) {
            const auto v = read_cell_value(page_plate, grid_plate, c, 1);
            if (v) nph.size_vector(c) = *v;
            else fail("Platelets vector is undefined");
          }
        } else if (o == 3) {
          int n = 0;
          // Rows are taken up to the first incomplete one. With rows 1, 2 and 4 filled, n ends at
          // 2 and row 4 is ignored.
          for (int r = 1; r <= max_rules; ++r) {
            std::array<long, 5> ints{};
            bool row_ok = true;
            for (int c = 1; c <= 5 && row_ok; ++c) {
              const auto v = gui::get_cell_integer(page_rules, grid_rules, c, r);
              if (v) ints[static_cast<std::size_t>(c - 1)] = *v;
              else row_ok = false;
            }
            // pair may have stored the code of a row whose size is empty; this copy undoes that,
            // so the slot of a row not taken keeps its former content.
            const pcr_phase_pattern keep = nq;
            if (!row_ok || !pair(page_rules, grid_rules, 6, r, 50 + r)) {
              nq = keep;
              break;
            }
            for (int c = 1; c <= 5; ++c) nph.size_conditions(r)(3 + c) = static_cast<int>(ints[static_cast<std::size_t>(c - 1)]);
            n = r;
          }
          // A single rule would be stored as -1, which means a platelet vector, so two is the
          // smallest count the code can express.
          if (n < 2) {
            fail("Incorrect number of rules");
          } else {
            nph.Size_Model = -n;
            nph.n_size_conditions = 0;
            for (int r = 1; r <= n; ++r) {
              const auto& c = nph.size_conditions(r);
              if (c(4) == 0 && c(5) == 0 && c(6) == 0) ++nph.n_size_conditions;
            }
          }
        } else if (o == 4) {
          const micro_class* c = class_of_option(size_classes, gui::get_choice(page_sh, combo_sh));
          bool ok = c != nullptr;
          if (c) {
            nph.Size_Model = c->code;
            for (int k = 0; k < c->n; ++k) ok = pair(page_sh, grid_sh, 2 * k + 1, 1, 51 + k) && ok;
          }
          if (!ok) fail("Broadening Spherical Model are undefined");
        }
      }
      // 7. the generalized size parameters
      if (failed.empty() && general_size(str)) {
        // Rules and harmonics were refused in step 6 for these formulations, so slots 51 to 56 are
        // free to be written here.
        bool ok = true;
        for (int k = 0; k < 6; ++k) ok = pair(page_gen, grid_gen, 2 * k + 1, 1, 51 + k) && ok;
        if (!ok) fail("Generalized Size Parameters undefined");
      }
      if (!failed.empty()) {
        error_message(failed);
        continue;
      }
      // nph was copied before nq was edited, so whatever pattern data it carries is the old one;
      // assigning q last lets the new values stand.
      ph = nph;
      q = nq;
      break;
    }
  }
  gui::unload_dialog(dlg_micro);
}

}  // namespace pendrask
