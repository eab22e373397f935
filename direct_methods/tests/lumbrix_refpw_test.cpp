#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "direct_methods/lumbrix_control.h"
#include "direct_methods/lumbrix_epow.h"
#include "direct_methods/lumbrix_grid.h"
#include "direct_methods/lumbrix_refine.h"
#include "direct_methods/lumbrix_refpw.h"
#include "direct_methods/lumbrix_rippw.h"
#include "direct_methods/lumbrix_wfoupw.h"
#include "direct_methods/tests/lumbrix_test_dir.h"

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
  sca.ICENT = 1;
  xarxa.NLAT = 1;
  xarxa.TLAT = {};
}

// A powder case of point atoms in an orthorhombic P1 cell: every reflection
// of a half sphere to d = 1.1 A (m = 2, eps = 1, sum f^2 = sum Z^2); in order
// of s^2 every fourth reflection is overlapped with the next, the pair
// sharing its group amplitude sqrt(sum m |F|^2) equally (E = F_group /
// sqrt(W(g))). The class lists as the normalisation builds them: strong
// (resolved, E >= ELIM, decreasing E), weak (the lowest E of the rest,
// nint(1.05 NLARGE) of them), overlapped (decreasing E), medium.
struct powder_case {
  std::array<float, 6> cell{};
  std::vector<std::array<double, 3>> atoms;
  std::vector<double> z;
  std::vector<epow_record> recs;       // ESORT.TMP order
  std::vector<double> e_true, phase;   // per record: the structure's E and phase (degrees)
  int nlarge = 0, nweak = 0, novl = 0, nmed = 0;
};

powder_case make_powder_case() {
  powder_case c;
  c.cell = {7.0f, 8.0f, 9.0f, 90.0f, 90.0f, 90.0f};
  c.atoms = {{0.11, 0.23, 0.37}, {0.52, 0.08, 0.71}, {0.83, 0.64, 0.19}, {0.31, 0.77, 0.58}, {0.67, 0.41, 0.92}};
  c.z = {8, 6, 6, 6, 6};
  double fj2 = 0;
  for (double v : c.z) fj2 += v * v;
  struct refl {
    std::array<int, 3> h;
    double s2;
    std::complex<double> f;
  };
  std::vector<refl> all;
  for (int h = -8; h <= 8; ++h)
    for (int k = -8; k <= 8; ++k)
      for (int l = 0; l <= 9; ++l) {
        if (l == 0 && (k < 0 || (k == 0 && h <= 0))) continue;
        const double s2 = 0.25 * (h * h / 49.0 + k * k / 64.0 + l * l / 81.0);
        if (s2 > 0.25 / (1.1 * 1.1)) continue;
        std::complex<double> f = 0;
        for (std::size_t a = 0; a < c.atoms.size(); ++a)
          f += std::polar(c.z[a], two_pi * (h * c.atoms[a][0] + k * c.atoms[a][1] + l * c.atoms[a][2]));
        all.push_back({{h, k, l}, s2, f});
      }
  std::stable_sort(all.begin(), all.end(), [](const refl& a, const refl& b) { return a.s2 < b.s2; });
  struct row {
    epow_record r;
    double e_true, phase;
  };
  std::vector<row> rows;
  int group = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const bool pair = i % 4 == 1 && i + 1 < all.size();
    const std::size_t n = pair ? 2 : 1;
    double i_group = 0;
    for (std::size_t j = i; j < i + n; ++j) i_group += 2.0 * std::norm(all[j].f);
    const double dobs = std::sqrt(i_group);
    const double e = dobs / std::sqrt(static_cast<double>(n) * 2.0 * fj2);
    ++group;
    for (std::size_t j = i; j < i + n; ++j) {
      epow_record r;
      r.h = all[j].h[0], r.k = all[j].h[1], r.l = all[j].h[2];
      r.e = static_cast<float>(e);
      r.eps = 1.0f;
      r.m = 2;
      r.n = static_cast<int>(n);
      r.g = group;
      r.fabs = static_cast<float>(dobs);
      r.s2 = static_cast<float>(all[j].s2);
      r.fj2 = static_cast<float>(fj2);
      rows.push_back({r, std::abs(all[j].f) / std::sqrt(fj2), std::arg(all[j].f) * 360.0 / two_pi});
    }
    i += n - 1;
  }
  const float elim = 1.15f;
  std::vector<std::size_t> strong, rest;
  for (std::size_t i = 0; i < rows.size(); ++i)
    (rows[i].r.e >= elim && rows[i].r.n < 2 ? strong : rest).push_back(i);
  const auto by_e = [&](bool up) {
    return [&, up](std::size_t a, std::size_t b) { return up ? rows[a].r.e < rows[b].r.e : rows[a].r.e > rows[b].r.e; };
  };
  std::stable_sort(strong.begin(), strong.end(), by_e(false));
  std::stable_sort(rest.begin(), rest.end(), by_e(true));
  const auto nweak = std::min(rest.size(), static_cast<std::size_t>(std::lround(1.05 * strong.size())));
  std::vector<std::size_t> weak(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(nweak)), over, med;
  for (std::size_t j = nweak; j < rest.size(); ++j) (rows[rest[j]].r.n > 1 ? over : med).push_back(rest[j]);
  std::stable_sort(over.begin(), over.end(), by_e(false));
  std::stable_sort(med.begin(), med.end(), by_e(false));
  for (const auto* list : {&strong, &weak, &over, &med})
    for (std::size_t i : *list) {
      c.recs.push_back(rows[i].r);
      c.e_true.push_back(rows[i].e_true);
      c.phase.push_back(rows[i].phase);
    }
  c.nlarge = static_cast<int>(strong.size());
  c.nweak = static_cast<int>(weak.size());
  c.novl = static_cast<int>(over.size());
  c.nmed = static_cast<int>(med.size());
  return c;
}

