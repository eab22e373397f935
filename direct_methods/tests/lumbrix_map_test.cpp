#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "base/fortran_format.h"
#include "direct_methods/lumbrix_control.h"
#include "direct_methods/lumbrix_grid.h"
#include "direct_methods/lumbrix_map.h"
#include "direct_methods/lumbrix_normalise.h"
#include "direct_methods/lumbrix_refine.h"
#include "direct_methods/tests/lumbrix_test_dir.h"

#include <algorithm>
#include <array>

namespace fs = std::filesystem;
using namespace lumbrix;

namespace {

constexpr double two_pi = 6.283185307179586476925;


void set_p1() {
  reset_records();
  fill_sintab();
  sca.NSYM = 1;
  sca.IROT[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  sca.TRANS[0] = {0, 0, 0};
}

// P 1 21/c 1 without the inversion (it is implied): x,y,z and -x,1/2+y,1/2-z.
void set_p21c() {
  set_p1();
  sca.NSYM = 2;
  sca.IROT[1] = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  sca.TRANS[1] = {0.0f, 0.5f, 0.5f};
}

struct refl {
  int h, k, l;
  float f;
  int phi;
};

void write_fas(const std::string& path, const std::vector<refl>& rs) {
  std::ofstream o(path);
  char line[64];
  for (const refl& r : rs) {
    std::snprintf(line, sizeof line, "%4d%4d%4d%10.2f%5d\n", r.h, r.k, r.l, r.f, r.phi);
    o << line;
  }
}

}  // namespace

TEST(LumbrixGrid, EquivalentsShiftsAndExpansion) {
  set_p21c();
  std::array<equivalent, max_operators> e{};
  // General position: both operators; the screw gives 360 (k + l)/2 degrees.
  ASSERT_EQ(equivalents(1, 2, 3, e), 2);
  EXPECT_EQ(e[1].h, -1);
  EXPECT_EQ(e[1].k, 2);
  EXPECT_EQ(e[1].l, -3);
  EXPECT_EQ(e[1].shift, 180);  // 360 (2 + 3)/2 = 900
  ASSERT_EQ(equivalents(1, 1, 0, e), 2);
  EXPECT_EQ(e[1].shift, 180);
  // h0l-type: the second operator gives the opposite index: one entry.
  EXPECT_EQ(equivalents(0, 3, 0, e), 1);
  EXPECT_EQ(equivalents(0, 0, 0, e), 1);
  // Halves round away from zero before the remainder, which keeps the sign.
  sca.TRANS[1] = {0.0625f, 0.0f, 0.0f};
  ASSERT_EQ(equivalents(1, 1, 1, e), 2);
  EXPECT_EQ(e[1].shift, 23);
  ASSERT_EQ(equivalents(-1, 1, 1, e), 2);
  EXPECT_EQ(e[1].shift, -23);
  ASSERT_EQ(equivalents(-17, 1, 1, e), 2);  // -382.5 -> -383 -> -23
  EXPECT_EQ(e[1].shift, -23);

  // F at phase phi - s, stored (not added) at h' + N/2; the mate gets nothing.
  set_p21c();
  coef_grid g;
  ASSERT_TRUE(make_grid(g, 12, 8, 4));
  EXPECT_EQ(expand_reflection(g, 1, 1, 0, 2.0f, 30, false), 2);
  EXPECT_EQ(expand_reflection(g, 1, 1, 0, 2.0f, 30, false), 2);
  const auto a = g(1 + 6, 1 + 4, 0 + 2), b = g(-1 + 6, 1 + 4, 0 + 2);
  EXPECT_NEAR(a.real(), 2 * std::cos(30 * two_pi / 360), 1e-5);
  EXPECT_NEAR(a.imag(), 2 * std::sin(30 * two_pi / 360), 1e-5);
  EXPECT_NEAR(b.real(), 2 * std::cos(-150 * two_pi / 360), 1e-5);
  EXPECT_NEAR(b.imag(), 2 * std::sin(-150 * two_pi / 360), 1e-5);
  EXPECT_EQ(g(-1 + 6, -1 + 4, 0 + 2), std::complex<float>(0, 0));
  // The map step's range: -N/2 is stored (at 0), +N/2 is not.
  set_p1();
  ASSERT_TRUE(make_grid(g, 12, 8, 4));
  EXPECT_EQ(expand_reflection(g, -6, 0, 0, 1.0f, 0, true), 1);
  EXPECT_EQ(g(0, 4, 2), std::complex<float>(1, 0));
  EXPECT_EQ(expand_reflection(g, 6, 0, 0, 1.0f, 0, true), 0);
  EXPECT_EQ(expand_reflection(g, 0, -5, 2, 1.0f, 0, true), 0);
  // Grid axes that are no 4 P Q are refused.
  lumbrix_error = false;
  EXPECT_FALSE(make_grid(g, 44, 8, 4));  // 4 * 11
  EXPECT_FALSE(make_grid(g, 12, 20, 4));  // 4 * 5 is no rounded length
  EXPECT_TRUE(lumbrix_error);
  EXPECT_FALSE(make_grid(g, 12, 328, 4));
  EXPECT_TRUE(make_grid(g, 324, 4, 4));
}

// The transforms against a direct double-precision sum over the stored
// coefficients, and back.
TEST(LumbrixGrid, TransformsAgainstTheDirectSum) {
  set_p1();
  coef_grid g;
  ASSERT_TRUE(make_grid(g, 12, 8, 4));
  expand_reflection(g, 1, 0, 0, 1.0f, 0, false);
  fftsc(g);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 12; ++i) ASSERT_NEAR(g(i, j, k).real(), std::cos(two_pi * i / 12), 1e-6) << i;

