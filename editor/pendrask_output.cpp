// The Output Information dialog (326): the control-file update, the summary,
// CIF and symmetry files, and per pattern and per phase the files and lists
// the refinement program writes. Three main tabs, each of sub-tabs of grids;
// each main tab has one routine that fills it from the job ("F"), stores it
// into the job ("S") or reacts to a changed grid cell ("M").
//
// A control the user left alone keeps the job's value: a grid column of a
// pattern or phase whose boxes are as the dialog put them stores nothing from
// that grid (a Prf of -3, shown as 1, stays -3), and a check box or list left
// as it was shown keeps its value.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/pendrask_output.h"

#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

#include "editor/pendrask_output_tables.inc"

constexpr int dlg_output = 326, tab_main = 1550, tab_general = 108, tab_patterns = 327, tab_phases = 328;
constexpr int sub_general = 1551, sub_patterns = 1552, sub_phases = 1553;
constexpr int lst_pcr = 1016, chk_single = 1299, chk_rpa = 1019, chk_cif = 1020, chk_sym = 1018;
constexpr int chk_sho = 1031, lst_mat = 1032;
constexpr int g_general = 1514, g_sim = 1515, g_sum = 1516, g_bac = 1517, g_fou = 1518, g_hkl = 1519, g_prf = 1520,
              g_sub = 1521, g_sav = 1525, g_plot = 1526, g_sch = 1523, g_int = 1513, g_dis = 1524, g_atm = 1522;
constexpr int p_out = 332, p_sim = 340, p_sum = 335, p_bac = 156, p_fou = 288, p_hkl = 157, p_prf = 141, p_sub = 155,
              p_sav = 315, p_plot = 352, p_sch = 350, p_int = 250, p_dis = 318, p_atm = 317;

// The page dialog holding each grid.
int page_of(int grid) {
  static const std::map<int, int> pages = {
      {g_general, p_out}, {g_sim, p_sim}, {g_sum, p_sum}, {g_bac, p_bac},   {g_fou, p_fou},
      {g_hkl, p_hkl},     {g_prf, p_prf}, {g_sub, p_sub}, {g_sav, p_sav},   {g_plot, p_plot},
      {g_sch, p_sch},     {g_int, p_int}, {g_dis, p_dis}, {g_atm, p_atm}};
  const auto it = pages.find(grid);
  return it == pages.end() ? 0 : it->second;
}

// Cells are named column first, then row. In the grids of options a column is a pattern or phase
// and a row is an option; g_sav, g_plot and g_dis are turned round, with a row for each pattern or
// phase.
bool cell(int grid, int col, int row) { return gui::get_cell_check(page_of(grid), grid, col, row); }
void tick(int grid, int col, int row, bool on) { gui::put_cell_check(page_of(grid), grid, col, row, on); }
void read_only(int grid, int col, int row, bool on) { gui::cell_read_only(page_of(grid), grid, col, row, on); }

// Columns (patterns or phases) as the dialog put them, to tell a column the
// user changed.
std::map<std::pair<int, int>, std::vector<bool>> shown_columns;
std::vector<bool> column_state(int grid, int col) {
  std::vector<bool> v;
  const int rows = gui::grid_row_count(page_of(grid), grid);
  for (int r = 1; r <= rows; ++r) v.push_back(cell(grid, col, r));
  return v;
}
void remember_column(int grid, int col) { shown_columns[{grid, col}] = column_state(grid, col); }
// A column that was not remembered counts as changed, so a grid stored through this test has to be
// remembered at the end of its fill.
bool column_changed(int grid, int col) {
  const auto it = shown_columns.find({grid, col});
  return it == shown_columns.end() || it->second != column_state(grid, col);
}
// The one row ticked in a column, 0 when none or more than one.
int only_row(int grid, int col) {
  int found = 0;
  const int rows = gui::grid_row_count(page_of(grid), grid);
  for (int r = 1; r <= rows; ++r)
    if (cell(grid, col, r)) {
      if (found) return 0;
      found = r;
    }
  return found;
}

void label_rows(int grid) {
  for (const auto& g : output_grid_labels)
    if (g.grid == grid)
      for (int r = 1; r <= g.count; ++r) gui::grid_row_label(page_of(grid), grid, r, g.rows[r - 1]);
}

// Columns 1 to n named "1" ..., those beyond `used` headed "-" and read-only.
void head_columns(int grid, int used) {
  const int dlg = page_of(grid);
  const int cols = gui::grid_column_count(dlg, grid), rows = gui::grid_row_count(dlg, grid);
  for (int c = 1; c <= cols; ++c) {
    gui::grid_column_label(dlg, grid, c, c <= used ? std::to_string(c) : "-");
    if (c > used)
      for (int r = 1; r <= rows; ++r) read_only(grid, c, r, true);
  }
}

