// io_formats: services shared by the CIF and SHELX assemblies.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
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
// The lines the front read from a file in which it found no Ctrl-Z (the CIF
// reader then does not look for one line by line); null for any other.
inline thread_local const std::string* lines_without_ctrl_z = nullptr;
// " <name>:" for a message's start, blank without a file.
std::string file_prefix();
// "<kind> file <name>" ("CIF file x.cif"), "<kind> file" without a file.
std::string file_of_kind(std::string_view kind);
// The text cut to at most max bytes between characters: a character of
// UTF-8 (a lead byte and its continuation bytes) is kept whole or left out,
// never cut in two. A text within max bytes is kept whole.
inline std::string cut_label(std::string_view text, std::size_t max) {
  if (text.size() <= max) return std::string(text);
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n));
}
// What a site's type symbol (or its label, without one) names when it names
// no atom: a ring centroid ("Cg", "Cg1", as structure-analysis programs
// write them), a peak of the difference density ("Q", "Q12") or a dummy
// ("Du", "Dum", "Du1"); empty for any other word. The letters are as written:
// "CG1" is a carbon gamma of a residue, "Q" is no element letter.
inline std::string_view no_atom_kind(std::string_view word) {
  auto rest_is_no_letter = [&](std::size_t from) {
    return word.size() == from || !((word[from] >= 'A' && word[from] <= 'Z') || (word[from] >= 'a' && word[from] <= 'z'));
  };
  auto rest_is_digits = [&](std::size_t from) {
    for (std::size_t k = from; k < word.size(); ++k)
      if (word[k] < '0' || word[k] > '9') return false;
    return true;
  };
  if (word.starts_with("Cg") && rest_is_no_letter(2)) return "a ring centroid";
  if ((word.starts_with("Q") || word.starts_with("q")) && rest_is_digits(1)) return "a difference-density peak";
  if ((word.starts_with("Dum") && rest_is_no_letter(3)) || (word.starts_with("Du") && rest_is_no_letter(2)))
    return "a dummy site";
  return {};
}
// True when a species word's rest after its element is written as a charge
// or an oxidation state (digits, a point, signs: "Fe2.5", "Fe+++", "Fe2",
// "Fe3+"); false for a bare element, letters ("Ow") and a charge of 0
// ("Fe0", "C0", "Ce0+", "O0.0": the neutral atom).
inline bool charge_written(std::string_view species, std::string_view element) {
  const std::string_view rest = species.substr(std::min(species.size(), element.size()));
  if (rest.empty()) return false;
  bool mark = false, zero = true;
  for (const char c : rest) {
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') mark = true;
    else if (c != '.') return false;
    zero = zero && !(c >= '1' && c <= '9');
  }
  return mark && !(zero && rest.find('0') != std::string_view::npos);
}
// Images of a site closer than this (angstrom) are one site, in every
// reader: coordinates written with three or four decimals land on their
// special positions, and split sites 0.3 A apart stay apart.
inline constexpr float site_distance = 0.2f;
// A cell that spans a volume in every reader: cell_has_volume, and no edge
// shorter than this (angstrom): no two atoms of a crystal, a lattice
// translation apart, are closer. Angles of 0 stand for 90, as
// set_crystal_cell takes them.
inline constexpr float shortest_cell_edge = 0.5f;
// The length of the shortest lattice vector of a cell that has a volume
// (angles in degrees): the basis reduced pair by pair (each vector shortened
// by whole multiples of the others until none shortens), then its vectors
// and their sums and differences with coefficients of one, among which the
// shortest of a reduced basis is.
inline double shortest_lattice_vector(const std::array<float, 6>& c) {
  constexpr double rad = 3.14159265358979323846 / 180.0;
  const double ca = std::cos(c[3] * rad), cb = std::cos(c[4] * rad), cg = std::cos(c[5] * rad), sg = std::sin(c[5] * rad);
  const double cy = (ca - cb * cg) / sg, cz2 = 1.0 - cb * cb - cy * cy;
  if (!(sg > 0.0) || !(cz2 > 0.0)) return 0.0;
  using v3 = std::array<double, 3>;
  std::array<v3, 3> b{v3{c[0], 0.0, 0.0}, v3{c[1] * cg, c[1] * sg, 0.0}, v3{c[2] * cb, c[2] * cy, c[2] * std::sqrt(cz2)}};
  auto dot = [](const v3& u, const v3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
  for (int pass = 0; pass < 200; ++pass) {
    bool shortened = false;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        if (i == j) continue;
        const double jj = dot(b[j], b[j]);
        if (!(jj > 0.0)) return 0.0;
        const double mu = std::round(dot(b[i], b[j]) / jj);
        if (mu == 0.0) continue;
        const v3 t{b[i][0] - mu * b[j][0], b[i][1] - mu * b[j][1], b[i][2] - mu * b[j][2]};
        if (dot(t, t) < dot(b[i], b[i]) * (1.0 - 1.0e-12)) {
          b[i] = t;
          shortened = true;
        }
      }
    if (!shortened) break;
  }
  double shortest = dot(b[0], b[0]);
  for (int p = -1; p <= 1; ++p)
    for (int q = -1; q <= 1; ++q)
      for (int r = 0; r <= 1; ++r) {
        if (p == 0 && q == 0 && r == 0) continue;
        const v3 t{p * b[0][0] + q * b[1][0] + r * b[2][0], p * b[0][1] + q * b[1][1] + r * b[2][1],
                   p * b[0][2] + q * b[1][2] + r * b[2][2]};
        shortest = std::min(shortest, dot(t, t));
      }
  return std::sqrt(shortest);
}
// A cell that spans a volume: its edges and those of its reduced cell no
// shorter than shortest_cell_edge (a cell flat along a lattice vector that is
// no edge, 10 10 10 60 60 119.99, has one of 0.17 A).
inline bool cell_spans_volume(std::array<float, 6> c) {
  for (int k = 3; k < 6; ++k)
    if (c[static_cast<std::size_t>(k)] == 0.0f) c[static_cast<std::size_t>(k)] = 90.0f;
  return cell_has_volume(c) && c[0] >= shortest_cell_edge && c[1] >= shortest_cell_edge &&
         c[2] >= shortest_cell_edge && shortest_lattice_vector(c) >= shortest_cell_edge;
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
// The precision a coordinate is written to: half a unit of its last decimal
// (0.62 and 0.62(3): 0.005; 0.6250: 0.00005). Coordinates of two decimals or
// fewer (0.5, 1) take two decimals' precision: a written 0.1 is no site
// 0.025 away. 0 for a text that is no number (the precision unknown).
inline constexpr float coarsest_precision = 0.005f;
float written_precision(std::string_view text);
// The number of distinct images of the point under the group's operators in
// the cell: images closer than the distance count as one, and so do images
// within the fraction (when above 0) in each fractional coordinate. A
// special position is also found to the precision the coordinates are
// written (written, per coordinate, 0 when exact or unknown): the point is
// on the special position of a site group when the group's average of its
// images lies within the precision of every coordinate at once (a coarse
// coordinate never excuses another's distance); the images are then
// counted from that point of the special position.
int site_multiplicity(const vec3f& x, const space_group& g, const crystal_cell& cell, float distance = site_distance,
                      float fraction = 0.0f, const vec3f& written = vec3f{});
// The multiplicity of an atom of the occupancy given (below 0: the file's
// occupancies say nothing of images, as SHELX sofs), marked or not by its
// file as one of its own images: the images the site_distance rule merges
// stay apart (within image_distance) for a marked atom, and for an atom whose
// occupancy is at most 1/k of the k images merged. Images within the written
// precision of the coordinates are the site itself in both: a partial
// occupancy never multiplies the images of a special position written coarsely.
int atom_site_multiplicity(const vec3f& x, const space_group& g, const crystal_cell& cell, float occupancy,
                           bool own_images, const vec3f& written = vec3f{});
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
