#include "numerics/optimization_lsq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/units.h"

namespace {

// The models see the fit through the record, as the profile fitters do: fixed
// parameters from it, refined ones from the free values, in record order.
const lsq_state_vector* g_record = nullptr;

using full_model = double (*)(double x, const std::vector<double>& p, std::vector<double>& dp);

template <full_model F>
void record_model(int /*i*/, float x, float& ycalc, vec_view<const float> a, vec_view<float>* der) {
  const lsq_state_vector& r = *g_record;
  std::vector<double> p(r.param_count), dp(r.param_count, 0.0);
  int k = 0;
  for (int i = 0; i < r.param_count; ++i) p[i] = r.param_codes[i] != 0 ? a(++k) : r.param_values[i];
  ycalc = static_cast<float>(F(x, p, dp));
  if (der) {
    k = 0;
    for (int i = 0; i < r.param_count; ++i)
      if (r.param_codes[i] != 0) (*der)(++k) = static_cast<float>(dp[i]);
  }
}

// p1 + p2 x
double line(double x, const std::vector<double>& p, std::vector<double>& dp) {
  dp[0] = 1;
  dp[1] = x;
  return p[0] + p[1] * x;
}
// p1 + p2 x with its derivatives, but no value away from the normal-matrix
// sweep (a model that overflows on every trial): no step can descend.
void line_failing_trials(int /*i*/, float x, float& ycalc, vec_view<const float> a, vec_view<float>* der) {
  if (!der) {
    ycalc = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  ycalc = a(1) + a(2) * x;
  (*der)(1) = 1.0f;
  (*der)(2) = x;
}
// p1 + p2 x whose trials, from the second derivative sweep on, give the
// values at the point of that sweep moved by 1E-4: the first step descends,
// every later trial is rejected at a chi-square about 1E-6 above it.
int g_sweeps = 0;
float g_swept[2] = {0, 0};
void line_stuck_after_one_step(int i, float x, float& ycalc, vec_view<const float> a, vec_view<float>* der) {
  if (der != nullptr && i == 1) {
    ++g_sweeps;
    g_swept[0] = a(1);
    g_swept[1] = a(2);
  }
  if (der == nullptr && g_sweeps >= 2) {
    ycalc = g_swept[0] + g_swept[1] * x + 1.0e-4f;
    return;
  }
  ycalc = a(1) + a(2) * x;
  if (der != nullptr) {
    (*der)(1) = 1.0f;
    (*der)(2) = x;
  }
}
// p1 + p2 x with p3 taking no part.
double line_and_idle(double x, const std::vector<double>& p, std::vector<double>& dp) {
  dp[2] = 0;
  return line(x, p, dp);
}
// Model that is zero at x = 0 and x elsewhere (for the weights).
double ramp(double x, const std::vector<double>& p, std::vector<double>& dp) {
  dp[0] = x;
  return p[0] * x;
}

struct observations {
  std::vector<float> x, y, w, yc;
  int nobs() const { return static_cast<int>(x.size()); }
};

// y = 2 + 3x + e at x = 1..5 with e orthogonal to (1, x): the least-squares
// solution is exactly (2, 3) with chi2 = 0.04/3; its covariance is
// inv([[5,15],[15,55]]), sigmas sqrt(1.1) and sqrt(0.1), correlation -90.45 %.
observations line_data() {
  observations o;
  const float e[5] = {0.1f, -0.1f, 0.0f, -0.1f, 0.1f};
  for (int i = 0; i < 5; ++i) {
    o.x.push_back(float(i + 1));
    o.y.push_back(2.0f + 3.0f * float(i + 1) + e[i]);
  }
  o.w.assign(5, 1.0f);
  o.yc.assign(5, 0.0f);
  return o;
}

lsq_state_vector record_of(std::vector<std::pair<const char*, float>> params, std::vector<int> codes) {
  lsq_state_vector r;
  r.param_count = static_cast<int>(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    r.param_names[i] = params[i].first;
    r.param_values[i] = params[i].second;
    r.param_codes[i] = codes[i];
  }
  return r;
}

// Runs marquardt_fit with the listing on unit 6, captured.
std::string run_fit(lsq_model model, observations& o, lsq_conditions& c, lsq_state_vector& r, float& chi2,
                    std::span<text<132>> summary = {}) {
  g_record = &r;
  std::string listing;
  unit_capture_stdout(&listing);
  marquardt_fit(model, o.x, o.y, o.w, o.yc, o.nobs(), c, r, unit_stdout, chi2, summary);
  unit_capture_stdout(nullptr);
  return listing;
}

// Prepares the module's free arrays as the driver does before a step.
void gather_free(const lsq_state_vector& r, lsq_conditions& c) {
  lsq_work& st = lsq_work_state();
  int k = 0;
  for (int i = 0; i < r.param_count; ++i)
    if (r.param_codes[i] != 0) {
      st.free_names[k] = r.param_names[i];
      st.a[k++] = r.param_values[i];
    }
  c.refined_count = k;
}

}  // namespace

// STEP ROUTINES

TEST(fchisq, weighted_sum_over_the_degrees_of_freedom) {
  const std::vector<float> y{1, 2, 3, 4}, yc{1.5f, 2, 2, 4}, w{2, 1, 0.5f, 1};
  lsq_error = false;
  EXPECT_FLOAT_EQ(fchisq(2, 4, y, w, yc), (2 * 0.25f + 0.5f * 1.0f) / 2);
  EXPECT_FLOAT_EQ(fchisq(1, 3, y, w, yc), 2 * 0.25f + 0.5f);
  EXPECT_FALSE(lsq_error);
  for (int nfree : {0, -3}) {
    lsq_error = false;
    EXPECT_EQ(fchisq(nfree, 4, y, w, yc), 0.0f);
    EXPECT_TRUE(lsq_error);
  }
}

TEST(box_constraints, limits_steps_relative_to_the_magnitude_of_the_value) {
  struct limit_case { float p, a; bool restored; };
  const limit_case cases[] = {
      {10.0f, 12.0f, true},     // 20 % > 10 %
      {10.0f, 10.5f, false},    // 5 %
      {-10.0f, -12.0f, true},   // negative values are held back too
      {-10.0f, 5.0f, true},     // and so is a change of sign
      {-10.0f, -10.5f, false},
      {5e-8f, 1.0f, false},     // values of magnitude <= 1e-7 are never limited
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p << " -> " << c.a);
    // A fixed parameter first, so that the refined one is free parameter 1.
    lsq_state_vector r = record_of({{"Fixed", 1.0f}, {"Scale", c.p}}, {0, 1});
    lsq_conditions cond;
    cond.limit_percent = 10.0f;
    gather_free(r, cond);
    lsq_work& st = lsq_work_state();
    st.new_values[1] = c.a;
    st.shifts[1] = c.a - c.p;
    std::vector<float> a{c.a}, sa{0.5f};
    bool restored = !c.restored;
    box_constraints(a, sa, restored, cond, r);
    EXPECT_EQ(restored, c.restored);
    EXPECT_EQ(a[0], c.restored ? c.p : c.a);
    EXPECT_EQ(sa[0], c.restored ? 0.0f : 0.5f);
    EXPECT_EQ(st.free_names[0], c.restored ? "Scale-*" : "Scale");
    EXPECT_EQ(st.new_values[1], c.restored ? c.p : c.a);
    EXPECT_EQ(st.shifts[1], c.restored ? 0.0f : c.a - c.p);
  }
  // The mark is cut to the 15 characters of a name.
  lsq_state_vector r = record_of({{"Fifteen-chars-x", 10.0f}}, {1});
  lsq_conditions cond;
  cond.limit_percent = 1.0f;
  gather_free(r, cond);
  std::vector<float> a{20.0f}, sa{1.0f};
  bool restored = false;
  box_constraints(a, sa, restored, cond, r);
  EXPECT_EQ(lsq_work_state().free_names[0].view(), "Fifteen-chars-x");
}