// The fill, the store and the enabling of the tabs all ask this one question, so a job without
// atoms neither fills the distance and atom grids nor has its phases written from them.
bool any_atoms() {
  for (int i = 1; i <= job.Nph && i <= max_phases; ++i)
    if (job.phase(i).Nat != 0) return true;
  return false;
}
bool any_integrated() {
  for (int i = 1; i <= job.Nph && i <= max_phases; ++i)
    if (job.phase(i).Jbt == 2) return true;
  return false;
}
// The counts are clamped to the arrays, so the loops over patterns and phases stay inside them
// even if the job's count is larger or negative.
int npatt() { return std::clamp(job.NPATT, 0, max_patterns); }
int nph() { return std::clamp(job.Nph, 0, max_phases); }

bool is_mode(std::string_view mode, char m) { return !mode.empty() && (mode[0] == m || mode[0] == m + ('a' - 'A')); }

// The grid message being handled in "M".
gui::msg grid_msg;
// Set by the Patterns tab's "S": a SAV box differs from what was shown.
bool sav_touched = false;

// ==== THE DISTANCE GRID ====
// Its layout's counts of cation and anion columns.
int layout_cations = 0, layout_anions = 0;
// The fixed columns of the distance grid. Names begin at 8: with 3 cations and 2 anions the
// cations stand in 8 to 10 and the anions in 11 and 12, so the place of an anion depends on
// layout_cations.
constexpr int c_gc = 1, c_dist = 2, c_angle = 3, c_bvs = 4, c_ncat = 5, c_nan = 6, c_tol = 7, c_names = 8;

struct dis_row {
  bool gc = false, bvs = false;
  std::string dist, angle, ncat, nan, tol;
  std::vector<std::string> cations, anions;
};
// The screen texts of the grid, held while def_outpha_dis rebuilds it; phase i is at index i - 1.
std::vector<dis_row> holding;

std::string text_of(int col, int row) { return gui::get_cell_text(p_dis, g_dis, col, row); }
bool editable(int col, int row) {
  const gui::grid_rec* g = gui::grid(p_dis, g_dis);
  return g && row <= g->rows() && col <= g->columns_count() && !g->cells[row - 1][col - 1].read_only;
}

}  // namespace

// Copies the grid as text, still unchecked, into holding. It finds the names through
// layout_cations and layout_anions, so it has to run before these take the counts of a new layout.
void get_outpha_dis() {
  holding.assign(nph(), {});
  for (int i = 1; i <= nph(); ++i) {
    dis_row& h = holding[i - 1];
    h.gc = cell(g_dis, c_gc, i);
    h.bvs = cell(g_dis, c_bvs, i);
    h.dist = text_of(c_dist, i);
    h.angle = text_of(c_angle, i);
    h.ncat = text_of(c_ncat, i);
    h.nan = text_of(c_nan, i);
    h.tol = text_of(c_tol, i);
    for (int j = 1; j <= layout_cations; ++j) h.cations.push_back(text_of(c_names + j - 1, i));
    for (int j = 1; j <= layout_anions; ++j) h.anions.push_back(text_of(c_names + layout_cations + j - 1, i));
  }
}

// Puts holding back into a rebuilt grid and works out the locks again from the two boxes and the
// two counts of a phase. It relies on layout_cations and layout_anions already being those of the
// new layout.
void fill_outpha_dis() {
  // stod throws on an empty text or one that does not start with a number; both count as not
  // positive, and the cell is then left as it is instead of being given the text.
  const auto positive = [](const std::string& s) {
    try {
      return std::stod(s) > 0;
    } catch (...) {
      return false;
    }
  };
  for (int i = 1; i <= nph() && i <= static_cast<int>(holding.size()); ++i) {
    const dis_row& h = holding[i - 1];
    tick(g_dis, c_gc, i, h.gc);
    tick(g_dis, c_bvs, i, h.bvs);
    const bool distances = h.gc || h.bvs;
    read_only(g_dis, c_dist, i, !distances);
    read_only(g_dis, c_angle, i, !distances);
    if (distances) {
      if (positive(h.dist)) gui::put_cell_text(p_dis, g_dis, c_dist, i, h.dist);
      if (positive(h.angle)) gui::put_cell_text(p_dis, g_dis, c_angle, i, h.angle);
    }
    for (int c = c_ncat; c < c_names + layout_cations + layout_anions; ++c) read_only(g_dis, c, i, !h.bvs);
    if (!h.bvs) continue;
    gui::put_cell_text(p_dis, g_dis, c_ncat, i, h.ncat);
    gui::put_cell_text(p_dis, g_dis, c_nan, i, h.nan);
    if (positive(h.tol)) gui::put_cell_text(p_dis, g_dis, c_tol, i, h.tol);
    int ncat = 0, nan = 0;
    try { ncat = std::max(0, std::stoi(h.ncat)); } catch (...) {}
    try { nan = std::max(0, std::stoi(h.nan)); } catch (...) {}
    for (int j = 1; j <= layout_cations; ++j) {
      // With a count of 2 in a layout of 3 columns the third is locked and its held name is not
      // put back: the width is that of the phase with the largest count.
      read_only(g_dis, c_names + j - 1, i, j > ncat);
      if (j <= ncat && j <= static_cast<int>(h.cations.size()))
        gui::put_cell_text(p_dis, g_dis, c_names + j - 1, i, h.cations[j - 1]);
    }
    for (int j = 1; j <= layout_anions; ++j) {
      read_only(g_dis, c_names + layout_cations + j - 1, i, j > nan);
      if (j <= nan && j <= static_cast<int>(h.anions.size()))
        gui::put_cell_text(p_dis, g_dis, c_names + layout_cations + j - 1, i, h.anions[j - 1]);
    }
  }
}

