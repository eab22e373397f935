// optimization_lsq: Levenberg-Marquardt least squares of a caller's model
// against observed points, with the fit driver and its listings.
//
// The caller keeps every parameter, refined or fixed, in one lsq_state_vector
// and steers the fit with lsq_conditions. Entry i of the record's arrays is
// parameter i (raw storage: index i-1); the refined parameters, taken in
// increasing index order, are the free parameters 1..refined_count.
#pragma once
#include <array>
#include <span>
#include <vector>

#include "base/error_state.h"  // set_error: the module's failure report
#include "base/fixed_text.h"   // text<N>: names, messages and summary lines
#include "base/views.h"        // vec_view, matrix: observations and work matrices

// ERROR STATE
// Raised by curfit (singular matrix, too few observations, too many refined
// parameters), fchisq (no degree of freedom) and marquardt_fit (too few
// observations, a parameter count outside 0..500). Nothing in the module
// clears it.
inline thread_local bool lsq_error = false;
inline thread_local text<132> lsq_error_message;

// RECORDS
inline constexpr int lsq_max_params = 500;

struct lsq_state_vector {
  int param_count = 0;                                // parameters in use
  std::array<float, lsq_max_params> param_values{};   // values
  std::array<float, lsq_max_params> param_sigmas{};   // standard deviations (0 for fixed ones after a fit)
  std::array<int, lsq_max_params> param_codes{};      // 0 = fixed, anything else = refined
  std::array<text<15>, lsq_max_params> param_names;   // blank-padded names
};

struct lsq_conditions {
  bool apply_limit = false;  // restore parameters that moved by more than limit_percent
  bool converged = false;    // set by the fit
  int corr_limit = 0;        // correlations listed above this many percent
  int cycle_count = 0;       // cycles of the fit
  int refined_count = 0;     // set by the fit every cycle
  int weight_mode = 0;       // 1: weights recomputed as 1/ycalc during each step
  float limit_percent = 0;   // the limit applied when apply_limit is true
};

// The model: value at observation i (1-based) and abscissa x for the free
// parameter values a(1..refined_count); when der is not null, der(k) receives
// the derivative by free parameter k. It is called in sweeps i = 1..nobs with
// one parameter vector per sweep.
using lsq_model = void (*)(int i, float x, float& ycalc, vec_view<const float> a, vec_view<float>* der);

// Failure codes of a step.
inline constexpr int lsq_step_accepted = 0;    // or no step wanted (lambda below 1e-20)
inline constexpr int lsq_step_no_descent = 1;  // the lambda tries ran out
inline constexpr int lsq_step_singular = 2;    // singular curvature or scaled matrix
inline constexpr int lsq_step_not_fitted = 3;  // nobs <= refined_count, or more than 500 refined: nothing done

// MODULE STATE
// What the last step and the final listing leave, one instance per thread.
// Matrices are 500 x 500; only their leading refined_count block is used.
struct lsq_work {
  std::vector<text<15>> free_names;  // names of the free parameters
  std::vector<float> a, sa;          // free values and standard deviations
  std::vector<float> new_values;     // per parameter of the record: value after the last cycle
  std::vector<float> shifts;         // and its change in that cycle
  matrix<float> alpha;               // curvature matrix of the last step, before inversion
  matrix<float> curv;                // inverse of the scaled matrix; correlations (%) after output_final
  bool curv_valid = false;           // curv is the inverse of the last step's scaled matrix
  float lambda = 0;
  float chiold = 0;                  // chi-square of the previous cycle
  float trial_chisq = 0;             // chi-square of the last trial of the last step
  int cycle = 0;
  int ifail = 0;
  int nfree = 0;
  bool restored = false;
  double rfact = 0, rwfact = 0, rex = 0;
};
// The module state (allocated on first use).
lsq_work& lsq_work_state();

// STEP ROUTINES
// One Marquardt step from the free values a (n = conditions.refined_count).
// Code 0: step accepted (a, sa, yc and chisq belong to the new values) or, with
// lambda < 1e-20, no step taken (chisq, yc, sa at a). Code 1: no lambda tried
// lowered chi-square; a is unchanged and yc, chisq are those at a. Code 2:
// singular matrix, lsq_error set with the parameter named; a, sa unchanged,
// yc and chisq at a. Code 3: nobs <= n or n outside 0..500, lsq_error set;
// nothing is computed.
void curfit(lsq_model model, vec_view<const float> x, vec_view<const float> y, vec_view<float> w, int nobs,
            lsq_conditions& conditions, lsq_state_vector& parameters, vec_view<float> a, vec_view<float> sa,
            float& lambda, vec_view<float> yc, float& chisq, int& ifail);

// Reduced chi-square: sum of w*(y-yc)^2 over 1..nobs (double accumulation)
// divided by nfree. nfree <= 0 gives 0 and raises lsq_error.
float fchisq(int nfree, int nobs, vec_view<const float> y, vec_view<const float> w, vec_view<const float> yc);

// Restores every free parameter whose step exceeded limit_percent of its
// previous value (relative to |p|; values of magnitude <= 1e-7 are never
// limited): a(k) and the record's new value back to p, sa(k) = 0, shift 0, and
// the free name marked "-*". restored tells whether any was.
void box_constraints(vec_view<float> a, vec_view<float> sa, bool& restored, const lsq_conditions& conditions,
                     const lsq_state_vector& parameters);

// FIT DRIVER AND LISTINGS
// Runs the whole fit, listing to the caller's open unit. On return the record
// holds the refined values and sigmas, chi2 the last chi-square, yc the model
// at the returned values and converged whether a convergence test was met.
// Summary lines (when summary is not empty) get one line per cycle and the
// closing remark; lines past its size are dropped. nobs <= refined parameters:
// lsq_error is raised, the reason listed, yc holds the model at the given
// values, chi2 = 0, and no cycle runs; so too (without the model) for a
// param_count outside 0..500.
void marquardt_fit(lsq_model model, vec_view<const float> x, vec_view<const float> y, vec_view<float> w,
                   vec_view<float> yc, int nobs, lsq_conditions& conditions, lsq_state_vector& parameters,
                   int listing_unit, float& chi2, std::span<text<132>> summary = {});

// Prints one cycle's parameter table (before the record takes the new values).
void output_cyc(int cycle, int listing_unit, float chisq, const lsq_state_vector& parameters);

// Computes the agreement factors and the correlation matrix, and prints the
// final block. When the last matrix is not an inverse (a singular step), no
// correlation is computed and the listing says so.
void output_final(float chisq, float lambda, int nobs, vec_view<const float> x, vec_view<const float> y,
                  vec_view<const float> yc, vec_view<const float> w, int listing_unit,
                  const lsq_conditions& conditions, const lsq_state_vector& parameters);
