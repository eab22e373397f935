// The Symmetry Information dialog (148) of one phase: how its operators are
// obtained (generated from the space-group symbol, typed as operator lines, or
// given with the basis functions of the irreducible representations), the
// symbol, the operators with their time-reversal flags, the magnetic and
// displacement rotations of each operator, and the basis functions.
//
// OK reads and checks everything first and then stores it all, or shows why
// not and stores nothing: a symbol the space-group library cannot expand (in
// the generated mode), an operator or rotation line left empty or without its
// phase, counts beyond what a phase holds (48 operators, 100 rotation and 100
// displacement rows, 200 expression rows, 960 lines). A phase whose operators
// are held as numeric matrices (Isy 1 or 2) keeps them while its mode and
// counts are left as shown. Cancel leaves the phase as it was.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/fortran_format.h"
#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_fields.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

#include "editor/pendrask_phase_dialogs_tables.inc"

// Shows one phase's symmetry in a window with three tabs, lets the user change it, and writes it
// back in a single assignment. The fill functions turn the stored phase into fields and grids. The
// message loop in dialog_symmetry then resizes the grids as counts are typed and refills
// everything when the mode changes. On OK, ok() reads the controls into a copy of the phase, and
// commit() puts the copy in place only after the checks have passed. The symmetry library reports
// failure through a shared flag, so each call is followed by a look at that flag and, on failure,
// a reset.
constexpr int dlg_sym = 148, tab_ops = 145, tab_mat = 149, tab_irr = 150;
constexpr int fld_symbol = 1233, cmb_mode = 1236, btn_auto = 1246, tab_ctl = 1216;
constexpr int cmb_laue = 1235, chk_centre = 1238, fld_nsym = 1234, grd_ops = 1237, chk_inversion = 1248;
constexpr int fld_nmag = 1240, grd_mag = 1241, fld_ndis = 1249, grd_dis = 1242;
constexpr int fld_nbas = 1251, grd_types = 1244, fld_nrep = 1250, chk_complex = 1252, grd_expr = 1243;
constexpr int yellow = 65535;
constexpr int max_matrix_rows = 100, max_expression_rows = 200, max_basis = 9;

constexpr std::string_view undefined_ops_text = "Symmetry Operators undefined";
constexpr std::string_view too_many_text =
    "A phase holds at most 48 symmetry operators, 100 rows of magnetic and of displacement rotations, "
    "200 rows of basis functions and 960 symmetry lines";

