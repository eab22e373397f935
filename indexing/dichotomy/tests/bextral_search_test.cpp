// The edge searches on the peak lists of known cells: the true cell is found
// and refined; the index tests' boundary rules; the iteration report.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "indexing/dichotomy/tests/bextral_test_util.h"

using namespace bextral;
using namespace bextral_test;

namespace {

// The cell edges are read from fixed columns of each solution line, 8 characters per edge, and
// compared by position: a cell listed as b, a, c does not match. Callers therefore pass the edges
// in the order the search prints them. Any solution within 0.01 on all three edges is enough; its
// rank is not tested.
bool has_solution(const dichotomy_state& st, double a, double b, double c) {
  for (const std::string& l : ucp_solutions(st.ucp)) {
    const double x = std::stod(l.substr(0, 8)), y = std::stod(l.substr(8, 8)), z = std::stod(l.substr(16, 8));
    if (std::fabs(x - a) < 0.01 && std::fabs(y - b) < 0.01 && std::fabs(z - c) < 0.01) return true;
  }
  return false;
}

// Takes three edges and three angles in degrees. With right angles the root is 1; with gamma = 120
// it is sqrt(1 - 0.25) = 0.866, so the one formula serves the hexagonal lists too.
double volume_of(const double* p) {
  const double d = M_PI / 180, ca = std::cos(p[3] * d), cb = std::cos(p[4] * d), cg = std::cos(p[5] * d);
  return p[0] * p[1] * p[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
}

}  // namespace

TEST(BextralSearch, CubicListsGiveTheirCell) {
  const auto set = load_set();
  // Stops here if the list file has gained or lost a list, before set.at() is asked for a name.
  ASSERT_EQ(set.size(), 130u);
  // state_of estimates no zero shift, so the shifted list keeps its offset during the search; its
  // error line starts with 0.1 instead of 0.04 to let the lines still match.
  for (const char* name : {"cP_1_exact", "cP_2_errors", "cI_2_exact", "cF_1_exact", "cF_2_zero"}) {
    const peak_list& p = set.at(name);
    auto st = state_of(p, std::min<int>(20, p.tth.size()), std::string(name).find("zero") != std::string::npos
                                                             ? "0.1 5 0 0 1" : "0.04 5",
                       static_cast<float>(1.5 * volume_of(p.cell)));
    cubique(*st, st->amaxdd.dlim1, st->amaxdd.amax, static_cast<int>((st->amaxdd.amax - st->amaxdd.dlim1) / 0.4f + 1));
    EXPECT_TRUE(has_solution(*st, p.cell[0], p.cell[0], p.cell[0])) << name << "\n" << st->ucp;
    EXPECT_NE(st->ind.find("ITERATION NUMBER AT EACH DICHOTOMY LEVEL :"), std::string::npos);
  }
}

TEST(BextralSearch, TetragonalAndHexagonalListsGiveTheirCell) {
  const auto set = load_set();
  struct row { const char* name; int system; };
  // The last argument of tethex chooses the system: 1 for hexagonal axes, which the hR list uses
  // as well, and -1 for tetragonal.
  for (const row r : {row{"tP_1_exact", -1}, row{"tP_2_errors", -1}, row{"tI_1_exact", -1}, row{"hP_1_exact", 1},
                      row{"hR_1_exact", 1}}) {
    const peak_list& p = set.at(r.name);
    auto st = state_of(p, std::min<int>(20, p.tth.size()), "0.04 5", static_cast<float>(1.3 * volume_of(p.cell)));
    // The added 1 covers the last partial step: 22.5 / 0.4 + 1 = 57.25 gives 57 steps, which reach
    // 25.3, past the limit of 25.
    const int n = static_cast<int>((25 - 2.5f) / 0.4f + 1);
    tethex(*st, 2.5f, n, n, r.system);
    EXPECT_TRUE(has_solution(*st, p.cell[0], p.cell[1], p.cell[2])) << r.name << "\n" << st->ucp;
  }
}

TEST(BextralSearch, OrthorhombicListGivesItsCell) {
  const auto set = load_set();
  for (const char* name : {"oP_1_exact"}) {
    const peak_list& p = set.at(name);
    auto st = state_of(p, 20, "0.03 5", static_cast<float>(1.1 * volume_of(p.cell)));
    // prepare_pass takes these bounds from the large observed spacings less their errors. No
    // spacing of an orthorhombic cell exceeds its longest edge, so the first edge can start there;
    // the second bound passes over a line that may be the second order of the first.
    const float a0 = st->amaxdd.dlim1, b0 = st->amaxdd.dlim2;
    orthor(*st, a0, b0, 2.5f, static_cast<int>((25 - a0) / 0.4f + 1), static_cast<int>((25 - b0) / 0.4f + 1),
           static_cast<int>((25 - 2.5f) / 0.4f + 1));
    // The longest edge first.
    double e[3] = {p.cell[0], p.cell[1], p.cell[2]};
    std::sort(e, e + 3, std::greater<double>());
    EXPECT_TRUE(has_solution(*st, e[0], e[1], e[2])) << name << "\n" << st->ucp;
  }
}

TEST(BextralSearch, IndexTestBoundsAreInclusive) {
  // One line whose Q window touches the calculated range exactly at either end.
  auto st = new_dichotomy_state();
  auto& c = st->c;
  st->jcount.nfirst = c.nlines = c.ntot = 5;
  c.nimp1 = 1;
  c.hmax5 = c.hmax = 3;
  const long long qa1 = 1000000, qa2 = 900000;  // s = 1: calculated range 900000 .. 1000000
  for (int j = 1; j <= 5; ++j) {
    c.iqobs[j] = static_cast<int>(qa1 * j);
    c.idqobs[j] = 0;
  }
  struct row { int iq, idq; bool indexed; };
  // 899990 + 10 just reaches 900000 and is indexed; 899989 + 10 = 899999 misses it by one. The
  // upper end is tried the same way.
  for (const row r : {row{900000 - 10, 10, true}, row{1000000 + 10, 10, true}, row{900000 - 11, 10, false},
                      row{1000000 + 11, 10, false}}) {
    c.iqobs[1] = r.iq;
    c.idqobs[1] = r.idq;
    cudhkl(*st, qa1, qa2, 1);
    EXPECT_EQ(st->baf.ncand[1][1] > 0, r.indexed) << r.iq;
  }
}

TEST(BextralSearch, UnindexedLinesUpToTheLimit) {
  // Lines of a cubic cell of 4 A plus impurities: with nimp1 = 3 two impurity
  // lines are tolerated, a third rejects the interval.
  auto st = new_dichotomy_state();
  auto& c = st->c;
  const int n = 10;
  st->jcount.nfirst = c.nlines = c.ntot = n;
  c.qscale = 1e8f;
  c.hmax5 = c.hmax = 4;
  // 7 is absent because it is not a sum of three squares.
  const int s[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11};
  for (int j = 1; j <= n; ++j) {
    c.iqobs[j] = static_cast<int>(1e8 * s[j - 1] / 16.0);
    c.idqobs[j] = 1000;
  }
  const long long qa = static_cast<long long>(1e8 / 16.0);
  for (int impurities = 0; impurities <= 3; ++impurities) {
    for (int j = 0; j < impurities; ++j) c.iqobs[6 + j] = static_cast<int>(1e8 * (s[5 + j] + 0.5) / 16.0);
    c.nimp1 = 3;
    cudhkl(*st, qa, qa, 1);
    int unindexed = st->baf.nunind[1];
    for (int j = 6; j <= n; ++j) unindexed += st->baf.ncand[j][1] == 0;
    EXPECT_EQ(unindexed, impurities);
  }
}
