// The reduced forms and the reduction, the stage control, the difference
// analysis, the evaluation's rulings and the problem loop (negative volume,
// two problems, the names of the listings).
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
#include "base/paths.h"
#include "indexing/trial/plinnar_driver.h"
#include "indexing/trial/plinnar_eval.h"
#include "indexing/trial/plinnar_input.h"
#include "indexing/trial/plinnar_reduction.h"
#include "indexing/trial/plinnar_search.h"

using namespace plinnar;
namespace fs = std::filesystem;

namespace {

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

std::vector<std::string> lines_of(const std::string& text) { return split_lines(text); }

// sin²θ lines of a form up to qmax, in the input's free layout (CHOICE=0).
std::string sin2_input(const std::string& title, const std::vector<float>& q, const std::string& keys) {
  std::string t = title + "\n";
  char b[32];
  for (float x : q) {
    std::snprintf(b, sizeof b, "%12.7f\n", static_cast<double>(x));
    t += b;
  }
  return t + "0.0\nCHOICE=0," + keys + "END*\n";
}

// The distinct sin²θ of a hexagonal (stage 4) or orthorhombic (stage 3) form
// up to qmax, lowest first, at most n.
std::vector<float> form_lines(int stage, float A, float B, float C, float qmax, std::size_t n) {
  std::vector<float> q;
  for (int h = 0; h <= 12; ++h)
    for (int k = 0; k <= 12; ++k)
      for (int l = 0; l <= 12; ++l) {
        if (h + k + l == 0) continue;
        const float v = stage == 4 ? A * float(h * h + h * k + k * k) + B * float(l * l)
                                   : A * float(h * h) + B * float(k * k) + C * float(l * l);
        if (v > qmax) continue;
        bool seen = false;
        for (float w : q) seen = seen || std::fabs(w - v) < 0.0006f;
        if (!seen) q.push_back(v);
      }
  std::sort(q.begin(), q.end());
  if (q.size() > n) q.resize(n);
  return q;
}

plinnar_run read_run(const std::string& text) {
  plinnar_run run;
  run.in.path = "test.inp";
  run.in.lines = split_lines(text);
  EXPECT_EQ(pwinl(run), read_status::ok);
  return run;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reduced forms and the conventional cell.

TEST(PlinnarForms, EdgeCasesOfTheClassification) {
  struct row {
    cell_metric m;
    int type, form, cls;
  };
  const row rows[] = {
      {{10, -3.5f, 10, -3.5f, 10, -3}, 2, 6, 5},       // D = E != F: not form 4 (tetragonal I)
      {{10, -2, 12, -1.5f, 15, 0}, 2, 44, 11},         // |F| <= t, no row of 32..37: triclinic
      {{10, 1, 10, 2, 10, 5}, 1, 29, 7},               // A = B = C type 1 through every group
      {{10, -3, 15, 0, 15, 0}, 2, 23, 10},             // E and F exactly zero
      {{10, -3, 15, -0.002f, 15, 0}, 2, 25, 7},        // E within t but not zero: not form 23
      {{10, -4, 12, -3, 15, -4}, 2, 43, 7},            // form 43 with |F| > t
      {{10, 5, 10, 5, 10, 5}, 1, 1, 1},
  };
  for (const auto& r : rows) {
    int f = 0, c = 0;
    form(r.m, r.type, f, c, reduction_tolerance);
    EXPECT_EQ(f, r.form) << r.m.A << " " << r.m.D << " " << r.m.E << " " << r.m.F;
    EXPECT_EQ(c, r.cls) << f;
  }
}

TEST(PlinnarForms, TransZeroesAndNormalisesSigns) {
  struct row {
    cell_metric in;
    float D, E, F;
    int type;
  };
  const row rows[] = {
      {{10, 1, 10, 2, 10, 3}, 1, 2, 3, 1},
      {{10, -1, 10, -2, 10, 3}, 1, 2, 3, 1},          // two negatives: all positive
      {{10, -1, 10, 2, 10, 3}, -1, -2, -3, 2},        // one negative: all negative
      {{10, -1, 10, -2, 10, -3}, -1, -2, -3, 2},
      {{10, 1, 10, 0, 10, 3}, -1, 0, -3, 2},          // a zero: all -|value|
      {{10, 0.0009f, 10, 2, 10, 3}, 0, -2, -3, 2},    // below 0.001 A**2: zero
      {{100, 0.005f, 100, 2, 100, 3}, 0, -2, -3, 2},  // a cosine of 5e-5: zero
  };
  for (const auto& r : rows) {
    cell_metric m = r.in;
    int type = 0;
    trans(m, type);
    EXPECT_FLOAT_EQ(m.D, r.D);
    EXPECT_FLOAT_EQ(m.E, r.E);
    EXPECT_FLOAT_EQ(m.F, r.F);
    EXPECT_EQ(type, r.type);
  }
}

TEST(PlinnarForms, OrdnaOrdersTheAxesWithTheirProducts) {
  // Each axis carries its own products: a with (E, F), b with (D, F), c with (D, E).
  struct row {
    float A, B, C;
  };
  for (const row& r : {row{3, 2, 1}, row{2, 3, 1}, row{3, 1, 2}, row{1, 3, 2}, row{2, 1, 3}, row{1, 2, 3}}) {
    // Each product carries a code of the two axes it joins: x y + x + y.
    auto code = [](float x, float y) { return x * y + x + y; };
    cell_metric m{r.A, code(r.B, r.C), r.B, code(r.A, r.C), r.C, code(r.A, r.B)};
    ordna(m);
    EXPECT_EQ(m.A, 1);
    EXPECT_EQ(m.B, 2);
    EXPECT_EQ(m.C, 3);
    EXPECT_EQ(m.D, 11);  // b·c of the ordered axes
    EXPECT_EQ(m.E, 7);
    EXPECT_EQ(m.F, 5);
  }
}

TEST(PlinnarForms, CellAnglesAndAxisConventions) {
  float a, b, c, al, be, ga;
  cell({25, 0.0004f, 36, 0, 49, 0}, a, b, c, al, be, ga, 57.29576f, 0);
  EXPECT_EQ(al, 90.0f);  // a cosine below 0.0001: exactly 90
  // Hexagonal with gamma 120 on the b, c pair: b and c change places.
  cell({25, 0, 49, -17.5f, 49, 0}, a, b, c, al, be, ga, 57.29576f, 9);
  EXPECT_EQ(be, 90.0f);
  EXPECT_NEAR(ga, 120.0f, 1e-3f);
  EXPECT_FLOAT_EQ(b, 7.0f);
  // Monoclinic with its angle in gamma: beta and gamma (b and c) change places.
  cell({25, 0, 36, 0, 49, -6}, a, b, c, al, be, ga, 57.29576f, 14);
  EXPECT_EQ(ga, 90.0f);
  EXPECT_GT(be, 90.0f);
  EXPECT_FLOAT_EQ(b, 7.0f);
  EXPECT_FLOAT_EQ(c, 6.0f);
}

TEST(PlinnarReduction, MonoclinicBlockInBothListings) {
  plinnar_io io;
  float a = 5, b = 6, c = 7, al = 90, be = 100, ga = 90;
  reduction_result r;
  reduct(io, a, b, c, al, be, ga, &r);
  EXPECT_EQ(io.out, io.cnd);
  EXPECT_TRUE(io.info_window.empty());
  EXPECT_EQ(r.reduced_form, 33);
  EXPECT_EQ(r.lattice_class, 14);
  EXPECT_NEAR(a, 7, 1e-4);
  EXPECT_NEAR(b, 6, 1e-4);
  EXPECT_NEAR(c, 5, 1e-4);
  EXPECT_NEAR(be, 100, 1e-3);
  const auto l = lines_of(io.cnd);
  ASSERT_GE(l.size(), 26u);
  EXPECT_EQ(l[0], " The following unit cell reduction is ONLY valid if,");
  EXPECT_EQ(l[4], " reduction program separately. ");
  EXPECT_EQ(l[5], "");
  EXPECT_EQ(l[6], "       *** INPUT CELL *** ");
  EXPECT_EQ(l[7], "      A=  5.00000 B=  6.00000 C=  7.00000");
  EXPECT_EQ(l[8], "      ALFA= 90.000 BETA=100.000 GAMMA= 90.000");
  EXPECT_EQ(l[9], "      TOLERANCE=0.0500");
  EXPECT_EQ(l[11], "      VOLUME OF INPUT CELL=    206.81 A3");
  EXPECT_EQ(l[13], "       *** REDUCED-CELL *** ");
  EXPECT_EQ(l[15], "      ALFA= 90.0000 BETA=100.0001 GAMMA= 90.0000");
  EXPECT_EQ(l[19], "      REDUCED FORM NUMBER = 33 INT.TAB.1,SECT. 5.1");
  EXPECT_EQ(l[21], "       *** CONVENTIONAL CELL  (METRIC SYMMETRY) *** ");
  EXPECT_EQ(l[22], "      MONOCLINIC P");
  EXPECT_EQ(l[23], "      A=  7.00000 B=  6.00000 C=  5.00000");
  EXPECT_EQ(l.back(), "      VOLUME OF THE CONVENTIONAL CELL=    206.81 A3");
}

TEST(PlinnarReduction, OneSpaceDiagonalPassThenTheInputCellStays) {
  // c' = c + 7a of an orthogonal 5 x 6 x 7 cell: no matrix of the search
  // (entries up to 3) reaches the reduced cell, from either basis.
  plinnar_io io;
  const float c2 = std::sqrt(49.0f + 35.0f * 35.0f);
  float a = 5, b = 6, c = c2, al = 90, be = std::acos(35.0f / c2) * 57.29578f, ga = 90;
  reduction_result r;
  reduct(io, a, b, c, al, be, ga, &r);
  EXPECT_EQ(r.found, 0);
  EXPECT_EQ(count_of(io.out, " SPACE DIAGONAL TEST "), 1);
  EXPECT_EQ(count_of(io.cnd, " SPACE DIAGONAL TEST "), 0);
  EXPECT_EQ(count_of(io.out, "      .... WARNING IMPOSSIBLE DATA....."), 1);
  EXPECT_EQ(count_of(io.cnd, "      .... WARNING IMPOSSIBLE DATA....."), 1);
  EXPECT_NEAR(r.reduced.C, c2 * c2, 0.01f);  // the input cell, ordered
  EXPECT_NEAR(r.reduced_volume, 210.0f, 0.05f);
}

TEST(PlinnarReduction, AReducedCellIsItsOwnReducedCell) {
  cell_metric in{20, -3, 30, -4, 40, -5}, red;
  int type = 0, found = 0;
  trans(in, type);
  plinnar_io io;
  nycell(in, red, reduction_tolerance, type, found, io);
  EXPECT_EQ(found, 1);
  EXPECT_FLOAT_EQ(red.A, 20);
  EXPECT_FLOAT_EQ(red.D, -3);
  EXPECT_FLOAT_EQ(red.C, 40);
  EXPECT_TRUE(io.out.empty());
}

// ---------------------------------------------------------------------------
// Stage control and difference analysis.

TEST(PlinnarStages, TreocAdvancesByStageAndVolumePhase) {
  struct row {
    int stage, vol_phase, stage_after, phase_after;
  };
  const row rows[] = {{1, 0, 2, 0}, {2, 0, 4, 0}, {4, 0, 3, 0}, {3, 0, 5, 0}, {1, 1, 1, 2}, {1, 2, 2, 1},
                      {2, 1, 2, 2}, {2, 2, 4, 1}, {4, 1, 4, 2}, {4, 2, 3, 1}, {3, 1, 3, 2}, {3, 2, 5, 1}};
  for (const auto& r : rows) {
    plinnar_run run;
    run.ts.stage = r.stage;
    run.tp.vol_phase = r.vol_phase;
    int next = 0;
    treoc(run, next);
    EXPECT_EQ(next, 2);
    EXPECT_EQ(run.ts.stage, r.stage_after) << r.stage << " " << r.vol_phase;
    EXPECT_EQ(run.tp.vol_phase, r.phase_after) << r.stage << " " << r.vol_phase;
  }
}

TEST(PlinnarStages, TreocTakesTheStoredTrialsInRankOrder) {
  plinnar_run run;
  run.ts.stage = 3;
  run.ts.n_stored = run.ts.MRESONE = 2;
  const float rows[3][4] = {{0, 0, 0, 0}, {0, 0.03f, 0.02f, 0.01f}, {0, 0.06f, 0.05f, 0.04f}};
  for (int r = 1; r <= 2; ++r)
    for (int w = 1; w <= 3; ++w) run.ts.store_rec[r][w] = rows[r][w];
  int next = 0;
  treoc(run, next);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(run.ts.final_mode, 3);
  EXPECT_FLOAT_EQ(run.ts.trial_form.A, 0.01f);  // ascending: A from element 3
  EXPECT_FLOAT_EQ(run.ts.trial_form.C, 0.03f);
  treoc(run, next);
  EXPECT_FLOAT_EQ(run.ts.trial_form.A, 0.04f);
  EXPECT_EQ(run.ts.n_stored, 0);
  // The monoclinic stage over: the difference analysis unless VOL was negative.
  run.ts.stage = run.ts.saved_stage = 5;
  run.ts.stage_saved = 1;
  run.ts.mono_pass = 3;
  run.ts.USE = 3;
  treoc(run, next);
  EXPECT_EQ(next, 3);
  EXPECT_EQ(count_of(run.io.out, " PROGRAM FOR DIFFERENCE ANALYSIS"), 1);
  run.tp.neg_vol = 1;
  treoc(run, next);
  EXPECT_EQ(count_of(run.io.out, " PROGRAM FOR DIFFERENCE ANALYSIS"), 1);
}

TEST(PlinnarStages, DifferenceAnalysisTable) {
  plinnar_run run;
  run.ts.USE = 3;
  run.ts.D2 = 0.0004f;
  run.ts.id2 = 40;
  run.ts.isq_test[1] = 1000, run.ts.isq_test[2] = 2000, run.ts.isq_test[3] = 4000;
  difference_analysis(run);
  const auto l = lines_of(run.io.out);
  ASSERT_EQ(l.size(), 13u);
  EXPECT_EQ(l[0], " PROGRAM FOR DIFFERENCE ANALYSIS");
  EXPECT_EQ(l[1].size(), 57u);
  EXPECT_EQ(l[2], " NUMBER OF SINE SQUARE(THETA) USED=    3");
  EXPECT_EQ(l[3], "  DELTA=X/16 IF THIS IS LESS THAN   0.00040 OTHERWISE DELTA=   0.00040");
  EXPECT_EQ(l[4], "   NR MULT. DIFF.TABLE");
  // The two entries 1000 index the five others; each row stands further right
  // the nearer its difference comes to the largest test line.
  EXPECT_EQ(l[5], "    1    5" + std::string(54, ' ') + " 0.010000");
  EXPECT_EQ(l[6], "    2    5" + std::string(54, ' ') + " 0.010000");
  EXPECT_EQ(l[7], "    3    2" + std::string(72, ' ') + " 0.020000");
  EXPECT_EQ(l[9], "    5    0" + std::string(81, ' ') + " 0.040000");
  EXPECT_EQ(l[10], "    6    0" + std::string(81, ' ') + " 0.030000");
  EXPECT_EQ(l[11], "  NO SOLUTION ACCEPTED.....THINK! ");
  EXPECT_EQ(l[12], " TEST FINISHED");
  EXPECT_EQ(run.io.cnd, "  NO SOLUTION ACCEPTED.....THINK! \n");
  EXPECT_EQ(run.io.info_window, std::vector<std::string>{" NO SOLUTION ACCEPTED.....THINK!"});
}

TEST(PlinnarStages, DifferenceAnalysisLevelsAndOneTestLine) {
  plinnar_run run;
  run.ts.USE = 3;
  run.ts.id2 = 40;
  run.ts.isq_test[1] = 1000, run.ts.isq_test[2] = 1130, run.ts.isq_test[3] = 4000;
  difference_analysis(run);
  // 130 lies between 0.66667**9 and 0.66667**8 of 4000: level 9, a gap of 9.
  EXPECT_EQ(count_of(run.io.out, "    0" + std::string(9, ' ') + " 0.001300\n"), 1);
  plinnar_run one;
  one.ts.USE = 1;
  one.ts.isq_test[1] = 2500;
  difference_analysis(one);
  const auto l = lines_of(one.io.out);
  ASSERT_EQ(l.size(), 8u);  // the line's own value is the only entry
  EXPECT_EQ(l[5], "    1    0" + std::string(81, ' ') + " 0.025000");
}

TEST(PlinnarStages, TreocTriclinicWords) {
  plinnar_run run;
  run.ts.stage = 6;
  run.ts.n_stored = run.ts.MRESONE = 1;
  for (int w = 1; w <= 7; ++w) run.ts.store_rec[1][w] = 0.01f * float(w);
  int next = 0;
  treoc(run, next);
  const quad_form& f = run.ts.trial_form;
  EXPECT_FLOAT_EQ(f.A, 0.01f);
  EXPECT_FLOAT_EQ(f.B, 0.02f);
  EXPECT_FLOAT_EQ(f.C, 0.03f);
  EXPECT_FLOAT_EQ(f.hk, 0.04f);
  EXPECT_FLOAT_EQ(f.hl, 0.05f);
  EXPECT_FLOAT_EQ(f.kl, 0.06f);
}

TEST(PlinnarStages, DifferenceAnalysisSkipsAZeroDifference) {
  plinnar_run run;
  run.ts.USE = 3;
  run.ts.id2 = 40;
  run.ts.isq_test[1] = 1000, run.ts.isq_test[2] = 1000, run.ts.isq_test[3] = 3000;  // a line given twice
  difference_analysis(run);
  const auto l = lines_of(run.io.out);
  ASSERT_EQ(l.size(), 12u);  // five rows of six entries
  EXPECT_EQ(l[5].substr(0, 10), "    1    4");  // 1000 indexes 1000, 2000, 2000, 3000
}

// ---------------------------------------------------------------------------
// The evaluation.

TEST(PlinnarEvaluation, OrthoHexagonalRerunGivesTheDoubleEdge) {
  // Lines of a hexagonal cell a = 5, c = 7 evaluated as its ortho-hexagonal
  // cell (A = 3 B): the re-run takes A := (A + 3B)/6, the smallest hexagonal
  // lattice that indexes every line of the orthorhombic one: edge 2a.
  const float wave = 1.5405981f, a = 5, c = 7;
  const float Ah = wave * wave / (3 * a * a), Cl = wave * wave / (4 * c * c);
  auto run = read_run(sin2_input("HEX", form_lines(4, Ah, Cl, 0, 0.3f, 30), "MERIT=1,NIX=5,IDIV=0,"));
  run.ts.stage = 3;
  run.ts.final_mode = 3;
  run.ts.trial_form = quad_form{Ah * 0.75f, Ah * 0.25f, Cl, 0, 0, 0};
  cell_result cr;
  treod(run, &cr);
  EXPECT_EQ(count_of(run.io.out, " TEST OF HEXAGONAL SYMMETRY"), 1);
  EXPECT_EQ(run.ts.stage, 4);
  EXPECT_EQ(run.ts.final_action, 2);
  EXPECT_NEAR(cr.a, 2 * a, 0.002f);
  EXPECT_NEAR(cr.c, c, 0.002f);
  EXPECT_EQ(cr.gamma, 120.0f);
}

TEST(PlinnarEvaluation, SingularNormalEquationsEndTheRefinement) {
  // Only hk0 lines lie in range: the l² column of the normal equations is
  // empty. The refinement stops and the cell is reported as not refined.
  const float A = 0.01f, B = 0.013f, C = 2.0f;
  auto run = read_run(sin2_input("HK0", form_lines(3, A, B, C, 0.25f, 20), "MERIT=1,NIX=5,IDIV=0,"));
  run.ts.stage = 3;
  run.ts.final_mode = 3;
  run.ts.trial_form = quad_form{A, B, C, 0, 0, 0};
  treod(run);
  EXPECT_GE(count_of(run.io.out, " NOT REFINED UNIT CELL "), 1);
  EXPECT_EQ(count_of(run.io.out, "NUMBER OF SINGLE INDEXED LINES"), 0);
  EXPECT_FLOAT_EQ(run.ts.trial_form.C, C);  // no partly eliminated solution taken
}

TEST(PlinnarEvaluation, AMonoclinicLatticeRefinesInTheTriclinicStage) {
  // A monoclinic lattice (alpha = beta = 90, gamma = 82.87) as a triclinic
  // candidate: hkl and h-kl, hkl and -hkl coincide, so no single-indexed line
  // carries hl or kl. Those terms are 0 and the cell is refined.
  const float wave = 1.5405981f;
  const quad_form t{0.021174f, 0.011548f, 0.006163f, 0, -0.003882f, 0};
  std::vector<float> q;
  for (int h = -3; h <= 3; ++h)
    for (int k = -3; k <= 3; ++k)
      for (int l = 0; l <= 3; ++l) {
        const float v = calc_sin2(t, 6, h, k, l);
        if (v <= 0 || v > 0.085f) continue;
        bool seen = false;
        for (float w : q) seen = seen || std::fabs(w - v) < 0.0006f;
        if (!seen) q.push_back(v);
      }
  std::sort(q.begin(), q.end());
  auto run = read_run(sin2_input("MONO", q, "MERIT=1,NIX=5,IDIV=0,"));
  run.ts.stage = 6;
  run.ts.final_mode = 3;
  run.ts.trial_form = quad_form{t.A * 1.0002f, t.B * 0.9998f, t.C * 1.0001f, 0.00001f, t.hk, -0.00001f};
  cell_result cr;
  treod(run, &cr);
  EXPECT_EQ(count_of(run.io.out, " NOT REFINED UNIT CELL "), 0);
  EXPECT_GE(count_of(run.io.out + run.io.cnd, "NUMBER OF SINGLE INDEXED LINES"), 1);
  EXPECT_EQ(run.ts.final_action, 2);
  EXPECT_NEAR(run.ts.trial_form.A, t.A, 2e-6f);
  EXPECT_EQ(run.ts.trial_form.hl, 0.0f);
  EXPECT_EQ(run.ts.trial_form.kl, 0.0f);
  EXPECT_NEAR(cr.a, wave / (2 * std::sqrt(t.A * (1 - t.hk * t.hk / (4 * t.A * t.B)))), 0.001f);
  EXPECT_NEAR(cr.alpha, 90.0f, 0.001f);
  EXPECT_NEAR(cr.beta, 90.0f, 0.001f);
  EXPECT_NEAR(cr.gamma, 82.87f, 0.01f);
}

TEST(PlinnarEvaluation, ANonPositiveCoefficientRejectsTheCandidate) {
  auto run = read_run(sin2_input("NEG", {0.01f, 0.02f, 0.03f, 0.04f, 0.05f}, "IDIV=0,"));
  struct row {
    int stage;
    quad_form f;
  };
  for (const row& r : {row{3, {-0.01f, 0.02f, 0.03f}}, row{3, {0.01f, 0, 0.03f}}, row{3, {0.01f, 0.02f, -1}},
                       row{2, {0.01f, -0.02f, 0}}, row{4, {0.01f, 0, 0}}, row{1, {0, 0, 0}}}) {
    const quad_form& f = r.f;
    run.ts.stage = r.stage;
    run.ts.final_mode = 3;
    run.ts.trial_form = f;
    const std::string before = run.io.out;
    treod(run);
    EXPECT_EQ(run.ts.final_action, 1);
    EXPECT_EQ(run.io.out, before);
  }
}

// ---------------------------------------------------------------------------
// The problem loop.

class PlinnarProgram : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("plinnar_program_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  static std::string read(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  plinnar_end run_file(const std::string& path, plinnar_run& run, std::vector<std::string>* boxes = nullptr) {
    plinnar_front front;
    front.box = [boxes](std::string_view t, std::string_view) {
      if (boxes) boxes->emplace_back(t);
    };
    front.end_dialog = [] {};
    return plinnar_program(front, path, &run);
  }
};

// Cubic lines: a = 6 A, every h²+k²+l² up to 19 (sin²θ 0.31).
std::string cubic_text(const std::string& title, const std::string& keys) {
  const float A = 1.5405981f * 1.5405981f / 144;
  std::vector<float> q;
  for (int n : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19}) q.push_back(A * float(n));
  return sin2_input(title, q, keys);
}

