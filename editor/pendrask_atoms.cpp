// The atom dialogs of a phase (the Refinement dialog's "Atoms"): the dispatch
// by the atom model, what the six dialogs share, and the nuclear dialog (174)
// with its three grids: the atoms, their anisotropic factors or form factors,
// and the special form factors of the SASH atoms.
//
// The nuclear dialog keeps every atom's values with the atom: the second and
// third grids list the atoms whose option asks for them, and are rebuilt from
// the dialog's copy of the atoms (with what was typed there kept) whenever
// that list changes. A thermal type the menu has no entry for (-4, 5, -5) is
// kept while its menu is left alone, and so are the slots and the record the
// dialog does not show.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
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
}  // namespace

// ---- Shared ----

int atom_offset(int ph) {
  // Sums the counts of the phases before ph, a negative count taken as zero. With counts 3 and 5
  // in phases 1 and 2, phase 3 gets 8, so its first atom is atom 9 of the job. The result follows
  // the Nat values at the time of the call, so it shifts as soon as one of them is changed.
  int n = 0;
  for (int k = 1; k < ph; ++k) n += std::max(0, job.phase(k).Nat);
  return n;
}

std::string atoms_title(int ph) {
  std::array<char, 16> b{};
  std::snprintf(b.data(), b.size(), "Phase %2d  ", ph);
  return std::string(title_prefix) + b.data();
}

std::string atom_row_label(int i) {
  std::array<char, 16> b{};
  std::snprintf(b.data(), b.size(), "%3d", i);
  return std::string(row_prefix) + b.data();
}

std::vector<pcr_atom> phase_atoms(int ph) {
  std::vector<pcr_atom> v;
  const int off = atom_offset(ph);
  // The clamp comes before the cast: a negative count turned into an unsigned size would ask for
  // an enormous reservation.
  v.reserve(static_cast<std::size_t>(std::clamp(job.phase(ph).Nat, 0, max_atoms)));
  for (int j = 1; j <= job.phase(ph).Nat && off + j <= max_atoms; ++j) v.push_back(job.atom(off + j));
  return v;
}

sash_record new_sash_record() {
  sash_record r;
  r.type = "ylmp";
  return r;
}

// The sign of Jbt does not matter, but the sign of N_t can: with Jbt 0 or 2 the types 4, -4, 5 and
// -5 all own a record, with Jbt 10 the type -4 does not. Both the reading and the storing of
// records go by this test, so a change here moves the numbering of all later records.
bool owns_sash(int jbt, const pcr_atom& a) {
  if (!(a.Typ == "SASH")) return false;
  const int j = std::abs(jbt);
  if (j == 0 || j == 2) return std::abs(a.N_t) == 4 || std::abs(a.N_t) == 5;
  return j == 10 && (a.N_t == 4 || a.N_t == 5 || a.N_t == -5);
}

namespace {

// The atoms of phases first..last with the record each owns, in job order
// (the writer's rule: the record its Spc names, else the next in turn).
std::vector<std::optional<sash_record>> job_sash(int first = 1, int last = max_phases) {
  // One entry per atom, nullopt for an atom without a record, so that the result can be indexed
  // like the list of atoms.
  std::vector<std::optional<sash_record>> v;
  int turn = 0;
  for (int k = 1; k <= std::min({job.Nph, max_phases, last}); ++k) {
    const int off = atom_offset(k);
    for (int j = 1; j <= job.phase(k).Nat && off + j <= max_atoms; ++j) {
      const pcr_atom& a = job.atom(off + j);
      const bool owns = owns_sash(job.phase(k).Jbt, a);
      // Owners are counted from phase 1 even when only a later phase is wanted, because the turn
      // of an atom depends on the owners before it. If phase 1 has two owners, the first owner of
      // phase 2 with Spc 0 gets record 3.
      if (owns) ++turn;
      if (k < first) continue;
      if (!owns) {
        v.emplace_back();
        continue;
      }
      // A Spc within 1 to max_sash wins over the turn; any other value falls back to the turn,
      // held at max_sash so that the index stays within the table.
      const int r = a.Spc >= 1 && a.Spc <= max_sash ? a.Spc : std::min(turn, max_sash);
      v.emplace_back(job.sash(r));
    }
  }
  return v;
}

}  // namespace

std::vector<std::optional<sash_record>> phase_sash(int ph) { return job_sash(ph, ph); }

