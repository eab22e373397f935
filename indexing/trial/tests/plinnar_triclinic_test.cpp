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
#include "indexing/trial/plinnar_short.h"
#include "indexing/trial/plinnar_trials.h"
#include "indexing/trial/plinnar_triclinic.h"

using namespace plinnar;

namespace {

// A problem whose lines are the lowest distinct lines of a triclinic form.
// Form 1 is a general cell; form 2 has the lines (100), (010), (001), (110),
// (011), (101) first, the table's rows 1, 2, 3, 5, 7 on lines 2 to 6.
void problem(plinnar_run& run, int iq, int form = 1) {
  quad_form f;
  if (form == 1)
    f.A = 0.021f, f.B = 0.033f, f.C = 0.047f, f.hk = 0.009f, f.hl = 0.011f, f.kl = -0.006f;
  else
    f.A = 0.010f, f.B = 0.011f, f.C = 0.017f, f.hk = -0.002f, f.hl = -0.005f, f.kl = -0.007f;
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

// The stage as the plain loops of the search, one trial after the other: each
// assignment of amb with its nine line sets, pw83 against the volume bound of
// the moment, the adaptive limit, the three list lines, the store; a complete
// trial is a suspension (the calls of the stage are one more).
struct reference_run {
  plinnar_io io;
  trial_state ts;
  transp tp;
  int suspensions = 0;
};

reference_run reference(const plinnar_run& start) {
  reference_run r{{}, start.ts, start.tp, 0};
  auto& ts = r.ts;
  auto& tp = r.tp;
  tp.adapt_limit = ts.VOL, tp.adapt_sum = 0, tp.adapt_count = 0;
  ts.n_stored = 0;
  float matrix[36] = {}, rhs[7] = {}, a_line = 0, q5[6] = {}, q5p[6] = {};
  int st = 0, on = 0, assign[6] = {};
  lines(ts.sin2_obs, a_line, q5, st, q5p, ts.n_lines);
  const float limit = ts.D1 + ts.sin2_obs[ts.USE] + ts.D2;
  auto deg = [](float x) { return x * 57.29578f <= 0 ? x * 57.29578f + 180.0f : x * 57.29578f; };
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
      int cell = 0, nind = 0;
      pw83(f, ts.WAVE, 6, a, b, c, alpha, beta, gamma, ts.CEM, tp.adapt_limit, cell, V);
      if (cell && density_window(ts, tp.wave6_64 / (V * V), 0.00001f, true))
        count(ts.sin2_obs, f, limit, ts.D1, ts.D2, ts.SSQTL, ts.USE, ts.IQ, nind);
      if (cell && nind >= ts.IQ) {
        ts.n_sol_triclinic += 1;
        if (tp.neg_vol == 1) {
          tp.adapt_sum += V;
          if (++tp.adapt_count >= 25) {
            tp.adapt_limit = 0.5f * (tp.adapt_sum / static_cast<float>(tp.adapt_count) + tp.adapt_limit);
            emit(r.io, to_main | to_out, ffmt("(' NEW TRICLINIC VOLUME LIMIT=',F7.0,' A**3')", tp.adapt_limit));
            tp.adapt_sum = 0, tp.adapt_count = 0;
          }
        }
        if (ts.LIST != 0) {
          mess(r.io, 1, trial_line(nind, f));
          mess(r.io, 1, ffmt("('VOLYM= ',F7.1,' A**3')", V));
          mess(r.io, 1, ffmt("(' A,B,C=',3F6.2,' AL,BE,GA=',3F8.2)", a, b, c, deg(alpha), deg(beta), deg(gamma)));
        }
        store(V, f.A, f.B, f.C, f.hk, f.hl, f.kl, ts.n_stored, nind, ts.store_rec, ts.store_nind);
        if (nind >= ts.USE) ++r.suspensions;
      }
      lines(ts.sin2_obs, al, q, s, qp, ts.n_lines);
      if (s == 0) break;
      matmul(m, q, qp, rhs0, f.B, f.C, f.hk, f.hl, f.kl);
    }
  }
  return r;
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

void expect_same_lines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  EXPECT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    if (got[i] != want[i]) {
      ADD_FAILURE() << "first difference at line " << i << ": " << got[i] << " / " << want[i];
      return;
    }
}

