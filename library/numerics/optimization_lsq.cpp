// optimization_lsq: Levenberg-Marquardt steps (Marquardt, 1963: the normal
// matrix scaled to unit diagonal, lambda added to that diagonal) and the fit
// driver with its listings.
#include "numerics/optimization_lsq.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/fortran_format.h"  // ffmt: every listing line
#include "base/units.h"           // unit_write: the caller's listing unit
#include "numerics/math_gen.h"    // invert_matrix

namespace {

// Column stride of alpha and curv, which are allocated once at full size. block() pairs it with
// the current n, so an n by n problem uses the leading corner without moving data.
constexpr int ld = lsq_max_params;  // leading dimension of the module matrices
// A diagonal of the normal matrix below this means the model hardly responds to that parameter.
// curfit tests it before dividing by the square root of the diagonals.
constexpr float curvature_floor = 1.0e-30f;
// A lambda below this asks curfit for the inverse and the sigmas alone, with no trial step.
constexpr float lambda_no_step = 1.0e-20f;
// Tested after a trial, before its chi-square can be accepted. Starting from 0.001 and growing
// tenfold per rejection, lambda passes it after about two dozen rejections, so within the smaller
// limit of 30 tries.
constexpr float lambda_ceiling = 1.0e+20f;

// A formatted line without its line end, for the error message and summaries.
std::string one_line(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

void put(int unit, const std::string& s) { unit_write(unit, s); }
void put_text(int unit, std::string_view s) { unit_write(unit, ffmt("(a)", s)); }
void put_blank(int unit) { unit_write(unit, ffmt("(a)", "")); }

mat_view<float> block(matrix<float>& m, int n) { return mat_view<float>(m.a.data(), n, n, ld); }

void set_singular(int j, const text<15>& name) {
  set_error(lsq_error, lsq_error_message, " => Singular matrix!!, problem with parameter no.:",
            one_line(ffmt("(i5)", j)), " -> ", name.trimmed());
}

void set_too_few(int nobs, int n) {
  set_error(lsq_error, lsq_error_message, " => Too few observations: ", nobs, " for ", n,
            " refined parameters, nothing fitted");
}

// One sweep of the model over the observations at the free values a.
void sweep(lsq_model model, vec_view<const float> x, vec_view<const float> a, int nobs, vec_view<float> yc) {
  // The null derivative pointer asks the model for values alone. The weights are not touched here,
  // so chi-squares of successive trials in one curfit call stay comparable.
  for (int i = 1; i <= nobs; ++i) model(i, x(i), yc(i), a, nullptr);
}

// Parameters in use, never beyond the record's arrays.
int param_count_of(const lsq_state_vector& p) { return std::clamp(p.param_count, 0, lsq_max_params); }

// Relative change of chi-square in percent of the new value; a fit already
// at zero that stays there has not changed.
float relative_change(float chi2, float previous) {
  // Handled apart to avoid dividing by zero. HUGE_VALF fails both convergence tests of the driver.
  // Otherwise a fall from 2.1 to 2.0 gives 0.1 * 100 / 2.0 = 5 percent.
  if (chi2 == 0.0f) return previous == 0.0f ? 0.0f : HUGE_VALF;
  return std::fabs(chi2 - previous) * 100.0f / chi2;
}

}  // namespace

// Returns the calling thread's work record, created on first use and kept for later fits. The
// step, the limits and the listings exchange lambda, the free values, names and matrices through
// it, so the calls of one fit must run on one thread.
lsq_work& lsq_work_state() {
  thread_local std::unique_ptr<lsq_work> state;
  if (!state) {
    state = std::make_unique<lsq_work>();
    // Everything is sized for the largest problem at once. marquardt_fit can therefore hold views
    // into a and sa for a whole fit, as gather overwrites elements and never resizes.
    state->free_names.resize(lsq_max_params);
    state->a.assign(lsq_max_params, 0.0f);
    state->sa.assign(lsq_max_params, 0.0f);
    state->new_values.assign(lsq_max_params, 0.0f);
    state->shifts.assign(lsq_max_params, 0.0f);
    state->alpha = matrix<float>(lsq_max_params, lsq_max_params);
    state->curv = matrix<float>(lsq_max_params, lsq_max_params);
  }
  return *state;
}

// Reduced chi-square: the weighted squares are summed in double, so that small terms are not lost
// in a long sum, then divided by nfree. Residuals 1 and 2 with weights 1 and 0.5 and nfree = 1
// give 1 + 2 = 3. With nfree of zero or less it sets the error and returns 0, which must not be
// read as a perfect fit.
float fchisq(int nfree, int nobs, vec_view<const float> y, vec_view<const float> w, vec_view<const float> yc) {
  if (nfree <= 0) {
    set_error(lsq_error, lsq_error_message, " => fchisq: no degree of freedom (nfree =", nfree, ")");
    return 0.0f;
  }
  double s = 0;
  for (int i = 1; i <= nobs; ++i) {
    const float d = y(i) - yc(i);
    s += static_cast<double>(w(i) * (d * d));
  }
  return static_cast<float>(s / nfree);
}

// One Marquardt step from a. It builds the normal equations once, then raises lambda until a trial
// does not worsen chi-square. On acceptance a, yc and chisq describe the new point. On a singular
// matrix or no descent a is unchanged, and yc and chisq describe it. alpha and curv stay in the
// work record for the listings, with curv_valid telling whether curv holds an inverse.
void curfit(lsq_model model, vec_view<const float> x, vec_view<const float> y, vec_view<float> w, int nobs,
            lsq_conditions& conditions, lsq_state_vector& /*parameters*/, vec_view<float> a, vec_view<float> sa,
            float& lambda, vec_view<float> yc, float& chisq, int& ifail) {
  lsq_work& st = lsq_work_state();
  const int n = conditions.refined_count;
  ifail = lsq_step_accepted;
  const int nfree = nobs - n;
  st.nfree = nfree;
  // This test has to come before the vectors below are sized with n: a negative count would turn
  // into a huge size, and a large one would run past alpha and curv.
  if (n < 0 || n > lsq_max_params) {
    ifail = lsq_step_not_fitted;
    st.curv_valid = false;
    set_error(lsq_error, lsq_error_message, " => Number of refined parameters out of range: ", n);
    return;
  }
  if (nfree <= 0) {
    ifail = lsq_step_not_fitted;
    st.curv_valid = false;
    set_too_few(nobs, n);
    return;
  }
  // Upper limit on the tries; a rejected one costs a full sweep of the model over the
  // observations.
  const int tries = nobs <= 2000 ? 100 : 30;
  std::vector<float> beta(n, 0.0f), b(n), der(n), yc_at_a(nobs);
  vec_view<float> derv(der.data(), n);
  matrix<float>& alpha = st.alpha;
  matrix<float>& m = st.curv;
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= n; ++k) alpha(k, j) = 0.0f;