// Builds the new atom list and the new record list of the whole job in local copies, checks both
// limits, and only then writes. The two lists run in step, one record entry per atom, so each cut
// or insertion in one needs its twin in the other.
std::string store_phase_atoms(int ph, const std::vector<pcr_atom>& atoms,
                              const std::vector<std::optional<sash_record>>& sash) {
  const int nph = std::min(job.Nph, max_phases);
  const int off = atom_offset(ph), old_n = std::max(0, job.phase(ph).Nat);
  // The phase's old atoms leave the total before the new ones are added: a job of 20 atoms whose
  // phase goes from 4 to 6 gives 20 - 4 + 6 = 22.
  const int total = atom_offset(nph + 1) - old_n + static_cast<int>(atoms.size());
  if (total > max_atoms)
    return "The job holds at most " + std::to_string(max_atoms) + " atoms: this count would make " +
           std::to_string(total);
  // The records must be collected while Nat still holds the old count, since ownership and offsets
  // are worked out from it.
  std::vector<std::optional<sash_record>> records = job_sash();
  std::vector<pcr_atom> all;
  for (int a = 1; a <= atom_offset(nph + 1) && a <= max_atoms; ++a) all.push_back(job.atom(a));
  // Atom off + 1 of the job sits at index off of the zero-based copies, so the offset serves
  // directly as the position to cut and insert at.
  const auto at = static_cast<long>(off);
  all.erase(all.begin() + at, all.begin() + at + old_n);
  all.insert(all.begin() + at, atoms.begin(), atoms.end());
  records.erase(records.begin() + at, records.begin() + at + old_n);
  std::vector<std::optional<sash_record>> mine(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    // Ownership is judged from the atoms handed in: a record passed for an atom that no longer
    // qualifies is dropped here, and an owner that comes without one gets a fresh record below.
    if (!owns_sash(job.phase(ph).Jbt, atoms[i])) continue;
    mine[i] = i < sash.size() && sash[i] ? sash[i] : std::optional<sash_record>(new_sash_record());
  }
  records.insert(records.begin() + at, mine.begin(), mine.end());
  // Counted over the whole job, since the limit is shared by all phases and not set per phase.
  const auto owners = std::count_if(records.begin(), records.end(), [](const auto& r) { return r.has_value(); });
  if (owners > max_sash)
    return "The job holds at most " + std::to_string(max_sash) + " SASH atoms: these atoms would make " +
           std::to_string(owners);
  // Nothing refused: the atoms and the records in their new places.
  job.phase(ph).Nat = static_cast<int>(atoms.size());
  // Owners are numbered 1, 2, 3 in job order and their Spc is rewritten to match, which leaves the
  // records without gaps. Two atoms that named the same record each end up with a copy of their
  // own. The records come from the local copy, so overwriting the job's table in this loop cannot
  // disturb one still to be placed.
  int n = 0;
  for (std::size_t a = 0; a < all.size(); ++a) {
    pcr_atom& dst = job.atom(static_cast<int>(a) + 1);
    dst = all[a];
    if (records[a]) {
      job.sash(++n) = *records[a];
      dst.Spc = n;
    }
  }
  // Blanks the atoms left behind when the job shrinks. Nat is already the new count here, so
  // adding old_n to the new total reaches at least the old end: a phase cut from 4 atoms to 1 in a
  // job of 10 gives a total of 7 and clears 8 to 11.
  for (int a = static_cast<int>(all.size()) + 1; a <= std::min(atom_offset(nph + 1) + old_n, max_atoms); ++a)
    job.atom(a) = pcr_atom{};
  for (int r = n + 1; r <= max_sash; ++r) job.sash(r) = sash_record{};
  job.n_sash = n;
  return "";
}

void put_pair(int dlg, int grid, int col, int row, float value, float code, const param_histogram& h) {
  wgridputcellcodeword(dlg, grid, col, row, value, getcodecolor(code, h), value_format);
}

bool read_pair(int dlg, int grid, int col, int row, float& value, float& code) {
  const auto v = read_cell_value(dlg, grid, col, row);
  if (v) value = *v;
  wgridgetcellcodeword(dlg, grid, col + 1, row, code);
  return v.has_value();
}

void reput_columns(int dlg, int grid, const std::vector<int>& cols, int rows, bool refine) {
  for (int r = 1; r <= rows; ++r)
    for (int c : cols)
      if (const auto v = read_cell_value(dlg, grid, c, r))
        wgridputcellcodeword(dlg, grid, c, r, *v, refine ? state_refin : state_fixed, value_format);
}