TEST_F(PlinnarProgram, NegativeVolumeRunsEachStageTwice) {
  // IQ out of reach: no trial is stored, every stage runs.
  const std::string path = write("neg.inp", cubic_text("NEG", "VOL=-800.,IQ=30,"));
  plinnar_run run;
  EXPECT_EQ(run_file(path, run), plinnar_end::normal);
  std::vector<std::string> heads;
  for (const auto& l : lines_of(run.io.out))
    if (l.compare(0, 4, " ** ") == 0) heads.push_back(l);
  const std::vector<std::string> want = {
      " ** CUBIC TEST ********************* MAX. VOLUME=  400.", " ** CUBIC TEST ********************* MAX. VOLUME=  800.",
      " ** TETRAGONAL TEST **************** MAX. VOLUME=  400.", " ** TETRAGONAL TEST **************** MAX. VOLUME=  800.",
      " ** HEXAGONAL TEST ***************** MAX. VOLUME=  400.", " ** HEXAGONAL TEST ***************** MAX. VOLUME=  800.",
      " ** ORTHORHOMBIC TEST ************** MAX. VOLUME=  400.", " ** ORTHORHOMBIC TEST ************** MAX. VOLUME=  800.",
      " ** MONOCLINIC TEST **************** MAX. VOLUME=  400.", " ** MONOCLINIC TEST **************** MAX. VOLUME=  800.",
      " ** TRICLINIC TEST ***************** MAX. VOLUME=  800."};
  EXPECT_EQ(heads, want);
  // The monoclinic stage with beta up to 135 deg and seven base-line sets,
  // then again with the full volume and the dominant-zone test.
  EXPECT_EQ(count_of(run.io.out, " MAX BETA ALLOWED=  135 DEG.\n"), 2);
  EXPECT_EQ(count_of(run.io.out, " SELECTED BASE LINES=  1  2  3  7\n"), 2);
  EXPECT_EQ(std::count(run.io.main_window.begin(), run.io.main_window.end(), " MONOCLINIC DOMINANT ZONE TEST"), 2);
  EXPECT_EQ(count_of(run.io.out, "DIFFERENCE ANALYSIS"), 0);
  // The monoclinic stage over, the negative-volume mode asks for the triclinic step.
  EXPECT_EQ(count_of(run.io.out, " END OF TRICLINIC TEST "), 1);
  EXPECT_EQ(count_of(run.io.cnd, " END OF TRICLINIC TEST "), 1);
  EXPECT_EQ(count_of(run.io.out, " NUMBER OF CELLS WITH "), 1);
  // The listings on disk hold what the run wrote.
  EXPECT_EQ(read(dir / "neg.out"), run.io.out);
  EXPECT_EQ(read(dir / "neg.cnd"), run.io.cnd);
}