  // Normal equations at a. The triangle k <= j is kept in column j, where
  // it is contiguous; the products are those of alpha(j,k) += w*der(j)*der(k).
  const vec_view<const float> av(a.p, n, a.stride);
  for (int i = 1; i <= nobs; ++i) {
    // One call gives both the value and the n derivatives. der is reused without clearing, so the
    // model must set all n entries for each observation.
    model(i, x(i), yc(i), av, &derv);
    // Weight mode 1 rewrites the caller's weights from the calculated values: yc = 4 gives w =
    // 0.25. Where yc is zero the previous weight stays, which avoids a division by zero. The
    // trials below keep these weights, so they are judged on the same scale as chisq1.
    if (conditions.weight_mode == 1 && yc(i) != 0.0f) w(i) = 1.0f / yc(i);
    const float r = (y(i) - yc(i)) * w(i);
    for (int j = 0; j < n; ++j) {
      beta[j] += r * der[j];
      const float wd = w(i) * der[j];
      float* col = &alpha(1, j + 1);
      for (int k = 0; k <= j; ++k) col[k] += wd * der[k];
    }
  }
  // The trials overwrite yc. This copy lets the exits without an accepted step hand back the curve
  // that belongs to the unchanged a.
  for (int i = 1; i <= nobs; ++i) yc_at_a[i - 1] = yc(i);
  for (int j = 1; j <= n; ++j) {
    if (alpha(j, j) < curvature_floor) {
      ifail = lsq_step_singular;
      st.curv_valid = false;
      set_singular(j, st.free_names[j - 1]);
      chisq = fchisq(nfree, nobs, y, w, yc);
      st.trial_chisq = chisq;
      return;
    }
  }
  // The lower triangle is filled because the scaling and the listing address alpha as a full
  // symmetric matrix.
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k < j; ++k) alpha(j, k) = alpha(k, j);
  const float chisq1 = fchisq(nfree, nobs, y, w, yc);

  bool accepted = false;
  // The scaled matrix is rebuilt from alpha on each try, since the inversion overwrites m in place
  // and the diagonal depends on the current lambda.
  for (int attempt = 1; attempt <= tries; ++attempt) {
    for (int j = 1; j <= n; ++j) {
      // Diagonals 4 and 9 with an off-diagonal 3 give 3 / sqrt(36) = 0.5. The product under the
      // root is taken in double, where two floats cannot overflow.
      for (int k = 1; k <= n; ++k)
        m(j, k) = static_cast<float>(alpha(j, k) / std::sqrt(static_cast<double>(alpha(j, j)) * alpha(k, k)));
      m(j, j) = 1.0f + lambda;
    }
    if (n > 0) {
      bool singular = false;
      invert_matrix(block(m, n), block(m, n), singular);
      if (singular) {
        int jbad = 0;
        for (int j = 1; j <= n && jbad == 0; ++j)
          if (m(j, j) < 1.0e-20f) jbad = j;
        if (jbad == 0) {  // no diagonal below the limit: name the smallest
          jbad = 1;
          for (int j = 2; j <= n; ++j)
            if (std::fabs(m(j, j)) < std::fabs(m(jbad, jbad))) jbad = j;
        }
        ifail = lsq_step_singular;
        st.curv_valid = false;
        set_singular(jbad, st.free_names[jbad - 1]);
        // After a rejected trial yc holds that trial's curve, so it is put back together with the
        // chi-square at a.
        for (int i = 1; i <= nobs; ++i) yc(i) = yc_at_a[i - 1];
        chisq = chisq1;
        st.trial_chisq = chisq1;
        return;
      }
    }
    // This test follows the inversion, so that curv and the sigmas are still computed. It leaves a
    // and yc as they are and keeps ifail at accepted; marquardt_fit ends a converged fit this way.
    if (lambda < lambda_no_step) {
      chisq = chisq1;
      st.trial_chisq = chisq1;
      break;
    }
    // Applies the inverse to the gradient and undoes the unit-diagonal scaling. With one
    // parameter, alpha = 4 and beta = 2, lambda = 0 shifts it by 1 * 2 / 4 = 0.5, while lambda = 1
    // makes the inverse 0.5 and the shift 0.25. The result goes to b, so a survives a rejection.
    for (int j = 1; j <= n; ++j) {
      double s = 0;
      for (int k = 1; k <= n; ++k)
        s += m(j, k) * beta[k - 1] / std::sqrt(static_cast<double>(alpha(j, j)) * alpha(k, k));
      b[j - 1] = a(j) + static_cast<float>(s);
    }
    sweep(model, x, vec_view<const float>(b.data(), n), nobs, yc);
    chisq = fchisq(nfree, nobs, y, w, yc);
    st.trial_chisq = chisq;
    // The last try, or a lambda past the ceiling, ends the step unaccepted
    // whatever its chi-square: the driver then judges convergence from the
    // trial's chi-square (message A) or lists the failure.
    if (attempt == tries || lambda > lambda_ceiling) {
      ifail = lsq_step_no_descent;
      for (int i = 1; i <= nobs; ++i) yc(i) = yc_at_a[i - 1];
      chisq = chisq1;
      break;
    }
    // Equality counts as success, so a step that changes nothing at the minimum ends the loop. A
    // NaN chi-square compares false and is treated as a rejection.
    if (chisq <= chisq1) {
      accepted = true;
      break;
    }
    lambda *= 10.0f;
  }
  st.curv_valid = true;
  // Dividing by alpha(j, j) undoes the scaling, so this is the root of the diagonal of the inverse
  // matrix: 2 / 8 gives 0.5. The damping is still in m unless lambda was negligible, and
  // chi-square is not multiplied in.
  for (int j = 1; j <= n; ++j) sa(j) = std::sqrt(std::fabs(m(j, j) / alpha(j, j)));
  if (accepted)
    for (int j = 1; j <= n; ++j) a(j) = b[j - 1];
  // Eases the damping for the next call. Accepted at once from 0.001, lambda becomes 0.0001; after
  // one rejection it rises to 0.01 and comes back to 0.001.
  lambda *= 0.1f;
}