// The value columns of a range, the even ones between them being the code boxes: 5 to 9 gives 5,
// 7, 9.
std::vector<int> odd_columns(int first, int last) {
  std::vector<int> v;
  for (int c = first; c <= last; c += 2) v.push_back(c);
  return v;
}

void atom_rows(int dlg, int grid, int n) {
  gui::grid_rows(dlg, grid, n);
  for (int i = 1; i <= n; ++i) gui::grid_row_label(dlg, grid, i, atom_row_label(i));
}

bool grid_enabled(int dlg, int grid) { return gui::get_state(dlg, grid) == gui::field_state::enabled; }
void grid_enable(int dlg, int grid, bool on) {
  gui::put_state(dlg, grid, on ? gui::field_state::enabled : gui::field_state::disabled);
}

// ---- Dispatch ----

void dialog_refpha_atoms(int ph) {
  // The route is looked up by the size of Jbt, so a model and its negative form open the same
  // dialog. A model without a route opens nothing.
  const int j = std::abs(job.phase(ph).Jbt);
  const auto r = std::find_if(atom_routes.begin(), atom_routes.end(), [j](const atom_route& x) { return x.jbt == j; });
  if (r != atom_routes.end()) {
    switch (r->dialog) {
      case 174: subdialog_atomref1(ph); break;
      case 178: subdialog_atomref2(ph); break;
      case 167: subdialog_atomref3(ph); break;
      case 183: subdialog_atomref4(ph); break;
      case 185: subdialog_atomref5(ph); break;
      case 189: subdialog_atomref6(ph); break;
      default: break;
    }
  }
}

// ---- The nuclear dialog ----

namespace {

constexpr int dlg_nuc = 174, grid_atoms = 1353, grid_ff = 1354, grid_sash = 1355;
// The five value pairs of an atom lie between the type and the option: value s is in column 2s + 1
// and its code in the next, so the positions take columns 3 to 8 and B, value 4, is in column 9.
constexpr int col_label = 1, col_type = 2, col_b = 9, col_option = 13, col_species = 14;
constexpr int max_coefficients = 12;

// The menu entry of a thermal type (0: none) and the type of an entry.
int entry_of(int nt) {
  for (int e = 1; e <= nuclear_options; ++e)
    if (nuclear_nt[static_cast<std::size_t>(e - 1)] == nt) return e;
  return 0;
}

bool species_rule(int ph) {
  const pcr_phase& p = job.phase(ph);
  return (p.Jdi == 3 || p.Jdi == 4) && p.bvs_word.view() == "BVS";
}

// What grid 1354 lists: the atom (0-based) and its kind (2 betas, 4 form factors).
struct ff_row {
  int atom, kind;
  // The refresh compares whole lists with this, so an atom that only changes its kind also makes
  // the grid be rebuilt.
  bool operator==(const ff_row&) const = default;
};

// State of one opened nuclear dialog. The atoms and records share an index and must be resized
// together. The two row lists say which atom each row of the lower grids shows right now, so they
// may be replaced only after the cells have been read back through them. Atom indices here start
// at 0, grid rows at 1.
struct nuclear_dialog {
  int ph;
  bool species;
  std::vector<pcr_atom> work;                      // the rows' atoms
  std::vector<std::optional<sash_record>> sash;    // their records
  std::vector<ff_row> ff;                          // rows of grid 1354
  std::vector<int> blocks;                         // atoms of the blocks of grid 1355
  param_histogram h;
  bool filling = false;  // the rows' cells start editable

  int rows() const { return static_cast<int>(work.size()); }
  int option(int i) const { return gui::get_cell_option(dlg_nuc, grid_atoms, col_option, i + 1); }
  // Reads the cell and not the copy of the atom, because what is typed as a type is not written to
  // that copy while the dialog is open.
  bool is_sash_type(int i) const { return text<4>(gui::get_cell_text(dlg_nuc, grid_atoms, col_type, i + 1)) == "SASH"; }
  // The kind an atom's row asks for: its entry, or its own type when the menu shows none.
  int kind(int i) const {
    const int e = option(i);
    return e ? nuclear_nt[static_cast<std::size_t>(e - 1)] : work[static_cast<std::size_t>(i)].N_t;
  }

