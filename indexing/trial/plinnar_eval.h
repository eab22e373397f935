// plinnar_eval: the line bookkeeping and the arithmetic of the final
// evaluation of a candidate cell: calculated lines and their matching, the list
// of matched lines, the line listing with the figures of merit (de Wolff's M,
// Smith and Snyder's F), the normal equations, the direct cell with its limits
// and the standard deviations of the cell.
#pragma once
#include <string>

#include "indexing/trial/plinnar.h"

namespace plinnar {

constexpr int max_listed = 270;

// Calculated lines that matched an observed line: value (sin²θ), indices and
// the single-indexing flag (0 when two non-equivalent triples give the value).
struct line_list {
  float value[max_listed + 1]{};
  int h[max_listed + 1]{}, k[max_listed + 1]{}, l[max_listed + 1]{};
  int single[max_listed + 1]{};
};

// sin²θ of (h, k, l) for the crystal system of the stage (other stages: cubic).
float calc_sin2(const quad_form& f, int stage, int h, int k, int l);
// True when the two triples give equal terms of the stage's form.
bool equivalent(int stage, int h1, int k1, int l1, int h2, int k2, int l2);

// Next index triple of the stage within the limits, and its value; more = 0
// when complete (q unchanged). Start from (0, 0, 0).
void pw50(const quad_form& f, int stage, int h_max, int k_max, int l_max, int& h, int& k, int& l, float& q, int& more);
// First observed line within the tolerance of q (D1 below SSQTL, D2 from it).
void pw51(float q, const float* observed, int n_obs, float SSQTL, float D1, float D2, float& matched, int& found);
// Enters q in the list (q comes back negated) or marks a value that a
// non-equivalent triple already gave; the caller counts new entries.
void pw53(float& q, line_list& list, int n_listed, int h, int k, int l, int stage);
// same = 1 when a list entry has exactly the value q and equivalent indices.
void pw80(float q, const line_list& list, int n_listed, int h, int k, int l, int stage, int& same);

// The figures of one range as computed (for callers that want them besides the
// listing): evaluated = the range had indexed lines and a non-zero product.
struct merit_range {
  bool evaluated = false;
  int M = 0;
  float F = 0;           // with the 0.5 added, as written by F5.0
  float eps = 0;         // mean |ΔQ|
  float mean_d2theta = 0;
  int n_indexed = 0;
};
struct merit_figures {
  merit_range r20, r30, all;
  int total_unindexed = 0;
};

// de Wolff's M = q / (2 eps N) + 0.5, truncated (bounded to the integers).
int de_wolff_m(float q_r, float eps, int n_calc);
// Smith and Snyder's F = K / (mean |Δ2θ| N) + 0.5.
float smith_snyder_f(int k, float mean_d2theta, int n_calc);

// Sorts the list, writes the line listing and the figures of merit; returns
// the M of the test and the unindexed lines of the test range.
void p56w(const float* observed, line_list& list, int n_obs, int n_listed, plinnar_io& io, float D1, float SSQTL,
          float D2, float WAVE, const std::string* labels, int n_calc20, int n_calc30, int n_calc_all, float q20,
          float q30, float q_last, int& merit_m, int& n_unindexed_test, int cnd_flag, int out_flag, int& print_again,
          merit_figures* figures = nullptr);

// Parameters refined per stage: 1, 2, 3, 2, 4, 6 for stages 1 to 6.
int n_parameters(int stage);
// Normal equations of the single-indexed entries (matrix 6 x 6 by columns,
// rhs[1..6]; both zeroed first); n_eq = 0 when not more equations than parameters.
void pw55(const line_list& list, int n_listed, int stage, float* matrix, float* rhs, int& n_eq);
// Solves the normal equations of pw55 for n parameters (pw84: the matrix
// becomes its inverse, rhs the solution). A cross term (hl, hk or kl) that no
// single-indexed line carries has an empty row: the pairs of lines it would
// split coincide, so it is taken as 0 and the other parameters are solved
// without it (its row and column of the inverse stay 0). ok = 0 when the
// system is still singular.
void solve_normal_equations(float* matrix, int n, float* rhs, int& ok);
// Residual sum over the single-indexed entries and their count.
void pw71(const line_list& list, int stage, int n_listed, const quad_form& f, float& sum_sq, int& n_single);
// Direct cell from the form (angles in radians); ok = 0 when a triclinic cell
// cannot be formed or breaks the CEM or VOL limit.
// The triclinic direct cell of a form in double precision: a, b, c (A),
// alpha, beta, gamma (degrees), volume (A**3) in cell[0..6]; false when the
// form is not positive definite. The printed cell of a refined form comes from
// here, so that it gives back the form's own sin**2 theta to the last printed
// digit (the single-precision conversion takes angles within 0.03 degree of 90
// as right angles).
bool triclinic_cell_exact(const quad_form& f, float WAVE, double* cell);
void pw83(const quad_form& f, float WAVE, int stage, float& a, float& b, float& c, float& alpha, float& beta,
          float& gamma, float CEM, float VOL, int& ok, float& volume);
// Derivatives of the direct quantities with respect to the reciprocal metric
// coefficients G = 4 / WAVE² × coefficient (J 6 x 6 by columns, column = parameter).
void pw62(float a, float b, float c, float beta, float* J, int stage);
// Triclinic: rows a, b, c, alpha, beta, gamma; columns in the parameter order
// of the normal equations (h², k², l², hl, hk, kl). Angles as pw83 gives them.
void pw61(float a, float b, float c, float alpha, float beta, float gamma, float* J);
// Standard deviations from the inverse normal matrix Cinv, the completed cell
// (angles in degrees) and its volume.
void pw52(int n_param, int n_single, int stage, float sum_sq, float WAVE, const float* Cinv, const float* J, float& a,
          float& b, float& c, float& alpha, float& beta, float& gamma, float& sig_a, float& sig_b, float& sig_c,
          float& sig_alpha, float& sig_beta, float& sig_gamma, float& volume);

}  // namespace plinnar
