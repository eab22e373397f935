// crystal_types: the unit-cell record and the operations on it (reciprocal
// cell, metric tensors, crystal-to-Cartesian matrices, displacement-parameter
// conversions, setting changes, crystal family, derivatives of the
// orthogonalisation matrix) and the printed cell description.
//
// Angles are in degrees. Vectors and matrices are the fixed types of
// base/small_matrix.h, indexed from 1: m(i, j) is row i, column j, and matrices
// act on column vectors. Anisotropic displacement parameters (B, U and beta
// alike) are six reals in the order 11, 22, 33, 12, 13, 23.
#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "base/error_state.h"   // set_error: the module error state
#include "base/fixed_text.h"    // text<150>: the module message
#include "base/small_matrix.h"  // vec3f, mat3f

// Module error state: set by set_crystal_cell (and so change_setting_cell) and
// get_cryst_family; the messages begin with a blank.
inline thread_local bool crys_error = false;
inline thread_local text<150> crys_error_message;

// Clears the module error state.
inline void init_err_crys() { clear_error(crys_error, crys_error_message); }

// A unit cell. Valid from a successful set_crystal_cell until overwritten.
struct crystal_cell {
  vec3f cell_lengths;   // a, b, c (angstrom)
  vec3f cell_angles;    // alpha, beta, gamma (degrees)
  vec3f sigma_lengths;  // standard deviations of a, b, c; 0 when not given
  vec3f sigma_angles;   // standard deviations of alpha, beta, gamma; 0 when not given
  vec3f recip_lengths;  // a*, b*, c* (1/angstrom)
  vec3f recip_angles;   // alpha*, beta*, gamma* (degrees)
  mat3f GD;             // direct metric tensor
  mat3f GR;             // reciprocal metric tensor
  mat3f Cr_Orth_cel;    // crystal to Cartesian: column j is the j-th cell vector
  mat3f Orth_Cr_cel;    // Cartesian to crystal, the inverse of Cr_Orth_cel
  float direct_volume = 0;  // angstrom^3
  float recip_volume = 0;   // 1/direct_volume
  char cart_frame = 'C';    // 'A'/'a': x along a; any other letter: z along c
};

using adp6 = std::array<float, 6>;  // 11, 22, 33, 12, 13, 23

// Builds the whole cell from its parameters. Clears the error state first.
// Angles of 0 (below 1.0E-5) stand for 90. Frame 'A' or 'a' puts x along a,
// anything else or none z along c (stored as given, 'C' when absent). The sigmas
// are copied only when both arrays are given, else all six are 0.
// Failure (crys_error set, message beginning " Bad cell parameters"):
//  - a length or angle that is not a finite number, a negative length or angle,
//    an angle of 180 or more, or angles that give no real volume: the record then
//    holds only the given lengths, angles (0 made 90), sigmas and frame;
//  - a singular crystal-to-Cartesian matrix (a zero length): the record holds
//    everything but GD and GR, Orth_Cr_cel as the inversion left it.
void set_crystal_cell(const vec3f& lengths, const vec3f& angles, crystal_cell& cell,
                      std::optional<char> frame = std::nullopt, const vec3f* sigma_lengths = nullptr,
                      const vec3f* sigma_angles = nullptr);

// Whether a b c alpha beta gamma (degrees) make a cell that can be drawn or
// searched: edges above 0, angles strictly between 0 and 180 (0 stands for
// no angle here, not for 90), the axes not in a plane (60 60 120, an angle
// that is the sum of the others: a volume of a thousandth of a b c or less);
// finite values only.
bool cell_has_volume(const std::array<float, 6>& cell);
// The longest cell edge a window program takes (angstroms): beyond any
// crystal's, so a longer one is a mistyped value.
inline constexpr float longest_cell_edge = 1.0e6f;

// Reciprocal lengths and angles and both volumes of a cell. The volume uses the
// absolute value under the root; no check (set_crystal_cell rejects bad cells).
void recip(const vec3f& lengths, const vec3f& angles, vec3f& recip_lengths, vec3f& recip_angles,
           float& volume, float& recip_volume);

// Metric tensor of the lengths and angles.
mat3f metrics(const vec3f& lengths, const vec3f& angles);