void state(int dlg, int ctl, bool on) {
  gui::put_state(dlg, ctl, on ? gui::field_state::enabled : gui::field_state::disabled);
}
// The grid with n rows, enabled, or disabled when n is 0.
void grid_shape(int dlg, int grid, int n, int cap) {
  // The row count is clamped but the enabling uses n itself: 30 rows asked with a cap of 24 give
  // 24 enabled rows, and 0 or a negative count gives an empty, disabled grid.
  gui::grid_rows(dlg, grid, std::clamp(n, 0, cap));
  state(dlg, grid, n > 0);
}
std::string_view strip(std::string_view s) {
  s = trim_right(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}
std::string strip_newline(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}
// Two operators share a grid row, so an odd count needs a last row that is half used: 5 operators
// take 3 rows, 48 take 24.
int half_up(int n) { return (n + 1) / 2; }
// An item outside 1 to 3, such as an empty selection, counts as mode 0. ok() tests the range
// itself, because there an empty selection must keep the mode the phase opened with.
int mode_of_item(int item) { return item >= 1 && item <= 3 ? isy_of_mode[static_cast<std::size_t>(item - 1)] : 0; }
// Tells whether time-reversal flags apply at all. fill1() and ok() both ask it, so the flags are
// stored exactly when their boxes were offered.
bool magnetic_tr(int j, const pcr_phase& ph) {
  return (std::abs(j) == 10 || std::abs(j) == 15) && ph.mag_symmetry == 1;
}
// The operator k's cells of grid 1237: its number and text columns.
int ops_row(int k) { return half_up(k); }
// Odd operators use columns 1 to 3 and even ones 4 to 6, as number, text and time-reversal box.
// Callers reach the number with this column minus 1 and the box with plus 1: operator 5 has its
// text in row 3, column 2, and operator 6 in row 3, column 5.
int ops_text_col(int k) { return k % 2 == 1 ? 2 : 5; }

// Drops the keyword up to the first blank, so "SYMM x,y,z" gives "x,y,z"; a line without a blank
// gives an empty text.
std::string line_text(std::string_view line) {
  const std::size_t b = line.find(' ');
  return b == std::string_view::npos ? std::string() : std::string(trim_right(line.substr(b + 1)));
}

// The state that lives between messages. It is built by aggregate initialisation in
// dialog_symmetry, so the order of the leading fields must match the initialiser there.
struct symmetry_dialog {
  int n, j;
  // mode starts as the stored Isy, which may be 1 or 2, but takes the list's value once the user's
  // choice is read. The three counts follow the typed fields and size the grids before anything is
  // stored.
  int mode, nsym, nmat, ndis;
  std::string symbol, symbol_at_opening;
  // Keeps the sign that mode loses when the list is read; ok() needs it to recognise a phase whose
  // operators are numeric matrices.
  int mode_at_opening;
  // One record for each tab of the counts put on show. Counts must be put through these objects,
  // since ok() asks them whether a field was left alone.
  shown_fields f145{tab_ops}, f149{tab_mat}, f150{tab_irr};
  // What fill1() last displayed. ok() compares against these two, so a value the user did not
  // touch leaves the stored one as it is, even where the list could not display it.
  bool centre_shown = false;
  int laue_shown = 0;

  // Looks the phase up in the job on each call; nothing is written through this reference except
  // in commit().
  pcr_phase& ph() const { return job.phase(n); }

  // Starts from everything cleared and locked, then opens what the mode allows. In mode 0 the tab
  // is a read-only picture of the symbol's expansion; in the other modes the user types the
  // operators.
  void fill1() {
    const pcr_phase& p = ph();
    gui::put_check(tab_ops, chk_centre, false);
    gui::clear_field(tab_ops, fld_nsym);
    gui::clear_field(tab_ops, grd_ops);
    gui::grid_rows(tab_ops, grd_ops, 0);
    gui::put_check(tab_ops, chk_inversion, false);
    for (int c : {cmb_laue, chk_centre, fld_nsym, grd_ops, chk_inversion}) state(tab_ops, c, false);
    for (int c : {2, 3, 5, 6}) gui::column_read_only(tab_ops, grd_ops, c, true);
    if (mode == 0) {
      space_group g;
      set_spacegroup(symbol, g);
      // The outcome is saved before the flag is reset, so an unreadable symbol just leaves the tab
      // empty here and cannot disturb the next library call. Only ok() reports it.
      const bool read = !symm_error;
      init_err_symm();
      if (read) {
        if (const int laue = get_laue_num(trim_right(g.laue_class.view()))) gui::put_choice(tab_ops, cmb_laue, laue);
        gui::put_check(tab_ops, chk_centre, g.centric_code == 2);
        // The field shows the multiplicity, while the grid lists num_ops operators; ok() stores
        // num_ops as Nsym in this mode, not the number in this field.
        f145.put_integer(fld_nsym, g.multiplicity);
        const int r = std::min(g.num_ops, max_phase_ops);
        grid_shape(tab_ops, grd_ops, half_up(r), 24);
        for (int i = 1; i <= r; ++i) {
          gui::put_cell_integer(tab_ops, grd_ops, ops_text_col(i) - 1, ops_row(i), i);
          gui::put_cell_text(tab_ops, grd_ops, ops_text_col(i), ops_row(i),
                             trim_right(g.op_texts[static_cast<std::size_t>(i - 1)].view()));
        }
      }
    } else {
      for (int c : {cmb_laue, chk_centre, fld_nsym}) state(tab_ops, c, true);
      for (int c : {2, 5}) gui::column_read_only(tab_ops, grd_ops, c, false);
      f145.put_integer(fld_nsym, p.Nsym);
      if (p.Nsym > 0) grid_shape(tab_ops, grd_ops, half_up(p.Nsym), 24);
      gui::put_check(tab_ops, chk_centre, p.Cen == 2);
      // A stored Laue number outside 1 to 14 is shown as no selection. ok() ignores a selection
      // below 1, so the stored number survives.
      if (p.Laue >= 1 && p.Laue <= 14) gui::put_choice(tab_ops, cmb_laue, p.Laue);
      else gui::put_choice(tab_ops, cmb_laue, 0);
    }
    // Must come after both branches above, which set these controls.
    centre_shown = gui::get_check(tab_ops, chk_centre);
    laue_shown = gui::get_choice(tab_ops, cmb_laue);
    if (magnetic_tr(j, p)) {
      state(tab_ops, chk_inversion, true);
      if (gui::grid_row_count(tab_ops, grd_ops) > 0) {
        for (int c : {3, 6}) gui::column_read_only(tab_ops, grd_ops, c, false);
        for (int k = 1; k <= p.Nsym && k <= max_phase_ops; ++k)
          if (p.time_reversal(k) == -1 && ops_row(k) <= gui::grid_row_count(tab_ops, grd_ops))
            gui::put_cell_check(tab_ops, grd_ops, ops_text_col(k) + 1, ops_row(k), true);
      }
      // The flag of the inversion sits one slot after the last operator's: with Nsym 8 it is slot
      // 9. A full list of operators therefore needs one slot more than max_phase_ops, which is why
      // the bound has the extra 1.
      if (p.Cen != 1 && p.Nsym + 1 <= max_phase_ops + 1)
        gui::put_check(tab_ops, chk_inversion, p.time_reversal(p.Nsym + 1) == -1);
    }
  }

  // Each operator has its own block of rows, so 2 rotations for 4 operators make 8 rows.
  // Displacements are offered only in mode 1 or -1 with j 15 or -15.
  void fill2() {
    for (int c : {fld_ndis, grd_mag, grd_dis}) state(tab_mat, c, false);
    gui::grid_rows(tab_mat, grd_mag, 0);
    gui::grid_rows(tab_mat, grd_dis, 0);
    if (std::abs(mode) == 1 || std::abs(mode) == 2) {
      f149.put_integer(fld_nmag, nmat);
      if (nmat > 0) grid_shape(tab_mat, grd_mag, nmat * nsym, max_matrix_rows);
    }
    if (std::abs(mode) == 1 && std::abs(j) == 15) {
      state(tab_mat, fld_ndis, true);
      f149.put_integer(fld_ndis, ndis);
      if (ndis > 0) grid_shape(tab_mat, grd_dis, ndis * nsym, max_matrix_rows);
    }
  }

  void fill3() {
    const pcr_phase& p = ph();
    state(tab_irr, grd_expr, false);
    state(tab_irr, grd_types, false);
    gui::grid_rows(tab_irr, grd_expr, 0);
    gui::grid_rows(tab_irr, grd_types, 0);
    if (std::abs(mode) != 2) return;
    if (mode == -2) {
      f150.put_integer(fld_nbas, p.N_Bas);
      if (p.N_Bas > 0) {
        grid_shape(tab_irr, grd_types, p.N_Bas, max_basis);
        for (int i = 1; i <= std::min(p.N_Bas, max_basis); ++i) {
          gui::put_cell_integer(tab_irr, grd_types, 1, i, i);
          // Types as the file documents them: 0 real, 1 imaginary.
          gui::put_cell_option(tab_irr, grd_types, 2, i, p.real_imag(i) == 1 ? 3 : 2);
        }
      }
    }
    // A negative MagMat marks complex basis functions, and its size is the number of
    // representations. The grid has a real and an imaginary row for each representation of each
    // operator even when they are real: 2 representations and 4 operators give 16 rows.
    if (std::abs(j) == 1) {
      const int reps = std::abs(p.MagMat);
      f150.put_integer(fld_nrep, reps);
      gui::put_check(tab_irr, chk_complex, p.MagMat < 0);
      f150.put_integer(fld_nbas, p.N_Bas);
      if (reps > 0) grid_shape(tab_irr, grd_expr, 2 * reps * p.Nsym, max_expression_rows);
    }
    for (int r = 1; r <= 8 && r <= gui::grid_row_count(tab_irr, grd_expr); ++r)
      gui::grid_row_label(tab_irr, grd_expr, r, r % 2 == 1 ? "Real" : "Imag");
  }

  // The stored lines into the grids (mode -1 or -2).
  void fill_lines() {
    // The grids must have their rows by now, as a line beyond the last row is skipped. The lines
    // carry no operator number: a rotation or basis line belongs to the latest SYMM line before
    // it, which s counts.
    const pcr_phase& p = ph();
    // Real parts go to rows 1, 3, 5 and imaginary parts to 2, 4, 6. Both counters step by 2 before
    // use, hence the starts at -1 and 0.
    int s = 0, mag_row = 0, dis_row = 0, real_row = -1, imag_row = 0;
    for (int i = 1; i <= p.n_op_lines && i <= max_op_lines; ++i) {
      const std::string_view line = p.op_lines(i).view();
      const std::string_view key = line.substr(0, 4);
      const std::string text = line_text(line);
      if (key == "SYMM") {
        ++s;
        if (ops_row(s) > gui::grid_row_count(tab_ops, grd_ops)) continue;
        gui::put_cell_integer(tab_ops, grd_ops, ops_text_col(s) - 1, ops_row(s), s);
        gui::put_cell_text(tab_ops, grd_ops, ops_text_col(s), ops_row(s), text.substr(0, 80));
      } else if (mode == -1 && (key == "MSYM" || key == "DSYM")) {
        const int grid = key == "MSYM" ? grd_mag : grd_dis;
        const int row = key == "MSYM" ? ++mag_row : ++dis_row;
        if (row > gui::grid_row_count(tab_mat, grid)) continue;
        // The phase follows the last comma: "u,v,w,0.250" splits into "u,v,w" and 0.25. Without a
        // comma the whole text goes into column 2.
        const std::size_t comma = text.rfind(',');
        gui::put_cell_integer(tab_mat, grid, 1, row, s);
        gui::put_cell_text(tab_mat, grid, 2, row, trim_right(text.substr(0, std::min(comma, text.size()))).substr(0, 80));
        if (comma != std::string::npos) {
          char* end = nullptr;
          const std::string num(strip(text.substr(comma + 1)));
          const float v = std::strtof(num.c_str(), &end);
          // Text that does not start with a number leaves the phase cell empty, and ok() then
          // refuses the row until a phase is typed.
          if (end != num.c_str()) gui::put_cell_real(tab_mat, grid, 3, row, v, "(f8.3)");
        }
      } else if (mode == -2 && (key == "BASR" || key == "BASI")) {
        const int row = key == "BASR" ? (real_row += 2) : (imag_row += 2);
        if (row > gui::grid_row_count(tab_irr, grd_expr)) continue;
        gui::put_cell_integer(tab_irr, grd_expr, 1, row, s);
        gui::put_cell_text(tab_irr, grd_expr, 2, row, text.substr(0, 120));
      }
    }
  }

  void fill() {
    // All tabs are switched off first, so that a refill after a change of mode leaves none open
    // from the mode before.
    for (int t : {tab_ops, tab_mat, tab_irr}) gui::tab_state(dlg_sym, tab_ctl, t, false);
    gui::put_choice(dlg_sym, cmb_mode, mode == 0 ? 1 : std::abs(mode) == 1 ? 2 : 3);
    state(dlg_sym, btn_auto, mode == 0);
    if (!strip(symbol).empty()) gui::put_text(dlg_sym, fld_symbol, symbol);
    gui::tab_state(dlg_sym, tab_ctl, tab_ops, true);
    fill1();
    const bool with_matrices = std::abs(mode) == 1 || (std::abs(mode) == 2 && std::abs(j) != 1);
    if (with_matrices) gui::tab_state(dlg_sym, tab_ctl, tab_mat, true);
    fill2();
    const bool with_reps = std::abs(mode) == 2 && (mode == -2 || std::abs(j) == 1);
    if (with_reps) gui::tab_state(dlg_sym, tab_ctl, tab_irr, true);
    fill3();
    // Last, because it writes into grids that fill1() to fill3() have just cleared and sized.
    // Phases with Isy 1 or 2 hold matrices instead of lines, so their text cells stay empty.
    if (mode == -1 || mode == -2) fill_lines();
  }

  void take_symbol_and_mode() {
    symbol = std::string(strip(gui::get_text(dlg_sym, fld_symbol)));
    mode = mode_of_item(gui::get_choice(dlg_sym, cmb_mode));
  }

  static std::optional<int> count(const shown_fields& f, int ctl, int current) { return f.read_integer(ctl, current); }

  // OK: false (after its message) when the dialog stays open.
  bool ok() {
    // All edits go to this copy, so each return of false below leaves the job's phase untouched.
    pcr_phase next = ph();
    const int item = gui::get_choice(dlg_sym, cmb_mode);
    const int isy = item >= 1 && item <= 3 ? mode_of_item(item) : mode_at_opening;
    next.spg_symbol = std::string(strip(gui::get_text(dlg_sym, fld_symbol)));
    const std::string sym(strip(next.spg_symbol.view()));
    // With j 2 or -2 a different symbol resets Irf for every pattern. A change of case alone, such
    // as "P N M A" to "P n m a", does not count as different.
    if (std::abs(j) == 2 && u_case(sym) != u_case(symbol_at_opening))
      for (int p = 1; p <= max_patterns; ++p) next.pat(p).Irf = 0;
    // The Laue list and the centre box: a value left as shown stays.
    const int laue = gui::get_choice(tab_ops, cmb_laue);
    const bool centre = gui::get_check(tab_ops, chk_centre);
    const int laue_new = laue != laue_shown && laue >= 1 ? laue : ph().Laue;
    const int cen_new = centre != centre_shown ? (centre ? 2 : 1) : ph().Cen;

    // The counts the mode reads (0 for those it does not).
    const std::optional<int> c_nsym = count(f145, fld_nsym, ph().Nsym);
    // A count the mode does not use becomes a plain 0, so the later test for unreadable counts
    // concerns only the fields in use.
    const std::optional<int> c_nmat = isy == -1 ? count(f149, fld_nmag, nmat) : 0;
    const std::optional<int> c_ndis = isy == -1 && std::abs(j) == 15 ? count(f149, fld_ndis, ndis) : 0;
    // Ireps: the representation count with |Jbt| 1, else the tab of matrices' count.
    const std::optional<int> c_nrep = isy != -2              ? 0
                                      : std::abs(j) == 1 ? count(f150, fld_nrep, std::abs(ph().MagMat))
                                                         : count(f149, fld_nmag, nmat);
    const std::optional<int> c_nbas = isy == -2 ? count(f150, fld_nbas, ph().N_Bas) : 0;
    const bool complex_shown = ph().MagMat < 0;
    // A count field the fill never set (empty) counts as left alone.
    const auto alone = [](const shown_fields& f, int ctl) {
      return f.unchanged(ctl) || strip(gui::get_text(f.dialog(), ctl)).empty();
    };
    // The list can only return the negative modes, so a phase opened with Isy 1 and left alone
    // reads back as -1. This test tells that apart from a real change; without it OK would demand
    // operator texts that were never displayed.
    const bool matrices_kept = mode_at_opening > 0 && isy == -mode_at_opening && alone(f145, fld_nsym) &&
                               alone(f149, fld_nmag) && alone(f149, fld_ndis) && alone(f150, fld_nrep) &&
                               alone(f150, fld_nbas) &&
                               (std::abs(j) != 1 || gui::get_check(tab_irr, chk_complex) == complex_shown);
    if (matrices_kept) {
      next.Laue = laue_new;
      next.Cen = cen_new;
      // Passing no group keeps the stored space group, Isy and the matrices; the symbol, Laue
      // number and centring code are still taken over.
      return commit(next, std::nullopt);
    }
    next.Isy = isy;
    next.Nsym = next.MagMat = next.DepMat = 0;
    std::optional<space_group> group;
    if (isy == 0) {
      space_group g;
      set_spacegroup(sym, g);
      if (symm_error || sym.empty()) {
        // The message is copied before the reset, as the error state is shared by the whole
        // library.
        const std::string why(strip(symm_error_message.view()));
        init_err_symm();
        error_message("The space group symbol \"" + sym + "\" cannot be read" + (why.empty() ? "" : ": " + why));
        return false;
      }
      next.Nsym = g.num_ops;
      next.Cen = g.centric_code;
      next.MagMat = ph().Isy == 0 ? ph().MagMat : 0;  // a magnetic phase's one matrix of the generated mode
      group = g;
    } else {
      if (!c_nsym || !c_nmat || !c_ndis || !c_nrep || !c_nbas) {
        info_message(undefined_ops_text);
        return false;
      }
      next.Laue = laue_new;
      next.Cen = cen_new;
      next.Nsym = *c_nsym;
      std::vector<std::string> lines;
      std::vector<std::string> op_texts;
      if (*c_nsym > max_phase_ops) {
        error_message(too_many_text);
        return false;
      }
      for (int k = 1; k <= next.Nsym; ++k) {
        // A typed count can exceed the rows the grid has, so the row is tested before its cell is
        // read.
        if (ops_row(k) > gui::grid_row_count(tab_ops, grd_ops)) {
          info_message(undefined_ops_text);
          return false;
        }
        const std::string t(strip(gui::get_cell_text(tab_ops, grd_ops, ops_text_col(k), ops_row(k))));
        if (t.empty()) {
          info_message(undefined_ops_text);
          return false;
        }
        op_texts.push_back(t);
      }
      if (isy == -1) {
        next.MagMat = *c_nmat;
        next.DepMat = std::abs(j) == 15 ? *c_ndis : 0;
        // Rows and lines are limited separately: 24 operators with 4 rotations need 96 rows and
        // 120 lines, while 5 rotations would need 120 rows and are refused.
        if (next.MagMat * next.Nsym > max_matrix_rows || next.DepMat * next.Nsym > max_matrix_rows ||
            next.Nsym * (next.MagMat + 1 + next.DepMat) > max_op_lines) {
          error_message(too_many_text);
          return false;
        }
        int mag_row = 0, dis_row = 0;
        // Builds one stored line in the form fill_lines() reads back: "u,v,w" with phase 0.25
        // becomes "MSYM u,v,w,   0.250". An empty text or phase gives no value, which makes ok()
        // stop.
        const auto matrix_line = [](std::string_view key, int grid, int row) -> std::optional<std::string> {
          if (row > gui::grid_row_count(tab_mat, grid)) return std::nullopt;
          const std::string t(strip(gui::get_cell_text(tab_mat, grid, 2, row)));
          const auto phase = gui::get_cell_real(tab_mat, grid, 3, row);
          if (t.empty() || !phase) return std::nullopt;
          return std::string(key) + t + "," + std::string(trim_right(strip_newline(ffmt("(F8.3)", static_cast<float>(*phase)))));
        };
        for (int k = 1; k <= next.Nsym; ++k) {
          lines.push_back("SYMM " + op_texts[static_cast<std::size_t>(k - 1)]);
          // The operator's rotations, then its displacements, from the next rows.
          for (const auto& [key, grid, count, row] :
               {std::tuple{"MSYM ", grd_mag, next.MagMat, &mag_row}, std::tuple{"DSYM ", grd_dis, next.DepMat, &dis_row}})
            for (int m = 0; m < count; ++m) {
              // The row counters run on across operators and are never restarted, so with 2
              // rotations the second operator takes rows 3 and 4, the same order in which
              // fill_lines() lays them out.
              const auto l = matrix_line(key, grid, ++*row);
              if (!l) {
                info_message(undefined_ops_text);
                return false;
              }
              lines.push_back(*l);
            }
        }
        store_lines(next, lines);
      } else {
        const bool complex = std::abs(j) == 1 ? gui::get_check(tab_irr, chk_complex) : nmat < 0;
        const int reps = complex ? -std::abs(*c_nrep) : *c_nrep;
        next.MagMat = reps;
        if (std::abs(j) == 1) {
          // Lines for each operator, its SYMM line included: 2 real representations give 3, 2
          // complex ones (reps -2) give 5.
          const int per_op = reps > 0 ? reps + 1 : 2 * -reps + 1;
          if (2 * std::abs(reps) * next.Nsym > max_expression_rows || next.Nsym * per_op > max_op_lines) {
            error_message(too_many_text);
            return false;
          }
          int real_row = -1;
          for (int k = 1; k <= next.Nsym; ++k) {
            lines.push_back("SYMM " + op_texts[static_cast<std::size_t>(k - 1)]);
            for (int r = 0; r < std::abs(reps); ++r) {
              // Advances by two even for real functions, whose imaginary rows are passed over:
              // with 2 real representations the first operator reads rows 1 and 3, the second 5
              // and 7.
              real_row += 2;
              for (int row : {real_row, real_row + 1}) {
                if (row == real_row + 1 && reps > 0) break;
                if (row > gui::grid_row_count(tab_irr, grd_expr)) {
                  info_message(undefined_ops_text);
                  return false;
                }
                const std::string t(strip(gui::get_cell_text(tab_irr, grd_expr, 2, row)));
                lines.push_back((row == real_row ? "BASR " : "BASI ") + t);
              }
            }
          }
          store_lines(next, lines);
        }
        next.N_Bas = *c_nbas;
        for (int i = 1; i <= next.N_Bas && i <= max_basis; ++i) {
          const int type = i <= gui::grid_row_count(tab_irr, grd_types) ? gui::get_cell_option(tab_irr, grd_types, 2, i)
                                                                         : 0;
          // The reverse of fill3(): option 3 is imaginary, stored as 1, and anything else is real.
          next.real_imag(i) = type == 3 ? 1 : 0;
        }
      }
      // The group the operators make, for what the editor derives from it.
      space_group g;
      // Here the operator texts define the group and the symbol is only its name, so an empty
      // symbol gets a placeholder. The call also checks the texts: operators the library rejects
      // keep the dialog open.
      set_spacegroup(sym.empty() ? std::string("User") : sym, g, op_texts, static_cast<int>(op_texts.size()), "GEN");
      if (symm_error) {
        const std::string why(strip(symm_error_message.view()));
        init_err_symm();
        error_message(std::string(undefined_ops_text) + (why.empty() ? "" : ": " + why));
        return false;
      }
      group = g;
    }
    // Done after Nsym and Cen have their new values, since they fix how many flags there are and
    // where the one of the inversion goes.
    if (magnetic_tr(j, ph())) {
      for (int k = 1; k <= next.Nsym && k <= max_phase_ops; ++k)
        next.time_reversal(k) = ops_row(k) <= gui::grid_row_count(tab_ops, grd_ops) &&
                                        gui::get_cell_check(tab_ops, grd_ops, ops_text_col(k) + 1, ops_row(k))
                                    ? -1
                                    : 1;
      if (next.Cen != 1 && next.Nsym + 1 <= max_phase_ops + 1)
        next.time_reversal(next.Nsym + 1) = gui::get_check(tab_ops, chk_inversion) ? -1 : 1;
    }
    return commit(next, group);
  }

  static void store_lines(pcr_phase& next, const std::vector<std::string>& lines) {
    // Every slot is blanked first, so a shorter list leaves no old lines behind it. The callers
    // have already checked that the lines fit.
    for (int i = 1; i <= max_op_lines; ++i) next.op_lines(i) = "";
    for (std::size_t i = 0; i < lines.size(); ++i) next.op_lines(static_cast<int>(i) + 1) = lines[i];
    next.n_op_lines = static_cast<int>(lines.size());
  }
  bool commit(pcr_phase& next, const std::optional<space_group>& group) {
    if (group) next.spg = *group;
    // The only write to the job's phase in this dialog.
    ph() = next;
    return true;
  }
};

}  // namespace