// A stop asked for during a search (the window's close box) ends the run after
// the stage it came in: no later stage and no further problem; the listings
// say so and are written, the run ends normally and the request is cleared.
TEST_F(PlinnarProgram, AStopAskedForEndsTheRunAfterItsStage) {
  const std::string neg = write("neg.inp", cubic_text("NEG", "VOL=-800.,IQ=30,"));
  plinnar_run whole;
  int whole_calls = 0;
  {
    plinnar_front front;
    front.end_dialog = [] {};
    front.keep_alive = [&] { ++whole_calls; };
    EXPECT_EQ(plinnar_program(front, neg, &whole), plinnar_end::normal);
  }
  ASSERT_GT(whole_calls, 2);  // the searches let the windows serve the user
  const auto heads_of = [](const std::string& out) {
    std::vector<std::string> heads;
    for (const auto& l : lines_of(out))
      if (l.compare(0, 4, " ** ") == 0) heads.push_back(l);
    return heads;
  };
  const auto all_heads = heads_of(whole.io.out);
  const std::string stopped = " ==> THE SEARCH WAS STOPPED ON REQUEST";
  EXPECT_EQ(count_of(whole.io.out, stopped), 0);
  for (int stop_at : {1, whole_calls / 2, whole_calls}) {
    SCOPED_TRACE(stop_at);
    plinnar_run run;
    int calls = 0;
    plinnar_front front;
    front.end_dialog = [] {};
    front.keep_alive = [&] {
      if (++calls == stop_at) request_run_stop();
    };
    EXPECT_EQ(plinnar_program(front, neg, &run), plinnar_end::normal);
    EXPECT_FALSE(run_stop_requested());
    EXPECT_LE(calls, whole_calls);
    const auto heads = heads_of(run.io.out);
    ASSERT_FALSE(heads.empty());
    ASSERT_LE(heads.size(), all_heads.size());
    EXPECT_TRUE(std::equal(heads.begin(), heads.end(), all_heads.begin()));  // the stages up to the stop
    if (stop_at < whole_calls) EXPECT_LT(heads.size(), all_heads.size());
    EXPECT_EQ(count_of(run.io.out, stopped), 1);
    EXPECT_EQ(count_of(run.io.cnd, stopped), 1);
    EXPECT_EQ(std::count(run.io.main_window.begin(), run.io.main_window.end(), stopped), 1);
    EXPECT_EQ(read(dir / "neg.out"), run.io.out);
  }
  // Two problems: a stop in the first leaves the second unread.
  const std::string two =
      write("two.inp", cubic_text("FIRST", "CONTINUE=1,VOL=-800.,IQ=30,") + cubic_text("SECOND", "VOL=800.,"));
  plinnar_run run;
  plinnar_front front;
  front.end_dialog = [] {};
  front.keep_alive = [] { request_run_stop(); };
  EXPECT_EQ(plinnar_program(front, two, &run), plinnar_end::normal);
  EXPECT_EQ(run.io.out.find("SECOND"), std::string::npos);
  EXPECT_EQ(count_of(run.io.out, stopped), 1);
  EXPECT_FALSE(run_stop_requested());
}

