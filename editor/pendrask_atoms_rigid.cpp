// The rigid-block atom dialog of a phase (167, Jbt +-4): free atoms, the
// rigid blocks (centre and orientation) and the internal coordinates of the
// block atoms, decoded from the labels as the control-file reader groups
// them (a label without a digit 1 to 9 is a free atom, one whose number
// reads 1 starts a block, any other belongs to the block opened last), and
// encoded again on OK: the free atoms first, then each block's atoms named
// by the block and their number in it.
//
// OK refuses labels that would not read back as the same free atoms and
// blocks (a name of three letters, a name ending in a digit, a block too
// long for its name). Every atom keeps what the dialog does not show (its
// N_t, Spc and unused slots): the r-th free row is the r-th free atom, the
// j-th row of block b the j-th atom of that block.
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
#include "job/read_pcr_mod.h"
#include "kit/gui/gui.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

#include "editor/pendrask_atoms_tables.inc"

constexpr int dlg = 167, spin_free = 1411, grid_free = 1361, spin_blocks = 1409, grid_blocks = 1407,
              chk_zmatrix = 1311, grid_internal = 1408;
constexpr std::array<int, 6> block_slots = {12, 13, 14, 7, 8, 15};  // X, Y, Z, Theta, Phi, Chi
constexpr std::array<int, 5> internal_slots = {9, 10, 11, 4, 5};     // R, Theta, Phi, B, Occ
constexpr std::string_view text_free_undefined = "Some Cells are undefined in free atoms area",
                           text_block_undefined = "Some Cells are undefined in ridig blocks area",
                           text_bad_format = "Bad Format for Rigid Body";

std::string block_label(int b) { return "#" + std::to_string(b); }

// A value and its box anywhere in the grid (the box may be left of a column
// the layout dropped: the code then stays).
bool take_pair(int d, int g, int col, int row, float& value, float& code) {
  const auto v = read_cell_value(d, g, col, row);
  if (v) value = *v;
  if (col + 1 <= gui::grid_column_count(d, g)) wgridgetcellcodeword(d, g, col + 1, row, code);
  return v.has_value();
}

struct rigid_dialog {
  int ph;
  std::vector<pcr_atom> free;                  // the free rows' atoms
  std::vector<std::vector<pcr_atom>> members;  // each block's atoms (kept when a block shrinks)
  std::vector<std::vector<bool>> fresh;        // an atom the grid has not shown filled: its row comes empty
  bool z_captions = false;                     // the Z-matrix captions, kept once shown
  std::vector<std::pair<int, int>> internal;   // rows of grid 1408: block, atom in it (0-based)
  param_histogram h;

  int n_free() const { return static_cast<int>(free.size()); }
  int n_blocks() const { return static_cast<int>(members.size()); }
  bool zmatrix() const { return gui::get_check(dlg, chk_zmatrix); }

  void fill_free_row(int r) {
    const pcr_atom& a = free[static_cast<std::size_t>(r - 1)];
    gui::put_cell_text(dlg, grid_free, 1, r, a.Atom.trimmed());
    gui::put_cell_text(dlg, grid_free, 2, r, a.Typ.trimmed());
    for (int s = 1; s <= 5; ++s) put_pair(dlg, grid_free, 2 * s + 1, r, a.value(s), a.code(s), h);
  }
  void fill_internal_row(int r) {
    const auto [b, j] = internal[static_cast<std::size_t>(r - 1)];
    const pcr_atom& a = members[static_cast<std::size_t>(b)][static_cast<std::size_t>(j)];
    gui::grid_row_label(dlg, grid_internal, r, block_label(b + 1));
    if (fresh[static_cast<std::size_t>(b)][static_cast<std::size_t>(j)]) {
      for (int c = 1; c <= gui::grid_column_count(dlg, grid_internal); ++c) gui::clear_cell(dlg, grid_internal, c, r);
      return;
    }
    gui::put_cell_text(dlg, grid_internal, 1, r, a.Typ.trimmed());
    for (std::size_t k = 0; k < internal_slots.size(); ++k) {
      const int c = 2 * static_cast<int>(k) + 2;
      if (c > gui::grid_column_count(dlg, grid_internal)) break;
      put_pair(dlg, grid_internal, c, r, a.value(internal_slots[k]), a.code(internal_slots[k]), h);
    }
  }

