// The magnetic atom dialogs of a phase: model 1 (178: atoms, magnetic values,
// other values or basis-function coefficients), model 5 (183: atoms and
// moments), model 10 (185: atoms, magnetic, anisotropic or form-factor rows
// by thermal type) and model 15 (189: the same with displacement vectors).
//
// One dialog record serves the four: the atom grid, and the further grids
// whose rows list (atom, slots) pairs: every atom in models 1 and 5, the
// atoms whose thermal type asks for them in models 10 and 15, and one row per
// displacement vector in model 15. A further grid is rebuilt from the
// dialog's copy of the atoms whenever its list changes, with what it showed
// kept. OK reads every grid first and stores all or nothing (the dialog stays
// open on "Some Cells are undefined"). A thermal type outside 0 to 5 is kept
// while its menu is left alone; Ndvk is 0 to 6 (vector m uses slots 7m+12 to
// 7m+18 of the atom's 64).
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "editor/pendrask_atoms.h"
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

#include "editor/pendrask_atoms_tables.inc"

constexpr std::string_view text_undefined = "Some Cells are undefined";
constexpr int max_vectors = 6;
constexpr int col_combo = 15, col_last = 16;

// A row of a further grid: the atom (0-based), the slots of its value pairs
// (0: a pair left empty and read-only), and for a displacement row its vector.
struct sub_row {
  int atom;
  std::vector<int> slots;
  int vector = 0;
  bool operator==(const sub_row&) const = default;
};

std::vector<int> slot_range(int first, int last) {
  std::vector<int> v;
  for (int s = first; s <= last; ++s) v.push_back(s);
  return v;
}

struct magnetic_dialog {
  int model, ph, dlg, grid_atoms;
  bool isy2 = false;
  std::vector<pcr_atom> work;
  std::vector<int> grids;                        // the further grids
  std::vector<std::vector<sub_row>> rows;        // their rows
  param_histogram h;

  int first_pair() const { return model == 5 ? 3 : 5; }
  bool has_combo() const { return model == 10 || model == 15; }
  int n() const { return static_cast<int>(work.size()); }
  int option(int i) const { return gui::get_cell_option(dlg, grid_atoms, col_combo, i + 1); }
  // The thermal type a row asks for: its option, or the atom's own when the menu shows none.
  int nt(int i) const { return option(i) ? option(i) - 1 : work[static_cast<std::size_t>(i)].N_t; }
  int vectors(int i) const {
    const auto v = gui::get_cell_integer(dlg, grid_atoms, col_last, i + 1);
    return std::clamp(static_cast<int>(v.value_or(0)), 0, max_vectors);
  }

  // The rows each further grid lists for the atoms as the atom grid shows them.
  std::vector<std::vector<sub_row>> lists() const {
    std::vector<std::vector<sub_row>> l(grids.size());
    for (int i = 0; i < n(); ++i) {
      const int t = nt(i);
      if (model == 1) {
        if (!isy2) l[0].push_back({i, slot_range(6, 12)});
        if (isy2) {
          std::vector<int> s = slot_range(6, 11);
          for (int k : {13, 14, 15, 12}) s.push_back(k);
          l[1].push_back({i, s});
        } else {
          l[1].push_back({i, {13, 14, 15, 0, 0, 0, 0, 0, 0, 0}});
        }
      } else if (model == 5) {
        l[0].push_back({i, slot_range(6, 10)});
      } else {
        if (t == 1 || t == 3) l[0].push_back({i, slot_range(6, 12)});
        if (t == 2 || t == 3) l[1].push_back({i, model == 10 ? slot_range(13, 18) : std::vector<int>{13, 14, 15, 16, 17, 18, 0}});
        if (t == 4 && model == 10) l[1].push_back({i, slot_range(19, 32)});
        if (model == 15)
          for (int m = 1; m <= vectors(i); ++m) l[2].push_back({i, slot_range(7 * m + 12, 7 * m + 18), m});
      }
    }
    return l;
  }

  // A further grid's rows back into the copy of the atoms; false when a cell holds no number.
  bool take(std::size_t g) {
    bool ok = true;
    const int id = grids[g];
    for (std::size_t r = 0; r < rows[g].size(); ++r) {
      const sub_row& x = rows[g][r];
      pcr_atom& a = work[static_cast<std::size_t>(x.atom)];
      const int row = static_cast<int>(r) + 1;
      for (std::size_t k = 0; k < x.slots.size(); ++k)
        if (x.slots[k]) ok = read_pair(dlg, id, 2 * static_cast<int>(k) + 1, row, a.value(x.slots[k]), a.code(x.slots[k])) && ok;
      if (x.vector) {
        const auto dep = gui::get_cell_integer(dlg, id, 15, row), dvek = gui::get_cell_integer(dlg, id, 16, row);
        const auto in_range = [](const std::optional<long>& v) { return v && *v >= dep_lo && *v <= dep_hi; };
        if (in_range(dep)) a.Mag(x.vector + 1) = static_cast<int>(*dep);
        else ok = false;
        if (in_range(dvek)) a.Vek(x.vector + 1) = static_cast<int>(*dvek);
        else ok = false;
      }
    }
    return ok;
  }