void dialog_symmetry(int n, int j) {
  gui::load_dialog(dlg_sym);
  gui::put_colours(dlg_sym, fld_symbol, -1, yellow);
  for (int c : {fld_nsym}) gui::put_colours(tab_ops, c, -1, yellow);
  for (int c : {fld_nmag, fld_ndis}) gui::put_colours(tab_mat, c, -1, yellow);
  for (int c : {fld_nbas, fld_nrep}) gui::put_colours(tab_irr, c, -1, yellow);
  const pcr_phase& p = job.phase(n);
  // The values go to the fields in their declared order; the empty braces stand for
  // symbol_at_opening, which is copied from symbol on the next line.
  symmetry_dialog d{n, j, p.Isy, p.Nsym, p.MagMat, p.DepMat, std::string(strip(p.spg_symbol.view())), {}, p.Isy};
  d.symbol_at_opening = d.symbol;
  d.fill();
  gui::show_dialog(dlg_sym, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_sym) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v2 == cmb_mode) {
        d.take_symbol_and_mode();
        d.fill();
        // Must follow fill(), which enables the button only in mode 0 and would undo this.
        if (m.v1 == fld_symbol && d.symbol != d.symbol_at_opening) state(dlg_sym, btn_auto, true);
      } else if (m.v2 == fld_nsym) {
        // An empty field counts as 0, which empties and disables the grid.
        const int v = static_cast<int>(gui::get_integer(tab_ops, fld_nsym).value_or(0));
        grid_shape(tab_ops, grd_ops, half_up(v), 24);
        d.nsym = v;
      } else if (m.v2 == fld_nmag || m.v2 == fld_ndis) {
        const int v = static_cast<int>(gui::get_integer(tab_mat, m.v2).value_or(0));
        grid_shape(tab_mat, m.v2 == fld_nmag ? grd_mag : grd_dis, v * d.nsym, max_matrix_rows);
        (m.v2 == fld_nmag ? d.nmat : d.ndis) = v;
      } else if (m.v2 == fld_nbas) {
        const int v = static_cast<int>(gui::get_integer(tab_irr, fld_nbas).value_or(0));
        grid_shape(tab_irr, grd_types, v, max_basis);
      } else if (m.v2 == fld_nrep) {
        const int v = static_cast<int>(gui::get_integer(tab_irr, fld_nrep).value_or(0));
        // Two rows for each representation and operator, as in fill3(): 3 representations and 4
        // operators give 24 rows.
        grid_shape(tab_irr, grd_expr, 2 * v * d.nsym, max_expression_rows);
        for (int r = 1; r <= 8 && r <= gui::grid_row_count(tab_irr, grd_expr); ++r)
          gui::grid_row_label(tab_irr, grd_expr, r, r % 2 == 1 ? "Real" : "Imag");
        d.nmat = v;
      } else if (m.v2 == chk_complex) {
        state(tab_irr, grd_expr, true);
        if (gui::get_check(tab_irr, chk_complex))
          d.nmat = static_cast<int>(gui::get_integer(tab_irr, fld_nrep).value_or(0));
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_phasymmetry.htm");
    } else if (m.v1 == btn_auto) {
      d.take_symbol_and_mode();
      d.fill();
      // Again after fill(), which has just enabled the button if the mode is 0.
      state(dlg_sym, btn_auto, false);
    } else if (m.v1 == 1) {
      // A refused OK returns to the loop with the user's entries still in the controls.
      if (d.ok()) break;
    }
  }
  gui::unload_dialog(dlg_sym);
}

}  // namespace pendrask