void expect_same_store(const trial_state& got, const trial_state& want) {
  ASSERT_EQ(got.n_stored, want.n_stored);
  for (int i = 1; i <= want.n_stored; ++i) {
    EXPECT_EQ(got.store_nind[i], want.store_nind[i]) << i;
    for (int e = 1; e <= 7; ++e) EXPECT_EQ(got.store_rec[i][e], want.store_rec[i][e]) << i << " " << e;
  }
}

}  // namespace

// The trials, the volume limits, the list lines, the counts and the store in
// the order of the plain loops, and the suspensions at the complete trials,
// on one and on several threads.
TEST(PlinnarTriclinic, TrialsInTheOrderOfThePlainLoops) {
  const struct {
    int iq, neg_vol, list;
  } rows[] = {{10, 0, 1}, {9, 1, 1}, {16, 1, 1}, {12, 1, 0}};
  for (const auto& r : rows) {
    plinnar_run start;
    problem(start, r.iq);
    start.ts.LIST = r.list;
    start.tp.neg_vol = r.neg_vol;
    const reference_run want = reference(start);
    ASSERT_GT(want.ts.n_sol_triclinic, 30);
    ASSERT_GT(want.suspensions, 0);
    if (r.neg_vol) {
      ASSERT_LT(want.tp.adapt_limit, start.ts.VOL);
    }
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE(testing::Message() << "IQ " << r.iq << " neg_vol " << r.neg_vol << " threads " << threads);
      plinnar_run run = start;
      EXPECT_EQ(run_to_end(run, threads), want.suspensions + 1);
      expect_same_lines(run.io.main_window, want.io.main_window);
      EXPECT_EQ(run.io.out, want.io.out);
      EXPECT_EQ(run.ts.n_sol_triclinic, want.ts.n_sol_triclinic);
      EXPECT_EQ(run.tp.adapt_limit, want.tp.adapt_limit);
      EXPECT_EQ(run.tp.adapt_sum, want.tp.adapt_sum);
      EXPECT_EQ(run.tp.adapt_count, want.tp.adapt_count);
      expect_same_store(run.ts, want.ts);
      EXPECT_EQ(run.ts.tric_mode, 3);
      EXPECT_EQ(run.ts.rerun_flag, 0);
      EXPECT_EQ(run.tp.tric_assign_on, 0);
      // A further call after the end tries nothing again.
      triclinic_search(run, threads);
      EXPECT_EQ(run.ts.n_sol_triclinic, want.ts.n_sol_triclinic);
      EXPECT_EQ(run.ts.rerun_flag, 0);
    }
  }
}

TEST(PlinnarTriclinic, SuspendsAtACompleteTrialAndResumesWithTheNextLineSet) {
  plinnar_run run;
  problem(run, 16);  // IQ = USE: every counted trial is complete
  run.ts.LIST = 1;
  const auto want = trial_lines(reference(run).io.main_window);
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
    EXPECT_EQ(run.tp.tric_assign_on, 1);
    EXPECT_GE(run.tp.tric_lineset, 1);
    EXPECT_LE(run.tp.tric_lineset, 9);
    ASSERT_LT(calls, 10000);
  }
  expect_same_lines(got, want);
  EXPECT_EQ(calls, static_cast<int>(want.size()) + 1);
}