TEST(curfit, step_outcomes) {
  // One step of curfit from a record, a model and a lambda; what each outcome
  // leaves in a, sa, yc, chisq and lambda.
  struct after {
    const lsq_work& st;
    const observations& o;
    float lambda, chisq;
  };
  struct step_case {
    const char* what;
    std::vector<std::pair<const char*, float>> params;
    std::vector<int> codes;
    lsq_model model;
    float lambda;
    int nobs;  // observations of line_data kept
    int ifail;
    void (*check)(const after&);
  };
  // yc at (1, 1) and chisq with 3 degrees of freedom there: the step was not taken.
  static constexpr auto stays_at_start = [](const after& x) {
    EXPECT_EQ(x.st.a[0], 1.0f);
    EXPECT_EQ(x.st.a[1], 1.0f);
    for (int i = 0; i < x.o.nobs(); ++i) EXPECT_EQ(x.o.yc[i], 1.0f + x.o.x[i]);
  };
  const step_case cases[] = {
      {"descent: a plain step from (1, 1) lowers chi-square and moves towards (2, 3)",
       {{"Intercept", 1.0f}, {"Slope", 1.0f}}, {1, 1}, record_model<line>, 0.001f, 5, 0,
       [](const after& x) {
         EXPECT_NEAR(x.st.a[0], 2.0f, 0.05f);
         EXPECT_NEAR(x.st.a[1], 3.0f, 0.05f);
         EXPECT_FLOAT_EQ(x.lambda, 0.0001f);
         for (int i = 0; i < x.o.nobs(); ++i) EXPECT_FLOAT_EQ(x.o.yc[i], x.st.a[0] + x.st.a[1] * x.o.x[i]);
       }},
      {"lambda 0: no step; chisq, sigmas at a from the plain normal matrix",
       {{"Intercept", 2.0f}, {"Slope", 3.0f}}, {1, 1}, record_model<line>, 0.0f, 5, 0,
       [](const after& x) {
         EXPECT_EQ(x.st.a[0], 2.0f);
         EXPECT_EQ(x.st.a[1], 3.0f);
         EXPECT_EQ(x.lambda, 0.0f);
         EXPECT_NEAR(x.chisq, 0.04f / 3, 1e-6f);
         EXPECT_NEAR(x.st.sa[0], std::sqrt(1.1f), 1e-5f);
         EXPECT_NEAR(x.st.sa[1], std::sqrt(0.1f), 1e-5f);
         EXPECT_TRUE(x.st.curv_valid);
       }},
      {"nothing refined: the model is evaluated and the step accepted",
       {{"Intercept", 2.0f}, {"Slope", 3.0f}}, {0, 0}, record_model<line>, 0.001f, 5, 0,
       [](const after& x) {
         EXPECT_NEAR(x.chisq, 0.04f / 5, 1e-6f);
         EXPECT_EQ(x.o.yc[2], 11.0f);
       }},
      {"no descent: wrong derivatives; a, yc and chisq stay at a",
       {{"Intercept", 1.0f}, {"Slope", 1.0f}}, {1, 1}, line_failing_trials, 0.001f, 5, 1,
       [](const after& x) {
         stays_at_start(x);
         float sum = 0;
         for (int i = 0; i < x.o.nobs(); ++i) sum += (x.o.y[i] - x.o.yc[i]) * (x.o.y[i] - x.o.yc[i]);
         EXPECT_NEAR(x.chisq, sum / 3, 1e-4f);
         EXPECT_TRUE(std::isnan(x.st.trial_chisq));  // the rejected trial's value is kept apart
         EXPECT_GT(x.lambda, 1e19f);                 // ten times the ceiling, then 0.1 times
       }},
      {"lambda past the ceiling ends the step unaccepted even when the trial does not raise chi-square",
       {{"Intercept", 1.0f}, {"Slope", 1.0f}}, {1, 1}, record_model<line>, 1.0e21f, 5, 1,
       [](const after& x) {
         stays_at_start(x);
         EXPECT_LE(x.st.trial_chisq, x.chisq);  // the trial did not do worse
         EXPECT_FLOAT_EQ(x.lambda, 1.0e20f);    // no factor 10, then 0.1 times
       }},
      {"singular: a parameter the model ignores, named in the message",
       {{"Intercept", 1.0f}, {"Slope", 1.0f}, {"Idle", 4.0f}}, {1, 1, 1}, record_model<line_and_idle>, 0.001f, 5, 2,
       [](const after& x) {
         EXPECT_TRUE(lsq_error);
         EXPECT_EQ(lsq_error_message, " => Singular matrix!!, problem with parameter no.:    3 -> Idle");
         EXPECT_EQ(x.st.a[2], 4.0f);
         EXPECT_EQ(x.st.sa[2], 7.0f);
         EXPECT_FALSE(x.st.curv_valid);
         for (int i = 0; i < x.o.nobs(); ++i) EXPECT_EQ(x.o.yc[i], 1.0f + x.o.x[i]) << i;  // at a
       }},
      {"too few: as many refined parameters as observations",
       {{"Intercept", 1.0f}, {"Slope", 1.0f}}, {1, 1}, record_model<line>, 0.001f, 2, 3,
       [](const after& x) {
         EXPECT_TRUE(lsq_error);
         EXPECT_EQ(x.chisq, -1.0f);
       }},
  };
  for (const step_case& k : cases) {
    SCOPED_TRACE(k.what);
    observations o = line_data();
    const auto n = static_cast<std::size_t>(k.nobs);
    o.x.resize(n), o.y.resize(n), o.w.resize(n), o.yc.resize(n);
    lsq_state_vector r = record_of(k.params, k.codes);
    g_record = &r;
    lsq_conditions c;
    gather_free(r, c);
    lsq_work& st = lsq_work_state();
    for (std::size_t i = 0; i < k.params.size(); ++i) st.sa[i] = 7.0f;
    lsq_error = false;
    float lambda = k.lambda, chisq = -1;
    int ifail = -1;
    const int free = c.refined_count;
    curfit(k.model, o.x, o.y, o.w, k.nobs, c, r, vec_view<float>(st.a.data(), free),
           vec_view<float>(st.sa.data(), free), lambda, o.yc, chisq, ifail);
    EXPECT_EQ(ifail, k.ifail);
    k.check(after{st, o, lambda, chisq});
  }
}

