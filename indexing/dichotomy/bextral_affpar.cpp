// affpar: refinement of a candidate cell by weighted least squares on Q
// (optionally with the zero-point shift), re-indexing, figures of merit M(N)
// and F(N), acceptance and the report of a solution.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "base/fortran_format.h"
#include "indexing/dichotomy/bextral.h"

namespace bextral {

namespace {

struct triple { int h = 0, k = 0, l = 0; };
bool same_triple(const triple& a, const triple& b) { return a.h == b.h && a.k == b.k && a.l == b.l; }

// The work of one affpar call.
struct work {
  dichotomy_state& st;
  int system;
  int npar;
  int m = 0;             // parameters of the fit (npar, +1 with the zero)
  bool zero_refined = false;
  float z = 0;           // zero shift, theta radians
  float tol[9]{};
  float direct[7]{};     // direct cell copy (same slots as the parameters)
  float sigma[7]{};
  float ninv[9][9]{};    // inverse normal matrix of the last cycle
  float s_res = 0;       // residual sum of the last cycle
  int nobs = 0, dof = 0;
  int nobsmax = 0;
  int new_single_fits = 1;  // fits started for new single indexings (per stage)
  int changed_fits = 0;     // fits started for changed indexings (per stage)
  // Indexing at the start of the current fit.
  int prev_count[max_lines + 1]{};
  triple prev_triple[max_lines + 1];
  // Nearest misses and marks of the current indexing.
  float miss[max_lines + 1]{};
  triple miss_triple[max_lines + 1];
  // The parameters and zero of the last re-indexing, for its nearest misses.
  float indexed_dpar[8]{}, indexed_z = 0;
  // The lines' windows in Q of the re-indexing's two passes, and the zero
  // shift (in 2-theta) they were made for.
  double win_qlo[2][max_lines + 1], win_qhi[2][max_lines + 1];  // written before they are read
  float win_zero[2] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
  int mark[max_lines + 1]{};
  int unindexed = 0;
  // Saved stage-0 result.
  float saved_dpar[8]{}, saved_direct[7]{}, saved_sigma[7]{}, saved_s = 0, saved_z = 0;
  bool restored = false;    // the stage-0 result was taken back after a singular fit
  std::string ucp_line;     // the .ucp line, written once the solution is accepted
  bool stage0_reported = false;

