// The user scattering-factor sub-dialog (122) of the Patterns dialog: the
// pattern's additional scattering sets, analytic ones (or their dispersion
// terms alone) one row each in grid 1193, tables as blocks of rows in grid
// 1194.
//
// The sign of Nsc gives every set of the pattern one form in the control
// file, so the dialog keeps one form too: an OK with analytic rows and tables
// both is refused. OK reads and checks every row first and stores only when
// all are sound (at most 16 sets, 59 points a table); after a message the
// dialog stays open with the job untouched. An OK after nothing was edited
// stores nothing. A row of symbol and b is taken only for neutron data, a
// row of nine coefficients only for other data (kind 0 is the one or the
// other by the data).
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

constexpr int dlg_scatter = 122;
constexpr int fld_total = 1188, chk_analytic = 1189, fld_analytic = 1186, grd_analytic = 1193, chk_table = 1192,
              fld_table = 1297, grd_table = 1194;
constexpr int yellow = 255 + 256 * 255;
constexpr std::string_view cell_format = "(f12.5)";
constexpr int max_points = 59;

void set_state(int ctl, bool on) {
  gui::put_state(dlg_scatter, ctl, on ? gui::field_state::enabled : gui::field_state::disabled);
}
bool has(int grid, int col, int row) { return gui::cell_has_value(dlg_scatter, grid, col, row); }
void put(int grid, int col, int row, float v) {
  gui::put_cell_real(dlg_scatter, grid, col, row, static_cast<double>(v), cell_format);
}
void clear(int grid, int col, int row) { gui::clear_cell(dlg_scatter, grid, col, row); }
std::optional<float> real_of(int grid, int col, int row) {
  const auto v = gui::get_cell_real(dlg_scatter, grid, col, row);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}
int count_of(int ctl) { return static_cast<int>(gui::get_integer(dlg_scatter, ctl).value_or(0)); }

// The grid of a count: enabled when the count is not 0.
void follow_count(int count_field, int grid) { set_state(grid, count_of(count_field) != 0); }

bool neutron(int p) {
  const int j = std::abs(job.pattern(p).Job);
  return j == 1 || j == 3;
}

// The sets OK would store, read from the grids.
struct read_sets {
  std::vector<scattering_set> sets;
  int nsc = 0;
};

// Reads and checks both grids; nullopt after the message.
std::optional<read_sets> read_grids(int p) {
  const int na = count_of(fld_analytic), nt = count_of(fld_table);
  if (na > 0 && nt > 0) {
    error_message("Input values are incorrect");
    return std::nullopt;
  }
  read_sets out;
  const pcr_pattern& pat = job.pattern(p);
  for (int r = 1; r <= na; ++r) {
    int m = 0;
    while (m < 12 && has(grd_analytic, m + 1, r)) ++m;
    scattering_set s = pat.scattering(r);  // what the row does not give stays
    // Kind 0 is b alone for neutron data and nine coefficients for other
    // data: the other form would be written as one the file cannot read back.
    const bool n_data = neutron(p);
    if ((m != 2 && m != 3 && m != 10 && m != 12) || (m == 2 && !n_data) || (m == 12 && n_data)) {
      error_message("Format is incompatible");
      return std::nullopt;
    }
    s.symbol = gui::get_cell_text(dlg_scatter, grd_analytic, 1, r);
    std::vector<float> v;
    for (int c = 2; c <= m; ++c) {
      const auto x = real_of(grd_analytic, c, r);
      if (!x) {
        error_message("Format is incompatible");
        return std::nullopt;
      }
      v.push_back(*x);
    }
    s.Dfp = v[0];
    if (m == 2) {
      s.kind = 0;
    } else {
      s.Dfpp = v[1];
      s.kind = m == 3 ? 2 : m == 10 ? 1 : 0;
      for (int k = 3; k <= m - 1; ++k) s.values(k - 2) = v[static_cast<std::size_t>(k - 1)];
    }
    out.sets.push_back(s);
  }
  if (nt > 0) {
    const int rows = gui::grid_row_count(dlg_scatter, grd_table);
    int row = 1;
    for (int t = 1; t <= nt; ++t) {
      if (row > rows || !has(grd_table, 1, row)) {
        error_message("Input values are incorrect");
        return std::nullopt;
      }
      scattering_set s = pat.scattering(t);
      s.symbol = gui::get_cell_text(dlg_scatter, grd_table, 1, row);
      s.Dfp = real_of(grd_table, 2, row).value_or(0.0f);
      s.Dfpp = real_of(grd_table, 3, row).value_or(0.0f);
      s.kind = 0;
      // The points: the rows up to the next Symbol, each whose Sin_T/L holds a
      // value (the separator row the display leaves after a set has none).
      int n = 0;
      int r = row;
      do {
        if (has(grd_table, 4, r)) {
          const auto stl = real_of(grd_table, 4, r), f = real_of(grd_table, 5, r);
          if (!stl || !f || n == max_points) {
            error_message("Input values are incorrect");
            return std::nullopt;
          }
          ++n;
          s.stl(n) = *stl;
          s.values(n) = *f;
        }
        ++r;
      } while (r <= rows && !has(grd_table, 1, r));
      if (n == 0) {
        error_message("Input values are incorrect");
        return std::nullopt;
      }
      s.npoints = n;
      s.stl(n + 1) = -100.0f;
      out.sets.push_back(s);
      row = r;
    }
  }
  out.nsc = nt > 0 ? -nt : na;
  return out;
}

}  // namespace