TEST(curfit, weights_from_the_model_keep_those_of_zero_values) {
  observations o;
  o.x = {0.0f, 1.0f, 2.0f, 4.0f};
  o.y = {0.5f, 2.0f, 4.0f, 8.0f};
  o.w = {3.0f, 3.0f, 3.0f, 3.0f};
  o.yc.assign(4, 0.0f);
  lsq_state_vector r = record_of({{"Slope", 2.0f}}, {1});
  g_record = &r;
  lsq_conditions c;
  c.weight_mode = 1;
  gather_free(r, c);
  lsq_work& st = lsq_work_state();
  float lambda = 0.001f, chisq = 0;
  int ifail = -1;
  curfit(record_model<ramp>, o.x, o.y, o.w, 4, c, r, vec_view<float>(st.a.data(), 1),
         vec_view<float>(st.sa.data(), 1), lambda, o.yc, chisq, ifail);
  EXPECT_EQ(o.w[0], 3.0f);  // model value 0 at x = 0
  EXPECT_FLOAT_EQ(o.w[1], 0.5f);
  EXPECT_FLOAT_EQ(o.w[2], 0.25f);
  EXPECT_FLOAT_EQ(o.w[3], 0.125f);
}

// FIT DRIVER AND LISTINGS

namespace {
const char* const header_5_cycles =
    "\n"
    " -------------------------------------------------\n"
    " => Marquardt Least Squares Fitting for   5 cycles\n"
    " -------------------------------------------------\n"
    "\n"
    " => Number of observations   :      5\n"
    " => Number of free parameters:      2\n"
    " => Range of variable X      : (      1.0000,      5.0000)\n";

const char* const final_list_tail =
    "\n"
    "\n"
    "    FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS\n"
    "    --------------------------------------------------------\n"
    "\n"
    "\n"
    "       Name-Par      No.          Final-Value    Standard Deviation \n"
    "\n";
}  // namespace

