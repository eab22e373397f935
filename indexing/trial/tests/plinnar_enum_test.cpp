// The generators of the trial search: index enumerators, base-line sets and
// the triclinic index assignments.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "indexing/trial/plinnar_enum.h"

using namespace plinnar;

namespace {

using triple = std::array<int, 3>;

// Collects the triples of a generator whose state is the four variables it gets by reference;
// nothing here alters them between calls. The call that sets more to 0 must also zero the indices,
// and its triple is not stored. The guard stops a generator that never ends after 10000 triples.
template <class Gen>
std::vector<triple> drain(Gen gen) {
  std::vector<triple> out;
  int more = 1, h = 0, k = 0, l = 0;
  for (int guard = 0; guard < 10000; ++guard) {
    gen(more, h, k, l);
    if (more == 0) {
      EXPECT_EQ(h, 0);
      EXPECT_EQ(k, 0);
      EXPECT_EQ(l, 0);
      break;
    }
    out.push_back({h, k, l});
  }
  return out;
}

}  // namespace

TEST(PlinnarEnum, Ghkla) {
  // The limits are 3, 2, 0 and the sum bound is 4: (2, 2, 0) just fits, while (3, 2, 0) has sum 5
  // and is absent.
  const auto mode0 = drain([](int& m, int& h, int& k, int& l) { ghkla(3, 2, 0, 4, 0, m, h, k, l); });
  EXPECT_EQ(mode0, (std::vector<triple>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {2, 2, 0}}));
  // Mode 0: h >= k >= l, the sum bound; mode 1: (0, 0, l) without the sum test.
  const auto cubic = drain([](int& m, int& h, int& k, int& l) { ghkla(4, 4, 4, 6, 0, m, h, k, l); });
  std::set<triple> want;
  for (int l = 0; l <= 4; ++l)
    for (int k = l; k <= 4; ++k)
      for (int h = k; h <= 4; ++h)
        if (h + k + l <= 6 && h + k + l > 0) want.insert({h, k, l});
  EXPECT_EQ(std::set<triple>(cubic.begin(), cubic.end()), want);
  // The set comparison ignores order and repeats; equal sizes then show that no triple came twice.
  EXPECT_EQ(cubic.size(), want.size());
  // In mode 1 with sum bound 2, (1, 1, 1) is dropped for its sum of 3, yet (0, 0, 3) stays.
  const auto tetra = drain([](int& m, int& h, int& k, int& l) { ghkla(1, 1, 3, 2, 1, m, h, k, l); });
  EXPECT_EQ(tetra, (std::vector<triple>{{1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 0, 2}, {0, 0, 3}}));
}

TEST(PlinnarEnum, Gehkl) {
  // Mode 2 follows a triple by its twin with negative h only when h and l are both nonzero: (1, 0,
  // 1) brings (-1, 0, 1), but (1, 1, 0) and (0, 1, 1) stand alone.
  const auto got = drain([](int& m, int& h, int& k, int& l) { gehkl(1, 1, 1, 3, 2, m, h, k, l); });
  EXPECT_EQ(got, (std::vector<triple>{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {-1, 0, 1}, {0, 1, 1},
                                      {1, 1, 1}, {-1, 1, 1}}));
  // Mode 1: every triple within the limits and the sum bound, (0, 0, l) aside.
  const auto all = drain([](int& m, int& h, int& k, int& l) { gehkl(2, 2, 3, 3, 1, m, h, k, l); });
  std::set<triple> want;
  for (int l = 0; l <= 3; ++l)
    for (int k = 0; k <= 2; ++k)
      for (int h = 0; h <= 2; ++h)
        if ((h + k + l <= 3 || (h == 0 && k == 0)) && h + k + l > 0) want.insert({h, k, l});
  EXPECT_EQ(std::set<triple>(all.begin(), all.end()), want);
  EXPECT_EQ(all.size(), want.size());
}

