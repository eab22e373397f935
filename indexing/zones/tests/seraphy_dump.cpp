// Answers the oracle script: the card reader's conversions, the direct-cell
// conversion, the matrix inversion, the zone refinements, the quality count,
// the F histogram, the 2D reduction and the zone table of a zone search.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

#include "indexing/zones/seraphy.h"

using namespace seraphy;

namespace {

std::unique_ptr<seraphy_state> from_file(const char* path) {
  auto st = std::make_unique<seraphy_state>();
  std::ifstream f(path);
  for (std::string l; std::getline(f, l);) st->cards.push_back(l);
  st->lines.input_unit = 15;
  st->evaln.eval_range = 4;
  return st;
}

// reader <file>: the first problem read; its constants, then one line per observed line.
int mode_reader(const char* path) {
  auto st = from_file(path);
  int NZ1 = 0, NZ2 = 0, NR = 0, NSOLMX = 0, NTST = 0;
  float WMOL = 0, DOBS = 0, PRNTMR = 0, PRNTLN = 0;
  if (!reader(*st, NZ1, NZ2, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST)) return 1;
  const auto& p = st->parms;
  std::printf("%d %.9g %.9g %.9g\n", st->lines.n_lines, p.TOLG, p.q_equal, p.abc_min);
  for (int i = 1; i <= st->lines.n_lines; ++i)
    std::printf("%.9g %.9g %.9g %.9g\n", st->lines.q_obs[i], p.two_theta[i], p.q_low[i], p.q_high[i]);
  return 0;
}

int mode_reccel() {
  seraphy_state st;
  st.consts.rad_per_deg = 4.0f * std::atan(1.0f) / 180.0f;
  float x[6];
  while (std::cin >> x[0] >> x[1] >> x[2] >> x[3] >> x[4] >> x[5]) {
    for (int c = 1; c <= 6; ++c) st.temres.ros(1, c) = x[c - 1];
    st.temres.lattice_slot = 1;
    reccel(st);
    for (int c = 1; c <= 6; ++c) std::printf("%.9g ", st.temres.ros(1, c));
    std::printf("\n");
  }
  return 0;
}

int mode_minv() {
  int n = 0;
  while (std::cin >> n) {
    std::vector<float> m(static_cast<std::size_t>(n * n));
    for (float& v : m) std::cin >> v;
    float det = 0;
    int L[8], M[8];
    minv(m.data(), n, det, L, M);
    std::printf("%.9g", det);
    for (float v : m) std::printf(" %.9g", v);
    std::printf("\n");
  }
  return 0;
}

// ls: "wave tolg n q1..qn" then "A B F QMAX"; prints the refined zones of ls and lstet with the flags.
int mode_ls() {
  auto st = std::make_unique<seraphy_state>();
  float wave = 0, tolg = 0;
  int n = 0;
  std::cin >> wave >> tolg >> n;
  auto& c = st->consts;
  auto& p = st->parms;
  const float pi = 4.0f * std::atan(1.0f);
  c.rad_per_deg = pi / 180.0f;
  c.deg2t_per_rad = 360.0f / pi;
  c.wave_200 = wave / 200.0f;
  c.wave_sq_4 = (wave / 2.0f) * (wave / 2.0f);
  p.WAVEL = wave;
  p.TOLG = tolg;
  st->lines.n_lines = n;
  st->temres.NQ2 = n;
  for (int i = 1; i <= n; ++i) {
    std::cin >> st->lines.q_obs[i];
    const float th = std::asin(c.wave_200 * std::sqrt(st->lines.q_obs[i]));
    p.two_theta[i] = th * c.deg2t_per_rad;
    const float s = std::sin((p.two_theta[i] + tolg) * (c.rad_per_deg / 2)) / c.wave_200;
    p.q_high[i] = s * s;
    p.q_low[i] = 2 * st->lines.q_obs[i] - p.q_high[i];
    st->thetas.theta_obs[i] = th;
    st->thetas.theta_high[i] = th + tolg / 2 * c.rad_per_deg;
    st->thetas.theta_low[i] = th - tolg / 2 * c.rad_per_deg;
    st->evaln.region_upper[i] = 1e9f;
    st->evaln.prob_region[i] = 0.1f;
  }
  float A, B, F, QMAX;
  while (std::cin >> A >> B >> F >> QMAX) {
    float a = A, b = B, f = F, z = 0;
    ls(*st, 0, a, b, f, 0, QMAX, 1);
    std::printf("ls %.9g %.9g %.9g", a, b, f);
    for (int i = 1; i <= n; ++i) std::printf(" %d", st->temres.zone_indexed[i]);
    std::printf("\n");
    a = A, b = B, f = F;
    lstet(*st, 0, a, b, f, z, QMAX, 1);
    std::printf("lstet %.9g %.9g %.9g %.9g", a, b, f, z);
    for (int i = 1; i <= n; ++i) std::printf(" %d", st->temres.zone_indexed[i]);
    std::printf("\n");
  }
  return 0;
}

// criter: "rect" and 153 values (h = -8..8 fastest, k = 0..8) per case.
int mode_criter() {
  int rect = 0;
  while (std::cin >> rect) {
    seraphy_state st;
    st.evaln.eval_range = 4;
    st.evaln.zone_rectangular = rect;
    for (float& v : st.evaln.eval_store) std::cin >> v;
    const int IJc[6][3] = {{1, 1, 0}, {1, 2, 0}, {2, 1, 0}, {2, 2, 0}, {1, 1, 1}, {2, 2, 1}};
    for (const auto& v : IJc) {
      float q = 0;
      int no = 0, nc = 0;
      criter(st, v[0], v[1], v[2], q, no, nc);
      std::printf("%.9g %d %d ", q, no, nc);
    }
    std::printf("\n");
  }
  return 0;
}

// finzon: "TOL2 q_equal n q1..qn Q1 Q2" per case.
int mode_finzon() {
  float tol2, qe, Q1, Q2;
  int n;
  while (std::cin >> tol2 >> qe >> n) {
    auto st = std::make_unique<seraphy_state>();
    st->parms.TOL2 = tol2;
    st->parms.q_equal = qe;
    st->lines.n_lines = n;
    for (int i = 1; i <= n; ++i) std::cin >> st->lines.q_obs[i];
    std::cin >> Q1 >> Q2;
    finzon(*st, Q1, Q2);
    for (int k = 1; k <= 10; ++k) std::printf("%.9g ", st->lines.work[k]);
    std::printf("\n");
  }
  return 0;
}

// norm: "q_equal abc_min A B F" per line.
int mode_norm() {
  float qe, am, A, B, F;
  while (std::cin >> qe >> am >> A >> B >> F) {
    seraphy_state st;
    st.parms.q_equal = qe;
    st.parms.abc_min = am;
    norm(st, A, B, F);
    std::printf("%.9g %.9g %.9g\n", A, B, F);
  }
  return 0;
}

// zones <file>: the zone table after the first pass of the zone search.
int mode_zones(const char* path) {
  auto st = from_file(path);
  int NZ1 = 0, NZ2 = 0, NR = 0, NSOLMX = 0, NTST = 0, pass = 1;
  float WMOL = 0, DOBS = 0, PRNTMR = 0, PRNTLN = 0;
  if (!reader(*st, NZ1, NZ2, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST)) return 1;
  int n_zones = 0;
  aaito1(*st, NZ1, NZ2, n_zones, zone_rows, NTST, pass);
  std::printf("%d %.9g %.9g %d\n", n_zones, st->parms.q_equal, st->parms.abc_min, st->temres.n_combos / 4);
  for (int i = 1; i <= n_zones; ++i)
    std::printf("%.9g %.9g %.9g %.9g\n", st->consts.zone(i, 1), st->consts.zone(i, 2), st->consts.zone(i, 3),
                st->consts.zone(i, 4));
  return 0;
}

// norm3: "q_equal abc_min A B C D E F" per line; prints the six coefficients.
int mode_norm3() {
  float qe, am, v[6];
  while (std::cin >> qe >> am >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5]) {
    seraphy_state st;
    st.parms.q_equal = qe;
    st.parms.abc_min = am;
    for (int k = 0; k < 6; ++k) st.lines.work[k + 1] = v[k];
    norm3(st);
    for (int k = 1; k <= 6; ++k) std::printf("%.9g ", st.lines.work[k]);
    std::printf("\n");
  }
  return 0;
}