TEST_F(PlinnarProgram, PositiveVolumeWithoutASolutionEndsWithTheDifferenceAnalysis) {
  const std::string path = write("none.inp", cubic_text("NONE", "VOL=800.,IQ=30,"));
  plinnar_run run;
  EXPECT_EQ(run_file(path, run), plinnar_end::normal);
  EXPECT_EQ(count_of(run.io.out, " PROGRAM FOR DIFFERENCE ANALYSIS"), 1);
  EXPECT_EQ(count_of(run.io.cnd, "  NO SOLUTION ACCEPTED.....THINK! "), 1);
  EXPECT_EQ(count_of(run.io.cnd, "CYCLE RESULTS"), 0);
}

TEST_F(PlinnarProgram, TwoProblemsWithContinue) {
  const std::string path =
      write("two.inp", cubic_text("FIRST", "CONTINUE=1,VOL=800.,") + cubic_text("SECOND", "VOL=800.,"));
  plinnar_run run;
  EXPECT_EQ(run_file(path, run), plinnar_end::normal);
  for (const std::string* t : {&run.io.out, &run.io.cnd}) {
    EXPECT_EQ(count_of(*t, " END OF INDEXING CALCULATIONS"), 2);
    EXPECT_EQ(count_of(*t, " SET KS=0 TO CHECK THE SOLUTION..... "), 2);
    EXPECT_LT(t->find("FIRST"), t->find("SECOND"));
  }
  // The refined cubic cell of both: a = 4.
  EXPECT_EQ(count_of(run.io.cnd, "   A =  6.000000"), 2);
}