  set_p21c();
  const refl rs[] = {{1, 2, 3, 2.0f, 40}, {-2, 1, 1, 1.5f, 200}, {0, 3, 1, 1.0f, -90}, {3, 0, -1, 0.7f, 359},
                     {5, 3, 1, 0.4f, 17}};
  ASSERT_TRUE(make_grid(g, 12, 8, 8));
  for (const refl& r : rs) expand_reflection(g, r.h, r.k, r.l, r.f, r.phi, false);
  const coef_grid coef = g;
  fftsc(g);
  double worst = 0;
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 12; ++i) {
        std::complex<double> s = 0;
        for (int c = 0; c < 8; ++c)
          for (int b = 0; b < 8; ++b)
            for (int a = 0; a < 12; ++a) {
              const auto v = coef(a, b, c);
              if (v == std::complex<float>(0, 0)) continue;
              const double t = two_pi * ((a - 6) * i / 12.0 + (b - 4) * j / 8.0 + (c - 4) * k / 8.0);
              s += std::complex<double>(v.real(), v.imag()) * std::polar(1.0, -t);
            }
        worst = std::max(worst, std::abs(s - std::complex<double>(g(i, j, k).real(), g(i, j, k).imag())));
      }
  EXPECT_LT(worst, 1e-5);

  // The map back to coefficients: F and phase of every stored coefficient.
  for (auto& v : g.c) v = {v.real(), 0.0f};
  ifftsc(g);
  const float dv = 2.0f / (12 * 8 * 8);
  for (int c = 0; c < 8; ++c)
    for (int b = 0; b < 8; ++b)
      for (int a = 0; a < 12; ++a) {
        const auto v = coef(a, b, c);
        if (v == std::complex<float>(0, 0)) continue;
        const auto w = wrapped(g, a - 6, b - 4, c - 4);
        EXPECT_NEAR(dv * w.real(), v.real(), 1e-5);
        EXPECT_NEAR(-dv * w.imag(), v.imag(), 1e-5);
      }
}