TEST(marquardt_fit, listing_of_a_fit_started_at_its_solution) {
  // From (2, 3) the first step barely moves and the second cycle finds chi2
  // unchanged: one cycle table, message B, the final step at lambda 0.
  observations o = line_data();
  lsq_state_vector r = record_of({{"Intercept", 2.0f}, {"Slope", 3.0f}}, {1, 1});
  lsq_conditions c;
  c.cycle_count = 5;
  c.corr_limit = 80;
  float chi2 = 0;
  std::vector<text<132>> summary(7, text<132>("old"));
  const std::string listing = run_fit(record_model<line>, o, c, r, chi2, summary);
  EXPECT_TRUE(c.converged);
  EXPECT_NEAR(chi2, 0.04f / 3, 1e-6f);
  EXPECT_NEAR(r.param_sigmas[0], std::sqrt(1.1f), 1e-5f);
  EXPECT_NEAR(r.param_sigmas[1], std::sqrt(0.1f), 1e-5f);

  // Sigmas of cycle 1 come from the scaled matrix with 1 + 0.001 on its
  // diagonal: sqrt(1.001/(1.001^2 - rho^2)/alpha_jj), rho^2 = 225/275.
  const std::string want = std::string(header_5_cycles) +
      "\n"
      "\n"
      " => Cycle No.:    1  Chi2 =      0.013333\n"
      "\n"
      "\n"
      "    Name-Par        No.      Old-Value          Change        New-Value         Sigma        Change/Sigma\n"
      "\n"
      " Intercept           1         2.000000       -0.000000        2.000000        1.043606       -0.000000\n"
      " Slope               2         3.000000        0.000000        3.000000        0.314659        0.000000\n"
      "\n"
      " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)\n"
      "\n"
      "\n"
      "  Rfact=    0.727   Rwfact=    2.697   Rex=   23.355\n"
      "\n"
      "  Final value of Marquardt F-Lambda =            0.000\n"
      "\n"
      " => Correlation Matrix: \n"
      "\n"
      "    Correlation: -90 > 80% for parameters:         Intercept & Slope          \n"
      "\n"
      " => There are   1 values of Correlation > 80%\n" +
      final_list_tail +
      "   Intercept           1             2.000000            1.048809\n"
      "   Slope               2             3.000000            0.316228\n"
      "\n"
      " => Final value of Chi2:    0.01333\n";
  EXPECT_EQ(listing, want);

  EXPECT_EQ(summary[0], " => Cycle No.:    1  Chi2 =      0.013333  Marquardt-Lambda:       0.000100");
  EXPECT_EQ(summary[1], " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)");
  for (std::size_t i = 2; i < summary.size(); ++i) EXPECT_TRUE(summary[i].blank()) << i;
}