TEST_F(PlinnarProgram, AMissingFileAndAReadingErrorEndAbnormally) {
  plinnar_run run;
  std::vector<std::string> boxes;
  const std::string missing = (dir / "none.inp").string();
  EXPECT_EQ(run_file(missing, run, &boxes), plinnar_end::abnormal);
  EXPECT_EQ(boxes, std::vector<std::string>{"ERROR OPENING Plinnar INPUT FILE: " + missing});
  EXPECT_FALSE(fs::exists(dir / "none.out"));
  EXPECT_FALSE(fs::exists(dir / "none.cnd"));
  // No END*: the reading error names the last card.
  const std::string path = write("cut.inp", "CUT\n0.01\n0.02\n0.0\nCHOICE=0,\n");
  plinnar_run run2;
  boxes.clear();
  EXPECT_EQ(run_file(path, run2, &boxes), plinnar_end::abnormal);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], " ! ERROR READING THE " + path + " FILE AT LINE  5: THE FILE ENDS BEFORE THE END* CARD !");
}

TEST(PlinnarNames, ResultNamesFromTheFileNameOnly) {
  struct row {
    std::string path, dir, prefix;
  };
  const row rows[] = {
      {"a.b.INP", "", "a"},
      {"data/v1.2/x.inp", "data/v1.2/", "data/v1.2/x"},
      {"\"C:\\dir.1\\x.y.INP\"", "C:\\dir.1\\", "C:\\dir.1\\x"},
      {"plain", "", "plain"},
  };
  for (const auto& r : rows) {
    const run_names n = result_names(r.path);
    EXPECT_EQ(n.input_dir, r.dir) << r.path;
    EXPECT_EQ(n.prefix, r.prefix) << r.path;
    EXPECT_EQ(n.out_path, r.prefix + ".out");
    EXPECT_EQ(n.cnd_path, r.prefix + ".cnd");
    EXPECT_EQ(n.pcr_path, r.prefix + "_plinnar.pcr");
    EXPECT_EQ(n.cry_path, r.prefix + "_plinnar.cry");
    EXPECT_EQ(n.expo_path, r.prefix + "_expo.in");
  }
  EXPECT_EQ(result_names("\"q.inp\"").input_path, "q.inp");
}