// Builds the distance grid for the given numbers of name columns. With keep, the texts on the
// screen go through holding: read in the old layout, cut to the new one, put back. Without it the
// caller fills the grid.
void def_outpha_dis(int cations, int anions, int phases, bool keep) {
  if (keep) get_outpha_dis();
  // Column types 1 to 7 are the fixed columns, 8 is repeated for each cation and 9 for each anion:
  // 2 cations and 1 anion give 1 to 7, 8, 8, 9.
  std::vector<int> templates = {1, 2, 3, 4, 5, 6, 7};
  for (int j = 0; j < cations; ++j) templates.push_back(8);
  for (int j = 0; j < anions; ++j) templates.push_back(9);
  gui::grid_columns(p_dis, g_dis, templates);
  const int rows = std::max(phases, 3);
  gui::grid_rows(p_dis, g_dis, 0);
  gui::grid_rows(p_dis, g_dis, rows);
  for (int r = 1; r <= rows; ++r) {
    gui::grid_row_label(p_dis, g_dis, r, r <= phases ? "Phase " + std::to_string(r) : "");
    if (r > phases)
      for (int c = 1; c <= static_cast<int>(templates.size()); ++c) read_only(g_dis, c, r, true);
  }
  layout_cations = cations;
  layout_anions = anions;
  if (keep) {
    // The holding copy was read in the old layout: its names are kept by
    // position, those of columns no longer there dropped.
    for (auto& h : holding) {
      h.cations.resize(cations);
      h.anions.resize(anions);
    }
    fill_outpha_dis();
  }
}

void dialogtab_general(std::string_view mode) {
  const int n = npatt();
  if (is_mode(mode, 'F')) {
    gui::put_check(p_out, chk_sho, job.Sho > 0);
    if (job.Mat >= 0 && job.Mat <= 2) gui::put_choice(p_out, lst_mat, job.Mat + 1);
    label_rows(g_general);
    label_rows(g_sim);
    label_rows(g_sum);
    for (int g : {g_general, g_sim, g_sum}) head_columns(g, n);
    for (int p = 1; p <= n; ++p) {
      const pcr_pattern& r = job.pattern(p);
      tick(g_general, p, 1, r.Ls1 == 1);
      // Ls2 can also be 4, which belongs to the plot grid of the Patterns tab. The box is then
      // clear here, and this grid stores nothing for the pattern unless the user changes its
      // column.
      tick(g_general, p, 2, r.Ls2 == 1);
      tick(g_general, p, 3, r.Ls3 == 1);
      tick(g_general, p, 4, r.Ipr == 1);
      // Ioc 2 ticks rows 5 and 6 together; the store tests row 6 first, so both ticks give 2 again
      // and row 5 alone gives 1.
      tick(g_general, p, 5, r.Ioc == 1 || r.Ioc == 2);
      tick(g_general, p, 6, r.Ioc == 2);
      // Dum is one value for the whole job, shown in the column of each pattern with |Job| above
      // 1; in the other columns the cell is cleared and locked.
      if (std::abs(r.Job) > 1) {
        tick(g_sim, p, 1, job.Dum == 1);
      } else {
        gui::clear_cell(p_sim, g_sim, p, 1);
        read_only(g_sim, p, 1, true);
      }
      tick(g_sum, p, 1, r.Ana != 0);
      for (int g : {g_general, g_sim, g_sum}) remember_column(g, p);
    }
    return;
  }
  if (is_mode(mode, 'S')) {
    // The box shows just whether Sho is above 0, so a Sho of 2 stays 2 when the box is left alone.
    if (gui::get_check(p_out, chk_sho) != (job.Sho > 0)) job.Sho = gui::get_check(p_out, chk_sho) ? 1 : 0;
    const int mat = gui::get_choice(p_out, lst_mat);
    // The entry shown was Mat + 1, or is taken as 1 for a Mat outside 0 to 2. Such a Mat therefore
    // stays unless an entry other than the first is chosen.
    if (mat >= 1 && mat != (job.Mat >= 0 && job.Mat <= 2 ? job.Mat + 1 : 1)) job.Mat = mat - 1;
    bool dum = false;
    for (int p = 1; p <= n; ++p) {
      pcr_pattern& r = job.pattern(p);
      if (column_changed(g_general, p)) {
        r.Ls1 = cell(g_general, p, 1) ? 1 : 0;
        r.Ls2 = cell(g_general, p, 2) ? 1 : 0;
        r.Ls3 = cell(g_general, p, 3) ? 1 : 0;
        r.Ipr = cell(g_general, p, 4) ? 1 : 0;
        r.Ioc = cell(g_general, p, 6) ? 2 : cell(g_general, p, 5) ? 1 : 0;
      }
      if (cell(g_sim, p, 1)) dum = true;
      if (column_changed(g_sum, p)) r.Ana = cell(g_sum, p, 1) ? 1 : 0;
    }
    if (dum) job.Dum = 1;
    return;
  }
  if (is_mode(mode, 'M') && grid_msg.v2 == g_general && grid_msg.from == grid_msg.to) {
    const int p = grid_msg.to.column, row = grid_msg.to.row;
    // Keeps the two rows consistent, since 6 stands for a higher value of the same Ioc: clearing 5
    // clears 6, and ticking 6 ticks 5.
    if (row == 5 && !cell(g_general, p, 5)) tick(g_general, p, 6, false);
    if (row == 6 && cell(g_general, p, 6)) tick(g_general, p, 5, true);
  }
}