  void labels_1364() {
    // Model 10's layouts: form factors only, betas only, or both (the template's heads).
    const auto& l = rows[1];
    const bool ff = std::any_of(l.begin(), l.end(), [](const sub_row& r) { return r.slots.size() == 14; });
    const bool an = std::any_of(l.begin(), l.end(), [](const sub_row& r) { return r.slots.size() == 6; });
    std::vector<int> cols;
    for (int c = 1; c <= (ff ? 28 : 14); ++c) cols.push_back(c);
    gui::grid_columns(dlg, grids[1], cols);
    for (int k = 0; k < (ff ? 14 : 7); ++k) {
      std::string head(ff_heads[static_cast<std::size_t>(k)]);
      if (!ff) head = k < 6 ? std::string(aniso_heads[static_cast<std::size_t>(k)]) : " ";
      else if (!an) head = "F" + std::to_string(k + 1);
      gui::grid_column_label(dlg, grids[1], 2 * k + 1, head);
    }
    if (!ff) {
      gui::column_read_only(dlg, grids[1], 13, true);
      gui::column_read_only(dlg, grids[1], 14, true);
    }
  }

  void show(std::size_t g) {
    const int id = grids[g];
    const auto& l = rows[g];
    grid_enable(dlg, id, !l.empty() && !(model == 1 && g == 0 && isy2));
    if (model == 10 && g == 1) labels_1364();
    gui::grid_rows(dlg, id, static_cast<int>(l.size()));
    for (std::size_t r = 0; r < l.size(); ++r) {
      const int row = static_cast<int>(r) + 1;
      const pcr_atom& a = work[static_cast<std::size_t>(l[r].atom)];
      gui::grid_row_label(dlg, id, row, atom_row_label(l[r].atom + 1));
      for (std::size_t k = 0; k < l[r].slots.size(); ++k) {
        const int c = 2 * static_cast<int>(k) + 1, s = l[r].slots[k];
        if (s) {
          put_pair(dlg, id, c, row, a.value(s), a.code(s), h);
        } else {
          gui::clear_cell(dlg, id, c, row);
          gui::clear_cell(dlg, id, c + 1, row);
          gui::cell_read_only(dlg, id, c, row, true);
          gui::cell_read_only(dlg, id, c + 1, row, true);
        }
      }
      if (model == 10 && g == 1 && l[r].slots.size() == 6 && gui::grid_column_count(dlg, id) == 28)
        for (int c = 13; c <= 28; ++c) gui::cell_read_only(dlg, id, c, row, true);
      if (l[r].vector) {
        gui::put_cell_integer(dlg, id, 15, row, a.Mag(l[r].vector + 1));
        gui::put_cell_integer(dlg, id, 16, row, a.Vek(l[r].vector + 1));
      }
    }
  }

  // Every further grid whose list changed, rebuilt (all of them when forced).
  void refresh(bool all = false) {
    const auto l = lists();
    for (std::size_t g = 0; g < grids.size(); ++g) {
      if (!all && l[g] == rows[g]) continue;
      take(g);
      rows[g] = l[g];
      show(g);
    }
  }

  void fill_atom_row(int i) {
    const pcr_atom& a = work[static_cast<std::size_t>(i)];
    const int r = i + 1;
    gui::put_cell_text(dlg, grid_atoms, 1, r, a.Atom.trimmed());
    gui::put_cell_text(dlg, grid_atoms, 2, r, a.Typ.trimmed());
    if (model != 5) {
      gui::put_cell_integer(dlg, grid_atoms, 3, r, a.Mag(1));
      gui::put_cell_integer(dlg, grid_atoms, 4, r, a.Vek(1));
    }
    for (int s = 1; s <= 5; ++s) put_pair(dlg, grid_atoms, first_pair() + 2 * (s - 1), r, a.value(s), a.code(s), h);
    if (has_combo()) {
      gui::put_cell_option(dlg, grid_atoms, col_combo, r, a.N_t >= 0 && a.N_t <= 5 ? a.N_t + 1 : 0);
      gui::put_cell_integer(dlg, grid_atoms, col_last, r, model == 10 ? a.Spc : a.Nki);
      // The species of an atom that owns a SASH record is the record's number.
      if (model == 10) gui::cell_read_only(dlg, grid_atoms, col_last, r, owns_sash(job.phase(ph).Jbt, a));
    }
  }