TEST(PlinnarTriclinic, TheFirstSolvableAssignmentOnTheFirstLineSetComesFirst) {
  // The first assignment tried, rows 1 to 5 on lines 2 to 6, is singular (no
  // row has h l != 0), and so are the next ones up to rows 1, 2, 3, 5, 7: with
  // form 2 that one on the first line set is the true cell, complete.
  plinnar_run run;
  problem(run, 16, 2);
  run.ts.LIST = 1;
  {
    float m[36] = {}, rhs[7] = {}, q5[6] = {};
    for (int p = 1; p <= 5; ++p) q5[p] = run.ts.sin2_obs[p + 1];
    const int first[6] = {0, 1, 2, 3, 4, 5};
    amb_system(m, rhs, q5, run.ts.sin2_obs[1], first);
    int ok = 1;
    pw84(m, 5, rhs, ok);
    EXPECT_EQ(ok, 0);
  }
  triclinic_search(run, 4);
  ASSERT_EQ(run.ts.rerun_flag, 1);
  ASSERT_EQ(run.io.main_window.size(), 3u);
  const std::string& t = run.io.main_window[0];
  EXPECT_EQ(t.substr(0, 32), "TRICL. K=  16A11-A23=  0.010000 ");
  EXPECT_NE(t.find(" 0.011000 0.017000-0.002000-0.005000-0.007000"), std::string::npos) << t;
  const int want[6] = {0, 1, 2, 3, 5, 7};
  for (int p = 1; p <= 5; ++p) EXPECT_EQ(run.ts.tric_assign[p], want[p]) << p;
  EXPECT_EQ(run.tp.tric_lineset, 1);
  EXPECT_FLOAT_EQ(run.ts.base_line[1], run.ts.sin2_obs[1]);
  // The position kept: the unsolved system of the assignment and its inverse.
  float m[36] = {}, rhs[7] = {}, q5[6] = {};
  for (int p = 1; p <= 5; ++p) q5[p] = run.ts.sin2_obs[p + 1];
  amb_system(m, rhs, q5, run.ts.sin2_obs[1], want);
  for (int i = 0; i < 36; ++i) EXPECT_EQ((&run.ts.tric_matrix_saved[0][0])[i], m[i]) << i;
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(run.ts.tric_rhs_saved[j], rhs[j]);
  int ok = 0;
  pw84(m, 5, rhs, ok);
  ASSERT_EQ(ok, 1);
  for (int i = 0; i < 36; ++i) EXPECT_EQ(run.ts.tric_matrix[i], m[i]) << i;
}

TEST(PlinnarTriclinic, FewerThanSixLinesEndTheStageAtOnce) {
  plinnar_run run;
  problem(run, 4);
  run.ts.n_lines = 5, run.ts.USE = 5;
  run.ts.LIST = 1;
  triclinic_search(run, 2);
  EXPECT_EQ(run.ts.rerun_flag, 0);
  EXPECT_EQ(run.tp.tric_assign_on, 0);
  EXPECT_EQ(run.ts.tric_mode, 3);
  EXPECT_EQ(run.ts.n_sol_triclinic, 0);
  EXPECT_TRUE(run.io.main_window.empty());
}

TEST(PlinnarTriclinic, FirstStepRunsTheZoneTest) {
  plinnar_run run;
  problem(run, 16);
  run.ts.tric_phase = 0;
  run.ts.n_stored = 7;  // left by an earlier stage, rows that would rank first
  for (int i = 1; i <= 7; ++i) {
    run.ts.store_nind[i] = 99;
    for (int e = 1; e <= 7; ++e) run.ts.store_rec[i][e] = 0.5f + static_cast<float>(i + e);
  }
  plinnar_run alone = run;
  triclinic_search(run, 1);
  EXPECT_EQ(run.io.out.rfind(" ** TRICLINIC TEST ***************** MAX. VOLUME= 1500.\n", 0), 0u);
  EXPECT_NE(run.io.out.find(" TRICLINIC DOMINANT ZONE TEST \n"), std::string::npos);
  EXPECT_EQ(run.ts.tric_mode, 2);
  EXPECT_EQ(run.ts.tric_phase, 2);
  EXPECT_EQ(run.ts.rerun_flag, 0);
  EXPECT_FLOAT_EQ(run.tp.adapt_limit, run.ts.VOL);
  // The store holds the zone test's cells only.
  alone.ts.n_stored = 0;
  short_test(alone.ts, alone.tp, alone.io, 1);
  ASSERT_GT(alone.ts.n_stored, 0);
  expect_same_store(run.ts, alone.ts);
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
  // The records decide where the search goes on: set back to an earlier
  // suspension while the trials found ahead stand at a later one, the run
  // hands on the trials after the earlier one again.
  plinnar_run back;
  problem(back, 16);
  back.ts.LIST = 1;
  triclinic_search(back, 3);
  triclinic_search(back, 3);
  plinnar_run second = back;
  triclinic_search(back, 3);
  ASSERT_EQ(back.ts.rerun_flag, 1);
  ASSERT_NE(back.tric.work, nullptr);
  back.ts = second.ts, back.tp = second.tp, back.io = second.io;
  run_to_end(back, 3);
  run_to_end(second, 3);
  EXPECT_EQ(back.io.main_window, second.io.main_window);
  EXPECT_EQ(back.ts.n_sol_triclinic, second.ts.n_sol_triclinic);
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
