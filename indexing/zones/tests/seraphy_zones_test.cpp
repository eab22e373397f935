// Least squares, zone evaluation and zone search: the matrix helpers, the
// zone-map printer, the 2D reduction, the quality count, the F histogram, the
// combination of zones, and a whole zone search on lists of known cells at one
// and at several threads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/parallel_runner.h"
#include "indexing/zones/tests/seraphy_test_util.h"

using namespace seraphy;
using namespace seraphy::testing;

namespace {

TEST(seraphy_lsq, minv_inverts_with_full_pivoting_and_refuses_small_pivots) {
  float M[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4};  // column-major, symmetric
  float det = 0;
  int L[3], MM[3];
  minv(M, 3, det, L, MM);
  EXPECT_NEAR(det, 18.0f, 1e-4);
  const float A[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += A[k * 3 + i] * M[j * 3 + k];
      EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-5) << i << j;
    }
  // A pivot that needs both exchanges.
  float P[4] = {0, 5, 2, 0};
  minv(P, 2, det, L, MM);
  EXPECT_NEAR(det, -10.0f, 1e-5);
  EXPECT_NEAR(P[0], 0.0f, 1e-6);
  EXPECT_NEAR(P[1], 0.5f, 1e-6);
  EXPECT_NEAR(P[2], 0.2f, 1e-6);
  float S[4] = {1, 2, 2, 4.00005f};
  minv(S, 2, det, L, MM);
  EXPECT_EQ(det, 0.0f);
  float T[1] = {1.0e-4f};  // a pivot of 1E-4 is singular, 1.1E-4 is not
  minv(T, 1, det, L, MM);
  EXPECT_EQ(det, 0.0f);
  float U[1] = {1.1e-4f};
  minv(U, 1, det, L, MM);
  EXPECT_NEAR(det, 1.1e-4f, 1e-9);
}

TEST(seraphy_lsq, array_moves_between_leading_dimensions_in_place) {
  float M[16];
  for (int k = 0; k < 16; ++k) M[k] = static_cast<float>(k < 3 ? 0 : -1);
  // A 3x3 matrix in a 4x4 store: column c row r holds 10c + r.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) M[c * 4 + r] = static_cast<float>(10 * c + r);
  array(2, 3, 3, 4, 4, M, M);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_EQ(M[c * 3 + r], static_cast<float>(10 * c + r));
  array(1, 3, 3, 4, 4, M, M);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_EQ(M[c * 4 + r], static_cast<float>(10 * c + r));
}

TEST(seraphy_lsq, wrisp_builds_cells_of_nine_columns) {
  seraphy_state st;
  int pos = 1;
  wrisp(st, pos, 0.05f, 0);
  pos = 2;
  wrisp(st, pos, 123.44f, 0);
  wrisp(st, pos, 0, 1);
  pos = 3;
  wrisp(st, pos, 7.0f, 0);
  wrisp(st, pos, 0, 2);
  ASSERT_EQ(st.out.size(), 134u);
  const std::string l = st.out.substr(0, 133);
  EXPECT_EQ(l.substr(0, 27), "0 ***0***   123.4X     7.0 ");
  EXPECT_EQ(pos, 1);
  // Cell 15 starts a continuation line with a blank control character.
  st.out.clear();
  pos = 15;
  wrisp(st, pos, 1.0f, 0);
  EXPECT_EQ(pos, 1);
  wrisp(st, pos, 0, 2);
  ASSERT_EQ(st.out.size(), 2u * 134u);
  EXPECT_EQ(st.out[0], '0');
  EXPECT_EQ(st.out.substr(134, 9), "     1.0 ");
}

seraphy_state zone_state() {
  seraphy_state st;
  st.parms.q_equal = 0.5f;
  st.parms.abc_min = 2.0f;
  st.evaln.eval_range = 4;
  st.parms.TOL2 = 3.0f;
  return st;
}

