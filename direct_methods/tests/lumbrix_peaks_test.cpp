// The peak search, the peak environment and the result files of a solution.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/units.h"
#include "direct_methods/lumbrix_cdrplot.h"
#include "direct_methods/lumbrix_connec.h"
#include "direct_methods/lumbrix_control.h"
#include "direct_methods/lumbrix_entorn.h"
#include "direct_methods/lumbrix_epow.h"
#include "direct_methods/lumbrix_output.h"
#include "base/fortran_format.h"
#include "direct_methods/lumbrix_scapow.h"
#include "direct_methods/lumbrix_search.h"
#include "direct_methods/lumbrix_systov.h"
#include "direct_methods/lumbrix_vistalon.h"
#include "direct_methods/lumbrix_xecpow.h"
#include "direct_methods/tests/lumbrix_test_dir.h"

namespace fs = std::filesystem;
using namespace lumbrix;

namespace {


using op = std::pair<std::array<std::array<int, 3>, 3>, std::array<float, 3>>;
const std::array<std::array<int, 3>, 3> identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// A cell with the given operators (the identity first), lattice type and centring.
void set_cell(std::array<float, 6> cell, const std::vector<op>& ops, int latt = 1, int icent = 1) {
  reset_records();
  cella.CELPAR = cell;
  sca.NSYM = static_cast<int>(ops.size());
  for (std::size_t n = 0; n < ops.size(); ++n) {
    sca.IROT[n] = ops[n].first;
    sca.TRANS[n] = ops[n].second;
  }
  sca.ICENT = icent;
  xarxa.LATT = latt;
  xarxa.NLAT = 1;
  xarxa.TLAT = {};
  if (latt == 4) {  // C
    xarxa.NLAT = 2;
    xarxa.TLAT[1] = {0.5f, 0.5f, 0.0f};
  }
}

// FOU.TMP of an nx x ny x nz map rho(i, j, k) with its periodic border, and
// the map's statistics in srch.
void write_map(int nx, int ny, int nz, const std::function<float(int, int, int)>& rho) {
  srch.NX = nx;
  srch.NY = ny;
  srch.NZ = nz;
  std::vector<float> v;
  double sum = 0, sum2 = 0;
  float top = -1e30f;
  for (int k = -1; k <= nz; ++k)
    for (int j = -1; j <= ny; ++j)
      for (int i = -1; i <= nx; ++i) {
        const float r = rho((i + nx) % nx, (j + ny) % ny, (k + nz) % nz);
        v.push_back(r);
        if (i >= 0 && i < nx && j >= 0 && j < ny && k >= 0 && k < nz) {
          sum += r;
          sum2 += static_cast<double>(r) * r;
          top = std::max(top, r);
        }
      }
  const double n = static_cast<double>(nx) * ny * nz;
  srch.ROMAX = top;
  srch.ROAVE = static_cast<float>(sum / n);
  srch.ROSIG = static_cast<float>(std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n))));
  std::FILE* f = std::fopen(fou_file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(v.data(), sizeof(float), v.size(), f), v.size());
  std::fclose(f);
}

// Gaussian peaks of height h at fractional positions (periodic, in grid units).
struct blob {
  float x, y, z, h;
};
std::function<float(int, int, int)> blobs(int nx, int ny, int nz, std::vector<blob> b, float width = 1.2f) {
  return [=](int i, int j, int k) {
    float r = 0;
    for (const blob& p : b) {
      auto d = [](float a, int n) {
        float t = a * static_cast<float>(n);
        t -= static_cast<float>(n) * std::round(t / static_cast<float>(n));
        return t;
      };
      const float dx = d(static_cast<float>(i) / static_cast<float>(nx) - p.x, nx);
      const float dy = d(static_cast<float>(j) / static_cast<float>(ny) - p.y, ny);
      const float dz = d(static_cast<float>(k) / static_cast<float>(nz) - p.z, nz);
      r += p.h * std::exp(-(dx * dx + dy * dy + dz * dz) / (width * width));
    }
    return r;
  };
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

}  // namespace

// ---------------------------------------------------------------- search

TEST(LumbrixSearch, RanksPlacesAndMergesPeaks) {
  in_temp_dir t("rank");
  set_cell({10, 10, 10, 90, 90, 90}, {{identity, {0, 0, 0}}});
  srch.NCELL = 4;
  srch.EXFAC = 1.0f;
  srch.PEQ = 0.3333f;
  // Three peaks between grid points and one on the cell face (x = 0.02: its
  // neighbours come from the border, its position wraps below 1).
  write_map(20, 20, 20, blobs(20, 20, 20, {{0.31f, 0.42f, 0.53f, 100}, {0.71f, 0.22f, 0.13f, 80},
                                           {0.02f, 0.62f, 0.83f, 60}, {0.98f, 0.1f, 0.4f, 40}}));
  int found = -1;
  ASSERT_TRUE(search(3, found));
  EXPECT_EQ(found, 4);
  ASSERT_EQ(posi.NAT, 4);
  const float want[4][3] = {{0.31f, 0.42f, 0.53f}, {0.71f, 0.22f, 0.13f}, {0.02f, 0.62f, 0.83f}, {0.98f, 0.1f, 0.4f}};
  for (int p = 0; p < 4; ++p) {
    const auto u = static_cast<std::size_t>(p);
    EXPECT_NEAR(posi.XP[u], want[p][0], 0.004) << p;
    EXPECT_NEAR(posi.YP[u], want[p][1], 0.004) << p;
    EXPECT_NEAR(posi.ZP[u], want[p][2], 0.004) << p;
    EXPECT_EQ(posi.IPTYP[u], 3);
    EXPECT_FLOAT_EQ(posi.OCP[u], 1.0f);
    EXPECT_GE(posi.XP[u], 0.0f);
    EXPECT_LT(posi.XP[u], 1.0f);
  }
  EXPECT_FLOAT_EQ(posi.HP[0], 1.0f);
  EXPECT_NEAR(posi.HP[1], 0.8f, 1e-5f);  // both at the same offset from their grid points
  EXPECT_NEAR(posi.HP[3], 0.4597f, 0.002f);  // grid values: 40 exp(-0.16/1.44) against 100 exp(-0.36/1.44)
  // The file stays for the map output.
  EXPECT_TRUE(fs::exists(fou_file));

  // Fewer maxima than sought: NFOUND is the number of maxima.
  srch.NCELL = 10;
  srch.EXFAC = 1.5f;
  ASSERT_TRUE(search(1, found));
  EXPECT_EQ(found, 4);
  // Fewer sought than maxima: only the highest.
  srch.NCELL = 2;
  srch.EXFAC = 1.0f;
  ASSERT_TRUE(search(1, found));
  EXPECT_EQ(found, 2);
  EXPECT_EQ(posi.NAT, 2);
  EXPECT_NEAR(posi.XP[1], 0.71f, 0.004);
  // Nothing above ROSIG: nothing found.
  srch.NCELL = 4;
  srch.ROSIG = 1000.0f;
  ASSERT_TRUE(search(1, found));
  EXPECT_EQ(found, 0);
  EXPECT_EQ(posi.NAT, 0);
}