namespace {
// The SAV and plot-on-screen grids: one row per pattern (at least 4).
void lay_out_ranges(int grid, bool on_for(int p)) {
  const int n = npatt(), rows = std::max(n, 4);
  gui::grid_rows(page_of(grid), grid, rows);
  for (int r = 1; r <= rows; ++r) {
    gui::grid_row_label(page_of(grid), grid, r, r <= n ? "Pattern " + std::to_string(r) : "");
    if (r > n)
      for (int c = 1; c <= 3; ++c) read_only(grid, c, r, true);
  }
  for (int p = 1; p <= n; ++p) {
    const bool on = on_for(p);
    tick(grid, 1, p, on);
    if (on) {
      gui::put_cell_real(page_of(grid), grid, 2, p, job.pattern(p).TwoTh1);
      gui::put_cell_real(page_of(grid), grid, 3, p, job.pattern(p).TwoTh2);
    }
    read_only(grid, 2, p, !on);
    read_only(grid, 3, p, !on);
  }
}
// The pattern number is ignored: SAV is a state of the whole job, so the boxes of all patterns
// start on or off together.
bool sav_on(int) { return job.Rpa == 2; }
bool plot_on(int p) { return job.pattern(p).Ls2 == 4; }
// A range cell: its value, the job's when it holds what was put.
std::map<std::pair<int, int>, std::string> range_shown;
// Returns the job's own number while the text is as it was put, so a value the cell shows rounded
// is not altered by OK. An edited cell that is empty or unreadable gives 0. The key joins grid and
// column: 1525 and 2 give 15252.
float range_value(int grid, int col, int p, float current) {
  const std::string t = gui::get_cell_text(page_of(grid), grid, col, p);
  const auto it = range_shown.find({grid * 10 + col, p});
  if (it != range_shown.end() && it->second == t) return current;
  return static_cast<float>(gui::get_cell_real(page_of(grid), grid, col, p).value_or(0.0));
}
void remember_ranges(int grid) {
  for (int p = 1; p <= npatt(); ++p)
    for (int c = 2; c <= 3; ++c) range_shown[{grid * 10 + c, p}] = gui::get_cell_text(page_of(grid), grid, c, p);
}
}  // namespace