// untcel: "WMOL DOBS A B C D E F" per line; prints the cell, the volume and Z.
int mode_untcel() {
  float wm, dob, v[6];
  seraphy_state st;
  while (std::cin >> wm >> dob >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5]) {
    for (int k = 0; k < 6; ++k) st.lines.work[k + 1] = v[k];
    float vol = 0;
    st.untcel_Z = 0;
    untcel(st, wm, dob, vol, 1);
    for (int k = 1; k <= 6; ++k) std::printf("%.9g ", st.lines.work[k]);
    std::printf("%.9g %d\n", vol, st.untcel_Z);
  }
  return 0;
}

// symtst <problem>: the lines of the problem; then "A B C D E F type" per line
// on input, each normalised (norm3) and tested; prints the code, QX, QZ and the
// lines indexed of the candidate (code 0 when none), or "out" when norm3 threw
// the lattice out.
int mode_symtst(const char* path) {
  auto st = from_file(path);
  int NZ1 = 0, NZ2 = 0, NR = 0, NSOLMX = 0, NTST = 0;
  float WMOL = 0, DOBS = 0, PRNTMR = 0, PRNTLN = 0;
  if (!reader(*st, NZ1, NZ2, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST)) return 1;
  float v[7];
  while (std::cin >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5] >> v[6]) {
    for (int k = 0; k < 6; ++k) st->lines.work[k + 1] = v[k];
    st->lines.lat_type() = v[6];
    norm3(*st);
    if (st->lines.work[1] < st->parms.abc_min) {
      std::printf("out\n");
      continue;
    }
    st->hisym.sym_slot = 1;
    for (int c = 1; c <= 6; ++c) st->temres.ros(1, c) = st->lines.work[c];
    st->temres.ros(1, 11) = 0;
    symtst(*st);
    const float* sc = st->hisym.sym_cand;
    std::printf("%.0f %.9g %.9g %.0f  %.9g %.9g %.9g %.9g %.9g %.9g\n", sc[2 * 12], sc[0], sc[12], sc[3 * 12],
                st->lines.work[1], st->lines.work[2], st->lines.work[3], st->lines.work[4], st->lines.work[5],
                st->lines.work[6]);
  }
  return 0;
}

