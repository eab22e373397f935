#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "direct_methods/lumbrix_centre.h"
#include "direct_methods/lumbrix_control.h"
#include "direct_methods/lumbrix_normalise.h"
#include "direct_methods/lumbrix_recycle.h"
#include "direct_methods/lumbrix_refine.h"
#include "direct_methods/tests/lumbrix_test_dir.h"

namespace fs = std::filesystem;
using namespace lumbrix;

namespace {


void set_ops(std::initializer_list<std::pair<std::array<std::array<int, 3>, 3>, std::array<float, 3>>> ops) {
  reset_records();
  fill_sintab();
  sca.NSYM = 0;
  for (const auto& [r, t] : ops) {
    sca.IROT[static_cast<std::size_t>(sca.NSYM)] = r;
    sca.TRANS[static_cast<std::size_t>(sca.NSYM)] = t;
    ++sca.NSYM;
  }
  xarxa.NLAT = 1;
  xarxa.TLAT[0] = {0, 0, 0};
}

constexpr std::array<std::array<int, 3>, 3> one{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr std::array<std::array<int, 3>, 3> two_b{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
constexpr std::array<std::array<int, 3>, 3> three_c{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};

void set_atoms(std::initializer_list<std::array<float, 5>> atoms) {
  posi.NAT = 0;
  for (const auto& a : atoms) {
    const auto u = static_cast<std::size_t>(posi.NAT++);
    posi.IPTYP[u] = static_cast<int>(a[0]);
    posi.XP[u] = a[1];
    posi.YP[u] = a[2];
    posi.ZP[u] = a[3];
    posi.OCP[u] = a[4];
    posi.HP[u] = 1;
  }
}

}  // namespace

TEST(LumbrixGcalc, EmptyModelCentricGroupsAndTheFriedelOperator) {
  const float f[max_types] = {6, 8};
  // P 1 21 1: (h 0 l) goes to its opposite under operator 2; the identity is never tested.
  set_ops({{one, {0, 0, 0}}, {two_b, {0, 0.5f, 0}}});
  int phase = 77, centric = -1;
  float f2 = -1;
  gcalc(2, 0, 3, f, phase, f2, centric);
  EXPECT_EQ(f2, 0.0f);
  EXPECT_EQ(phase, 77);  // no atoms: the phase is left
  EXPECT_EQ(centric, 2);
  gcalc(2, 1, 3, f, phase, f2, centric);
  EXPECT_EQ(centric, 0);
  gcalc(0, 0, 0, f, phase, f2, centric);
  EXPECT_EQ(centric, 2);
  // One carbon at a general position: F = 6 (exp(2 pi i h.x) + exp(2 pi i h.(-x, y + 1/2, -z))).
  set_atoms({{1, 0.1f, 0.2f, 0.3f, 1.0f}});
  gcalc(1, 1, 1, f, phase, f2, centric);
  const double a1 = 2 * M_PI * (0.1 + 0.2 + 0.3), a2 = 2 * M_PI * (-0.1 + 0.7 - 0.3);
  const double re = 6 * (std::cos(a1) + std::cos(a2)), im = 6 * (std::sin(a1) + std::sin(a2));
  EXPECT_NEAR(std::sqrt(f2), std::hypot(re, im), 0.02 * 12);
  EXPECT_NEAR(phase, std::atan2(im, re) * 180 / M_PI, 1.0);
  // The weight is OCP f(type): type 2 at half occupancy is 4 electrons.
  set_atoms({{2, 0.1f, 0.2f, 0.3f, 0.5f}});
  float f2o = 0;
  gcalc(1, 1, 1, f, phase, f2o, centric);
  EXPECT_NEAR(f2o, f2 * (4.0f / 6) * (4.0f / 6), 1e-3f * f2);
  // Only the first NAT peaks count; a peak of no type (0) scatters nothing,
  // the last type (7) is read from f[6].
  set_atoms({{1, 0.1f, 0.2f, 0.3f, 1.0f}, {2, 0.4f, 0.1f, 0.7f, 1.0f}, {0, 0.3f, 0.3f, 0.3f, 1.0f}});
  float f2n = 0;
  posi.NAT = 1;
  gcalc(1, 1, 1, f, phase, f2n, centric);
  EXPECT_EQ(f2n, f2);
  posi.NAT = 3;
  posi.IPTYP[1] = 0;
  gcalc(1, 1, 1, f, phase, f2n, centric);
  EXPECT_EQ(f2n, f2);
  float f7[max_types] = {6, 8, 0, 0, 0, 0, 6};
  posi.NAT = 1;
  posi.IPTYP[0] = 7;
  gcalc(1, 1, 1, f7, phase, f2n, centric);
  EXPECT_EQ(f2n, f2);
  // Centrosymmetric: A doubled, B dropped, phases 0 or 180 only.
  sca.ICENT = 2;
  set_atoms({{1, 0.1f, 0.2f, 0.3f, 1.0f}, {2, 0.37f, 0.61f, 0.05f, 1.0f}});
  for (int h = -3; h <= 3; ++h)
    for (int l = -3; l <= 3; ++l) {
      phase = 999;
      gcalc(h, 1, l, f, phase, f2, centric);
      if (f2 > 0) EXPECT_TRUE(phase == 0 || phase == 180 || phase == -180) << h << " " << l << ": " << phase;
    }
}

TEST(LumbrixGcalc, RecyclingWeightsAtTheirEdges) {
  // x = Fc Fo / (T sum_F - sum_P); acentric reflections take 2x.
  EXPECT_EQ(recycling_weight(5, 5, 1, 10, 10, true), 1.0f);  // the model scatters as much as the cell
  EXPECT_EQ(recycling_weight(5, 5, 0.5f, 10, 6, false), 1.0f);
  const float below6 = recycling_weight(2.9999f, 100, 1, 100, 0, true);  // X just below 6
  EXPECT_NEAR(below6, 0.99f, 1e-3f);
  EXPECT_EQ(recycling_weight(3, 100, 1, 100, 0, true), 1.0f);
  EXPECT_NEAR(recycling_weight(1, 100, 1, 100, 0, true), 0.5658f * 2 - 0.1304f * 4 + 0.0106f * 8, 1e-6f);
  EXPECT_NEAR(recycling_weight(3.999f, 100, 1, 100, 0, false), std::tanh(3.999f), 1e-6f);
  EXPECT_EQ(recycling_weight(4, 100, 1, 100, 0, false), 1.0f);
  EXPECT_NEAR(recycling_weight(1, 2, 0.8f, 10, 3, false), std::tanh(2.0f / 5.0f), 1e-6f);
}

TEST(LumbrixWfc012, ZeroModelReflectionsAreLeftOutAndNoCoefficientGivesR1000) {
  in_temp_dir tmp("wfc");
  set_ops({{one, {0, 0, 0}}});
  sca.NTYPE = 1;
  sca.IZAT[0] = 6;
  sca.NZCELL[0] = 2;
  sca.SK = 2;
  sca.BO = 0;
  // P-1 with two equal atoms at 0 and at x = 1/2: F(h 0 0) is exactly 0 for
  // odd h (cos 0 + cos 180 in the table; B is dropped).
  sca.ICENT = 2;
  set_atoms({{1, 0, 0, 0, 1.0f}, {1, 0.5f, 0, 0, 1.0f}});
  std::vector<e_record> recs = {{1, 0, 0, 1.5f, 1, 0.01f, 20}, {2, 0, 0, 1.4f, 1, 0.04f, 18},
                                {3, 0, 0, 1.3f, 1, 0.09f, 10}, {0, 1, 0, 0.2f, 1, 0.02f, 3}};
  ASSERT_TRUE(write_e_file("E.TMP", recs));
  float r = -1;
  int nref = -1;
  ASSERT_TRUE(wfc012(r, 0.7f, nref, "JOB "));
  EXPECT_EQ(nref, 1);  // (2 0 0) alone; (0 1 0) is below ETRUNC
  EXPECT_EQ(wfc012_last.zero, 2);
  EXPECT_EQ(wfc012_last.read, 4);
  std::ifstream fas("JOB.FAS");
  std::string line, all;
  while (std::getline(fas, line)) all += line + "\n";
  ASSERT_EQ(all.size(), 28u) << all;
  EXPECT_EQ(all.substr(0, 12), "   2   0   0");
  EXPECT_GT(r, 0.0f);
  EXPECT_LT(r, 1000.0f);
  // Nothing above ETRUNC: R 1000, an empty phase file.
  ASSERT_TRUE(wfc012(r, 5.0f, nref, "JOB"));
  EXPECT_EQ(nref, 0);
  EXPECT_EQ(r, 1000.0f);
  EXPECT_EQ(fs::file_size("JOB.FAS"), 0u);
  fs::remove("E.TMP");
  EXPECT_FALSE(wfc012(r, 0.7f, nref, "JOB"));
}

TEST(LumbrixCentre, OnlyShiftsThatKeepTheOperators) {
  // C 1 2/c 1, the proper half: x,y,z and -x,y,1/2-z with the C centring.
  set_ops({{one, {0, 0, 0}}, {two_b, {0, 0, 0.5f}}});
  xarxa.NLAT = 2;
  xarxa.TLAT[1] = {0.5f, 0.5f, 0};
  struct row {
    std::array<double, 3> d;
    bool keeps;
  };
  for (const row& c : {row{{0, 0, 0}, true}, row{{0, 0.37, 0.5}, true}, row{{0.5, 0.1, 0}, true},
                       row{{0.25, 0.25, 0}, false}, row{{0.1, 0, 0}, false}, row{{0, 0, 0.25}, false}})
    EXPECT_EQ(origin_shift_keeps_operators(c.d), c.keeps) << c.d[0] << " " << c.d[1] << " " << c.d[2];
  // P 3: the threefold axes at 0,0 1/3,2/3 and 2/3,1/3.
  set_ops({{one, {0, 0, 0}}, {three_c, {0, 0, 0}}});
  for (const row& c : {row{{1.0 / 3, 2.0 / 3, 0.2}, true}, row{{2.0 / 3, 1.0 / 3, 0}, true}, row{{0.5, 0, 0}, false},
                       row{{1.0 / 3, 1.0 / 3, 0}, false}})
    EXPECT_EQ(origin_shift_keeps_operators(c.d), c.keeps) << c.d[0] << " " << c.d[1] << " " << c.d[2];
  // A set centrosymmetric about (2/3, 1/3, 0) on a 20-point grid (2/3 is off
  // the grid) is found there, not at the inversion centre (1/2, 0, 0) the
  // eighth of the cell would give.
  srch.NX = srch.NY = 20;
  srch.NZ = 8;
  const int hkl[][3] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, -1, 1}, {1, 2, 3}, {3, 0, 1}, {2, 2, 2}, {1, -3, 2}, {0, 0, 1}};
  eref = {};
  for (const auto& h : hkl) {
    const int base = nint(360.0f * (static_cast<float>(h[0]) * (2.0f / 3.0f) + static_cast<float>(h[1]) * (1.0f / 3.0f)));
    eref.IHR.push_back(static_cast<std::int16_t>(h[0]));
    eref.IKR.push_back(static_cast<std::int16_t>(h[1]));
    eref.ILR.push_back(static_cast<std::int16_t>(h[2]));
    eref.ER.push_back(2.0f - 0.1f * static_cast<float>(eref.ER.size()));
    eref.IPHR.push_back(static_cast<std::int16_t>((base + ((h[0] + h[2]) % 2 ? 180 : 0)) % 360));
  }
  ftag.NLARGE = static_cast<int>(eref.ER.size());
  float cendev = -1;
  centre(cendev);
  EXPECT_NEAR(cendev, 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(centre_shift[0], 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(centre_shift[1], 1.0f / 3.0f);
  for (std::size_t i = 0; i < eref.IPHR.size(); ++i) EXPECT_EQ(eref.IPHR[i], (hkl[i][0] + hkl[i][2]) % 2 ? 180 : 0) << i;
}

TEST(LumbrixRefine, PartialStructurePhasesForTheFirstReflections) {
  in_temp_dir tmp("karle");
  set_ops({{one, {0, 0, 0}}});
  sca.NTYPE = 1;
  sca.IZAT[0] = 6;
  cella.CELPAR = {6, 6, 6, 90, 90, 90};
  ftag.NCICLE = 0;
  std::vector<e_record> recs;
  for (int h = 1; h <= 12; ++h) recs.push_back({std::int16_t(h % 4), std::int16_t(h / 4), 1, 2.0f - 0.05f * h, 1, 0.1f, 5});
  ASSERT_TRUE(write_e_file("ESORT.TMP", recs));
  ftag.NLARGE = 12;
  ftag.NWEAK = 0;
  atom.NATOM = 1;
  atom.IATYP[0] = 1;
  atom.XA[0] = 0.13f;
  atom.YA[0] = 0.29f;
  atom.ZA[0] = 0.41f;
  atom.OCA[0] = 1;
  // trunc(FKARLE NLARGE) = 6 (a product just below 6 would give 5): reflections 1..5.
  ftag.FKARLE = 0.5f;
  float cc = 0, negd = 0, cendev = 0;
  int ncycle = 0;
  ASSERT_TRUE(refsc("J", 0.2f, cc, ncycle, 1, negd, cendev)) << lumbrix_error_message.str();
  phase_generator g(0.2f);
  for (int i = 0; i < 12; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const int draw = g.next();
    const double want = std::remainder(360.0 * (0.13 * recs[u].h + 0.29 * recs[u].k + 0.41 * recs[u].l), 360.0);
    if (i + 1 < 6)
      EXPECT_NEAR(eref.IPHR[u], want, 1.0) << i;
    else
      EXPECT_EQ(eref.IPHR[u], draw) << i;
  }
  // No partial structure: every phase is a draw, except the mask's (the
  // first entry, and the later of two for one reflection).
  atom.NATOM = 0;
  msk.NMASK = 3;
  const int mask[3][4] = {{recs[2].h, recs[2].k, recs[2].l, 45}, {recs[6].h, recs[6].k, recs[6].l, 10},
                          {recs[6].h, recs[6].k, recs[6].l, -20}};
  for (std::size_t j = 0; j < 3; ++j) {
    msk.IHMSK[j] = static_cast<std::int16_t>(mask[j][0]);
    msk.IKMSK[j] = static_cast<std::int16_t>(mask[j][1]);
    msk.ILMSK[j] = static_cast<std::int16_t>(mask[j][2]);
    msk.IPMSK[j] = static_cast<std::int16_t>(mask[j][3]);
  }
  ASSERT_TRUE(refsc("J", 0.2f, cc, ncycle, 1, negd, cendev));
  g = phase_generator(0.2f);
  for (std::size_t i = 0; i < 12; ++i) {
    const int draw = g.next();
    EXPECT_EQ(eref.IPHR[i], i == 2 ? 45 : i == 6 ? -20 : draw) << i;
  }
}
