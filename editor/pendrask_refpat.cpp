// The pattern tab's sub-dialogs of the Refinement dialog: the background
// dispatcher, the instrumental values (131) and the micro-absorption
// coefficients (132), each value beside its check box.
//
// OK reads every cell first and stores them all, or shows "Some fields are
// undefined" and stores nothing (the dialog stays open). A cell left as it was
// filled keeps the job's value with all its digits.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "editor/pendrask_codewords.h"
#include "editor/pendrask_fields.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "editor/pendrask_refinement.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

#include "editor/pendrask_refinement_tables.inc"

// Edits a pattern's instrumental and micro-absorption values in grids where each value sits in an
// odd column and its code word's check box in the even column to its right. Both dialogs work
// alike: cells are filled from the pattern's numbered slots, field changes go to
// wgridactualizecode, and OK reads the grid into a copy of the pattern that replaces the original
// only if every value reads. instrumental_kind decides the layout of the instrumental grid and
// with it which slots are shown and read back. The background function only chooses which of two
// editors to open.
constexpr int dlg_inst = 131, grid_upper = 1415, grid_lower = 1416, grp_upper = 1345, grp_lower = 4131;
constexpr int dlg_abs = 132, chk_abs = 1344, grid_abs = 1103;
constexpr int btn_refine_all = 1342, btn_fix_all = 1343;
// First slots of the runs used with value and code: 1 to 3 from slot_zero, 4 to 8 from slot_zerot,
// 9 alone, and 10 to 12 from slot_p0. Filling and reading must use the same offsets.
constexpr int slot_zero = 1, slot_lambda = 9, slot_zerot = 4, slot_p0 = 10;

std::string pattern_title(std::string_view lead, int p) {
  return std::string(lead) + "Pattern  " + std::to_string(p);
}

// One pattern value and its code word read from a pair of a grid, into
// (value, code); false when the value cell holds no number.
bool read_pair(int dlg, int grid, int col, float& value, float& code) {
  // On failure neither value nor code is touched.
  const auto v = read_cell_value(dlg, grid, col, 1);
  if (!v) return false;
  value = *v;
  wgridgetcellcodeword(dlg, grid, col + 1, 1, code);
  return true;
}

// Refine All / Fix All over value columns of row 1: every value that reads is
// put again in the state, in fmt.
void reput(int dlg, int grid, std::initializer_list<int> cols, bool refine, std::string_view fmt) {
  // A cell that holds no number is skipped and stays as it is, so the buttons never turn bad input
  // into a value.
  for (int c : cols)
    if (const auto v = read_cell_value(dlg, grid, c, 1))
      wgridputcellcodeword(dlg, grid, c, 1, *v, refine ? state_refin : state_fixed, fmt);
}

// The result indexes instrumental_layouts. Uni 1 splits on Npr: 10 gives kind 1, the only one that
// also uses the lower grid. With -1 there is no layout, no value is filled and OK just closes.
int instrumental_kind(const pcr_pattern& pt) {
  if (pt.Uni == 0) return 0;
  if (pt.Uni == 1) return pt.Npr == 10 ? 1 : 2;
  if (pt.Uni == 2) return 3;
  return -1;
}

}  // namespace

void dialog_refpat_background(int p) {
  // Nba of 2 and above or -5 and below edits points, -2 opens nothing, and what remains (-4, -3,
  // -1, 0, 1) edits coefficients.
  const int nba = job.pattern(p).Nba;
  if (nba >= 2 || nba <= -5) subdialog_backgroundpoints(p);
  else if (nba != -2) subdialog_backgroundpolynomial(p);
}

