// The refinement of candidate cells: refined cells for every crystal system,
// the zero-point shift, repeats, rejections, the second stage, the report and
// the stop after 30 solutions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "indexing/dichotomy/tests/bextral_test_util.h"

using namespace bextral;
using bextral_test::cell;
using bextral_test::fill_level7;
using bextral_test::state_for;

namespace {

// Hands a candidate of the system over as its search does.
void hand_over(dichotomy_state& st, int system, const cell& x) {
  auto& c = st.c;
  const double s = std::sin(x.be * M_PI / 180);
  switch (system) {
    case cubic: c.cpar[1] = float(x.a); break;
    case tetragonal:
    case hexagonal: c.cpar[1] = float(x.a); c.cpar[3] = float(x.c); break;
    case orthorhombic: c.cpar[1] = float(x.a); c.cpar[2] = float(x.b); c.cpar[3] = float(x.c); break;
    case monoclinic:
      c.cpar[1] = float(x.a * s); c.cpar[2] = float(x.b); c.cpar[3] = float(x.c * s); c.cpar[4] = float(x.be);
      break;
    default: {
      const double v[6] = {x.a, x.b, x.c, x.al, x.be, x.ga};
      for (int k = 0; k < 6; ++k) c.tcell[k + 1] = float(v[k]);
      // The triclinic search fills level 8 itself.
      for (int i = 1; i <= st.jcount.nfirst; ++i) {
        st.baf.ncand[i][8] = st.baf.ncand[i][7];
        for (int n = 1; n <= st.baf.ncand[i][7]; ++n)
          for (int q = 1; q <= 3; ++q) st.baf.hklc[i][n][8][q] = st.baf.hklc[i][n][7][q];
      }
      break;
    }
  }
}

const int npar_of[7] = {0, 1, 2, 2, 3, 4, 6};

// The .ucp without the three lines the reader writes.
std::string solution_lines(const std::string& ucp) {
  std::size_t p = 0;
  for (int i = 0; i < 3 && p != std::string::npos; ++i) p = ucp.find('\n', p) + 1;
  return ucp.substr(p);
}

struct sys_case { int system; cell x; cell start; };

}  // namespace

TEST(BextralAffpar, RefinesEveryCrystalSystem) {
  const sys_case cases[] = {
      {cubic, {5.4309, 5.4309, 5.4309, 90, 90, 90}, {5.4329, 5.4329, 5.4329, 90, 90, 90}},
      {tetragonal, {4.5937, 4.5937, 2.9587, 90, 90, 90}, {4.5960, 4.5960, 2.9570, 90, 90, 90}},
      {hexagonal, {4.7589, 4.7589, 12.991, 90, 90, 120}, {4.7600, 4.7600, 12.985, 90, 90, 120}},
      {orthorhombic, {5.2, 6.1, 7.3, 90, 90, 90}, {5.202, 6.098, 7.303, 90, 90, 90}},
      {monoclinic, {6.0, 7.1, 8.2, 90, 104.5, 90}, {6.003, 7.098, 8.204, 90, 104.45, 90}},
      {triclinic, {5.1, 6.2, 7.3, 85, 97, 102}, {5.102, 6.198, 7.303, 85.03, 96.97, 102.02}},
  };
  for (const sys_case& k : cases) {
    auto st = state_for(k.x, 20, 20, "0.01 5");
    ASSERT_TRUE(st) << k.system;
    fill_level7(*st, k.system, k.start);
    hand_over(*st, k.system, k.start);
    affpar(*st, k.system, npar_of[k.system]);
    EXPECT_GT(st->baf.fomm, 5.0f) << "system " << k.system << "\n" << st->ind;
    EXPECT_EQ(st->jcount.nsol, 1) << k.system;
    ASSERT_EQ(st->solut.nsolst, 1) << k.system;
    // The refined direct cell is printed in the listing and in the .ucp line.
    const std::string u = solution_lines(st->ucp);
    ASSERT_FALSE(u.empty()) << k.system;
    float a, b, c, al, be, ga;
    ASSERT_EQ(std::sscanf(u.c_str(), "%8f%8f%8f%8f%8f%8f", &a, &b, &c, &al, &be, &ga), 6) << u;
    EXPECT_NEAR(a, k.x.a, 2e-4) << k.system;
    EXPECT_NEAR(b, k.x.b, 2e-4) << k.system;
    EXPECT_NEAR(c, k.x.c, 5e-4) << k.system;
    EXPECT_NEAR(al, k.x.al, 2e-3) << k.system;
    EXPECT_NEAR(be, k.x.be, 2e-3) << k.system;
    EXPECT_NEAR(ga, k.x.ga, 2e-3) << k.system;
    // A solution lowers the volume limit to its own volume.
    EXPECT_LT(st->c.volmax, 2500.0f);
    if (k.system == monoclinic || k.system == triclinic) {
      EXPECT_NE(st->ind.find("REDUCED CELL :"), std::string::npos);
    }
    // The window line of the solution.
    bool shown = false;
    for (const auto& l : st->win.lines) shown |= l.rfind("  =====>  CELL VOLUME = ", 0) == 0;
    EXPECT_TRUE(shown);
    // A monoclinic candidate comes back with its edges divided by sin(beta).
    if (k.system == monoclinic) {
      EXPECT_NEAR(st->c.cpar[1], k.start.a, 1e-4);
    }
    // A triclinic solution is handed back refined: A = a*^2 of the cell.
    if (k.system == triclinic) {
      EXPECT_NEAR(st->c.tcell[1], k.x.a, 2e-4);
    }

    // The same candidate again is a repeat: dropped without a word.
    const std::string before = st->ind;
    fill_level7(*st, k.system, k.start);
    hand_over(*st, k.system, k.start);
    affpar(*st, k.system, npar_of[k.system]);
    EXPECT_EQ(st->baf.fomm, -1000.0f) << k.system;
    EXPECT_EQ(st->jcount.nsol, 1);
    EXPECT_EQ(st->ind, before);
  }
}

