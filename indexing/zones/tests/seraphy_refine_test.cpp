// The lattice refinement on the shared lists: the refined cell against the
// true one, the zero correction recovered with the sign that the advice needs,
// the lattice type from the centring, and the report blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "indexing/zones/tests/seraphy_test_util.h"

using namespace seraphy;
using namespace seraphy::testing;

namespace {

// The reciprocal form (Q units) of an orthogonal cell.
void load_orthogonal(seraphy_state& st, const double* cell, float offset) {
  for (int k = 0; k < 3; ++k) st.lines.work[k + 1] = static_cast<float>(1e4 / (cell[k] * cell[k])) + offset;
  for (int k = 4; k <= 10; ++k) st.lines.work[k] = 0;
}

// Reads the list as a problem (the lists' own wavelength) and leaves its state.
std::unique_ptr<fixture> problem_of(const peak_list& p, const std::string& card2 = "") {
  const std::string card1 = card_builder().at(21, "  1.540598").str();
  auto cards = problem(p.name, card1, card2, p.tth);
  cards.emplace_back("END");
  auto f = std::make_unique<fixture>(cards);
  EXPECT_TRUE(f->read());
  return f;
}

TEST(seraphy_refine, the_refined_cell_is_the_true_cell) {
  // Exact lists: to 0.05 Q units and 0.003 degree; with 2-theta errors of 0.01 to 0.03
  // degree: to 0.1 % and 0.02 degree.
  for (const char* name : {"oP_1_exact", "oP_1_errors", "tP_2_exact", "mP_1_exact"}) {
    const peak_list p = find_list(name);
    if (p.cell[4] != 90.0) continue;  // orthogonal cells only here
    const bool exact = std::string(name).find("exact") != std::string::npos;
    auto f = problem_of(p);
    seraphy_state& st = *f->st;
    load_orthogonal(st, p.cell, 0.4f);  // a start off by 0.4 Q units
    refine(st, 5, 0, 0, 0, 0);
    for (int k = 0; k < 3; ++k) {
      const double q = 1e4 / (p.cell[k] * p.cell[k]);
      EXPECT_NEAR(st.lines.work[k + 1], q, exact ? 0.05 : 1e-3 * q) << name << k;
    }
    EXPECT_EQ(st.lines.lat_type(), 6.0f) << name;  // P
    EXPECT_EQ(st.lines.lat_lines_indexed(), 20.0f) << name;
    EXPECT_GT(st.lines.lat_merit(), 10.0f) << name;
    EXPECT_NEAR(st.thetas.theta_zero * st.consts.deg2t_per_rad, 0.0f, exact ? 0.003 : 0.02) << name;
  }
}

TEST(seraphy_refine, the_zero_correction_is_found_and_printed_with_its_sign) {
  const peak_list p = find_list("oP_1_zero");
  ASSERT_GT(p.zero, 0.02);
  auto f = problem_of(p);
  seraphy_state& st = *f->st;
  load_orthogonal(st, p.cell, 0.0f);
  refine(st, 5, 0, 0, 0, 0);
  refine(st, 2, 0, 1, 0, 0);
  const float z = st.thetas.theta_zero * st.consts.deg2t_per_rad;
  EXPECT_NEAR(z, p.zero, 0.002);
  EXPECT_TRUE(contains(st.out, ffmt("(' ZEROSHIFT IS ',F10.4,'  DEGREES TWOTHETA')", z)));
  EXPECT_GT(z, 0.0f);  // printed as found: enter it with the opposite sign to remove it
  // ZERCOR = -zero on the second parameter card removes it.
  char card2[16];
  std::snprintf(card2, sizeof card2, "%10.4f", -p.zero);
  auto g = problem_of(p, card2);
  seraphy_state& s2 = *g->st;
  load_orthogonal(s2, p.cell, 0.0f);
  refine(s2, 5, 0, 0, 0, 0);
  EXPECT_NEAR(s2.thetas.theta_zero * s2.consts.deg2t_per_rad, 0.0f, 0.002);
  // With ZERREF set the zero correction is not refined.
  const std::string off = card_builder().at(31, "       1.0").str();
  auto h = problem_of(p, off);
  load_orthogonal(*h->st, p.cell, 0.0f);
  refine(*h->st, 5, 0, 1, 0, 0);
  EXPECT_EQ(h->st->thetas.theta_zero, 0.0f);
  EXPECT_FALSE(contains(h->st->out, " ZEROSHIFT IS "));
}

TEST(seraphy_refine, the_lattice_type_follows_the_centring) {
  struct row { const char* name; float type; };
  for (const row r : {row{"oC_1_exact", 3.0f}, row{"oI_1_exact", 4.0f}, row{"cF_2_exact", 5.0f}, row{"oP_2_exact", 6.0f}}) {
    const peak_list p = find_list(r.name);
    auto f = problem_of(p);
    seraphy_state& st = *f->st;
    load_orthogonal(st, p.cell, 0.0f);
    refine(st, 5, 0, 0, 0, 0);
    EXPECT_EQ(st.lines.lat_type(), r.type) << r.name;
    // Later refinements keep the type and leave out the absent reflections.
    const int n_all = st.linstr.N20;
    refine(st, 2, 0, 0, 0, 0);
    if (r.type != 6.0f) {
      EXPECT_LT(st.linstr.N20, n_all) << r.name;
    }
  }
}

TEST(seraphy_refine, refpar_writes_the_solution_report_and_the_all_lines_block) {
  const peak_list p = find_list("oP_1_exact");
  auto f = problem_of(p);
  seraphy_state& st = *f->st;
  load_orthogonal(st, p.cell, 0.2f);
  int nr = 1, all = 0;
  refpar(st, nr, all);  // first refinement: silent
  EXPECT_FALSE(contains(st.out, "SOLUTION NR"));
  st.out.clear();
  refpar(st, nr, all);
  EXPECT_TRUE(contains(st.out, "SOLUTION NR  1"));
  EXPECT_TRUE(contains(st.out, " RECIPROCAL LATTICE CONSTANTS AFTER REFINEMENT"));
  EXPECT_TRUE(contains(st.out, "    *OBSERVED**   "));
  EXPECT_TRUE(contains(st.out, " LIST OF ALL OBSERVED AND CALCULATED LINES UP TO AND INCLUDING THE  20ST."));
  all = 1;
  refpar(st, nr, all);
  EXPECT_TRUE(contains(st.out, " THE BEST SOLUTION IS NOW USED TO TRY AND INDEX ALL LINES. "));
  EXPECT_TRUE(contains(st.out, " TWO CYCLES OF REFINEMENT WITH ALL LINES HAVE BEEN CARRIED OUT."));
  EXPECT_TRUE(contains(st.sum, " THERE ARE  0 UNINDEXED LINES AMONGST THE FIRST 20 INDEXED LINES. "));
  EXPECT_EQ(st.linstr.n_use, 30);
}

}  // namespace