TEST(LumbrixMap, SingleReflectionStatisticsAndBorders) {
  in_temp_dir tmp("single");
  set_p1();
  cella.CELPAR = {4.0f, 2.6667f, 1.3333f, 90, 90, 90};
  srch.GRID = 0.3333f;
  write_fas("JOB.FAS", {{1, 0, 0, 2.0f, 0}});
  ASSERT_TRUE(fft3d("JOB   ")) << lumbrix_error_message.str();
  ASSERT_EQ(srch.NX, 12);
  ASSERT_EQ(srch.NY, 8);
  ASSERT_EQ(srch.NZ, 4);
  EXPECT_FLOAT_EQ(srch.ROMAX, 2.0f);
  EXPECT_NEAR(srch.ROAVE, 0.0f, 1e-6f);
  EXPECT_NEAR(srch.ROSIG, std::sqrt(2.0f), 1e-5f);
  const int nx = 12, ny = 8, nz = 4;
  ASSERT_EQ(fs::file_size(fou_file), sizeof(float) * 14 * 10 * 6);
  std::vector<std::vector<float>> s;
  for (int k = -1; k <= nz; ++k) s.push_back(fou_section(fou_file, nx, ny, nz, k));
  const auto v = [&](int i, int j, int k) { return s[k + 1][(i + 1) + 14 * (j + 1)]; };
  for (int k = -1; k <= nz; ++k)
    for (int j = -1; j <= ny; ++j)
      for (int i = -1; i <= nx; ++i) {
        const int pi = (i + nx) % nx, pj = (j + ny) % ny, pk = (k + nz) % nz;
        ASSERT_EQ(std::memcmp(&s[k + 1][(i + 1) + 14 * (j + 1)], &s[pk + 1][(pi + 1) + 14 * (pj + 1)], 4), 0)
            << i << " " << j << " " << k;
        ASSERT_NEAR(v(i, j, k), 2 * std::cos(two_pi * i / nx), 2e-6);
      }
  // The .FAS file stays; FOU.TMP is created new.
  EXPECT_TRUE(fs::exists("JOB.FAS"));
  lumbrix_error = false;
  EXPECT_FALSE(fft3d("JOB"));
  EXPECT_TRUE(lumbrix_error);
  EXPECT_NE(lumbrix_error_message.str().find("FOU.TMP"), std::string::npos);
  EXPECT_TRUE(fou_section(fou_file, nx, ny, nz, 5).empty());
}

TEST(LumbrixMap, EmptyMissingAndBadFiles) {
  in_temp_dir tmp("files");
  set_p21c();
  cella.CELPAR = {4.0f, 4.0f, 4.0f, 90, 90, 90};
  srch.GRID = 0.3333f;
  write_fas("E.FAS", {});
  ASSERT_TRUE(fft3d("E"));
  EXPECT_EQ(srch.ROMAX, 0.0f);
  EXPECT_EQ(srch.ROAVE, 0.0f);
  EXPECT_EQ(srch.ROSIG, 0.0f);
  fs::remove(fou_file);
  lumbrix_error = false;
  EXPECT_FALSE(fft3d("NONE"));
  EXPECT_NE(lumbrix_error_message.str().find("NONE.FAS"), std::string::npos);
  std::ofstream("B.FAS") << "   1   0   0      2.00    0\n   1   x   0      2.00    0\n";
  lumbrix_error = false;
  EXPECT_FALSE(fft3d("B"));
  EXPECT_NE(lumbrix_error_message.str().find("B.FAS, line 2"), std::string::npos);
  EXPECT_FALSE(fs::exists(fou_file));
  // A phase beyond the sine table is reduced: 720 + 30 is 30.
  write_fas("P.FAS", {{1, 0, 0, 2.0f, 750}});
  ASSERT_TRUE(fft3d("P"));
  const auto s0 = fou_section(fou_file, srch.NX, srch.NY, srch.NZ, 0);
  EXPECT_NEAR(s0[1 + (srch.NX + 2)], 2 * std::cos(two_pi * 30 / 360), 1e-5);
}

// PHASE REFINEMENT