  // Grid 1408's rows back into the blocks' atoms; false when a cell holds no number.
  bool take_internal() {
    bool ok = true;
    for (std::size_t r = 0; r < internal.size(); ++r) {
      const auto [b, j] = internal[r];
      pcr_atom& a = members[static_cast<std::size_t>(b)][static_cast<std::size_t>(j)];
      const int row = static_cast<int>(r) + 1;
      a.Typ = gui::get_cell_text(dlg, grid_internal, 1, row);
      bool all = true;
      for (std::size_t k = 0; k < internal_slots.size(); ++k)
        all = take_pair(dlg, grid_internal, 2 * static_cast<int>(k) + 2, row, a.value(internal_slots[k]),
                        a.code(internal_slots[k])) &&
              all;
      if (all) fresh[static_cast<std::size_t>(b)][static_cast<std::size_t>(j)] = false;
      ok = ok && all;
    }
    return ok;
  }
  // The block sizes the block grid shows (a cell without a number counts 0).
  std::vector<int> sizes() const {
    std::vector<int> n;
    const int nb = grid_enabled(dlg, grid_blocks) ? gui::grid_row_count(dlg, grid_blocks) : 0;
    for (int b = 1; b <= nb; ++b)
      n.push_back(std::clamp(static_cast<int>(gui::get_cell_integer(dlg, grid_blocks, 2, b).value_or(0)), 0, max_phase_atoms));
    return n;
  }
  void rebuild_internal() {
    take_internal();
    const std::vector<int> n = sizes();
    if (members.size() < n.size()) {
      members.resize(n.size());
      fresh.resize(n.size());
    }
    internal.clear();
    for (std::size_t b = 0; b < n.size(); ++b) {
      if (members[b].size() < static_cast<std::size_t>(n[b])) {
        members[b].resize(static_cast<std::size_t>(n[b]));
        fresh[b].resize(static_cast<std::size_t>(n[b]), true);
      }
      for (int j = 0; j < n[b]; ++j) internal.emplace_back(static_cast<int>(b), j);
    }
    gui::grid_rows(dlg, grid_internal, static_cast<int>(internal.size()));
    grid_enable(dlg, grid_internal, !internal.empty());
    for (int r = 1; r <= static_cast<int>(internal.size()); ++r) fill_internal_row(r);
  }

  void fill() {
    forget_cells(dlg);
    const std::vector<pcr_atom> atoms = phase_atoms(ph);
    if (atoms.empty()) {
      for (int c : {grid_free, grid_blocks, grid_internal, chk_zmatrix}) grid_enable(dlg, c, false);
      return;
    }
    // The walk: free atoms, block heads, members of the block opened last.
    bool bad = false;
    for (const pcr_atom& a : atoms) {
      if (is_free(a.Atom.view())) free.push_back(a);
      else if (is_first(a.Atom.view())) members.push_back({a});
      else if (!members.empty()) members.back().push_back(a);
      else bad = true;
    }
    if (free.empty()) {
      grid_enable(dlg, grid_free, false);
    } else {
      gui::put_integer(dlg, spin_free, n_free());
      atom_rows(dlg, grid_free, n_free());
      for (int r = 1; r <= n_free(); ++r) fill_free_row(r);
    }
    if (bad) error_message(text_bad_format);
    if (members.empty() || bad) {
      members.clear();
      for (int c : {spin_blocks, grid_blocks, grid_internal, chk_zmatrix}) grid_enable(dlg, c, false);
      return;
    }
    gui::put_integer(dlg, spin_blocks, n_blocks());
    gui::grid_rows(dlg, grid_blocks, n_blocks());
    for (int b = 1; b <= n_blocks(); ++b) {
      const pcr_atom& first = members[static_cast<std::size_t>(b - 1)].front();
      const std::string label(first.Atom.trimmed());
      gui::grid_row_label(dlg, grid_blocks, b, block_label(b));
      gui::put_cell_text(dlg, grid_blocks, 1, b, label.substr(0, label.find('1')));
      gui::put_cell_integer(dlg, grid_blocks, 2, b, static_cast<long>(members[static_cast<std::size_t>(b - 1)].size()));
      for (std::size_t k = 0; k < block_slots.size(); ++k)
        put_pair(dlg, grid_blocks, 2 * static_cast<int>(k) + 3, b, first.value(block_slots[k]), first.code(block_slots[k]), h);
    }
    for (int b = 0; b < n_blocks(); ++b) {
      fresh.emplace_back(members[static_cast<std::size_t>(b)].size(), false);
      for (int j = 0; j < static_cast<int>(members[static_cast<std::size_t>(b)].size()); ++j) internal.emplace_back(b, j);
    }
    gui::grid_rows(dlg, grid_internal, static_cast<int>(internal.size()));
    for (int r = 1; r <= static_cast<int>(internal.size()); ++r) fill_internal_row(r);
  }

