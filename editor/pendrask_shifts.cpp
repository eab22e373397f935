// The HKL Shifts dialog of a phase in a pattern (199): whether shifts are in
// use, the three shift parameters, and one further form chosen by the page in
// front: the shift axis (130), hkl rules with a shift each (207), or the
// anisotropic shift coefficients of a Laue class (261).
//
// OK reads everything first and stores all or nothing; a failing group shows
// its message and the dialog stays open. With no form page (shifts in use,
// no form stored: the tab control disabled) OK stores the flag and the three
// shift parameters alone. The axis form keeps a stored sign (1 cosine, -1
// sine); a new axis form takes -1. Shifts switched on give the phase its More
// line, where the control file keeps Sol.
#include <algorithm>
#include <array>
#include <cstdio>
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

#include "editor/pendrask_shift_tables.inc"

constexpr int dlg_shift = 199, chk_in_use = 1386, grid_shifts = 1259, tabs_form = 1204;
constexpr int page_axis = 130, grid_axis = 1260;
constexpr int page_rules = 207, grid_rules = 1277;
constexpr int page_laue = 261, combo_laue = 1284, grid_coef = 1412;
constexpr int btn_refine_all = 1342, btn_fix_all = 1343;
constexpr std::string_view f_shift = "(f10.5)", f_value = "(f12.5)", f_axis = "(f8.4)";
constexpr int max_rules = 10;

void state(int d, int c, bool on) { gui::put_state(d, c, on ? gui::field_state::enabled : gui::field_state::disabled); }
bool enabled(int d, int c) { return gui::get_state(d, c) == gui::field_state::enabled; }

const shift_class* class_of_code(int code) {
  for (const shift_class& c : shift_classes)
    if (c.code == code) return &c;
  return nullptr;
}
const shift_class* class_of_option(int option) {
  return option >= 1 && option <= static_cast<int>(shift_classes.size()) ? &shift_classes[static_cast<std::size_t>(option - 1)]
                                                                          : nullptr;
}

// The value-list slot of coefficient k (1-based) of a class: D2_ terms from
// slot 64, D4_ terms from slot 70, each in the class's order.
std::vector<int> coefficient_slots(const shift_class& c) {
  std::vector<int> slots;
  int d2 = 0, d4 = 0;
  for (const std::string& w : blank_words(c.coefficients)) slots.push_back(w.rfind("D2_", 0) == 0 ? 64 + d2++ : 70 + d4++);
  return slots;
}

// Applies the forms' enabling to the tab control and the page in front.
void form_state(bool on) {
  for (int p : {page_axis, page_rules, page_laue}) gui::tab_state(dlg_shift, tabs_form, p, on);
  state(dlg_shift, tabs_form, on);
  const int front = gui::get_tab(dlg_shift, tabs_form);
  if (front == page_axis) state(page_axis, grid_axis, on);
  else if (front == page_rules) state(page_rules, grid_rules, on);
  else if (front == page_laue) {
    state(page_laue, combo_laue, on);
    state(page_laue, grid_coef, on);
  }
}

void reput(int d, int g, const std::vector<int>& cols, int rows, bool refine) {
  for (int r = 1; r <= rows; ++r)
    for (int c : cols)
      if (const auto v = read_cell_value(d, g, c, r)) wgridputcellcodeword(d, g, c, r, *v, refine ? state_refin : state_fixed, f_value);
}

}  // namespace

void subdialog_labelshift3(int code) {
  const shift_class* c = class_of_code(code);
  if (!c) return;
  if (gui::grid_column_count(page_laue, grid_coef) != c->columns) {
    grid_value_pairs(page_laue, grid_coef, c->columns);
    gui::grid_row_label(page_laue, grid_coef, 1, "Coefficients");
  }
  int col = 1;
  for (const std::string& w : blank_words(c->coefficients)) {
    gui::grid_column_label(page_laue, grid_coef, col, w);
    col += 2;
  }
  const bool cubic = c->code == 113 || c->code == 114;
  if (cubic) gui::grid_column_label(page_laue, grid_coef, 7, " ");
  for (int k = 7; k <= 8 && k <= c->columns; ++k) gui::column_read_only(page_laue, grid_coef, k, cubic);
}