namespace {

struct p1_structure {
  std::vector<std::array<double, 3>> atoms;
  std::vector<std::array<int, 3>> hkl;  // strong first (decreasing E), then weak
  std::vector<double> e, phase;         // true E and phase (degrees)
  int nlarge = 0, nweak = 0;
};

// Six equal atoms in an 8 A cubic P1 cell; the reflections to 1 A, one of
// each Friedel pair.
p1_structure make_p1_structure() {
  p1_structure s;
  s.atoms = {{0.11, 0.23, 0.37}, {0.52, 0.08, 0.71}, {0.83, 0.64, 0.19},
             {0.31, 0.77, 0.58}, {0.67, 0.41, 0.92}, {0.05, 0.93, 0.81}};
  struct r { std::array<int, 3> h; double e, ph; };
  std::vector<r> all;
  for (int h = -8; h <= 8; ++h)
    for (int k = -8; k <= 8; ++k)
      for (int l = -8; l <= 8; ++l) {
        if (h * h + k * k + l * l > 64 || h * h + k * k + l * l == 0) continue;
        if (h < 0 || (h == 0 && (k < 0 || (k == 0 && l < 0)))) continue;
        std::complex<double> f = 0;
        for (const auto& a : s.atoms) f += std::polar(1.0, two_pi * (h * a[0] + k * a[1] + l * a[2]));
        all.push_back({{h, k, l}, std::abs(f) / std::sqrt(6.0), std::arg(f) * 360 / two_pi});
      }
  std::sort(all.begin(), all.end(), [](const r& a, const r& b) { return a.e > b.e; });
  s.nlarge = 90;
  s.nweak = 60;
  for (int i = 0; i < s.nlarge; ++i) {
    s.hkl.push_back(all[i].h);
    s.e.push_back(all[i].e);
    s.phase.push_back(all[i].ph);
  }
  for (int i = 0; i < s.nweak; ++i) {
    const r& w = all[all.size() - 1 - i];
    s.hkl.push_back(w.h);
    s.e.push_back(w.e);
    s.phase.push_back(w.ph);
  }
  return s;
}

void set_up_refinement(const p1_structure& s) {
  set_p1();
  cella.CELPAR = {8, 8, 8, 90, 90, 90};
  srch.GRID = 0.3333f;
  xarxa.NLAT = 1;
  ftag.NLARGE = s.nlarge;
  ftag.NWEAK = s.nweak;
  ftag.NCICLE = 40;
  ftag.DELSF = 0.0003f;
  std::vector<e_record> recs;
  double sum = 0;
  for (std::size_t i = 0; i < s.hkl.size(); ++i) {
    recs.push_back({std::int16_t(s.hkl[i][0]), std::int16_t(s.hkl[i][1]), std::int16_t(s.hkl[i][2]),
                    float(s.e[i]), 1.0f, 0.1f, float(s.e[i])});
    sum += s.e[i];
  }
  enrm.EAVE = float(sum / double(s.hkl.size()));
  ASSERT_TRUE(write_e_file("ESORT.TMP", recs));
}

// E-weighted mean phase error of the strong phases in eref, after the best
// origin shift on a 24-point grid and the better hand.
double best_phase_error(const p1_structure& s) {
  double best = 1e9;
  for (int hand : {1, -1})
    for (int a = 0; a < 24; ++a)
      for (int b = 0; b < 24; ++b)
        for (int c = 0; c < 24; ++c) {
          double num = 0, den = 0;
          for (int i = 0; i < s.nlarge; ++i) {
            const auto& h = s.hkl[i];
            const double shift = 360.0 * (h[0] * a + h[1] * b + h[2] * c) / 24.0;
            double d = std::fmod(std::fabs(hand * eref.IPHR[i] + shift - s.phase[i]), 360.0);
            if (d > 180) d = 360 - d;
            num += s.e[i] * d;
            den += s.e[i];
          }
          best = std::min(best, num / den);
        }
  return best;
}

}  // namespace

TEST(LumbrixRefine, StartPhasesFromTheExtendedGenerator) {
  // The generator against the formula in long double (the fifth power as
  // (t^2)^2 t: the chain is chaotic, so the order of the products shows), and
  // its range; the seed's sign is dropped.
  static_assert(sizeof(long double) > sizeof(double));
  phase_generator g(-0.2f);
  long double x = static_cast<long double>(0.2f);
  for (int i = 0; i < 200; ++i) {
    const long double t = x + static_cast<long double>(3.14159274101257324f);
    const long double t2 = t * t;
    x = t2 * t2 * t;
    x -= std::trunc(x);
    const int p = g.next();
    ASSERT_EQ(p, static_cast<int>(std::lround(static_cast<float>(360.0L * x)))) << i;
    ASSERT_GE(p, 0);
    ASSERT_LE(p, 360);
  }
}

