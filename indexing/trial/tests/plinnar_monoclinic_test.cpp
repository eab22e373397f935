// The monoclinic stage: its passes over the search calls (MONO positive,
// negative and 0; SHORT; MONOGAM), the lines it writes, the (020)-search, the
// general test's trials in the sequential order (a plain loop over the four
// index triples is the reference) with the adaptive volume limit, and the
// same output on one and on several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/fortran_format.h"
#include "base/parallel_runner.h"
#include "indexing/trial/plinnar_driver.h"
#include "indexing/trial/plinnar_enum.h"
#include "indexing/trial/plinnar_monoclinic.h"
#include "indexing/trial/plinnar_search.h"
#include "indexing/trial/plinnar_trials.h"

using namespace plinnar;

namespace {

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

int count_of(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// A problem whose lines are the lowest distinct lines of a monoclinic form,
// with the reader's default keys of the monoclinic stage.
void problem(plinnar_run& run, const quad_form& f, int use, int iq, int n_lines = 25) {
  std::vector<float> q;
  for (int h = -5; h <= 5; ++h)
    for (int k = 0; k <= 5; ++k)
      for (int l = 0; l <= 5; ++l) {
        if (l == 0 && (h < 0 || (h == 0 && k == 0))) continue;
        q.push_back(f.A * h * h + f.B * k * k + f.C * l * l + f.hl * h * l);
      }
  std::sort(q.begin(), q.end());
  std::vector<float> lines;
  for (float v : q)
    if (lines.empty() || v - lines.back() > 0.00002f) lines.push_back(v);
  run = plinnar_run{};
  auto& ts = run.ts;
  auto& tp = run.tp;
  ts.n_lines = n_lines;
  for (int i = 1; i <= n_lines; ++i) ts.sin2_obs[i] = lines[static_cast<std::size_t>(i - 1)];
  ts.USE = use, ts.IQ = iq;
  ts.D1 = 0.0002f, ts.D2 = 0.0004f, ts.SSQTL = 0.05f;
  ts.WAVE = 1.5406f, ts.CEM = 25.0f, ts.VOL = 1000.0f;
  ts.MONO = 130;
  ts.cos2_beta_x4 = 4.0f * std::cos(130.0f * 0.017453299f) * std::cos(130.0f * 0.017453299f);
  ts.MH1 = ts.MK1 = ts.ML1 = 2, ts.MS1 = 2;
  ts.MH2 = ts.MK2 = ts.ML2 = 2, ts.MS2 = 3;
  ts.MH3 = ts.MK3 = ts.ML3 = 2, ts.MS3 = 3;
  ts.MH4 = ts.MK4 = ts.ML4 = 2, ts.MS4 = 4;
  ts.SHORT = 1, ts.MONOGAM = 1;
  tp.wave6_64 = std::pow(ts.WAVE, 6.0f) / 64.0f;
  tp.vol_half_or_full = ts.VOL;
  ts.sin2_min = ts.sin2_min_edge = ts.WAVE * ts.WAVE / (4.0f * ts.CEM * ts.CEM);
  ts.det_min_cur = tp.wave6_64 / (ts.VOL * ts.VOL);
  ts.id1 = static_cast<int>(ts.D1 * 100000.0f + 0.5f);
  ts.id2 = static_cast<int>(ts.D2 * 100000.0f + 0.5f);
  for (int i = 1; i <= use; ++i) ts.isq_test[i] = static_cast<int>(ts.sin2_obs[i] * 100000.0f + 0.5f);
  ts.isq_limit = ts.isq_test[use] + 60;
  ts.stage = 5;
}

int split_of(const trial_state& ts) { return static_cast<int>(ts.SSQTL * 100000.0f + 0.5f); }

// One call of the stage as the search makes it.
void call(plinnar_run& run, int threads = 0) { monoclinic_search(run, split_of(run.ts), run.ts.SHORT, threads); }

// The test calls the stage as the driver does until it has ended; calls counted.
int run_stage(plinnar_run& run, int threads = 0) {
  int calls = 0;
  do {
    call(run, threads);
    ++calls;
  } while ((run.ts.mono_pass < 3 || run.ts.MONOGAM != 0) && calls < 100);
  return calls;
}

// A cell like the mP list of the set: a* and c* at 75.5 deg, b* short.
quad_form mp_form() {
  quad_form f;
  f.A = 0.017517f, f.B = 0.011756f, f.C = 0.009409f, f.hl = 0.006437f;
  return f;
}

// The general test of one base-line set as plain nested loops: the trial
// lines and the new-limit lines in their order.
std::vector<std::string> reference_set(const trial_state& ts, transp tp, int i1, int i2, int i3, int i4) {
  std::vector<std::string> out;
  const int split = split_of(ts);
  const float Q1 = ts.sin2_obs[i1], Q2 = ts.sin2_obs[i2], Q3 = ts.sin2_obs[i3], Q4 = ts.sin2_obs[i4];
  const bool ordered = Q1 < Q2;
  auto ok = [](const int* a, const int* b) {
    int r = 0;
    imp(a[0], a[1], a[2], b[0], b[1], b[2], r);
    return r != 0;
  };
  int t1[3] = {}, m1 = 1;
  while (true) {
    gehkl(ts.MH1, ts.MK1, ts.ML1, ts.MS1, 2, m1, t1[0], t1[1], t1[2]);
    if (!m1) break;
    if (t1[0] >= 0 && t1[0] < t1[2]) continue;
    int t2[3] = {}, m2 = 1;
    while (true) {
      gehkl(ts.MH2, ts.MK2, ts.ML2, ts.MS2, 2, m2, t2[0], t2[1], t2[2]);
      if (!m2) break;
      if (ordered && !ok(t1, t2)) continue;
      int t3[3] = {}, m3 = 1;
      while (true) {
        gehkl(ts.MH3, ts.MK3, ts.ML3, ts.MS3, 2, m3, t3[0], t3[1], t3[2]);
        if (!m3) break;
        if (!ok(t2, t3) || (ordered && !ok(t1, t3))) continue;
        int t4[3] = {}, m4 = 1;
        while (true) {
          gehkl(ts.MH4, ts.MK4, ts.ML4, ts.MS4, 2, m4, t4[0], t4[1], t4[2]);
          if (!m4) break;
          if (!ok(t3, t4) || !ok(t2, t4) || (ordered && !ok(t1, t4))) continue;
          float A, B, C, D, P = 0;
          int f1 = 1, f2 = 1, f3 = 1, good = 0;
          moc(t1, t2, t3, t4, Q1, Q2, Q3, Q4, A, B, C, D, f1, f2, f3, good, ts.sin2_min, ts.cos2_beta_x4,
              tp.adapt_limit, ts.DENS, ts.n_z, ts.det_lo, ts.det_hi, P);
          if (!good) continue;
          int nind = 0;
          maeg(ts.isq_test, A, B, C, D, ts.USE, ts.isq_limit, nind, ts.id1, ts.id2, split);
          if (nind < ts.IQ) continue;
          if (tp.neg_vol == 1) {
            tp.adapt_sum += std::sqrt(tp.wave6_64 / P);
            if (++tp.adapt_count == 25) {
              const float V = 0.5f * (tp.adapt_sum / 25.0f + std::sqrt(tp.wave6_64 / tp.adapt_limit));
              out.push_back(trimmed(ffmt("(' NEW MONOCLINIC VOLUME LIMIT=',F7.0,' A**3')", V)));
              tp.adapt_limit = tp.wave6_64 / (V * V);
              tp.adapt_sum = 0, tp.adapt_count = 0;
            }
          }
          out.push_back(trimmed(ffmt("(' MONOCLINIC TEST. K=',I3,' XYZU=',4F10.6)", nind, A, B, C, D)));
        }
      }
    }
  }
  return out;
}

}  // namespace

TEST(PlinnarMonoclinic, PassesByMonoAndShort) {
  struct row {
    int mono, shortkey;
    bool zone_test, general_test, search020;
    int mono_after;
  };
  const row rows[] = {
      {130, 1, true, true, true, 130},
      {130, 0, false, true, true, 130},
      {-130, 1, true, false, false, -130},  // the dominant-zone test only; MONO keeps its sign
      {-130, 0, false, true, false, 130},   // at once the general test; MONO positive from then on
      {0, 1, false, false, false, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "MONO=" << r.mono << " SHORT=" << r.shortkey);
    plinnar_run run;
    problem(run, mp_form(), 19, 30);  // IQ out of reach: nothing is stored, every pass runs
    run.ts.MONO = r.mono;
    run.ts.SHORT = r.shortkey;
    run.ts.MONOSET = 0;
    const int calls = run_stage(run, 2);
    const auto& io = run.io;
    const int headers = count_of(io.out, " ** MONOCLINIC TEST **************** MAX. VOLUME= 1000.\n");
    EXPECT_EQ(headers, r.mono != 0 ? 1 : 0);
    EXPECT_EQ(count_of(io.cnd, " ** MONOCLINIC TEST"), headers);
    EXPECT_EQ(count_of(io.main_window, " ** MONOCLINIC TEST"), headers);
    EXPECT_EQ(count_of(io.info_window, " ** MONOCLINIC TEST"), headers);
    if (r.mono != 0) {
      const std::string beta = ffmt("(' MAX BETA ALLOWED=',I5,' DEG.')", r.mono);
      EXPECT_EQ(count_of(io.out, beta), 1);
      EXPECT_EQ(count_of(io.cnd, beta), 1);
      EXPECT_EQ(count_of(io.info_window, trimmed(beta)), 1);
      EXPECT_EQ(count_of(io.main_window, trimmed(beta)), 0);
    }
    EXPECT_EQ(count_of(io.out, " (020)-SEARCH\n"), r.search020 ? 1 : 0);
    EXPECT_EQ(count_of(io.info_window, " (020)-SEARCH"), r.search020 ? 1 : 0);
    EXPECT_EQ(count_of(io.main_window, " END OF (020)-SEARCH"), r.search020 ? 1 : 0);
    EXPECT_EQ(count_of(io.main_window, " MONOCLINIC DOMINANT ZONE TEST"), r.zone_test ? 1 : 0);
    EXPECT_EQ(count_of(io.out, " SELECTED BASE LINES (1,2,3,4) (1,2,3,5) (1,2,4,5)\n"), r.general_test ? 1 : 0);
    const std::string limits =
        " BASE LINE ONE.(HKL)-MAX=    2    2    2 MAX H+K+L=    2\n"
        " BASE LINE TWO.(HKL)-MAX=    2    2    2 MAX H+K+L=    3\n"
        " BASE LINE THREE.(HKL)-MAX=    2    2    2 MAX H+K+L=    3\n"
        " BASE LINE FOUR.(HKL)-MAX=    2    2    2 MAX H+K+L=    4\n";
    EXPECT_EQ(count_of(io.out, limits), r.general_test ? 1 : 0);
    EXPECT_EQ(count_of(io.cnd, limits), r.general_test ? 1 : 0);
    EXPECT_EQ(count_of(io.info_window, " BASE LINE THREE.(HKL)-MAX="), r.general_test ? 1 : 0);
    EXPECT_EQ(run.ts.MONO, r.mono_after);
    EXPECT_EQ(run.ts.MONOGAM, 0);
    EXPECT_GE(run.ts.mono_pass, 3);
    EXPECT_EQ(run.ts.n_stored, 0);
    if (r.zone_test) {
      EXPECT_EQ(run.ts.SHORT, 0);
    }
    // MONOGAM = 1: one call per base-line set (the first in the call of the
    // header unless the dominant-zone test ended it), one more that finds
    // none left.
    if (r.general_test) {
      EXPECT_EQ(calls, r.zone_test ? 5 : 4);
    }
  }
}

TEST(PlinnarMonoclinic, MonogamReturnsAfterEachSetAndMonosetAddsSets) {
  for (int monogam : {1, 0}) {
    SCOPED_TRACE(monogam);
    plinnar_run run;
    problem(run, mp_form(), 19, 30);
    run.ts.SHORT = 0;
    run.ts.MONOGAM = monogam;
    run.ts.MONOSET = 7;
    call(run);  // header, (020)-search, then the general test
    if (monogam) {
      EXPECT_EQ(run.ts.base_set_no, 2);  // the next set
      EXPECT_EQ(run.ts.MONOGAM, 1);
      int calls = 1;
      while (run.ts.MONOGAM != 0 && calls < 20) {
        call(run);
        ++calls;
      }
      EXPECT_EQ(calls, 8);  // seven sets and the call that finds none left
    } else {
      EXPECT_EQ(run.ts.base_set_no, 0);
    }
    EXPECT_EQ(run.ts.MONOGAM, 0);
    const char* sets[] = {" SELECTED BASE LINES=  1  3  4  5\n", " SELECTED BASE LINES=  1  2  3  6\n",
                          " SELECTED BASE LINES=  2  3  4  5\n", " SELECTED BASE LINES=  1  2  3  7\n"};
    std::size_t at = 0;
    for (const char* s : sets) {
      const auto p = run.io.out.find(s, at);
      ASSERT_NE(p, std::string::npos) << s;
      at = p;
      EXPECT_EQ(count_of(run.io.cnd, s), 1);
    }
  }
}

TEST(PlinnarMonoclinic, SelectAboveFiveNamesItsLine) {
  plinnar_run run;
  problem(run, mp_form(), 19, 30);
  run.ts.SHORT = 0, run.ts.MONOGAM = 0, run.ts.SELECT = 6;
  call(run);
  EXPECT_EQ(count_of(run.io.out, " SELECTED BASE LINES ( 6,1,2,3) ( 6,1,2,4) ( 6,1,3,4)\n"), 1);
  EXPECT_EQ(count_of(run.io.info_window, " SELECTED BASE LINES ( 6,1,2,3) ( 6,1,2,4) ( 6,1,3,4)"), 1);
}

TEST(PlinnarMonoclinic, GeneralTestTrialsInTheSequentialOrder) {
  for (int neg : {0, 1}) {
    SCOPED_TRACE(neg);
    plinnar_run run;
    problem(run, mp_form(), 19, 13);
    run.ts.SHORT = 0, run.ts.MONOGAM = 1, run.ts.LIST = 1;
    run.tp.neg_vol = neg;
    run.ts.MONO = -130;  // straight to the general test
    transp tp0 = run.tp;
    tp0.adapt_limit = tp0.wave6_64 / (run.ts.VOL * run.ts.VOL);
    // What an earlier run of the stage left is not carried into this one.
    run.tp.adapt_sum = 5000, run.tp.adapt_count = 20, run.tp.adapt_limit = 1;
    const auto want = reference_set(run.ts, tp0, 1, 2, 3, 4);
    ASSERT_GT(want.size(), 60u);
    call(run, 3);
    std::vector<std::string> got;
    for (const auto& s : run.io.main_window)
      if (s.rfind(" MONOCLINIC TEST. K=", 0) == 0 || s.rfind(" NEW MONOCLINIC VOLUME LIMIT=", 0) == 0)
        got.push_back(s);
    EXPECT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
      if (got[i] != want[i]) {
        ADD_FAILURE() << "first difference at " << i << ": " << got[i] << " / " << want[i];
        break;
      }
    EXPECT_EQ(run.ts.n_sol_mono_general, count_of(want, " MONOCLINIC TEST. K="));
    const int limits = count_of(want, " NEW MONOCLINIC VOLUME LIMIT=");
    EXPECT_EQ(count_of(run.io.out, " NEW MONOCLINIC VOLUME LIMIT="), limits);
    EXPECT_EQ(limits, neg ? run.ts.n_sol_mono_general / 25 : 0);
    if (neg) {
      // The volume bound only narrows, and it keeps trials out of the store.
      EXPECT_GT(run.tp.adapt_limit, tp0.adapt_limit);
    } else {
      EXPECT_EQ(run.tp.adapt_limit, tp0.adapt_limit);
    }
    // The store holds the best five, the true cell first (every test line, smallest cell).
    ASSERT_EQ(run.ts.n_stored, 5);
    EXPECT_EQ(run.ts.store_nind[1], 19);
    EXPECT_NEAR(run.ts.store_rec[1][1], 0.017517f, 2e-6f);
    EXPECT_NEAR(run.ts.store_rec[1][2], 0.011756f, 2e-6f);
    EXPECT_NEAR(run.ts.store_rec[1][3], 0.009409f, 2e-6f);
    EXPECT_NEAR(run.ts.store_rec[1][4], 0.006437f, 2e-6f);
    for (int i = 2; i <= 5; ++i) EXPECT_LE(run.ts.store_nind[i], run.ts.store_nind[i - 1]);
  }
}

TEST(PlinnarMonoclinic, SameOutputOnOneAndManyThreads) {
  plinnar_run one, many;
  for (auto* r : {&one, &many}) {
    problem(*r, mp_form(), 19, 12);
    r->ts.LIST = 1, r->ts.MONOSET = 7;
    r->tp.neg_vol = 1, r->tp.mono_mode = 1;  // the volume bound moves with the trials kept
  }
  run_stage(one, 1);
  run_stage(many, 8);
  ASSERT_GT(one.ts.n_sol_mono_general, 100);
  EXPECT_NE(one.io.out.find(" NEW MONOCLINIC VOLUME LIMIT="), std::string::npos);
  EXPECT_EQ(one.io.out, many.io.out);
  EXPECT_EQ(one.io.cnd, many.io.cnd);
  EXPECT_EQ(one.io.main_window, many.io.main_window);
  EXPECT_EQ(one.io.info_window, many.io.info_window);
  EXPECT_EQ(one.ts.n_sol_mono_general, many.ts.n_sol_mono_general);
  EXPECT_EQ(one.ts.n_sol_mono020, many.ts.n_sol_mono020);
  EXPECT_EQ(one.ts.n_sol_mono_zone, many.ts.n_sol_mono_zone);
  EXPECT_EQ(one.tp.adapt_limit, many.tp.adapt_limit);
  ASSERT_EQ(one.ts.n_stored, many.ts.n_stored);
  for (int i = 1; i <= one.ts.n_stored; ++i) {
    EXPECT_EQ(one.ts.store_nind[i], many.ts.store_nind[i]);
    for (int e = 1; e <= 5; ++e) EXPECT_EQ(one.ts.store_rec[i][e], many.ts.store_rec[i][e]);
  }
  // The end of the stage in the negative-VOL mode asks for the full-volume repetition.
  EXPECT_EQ(one.tp.mono_mode, 2);
  EXPECT_EQ(many.tp.mono_mode, 2);
}

TEST(PlinnarMonoclinic, Search020FindsTheCellAndEndsTheCallWhenNearlyComplete) {
  // A short b* (B large) puts 020, 110 and 130 among the test lines.
  quad_form f;
  f.A = 0.03f, f.B = 0.005f, f.C = 0.04f, f.hl = 0.02425f;
  plinnar_run run;
  problem(run, f, 20, 17);
  run.ts.LIST = 1;
  call(run);
  EXPECT_EQ(run.ts.mono_pass, 1);  // the call ended after the (020)-search
  EXPECT_EQ(run.io.main_window.back(), " END OF (020)-SEARCH");
  EXPECT_EQ(count_of(run.io.main_window, " MONOCLINIC DOMINANT ZONE TEST"), 0);
  EXPECT_GT(run.ts.n_sol_mono020, 0);
  EXPECT_EQ(count_of(run.io.main_window, " MONOCLINIC (-20) K="), run.ts.n_sol_mono020);
  // Every (020) trial takes some line as 020 (B = Q/4) and another as n10
  // (A = (Q - B)/n², n = 1 to 3) of a triple with Q(n30) = 2 Q(020) + Q(n10).
  const float* Q = run.ts.sin2_obs;
  for (const auto& line : run.io.main_window) {
    if (line.rfind(" MONOCLINIC (-20) K=", 0) != 0) continue;
    const float A = std::stof(line.substr(29, 10)), B = std::stof(line.substr(39, 10));
    bool explained = false;
    for (int i1 = 1; i1 <= run.ts.USE && !explained; ++i1)
      for (int i2 = 1; i2 <= run.ts.USE && !explained; ++i2)
        for (int i3 = 1; i3 <= run.ts.USE && !explained; ++i3) {
          if (i1 == i2 || i3 == i1 || i3 == i2 || std::fabs(2 * Q[i1] + Q[i2] - Q[i3]) > run.ts.D2) continue;
          if (std::fabs(0.25f * Q[i1] - B) > 1e-6f) continue;
          for (int m = 1; m <= 3; ++m)
            explained = explained || std::fabs((Q[i2] - 0.25f * Q[i1]) / static_cast<float>(m * m) - A) <= 1e-6f;
        }
    EXPECT_TRUE(explained) << line;
  }
  ASSERT_GE(run.ts.n_stored, 1);
  EXPECT_GE(run.ts.store_nind[1], run.ts.USE - 1);
  bool found = false;
  for (int i = 1; i <= run.ts.n_stored; ++i)
    found = found || (std::fabs(run.ts.store_rec[i][1] - f.C) < 2e-6f && std::fabs(run.ts.store_rec[i][2] - f.B) < 2e-6f &&
                      std::fabs(run.ts.store_rec[i][3] - f.A) < 2e-6f && std::fabs(run.ts.store_rec[i][4] - f.hl) < 2e-6f);
  EXPECT_TRUE(found);
  // The next call runs the dominant-zone test and returns.
  call(run);
  EXPECT_EQ(run.ts.mono_pass, 2);
  EXPECT_EQ(run.io.main_window.back(), "  END OF MONOCLINIC DOMINANT ZONE TEST");
  EXPECT_EQ(run.ts.SHORT, 0);
}

TEST(PlinnarMonoclinic, Search020BoundsAtTheTrueCell) {
  // Each bound just beyond the true cell drops it; just short of it keeps it.
  quad_form f;
  f.A = 0.03f, f.B = 0.005f, f.C = 0.04f, f.hl = 0.02425f;
  const float t = f.hl * f.hl / (f.A * f.C), s = 1.0f - 0.25f * t, P = f.A * f.C * f.B * s;
  struct row {
    const char* what;
    float value;
    bool kept;
  };
  const row rows[] = {
      {"beta", t * 1.01f, true},        {"beta", t * 0.99f, false},
      {"volume", P * 0.99f, true},      {"volume", P * 1.01f, false},
      {"edge", s * f.A * 0.99f, true},  {"edge", s * f.A * 1.01f, false},
      {"density", P * 0.99f, true},     {"density", P * 1.01f, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.what << " " << r.value);
    plinnar_run run;
    problem(run, f, 20, 17);
    auto& ts = run.ts;
    if (r.what == std::string("beta")) ts.cos2_beta_x4 = r.value;
    if (r.what == std::string("volume")) ts.det_min_cur = r.value;
    if (r.what == std::string("edge")) ts.sin2_min = r.value;
    if (r.what == std::string("density")) {  // one window from the value up
      ts.DENS = 1.0f, ts.n_z = 1;
      ts.det_lo[1] = r.value, ts.det_hi[1] = 1.0f;
    }
    search_020(run, split_of(ts));
    bool found = false;
    for (int i = 1; i <= ts.n_stored; ++i)
      found = found || (std::fabs(ts.store_rec[i][1] - f.C) < 2e-6f && std::fabs(ts.store_rec[i][3] - f.A) < 2e-6f &&
                        std::fabs(ts.store_rec[i][4] - f.hl) < 2e-6f);
    EXPECT_EQ(found, r.kept);
  }
}

TEST(PlinnarMonoclinic, TreobDispatchesTheStageAndHandsOverItsStore) {
  plinnar_run run;
  problem(run, mp_form(), 19, 16);
  run.ts.SHORT = 0, run.ts.MONO = -130;
  treob(run);
  EXPECT_EQ(run.ts.stage_saved, 0);
  EXPECT_GT(run.ts.n_stored, 0);
  EXPECT_EQ(run.ts.MRESONE, run.ts.n_stored);
  EXPECT_EQ(run.ts.base_set_no, 2);
}

TEST(PlinnarMonoclinic, WholeRunSameListingsAndWindowsOnOneAndManyThreads) {
  // The lines of the mP form as sin²θ; the negative-VOL mode with every
  // trial listed: the monoclinic stage at both volumes, its adaptive limits,
  // the evaluations after each base-line set (MERIT out of reach: none is
  // accepted, the run goes on to the triclinic tests).
  std::vector<float> q;
  const quad_form f = mp_form();
  for (int h = -5; h <= 5; ++h)
    for (int k = 0; k <= 5; ++k)
      for (int l = 0; l <= 5; ++l) {
        if (l == 0 && (h < 0 || (h == 0 && k == 0))) continue;
        q.push_back(f.A * h * h + f.B * k * k + f.C * l * l + f.hl * h * l);
      }
  std::sort(q.begin(), q.end());
  std::string text = "MONOCLINIC THREADS\n";
  float last = -1;
  int n = 0;
  for (float v : q) {
    if (v - last <= 0.00002f || n == 25) continue;
    char b[32];
    std::snprintf(b, sizeof b, "%12.7f\n", static_cast<double>(v));
    text += b;
    last = v, ++n;
  }
  text += "0.0\nCHOICE=0,VOL=-1000.,LIST=1,IQ=14,MERIT=99999,\nEND*\n";
  const auto dir = std::filesystem::temp_directory_path() / ("plinnar_mono_threads_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct result {
    std::string out, cnd;
    std::vector<std::string> windows;
  };
  auto run_with = [&](int threads) {
    set_runner_threads(threads);
    const auto path = dir / "mono.inp";
    std::ofstream(path) << text;
    result r;
    plinnar_front front;
    front.window = [&r](int kind, std::string_view line) { r.windows.push_back(std::to_string(kind) + std::string(line)); };
    front.end_dialog = [] {};
    plinnar_run run;
    EXPECT_EQ(plinnar_program(front, path.string(), &run), plinnar_end::normal);
    auto read = [](const std::filesystem::path& p) {
      std::ifstream in(p);
      std::stringstream ss;
      ss << in.rdbuf();
      return ss.str();
    };
    r.out = read(dir / "mono.out");
    r.cnd = read(dir / "mono.cnd");
    return r;
  };
  const result one = run_with(1), many = run_with(8);
  set_runner_threads(0);
  std::filesystem::remove_all(dir);
  EXPECT_GT(count_of(one.out, " NEW MONOCLINIC VOLUME LIMIT="), 0);
  EXPECT_GT(count_of(one.windows, "1 MONOCLINIC TEST. K="), 100);
  EXPECT_EQ(one.out, many.out);
  EXPECT_EQ(one.cnd, many.cnd);
  EXPECT_EQ(one.windows, many.windows);
}