TEST(BextralAffpar, ZeroShiftRefinedWithTheCell) {
  const cell x{4.5937, 4.5937, 2.9587, 90, 90, 90};
  auto st = state_for(x, 20, 20, "0.03 5 0 0 1", 0.03);
  ASSERT_TRUE(st);
  fill_level7(*st, tetragonal, x);
  hand_over(*st, tetragonal, x);
  affpar(*st, tetragonal, 2);
  ASSERT_GT(st->baf.fomm, 5.0f) << st->ind;
  const std::string& s = st->ind;
  // The shift of +0.03 degrees in the lines is refined as a correction of -0.03.
  const std::size_t z = s.find("REFINED ZERO-POINT SHIFT :");
  ASSERT_NE(z, std::string::npos);
  EXPECT_NEAR(std::stof(s.substr(z + 26, 7)), -0.03, 2e-3);
  // Order of the report: title, parameters, deviations, zero, table, counts,
  // discrepancies, figures of merit.
  const char* order[] = {"T E T R A G O N A L", "DIRECT PARAMETERS :", "STANDARD DEVIATIONS :", "REFINED ZERO-POINT SHIFT",
                         "2TH.OBS", "* NUMBER OF LINES", "* MEAN ABSOLUTE DISCREPANCIES", "* FIGURES OF MERIT"};
  std::size_t at = 0;
  for (const char* o : order) {
    const std::size_t p = s.find(o, at);
    ASSERT_NE(p, std::string::npos) << o;
    at = p;
  }
  // The .ucp line carries the zero shift too.
  const std::string u = solution_lines(st->ucp);
  EXPECT_NEAR(std::stof(u.substr(24 + 24 + 4 + 8 + 11 + 5, 8)), -0.03, 2e-3);
}

TEST(BextralAffpar, SecondStageIndexesAllLines) {
  const cell x{5.4309, 5.4309, 5.4309, 90, 90, 90};
  // Twenty lines define N; the file holds 28 of them.
  const cell y{6.1, 6.1, 6.1, 90, 90, 90};
  for (const cell& c : {x, y}) {
    auto st = state_for(c, 20, 28, "0.01 5");
    ASSERT_TRUE(st);
    fill_level7(*st, cubic, c);
    hand_over(*st, cubic, c);
    affpar(*st, cubic, 1);
    ASSERT_GT(st->baf.fomm, 5.0f) << st->ind;
    const std::string& s = st->ind;
    EXPECT_NE(s.find("THE SOLUTION IS NOW USED TO TRY TO INDEX ALL INPUT  28 LINES :"), std::string::npos);
    EXPECT_NE(s.find("* AVERAGE 2-Theta DIFFERENCE FOR INDEXED LINES ="), std::string::npos);
    // More than 20 lines indexed in the second stage: M(20) and F(20) and F(N).
    EXPECT_NE(s.find("1.- M( 20) ="), std::string::npos) << s;
    EXPECT_NE(s.find("3.- F( 28) ="), std::string::npos) << s;
    // One title (stage 0 only), one .ucp line, one window line.
    EXPECT_EQ(s.find("C U B I C"), s.rfind("C U B I C"));
    EXPECT_EQ(std::count(st->ucp.begin(), st->ucp.end(), '\n'), 4);  // three lines of the head and the solution
  }
}

