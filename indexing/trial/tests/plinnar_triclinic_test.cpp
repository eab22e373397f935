// The triclinic stage: the assignments' trials in the sequential order (a
// plain loop over amb and the nine line sets is the reference), suspension
// and resumption, and the same output on one and on several threads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/parallel_runner.h"
#include "indexing/trial/plinnar_driver.h"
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

TEST(PlinnarTriclinic, ResumesFromTheKeptPositionWithoutTheTrialsFoundAhead) {
  // A copy of the run keeps the records but not the trials found ahead: its
  // next calls search again from the position kept in the records (the rest of
  // the suspended assignment, then the following ones) and hand on the same
  // trials as the original.
  plinnar_run run;
  problem(run, 16);
  run.ts.LIST = 1;
  run.tp.neg_vol = 1;
  for (int i = 0; i < 3; ++i) triclinic_search(run, 4);
  ASSERT_EQ(run.ts.rerun_flag, 1);
  plinnar_run copy = run;
  ASSERT_EQ(copy.tric.work, nullptr);
  ASSERT_NE(run.tric.work, nullptr);
  run_to_end(run, 4);
  run_to_end(copy, 3);
  EXPECT_EQ(copy.io.main_window, run.io.main_window);
  EXPECT_EQ(copy.io.out, run.io.out);
  EXPECT_EQ(copy.ts.n_sol_triclinic, run.ts.n_sol_triclinic);
  EXPECT_EQ(copy.tp.adapt_limit, run.tp.adapt_limit);
  ASSERT_EQ(copy.ts.n_stored, run.ts.n_stored);
  for (int i = 1; i <= run.ts.n_stored; ++i)
    for (int e = 1; e <= 7; ++e) EXPECT_EQ(copy.ts.store_rec[i][e], run.ts.store_rec[i][e]);
  EXPECT_EQ(run.tric.work, nullptr);  // released at the end
  // A changed problem is searched again too (the kept trials are not used).
  plinnar_run a, b;
  problem(a, 16);
  problem(b, 16);
  triclinic_search(a, 2);
  triclinic_search(b, 2);
  ASSERT_EQ(a.ts.rerun_flag, 1);
  b.ts.D2 = 0.0001f;  // fewer lines indexed: no further complete trial
  a.ts.D2 = 0.0001f;
  a.tric.work.reset();
  run_to_end(a, 2);
  run_to_end(b, 2);
  EXPECT_EQ(a.io.main_window, b.io.main_window);
  EXPECT_EQ(a.ts.n_sol_triclinic, b.ts.n_sol_triclinic);
}

namespace {

struct listed_problem {
  std::string name, variant;
  std::vector<double> tth;
  double wave = 1.540598;
};

std::vector<listed_problem> triclinic_lists() {
  std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/indexing/data/peak_lists.txt");
  std::vector<listed_problem> out;
  listed_problem cur;
  std::string line, lattice;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "LIST") cur = listed_problem{}, in >> cur.name;
    else if (key == "LATTICE") in >> lattice;
    else if (key == "VARIANT") in >> cur.variant;
    else if (key == "WAVE") in >> cur.wave;
    else if (key == "END" && lattice == "aP") out.push_back(cur);
    else if (!key.empty() && std::isdigit(static_cast<unsigned char>(key[0]))) cur.tth.push_back(std::stod(key));
  }
  return out;
}

// The whole program on a list on the given number of threads.
void run_program(const listed_problem& p, const std::string& keys, int threads, plinnar_run& run) {
  const auto dir = std::filesystem::temp_directory_path() / ("plinnar_tric_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ostringstream t;
  t << p.name << "\n";
  for (std::size_t i = 0; i < std::min<std::size_t>(25, p.tth.size()); ++i)
    t << ffmt("(F12.5)", static_cast<float>(p.tth[i]));
  const char* tol = p.variant == "zero" ? "D1=0.0005,D2=0.0010," : p.variant == "errors" ? "D1=0.0003,D2=0.0006," : "";
  t << "0.0\nCHOICE=3,WAVE=" << p.wave << ",\n" << keys << "CEM=25.," << tol << "END*\n";
  const std::string path = (dir / (p.name + ".inp")).string();
  std::ofstream(path) << t.str();
  plinnar_front front;
  set_runner_threads(threads);
  plinnar_program(front, path, &run);
  set_runner_threads(0);
  std::filesystem::remove_all(dir);
}

}  // namespace

// The program on the triclinic lists of the peak-list set with LIST on: the
// full and the condensed listing and both windows are the same on one thread
// and on several; the last row (positive volume, IQ 12) gives tens of
// thousands of window lines and many suspensions of the search.
TEST(PlinnarTriclinic, SameListingsAndWindowsOnOneAndManyThreadsOnTheTriclinicLists) {
  const auto lists = triclinic_lists();
  ASSERT_EQ(lists.size(), 10u) << "indexing/data/peak_lists.txt";
  struct row {
    std::string list, keys;
  };
  std::vector<row> rows;
  for (const auto& p : lists) rows.push_back({p.name, "TRIC=1,MONO=0,VOL=-1000.,LIST=1,"});
  rows.push_back({"aP_1_exact", "TRIC=1,MONO=0,VOL=1000.,LIST=1,IQ=12,"});
  int lines = 0;
  for (const auto& r : rows) {
    const auto& p = *std::find_if(lists.begin(), lists.end(), [&](const listed_problem& q) { return q.name == r.list; });
    plinnar_run one, many;
    run_program(p, r.keys, 1, one);
    run_program(p, r.keys, 8, many);
    SCOPED_TRACE(r.list + " " + r.keys);
    ASSERT_NE(one.io.out.find(" ** TRICLINIC TEST "), std::string::npos);
    EXPECT_EQ(one.io.out, many.io.out);
    EXPECT_EQ(one.io.cnd, many.io.cnd);
    EXPECT_EQ(one.io.info_window, many.io.info_window);
    EXPECT_EQ(one.io.boxes, many.io.boxes);
    ASSERT_EQ(one.io.main_window.size(), many.io.main_window.size());
    for (std::size_t i = 0; i < one.io.main_window.size(); ++i)
      if (one.io.main_window[i] != many.io.main_window[i]) {
        ADD_FAILURE() << "main window line " << i << ": " << one.io.main_window[i] << " / " << many.io.main_window[i];
        break;
      }
    lines = static_cast<int>(one.io.main_window.size());
  }
  EXPECT_GT(lines, 10000);  // the last row
}