  // The rows of grids 1354 and 1355 as the atom grid shows the atoms (at the
  // opening: as the job holds them, which the grid then shows).
  std::vector<ff_row> ff_list(bool opening = false) const {
    // Options 1, 2, 3 on three atoms give two rows: atom index 1 with kind 2 and atom index 2 with
    // kind 4.
    std::vector<ff_row> v;
    for (int i = 0; i < rows(); ++i) {
      const int e = opening ? entry_of(work[static_cast<std::size_t>(i)].N_t) : option(i);
      if (e == 2 || e == 3) v.push_back({i, e == 2 ? 2 : 4});
    }
    return v;
  }
  // An atom gets a block only with menu entry 3 and the type SASH together. One whose thermal type
  // has no menu entry is not listed, so its record stays in the dialog's list untouched and goes
  // back to the job as it was.
  std::vector<int> sash_list(bool opening = false) const {
    std::vector<int> v;
    for (int i = 0; i < rows(); ++i) {
      const pcr_atom& a = work[static_cast<std::size_t>(i)];
      if (opening ? entry_of(a.N_t) == 3 && a.Typ == "SASH" : option(i) == 3 && is_sash_type(i)) v.push_back(i);
    }
    return v;
  }

  // The species cell of a row (read-only already unless the rule opens it).
  void species_cell(int i) {
    // The Spc of an atom that owns a record is the number of that record, which the store assigns,
    // so it is not opened for typing.
    const bool on = species && !owns_sash(job.phase(ph).Jbt, work[static_cast<std::size_t>(i)]);
    if (!species && filling) return;  // the column is read-only already
    gui::cell_read_only(dlg_nuc, grid_atoms, col_species, i + 1, !on);
    if (on) gui::put_cell_integer(dlg_nuc, grid_atoms, col_species, i + 1, work[static_cast<std::size_t>(i)].Spc);
  }
  // Entry 2 puts its values in the second grid, so B is set to zero, fixed and locked. Entries 1
  // and 4 open the pair again. Any other entry leaves both cells as they are.
  void b_state(int i, int e) {
    const int r = i + 1;
    if (e == 2) {
      wgridputcellcodeword(dlg_nuc, grid_atoms, col_b, r, 0.0f, state_fixed, value_format);
      gui::cell_read_only(dlg_nuc, grid_atoms, col_b, r, true);
      gui::cell_read_only(dlg_nuc, grid_atoms, col_b + 1, r, true);
    } else if ((e == 1 || e == 4) && !filling) {
      gui::cell_read_only(dlg_nuc, grid_atoms, col_b, r, false);
      gui::cell_read_only(dlg_nuc, grid_atoms, col_b + 1, r, false);
    }
  }
  void fill_row(int i) {
    const pcr_atom& a = work[static_cast<std::size_t>(i)];
    const int r = i + 1;
    gui::grid_row_label(dlg_nuc, grid_atoms, r, atom_row_label(r));
    gui::put_cell_text(dlg_nuc, grid_atoms, col_label, r, a.Atom.trimmed());
    gui::put_cell_text(dlg_nuc, grid_atoms, col_type, r, a.Typ.trimmed());
    for (int s = 1; s <= 5; ++s) put_pair(dlg_nuc, grid_atoms, 2 * s + 1, r, a.value(s), a.code(s), h);
    const int e = entry_of(a.N_t);
    gui::put_cell_option(dlg_nuc, grid_atoms, col_option, r, e);
    // Has to follow the loop that puts the values, since it may replace the B just shown with
    // zero.
    b_state(i, e);
    species_cell(i);
  }