TEST(marquardt_fit, cycles_and_correlation_listing) {
  struct fit_case {
    const char* what;
    int cycles, corr_limit;
    bool tables;
    const char* count_line;
  };
  const fit_case cases[] = {
      {"tables, anticorrelation listed", 20, 80, true, " => There are   1 values of Correlation > 80%"},
      {"no tables above 50 cycles", 60, 95, false, " => There is no correlations greater than 95% "},
  };
  for (const fit_case& fc : cases) {
    SCOPED_TRACE(fc.what);
    observations o = line_data();
    lsq_state_vector r = record_of({{"Intercept", 1.0f}, {"Slope", 1.0f}}, {1, 1});
    lsq_conditions c;
    c.cycle_count = fc.cycles;
    c.corr_limit = fc.corr_limit;
    float chi2 = 0;
    std::vector<text<132>> summary(3);  // fewer lines than the fit writes: the rest is dropped
    const std::string listing = run_fit(record_model<line>, o, c, r, chi2, summary);
    EXPECT_TRUE(c.converged);
    EXPECT_EQ(c.refined_count, 2);
    EXPECT_NEAR(r.param_values[0], 2.0f, 1e-4f);
    EXPECT_NEAR(r.param_values[1], 3.0f, 1e-4f);
    EXPECT_NEAR(chi2, 0.04f / 3, 1e-6f);
    for (int i = 0; i < o.nobs(); ++i) EXPECT_FLOAT_EQ(o.yc[i], r.param_values[0] + r.param_values[1] * o.x[i]);
    EXPECT_EQ(listing.find("Name-Par        No.") != std::string::npos, fc.tables);
    EXPECT_NE(listing.find(std::string(fc.count_line) + "\n"), std::string::npos);
    EXPECT_EQ(listing.find("Correlation: -90") != std::string::npos, fc.corr_limit < 90);
    EXPECT_EQ(summary[0].sub(1, 20), " => Cycle No.:    1 ");
    EXPECT_FALSE(summary[2].blank());
  }
}