TEST(seraphy_zones, norm_reduces_and_rewrites_centred_nets) {
  struct row { float A, B, F, a, b, f; };
  const row rows[] = {
      {100, 150, 30, 100, 150, 30},          // reduced already
      {150, 100, 30, 100, 150, 30},          // axes exchanged
      {100, 150, 150, 37.5f, 62.5f, 0},      // A <= B = F: (B/4, A - B/4, 0)
      {100, 100, 40, 40, 60, 0},             // A = B != F: ((2A-F)/4, (2A+F)/4, 0)
      {100, 300, 250, 100, 150, 50},         // an ordinary reduction step: B' = A + B - F, F' = |F - 2A|
      {100, 150, 0.3f, 100, 150, 0},         // F below q_equal becomes 0
      {100, 150, 0.5f, 100, 150, 0.5f},      // F at q_equal stays
      {1.5f, 150, 40, 1.5f, 150, 40},        // A below abc_min: untouched
  };
  for (const row& r : rows) {
    seraphy_state st = zone_state();
    float A = r.A, B = r.B, F = r.F;
    norm(st, A, B, F);
    EXPECT_NEAR(A, r.a, 1e-3) << r.A << " " << r.B << " " << r.F;
    EXPECT_NEAR(B, r.b, 1e-3) << r.A << " " << r.B << " " << r.F;
    EXPECT_NEAR(F, r.f, 1e-3) << r.A << " " << r.B << " " << r.F;
  }
}

TEST(seraphy_zones, criter_gives_exactly_0_01_when_few_rows_are_observed) {
  seraphy_state st = zone_state();
  st.evaln.zone_rectangular = 1;
  for (int h = 0; h <= 8; ++h)
    for (int k = 0; k <= 8; ++k)
      if (h + k > 0) st.evaln.eval_map(h, k) = -0.2f;
  float q = 0;
  int no = 0, nc = 0;
  criter(st, 1, 1, 0, q, no, nc);
  EXPECT_FLOAT_EQ(q, 0.01f);
  EXPECT_EQ(no, -2);  // nothing observed, minus 2 for a rectangular zone
  // Every position matched with probability 0.5: 1/(0.5^rows * C(n, 0)) grows with the rows.
  for (int h = 0; h <= 8; ++h)
    for (int k = 0; k <= 8; ++k)
      if (h + k > 0) st.evaln.eval_map(h, k) = 0.5f;
  criter(st, 1, 1, 0, q, no, nc);
  EXPECT_EQ(no, nc);
  EXPECT_FLOAT_EQ(q, std::pow(2.0f, static_cast<float>(nc + 2)));
  // The map itself is not consumed: a second call gives the same.
  float q2 = 0;
  int no2 = 0, nc2 = 0;
  criter(st, 1, 1, 0, q2, no2, nc2);
  EXPECT_EQ(q, q2);
  EXPECT_EQ(nc, nc2);
}

TEST(seraphy_zones, rear_combines_zones_that_share_a_row) {
  struct row { float z1[3], z2[3]; bool combined; float common, b, c, e, f; };
  const row rows[] = {
      {{100, 150, 30}, {100.6f, 200, 20}, true, 100.3f, 150, 200, 20, 30},  // A with A
      {{100, 150, 30}, {150.8f, 210, 10}, true, 150.4f, 100, 210, 10, 30},   // B of zone 1 with A of zone 2
      {{100, 150, 30}, {101.5f, 200, 20}, false, 0, 0, 0, 0, 0},             // 1.5 apart: no common row
      {{100, 150, 30}, {280.5f, 300, 0}, true, 280.25f, 100, 300, 0, 230},   // the row A + B + F
  };
  for (const row& r : rows) {
    seraphy_state st;
    float* lat = st.lines.work;
    for (int k = 0; k < 3; ++k) lat[1 + k] = r.z1[k], lat[4 + k] = r.z2[k];
    rear(st);
    if (!r.combined) {
      EXPECT_EQ(lat[4], 0.0f);
      continue;
    }
    EXPECT_EQ(lat[4], r.z2[0]);  // unchanged on success
    EXPECT_NEAR(lat[1], r.common, 1e-3);
    EXPECT_EQ(lat[2], r.b);
    EXPECT_EQ(lat[3], r.c);
    EXPECT_NEAR(lat[5], r.e, 1e-3);
    EXPECT_NEAR(lat[6], r.f, 1e-3);
  }
  seraphy_state st;
  for (int k = 1; k <= 6; ++k) st.lines.work[k] = static_cast<float>(k);
  wissel(st, 1, 2);
  EXPECT_EQ(st.lines.work[1], 2.0f);
  EXPECT_EQ(st.lines.work[4], 5.0f);
  EXPECT_EQ(st.lines.work[5], 4.0f);
}

