// The monoclinic search: bounds of Q over a box against dense sampling, the
// index limits, and the true cells of the monoclinic peak lists.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "indexing/dichotomy/tests/bextral_test_util.h"

using namespace bextral;
using namespace bextral_test;

namespace {
// Builds the bounds for a box of cells, with Q scaled by 1e8 and held as integers: an edge of 5
// gives 1e8/25 = 4000000. The longer edge gives the lower Q, so the ends swap. From 90 degrees
// upwards the cosine falls, so v, from beta1, is the upper one. x1 and x2 are the cross terms of
// least and greatest size, and z1 and z2 the same without the cosine.
mono_box box_of(float a1, float a2, float b1, float b2, float c1, float c2, float beta1, float beta2) {
  const float s = 1e8f;
  auto q = [&](float x) { return static_cast<std::int64_t>(s / (x * x)); };
  mono_box b;
  b.qA1 = q(a2); b.qA2 = q(a1);
  b.qB1 = q(b2); b.qB2 = q(b1);
  b.qC1 = q(c2); b.qC2 = q(c1);
  b.v = std::cos(beta1);
  b.u = std::cos(beta2);
  b.x1 = static_cast<std::int64_t>(2 * s * b.v / (c2 * a2));
  b.x2 = static_cast<std::int64_t>(2 * s * b.u / (c1 * a1));
  b.y1 = static_cast<std::int64_t>(2 * s / (c2 * a1));
  b.y2 = static_cast<std::int64_t>(2 * s / (a2 * c1));
  b.z1 = static_cast<std::int64_t>(2 * s / (c2 * a2));
  b.z2 = static_cast<std::int64_t>(2 * s / (c1 * a1));
  b.A1 = a1; b.A2 = a2; b.C1 = c1; b.C2 = c2;
  return b;
}
}  // namespace

TEST(BextralMono, QBoundsHoldOverTheWholeBox) {
  // Every sampled cell of a box has its Q(hkl) between the bounds (within the
  // truncation and single-precision rounding of the bound formulas).
  std::mt19937 rng(35);
  std::uniform_real_distribution<float> u01(0, 1);
  const float d2r = static_cast<float>(M_PI / 180);
  int checked = 0;
  for (int t = 0; t < 6000; ++t) {
    // Seven box sizes, each half the one before: the edges go from 0.4 down to 0.00625 and beta
    // from 5 degrees down to about 0.08.
    const int level = 1 + t % 7;
    const float w = 0.4f / static_cast<float>(1 << (level - 1)), wb = 5 * d2r / static_cast<float>(1 << (level - 1));
    const float a1 = 3 + 9 * u01(rng), b1 = 3 + 9 * u01(rng), c1 = 2.5f + (a1 - 2.5f) * u01(rng);
    const float beta1 = (90 + 30 * u01(rng)) * d2r;
    const mono_box b = box_of(a1, a1 + w, b1, b1 + w, c1, c1 + w, beta1, beta1 + wb);
    const int h = static_cast<int>(u01(rng) * 6), k = static_cast<int>(u01(rng) * 5);
    const int l = static_cast<int>(u01(rng) * 13) - 6;
    // With h = 0 the cross term vanishes, so a negative l only repeats the Q of the positive one;
    // 0 0 0 is no reflection.
    if ((h == 0 && l < 0) || (h == 0 && k == 0 && l == 0)) continue;
    std::int64_t qmin, qmax;
    mono_qrange(b, h, k, l, 1e8f, qmin, qmax);
    for (int s = 0; s < 40; ++s) {
      const double A = a1 + w * u01(rng), B = b1 + w * u01(rng), C = c1 + w * u01(rng), be = beta1 + wb * u01(rng);
      const double q = 1e8 * (h * h / (A * A) + k * k / (B * B) + l * l / (C * C) - 2.0 * h * l * std::cos(be) / (A * C));
      // The fixed 8 covers the truncation of the integer terms, the relative part the
      // single-precision rounding: at Q = 4000000 the slack is 16.
      const double slack = 8 + 2e-6 * q;
      ASSERT_GE(q, qmin - slack) << t << " h k l " << h << " " << k << " " << l;
      ASSERT_LE(q, qmax + slack) << t << " h k l " << h << " " << k << " " << l;
    }
    ++checked;
  }
  // About 8 % of the draws are skipped, which leaves some 5500. The floor fails the test if the
  // filter ever drops most of them.
  EXPECT_GT(checked, 4000);
}