// The records of the run for the case, and its ESORT.TMP.
void set_up(const powder_case& c) {
  set_p1();
  cella.CELPAR = c.cell;
  srch.GRID = 0.3333f;
  srch.NCELL = static_cast<int>(c.atoms.size());
  sca.NTYPE = 2;
  sca.IZAT[0] = 8;
  sca.IZAT[1] = 6;
  ftag.NLARGE = c.nlarge;
  ftag.NWEAK = c.nweak;
  powd.NOVL = c.novl;
  powd.NMED = c.nmed;
  ftag.ELIM = 1.15f;
  ftag.NCICLE = static_cast<int>(std::lround(2.9 * std::sqrt(c.nlarge)));
  ftag.DELSF = 0.0003f;
  double sum = 0;
  for (int i = 0; i < c.nlarge + c.nweak; ++i) sum += c.recs[static_cast<std::size_t>(i)].e;
  enrm.EAVE = static_cast<float>(sum / (c.nlarge + c.nweak));
  ASSERT_TRUE(write_epow_file("ESORT.TMP", c.recs, true));
}

// E-weighted mean phase error of the strong phases in eref against the
// structure's, after the best origin shift (P1: any; a 24-point grid, then
// steps down to 1/1536 of the cell about the best point) and the better hand.
double best_phase_error(const powder_case& c) {
  const auto error = [&](int hand, const std::array<double, 3>& s) {
    double num = 0, den = 0;
    for (int i = 0; i < c.nlarge; ++i) {
      const auto& r = c.recs[static_cast<std::size_t>(i)];
      const double shift = 360.0 * (r.h * s[0] + r.k * s[1] + r.l * s[2]);
      double e = std::fmod(std::fabs(hand * eref.IPHR[static_cast<std::size_t>(i)] + shift -
                                     c.phase[static_cast<std::size_t>(i)]),
                           360.0);
      if (e > 180) e = 360 - e;
      num += r.e * e;
      den += r.e;
    }
    return num / den;
  };
  double best = 1e9;
  for (int hand : {1, -1}) {
    std::array<double, 3> at{};
    double val = 1e9;
    for (int a = 0; a < 24; ++a)
      for (int b = 0; b < 24; ++b)
        for (int d = 0; d < 24; ++d) {
          const std::array<double, 3> s = {a / 24.0, b / 24.0, d / 24.0};
          const double v = error(hand, s);
          if (v < val) val = v, at = s;
        }
    for (double step = 1.0 / 96; step > 1.0 / 2000; step /= 2)
      for (bool moved = true; moved;) {
        moved = false;
        for (int axis = 0; axis < 3; ++axis)
          for (double sign : {-1.0, 1.0}) {
            auto s = at;
            s[static_cast<std::size_t>(axis)] += sign * step;
            const double v = error(hand, s);
            if (v < val) val = v, at = s, moved = true;
          }
      }
    best = std::min(best, val);
  }
  return best;
}

// Reflections given directly: the indices go to eref, the other fields to a
// (as refpw_read would set them).
struct given {
  int h, k, l;
  float e, eps;
  int m, n, g;
  float dobs;
};
void give(refpw_arrays& a, const std::vector<given>& list) {
  const auto n = list.size();
  eref.IHR.assign(n, 0);
  eref.IKR.assign(n, 0);
  eref.ILR.assign(n, 0);
  eref.ER.assign(n, 0);
  eref.IPHR.assign(n, 0);
  a.EHINI.assign(n, 0);
  a.HEPS.assign(n, 0);
  a.NMULT.assign(n, 0);
  a.NVEI.assign(n, 0);
  a.NGRUP.assign(n, 0);
  a.DOBS.assign(n, 0);
  a.WU.assign(n, 0.1f);
  a.FJ2.assign(n, 0);
  a.IFIX.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const given& r = list[i];
    eref.IHR[i] = static_cast<std::int16_t>(r.h);
    eref.IKR[i] = static_cast<std::int16_t>(r.k);
    eref.ILR[i] = static_cast<std::int16_t>(r.l);
    eref.ER[i] = a.EHINI[i] = r.e;
    a.HEPS[i] = r.eps;
    a.NMULT[i] = r.m;
    a.NVEI[i] = r.n;
    a.NGRUP[i] = r.g;
    a.DOBS[i] = r.dobs;
    a.FJ2[i] = 10.0f + static_cast<float>(i);
  }
}

// Puts the structure factor G = A + iB where refpw_update reads it with DV = 1.
void put(coef_grid& g, int h, int k, int l, std::complex<float> f) {
  const auto w = [](int v, int n) { return ((v % n) + n) % n; };
  g(w(h, g.NX), w(k, g.NY), w(l, g.NZ)) = std::conj(f);
}

}  // namespace