  work(dichotomy_state& s, int sys, int np) : st(s), system(sys), npar(np) {}
};

float cell_volume(int system, const float* d) {
  const float dr = 4.0f * std::atan(1.0f) / 180.0f;
  switch (system) {
    case cubic: return d[1] * d[1] * d[1];
    case tetragonal: return d[1] * d[1] * d[2];
    case hexagonal: return std::sqrt(3.0f) / 2 * d[1] * d[1] * d[2];
    case orthorhombic: return d[1] * d[2] * d[3];
    case monoclinic: return d[1] * d[2] * d[3] * std::sin(d[4] * dr);
    default: {
      const float ca = std::cos(d[4] * dr), cb = std::cos(d[5] * dr), cg = std::cos(d[6] * dr);
      return d[1] * d[2] * d[3] * std::sqrt(std::max(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg, 0.0f));
    }
  }
}

// cos and sin of an angle in degrees, kept for the angle last asked: the
// refinement asks for the same angles for every triple of a cycle.
struct trig { float deg = -1.0e30f, dtor = 0, c = 1, s = 0; };
inline void trig_of(trig& t, float deg, float dtor) {
  if (deg == t.deg && dtor == t.dtor) return;
  t.deg = deg;
  t.dtor = dtor;
  t.c = std::cos(deg * dtor);
  t.s = std::sin(deg * dtor);
}

// Qcalc and its derivatives with respect to the reciprocal parameters.
float qcalc(const work& w, const float* p, const triple& t, float* g) {
  thread_local trig t4, t5, t6;
  const float dtor = w.st.c.dtor;
  const float h = static_cast<float>(t.h), k = static_cast<float>(t.k), l = static_cast<float>(t.l);
  switch (w.system) {
    case cubic: {
      const float s = h * h + k * k + l * l;
      if (g) g[1] = 2 * p[1] * s;
      return p[1] * p[1] * s;
    }
    case tetragonal: {
      if (g) { g[1] = 2 * p[1] * (h * h + k * k); g[2] = 2 * p[2] * l * l; }
      return p[1] * p[1] * (h * h + k * k) + p[2] * p[2] * l * l;
    }
    case hexagonal: {
      if (g) { g[1] = 2 * p[1] * (h * h + k * k + h * k); g[2] = 2 * p[2] * l * l; }
      return p[1] * p[1] * (h * h + k * k + h * k) + p[2] * p[2] * l * l;
    }
    case orthorhombic: {
      if (g) { g[1] = 2 * p[1] * h * h; g[2] = 2 * p[2] * k * k; g[3] = 2 * p[3] * l * l; }
      return (p[1] * h) * (p[1] * h) + (p[2] * k) * (p[2] * k) + (p[3] * l) * (p[3] * l);
    }
    case monoclinic: {
      trig_of(t4, p[4], dtor);
      const float u = 2 * h * l * t4.c;
      if (g) {
        g[1] = 2 * p[1] * h * h + p[3] * u;
        g[2] = 2 * p[2] * k * k;
        g[3] = 2 * p[3] * l * l + p[1] * u;
        g[4] = -dtor * p[1] * p[3] * 2 * h * l * t4.s;
      }
      return (p[1] * h) * (p[1] * h) + (p[2] * k) * (p[2] * k) + (p[3] * l) * (p[3] * l) + p[1] * p[3] * u;
    }
    default: {
      trig_of(t4, p[4], dtor);
      trig_of(t5, p[5], dtor);
      trig_of(t6, p[6], dtor);
      const float u = 2 * k * l * t4.c, v = 2 * h * l * t5.c, tt = 2 * h * k * t6.c;
      if (g) {
        g[1] = 2 * p[1] * h * h + p[3] * v + p[2] * tt;
        g[2] = 2 * p[2] * k * k + p[3] * u + p[1] * tt;
        g[3] = 2 * p[3] * l * l + p[2] * u + p[1] * v;
        g[4] = -dtor * p[2] * p[3] * 2 * k * l * t4.s;
        g[5] = -dtor * p[1] * p[3] * 2 * h * l * t5.s;
        g[6] = -dtor * p[1] * p[2] * 2 * h * k * t6.s;
      }
      return (p[1] * h) * (p[1] * h) + (p[2] * k) * (p[2] * k) + (p[3] * l) * (p[3] * l) + p[2] * p[3] * u +
             p[1] * p[3] * v + p[1] * p[2] * tt;
    }
  }
}

// Calls f(triple) for every triple of the enumeration ranges of the system.
template <class F>
void enumerate(const work& w, int hmax, int kmax, int lmax, F&& f) {
  const int sys = w.system;
  for (int h = sys == cubic ? 1 : 0; h <= hmax; ++h) {
    const int k0 = (sys == triclinic && h > 0) ? -kmax : 0;
    const int k1 = (sys == cubic || sys == tetragonal || sys == hexagonal) ? h : kmax;
    for (int k = k0; k <= k1; ++k) {
      const int l0 = ((sys == monoclinic && h > 0) || (sys == triclinic && (h != 0 || k != 0))) ? -lmax : 0;
      const int l1 = sys == cubic ? k : lmax;
      for (int l = l0; l <= l1; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        f(triple{h, k, l});
      }
    }
  }
}

// f(triple, Q) for the triples of the enumeration, in its order, Q as qcalc
// gives it with the parameters p; a triple whose Q lies surely above qcap may
// be left out (the callers pass such a triple over). For the triclinic form,
// the terms of Q that do not change with l are worked out once for each
// (h, k): the same products of the same operands, summed in the same order,
// so the same values to the bit. Along l, Q is a quadratic: the l where it
// lies below qcap plus a margin far above the rounding of its float sum are
// an interval, and only those are visited.
template <class F>
void enumerate_q(const work& w, const float* p, int hmax, int kmax, int lmax, float qcap, F&& f) {
  if (w.system != triclinic) {
    enumerate(w, hmax, kmax, lmax, [&](const triple& t) { f(t, qcalc(w, p, t, nullptr)); });
    return;
  }
  const float dtor = w.st.c.dtor;
  trig t4, t5, t6;
  trig_of(t4, p[4], dtor);
  trig_of(t5, p[5], dtor);
  trig_of(t6, p[6], dtor);
  const float p1 = p[1], p2 = p[2], p3 = p[3];
  const float p23 = p2 * p3, p13 = p1 * p3, p12 = p1 * p2;
  const double c2 = static_cast<double>(p3) * p3, lm = lmax;
  for (int h = 0; h <= hmax; ++h) {
    const float hf = static_cast<float>(h);
    const float ah = (p1 * hf) * (p1 * hf), h2 = 2 * hf;
    for (int k = h > 0 ? -kmax : 0; k <= kmax; ++k) {
      const float kf = static_cast<float>(k);
      const float ab = ah + (p2 * kf) * (p2 * kf), k2 = 2 * kf;
      const float fterm = p12 * (h2 * kf * t6.c);
      int l0 = (h != 0 || k != 0) ? -lmax : 0, l1 = lmax;
      if (c2 > 0) {
        // Q(l) = a0 + b1 l + c2 l**2 in exact arithmetic on the same operands.
        const double a0 = static_cast<double>(ab) + fterm;
        const double b1 = static_cast<double>(p23) * (2.0 * k) * t4.c + static_cast<double>(p13) * (2.0 * h) * t5.c;
        const double margin = 1e-5 * (std::fabs(static_cast<double>(ab)) + std::fabs(static_cast<double>(fterm)) +
                                      std::fabs(b1) * lm + c2 * lm * lm) + 1e-30;
        const double disc = b1 * b1 - 4 * c2 * (a0 - qcap - margin);
        if (!(disc >= 0)) continue;  // Q above qcap for every l
        const double r = std::sqrt(disc);
        const double lo = std::floor((-b1 - r) / (2 * c2)) - 1, hi = std::ceil((-b1 + r) / (2 * c2)) + 1;
        if (lo > l0) l0 = lo > l1 ? l1 + 1 : static_cast<int>(lo);
        if (hi < l1) l1 = hi < l0 ? l0 - 1 : static_cast<int>(hi);
      }
      for (int l = l0; l <= l1; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const float lf = static_cast<float>(l);
        const float u = k2 * lf * t4.c, v = h2 * lf * t5.c;
        f(triple{h, k, l}, ab + (p3 * lf) * (p3 * lf) + p23 * u + p13 * v + fterm);
      }
    }
  }
}

void set_hkl(baf_t& b, int line, int slot, const triple& t) {
  b.hklc[line][slot][8][1] = t.h;
  b.hklc[line][slot][8][2] = t.k;
  b.hklc[line][slot][8][3] = t.l;
}
triple get_hkl(const baf_t& b, int line, int slot) {
  return triple{b.hklc[line][slot][8][1], b.hklc[line][slot][8][2], b.hklc[line][slot][8][3]};
}

// Converts the parameter vector with pasaje into rec.rcell; false when refused.
bool convert(work& w) {
  float fom = 0;
  int nsol = 0, ierr = 0;
  pasaje(w.st, w.system, w.npar, fom, nsol, ierr);
  return ierr == 0;
}

enum class step { fit, reindex, normalise, rejected, done };

// Rejection: fomm = -1000, the solution count taken back; in stage 1 the
// divergence lines (the stage-0 report stays in the listing).
step reject(work& w, bool divergence_lines = true) {
  auto& st = w.st;
  if (st.rec.istage == 1 && divergence_lines) {
    write_ind(st, "     The refinement of this solution has been stopped due to a di vergence!");
    write_ind(st, fline("(1X,35X,9('-'))"));
    write_ind(st, "");
  }
  return step::rejected;
}

// ---------------------------------------------------------------------------
// The fit

bool cholesky_inverse(int m, float n[9][9], float inv[9][9]) {
  // Upper factor U with N = U^T U, in place.
  for (int j = 1; j <= m; ++j) {
    float s = n[j][j];
    for (int k = 1; k < j; ++k) s -= n[k][j] * n[k][j];
    if (!(s > 0)) return false;
    n[j][j] = std::sqrt(s);
    for (int i = j + 1; i <= m; ++i) {
      float t = n[j][i];
      for (int k = 1; k < j; ++k) t -= n[k][j] * n[k][i];
      n[j][i] = t / n[j][j];
    }
  }
  // U^-1 (upper), then N^-1 = U^-1 U^-T.
  float ui[9][9]{};
  for (int j = 1; j <= m; ++j) {
    ui[j][j] = 1 / n[j][j];
    for (int i = j - 1; i >= 1; --i) {
      float t = 0;
      for (int k = i + 1; k <= j; ++k) t += n[i][k] * ui[k][j];
      ui[i][j] = -t / n[i][i];
    }
  }
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= m; ++j) {
      float t = 0;
      for (int k = std::max(i, j); k <= m; ++k) t += ui[i][k] * ui[j][k];
      inv[i][j] = t;
    }
  return true;
}

void restore_stage0(work& w) {
  auto& st = w.st;
  std::copy(std::begin(w.saved_dpar), std::end(w.saved_dpar), st.rec.dpar);
  std::copy(std::begin(w.saved_direct), std::end(w.saved_direct), w.direct);
  std::copy(std::begin(w.saved_sigma), std::end(w.saved_sigma), w.sigma);
  w.s_res = w.saved_s;
  w.z = w.saved_z;
  w.restored = true;
  write_ind(st, fline("(4X,'SINGULAR MATRIX: The review of all input data is carried out  ')"));
  write_ind(st, fline("('    with the solution found from the first',I3,' lines')", st.jcount.nfirst));
  write_ind(st, "");
}

step fit(work& w) {
  auto& st = w.st;
  auto& c = st.c;
  auto& rec = st.rec;
  auto& baf = st.baf;
  w.restored = false;
  w.zero_refined = st.jcount.izeroref == 1;
  w.m = w.zero_refined ? w.npar + 1 : w.npar;
  if (w.zero_refined) {
    if (rec.istage == 0) rec.dpar[w.m] = 0;
  } else {
    w.z = 0;
  }
  // Observations: the lines with exactly one triple; remember the indexing.
  w.nobs = 0;
  for (int i = 1; i <= w.nobsmax; ++i) {
    w.prev_count[i] = baf.ncand[i][8];
    w.prev_triple[i] = baf.ncand[i][8] >= 1 ? get_hkl(baf, i, 1) : triple{};
    if (baf.ncand[i][8] == 1) ++w.nobs;
  }
  w.dof = w.nobs - w.m;
  if (w.dof <= 0) {
    if (rec.istage == 1) {
      restore_stage0(w);
      return step::reindex;
    }
    if (st.affpar_mem.ncalls < 2) {
      if (st.affpar_mem.trial && !st.affpar_mem.written_on_trial) {
        st.affpar_mem.trial_hit = true;
        return reject(w);
      }
      st.jcount.inoref = 1;
      // Reported as it came, without least squares.
      std::copy(w.direct, w.direct + 7, rec.dpar);
      if (!convert(w)) return reject(w);
      for (int k = 1; k <= w.npar; ++k) rec.dpar[k] = rec.rcell[k];
      w.z = 0;
      std::fill(std::begin(w.sigma), std::end(w.sigma), 0.0f);
      return step::reindex;
    }
    return reject(w);
  }
  st.jcount.inoref = 0;
  // Direct cell -> reciprocal parameters, and back for the direct copy.
  for (int k = 1; k <= w.npar; ++k) rec.dpar[k] = w.direct[k];
  if (!convert(w)) return reject(w);
  for (int k = 1; k <= w.npar; ++k) rec.dpar[k] = rec.rcell[k];
  if (!convert(w)) return reject(w);
  for (int k = 1; k <= w.npar; ++k) w.direct[k] = rec.rcell[k];

  int m = w.m;
  bool final_cycle = false;
  for (int cycle = 1;; ++cycle) {
    if (cycle > 400) return reject(w);
    if (w.zero_refined && !final_cycle) w.z = rec.dpar[m];
    float n[9][9]{}, b[9]{};
    float s = 0;
    for (int i = 1; i <= w.nobsmax; ++i) {
      if (baf.ncand[i][8] != 1) continue;
      const triple t = get_hkl(baf, i, 1);
      const float wt = 1.0f / c.dqobs[i];
      const float thp = (c.tthobs[i] * c.dtor + 2 * w.z) / 2;
      const float qo = (std::sin(thp) / c.halfwave) * (std::sin(thp) / c.halfwave);
      float g[9]{};
      const float qc = qcalc(w, rec.dpar, t, g);
      float curv = 0;
      if (m == w.npar + 1) {
        g[m] = -std::sin(2 * thp) / (c.halfwave * c.halfwave);
        curv = -2 * std::cos(2 * thp) / (c.halfwave * c.halfwave);
      }
      const float r = (qo - qc) * wt;
      for (int j = 1; j <= m; ++j) g[j] *= wt;
      for (int j = 1; j <= m; ++j) {
        for (int k = 1; k <= m; ++k) n[j][k] += g[j] * g[k];
        b[j] += g[j] * r;
      }
      s += r * r;
      if (m == w.npar + 1) n[m][m] += r * (curv * wt);
    }
    float inv[9][9]{};
    if (!cholesky_inverse(m, n, inv)) {
      if (rec.istage == 0) return reject(w);
      restore_stage0(w);
      return step::reindex;
    }
    float delta[9]{};
    for (int j = 1; j <= m; ++j)
      for (int k = 1; k <= m; ++k) delta[j] += inv[j][k] * b[k];
    for (int j = 1; j <= m; ++j) rec.dpar[j] += delta[j];
    if (!convert(w)) return reject(w);
    for (int k = 1; k <= w.npar; ++k) {
      delta[k] = rec.rcell[k] - w.direct[k];
      w.direct[k] = rec.rcell[k];
    }
    for (int i = 1; i <= 8; ++i)
      for (int j = 1; j <= 8; ++j) w.ninv[i][j] = inv[i][j];
    w.s_res = s;
    if (final_cycle) break;
    bool converged = true;
    for (int k = 1; k <= m; ++k)
      if (!(std::fabs(delta[k]) <= w.tol[k])) converged = false;
    if (converged) {
      if (w.zero_refined) {
        w.z = rec.dpar[m];
        m = w.npar;
        w.dof += 1;
        final_cycle = true;
        continue;
      }
      break;
    }
  }
  // Standard deviations through a numerical Jacobian of the direct cell.
  float jac[7][7]{};
  for (int k = 1; k <= w.npar; ++k) {
    if (k <= 3) {
      const float pk = rec.dpar[k];
      rec.dpar[k] *= 1.00100005f;
      const bool ok = convert(w);
      rec.dpar[k] *= 0.999001026f;
      if (!ok) return reject(w);
      for (int j = 1; j <= w.npar; ++j) jac[j][k] = (rec.rcell[j] - w.direct[j]) * 1000 / pk;
    } else {
      rec.dpar[k] += 0.01f;
      const bool ok = convert(w);
      rec.dpar[k] -= 0.01f;
      if (!ok) return reject(w);
      for (int j = 1; j <= w.npar; ++j) jac[j][k] = (rec.rcell[j] - w.direct[j]) * 100;
    }
  }
  for (int k = 1; k <= w.npar; ++k) {
    float t = 0;
    for (int j = 1; j <= w.npar; ++j) {
      float u = 0;
      for (int l = 1; l <= w.npar; ++l) u += w.ninv[j][l] * jac[k][l];
      t += jac[k][j] * u;
    }
    w.sigma[k] = std::sqrt(std::max(w.s_res / static_cast<float>(w.dof) * t, 0.0f));
  }
  return step::reindex;
}

// ---------------------------------------------------------------------------
// Re-indexing

// The re-indexing's two passes: pass(which, hmax, kmax, lmax, qlim, first,
// last) for the first lines with the search's limits, then for the rest of
// the file with the limits of all lines.
template <class Pass>
void reindex_passes(const work& w, Pass&& pass) {
  const auto& c = w.st.c;
  const auto& j = w.st.jcount;
  pass(0, c.hmax, c.kmax, c.lmax, c.qobs[c.nlines] + j.dqn, 1, j.nfirst);
  if (c.ntot != j.nfirst) pass(1, c.hmaxall, c.kmaxall, c.lmaxall, c.qobs[c.ntot] + j.dqall, j.nfirst + 1, c.ntot);
}

// A triple a pass looks at: Q up to the pass's limit, of a real angle, not zero.
bool in_reach(const dichotomy_common_t& c, float q, float qlim) {
  return q <= qlim && c.halfwave * c.halfwave * q <= 1 && q >= 1.0e-6f;
}

// The 2-theta of Q, without the zero shift.
float two_theta_of(const dichotomy_common_t& c, float q) { return 2 * c.rtod * std::asin(c.halfwave * std::sqrt(q)); }

// The nearest miss of every line the last re-indexing left without a triple:
// over the triples of its pass in their order, the first with the least
// |2-theta - position| (the lines that got a triple keep 89.98).
void nearest_misses(work& w) {
  auto& st = w.st;
  auto& c = st.c;
  auto& baf = st.baf;
  const float zero2t = 2 * w.indexed_z * c.rtod;
  for (int i = 1; i <= c.ntot; ++i) {
    w.miss[i] = 89.98f;
    w.miss_triple[i] = triple{};
  }
  reindex_passes(w, [&](int, int hmax, int kmax, int lmax, float qlim, int first, int last) {
    float at[max_lines + 1];
    int open[max_lines + 1], nopen = 0;
    for (int i = first; i <= last; ++i) {
      at[i] = zero2t + c.tthobs[i];
      if (baf.ncand[i][8] == 0) open[nopen++] = i;
    }
    if (nopen == 0) return;
    enumerate_q(w, w.indexed_dpar, hmax, kmax, lmax, qlim, [&](const triple& t, const float q) {
      if (!in_reach(c, q, qlim)) return;
      const float tth = two_theta_of(c, q);
      for (int n = 0; n < nopen; ++n) {
        const int i = open[n];
        const float d = tth - at[i];
        if (std::fabs(d) < std::fabs(w.miss[i])) {
          w.miss[i] = d;
          w.miss_triple[i] = t;
        }
      }
    });
  });
}

step reindex(work& w) {
  auto& st = w.st;
  auto& c = st.c;
  auto& baf = st.baf;
  auto& j = st.jcount;
  const float zero2t = 2 * w.z * c.rtod;
  if (std::fabs(zero2t) > 2.0f) return reject(w);
  for (int i = 1; i <= c.ntot; ++i) {
    baf.ncand[i][8] = 0;
    w.mark[i] = 0;
  }
  std::copy(st.rec.dpar, st.rec.dpar + 8, w.indexed_dpar);
  w.indexed_z = w.z;
  // Per triple, the lines whose window holds its 2-theta get it (the nearest
  // misses of the lines left without one are only listed with a report, and
  // worked out then: nearest_misses). Where the lines' positions never go
  // down, d = tth - position never goes up with the line, so the lines that
  // get the triple are consecutive (found by search); and the windows' images
  // in Q, widened by far more than the rounding of the 2-theta of a Q, tell
  // the triples that no line can get before their 2-theta is worked out.
  float at[max_lines + 1];
  reindex_passes(w, [&](int which, int hmax, int kmax, int lmax, float qlim, int first, int last) {
    bool ordered = true;
    for (int i = first; i <= last; ++i) {
      at[i] = zero2t + c.tthobs[i];
      ordered = ordered && (i == first || at[i] >= at[i - 1]);
    }
    const float e = j.eps2th;
    double* qlo = w.win_qlo[which];
    double* qhi = w.win_qhi[which];
    if (ordered && !(w.win_zero[which] == zero2t)) {
      w.win_zero[which] = zero2t;
      const double hw = c.halfwave, margin = 0.01, half_rad = std::acos(-1.0) / 360;
      for (int i = first; i <= last; ++i) {
        const double lo = static_cast<double>(at[i]) - e - margin, hi = static_cast<double>(at[i]) + e + margin;
        const double slo = std::sin(lo * half_rad) / hw, shi = std::sin(hi * half_rad) / hw;
        qlo[i] = lo <= 0 ? -1.0 : slo * slo;
        qhi[i] = hi >= 180 ? std::numeric_limits<double>::infinity() : shi * shi;
      }
    }
    enumerate_q(w, st.rec.dpar, hmax, kmax, lmax, qlim, [&](const triple& t, const float q) {
      if (!in_reach(c, q, qlim)) return;
      if (ordered) {
        // The first window whose image ends at or above Q: Q lies in none when it starts above.
        const double qd = q;
        int lo = first, hi = last + 1;
        while (lo < hi) {
          const int m = lo + (hi - lo) / 2;
          if (qhi[m] >= qd) hi = m; else lo = m + 1;
        }
        if (lo > last || qlo[lo] > qd) return;
      }
      const float tth = two_theta_of(c, q);
      if (!ordered) {
        for (int i = first; i <= last; ++i)
          if (std::fabs(tth - at[i]) <= e && baf.ncand[i][8] < max_cand) set_hkl(baf, i, ++baf.ncand[i][8], t);
        return;
      }
      // The first line with d <= e and the first after it with d < -e.
      int lo = first, hi = last + 1;
      while (lo < hi) {
        const int m = lo + (hi - lo) / 2;
        if (tth - at[m] <= e) hi = m; else lo = m + 1;
      }
      const int i0 = lo;
      hi = last + 1;
      while (lo < hi) {
        const int m = lo + (hi - lo) / 2;
        if (tth - at[m] < -e) hi = m; else lo = m + 1;
      }
      const int i1 = lo;  // lines i0 .. i1 - 1 get the triple
      for (int i = i0; i < i1; ++i)
        if (baf.ncand[i][8] < max_cand) set_hkl(baf, i, ++baf.ncand[i][8], t);
    });
  });

  w.unindexed = 0;
  for (int i = 1; i <= w.nobsmax; ++i) {
    if (baf.ncand[i][8] == 0) ++w.unindexed;
    if (baf.ncand[i][8] == 1) w.mark[i] = 808;
  }
  for (int i = 1; i <= j.nfirst - 1; ++i) {
    if (baf.ncand[i][8] == 1 && baf.ncand[i + 1][8] == 1 && same_triple(get_hkl(baf, i, 1), get_hkl(baf, i + 1, 1))) {
      ++w.unindexed;
      w.mark[i] = -808;
      w.mark[i + 1] = -808;
    }
  }
  if (st.jcount.inoref == 1) return step::normalise;  // no fit to repeat
  bool changed = false, gained = false;
  if (!w.restored) {
    for (int i = 1; i <= w.nobsmax; ++i) {
      const int now = baf.ncand[i][8];
      if (w.prev_count[i] == 1 && (now == 0 || (now == 1 && !same_triple(get_hkl(baf, i, 1), w.prev_triple[i]))))
        changed = true;
      if (w.prev_count[i] >= 2 && now == 1) gained = true;
    }
    if (gained) ++w.new_single_fits;
  }
  if (st.rec.istage == 0 && w.unindexed >= st.c.nimp1) return reject(w);
  // A fit is repeated while the indexing changes, at most eight times for
  // each cause; after that the last fit stands.
  bool refit = false;
  if (changed && w.changed_fits < 8) {
    ++w.changed_fits;
    refit = true;
  } else if (gained && w.new_single_fits < 10) {
    refit = true;
  }
  if (refit) {
    for (int k = 1; k <= w.npar; ++k) st.rec.dpar[k] = w.direct[k];
    return step::fit;
  }
  return step::normalise;
}

// ---------------------------------------------------------------------------
// Normalisation, figures of merit, report

struct merit {
  int nind = 0, line_n = 0, ncalc = 0, ncalc20 = 0, i20 = 0;
  float dq = 0, d2t = 0, mean = 0, d2t20 = 0, sq20 = 0;
  float m_n = 0, f_n = 0, m20 = 0, f20 = 0;
  bool has20 = false;
};

// Lines in the order of the line table.
std::vector<int> listing_order(const work& w) {
  const auto& st = w.st;
  std::vector<int> order;
  order.push_back(1);
  for (int i = st.jcount.nfirst; i >= st.c.nlines + 1; --i) order.push_back(i);
  for (int i = 2; i <= st.c.nlines; ++i) order.push_back(i);
  if (st.rec.istage == 1)
    for (int i = st.jcount.nfirst + 1; i <= st.c.ntot; ++i) order.push_back(i);
  return order;
}

struct line_values { float tth_calc, dcal, dobs_q, dif, dq; };

line_values values_of(const work& w, int line, const triple& t) {
  const auto& c = w.st.c;
  const float zero2t = 2 * w.z * c.rtod;
  const float q = qcalc(w, w.st.rec.dpar, t, nullptr);
  line_values v{};
  v.tth_calc = two_theta_of(c, q) - zero2t;
  v.dcal = c.halfwave / std::sin(v.tth_calc * c.dtor / 2);
  const float qp = 1 / (v.dcal * v.dcal);
  const float so = std::sin(c.tthobs[line] * c.dtor / 2) / c.halfwave;
  const float qo = so * so;
  v.dq = std::fabs(qo - qp);
  v.dif = c.tthobs[line] - v.tth_calc;
  v.dobs_q = 1 / std::sqrt(qo);
  return v;
}

merit figures(const work& w) {
  const auto& st = w.st;
  const auto& c = st.c;
  const auto& baf = st.baf;
  const int stage = st.rec.istage;
  merit r;
  r.nind = w.nobsmax - w.unindexed;
  if (r.nind <= 0) return r;
  // The line that defines N.
  int L = 0;
  if (stage == 1)
    for (int i = st.jcount.nfirst + 1; i <= c.ntot; ++i)
      if (baf.ncand[i][8] > 0) L = i;
  if (L == 0)
    for (int i = 2; i <= c.nlines; ++i)
      if (baf.ncand[i][8] > 0) L = i;
  if (L == 0)
    for (int i = c.nlines + 1; i <= st.jcount.nfirst; ++i)
      if (baf.ncand[i][8] > 0) {
        L = i;
        break;
      }
  if (L == 0) L = 1;  // only the first line is indexed
  r.line_n = L;
  const float qlim = stage == 0 ? c.qobs[L] + c.dqobs[L] : c.qobs[c.ntot] + st.jcount.dqall;
  const int hm = stage == 0 ? c.hmax : c.hmaxall, km = stage == 0 ? c.kmax : c.kmaxall,
            lm = stage == 0 ? c.lmax : c.lmaxall;
  enumerate_q(w, st.rec.dpar, hm, km, lm, qlim, [&](const triple&, const float q) {
    if (q >= 0 && q <= qlim) ++r.ncalc;
  });
  int m_moved = st.jcount.nfirst - c.nlines;
  if (stage == 1 && r.nind >= 21) {
    int count = 0;
    for (int i = 1; i <= w.nobsmax; ++i)
      if (baf.ncand[i][8] > 0 && ++count == 20) {
        r.i20 = i;
        break;
      }
    int ref = r.i20 > st.jcount.nfirst ? r.i20 : std::max(r.i20 - m_moved, 1);
    const float q20 = c.qobs[ref] + c.dqobs[ref];
    enumerate_q(w, st.rec.dpar, hm, km, lm, q20, [&](const triple&, const float q) {
      if (q >= 0 && q <= q20) ++r.ncalc20;
    });
  }
  float sq = 0, s2 = 0, ss = 0, sq20 = 0, s220 = 0;
  int counted = 0;
  for (int i : listing_order(w)) {
    if (baf.ncand[i][8] <= 0) continue;
    float best = 100;
    line_values bv{};
    for (int s = 1; s <= baf.ncand[i][8]; ++s) {
      const line_values v = values_of(w, i, get_hkl(baf, i, s));
      if (v.dq < best) {
        best = v.dq;
        bv = v;
      }
    }
    sq += bv.dq;
    s2 += std::fabs(bv.dif);
    ss += bv.dif;
    if (r.nind > 20 && counted < 20) {
      sq20 += bv.dq;
      s220 += std::fabs(bv.dif);
    }
    ++counted;
  }
  const float n = static_cast<float>(r.nind);
  r.dq = sq / n;
  r.d2t = s2 / n;
  r.mean = ss / n;
  r.d2t20 = 0.05f * s220;
  r.sq20 = sq20;
  // <dQ> = 0 (error-free lines) gives an infinite figure, printed as asterisks.
  r.m_n = c.qobs[L] / (2 * static_cast<float>(r.ncalc) * r.dq);
  r.f_n = n / (r.d2t * static_cast<float>(r.ncalc));
  if (stage == 1 && r.nind > 20) {
    r.has20 = true;
    const int ref = std::max(r.i20 - m_moved, 1);
    r.m20 = c.qobs[ref] / (2 * static_cast<float>(r.ncalc20) * (0.05f * sq20));
    r.f20 = 20 / (r.d2t20 * static_cast<float>(r.ncalc20));
  }
  return r;
}

struct normal_cell { float cell[7]{}; float vred = 0; };

normal_cell normalise(const work& w) {
  normal_cell n;
  const float* d = w.direct;
  float* o = n.cell;
  switch (w.system) {
    case cubic: o[1] = o[2] = o[3] = d[1]; o[4] = o[5] = o[6] = 90; break;
    case tetragonal: o[1] = o[2] = d[1]; o[3] = d[2]; o[4] = o[5] = o[6] = 90; break;
    case hexagonal: o[1] = o[2] = d[1]; o[3] = d[2]; o[4] = o[5] = 90; o[6] = 120; break;
    case orthorhombic: {
      const float lo = std::min({d[1], d[2], d[3]}), hi = std::max({d[1], d[2], d[3]});
      o[1] = lo;
      o[2] = d[1] + d[2] + d[3] - lo - hi;
      o[3] = hi;
      o[4] = o[5] = o[6] = 90;
      break;
    }
    case monoclinic:
      reduimai(w.st, d[1], d[2], d[3], 90, d[4], 90, o[1], o[2], o[3], o[4], o[5], o[6], n.vred);
      break;
    default:
      reduimai(w.st, d[1], d[2], d[3], d[4], d[5], d[6], o[1], o[2], o[3], o[4], o[5], o[6], n.vred);
      break;
  }
  return n;
}

const char* system_title(int system) {
  switch (system) {
    case cubic: return " C U B I C    S Y S T E M ";
    case tetragonal: return "T E T R A G O N A L   S Y S T E M  ";
    case hexagonal: return "H E X A G O N A L    S Y S T E M ";
    case orthorhombic: return "O R T H O R H O M B I C    S Y S T E M ";
    case monoclinic: return "M O N O C L I N I C    S Y S T E M ";
    default: return "T R I C L I N I C    S Y S T E M ";
  }
}

const char* system_name8(int system) {
  switch (system) {
    case cubic: return "Cubic   ";
    case tetragonal: return "Tetrag. ";
    case hexagonal: return "Hexag.  ";
    case orthorhombic: return "Orthorh.";
    case monoclinic: return "Monocl. ";
    default: return "Tricl.  ";
  }
}

void write_report(work& w, const merit& r, const normal_cell& nc) {
  auto& st = w.st;
  auto& c = st.c;
  const auto& baf = st.baf;
  const int stage = st.rec.istage;
  const float* d = w.direct;
  const float v = cell_volume(w.system, d);
  const float zero2t = 2 * w.z * c.rtod;
  if (stage == 0 && st.jcount.inoref == 1 && st.jcount.nsol == 1) {
    write_ind(st, "");
    write_ind(st, fline("(10X,'WARNING ! THE FOLLOWING SOLUTION IS NOT REFINED !')"));
    write_ind(st, "");
  }
  // System block.
  if (stage == 0) {
    write_ind(st, "");
    write_ind(st, std::string(20, ' ') + system_title(w.system));
  }
  switch (w.system) {
    case cubic:
      write_ind(st, fline("(6X,'DIRECT PARAMETERS :',4X,'A=',F9.5,4X,'VOLUME=',F9.2)", d[1], v));
      break;
    case tetragonal:
    case hexagonal:
      write_ind(st, fline("(6X,'DIRECT PARAMETERS :',4X,'A=',F9.5,2X,'C=',F9.5,4X,'VOLUME=',F9.2)", d[1], d[2], v));
      break;
    case orthorhombic:
      write_ind(st, fline("(2X,'DIRECT PARAMETERS :',4X,'A=',F9.5,2X,'B=',F9.5,2X,'C=',F9.5,3X,'VOLUME=',F8.2)",
                          d[1], d[2], d[3], v));
      break;
    case monoclinic:
      write_ind(st, fline(stage == 0 ? "(1X,'DIRECT PARAMETERS :',1X,'A=',F7.4,' B=',F7.4,' C=',F7.4,1X,'BETA=',F7.3,1X,'VOLUME=',F7.2)"
                                     : "(1X,'DIRECT PARAMETERS :',1X,'A=',F7.4,' B=',F7.4,' C=',F7.4,1X,'BETA=',F7.3,1X,'VOLUME=',F8.2)",
                          d[1], d[2], d[3], d[4], v));
      break;
    default:
      if (stage == 1) write_ind(st, "");
      write_ind(st, fline("(1X,'DIRECT PARAMETERS AND THEIR STANDARD DEVIATIONS :')"));
      write_ind(st, fline(stage == 0 ? "(1X,'A=',F7.4,' B=',F7.4,' C=',F7.4,2X,'ALP=',F7.3,1X,'BET=',F7.3,' GAM=',F7.3,1X,'VOL=',F7.2)"
                                     : "(1X,'A=',F7.4,' B=',F7.4,' C=',F7.4,2X,'ALP=',F7.3,1X,'BET=',F7.3,' GAM=',F7.3,1X,'VOL=',F8.2)",
                          d[1], d[2], d[3], d[4], d[5], d[6], v));
      break;
  }
  if (stage == 0) {
    float cell[7];
    switch (w.system) {
      case cubic: cell[1] = cell[2] = cell[3] = d[1]; cell[4] = cell[5] = cell[6] = 90; break;
      case tetragonal: cell[1] = cell[2] = d[1]; cell[3] = d[2]; cell[4] = cell[5] = cell[6] = 90; break;
      case hexagonal: cell[1] = cell[2] = d[1]; cell[3] = d[2]; cell[4] = cell[5] = 90; cell[6] = 120; break;
      case orthorhombic: cell[1] = d[1]; cell[2] = d[2]; cell[3] = d[3]; cell[4] = cell[5] = cell[6] = 90; break;
      case monoclinic: cell[1] = d[1]; cell[2] = d[2]; cell[3] = d[3]; cell[4] = 90; cell[5] = d[4]; cell[6] = 90; break;
      default: for (int k = 1; k <= 6; ++k) cell[k] = d[k]; break;
    }
    const float vu = (w.system == monoclinic || w.system == triclinic) ? nc.vred : v;
    // The zero column holds the whole correction of the lines: the shift of
    // the pass and what the refinement added to it.
    w.ucp_line = fline("(3F8.4,3F8.3,4X,A8,F11.2,5X,F8.4)", cell[1], cell[2], cell[3], cell[4], cell[5], cell[6],
                       system_name8(w.system), vu, st.jcount.zero + zero2t);
  }
  // Standard deviations and zero shift.
  const float* s = w.sigma;
  switch (w.system) {
    case cubic:
      write_ind(st, fline("(6X,'STANDARD DEVIATIONS :',4X,F9.5)", s[1]));
      if (st.jcount.izeroref == 1) write_ind(st, fline("(6X,'REFINED ZERO-POINT SHIFT :',F7.4,' deg. 2-theta')", zero2t));
      break;
    case tetragonal:
    case hexagonal:
      write_ind(st, fline("(6X,'STANDARD DEVIATIONS :',4X,F9.5,4X,F9.5)", s[1], s[2]));
      if (st.jcount.izeroref == 1) write_ind(st, fline("(6X,'REFINED ZERO-POINT SHIFT :',F7.4,' deg. 2-theta')", zero2t));
      break;
    case orthorhombic:
      write_ind(st, fline("(2X,'STANDARD DEVIATIONS :',4X,F9.5,4X,F9.5,4X,F9.5)", s[1], s[2], s[3]));
      if (st.jcount.izeroref == 1) write_ind(st, fline("(2X,'REFINED ZERO-POINT SHIFT :',F7.4,' deg. 2-theta')", zero2t));
      break;
    case monoclinic:
      write_ind(st, fline("(1X,'STANDARD DEVIATIONS :',1X,F7.4,3X,F7.4,3X,F7.4,6X,F7.3)", s[1], s[2], s[3], s[4]));
      if (st.jcount.izeroref == 1) write_ind(st, fline("(1X,'REFINED ZERO-POINT SHIFT :',F7.4,' deg. 2-theta')", zero2t));
      break;
    default:
      write_ind(st, fline("(3X,F7.4,3X,F7.4,3X,F7.4,6X,F7.3,5X,F7.3,5X,F7.3)", s[1], s[2], s[3], s[4], s[5], s[6]));
      if (st.jcount.izeroref == 1) write_ind(st, fline("(1X,'REFINED ZERO-POINT SHIFT :',F7.4,' deg. 2-theta')", zero2t));
      break;
  }
  const float* o = nc.cell;
  if (w.system == monoclinic) {
    write_ind(st, "");
    write_ind(st, fline("(1X,'REDUCED CELL :',1X,'A=',F7.4,' B=',F7.4,' C=',F7.4,1X,'BETA=',F7.3,1X,'VOLUME=',F7.2)",
                        o[1], o[2], o[3], o[5], nc.vred));
  } else if (w.system == triclinic) {
    write_ind(st, "");
    write_ind(st, fline("(1X,'REDUCED CELL :')"));
    write_ind(st, fline("(1X,'A=',F7.4,' B=',F7.4,' C=',F7.4,2X,'ALP=',F7.3,1X,'BET=',F7.3,' GAM=',F7.3,1X,'VOL=',F7.2)",
                        o[1], o[2], o[3], o[4], o[5], o[6], nc.vred));
  }
  if (c.idens == 2) {
    write_ind(st, "");
    write_ind(st, fline("(6X,'NUMBER OF MOLECULES IN THE UNIT CELL :  ',7X,'Z=',I3)", c.ishell));
  }
  // Line table.
  write_ind(st, "");
  write_ind(st, fline("(4X,'H',3X,'K',3X,'L',4X,'DOBS',5X,'DCAL',4X,'DOBS-DCAL',1X,'2TH.OBS',2X,'2TH.CAL',2X,'DIF.2TH.')"));
  write_ind(st, "");
  const std::vector<int> order = listing_order(w);
  auto reference = [&](int i, triple& t) {
    if (baf.ncand[i][8] == 1) { t = get_hkl(baf, i, 1); return true; }
    if (baf.ncand[i][8] == 0) { t = w.miss_triple[i]; return true; }
    return false;
  };
  for (int i : order) {
    if (baf.ncand[i][8] > 0) {
      for (int sl = 1; sl <= baf.ncand[i][8]; ++sl) {
        const triple t = get_hkl(baf, i, sl);
        const line_values lv = values_of(w, i, t);
        if (sl == 1 && w.mark[i] == -808) {
          write_ind(st, fline("(1X,'*',I3,I4,I4,F10.5,F9.5,F10.5,F9.3,F9.3,F8.3,' *')", t.h, t.k, t.l, c.dobs[i], lv.dcal,
                              lv.dobs_q - lv.dcal, c.tthobs[i], lv.tth_calc, lv.dif));
        } else if (sl == 1) {
          write_ind(st, fline("(2X,I3,I4,I4,F10.5,F9.5,F10.5,F9.3,F9.3,F8.3)", t.h, t.k, t.l, c.dobs[i], lv.dcal,
                              lv.dobs_q - lv.dcal, c.tthobs[i], lv.tth_calc, lv.dif));
        } else {
          write_ind(st, fline("(2X,I3,I4,I4,11X,F8.5,F10.5,10X,F8.3,F8.3)", t.h, t.k, t.l, lv.dcal, lv.dobs_q - lv.dcal,
                              lv.tth_calc, lv.dif));
        }
      }
    } else {
      const triple t = w.miss_triple[i];
      bool star = false;
      triple ref;
      if (i > 1 && i - 1 <= w.nobsmax && reference(i - 1, ref) && same_triple(ref, t)) star = true;
      if (i < w.nobsmax && reference(i + 1, ref) && same_triple(ref, t)) star = true;
      if (star)
        write_ind(st, fline("('*(',I3,I4,I4,')',F9.5,2X,'****************',F10.3,9X,F8.3,'*')", t.h, t.k, t.l,
                            c.dobs[i], c.tthobs[i], w.miss[i]));
      else
        write_ind(st, fline("(1X,'(',I3,I4,I4,')',F9.5,2X,'****************',F10.3,9X,F8.3)", t.h, t.k, t.l,
                            c.dobs[i], c.tthobs[i], w.miss[i]));
    }
  }
  // Counts, discrepancies, figures of merit.
  write_ind(st, "");
  write_ind(st, fline("(10X,'* NUMBER OF LINES')"));
  write_ind(st, fline("(15X,'.- LINES INPUT      =',I5)", w.nobsmax));
  write_ind(st, fline("(15X,'.- LINES INDEXED    =',I5)", r.nind));
  write_ind(st, fline("(15X,'.- LINES CALCULATED =',I5)", r.ncalc));
  if (stage == 1) write_ind(st, fline("(10X,'* AVERAGE 2-Theta DIFFERENCE FOR INDEXED LINES =',F7.4)", r.mean));
  write_ind(st, fline("(10X,'* MEAN ABSOLUTE DISCREPANCIES')"));
  write_ind(st, fline("(46X,'<Q> =',E10.4)", r.dq));
  write_ind(st, fline("(33X,'<DELTA(2-THETA)> =',E10.4)", r.d2t));
  write_ind(st, fline("(15X,'MAX. ERROR ACCEPTED (DEG. 2-THETA) =',E10.4)", st.jcount.eps2th));
  if (stage == 0 || !r.has20) {
    write_ind(st, "");
    write_ind(st, "");
    write_ind(st, fline("(10X,'* FIGURES OF MERIT')"));
    write_ind(st, fline("(17X,'1.- M(',I3,')  =',F7.1,25X,'(REF. 4)')", r.nind, r.m_n));
    write_ind(st, fline("(17X,'2.- F(',I3,')  =',F7.1,'(',F6.4,',',I4,')',12X,'(REF. 5)')", r.nind, r.f_n, r.d2t, r.ncalc));
    write_ind(st, "");
  } else {
    write_ind(st, fline("(10X,'* FIGURES OF MERIT')"));
    write_ind(st, fline("(17X,'1.- M(',I3,') =',F7.1)", 20, r.m20));
    write_ind(st, fline("(17X,'2.- F(',I3,') =',F7.1,'(',F6.4,',',I5,')')", 20, r.f20, r.d2t20, r.ncalc20));
    write_ind(st, fline("(17X,'3.- F(',I3,') =',F7.1,'(',F6.4,',',I5,')')", r.nind, r.f_n, r.d2t, r.ncalc));
    write_ind(st, "");
  }
  if (stage == 0) {
    write_cell_volume(st.win, v, r.nind, r.m_n, r.f_n, r.d2t, r.ncalc);
    w.ucp_line += fline("(1X,F10.1,1X,F10.1,I8,I8)", r.m_n, r.f_n, r.nind, c.nlines - r.nind);
  }
}

void store_solution(work& w, const normal_cell& nc) {
  auto& so = w.st.solut;
  if (so.nsolst >= max_solut) return;  // the list is full: later repeats are not recognised
  const int k = ++so.nsolst;
  so.sola[k] = nc.cell[1];
  so.solb[k] = nc.cell[2];
  so.solc[k] = nc.cell[3];
  so.solal[k] = nc.cell[4];
  so.solbe[k] = nc.cell[5];
  so.solga[k] = nc.cell[6];
}

// The refined triclinic cell back in the searches' records.
void triclinic_back(work& w) {
  auto& st = w.st;
  const float* p = st.rec.dpar;  // a*, b*, c*, alpha*, beta*, gamma*
  const float dtor = st.c.dtor;
  for (int k = 1; k <= 6; ++k) st.c.tcell[k] = w.direct[k];
  st.c.cpar[1] = p[1] * p[1];
  st.c.cpar[2] = p[2] * p[2];
  st.c.cpar[3] = p[3] * p[3];
  st.ddeeff.dcross[1] = 2 * p[1] * p[2] * std::cos(p[6] * dtor);
  st.ddeeff.dcross[2] = 2 * p[2] * p[3] * std::cos(p[4] * dtor);
  st.ddeeff.dcross[3] = 2 * p[3] * p[1] * std::cos(p[5] * dtor);
}

void too_many_solutions(dichotomy_state& st) {
  write_ind(st, fline("(10X,'W A R N I N G   :')"));
  write_ind(st, fline("(6X,'THE NUMBER OF SOLUTIONS FOUND, WITH M(',I2,') .GT.',F5.2,', IS GREATER THAN 30.')",
                      st.jcount.nfirst, st.jcount.fommin));
  write_ind(st, fline("(29X,'THE CALCULATION HAS BEEN STOPPED.')"));
  write_ind(st, fline("(29X,'PLEASE, CHECK YOUR INPUT DATA!')"));
  write_texte_format_1055(st.win, st.jcount.nfirst, st.jcount.fommin);
  const float seconds = 0.01f * static_cast<float>(clock_now(st) - st.nbre_en.tstart);
  const std::string t = fline("(2X,'--- T O T A L   CALCULATION TIME : ',F10.3,' SEC')", seconds);
  write_ind(st, t);
  mess(st.win, t);
  write_ind(st, "");
  write_ind(st, fline("(8X,'BEXTRAL : USEFUL REFERENCES')"));
  write_ind(st, fline("(8X,'--------')"));
  write_ind(st, fline("(10X,'* ',A)", "D. Louer and M. Louer, J. Appl. Cryst. 5 (1972) 271-275."));
  write_ind(st, fline("(10X,'* ',A)", "A. Boultif and D. Louer, J. Appl. Cryst. 24 (1991) 987-993."));
  // A stop of the search, not an error: the solutions found so far are the
  // run's results.
  st.win.solutions_limit = true;
  stop_box(st.win);
}

}  // namespace