TEST(BextralMono, MonoclinicListsGiveTheirCell) {
  std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/indexing/data/peak_lists.txt");
  std::string line, name;
  double cell[6]{};
  std::vector<double> tth;
  int tried = 0;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    // A list is gathered line by line: LIST empties the positions, CELL reads the six cell values,
    // lines starting with a digit add a position, and END runs the search on what was gathered.
    if (key == "LIST") { in >> name; tth.clear(); }
    else if (key == "CELL") { for (double& v : cell) in >> v; }
    else if (key == "END") {
      if (name != "mP_1_exact" && name != "mP_2_errors") continue;
      ++tried;
      auto st = new_dichotomy_state();
      std::string text = name + "\n20 2 0 0 0 0 1 0\n25 25 25 0 2500 90 125\n1.540598 0 0 0\n0.04 5\n";
      for (double t : tth) text += std::to_string(t) + "\n";
      const std::string path = scratch(name + ".bxr");
      write_file(path, text);
      bxr_input inp;
      ASSERT_TRUE(read_input(*st, path, inp));
      std::remove(path.c_str());
      // The clock stands still, so no elapsed time enters the run.
      st->clock = [] { return 0; };
      prepare_pass(*st);
      const double s = std::sin(cell[4] * M_PI / 180);
      const double v = cell[0] * cell[1] * cell[2] * s;
      // The volume limit lies 10 % above the true cell, which keeps that cell inside the search
      // and the search short.
      st->c.volmax = static_cast<float>(1.1 * v);
      st->c.vshlow = 0;
      st->c.vshhigh = static_cast<float>(1.1 * v);
      st->mono.monoflag = 1;
      st->mono.monolim = 25;
      const float betalo = 90 * st->c.dtor, betahi = 125 * st->c.dtor;
      // Between 90 and 125 degrees the sine is least at 125, about 0.819, so this is the smallest
      // factor on the edges.
      const float smax = std::sin(betahi);
      const float astart = st->amaxdd.dlim2 * smax;
      int m = 0;
      while (0.4f * m < astart - 2.5f * smax) ++m;
      // cstart lies a whole number of 0.4 steps below astart, at or just under 2.5 smax. With
      // astart = 4.0, m becomes 5 and cstart 2.0, under 2.05.
      const float cstart = astart - 0.4f * m;
      const float lim = static_cast<float>(std::max(cell[0], cell[2]) * s + 0.5);
      monoc1(*st, astart, static_cast<int>((lim - astart) / 0.4f), static_cast<int>((cell[1] + 0.5 - 2.5) / 0.4f),
             cstart, static_cast<int>((lim - cstart) / 0.4f), betahi, betalo, 2.5f);
      // The reduced cell of the true lattice among the solutions.
      bool found = false;
      for (const std::string& l : ucp_solutions(st->ucp)) {
        // The solution lines have columns of 8 characters: three edges first, and beta from
        // character 32.
        const double x = std::stod(l.substr(0, 8)), y = std::stod(l.substr(8, 8)), z = std::stod(l.substr(16, 8));
        const double b = std::stod(l.substr(32, 8));
        const double vv = x * y * z * std::sin(b * M_PI / 180);
        // A monoclinic lattice can be described with other a, c and beta, but b and the volume
        // stay the same, so only these two are compared.
        if (std::fabs(vv - v) < 0.5 && std::fabs(y - cell[1]) < 0.01) found = true;
      }
      EXPECT_TRUE(found) << name << "\n" << st->ucp;
    } else if (!key.empty() && std::isdigit(static_cast<unsigned char>(key[0]))) {
      tth.push_back(std::stod(key));
    }
  }
  // Without this count, a data file that cannot be opened or a renamed list would pass with
  // nothing searched.
  EXPECT_EQ(tried, 2);
}