// Puts back free values that moved by more than limit_percent of their old value. With a limit of
// 20, a move from 5 to 6.5 is 30 percent and returns to 5. It must run after walk_record, which
// fills new_values and shifts and rewrites the names, and before param_values takes the new
// values, since those still serve as the old ones here. Values within 1.0e-7 of zero are not
// limited.
void box_constraints(vec_view<float> a, vec_view<float> sa, bool& restored, const lsq_conditions& conditions,
                     const lsq_state_vector& parameters) {
  lsq_work& st = lsq_work_state();
  restored = false;
  const float limit = 0.01f * conditions.limit_percent;
  int k = 0;
  for (int i = 1; i <= param_count_of(parameters); ++i) {
    if (parameters.param_codes[i - 1] == 0) continue;
    // k counts the nonzero codes, which is the slot gather gave this parameter in the free arrays;
    // i stays its place in the record.
    ++k;
    const float p = parameters.param_values[i - 1];
    // Relative to |p|, so that negative parameters are held back too.
    if (std::fabs(p) > 1.0e-7f && std::fabs(a(k) - p) / std::fabs(p) > limit) {
      restored = true;
      a(k) = p;
      // The mark shows up in the cycle listing. The next gather or walk_record copies the plain
      // name back.
      st.free_names[k - 1] = std::string(st.free_names[k - 1].trimmed()) + "-*";
      sa(k) = 0.0f;
      st.new_values[i - 1] = p;
      st.shifts[i - 1] = 0.0f;
    }
  }
}