TEST(LumbrixRefine, SolvesASmallP1Structure) {
  in_temp_dir tmp("refine");
  const p1_structure s = make_p1_structure();
  set_up_refinement(s);
  double best_cc = -1, error_of_best = 0;
  for (float seed : {0.2f, 0.04f, 0.37f, 0.61f, 0.83f, 0.15f}) {
    float cc = -5, negd = -5, cendev = -5;
    int ncycle = 0;
    ASSERT_TRUE(refsc("JOB ", seed, cc, ncycle, 1, negd, cendev)) << lumbrix_error_message.str();
    ASSERT_FALSE(refsc_history.empty());
    EXPECT_GE(ncycle, 4);  // the history starts at zero
    EXPECT_LE(ncycle, ftag.NCICLE + 1);
    EXPECT_GE(negd, 0.0f);
    EXPECT_LE(negd, 1.0f);
    EXPECT_EQ(cendev, -5.0f);  // P1: no centre search
    EXPECT_FALSE(fs::exists(ro_file));
    if (cc > best_cc) {
      best_cc = cc;
      error_of_best = best_phase_error(s);
    }
  }
  EXPECT_LT(error_of_best, 30.0) << "best CC " << best_cc;
  // The .FAS file: the strong reflections with E and phase.
  std::ifstream f("JOB.FAS");
  std::string line;
  int lines = 0;
  while (std::getline(f, line)) {
    ASSERT_EQ(line.size(), 27u);
    ++lines;
  }
  EXPECT_EQ(lines, s.nlarge);
}

TEST(LumbrixRefine, NoCyclesMaskAndRefusals) {
  in_temp_dir tmp("refine_edges");
  const p1_structure s = make_p1_structure();
  set_up_refinement(s);
  // No cycle: start phases to the file, CC and NEG-D as passed.
  ftag.NCICLE = 0;
  msk.NMASK = 3;
  msk.IHMSK[0] = s.hkl[2][0], msk.IKMSK[0] = s.hkl[2][1], msk.ILMSK[0] = s.hkl[2][2], msk.IPMSK[0] = 10;
  msk.IHMSK[1] = s.hkl[2][0], msk.IKMSK[1] = s.hkl[2][1], msk.ILMSK[1] = s.hkl[2][2], msk.IPMSK[1] = 725;
  msk.IHMSK[2] = s.hkl[100][0], msk.IKMSK[2] = s.hkl[100][1], msk.ILMSK[2] = s.hkl[100][2], msk.IPMSK[2] = 90;
  float cc = 0.5f, negd = 0.25f, cendev = 0;
  int ncycle = 0;
  ASSERT_TRUE(refsc("JOB", 0.2f, cc, ncycle, 1, negd, cendev));
  EXPECT_EQ(cc, 0.5f);
  EXPECT_EQ(negd, 0.25f);
  EXPECT_EQ(ncycle, 1);
  EXPECT_EQ(eref.IPHR[2], 5);  // the later entry, reduced into 0..359
  phase_generator g(0.2f);
  for (int i = 0; i < s.nlarge; ++i) {
    const int p = g.next();
    if (i != 2) {
      EXPECT_EQ(eref.IPHR[i], p) << i;
    }
  }
  // With cycles the fixed phase stays, through the sign test as well.
  ftag.NCICLE = 6;
  ASSERT_TRUE(refsc("JOB", 0.2f, cc, ncycle, 1, negd, cendev));
  EXPECT_EQ(eref.IPHR[2], 5);
  EXPECT_EQ(ncycle, 7);  // no convergence within 6 cycles of a rising CC? at most NCICLE + 1
  // Too many reflections, a missing ESORT.TMP.
  ftag.NLARGE = 7000;
  ftag.NWEAK = 1001;
  lumbrix_error = false;
  EXPECT_FALSE(refsc("JOB", 0.2f, cc, ncycle, 1, negd, cendev));
  EXPECT_NE(lumbrix_error_message.str().find("8000"), std::string::npos);
  ftag.NLARGE = s.nlarge;
  ftag.NWEAK = s.nweak;
  fs::remove("ESORT.TMP");
  lumbrix_error = false;
  EXPECT_FALSE(refsc("JOB", 0.2f, cc, ncycle, 1, negd, cendev));
  EXPECT_TRUE(lumbrix_error);
}
