// The triclinic stage: the assignments' trials in the sequential order (a
// plain loop over amb and the nine line sets is the reference), suspension
// and resumption, and the same output on one and on several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "indexing/trial/plinnar_enum.h"
#include "indexing/trial/plinnar_eval.h"
#include "indexing/trial/plinnar_search.h"
#include "indexing/trial/plinnar_trials.h"
#include "indexing/trial/plinnar_triclinic.h"

using namespace plinnar;

namespace {

void problem(plinnar_run& run, int iq) {
  quad_form f;
  f.A = 0.021f, f.B = 0.033f, f.C = 0.047f, f.hk = 0.009f, f.hl = 0.011f, f.kl = -0.006f;
  std::vector<float> q;
  for (int h = -4; h <= 4; ++h)
    for (int k = -4; k <= 4; ++k)
      for (int l = 0; l <= 4; ++l) {
        if (l == 0 && (k < 0 || (k == 0 && h <= 0))) continue;
        q.push_back(f.A * h * h + f.B * k * k + f.C * l * l + f.hl * h * l + f.hk * h * k + f.kl * k * l);
      }
  std::sort(q.begin(), q.end());
  std::vector<float> lines;
  for (float v : q)
    if (lines.empty() || v - lines.back() > 0.00002f) lines.push_back(v);
  auto& ts = run.ts;
  auto& tp = run.tp;
  ts.n_lines = 20;
  for (int i = 1; i <= ts.n_lines; ++i) ts.sin2_obs[i] = lines[static_cast<std::size_t>(i - 1)];
  ts.USE = 16, ts.IQ = iq;
  ts.D1 = 0.0002f, ts.D2 = 0.0004f, ts.SSQTL = 0.05f;
  ts.WAVE = 1.5406f, ts.CEM = 25.0f, ts.VOL = 1500.0f;
  tp.wave6_64 = std::pow(ts.WAVE, 6.0f) / 64.0f;
  ts.stage = 6;
  ts.tric_mode = 2;
  ts.tric_phase = 2;  // the assignments at once (the zone test has its own tests)
}

std::string trial_line(int nind, const quad_form& f) {
  std::string s = ffmt("('TRICL. K= ',I3,'A11-A23= ',6F9.6)", nind, f.A, f.B, f.C, f.hk, f.hl, f.kl);
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The trials of the plain sequential loop (volume bound fixed at VOL).
std::vector<std::string> reference(const trial_state& ts, const transp& tp) {
  std::vector<std::string> out;
  float matrix[36] = {}, rhs[7] = {}, a_line = 0, q5[6] = {}, q5p[6] = {};
  int st = 0, on = 0, assign[6] = {};
  lines(ts.sin2_obs, a_line, q5, st, q5p, ts.n_lines);
  const float limit = ts.D1 + ts.sin2_obs[ts.USE] + ts.D2;
  while (true) {
    amb(matrix, rhs, q5, on, a_line, assign);
    if (!on) break;
    float m[36], x[7], rhs0[7];
    std::memcpy(m, matrix, sizeof m);
    std::memcpy(x, rhs, sizeof x);
    std::memcpy(rhs0, rhs, sizeof rhs0);
    int ok = 0;
    pw84(m, 5, x, ok);
    if (!ok) continue;
    float al = 0, q[6], qp[6];
    int s = 0;
    lines(ts.sin2_obs, al, q, s, qp, ts.n_lines);
    quad_form f;
    f.A = al, f.B = x[1], f.C = x[2], f.hk = x[3], f.hl = x[4], f.kl = x[5];
    while (s != 0) {
      float a, b, c, alpha, beta, gamma, V;
      int cell = 0;
      pw83(f, ts.WAVE, 6, a, b, c, alpha, beta, gamma, ts.CEM, ts.VOL, cell, V);
      if (cell && density_window(ts, tp.wave6_64 / (V * V), 0.00001f, true)) {
        int nind = 0;
        count(ts.sin2_obs, f, limit, ts.D1, ts.D2, ts.SSQTL, ts.USE, ts.IQ, nind);
        if (nind >= ts.IQ) out.push_back(trial_line(nind, f));
      }
      lines(ts.sin2_obs, al, q, s, qp, ts.n_lines);
      if (s == 0) break;
      matmul(m, q, qp, rhs0, f.B, f.C, f.hk, f.hl, f.kl);
    }
  }
  return out;
}

std::vector<std::string> trial_lines(const std::vector<std::string>& window) {
  std::vector<std::string> out;
  for (const auto& s : window)
    if (s.rfind("TRICL. K=", 0) == 0) out.push_back(s);
  return out;
}

// Runs the stage to its end (resuming after every suspension); calls counted.
int run_to_end(plinnar_run& run, int threads) {
  int calls = 0;
  do {
    triclinic_search(run, threads);
    ++calls;
  } while (run.ts.rerun_flag == 1 && calls < 100000);
  return calls;
}

}  // namespace

TEST(PlinnarTriclinic, TrialsInTheSequentialOrder) {
  plinnar_run run;
  problem(run, 10);
  run.ts.LIST = 1;
  const auto want = reference(run.ts, run.tp);
  ASSERT_GT(want.size(), 30u);
  EXPECT_GT(run_to_end(run, 3), 1);  // complete trials suspend the search
  const auto got = trial_lines(run.io.main_window);
  EXPECT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    if (got[i] != want[i]) {
      ADD_FAILURE() << "first difference at " << i << ": " << got[i] << " / " << want[i];
      break;
    }
  EXPECT_EQ(run.ts.n_sol_triclinic, static_cast<int>(want.size()));
  EXPECT_EQ(run.ts.tric_mode, 3);
  EXPECT_EQ(run.ts.rerun_flag, 0);
  EXPECT_EQ(run.tp.tric_assign_on, 0);
  // Each counted trial gives three window lines.
  EXPECT_EQ(run.io.main_window.size(), 3 * want.size());
  EXPECT_EQ(run.io.main_window[1].rfind("VOLYM= ", 0), 0u);
  EXPECT_EQ(run.io.main_window[2].rfind(" A,B,C=", 0), 0u);
  EXPECT_GE(run.ts.n_stored, 1);
  // A further call after the end tries nothing again.
  triclinic_search(run, 3);
  EXPECT_EQ(run.ts.n_sol_triclinic, static_cast<int>(want.size()));
}

TEST(PlinnarTriclinic, SuspendsAtACompleteTrialAndResumes) {
  plinnar_run run;
  problem(run, 16);  // IQ = USE: every counted trial is complete
  run.ts.LIST = 1;
  const auto want = reference(run.ts, run.tp);
  ASSERT_GE(want.size(), 2u);
  std::vector<std::string> got;
  int calls = 0;
  while (true) {
    const auto before = run.io.main_window.size();
    triclinic_search(run, 4);
    ++calls;
    std::vector<std::string> now(run.io.main_window.begin() + static_cast<long>(before), run.io.main_window.end());
    const auto t = trial_lines(now);
    got.insert(got.end(), t.begin(), t.end());
    if (run.ts.rerun_flag == 0) {
      EXPECT_TRUE(t.empty());
      break;
    }
    EXPECT_EQ(t.size(), 1u);  // one complete trial per call, then the driver's turn
    ASSERT_LT(calls, 10000);
  }
  EXPECT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    if (got[i] != want[i]) {
      ADD_FAILURE() << "first difference at " << i << ": " << got[i] << " / " << want[i];
      break;
    }
  EXPECT_EQ(calls, static_cast<int>(want.size()) + 1);
}

TEST(PlinnarTriclinic, SameOutputOnOneAndManyThreads) {
  plinnar_run one, many;
  problem(one, 9);
  problem(many, 9);
  for (auto* r : {&one, &many}) {
    r->ts.LIST = 1;
    r->tp.neg_vol = 1;  // the volume bound moves with the trials found
  }
  run_to_end(one, 1);
  run_to_end(many, 8);
  ASSERT_GT(one.ts.n_sol_triclinic, 50);
  EXPECT_LT(one.tp.adapt_limit, one.ts.VOL);
  EXPECT_NE(one.io.out.find(" NEW TRICLINIC VOLUME LIMIT="), std::string::npos);
  EXPECT_EQ(one.io.out, many.io.out);
  EXPECT_EQ(one.io.main_window, many.io.main_window);
  EXPECT_EQ(one.ts.n_sol_triclinic, many.ts.n_sol_triclinic);
  EXPECT_EQ(one.tp.adapt_limit, many.tp.adapt_limit);
  ASSERT_EQ(one.ts.n_stored, many.ts.n_stored);
  for (int i = 1; i <= one.ts.n_stored; ++i) {
    EXPECT_EQ(one.ts.store_nind[i], many.ts.store_nind[i]);
    for (int e = 1; e <= 7; ++e) EXPECT_EQ(one.ts.store_rec[i][e], many.ts.store_rec[i][e]);
  }
}

TEST(PlinnarTriclinic, FirstStepRunsTheZoneTest) {
  plinnar_run run;
  problem(run, 10);
  run.ts.tric_phase = 0;
  triclinic_search(run, 1);
  EXPECT_EQ(run.io.out.rfind(" ** TRICLINIC TEST ***************** MAX. VOLUME= 1500.\n", 0), 0u);
  EXPECT_NE(run.io.out.find(" TRICLINIC DOMINANT ZONE TEST \n"), std::string::npos);
  EXPECT_EQ(run.ts.tric_mode, 2);
  EXPECT_EQ(run.ts.tric_phase, 2);
  EXPECT_EQ(run.ts.rerun_flag, 0);
  EXPECT_FLOAT_EQ(run.tp.adapt_limit, run.ts.VOL);
}
