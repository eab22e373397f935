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
// on the console). Returns the exit status: 0 after the normal end, 2 when
// lines of the input were passed over (each said), 1 on an error.
int run_irvanta(std::string_view argument);

// Reads the input lines (at most 130 characters each) and does what each
// asks; false when the run must stop (a message has been written).
bool read_sym(const std::vector<std::string>& lines);
// The lines (1-based) whose keyword the reader does not know (a misspelt
// BASIR): not a comment, a number or a position line of a SUBL site. Tabs
// count as blanks.
std::vector<int> unknown_keyword_lines(const std::vector<std::string>& lines);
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

// -- decomposition, projection operators, basis functions --------------------

#include <array>
#include <complex>

namespace mod_irvanta {

// Multiplicities of the irreps of G_k in the representation of site s and in
// its permutation representation (irrep_mult, irrep_mult_perm), with the
// characters, decompositions and, for axial vectors, exchange multiplets in
// the listing. Non-integer or complex multiplicities are warned on the screen
// and in the listing.
void decomp(int s);
// " + c Irep_k(nu)" for every non-zero count (counts indexed from 0 for irrep
// 1), the first "+" blanked; blank when every count is 0. Not trimmed.
std::string decomposition_text(const std::vector<int>& counts);

// x in an F field of width w with d decimals; a value the field cannot hold
// (a character of 100 or more in an F4.1 field) widens it to its digits, so
// that no listing shows asterisks for a number.
std::string wide_f(float x, int w, int d);

// Basis vectors of one contained irrep of a site, after their normal form.
struct irrep_basis {
  int n = 0;                                  // components: 3 x atoms of the site
  int nbas = 0;
  std::vector<std::complex<float>> basis_list;  // n x nbas, column i = vector i
  std::vector<std::complex<float>> raw;         // the same before the normal form
  std::vector<bool> imag_flag;
  std::vector<float> real_const;
  bool too_many_vectors = false;   // more than 36 independent projections
  bool too_many_constants = false; // more than 50 real constants
  std::complex<float> at(int c, int i) const { return basis_list[static_cast<std::size_t>((i - 1) * n + c - 1)]; }
};
inline constexpr int max_basis = 36;
inline constexpr int max_const = 50;

// Projects unit vectors on the first atom of site s with the operators of
// irrep nu, keeps the non-null and independent results (by the incremental
// test, or by linear_dependentc on every candidate when full_test) and brings
// them to their normal form. Uses the current integer tolerance.
void project_irrep(int s, int nu, irrep_basis& b, bool full_test = false);
// Basis functions of site s: the listing section and the site's part of the
// block file, for every contained irrep. Sets the integer tolerance to 0.002.
void projection_operators(int s);

// Text routines of the Fourier-coefficient expressions.
// "(e1,e2,e3)", or "C.(e1,e2,e3)" when the first constant C is in every term.
std::string common_fact(const std::array<std::string, 3>& expr);
// Real line and imaginary line joined, with a shared vector taken out.
std::string phase_fact(std::string_view re, std::string_view im);
// The whole expression line of atom j of site s (without the seven-blank margin,
// trailing blanks removed) for the basis b.
std::string fourier_line(int s, int j, const irrep_basis& b);
// The BASR (real parts) or BASI line of atom j for the basis b, trailing blanks removed.
std::string bas_line(const irrep_basis& b, int j, bool imaginary);

}  // namespace mod_irvanta