TEST(PlinnarEnum, GmhlAndImp) {
  std::vector<std::array<int, 2>> got;
  int more = 1, h = 0, k = 0;
  while (true) {
    gmhl(2, 1, 3, 2, more, h, k);
    if (!more) break;
    got.push_back({h, k});
  }
  // Negative h appears only with k = 1; (1, 0) and (2, 0) have no twin.
  EXPECT_EQ(got, (std::vector<std::array<int, 2>>{{1, 0}, {2, 0}, {0, 1}, {1, 1}, {-1, 1}, {2, 1}, {-2, 1}}));
  struct row {
    int t[6];
    int ok;
  };
  const row rows[] = {{{-1, 0, 0, 1, 0, 0}, 1}, {{1, 0, 0, 0, 0, 1}, 1}, {{1, 0, 1, 0, 1, 1}, 1},
                      {{1, 0, 0, 2, 0, 0}, 1}, {{1, 0, 0, -2, 0, 0}, 1}, {{2, 1, 1, 1, 1, 1}, 0},
                      {{1, 0, 0, 1, 0, 0}, 0}};
  for (const auto& r : rows) {
    // Starting from -1, which is neither answer, makes the check fail if imp leaves ok unset.
    int ok = -1;
    imp(r.t[0], r.t[1], r.t[2], r.t[3], r.t[4], r.t[5], ok);
    EXPECT_EQ(ok, r.ok);
  }
}

TEST(PlinnarEnum, SelAndSele) {
  // set_no is the generator's state: 1 starts the series and 0 ends it, so the call that returns 0
  // adds no set.
  auto sets = [](int select, int n_lines) {
    std::vector<triple> out;
    int set_no = 1, a = 0, b = 0, c = 0;
    while (true) {
      sel(a, b, c, set_no, select, n_lines);
      if (set_no == 0) break;
      out.push_back({a, b, c});
    }
    return out;
  };
  EXPECT_EQ(sets(0, 100), (std::vector<triple>{{1, 2, 3}, {1, 2, 4}, {1, 2, 5}, {1, 3, 4}, {2, 3, 4}, {1, 2, 6}}));
  EXPECT_EQ(sets(4, 100), (std::vector<triple>{{4, 1, 2}, {4, 1, 3}, {4, 2, 3}}));
  // Sets naming lines that were not read are passed over.
  EXPECT_EQ(sets(0, 4), (std::vector<triple>{{1, 2, 3}, {1, 2, 4}, {1, 3, 4}, {2, 3, 4}}));
  EXPECT_EQ(sets(9, 8), (std::vector<triple>{}));

  auto quads = [](int select, int monoset, int n_lines, plinnar_io& io) {
    std::vector<std::array<int, 4>> out;
    int set_no = 1, a = 0, b = 0, c = 0, d = 0;
    while (true) {
      sele(a, b, c, d, set_no, select, monoset, io, n_lines);
      if (set_no == 0) break;
      out.push_back({a, b, c, d});
    }
    return out;
  };
  plinnar_io io;
  // With monoset 5 two sets follow the basic three; 0 gives the three alone, and 7 adds four, as
  // the calls below show.
  EXPECT_EQ(quads(0, 5, 100, io),
            (std::vector<std::array<int, 4>>{{1, 2, 3, 4}, {1, 2, 3, 5}, {1, 2, 4, 5}, {1, 3, 4, 5}, {1, 2, 3, 6}}));
  // Only the sets after the basic three are announced, and the same text goes to both outputs,
  // with one info window entry per set.
  EXPECT_EQ(io.out, " SELECTED BASE LINES=  1  3  4  5\n SELECTED BASE LINES=  1  2  3  6\n");
  EXPECT_EQ(io.cnd, io.out);
  EXPECT_EQ(io.info_window.size(), 2u);
  plinnar_io io2;
  EXPECT_EQ(quads(0, 0, 100, io2).size(), 3u);
  EXPECT_EQ(quads(8, 7, 100, io2),
            (std::vector<std::array<int, 4>>{{8, 1, 2, 3}, {8, 1, 2, 4}, {8, 1, 3, 4}, {1, 3, 4, 5}, {1, 2, 3, 6},
                                             {2, 3, 4, 5}, {1, 2, 3, 7}}));
  plinnar_io io3;
  EXPECT_EQ(quads(0, 7, 5, io3),
            (std::vector<std::array<int, 4>>{{1, 2, 3, 4}, {1, 2, 3, 5}, {1, 2, 4, 5}, {1, 3, 4, 5}, {2, 3, 4, 5}}));
}