  // The spins: 0 disables the grids; another count sets the rows (new ones empty).
  void free_count(int n) {
    n = std::clamp(n, 0, max_phase_atoms);
    grid_enable(dlg, grid_free, n > 0);
    if (n == 0) return;
    const int shown = gui::grid_row_count(dlg, grid_free);
    for (int r = 1; r <= std::min(shown, n_free()); ++r) {
      pcr_atom& a = free[static_cast<std::size_t>(r - 1)];
      for (int s = 1; s <= 5; ++s) take_pair(dlg, grid_free, 2 * s + 1, r, a.value(s), a.code(s));
    }
    if (n_free() < n) free.resize(static_cast<std::size_t>(n));
    atom_rows(dlg, grid_free, n);
    for (int r = shown + 1; r <= n; ++r)
      for (int c = 1; c <= gui::grid_column_count(dlg, grid_free); ++c) gui::clear_cell(dlg, grid_free, c, r);
  }
  void block_count(int n) {
    n = std::clamp(n, 0, max_phase_atoms);
    grid_enable(dlg, grid_blocks, n > 0);
    if (n == 0) {
      take_internal();
      grid_enable(dlg, grid_internal, false);
      return;
    }
    const int old = gui::grid_row_count(dlg, grid_blocks);
    gui::grid_rows(dlg, grid_blocks, n);
    for (int b = 1; b <= n; ++b) gui::grid_row_label(dlg, grid_blocks, b, block_label(b));
    for (int b = old + 1; b <= n; ++b)
      for (int c = 1; c <= gui::grid_column_count(dlg, grid_blocks); ++c) gui::clear_cell(dlg, grid_blocks, c, b);
    rebuild_internal();
  }
  void layout() {
    take_internal();
    const bool z = zmatrix();
    std::vector<int> cols;
    for (int c = 1; c <= (z ? 10 : 11); ++c) cols.push_back(c);
    gui::grid_columns(dlg, grid_internal, cols);
    z_captions = z_captions || z;
    if (z_captions) {
      const std::array<int, 6> at = {2, 4, 6, 8, 9, 10};
      for (std::size_t k = 0; k < at.size(); ++k) gui::grid_column_label(dlg, grid_internal, at[k], zmatrix_heads[k]);
    }
    for (int r = 1; r <= static_cast<int>(internal.size()); ++r) fill_internal_row(r);
  }

  // OK: the atoms in their new order, checked; the message of the first failure, or "".
  std::string store() {
    std::vector<pcr_atom> out;
    const int nf = grid_enabled(dlg, grid_free) ? static_cast<int>(gui::get_integer(dlg, spin_free).value_or(0)) : 0;
    for (int r = 1; r <= std::min(nf, gui::grid_row_count(dlg, grid_free)); ++r) {
      pcr_atom a = r <= n_free() ? free[static_cast<std::size_t>(r - 1)] : pcr_atom{};
      a.Atom = gui::get_cell_text(dlg, grid_free, 1, r);
      a.Typ = gui::get_cell_text(dlg, grid_free, 2, r);
      bool ok = true;
      for (int s = 1; s <= 5; ++s) ok = take_pair(dlg, grid_free, 2 * s + 1, r, a.value(s), a.code(s)) && ok;
      if (!ok) return std::string(text_free_undefined);
      if (!is_free(a.Atom.view()))
        return "The free atom " + std::string(a.Atom.trimmed()) + " has a digit 1 to 9 in its label: it would read as an atom of a rigid block";
      out.push_back(a);
    }
    if (grid_enabled(dlg, grid_blocks)) {
      if (!take_internal()) return std::string(text_block_undefined);
      const std::vector<int> n = sizes();
      for (std::size_t b = 0; b < n.size(); ++b) {
        const int r = static_cast<int>(b) + 1;
        const std::string name(text<4>(gui::get_cell_text(dlg, grid_blocks, 1, r)).trimmed());
        std::array<float, 6> v{}, c{};
        bool ok = true;
        for (std::size_t k = 0; k < block_slots.size(); ++k) {
          const pcr_atom& model = members[b].empty() ? pcr_atom{} : members[b].front();
          v[k] = model.value(block_slots[k]);
          c[k] = model.code(block_slots[k]);
          ok = take_pair(dlg, grid_blocks, 2 * static_cast<int>(k) + 3, r, v[k], c[k]) && ok;
        }
        if (!ok) return std::string(text_block_undefined);
        for (int j = 1; j <= n[b]; ++j) {
          pcr_atom a = static_cast<std::size_t>(j) <= members[b].size() ? members[b][static_cast<std::size_t>(j - 1)] : pcr_atom{};
          a.Atom = (name + std::to_string(j)).substr(0, 4);
          // Theta and Phi go to the block's first atom only: in the other
          // atoms' lines slots 6 to 8 are their links.
          for (std::size_t k = 0; k < block_slots.size(); ++k) {
            if (j > 1 && (block_slots[k] == 7 || block_slots[k] == 8)) continue;
            a.value(block_slots[k]) = v[k];
            a.code(block_slots[k]) = c[k];
          }
          const bool reads = j == 1 ? is_first(a.Atom.view()) : !is_first(a.Atom.view()) && !is_free(a.Atom.view());
          if (name.empty() || !reads)
            return "The rigid block \"" + name + "\": its atom " + std::to_string(j) + " labelled " +
                   std::string(a.Atom.trimmed()) + " would not read back as an atom of the block";
          out.push_back(a);
        }
      }
    }
    return store_phase_atoms(ph, out, std::vector<std::optional<sash_record>>(out.size()));
  }