namespace {

TEST(seraphy_threed, the_lattice_stage_accepts_the_true_orthorhombic_lattice) {
  const peak_list p = find_list("oP_1_exact");
  const std::string card1 = card_builder().at(21, "  1.540598").at(34, "1").str();
  auto cards = problem(p.name, card1, "", p.tth);
  cards.emplace_back("END");
  fixture f(cards);
  int NZ1 = 0, NZ2 = 0, NR = 0, NTST = 0, pass = 1, given = 0;
  ASSERT_TRUE(f.read(NZ1, NZ2, NR));
  seraphy_state& st = *f.st;
  aaito1(st, NZ1, NZ2, NR, zone_rows, NTST, pass);
  ASSERT_GT(st.temres.n_combos, 0);
  float PRNTMR = 4.0f, PRNTLN = 14.0f;
  ASSERT_TRUE(lattice_stage(st, given, NR, PRNTMR, PRNTLN, NTST));
  ASSERT_GT(NR, 0);
  EXPECT_TRUE(contains(st.out, " POSSIBLE LATTICES BASED ON THE ABOVE COMBINATION OF ZONES"));
  EXPECT_TRUE(contains(st.out, " LATTICE ACCEPTED.  "));
  // Among the accepted lattices: the true one (any order of the axes), with a high merit.
  std::vector<double> q = {1e4 / (p.cell[0] * p.cell[0]), 1e4 / (p.cell[1] * p.cell[1]), 1e4 / (p.cell[2] * p.cell[2])};
  std::sort(q.begin(), q.end());
  bool found = false;
  for (int i = 1; i <= NR; ++i) {
    std::vector<double> v = {st.temres.ros(i, 1), st.temres.ros(i, 2), st.temres.ros(i, 3)};
    std::sort(v.begin(), v.end());
    bool same = std::fabs(st.temres.ros(i, 4)) + std::fabs(st.temres.ros(i, 5)) + std::fabs(st.temres.ros(i, 6)) < 0.5;
    for (int k = 0; k < 3; ++k) same = same && std::fabs(v[k] - q[k]) < 0.1;
    if (same) {
      found = true;
      EXPECT_GT(st.temres.ros(i, 8), 100.0f);  // merit
      EXPECT_EQ(st.temres.ros(i, 9), 6.0f);    // P
      EXPECT_EQ(st.temres.ros(i, 7), 20.0f);   // every line of the first 20 indexed
    }
  }
  EXPECT_TRUE(found);
}

TEST(seraphy_threed, a_rectangular_combination_fitting_d_zero_gives_d_zero) {
  // An orthorhombic lattice: the combination of its hk0 and h0l zones, D = 0.
  const float A = 268.36f, B = 187.56f, C = 369.38f;
  seraphy_state st;
  st.parms.TOL3 = 4.5f;
  st.parms.q_equal = 0.5f;
  std::vector<float> q;
  for (int h = 0; h <= 3; ++h)
    for (int k = 0; k <= 3; ++k)
      for (int l = 0; l <= 3; ++l)
        if (h + k + l > 0) q.push_back(A * h * h + B * k * k + C * l * l);
  std::sort(q.begin(), q.end());
  q.erase(std::unique(q.begin(), q.end()), q.end());
  st.lines.n_lines = std::min<int>(40, static_cast<int>(q.size()));
  for (int i = 1; i <= st.lines.n_lines; ++i) st.lines.q_obs[i] = q[static_cast<std::size_t>(i - 1)];
  st.temres.n_combos = 4;
  st.temres.ros(4, 1) = A, st.temres.ros(4, 2) = B, st.temres.ros(4, 3) = C;
  st.temres.ros(4, 8) = 12;
  threed(st);
  EXPECT_GE(st.temres.ros(4, 7), static_cast<float>(st.lines.n_lines / 10 + 4));
  EXPECT_NEAR(st.temres.ros(4, 4), 0.0f, 0.5f);
  EXPECT_EQ(st.temres.ros(4, 8), 121.0f);  // pedigree: 10 x code 12 + the first peak
}

}  // namespace

