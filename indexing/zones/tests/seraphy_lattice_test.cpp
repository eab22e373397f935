// Lattices: the standard form of norm3 (the cases of each crystal family, the
// lattices thrown out), the direct cell with Z, and the merged line list.
#include <gtest/gtest.h>

#include <cmath>

#include "indexing/zones/tests/seraphy_test_util.h"

using namespace seraphy;
using namespace seraphy::testing;

namespace {

seraphy_state lattice(float A, float B, float C, float D, float E, float F) {
  seraphy_state st;
  st.parms.q_equal = 0.5f;
  st.parms.abc_min = 2.0f;
  const float v[6] = {A, B, C, D, E, F};
  for (int k = 0; k < 6; ++k) st.lines.work[k + 1] = v[k];
  return st;
}

std::vector<float> lat_of(const seraphy_state& st) {
  return std::vector<float>(st.lines.work + 1, st.lines.work + 7);
}

TEST(seraphy_norm3, an_orthorhombic_lattice_keeps_its_edges_in_order) {
  seraphy_state st = lattice(369.38f, 187.56f, 268.36f, 0, 0, 0);
  norm3(st);
  const auto v = lat_of(st);
  EXPECT_FLOAT_EQ(v[1], 187.56f);  // B the smallest
  EXPECT_FLOAT_EQ(v[0], 268.36f);  // A the middle one
  EXPECT_FLOAT_EQ(v[2], 369.38f);  // C the largest
  EXPECT_EQ(v[3], 0.0f);
  EXPECT_EQ(v[4], 0.0f);
  EXPECT_EQ(v[5], 0.0f);
}

TEST(seraphy_norm3, a_monoclinic_lattice_leaves_with_e_its_only_cross_term) {
  // The cross term given as D (between k and l).
  seraphy_state st = lattice(300.0f, 200.0f, 450.0f, 80.0f, 0, 0);
  norm3(st);
  const auto v = lat_of(st);
  EXPECT_GT(v[4], 0.0f);
  EXPECT_LE(v[4], v[0]);
  EXPECT_LE(v[0], v[2]);
  EXPECT_EQ(v[3], 0.0f);
  EXPECT_EQ(v[5], 0.0f);
  // Same lattice: the product of the 2D determinant of the monoclinic plane and the unique axis.
  EXPECT_NEAR((4 * v[0] * v[2] - v[4] * v[4]) * v[1], (4 * 200.0f * 450.0f - 80.0f * 80.0f) * 300.0f, 2e3f);
  // E slightly above A: C = A + C - E, E = 2A - E, then normalised again.
  seraphy_state w = lattice(250.0f, 300.0f, 400.0f, 0, 260.0f, 0);
  norm3(w);
  const auto u = lat_of(w);
  EXPECT_GT(u[4], 0.0f);
  EXPECT_LE(u[4], u[0] + 1e-3f);
  EXPECT_LE(u[0], u[2] + 1e-3f);
  EXPECT_NEAR(4 * u[0] * u[2] - u[4] * u[4], 4 * 250.0f * 400.0f - 260.0f * 260.0f, 5.0f);
}

TEST(seraphy_norm3, two_equal_axes_with_a_cross_term_become_a_centred_mesh) {
  seraphy_state st = lattice(300.0f, 200.0f, 300.2f, 0, 120.0f, 0);
  norm3(st);
  const auto v = lat_of(st);
  EXPECT_EQ(v[3], 0.0f);
  EXPECT_EQ(v[4], 0.0f);
  EXPECT_EQ(v[5], 0.0f);
}

TEST(seraphy_norm3, impossible_lattices_are_thrown_out) {
  // Q(1, 1, 0) = A + B - F < -0.1: no lattice.
  seraphy_state neg = lattice(100.0f, 120.0f, 300.0f, 0, 0, 220.3f);
  norm3(neg);
  EXPECT_EQ(neg.lines.work[1], 0.0f);
  // An edge below the least allowed.
  seraphy_state small = lattice(100.0f, 1.5f, 300.0f, 0, 0, 0);
  norm3(small);
  EXPECT_EQ(small.lines.work[1], 0.0f);
}

TEST(seraphy_untcel, cell_volume_and_z) {
  // Orthorhombic 5.2031 x 6.1044 x 7.3018: A = 1e4/a^2 ...
  seraphy_state st = lattice(1e4f / (5.2031f * 5.2031f), 1e4f / (6.1044f * 6.1044f), 1e4f / (7.3018f * 7.3018f), 0, 0,
                             0);
  float WMOL = 0, DOBS = 0, V = 0;
  untcel(st, WMOL, DOBS, V, 1);
  EXPECT_NEAR(st.lines.work[1], 5.2031f, 1e-3);
  EXPECT_NEAR(st.lines.work[3], 7.3018f, 1e-3);
  EXPECT_NEAR(st.lines.work[5], 90.0f, 1e-3);
  EXPECT_NEAR(V, 5.2031f * 6.1044f * 7.3018f, 0.05);
  EXPECT_FLOAT_EQ(st.lines.work[7], V);
  EXPECT_EQ(st.out, ffmt("(1X,6F9.3,F12.2)", st.lines.work[1], st.lines.work[2], st.lines.work[3], st.lines.work[4],
                         st.lines.work[5], st.lines.work[6], V));  // WMOL 0: the cell line only
  // d1 = 0.74 with DOBS 1.5: Z = 2.
  seraphy_state z = lattice(1e4f / 25.0f, 1e4f / 25.0f, 1e4f / 25.0f, 0, 0, 0);  // a = 5, V = 125
  WMOL = 0.74f * 0.6025f * 125.0f;
  DOBS = 1.5f;
  untcel(z, WMOL, DOBS, V, 1);
  EXPECT_EQ(z.untcel_Z, 2);
  EXPECT_TRUE(contains(z.out, "   Z= 2   DX= 1.4800   DOBS= 1.5000"));
  seraphy_state d = lattice(1e4f / 25.0f, 1e4f / 25.0f, 1e4f / 25.0f, 0, 0, 0);
  DOBS = 0;
  untcel(d, WMOL, DOBS, V, 1);
  EXPECT_TRUE(contains(d.out, "   DCALC=Z*  0.7400"));
}

seraphy_state listed(int n_obs, const std::vector<float>& calc) {
  seraphy_state st;
  st.parms.WAVEL = 1.5406f;
  st.parms.TOLG = 0.06f;
  st.consts.deg2t_per_rad = 360.0f / 3.14159265f;
  st.lines.n_lines = n_obs;
  for (int i = 1; i <= n_obs; ++i) {
    st.lines.q_obs[i] = 100.0f * i;
    st.thetas.theta_corr[i] = std::asin(1.5406f / 200 * std::sqrt(st.lines.q_obs[i]));
    st.hisym.n_cand[i] = i % 2;  // even lines unindexed
    st.charcm.intensity[i] = "vs";
  }
  st.linstr.n_use = n_obs;
  st.linstr.n_calc = static_cast<int>(calc.size());
  for (std::size_t j = 0; j < calc.size(); ++j) {
    st.linstr.cand_q[j] = calc[j];
    st.linstr.cand_h[j] = static_cast<int>(j) + 1;
  }
  return st;
}

TEST(seraphy_listm, observed_and_calculated_lines_merged_in_order) {
  // Calculated lines out of order, one equal to an observed line, two beyond the last observed one.
  seraphy_state st = listed(3, {500.0f, 200.0f, 100.0f, 450.0f});
  listm(st);
  const std::string& o = st.out;
  const auto at = [&](const std::string& s) { return o.find(s); };
  const std::size_t calc100 = at("   3   0   0   100.0"), obs100 = at("     *OBSERVED   100.0");
  ASSERT_NE(calc100, std::string::npos);
  ASSERT_NE(obs100, std::string::npos);
  EXPECT_LT(calc100, obs100);  // equal Q: the calculated line first (it was the third given: sorted)
  EXPECT_NE(at("   200.0     vs  XXXXXXXX"), std::string::npos);  // line 2 unindexed
  EXPECT_NE(at("     *OBSERVED   300.0     vs\n"), std::string::npos);
  EXPECT_LT(at("   300.0     vs"), at("   450.0"));
  EXPECT_NE(at("   500.0"), std::string::npos);
  // The first entry follows a blank line (its 2-theta exceeds TOLG).
  EXPECT_NE(at("   TWOTHETA       D       H   K   L     Q    \n\n"), std::string::npos);
  EXPECT_TRUE(contains(st.sum, "*   USE THE LIST TO FIND SYSTEMATIC ABSENCES   *"));
  // No calculated lines: the observed ones with their marks.
  seraphy_state none = listed(2, {});
  listm(none);
  EXPECT_TRUE(contains(none.out, "     *OBSERVED   100.0     vs\n"));
  EXPECT_TRUE(contains(none.out, "     *OBSERVED   200.0     vs  XXXXXXXX"));
}

}  // namespace