TEST(PlinnarEnum, TriclinicLineSets) {
  float s[101] = {};
  // Each value equals its line number, so the values in q5 can be read directly as the lines
  // chosen.
  for (int i = 1; i <= 100; ++i) s[i] = static_cast<float>(i);
  float a = 0, q5[6] = {}, prev[6] = {};
  int state = 0;
  std::vector<std::array<int, 5>> got;
  for (int guard = 0; guard < 20; ++guard) {
    lines(s, a, q5, state, prev, 100);
    if (state == 0) break;
    got.push_back({int(q5[1]), int(q5[2]), int(q5[3]), int(q5[4]), int(q5[5])});
    if (got.size() > 1) {
      // prev must hold the set before the current one; its last value is compared from the second
      // set on.
      EXPECT_EQ(int(prev[5]), got[got.size() - 2][4]);
    }
  }
  EXPECT_EQ(a, 1.0f);
  ASSERT_EQ(got.size(), 9u);
  EXPECT_EQ(got[0], (std::array<int, 5>{2, 3, 4, 5, 6}));
  EXPECT_EQ(got[5], (std::array<int, 5>{2, 3, 5, 6, 8}));
  EXPECT_EQ(got[8], (std::array<int, 5>{2, 3, 5, 7, 8}));
  EXPECT_EQ(int(q5[1]), 2);  // the ending call leaves q5
  EXPECT_EQ(int(q5[5]), 8);
  // Eight lines read: the sets with line 9 are passed over.
  state = 0;
  int n = 0;
  for (int guard = 0; guard < 20; ++guard) {
    lines(s, a, q5, state, prev, 8);
    if (state == 0) break;
    ++n;
  }
  EXPECT_EQ(n, 8);
}

TEST(PlinnarEnum, AmbAssignments) {
  float m[36] = {}, rhs[7] = {}, q5[6] = {0, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f};
  int on = 0, assign[6] = {};
  const float a_line = 0.01f;
  // on is 0 here, which starts the series; later calls pass it back unchanged, and it returns to 0
  // when the assignments run out. Arrays are used from index 1.
  amb(m, rhs, q5, on, a_line, assign);
  EXPECT_EQ(on, 1);
  EXPECT_EQ((std::array<int, 5>{assign[1], assign[2], assign[3], assign[4], assign[5]}),
            (std::array<int, 5>{1, 2, 3, 4, 5}));
  // Row 4 is 1 -1 0: k² = 1, hk = -1; rhs = q5 - A.
  EXPECT_EQ(at6(m, 4, 1), 1.0f);
  EXPECT_EQ(at6(m, 4, 3), -1.0f);
  EXPECT_EQ(at6(m, 4, 2), 0.0f);
  // A is known, so its share moves to the right-hand side: row 4 has h = 1, giving 0.05 - 0.01 =
  // 0.04. Row 1 has h = 0 and keeps 0.02.
  EXPECT_FLOAT_EQ(rhs[4], 0.05f - 0.01f);
  EXPECT_FLOAT_EQ(rhs[1], 0.02f);
  std::vector<std::array<int, 5>> seq{{1, 2, 3, 4, 5}};
  while (true) {
    amb(m, rhs, q5, on, a_line, assign);
    if (on == 0) break;
    seq.push_back({assign[1], assign[2], assign[3], assign[4], assign[5]});
    // Every equation matches its row, changed or not.
    for (int p = 1; p <= 5; ++p) {
      const int* r = amb_rows[assign[p]];
      // m and rhs are carried from call to call without clearing, so a stale equation would show
      // here. ASSERT ends the test at the first mismatch instead of repeating it over thousands of
      // assignments.
      ASSERT_EQ(at6(m, p, 1), float(r[1] * r[1]));
      ASSERT_EQ(at6(m, p, 5), float(r[1] * r[2]));
      ASSERT_FLOAT_EQ(rhs[p], q5[p] - a_line * float(r[0] * r[0]));
    }
  }
  EXPECT_EQ(seq.size(), 9072u);
  // The last position moves first: row 5 gives way to row 6 while the other four stay.
  EXPECT_EQ(seq[1], (std::array<int, 5>{1, 2, 3, 4, 6}));
  EXPECT_EQ(seq.back(), (std::array<int, 5>{5, 8, 7, 12, 11}));
  std::set<std::array<int, 5>> distinct(seq.begin(), seq.end());
  // The count alone could hide repeats; the set proves that the 9072 assignments differ.
  EXPECT_EQ(distinct.size(), seq.size());
}
