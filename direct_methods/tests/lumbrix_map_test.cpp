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

namespace fs = std::filesystem;
using namespace lumbrix;

namespace {

constexpr double two_pi = 6.283185307179586476925;

struct in_temp_dir {
  fs::path old, dir;
  explicit in_temp_dir(const std::string& name) {
    old = fs::current_path();
    dir = fs::temp_directory_path() / ("lumbrix_map_test_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  ~in_temp_dir() {
    fs::current_path(old);
    fs::remove_all(dir);
  }
};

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