TEST(PlinnarForms, SpecialConditionsTable) {
  struct row {
    cell_metric in;
    int type;
    float D, E, F;
    int type_after;
  };
  const row rows[] = {
      {{10, 6, 12, 1, 15, 4}, 1, 6, 3, 4, 1},         // |D| = B/2: E := F - E
      {{10, 1, 12, 5, 15, 4}, 1, 3, 5, 4, 1},         // |E| = A/2: D := F - D
      {{10, 1, 12, 4, 15, 5}, 1, 3, 4, 5, 1},         // |F| = A/2: D := E - D
      {{10, -6, 12, -1, 15, -2}, 2, 6, 3, 2, 1},      // type 2, |D| = B/2
      {{10, -1, 12, -5, 15, -2}, 2, 3, 5, 2, 1},      // type 2, |E| = A/2
      {{10, -1, 12, -2, 15, -5}, 2, 3, 2, 5, 1},      // type 2, |F| = A/2
      {{10, -7, 12, -2, 15, -2}, 2, -3, -6, -2, 2},   // |D| + |E| + |F| = (A + B)/2
      {{10, -3, 10, -1, 15, -2}, 2, -1, -3, -2, 2},   // A = B: |D| <= |E|
      {{10, -1, 12, -3, 12, -2}, 2, -1, -2, -3, 2},   // B = C: |E| <= |F|
  };
  for (const auto& r : rows) {
    cell_metric m = r.in;
    int type = r.type;
    scond(m, reduction_tolerance, type);
    EXPECT_FLOAT_EQ(m.D, r.D) << r.in.D << " " << r.in.E << " " << r.in.F;
    EXPECT_FLOAT_EQ(m.E, r.E) << r.in.D << " " << r.in.E << " " << r.in.F;
    EXPECT_FLOAT_EQ(m.F, r.F) << r.in.D << " " << r.in.E << " " << r.in.F;
    EXPECT_EQ(type, r.type_after);
  }
}

