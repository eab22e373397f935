/*
 * Does the arithmetic that turns a trial quadratic form into a judged cell. The caller steps index
 * triples through pw50, matches each value to an observed line with pw51 and collects the hits in
 * a line_list with pw53. That list feeds either the least-squares path (pw55,
 * solve_normal_equations, pw71) or the listing with its figures of merit in p56w. For a refined
 * form pw83 gives the direct cell in radians, pw62 or pw61 the derivatives at that cell, and pw52
 * the deviations and the cell in degrees, in that order. The line arrays count from 1, and no
 * function keeps state between calls.
 */
#include "indexing/trial/plinnar_eval.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/fortran_format.h"
#include "indexing/trial/plinnar_trials.h"

namespace plinnar {

// In stages 2 and 4 B is the coefficient of l², not k², so a form handed from one stage to another
// has to be rearranged first. The integer sums are formed before the conversion to float, so
// equivalent triples give the identical float; pw53 and pw80 rely on that when they compare with
// ==.
float calc_sin2(const quad_form& f, int stage, int h, int k, int l) {
  const auto F = [](int v) { return static_cast<float>(v); };
  switch (stage) {
    case 2: return f.A * F(h * h + k * k) + f.B * F(l * l);
    case 3: return f.A * F(h * h) + f.B * F(k * k) + f.C * F(l * l);
    case 4: return f.A * F(h * h + h * k + k * k) + f.B * F(l * l);
    case 5: return f.A * F(h * h) + f.B * F(k * k) + f.C * F(l * l) + f.hl * F(h * l);
    case 6:
      return f.A * F(h * h) + f.B * F(k * k) + f.C * F(l * l) + f.hl * F(h * l) + f.hk * F(h * k) + f.kl * F(k * l);
    default: return f.A * F(h * h + k * k + l * l);
  }
}

// Compares integer terms, not symmetry: in the cubic case (3, 3, 3) and (5, 1, 1) are equivalent,
// since both sum to 27 and no cubic form can separate them. In stage 5 the product h l keeps its
// sign, so (1, 0, 1) and (-1, 0, 1) differ while (1, 0, 1) and (-1, 0, -1) agree.
bool equivalent(int stage, int h1, int k1, int l1, int h2, int k2, int l2) {
  switch (stage) {
    case 2: return h1 * h1 + k1 * k1 == h2 * h2 + k2 * k2 && l1 * l1 == l2 * l2;
    case 3: return h1 * h1 == h2 * h2 && k1 * k1 == k2 * k2 && l1 * l1 == l2 * l2;
    case 4: return h1 * h1 + h1 * k1 + k1 * k1 == h2 * h2 + h2 * k2 + k2 * k2 && l1 * l1 == l2 * l2;
    case 5: return h1 * l1 == h2 * l2 && h1 * h1 == h2 * h2 && k1 * k1 == k2 * k2 && l1 * l1 == l2 * l2;
    case 6:
      return h1 * k1 == h2 * k2 && k1 * l1 == k2 * l2 && h1 * l1 == h2 * l2 && h1 * h1 == h2 * h2 &&
             k1 * k1 == k2 * k2 && l1 * l1 == l2 * l2;
    default: return h1 * h1 + k1 * k1 + l1 * l1 == h2 * h2 + k2 * k2 + l2 * l2;
  }
}

void pw50(const quad_form& f, int stage, int h_max, int k_max, int l_max, int& h, int& k, int& l, float& q, int& more) {
  more = 1;
  switch (stage) {
    case 2:
    case 4:
      // h restarts at k because the two are interchangeable here: with both limits 2 and l = 0 the
      // order is 100, 200, 110, 210, 220, and then comes 001.
      if (h < h_max) h += 1;
      else if (k < k_max) k += 1, h = k;
      else if (l < l_max) l += 1, h = k = 0;
      else more = 0;
      break;
    case 3:
      if (h < h_max) h += 1;
      else {
        h = 0;
        if (k < k_max) k += 1;
        else if (l < l_max) k = 0, l += 1;
        else more = 0;
      }
      break;
    case 5:
      // The twin with -h comes right after +h, and only when h l is positive; with l = 0 the sign
      // would change no term. The next step takes |h| + 1, so h runs 1, -1, 2, -2.
      if (h * l > 0) h = -h;
      else if (std::abs(h) < h_max) h = std::abs(h) + 1;
      else {
        h = 0;
        if (k < k_max) k += 1;
        else if (l < l_max) k = 0, l += 1;
        else more = 0;
      }
      break;
    case 6:
      // Covers one half of index space, because (h, k, l) and (-h, -k, -l) give the same value: h
      // takes both signs unless k = l = 0, and k goes negative only for l >= 1.
      if (std::abs(k) + l != 0 && h >= 1) h = -h;
      else if (std::abs(h) < h_max) h = std::abs(h) + 1;
      else {
        h = 0;
        if (l >= 1 && k >= 1) k = -k;
        else if (std::abs(k) < k_max) k = std::abs(k) + 1;
        else if (l < l_max) k = 0, l += 1;
        else more = 0;
      }
      break;
    default:
      // Keeps h >= k >= l: a carry resets the faster indices to the slower one, not to 0, so no
      // permutation of a triple comes twice.
      if (h < h_max) h += 1;
      else if (k < k_max) k += 1, h = k;
      else if (l < l_max) l += 1, h = k = l;
      else more = 0;
      break;
  }
  if (more) q = calc_sin2(f, stage, h, k, l);
}

void pw51(float q, const float* observed, int n_obs, float SSQTL, float D1, float D2, float& matched, int& found) {
  // The tolerance follows the calculated value. The scan then stops at the first observed line
  // that fits, which need not be the nearest, and matched is left alone when none fits.
  const float t = q < SSQTL ? D1 : D2;
  found = 0;
  for (int i = 1; i <= n_obs; ++i)
    if (std::fabs(q - observed[i]) <= t) {
      found = 1;
      matched = observed[i];
      return;
    }
}

void pw53(float& q, line_list& list, int n_listed, int h, int k, int l, int stage) {
  // Only the first entry with this value is compared, and single never returns to 1, so one
  // non-equivalent triple bars the value from the fit for the life of the list. Exact equality
  // works because the refinement passes enter the observed value itself, which triples matched to
  // the same line share bit for bit.
  for (int i = 1; i <= n_listed; ++i)
    if (list.value[i] == q) {
      if (!equivalent(stage, h, k, l, list.h[i], list.k[i], list.l[i])) list.single[i] = 0;
      return;
    }
  if (n_listed >= max_listed) return;  // the list is full: nothing entered
  const int n = n_listed + 1;
  list.value[n] = q;
  list.h[n] = h, list.k[n] = k, list.l[n] = l;
  list.single[n] = 1;
  // The negative sign is the signal that an entry was made. For a repeated value or a full list q
  // keeps its sign, and the caller must not raise its count.
  q = -q;
}

void pw80(float q, const line_list& list, int n_listed, int h, int k, int l, int stage, int& same) {
  same = 0;
  // The search ends at the first entry with the value, so same stays 0 when that entry has
  // non-equivalent indices; treod then counts the triple as a further calculated line.
  for (int i = 1; i <= n_listed; ++i)
    if (list.value[i] == q) {
      same = equivalent(stage, h, k, l, list.h[i], list.k[i], list.l[i]) ? 1 : 0;
      return;
    }
}

// ---------------------------------------------------------------------------
// Line listing and figures of merit.

namespace {

// Q is sin²θ, so this is Bragg's law solved for d; Q must be positive.
float d_of(float Q, float WAVE) { return WAVE / (2.0f * std::sqrt(Q)); }
// Twice the angle whose tangent is sinθ / cosθ, in degrees (114.59156 is 360 / pi): Q = 0.25 gives
// 60. Q has to stay below 1.
float tth_of(float Q) { return 114.59156f * std::atan(std::sqrt(Q) / std::sqrt(1.0f - Q)); }

// An integer from a real figure, bounded so that a huge figure stays writable.
int bounded_int(float x) {
  // The negated test also catches a NaN, which comes out as INT_MAX; casting a NaN or an
  // out-of-range float to int is undefined. The bound is the largest float below 2^31.
  if (!(x < 2147483520.0f)) return INT_MAX;
  if (!(x > -2147483520.0f)) return INT_MIN;
  return static_cast<int>(x);
}

const char* const m_reference = " P.M. DE WOLFF, J. APPL. CRYST. 1 (1968) 108-113";
const char* const f_reference = " G.S. SMITH AND R.L. SNYDER, J. APPL. CRYST. 12 (1979) 60-65";

}  // namespace

int de_wolff_m(float q_r, float eps, int n_calc) {
  // The 0.5 makes the truncation round to the nearest integer: q_r = 0.1, eps = 0.0001 and 25
  // lines give 0.1 / 0.005 + 0.5 = 20.5, so M is 20.
  return bounded_int(q_r / (2.0f * eps * static_cast<float>(n_calc)) + 0.5f);
}

float smith_snyder_f(int k, float mean_d2theta, int n_calc) {
  // Not truncated here: 20 lines, a mean deviation of 0.01 degree and 40 calculated lines give
  // 50.5.
  return static_cast<float>(k) / (mean_d2theta * static_cast<float>(n_calc)) + 0.5f;
}

void p56w(const float* observed, line_list& list, int n_obs, int n_listed, plinnar_io& io, float D1, float SSQTL,
          float D2, float WAVE, const std::string* labels, int n_calc20, int n_calc30, int n_calc_all, float q20,
          float q30, float q_last, int& merit_m, int& n_unindexed_test, int cnd_flag, int out_flag, int& print_again,
          merit_figures* figures) {
  merit_m = 0;
  n_unindexed_test = 0;
  print_again = 0;
  int test_count = 0, total_unindexed = 0;
  float sum_dq[3] = {}, sum_d2t[3] = {};
  int n_ind[3] = {};
  // With fewer than 20 observed lines treod passes q20 = 0, and the count of unindexed lines then
  // runs over the whole range.
  const float q_ref = q20 != 0 ? q20 : q_last;
  const unsigned out_s = out_flag ? to_out : 0u;
  const unsigned cnd_s = cnd_flag ? (to_cnd | to_info) : 0u;
  const unsigned both = out_s | cnd_s;

  // Selection sort by value.
  for (int i = 1; i < n_listed; ++i) {
    // The merge below needs rising values. The caller's own list is reordered, so all five arrays
    // must move together or indices and flags would end up with the wrong value.
    int best = i;
    for (int j = i + 1; j <= n_listed; ++j)
      if (list.value[j] < list.value[best]) best = j;
    if (best != i) {
      std::swap(list.value[i], list.value[best]);
      std::swap(list.h[i], list.h[best]);
      std::swap(list.k[i], list.k[best]);
      std::swap(list.l[i], list.l[best]);
      std::swap(list.single[i], list.single[best]);
    }
  }

  emit(io, both, ffmt("(1X,'   H   K   L SST-OBS  SST-CALC   DELTA   2TH-OBS 2TH-CALC D-OBS   FREE PARAM.')"));
  auto unobserved = [&](int j) {
    emit(io, both, ffmt("(1X,3I4,9X,F9.6,18X,F8.3)", list.h[j], list.k[j], list.l[j], list.value[j], tth_of(list.value[j])));
  };
  auto unindexed = [&](int i) {
    const float Qo = observed[i];
    emit(io, both, ffmt("(1X,12X,F9.6,19X,F8.3,8X,F8.4,2X,6X,A4)", Qo, tth_of(Qo), d_of(Qo, WAVE), labels[i]));
    total_unindexed += 1;
    // Only lines up to q_ref count against the candidate; total_unindexed takes in the weaker
    // evidence beyond it too.
    if (Qo <= q_ref) test_count += 1;
  };
  int i = 1, j = 1;
  // A merge of two sorted sequences: each turn moves i, j or both on, so an observed line is
  // paired with at most one calculated line.
  while (j <= n_listed) {
    if (i > n_obs) {
      unobserved(j++);
      continue;
    }
    const float Qo = observed[i];
    // If the next calculated line lies closer to Qo, the current one is written as unobserved: for
    // Qo = 0.1000 with 0.0997 and 0.1001 listed, 0.0997 is passed over. A tie keeps the earlier
    // line.
    if (j < n_listed && std::fabs(Qo - list.value[j]) > std::fabs(Qo - list.value[j + 1])) {
      unobserved(j++);
      continue;
    }
    const float tol = Qo > SSQTL ? D2 : D1;
    const float Qc = list.value[j];
    if (std::fabs(Qo - Qc) <= tol) {
      const float t_obs = tth_of(Qo), t_calc = tth_of(Qc);
      emit(io, both, ffmt("(1X,3I4,2F9.6,F10.6,2F8.3,F8.4,2X,6X,A4)", list.h[j], list.k[j], list.l[j], Qo, Qc, Qo - Qc,
                          t_obs, t_calc, d_of(Qo, WAVE), labels[i]));
      // The ranges are nested, so a line below q20 adds to all three sums. A limit of 0 marks a
      // range that does not exist; it collects nothing and is skipped when the figures are formed.
      const float limits[3] = {q20, q30, q_last};
      for (int r = 0; r < 3; ++r)
        if (Qo <= limits[r]) {
          sum_dq[r] += std::fabs(Qo - Qc);
          sum_d2t[r] += std::fabs(t_obs - t_calc);
          n_ind[r] += 1;
        }
      ++i, ++j;
    } else if (Qo > Qc) {
      unobserved(j++);
    } else {
      unindexed(i++);
    }
  }
  while (i <= n_obs) unindexed(i++);

  emit(io, both, ffmt("(1X,'NUMBER OF OBS. LINES =',I5)", n_obs));
  emit(io, both, ffmt("(1X,'NUMBER OF CALC. LINES =',I5)", n_listed));

  const float q_r[3] = {q20, q30, q_last};
  const int N_r[3] = {n_calc20, n_calc30, n_calc_all};
  const int K_r[3] = {20, 30, n_obs};
  merit_range* out_r[3] = {nullptr, nullptr, nullptr};
  merit_figures local;
  merit_figures& fig = figures ? *figures : local;
  // Cleared first, so that a range skipped below comes back with evaluated = false and not with
  // figures from an earlier call.
  fig = merit_figures{};
  out_r[0] = &fig.r20, out_r[1] = &fig.r30, out_r[2] = &fig.all;
  for (int r = 0; r < 3; ++r) {
    if (n_ind[r] < 1) continue;
    const float eps = sum_dq[r] / static_cast<float>(n_ind[r]);
    const float md2t = sum_d2t[r] / static_cast<float>(n_ind[r]);
    const float product = (r < 2 ? eps : md2t) * static_cast<float>(N_r[r]);
    // A perfect fit or a range without calculated lines would divide by zero, so it gets no
    // figures and adds nothing to merit_m.
    if (product == 0) continue;
    const int M = de_wolff_m(q_r[r], eps, N_r[r]);
    const float F = smith_snyder_f(K_r[r], md2t, N_r[r]);
    // The M of the test comes from the first 20 lines; the whole range steps in only when that
    // gave nothing or 0. The 30-line figures are reported but decide nothing.
    if (r == 0) merit_m = M;
    if (r == 2 && merit_m == 0) merit_m = M;
    if (r != 1 && M >= 6 && test_count <= 3) print_again = 1;
    *out_r[r] = merit_range{true, M, F, eps, md2t, n_ind[r]};
    emit(io, both,
         ffmt("(1X,'M(',I3,')=',I4,'  AV.EPS.=',F10.7,/,1X,'F',I3,' =',F5.0,'(',F8.6,',',I5,')')", K_r[r], M, eps,
              K_r[r], F, md2t, N_r[r]));
  }
  fig.total_unindexed = total_unindexed;

  const std::string refs = ffmt("(1X,A,A/1X,A,A)", " M  CF. ", m_reference, " F  CF. ", f_reference);
  const std::string unind = ffmt("(1X,I5,'  LINES ARE UNINDEXED ')", total_unindexed);
  const std::string test = ffmt("(' M-TEST=',I5,' UNINDEXED IN THE TEST=',I5,/,/)", merit_m, test_count);
  emit(io, cnd_s, refs + unind);
  emit(io, out_s, refs + unind + test);
  emit(io, cnd_s, test);

  n_unindexed_test = test_count;
  // The condensed listing already has the block, so no repeat is asked for.
  if (cnd_flag) print_again = 0;
}

// ---------------------------------------------------------------------------
// Cell arithmetic.

int n_parameters(int stage) {
  switch (stage) {
    case 2: case 4: return 2;
    case 3: return 3;
    case 5: return 4;
    case 6: return 6;
    default: return 1;
  }
}

namespace {

// Regressors of an entry by stage, x[1..n].
void regressors(int stage, int h, int k, int l, int* x) {
  switch (stage) {
    case 2: x[1] = h * h + k * k, x[2] = l * l; break;
    case 4: x[1] = h * h + h * k + k * k, x[2] = l * l; break;
    case 3: x[1] = h * h, x[2] = k * k, x[3] = l * l; break;
    case 5: x[1] = h * h, x[2] = k * k, x[3] = l * l, x[4] = h * l; break;
    case 6: x[1] = h * h, x[2] = k * k, x[3] = l * l, x[4] = h * l, x[5] = h * k, x[6] = k * l; break;
    default: x[1] = h * h + k * k + l * l; break;
  }
}

}  // namespace

void pw55(const line_list& list, int n_listed, int stage, float* matrix, float* rhs, int& n_eq) {
  const int n = n_parameters(stage);
  std::fill(matrix, matrix + 36, 0.0f);
  std::fill(rhs, rhs + 7, 0.0f);
  n_eq = 0;
  for (int e = 1; e <= n_listed; ++e) {
    // A value with two possible indexings would pull the fit towards whichever came first, so it
    // is left out.
    if (list.single[e] == 0) continue;
    int x[7] = {};
    regressors(stage, list.h[e], list.k[e], list.l[e], x);
    for (int p = 1; p <= n; ++p) {
      for (int q = p; q <= n; ++q) at6(matrix, p, q) += static_cast<float>(x[p] * x[q]);
      rhs[p] += static_cast<float>(x[p]) * list.value[e];
    }
    n_eq += 1;
  }
  // Only the upper triangle was summed; this mirrors it into the lower one.
  for (int p = 1; p <= n; ++p)
    for (int q = 1; q < p; ++q) at6(matrix, p, q) = at6(matrix, q, p);
  // One equation more than parameters is the least that leaves a residual to estimate deviations
  // from: in stage 3, three entries give 0 and four give 4.
  if (n_eq <= n) n_eq = 0;
}

void solve_normal_equations(float* matrix, int n, float* rhs, int& ok) {
  int kept[7] = {}, m = 0;
  // The diagonal is a sum of squares, so a 0 there means that the whole row is 0 and the term can
  // be dropped. Terms 1 to 3 are always kept, so an empty one leaves the system singular. In stage
  // 5 without a single-indexed line carrying h l, kept is 1, 2, 3 and hl comes back as 0.
  for (int p = 1; p <= n; ++p)
    if (p < 4 || at6(matrix, p, p) != 0) kept[++m] = p;
  if (m == n) {
    pw84(matrix, n, rhs, ok);
    return;
  }
  float sub[36] = {}, x[7] = {};
  for (int i = 1; i <= m; ++i) {
    for (int j = 1; j <= m; ++j) at6(sub, i, j) = at6(matrix, kept[i], kept[j]);
    x[i] = rhs[kept[i]];
  }
  pw84(sub, m, x, ok);
  // Cleared before the solution is written back, so dropped terms read 0 and a failed solve leaves
  // zeros, not a half-changed system.
  std::fill(matrix, matrix + 36, 0.0f);
  std::fill(rhs + 1, rhs + 7, 0.0f);
  if (!ok) return;
  for (int i = 1; i <= m; ++i) {
    for (int j = 1; j <= m; ++j) at6(matrix, kept[i], kept[j]) = at6(sub, i, j);
    rhs[kept[i]] = x[i];
  }
}

void pw71(const line_list& list, int stage, int n_listed, const quad_form& f, float& sum_sq, int& n_single) {
  sum_sq = 0;
  n_single = 0;
  for (int e = 1; e <= n_listed; ++e) {
    if (list.single[e] == 0) continue;
    // The residual has a meaning only while list.value holds observed values, as in the refinement
    // passes of treod; with calculated values entered it would be close to 0 for any form.
    const float d = list.value[e] - calc_sin2(f, stage, list.h[e], list.k[e], list.l[e]);
    sum_sq += d * d;
    n_single += 1;
  }
}

bool triclinic_cell_exact(const quad_form& f, float WAVE, double* cell) {
  // K scales sin²θ to 1 / d². The cross coefficients are twice the metric elements, hence the
  // halves below.
  const double K = 4.0 / (static_cast<double>(WAVE) * WAVE);
  // The reciprocal metric and its inverse, the direct metric.
  const double g11 = K * f.A, g22 = K * f.B, g33 = K * f.C, g12 = K * f.hk / 2, g13 = K * f.hl / 2, g23 = K * f.kl / 2;
  const double det = g11 * (g22 * g33 - g23 * g23) - g12 * (g12 * g33 - g23 * g13) + g13 * (g12 * g23 - g22 * g13);
  // Positive leading minors make the metric positive definite, and the negated form also turns
  // away a NaN. On failure cell is not touched.
  if (!(g11 > 0 && g11 * g22 - g12 * g12 > 0 && det > 0)) return false;
  const double G11 = (g22 * g33 - g23 * g23) / det, G22 = (g11 * g33 - g13 * g13) / det,
               G33 = (g11 * g22 - g12 * g12) / det, G12 = (g13 * g23 - g12 * g33) / det,
               G13 = (g12 * g23 - g13 * g22) / det, G23 = (g12 * g13 - g11 * g23) / det;
  const double a = std::sqrt(G11), b = std::sqrt(G22), c = std::sqrt(G33);
  const double deg = 180.0 / 3.14159265358979323846;
  cell[0] = a, cell[1] = b, cell[2] = c;
  // Rounding can push a cosine just past 1, where acos would give a NaN; the clamp prevents that.
  cell[3] = std::acos(std::clamp(G23 / (b * c), -1.0, 1.0)) * deg;
  cell[4] = std::acos(std::clamp(G13 / (a * c), -1.0, 1.0)) * deg;
  cell[5] = std::acos(std::clamp(G12 / (a * b), -1.0, 1.0)) * deg;
  // det belongs to the reciprocal metric, so its root is the reciprocal volume.
  cell[6] = 1.0 / std::sqrt(det);
  return true;
}

void pw83(const quad_form& f, float WAVE, int stage, float& a, float& b, float& c, float& alpha, float& beta,
          float& gamma, float CEM, float VOL, int& ok, float& volume) {
  // Only the triclinic branch can set ok to 0; the others return without testing CEM or VOL. They
  // also set just the free parameters of their system and leave volume, equal edges and fixed
  // angles to pw52 or the caller.
  ok = 1;
  const float lam = WAVE;
  switch (stage) {
    case 2:
      a = lam / (2.0f * std::sqrt(f.A));
      c = lam / (2.0f * std::sqrt(f.B));
      return;
    case 3:
      a = lam / (2.0f * std::sqrt(f.A));
      b = lam / (2.0f * std::sqrt(f.B));
      c = lam / (2.0f * std::sqrt(f.C));
      return;
    case 4:
      // For hexagonal axes A = λ² / (3 a²), so √3 takes the place of the 2.
      a = lam / std::sqrt(3.0f * f.A);
      c = lam / (2.0f * std::sqrt(f.B));
      return;
    case 5: {
      // t and s are the cosine and sine of the reciprocal angle, and beta is its supplement: t =
      // 0.1736 (80 degrees) gives a beta of 100 degrees, in radians. The threshold also keeps t =
      // 0 out of the division.
      const float t = f.hl / (2.0f * std::sqrt(f.A * f.C));
      const float s = std::sqrt(1.0f - t * t);
      beta = t >= 0.0005f ? 3.14159265f - std::atan(s / t) : 1.570796f;
      a = lam / (2.0f * s * std::sqrt(f.A));
      b = lam / (2.0f * std::sqrt(f.B));
      c = lam / (2.0f * s * std::sqrt(f.C));
      return;
    }
    case 6: break;
    default:
      a = lam / (2.0f * std::sqrt(f.A));
      return;
  }
  const float K = 4.0f / (lam * lam);
  if (f.A <= 0 || f.B <= 0 || f.C <= 0) {
    ok = 0;
    return;
  }
  const float as = std::sqrt(K * f.A), bs = std::sqrt(K * f.B), cs = std::sqrt(K * f.C);
  const float ca = f.kl / (2.0f * std::sqrt(f.B * f.C));
  const float cb = f.hl / (2.0f * std::sqrt(f.A * f.C));
  const float cg = f.hk / (2.0f * std::sqrt(f.A * f.B));
  if (std::fabs(ca) > 1.0f || std::fabs(cb) > 1.0f) {
    ok = 0;
    return;
  }
  // Q is the squared volume of a cell with unit edges and these angles; a negative value means
  // that the three angles cannot close to a cell.
  const float Q = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  if (Q < 0) {
    ok = 0;
    return;
  }
  const float Vs = as * bs * cs * std::sqrt(Q);
  volume = 1.0f / Vs;
  // The limits are tested as each figure appears, so after a failure the outputs are a mix of new
  // and old values and must not be used.
  if (volume > VOL) {
    ok = 0;
    return;
  }
  const float sa = std::sqrt(1.0f - ca * ca), sb = std::sqrt(1.0f - cb * cb), sg = std::sqrt(1.0f - cg * cg);
  auto angle = [](float cosv) {
    if (std::fabs(cosv) < 0.0005f) return 1.570796f;
    // For an obtuse angle atan gives a negative result: a cosine of -0.5 comes out as -60 degrees,
    // standing for 120. Whoever uses the angle has to add the half turn, as pw61 and pw52 do.
    return std::atan(std::sqrt(1.0f - cosv * cosv) / cosv);
  };
  alpha = angle((cb * cg - ca) / (sb * sg));
  beta = angle((ca * cg - cb) / (sa * sg));
  gamma = angle((ca * cb - cg) / (sa * sb));
  a = bs * cs * sa / Vs;
  if (a > CEM) {
    ok = 0;
    return;
  }
  b = as * cs * sb / Vs;
  if (b > CEM) {
    ok = 0;
    return;
  }
  c = as * bs * sg / Vs;
  if (c > CEM) ok = 0;
}

void pw62(float a, float b, float c, float beta, float* J, int stage) {
  std::fill(J, J + 36, 0.0f);
  switch (stage) {
    case 2:
      // With G = 1 / a² the derivative da/dG is -a³ / 2; a = 4 gives -32.
      at6(J, 1, 1) = -a * a * a / 2.0f;
      at6(J, 2, 2) = -c * c * c / 2.0f;
      break;
    case 3:
      at6(J, 1, 1) = -a * a * a / 2.0f;
      at6(J, 2, 2) = -b * b * b / 2.0f;
      at6(J, 3, 3) = -c * c * c / 2.0f;
      break;
    case 4:
      // Here G = 4 / (3 a²), which turns the derivative into -3 a³ / 8.
      at6(J, 1, 1) = -(3.0f * a * a * a * 0.125f);
      at6(J, 2, 2) = -c * c * c / 2.0f;
      break;
    case 5: {
      // beta must still be in radians, as pw83 leaves it. Row 4 of this stage is beta and column 4
      // the h l coefficient.
      const float cb = std::cos(beta), sb = std::sin(beta), s2b = std::sin(2.0f * beta);
      at6(J, 1, 1) = -a * a * a / 2.0f;
      at6(J, 1, 3) = -a * c * c * cb * cb / 2.0f;
      at6(J, 1, 4) = -a * a * c * cb / 2.0f;
      at6(J, 2, 2) = -b * b * b / 2.0f;
      at6(J, 3, 1) = -a * a * c * cb * cb / 2.0f;
      at6(J, 3, 3) = -c * c * c / 2.0f;
      at6(J, 3, 4) = -a * c * c * cb / 2.0f;
      at6(J, 4, 1) = a * a * s2b / 4.0f;
      at6(J, 4, 3) = c * c * s2b / 4.0f;
      at6(J, 4, 4) = a * c * sb / 2.0f;
      break;
    }
    default:
      at6(J, 1, 1) = -a * a * a / 2.0f;
      break;
  }
}

void pw61(float a, float b, float c, float alpha, float beta, float gamma, float* J) {
  // Angles as the conversion gives them: an obtuse angle may come negative.
  auto true_angle = [](float x) { return x < 0 ? static_cast<double>(x) + M_PI : static_cast<double>(x); };
  const double al = true_angle(alpha), be = true_angle(beta), ga = true_angle(gamma);
  const double A = a, B = b, C = c;
  double g[3][3] = {{A * A, A * B * std::cos(ga), A * C * std::cos(be)},
                    {A * B * std::cos(ga), B * B, B * C * std::cos(al)},
                    {A * C * std::cos(be), B * C * std::cos(al), C * C}};
  // Parameters: G11, G22, G33, then the hl, hk, kl coefficients 2 G13, 2 G12, 2 G23.
  static const int pi_[6] = {0, 1, 2, 0, 0, 1}, pj_[6] = {0, 1, 2, 2, 1, 2};
  std::fill(J, J + 36, 0.0f);
  for (int p = 0; p < 6; ++p) {
    double E[3][3] = {};
    const int i = pi_[p], j = pj_[p];
    if (i == j) E[i][i] = 1;
    else E[i][j] = E[j][i] = 0.5;
    // dg = -g E g
    double dg[3][3];
    for (int r = 0; r < 3; ++r)
      for (int s = 0; s < 3; ++s) {
        double v = 0;
        for (int u = 0; u < 3; ++u)
          for (int w = 0; w < 3; ++w) v += g[r][u] * E[u][w] * g[w][s];
        dg[r][s] = -v;
      }
    // From a² = g11 follows da = dg11 / (2 a), and likewise for b and c.
    const double da = dg[0][0] / (2 * A), db = dg[1][1] / (2 * B), dc = dg[2][2] / (2 * C);
    // Differentiates cos = gij / (x y), including the change of both edges, and divides by -sin to
    // get from the cosine to the angle.
    auto dangle = [](double gij, double dgij, double x, double dx, double y, double dy, double ang) {
      const double cosv = gij / (x * y);
      const double dcos = dgij / (x * y) - cosv * (dx / x + dy / y);
      return -dcos / std::sin(ang);
    };
    at6(J, 1, p + 1) = static_cast<float>(da);
    at6(J, 2, p + 1) = static_cast<float>(db);
    at6(J, 3, p + 1) = static_cast<float>(dc);
    at6(J, 4, p + 1) = static_cast<float>(dangle(g[1][2], dg[1][2], B, db, C, dc, al));
    at6(J, 5, p + 1) = static_cast<float>(dangle(g[0][2], dg[0][2], A, da, C, dc, be));
    at6(J, 6, p + 1) = static_cast<float>(dangle(g[0][1], dg[0][1], A, da, B, db, ga));
  }
}

void pw52(int n_param, int n_single, int stage, float sum_sq, float WAVE, const float* Cinv, const float* J, float& a,
          float& b, float& c, float& alpha, float& beta, float& gamma, float& sig_a, float& sig_b, float& sig_c,
          float& sig_alpha, float& sig_beta, float& sig_gamma, float& volume) {
  const int n = n_param;
  // Variance per degree of freedom. The last pass can list fewer single-indexed lines than the
  // solved system had: an equal count gives 0, a smaller one a negative value that the next line
  // clears.
  float s2 = n_single != n ? sum_sq / static_cast<float>(n_single - n) : 0.0f;
  if (s2 < 0) s2 = 0;
  // The derivatives in J are taken by 4 / WAVE² times the coefficient, so the error in sin²θ needs
  // the same factor.
  const float f = 4.0f * std::sqrt(s2) / (WAVE * WAVE);
  float sig[7] = {};
  for (int i = 1; i <= n; ++i) {
    float v = 0;
    // Diagonal element i of J Cinv Jᵀ; the off-diagonal terms bring in the correlations between
    // the parameters.
    for (int k = 1; k <= n; ++k)
      for (int j = 1; j <= n; ++j) v += at6(J, i, k) * at6(Cinv, k, j) * at6(J, i, j);
    if (v <= 0) v = 0;
    sig[i] = f * std::sqrt(v);
  }
  constexpr float deg = 57.2957993f;
  constexpr float rad = 0.0174532998f;
  sig_alpha = sig_beta = sig_gamma = 0;
  sig_a = sig[1];
  float al = 90, be = 90, ga = 90;
  switch (stage) {
    case 2: b = a, sig_b = sig[1], sig_c = sig[2]; break;
    case 3: sig_b = sig[2], sig_c = sig[3]; break;
    case 4: b = a, sig_b = sig[1], sig_c = sig[2], ga = 120; break;
    // The angles are overwritten in degrees, so J must be built before this call, and a second
    // call on the same cell would convert them twice.
    case 5: sig_b = sig[2], sig_c = sig[3], be = deg * beta, sig_beta = deg * sig[4]; break;
    case 6: {
      sig_b = sig[2], sig_c = sig[3];
      al = deg * alpha, be = deg * beta, ga = deg * gamma;
      // Undoes the negative atan of pw83: -60 becomes 120.
      if (al < 0) al += 180;
      if (be < 0) be += 180;
      if (ga < 0) ga += 180;
      sig_alpha = deg * sig[4], sig_beta = deg * sig[5], sig_gamma = deg * sig[6];
      break;
    }
    default: b = c = a, sig_b = sig_c = sig[1]; break;
  }
  alpha = al, beta = be, gamma = ga;
  switch (stage) {
    // The factor is √3 / 2, the sine of 120 degrees.
    case 4: volume = 0.866025388f * a * a * c; break;
    case 5: volume = a * b * c * std::sin(rad * beta); break;
    case 6: {
      const float ca = std::cos(rad * alpha), cb = std::cos(rad * beta), cg = std::cos(rad * gamma);
      float R = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
      // Rounding in a nearly flat cell could otherwise hand sqrt a negative number.
      if (R < 0) R = 0;
      volume = a * b * c * std::sqrt(R);
      break;
    }
    default: volume = a * b * c; break;
  }
}

}  // namespace plinnar