  void bulk(int button) {
    const int nf = grid_enabled(dlg, grid_free) ? gui::grid_row_count(dlg, grid_free) : 0;
    const int nb = grid_enabled(dlg, grid_blocks) ? gui::grid_row_count(dlg, grid_blocks) : 0;
    const int ni = static_cast<int>(internal.size());
    const bool z = zmatrix();
    if (button == btn_refine_positions) {
      reput_columns(dlg, grid_free, {3, 5, 7}, nf, true);
      reput_columns(dlg, grid_blocks, odd_columns(3, 13), nb, true);
      reput_columns(dlg, grid_internal, {2, 4, 6}, ni, true);
    } else if (button == btn_refine_biso) {
      reput_columns(dlg, grid_free, {9}, nf, true);
      if (!z) reput_columns(dlg, grid_internal, {8}, ni, true);
    } else if (button == btn_fix_all_atoms) {
      reput_columns(dlg, grid_free, odd_columns(3, 11), nf, false);
      reput_columns(dlg, grid_blocks, odd_columns(3, 13), nb, false);
      reput_columns(dlg, grid_internal, z ? std::vector<int>{2, 4, 6} : std::vector<int>{2, 4, 6, 8, 10}, ni, false);
    }
  }
};

// The refresh of a value after a click in its box, for a box right of its value.
void refresh_pair(const gui::msg& m) {
  const int col = m.to.column, row = m.to.row;
  if (!(m.from == m.to) || col < 2) return;
  const gui::grid_rec* g = gui::grid(dlg, m.v1);
  if (!g || col > g->columns_count() || g->columns[static_cast<std::size_t>(col - 1)].kind != kit::res::cell_kind::check)
    return;
  float code = 0;
  wgridgetcellcodeword(dlg, m.v1, col, row, code);
  if (const auto v = read_cell_value(dlg, m.v1, col - 1, row))
    wgridputcellcodeword(dlg, m.v1, col - 1, row, *v, getcodecolor(code), value_format);
}

}  // namespace

void subdialog_atomref3(int ph) {
  gui::load_dialog(dlg);
  gui::dialog_title(dlg, atoms_title(ph));
  gui::range_integer(dlg, spin_free, 0, max_phase_atoms);
  gui::range_integer(dlg, spin_blocks, 0, max_phase_atoms);
  rigid_dialog d{ph, {}, {}, {}, {}};
  d.fill();
  const field_messages on;
  gui::show_dialog(dlg, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v2 == spin_free) {
        if (const auto n = gui::get_integer(dlg, spin_free)) d.free_count(static_cast<int>(*n));
      } else if (m.v2 == spin_blocks) {
        if (const auto n = gui::get_integer(dlg, spin_blocks)) d.block_count(static_cast<int>(*n));
      } else if (m.v2 == chk_zmatrix) {
        d.layout();
      } else if (m.v1 == m.v2 && (m.v1 == grid_free || m.v1 == grid_blocks) && m.to.column > 3) {
        refresh_pair(m);
      } else if (m.v1 == m.v2 && m.v1 == grid_internal && m.to.column > 2) {
        refresh_pair(m);
      }
      if (m.v1 == m.v2 && m.v1 == grid_blocks && m.to.column == 2) d.rebuild_internal();
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (atom_dialog_button(m.v1, help_pages[2], [&] { return d.store(); }, [&](int b) { d.bulk(b); })) break;
  }
  gui::unload_dialog(dlg);
}

}  // namespace pendrask
