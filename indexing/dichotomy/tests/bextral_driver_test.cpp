// The search driver: volume shells of both modes, the tolerance loop, the
// harmonic second line, the line that ends a pass.
#include <gtest/gtest.h>

#include "indexing/dichotomy/tests/bextral_test_util.h"

using namespace bextral;
using namespace bextral_test;

namespace {

struct run_result { std::unique_ptr<dichotomy_state> st; bxr_input in; };

run_result drive(const std::string& text) {
  run_result r;
  r.st = new_dichotomy_state();
  r.st->clock = [] { return 0; };
  const std::string path = scratch("drive.bxr");
  write_file(path, text);
  EXPECT_TRUE(read_input(*r.st, path, r.in));
  std::remove(path.c_str());
  r.st->jcount.nfirst = r.st->c.nlines;
  search_driver(*r.st, r.in);
  return r;
}

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

std::string lines_text(const std::vector<double>& t) {
  std::string s;
  for (double v : t) s += std::to_string(v) + "\n";
  return s;
}

}  // namespace

TEST(BextralDriver, ShellsOf400WithoutDensity) {
  // A triclinic list searched as tetragonal: no solution, every shell scanned.
  const auto set = load_set();
  const std::string lines = lines_text(set.at("aP_1_exact").tth);
  auto r = drive("t\n20 2 1 1 0 0 0 0\n25 25 25 0 1000 90 125\n1.540598 0 0 0\n0.01 5\n" + lines);
  const std::string& s = r.st->ind;
  // The cubic stage scans 0-1000 at once, the tetragonal one three shells.
  EXPECT_NE(s.find("LOWER BOUND =       0.00 A**3     HIGHER BOUND =    1000.00 A**3"), std::string::npos) << s;
  EXPECT_NE(s.find("LOWER BOUND =       0.00 A**3     HIGHER BOUND =     400.00 A**3"), std::string::npos);
  EXPECT_NE(s.find("LOWER BOUND =     400.00 A**3     HIGHER BOUND =     800.00 A**3"), std::string::npos);
  EXPECT_NE(s.find("LOWER BOUND =     800.00 A**3     HIGHER BOUND =    1000.00 A**3"), std::string::npos);
  EXPECT_EQ(count(s, "TETRAGONAL SYSTEM"), 3);
  EXPECT_EQ(count(s, "NO SOLUTION"), 4);
  EXPECT_NE(s.find("END OF SEARCH FOR CUBIC SOLUTION(S)"), std::string::npos);
  EXPECT_NE(s.find("END OF SEARCH FOR TETRAGONAL AND/OR HEXAGONAL SOLUTION(S)"), std::string::npos);
}

TEST(BextralDriver, ShellsPerFormulaUnitWithDensity) {
  const auto set = load_set();
  const std::string lines = lines_text(set.at("aP_1_exact").tth);
  auto r = drive("t\n20 2 1 0 0 0 0 0\n25 25 25 0 600 90 125\n1.540598 100 1.5 0.05\n0.01 5\n" + lines);
  const std::string& s = r.st->ind;
  EXPECT_NE(s.find("MOLECULAR WEIGHT = 100.0000  MEASURED DENSITY =  1.5000 +-  0.0500 G CM(-3)"), std::string::npos);
  // Shell k: [k * 166.04317 / 1.55, k * 166.04317 / 1.45].
  for (int k = 1; k <= 3; ++k) {
    const double lo = k * 166.04317 / 1.55, hi = k * 166.04317 / 1.45;
    char want[96];
    std::snprintf(want, sizeof want, "LOWER BOUND = %10.2f A**3     HIGHER BOUND = %10.2f A**3", lo, hi);
    EXPECT_NE(s.find(want), std::string::npos) << want << "\n" << s;
  }
  // A density error not below the density stops the run before the searches.
  auto bad = drive("t\n20 2 1 0 0 0 0 0\n25 25 25 0 600 90 125\n1.540598 100 1.0 1.0\n0.01 5\n" + lines);
  EXPECT_TRUE(run_stopped(*bad.st));
  EXPECT_EQ(bad.st->ind.find("SEARCH OF CUBIC"), std::string::npos);
}