void dialog_scatter(int p) {
  gui::load_dialog(dlg_scatter);
  gui::put_colours(dlg_scatter, fld_analytic, -1, yellow);
  gui::put_colours(dlg_scatter, fld_table, -1, yellow);
  gui::dialog_title(dlg_scatter, "User given Scattering Sets: Pattern " + std::to_string(p));
  const pcr_pattern& pat = job.pattern(p);
  const int n = std::min(std::abs(pat.Nsc), max_scattering_sets);
  gui::put_integer(dlg_scatter, fld_total, std::abs(pat.Nsc));
  int na = 0, t = 0;
  for (int j = 1; j <= n; ++j) {
    const scattering_set& s = pat.scattering(j);
    const bool table = s.kind == 0 && !neutron(p) && pat.Nsc < 0;
    if (s.kind < 0 || s.kind > 2) continue;
    if (table) {
      ++t;
      gui::put_cell_text(dlg_scatter, grd_table, 1, t, s.symbol.trimmed());
      put(grd_table, 2, t, s.Dfp);
      put(grd_table, 3, t, s.Dfpp);
      for (int k = 1; k <= std::min(s.npoints, max_points); ++k) {
        put(grd_table, 4, t, s.stl(k));
        put(grd_table, 5, t, s.values(k));
        ++t;
        for (int c = 1; c <= 3; ++c) clear(grd_table, c, t);
      }
      continue;
    }
    ++na;
    gui::put_cell_text(dlg_scatter, grd_analytic, 1, na, s.symbol.trimmed());
    put(grd_analytic, 2, na, s.Dfp);
    const int last = s.kind == 0 && neutron(p) ? 0 : s.kind == 1 ? 7 : s.kind == 2 ? 0 : 9;
    if (!(s.kind == 0 && neutron(p))) put(grd_analytic, 3, na, s.Dfpp);
    for (int k = 1; k <= last; ++k) put(grd_analytic, 3 + k, na, s.values(k));
  }
  const int nt = n - na;
  if (n == 0) {
    for (int c : {fld_analytic, fld_table, grd_analytic, grd_table}) set_state(c, false);
  } else {
    if (na == 0) {
      set_state(fld_analytic, false);
      set_state(grd_analytic, false);
    } else {
      gui::put_check(dlg_scatter, chk_analytic, true);
    }
    if (nt == 0) {
      set_state(fld_table, false);
      set_state(grd_table, false);
    } else {
      gui::put_check(dlg_scatter, chk_table, true);
    }
  }
  gui::put_integer(dlg_scatter, fld_analytic, na);
  gui::put_integer(dlg_scatter, fld_table, nt);
  gui::show_dialog(dlg_scatter, gui::show_mode::own_loop);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  bool edited = false;
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_scatter) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v2 == fld_analytic || m.v2 == fld_table || m.v2 == grd_analytic || m.v2 == grd_table) edited = true;
      if (m.v2 == fld_analytic) follow_count(fld_analytic, grd_analytic);
      if (m.v2 == fld_table) follow_count(fld_table, grd_table);
      if (m.v1 == chk_analytic && m.v2 == chk_analytic) {
        const bool on = gui::get_check(dlg_scatter, chk_analytic);
        set_state(fld_analytic, on);
        if (on) follow_count(fld_analytic, grd_analytic);
        else set_state(grd_analytic, false);
      }
      if (m.v1 == chk_table && m.v2 == chk_table) {
        const bool on = gui::get_check(dlg_scatter, chk_table);
        set_state(fld_table, on);
        if (on) follow_count(fld_table, grd_table);
        else set_state(grd_table, false);
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_patscatterform.htm");
      continue;
    }
    if (m.v1 != 1) continue;
    if (!edited) break;
    const auto sets = read_grids(p);
    if (!sets) continue;
    pcr_pattern& w = job.pattern(p);
    for (std::size_t j = 0; j < sets->sets.size(); ++j) w.scattering(static_cast<int>(j) + 1) = sets->sets[j];
    w.Nsc = sets->nsc;
    break;
  }
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::unload_dialog(dlg_scatter);
}

}  // namespace pendrask