TEST(BextralAffpar, RejectionsLeaveTheCountAndTheListing) {
  const cell x{5.4309, 5.4309, 5.4309, 90, 90, 90};
  struct row { const char* what; float fommin; cell start; int nimp1; };
  const row rows[] = {
      {"M(N) not above FOM", 1.0e6f, x, 1},
      {"a cell that indexes nothing", 5, {7.77, 7.77, 7.77, 90, 90, 90}, 1},
  };
  for (const row& r : rows) {
    auto st = state_for(x, 20, 20, "0.01 5");
    ASSERT_TRUE(st);
    st->jcount.fommin = r.fommin;
    fill_level7(*st, cubic, r.start);
    hand_over(*st, cubic, r.start);
    st->jcount.nsol = 3;
    st->affpar_mem.ncalls = 1;  // not the first candidate of the run
    const std::string ucp = st->ucp;
    affpar(*st, cubic, 1);
    EXPECT_EQ(st->baf.fomm, -1000.0f) << r.what;
    EXPECT_EQ(st->jcount.nsol, 3) << r.what;
    EXPECT_TRUE(st->ind.empty()) << r.what << "\n" << st->ind;
    EXPECT_EQ(st->ucp, ucp);
    EXPECT_EQ(st->c.volmax, 2500.0f);
  }
  // A candidate that is no cell at all.
  auto st = state_for(x, 20, 20, "0.01 5");
  ASSERT_TRUE(st);
  fill_level7(*st, cubic, x);
  st->c.cpar[1] = NAN;
  affpar(*st, cubic, 1);
  EXPECT_EQ(st->baf.fomm, -1000.0f);
  EXPECT_EQ(st->jcount.nsol, 0);
}

TEST(BextralAffpar, ThirtyFirstSolutionEndsTheRun) {
  const cell x{5.4309, 5.4309, 5.4309, 90, 90, 90};
  auto st = state_for(x, 20, 20, "0.01 5");
  ASSERT_TRUE(st);
  fill_level7(*st, cubic, x);
  hand_over(*st, cubic, x);
  st->jcount.nsol = 30;
  int boxes = 0;
  st->win.ctx = &boxes;
  st->win.on_end_box = [](void* c) { ++*static_cast<int*>(c); return false; };  // closed from its frame
  affpar(*st, cubic, 1);
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(run_stopped(*st));
  EXPECT_EQ(st->baf.fomm, -1000.0f);
  EXPECT_EQ(st->jcount.nsol, 30);
  EXPECT_NE(st->ind.find("W A R N I N G   :"), std::string::npos);
  EXPECT_NE(st->ind.find("THE NUMBER OF SOLUTIONS FOUND, WITH M(20) .GT. 5.00, IS GREATER THAN 30."), std::string::npos);
  EXPECT_NE(st->ind.find("--- T O T A L   CALCULATION TIME :"), std::string::npos);
  EXPECT_NE(st->ind.find("BEXTRAL : USEFUL REFERENCES"), std::string::npos);
  EXPECT_EQ(st->ind.find("DIRECT PARAMETERS"), std::string::npos);  // nothing refined after the stop
  // Later candidates are not looked at.
  affpar(*st, cubic, 1);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(st->baf.fomm, -1000.0f);
}

