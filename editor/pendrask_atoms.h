// pendrask_atoms: what the six atom dialogs of a phase share (the nuclear
// dialog, the rigid blocks and the four magnetic models, declared with the
// Refinement dialog in pendrask_refinement.h).
//
// Each dialog works on a copy of the phase's atoms and, on OK, reads every
// grid first: a cell without a number, or a set of atoms the job cannot hold,
// shows its message and stores nothing (the dialog stays open). A stored
// phase whose atom count changed moves the atoms of the later phases by the
// difference, so they stay theirs; the SASH records follow the atoms that own
// them.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/pendrask_codewords.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_params.h"
#include "text/io_messages.h"

namespace pendrask {

inline constexpr int max_phase_atoms = 500;  // rows of an atom grid
inline constexpr int btn_refine_positions = 1269, btn_refine_biso = 1509, btn_refine_baniso = 1510,
                     btn_fix_all_atoms = 1343, fld_atom_count = 1356;

// Atom j of phase ph is job.atom(atom_offset(ph) + j).
int atom_offset(int ph);
// "Atoms Information: Phase  3  ".
std::string atoms_title(int ph);
// "Atom #  7": the row label of atom i of its phase.
std::string atom_row_label(int i);
// The phase's atoms as the job holds them.
std::vector<pcr_atom> phase_atoms(int ph);

// Whether an atom owns a SASH record, by the rule of its phase's Jbt (the
// record is the one its Spc names, else the next in turn, as the writer
// finds it).
bool owns_sash(int jbt, const pcr_atom& a);
// The record of an atom that has none yet: the spherical kind, no coefficients.
sash_record new_sash_record();

// Stores the atoms as phase ph's (sash: the record of each atom that owns
// one), moving the later phases' atoms; "" on success, else the refusal
// (more than 830 atoms, or more than 50 SASH records, in the job), nothing
// changed.
std::string store_phase_atoms(int ph, const std::vector<pcr_atom>& atoms,
                              const std::vector<std::optional<sash_record>>& sash = {});
// The records of the phase's atoms (one entry per atom; nullopt: none owned).
std::vector<std::optional<sash_record>> phase_sash(int ph);

// Value cells: the value at col with its box at col + 1, coloured from the
// histogram; the pair read back (false: the value cell holds no number, the
// value left as it was; the code from the box either way).
void put_pair(int dlg, int grid, int col, int row, float value, float code, const param_histogram& h);
bool read_pair(int dlg, int grid, int col, int row, float& value, float& code);
// The bulk buttons: the values of the columns in rows 1..rows put again
// "refin" (refine) or "fixed"; cells without a number are left.
void reput_columns(int dlg, int grid, const std::vector<int>& cols, int rows, bool refine);
// The odd columns first..last.
std::vector<int> odd_columns(int first, int last);
// Row labels "Atom #" and the number for rows 1..n of a grid (n rows set).
void atom_rows(int dlg, int grid, int n);
bool grid_enabled(int dlg, int grid);
void grid_enable(int dlg, int grid, bool on);

// A button of an atom dialog: Cancel; the help key (its page); OK (store()
// gives "" or the refusal, shown with the dialog kept); else a bulk button.
// True when the dialog closes.
template <class Store, class Bulk>
bool atom_dialog_button(int button, std::string_view help, Store store, Bulk bulk) {
  if (button == 2) return true;
  if (button == button_help) {
    open_help(help);
  } else if (button == 1) {
    const std::string failed = store();
    if (failed.empty()) return true;
    error_message(failed);
  } else {
    bulk(button);
  }
  return false;
}

}  // namespace pendrask
