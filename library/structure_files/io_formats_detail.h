// io_formats: services shared by the CIF and SHELX assemblies.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "atoms/atom_module.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/crystal_types.h"

namespace io_formats_detail {
// The name of the file being read (without its folder), blank when the lines
// come from memory; the line messages of the CIF and SHELX readers name it.
inline thread_local std::string source_file;
// " <name>:" for a message's start, blank without a file.
std::string file_prefix();
// "<kind> file <name>" ("CIF file x.cif"), "<kind> file" without a file.
std::string file_of_kind(std::string_view kind);
// Images of a site closer than this (angstrom) are one site, in every
// reader: coordinates written with three or four decimals land on their
// special positions, and split sites 0.3 A apart stay apart.
inline constexpr float site_distance = 0.2f;
// The number of distinct images of the point under the group's operators in
// the cell: images closer than site_distance count as one.
int site_multiplicity(const vec3f& x, const space_group& g, const crystal_cell& cell);
// The list emptied with its room kept: a list read again (a program that
// reloads its structure) does not claim its memory from the system anew.
inline void empty_atom_list(atom_list& atoms) {
  atoms.atom.clear();
  atoms.natoms = 0;
}
// The list of n fresh atoms in the room it has; false (the list empty) when
// there is no memory for them.
bool fresh_atom_list(int n, atom_list& atoms);
// The group of a list of operator texts (the identity included or not): the
// operators that generate it, then set_spacegroup in mode "GEN". False with
// the symmetry module's message; an operator not of finite order is refused
// first, named with its line in the file (lines[k] for ops[k], when given).
// False, with the symmetry module's message naming it and its line, when an
// operator that reads has a rotation of infinite order.
// The first operator (0-based) of the group that does not keep the cell's
// metric (lengths within 1 %, angles within about a degree, as cctbx
// allows), or -1: a group written for another cell or setting.
int operator_off_metric(const space_group& g, const crystal_cell& cell);
// Both also refuse an operator that does not read, and one whose translation
// is no multiple of 1/12; the closure refuses operators that grow past the
// 192 of the largest space group. *bad (when given) is the operator refused
// (0-based), or -1 when the fault is not one operator's.
bool operators_of_finite_order(const std::vector<std::string>& ops, std::span<const int> lines = {},
                               int* bad = nullptr);
bool group_from_operators(const std::vector<std::string>& ops, space_group& g, std::span<const int> lines = {},
                          int* bad = nullptr);
// The warning for a group given by its number alone when the number has two
// origin choices or two sets of axes ("Line 3: the space group number 227
// does not say its origin choice; origin choice 1 (F D -3 M:1) is used"):
// the setting the reader built, g, is named. Blank for a number of one
// setting.
std::string number_alone_warning(int line, const space_group& g);
}  // namespace io_formats_detail