void dialog_refpha_shift(int iph, int ipat) {
  gui::load_dialog(dlg_shift);
  for (int d : {dlg_shift, page_axis, page_rules, page_laue}) forget_cells(d);
  std::array<char, 48> title{};
  std::snprintf(title.data(), title.size(), "HKL Shifts: Phase %2d   Pattern %1d ", iph, ipat % 10);
  gui::dialog_title(dlg_shift, title.data());
  pcr_phase& ph = job.phase(iph);
  pcr_phase_pattern& q = ph.pat(ipat);
  gui::grid_row_label(dlg_shift, grid_shifts, 1, "Coefficents");
  gui::grid_row_label(page_axis, grid_axis, 1, "Parameters");
  for (int r = 1; r <= max_rules; ++r) gui::grid_row_label(page_rules, grid_rules, r, "#" + std::to_string(r));
  gui::grid_row_label(page_laue, grid_coef, 1, "Coefficients");
  gui::put_choice(page_laue, combo_laue, 1);
  const param_histogram h;
  auto put = [&](int d, int g, int col, int row, int slot, std::string_view fmt) {
    wgridputcellcodeword(d, g, col, row, q.profile_value(slot), getcodecolor(q.profile_code(slot), h), fmt);
  };
  if (ph.Sol == 0) {
    state(dlg_shift, grid_shifts, false);
    gui::put_tab(dlg_shift, tabs_form, page_axis);
    form_state(false);
  } else {
    gui::put_check(dlg_shift, chk_in_use, true);
    for (int i = 0; i < 3; ++i) put(dlg_shift, grid_shifts, 2 * i + 1, 1, 38 + i, f_shift);
    const int mods = ph.ModS;
    if (mods == 1 || mods == -1) {
      gui::put_tab(dlg_shift, tabs_form, page_axis);
      for (int c = 1; c <= 3; ++c) wgridputcellrealcolor(page_axis, grid_axis, c, 1, ph.shift_axis(c), "", f_axis);
    } else if (mods <= -2 && mods >= -max_rules) {
      gui::put_tab(dlg_shift, tabs_form, page_rules);
      for (int r = 1; r <= -mods; ++r) {
        for (int c = 1; c <= 5; ++c) gui::put_cell_integer(page_rules, grid_rules, c, r, ph.shift_conditions(r)(c));
        put(page_rules, grid_rules, 6, r, 63 + r, f_value);
      }
    } else if (const shift_class* c = class_of_code(mods)) {
      gui::put_tab(dlg_shift, tabs_form, page_laue);
      gui::put_choice(page_laue, combo_laue, c->option);
      subdialog_labelshift3(c->code);
      const std::vector<int> slots = coefficient_slots(*c);
      for (std::size_t k = 0; k < slots.size(); ++k) put(page_laue, grid_coef, 2 * static_cast<int>(k) + 1, 1, slots[k], f_value);
    } else {
      gui::put_tab(dlg_shift, tabs_form, page_axis);
      state(dlg_shift, tabs_form, false);
      state(page_axis, grid_axis, false);
    }
  }
  const field_messages on;
  gui::show_dialog(dlg_shift, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_shift) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v1 != m.v2) continue;
      if (m.v1 == grid_shifts) {
        wgridactualizecode(dlg_shift, m, 2, f_value);
      } else if (m.v1 == chk_in_use) {
        const bool on_now = gui::get_check(dlg_shift, chk_in_use);
        state(dlg_shift, grid_shifts, on_now);
        form_state(on_now);
      } else if (m.v1 == grid_rules) {
        wgridactualizecode(page_rules, m, 7, f_value);
      } else if (m.v1 == combo_laue) {
        const shift_class* c = class_of_option(gui::get_choice(page_laue, combo_laue));
        // Options 7 and 8 take the labels of -3R, 9 to 13 of -3H, 14 and 15 of m3: their classes share them.
        if (c) subdialog_labelshift3(c->code);
      } else if (m.v1 == grid_coef) {
        wgridactualizecode(page_laue, m, 2, f_value);
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_refphapatshifts.htm");
    } else if (m.v1 == btn_refine_all || m.v1 == btn_fix_all) {
      const bool refine = m.v1 == btn_refine_all;
      if (enabled(dlg_shift, grid_shifts)) reput(dlg_shift, grid_shifts, {1, 3, 5}, 1, refine);
      if (gui::get_check(dlg_shift, chk_in_use)) {
        const int front = gui::get_tab(dlg_shift, tabs_form);
        if (front == page_rules) {
          reput(page_rules, grid_rules, {6}, max_rules, refine);
        } else if (front == page_laue) {
          std::vector<int> cols;
          for (int c = 1; c <= gui::grid_column_count(page_laue, grid_coef); c += 2) cols.push_back(c);
          reput(page_laue, grid_coef, cols, 1, refine);
        }
      }
    } else if (m.v1 == 1) {
      // Everything into copies first.
      const int sol = gui::get_check(dlg_shift, chk_in_use) ? 1 : 0;
      if (sol == 0) {
        ph.Sol = 0;
        break;
      }
      pcr_phase_pattern nq = q;
      bool ok = true;
      auto pair = [&](int d, int g, int col, int row, int slot) {
        const auto v = read_cell_value(d, g, col, row);
        if (v) nq.profile_value(slot) = *v;
        wgridgetcellcodeword(d, g, col + 1, row, nq.profile_code(slot));
        return v.has_value();
      };
      for (int i = 0; i < 3; ++i) ok = pair(dlg_shift, grid_shifts, 2 * i + 1, 1, 38 + i) && ok;
      if (!ok) {
        error_message("Some cells are undefined");
        continue;
      }
      int mods = ph.ModS;
      auto axis = ph.shift_axis;
      auto rules = ph.shift_conditions;
      std::string failed;
      if (enabled(dlg_shift, tabs_form)) {
        const int front = gui::get_tab(dlg_shift, tabs_form);
        if (front == page_axis) {
          mods = ph.ModS == 1 ? 1 : -1;
          for (int c = 1; c <= 3 && failed.empty(); ++c) {
            const auto v = read_cell_value(page_axis, grid_axis, c, 1);
            if (v) axis(c) = *v;
            else failed = "Some cells are undefined in axis vector";
          }
        } else if (front == page_rules) {
          int n = 0;
          for (int r = 1; r <= max_rules; ++r) {
            std::array<long, 5> ints{};
            bool row_ok = true;
            for (int c = 1; c <= 5 && row_ok; ++c) {
              const auto v = gui::get_cell_integer(page_rules, grid_rules, c, r);
              if (v) ints[static_cast<std::size_t>(c - 1)] = *v;
              else row_ok = false;
            }
            pcr_phase_pattern keep = nq;
            if (!row_ok || !pair(page_rules, grid_rules, 6, r, 63 + r)) {
              nq = keep;
              break;
            }
            for (int c = 1; c <= 5; ++c) rules(r)(c) = static_cast<int>(ints[static_cast<std::size_t>(c - 1)]);
            n = r;
          }
          if (n < 2) failed = "Insufficient number of relations";
          else mods = -n;
        } else if (front == page_laue) {
          const shift_class* c = class_of_option(gui::get_choice(page_laue, combo_laue));
          if (!c) {
            failed = "Some Cells are undefined";
          } else {
            mods = c->code;
            const std::vector<int> slots = coefficient_slots(*c);
            for (std::size_t k = 0; k < slots.size(); ++k)
              ok = pair(page_laue, grid_coef, 2 * static_cast<int>(k) + 1, 1, slots[k]) && ok;
            if (!ok) failed = "Some Cells are undefined";
          }
        }
      }
      if (!failed.empty()) {
        error_message(failed);
        continue;
      }
      ph.Sol = sol;
      // Sol is written on the phase's More line: a phase without it gets it, or the
      // shifts would be lost on Save.
      if (ph.More == 0) ph.More = 1;
      ph.ModS = mods;
      ph.shift_axis = axis;
      ph.shift_conditions = rules;
      q = nq;
      break;
    }
  }
  gui::unload_dialog(dlg_shift);
}

}  // namespace pendrask