TEST(marquardt_fit, restored_parameters_are_marked_in_the_cycle_table) {
  // From (1, 1) the first step changes both parameters by far more than 5 %.
  observations o = line_data();
  lsq_state_vector r = record_of({{"Intercept", 1.0f}, {"Slope", 1.0f}}, {1, 1});
  lsq_conditions c;
  c.cycle_count = 1;
  c.corr_limit = 99;
  c.apply_limit = true;
  c.limit_percent = 5.0f;
  float chi2 = 0;
  const std::string listing = run_fit(record_model<line>, o, c, r, chi2);
  EXPECT_NE(listing.find("\n"
                         " => Some parameters have been restored to their initial value \n"
                         "    because of local divergence (change >  5%)\n"
                         "    Look at the above list for parameters having a '*'\n"
                         "\n"),
            std::string::npos);
  // The sigma shown is the step's: the table takes it before the limit acts.
  EXPECT_NE(listing.find(" Intercept-*         1         1.000000        0.000000        1.000000        1.043606"
                         "        0.000000\n"
                         " Slope-*             2         1.000000        0.000000        1.000000        0.314659"
                         "        0.000000\n"),
            std::string::npos);
  EXPECT_EQ(r.param_values[0], 1.0f);
  EXPECT_EQ(r.param_values[1], 1.0f);
  EXPECT_FALSE(c.converged);
  // yc and chi2 describe the returned (restored) values, not the undone step.
  float sum = 0;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(o.yc[i], 1.0f + o.x[i]);
    sum += (o.y[i] - o.yc[i]) * (o.y[i] - o.yc[i]);
  }
  EXPECT_NEAR(chi2, sum / 3, 1e-4f);
}

TEST(marquardt_fit, failed_steps_list_no_correlations_from_a_non_inverse) {
  struct fail_case { const char* what; lsq_model model; int ifail; };
  const fail_case cases[] = {
      {"singular", record_model<line_and_idle>, 2},
      {"no descent", line_failing_trials, 1},
  };
  for (const fail_case& f : cases) {
    SCOPED_TRACE(f.what);
    observations o = line_data();
    lsq_state_vector r = record_of({{"Intercept", 1.0f}, {"Slope", 1.0f}, {"Idle", 4.0f}}, {1, 1, f.ifail == 2});
    r.param_sigmas[0] = r.param_sigmas[1] = 0.0f;
    lsq_conditions c;
    c.cycle_count = 5;
    c.corr_limit = 10;
    float chi2 = 0;
    std::vector<text<132>> summary(7);
    lsq_error = false;
    const std::string listing = run_fit(f.model, o, c, r, chi2, summary);
    EXPECT_FALSE(c.converged);
    EXPECT_EQ(summary[0], f.ifail == 2 ? " => IFAIL /= 0 :   2" : " => IFAIL /= 0 :   1");
    EXPECT_NE(listing.find(" => Marquardt convergence not reached (F-lambda increased too much).\n"), std::string::npos);
    EXPECT_NE(listing.find(" =>  Diagonal elements of LSQ-matrix before inversion\n\n"
                           "    Intercept        (  1,  1)        5.000000\n"
                           "    Slope            (  2,  2)       55.000000\n"),
              std::string::npos);
    // The record, yc and chi2 all belong to the starting values.
    EXPECT_EQ(r.param_values[0], 1.0f);
    EXPECT_EQ(r.param_values[1], 1.0f);
    float sum = 0;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(o.yc[i], 1.0f + o.x[i]);
      sum += (o.y[i] - o.yc[i]) * (o.y[i] - o.yc[i]);
    }
    EXPECT_NEAR(chi2, sum / (5 - c.refined_count), 1e-4f);
    const bool singular = f.ifail == 2;
    EXPECT_EQ(lsq_error, singular);
    // Without an inverse no correlation is computed; after a step that only
    // failed to descend the matrix is an inverse and its (tiny) correlations count.
    EXPECT_EQ(listing.find(" => No correlations: the last least-squares matrix could not be inverted\n") !=
                  std::string::npos,
              singular);
    EXPECT_EQ(listing.find(" => There is no correlations greater than 10% \n") != std::string::npos, !singular);
  }
}