void dialogtab_patterns(std::string_view mode) {
  const int n = npatt();
  if (is_mode(mode, 'F')) {
    for (int g : {g_bac, g_fou, g_hkl, g_prf, g_sub}) {
      label_rows(g);
      head_columns(g, n);
    }
    for (int p = 1; p <= n; ++p) {
      const pcr_pattern& r = job.pattern(p);
      if (r.Ppl == 2 || r.Ppl == 3) {
        tick(g_bac, p, 1, r.Ppl == 2);
        tick(g_bac, p, 2, r.Ppl == 3);
      }
      for (int row = 1; row <= 4; ++row) tick(g_fou, p, row, r.Fou == row);
      for (int row = 1; row <= 5; ++row) tick(g_hkl, p, row, r.Hkl == row);
      // A row heading belongs to the whole grid, so one such pattern changes it for the columns of
      // all patterns.
      if (r.Hkl == 1 && std::abs(r.Job) > 1) gui::grid_row_label(p_hkl, g_hkl, 1, hkl_calculation_row);
      const int prf = r.Prf == -3 ? 1 : r.Prf;
      for (int row = 1; row <= 5; ++row) tick(g_prf, p, row, prf == row);
      // Ipr is shared with the General tab, where row 4 shows the value 1; here rows 1 and 2 stand
      // for 2 and 3.
      if (r.Ipr == 2) tick(g_sub, p, 1, true);
      if (r.Ipr == 3) tick(g_sub, p, 2, true);
      for (int g : {g_bac, g_fou, g_hkl, g_prf, g_sub}) remember_column(g, p);
    }
    lay_out_ranges(g_sav, sav_on);
    lay_out_ranges(g_plot, plot_on);
    remember_ranges(g_sav);
    remember_ranges(g_plot);
    for (int g : {g_sav, g_plot})
      for (int p = 1; p <= n; ++p) remember_column(g, p);
    return;
  }
  if (is_mode(mode, 'S')) {
    sav_touched = false;
    // range_value is handed -1 as the job's value and gives it back for a text left alone, so a
    // result other than -1 means that a limit was edited.
    for (int p = 1; p <= n; ++p)
      if (column_changed(g_sav, p) || range_value(g_sav, 2, p, -1) != -1 || range_value(g_sav, 3, p, -1) != -1)
        sav_touched = true;
    bool any_sav = false;
    for (int p = 1; p <= n; ++p) {
      pcr_pattern& r = job.pattern(p);
      if (column_changed(g_bac, p)) {
        const int row = only_row(g_bac, p);
        r.Ppl = row == 0 ? 0 : row + 1;
      }
      if (column_changed(g_fou, p)) r.Fou = only_row(g_fou, p);
      if (column_changed(g_hkl, p)) r.Hkl = only_row(g_hkl, p);
      if (column_changed(g_prf, p)) r.Prf = only_row(g_prf, p);
      if (column_changed(g_sub, p)) {
        // With no ticked row Ipr stays as the General tab's store, which runs first, has left it;
        // a ticked row replaces that value.
        const int row = only_row(g_sub, p);
        if (row) r.Ipr = row + 1;
      }
      if (cell(g_sav, 1, p)) any_sav = true;
    }
    // Rpa 2 is set before info_output looks at the RPA and CIF boxes, which replace it when
    // ticked.
    if (any_sav) {
      job.Rpa = 2;
      for (int p = 1; p <= n; ++p) {
        job.pattern(p).TwoTh1 = range_value(g_sav, 2, p, job.pattern(p).TwoTh1);
        job.pattern(p).TwoTh2 = range_value(g_sav, 3, p, job.pattern(p).TwoTh2);
      }
    }
    // Runs after the SAV limits, on the same two fields. If the SAV start was edited to 10 and the
    // plot cell left alone, range_value gets 10 as the current value and returns it; an edited
    // plot cell wins. Ls2 4 likewise replaces what the General tab stored.
    for (int p = 1; p <= n; ++p)
      if (cell(g_plot, 1, p)) {
        job.pattern(p).Ls2 = 4;
        job.pattern(p).TwoTh1 = range_value(g_plot, 2, p, job.pattern(p).TwoTh1);
        job.pattern(p).TwoTh2 = range_value(g_plot, 3, p, job.pattern(p).TwoTh2);
      }
    return;
  }
  if (!is_mode(mode, 'M') || grid_msg.from != grid_msg.to) return;
  const int grid = grid_msg.v2, col = grid_msg.to.column, row = grid_msg.to.row;
  if (grid == g_bac || grid == g_fou || grid == g_hkl || grid == g_prf) {
    // Ticking a row clears the others, so a click leaves one choice at most in the column;
    // clearing the ticked row leaves none, which only_row reports as 0.
    if (cell(grid, col, row)) {
      const int rows = gui::grid_row_count(page_of(grid), grid);
      for (int r = 1; r <= rows; ++r)
        if (r != row) tick(grid, col, r, false);
    }
  } else if (grid == g_sav && col == 1) {
    const bool on = cell(g_sav, 1, row);
    for (int p = 1; p <= n; ++p) {
      tick(g_sav, 1, p, on);
      read_only(g_sav, 2, p, !on);
      read_only(g_sav, 3, p, !on);
    }
  } else if (grid == g_plot && col == 1) {
    const bool on = cell(g_plot, 1, row);
    read_only(g_plot, 2, row, !on);
    read_only(g_plot, 3, row, !on);
  }
}

namespace {
std::map<std::pair<int, int>, std::string> dis_shown;  // distance cells as put: (column, phase)
// Does for the distance grid what range_value does for the limits: an unchanged text returns the
// job's number, and a new one that is empty, unreadable or not above 0 gives 0.
float dis_value(int col, int i, float current) {
  const std::string t = text_of(col, i);
  const auto it = dis_shown.find({col, i});
  if (it != dis_shown.end() && it->second == t) return current;
  const double v = gui::get_cell_real(p_dis, g_dis, col, i).value_or(0.0);
  return v > 0 ? static_cast<float>(v) : 0.0f;
}
int dis_count(int col, int i) {
  return std::max(0, static_cast<int>(gui::get_cell_integer(p_dis, g_dis, col, i).value_or(0)));
}
// The width needed for one kind of name column. A locked count cell belongs to a phase without the
// BVS box and does not widen the grid.
int largest_in(int col) {
  int m = 0;
  for (int i = 1; i <= nph(); ++i)
    if (editable(col, i)) m = std::max(m, dis_count(col, i));
  return m;
}
}  // namespace

