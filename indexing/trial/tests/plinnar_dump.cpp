// Answers the oracle script: conversions, density windows, index assignments,
// line counts, solvers, least squares, cells with their deviations and the
// figures of merit of the trial-and-error core, on what the script gives on
// standard input.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "indexing/trial/plinnar_enum.h"
#include "indexing/trial/plinnar_eval.h"
#include "indexing/trial/plinnar_input.h"
#include "indexing/trial/plinnar_reduction.h"
#include "indexing/trial/plinnar_reduction_tables.h"
#include "indexing/trial/plinnar_trials.h"

using namespace plinnar;

namespace {

plinnar_run read_problem(const std::string& text, read_status& st) {
  plinnar_run run;
  run.in.path = "oracle.inp";
  run.in.lines = split_lines(text);
  st = pwinl(run);
  return run;
}

// choice: "CHOICE WAVE value" per line -> sin²θ as read by the reader.
int mode_choice() {
  int choice;
  float wave, value;
  while (std::cin >> choice >> wave >> value) {
    char text[256];
    std::snprintf(text, sizeof text, "T\n%.9g\n0\nCHOICE=%d,WAVE=%.7f,IDIV=0,END*\n", value, choice, wave);
    read_status st;
    const auto run = read_problem(text, st);
    std::printf("%.9g\n", run.ts.sin2_obs[1]);
  }
  return 0;
}

// density: "DENS EDENS MOLW VOL WAVE" -> n_z, then det_lo det_hi per Z.
int mode_density() {
  float dens, edens, molw, vol, wave;
  while (std::cin >> dens >> edens >> molw >> vol >> wave) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "T\n0.01\n0.023\n0.037\n0.052\n0.061\n0\nIDIV=0,DENS=%.6f,\nEDENS=%.6f,MOLW=%.6f,\nVOL=%.4f,WAVE=%.7f,END*\n",
                  dens, edens, molw, vol, wave);
    read_status st;
    const auto run = read_problem(text, st);
    std::printf("%d", run.ts.n_z);
    for (int z = 1; z <= run.ts.n_z; ++z) std::printf(" %.9g %.9g", run.ts.det_lo[z], run.ts.det_hi[z]);
    std::printf("\n");
  }
  return 0;
}

// amb: every assignment of table rows to the five lines, in order.
int mode_amb() {
  float m[36] = {}, rhs[7] = {}, q5[6] = {0, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f};
  int on = 0, a[6] = {};
  while (true) {
    amb(m, rhs, q5, on, 0.01f, a);
    if (on == 0) break;
    std::printf("%d %d %d %d %d\n", a[1], a[2], a[3], a[4], a[5]);
  }
  return 0;
}

// count: "kind n iq D1 SSQTL D2 A B C hl hk kl" then n sin²θ values, per
// case; kind: maeg, count, tetal1, tetal2, tetal4, ortal. Prints the count.
int mode_count() {
  std::string kind;
  int n, iq;
  float D1, SSQTL, D2;
  quad_form f;
  while (std::cin >> kind >> n >> iq >> D1 >> SSQTL >> D2 >> f.A >> f.B >> f.C >> f.hl >> f.hk >> f.kl) {
    std::vector<float> s(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) std::cin >> s[static_cast<std::size_t>(i)];
    int isq[max_test + 1] = {};
    auto units = [](float x) { return static_cast<int>(x * 100000.0f + 0.5f); };
    for (int i = 1; i <= std::min(n, max_test); ++i) isq[i] = units(s[static_cast<std::size_t>(i)]);
    const int use = std::min(n, max_test);
    const int lim = isq[use] + 60, id1 = units(D1), id2 = units(D2), split = units(SSQTL);
    int c = -1;
    if (kind == "maeg") maeg(isq, f.A, f.B, f.C, f.hl, use, lim, c, id1, id2, split);
    else if (kind == "count") count(s.data(), f, s[static_cast<std::size_t>(n)] + D1 + D2, D1, D2, SSQTL, n, iq, c);
    else if (kind == "ortal") ortal(f.A, f.B, f.C, use, lim, c, isq, id1, id2, split);
    else tetal(f.A, f.B, use, lim, c, isq, kind[5] - '0', id1, id2, split);
    std::printf("%d %d\n", c, lim);
  }
  return 0;
}