// Crystal-to-Cartesian matrix of the frame: 'A'/'a' x along a, y in the ab-plane;
// otherwise (default) z along c, y in the bc-plane, x along a*.
void get_cryst_orthog_matrix(const vec3f& lengths, const vec3f& angles, mat3f& matrix,
                             std::optional<char> frame = std::nullopt);

// Cartesian components of a vector given on the cell axes (kind 'd'/'D') or on
// the reciprocal axes (kind 'r'/'R'); any other kind gives the zero vector.
vec3f cart_vector(char kind, const vec3f& v, const crystal_cell& cell);

// cart_vector divided by its length; a zero vector is returned unchanged.
vec3f cart_u_vector(char kind, const vec3f& v, const crystal_cell& cell);

// Cartesian rotation matrix by angle (degrees, counter-clockwise looking down the
// axis) about axis, given in crystal components when a cell is given, else
// Cartesian. An axis of (near) zero length is taken as (0, 0, 1).
mat3f rot_matrix(const vec3f& axis, float angle, const crystal_cell* cell = nullptr);

// Prints the cell description (metric information, reciprocal cell, metric
// tensors, frame and both orthogonalisation matrices) to the unit, standard
// output when none is given.
void write_crystal_cell(const crystal_cell& cell, std::optional<int> unit = std::nullopt);

// Conversions between the forms of anisotropic displacement parameters. No
// factor 2 on the off-diagonal terms in any direction.
adp6 convert_b_betas(const adp6& b, const crystal_cell& cell);
adp6 convert_b_u(const adp6& b);
adp6 convert_betas_b(const adp6& beta, const crystal_cell& cell);
adp6 convert_betas_u(const adp6& beta, const crystal_cell& cell);
adp6 convert_u_b(const adp6& u);
adp6 convert_u_betas(const adp6& u, const crystal_cell& cell);

// Equivalent isotropic U of the anisotropic U (trace of the Cartesian tensor / 3).
float u_equiv(const crystal_cell& cell, const adp6& u);

// The cell of another setting. Kind beginning "it" or "IT": the columns of m are
// the new basis vectors in terms of the old ones; otherwise its rows are. The
// input cell must come from a successful set_crystal_cell. The new cell has frame
// 'C' and zero sigmas; errors as set_crystal_cell. A singular matrix (one whose
// determinant is negligible against its largest element cubed) raises
// " Bad cell parameters: singular transformation matrix" and leaves new_cell alone.
void change_setting_cell(const crystal_cell& cell, const mat3f& m, crystal_cell& new_cell,
                         std::optional<std::string_view> kind = std::nullopt);

// Crystal family, its lattice symbol and the crystal system from the equalities
// among the cell's lengths and angles (tolerance 1.0E-4 angstrom or degree), in
// the conventional settings (a = b for tetragonal and hexagonal; monoclinic with
// any unique axis). Clears the error state first. Cells whose equalities show a
// higher family in a non-conventional setting (say a = c with all angles 90) give
// blank texts and " Error obtaining Crystal Familiy". Texts are blank-padded or cut.
void get_cryst_family(const crystal_cell& cell, char* family, std::size_t family_size, char* symbol,
                      std::size_t symbol_size, char* system, std::size_t system_size);
template <std::size_t F, std::size_t S, std::size_t Y>
void get_cryst_family(const crystal_cell& cell, text<F>& family, text<S>& symbol, text<Y>& system) {
  get_cryst_family(cell, family.data(), F, symbol.data(), S, system.data(), Y);
}

// Derivatives of Cr_Orth_cel with respect to the six cell parameters:
// d(i, j, k) = dCr_Orth_cel(i, j) / dp_k, p = (a, b, c, alpha, beta, gamma), the
// angle derivatives per radian. Stored column-major as a Fortran 3x3x6 array.
struct orth_derivatives {
  std::array<float, 54> a{};
  float& operator()(int i, int j, int k) { return a[static_cast<std::size_t>((i - 1) + 3 * (j - 1) + 9 * (k - 1))]; }
  float operator()(int i, int j, int k) const {
    return a[static_cast<std::size_t>((i - 1) + 3 * (j - 1) + 9 * (k - 1))];
  }
};

// Fills d for the frame of the letter ('A'/'a': x along a; otherwise z along c),
// not the cell's own cart_frame. The cell must be valid (no flat cell).
void get_deriv_orth_cell(const crystal_cell& cell, orth_derivatives& d, std::optional<char> frame = std::nullopt);