namespace {

TEST(seraphy_refine, the_layer_display_marks_the_indexed_points) {
  const peak_list p = find_list("oP_1_exact");
  auto f = problem_of(p);
  seraphy_state& st = *f->st;
  load_orthogonal(st, p.cell, 0.0f);
  refine(st, 2, 0, 0, 0, 0);
  EXPECT_FALSE(contains(st.out, " LAYER L ="));
  refine(st, 2, 0, 0, 1, 0);
  EXPECT_TRUE(contains(st.out, " LAYER L =  0   *H* UP THE PAGE,  *K* ACROSS THE PAGE"));
  EXPECT_TRUE(contains(st.out, " LAYER L =  1"));
  // Row h = 0 of layer 0: the origin, then (010) with its X (Q = 1e4/b^2 is line 1 or so).
  const std::size_t at = st.out.find(" LAYER L =  0");
  const std::size_t row = st.out.find('\n', at) + 1;
  const std::string line = st.out.substr(row, st.out.find('\n', row) - row);
  EXPECT_EQ(line.substr(0, 9), "0 ***0***") << line;
  EXPECT_EQ(line[17], 'X') << line;
  char q[16];
  std::snprintf(q, sizeof q, "%6.1f", 1e4 / (p.cell[1] * p.cell[1]));
  EXPECT_NE(line.find(q), std::string::npos) << line << " " << q;
}

}  // namespace