TEST(LumbrixSearch, FlatTopsEqualNeighboursAndClasses) {
  in_temp_dir t("flat");
  set_cell({10, 10, 10, 90, 90, 90}, {{identity, {0, 0, 0}}});
  srch.NCELL = 10;
  srch.EXFAC = 1.0f;
  // Three equal points in a row along x are three candidates: the middle one
  // (a straight line through its neighbours) keeps its grid point, the outer
  // ones move half a step inwards. PEQ decides which of them are one peak.
  auto rho = [](int i, int j, int k) {
    float r = 0;
    if (i >= 4 && i <= 6 && j == 5 && k == 5) r = 10;
    if (i == 15 && j == 15 && k == 15) r = 9;
    return r;
  };
  write_map(20, 20, 20, rho);
  srch.PEQ = 0.6f;  // 0.06 of the edge: all three are one peak
  // (positions pass through x + 40 on their way into [0, 1): about 2e-6 off)
  int found = 0;
  ASSERT_TRUE(search(1, found));
  EXPECT_EQ(found, 4);
  ASSERT_EQ(search_candidates.size(), 4u);
  EXPECT_NEAR(search_candidates[0].x[0], 0.225f, 4e-6f);
  EXPECT_NEAR(search_candidates[1].x[0], 0.25f, 4e-6f);
  EXPECT_NEAR(search_candidates[2].x[0], 0.275f, 4e-6f);
  EXPECT_NEAR(search_candidates[0].x[1], 0.25f, 4e-6f);
  EXPECT_EQ(posi.NAT, 2);
  srch.PEQ = 0.3f;  // 0.03: the middle one joins the first, the last stays apart
  ASSERT_TRUE(search(1, found));
  ASSERT_EQ(posi.NAT, 3);
  EXPECT_NEAR(posi.XP[1], 0.275f, 4e-6f);
  EXPECT_NEAR(posi.XP[2], 0.75f, 4e-6f);
  EXPECT_FLOAT_EQ(posi.HP[2], 0.9f);
  // Within a height class the scan order holds (i outer, then j), not the
  // exact height.
  auto close = [](int i, int j, int k) {
    if (i == 10 && j == 10 && k == 10) return 11.0f;
    if (i == 4 && j == 14 && k == 4) return 10.0f;
    if (i == 14 && j == 4 && k == 4) return 10.004f;  // the same class, later in the scan
    if (i == 2 && j == 2 && k == 2) return 5.0f;
    return 0.0f;
  };
  write_map(20, 20, 20, close);
  ASSERT_TRUE(search(1, found));
  ASSERT_EQ(posi.NAT, 4);
  EXPECT_NEAR(posi.XP[1], 0.2f, 4e-6f);
  EXPECT_NEAR(posi.XP[2], 0.7f, 4e-6f);
  EXPECT_LT(posi.HP[1], posi.HP[2]);
  EXPECT_NEAR(posi.XP[3], 0.1f, 4e-6f);
  // The lowest classes: a maximum a little above the average (class 999)
  // ranks before one at it (class 1000), though scanned later.
  auto low = [](int i, int j, int k) {
    if (i == 10 && j == 10 && k == 10) return 11.0f;
    if (i == 2 && j == 2 && k == 2) return 0.005f;
    if (i == 12 && j == 2 && k == 2) return 0.015f;
    return 0.0f;
  };
  write_map(20, 20, 20, low);
  srch.ROSIG = 0.001f;
  ASSERT_TRUE(search(1, found));
  ASSERT_EQ(search_candidates.size(), 3u);
  EXPECT_NEAR(search_candidates[1].x[0], 0.6f, 4e-6f);
  EXPECT_NEAR(search_candidates[2].x[0], 0.1f, 4e-6f);
}