// Lists one cycle. param_values must still hold the values from before the step, because they are
// printed as the old ones beside new_values.
void output_cyc(int cycle, int listing_unit, float chisq, const lsq_state_vector& parameters) {
  const lsq_work& st = lsq_work_state();
  put_blank(listing_unit);
  put_blank(listing_unit);
  put(listing_unit, ffmt("(a,i5,a,f14.6)", " => Cycle No.:", cycle, "  Chi2 =", chisq));
  put_blank(listing_unit);
  put_blank(listing_unit);
  put_text(listing_unit,
           "    Name-Par        No.      Old-Value          Change        New-Value         Sigma        "
           "Change/Sigma");
  put_blank(listing_unit);
  int k = 0;
  for (int i = 1; i <= param_count_of(parameters); ++i) {
    if (parameters.param_codes[i - 1] == 0) continue;
    ++k;
    const float sigma = parameters.param_sigmas[i - 1];
    // A sigma of zero would divide by zero, so the ratio is shown as 0.
    const float ratio = sigma > 1.0e-36f ? st.shifts[i - 1] / sigma : 0.0f;
    put(listing_unit, ffmt("(1x,a15,i6,1x,5f16.6)", st.free_names[k - 1], i, parameters.param_values[i - 1],
                           st.shifts[i - 1], st.new_values[i - 1], sigma, ratio));
  }
}

