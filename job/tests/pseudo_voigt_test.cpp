// The edge cases of the pseudo-Voigt functions; the values themselves are
// checked against scipy and numpy by pseudo_voigt_oracle.py.
#include <cmath>

#include <gtest/gtest.h>

#include "job/pseudo_voigt_mod.h"

namespace {

TEST(pseudo_voigt, tch_limits) {
  float h, eta;
  tch(0.3f, 0.0f, h, eta);  // no Lorentzian part: H = Hg, eta at its floor
  EXPECT_FLOAT_EQ(h, 0.3f);
  EXPECT_EQ(eta, 1.0E-6f);
  tch(0.0f, 0.4f, h, eta);  // no Gaussian part: H = Hl, q = 1
  EXPECT_FLOAT_EQ(h, 0.4f);
  EXPECT_FLOAT_EQ(eta, 1.36603f - 0.47719f + 0.11116f);
  float q = 1.0f, dq = 0;
  g_tch(2, 0, 0, h, q, nullptr, nullptr, nullptr, &dq);
  EXPECT_FLOAT_EQ(dq, 1.36603f - 0.95438f + 0.33348f);
  // Mode 1 writes the derivatives only when both are asked for; other modes nothing.
  float dg = -7, dl = -7;
  h = 1.0f;
  g_tch(1, 0.5f, 0.5f, h, q, nullptr, &dg, nullptr);
  EXPECT_EQ(dg, -7.0f);
  g_tch(1, 0.5f, 0.5f, h, q, nullptr, &dg, &dl);
  EXPECT_NE(dg, -7.0f);
  float h2 = -1, q2 = -1, e2 = -1;
  g_tch(3, 0.5f, 0.5f, h2, q2, &e2);
  EXPECT_EQ(h2 + q2 + e2, -3.0f);
  g_tch(0, -0.5f, 0.0f, h2, q2, &e2);  // the worker takes |p|
  EXPECT_FLOAT_EQ(h2, 0.5f);
}

TEST(pseudo_voigt, shapes_at_the_centre_and_half_maximum) {
  EXPECT_FLOAT_EQ(pv_w1(1, 0), 0.63661975f);
  EXPECT_FLOAT_EQ(pv_w1(0, 0), 0.93943727f);
  for (float eta : {0.0f, 0.3f, 1.0f}) {
    EXPECT_FLOAT_EQ(pv_nn(eta, 0), 1.0f);
    EXPECT_FLOAT_EQ(pv_nn(eta, 0.25f), 0.5f);
  }
  EXPECT_FLOAT_EQ(dpv_enn(0), 0.0f);
  EXPECT_FLOAT_EQ(dpv_e(0), 0.63661975f - 0.93943727f);
}

TEST(pseudo_voigt, keijser_branches) {
  float hg, hl;
  keijser(1.0f, 1.0f, hg, hl);  // the Lorentzian limit itself takes the formula
  const float phi = 2.0f * 0.31830987f;
  EXPECT_NEAR(hg, 2 * 0.46971864 * (1 / phi) * (0.6420 - 2.2043 * phi + 1.8706 * phi * phi), 1e-5);
  EXPECT_GT(hl, 0.9f);
  keijser(1.0f, 1.1f, hg, hl);  // beyond it: all Lorentzian, never a Gaussian
  EXPECT_EQ(hg, 0.0f);
  EXPECT_GT(hl, 1.0f);
  keijser(1.0f, 0.0f, hg, hl);  // Gaussian-dominated
  EXPECT_GT(hg, 0.95f);
  EXPECT_LT(hl, 0.05f);
}

}  // namespace