TEST(BextralAffpar, FirstSolutionWithTooFewSingleLinesIsReportedUnrefined) {
  // Two lines only, one parameter and the zero: no degree of freedom.
  const cell x{5.4309, 5.4309, 5.4309, 90, 90, 90};
  auto st = state_for(x, 2, 2, "0.01 0.1 0 0 1");
  ASSERT_TRUE(st);
  fill_level7(*st, cubic, x);
  hand_over(*st, cubic, x);
  const std::string ucp = st->ucp;
  affpar(*st, cubic, 1);
  EXPECT_EQ(st->baf.fomm, -1000.0f);
  EXPECT_EQ(st->jcount.nsol, 0);
  EXPECT_NE(st->ind.find("WARNING ! THE FOLLOWING SOLUTION IS NOT REFINED !"), std::string::npos) << st->ind;
  EXPECT_EQ(st->ucp, ucp);
  // It stays counted as a call: a second such candidate is not the first any more.
  EXPECT_EQ(st->affpar_mem.ncalls, 1);
}

// A line that no triple of the solution indexes is listed with its nearest
// miss: the first triple of the enumeration whose 2-theta is nearest to the
// line's, and the difference calc - obs. The impurity lies between two
// calculated lines, three tenths of the way from the lower one.
TEST(BextralAffpar, TheReportListsTheNearestMissOfAnUnindexedLine) {
  const double wave = 1.540598;
  const sys_case cases[] = {
      {cubic, {5.4309, 5.4309, 5.4309, 90, 90, 90}, {5.4329, 5.4329, 5.4329, 90, 90, 90}},
      {triclinic, {5.1, 6.2, 7.3, 85, 97, 102}, {5.102, 6.198, 7.303, 85.03, 96.97, 102.02}},
  };
  for (const sys_case& k : cases) {
    // The calculated lines of the enumeration's triples, in 2-theta order.
    double g[3][3];
    bextral_test::recip_metric(k.x, g);
    struct calc { double tth; int h, k, l; };
    std::vector<calc> lines;
    for (int h = 0; h <= 8; ++h)
      for (int kk = -8; kk <= 8; ++kk)
        for (int l = -8; l <= 8; ++l) {
          if (k.system == cubic && !(h >= kk && kk >= l && l >= 0)) continue;
          if (k.system == triclinic && (h == 0 && (kk < 0 || (kk == 0 && l <= 0)))) continue;
          if (h == 0 && kk == 0 && l == 0) continue;
          const double s = wave * std::sqrt(bextral_test::qhkl(g, h, kk, l)) / 2;
          if (s < 1) lines.push_back({2 * std::asin(s) * 180 / M_PI, h, kk, l});
        }
    std::sort(lines.begin(), lines.end(), [](const calc& a, const calc& b) { return a.tth < b.tth; });
    // Between the fifth and the twelfth line: a gap of at least 0.5 degrees
    // above a line of one triple.
    std::size_t gap = 4;
    while (lines[gap + 1].tth - lines[gap].tth < 0.5 || lines[gap].tth - lines[gap - 1].tth < 0.01) ++gap;
    ASSERT_LT(gap, 12u) << k.system;
    const calc near = lines[gap];
    const double impurity = near.tth + 0.3 * (lines[gap + 1].tth - near.tth);
    std::vector<double> tth = bextral_test::two_thetas(k.x, wave, 19);
    tth.push_back(impurity);
    std::sort(tth.begin(), tth.end());
    auto st = bextral_test::state_for_lines(tth, 20, "0.01 5", wave);
    ASSERT_TRUE(st) << k.system;
    auto& c = st->c;
    c.nimp1 = 2;  // one line may stay unindexed
    fill_level7(*st, k.system, k.start);
    hand_over(*st, k.system, k.start);
    affpar(*st, k.system, npar_of[k.system]);
    ASSERT_GT(st->baf.fomm, 0.0f) << k.system << "\n" << st->ind;
    // The impurity's row: (h k l), d, '*' * 16, 2-theta, the difference.
    const std::string triple = ffmt("('(',I3,I4,I4,')')", near.h, near.k, near.l);
    const std::size_t at = st->ind.find(triple.substr(0, triple.size() - 1));
    ASSERT_NE(at, std::string::npos) << k.system << ": no row for " << triple << "\n" << st->ind;
    const std::string row = st->ind.substr(at, st->ind.find('\n', at) - at);
    ASSERT_NE(row.find("****************"), std::string::npos) << row;
    float dobs = 0, tobs = 0, dif = 0;
    ASSERT_EQ(std::sscanf(row.c_str() + row.find(')') + 1, "%f ****************%f%f", &dobs, &tobs, &dif), 3) << row;
    EXPECT_NEAR(tobs, impurity, 1e-3) << row;
    EXPECT_NEAR(dif, near.tth - impurity, 5e-3) << row;
  }
}