TEST(PlinnarForms, TransintAxisOrders) {
  const cell_metric m{1, 2, 3, 4, 5, 6};  // A 1, D 2, B 3, E 4, C 5, F 6
  struct row {
    int cls, type, k;
    cell_metric out;
  };
  const row rows[] = {
      {11, 1, 1, {3, -4, 5, -6, 1, 2}},  // (b, c, a) with two signs
      {11, 2, 2, {3, 4, 5, 6, 1, 2}},
      {14, 2, 3, {5, 6, 3, 4, 1, 2}},    // (c, b, a)
      {6, 2, 4, {3, 4, 5, 6, 1, 2}},
      {12, 2, 4, {3, 4, 5, 6, 1, 2}},
      {13, 2, 4, {3, 4, 5, 6, 1, 2}},
      {7, 2, 0, {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& r : rows) {
    cell_metric out;
    int k = -1;
    transint(m, out, r.cls, r.type, k);
    EXPECT_EQ(k, r.k) << r.cls;
    EXPECT_FLOAT_EQ(out.A, r.out.A) << r.cls;
    EXPECT_FLOAT_EQ(out.D, r.out.D) << r.cls;
    EXPECT_FLOAT_EQ(out.B, r.out.B) << r.cls;
    EXPECT_FLOAT_EQ(out.E, r.out.E) << r.cls;
    EXPECT_FLOAT_EQ(out.C, r.out.C) << r.cls;
    EXPECT_FLOAT_EQ(out.F, r.out.F) << r.cls;
  }
}

TEST(PlinnarReduction, OrthorhombicIConventionalCellInItsAxisOrder) {
  // An orthorhombic I lattice (the metric of form 8): the final cell takes the
  // conventional axes in the order (b, c, a).
  plinnar_io io;
  float a, b, c, al, be, ga;
  const cell_metric m{10, -2, 10, -3, 10, -5};
  // a, b, c and the angles of the metric itself
  auto to_cell = [](const cell_metric& g, float* p) {
    p[0] = std::sqrt(g.A), p[1] = std::sqrt(g.B), p[2] = std::sqrt(g.C);
    p[3] = std::acos(g.D / (p[1] * p[2])) * 57.29578f;
    p[4] = std::acos(g.E / (p[0] * p[2])) * 57.29578f;
    p[5] = std::acos(g.F / (p[0] * p[1])) * 57.29578f;
  };
  float p[6];
  to_cell(m, p);
  a = p[0], b = p[1], c = p[2], al = p[3], be = p[4], ga = p[5];
  reduction_result r;
  reduct(io, a, b, c, al, be, ga, &r);
  EXPECT_EQ(r.lattice_class, 6);
  EXPECT_NEAR(a * a, r.conventional.B, 0.01f);
  EXPECT_NEAR(b * b, r.conventional.C, 0.01f);
  EXPECT_NEAR(c * c, r.conventional.A, 0.01f);
  EXPECT_NE(r.conventional.A, r.conventional.B);
  EXPECT_EQ(count_of(io.cnd, "      ORTHORHOMBIC I"), 1);
}

TEST(PlinnarEvaluation, OrthorhombicCandidatesReRunInHigherSymmetry) {
  const float wave = 1.5405981f, s = wave * wave / 4;
  struct row {
    const char* heading;
    int stage;
    float a, c;                 // the cell reported
    quad_form trial;            // the orthorhombic candidate
    quad_form lines;            // the orthorhombic form of the observed lines
    const char* hint;
  };
  const float At = s / 25, Ct = s / 49, Ac = s / 36;
  const row rows[] = {
      // B = C: A := (B + C)/2, B := the old A.
      {" TEST OF TETRAGONAL SYMMETRY", 2, 5, 7, {Ct, At, At}, {At, At, Ct}, " SET KS=0 AND THS=0"},
      // A = B = C: cubic.
      {" TEST OF CUBIC SYMMETRY", 1, 6, 6, {Ac, Ac, Ac}, {Ac, Ac, Ac}, " SET KS=0 TO CHECK THE SOLUTION..... "},
  };
  for (const auto& r : rows) {
    auto run = read_run(
        sin2_input("SYM", form_lines(3, r.lines.A, r.lines.B, r.lines.C, 0.3f, 40), "MERIT=1,NIX=5,IDIV=0,"));
    run.ts.stage = 3;
    run.ts.final_mode = 3;
    run.ts.trial_form = r.trial;
    cell_result cr;
    treod(run, &cr);
    EXPECT_EQ(count_of(run.io.out, r.heading), 1) << r.heading;
    EXPECT_EQ(run.ts.stage, r.stage);
    EXPECT_EQ(run.ts.final_action, 2);
    EXPECT_NEAR(cr.a, r.a, 1e-3f) << r.heading;
    EXPECT_NEAR(cr.c, r.c, 1e-3f) << r.heading;
    EXPECT_EQ(count_of(run.io.cnd, r.hint), 1) << r.heading;
    EXPECT_EQ(count_of(run.io.cnd, " AND RUN Plinnar ONCE MORE. "), 1);
  }
}

TEST_F(PlinnarProgram, TheCondensedListingGetsOnlyTheAcceptedCandidate) {
  const std::string path = write("one.inp", cubic_text("ONE", "VOL=-800.,"));
  plinnar_run run;
  EXPECT_EQ(run_file(path, run), plinnar_end::normal);
  // Accepted once, refined again with all 17 lines: one refined block, one
  // line listing of 17 calculated lines, after the acceptance.
  EXPECT_EQ(count_of(run.io.cnd, "NUMBER OF SINGLE INDEXED LINES"), 1);
  EXPECT_LT(run.io.cnd.find(" THIS MAY BE THE SOLUTION !!! "), run.io.cnd.find("NUMBER OF SINGLE INDEXED LINES"));
  EXPECT_EQ(count_of(run.io.cnd, " NUMBER OF CALC. LINES =   17"), 1);
  EXPECT_EQ(count_of(run.io.cnd, " NUMBER OF OBS. LINES =   17"), 1);
  // A reported solution ends the problem: no second volume phase, no
  // triclinic step of the negative-volume mode.
  EXPECT_EQ(count_of(run.io.out, " ** CUBIC TEST "), 1);
  EXPECT_EQ(count_of(run.io.out, "TRICLINIC TEST"), 1);  // the summary line only
  EXPECT_EQ(count_of(run.io.out, " END OF TRICLINIC"), 0);
}

// ---------------------------------------------------------------------------
// The search.

namespace {

// A run whose observed lines are exactly these (no higher-order screening),
// with the test lines and limits the reader derives.
plinnar_run search_run(const std::vector<float>& q, const std::string& keys) {
  auto run = read_run(sin2_input("SEARCH", {0.01f, 0.02f, 0.03f}, keys));
  auto& ts = run.ts;
  ts.n_lines = static_cast<int>(q.size());
  for (int i = 1; i <= ts.n_lines; ++i) ts.sin2_obs[i] = q[static_cast<std::size_t>(i - 1)];
  ts.USE = std::min(ts.n_lines, 19);
  ts.IQ = ts.USE - 3;
  for (int i = 1; i <= ts.USE; ++i) ts.isq_test[i] = static_cast<int>(ts.sin2_obs[i] * 100000.0f + 0.5f);
  ts.isq_limit = ts.isq_test[ts.USE] + 60;
  return run;
}

bool stored(const trial_state& ts, float w1, float w2, float w3) {
  for (int r = 1; r <= ts.n_stored; ++r)
    if (std::fabs(ts.store_rec[r][1] - w1) < 2e-6f && std::fabs(ts.store_rec[r][2] - w2) < 2e-6f &&
        std::fabs(ts.store_rec[r][3] - w3) < 2e-6f)
      return true;
  return false;
}

}  // namespace

TEST(PlinnarSearch, CubicTestStoresTheCellAndListsItsTrials) {
  const float A = 1.5405981f * 1.5405981f / 144;
  std::vector<float> q;
  for (int n : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19}) q.push_back(A * float(n));
  for (int list : {0, 1}) {
    auto run = search_run(q, "VOL=800.,LIST=" + std::to_string(list) + ",");
    run.ts.stage = 1;
    treob(run);
    EXPECT_GE(run.ts.n_stored, 1);
    EXPECT_EQ(run.ts.MRESONE, run.ts.n_stored);
    EXPECT_EQ(run.ts.stage_saved, 0);
    EXPECT_NEAR(run.ts.store_rec[1][1], A, 1e-6f);  // all lines indexed, the smallest such cell first
    int listed = 0;
    for (const auto& l : run.io.main_window) listed += l.rfind(" CUBIC TEST.K=", 0) == 0;
    for (const auto& l : run.io.info_window) EXPECT_NE(l.rfind(" CUBIC TEST.K=", 0), 0u);
    if (list == 0) {
      EXPECT_EQ(listed, 0);
    } else {
      EXPECT_GE(listed, run.ts.n_stored);
      const auto& m = run.io.main_window;
      const auto head = std::find(m.begin(), m.end(), " ** CUBIC TEST ********************* MAX. VOLUME=  800.");
      ASSERT_NE(head, m.end());
      EXPECT_EQ(*(head + 1), " CUBIC TEST.K= 17 X=  0.016482");  // the first trial: line 1 as (1 0 0)
    }
    EXPECT_EQ(count_of(run.io.cnd, " SELECTED BASE LINES (1) (2)"), 1);
    EXPECT_EQ(count_of(run.io.cnd, " BASE LINE ONE.(HKL)-MAX=    4    4    4 MAX H+K+L=    6"), 1);
  }
}

TEST(PlinnarSearch, TetragonalAndOrthorhombicTestsStoreTheirCells) {
  const float At = 0.0131f, Ct = 0.0077f;
  auto tet = search_run(form_lines(3, At, At, Ct, 0.3f, 25), "VOL=2000.,");
  tet.ts.stage = 2;
  treob(tet);
  EXPECT_TRUE(stored(tet.ts, At, Ct, At));
  const float A = 0.0133f, B = 0.0171f, C = 0.0229f;
  // The true volume bounds the orthorhombic test: the cell is stored with
  // VOL above its volume, not with VOL below it.
  const float V = 1.5405981f * 1.5405981f * 1.5405981f / (8 * std::sqrt(A * B * C));
  for (float vol : {1.1f * V, 0.9f * V}) {
    auto run = search_run(form_lines(3, A, B, C, 0.3f, 25), "VOL=" + std::to_string(vol) + ",");
    run.ts.stage = 3;
    treob(run);
    EXPECT_EQ(stored(run.ts, C, B, A), vol > V) << vol;
    EXPECT_EQ(count_of(run.io.cnd, " SELECTED BASE LINES (1,2,3) (1,2,4) (1,2,5) (1,3,4) (2,3,4) (1,2,6) "), 1);
  }
}

TEST(PlinnarSearch, OrthorhombicDominantZone) {
  // Lines 1 to 5 in the hk0 zone, line 6 the first with l != 0; the base-line
  // sets find nothing (their first limits are zero): the zone part alone
  // stores the cell.
  const float A = 0.01f, B = 0.0137f, C = 0.061f;
  const std::vector<float> q = {A, B, A + B, A + 4 * B, 4 * A + B, C, A + C, B + C, 4 * A + 4 * B, A + B + C,
                                9 * A, 4 * A + C, 9 * B, A + 9 * B, 4 * B + C, 9 * A + B};
  auto run = search_run(q, "VOL=3000.,OH1=0,OK1=0,OL1=0,");
  run.ts.stage = 3;
  treob(run);
  EXPECT_TRUE(stored(run.ts, C, B, A));
  auto& m = run.io.main_window;
  const auto start = std::find(m.begin(), m.end(), " ORTHORHOMBIC DOMINANT ZONE TEST");
  ASSERT_NE(start, m.end());
  EXPECT_EQ(*(start + 1), " END OF ORTHORHOMBIC DOMINANT ZONE TEST");
  // OS1 = 0: the header lines, nothing else.
  auto none = search_run(q, "VOL=3000.,OS1=0,");
  none.ts.stage = 3;
  treob(none);
  EXPECT_EQ(none.ts.n_stored, 0);
  EXPECT_EQ(std::find(none.io.main_window.begin(), none.io.main_window.end(), " ORTHORHOMBIC DOMINANT ZONE TEST"),
            none.io.main_window.end());
  EXPECT_EQ(count_of(none.io.out, " BASE LINE THREE.(HKL)-MAX="), 1);
}

TEST_F(PlinnarProgram, OneRemovedLineGetsTheSingularReminder) {
  const float A = 1.5405981f * 1.5405981f / 144;
  std::vector<float> q;
  for (int n : {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 17, 18, 19}) q.push_back(A * float(n));
  const std::string path = write("rem.inp", sin2_input("REM", q, "VOL=800.,"));
  plinnar_run run;
  EXPECT_EQ(run_file(path, run), plinnar_end::normal);
  EXPECT_EQ(run.tp.n_removed, 1);
  for (const std::string* t : {&run.io.out, &run.io.cnd})
    EXPECT_EQ(count_of(*t, " DO NOT FORGET TO ADD THE DELETED LINE IN THE FINAL REFINEMENTS\n\n"), 1);
  EXPECT_EQ(count_of(run.io.cnd, "DELETED LINES"), 0);
  EXPECT_EQ(count_of(run.io.cnd, " SET KS=0 TO CHECK THE SOLUTION..... \n AND RUN Plinnar ONCE MORE. \n"), 1);
}

TEST_F(PlinnarProgram, TheCondensedListingKeepsItsLinePlaces) {
  // What the export reads back: the eighth line after " CYCLE RESULTS" is the
  // "  A =" line of the refined block, and the nearest line before it with
  // "** " in columns 2 to 4 is the stage heading.
  const std::string path = write("places.inp", cubic_text("PLACES", "VOL=800.,"));
  plinnar_run run;
  EXPECT_EQ(run_file(path, run), plinnar_end::normal);
  const auto l = lines_of(run.io.cnd);
  const auto c = std::find(l.begin(), l.end(), " CYCLE RESULTS");
  ASSERT_NE(c, l.end());
  ASSERT_LT(c + 10, l.end());
  EXPECT_EQ((c + 8)->substr(0, 6), "   A =");
  EXPECT_EQ((c + 9)->substr(0, 6), "   B =");
  EXPECT_EQ((c + 10)->substr(0, 6), "   C =");
  auto h = c;
  while (h != l.begin() && !(h->size() >= 4 && h->compare(1, 3, "** ") == 0)) --h;
  EXPECT_EQ(h->substr(0, 17), " ** CUBIC TEST **");
}

TEST(PlinnarEvaluation, PossibleLinesAreCountedPastAFullLineList) {
  // A large orthorhombic cell with wide tolerances: more than 270 calculated
  // lines match. The list stops at 270 entries; the possible lines of the
  // figures of merit still count every triple up to the last line.
  const float A = 0.001f, B = 0.0013f, C = 0.0017f;
  std::vector<float> all;
  for (int h = 0; h <= 12; ++h)
    for (int k = 0; k <= 12; ++k)
      for (int l = 0; l <= 12; ++l)
        if (h + k + l > 0) all.push_back(A * float(h * h) + B * float(k * k) + C * float(l * l));
  std::sort(all.begin(), all.end());
  std::vector<float> q;  // 100 lines spread over the first 0.1 of sin²θ
  for (float v : all)
    if (v <= 0.1f && (q.empty() || v - q.back() > 0.0009f)) q.push_back(v);
  ASSERT_GE(q.size(), 60u);
  auto run = read_run(sin2_input("BIG", q, "D1=0.0005,D2=0.0005,MERIT=1,NIX=100,IDIV=0,VOL=20000.,CEM=30.,"));
  run.ts.stage = 3;
  run.ts.final_mode = 3;
  run.ts.trial_form = quad_form{A, B, C, 0, 0, 0};
  treod(run);
  ASSERT_EQ(run.ts.final_action, 2);
  ASSERT_EQ(run.ts.stage, 3);
  // The possible lines up to the last observed line, by enumeration: every
  // triple of the refined form (an orthorhombic form has no equivalent pairs).
  const auto& f = run.ts.trial_form;
  const float q_last = run.ts.sin2_obs[run.ts.n_lines];
  int n_possible = 0;
  for (int h = 0; h <= 40; ++h)
    for (int k = 0; k <= 40; ++k)
      for (int l = 0; l <= 40; ++l)
        if (h + k + l > 0 && f.A * float(h * h) + f.B * float(k * k) + f.C * float(l * l) <= q_last) ++n_possible;
  ASSERT_GT(n_possible, 270);
  EXPECT_EQ(count_of(run.io.cnd, " NUMBER OF CALC. LINES =  270"), 1);
  const std::string label = ffmt("(1X,'F',I3,' =')", run.ts.n_lines);
  const auto at = run.io.cnd.rfind(label.substr(0, label.size() - 1));
  ASSERT_NE(at, std::string::npos);
  const auto comma = run.io.cnd.find(',', at);
  EXPECT_EQ(std::stoi(run.io.cnd.substr(comma + 1, 5)), n_possible);
}