void dialog_refpat_instrumental(int p) {
  pcr_pattern& pt = job.pattern(p);
  gui::load_dialog(dlg_inst);
  forget_cells(dlg_inst);
  gui::dialog_title(dlg_inst, pattern_title("Instrumental Parameters Refinement: ", p));
  const int kind = instrumental_kind(pt);
  const bool thermal = kind == 1;
  if (!thermal)
    for (int c : {grp_lower, grid_lower}) gui::put_state(dlg_inst, c, gui::field_state::hidden);
  const param_histogram h;
  // A fallback for kind -1, since the message loop needs a format whatever the kind.
  std::string_view fmt = instrumental_layouts[0].format;
  gui::grid_row_label(dlg_inst, grid_upper, 1, "Coefficients");
  if (kind >= 0) {
    const instrumental_layout& l = instrumental_layouts[static_cast<std::size_t>(kind)];
    fmt = l.format;
    gui::put_text(dlg_inst, grp_upper, l.caption);
    for (int i = 0; i < 4; ++i) gui::grid_column_label(dlg_inst, grid_upper, 2 * i + 1, l.labels[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 3; ++i)
      wgridputcellcodeword(dlg_inst, grid_upper, 2 * i + 1, 1, pt.value(slot_zero + i), getcodecolor(pt.code(slot_zero + i), h), fmt);
    // Column 7 depends on the kind: for kind 0 it is slot 9 with its code word, for the others
    // TwoThetaBank, which has no code word, so its check cell is made read-only.
    if (kind == 0) {
      wgridputcellcodeword(dlg_inst, grid_upper, 7, 1, pt.value(slot_lambda), getcodecolor(pt.code(slot_lambda), h), fmt);
    } else {
      wgridputcellrealcode(dlg_inst, grid_upper, 7, 1, pt.TwoThetaBank, 0.0f, fmt);
      gui::cell_read_only(dlg_inst, grid_upper, 8, 1, true);
    }
  }
  if (thermal) {
    gui::grid_row_label(dlg_inst, grid_lower, 1, "Coefficients");
    for (int i = 0; i < 5; ++i)
      wgridputcellcodeword(dlg_inst, grid_lower, 2 * i + 1, 1, pt.value(slot_zerot + i),
                           getcodecolor(pt.code(slot_zerot + i), h), thermal_format);
  }
  const field_messages on;
  gui::show_dialog(dlg_inst, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_inst) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      // The two grids show their numbers in different formats, so the one that changed decides
      // which is used.
      wgridactualizecode(dlg_inst, m, 2, m.v1 == grid_lower ? thermal_format : fmt);
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help(pt.Uni == 0 ? "dialog_refpatinstrum.htm" : "dialog_refpatinstrum2.htm");
    } else if (m.v1 == btn_refine_all || m.v1 == btn_fix_all) {
      const bool refine = m.v1 == btn_refine_all;
      reput(dlg_inst, grid_upper, {1, 3, 5, 7}, refine, fmt);
      if (thermal) reput(dlg_inst, grid_lower, {1, 3, 5, 7, 9}, refine, thermal_format);
    } else if (m.v1 == 1) {
      if (kind < 0) break;
      // The cells are read into a copy because read_pair writes as it goes; a bad fourth cell must
      // not leave the first three already in the job.
      pcr_pattern next = pt;
      bool ok = true;
      // The call stands before "&& ok", so the remaining cells are still read after one has
      // failed.
      for (int i = 0; i < 3; ++i)
        ok = read_pair(dlg_inst, grid_upper, 2 * i + 1, next.value(slot_zero + i), next.code(slot_zero + i)) && ok;
      if (kind == 0) {
        ok = read_pair(dlg_inst, grid_upper, 7, next.value(slot_lambda), next.code(slot_lambda)) && ok;
      } else if (const auto v = read_cell_value(dlg_inst, grid_upper, 7, 1)) {
        next.TwoThetaBank = *v;
      } else {
        ok = false;
      }
      if (thermal)
        for (int i = 0; i < 5; ++i)
          ok = read_pair(dlg_inst, grid_lower, 2 * i + 1, next.value(slot_zerot + i), next.code(slot_zerot + i)) && ok;
      if (!ok) {
        error_message(undefined_fields_text);
        continue;
      }
      pt = next;
      break;
    }
  }
  gui::unload_dialog(dlg_inst);
}

void dialog_refpat_absorption(int p) {
  pcr_pattern& pt = job.pattern(p);
  gui::load_dialog(dlg_abs);
  forget_cells(dlg_abs);
  gui::dialog_title(dlg_abs, pattern_title("Micro-absorption parameters: ", p));
  gui::grid_row_label(dlg_abs, grid_abs, 1, "Coefficients");
  // MORE 1 and 3 have the coefficients on, 0 and 2 are their counterparts with them off. OK moves
  // only within a pair: 2 becomes 3 when the box is on, 3 becomes 2 when it is off.
  const bool active = pt.MORE == 1 || pt.MORE == 3;
  if (active) {
    gui::put_check(dlg_abs, chk_abs, true);
    const param_histogram h;
    for (int i = 0; i < 3; ++i)
      wgridputcellcodeword(dlg_abs, grid_abs, 2 * i + 1, 1, pt.value(slot_p0 + i), getcodecolor(pt.code(slot_p0 + i), h),
                           absorption_format);
  } else {
    // The cells are not filled in this case, even if the slots hold values; ticking the box only
    // enables the grid.
    gui::put_state(dlg_abs, grid_abs, gui::field_state::disabled);
  }
  const field_messages on;
  gui::show_dialog(dlg_abs, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_abs) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v1 == chk_abs && m.v2 == chk_abs)
        gui::put_state(dlg_abs, grid_abs,
                       gui::get_check(dlg_abs, chk_abs) ? gui::field_state::enabled : gui::field_state::disabled);
      else wgridactualizecode(dlg_abs, m, 2, "(g12.5)");
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_refpatmicroabs.htm");
    } else if (m.v1 == btn_refine_all || m.v1 == btn_fix_all) {
      // The grid's state follows the check box, so with the box off both buttons do nothing.
      if (gui::get_state(dlg_abs, grid_abs) == gui::field_state::enabled)
        reput(dlg_abs, grid_abs, {1, 3, 5}, m.v1 == btn_refine_all, absorption_format);
    } else if (m.v1 == 1) {
      // With the box off the grid is not read: the coefficients in the job stay as they were, and
      // only MORE records that they are unused. Nothing can fail here, so the pattern is changed
      // directly.
      if (!gui::get_check(dlg_abs, chk_abs)) {
        if (pt.MORE == 3) pt.MORE = 2;
        else if (pt.MORE == 1) pt.MORE = 0;
        break;
      }
      pcr_pattern next = pt;
      bool ok = true;
      for (int i = 0; i < 3; ++i)
        ok = read_pair(dlg_abs, grid_abs, 2 * i + 1, next.value(slot_p0 + i), next.code(slot_p0 + i)) && ok;
      if (!ok) {
        error_message(undefined_fields_text);
        continue;
      }
      // A MORE that is already 1 or 3 needs no change. The new value travels with the copy and
      // reaches the job together with the coefficients.
      if (next.MORE == 0) next.MORE = 1;
      else if (next.MORE == 2) next.MORE = 3;
      pt = next;
      break;
    }
  }
  gui::unload_dialog(dlg_abs);
}

}  // namespace pendrask
