// mod_irvanta: the procedures of Irvanta, the representation analysis.
//
// The main flow (run_irvanta) reads <code>.smb (or the older <code>.opr),
// computes and lists the irreps of G_k for each KVEC line (read_sym,
// write_ireps), builds the sites of the ATOM and SUBL lines (genatoms,
// determ_symmops) and, per site, the permutation and vector representation
// (trans). Listing on unit lun (<code>.ivrs), block file on block_unit
// (<code>.zqp).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "base/small_matrix.h"

namespace mod_irvanta {

inline int lun = 21;         // the listing
inline int block_unit = 22;  // the block for the refinement control file

// The whole run for the command-line argument (blank: the code is asked for
// on the console). Returns the exit status: 0 after the normal end.
int run_irvanta(std::string_view argument);

// Reads the input lines (at most 130 characters each) and does what each
// asks; false when the run must stop (a message has been written).
bool read_sym(const std::vector<std::string>& lines);
// Lists the irreps of the engine, reducing translations into [0, 1) and
// correcting the matrices and characters accordingly.
void write_ireps();
// Site s from one position (cel 0: the CEL option is on).
void genatoms(int cel, std::string_view name, const vec3f& pos, int s, int name_length = 5);
// Operators of the explicitly given positions of site s; false (and the fatal
// message) when a position is no image of the first.
bool determ_symmops(int s);
// Permutation and vector representation of site s, with its listing; false
// when an image coincides with no atom of the site (after the warnings).
bool trans(int s);
// The atom j of site s that pos falls on, and t = xyz(j) - pos; false when none.
bool ret_per(int s, const vec3f& pos, int& j, vec3f& t);

// A component of k read from a KVEC line, replaced by the first of 1/2, 1/3,
// 2/3, 1/4, 3/4, 1/6, 5/6, 1/8, 3/8, 5/8, 7/8 within 0.001 of its absolute
// value (with its sign); components near 0 or 1 stay as read.
float snap_k(float value);

// Seitz symbol {R|t} (15 characters) of an operator given as a coordinate
// triplet with its translation in [0, 1): rotation from the element symbol,
// translations as letters (1/2 p, 1/3 q, 2/3 r, 1/4 s, 3/4 t, 1/6 u, 5/6 v,
// 1/8 w, 3/8 x, 5/8 y, 7/8 z). With kov (the get_symkov text of the rotation)
// the axis enters the rotation part and blanks are removed ({2_00z|p0t}).
// element receives the element symbol, left-adjusted.
void seitz_symb(std::string_view symbol, text<15>& seitz, std::optional<std::string_view> kov = std::nullopt,
                text<40>* element = nullptr);

}  // namespace mod_irvanta