  void column_labels() {
    if (model == 1) {
      const int g = grids[0];
      for (int k = 0; k < 7; ++k)
        gui::grid_column_label(dlg, g, 2 * k + 1,
                               job.phase(ph).Jbt < 0 && k < 6 ? m1_magnetic_negative[static_cast<std::size_t>(k)]
                                                               : m1_magnetic[static_cast<std::size_t>(k)]);
      if (isy2) {
        gui::put_text(dlg, 4401, "");
        gui::put_text(dlg, 1397, isy_texts[1]);
        for (int k = 0; k < 10; ++k)
          gui::grid_column_label(dlg, grids[1], 2 * k + 1,
                                 k < 9 ? "C" + std::to_string(k + 1) : std::string(isy_texts[6]));
      } else {
        for (int k = 0; k < 3; ++k) gui::grid_column_label(dlg, grids[1], 2 * k + 1, m1_other[static_cast<std::size_t>(k)]);
      }
    } else if (model == 10 || model == 15) {
      const int jbt = job.phase(ph).Jbt;
      for (int k = 0; k < 6; ++k) {
        std::string head(jbt > 0 ? mag_labels_plus[static_cast<std::size_t>(k)] : mag_labels_minus[static_cast<std::size_t>(k)]);
        if (jbt < 0 && model == 10 && isy2) head = "C" + std::to_string(k + 1);
        gui::grid_column_label(dlg, grids[0], 2 * k + 1, head);
      }
    }
  }

  void fill() {
    forget_cells(dlg);
    column_labels();
    gui::put_integer(dlg, fld_atom_count, n());
    rows.assign(grids.size(), {});
    if (n() == 0) {
      grid_enable(dlg, grid_atoms, false);
      for (int g : grids) grid_enable(dlg, g, false);
      return;
    }
    atom_rows(dlg, grid_atoms, n());
    for (int i = 0; i < n(); ++i) fill_atom_row(i);
    refresh(true);
  }

  void count_changed(int count) {
    count = std::clamp(count, 0, max_phase_atoms);
    if (count == 0) {
      grid_enable(dlg, grid_atoms, false);
      for (int g : grids) grid_enable(dlg, g, false);
      return;
    }
    for (std::size_t g = 0; g < grids.size(); ++g) take(g);
    const int shown = gui::grid_row_count(dlg, grid_atoms);
    if (n() < count) work.resize(static_cast<std::size_t>(count));
    grid_enable(dlg, grid_atoms, true);
    atom_rows(dlg, grid_atoms, count);
    for (int r = shown + 1; r <= count; ++r)
      for (int c = 1; c <= gui::grid_column_count(dlg, grid_atoms); ++c) gui::clear_cell(dlg, grid_atoms, c, r);
    // The dialog's atoms are the rows shown; those past them wait in the copy.
    const std::vector<pcr_atom> all = work;
    work.resize(static_cast<std::size_t>(count));
    const auto l = lists();
    work = all;
    for (std::size_t g = 0; g < grids.size(); ++g) {
      rows[g] = l[g];
      show(g);
    }
  }

