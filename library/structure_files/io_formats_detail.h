// io_formats: services shared by the CIF and SHELX assemblies.
#pragma once
#include <array>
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
// A cell that spans a volume in every reader: cell_has_volume, and no edge
// shorter than this (angstrom): no two atoms of a crystal, a lattice
// translation apart, are closer. Angles of 0 stand for 90, as
// set_crystal_cell takes them.
inline constexpr float shortest_cell_edge = 0.5f;
inline bool cell_spans_volume(std::array<float, 6> c) {
  for (int k = 3; k < 6; ++k)
    if (c[static_cast<std::size_t>(k)] == 0.0f) c[static_cast<std::size_t>(k)] = 90.0f;
  return cell_has_volume(c) && c[0] >= shortest_cell_edge && c[1] >= shortest_cell_edge && c[2] >= shortest_cell_edge;
}
// What the readers say of a cell that does not (after "the cell ... " or
// the cell's line).
inline constexpr std::string_view no_volume_text =
    "spans no volume (edges of 0.5 A or more, angles between 0 and 180 degrees, the axes not in a plane)";
// The six values as a message shows them ("5 6 7 120 120 120").
std::string cell_values_text(const std::array<float, 6>& c);
// Images of an atom that the file marks as one of its own images (a negative
// disorder group or PART, an occupancy of 1/k for k images the rule above
// would merge) are atoms of their own: only images closer than this
// (angstrom) are one, the rounding of coordinates written with four decimals.
inline constexpr float image_distance = 0.01f;
// An atom marked by its occupancy alone is also on its element when its
// images differ by no more than this in each fractional coordinate: three
// decimals' rounding (0.333 on a three-fold axis) in any cell.
inline constexpr float image_fraction = 0.002f;
// The number of distinct images of the point under the group's operators in
// the cell: images closer than the distance count as one, and so do images
// within the fraction (when above 0) in each fractional coordinate.
int site_multiplicity(const vec3f& x, const space_group& g, const crystal_cell& cell, float distance = site_distance,
                      float fraction = 0.0f);
// The multiplicity of an atom of the occupancy given (below 0: the file's
// occupancies say nothing of images, as SHELX sofs), marked or not by its
// file as one of its own images: the images the site_distance rule merges
// stay apart (within image_distance) for a marked atom, and for an atom whose
// occupancy is at most 1/k of the k images merged.
int atom_site_multiplicity(const vec3f& x, const space_group& g, const crystal_cell& cell, float occupancy,
                           bool own_images);
// Asks the system for the pages of a block about to be filled at once, in
// one call, where filling it would fault them in one by one (a large list
// in a process that has read nothing yet). Nothing where the system cannot.
void prefault(void* data, std::size_t bytes);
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
// True when the rotation does not keep the cell's metric, by the same bounds.
bool rotation_off_metric(const mat3i& r, const crystal_cell& cell);
// A group of an R symbol written without its axes (hexagonal axes built) in a
// cell of rhombohedral axes that hexagonal axes do not fit: replaced by the
// symbol's rhombohedral axes when they fit, true then.
bool rhombohedral_axes_for_cell(const std::string& symbol, space_group& g, const crystal_cell& cell);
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