TEST(seraphy_zones, finzon_finds_the_cross_term_of_a_zone) {
  // Lines of the zone Q = 100 h^2 + 150 k^2 + 40 hk, all (h, k) of small index.
  seraphy_state st = zone_state();
  std::vector<float> q;
  for (int h = -3; h <= 3; ++h)
    for (int k = 0; k <= 3; ++k) {
      if (k == 0 && h <= 0) continue;
      const float v = 100.0f * h * h + 150.0f * k * k + 40.0f * h * k;
      if (v < 1500) q.push_back(v);
    }
  std::sort(q.begin(), q.end());
  q.erase(std::unique(q.begin(), q.end()), q.end());
  st.lines.n_lines = static_cast<int>(q.size());
  for (int i = 0; i < st.lines.n_lines; ++i) st.lines.q_obs[i + 1] = q[static_cast<std::size_t>(i)];
  finzon(st, 100.0f, 150.0f);
  bool found = false;
  for (int k = 1; k <= 5; ++k)
    if (st.lines.work[5 + k] > 0 && std::fabs(st.lines.work[k] - 40.0f) < 0.5f) found = true;
  EXPECT_TRUE(found) << st.lines.work[1] << " " << st.lines.work[2] << " " << st.lines.work[3];
  EXPECT_GE(st.lines.work[6], st.lines.work[7]);  // in descending order of hits
}

TEST(seraphy_zones, onezon_pairs_the_rows_with_the_lines_it_misses) {
  seraphy_state st;
  st.lines.n_lines = 8;
  for (int i = 1; i <= 8; ++i) st.lines.q_obs[i] = 10.0f * i;
  st.temres.zone_indexed[1] = st.temres.zone_indexed[3] = 1;
  onezon(st, 100, 150, 0.0f);  // rectangular: three rows
  ASSERT_EQ(st.temres.n_combos, 12);
  EXPECT_EQ(st.temres.ros(1, 1), 100.0f);
  EXPECT_EQ(st.temres.ros(1, 2), 20.0f);
  EXPECT_EQ(st.temres.ros(2, 2), 40.0f);
  EXPECT_EQ(st.temres.ros(4, 2), 60.0f);
  EXPECT_EQ(st.temres.ros(9, 1), 250.0f);
  st.temres.n_combos = 0;
  onezon(st, 100, 150, 30.0f);
  EXPECT_EQ(st.temres.n_combos, 16);
  EXPECT_EQ(st.temres.ros(16, 1), 220.0f);
}

TEST(seraphy_zones, ls_on_a_rectangular_zone_walks_only_positive_h) {
  seraphy_state st = zone_state();
  st.consts.wave_200 = 1.5406f / 200;
  // Lines of the zone 100 h^2 + 150 k^2, with a window of +-1.
  std::vector<float> q;
  for (int h = 0; h <= 3; ++h)
    for (int k = 0; k <= 3; ++k)
      if (h + k > 0) q.push_back(100.0f * h * h + 150.0f * k * k);
  std::sort(q.begin(), q.end());
  q.erase(std::unique(q.begin(), q.end()), q.end());
  auto& L = st.lines;
  L.n_lines = static_cast<int>(q.size());
  for (int i = 1; i <= L.n_lines; ++i) {
    L.q_obs[i] = q[static_cast<std::size_t>(i - 1)];
    st.parms.q_low[i] = L.q_obs[i] - 8;
    st.parms.q_high[i] = L.q_obs[i] + 8;
    st.evaln.region_upper[i] = L.q_obs[i] + 5;
    st.evaln.prob_region[i] = 0.1f;
  }
  st.temres.NQ2 = L.n_lines;
  float A = 100.4f, B = 149.6f, F = 0.05f;
  ls(st, 0, A, B, F, 0, 2500, 1);
  EXPECT_EQ(st.evaln.zone_rectangular, 1);
  EXPECT_EQ(F, 0.0f);
  EXPECT_NEAR(A, 100.0f, 1e-2);
  EXPECT_NEAR(B, 150.0f, 1e-2);
  for (int k = 0; k <= 8; ++k) EXPECT_EQ(st.evaln.eval_map(-1, k), 0.0f);  // negative h never visited
  EXPECT_GT(st.evaln.eval_map(1, 0), 0.0f);                               // matched: positive
  EXPECT_EQ(st.temres.n_zone_indexed, L.n_lines);
}