// Computes the R factors into the work record and turns curv from the scaled inverse into
// correlations in place. The correlation part therefore works once per curfit call, and clearing
// curv_valid blocks a second conversion.
void output_final(float chisq, float lambda, int nobs, vec_view<const float> x, vec_view<const float> y,
                  vec_view<const float> yc, vec_view<const float> w, int listing_unit,
                  const lsq_conditions& conditions, const lsq_state_vector& parameters) {
  (void)x;
  lsq_work& st = lsq_work_state();
  const int n = conditions.refined_count;
  double sy = 0, sa = 0, sw = 0;
  for (int i = 1; i <= nobs; ++i) {
    const double d = static_cast<double>(y(i)) - yc(i);
    sy += y(i);
    sa += std::fabs(d);
    sw += w(i) * d * d;
  }
  // The factors divide by the sum of the observations; none is defined
  // without a positive sum.
  if (sy > 0) {
    // Observations 100 and 50 with calculated 97 and 53 give 100 * 6 / 150 = 4. In the weighted
    // factor, sy equals the sum of w * y * y when the weights are 1 / y.
    st.rfact = 100.0 * sa / sy;
    st.rwfact = 100.0 * std::sqrt(sw / sy);
    st.rex = 100.0 * std::sqrt(std::max(0, nobs - n) / sy);
  } else {
    st.rfact = st.rwfact = st.rex = 0;
  }

  // Correlations in percent, from the inverse of the last step, when it is one.
  bool have_correlations = st.curv_valid;
  matrix<float>& m = st.curv;
  const matrix<float>& alpha = st.alpha;
  // First step: dividing by the roots of alpha's diagonals removes the unit-diagonal scaling and
  // leaves the inverse of the normal matrix itself.
  if (have_correlations) {
    for (int i = 1; i <= n; ++i)
      for (int j = i; j <= n; ++j) {
        m(i, j) = static_cast<float>(m(i, j) / std::sqrt(static_cast<double>(alpha(i, i)) * alpha(j, j)));
        m(j, i) = m(i, j);
      }
    // The next step takes roots of these diagonals and divides by them, so one that is not
    // positive, or is NaN, drops the whole correlation list.
    for (int i = 1; i <= n && have_correlations; ++i) have_correlations = m(i, i) > 0.0f;
  }
  if (have_correlations) {
    // Second step: variances 4 and 9 with covariance 3 give 100 * 3 / (2 * 3) = 50. Rows must go
    // upwards: row i replaces its own diagonal by 100, which is why d is read first, while the
    // diagonals of later rows are still variances when needed.
    for (int i = 1; i <= n; ++i) {
      const float d = std::sqrt(m(i, i));
      for (int j = i; j <= n; ++j) {
        m(i, j) = 100.0f * (1.0f / d) * m(i, j) / std::sqrt(m(j, j));
        m(j, i) = m(i, j);
      }
    }
  }
  st.curv_valid = false;  // curv now holds correlations, not an inverse

  put_blank(listing_unit);
  put(listing_unit,
      ffmt("(a,f8.3,a,f8.3,a,f8.3)", "  Rfact= ", st.rfact, "   Rwfact= ", st.rwfact, "   Rex= ", st.rex));
  put_blank(listing_unit);
  put(listing_unit, ffmt("(a,f16.3)", "  Final value of Marquardt F-Lambda = ", lambda));
  put_blank(listing_unit);
  put_text(listing_unit, " => Correlation Matrix: ");
  put_blank(listing_unit);
  if (have_correlations) {
    int count = 0;
    for (int i = 1; i < n; ++i)
      for (int j = i + 1; j <= n; ++j) {
        // Strong anticorrelations (overlapping peaks) are listed too.
        if (std::fabs(m(i, j)) > static_cast<float>(conditions.corr_limit)) {
          ++count;
          put(listing_unit, ffmt("(a,i4,a,i2,a,a15,a,a15)", "    Correlation:", static_cast<int>(std::lround(m(i, j))),
                                 " > ", conditions.corr_limit, "% for parameters:   ", st.free_names[i - 1].trimmed(),
                                 " & ", st.free_names[j - 1]));
        }
      }
    put_blank(listing_unit);
    if (count == 0)
      put(listing_unit, ffmt("(a,i2,a)", " => There is no correlations greater than ", conditions.corr_limit, "% "));
    else
      put(listing_unit, ffmt("(a,i3,a,i2,a)", " => There are ", count, " values of Correlation > ",
                             conditions.corr_limit, "%"));
  } else {
    put_text(listing_unit, " => No correlations: the last least-squares matrix could not be inverted");
  }
  put_blank(listing_unit);
  put_blank(listing_unit);
  put_text(listing_unit, "    FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS");
  put_text(listing_unit, "    --------------------------------------------------------");
  put_blank(listing_unit);
  put_blank(listing_unit);
  put_text(listing_unit, "       Name-Par      No.          Final-Value    Standard Deviation ");
  put_blank(listing_unit);
  // The printed number is the position in the record, not the free index, so gaps mark fixed
  // parameters.
  for (int i = 1; i <= param_count_of(parameters); ++i) {
    if (parameters.param_codes[i - 1] == 0) continue;
    put(listing_unit, ffmt("(3x,a,i6,1x,2f20.6)", parameters.param_names[i - 1], i, parameters.param_values[i - 1],
                           parameters.param_sigmas[i - 1]));
  }
  put_blank(listing_unit);
  put(listing_unit, ffmt("(a,f10.5)", " => Final value of Chi2: ", chisq));
}