  // OK: every grid into a copy; the message of the first failure, or "".
  std::string store() {
    const int count = grid_enabled(dlg, grid_atoms) ? gui::grid_row_count(dlg, grid_atoms) : 0;
    if (n() < count) work.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      pcr_atom& a = work[static_cast<std::size_t>(i)];
      const int r = i + 1;
      a.Atom = gui::get_cell_text(dlg, grid_atoms, 1, r);
      a.Typ = gui::get_cell_text(dlg, grid_atoms, 2, r);
      bool ok = true;
      if (model != 5) {
        const auto mag = gui::get_cell_integer(dlg, grid_atoms, 3, r), vek = gui::get_cell_integer(dlg, grid_atoms, 4, r);
        if (mag) a.Mag(1) = static_cast<int>(*mag);
        if (vek) a.Vek(1) = static_cast<int>(*vek);
        ok = mag && vek;
      }
      for (int s = 1; s <= 5; ++s) ok = read_pair(dlg, grid_atoms, first_pair() + 2 * (s - 1), r, a.value(s), a.code(s)) && ok;
      if (has_combo()) {
        if (option(i)) a.N_t = option(i) - 1;
        const auto last = gui::get_cell_integer(dlg, grid_atoms, col_last, r);
        if (model == 15) {
          if (last && (*last < 0 || *last > max_vectors))
            return atom_row_label(r) + ": Ndvk must be 0 to " + std::to_string(max_vectors);
          if (last) a.Nki = a.Ndvk = static_cast<int>(*last);
          ok = ok && last;
        } else if (!gui::grid(dlg, grid_atoms)->cells[static_cast<std::size_t>(i)][col_last - 1].read_only) {
          if (last) a.Spc = static_cast<int>(*last);
          ok = ok && last;
        }
      }
      if (!ok) return std::string(text_undefined);
    }
    for (std::size_t g = 0; g < grids.size(); ++g)
      if (grid_enabled(dlg, grids[g]) && !take(g)) return std::string(text_undefined);
    const std::vector<pcr_atom> atoms(work.begin(), work.begin() + count);
    return store_phase_atoms(ph, atoms, phase_sash_for(atoms));
  }
  std::vector<std::optional<sash_record>> opened_sash;
  std::vector<std::optional<sash_record>> phase_sash_for(const std::vector<pcr_atom>& atoms) const {
    std::vector<std::optional<sash_record>> v(atoms.size());
    for (std::size_t i = 0; i < atoms.size() && i < opened_sash.size(); ++i) v[i] = opened_sash[i];
    return v;
  }

  // The bulk buttons: (grid, odd columns first..last, only when enabled).
  struct reach {
    int grid, first, last;
  };
  void bulk(int button) {
    const int p = first_pair();
    std::vector<reach> r;
    const bool fix = button == btn_fix_all_atoms;
    if (button == btn_refine_positions) r = {{grid_atoms, p, p + 4}};
    if (button == btn_refine_biso) r = {{grid_atoms, p + 6, p + 6}};
    if (model == 1 && fix) r = {{grid_atoms, 5, 13}, {grids[0], 1, 13}, {grids[1], 1, isy2 ? 19 : 5}};
    if (model == 5 && fix) r = {{grid_atoms, 3, 11}, {grids[0], 1, 9}};
    if (model == 10 && button == btn_refine_baniso) r = {{grids[1], 1, 27}};
    if (model == 10 && fix) r = {{grid_atoms, 5, 13}, {grids[0], 1, 13}, {grids[1], 1, 27}};
    if (model == 15 && button == btn_refine_baniso) r = {{grids[1], 1, 11}};
    if (model == 15 && fix) r = {{grid_atoms, 5, 13}, {grids[0], 1, 13}, {grids[1], 1, 11}, {grids[2], 1, 13}};
    for (const reach& x : r)
      if (grid_enabled(dlg, x.grid))
        reput_columns(dlg, x.grid, odd_columns(x.first, x.last), gui::grid_row_count(dlg, x.grid), !fix);
  }
};

void run(int model, int ph, int dlg, int grid_atoms, std::vector<int> grids, int help) {
  gui::load_dialog(dlg);
  gui::dialog_title(dlg, atoms_title(ph));
  gui::range_integer(dlg, fld_atom_count, 0, max_phase_atoms);
  magnetic_dialog d{model, ph, dlg, grid_atoms};
  d.isy2 = job.phase(ph).Isy == -2 && (model == 1 || (model == 10 && job.phase(ph).Jbt == -10));
  d.work = phase_atoms(ph);
  d.opened_sash = phase_sash(ph);
  d.grids = std::move(grids);
  d.fill();
  const field_messages on;
  gui::show_dialog(dlg, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v2 == fld_atom_count) {
        if (const auto n = gui::get_integer(dlg, fld_atom_count)) d.count_changed(static_cast<int>(*n));
      } else if (m.v1 == m.v2 && m.v1 == grid_atoms) {
        const int p = d.first_pair();
        if (m.to.column > p && m.to.column <= p + 9) wgridactualizecode(dlg, m, 2, value_format);
        if (d.has_combo() && (m.to.column == col_combo || (model == 15 && m.to.column == col_last))) d.refresh();
      } else if (m.v1 == m.v2 && m.to.column <= 28 &&
                 std::find(d.grids.begin(), d.grids.end(), m.v1) != d.grids.end()) {
        if (!(model == 15 && m.v1 == d.grids[2] && m.to.column > 14)) wgridactualizecode(dlg, m, 2, value_format);
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (atom_dialog_button(m.v1, help_pages[static_cast<std::size_t>(help - 1)], [&] { return d.store(); }, [&](int b) { d.bulk(b); })) break;
  }
  gui::unload_dialog(dlg);
}

}  // namespace

void subdialog_atomref2(int ph) { run(1, ph, 178, 1357, {1358, 1272}, 2); }
void subdialog_atomref4(int ph) { run(5, ph, 183, 1360, {1440}, 4); }
void subdialog_atomref5(int ph) { run(10, ph, 185, 1362, {1363, 1364}, 5); }
void subdialog_atomref6(int ph) { run(15, ph, 189, 1365, {1366, 1367, 1368}, 6); }

}  // namespace pendrask