TEST(LumbrixRefpw, PeakModelCyclesByPeriodLastOrdinaryCycleAndFocusing) {
  struct kase {
    int ncicle, ipicup;
    std::vector<int> peak;  // the peak-model cycles among 1..12
  };
  const std::vector<kase> cases = {
      {5, 2, {2, 4, 5, 6, 7, 8, 9, 10, 11, 12}},  // with NFOCUS = 3 the run ends at 8
      {5, 0, {}},                                // never, focusing cycles included
      {6, 4, {4, 6, 7, 8, 9, 10, 11, 12}},
      {1, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {20, 5, {5, 10}},
  };
  for (const auto& c : cases) {
    reset_records();
    ftag.NCICLE = c.ncicle;
    powd.IPICUP = c.ipicup;
    for (int n = 1; n <= 12; ++n)
      EXPECT_EQ(refpw_peak_cycle(n), std::count(c.peak.begin(), c.peak.end(), n) == 1)
          << "NCICLE " << c.ncicle << " IPICUP " << c.ipicup << " cycle " << n;
  }
}

TEST(LumbrixRefpw, TruncationCutsAtMultiplesOfSigmaNotOffsetsFromTheMean) {
  reset_records();
  coef_grid g;
  ASSERT_TRUE(make_grid(g, 4, 4, 4));
  // Background 1 at 62 points, -3 at one, 65 at one: mean 1.9375, sigma
  // sqrt(4296 / 64 - 1.9375^2) = 7.9606.
  for (auto& v : g.c) v = {1.0f, 0.0f};
  g(1, 2, 3) = {-3.0f, 0.0f};
  g(0, 0, 0) = {65.0f, 0.0f};
  xarxa.NLAT = 1;
  powd.IRODM = 1;
  powd.ROCUTL = 0.1f;  // 0.796: the background stays (the mean plus 0.1 sigma would cut it)
  powd.ROCUTH = 5.0f;  // 39.80: the spike is cut there (not at 41.74)
  const double sigma = std::sqrt(4296.0 / 64.0 - 1.9375 * 1.9375);
  EXPECT_NEAR(refpw_truncate(g), sigma, 1e-4);
  EXPECT_NEAR(g(0, 0, 0).imag(), 5.0 * sigma, 1e-3);
  EXPECT_EQ(g(1, 2, 3).imag(), 0.0f);
  EXPECT_EQ(g(3, 3, 3).imag(), 1.0f);
  EXPECT_EQ(g(0, 0, 0).real(), 65.0f);  // the map itself is kept
  powd.ROCUTL = 0.2f;                   // 1.59: now the background goes
  g(0, 0, 0) = {65.0f, 0.0f};
  refpw_truncate(g);
  EXPECT_EQ(g(3, 3, 3).imag(), 0.0f);
  // No truncation: the averaged map as it is.
  powd.IRODM = 0;
  refpw_truncate(g);
  EXPECT_EQ(g(0, 0, 0).imag(), 65.0f);
  EXPECT_EQ(g(1, 2, 3).imag(), -3.0f);
  // A body-centred lattice averages each point with the one half a cell away.
  xarxa.NLAT = 2;
  xarxa.TLAT[1] = {0.5f, 0.5f, 0.5f};
  g(2, 2, 2) = {5.0f, 0.0f};
  const float s = refpw_truncate(g);
  EXPECT_EQ(g(0, 0, 0).imag(), 35.0f);
  EXPECT_EQ(g(2, 2, 2).imag(), 35.0f);
  EXPECT_EQ(g(1, 2, 3).imag(), -1.0f);  // with (3, 0, 1)
  EXPECT_EQ(g(3, 0, 1).imag(), -1.0f);
  // sigma of the averaged map: 2 x 35, 2 x -1, 60 x 1.
  const double mean = (70.0 - 2.0 + 60.0) / 64.0;
  EXPECT_NEAR(s, std::sqrt((2 * 1225.0 + 2.0 + 60.0) / 64.0 - mean * mean), 1e-4);
}

TEST(LumbrixRefpw, RepartitionSharesEachGroupByTheModelsSquaredModuli) {
  set_p1();
  coef_grid g;
  ASSERT_TRUE(make_grid(g, 8, 8, 8));
  ftag.NLARGE = 3;
  ftag.NWEAK = 1;
  powd.NOVL = 5;
  powd.NMED = 1;
  powd.ICMIN = 2;
  refpw_arrays a;
  give(a, {
              {1, 0, 0, 2.0f, 1.0f, 2, 1, 1, 9.0f},    // strong, resolved
              {0, 1, 1, 1.8f, 2.0f, 4, -2, 2, 7.0f},   // strong, systematically coincident with the next
              {1, 1, 0, 1.8f, 2.0f, 4, -2, 2, 7.0f},   //
              {2, 1, 0, 0.1f, 1.0f, 2, 1, 3, 0.5f},    // weak
              {1, 2, 0, 0.9f, 1.0f, 2, 3, 4, 12.0f},   // overlapped group of three
              {2, 0, 1, 0.9f, 2.0f, 4, 3, 4, 12.0f},   //
              {0, 2, 1, 0.9f, 1.0f, 6, 3, 4, 12.0f},   //
              {1, 0, 2, 0.7f, 1.0f, 2, 2, 5, 3.0f},    // overlapped pair the model gives nothing
              {0, 1, 2, 0.7f, 1.0f, 2, 2, 5, 3.0f},    //
              {2, 2, 0, 1.0f, 1.0f, 2, 1, 6, 5.0f},    // medium
          });
  const std::vector<std::complex<float>> f = {{3, 4}, {1, -1}, {0, 2}, {-1, 0}, {2, 0}, {0, -1}, {1, 1}, {0, 0}, {0, 0}};
  for (std::size_t i = 0; i < f.size(); ++i) put(g, eref.IHR[i], eref.IKR[i], eref.ILR[i], f[i]);
  a.IFIX[1] = 1;
  eref.IPHR[1] = 77;
  // Cycle 2 with ICMIN 2: no repartition yet.
  float cc = refpw_update(g, a, 2, 1.0L);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(eref.ER[i], a.EHINI[i]) << i;
  // New phases, the known one kept; the medium reflection gets none.
  const std::vector<int> phase = {53, 77, 90, 180, 0, -90, 45, 0, 0, 0};
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(eref.IPHR[i], phase[i]) << i;
  // Group sums eps m sum f^2 |G|^2 (sum f^2 = 10 + i).
  EXPECT_FLOAT_EQ(a.DCALC2[1], 1 * 2 * 10 * 25.0f);
  EXPECT_FLOAT_EQ(a.DCALC2[2], 2 * 4 * 11 * 2.0f + 2 * 4 * 12 * 4.0f);
  const double s4 = 1 * 2 * 14 * 4.0 + 2 * 4 * 15 * 1.0 + 1 * 6 * 16 * 2.0;
  EXPECT_FLOAT_EQ(a.DCALC2[4], static_cast<float>(s4));
  EXPECT_EQ(a.DCALC2[5], 0.0f);
  EXPECT_EQ(a.DCALC2[6], 0.0f);
  // Cycle 3: each member of the group of three takes G DOBS / sqrt(S), so
  // its share eps m sum f^2 E^2 / DOBS^2 of the group intensity is its share
  // of the model's; the pair the model gives nothing keeps its E as read.
  eref.ER[7] = eref.ER[8] = 5.0f;
  cc = refpw_update(g, a, 3, 1.0L);
  const double gm[3] = {2.0, 1.0, std::sqrt(2.0)};
  double shares = 0;
  for (int j = 0; j < 3; ++j) {
    const auto i = static_cast<std::size_t>(4 + j);
    EXPECT_NEAR(eref.ER[i], gm[j] * 12.0 / std::sqrt(s4), 1e-6) << i;
    const double w = a.HEPS[i] * a.NMULT[i] * a.FJ2[i];
    EXPECT_NEAR(w * eref.ER[i] * eref.ER[i] / 144.0, w * gm[j] * gm[j] / s4, 1e-6) << i;
    shares += w * eref.ER[i] * eref.ER[i] / 144.0;
  }
  EXPECT_NEAR(shares, 1.0, 1e-6);
  EXPECT_EQ(eref.ER[7], 0.7f);
  EXPECT_EQ(eref.ER[8], 0.7f);
  // Strong, weak and medium E never change; the coincident pair counts
  // through its group: D = sqrt(DCALC2(2)), w = 2.
  for (std::size_t i : {0u, 1u, 2u, 3u, 9u}) EXPECT_EQ(eref.ER[i], a.EHINI[i]) << i;
  const double d = std::sqrt(a.DCALC2[2]);
  double s1 = 5.0 * 2.0 + 2 * (d * 7.0 / 2), s2 = 4.0 + 2 * (49.0 / 2), s3 = 25.0 + 2 * (d * d / 2);
  s1 += 1.0 * 0.1, s2 += 0.01, s3 += 1.0;
  for (std::size_t i = 4; i < 9; ++i) {
    const double g2 = std::norm(f[i]);
    s1 += std::sqrt(g2) * eref.ER[i], s2 += eref.ER[i] * eref.ER[i], s3 += g2;
  }
  EXPECT_NEAR(cc, std::sqrt(s1 * s1 / (s2 * s3)), 1e-5);
  // A strong reflection with the count 0 (which the input never writes)
  // counts as a group of one: CC stays finite.
  a.NVEI[0] = 0;
  EXPECT_TRUE(std::isfinite(refpw_update(g, a, 3, 1.0L)));
  a.NVEI[0] = 1;
  // A structure factor of zero everywhere: CC 0, no stale value.
  std::fill(g.c.begin(), g.c.end(), std::complex<float>(0, 0));
  EXPECT_EQ(refpw_update(g, a, 3, 1.0L), 0.0f);
  EXPECT_EQ(eref.IPHR[0], 0);
  EXPECT_EQ(eref.IPHR[1], 77);
}

TEST(LumbrixRefpw, SignShiftKeepsKnownPhasesAndTheMediumClass) {
  set_p1();
  ftag.NLARGE = 2;
  ftag.NWEAK = 1;
  powd.NOVL = 1;
  powd.NMED = 1;
  refpw_arrays a;
  give(a, {{1, 0, 0, 2, 1, 2, 1, 1, 1}, {0, 1, 0, 2, 1, 2, 1, 2, 1}, {0, 0, 1, 0.1f, 1, 2, 1, 3, 1},
           {1, 1, 0, 1, 1, 2, 2, 4, 1}, {1, 0, 1, 1, 1, 2, 1, 5, 1}});
  const std::vector<std::int16_t> start = {-170, 30, 360, 0, 45};
  a.IFIX[1] = 1;
  eref.IPHR = start;
  refpw_sign(a, 0.6f);  // exactly 0.6: no shift
  EXPECT_EQ(eref.IPHR, start);
  refpw_sign(a, 0.61f);
  EXPECT_EQ(eref.IPHR, (std::vector<std::int16_t>{10, 30, 180, 180, 45}));
}

TEST(LumbrixRefpw, PeakModelCyclesReachTheTruePhasesOfAFewAtomPowderCase) {
  in_temp_dir tmp("solve");
  const powder_case c = make_powder_case();
  ASSERT_GT(c.nlarge, 40);
  ASSERT_GT(c.novl, 10);
  set_up(c);
  double best_cc = -1, error_of_best = 1e9;
  std::vector<refpw_record> best_records;
  int converged = 0;
  for (float seed : {0.2f, 0.04f, 0.37f, 0.61f, 0.83f, 0.15f}) {
    float cc = -5, negd = -5, cendev = -5;
    int ncycle = 0;
    ASSERT_TRUE(refpw("JOB ", seed, cc, ncycle, 1, negd, cendev)) << lumbrix_error_message.str();
    ASSERT_FALSE(refpw_history.empty());
    EXPECT_LE(ncycle, ftag.NCICLE + 1);
    EXPECT_EQ(cc, refpw_history.back());
    // The loop stops at the first cycle whose CC settled and rose (the
    // history starts at 0, so not before cycle 4), or runs out.
    const auto& hist = refpw_history;
    const auto settled = [&](std::size_t n) {
      const auto at = [&](std::size_t back) { return n >= back ? hist[n - back] : 0.0f; };
      return std::fabs(at(0) - at(2)) < ftag.DELSF && std::fabs(at(1) - at(3)) < ftag.DELSF && at(0) > at(1);
    };
    for (std::size_t n = 0; n + 1 < hist.size(); ++n) EXPECT_FALSE(settled(n)) << "seed " << seed << " cycle " << n + 1;
    if (settled(hist.size() - 1)) {
      ++converged;
      EXPECT_EQ(ncycle, static_cast<int>(hist.size()));
      EXPECT_GE(ncycle, 4);
    } else {
      EXPECT_EQ(ncycle, ftag.NCICLE + 1);
      EXPECT_EQ(static_cast<int>(hist.size()), ftag.NCICLE);
    }
    EXPECT_EQ(refpw_peak_cycles[1], true);  // IPICUP 2
    EXPECT_EQ(refpw_peak_cycles[0], false);
    EXPECT_GE(negd, 0.0f);
    EXPECT_LE(negd, 1.0f);
    EXPECT_EQ(cendev, -5.0f);  // P1: no centre
    EXPECT_FALSE(fs::exists(ro_file));
    if (cc > best_cc) {
      best_cc = cc;
      error_of_best = best_phase_error(c);
      ASSERT_TRUE(read_refpw_file("E.TMP", best_records));
    }
  }
  EXPECT_LT(error_of_best, 30.0) << "best CC " << best_cc;
  EXPECT_GT(converged, 0);
  // The grid of the cell: 7, 8, 9 A at 0.3333 A, 21, 24, 27 points rounded
  // to the transform lengths.
  EXPECT_EQ(srch.NX, 16);
  EXPECT_EQ(srch.NY, 24);
  EXPECT_EQ(srch.NZ, 24);
  std::printf("best set: CC %.3f, mean phase error %.1f degrees\n", best_cc, error_of_best);
  // E.TMP: every reflection in the order of ESORT.TMP with E sqrt(eps) and
  // the fields passed on; the overlapped E of the best set lie nearer the
  // structure's than the equal shares they started from.
  ASSERT_EQ(best_records.size(), c.recs.size());
  double before = 0, after = 0;
  for (std::size_t i = 0; i < c.recs.size(); ++i) {
    const epow_record& s = c.recs[i];
    const refpw_record& r = best_records[i];
    ASSERT_EQ(r.h, s.h);
    ASSERT_EQ(r.k, s.k);
    ASSERT_EQ(r.l, s.l);
    EXPECT_EQ(r.nvei, s.n);
    EXPECT_EQ(r.ngrup, s.g);
    EXPECT_EQ(r.nmult, s.m);
    EXPECT_EQ(r.dobs, s.fabs);
    EXPECT_EQ(r.wu, s.s2);
    EXPECT_EQ(r.fj2, s.fj2);
    EXPECT_EQ(r.heps, s.eps);
    const int nlw = c.nlarge + c.nweak;
    if (static_cast<int>(i) < nlw || static_cast<int>(i) >= nlw + c.novl) {
      EXPECT_EQ(r.ep, s.e) << i;  // eps = 1
    } else {
      before += std::fabs(s.e - c.e_true[i]);
      after += std::fabs(r.ep - c.e_true[i]);
    }
  }
  EXPECT_LT(after, 0.8 * before) << "mean |E - E_true| of the overlapped: " << after / c.novl << " against "
                                 << before / c.novl;
  // The phase file holds the strong reflections.
  std::ifstream fas("JOB.FAS");
  std::string line;
  int lines = 0;
  while (std::getline(fas, line)) {
    ASSERT_EQ(line.size(), 27u);
    ++lines;
  }
  EXPECT_EQ(lines, c.nlarge);
}

TEST(LumbrixRefpw, PartialStructureStartPhasesToTheNearestWholeNumberIncluded) {
  in_temp_dir tmp("karle");
  const powder_case c = make_powder_case();
  set_up(c);
  // The whole structure as the partial one.
  atom.NATOM = static_cast<int>(c.atoms.size());
  for (std::size_t i = 0; i < c.atoms.size(); ++i) {
    atom.IATYP[i] = i == 0 ? 1 : 2;
    atom.XA[i] = static_cast<float>(c.atoms[i][0]);
    atom.YA[i] = static_cast<float>(c.atoms[i][1]);
    atom.ZA[i] = static_cast<float>(c.atoms[i][2]);
    atom.OCA[i] = 1.0f;
  }
  // FKARLE NLARGE = 9.5: reflections 1..10 take the model's phase.
  ftag.FKARLE = 9.5f / static_cast<float>(c.nlarge);
  ASSERT_EQ(nint(ftag.FKARLE * static_cast<float>(c.nlarge)), 10);
  ftag.NCICLE = 0;
  float cc = 0.5f, negd = 0.25f, cendev = 0;
  int ncycle = 0;
  ASSERT_TRUE(refpw("JOB", 0.2f, cc, ncycle, 1, negd, cendev)) << lumbrix_error_message.str();
  EXPECT_EQ(cc, 0.5f);
  EXPECT_EQ(negd, 0.25f);
  EXPECT_EQ(ncycle, 1);
  EXPECT_EQ(posi.NAT, atom.NATOM);
  EXPECT_EQ(posi.HP[0], 0.0f);
  phase_generator gen(0.2f);
  const int nlwo = c.nlarge + c.nweak + c.novl;
  for (int i = 0; i < nlwo; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const int p = gen.next();
    if (i < 10) {
      double d = std::fmod(std::fabs(eref.IPHR[u] - c.phase[u]), 360.0);
      EXPECT_LT(std::min(d, 360 - d), 2.0) << i;
    } else {
      EXPECT_EQ(eref.IPHR[u], p) << i;
    }
  }
  // The medium class gets no phase.
  EXPECT_EQ(eref.IPHR[static_cast<std::size_t>(nlwo)], 0);
  // No cycle: E.TMP holds the E as read.
  std::vector<refpw_record> recs;
  ASSERT_TRUE(read_refpw_file("E.TMP", recs));
  ASSERT_EQ(recs.size(), c.recs.size());
  for (std::size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(recs[i].ep, c.recs[i].e) << i;
  // With cycles, a start from the whole structure (the first map of the
  // strong reflections only) stays near it: after one peak-model cycle (the
  // last ordinary one), after ordinary cycles only, and after the full run.
  ftag.FKARLE = 1.0f;
  struct run {
    int ncicle, ipicup;
    double limit;
  };
  for (const run r : {run{1, 2, 6.0}, run{16, 0, 12.0}, run{static_cast<int>(std::lround(2.9 * std::sqrt(c.nlarge))), 2, 30.0}}) {
    ftag.NCICLE = r.ncicle;
    powd.IPICUP = r.ipicup;
    ASSERT_TRUE(refpw("JOB", 0.2f, cc, ncycle, 1, negd, cendev));
    EXPECT_EQ(refpw_peak_cycles.back(), r.ipicup != 0);
    EXPECT_LT(best_phase_error(c), r.limit) << "NCICLE " << r.ncicle << " IPICUP " << r.ipicup << " CC " << cc;
  }
}

TEST(LumbrixRefpw, KnownPhasesStayThroughTheCyclesAndTheMediumClassIsNeverMatched) {
  in_temp_dir tmp("mask");
  const powder_case c = make_powder_case();
  set_up(c);
  const auto& s2 = c.recs[2];
  const auto& ov = c.recs[static_cast<std::size_t>(c.nlarge + c.nweak)];
  const auto& md = c.recs.back();
  const auto& s5 = c.recs[5];
  msk.NMASK = 5;
  const std::array<std::array<int, 4>, 5> mask = {{{s2.h, s2.k, s2.l, 10},
                                                   {s2.h, s2.k, s2.l, 725},
                                                   {ov.h, ov.k, ov.l, -90},
                                                   {md.h, md.k, md.l, 33},
                                                   {s5.h, s5.k, s5.l, 361}}};
  for (std::size_t j = 0; j < 5; ++j) {
    msk.IHMSK[j] = static_cast<std::int16_t>(mask[j][0]);
    msk.IKMSK[j] = static_cast<std::int16_t>(mask[j][1]);
    msk.ILMSK[j] = static_cast<std::int16_t>(mask[j][2]);
    msk.IPMSK[j] = static_cast<std::int16_t>(mask[j][3]);
  }
  // The start phases: the mask's where an entry matches all three indices,
  // the generator's draws elsewhere.
  ftag.NCICLE = 0;
  float cc = 0, negd = 0, cendev = 0;
  int ncycle = 0;
  ASSERT_TRUE(refpw("JOB", 0.2f, cc, ncycle, 1, negd, cendev));
  phase_generator gen(0.2f);
  const int nlwo = c.nlarge + c.nweak + c.novl;
  for (int i = 0; i < nlwo; ++i) {
    const int p = gen.next();
    const int want = i == 2 ? 5 : i == 5 ? 1 : i == c.nlarge + c.nweak ? -90 : p;
    EXPECT_EQ(eref.IPHR[static_cast<std::size_t>(i)], want) << i;
  }
  ftag.NCICLE = 8;
  for (float seed : {0.2f, 0.37f, 0.61f}) {
    ASSERT_TRUE(refpw("JOB", seed, cc, ncycle, 1, negd, cendev));
    EXPECT_EQ(eref.IPHR[2], 5);  // the later entry, brought into 0..359
    EXPECT_EQ(eref.IPHR[5], 1);  // 361 lies beyond the cosines of the table
    EXPECT_EQ(eref.IPHR[static_cast<std::size_t>(c.nlarge + c.nweak)], -90);
    EXPECT_EQ(eref.IPHR.back(), 0);
  }
}

TEST(LumbrixRefpw, RefusesBadListsAndWorkFiles) {
  in_temp_dir tmp("refuse");
  const powder_case c = make_powder_case();
  set_up(c);
  float cc = 0, negd = 0, cendev = 0;
  int ncycle = 0;
  const auto refused = [&](const char* what) {
    clear_error(lumbrix_error, lumbrix_error_message);
    EXPECT_FALSE(refpw("JOB", 0.2f, cc, ncycle, 1, negd, cendev)) << what;
    EXPECT_TRUE(lumbrix_error) << what;
    return lumbrix_error_message.str();
  };
  // More than 8000 reflections in the lists, none, or a negative count; 8000
  // pass the count and are then more than the file holds.
  powd.NMED = 8001 - c.nlarge - c.nweak - c.novl;
  EXPECT_NE(refused("8001").find("takes 1 to 8000"), std::string::npos);
  powd.NMED = 8000 - c.nlarge - c.nweak - c.novl;
  EXPECT_NE(refused("8000").find("ESORT.TMP holds"), std::string::npos);
  ftag.NLARGE = ftag.NWEAK = powd.NOVL = powd.NMED = 0;
  refused("none");
  for (int* count : {&ftag.NLARGE, &ftag.NWEAK, &powd.NOVL, &powd.NMED}) {
    set_up(c);
    *count = -1;
    EXPECT_NE(refused("negative count").find("takes 1 to 8000"), std::string::npos);
  }
  // Empty weak and medium lists are no error (the file may hold more records).
  set_up(c);
  ftag.NWEAK = powd.NMED = 0;
  powd.NOVL = 0;
  clear_error(lumbrix_error, lumbrix_error_message);
  ftag.NCICLE = 2;
  EXPECT_TRUE(refpw("JOB", 0.2f, cc, ncycle, 1, negd, cendev)) << lumbrix_error_message.str();
  // The edges that pass: one reflection, no strong one, group number 8000.
  ftag.NCICLE = 0;
  for (const auto& [nl, nw] : {std::pair{1, 0}, std::pair{0, 1}}) {
    ftag.NLARGE = nl;
    ftag.NWEAK = nw;
    EXPECT_TRUE(refpw("JOB", 0.2f, cc, ncycle, 1, negd, cendev)) << nl << " " << nw;
  }
  {
    auto recs = c.recs;
    recs[3].g = 8000;
    ASSERT_TRUE(write_epow_file("ESORT.TMP", recs, true));
    set_up(c);
    ASSERT_TRUE(write_epow_file("ESORT.TMP", recs, true));
    ftag.NCICLE = 2;
    EXPECT_TRUE(refpw("JOB", 0.2f, cc, ncycle, 1, negd, cendev)) << lumbrix_error_message.str();
  }
  fs::remove("JOB.FAS");
  fs::remove("E.TMP");
  set_up(c);
  set_up(c);
  // Fewer records than the counts.
  powd.NMED = c.nmed + 1;
  EXPECT_NE(refused("short").find("ESORT.TMP"), std::string::npos);
  powd.NMED = c.nmed;
  // Group numbers outside 1..8000.
  for (const auto& [at, bad] : {std::pair{0, 0}, std::pair{5, 8001}, std::pair{7, 0}}) {
    auto recs = c.recs;
    recs[static_cast<std::size_t>(at)].g = bad;
    ASSERT_TRUE(write_epow_file("ESORT.TMP", recs, true));
    EXPECT_NE(refused("group").find("group number"), std::string::npos);
  }
  ASSERT_TRUE(write_epow_file("ESORT.TMP", c.recs, true));
  // A stale RO.TMP is not overwritten.
  { std::ofstream(ro_file) << "x"; }
  EXPECT_NE(refused("RO.TMP").find(ro_file), std::string::npos);
  EXPECT_TRUE(fs::exists(ro_file));
  fs::remove(ro_file);
  // No ESORT.TMP.
  fs::remove("ESORT.TMP");
  refused("missing");
  EXPECT_FALSE(fs::exists("JOB.FAS"));
  EXPECT_FALSE(fs::exists("E.TMP"));
}

TEST(LumbrixRefpw, PeakModelFactorsAreReadInTheHandOfTheMaps) {
  // One atom at x0: the back-transform of a map peak there and the peak
  // model of it, both read as the refinement reads them, give the same
  // phase +360 h.x0 (the maps' hand) and the modulus DV w.
  set_p1();
  coef_grid map, model;
  ASSERT_TRUE(make_grid(map, 24, 24, 24));
  ASSERT_TRUE(make_grid(model, 24, 24, 24));
  map(3, 6, 9) = {5.0f, 0.0f};
  ifftpw(map);
  const std::vector<std::array<int, 3>> hkl = {{1, 0, 0}, {0, 1, 0}, {1, 2, 3}, {-2, 1, -1}, {3, -1, 2}};
  eref.IHR.clear();
  eref.IKR.clear();
  eref.ILR.clear();
  for (const auto& h : hkl) {
    eref.IHR.push_back(static_cast<std::int16_t>(h[0]));
    eref.IKR.push_back(static_cast<std::int16_t>(h[1]));
    eref.ILR.push_back(static_cast<std::int16_t>(h[2]));
  }
  peak_model m;
  m.XPK = {3.0f / 24};
  m.YPK = {6.0f / 24};
  m.ZPK = {9.0f / 24};
  m.HPK = {5.0f};
  m.nmax = 1;
  rippw_factors(model, m, static_cast<int>(hkl.size()));
  refpw_model_hand(model);
  const float dv = 2.0f / (24 * 24 * 24);
  for (const auto& h : hkl) {
    const auto a = wrapped(map, h[0], h[1], h[2]), b = wrapped(model, h[0], h[1], h[2]);
    const int want = ((nint(360.0f * (h[0] * 3 + h[1] * 6 + h[2] * 9) / 24.0f) % 360) + 360) % 360;
    const int pa = nint(57.3f * std::atan2(-a.imag(), a.real())), pb = nint(57.3f * std::atan2(-b.imag(), b.real()));
    EXPECT_LE(std::abs(((pa - want) % 360 + 540) % 360 - 180), 1) << h[0] << h[1] << h[2];
    EXPECT_LE(std::abs(((pb - want) % 360 + 540) % 360 - 180), 1) << h[0] << h[1] << h[2];
    EXPECT_NEAR(dv * std::abs(b), dv * 5.0f, 1e-6f);
    EXPECT_NEAR(std::abs(a - b), 0.0f, 1e-3f);
  }
}

TEST(LumbrixRefpw, TheMediumClassTakesNoPartInTheCycles) {
  // The same set with the first medium reflection's E made huge: the
  // phases, E and CC of the cycles do not change.
  in_temp_dir tmp("medium");
  powder_case c = make_powder_case();
  set_up(c);
  ftag.NCICLE = 3;
  float cc1 = 0, cc2 = 0, negd = 0, cendev = 0;
  int ncycle = 0;
  ASSERT_TRUE(refpw("JOB", 0.37f, cc1, ncycle, 1, negd, cendev));
  const auto phases = eref.IPHR;
  const auto es = eref.ER;
  auto& md = c.recs[static_cast<std::size_t>(c.nlarge + c.nweak + c.novl)];
  md.e = 50.0f;
  ASSERT_TRUE(write_epow_file("ESORT.TMP", c.recs, true));
  ASSERT_TRUE(refpw("JOB", 0.37f, cc2, ncycle, 1, negd, cendev));
  EXPECT_EQ(cc1, cc2);
  const std::size_t nlwo = static_cast<std::size_t>(c.nlarge + c.nweak + c.novl);
  for (std::size_t i = 0; i < nlwo; ++i) {
    EXPECT_EQ(eref.IPHR[i], phases[i]) << i;
    EXPECT_EQ(eref.ER[i], es[i]) << i;
  }
  EXPECT_EQ(eref.ER[nlwo], 50.0f);
}

TEST(LumbrixRefpw, TheFirstMapTakesOverlappedReflectionsAboveElimUnlessAPartialStructureIsGiven) {
  // An overlapped reflection's E as read enters cycle 1 only through the first
  // map (its repartition starts from its group amplitude): raising it above
  // ELIM changes the cycle without a partial structure and not with one.
  in_temp_dir tmp("first_map");
  powder_case c = make_powder_case();
  const auto strong_phases = [&](bool partial, float e_overlapped) {
    set_up(c);
    auto recs = c.recs;
    recs[static_cast<std::size_t>(c.nlarge + c.nweak + c.novl - 1)].e = e_overlapped;
    EXPECT_TRUE(write_epow_file("ESORT.TMP", recs, true));
    if (partial) {
      atom.NATOM = 1;
      atom.IATYP[0] = 1;
      atom.XA[0] = static_cast<float>(c.atoms[0][0]);
      atom.YA[0] = static_cast<float>(c.atoms[0][1]);
      atom.ZA[0] = static_cast<float>(c.atoms[0][2]);
      atom.OCA[0] = 1.0f;
      ftag.FKARLE = 0.5f;
    }
    ftag.NCICLE = 1;
    powd.IPICUP = 0;
    float cc = 0, negd = 0, cendev = 0;
    int ncycle = 0;
    EXPECT_TRUE(refpw("JOB", 0.61f, cc, ncycle, 1, negd, cendev));
    return std::vector<std::int16_t>(eref.IPHR.begin(), eref.IPHR.begin() + c.nlarge);
  };
  const float e0 = c.recs[static_cast<std::size_t>(c.nlarge + c.nweak + c.novl - 1)].e;  // the smallest
  ASSERT_LT(e0, 1.15f);
  EXPECT_NE(strong_phases(false, e0), strong_phases(false, 4.0f));
  EXPECT_EQ(strong_phases(true, e0), strong_phases(true, 4.0f));
}