  // What grids 1354 and 1355 show, back into the copy of the atoms; strict:
  // stop at a cell without a number (false) and refuse a coefficient count
  // outside 0..12. The message of the failure in why.
  bool take_ff(bool strict) {
    // Betas are slots 13 to 18 and form factors 19 to 32 of the atom, one pair per two columns: in
    // a form-factor row, k = 3 is column 7 and slot 22. Without strict, a cell holding no number
    // leaves the atom's old value and the loop goes on.
    for (std::size_t r = 0; r < ff.size(); ++r) {
      pcr_atom& a = work[static_cast<std::size_t>(ff[r].atom)];
      const int first = ff[r].kind == 2 ? 13 : 19, n = ff[r].kind == 2 ? 6 : 14;
      for (int k = 0; k < n; ++k)
        if (!read_pair(dlg_nuc, grid_ff, 2 * k + 1, static_cast<int>(r) + 1, a.value(first + k), a.code(first + k)) &&
            strict)
          return false;
    }
    return true;
  }
  std::string take_sash(bool strict) {
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      // Each block takes three grid rows, so block 0 starts at row 1 and block 1 at row 4.
      const int i = blocks[b], r = 3 * static_cast<int>(b) + 1;
      auto& rec = sash[static_cast<std::size_t>(i)];
      if (!rec) rec = new_sash_record();
      // Type and count are read before the indices because they decide how many index cells count.
      // With no type chosen the record keeps the one it has.
      const int t = gui::get_cell_option(dlg_nuc, grid_sash, 1, r);
      if (t == 1) rec->type = "ylmp";
      if (t == 2) rec->type = "klj ";
      bool ok = true;
      for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) {
          // The matrix lies in columns 3 to 5 and is stored row by row: the third row's second
          // cell is matrix(8).
          const auto v = read_cell_value(dlg_nuc, grid_sash, 3 + c, r + row);
          if (v) rec->matrix(3 * row + c + 1) = *v;
          else ok = false;
        }
      const auto n = gui::get_cell_integer(dlg_nuc, grid_sash, 6, r);
      if (!n) ok = false;
      else if (*n < 0 || *n > max_coefficients) {
        if (strict) return atom_row_label(i + 1) + ": N. Coeff. must be 0 to " + std::to_string(max_coefficients);
      } else {
        rec->count = static_cast<int>(*n);
      }
      const bool ylmp = rec->type == "ylmp";
      // The ylmp kind has three index rows, the other two; the index of coefficient k is in column
      // 7 + k, so 12 coefficients end at column 19.
      for (int row = 1; row <= (ylmp ? 3 : 2); ++row)
        for (int k = 1; k <= std::clamp(rec->count, 0, max_coefficients); ++k) {
          const auto x = gui::get_cell_integer(dlg_nuc, grid_sash, 7 + k, r + row - 1);
          if (x) rec->entries(k)(row) = static_cast<int>(*x);
          else ok = false;
        }
      if (!ok && strict) return "Some cells are undefined (III)";
    }
    return "";
  }

  void show_ff() {
    const int na = static_cast<int>(std::count_if(ff.begin(), ff.end(), [](const ff_row& r) { return r.kind == 2; }));
    const int nf = static_cast<int>(ff.size()) - na;
    grid_enable(dlg_nuc, grid_ff, !ff.empty());
    if (ff.empty()) {
      gui::grid_rows(dlg_nuc, grid_ff, 0);
      return;
    }
    // The layout: 14 columns of betas, or the 28 of form factors (mixed: the template's heads).
    std::vector<int> cols;
    // Six beta pairs need only 12 columns; the seventh pair of the 14 shown is given a blank head
    // and locked further down.
    for (int c = 1; c <= (nf == 0 ? 14 : 28); ++c) cols.push_back(c);
    gui::grid_columns(dlg_nuc, grid_ff, cols);
    gui::grid_rows(dlg_nuc, grid_ff, static_cast<int>(ff.size()));
    for (int k = 0; k < (nf == 0 ? 7 : 14); ++k) {
      std::string_view head = ff_heads[static_cast<std::size_t>(k)];
      if (nf == 0) head = k < 6 ? aniso_heads[static_cast<std::size_t>(k)] : " ";
      else if (na == 0 && k < 6) head = sff_heads[static_cast<std::size_t>(k)];
      gui::grid_column_label(dlg_nuc, grid_ff, 2 * k + 1, head);
    }
    if (nf == 0) {
      gui::column_read_only(dlg_nuc, grid_ff, 13, true);
      gui::column_read_only(dlg_nuc, grid_ff, 14, true);
    }
    for (std::size_t r = 0; r < ff.size(); ++r) {
      const int row = static_cast<int>(r) + 1;
      const pcr_atom& a = work[static_cast<std::size_t>(ff[r].atom)];
      gui::grid_row_label(dlg_nuc, grid_ff, row, atom_row_label(ff[r].atom + 1));
      const int first = ff[r].kind == 2 ? 13 : 19, n = ff[r].kind == 2 ? 6 : 14;
      for (int k = 0; k < n; ++k) put_pair(dlg_nuc, grid_ff, 2 * k + 1, row, a.value(first + k), a.code(first + k), h);
      // In a mixed grid a beta row uses only the first 12 of the 28 columns. The rest are locked,
      // which also makes the bulk buttons pass over them.
      if (ff[r].kind == 2 && nf > 0)
        for (int c = 13; c <= 28; ++c) gui::cell_read_only(dlg_nuc, grid_ff, c, row, true);
    }
  }

  void index_states(int r, const sash_record& rec) {
    const int n = std::clamp(rec.count, 0, max_coefficients);
    const bool ylmp = rec.type == "ylmp";
    // With a count of 5 and the klj kind, columns 8 to 12 are open in the first two rows of the
    // block and everything else is closed, the whole third row included.
    for (int row = 0; row < 3; ++row)
      for (int k = 1; k <= max_coefficients; ++k)
        gui::cell_read_only(dlg_nuc, grid_sash, 7 + k, r + row, k > n || (row == 2 && !ylmp));
    gui::cell_read_only(dlg_nuc, grid_sash, 7, r + 2, !ylmp);
  }
  void show_sash() {
    grid_enable(dlg_nuc, grid_sash, !blocks.empty());
    gui::grid_rows(dlg_nuc, grid_sash, 3 * static_cast<int>(blocks.size()));
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const int i = blocks[b], r = 3 * static_cast<int>(b) + 1;
      auto& rec = sash[static_cast<std::size_t>(i)];
      if (!rec) rec = new_sash_record();
      // A type that is neither of the two shows as no choice, and reading the block back then
      // leaves that type unchanged.
      const int entry = rec->type == "ylmp" ? 1 : rec->type == "klj " ? 2 : 0;
      const bool ylmp = entry == 1;
      gui::grid_row_label(dlg_nuc, grid_sash, r, atom_row_label(i + 1));
      gui::grid_row_label(dlg_nuc, grid_sash, r + 1, "");
      gui::grid_row_label(dlg_nuc, grid_sash, r + 2, "");
      for (int row = 0; row < 3; ++row) {
        // The entry is shown on all three rows, but only the first row's is open and read back.
        gui::put_cell_option(dlg_nuc, grid_sash, 1, r + row, entry);
        for (int c = 0; c < 3; ++c)
          wgridputcellrealcolor(dlg_nuc, grid_sash, 3 + c, r + row, rec->matrix(3 * row + c + 1), "", matrix_format);
        const int n = std::clamp(rec->count, 0, max_coefficients);
        for (int k = 1; k <= max_coefficients; ++k) {
          if (k <= n && (row < 2 || ylmp)) gui::put_cell_integer(dlg_nuc, grid_sash, 7 + k, r + row, rec->entries(k)(row + 1));
          else gui::clear_cell(dlg_nuc, grid_sash, 7 + k, r + row);
        }
      }
      gui::put_cell_integer(dlg_nuc, grid_sash, 6, r, rec->count);
      gui::put_cell_text(dlg_nuc, grid_sash, 7, r, "l");
      gui::put_cell_text(dlg_nuc, grid_sash, 7, r + 1, ylmp ? "m" : "j");
      if (ylmp) gui::put_cell_text(dlg_nuc, grid_sash, 7, r + 2, "m");
      else gui::clear_cell(dlg_nuc, grid_sash, 7, r + 2);
      for (int row = 0; row < 3; ++row) {
        gui::cell_read_only(dlg_nuc, grid_sash, 2, r + row, true);
        gui::cell_read_only(dlg_nuc, grid_sash, 7, r + row, true);
        if (row > 0)
          for (int c : {1, 6}) gui::cell_read_only(dlg_nuc, grid_sash, c, r + row, true);
      }
      index_states(r, *rec);
    }
  }

  // The two lists again from the rows; a grid whose list changed is rebuilt
  // with what it showed kept.
  void refresh() {
    const auto f = ff_list();
    const auto s = sash_list();
    if (f != ff) {
      // Must run while the old list is still in place, since it is what ties each grid row to its
      // atom. With the list replaced first, the values on screen would be written to the wrong
      // atoms. The same order holds for the blocks below.
      take_ff(false);
      ff = f;
      show_ff();
    }
    if (s != blocks) {
      take_sash(false);
      blocks = s;
      show_sash();
    }
  }

  // The spin and the three grids from the phase's atoms.
  void fill_dialog_atomref1() {
    forget_cells(dlg_nuc);
    gui::put_integer(dlg_nuc, fld_atom_count, rows());
    grid_enable(dlg_nuc, grid_ff, false);
    grid_enable(dlg_nuc, grid_sash, false);
    gui::grid_rows(dlg_nuc, grid_atoms, rows());
    // Locks the whole column once; filling a row then opens its own cell where the species rule
    // allows it, so this has to come before the rows are filled.
    gui::column_read_only(dlg_nuc, grid_atoms, col_species, true);
    grid_enable(dlg_nuc, grid_atoms, rows() > 0);
    filling = true;
    for (int i = 0; i < rows(); ++i) fill_row(i);
    filling = false;
    ff = ff_list(true);
    blocks = sash_list(true);
    if (!ff.empty()) show_ff();
    if (!blocks.empty()) show_sash();
  }

  void count_changed(int n) {
    n = std::clamp(n, 0, max_phase_atoms);
    // Saves what the lower grids show before atoms are dropped and the grids rebuilt; cells
    // without a number keep the atom's earlier value.
    take_ff(false);
    take_sash(false);
    // Rows of the atoms kept keep what they show; new rows come empty.
    const int old = rows();
    // Atoms past the new count are gone from the copy. Going from 8 to 5 and back to 8 gives three
    // blank rows, not the former atoms 6 to 8.
    work.resize(static_cast<std::size_t>(n));
    sash.resize(static_cast<std::size_t>(n));
    gui::grid_rows(dlg_nuc, grid_atoms, n);
    for (int i = old; i < n; ++i) {
      const int r = i + 1;
      gui::grid_row_label(dlg_nuc, grid_atoms, r, atom_row_label(r));
      for (int c = 1; c <= gui::grid_column_count(dlg_nuc, grid_atoms); ++c) gui::clear_cell(dlg_nuc, grid_atoms, c, r);
      // Comes after the clearing, which would otherwise wipe the species number put here.
      species_cell(i);
    }
    grid_enable(dlg_nuc, grid_atoms, n > 0);
    ff.erase(std::remove_if(ff.begin(), ff.end(), [n](const ff_row& r) { return r.atom >= n; }), ff.end());
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(), [n](int i) { return i >= n; }), blocks.end());
    // The lists are read from the cells of the atom grid, so they can be made only once it has its
    // new number of rows and the new ones are cleared.
    const auto f = ff_list();
    const auto s = sash_list();
    ff = f;
    blocks = s;
    show_ff();
    show_sash();
    if (n == 0) {
      grid_enable(dlg_nuc, grid_ff, false);
      grid_enable(dlg_nuc, grid_sash, false);
    }
  }

  void option_changed(int r) {
    const int e = option(r - 1);
    b_state(r - 1, e);
    refresh();
  }

  // OK: the three grids into a copy; the message of the first failure, or "".
  std::string read_dialog_atomref1() {
    std::vector<pcr_atom> atoms = work;
    if (!take_ff(true)) return "Some cells are undefined (II)";
    // Taken after the lower grids are read, so that the coefficients just typed are among the
    // values stored.
    atoms = work;
    for (int i = 0; i < rows(); ++i) {
      pcr_atom& a = atoms[static_cast<std::size_t>(i)];
      const int r = i + 1;
      a.Atom = gui::get_cell_text(dlg_nuc, grid_atoms, col_label, r);
      a.Typ = gui::get_cell_text(dlg_nuc, grid_atoms, col_type, r);
      bool ok = true;
      // The call stands left of the && so that all five pairs are read even after one has failed.
      for (int s = 1; s <= 5; ++s) ok = read_pair(dlg_nuc, grid_atoms, 2 * s + 1, r, a.value(s), a.code(s)) && ok;
      const int e = option(i);
      // Entry 0 means the menu was left without a choice, and the atom keeps the type it had.
      if (e) a.N_t = nuclear_nt[static_cast<std::size_t>(e - 1)];
      // A locked species cell is not read, so the atom's Spc stays. In an open one, a missing
      // number or one outside species_lo to species_hi counts as undefined.
      if (species && !gui::grid(dlg_nuc, grid_atoms)->cells[static_cast<std::size_t>(i)][col_species - 1].read_only) {
        const auto sp = gui::get_cell_integer(dlg_nuc, grid_atoms, col_species, r);
        if (sp && *sp >= species_lo && *sp <= species_hi) a.Spc = static_cast<int>(*sp);
        else ok = false;
      }
      if (!ok) return "Some cells are undefined (II)";
    }
    if (const std::string why = take_sash(true); !why.empty()) return why;
    return store_phase_atoms(ph, atoms, sash);
  }

  void bulk(int button) {
    const int n = rows();
    if (button == btn_refine_positions) {
      reput_columns(dlg_nuc, grid_atoms, {3, 5, 7}, n, true);
    } else if (button == btn_refine_biso) {
      // Only rows with entry 1 or 4 are set to refine; the others keep their B code. Rows whose B
      // cell holds no number are passed over.
      for (int r = 1; r <= n; ++r)
        if (option(r - 1) == 1 || option(r - 1) == 4)
          if (const auto v = read_cell_value(dlg_nuc, grid_atoms, col_b, r))
            wgridputcellcodeword(dlg_nuc, grid_atoms, col_b, r, *v, state_refin, value_format);
    } else if (button == btn_refine_baniso || button == btn_fix_all_atoms) {
      const bool refine = button == btn_refine_baniso;
      // Covers the five value columns of the atom grid, then goes on to the second grid, which it
      // shares with the button that refines the anisotropic factors. The third grid has no part in
      // any of these buttons.
      if (!refine) reput_columns(dlg_nuc, grid_atoms, {3, 5, 7, 9, 11}, n, false);
      if (grid_enabled(dlg_nuc, grid_ff))
        for (std::size_t r = 0; r < ff.size(); ++r) {
          const int row = static_cast<int>(r) + 1;
          std::vector<int> cols;
          // Steps over the value columns and skips locked ones, which keeps codes out of the
          // unused cells of beta rows. The cell table counts from 0, hence c - 1.
          for (int c = 1; c <= gui::grid_column_count(dlg_nuc, grid_ff); c += 2)
            if (!gui::grid(dlg_nuc, grid_ff)->cells[r][static_cast<std::size_t>(c - 1)].read_only) cols.push_back(c);
          for (int c : cols)
            if (const auto v = read_cell_value(dlg_nuc, grid_ff, c, row))
              wgridputcellcodeword(dlg_nuc, grid_ff, c, row, *v, refine ? state_refin : state_fixed, value_format);
        }
    }
  }
};

}  // namespace