namespace {

// Copies the summary buffer into the next summary line, while there is one.
struct summary_writer {
  std::span<text<132>> lines;
  std::size_t next = 0;
  void add(const std::string& buffer) {
    // Once the caller's span is full, further lines are dropped without an error; an empty span
    // takes none.
    if (next < lines.size()) lines[next++] = text<132>(buffer);
  }
};

// The record after a completed cycle: fixed parameters lose their sigma,
// refined ones take the free values, shifts and sigmas, and their names again.
void walk_record(lsq_work& st, lsq_state_vector& p) {
  // Free slots are counted in the same record order as in gather, so the two loops must skip the
  // same codes. param_values is left alone, because the limit check and the cycle listing still
  // need the old values.
  int k = 0;
  for (int i = 1; i <= param_count_of(p); ++i) {
    if (p.param_codes[i - 1] == 0) {
      p.param_sigmas[i - 1] = 0.0f;
      st.new_values[i - 1] = p.param_values[i - 1];
      st.shifts[i - 1] = 0.0f;
    } else {
      ++k;
      st.new_values[i - 1] = st.a[k - 1];
      st.shifts[i - 1] = st.a[k - 1] - p.param_values[i - 1];
      p.param_sigmas[i - 1] = st.sa[k - 1];
      st.free_names[k - 1] = p.param_names[i - 1];
    }
  }
}

void failure_block(int unit, const lsq_work& st, int n) {
  put_blank(unit);
  put_text(unit, " => Marquardt convergence not reached (F-lambda increased too much).");
  put_text(unit, "    If Chi2 is reasonably low, you may have reached the minimum");
  put_text(unit, "    within the precision of the machine.                       ");
  put_text(unit, "    Otherwise, look at the output file to search for the reason ");
  put_text(unit, "    of anomalous behaviour and try to start from new parameters");
  put_blank(unit);
  put_blank(unit);
  put_text(unit, " =>  Diagonal elements of LSQ-matrix before inversion");
  put_blank(unit);
  // These are the unscaled diagonals, before the unit scaling and without lambda. A tiny entry
  // points to a parameter the model barely depends on.
  for (int j = 1; j <= n; ++j)
    put(unit, ffmt("(4x,a15,2x,a,i3,a,i3,a,f16.6)", st.free_names[j - 1], "(", j, ",", j, ")", st.alpha(j, j)));
}

}  // namespace