void affpar(dichotomy_state& st, int system, int npar) {
  auto& c = st.c;
  auto& j = st.jcount;
  auto& baf = st.baf;
  j.nsol += 1;
  st.affpar_mem.ncalls += 1;
  st.affpar_mem.trial_hit = false;
  if (run_stopped(st)) {
    j.nsol -= 1;
    st.affpar_mem.ncalls -= 1;
    baf.fomm = rejected;
    return;
  }
  if (j.nsol > max_solutions) {
    if (st.affpar_mem.trial) {
      st.affpar_mem.trial_hit = true;
      j.nsol -= 1;
      st.affpar_mem.ncalls -= 1;
      baf.fomm = rejected;
      return;
    }
    too_many_solutions(st);
    // The run ends here whatever way the end box was closed.
    j.nsol -= 1;
    st.affpar_mem.ncalls -= 1;
    baf.fomm = rejected;
    return;
  }
  work w(st, system, npar);
  st.err.tollen = 0.03f;
  st.err.tolang = 0.15f;
  for (int k = 1; k <= 3; ++k) w.tol[k] = 1.0e-4f;
  for (int k = 4; k <= 6; ++k) w.tol[k] = 1.0e-3f;
  if (j.izeroref == 1) w.tol[npar + 1] = 1.0e-4f * (4.0f * std::atan(1.0f) / 180.0f);
  w.nobsmax = j.nfirst;
  st.rec.istage = 0;
  w.new_single_fits = 1;
  w.changed_fits = 0;
  j.inoref = 0;

  int saved_limits[6] = {c.hmax, c.kmax, c.lmax, c.hmaxall, c.kmaxall, c.lmaxall};
  if (system == triclinic) {
    const float dn = c.dobs[c.nlines];
    c.hmax = static_cast<int>(std::lround(c.tcell[1] / dn));
    c.kmax = static_cast<int>(std::lround(c.tcell[2] / dn));
    c.lmax = static_cast<int>(std::lround(c.tcell[3] / dn));
    if (j.nfirst < c.ntot) {
      const float da = c.dobs[c.ntot];
      c.hmaxall = static_cast<int>(std::lround(c.tcell[1] / da));
      c.kmaxall = static_cast<int>(std::lround(c.tcell[2] / da));
      c.lmaxall = static_cast<int>(std::lround(c.tcell[3] / da));
    } else {
      c.hmaxall = c.hmax;
      c.kmaxall = c.kmax;
      c.lmaxall = c.lmax;
    }
  } else {
    baf.nunind[8] = baf.nunind[7];
    for (int i = 1; i <= j.nfirst; ++i) {
      baf.ncand[i][8] = baf.ncand[i][7];
      for (int s = 1; s <= baf.ncand[i][7] && s <= max_cand; ++s)
        for (int q = 1; q <= 3; ++q) baf.hklc[i][s][8][q] = baf.hklc[i][s][7][q];
    }
  }
  float* dpar = st.rec.dpar;
  std::fill(dpar, dpar + 8, 0.0f);
  if (system == monoclinic) {
    const float sb = std::sin(c.cpar[4] * c.dtor);
    c.cpar[1] /= sb;
    c.cpar[3] /= sb;
  }
  if (system == triclinic) {
    for (int k = 1; k <= 6; ++k) dpar[k] = c.tcell[k];
  } else {
    for (int k = 1; k <= 4; ++k) dpar[k] = c.cpar[k];
    if (npar == 2) dpar[2] = c.cpar[3];
  }
  for (int k = 1; k <= 6; ++k) w.direct[k] = dpar[k];

  // A candidate that is no cell at all (NaN, or an edge not above 0) is dropped.
  bool bad = false;
  for (int k = 1; k <= npar; ++k)
    if (!std::isfinite(dpar[k]) || (k <= 3 && !(dpar[k] > 0))) bad = true;

  step s = bad ? step::rejected : step::fit;
  merit fom{};
  while (s != step::rejected && s != step::done) {
    switch (s) {
      case step::fit:
        s = fit(w);
        break;
      case step::reindex:
        s = reindex(w);
        break;
      case step::normalise: {
        const normal_cell nc = normalise(w);
        if (st.rec.istage == 0) {
          int same = 0;
          for (int k = 1; k <= st.solut.nsolst && same == 0; ++k)
            cmp_cel(st, nc.cell[1], nc.cell[2], nc.cell[3], nc.cell[4], nc.cell[5], nc.cell[6], st.solut.sola[k],
                    st.solut.solb[k], st.solut.solc[k], st.solut.solal[k], st.solut.solbe[k], st.solut.solga[k], same);
          if (same == 1) {
            s = step::rejected;
            break;
          }
        }
        fom = figures(w);
        if (fom.nind <= 0) {
          s = reject(w);
          break;
        }
        if (st.rec.istage == 0 && j.inoref == 0 && !(fom.m_n > j.fommin)) {
          s = step::rejected;
          break;
        }
        // The written pass.
        if (st.affpar_mem.trial && !st.affpar_mem.written_on_trial) {
          st.affpar_mem.trial_hit = true;
          s = step::rejected;
          break;
        }
        nearest_misses(w);
        store_solution(w, nc);
        if (system == triclinic) triclinic_back(w);
        write_report(w, fom, nc);
        baf.fomm = fom.m_n;
        if (j.inoref == 1) {
          // Reported for the user's eyes only: no .ucp line, returned as rejected.
          s = step::rejected;
          break;
        }
        if (st.rec.istage == 0 && c.ntot > j.nfirst) {
          // Stage 1: every line of the file.
          write_ind(st, fline("(3X,'THE SOLUTION IS NOW USED TO TRY TO INDEX ALL INPUT ',I3,' LINES :')", c.ntot));
          write_ind(st, fline("(3X,62('='))"));
          st.rec.istage = 1;
          w.nobsmax = c.ntot;
          std::copy(dpar, dpar + 8, w.saved_dpar);
          std::copy(std::begin(w.direct), std::end(w.direct), w.saved_direct);
          std::copy(std::begin(w.sigma), std::end(w.sigma), w.saved_sigma);
          w.saved_s = w.s_res;
          w.saved_z = w.z;
          for (int k = 1; k <= npar; ++k) dpar[k] = w.direct[k];
          w.new_single_fits = 1;
          w.changed_fits = 0;
          s = step::fit;
          break;
        }
        c.volmax = std::min(c.volmax, cell_volume(system, w.direct));
        write_ucp(st, w.ucp_line);
        if (st.win.on_solution) st.win.on_solution(st.win.ctx);
        s = step::done;
        break;
      }
      default:
        break;
    }
  }
  if (system == triclinic) {
    c.hmax = saved_limits[0];
    c.kmax = saved_limits[1];
    c.lmax = saved_limits[2];
    c.hmaxall = saved_limits[3];
    c.kmaxall = saved_limits[4];
    c.lmaxall = saved_limits[5];
  }
  if (s == step::rejected) {
    baf.fomm = rejected;
    j.nsol -= 1;
    if (j.inoref != 1) st.affpar_mem.ncalls -= 1;
  }
}

}  // namespace bextral