TEST(LumbrixSearch, SymmetryMergingAndMultiplicity) {
  in_temp_dir t("sym");
  // P 2 (b unique): x,y,z and -x,y,-z. A peak on the 2-fold axis (0, y, 0)
  // has m = 2, one within PEQ/edge of it along every axis too.
  const std::array<std::array<int, 3>, 3> two = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  set_cell({8, 9, 10, 90, 95, 90}, {{identity, {0, 0, 0}}, {two, {0, 0, 0}}});
  srch.PEQ = 0.3333f;
  srch.NCELL = 6;
  srch.EXFAC = 1.0f;
  write_map(24, 24, 24, blobs(24, 24, 24, {{0.0f, 0.3f, 0.0f, 100}, {0.3f, 0.6f, 0.2f, 80}, {0.7f, 0.6f, 0.8f, 80},
                                           {0.51f, 0.1f, 0.49f, 60}}));
  int found = 0;
  ASSERT_TRUE(search(1, found));
  // The image of the second peak is dropped; the axis peaks count twice.
  ASSERT_EQ(posi.NAT, 3);
  EXPECT_FLOAT_EQ(posi.OCP[0], 0.5f);
  EXPECT_FLOAT_EQ(posi.OCP[1], 1.0f);
  EXPECT_FLOAT_EQ(posi.OCP[2], 0.5f);
  EXPECT_EQ(peak_multiplicity({0.51f, 0.1f, 0.49f}, {0.3333f / 8, 0.3333f / 9, 0.3333f / 10}), 2);
  EXPECT_EQ(peak_multiplicity({0.55f, 0.1f, 0.49f}, {0.3333f / 8, 0.3333f / 9, 0.3333f / 10}), 1);
  // The test is a box per axis, modulo whole cells, with the centring too.
  const std::array<float, 3> tol = {0.04f, 0.04f, 0.04f};
  EXPECT_TRUE(peaks_equivalent({0.98f, 0.5f, 0.5f}, {0.01f, 0.5f, 0.5f}, tol));
  EXPECT_TRUE(peaks_equivalent({0.03f, 0.03f, 0.03f}, {0.0f, 0.0f, 0.0f}, tol));   // the box's corner
  EXPECT_FALSE(peaks_equivalent({0.05f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, tol));
  EXPECT_TRUE(peaks_equivalent({0.8f, 0.3f, 0.6f}, {0.2f, 0.3f, 0.4f}, tol));      // through the 2-fold
  EXPECT_FALSE(peaks_equivalent({0.8f, 0.3f, 0.6f}, {0.2f, 0.7f, 0.4f}, tol));
  sca.ICENT = 2;  // with the inversion: -x, -y, -z
  EXPECT_TRUE(peaks_equivalent({0.8f, 0.7f, 0.6f}, {0.2f, 0.3f, 0.4f}, tol));
  xarxa.LATT = 4;
  xarxa.NLAT = 2;
  xarxa.TLAT[1] = {0.5f, 0.5f, 0.0f};
  EXPECT_TRUE(peaks_equivalent({0.7f, 0.8f, 0.4f}, {0.2f, 0.3f, 0.4f}, tol));
  EXPECT_EQ(peak_multiplicity({0.0f, 0.0f, 0.0f}, tol), 4);  // 1, 2, -1, -2 without the centring
  EXPECT_EQ(peak_multiplicity({0.25f, 0.25f, 0.0f}, tol), 2);  // the identity, and -1 with the centring
  // PEQ = 0 leaves the identity outside the box: the peak still counts once.
  EXPECT_EQ(peak_multiplicity({0.1f, 0.2f, 0.3f}, {0, 0, 0}), 0);
}

TEST(LumbrixSearch, RefusesWhatItCannotHold) {
  in_temp_dir t("refuse");
  set_cell({10, 10, 10, 90, 90, 90}, {{identity, {0, 0, 0}}});
  srch.NCELL = 2600;
  srch.EXFAC = 1.2f;
  write_map(8, 8, 8, [](int, int, int) { return 0.0f; });
  int found = 0;
  EXPECT_FALSE(search(1, found));
  EXPECT_NE(std::string(lumbrix_error_message.trimmed()).find("3000"), std::string::npos);
  clear_error(lumbrix_error, lumbrix_error_message);
  srch.NCELL = 10;
  std::remove(fou_file.c_str());
  EXPECT_FALSE(search(1, found));
  EXPECT_NE(std::string(lumbrix_error_message.trimmed()).find("FOU.TMP"), std::string::npos);
  // A map shorter than its grid.
  clear_error(lumbrix_error, lumbrix_error_message);
  write_map(8, 8, 8, [](int i, int, int) { return static_cast<float>(i); });
  srch.NZ = 9;
  EXPECT_FALSE(search(1, found));
  EXPECT_EQ(posi.NAT, 0);
  EXPECT_EQ(found, 0);
  // A constant map (no spread): every point is a maximum, all in one class.
  clear_error(lumbrix_error, lumbrix_error_message);
  write_map(8, 8, 8, [](int, int, int) { return 1.0f; });
  srch.PEQ = 20.0f;
  ASSERT_TRUE(search(1, found));
  EXPECT_EQ(found, 12);
  EXPECT_EQ(posi.NAT, 1);
}

// ---------------------------------------------------------------- connec, entorn

namespace {

void set_peaks(const std::vector<std::array<float, 3>>& p) {
  posi.NAT = static_cast<int>(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    posi.IPTYP[i] = 1;
    posi.XP[i] = p[i][0];
    posi.YP[i] = p[i][1];
    posi.ZP[i] = p[i][2];
    posi.OCP[i] = 1;
    posi.HP[i] = 1;
  }
}

// Runs a listing step into a file and returns what it wrote.
std::string listing_of(const std::function<void()>& step) {
  const int lun = unit_find_free(10);
  EXPECT_TRUE(unit_open_file(lun, "T.LPT", unit_status::replace, unit_action::write));
  lpt_unit = lun;
  step();
  unit_close(lun);
  lpt_unit = 0;
  return read_file("T.LPT");
}

}  // namespace

TEST(LumbrixConnec, MovesBondedPeaksTogether) {
  // P 21 (b unique): x,y,z and -x,y+1/2,-z; a = b = c = 10, so 0.1 is 1 A.
  const std::array<std::array<int, 3>, 3> two = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  set_cell({10, 10, 10, 90, 90, 90}, {{identity, {0, 0, 0}}, {two, {0, 0.5f, 0}}});
  geom.SEPMAX = 1.75f;
  // Peak 2 bonds to peak 1 through the screw axis and a cell shift; peak 3
  // bonds to nothing and stays where it is.
  set_peaks({{0.2f, 0.2f, 0.2f}, {0.9f, 0.75f, 0.85f}, {0.5f, 0.5f, 0.6f}});
  connec();
  // -x, y+1/2, -z of (0.9, 0.75, 0.85) is (-0.9, 1.25, -0.85); + (1, -1, 1): (0.1, 0.25, 0.15).
  EXPECT_NEAR(posi.XP[1], 0.1f, 1e-6);
  EXPECT_NEAR(posi.YP[1], 0.25f, 1e-6);
  EXPECT_NEAR(posi.ZP[1], 0.15f, 1e-6);
  EXPECT_FLOAT_EQ(posi.XP[2], 0.5f);
  EXPECT_FLOAT_EQ(posi.ZP[2], 0.6f);
  EXPECT_FLOAT_EQ(posi.XP[0], 0.2f);
  // Not brought back into the cell: a bond across the face keeps its peak outside.
  set_peaks({{0.02f, 0.5f, 0.5f}, {0.95f, 0.5f, 0.5f}});
  connec();
  EXPECT_NEAR(posi.XP[1], -0.05f, 1e-6);
  // Exactly SEPMAX is not within it.
  set_cell({8, 8, 8, 90, 90, 90}, {{identity, {0, 0, 0}}});
  geom.SEPMAX = 2.0f;
  set_peaks({{0.0f, 0.5f, 0.5f}, {0.75f, 0.5f, 0.5f}});
  connec();
  EXPECT_FLOAT_EQ(posi.XP[1], 0.75f);
  geom.SEPMAX = 2.01f;
  connec();
  EXPECT_FLOAT_EQ(posi.XP[1], -0.25f);
}

TEST(LumbrixEntorn, ListsNeighboursWithTheirSymmetry) {
  in_temp_dir t("entorn");
  const std::array<std::array<int, 3>, 3> two = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  set_cell({10, 10, 10, 90, 90, 90}, {{identity, {0, 0, 0}}, {two, {0, 0.5f, 0}}});
  geom.SEPMIN = 1.2f;
  geom.SEPMAX = 1.75f;
  geom.IDIST = 1;
  geom.IANG = 1;
  set_peaks({{0.2f, 0.2f, 0.2f}, {0.9f, 0.75f, 0.85f}, {0.34f, 0.2f, 0.2f}});
  const std::string text = listing_of(entorn);
  const std::vector<std::string> l = lines_of(text);
  ASSERT_GE(l.size(), 8u);
  EXPECT_EQ(l[0], " " + std::string(60, '-'));
  EXPECT_EQ(l[1], " DISTANCES (AND ANGLES):");
  EXPECT_EQ(l[2], " " + std::string(23, '='));
  EXPECT_EQ(l[3], "");
  EXPECT_EQ(l[4], " CODE  DISTANCE   X         Y         Z    so   ta     tb     tc");
  EXPECT_EQ(l[5], "    1          0.20000   0.20000   0.20000");
  // Peak 2 through the screw and the shift (1, -1, 1); peak 3 directly.
  EXPECT_EQ(l[6], "    2  1.225   0.10000   0.25000   0.15000  2  1.000 -1.000  1.000");
  EXPECT_EQ(l[7], "    3  1.400   0.34000   0.20000   0.20000  1  0.000  0.000  0.000");
  // The angle at peak 1 between them: cos = (-0.1*0.14) / (0.1225*0.14) ... in A.
  ASSERT_GE(l.size(), 9u);
  EXPECT_EQ(l[8].substr(0, 13), "    2  -    3");
  const float cphi = (-1.0f * 1.4f) / (1.2247449f * 1.4f);
  char want[32];
  std::snprintf(want, sizeof want, "%8.2f", std::acos(cphi) * 57.29578f);
  EXPECT_EQ(l[8].substr(13, 8), want);
  const float e = std::sqrt(0.24f * 0.24f + 0.05f * 0.05f + 0.05f * 0.05f) * 10.0f;
  std::snprintf(want, sizeof want, "%8.3f", e);
  EXPECT_EQ(l[8].substr(21, 8), want);
  EXPECT_EQ(l[8].substr(29), "  2  1.000 -1.000  1.000  1  0.000  0.000  0.000");
  EXPECT_EQ(geom.ILAST, 3);  // 0 became NAT

  // IDIST = 0: nothing; IFIRST beyond ILAST: the heading alone.
  geom.IDIST = 0;
  EXPECT_EQ(listing_of(entorn), "");
  geom.IDIST = 1;
  geom.IFIRST = 3;
  geom.ILAST = 2;
  EXPECT_EQ(lines_of(listing_of(entorn)).size(), 3u);
  geom.IFIRST = 0;  // from the first peak
  geom.ILAST = 7;   // beyond NAT: every peak, and the corrected ILAST stays
  const std::vector<std::string> all = lines_of(listing_of(entorn));
  EXPECT_EQ(geom.ILAST, 3);
  EXPECT_EQ(std::count(all.begin(), all.end(), " CODE  DISTANCE   X         Y         Z    so   ta     tb     tc"), 3);
  EXPECT_EQ(all[5], "    1          0.20000   0.20000   0.20000");
}

TEST(LumbrixEntorn, LimitsDuplicatesAndCapacity) {
  // P 1 in a cubic cell of 3 A: peak 2 at 1.5 A along x is reached at +x and
  // at -x (1.5 A too): two neighbours; the same position twice is listed once.
  set_cell({3, 3, 3, 90, 90, 90}, {{identity, {0, 0, 0}}});
  geom.SEPMIN = 1.2f;
  geom.SEPMAX = 1.75f;
  set_peaks({{0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}});
  std::vector<neighbour> nb = peak_neighbours(1);
  ASSERT_EQ(nb.size(), 2u);
  EXPECT_FLOAT_EQ(nb[0].d[0], -0.5f);
  EXPECT_FLOAT_EQ(nb[1].d[0], 0.5f);
  EXPECT_FLOAT_EQ(nb[0].dist, 1.5f);
  // The same position through a second operator (here the identity again,
  // as a second line): once, under the first operator met.
  set_cell({3, 3, 3, 90, 90, 90}, {{identity, {0, 0, 0}}, {identity, {0, 0, 0}}});
  geom.SEPMIN = 1.2f;
  geom.SEPMAX = 1.75f;
  set_peaks({{0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}});
  nb = peak_neighbours(1);
  ASSERT_EQ(nb.size(), 2u);
  EXPECT_EQ(nb[0].code, 1);
  // Two positions 0.2 A apart along x are two neighbours (the same position
  // means within 0.1 A on every axis).
  set_peaks({{0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, {0.0667f, 0.0f, 0.5f}});
  EXPECT_EQ(peak_neighbours(1).size(), 6u);  // each of the three at +1/2 and -1/2
  set_peaks({{0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}});
  // Exactly SEPMIN and SEPMAX are out (1.5 A here).
  geom.SEPMAX = 1.5f;
  EXPECT_TRUE(peak_neighbours(1).empty());
  geom.SEPMAX = 1.75f;
  geom.SEPMIN = 1.5f;
  EXPECT_TRUE(peak_neighbours(1).empty());
  // A peak on an inversion centre is not its own neighbour (distance 0), one
  // off it is (its image lies at twice the offset).
  set_cell({10, 10, 10, 90, 90, 90}, {{identity, {0, 0, 0}}}, 1, 2);
  geom.SEPMIN = 1.2f;
  set_peaks({{0.0f, 0.0f, 0.0f}});
  EXPECT_TRUE(peak_neighbours(1).empty());
  set_peaks({{0.07f, 0.0f, 0.0f}});
  nb = peak_neighbours(1);
  ASSERT_EQ(nb.size(), 1u);
  EXPECT_EQ(nb[0].code, -1);
  EXPECT_NEAR(nb[0].dist, 1.4f, 1e-5);
  // More than 50 within the limits: the first 50.
  set_cell({10, 10, 10, 90, 90, 90}, {{identity, {0, 0, 0}}});
  geom.SEPMIN = 0.5f;
  geom.SEPMAX = 3.0f;
  std::vector<std::array<float, 3>> many = {{0.5f, 0.5f, 0.5f}};
  for (int i = 0; i < 60; ++i)
    many.push_back({0.5f + 0.2f * std::cos(0.3f * static_cast<float>(i)), 0.5f + 0.2f * std::sin(0.3f * static_cast<float>(i)),
                    0.5f + 0.003f * static_cast<float>(i)});
  set_peaks(many);
  EXPECT_EQ(peak_neighbours(1).size(), 50u);
  // A peak moved out of the cell (connec leaves such) still finds its
  // neighbours, at positions next to it.
  set_peaks({{2.3f, -0.8f, 0.4f}, {0.43f, 0.2f, 0.4f}});
  geom.SEPMIN = 1.0f;
  nb = peak_neighbours(1);
  ASSERT_EQ(nb.size(), 1u);
  EXPECT_NEAR(nb[0].dist, 1.3f, 1e-5);
  EXPECT_NEAR(nb[0].t[0], 2.0f, 1e-5);
  EXPECT_NEAR(nb[0].t[1], -1.0f, 1e-5);
}

TEST(LumbrixEntorn, ObliqueCellsKeepTheirNeighbours) {
  // gamma = 120: a neighbour 1.7 A away along a* differs by 1.7 |a*| = 0.196
  // in x, more than SEPMAX / a = 0.175: the box must follow the reciprocal axes.
  set_cell({10, 10, 10, 90, 90, 120}, {{identity, {0, 0, 0}}});
  geom.SEPMIN = 1.2f;
  geom.SEPMAX = 1.75f;
  // Along a* (perpendicular to b): the fractional step (dx, dy) = (0.196, 0.098).
  set_peaks({{0.3f, 0.3f, 0.3f}, {0.3f + 0.19630f, 0.3f + 0.09815f, 0.3f}});
  const std::vector<neighbour> nb = peak_neighbours(1);
  ASSERT_EQ(nb.size(), 1u);
  EXPECT_NEAR(nb[0].dist, 1.7f, 1e-3);
}

// ---------------------------------------------------------------- output, vistalon, cdrplot

TEST(LumbrixOutput, EMapInTheWorkbenchFormat) {
  in_temp_dir t("output");
  set_cell({12.5f, 7.0f, 0.05f, 90, 104.25f, 90}, {{identity, {0, 0, 0}}});
  // Values of every range of the general number form, one section per k.
  const float vals[] = {0.0f, 12345.6f, -0.00123456f, 0.12345f, -0.5f, 1.5f, 99.99f, 999.94f,
                        9999.4f, 9999.5f, 0.099994f, -123.456f, 7.0f};
  write_map(13, 1, 2, [&](int i, int, int k) { return k == 0 ? vals[i] : -vals[i]; });
  ASSERT_TRUE(output("JOB  "));
  const std::vector<std::string> l = lines_of(read_file("JOB.MAP"));
  ASSERT_EQ(l.size(), 4u + 2u * 2u);
  EXPECT_EQ(l[0], "$$GAXYZ  A");
  EXPECT_EQ(l[1], " E-MAP FROM LUMBRIX" + std::string(61, ' '));
  EXPECT_EQ(l[2], " 12.50     7.000    0.5000E-01 90.00     104.2     90.00    ");
  EXPECT_EQ(l[3], "   13    1    2    0   12    0    0    0    1");
  // Fields run together where a value fills its six columns, as the form has it.
  EXPECT_EQ(l[4], " 0.000    0.1235E+05-.1235E-020.1235    -.5000     1.500     99.99     999.9    ");
  EXPECT_EQ(l[5], " 9999.    0.1000E+050.9999E-01-123.5     7.000    ");
  EXPECT_EQ(l[6], "-0.000    -.1235E+050.1235E-02-.1235    0.5000    -1.500    -99.99    -999.9    ");
  EXPECT_EQ(l[7], "-9999.    -.1000E+05-.9999E-01 123.5    -7.000    ");
  EXPECT_TRUE(fs::exists(fou_file));  // the map stays for the peak search
  EXPECT_FALSE(fs::exists("JOB.MAP.new"));
  // A later map replaces the file; a map that cannot be read leaves it as it was.
  write_map(13, 1, 2, [](int, int, int) { return 1.0f; });
  ASSERT_TRUE(output("JOB"));
  const std::string second = read_file("JOB.MAP");
  EXPECT_NE(second.find(" 1.000     1.000"), std::string::npos);
  srch.NZ = 4;  // the file holds two sections and their borders
  EXPECT_FALSE(output("JOB"));
  EXPECT_EQ(read_file("JOB.MAP"), second);
  EXPECT_FALSE(fs::exists("JOB.MAP.new"));
}

namespace {

const char* const cdr_two_blocks =
    "TITLE OF THE JOB\n"
    "CELL\n"
    " 8.0 9.0 10.0 90 95 90\n"
    "LATT\n"
    " -5\n"
    "SYMM\n"
    "X,Y,Z\n"
    "-X,Y,-Z\n"
    "CONT\n"
    " 6 16\n"
    " 26 8\n"
    " 8 8\n"
    "SYMM\n"
    "X,-Y,Z+1/2\n"
    "-X,-Y,-Z+1/2\n"
    "&CONTROL NSET=3 /\n"
    "MODE\n"
    " 26 0.1 0.2 0.3 1\n";

}  // namespace

TEST(LumbrixVistalon, SceneFileOfASolution) {
  in_temp_dir t("vistalon");
  { std::ofstream("JOB.CDR") << cdr_two_blocks; }
  ASSERT_TRUE(open_cdr("JOB.CDR"));
  ASSERT_TRUE(infile(1));
  ASSERT_EQ(sca.NSYM, 4);
  // The operator lines of both SYMM blocks, in order.
  const auto lines = read_text_lines("JOB.CDR");
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(symm_lines(*lines), (std::vector<std::string>{"X,Y,Z", "-X,Y,-Z", "X,-Y,Z+1/2", "-X,-Y,-Z+1/2"}));
  // Only the head counts (a SYMM line after the namelist is none), and a file
  // may end inside its block.
  std::vector<std::string> more = *lines;
  more.insert(more.end(), {"SYMM", "X+1/2,Y,Z"});
  EXPECT_EQ(symm_lines(more).size(), 4u);
  EXPECT_EQ(symm_lines({"T", "SYMM", "X,Y,Z"}), (std::vector<std::string>{"X,Y,Z"}));
  EXPECT_EQ(symm_lines({"SYMM", "X,Y,Z"}), (std::vector<std::string>{}));  // the first line is the title
  // G = 2 x 4 x 4 = 32 positions; the types heaviest first: Fe 8, O 8, C 16.
  // The peaks account for 8, 8, 16 and 4 atoms: the last is beyond the cell
  // content (H).
  set_peaks({{0.1f, 0.2f, 0.3f}, {0.0f, 0.25f, 0.0f}, {0.4f, 0.1f, 0.2f}, {0.3f, 0.3f, 0.3f}});
  posi.OCP[0] = 0.25f;
  posi.OCP[1] = 0.25f;
  posi.OCP[2] = 0.5f;
  posi.OCP[3] = 0.125f;
  posi.HP[1] = 0.8765f;
  EXPECT_EQ(peak_symbols(), (std::vector<std::string>{"FE", "O ", "C ", "H "}));
  ASSERT_TRUE(vistalon("JOB"));
  const std::vector<std::string> l = lines_of(read_file("JOB.ZVT"));
  ASSERT_EQ(l.size(), 3u + 4u + 1u + 3u + 1u + 4u);
  EXPECT_EQ(l[0], "! File generated by LUMBRIX");
  EXPECT_EQ(l[1], "! TITLE OF THE JOB" + std::string(64, ' '));
  EXPECT_EQ(l[2], "CELL     8.00000     9.00000    10.00000     90.0000     95.0000     90.0000  DISPLAY MULTIPLE");
  EXPECT_EQ(l[3], ("GENR    X,Y,Z" + std::string(80, ' ')).substr(0, 80));
  EXPECT_EQ(l[6], ("GENR    -X,-Y,-Z+1/2" + std::string(80, ' ')).substr(0, 80));
  EXPECT_EQ(l[7], "GENR    -X, -Y, -Z          ");
  EXPECT_EQ(l[8], "GENR    X, Y+1/2, Z+1/2     ");
  EXPECT_EQ(l[9], "GENR    X+1/2, Y, Z+1/2     ");
  EXPECT_EQ(l[10], "GENR    X+1/2, Y+1/2, Z     ");
  EXPECT_EQ(l[11], "BOX  -0.5 1.5  -0.5 1.5  -0.5 1.5");
  EXPECT_EQ(l[12], "ATOM   1 FE      0.10000     0.20000     0.30000     1000   0.25000");
  EXPECT_EQ(l[13], "ATOM   2 O       0.00000     0.25000     0.00000      877   0.25000");
  EXPECT_EQ(l[15], "ATOM   4 H       0.30000     0.30000     0.30000     1000   0.12500");
  // P without inversion: the operator lines alone; I and R their lattice lines.
  sca.ICENT = 1;
  xarxa.LATT = 1;
  xarxa.NLAT = 1;
  ASSERT_TRUE(vistalon("JOB"));
  EXPECT_EQ(lines_of(read_file("JOB.ZVT"))[7], "BOX  -0.5 1.5  -0.5 1.5  -0.5 1.5");
  xarxa.LATT = 7;
  xarxa.NLAT = 3;
  ASSERT_TRUE(vistalon("JOB"));
  EXPECT_EQ(lines_of(read_file("JOB.ZVT"))[8], "GENR    X+1/3, Y+2/3, Z+2/3 ");
  // An occupancy that comes back a hair below 1/m still counts G/m atoms.
  xarxa.LATT = 1;
  xarxa.NLAT = 1;
  sca.ICENT = 2;
  posi.NAT = 2;
  posi.OCP[0] = 0.99999994f;  // G = 8 general positions; 8 x this = 7.9999995: 8 atoms
  posi.OCP[1] = 0.125f;
  sca.NZCELL = {8, 8, 0};
  sca.IZAT = {6, 6, 0};
  EXPECT_EQ(peak_symbols(), (std::vector<std::string>{"C ", "C "}));
  sca.NZCELL = {8, 1, 0};
  EXPECT_EQ(peak_symbols()[1], "C ");
  sca.NZCELL = {8, 0, 0};
  EXPECT_EQ(peak_symbols()[1], "H ");
  EXPECT_EQ(element_symbol(104), "KU");
  EXPECT_EQ(element_symbol(105), "XX");
  // No control file: refused, nothing written.
  fs::remove("JOB.CDR");
  fs::remove("JOB.ZVT");
  EXPECT_FALSE(vistalon("JOB"));
  EXPECT_FALSE(fs::exists("JOB.ZVT"));
}

TEST(LumbrixCdrplot, EchoesTheHeadOfTheControlFile) {
  in_temp_dir t("cdrplot");
  { std::ofstream("JOB.CDR") << cdr_two_blocks; }
  const std::vector<std::string> l = lines_of(listing_of([] { EXPECT_TRUE(cdrplot("JOB")); }));
  ASSERT_EQ(l.size(), 5u + 16u);
  EXPECT_EQ(l[0], std::string(78, '-'));
  EXPECT_EQ(l[1], "");
  EXPECT_EQ(l[2], "  COPY OF FILE.CDR:");
  EXPECT_EQ(l[3], "  ==== == =======");
  EXPECT_EQ(l[4], "");
  EXPECT_EQ(l[5], "TITLE OF THE JOB" + std::string(64, ' '));
  EXPECT_EQ(l[20], "&CONTROL NSET=3 /" + std::string(63, ' '));
  // Without a MODE line the whole file, lines cut at 80 characters.
  { std::ofstream("JOB.CDR") << "T\n" << std::string(90, 'A') << "\nLAST\n"; }
  const std::vector<std::string> w = lines_of(listing_of([] { EXPECT_TRUE(cdrplot("JOB")); }));
  ASSERT_EQ(w.size(), 8u);
  EXPECT_EQ(w[6], std::string(80, 'A'));
  EXPECT_EQ(w[7], "LAST" + std::string(76, ' '));
  fs::remove("JOB.CDR");
  clear_error(lumbrix_error, lumbrix_error_message);
  EXPECT_FALSE(cdrplot("JOB"));
  EXPECT_TRUE(lumbrix_error);
}

// ---------------------------------------------------------------- powder input

namespace {

// P 4: x,y,z; -y,x,z; -x,-y,z; y,-x,z (Laue class 4/m).
void set_p4() {
  set_cell({10, 10, 7, 90, 90, 90},
           {{identity, {0, 0, 0}},
            {{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}},
            {{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, 0, 0}},
            {{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}}});
}

// P -3: x,y,z; -y,x-y,z; -x+y,-x,z with the inversion (Laue class -3).
void set_p3bar() {
  set_cell({10, 10, 7, 90, 90, 120},
           {{identity, {0, 0, 0}},
            {{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, 0}},
            {{{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}}},
           1, 2);
}

}  // namespace

TEST(LumbrixSystov, MarksSystematicOverlap) {
  set_p4();
  int n = 2;
  systov(1, 2, 3, 4, n);  // (2, 1, 3) is no equivalent in 4/m
  EXPECT_EQ(n, -2);
  n = 3;
  systov(1, 2, 3, 4, n);  // a third, accidental member
  EXPECT_EQ(n, 3);
  n = 2;
  systov(1, 1, 3, 4, n);  // (1, 1, 3) is its own partner
  EXPECT_EQ(n, 2);
  n = 2;
  systov(2, 0, 1, 4, n);  // (0, 2, 1) is an equivalent: h 0 l has no partner
  EXPECT_EQ(n, 2);
  set_p3bar();
  n = 4;
  systov(1, 2, 3, 6, n);  // three distinct partners
  EXPECT_EQ(n, -4);
  n = 2;
  systov(1, 2, 0, 6, n);  // l = 0: (k, h, l) and (k, h, -l) are one partner
  EXPECT_EQ(n, -2);
  n = 2;
  systov(0, 1, 1, 6, n);  // 0 k l: (k, h, -l) is an equivalent, (k, h, l) and (h, k, -l) one partner
  EXPECT_EQ(n, -2);
  n = 3;
  systov(0, 1, 1, 6, n);
  EXPECT_EQ(n, 3);
  // -31m: (h, k, -l) alone.
  n = 2;
  systov(1, 2, 3, 7, n);
  EXPECT_EQ(n, -2);
  EXPECT_TRUE(systematic_overlap_class(11));
  EXPECT_FALSE(systematic_overlap_class(5));
  EXPECT_FALSE(systematic_overlap_class(10));
}

TEST(LumbrixXecpow, WorkFileAndGroups) {
  in_temp_dir t("xecpow");
  set_p4();
  {
    std::ofstream o("JOB.POW");
    o << "1 0 0  50.5 4 1 1  8.8  10.0\n"
         "1 2 3, 30.25, 8, 2, 2, 20.1, 2.1\n"   // a systematic pair
         "2 1 3  30.25 8 2 2  20.1  2.1\n"
         "1 2 4  20.0 8 2 3  22.0 1.9\n"        // an accidental pair of the same size
         "0 0 5  20.0 2 2 3  22.0 1.9\n"
         "3 1 2  10.0 8 3 4  25.0 1.5\n"        // a pair and an accidental third
         "1 3 2  10.0 8 3 4  25.0 1.5\n"
         "2 2 2  10.0 8 3 4  25.0 1.6\n"
         "1 1 1  5.0 8 1 5  30.0 1.8\n";        // not the last line, the smallest d
  }
  float dmin = 0;
  const std::string text = listing_of([&] { EXPECT_TRUE(xecpow("JOB", dmin)); });
  EXPECT_EQ(text, "\n    THERE IS SYSTEMATIC OVERLAP :   4\n\n");
  EXPECT_FLOAT_EQ(dmin, 1.5f);
  const std::vector<std::string> l = lines_of(read_file("LUMXASI.POW"));
  ASSERT_EQ(l.size(), 9u);
  EXPECT_EQ(l[0], "   1   0   0         50.5000  4  1    1   8.800   10.00000");
  EXPECT_EQ(l[1], "   1   2   3         30.2500  8 -2    2  20.100    2.10000");
  EXPECT_EQ(l[2], "   2   1   3         30.2500  8 -2    2  20.100    2.10000");
  EXPECT_EQ(l[3].substr(28, 6), "  8  2");  // (0, 0, 5) is no partner of (1, 2, 4)
  EXPECT_EQ(l[4].substr(28, 6), "  2  2");
  EXPECT_EQ(l[5].substr(28, 6), "  8  3");
  EXPECT_EQ(l[7].substr(28, 6), "  8  3");
  // 4/mmm makes the pair equivalent: no test, no listing line.
  set_cell({10, 10, 7, 90, 90, 90},
           {{identity, {0, 0, 0}},
            {{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}},
            {{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, 0, 0}},
            {{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}},
            {{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 0}},
            {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0, 0}},
            {{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, {0, 0, 0}},
            {{{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}}, {0, 0, 0}}});
  EXPECT_EQ(listing_of([&] { EXPECT_TRUE(xecpow("JOB", dmin)); }), "");
  EXPECT_EQ(lines_of(read_file("LUMXASI.POW"))[1].substr(28, 6), "  8  2");
  // Refusals name the file and line; the work file is left as it was.
  const std::string before = read_file("LUMXASI.POW");
  const std::pair<const char*, const char*> bad[] = {
      {"1 0 0 50.5 4 1 1 8.8\n", "ends inside"},
      {"1 0 0 50.5 4 1 1 8.8 x\n", "line 1"},
      {"1 0 0 50.5 4 1 2 8.8 5\n1 1 0 50.5 4 1 1 8.8 4\n", "increasing"},
      {"1 0 0 50.5 4 1 8001 8.8 5\n", "8000"},
      {"1 0 0 50.5 4 0 1 8.8 5\n", "out of range"},
      {"1 0 0 50.5 4 1 1 8.8 0\n", "out of range"},
  };
  for (const auto& [file, message] : bad) {
    { std::ofstream("JOB.POW") << file; }
    clear_error(lumbrix_error, lumbrix_error_message);
    EXPECT_FALSE(xecpow("JOB", dmin)) << file;
    EXPECT_NE(std::string(lumbrix_error_message.trimmed()).find(message), std::string::npos)
        << file << ": " << lumbrix_error_message.trimmed();
    EXPECT_EQ(read_file("LUMXASI.POW"), before);
  }
  fs::remove("JOB.POW");
  EXPECT_FALSE(xecpow("JOB", dmin));
}

TEST(LumbrixScapow, WilsonPlotOfPowderGroups) {
  in_temp_dir t("scapow");
  set_cell({10, 10, 10, 90, 90, 90}, {{identity, {0, 0, 0}}}, 1, 2);
  sca.NTYPE = 1;
  sca.IZAT[0] = 6;
  sca.NZCELL[0] = 20;
  sca.NSHELL = 2;
  // Two shells to s = 0.5 (d = 1): the edge lies at s = 0.397. A group of two
  // (its F once, in the shell of its last line), and a line at d = 0.9 beyond
  // the outermost shell, which counts in it.
  const auto line = [](int h, float f, int m, int n, int g, float d) {
    return ffmt("(3I4,F16.4,2I3,I5,F8.3,F11.5)", h, 0, 0, f, m, n, g, 0.0f, d);
  };
  {
    std::ofstream o(lumxasi_pow);
    o << line(1, 100, 2, 1, 1, 5.0f) << line(2, 80, 2, 2, 2, 1.6f) << line(3, 80, 4, 2, 2, 1.5f)
      << line(4, 20, 2, 1, 3, 1.1f) << line(5, 15, 2, 1, 4, 0.9f);
  }
  ASSERT_TRUE(scapow(1.0f));
  const auto& sh = scapow_last;
  ASSERT_EQ(sh.x.size(), 2u);
  EXPECT_NEAR(sh.shi[0], std::pow(0.5f * 0.125f, 0.3333f), 1e-6);
  EXPECT_EQ(sh.nref[0], 8);
  EXPECT_EQ(sh.nover[0], 6);
  EXPECT_FLOAT_EQ(sh.sumo[0], 100.0f * 100.0f + 80.0f * 80.0f);
  EXPECT_EQ(sh.nref[1], 4);
  EXPECT_FLOAT_EQ(sh.sumo[1], 20.0f * 20.0f + 15.0f * 15.0f);
  // The line through the two points.
  const float y0 = std::log(sh.sumc[0] / sh.sumo[0]), y1 = std::log(sh.sumc[1] / sh.sumo[1]);
  const float b = (y1 - y0) / (sh.x[1] - sh.x[0]);
  EXPECT_NEAR(sca.BO, b / 2, 1e-3 * std::fabs(b));
  EXPECT_NEAR(sca.SK, std::sqrt(1.0f / std::exp(y0 - b * sh.x[0])), 1e-3 * sca.SK);
  // A shell without a group is refused, as NSHELL below 2.
  { std::ofstream o(lumxasi_pow); o << line(1, 100, 2, 1, 1, 5.0f) << line(2, 80, 2, 1, 2, 4.0f); }
  EXPECT_FALSE(scapow(1.0f));
  EXPECT_NE(std::string(lumbrix_error_message.trimmed()).find("shell 2"), std::string::npos);
  sca.NSHELL = 1;
  EXPECT_FALSE(scapow(1.0f));
  fs::remove(lumxasi_pow);
  sca.NSHELL = 2;
  EXPECT_FALSE(scapow(1.0f));
}

TEST(LumbrixEpow, SharesClassesAndLimits) {
  in_temp_dir t("epow");
  set_cell({10, 10, 10, 90, 90, 90}, {{identity, {0, 0, 0}}});
  sca.NTYPE = 1;
  sca.IZAT[0] = 6;
  sca.NZCELL[0] = 20;
  sca.BO = 0.0f;
  srch.GRID = 0.5f;
  ftag.ELIM = 1.1f;
  ftag.ERATIO = -3.0f;  // any negative value: 1.05
  const auto line = [](int h, int k, int l, float f, int m, int n, int g, float d) {
    return ffmt("(3I4,F16.4,2I3,I5,F8.3,F11.5)", h, k, l, f, m, n, g, 0.0f, d);
  };
  {
    std::ofstream o(lumxasi_pow);
    o << line(1, 0, 0, 800, 2, 1, 1, 5.0f)      // strong
      << line(0, 1, -1, 900, 2, 1, 2, 4.0f)     // strong, l < 0: written as 0 -1 1
      << line(1, 1, 0, 300, 2, 2, 3, 3.5f)      // an accidental pair: never strong
      << line(1, -1, 0, 300, 2, 2, 3, 3.5f)
      << line(2, 0, 0, 1200, 2, -2, 4, 2.5f)    // a systematic pair: may be strong
      << line(0, 2, 0, 1200, 2, -2, 4, 2.5f)
      << line(2, 1, 0, 2, 2, 1, 5, 2.2f)        // weak ones
      << line(1, 2, 0, 2, 2, 1, 6, 2.2f)
      << line(2, 1, 1, 3, 2, 1, 7, 2.0f)
      << line(2, 2, 0, 150, 2, 1, 8, 1.8f)      // medium
      << line(3, 0, 0, 60, 2, 2, 9, 1.6f)       // a group cut by DSFOU: left out with what follows
      << line(0, 3, 0, 60, 2, 2, 9, 1.4f)
      << line(3, 1, 0, 60, 2, 1, 10, 1.3f);
  }
  enrm.DSFOU = 1.5f;
  const std::vector<std::string> first = lines_of(listing_of([] { EXPECT_TRUE(epow()) << lumbrix_error_message.trimmed(); }));
  const auto in_first = [&](const std::string& want) {
    return std::find(first.begin(), first.end(), want) != first.end();
  };
  // Within DSFOU: 11 lines, 8 of them resolved (the systematic pair among them).
  EXPECT_TRUE(in_first("    TOTAL NUMBER OF REFLEXIONS    =    11"));
  EXPECT_TRUE(in_first("    NUMBER OF RESOLVED REFLEXIONS =     8"));
  EXPECT_TRUE(in_first("    NUMBER OF ACC. OVERL. REFL.   =     3"));
  EXPECT_TRUE(in_first("               INDICES         3         2         1"));  // (0, 3, 0) lies beyond DSFOU
  EXPECT_EQ(std::count(first.begin(), first.end(), std::string(62, '-')), 2);
  EXPECT_EQ(powd.NGROUP, 8);
  EXPECT_FLOAT_EQ(enrm.DMIN, 1.3f);  // the last line of the file
  std::vector<epow_record> e, s;
  ASSERT_TRUE(read_epow_file("E.TMP", e, false));
  ASSERT_TRUE(read_epow_file("ESORT.TMP", s, true));
  EXPECT_EQ(fs::file_size("E.TMP"), 10u * 44u);
  ASSERT_EQ(e.size(), 10u);
  EXPECT_EQ(e[1].k, -1);
  EXPECT_EQ(e[1].l, 1);
  // Both members of a group share its intensity: the same E (one d here).
  EXPECT_FLOAT_EQ(e[2].e, e[3].e);
  EXPECT_FLOAT_EQ(e[2].e * e[2].e * 2.0f * e[2].fj2 * e[2].eps, e[2].fabs * e[2].fabs / 2.0f);
  const auto& L = epow_last;
  ASSERT_EQ(L.sorted.size(), static_cast<std::size_t>(ftag.NLARGE + ftag.NWEAK + powd.NOVL + powd.NMED));
  // Strong: the resolved and the systematic ones above ELIM, highest first.
  for (int i = 0; i < ftag.NLARGE; ++i) {
    EXPECT_GE(L.sorted[static_cast<std::size_t>(i)].e, 1.1f);
    EXPECT_LT(L.sorted[static_cast<std::size_t>(i)].n, 2);
  }
  ASSERT_EQ(ftag.NLARGE, 4);
  EXPECT_EQ(L.sorted[0].h, 2);  // the systematic pair first, then the 900 line
  EXPECT_EQ(L.sorted[2].k, -1);
  // Weak: nint(1.05 x 4) = 4 by increasing E among those not strong; the
  // fourth is a member of the accidental pair, whose twin ties with it: 5.
  EXPECT_EQ(ftag.NWEAK, 5);
  EXPECT_EQ(L.sorted[7].n, 2);
  EXPECT_EQ(L.sorted[8].n, 2);
  EXPECT_EQ(powd.NOVL, 0);  // the pair is weak, not overlapped as well
  EXPECT_EQ(powd.NMED, 1);
  EXPECT_EQ(L.sorted[9].h, 2);  // the medium one
  EXPECT_EQ(L.sorted[9].k, 2);
  bool systematic_strong = false;
  for (int i = 0; i < ftag.NLARGE; ++i) systematic_strong |= L.sorted[static_cast<std::size_t>(i)].n == -2;
  EXPECT_TRUE(systematic_strong);
  // Weak: 1.05 x NLARGE rounded, ascending, none of them strong; ERATIO from the counts.
  EXPECT_FLOAT_EQ(ftag.ERATIO, static_cast<float>(ftag.NWEAK) / static_cast<float>(ftag.NLARGE));
  for (int i = ftag.NLARGE + 1; i < ftag.NLARGE + ftag.NWEAK; ++i)
    EXPECT_LE(L.sorted[static_cast<std::size_t>(i - 1)].e, L.sorted[static_cast<std::size_t>(i)].e + 0.001f);
  EXPECT_EQ(L.ew, L.sorted[static_cast<std::size_t>(ftag.NLARGE + ftag.NWEAK - 1)].e);
  for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i].h, L.sorted[i].h);
  EXPECT_EQ(fs::file_size("ESORT.TMP"), s.size() * 38u);
  EXPECT_FALSE(read_epow_file("ESORT.TMP", s, false));  // 38-byte records are no 44-byte ones
  EXPECT_GT(ftag.NCICLE, 0);
  EXPECT_EQ(ftag.NFREQ, ftag.NLARGE);

  // Ties at the weak limit: all of them weak.
  {
    std::ofstream o(lumxasi_pow);
    o << line(1, 0, 0, 900, 2, 1, 1, 5.0f);
    for (int i = 0; i < 4; ++i) o << line(i + 2, 0, 0, 1, 2, 1, i + 2, 4.0f);
  }
  ftag.ERATIO = 1.0f;
  ftag.NCICLE = -1;
  enrm.DSFOU = 0.0f;
  ftag.ITEST = 1;
  const std::vector<std::string> lst = lines_of(listing_of([] { EXPECT_TRUE(epow()); }));
  const auto has = [&](const std::string& want) {
    return std::find(lst.begin(), lst.end(), want) != lst.end();
  };
  EXPECT_TRUE(has(" CODE  H  K  L   E  PR M  CODE  H  K  L   E  PR M  CODE  H  K  L   E  PR M  CODE  H  K  L   E  PR M "));
  EXPECT_TRUE(has("     LIST OF MULTIPLETS:"));
  EXPECT_TRUE(has("    LARGE REFLECTIONS (PHASES)     =     1"));
  EXPECT_TRUE(has("    WEAK REFLECTIONS               =     4"));
  EXPECT_TRUE(has(std::string(62, '-')));
  EXPECT_EQ(ftag.NLARGE, 1);
  EXPECT_EQ(ftag.NWEAK, 4);
  EXPECT_FLOAT_EQ(ftag.ERATIO, 4.0f);
  // Nothing strong: refused.
  ftag.ELIM = 100.0f;
  EXPECT_FALSE(epow());
  EXPECT_NE(std::string(lumbrix_error_message.trimmed()).find("ELIM"), std::string::npos);
}