// solve <problem>: one problem of the file through the zone search and the
// lattice stage as the program runs it (with its second pass); prints the pass,
// the number of zone searches run, the most probable solutions (the rows with a score): A .. F, lines indexed,
// merit, type, zero shift (degrees 2-theta), score; then the selected symmetry
// candidate: code, QX, QZ, lines, zero shift, volume.
int mode_solve(const char* path) {
  auto st = from_file(path);
  int NZ1 = 0, NZ2 = 0, NR = 0, NSOLMX = 0, NTST = 0, pass = 0, given = 0, runs = 0;
  float WMOL = 0, DOBS = 0, PRNTMR = 0, PRNTLN = 0;
  if (!reader(*st, NZ1, NZ2, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST)) {
    std::printf("PASS 0\n");  // too few lines: the problem is skipped
    return 0;
  }
  for (;;) {
    if (st->lines.n_lines < 11) break;
    given = 1;
    if (NR == 0) {
      ++pass;
      ++runs;
      given = 0;
      aaito1(*st, NZ1, NZ2, NR, zone_rows, NTST, pass);
      if (st->temres.n_combos == 0) break;
    }
    anito2(*st, given, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST, pass);
    if (pass != 1) break;
    NR = 0;
  }
  std::printf("PASS %d %d\n", pass, runs);
  for (int i = 1; i <= roster_rows; ++i) {
    if (st->temres.ros(i, 12) <= 0) continue;
    for (int c = 1; c <= 9; ++c) std::printf("%.9g ", st->temres.ros(i, c));
    std::printf("%.9g %.9g\n", st->temres.ros(i, 11) * st->consts.deg2t_per_rad, st->temres.ros(i, 12));
  }
  const float* sc = st->hisym.sym_cand;
  std::printf("SYM %.0f %.9g %.9g %.0f %.9g %.9g\n", sc[2 * 12], sc[0], sc[12], sc[3 * 12], sc[4 * 12], sc[5 * 12]);
  return 0;
}

// merit <problem>: "A B C D E F" on input; the form is refined (2 cycles) with
// the observed-line table; prints the lines indexed, the merit, N20, the zero
// shift and wavelength/200, the form the last cycle started from, the observed
// Q values and theta values, then the table of the last cycle.
int mode_merit(const char* path) {
  auto st = from_file(path);
  int NZ1 = 0, NZ2 = 0, NR = 0, NSOLMX = 0, NTST = 0;
  float WMOL = 0, DOBS = 0, PRNTMR = 0, PRNTLN = 0;
  if (!reader(*st, NZ1, NZ2, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST)) return 1;
  st->parms.print_test = 0;
  float v[6];
  if (!(std::cin >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5])) return 1;
  for (int k = 0; k < 6; ++k) st->lines.work[k + 1] = v[k];
  st->lines.lat_type() = 6;
  st->lines.lat_lines_indexed() = 0;
  refine(*st, 5, 0, 0, 0, 0);
  refine(*st, 1, 0, 0, 0, 0);
  st->out.clear();
  float before[7];
  for (int k = 1; k <= 6; ++k) before[k] = st->lines.work[k];
  const float theta_zero = st->thetas.theta_zero;
  refine(*st, 1, 0, 1, 0, 0);
  std::printf("%.0f %.9g %d %.9g %.9g\n", st->lines.lat_lines_indexed(), st->lines.lat_merit(), st->linstr.N20,
              theta_zero, st->consts.wave_200);
  for (int k = 1; k <= 6; ++k) std::printf("%.9g ", before[k]);
  std::printf("\n");
  for (int i = 1; i <= st->lines.n_lines; ++i) std::printf("%.9g ", st->lines.q_obs[i]);
  std::printf("\n");
  for (int i = 1; i <= st->lines.n_lines; ++i) std::printf("%.9g ", st->thetas.theta_obs[i]);
  std::printf("\n%s", st->out.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  if (mode == "reader" && argc == 3) return mode_reader(argv[2]);
  if (mode == "reccel") return mode_reccel();
  if (mode == "minv") return mode_minv();
  if (mode == "ls") return mode_ls();
  if (mode == "criter") return mode_criter();
  if (mode == "finzon") return mode_finzon();
  if (mode == "norm") return mode_norm();
  if (mode == "zones" && argc == 3) return mode_zones(argv[2]);
  if (mode == "norm3") return mode_norm3();
  if (mode == "untcel") return mode_untcel();
  if (mode == "symtst" && argc == 3) return mode_symtst(argv[2]);
  if (mode == "merit" && argc == 3) return mode_merit(argv[2]);
  if (mode == "solve" && argc == 3) return mode_solve(argv[2]);
  return 2;
}