TEST(marquardt_fit, failed_step_at_an_unchanged_chi_square_is_convergence_a) {
  // Cycle 1 descends; cycle 2 cannot (code 1), its rejected trials within
  // 1E-5 of the chi-square of cycle 1: message A, converged, and the final
  // step at the unchanged values.
  observations o = line_data();
  lsq_state_vector r = record_of({{"Intercept", 1.9f}, {"Slope", 3.1f}}, {1, 1});
  lsq_conditions c;
  c.cycle_count = 10;
  c.corr_limit = 95;
  float chi2 = 0;
  std::vector<text<132>> summary(6);
  g_sweeps = 0;
  const std::string listing = run_fit(line_stuck_after_one_step, o, c, r, chi2, summary);
  EXPECT_TRUE(c.converged);
  EXPECT_EQ(summary[1], " => IFAIL /= 0 :   1");
  EXPECT_EQ(summary[2], " => Convergence reached! : Chi2(old)-Chi2(new) < 0.00001 * Chi2(old)");
  EXPECT_NE(listing.find("\n => Convergence reached! : Chi2(old)-Chi2(new) < 0.00001 * Chi2(old)\n\n"),
            std::string::npos);
  EXPECT_EQ(listing.find("Marquardt convergence not reached"), std::string::npos);
  EXPECT_EQ(listing.find(" => IFAIL"), std::string::npos);  // the code goes to the summary only
  EXPECT_NEAR(r.param_values[0], 2.0f, 5e-3f);
  EXPECT_NEAR(r.param_values[1], 3.0f, 5e-3f);
  EXPECT_NEAR(r.param_sigmas[0], std::sqrt(1.1f), 1e-3f);
  EXPECT_EQ(g_sweeps, 3) << listing;  // two cycles and the final step
}

TEST(marquardt_fit, too_few_observations_is_an_error_not_a_division_by_zero) {
  observations o = line_data();
  o.x.resize(2), o.y.resize(2), o.w.resize(2), o.yc.resize(2);
  lsq_state_vector r = record_of({{"Intercept", 1.0f}, {"Slope", 1.0f}}, {1, 1});
  lsq_conditions c;
  c.cycle_count = 5;
  float chi2 = -1;
  std::vector<text<132>> summary(3);
  lsq_error = false;
  const std::string listing = run_fit(record_model<line>, o, c, r, chi2, summary);
  EXPECT_TRUE(lsq_error);
  EXPECT_FALSE(c.converged);
  EXPECT_EQ(chi2, 0.0f);
  EXPECT_EQ(o.yc[1], 3.0f);  // the model at the given values
  EXPECT_EQ(listing.find("Cycle No."), std::string::npos);
  EXPECT_EQ(listing.find("Rfact"), std::string::npos);
  EXPECT_NE(listing.find(std::string(lsq_error_message.trimmed()) + "\n"), std::string::npos);
  EXPECT_EQ(summary[0], lsq_error_message);

  // A count beyond the record's 500 entries is refused before anything is read.
  observations many = line_data();
  r.param_count = 501;
  lsq_error = false;
  const std::string refused = run_fit(record_model<line>, many, c, r, chi2, summary);
  EXPECT_TRUE(lsq_error);
  EXPECT_NE(refused.find(" => Number of parameters out of range: 501\n"), std::string::npos);
  EXPECT_EQ(summary[0], " => Number of parameters out of range: 501");
}

TEST(marquardt_fit, no_refined_parameter_ends_with_message_b_in_the_second_cycle) {
  observations o = line_data();
  lsq_state_vector r = record_of({{"Intercept", 2.0f}, {"Slope", 3.0f}}, {0, 0});
  r.param_sigmas[0] = 9.0f;
  lsq_conditions c;
  c.cycle_count = 10;
  float chi2 = 0;
  std::vector<text<132>> summary(12);
  const std::string listing = run_fit(record_model<line>, o, c, r, chi2, summary);
  EXPECT_TRUE(c.converged);
  EXPECT_EQ(c.refined_count, 0);
  EXPECT_EQ(r.param_sigmas[0], 0.0f);
  EXPECT_EQ(summary[1], " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)");
  EXPECT_TRUE(summary[2].blank());
  EXPECT_NE(listing.find(" => There is no correlations greater than  0% \n"), std::string::npos);
}

