// Tests of sxtal_geom: identities of the diffractometer geometry over random
// reflections, the documented reference settings, detectors, UB and cells.
#include "patterns/sxtal_geom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "base/units.h"
#include "numerics/math_3d.h"
#include "numerics/math_gen.h"
#include "text/crystal_types.h"

namespace {

// The double braces are needed because vec3f is an aggregate around an array. Components are read
// back with 1-based parentheses, v(1) to v(3).
vec3f v3(float a, float b, float c) { return vec3f{{a, b, c}}; }

// An absolute distance. Tests whose vectors vary much in length scale their tolerance by len(), or
// divide by it, because float rounding grows with the length.
float dist(const vec3f& a, const vec3f& b) {
  const vec3f d = a - b;
  return std::sqrt(d(1) * d(1) + d(2) * d(2) + d(3) * d(3));
}
float len(const vec3f& a) { return std::sqrt(a(1) * a(1) + a(2) * a(2) + a(3) * a(3)); }

// Angle difference modulo 360, in -180..180.
float turn_diff(float a, float b) {
  // The subtraction is done in double so that it adds no float rounding. fmod keeps the sign of
  // the difference and leaves less than one turn, so a single correction by 360 is enough: 179
  // against -179 gives 358, then -2.
  double d = std::fmod(static_cast<double>(a) - b, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return static_cast<float>(d);
}

// A random orthogonal matrix times the B matrix of a random cell.
struct random_crystal {
  // The fixed seed makes a failure repeat from run to run. Tests build their own random_crystal,
  // so an extra draw in one does not disturb the others, but it shifts the later values within
  // that test. The values themselves depend on the standard library and on the order in which the
  // compiler evaluates function arguments.
  std::mt19937 rng{12345};
  std::uniform_real_distribution<float> u{-1.0f, 1.0f};

  // Builds the matrix from the orthonormal triad that triple makes of two random vectors. Only
  // (anti)parallel or zero vectors have no triad, and random draws practically do not give them.
  mat3f rotation() {
    vec3f a = v3(u(rng), u(rng), u(rng)), b = v3(u(rng), u(rng), u(rng));
    mat3f t;
    int ierr = 0;
    triple(a, b, t, ierr);
    return t;
  }
  // The angle range admits only cells that can exist: three angles sum to at most 330, below 360,
  // and one angle of at most 110 stays below the sum of the other two, at least 150. The rotation
  // changes the orientation of B but not the length of UB.h.
  mat3f ub() {
    crystal_cell cell;
    std::uniform_real_distribution<float> l(3.0f, 12.0f), ang(75.0f, 110.0f);
    set_crystal_cell(v3(l(rng), l(rng), l(rng)), v3(ang(rng), ang(rng), ang(rng)), cell);
    mat3f b;
    genb(cell, b);
    return rotation() * b;
  }
  // Draws again until an index is non-zero, because (0, 0, 0) has neither length nor direction.
  // The range must be at least 1: with 0 the loop would not end.
  vec3f hkl(int range = 6) {
    std::uniform_int_distribution<int> h(-range, range);
    vec3f v;
    do v = v3(static_cast<float>(h(rng)), static_cast<float>(h(rng)), static_cast<float>(h(rng)));
    while (v(1) == 0 && v(2) == 0 && v(3) == 0);
    return v;
  }
};

// The laboratory vector of the bisecting diffraction position for 2theta.
vec3f diffraction_position(float wave, float tth) {
  // The third argument is the detector elevation. At 0 the detector stays in the equatorial plane,
  // and its other angle is 2theta itself.
  vec3f z4;
  z4frgn(wave, tth, 0.0f, z4);
  return z4;
}

// The tests that skip unreachable reflections compare their count of real checks with a fraction
// of this number, so the two scale together.
constexpr int trials = 10000;

}  // namespace

// ==== FRAMES ====

TEST(SxtalFrames, RotationsAreOrthogonalAndRoundTrip) {
  random_crystal rc;
  std::uniform_real_distribution<float> a(-180.0f, 180.0f);
  for (int t = 0; t < trials; ++t) {
    // Components within -1..1 keep the length below 1.74, so an absolute tolerance of 2e-6 is a
    // small multiple of float precision.
    const vec3f z1 = v3(rc.u(rc.rng), rc.u(rc.rng), rc.u(rc.rng));
    const float om = a(rc.rng), ch = a(rc.rng), ph = a(rc.rng);
    vec3f z4, back, z3, z2;
    z4frz1(z1, om, ch, ph, z4);
    // The inverse takes the same angles in the same order. A round trip alone would also pass for
    // a matrix that scales and an inverse that undoes it, hence the separate check that the length
    // is kept.
    z1frz4(z4, om, ch, ph, back);
    ASSERT_LT(dist(back, z1), 2e-6f);
    EXPECT_NEAR(len(z4), len(z1), 2e-6f);
    z3frz1(z1, ch, ph, z3);
    z1frz3(z3, ch, ph, back);
    ASSERT_LT(dist(back, z1), 2e-6f);
    z2frz1(z1, ph, z2);
    z1frz2(z2, ph, back);
    ASSERT_LT(dist(back, z1), 2e-6f);
  }
}

// An angle of 30 gives sines of 0.5, so a transposed matrix shows up as a wrong sign. phi_mat and
// chi_mat carry the positive sine above the diagonal, psi_mat the negative one.
TEST(SxtalFrames, MatricesAreWrittenWholeWithTheirSigns) {
  mat3f m;
  for (auto& x : m.a) x = 7;  // earlier contents must not survive
  phi_mat(30, m);
  EXPECT_NEAR(m(1, 2), 0.5f, 1e-6f);
  EXPECT_NEAR(m(2, 1), -0.5f, 1e-6f);
  // Elements outside the plane of rotation are compared exactly: they must be written as 0, not
  // left at the 7 set before.
  EXPECT_EQ(m(1, 3), 0.0f);
  EXPECT_EQ(m(3, 1), 0.0f);
  chi_mat(30, m);
  EXPECT_NEAR(m(1, 3), 0.5f, 1e-6f);
  EXPECT_NEAR(m(3, 1), -0.5f, 1e-6f);
  EXPECT_EQ(m(1, 2), 0.0f);
  psi_mat(30, m);
  EXPECT_NEAR(m(2, 3), -0.5f, 1e-6f);
  EXPECT_NEAR(m(3, 2), 0.5f, 1e-6f);
  EXPECT_EQ(m(1, 1), 1.0f);
}

TEST(SxtalFrames, ClosedFormEqualsFourCircleVector) {
  random_crystal rc;
  std::uniform_real_distribution<float> a(-180.0f, 180.0f), tt(1.0f, 170.0f);
  for (int t = 0; t < trials; ++t) {
    const float tth = tt(rc.rng), om = a(rc.rng), ch = a(rc.rng), ph = a(rc.rng);
    vec3f p, q;
    // The same vector computed along two routes. Omega is drawn independently of 2theta, so
    // settings that are not bisecting are compared too.
    z1frfc(1.3f, tth, om, ch, ph, p);
    get_z1_j2angls(1.3f, tth, om, ch, ph, q);
    ASSERT_LT(dist(p, q), 3e-6f) << tth << " " << om << " " << ch << " " << ph;
  }
}

// The two ends are not merged: 180 becomes -180 and -180 becomes 180. More than one turn is
// removed where needed: 540 goes to 180 and then to -180, and 725 goes to 5.
TEST(SxtalFrames, ReductionToOneTurn) {
  const struct {
    float in, out;
  } cases[] = {{190, -170}, {180, -180}, {-180, 180}, {540, -180}, {179, 179}, {-190, 170}, {0, 0}, {725, 5}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(reduce_one_turn(c.in), c.out) << c.in;
}

// ==== FOUR-CIRCLE AND NORMAL-BEAM ANGLES ====

TEST(SxtalAngles, ReferenceValues) {
  // Along the phi axis phi has no geometric meaning, so the convention of exactly 0 is checked.
  // Chi then takes the sign of the third component.
  float ch = 0, ph = 0;
  equatorial_chi_phi(v3(0, 0, 2), ch, ph);
  EXPECT_EQ(ch, 90.0f);
  EXPECT_EQ(ph, 0.0f);
  equatorial_chi_phi(v3(0, 0, -2), ch, ph);
  EXPECT_EQ(ch, -90.0f);
  equatorial_chi_phi(v3(1, 1, 0), ch, ph);
  EXPECT_NEAR(ch, 0.0f, 1e-6f);
  EXPECT_NEAR(ph, 45.0f, 1e-5f);

  float tth = 0, om = 0;
  // Starts from a code that none of these tests expects, so the 0 below proves that success is
  // written as well.
  int ierr = -7;
  // sin theta = wave * |z1| / 2 = 0.25, so theta is 14.478 and 2theta 28.955. Omega equals theta,
  // the bisecting setting.
  angs_4c(1.0f, v3(0.5f, 0, 0), tth, om, ch, ph, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(tth, 28.955f, 1e-3f);
  EXPECT_NEAR(om, 14.478f, 1e-3f);
  EXPECT_EQ(ch, 0.0f);
  EXPECT_EQ(ph, 0.0f);

  // Code 1 is a vector too short to have a direction. Code 2 is one out of reach: 2.1 gives sin
  // theta = 1.05. The angles are preset to 9 to show that a failure clears them.
  const struct {
    vec3f z;
    int code;
  } failing[] = {{v3(5e-5f, 0, 0), 1}, {v3(2.1f, 0, 0), 2}};
  for (const auto& f : failing) {
    tth = om = ch = ph = 9;
    angs_4c(1.0f, f.z, tth, om, ch, ph, ierr);
    EXPECT_EQ(ierr, f.code);
    EXPECT_EQ(tth, 0.0f);
    EXPECT_EQ(om, 0.0f);
    EXPECT_EQ(ch, 0.0f);
    EXPECT_EQ(ph, 0.0f);
  }

  float ds = 0, th = 0;
  ierr = 0;
  // For a cube of edge 4, sin theta = 1 / (2 * 4) = 0.125, so th is theta (7.181) and not 2theta.
  dspace(1.0f, v3(1, 0, 0), {4, 4, 4, 90, 90, 90}, ds, th, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(ds, 4.0f, 1e-5f);
  EXPECT_NEAR(th, 7.181f, 1e-3f);
  dspace(1.0f, v3(1, 0, 0), {4, 4, 4, 0, 0, 0}, ds, th, ierr);  // cos 0 = 1: D = 0 exactly
  EXPECT_EQ(ierr, -1);
  ierr = 0;
  // d is 4/9, so sin theta would be 1.125: beyond the wavelength's reach.
  dspace(1.0f, v3(9, 0, 0), {4, 4, 4, 90, 90, 90}, ds, th, ierr);
  EXPECT_EQ(ierr, 2);
  EXPECT_EQ(th, 0.0f);
}

TEST(SxtalAngles, BisectingSettingsMeetTheDiffractionCondition) {
  random_crystal rc;
  const float wave = 1.1f;
  int reached = 0;
  for (int t = 0; t < trials; ++t) {
    const mat3f ub = rc.ub();
    const vec3f h = rc.hkl();
    const vec3f z1 = ub * h;
    float tth = 0, om = 0, ch = 0, ph = 0;
    int ierr = 0;
    angs_4c(wave, z1, tth, om, ch, ph, ierr);
    // The only acceptable reason for failure here is sin theta reaching 1. A vector too short
    // cannot occur: with cell edges up to 12 the d-spacing is at most 12, so |z1| is at least
    // 1/12.
    if (ierr != 0) {
      EXPECT_GT(len(z1) * wave * 0.5f, 1.0f - 1e-6f);
      continue;
    }
    ++reached;
    vec3f z4;
    // The returned angles must carry the crystal vector onto the vector that the detector position
    // demands. This ties the crystal side to the detector side without repeating the formulas of
    // angs_4c.
    z4frz1(z1, om, ch, ph, z4);
    ASSERT_LT(dist(z4, diffraction_position(wave, tth)), 2e-5f * len(z1) + 1e-6f);
    // Bisecting: the laboratory vector is (cos theta, -sin theta, 0) |z1|.
    ASSERT_LT(dist(z4, len(z1) * v3(cosd(om), -sind(om), 0)), 2e-5f * len(z1) + 1e-6f);
  }
  // Keeps the test from passing emptily if most reflections were refused.
  EXPECT_GT(reached, trials / 4);
}

TEST(SxtalAngles, WavelengthAndDetectorAnglesOfALaboratoryVector) {
  vec3f z4;
  z4frgn(1.2f, 40, 10, z4);
  float wave = 0, ga = 0, nu = 0;
  int ierr = 0;
  get_waveganu_frz4(z4, wave, ga, nu, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(wave, 1.2f, 1e-5f);
  EXPECT_NEAR(ga, 40.0f, 1e-3f);
  EXPECT_NEAR(nu, 10.0f, 1e-3f);
  wave = ga = nu = 5;
  // A diffraction vector is the scattered minus the incident beam, both of length 1/wave, so its
  // component along the incident beam (the second) cannot be positive. With +0.1 no wavelength
  // fits, and the three results are cleared.
  get_waveganu_frz4(v3(0.3f, 0.1f, 0.2f), wave, ga, nu, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(wave, 0.0f);
  EXPECT_EQ(ga, 0.0f);
  EXPECT_EQ(nu, 0.0f);
}

TEST(SxtalAngles, NormalBeamRoundTripAndBothSenses) {
  random_crystal rc;
  // Gamma is drawn positive only, so the setting to be found has the same sense as the one drawn.
  // Omega covers the whole turn and is therefore compared through turn_diff.
  std::uniform_real_distribution<float> gam(5.0f, 150.0f), nuu(-40.0f, 40.0f), omg(-180.0f, 180.0f);
  for (int t = 0; t < trials; ++t) {
    const float ga = gam(rc.rng), nu = nuu(rc.rng), om = omg(rc.rng), wave = 0.9f;
    vec3f z;
    z1frnb(wave, ga, om, nu, z);
    float ga2 = 0, om2 = 0, nu2 = 0;
    int ierr = 0;
    get_angs_nb(wave, z, ga2, om2, nu2, ierr);
    ASSERT_EQ(ierr, 0);
    ASSERT_NEAR(ga2, ga, 5e-3f) << ga << " " << om << " " << nu;
    ASSERT_NEAR(nu2, nu, 5e-3f);
    ASSERT_NEAR(turn_diff(om2, om), 0.0f, 5e-3f);
    ASSERT_GE(om2, -180.0f);
    ASSERT_LE(om2, 180.0f);
  }
  // normal_beam_angles: the angles give back UB.h for either sense.
  int checked = 0;
  for (int t = 0; t < trials; ++t) {
    const mat3f ub = rc.ub();
    const vec3f h = rc.hkl(4);
    const float wave = 1.0f;
    for (int sense0 : {0, 1, -1}) {
      // A copy, because the call writes the sense back: 0 asks for the default and returns as 1.
      int sense = sense0;
      // One element longer than the arrays used further down. The fifth must come back as 0 on
      // success and on failure alike.
      float ang[5] = {9, 9, 9, 9, 9};
      int ierr = 0;
      normal_beam_angles(wave, ub, h, sense, ang, ierr);
      if (sense0 == 0) {
        EXPECT_EQ(sense, 1);
      }
      EXPECT_EQ(ang[4], 0.0f);
      if (ierr != 0) continue;
      ++checked;
      vec3f z;
      // The order is gamma, omega, nu. The fourth element is not needed to rebuild the vector, but
      // it has to carry the sign of the sense as gamma does.
      z1frnb(wave, ang[0], ang[1], ang[2], z);
      ASSERT_LT(dist(z, ub * h), 3e-5f) << sense << " " << ang[0] << " " << ang[1] << " " << ang[2];
      EXPECT_EQ(ang[0] > 0, sense > 0);
      EXPECT_EQ(ang[3] > 0, sense > 0);
    }
  }
  EXPECT_GT(checked, trials);
  // Offsets are added to the three angles.
  int sense = 1, ierr = 0;
  float a[4], b[4];
  // A cube of edge 5 with its axes along the instrument axes.
  const mat3f ub = mat3f::from_rows({0.2f, 0, 0, 0, 0.2f, 0, 0, 0, 0.2f});
  normal_beam_angles(1.0f, ub, v3(1, 1, 1), sense, a, ierr);
  const vec3f off = v3(1, 2, 3);
  normal_beam_angles(1.0f, ub, v3(1, 1, 1), sense, b, ierr, &off);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i] - a[i], off(i + 1), 1e-4f);
  // The offsets apply to the first three elements alone.
  EXPECT_EQ(b[3], a[3]);
}

TEST(SxtalAngles, NormalBeamFailureCodes) {
  // With wave 1, (20, 0, 0) has length 4, above the limit of 2 / wave. (0, 0, 1) lies on the
  // vertical axis, so turning omega does not move it and it cannot be brought into reflection. (0,
  // 0, 0) has a code of its own.
  const mat3f ub = mat3f::from_rows({0.2f, 0, 0, 0, 0.2f, 0, 0, 0, 0.2f});
  const struct {
    vec3f h;
    int code;
  } cases[] = {{v3(0, 0, 0), 4}, {v3(20, 0, 0), 1}, {v3(0, 0, 1), 2}};
  for (const auto& c : cases) {
    int sense = 1, ierr = 0;
    float ang[4] = {1, 1, 1, 1};
    normal_beam_angles(1.0f, ub, c.h, sense, ang, ierr);
    EXPECT_EQ(ierr, c.code);
    for (float x : ang) EXPECT_EQ(x, 0.0f);
  }
}

TEST(SxtalAngles, FixedElevationSettingsMeetTheDetector) {
  random_crystal rc;
  std::uniform_real_distribution<float> nuu(-30.0f, 30.0f);
  int checked = 0;
  for (int t = 0; t < trials; ++t) {
    const mat3f ub = rc.ub();
    const vec3f z1 = ub * rc.hkl(4);
    const float nu = nuu(rc.rng), wave = 1.0f;
    float ch = 0, ph = 0, ga = 0, om = 0;
    int ierr = 0;
    // Here nu is given and chi, phi, gamma and omega are found. The setting is proved by computing
    // the laboratory vector twice, from the crystal angles and from the detector angles.
    fixdnu(wave, z1, nu, ch, ph, ga, om, ierr);
    if (ierr != 0) {
      EXPECT_EQ(ch, 0.0f);
      EXPECT_EQ(om, 0.0f);
      continue;
    }
    ++checked;
    vec3f z4, det;
    z4frz1(z1, om, ch, ph, z4);
    z4frgn(wave, ga, nu, det);
    ASSERT_LT(dist(z4, det), 5e-5f) << nu << " " << ga;
  }
  EXPECT_GT(checked, trials / 4);
  // At nu = 90 only theta = 45 (within 0.01) has a setting.
  float ch = 0, ph = 0, ga = 0, om = 0;
  int ierr = 0;
  // With wave 1, |z1| = 2 sin theta. A beam leaving at nu = 90 is vertical, at right angles to the
  // incident beam whatever gamma is, so 2theta has to be 90.
  const float r45 = 2.0f * sind(45.0f);
  fixdnu(1.0f, v3(r45, 0, 0), 90.0f, ch, ph, ga, om, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(ga, 90.0f);
  EXPECT_EQ(om, 90.0f);
  fixdnu(1.0f, v3(2.0f * sind(40.0f), 0, 0), 90.0f, ch, ph, ga, om, ierr);
  EXPECT_EQ(ierr, -1);
}

TEST(SxtalAngles, FourCircleNormalBeamTranslation) {
  // The input order is 2theta, omega, chi, phi; the output order is gamma, omega, nu. By hand: sin
  // nu = 2 sin 20 sin 30 = 0.342, so nu = 20, and cos gamma = cos 40 / cos 20 = 0.815, so gamma =
  // 35.39.
  const float fc[4] = {40, 20, 30, 50};
  float nb[3] = {};
  int ierr = 0;
  s4cnb(fc, nb, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(nb[0], 35.392f, 1e-3f);
  EXPECT_NEAR(nb[1], 73.262f, 1e-3f);
  EXPECT_NEAR(nb[2], 20.0f, 1e-3f);
  float back[4] = {};
  snb4c(nb, back);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(back[i], fc[i], 2e-3f);

  // Both conserve the phi-axis vector of the setting.
  random_crystal rc;
  std::uniform_real_distribution<float> tt(5.0f, 120.0f), chi(0.0f, 90.0f), phi(-180.0f, 180.0f);
  int checked = 0;
  for (int t = 0; t < trials; ++t) {
    const float s[4] = {tt(rc.rng), 0, chi(rc.rng), phi(rc.rng)};
    // Omega is set to theta, because snb4c gives back a bisecting setting.
    float f[4] = {s[0], s[0] / 2, s[2], s[3]};
    float n[3] = {};
    s4cnb(f, n, ierr);
    // Some settings have no normal-beam equivalent: sin nu = 2 sin theta sin chi exceeds 1, for
    // example, at 2theta = 120 and chi = 90 (1.73).
    if (ierr != 0) continue;
    ++checked;
    vec3f z1fc, z1nb;
    z1frfc(1.0f, f[0], f[1], f[2], f[3], z1fc);
    z1frnb(1.0f, n[0], n[1], n[2], z1nb);
    ASSERT_LT(dist(z1fc, z1nb), 1e-4f) << f[0] << " " << f[2] << " " << f[3];
    // The angles come back too, away from chi = 90 where phi is ill-conditioned
    // in single precision (the vector itself is kept there as well).
    float g[4] = {};
    snb4c(n, g);
    if (f[2] > 80.0f) continue;
    for (int i = 0; i < 4; ++i) ASSERT_NEAR(turn_diff(g[i], f[i]), 0.0f, 0.02f) << i;
  }
  EXPECT_GT(checked, trials / 2);
}

// ==== AREA DETECTORS ====

class SxtalDetector : public ::testing::Test {
 protected:
  // The detector and instrument parameters are globals that the tests below change, so the
  // defaults are set again before each test of this fixture.
  void SetUp() override {
    set_default_instrument();
    set_psd();
  }
};

TEST_F(SxtalDetector, DefaultFlatDetectorCentreAndEdges) {
  EXPECT_TRUE(psd_set);
  EXPECT_EQ(psd.ipsd, 2);
  float ga = 0, nu = 0, x = 0, z = 0, px = 15.5f, pz = 15.5f;
  int ierr = 0;
  // A first argument of 0 or 1 turns a pixel into angles, and -1 turns angles into a pixel. The
  // second argument is the gamma of the detector centre.
  j47amd(1, 30.0f, ga, nu, x, z, px, pz, ierr);
  EXPECT_NEAR(ga, 30.0f, 1e-5f);
  EXPECT_NEAR(nu, 0.0f, 1e-6f);
  px = 5.5f;
  j47amd(1, 30.0f, ga, nu, x, z, px, pz, ierr);
  EXPECT_NEAR(ga, 30.0f + atan2d(20.0f, 488.0f), 1e-5f);
  ga = 30;
  nu = 0;
  j47amd(-1, 30.0f, ga, nu, x, z, px, pz, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(px, 15.5f, 1e-5f);
  EXPECT_NEAR(pz, 15.5f, 1e-5f);
  // Valid pixels lie strictly inside 0 .. np - 1.
  const struct {
    float px;
    int code;
  } edges[] = {{0.0f, -1}, {31.0f, -1}, {0.5f, 0}, {30.5f, 0}};
  for (const auto& e : edges) {
    // The first call turns the pixel into angles without the result being judged; the second turns
    // them back and reports whether the pixel is on the detector. The refused pixels come first,
    // so the 0 of the later ones also shows that an old error does not linger.
    float g = 0, n = 0, xx = 0, zz = 0, p = e.px, q = 15.5f;
    j47amd(1, 0.0f, g, n, xx, zz, p, q, ierr);
    j47amd(-1, 0.0f, g, n, xx, zz, p, q, ierr);
    EXPECT_EQ(ierr, e.code) << e.px;
  }
  // On the flat detector a pixel above the centre row looks upwards.
  px = 15.5f;
  pz = 20.0f;
  j47amd(1, 0.0f, ga, nu, x, z, px, pz, ierr);
  EXPECT_GT(nu, 0.0f);
}

TEST_F(SxtalDetector, PixelToAnglesToPixelOverBothDetectorTypes) {
  for (int type : {1, 2}) {
    psd.ipsd = type;
    psd.x_offset = 1.5f;
    psd.y_offset = -3.0f;
    psd.z_offset = 2.0f;
    // Only inner pixels, shifted by a quarter: px runs from 1.25 to 30.25 and pz from 0.75 to
    // 29.75, clear of the edges. The fractions would expose rounding to whole pixels.
    for (int i = 1; i < 31; ++i)
      for (int j = 1; j < 31; ++j) {
        float ga = 0, nu = 0, x = 0, z = 0, px = static_cast<float>(i) + 0.25f, pz = static_cast<float>(j) - 0.25f;
        int ierr = 0;
        j47amd(0, 12.0f, ga, nu, x, z, px, pz, ierr);
        float px2 = 0, pz2 = 0;
        j47amd(-1, 12.0f, ga, nu, x, z, px2, pz2, ierr);
        ASSERT_EQ(ierr, 0) << type << " " << i << " " << j;
        ASSERT_NEAR(px2, px, 2e-3f) << type << " " << i << " " << j;
        ASSERT_NEAR(pz2, pz, 2e-3f) << type << " " << i << " " << j;
      }
  }
  // The cylindrical vertical axis runs downwards.
  psd = psd_parameters{};
  // The offsets of the loop are dropped first and the type is chosen last, so that the sign of nu
  // depends on pz alone. pz = 10 is below the centre row of 15.5, the side opposite to the one
  // that gives a positive nu on the flat detector.
  set_psd();
  psd.ipsd = 1;
  float ga = 0, nu = 0, x = 0, z = 0, px = 15.5f, pz = 10.0f;
  int ierr = 0;
  j47amd(0, 0.0f, ga, nu, x, z, px, pz, ierr);
  EXPECT_GT(nu, 0.0f);
}

TEST_F(SxtalDetector, CylindricalFixedColumnDetector) {
  psd.ipsd = 1;
  // For j47psd gamma is input and output at once: the detector angle goes in and the angle of the
  // pixel comes out. On the centre column the two are equal.
  float ga = 10, nu = 0, px = 15.5f, pz = 8.0f;
  int ierr = 0;
  j47psd(0, ga, nu, px, pz, ierr);
  EXPECT_NEAR(ga, 10.0f, 1e-5f);
  EXPECT_GT(nu, 0.0f);
  float px2 = 0, pz2 = 0;
  j47psd(-1, ga, nu, px2, pz2, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(px2, 15.5f, 1e-5f);
  EXPECT_NEAR(pz2, 8.0f, 2e-3f);
  // At pitch 2 an offset of 40 is 20 pixels, which takes column 15.5 to 35.5 or -4.5: outside
  // 0..31 in either direction.
  psd.x_offset = -40.0f;  // the column leaves the detector
  ierr = 0;
  j47psd(-1, ga, nu, px2, pz2, ierr);
  EXPECT_EQ(ierr, -1);
}

TEST_F(SxtalDetector, PixelsAwayFromTheCentreColumnTurnGammaByTheirSide) {
  // Ten pixels of pitch 2 to the left of the centre column (px < cx) lie at
  // +20 along x: gamma grows by atan2d(20, distance) on every detector type,
  // and ten to the right lower it as much.
  const struct {
    const char* what;
    int ipsd;
    bool fixed_column;  // j47psd, else j47amd
  } cases[] = {{"flat", 2, false}, {"cylindrical", 1, false}, {"cylindrical, fixed column", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    psd.ipsd = c.ipsd;
    for (const float side : {-1.0f, 1.0f}) {
      // Gamma is set anew for each side because j47psd overwrites it. Nu starts at 5 to show that
      // the centre row really writes 0.
      float ga = 30.0f, nu = 5.0f, x = 0, z = 0, px = 15.5f + 10.0f * side, pz = 15.5f;
      int ierr = 0;
      if (c.fixed_column) j47psd(0, ga, nu, px, pz, ierr);
      else j47amd(0, 30.0f, ga, nu, x, z, px, pz, ierr);
      EXPECT_EQ(ierr, 0);
      EXPECT_NEAR(ga, 30.0f - side * atan2d(20.0f, 488.0f), 1e-4f) << side;
      EXPECT_NEAR(nu, 0.0f, 1e-5f);
      if (!c.fixed_column) EXPECT_NEAR(x, -20.0f * side, 1e-4f);
    }
  }
}

TEST_F(SxtalDetector, TimeOfFlightDetector) {
  // The values are assigned by position; the last two are the pixel counts nx and nz on which the
  // range checks below depend.
  tof_detector = tof_detector_parameters{10000, 400, 200, 150, 1, -2, 3, 5, 3.956f, 7, 8};
  float wave = 0, nu = 0, ga = 0, x = 0, z = 0, xpix = 2, tof = 5000, zpix = -3;
  int ierr = 0;
  sxdpsd(0, 40.0f, wave, nu, ga, x, z, xpix, tof, zpix, ierr);
  EXPECT_EQ(ierr, 0);
  float xp = 0, zp = 0, t = 0;
  // The pixel and the time go into fresh variables, so the round trip cannot pass by leaving its
  // inputs untouched.
  sxdpsd(-1, 40.0f, wave, nu, ga, x, z, xp, t, zp, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(xp, 2.0f, 1e-3f);
  EXPECT_NEAR(zp, -3.0f, 1e-3f);
  EXPECT_NEAR(t, 5000.0f, 0.5f);
  // nx = 7 accepts -3..3, nz = 8 accepts -4..4.
  const struct {
    float xp, zp;
    int code;
  } range[] = {{3, 0, 0}, {3.5f, 0, -1}, {-3, 4, 0}, {0, 4.5f, -1}};
  for (const auto& r : range) {
    ierr = 0;
    float a = r.xp, c = r.zp;
    sxdpsd(0, 0.0f, wave, nu, ga, x, z, a, tof, c, ierr);
    EXPECT_EQ(ierr, r.code) << r.xp << " " << r.zp;
  }
  for (float g : {130.0f, -50.0f}) {  // ga - gd = +-90 is refused before any computation
    ierr = 0;
    // At 90 degrees from the detector's own angle the beam runs parallel to its plane and does not
    // meet it. g2 is a copy because the loop variable serves only as the input value.
    float w = 1, g2 = g;
    sxdpsd(-1, 40.0f, w, nu, g2, x, z, xp, t, zp, ierr);
    EXPECT_EQ(ierr, -1);
  }
}

TEST_F(SxtalDetector, CentrePixelOfABisectingRunGivesTheBisectingVector) {
  psd.np_horiz = psd.np_vert = 31;  // odd: the centre is a whole pixel
  // get_z1_from_pixel takes the wavelength from this global, not from its arguments.
  Current_Orient.wave = 1.2f;
  sxtal_numor num;
  const float th = 20, chi = 35, phi = -60;
  // The order is phi, chi, omega, then the detector angle. Omega is half the detector angle, which
  // makes the run bisecting.
  num.angles = {phi, chi, th, 2 * th, 0};
  vec3f z1;
  get_z1_from_pixel(15, 15, num, z1);
  // The length expected is 2 sin 20 / 1.2 = 0.570, and chi and phi give its direction on the phi
  // axes.
  const float q = 2 * sind(th) / 1.2f;
  EXPECT_LT(dist(z1, q * v3(cosd(chi) * cosd(phi), cosd(chi) * sind(phi), sind(chi))), 2e-6f);
}

// ==== UB MATRIX, CELL, SETTINGS ====

TEST(SxtalUb, VectorHelpers) {
  vec3f v = v3(3, 0, 4);
  int ierr = 5;
  normal(v, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_FLOAT_EQ(v(1), 0.6f);
  vec3f zero;
  normal(zero, ierr);
  EXPECT_EQ(ierr, -1);

  // triple also changes its arguments: a is normalised, and b loses its part along a before being
  // normalised, so (1, 1, 0) becomes (0, 1, 0).
  vec3f a = v3(2, 0, 0), b = v3(1, 1, 0);
  mat3f t;
  triple(a, b, t, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(t, mat3f::identity());
  EXPECT_EQ(a, v3(1, 0, 0));
  EXPECT_EQ(b, v3(0, 1, 0));
  a = v3(1, 1, 0);
  b = v3(2, 2, 0);
  // On failure triple leaves the matrix as it was, unlike genub, which clears its result.
  mat3f keep = mat3f::identity();
  triple(a, b, keep, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(keep, mat3f::identity());

  // The columns of UB are the images of the three unit reflections. For a reflection along (0, 0,
  // 1) that one cannot serve as reference, so r1 is the second column; for (1, 0, 0) it is the
  // third.
  const mat3f ub = mat3f::from_rows({1, 2, 3, 4, 5, 6, 7, 8, 10});
  vec3f r1, r4;
  refvec(v3(0, 0, 3), ub, r1, r4, ierr);
  EXPECT_EQ(r1, v3(2, 5, 8));
  EXPECT_EQ(r4, v3(0, 0, 1));
  refvec(v3(1, 0, 0), ub, r1, r4, ierr);
  EXPECT_EQ(r1, v3(3, 6, 10));
}

TEST(SxtalUb, BMatrixAndTwoReflectionUb) {
  crystal_cell cell;
  set_crystal_cell(v3(5, 5, 5), v3(90, 90, 90), cell);
  mat3f b;
  genb(cell, b);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(b(i, j), i == j ? 0.2f : 0.0f, 1e-7f);
  EXPECT_EQ(b(2, 1), 0.0f);

  mat3f ub;
  int ierr = 0;
  // The observed vectors lie along the directions that B itself gives, so the orientation is the
  // identity and UB equals B.
  genub(b, v3(1, 0, 0), v3(0, 1, 0), v3(1, 0, 0), v3(0, 1, 0), ub, ierr);
  EXPECT_EQ(ierr, 0);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(ub.a[static_cast<std::size_t>(k)], b.a[static_cast<std::size_t>(k)], 1e-7f);
  mat3f ub2;
  // Only the direction of an observed vector counts: doubling the second one must give exactly the
  // same matrix.
  genub(b, v3(1, 0, 0), v3(0, 1, 0), v3(1, 0, 0), v3(0, 2, 0), ub2, ierr);
  EXPECT_EQ(ub2, ub);
  // (1, 0, 0) and (2, 0, 0) span no plane, so the orientation stays undetermined. ub2 held a valid
  // matrix before, which shows that it is cleared.
  genub(b, v3(1, 0, 0), v3(2, 0, 0), v3(1, 0, 0), v3(0, 1, 0), ub2, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(ub2, mat3f{});
}

TEST(SxtalUb, UbFromTwoObservedReflectionsGivesBackTheirAngles) {
  random_crystal rc;
  int checked = 0;
  for (int t = 0; t < 2000; ++t) {
    crystal_cell cell;
    std::uniform_real_distribution<float> l(3.0f, 12.0f), ang(75.0f, 110.0f);
    set_crystal_cell(v3(l(rc.rng), l(rc.rng), l(rc.rng)), v3(ang(rc.rng), ang(rc.rng), ang(rc.rng)), cell);
    mat3f b;
    genb(cell, b);
    const mat3f truth = rc.rotation() * b;
    const vec3f h1 = rc.hkl(3), h2 = rc.hkl(3), h3 = rc.hkl(3);
    // The two reflections as a diffractometer observes them.
    float s1[4], s2[4];
    int e1 = 0, e2 = 0;
    angs_4c(1.0f, truth * h1, s1[0], s1[1], s1[2], s1[3], e1);
    angs_4c(1.0f, truth * h2, s2[0], s2[1], s2[2], s2[3], e2);
    if (e1 != 0 || e2 != 0) continue;
    vec3f u1, u2;
    z1frfc(1.0f, s1[0], s1[1], s1[2], s1[3], u1);
    z1frfc(1.0f, s2[0], s2[1], s2[2], s2[3], u2);
    mat3f ub;
    int ierr = 0;
    genub(b, h1, h2, u1, u2, ub, ierr);
    const vec3f c = cross_product_sp(b * h1, b * h2);
    // The cross product divided by both lengths is the sine of the angle between the reflections;
    // 1e-3 is about 0.06 degrees. Below that the plane they span is mostly rounding error, so
    // neither ierr nor the matrix is judged.
    if (len(c) < 1e-3f * len(b * h1) * len(b * h2)) {
      continue;  // (nearly) parallel reflections
    }
    ASSERT_EQ(ierr, 0);
    ++checked;
    // h3 took no part in building the matrix, so it tests the prediction for a new reflection.
    for (const vec3f& h : {h1, h2, h3}) {
      float a[4], w[4];
      int ea = 0, ew = 0;
      angs_4c(1.0f, ub * h, a[0], a[1], a[2], a[3], ea);
      angs_4c(1.0f, truth * h, w[0], w[1], w[2], w[3], ew);
      ASSERT_EQ(ea, ew);
      if (ea != 0) continue;
      ASSERT_LT(dist(ub * h, truth * h), 2e-4f * len(truth * h) + 1e-6f);
      for (int i = 0; i < 4; ++i) ASSERT_NEAR(turn_diff(a[i], w[i]), 0.0f, 0.05f) << i;
    }
  }
  EXPECT_GT(checked, 500);
}

TEST(SxtalUb, CalangReferenceSettings) {
  const mat3f ub = mat3f::from_rows({0.2f, 0, 0, 0, 0.2f, 0, 0, 0, 0.2f});
  float tth = 0, om = 0, ch = 0, ph = 0;
  int ierr = 0;
  // sin theta = 0.2 / 2 = 0.1 gives 2theta = 11.478. The last argument is the geometry code; code
  // 2 below reaches (0, 0, 1) with phi at 180.
  calang(v3(1, 0, 0), tth, om, ch, ph, ierr, 1.0f, &ub, 1);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(tth, 11.478f, 1e-3f);
  EXPECT_NEAR(om, 5.739f, 1e-3f);
  EXPECT_NEAR(ch, 0.0f, 1e-6f);
  EXPECT_NEAR(ph, 0.0f, 1e-6f);
  calang(v3(0, 0, 1), tth, om, ch, ph, ierr, 1.0f, &ub, 1);
  EXPECT_NEAR(ch, 90.0f, 1e-5f);
  calang(v3(0, 0, 1), tth, om, ch, ph, ierr, 1.0f, &ub, 2);
  EXPECT_NEAR(ch, 90.0f, 1e-5f);
  EXPECT_NEAR(ph, 180.0f, 1e-5f);
  // The length is 4, so sin theta would be 2. calang reports this as code 1, where angs_4c uses 2.
  calang(v3(20, 0, 0), tth, om, ch, ph, ierr, 1.0f, &ub, 1);
  EXPECT_EQ(ierr, 1);
}

TEST(SxtalUb, CalangFromTheCurrentInstrumentHonoursItsLimits) {
  set_default_instrument();  // 2theta 2..130, chi up to 202, geometry code 2
  Current_Orient.wave = 1.0f;
  Current_Orient.ub = mat3f::from_rows({0.2f, 0, 0, 0, 0.2f, 0, 0, 0, 0.2f});
  float tth = 0, om = 0, ch = 0, ph = 0;
  int ierr = 0;
  // Without the wavelength, matrix and code arguments, calang works from the current orientation
  // and instrument, and applies the angular limits.
  calang(v3(1, 0, 0), tth, om, ch, ph, ierr);
  EXPECT_EQ(ierr, 0);
  calang(v3(8, 0, 0), tth, om, ch, ph, ierr);  // 2theta = 106.3: inside
  EXPECT_EQ(ierr, 0);
  calang(v3(9, 0, 0), tth, om, ch, ph, ierr);  // 2theta = 128.3: inside
  EXPECT_EQ(ierr, 0);
  calang(v3(9, 3, 0), tth, om, ch, ph, ierr);  // 2theta = 143.2: above 130
  EXPECT_EQ(ierr, 1);
  // Code 2 folds chi into -180..180, then back above 180 within a chi range to 202.
  const struct {
    float c, want;
  } chis[] = {{-10, 190}, {-30, -150}};
  for (const auto& k : chis) {
    // The indices have unit length, so 2theta stays at 11.5 and chi alone is tested. This geometry
    // uses 180 - chi: -10 gives 190, which lies within 202 and is kept, while -30 gives 210,
    // beyond the range, and stays folded at -150.
    const vec3f h = v3(cosd(k.c), 0, sind(k.c));
    calang(h, tth, om, ch, ph, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(ch, k.want, 1e-3f) << k.c;
  }
}

TEST(SxtalUb, CalangEveryGeometryMeetsTheDiffractionCondition) {
  // Code 3 (chi = -90) adds the elevation of the vector to omega; with the
  // opposite sign random reflections missed the position by up to 2.6 1/A.
  random_crystal rc;
  const float wave = 1.0f;
  for (int code : {1, 2, 3, 4}) {
    float worst = 0;
    int reached = 0;
    for (int t = 0; t < trials; ++t) {
      const mat3f ub = rc.ub();
      const vec3f h = rc.hkl();
      float tth = 0, om = 0, ch = 0, ph = 0;
      int ierr = 0;
      calang(h, tth, om, ch, ph, ierr, wave, &ub, code);
      if (ierr != 0) continue;
      ++reached;
      vec3f z4;
      z4frz1(ub * h, om, ch, ph, z4);
      // The miss is taken relative to the length of the vector, and the largest is kept, so a
      // faulty geometry gives one failure with its code instead of stopping the test at the first
      // reflection.
      worst = std::max(worst, dist(z4, diffraction_position(wave, tth)) / len(ub * h));
    }
    EXPECT_GT(reached, trials / 4);
    EXPECT_LT(worst, 3e-5f) << "geometry code " << code;
  }
}

TEST(SxtalUb, CellFromUbAndItsReport) {
  const mat3f ub = mat3f::from_rows({0.2f, 0, 0, 0, 0.25f, 0, 0, 0, 0.1f});
  std::array<float, 6> d{}, r{};
  std::string report;
  // Text written to unit 6 is collected in the string until the call with nullptr ends the
  // capture.
  unit_capture_stdout(&report);
  cell_fr_ub(ub, 6, &d, &r);
  unit_capture_stdout(nullptr);
  // With the axes at right angles the direct edges are the reciprocals: 1 / 0.2 = 5, 1 / 0.25 = 4
  // and 1 / 0.1 = 10.
  const float want_d[6] = {5, 4, 10, 90, 90, 90}, want_r[6] = {0.2f, 0.25f, 0.1f, 90, 90, 90};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(d[i], want_d[i], 1e-4f);
    EXPECT_NEAR(r[i], want_r[i], 1e-6f);
  }
  EXPECT_NE(report.find("\n => Parameters deduced from the UB matrix \n"), std::string::npos);
  EXPECT_NE(report.find(" => Direct     cell dimensions:      5.00000     4.00000    10.00000      90.0000  90.0000  90.0000\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("    (A*-X  B*-X  C*-X)  (      0.0000     90.0000     90.0000)\n"), std::string::npos) << report;
  EXPECT_NE(report.find("    (A*-Z  B*-Z  C*-Z)  (     90.0000     90.0000      0.0000)\n"), std::string::npos);
  EXPECT_NE(report.find("          H    5.00000000"), std::string::npos) << report;
}

TEST(SxtalUb, CellReportHoldsNoValueOfAnEarlierCall) {
  // A rotated matrix first, then one whose reciprocal axes lie exactly on the
  // diffractometer axes: every angle of the second report is 0 or 90.
  random_crystal rc;
  const mat3f rotated = rc.ub();
  std::string first, second;
  unit_capture_stdout(&first);
  cell_fr_ub(rotated, 6);
  // The capture moves to the second string, so the search below cannot find text from the first
  // report.
  unit_capture_stdout(&second);
  const mat3f aligned = mat3f::from_rows({0.3f, 0, 0, 0, 0.3f, 0, 0, 0, 0.3f});
  cell_fr_ub(aligned, 6);
  unit_capture_stdout(nullptr);
  EXPECT_NE(second.find("(A*-Y  B*-Y  C*-Y)  (     90.0000      0.0000     90.0000)"), std::string::npos) << second;
}

// ==== AZIMUTH AND FLAT CONE ====

TEST(SxtalPsi, PsiRoundTripsAndKeepsTheLaboratoryVector) {
  random_crystal rc;
  int checked = 0;
  for (int t = 0; t < 3000; ++t) {
    const mat3f ub = rc.ub();
    const vec3f h = rc.hkl(4);
    const vec3f z1 = ub * h;
    float tth = 0, om = 0, ch = 0, ph = 0;
    int ierr = 0;
    angs_4c(1.0f, z1, tth, om, ch, ph, ierr);
    // Near chi = 0 or 180 the omega and phi axes coincide and only a combination of the two angles
    // is defined, so comparing them one by one would fail. Negative chi is left out by the same
    // condition.
    if (ierr != 0 || ch <= 1.0f || ch >= 179.0f) continue;
    float p = 0;
    calc_psi(h, z1, om, ch, ph, ub, p, ierr);
    ASSERT_EQ(ierr, 0);
    // The psi of a setting gives that setting back.
    float o2 = om, c2 = ch, p2 = ph;
    calc_om_chi_phi(h, z1, p, ub, o2, c2, p2, ierr);
    ASSERT_EQ(ierr, 0);
    ASSERT_NEAR(turn_diff(o2, om), 0.0f, 0.02f);
    ASSERT_NEAR(c2, ch, 0.02f);
    ASSERT_NEAR(turn_diff(p2, ph), 0.0f, 0.02f);
    // psi + 37: the reflection stays in place and psi reads back.
    float o3 = om, c3 = ch, p3 = ph;
    // A change of psi turns the crystal about the diffraction vector itself: the three angles
    // change, but the laboratory vector must not.
    calc_om_chi_phi(h, z1, p + 37.0f, ub, o3, c3, p3, ierr);
    ASSERT_EQ(ierr, 0);
    vec3f before, after;
    z4frz1(z1, om, ch, ph, before);
    z4frz1(z1, o3, c3, p3, after);
    ASSERT_LT(dist(before, after), 5e-5f * len(z1));
    float q = 0;
    calc_psi(h, z1, o3, c3, p3, ub, q, ierr);
    // p + 37 may pass 180, so the comparison is made modulo a turn.
    ASSERT_NEAR(turn_diff(q, p + 37.0f), 0.0f, 0.02f);
    ++checked;
  }
  EXPECT_GT(checked, 500);
}

TEST(SxtalPsi, ChiZeroAndDegenerateReferences) {
  const mat3f ub = mat3f::from_rows({0.2f, 0, 0, 0, 0.2f, 0, 0, 0, 0.2f});
  // A reflection along (0, 0, 1) takes (0, 1, 0) as reference: psi is defined.
  const vec3f h = v3(0, 0, 1);
  float psi = 99;
  int ierr = 0;
  float tth = 0, om = 0, ch = 0, ph = 0;
  angs_4c(1.0f, ub * h, tth, om, ch, ph, ierr);
  calc_psi(h, ub * h, om, ch, ph, ub, psi, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NE(psi, 99.0f);
  // A zero reflection fails and leaves psi alone.
  psi = 99;
  calc_psi(h, vec3f{}, om, ch, ph, ub, psi, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(psi, 99.0f);
  // At chi = 0 the whole rotation goes to om and ph, the reflection kept.
  const vec3f h1 = v3(1, 0, 0);
  const vec3f z1 = ub * h1;
  angs_4c(1.0f, z1, tth, om, ch, ph, ierr);
  ASSERT_NEAR(ch, 0.0f, 1e-6f);
  float p0 = 0;
  calc_psi(v3(0, 0, 1), z1, om, ch, ph, ub, p0, ierr);
  float o = om, c = ch, p = ph;
  calc_om_chi_phi(v3(0, 0, 1), z1, p0, ub, o, c, p, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(c, 0.0f);
  vec3f before, after;
  // At chi = 0 different pairs of omega and phi describe the same orientation, so the vectors are
  // compared and not the angles.
  z4frz1(z1, om, ch, ph, before);
  z4frz1(z1, o, c, p, after);
  EXPECT_LT(dist(before, after), 1e-5f);
}

TEST(SxtalPsi, FlatConeMeetsTheDiffractionCondition) {
  random_crystal rc;
  int checked = 0;
  for (int t = 0; t < 3000; ++t) {
    const mat3f ub = rc.ub();
    const vec3f h = rc.hkl(4);
    const vec3f z1 = ub * h;
    // Declared inside the loop because flat_cone may reverse the axis it is given.
    vec3f axis = v3(0, 0, 1);  // turned about the direct axis c
    float psi = 0, ch = 0, ph = 0, ga = 0, om = 0, nu = 0;
    int ierr = 0;
    const float wave = 1.0f;
    flat_cone(wave, z1, ub, axis, psi, ch, ph, ga, om, nu, ierr);
    if (ierr != 0) {
      EXPECT_EQ(ga, 0.0f);
      EXPECT_EQ(nu, 0.0f);
      continue;
    }
    ++checked;
    // The component of z1 along the axis fixes ga; the vector reaches the
    // detector at (ga, nu) with the axis vertical... up to the elevation sign.
    vec3f z4, det, det_minus;
    z4frz1(z1, om, ch, ph, z4);
    z4frgn(wave, ga, nu, det);
    z4frgn(wave, ga, -nu, det_minus);
    ASSERT_LT(std::min(dist(z4, det), dist(z4, det_minus)), 1e-4f * (1 + len(z1)))
        << ga << " " << nu << " " << psi;
  }
  EXPECT_GT(checked, 200);
  // An axis pointing away from the reflection comes back negated.
  const mat3f ub = mat3f::from_rows({0.2f, 0, 0, 0, 0.2f, 0, 0, 0, 0.2f});
  vec3f axis = v3(0, 0, -1);
  float psi = 0, ch = 0, ph = 0, ga = 0, om = 0, nu = 0;
  int ierr = 0;
  // The vector is (0.2, 0, 0.2), so its component along the given axis is -0.2 and the axis is
  // turned round. With wave 1 the component of 0.2 is the sine of gamma, about 11.54 degrees.
  flat_cone(1.0f, ub * v3(1, 0, 1), ub, axis, psi, ch, ph, ga, om, nu, ierr);
  EXPECT_EQ(axis, v3(0, 0, 1));
  EXPECT_NEAR(ga, asind(0.2f), 1e-4f);
}