// A whole run on a folder, its listings read back.
struct run_result {
  std::string out, sum, doc;
  int rc = 0;
};

run_result run_folder(const std::string& name, const std::vector<std::string>& cards, int threads) {
  const auto dir = std::filesystem::temp_directory_path() / ("seraphy_zones_" + name + "_" + std::to_string(threads));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    std::ofstream f(dir / "SERAPHY_INP.DAT");
    for (auto& c : cards) f << c << "\n";
  }
  run_result r;
  r.rc = seraphy_run(dir.string(), false, threads);
  auto slurp = [&](const char* n) {
    std::ifstream f(dir / n);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  };
  r.out = slurp("SERAPHY_OUT.LST");
  r.sum = slurp("SERAPHY_SUM.LST");
  r.doc = slurp("SERAPHY_DOC.LST");
  std::filesystem::remove_all(dir);
  return r;
}

std::vector<std::string> problem_of(const peak_list& p, const std::string& card1 = "") {
  auto c = problem(p.name, card1, "", p.tth);
  c.emplace_back("END");
  return c;
}

TEST(seraphy_zones, a_zone_search_lists_zones_and_combinations) {
  const peak_list p = find_list("oP_1_exact");
  const run_result r = run_folder("oP", problem_of(p), 1);
  EXPECT_EQ(r.rc, 0);
  EXPECT_TRUE(contains(r.out, " ZONES AFTER REFINEMENT ON TWOTHETA, ONLY THE ZEROSHIFT IS USED"));
  EXPECT_TRUE(contains(r.out, "0ZONES SELECTED FOR FURTHER REFINEMENT"));
  EXPECT_TRUE(contains(r.sum, " ZONES AFTER EVALUATION AND REFINEMENT ON TWOTHETA"));
  // The first pass ends with its report: the problem is not run a second time.
  EXPECT_FALSE(contains(r.out, " **  NO REALLY SATISFACTORY LATTICE HAS BEEN FOUND"));
  EXPECT_TRUE(contains(r.sum, "  THE BEST SOLUTION IS NOW USED TO TRY AND INDEX ALL GIVEN LINES"));
  EXPECT_TRUE(contains(r.out, " END OF INPUT,  NORMAL END OF PROGRAM"));
}

TEST(seraphy_zones, the_listings_are_the_same_on_one_and_on_several_threads) {
  for (const char* name : {"mP_1_errors", "hP_2_zero", "oC_1_impurity"}) {
    const peak_list p = find_list(name);
    ASSERT_FALSE(p.tth.empty()) << name;
    // With test output of the evaluation (NTST 3, J set): the printed maps merge in order too.
    const std::string card1 = card_builder().at(34, "1").at(49, " 1").at(79, " 3").str();
    const run_result one = run_folder(name, problem_of(p, card1), 1);
    const run_result many = run_folder(name, problem_of(p, card1), 4);
    EXPECT_EQ(one.out, many.out) << name;
    EXPECT_EQ(one.sum, many.sum) << name;
    EXPECT_TRUE(contains(one.out, " ARRAY EVAL")) << name;
  }
}

}  // namespace