// Jvi is spread over two grids (1 and 2 in g_sch, 11 in g_int) and Jdi over two more (3 and 4 in
// g_dis; 1, -1 and 2 in g_atm), so the store has to merge the boxes of two grids into one value
// each time.
void dialogtab_phases(std::string_view mode) {
  const int n = nph();
  if (is_mode(mode, 'F')) {
    label_rows(g_sch);
    label_rows(g_int);
    head_columns(g_sch, n);
    head_columns(g_int, n);
    for (int i = 1; i <= n; ++i) {
      const pcr_phase& ph = job.phase(i);
      if (ph.Jvi == 1 || ph.Jvi == 2) {
        tick(g_sch, i, 1, ph.Jvi == 1);
        tick(g_sch, i, 2, ph.Jvi == 2);
      }
      tick(g_int, i, 1, ph.Jvi == 11);
      remember_column(g_sch, i);
      remember_column(g_int, i);
    }
    // Cleared before the early return, so texts from an earlier opening of the dialog cannot match
    // later.
    dis_shown.clear();
    if (!any_atoms()) return;
    int cations = 0, anions = 0;
    for (int i = 1; i <= n; ++i) {
      cations = std::max(cations, job.phase(i).N_cations);
      anions = std::max(anions, job.phase(i).N_anions);
    }
    cations = std::min(cations, 16);
    anions = std::min(anions, 16);
    def_outpha_dis(cations, anions, n, false);
    for (int i = 1; i <= n; ++i) {
      const pcr_phase& ph = job.phase(i);
      tick(g_dis, c_gc, i, ph.Jdi == 3);
      tick(g_dis, c_bvs, i, ph.Jdi == 4);
      const bool distances = ph.Jdi == 3 || ph.Jdi == 4;
      if (distances) {
        gui::put_cell_real(p_dis, g_dis, c_dist, i, static_cast<double>(ph.Max_dst_dist));
        gui::put_cell_real(p_dis, g_dis, c_angle, i, static_cast<double>(ph.Max_dst_ang));
        dis_shown[{c_dist, i}] = text_of(c_dist, i);
        dis_shown[{c_angle, i}] = text_of(c_angle, i);
      }
      read_only(g_dis, c_dist, i, !distances);
      read_only(g_dis, c_angle, i, !distances);
      // The word is independent of Jdi: with Jdi 3 and the word BVS both boxes are ticked, and the
      // store turns the two ticks back into the same pair.
      const bool bvs = ph.bvs_word.trimmed() == "BVS";
      const int last = c_names + cations + anions - 1;
      if (bvs) {
        tick(g_dis, c_bvs, i, true);
        gui::put_cell_integer(p_dis, g_dis, c_ncat, i, ph.N_cations);
        gui::put_cell_integer(p_dis, g_dis, c_nan, i, ph.N_anions);
        gui::put_cell_real(p_dis, g_dis, c_tol, i, static_cast<double>(ph.Tolerance));
        dis_shown[{c_tol, i}] = text_of(c_tol, i);
        for (int j = 1; j <= cations; ++j) {
          if (j <= ph.N_cations) gui::put_cell_text(p_dis, g_dis, c_names + j - 1, i, ph.cations(j).trimmed());
          read_only(g_dis, c_names + j - 1, i, j > ph.N_cations);
        }
        for (int j = 1; j <= anions; ++j) {
          if (j <= ph.N_anions) gui::put_cell_text(p_dis, g_dis, c_names + cations + j - 1, i, ph.anions(j).trimmed());
          read_only(g_dis, c_names + cations + j - 1, i, j > ph.N_anions);
        }
      } else {
        for (int c = c_ncat; c <= last; ++c) read_only(g_dis, c, i, true);
      }
    }
    const int cols = std::max(n, 10);
    gui::grid_columns(p_atm, g_atm, std::vector<int>(cols, 1));
    label_rows(g_atm);
    head_columns(g_atm, n);
    for (int i = 1; i <= n; ++i) {
      const int jdi = job.phase(i).Jdi;
      tick(g_atm, i, 1, jdi == 1);
      tick(g_atm, i, 2, jdi == -1);
      tick(g_atm, i, 3, jdi == 2);
      // Jdi 3 and 4 are set in the distance grid, so the column is closed here and offers no
      // second choice for the same field.
      if (jdi == 3 || jdi == 4) {
        gui::grid_column_label(p_atm, g_atm, i, "-");
        for (int r = 1; r <= 3; ++r) read_only(g_atm, i, r, true);
      }
      remember_column(g_atm, i);
    }
    return;
  }
  if (is_mode(mode, 'S')) {
    const bool atoms = any_atoms();
    for (int i = 1; i <= n; ++i) {
      pcr_phase& ph = job.phase(i);
      if (column_changed(g_sch, i)) {
        const int row = only_row(g_sch, i);
        ph.Jvi = row;
      }
      // Tested after g_sch, so a newly ticked box gives Jvi 11 whatever that grid has stored.
      if (ph.Jbt == 2 && column_changed(g_int, i) && cell(g_int, i, 1)) ph.Jvi = 11;
      if (atoms) {
        // Rebuilt from the boxes for each phase, without a test for changes; the values 1, -1 and
        // 2, which the distance grid cannot show, are put back from g_atm below.
        ph.bvs_word = "";
        ph.Jdi = cell(g_dis, c_gc, i) ? 3 : 0;
        if (cell(g_dis, c_bvs, i)) {
          // Both boxes ticked give Jdi 3 plus the word; the BVS box alone gives 4.
          if (ph.Jdi == 0) ph.Jdi = 4;
          ph.bvs_word = "BVS";
        }
        if (ph.Jdi == 3 || ph.Jdi == 4) {
          ph.Max_dst_dist = dis_value(c_dist, i, ph.Max_dst_dist);
          ph.Max_dst_ang = dis_value(c_angle, i, ph.Max_dst_ang);
        }
        if (ph.bvs_word.trimmed() == "BVS") {
          ph.N_cations = std::min(dis_count(c_ncat, i), layout_cations);
          ph.N_anions = std::min(dis_count(c_nan, i), layout_anions);
          ph.Tolerance = dis_value(c_tol, i, ph.Tolerance);
          for (int j = 1; j <= ph.N_cations; ++j)
            ph.cations(j) = editable(c_names + j - 1, i) ? text_of(c_names + j - 1, i) : std::string();
          for (int j = 1; j <= ph.N_anions; ++j)
            ph.anions(j) = editable(c_names + layout_cations + j - 1, i)
                               ? text_of(c_names + layout_cations + j - 1, i)
                               : std::string();
        }
        if (column_changed(g_atm, i)) {
          // A row ticked in a changed column takes precedence over the distance boxes; without one
          // the Jdi built above stands.
          const int row = only_row(g_atm, i);
          if (row) ph.Jdi = row == 1 ? 1 : row == 2 ? -1 : 2;
        } else {
          // Jdi was reset above, so an untouched choice must be stored again, rows 1, 2 and 3
          // giving 1, -1 and 2, unless the distance grid has claimed the field.
          const int row = only_row(g_atm, i);
          if (row && !(ph.Jdi == 3 || ph.Jdi == 4)) ph.Jdi = row == 1 ? 1 : row == 2 ? -1 : 2;
        }
      }
      if (ph.Jvi != 0 || ph.Jdi != 0) ph.More = 1;
    }
    return;
  }
  if (!is_mode(mode, 'M') || grid_msg.from != grid_msg.to) return;
  const int grid = grid_msg.v2, col = grid_msg.to.column, row = grid_msg.to.row;
  if (grid == g_sch || grid == g_atm) {
    if (cell(grid, col, row)) {
      const int rows = gui::grid_row_count(page_of(grid), grid);
      for (int r = 1; r <= rows; ++r)
        if (r != row) tick(grid, col, r, false);
    }
  } else if (grid == g_dis) {
    const int i = row;
    const bool gc = cell(g_dis, c_gc, i), bvs = cell(g_dis, c_bvs, i);
    if (col == c_gc) {
      read_only(g_dis, c_dist, i, !(gc || bvs));
      read_only(g_dis, c_angle, i, !(gc || bvs));
    } else if (col == c_bvs) {
      if (bvs) {
        // The name cells are not opened here: that follows from the counts, whose change rebuilds
        // the grid and its locks.
        for (int c : {c_dist, c_angle, c_ncat, c_nan}) read_only(g_dis, c, i, false);
      } else {
        for (int c = c_ncat; c < c_names + layout_cations + layout_anions; ++c) read_only(g_dis, c, i, true);
        read_only(g_dis, c_dist, i, !gc);
        read_only(g_dis, c_angle, i, !gc);
      }
    } else if (col == c_ncat) {
      // If two phases ask for 2 and 4 cations, the grid gets 4 cation columns. The last argument
      // carries the texts already typed over to the new layout.
      def_outpha_dis(largest_in(c_ncat), layout_anions, n, true);
    } else if (col == c_nan) {
      def_outpha_dis(layout_cations, largest_in(c_nan), n, true);
    }
  }
}