void subdialog_atomref1(int ph) {
  gui::load_dialog(dlg_nuc);
  gui::dialog_title(dlg_nuc, atoms_title(ph));
  gui::range_integer(dlg_nuc, fld_atom_count, 0, max_phase_atoms);
  // The row lists and the histogram start empty and the first fill sets up the lists, so it must
  // run before a message is handled.
  nuclear_dialog d{ph, species_rule(ph), phase_atoms(ph), phase_sash(ph), {}, {}, {}};
  d.fill_dialog_atomref1();
  const field_messages on;
  gui::show_dialog(dlg_nuc, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_nuc) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v2 == fld_atom_count) {
        if (const auto n = gui::get_integer(dlg_nuc, fld_atom_count)) d.count_changed(static_cast<int>(*n));
      } else if (m.v1 == m.v2 && m.v1 == grid_atoms) {
        if (m.to.column <= 12) wgridactualizecode(dlg_nuc, m, 2, value_format);
        // A new option may lock B and change the lists; a new type can only change the lists, as
        // SASH decides whether the atom has a block.
        if (m.to.column == col_option) d.option_changed(m.to.row);
        else if (m.to.column == col_type) d.refresh();
      } else if (m.v1 == m.v2 && m.v1 == grid_ff) {
        wgridactualizecode(dlg_nuc, m, 2, value_format);
      } else if (m.v1 == m.v2 && m.v1 == grid_sash && m.to.column == 6 && (m.to.row - 1) % 3 == 0) {
        // A count of coefficients opens as many index cells.
        if (const auto n = gui::get_cell_integer(dlg_nuc, grid_sash, 6, m.to.row)) {
          // A temporary record with just the kind and the count is enough to set the cell states.
          // The atom's own record changes only when the grid is read back.
          sash_record r;
          r.count = static_cast<int>(*n);
          r.type = gui::get_cell_option(dlg_nuc, grid_sash, 1, m.to.row) == 2 ? "klj " : "ylmp";
          d.index_states(m.to.row, r);
        }
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    // The loop ends on Cancel or on a store that was accepted. Cancel simply drops the dialog's
    // copies, while a refusal shows its message and waits for the next one.
    if (atom_dialog_button(m.v1, help_pages[0], [&] { return d.read_dialog_atomref1(); }, [&](int b) { d.bulk(b); })) break;
  }
  gui::unload_dialog(dlg_nuc);
}

}  // namespace pendrask