// solve: "pw84 n" + n*n matrix by rows + n rhs -> ok, x, inverse by rows;
// "ort" 9 indices 3 Q -> ok A B C; "moc" 12 indices 4 Q -> ok A B C hl P.
int mode_solve() {
  std::string kind;
  while (std::cin >> kind) {
    if (kind == "pw84") {
      int n;
      std::cin >> n;
      float a[36] = {}, b[7] = {};
      for (int j = 1; j <= n; ++j)
        for (int k = 1; k <= n; ++k) std::cin >> at6(a, j, k);
      for (int j = 1; j <= n; ++j) std::cin >> b[j];
      int ok = -1;
      pw84(a, n, b, ok);
      std::printf("%d", ok);
      for (int j = 1; j <= n; ++j) std::printf(" %.9g", b[j]);
      for (int j = 1; j <= n; ++j)
        for (int k = 1; k <= n; ++k) std::printf(" %.9g", at6(a, j, k));
      std::printf("\n");
    } else if (kind == "ort") {
      int t[3][3];
      float Q[3];
      for (auto& r : t) std::cin >> r[0] >> r[1] >> r[2];
      std::cin >> Q[0] >> Q[1] >> Q[2];
      int ok = -1, f1 = 1, f2 = 1;
      float A = 0, B = 0, C = 0;
      ort(t[0], t[1], t[2], ok, Q[0], Q[1], Q[2], A, B, C, f1, f2, -1e30f);
      std::printf("%d %.9g %.9g %.9g\n", ok, A, B, C);
    } else if (kind == "moc") {
      int t[4][3];
      float Q[4];
      for (auto& r : t) std::cin >> r[0] >> r[1] >> r[2];
      std::cin >> Q[0] >> Q[1] >> Q[2] >> Q[3];
      int ok = -1, f1 = 1, f2 = 1, f3 = 1;
      float A = 0, B = 0, C = 0, D = 0, P = 0;
      moc(t[0], t[1], t[2], t[3], Q[0], Q[1], Q[2], Q[3], A, B, C, D, f1, f2, f3, ok, -1e30f, 1e30f, -1e30f, 0, 0,
          nullptr, nullptr, P);
      std::printf("%d %.9g %.9g %.9g %.9g %.9g\n", ok, A, B, C, D, P);
    }
  }
  return 0;
}

// Entries "stage n wave" then n lines "h k l value": the refinement of the
// evaluation: normal equations, solution, residual, cell, derivatives and
// deviations. Prints n_eq ok_solve x1..x6, then ok_cell a b c alpha beta gamma
// (degrees) sig_a..sig_gamma volume.
int mode_lstsq_cell() {
  int stage, n;
  float wave;
  while (std::cin >> stage >> n >> wave) {
    line_list list;
    for (int e = 1; e <= n; ++e) {
      std::cin >> list.h[e] >> list.k[e] >> list.l[e] >> list.value[e];
      list.single[e] = 1;
    }
    float m[36], rhs[7];
    int n_eq = 0, ok = 0;
    pw55(list, n, stage, m, rhs, n_eq);
    const int np = n_parameters(stage);
    if (n_eq > 0) pw84(m, np, rhs, ok);
    std::printf("%d %d", n_eq, ok);
    for (int p = 1; p <= 6; ++p) std::printf(" %.9g", rhs[p]);
    std::printf("\n");
    quad_form f;
    float* dst[6] = {&f.A, &f.B, &f.C, &f.hl, &f.hk, &f.kl};
    for (int p = 1; p <= np; ++p) *dst[p - 1] = rhs[p];
    float ss = 0;
    int ns = 0;
    pw71(list, stage, n, f, ss, ns);
    float a = 0, b = 0, c = 0, al = 0, be = 0, ga = 0, vol = 0;
    int okc = 0;
    pw83(f, wave, stage, a, b, c, al, be, ga, 1e6f, 1e9f, okc, vol);
    float J[36];
    if (stage == 6) pw61(a, b, c, al, be, ga, J);
    else pw62(a, b, c, be, J, stage);
    float sa, sb, sc, sal, sbe, sga;
    pw52(np, ns, stage, ss, wave, m, J, a, b, c, al, be, ga, sa, sb, sc, sal, sbe, sga, vol);
    std::printf("%d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", okc, a, b, c, al, be,
                ga, sa, sb, sc, sal, sbe, sga, vol, ss);
  }
  return 0;
}