// Fills the three tabs, routes grid changes to their "M" mode and, on OK, calls their "S" mode;
// Cancel leaves the loop before the job is written. Values that several controls share are settled
// here after the tabs have stored.
void info_output() {
  // The maps outlive the dialog, so entries of an earlier opening could make a changed column or
  // cell look untouched.
  shown_columns.clear();
  range_shown.clear();
  gui::load_dialog(dlg_output);
  // A Pcr other than 1 is shown as item 2 and is kept unless the user picks the other item: a Pcr
  // of 0 stays 0.
  const int pcr_item = job.Pcr == 1 ? 1 : 2;
  gui::put_choice(dlg_output, lst_pcr, pcr_item);
  if (job.NPATT > 1)
    gui::put_state(dlg_output, chk_single, gui::field_state::disabled);
  else
    gui::put_check(dlg_output, chk_single, job.single_pattern_form != 0);
  const bool single_shown = gui::get_check(dlg_output, chk_single);
  // Rpa serves three choices: 1 ticks RPA, -1 and below tick CIF, and 2 turns on the SAV grid.
  if (job.Rpa <= -1) gui::put_check(dlg_output, chk_cif, true);
  if (job.Rpa == 1) gui::put_check(dlg_output, chk_rpa, true);
  if (job.Sym > 0) gui::put_check(dlg_output, chk_sym, true);
  const bool rpa_shown = gui::get_check(dlg_output, chk_rpa), cif_shown = gui::get_check(dlg_output, chk_cif),
             sym_shown = gui::get_check(dlg_output, chk_sym);
  dialogtab_general("F");
  if (job.Rpa == 1 || job.Rpa == -1) gui::tab_state(tab_patterns, sub_patterns, p_sav, false);
  dialogtab_patterns("F");
  if (!any_atoms()) {
    gui::tab_state(tab_phases, sub_phases, p_dis, false);
    gui::tab_state(tab_phases, sub_phases, p_atm, false);
  }
  if (!any_integrated()) gui::tab_state(tab_phases, sub_phases, p_int, false);
  dialogtab_phases("F");

  gui::enable_messages(gui::msg_kind::field_changed, true);
  gui::show_dialog(dlg_output, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_output) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v1 == m.v2 && m.v1 == chk_rpa && gui::get_check(dlg_output, chk_rpa))
        gui::put_check(dlg_output, chk_cif, false);
      if (m.v1 == m.v2 && m.v1 == chk_cif && gui::get_check(dlg_output, chk_cif))
        gui::put_check(dlg_output, chk_rpa, false);
      // The SAV tab is open just while neither box is ticked, as all three choices write Rpa.
      if (m.v2 == chk_rpa || m.v2 == chk_cif)
        gui::tab_state(tab_patterns, sub_patterns, p_sav,
                       !gui::get_check(dlg_output, chk_rpa) && !gui::get_check(dlg_output, chk_cif));
      grid_msg = m;
      switch (m.v2) {
        case g_general:
        case g_sim: dialogtab_general("M"); break;
        case g_bac:
        case g_fou:
        case g_hkl:
        case g_prf:
        case g_sub:
        case g_sav:
        case g_plot: dialogtab_patterns("M"); break;
        case g_int:
        case g_atm:
        case g_sch:
        case g_dis: dialogtab_phases("M"); break;
        default: break;
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_output.htm");
      const int front = gui::get_tab(dlg_output, tab_main);
      open_help(front == tab_general    ? "dialog_outputgeneral.htm"
                : front == tab_patterns ? "dialog_outputpattern.htm"
                                        : "dialog_outputphase.htm");
      continue;
    }
    if (m.v1 != 1) continue;
    // OK. Nothing here is refused, so the tabs store one after the other.
    const bool rpa = gui::get_check(dlg_output, chk_rpa), cif = gui::get_check(dlg_output, chk_cif);
    const bool rpa_left = rpa == rpa_shown && cif == cif_shown;
    const int rpa_before = job.Rpa;
    // Zeroed so that a 2 found after the stores comes from the SAV grid. An Rpa of -2 shows as
    // CIF: with nothing touched it goes to 0, then to -1, and rpa_before brings back -2. If the
    // user clears the box and SAV is off, 0 remains.
    job.Rpa = 0;
    // The order counts: the Patterns store may replace the Ls2 and Ipr that the General store has
    // just written.
    dialogtab_general("S");
    dialogtab_patterns("S");
    dialogtab_phases("S");
    const int pcr = gui::get_choice(dlg_output, lst_pcr);
    if (pcr != pcr_item) job.Pcr = pcr == 2 ? 2 : 1;
    if (job.NPATT > 1)
      job.single_pattern_form = 0;
    else if (gui::get_check(dlg_output, chk_single) != single_shown)
      job.single_pattern_form = gui::get_check(dlg_output, chk_single) ? 1 : 0;
    if (rpa) job.Rpa = 1;
    if (cif) job.Rpa = -1;
    // RPA, CIF and SAV as they were shown: the job's value stays.
    if (rpa_left && !sav_touched) job.Rpa = rpa_before;
    if (gui::get_check(dlg_output, chk_sym) != sym_shown) job.Sym = gui::get_check(dlg_output, chk_sym) ? 1 : 0;
    break;
  }
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::unload_dialog(dlg_output);
}

}  // namespace pendrask