TEST(BextralDriver, ToleranceLoopAndHarmonicLine) {
  const auto set = load_set();
  // nimp -2: every search is made with 1, 2 and 3 for nimp1.
  const std::string lines = lines_text(set.at("aP_1_exact").tth);
  auto r = drive("t\n20 2 1 0 0 0 0 0\n25 25 25 0 600 90 125\n1.540598 0 0 0\n0.01 5 -2 0 0\n" + lines);
  EXPECT_EQ(count(r.st->ind, "ITERATION NUMBER AT EACH DICHOTOMY LEVEL :"), 3);
  EXPECT_NE(r.st->ind.find("INPUT LINES: (-) 2"), std::string::npos);
  // A second line that is the second order of the first goes to place N.
  const double c = 12.0, a = 4.1, w = 1.540598;
  std::vector<double> d = {c, c / 2, a, a / std::sqrt(2.0), c / 3};
  std::vector<double> t;
  for (double x : d) t.push_back(2 * std::asin(w / (2 * x)) * 180 / M_PI);
  std::sort(t.begin(), t.end());
  auto h = drive("t\n5 2 0 1 0 0 0 0\n25 25 25 0 600 90 125\n1.540598 0 0 0\n0.01 5\n" + lines_text(t));
  EXPECT_EQ(h.st->c.nlines, 4);
  EXPECT_NEAR(h.st->c.dobs[5], c / 2, 1e-3);  // at the old place N
  EXPECT_EQ(h.st->nkl_.nkl, 1);
  // Every line an order of the first: the pass ends with its message.
  std::vector<double> orders;
  for (int n = 1; n <= 5; ++n) orders.push_back(2 * std::asin(w * n / (2 * 10.0)) * 180 / M_PI);
  auto e = drive("t\n5 2 1 0 0 0 0 0\n25 25 25 0 600 90 125\n1.540598 0 0 0\n0.01 5\n" + lines_text(orders));
  EXPECT_NE(e.st->ind.find(" EXPERIMENTAL ERROR TOO LARGE !"), std::string::npos);
  EXPECT_EQ(e.st->ind.find("SEARCH OF CUBIC"), std::string::npos);
}

TEST(BextralDriver, ZeroShiftHeaderAndFailure) {
  const auto set = load_set();
  const std::string lines = lines_text(set.at("cP_2_exact").tth);
  // A given shift is applied and printed in the pass header.
  auto g = drive("t\n20 2 1 0 0 0 0 0\n25 25 25 0 600 90 125\n1.540598 0 0 0\n0.01 5 0 0.02 0\n" + lines);
  EXPECT_NE(g.st->ind.find(">>>>  SEARCH OF SOLUTIONS WITH A ZERO ERROR ON INPUT DATA = 0.020 Deg. 2Theta"),
            std::string::npos);
  EXPECT_NE(g.st->ind.find("Search No. 1 (1/1)"), std::string::npos);
  EXPECT_NEAR(g.st->c.tthobs[1], set.at("cP_2_exact").tth[0] + 0.02, 1e-4);
  // Exact lines give no shift to estimate: the search says it failed.
  auto f = drive("t\n20 2 1 0 0 0 0 0\n25 25 25 0 600 90 125\n1.540598 0 0 0\n0.01 5 0 1 0\n" +
                 lines_text(two_thetas({7.4512, 7.4512, 7.4512, 90, 90, 90}, 1.540598, 20)));
  EXPECT_NE(f.st->ind.find("THE SEARCH OF A ZERO-POINT SHIFT IS UNSUCCESSFUL."), std::string::npos);
}

TEST(BextralDriver, OneOrTwoPasses) {
  struct row { int nm, np; int passes; float first, second; bool failed; };
  const row rows[] = {
      {1, 1, 1, 0, 0, true},         // too few pairs on both sides
      {1, 4, 1, 0.5f, 0, false},     // the positive shift
      {6, 3, 1, -0.5f, 0, false},    // 6 is more than 3 + 2: the negative one
      {2, 5, 1, 0.5f, 0, false},     // 2 + 2 is less than 5: the positive one
      {3, 3, 2, -0.5f, 0.5f, false},  // equal counts: two passes, the negative first
      {3, 5, 2, 0.5f, -0.5f, false},  // the larger count first
      {4, 1, 1, -0.5f, 0, false},
  };
  for (const row& r : rows) {
    const zero_plan z = zero_decision(r.nm, -0.5f, r.np, 0.5f);
    EXPECT_EQ(z.failed, r.failed) << r.nm << "/" << r.np;
    EXPECT_EQ(z.passes, r.passes) << r.nm << "/" << r.np;
    EXPECT_EQ(z.shift[1], r.first) << r.nm << "/" << r.np;
    EXPECT_EQ(z.shift[2], r.second) << r.nm << "/" << r.np;
  }
}