// Runs up to cycle_count cycles: gather packs the free values, curfit makes a step, the
// convergence tests look at chi-square, then walk_record, the optional limit and the listing run
// before the record takes the new values. A converged fit gets one more curfit call for the
// sigmas. Parameters, weights, yc, chi2 and the summary are updated in the caller's storage.
void marquardt_fit(lsq_model model, vec_view<const float> x, vec_view<const float> y, vec_view<float> w,
                   vec_view<float> yc, int nobs, lsq_conditions& conditions, lsq_state_vector& parameters,
                   int listing_unit, float& chi2, std::span<text<132>> summary) {
  lsq_work& st = lsq_work_state();
  st.restored = false;
  conditions.converged = false;
  st.lambda = 0.001f;
  // So large that the first cycle cannot pass for converged with an ordinary chi-square: a first
  // value of 2 gives a change of about 5e31 percent.
  st.chiold = 1.0e+30f;
  const bool print_tables = conditions.cycle_count <= 50;
  const std::string msg_a = " => Convergence reached! : Chi2(old)-Chi2(new) < 0.00001 * Chi2(old)";
  const std::string msg_b = " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)";
  // The views count from 1 as curfit does, the vectors from 0, so a(1) is st.a[0].
  const vec_view<float> a(st.a.data(), lsq_max_params);
  const vec_view<float> sa(st.sa.data(), lsq_max_params);

  if (parameters.param_count < 0 || parameters.param_count > lsq_max_params) {
    set_error(lsq_error, lsq_error_message, " => Number of parameters out of range: ", parameters.param_count);
    chi2 = 0.0f;
    st.curv_valid = false;
    put_blank(listing_unit);
    put_text(listing_unit, lsq_error_message.trimmed());
    if (!summary.empty()) {
      for (auto& line : summary) line.clear();
      summary[0] = lsq_error_message;
    }
    return;
  }
  int nref = 0;
  for (int i = 1; i <= param_count_of(parameters); ++i)
    if (parameters.param_codes[i - 1] != 0) ++nref;
  put_blank(listing_unit);
  put_text(listing_unit, " -------------------------------------------------");
  put(listing_unit, ffmt("(a,i3,a)", " => Marquardt Least Squares Fitting for ", conditions.cycle_count, " cycles"));
  put_text(listing_unit, " -------------------------------------------------");
  put_blank(listing_unit);
  put(listing_unit, ffmt("(a,i6)", " => Number of observations   : ", nobs));
  put(listing_unit, ffmt("(a,i6)", " => Number of free parameters: ", nref));
  if (nobs >= 1)
    put(listing_unit, ffmt("(a,f12.4,a,f12.4,a)", " => Range of variable X      : (", x(1), ",", x(nobs), ")"));

  for (auto& line : summary) line.clear();
  summary_writer lines{summary};

  // Packs the parameters with a nonzero code into the free arrays: codes 1, 0, 2 with values 10,
  // 20, 30 give a = 10, 30 and refined_count = 2. The code is compared with zero alone, so equal
  // codes still make separate free parameters.
  auto gather = [&]() {
    int k = 0;
    for (int i = 1; i <= param_count_of(parameters); ++i) {
      if (parameters.param_codes[i - 1] == 0) continue;
      st.free_names[k] = parameters.param_names[i - 1];
      st.a[k] = parameters.param_values[i - 1];
      ++k;
    }
    conditions.refined_count = k;
  };

  // Too few observations: nothing can be fitted (the reduced chi-square and
  // the expected R factor would divide by nobs - n <= 0).
  if (nobs - nref <= 0) {
    // Even without a fit, the free values are loaded so that yc can return the model at the
    // starting parameters.
    gather();
    set_too_few(nobs, nref);
    sweep(model, x, vec_view<const float>(st.a.data(), nref), nobs, yc);
    chi2 = 0.0f;
    st.curv_valid = false;
    put_blank(listing_unit);
    put_text(listing_unit, lsq_error_message.trimmed());
    lines.add(std::string(lsq_error_message.trimmed()));
    return;
  }

  // Tells a loop left by a break from one that used up its cycles; the latter may need yc and chi2
  // taken again below.
  bool ended_early = false;
  for (int cycle = 1; cycle <= conditions.cycle_count; ++cycle) {
    st.cycle = cycle;
    gather();
    curfit(model, x, y, w, nobs, conditions, parameters, a, sa, st.lambda, yc, chi2, st.ifail);
    if (st.ifail != 0) {
      lines.add(one_line(ffmt("(a,i3)", " => IFAIL /= 0 : ", st.ifail)));
      // The test reads the rejected trial's chi-square; chi2 itself is at the
      // unchanged values.
      if (relative_change(st.trial_chisq, st.chiold) <= 0.001f && st.ifail == lsq_step_no_descent) {
        conditions.converged = true;
        lines.add(msg_a);
        put_blank(listing_unit);
        put_text(listing_unit, msg_a);
        put_blank(listing_unit);
      } else {
        failure_block(listing_unit, st, conditions.refined_count);
      }
      ended_early = true;
      break;
    }
    // 1.0e-4 percent is one part in a million. Leaving here skips walk_record, so the step just
    // accepted exists in st.a alone until the closing curfit call.
    if (relative_change(chi2, st.chiold) < 1.0e-4f) {
      lines.add(msg_b);
      conditions.converged = true;
      put_blank(listing_unit);
      put_text(listing_unit, msg_b);
      put_blank(listing_unit);
      ended_early = true;
      break;
    }
    conditions.converged = false;
    st.chiold = chi2;
    // The order matters: shifts need the old param_values, the limit check corrects what
    // walk_record wrote, and the listing shows the corrected result.
    walk_record(st, parameters);
    if (conditions.apply_limit) {
      box_constraints(a, sa, st.restored, conditions, parameters);
      if (st.restored) {
        put_blank(listing_unit);
        put_text(listing_unit, " => Some parameters have been restored to their initial value ");
        put(listing_unit, ffmt("(a,i2,a)", "    because of local divergence (change > ",
                               static_cast<int>(std::lround(conditions.limit_percent)), "%)"));
        put_text(listing_unit, "    Look at the above list for parameters having a '*'");
        put_blank(listing_unit);
      }
    }
    lines.add(one_line(ffmt("(a,i5,a,f14.6,a,f14.6)", " => Cycle No.:", cycle, "  Chi2 =", chi2,
                            "  Marquardt-Lambda: ", st.lambda)));
    if (print_tables) output_cyc(cycle, listing_unit, chi2, parameters);
    // Last in the cycle, since the shifts, the limit and the listing all compare with the old
    // values. The next gather starts from here.
    for (int i = 1; i <= param_count_of(parameters); ++i) parameters.param_values[i - 1] = st.new_values[i - 1];
  }

  // Restored values in the last cycle: yc and chi2 still describe the step
  // that the limit undid, so they are taken again at the returned values.
  if (!ended_early && st.restored && conditions.cycle_count > 0) {
    gather();
    sweep(model, x, vec_view<const float>(st.a.data(), conditions.refined_count), nobs, yc);
    // w still holds the weights of the last curfit call, because sweep does not renew them.
    chi2 = fchisq(nobs - conditions.refined_count, nobs, y, w, yc);
  }
  if (conditions.converged) {
    // A last step at the current free values, for the standard deviations.
    st.lambda = st.lambda > 10.0f ? 5.0e-21f : 0.0f;
    // No gather comes before this call: it would reload the record's values and lose an accepted
    // step that is so far held in st.a alone.
    curfit(model, x, y, w, nobs, conditions, parameters, a, sa, st.lambda, yc, chi2, st.ifail);
    if (st.ifail == 0) {
      // Must precede the loop that stores the values, or the shifts would come out as zero.
      walk_record(st, parameters);
      int k = 0;
      for (int i = 1; i <= param_count_of(parameters); ++i)
        if (parameters.param_codes[i - 1] != 0) parameters.param_values[i - 1] = st.a[k++];
    }
  }
  // Has to follow the last curfit call, whose alpha and curv supply the correlations.
  output_final(chi2, st.lambda, nobs, x, y, yc, w, listing_unit, conditions, parameters);
}