// merit: "stage wave D1 SSQTL D2 A B C hl hk kl n" then n sin²θ (ascending):
// the final pass of an evaluation (calculated lines, matching, possible
// lines, list), then the listing. Prints n_calc20 n_calc30 n_calc_all merit
// n_unindexed, then M F eps mean_d2theta n_indexed for the three ranges.
// "fom q eps N K d2t": the two figures alone.
int mode_merit() {
  std::string kind;
  while (std::cin >> kind) {
    if (kind == "fom") {
      float q, eps, d2t;
      int N, K;
      std::cin >> q >> eps >> N >> K >> d2t;
      std::printf("%d %.9g\n", de_wolff_m(q, eps, N), smith_snyder_f(K, d2t, N));
      continue;
    }
    int stage, n;
    float wave, D1, SSQTL, D2;
    quad_form f;
    std::cin >> stage >> wave >> D1 >> SSQTL >> D2 >> f.A >> f.B >> f.C >> f.hl >> f.hk >> f.kl >> n;
    float obs[max_lines + 1] = {};
    std::string labels[max_lines + 1];
    for (int i = 1; i <= n; ++i) std::cin >> obs[i], labels[i] = "    ";
    // Index limits of the evaluation.
    const float q_limit = obs[n] + 2 * D2;
    auto largest = [&](float coef) {
      int x = 0;
      while (coef * float((x + 1) * (x + 1)) <= q_limit) ++x;
      return x;
    };
    auto first_beyond = [&](float coef) {
      int x = 1;
      while (!(coef * float(x * x) > q_limit)) ++x;
      return x;
    };
    const int hm = largest(f.A);
    int km = hm, lm = hm;
    if (stage == 2 || stage == 4) lm = first_beyond(f.B);
    else if (stage == 3 || stage == 5 || stage == 6) km = largest(f.B), lm = first_beyond(f.C);
    const float q20 = n >= 20 ? obs[20] : 0, q30 = n >= 30 ? obs[30] : 0, q_last = obs[n];
    line_list list;
    int n_listed = 0, n20 = 0, n30 = 0, nall = 0;
    int h = 0, k = 0, l = 0, more = 1;
    float q = 0;
    while (true) {
      pw50(f, stage, hm, km, lm, h, k, l, q, more);
      if (!more) break;
      if (q > q_limit) continue;
      float matched = 0;
      int found = 0;
      pw51(q, obs, n, SSQTL, D1, D2, matched, found);
      if (q <= q_last) {
        int same = 0;
        pw80(q, list, n_listed, h, k, l, stage, same);
        if (!same) {
          ++nall;
          if (q <= q30) ++n30;
          if (q <= q20) ++n20;
        }
      }
      if (!found) continue;
      if (n_listed >= max_listed) continue;  // counting goes on past the list's capacity
      float v = q;
      pw53(v, list, n_listed, h, k, l, stage);
      if (v < 0) ++n_listed;
    }
    plinnar_io io;
    int merit = 0, nun = 0, again = 0;
    merit_figures fig;
    p56w(obs, list, n, n_listed, io, D1, SSQTL, D2, wave, labels, n20, n30, nall, q20, q30, q_last, merit, nun, 0, 1,
         again, &fig);
    std::printf("%d %d %d %d %d\n", n20, n30, nall, merit, nun);
    for (const merit_range* r : {&fig.r20, &fig.r30, &fig.all})
      std::printf("%d %d %.9g %.9g %.9g %d\n", r->evaluated ? 1 : 0, r->M, r->F, r->eps, r->mean_d2theta,
                  r->n_indexed);
  }
  return 0;
}

// forms: "A B C D E F type" -> form, class, |det| of the form's conventional
// matrix, then the conventional cell (after centr, with the class's axis
// conventions) and its volume.
int mode_forms() {
  cell_metric m;
  int type;
  while (std::cin >> m.A >> m.B >> m.C >> m.D >> m.E >> m.F >> type) {
    int form_no = 0, cls = 0;
    form(m, type, form_no, cls, reduction_tolerance);
    const auto& P = conventional_matrix[form_no];
    const int det = P[0][0] * (P[1][1] * P[2][2] - P[1][2] * P[2][1]) - P[0][1] * (P[1][0] * P[2][2] - P[1][2] * P[2][0]) +
                    P[0][2] * (P[1][0] * P[2][1] - P[1][1] * P[2][0]);
    cell_metric conv, fin;
    tcell(m, conv, P);
    centr(form_no, conv);
    int ty = 0, k = 0;
    trans(conv, ty);
    transint(conv, fin, cls, ty, k);
    float a, b, c, al, be, ga, v;
    cell(fin, a, b, c, al, be, ga, 57.29576f, cls);
    vol(conv, v);
    std::printf("%d %d %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", form_no, cls, std::abs(det), a, b, c, al, be, ga, v);
  }
  return 0;
}

// reduct: "a b c alpha beta gamma" -> the reduced metric (A B C D E F), its
// type, form, class, found, the reduced volume, the conventional cell and the
// space-diagonal and impossible-data lines of the listing (0 or 1 each).
int mode_reduct() {
  float p[6];
  while (std::cin >> p[0] >> p[1] >> p[2] >> p[3] >> p[4] >> p[5]) {
    plinnar_io io;
    reduction_result r;
    reduct(io, p[0], p[1], p[2], p[3], p[4], p[5], &r);
    const auto& m = r.reduced;
    std::printf("%.9g %.9g %.9g %.9g %.9g %.9g %d %d %d %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %d %d\n", m.A, m.B,
                m.C, m.D, m.E, m.F, r.reduced_type, r.reduced_form, r.lattice_class, r.found, r.reduced_volume, p[0],
                p[1], p[2], p[3], p[4], p[5], r.conventional_volume,
                io.out.find("SPACE DIAGONAL TEST") != std::string::npos ? 1 : 0,
                io.out.find("IMPOSSIBLE DATA") != std::string::npos ? 1 : 0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  if (mode == "choice") return mode_choice();
  if (mode == "density") return mode_density();
  if (mode == "amb") return mode_amb();
  if (mode == "count") return mode_count();
  if (mode == "solve") return mode_solve();
  if (mode == "lstsq" || mode == "cell") return mode_lstsq_cell();
  if (mode == "merit") return mode_merit();
  if (mode == "forms") return mode_forms();
  if (mode == "reduct") return mode_reduct();
  return 2;
}