// SYNTHETIC PEAKS (the fit that tests/oracle_lsq.py repeats with scipy)

namespace {
// Linear background, a Gaussian and a pseudo-Voigt peak:
// p = b0, b1, A1, c1, s1, A2, c2, H2, eta2.
double two_peaks(double x, const std::vector<double>& p, std::vector<double>& dp) {
  const double t = x - 50.0;
  const double u = (x - p[3]) / p[4], g = std::exp(-0.5 * u * u);
  const double v = (x - p[6]) / p[7], c4 = 4.0 * std::log(2.0);
  const double gl = std::exp(-c4 * v * v), lo = 1.0 / (1.0 + 4.0 * v * v);
  const double shape = p[8] * lo + (1 - p[8]) * gl;
  dp[0] = 1;
  dp[1] = t;
  dp[2] = g;
  dp[3] = p[2] * g * u / p[4];
  dp[4] = p[2] * g * u * u / p[4];
  dp[5] = shape;
  // d/dv of the shape, then chain to c2 and H2.
  const double ds_dv = p[8] * (-8.0 * v * lo * lo) + (1 - p[8]) * (-2.0 * c4 * v * gl);
  dp[6] = p[5] * ds_dv * (-1.0 / p[7]);
  dp[7] = p[5] * ds_dv * (-v / p[7]);
  dp[8] = p[5] * (lo - gl);
  return p[0] + p[1] * t + p[2] * g + p[5] * shape;
}
}  // namespace

TEST(lsq_oracle, synthetic_peaks_recover_their_parameters) {
  const std::vector<double> truth{20, 0.05, 400, 48, 0.8, 300, 50.5, 1.5, 0.4};
  const std::vector<float> start{15, 0, 300, 47.7f, 1.0f, 250, 50.8f, 1.2f, 0.5f};
  const char* names[] = {"Bkg0", "Bkg1", "Height1", "Pos1", "Sigma1", "Height2", "Pos2", "FWHM2", "Eta2"};
  observations o;
  std::mt19937 gen(20261221);
  std::vector<double> dp(9);
  for (int i = 0; i <= 400; ++i) {
    const double x = 40.0 + 0.05 * i;
    std::poisson_distribution<int> counts(two_peaks(x, truth, dp));
    const float y = float(counts(gen));
    o.x.push_back(float(x));
    o.y.push_back(y);
    o.w.push_back(float(1.0 / two_peaks(x, truth, dp)));  // unbiased, unlike 1/y
  }
  o.yc.assign(o.x.size(), 0.0f);
  lsq_state_vector r;
  r.param_count = 9;
  for (int i = 0; i < 9; ++i) {
    r.param_names[i] = names[i];
    r.param_values[i] = start[i];
    r.param_codes[i] = 1;
  }
  lsq_conditions c;
  c.cycle_count = 40;
  c.corr_limit = 50;
  float chi2 = 0;
  run_fit(record_model<two_peaks>, o, c, r, chi2);
  EXPECT_TRUE(c.converged);
  EXPECT_NEAR(chi2, 1.0f, 0.3f);
  for (int i = 0; i < 9; ++i) {
    EXPECT_GT(r.param_sigmas[i], 0.0f) << names[i];
    EXPECT_LT(std::fabs(r.param_values[i] - truth[i]), 4 * r.param_sigmas[i]) << names[i];
  }
  // For the oracle: the data, the start, and what the fit returned.
  if (const char* path = std::getenv("LSQ_ORACLE_DUMP")) {
    std::ofstream f(path);
    f.precision(9);
    f << o.nobs() << " " << 9 << "\n";
    for (int i = 0; i < o.nobs(); ++i) f << o.x[i] << " " << o.y[i] << " " << o.w[i] << " " << o.yc[i] << "\n";
    for (int i = 0; i < 9; ++i) f << start[i] << " " << r.param_values[i] << " " << r.param_sigmas[i] << "\n";
    f << chi2 << "\n";
  }
}
