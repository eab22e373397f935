// The dominant-zone tests: the monoclinic one (twodim with its cell test and
// zone table) and the triclinic one (short with its zone table, index
// generator and partial-form line search), on small synthetic problems.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "base/fortran_format.h"
#include "indexing/trial/plinnar_enum.h"
#include "indexing/trial/plinnar_eval.h"
#include "indexing/trial/plinnar_search.h"
#include "indexing/trial/plinnar_short.h"
#include "indexing/trial/plinnar_trials.h"
#include "indexing/trial/plinnar_twodim.h"

using namespace plinnar;

namespace {

// A problem whose lines are the lowest distinct calculated lines of form f.
void problem_from_form(trial_state& ts, transp& tp, const quad_form& f, int n_lines = 25, int use = 20) {
  std::vector<float> q;
  for (int h = -4; h <= 4; ++h)
    for (int k = -4; k <= 4; ++k)
      for (int l = 0; l <= 4; ++l) {
        if (l == 0 && (k < 0 || (k == 0 && h <= 0))) continue;  // one of each Friedel pair
        const float v = f.A * h * h + f.B * k * k + f.C * l * l + f.hl * h * l + f.hk * h * k + f.kl * k * l;
        q.push_back(v);
      }
  std::sort(q.begin(), q.end());
  std::vector<float> lines;
  for (float v : q)
    if (lines.empty() || v - lines.back() > 0.00002f) lines.push_back(v);
  ts = trial_state{};
  tp = transp{};
  ts.n_lines = n_lines;
  for (int i = 1; i <= n_lines; ++i) ts.sin2_obs[i] = lines[i - 1];
  ts.USE = use;
  ts.IQ = use - 1;
  ts.D1 = 0.0002f, ts.D2 = 0.0004f, ts.SSQTL = 0.05f;
  ts.WAVE = 1.5406f, ts.CEM = 25.0f, ts.VOL = 2000.0f;
  ts.MONO = 130;
  ts.cos2_beta_x4 = 4.0f * std::cos(130.0f * 0.017453299f) * std::cos(130.0f * 0.017453299f);
  tp.wave6_64 = std::pow(ts.WAVE, 6.0f) / 64.0f;
  ts.det_min_cur = tp.wave6_64 / (ts.VOL * ts.VOL);
  ts.sin2_min = ts.WAVE * ts.WAVE / (4.0f * ts.CEM * ts.CEM);
  ts.id1 = static_cast<int>(ts.D1 * 100000.0f + 0.5f);
  ts.id2 = static_cast<int>(ts.D2 * 100000.0f + 0.5f);
  for (int i = 1; i <= use; ++i) ts.isq_test[i] = static_cast<int>(ts.sin2_obs[i] * 100000.0f + 0.5f);
  ts.isq_limit = ts.isq_test[use] + 60;
  ts.stage = 6;
}

std::vector<std::array<int, 3>> triples(int H, int K, int L, int mode, int S) {
  std::vector<std::array<int, 3>> out;
  int more = 0, h = 0, k = 0, l = 0;
  while (true) {
    gthkl(H, K, L, mode, S, more, h, k, l);
    if (!more) break;
    out.push_back({h, k, l});
    if (out.size() > 10000) break;
  }
  return out;
}

}  // namespace

TEST(PlinnarZones, Determinants) {
  EXPECT_FLOAT_EQ(det(1, 0, 0, 0, 2, 0, 0, 0, 3), 6.0f);
  EXPECT_FLOAT_EQ(det(0, 1, 0, 1, 0, 0, 0, 0, 1), -1.0f);  // a row exchange changes the sign
  EXPECT_FLOAT_EQ(det(1, 2, 3, 4, 5, 6, 7, 8, 10), -3.0f);
  EXPECT_EQ(idet(1, 2, 3, 4, 5, 6, 7, 8, 10), -3);
  EXPECT_EQ(idet(1, 2, 3, 2, 4, 6, 0, 1, 1), 0);
}

TEST(PlinnarZones, IokayEachTest) {
  const float lo[3] = {0, 1e-5f, 1e-8f}, hi[3] = {0, 1e-4f, 2e-7f};
  const float W = 1.5406f, CEM = 25.0f, smin = W * W / (4 * CEM * CEM);
  struct row {
    float A, B, C, D, t_max, det_min, DENS;
    int n_windows, expect;
    const char* what;
  };
  const row rows[] = {
      {0.02f, 0.05f, 0.03f, 0.01f, 1.65f, 1e-9f, 0, 0, 1, "a plain cell"},
      {0.02f, 0.05f, 0.03f, 0.0f, 1.65f, 1e-9f, 0, 0, 0, "D = 0"},
      {0.02f, 0.05f, 0.03f, -0.01f, 1.65f, 1e-9f, 0, 0, 0, "D < 0"},
      {-0.02f, 0.05f, 0.03f, 0.01f, 1.65f, 1e-9f, 0, 0, 0, "A < 0"},
      {0.02f, -0.05f, 0.03f, 0.01f, 1.65f, 1e-9f, 0, 0, 0, "B < 0"},
      {0.0f, 0.05f, 0.03f, 0.01f, 1.65f, 1e-9f, 0, 0, 0, "A = 0: t infinite"},
      {0.02f, 0.05f, 0.03f, 0.04f, 1.65f, 1e-9f, 0, 0, 0, "t = 2.67 above t_max"},
      {0.02f, 0.05f, 0.03f, 0.01f, 1.65f, 3e-5f, 0, 0, 0, "P below det_min (volume too large)"},
      {0.02f, 0.05f, 0.03f, 0.01f, 1.65f, 1e-9f, 1.0f, 2, 1, "P in the first window"},
      {0.02f, 0.05f, 0.03f, 0.01f, 1.65f, 1e-9f, 1.0f, 0, 0, "no window: rejected"},
      {0.002f, 0.005f, 0.003f, 0.001f, 1.65f, 1e-12f, 1.0f, 2, 1, "P in the second window"},
      {0.002f, 0.005f, 0.003f, 0.001f, 1.65f, 1e-12f, 1.0f, 1, 0, "P below the only window"},
      {0.001f, 0.002f, 0.001f, 0.0001f, 1.65f, 1e-12f, 1.0f, 2, 0, "P below every window"},
      {0.2f, 0.5f, 0.3f, 0.1f, 1.65f, 1e-12f, 1.0f, 2, 0, "P above the first window"},
      {0.0009f, 0.05f, 0.03f, 0.0001f, 1.65f, 1e-12f, 0, 0, 0, "a beyond CEM"},
      {0.02f, 0.0009f, 0.03f, 0.01f, 1.65f, 1e-12f, 0, 0, 0, "b beyond CEM"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(iokay(r.A, r.B, r.C, r.D, r.t_max, r.det_min, CEM, W, smin, lo, hi, r.DENS, r.n_windows), r.expect)
        << r.what;
  // b exactly at CEM passes (4B / WAVE² = 1 / CEM²).
  const float B_edge = W * W / (4 * CEM * CEM) * 1.0001f;
  EXPECT_EQ(iokay(0.02f, B_edge, 0.03f, 0.01f, 1.65f, 1e-12f, CEM, W, smin, lo, hi, 0, 0), 1);
}

TEST(PlinnarZones, SaveTableOrderDuplicatesAndOverflow) {
  zone_rows t{};
  int n = 0, stored = -1;
  float X = 0.02f, Y = 0.03f;
  save(X, Y, 0.01f, t, n, stored);
  EXPECT_EQ(stored, 1);
  EXPECT_FLOAT_EQ(X, 0.03f);  // exchanged: X >= Y
  EXPECT_FLOAT_EQ(Y, 0.02f);
  EXPECT_EQ(n, 1);
  EXPECT_FLOAT_EQ(t[2][3], 1.0f);  // the empty rows
  float a = 0.05f, b = 0.01f;
  save(a, b, 0.0f, t, n, stored);  // smaller Z first
  float c = 0.06f, d = 0.01f;
  save(c, d, 0.0f, t, n, stored);  // equal Z, larger X before
  float e = 0.06f, f = 0.02f;
  save(e, f, 0.0f, t, n, stored);  // equal Z and X, larger Y before
  ASSERT_EQ(n, 4);
  const float want[4][4] = {{0.06f, 0.02f, 0, 0.0012f}, {0.06f, 0.01f, 0, 0.0006f}, {0.05f, 0.01f, 0, 0.0005f},
                            {0.03f, 0.02f, 0.01f, 0.0006f}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(t[i + 1][j + 1], want[i][j]) << i << " " << j;
  float g = 0.02f, h = 0.06f;  // the same zone, given the other way round
  save(g, h, 0.0f, t, n, stored);
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(n, 4);
  // 30 distinct zones: the 25 smallest Z remain.
  zone_rows u{};
  int m = 0;
  for (int i = 30; i >= 1; --i) {
    float x = 0.05f, y = 0.01f;
    save(x, y, 0.001f * static_cast<float>(i), u, m, stored);
  }
  EXPECT_EQ(m, 25);
  EXPECT_FLOAT_EQ(u[1][3], 0.001f);
  EXPECT_FLOAT_EQ(u[25][3], 0.025f);
}

TEST(PlinnarZones, GthklOrders) {
  const std::vector<std::array<int, 3>> want = {
      {0, 0, 1},   {1, 0, 1},  {-1, 0, 1},  {2, 0, 1},   {-2, 0, 1}, {0, 1, 1},  {1, 1, 1},
      {-1, 1, 1},  {2, 1, 1},  {-2, 1, 1},  {0, -1, 1},  {1, -1, 1}, {-1, -1, 1}, {2, -1, 1},
      {-2, -1, 1}, {0, 2, 1},  {1, 2, 1},   {-1, 2, 1},  {0, -2, 1}, {1, -2, 1}, {-1, -2, 1}};
  EXPECT_EQ(triples(2, 2, 1, 0, 6), want);
  // Mode 1 starts from (0, 0, 0): l = 0 first, only one of each Friedel pair.
  const auto m1 = triples(3, 3, 1, 1, 10);
  ASSERT_GE(m1.size(), 5u);
  EXPECT_EQ(m1[0], (std::array<int, 3>{1, 0, 0}));
  EXPECT_EQ(m1[3], (std::array<int, 3>{0, 1, 0}));
  EXPECT_EQ(m1[4], (std::array<int, 3>{1, 1, 0}));
  EXPECT_EQ(m1[5], (std::array<int, 3>{-1, 1, 0}));
  for (const auto& t : m1) {
    EXPECT_LE(t[0] * t[0] + t[1] * t[1] + t[2] * t[2], 10);
    const std::array<int, 3> twin{-t[0], -t[1], -t[2]};
    EXPECT_EQ(std::count(m1.begin(), m1.end(), twin), 0) << t[0] << t[1] << t[2];
    EXPECT_EQ(std::count(m1.begin(), m1.end(), t), 1);
  }
  // Every triple of the box with |h|,|k| <= 3, l <= 1 and h²+k²+l² <= 10, up to Friedel.
  // (l = 1 has no twin in the box, l = 0 has one for each triple).
  int plane0 = 0, plane1 = 0;
  for (int h = -3; h <= 3; ++h)
    for (int k = -3; k <= 3; ++k) {
      if (h * h + k * k <= 10 && (h || k)) ++plane0;
      if (h * h + k * k + 1 <= 10) ++plane1;
    }
  EXPECT_EQ(static_cast<int>(m1.size()), plane0 / 2 + plane1);
}

TEST(PlinnarZones, SavaRanksByZoneArea) {
  zone_rows t{};
  int n = 0, stored = 0;
  float X = 0.02f, Y = 0.03f;
  sava(X, Y, 0.01f, t, n, stored);  // W = 0.0023
  EXPECT_EQ(stored, 1);
  EXPECT_FLOAT_EQ(t[1][1], 0.03f);
  EXPECT_FLOAT_EQ(t[1][4], 4 * 0.02f * 0.03f - 0.0001f);
  float a = 0.02f, b = 0.03f;
  sava(a, b, -0.01f, t, n, stored);  // same W, X and Y: a duplicate
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(n, 1);
  float c = 0.01f, d = 0.02f;
  sava(c, d, 0.0f, t, n, stored);  // W = 0.0008: first
  float e = 0.05f, f = 0.04f;
  sava(e, f, 0.0f, t, n, stored);  // W = 0.008: last
  ASSERT_EQ(n, 3);
  EXPECT_FLOAT_EQ(t[1][4], 0.0008f);
  EXPECT_FLOAT_EQ(t[2][4], 0.0023f);
  EXPECT_FLOAT_EQ(t[3][4], 0.008f);
  EXPECT_FLOAT_EQ(t[4][3], 1.0f);  // still empty
}

TEST(PlinnarZones, IlocLeavesTheUnknownTermOut) {
  // Form with A = 0.021, B = 0.03, C = 0.05, hk = 0; lines: (1 0 1) with hl
  // unknown is not usable in case 1, (0 1 1) with kl unknown not in case 2.
  float sin2[5] = {0, 0.021f, 0.071f, 0.08f, 0.1234f};
  // Case 1 (hl unknown, kl = 0): 0.07 = (1 0 1) is not usable, but 0.08 = (0 1 1) is.
  EXPECT_EQ(iloc(sin2, 0.021f, 0.03f, 0.05f, 0, 0, 0, 1, 4, 0.0002f, 0.0004f, 0.05f, 1), 2);
  EXPECT_EQ(iloc(sin2, 0.021f, 0.03f, 0.05f, 0, 0, 0, 3, 4, 0.0002f, 0.0004f, 0.05f, 1), 4);
  // Case 2 (kl unknown): 0.07 = (1 0 1) counts, 0.08 = (0 1 1) does not.
  EXPECT_EQ(iloc(sin2, 0.021f, 0.03f, 0.05f, 0, 0, 0, 1, 4, 0.0002f, 0.0004f, 0.05f, 2), 3);
  EXPECT_EQ(iloc(sin2, 0.021f, 0.03f, 0.05f, 0, 0, 0, 1, 2, 0.0002f, 0.0004f, 0.05f, 2), 0);
  EXPECT_EQ(iloc(sin2, 0.021f, 0.03f, 0.05f, 0, 0, 0, 4, 3, 0.0002f, 0.0004f, 0.05f, 2), 0);  // empty range
}

TEST(PlinnarZones, TwodimFindsTheMonoclinicCell) {
  trial_state ts;
  transp tp;
  quad_form f;
  // Lines 1 to 6 in hk0: a rectangular zone, completed with C and hl.
  f.A = 0.03f, f.B = 0.02f, f.C = 0.15f, f.hl = 0.01f;
  problem_from_form(ts, tp, f);
  plinnar_io io;
  twodim(ts, io);
  ASSERT_GE(io.main_window.size(), 2u);
  EXPECT_EQ(io.main_window.front(), " MONOCLINIC DOMINANT ZONE TEST");
  EXPECT_EQ(io.main_window.back(), "  END OF MONOCLINIC DOMINANT ZONE TEST");
  EXPECT_TRUE(io.out.empty());
  EXPECT_TRUE(io.cnd.empty());
  ASSERT_GE(ts.n_stored, 1);
  EXPECT_GE(ts.n_sol_mono_zone, ts.n_stored);
  EXPECT_EQ(ts.store_nind[1], ts.USE);
  // The true cell is among the stored ones (supercells index every line too;
  // the evaluation tells them apart), with all test lines.
  bool found = false;
  for (int i = 1; i <= ts.n_stored; ++i)
    found = found || (std::fabs(ts.store_rec[i][1] - 0.15f) < 2e-5f && std::fabs(ts.store_rec[i][2] - 0.02f) < 2e-5f &&
                      std::fabs(ts.store_rec[i][3] - 0.03f) < 2e-5f && std::fabs(ts.store_rec[i][4] - 0.01f) < 2e-5f &&
                      ts.store_nind[i] == ts.USE);
  EXPECT_TRUE(found);
  for (int i = 1; i <= ts.n_stored && !found; ++i)
    ADD_FAILURE() << ts.store_nind[i] << " " << ts.store_rec[i][1] << " " << ts.store_rec[i][2] << " "
                  << ts.store_rec[i][3] << " " << ts.store_rec[i][4] << " " << ts.store_rec[i][5];
  // LIST = 0: no per-cell lines; LIST = 1: one per counted cell.
  const auto quiet = io.main_window.size();
  trial_state ts2;
  problem_from_form(ts2, tp, f);
  ts2.LIST = 1;
  plinnar_io io2;
  twodim(ts2, io2);
  EXPECT_EQ(io2.main_window.size(), quiet + static_cast<std::size_t>(ts2.n_sol_mono_zone));
  EXPECT_EQ(std::count_if(io2.main_window.begin(), io2.main_window.end(),
                          [](const std::string& s) { return s.rfind(" DOMINANT ZONE TEST. K=", 0) == 0; }),
            ts2.n_sol_mono_zone);
}

TEST(PlinnarZones, TwodimWithoutTestLinesGivesUpEachZone) {
  trial_state ts;
  transp tp;
  quad_form f;
  f.A = 0.02f, f.B = 0.09f, f.C = 0.03f, f.hl = 0.01f;
  problem_from_form(ts, tp, f, 25, 6);  // USE below 7
  plinnar_io io;
  twodim(ts, io);
  EXPECT_EQ(ts.n_stored, 0);
  ASSERT_GE(io.main_window.size(), 3u);
  for (std::size_t i = 1; i + 1 < io.main_window.size(); ++i)
    EXPECT_EQ(io.main_window[i], " INDEX RETURNED AS ZERO.");
  // Lines 1 to 3 that no positive X, Y fits: only the start and end texts.
  trial_state none;
  problem_from_form(none, tp, f);
  none.sin2_obs[1] = 0.03f, none.sin2_obs[2] = 0.0301f, none.sin2_obs[3] = 0.5f;
  plinnar_io io2;
  twodim(none, io2);
  EXPECT_EQ(io2.main_window.size(), 2u);
}

TEST(PlinnarZones, ShortFindsTheTriclinicCell) {
  trial_state ts;
  transp tp;
  quad_form f;
  f.A = 0.02f, f.B = 0.03f, f.hk = 0.01f, f.C = 0.09f, f.hl = 0.012f, f.kl = 0.007f;
  problem_from_form(ts, tp, f);
  // The first three lines lie in the hk0 zone.
  float a, b, c, al, be, ga, V = 0;
  int ok = 0;
  pw83(f, ts.WAVE, 6, a, b, c, al, be, ga, ts.CEM, ts.VOL, ok, V);
  ASSERT_EQ(ok, 1);
  plinnar_io io;
  short_test(ts, tp, io);
  EXPECT_EQ(io.out, " TRICLINIC DOMINANT ZONE TEST \n");
  EXPECT_EQ(io.cnd, io.out);
  ASSERT_FALSE(io.info_window.empty());
  EXPECT_EQ(io.info_window[0], " TRICLINIC DOMINANT ZONE TEST");
  EXPECT_EQ(io.main_window[0], " TRICLINIC DOMINANT ZONE TEST");
  ASSERT_GE(ts.n_stored, 1);
  EXPECT_EQ(ts.store_nind[1], ts.USE);
  // The zone table keeps the 25 zones of smallest area: zones of the true
  // lattice's sublattices, so the cells found are supercells of the true one.
  // Each indexes every line and its volume is a whole multiple of the true one.
  for (int i = 1; i <= ts.n_stored; ++i) {
    EXPECT_EQ(ts.store_nind[i], ts.USE);
    const float ratio = ts.store_rec[i][7] / V;
    EXPECT_NEAR(ratio, std::round(ratio), 0.001f) << i;
    EXPECT_GE(std::round(ratio), 1.0f);
  }
  EXPECT_GE(ts.n_sol_triclinic, ts.n_stored);
  EXPECT_FLOAT_EQ(tp.adapt_limit, ts.VOL);  // not negative-VOL: the limit stays
}

TEST(PlinnarZones, ShortNegativeVolumeLimitAndList) {
  trial_state ts;
  transp tp;
  quad_form f;
  f.A = 0.02f, f.B = 0.03f, f.hk = 0.01f, f.C = 0.09f, f.hl = 0.012f, f.kl = 0.007f;
  problem_from_form(ts, tp, f);
  ts.IQ = 8;  // many cells: the adaptive limit moves
  tp.neg_vol = 1;
  ts.LIST = 1;
  plinnar_io io;
  short_test(ts, tp, io);
  const auto limits = std::count_if(io.main_window.begin(), io.main_window.end(), [](const std::string& s) {
    return s.rfind(" NEW TRICLINIC VOLUME LIMIT=", 0) == 0;
  });
  EXPECT_EQ(limits, ts.n_sol_triclinic / 25);
  ASSERT_GE(limits, 1);
  EXPECT_LT(tp.adapt_limit, ts.VOL);
  EXPECT_NE(io.out.find(" NEW TRICLINIC VOLUME LIMIT="), std::string::npos);
  const auto cells = std::count_if(io.main_window.begin(), io.main_window.end(),
                                   [](const std::string& s) { return s.rfind("K=", 0) == 0; });
  EXPECT_EQ(cells, ts.n_sol_triclinic);
  // USE below 6: every zone is given up.
  trial_state few;
  transp tp2;
  problem_from_form(few, tp2, f, 25, 5);
  plinnar_io io2;
  short_test(few, tp2, io2);
  EXPECT_EQ(few.n_stored, 0);
  ASSERT_GE(io2.main_window.size(), 2u);
  for (std::size_t i = 1; i < io2.main_window.size(); ++i) EXPECT_EQ(io2.main_window[i], " INDEX RETURNED AS ZERO");
}

namespace {

// The triclinic dominant-zone test as plain nested loops, one cell after the
// other (the reference of the parallel test): zones from lines 1 to 3, then
// per zone the outer, middle and inner reflections, cases 0, 1 and 2 with the
// fourth line, the volume bound at the moment of each cell. Returns the
// number of zones given up for want of a fourth line.
int short_reference(trial_state& ts, transp& tp, plinnar_io& io) {
  int given_up = 0;
  tp.adapt_sum = 0, tp.adapt_count = 0, tp.adapt_limit = ts.VOL;
  const float q_limit = ts.sin2_obs[ts.USE] + ts.D1 + ts.D2;
  emit(io, to_main | to_out | to_cnd | to_info, " TRICLINIC DOMINANT ZONE TEST \n");
  const float* Q = ts.sin2_obs;
  zone_rows table{};
  int n = 0;
  for (int m1 = 1, h1 = 0, l1 = 0;;) {
    gmhl(2, 2, 2, 2, m1, h1, l1);
    if (!m1) break;
    if (std::abs(h1) < l1) continue;
    for (int m2 = 1, h2 = 0, l2 = 0;;) {
      gmhl(2, 2, 3, 2, m2, h2, l2);
      if (!m2) break;
      if (h2 == h1 && l2 == l1) continue;
      for (int m3 = 1, h3 = 0, l3 = 0;;) {
        gmhl(2, 2, 3, 2, m3, h3, l3);
        if (!m3) break;
        if (h3 == h2 && l3 == l2) continue;
        const int d = idet(h1 * h1, l1 * l1, h1 * l1, h2 * h2, l2 * l2, h2 * l2, h3 * h3, l3 * l3, h3 * l3);
        if (d == 0) continue;
        auto F = [](int v) { return static_cast<float>(v); };
        float X = det(Q[1], F(l1 * l1), F(h1 * l1), Q[2], F(l2 * l2), F(h2 * l2), Q[3], F(l3 * l3), F(h3 * l3)) / F(d);
        float Y = det(F(h1 * h1), Q[1], F(h1 * l1), F(h2 * h2), Q[2], F(h2 * l2), F(h3 * h3), Q[3], F(h3 * l3)) / F(d);
        float Z = det(F(h1 * h1), F(l1 * l1), Q[1], F(h2 * h2), F(l2 * l2), Q[2], F(h3 * h3), F(l3 * l3), Q[3]) / F(d);
        if (X <= 0 || Y <= 0) continue;
        if (std::fabs(Z) <= ts.D1) Z = 0;
        int stored = 0;
        sava(X, Y, Z, table, n, stored);
      }
    }
  }
  auto evaluate = [&](const quad_form& f) {
    float a, b, c, al, be, ga, V;
    int ok = 0;
    pw83(f, ts.WAVE, ts.stage, a, b, c, al, be, ga, ts.CEM, tp.adapt_limit, ok, V);
    if (!ok || !density_window(ts, tp.wave6_64 / (V * V), 0.00001f, true)) return;
    int nind = 0;
    count(ts.sin2_obs, f, q_limit, ts.D1, ts.D2, ts.SSQTL, ts.USE, ts.IQ, nind);
    if (nind < ts.IQ) return;
    if (tp.neg_vol != 0) {
      tp.adapt_sum += V;
      if (++tp.adapt_count >= 25) {
        tp.adapt_limit = 0.5f * (tp.adapt_sum / static_cast<float>(tp.adapt_count) + tp.adapt_limit);
        emit(io, to_main | to_out, ffmt("(' NEW TRICLINIC VOLUME LIMIT=',F7.0,' A**3')", tp.adapt_limit));
        tp.adapt_sum = 0, tp.adapt_count = 0;
      }
    }
    ts.n_sol_triclinic += 1;
    auto deg = [](float x) { return x * 57.29576f <= 0 ? x * 57.29576f + 180.0f : x * 57.29576f; };
    if (ts.LIST != 0)
      mess(io, 1, ffmt("('K=',I2,' A,B,C=',3F6.2,' AL,BE,GA=',3F8.2,' VOL=',F7.1,' A**3')", nind, a, b, c, deg(al),
                       deg(be), deg(ga), V));
    store(V, f.A, f.B, f.C, f.hk, f.hl, f.kl, ts.n_stored, nind, ts.store_rec, ts.store_nind);
  };
  for (int z = 1; z <= n; ++z) {
    const float X = table[z][1], Y = table[z][2], Z = table[z][3];
    const int i1 = iserch(Q, X, Y, Z, 4, ts.USE, ts.D1, ts.D2, ts.SSQTL);
    const int i2 = i1 ? iserch(Q, X, Y, Z, i1 + 1, ts.USE, ts.D1, ts.D2, ts.SSQTL) : 0;
    const int i3 = i2 ? iserch(Q, X, Y, Z, i2 + 1, ts.USE, ts.D1, ts.D2, ts.SSQTL) : 0;
    if (i3 == 0) {
      mess(io, 1, " INDEX RETURNED AS ZERO");
      continue;
    }
    quad_form f;
    f.A = X, f.B = Y, f.hk = Z;
    auto u = [&](int line, int h, int k) { return Q[line] - f.A * h * h - f.B * k * k - f.hk * h * k; };
    bool zone_over = false;
    for (const auto& t1 : triples(2, 2, 1, 0, 6)) {
      for (const auto& t2 : triples(2, 2, 1, 0, 6)) {
        if (t2[0] == t1[0] && t2[1] == t1[1]) continue;
        for (const auto& t3 : triples(2, 2, 1, 0, 9)) {
          if ((t3[0] == t1[0] && t3[1] == t1[1]) || (t3[0] == t2[0] && t3[1] == t2[1])) continue;
          const float h1 = t1[0], k1 = t1[1], h2 = t2[0], k2 = t2[1], h3 = t3[0], k3 = t3[1];
          const float u1 = u(i1, t1[0], t1[1]), u2 = u(i2, t2[0], t2[1]), u3 = u(i3, t3[0], t3[1]);
          int which = 0;
          if (t1[0] == 0 && t2[0] == 0 && t3[0] == 0) {
            if (k2 < k1) continue;
            f.C = (k2 * u1 - k1 * u2) / (k2 - k1), f.kl = (u2 - u1) / (k2 - k1), f.hl = 0;
            which = 1;
          } else if (t1[1] == 0 && t2[1] == 0 && t3[1] == 0) {
            if (h2 < h1) continue;
            f.C = (h2 * u1 - h1 * u2) / (h2 - h1), f.hl = (u2 - u1) / (h2 - h1), f.kl = 0;
            which = 2;
          } else {
            const float delta = det(1, h1, k1, 1, h2, k2, 1, h3, k3);
            if (delta == 0) continue;
            f.C = det(u1, h1, k1, u2, h2, k2, u3, h3, k3) / delta;
            if (f.C < 0) continue;
            f.hl = det(1, u1, k1, 1, u2, k2, 1, u3, k3) / delta;
            f.kl = det(1, h1, u1, 1, h2, u2, 1, h3, u3) / delta;
            evaluate(f);
            continue;
          }
          const int i4 = iloc(Q, f.A, f.B, f.C, f.hk, f.hl, f.kl, i3, ts.USE, ts.D1, ts.D2, ts.SSQTL, which);
          if (i4 == 0) {
            mess(io, 1, " INDEX RETURNED AS ZERO");
            ++given_up;
            zone_over = true;
            break;
          }
          quad_form g = f;
          for (const auto& t4 : triples(3, 3, 1, 1, 9)) {
            const float h = t4[0], k = t4[1], l = t4[2];
            const float known = g.A * h * h + g.B * k * k + g.C * l * l + g.hk * h * k;
            if (which == 1) {
              if (t4[0] * t4[2] == 0) continue;
              g.hl = (Q[i4] - (known + g.kl * k * l)) / (h * l);
            } else {
              if (t4[1] * t4[2] == 0) continue;
              g.kl = (Q[i4] - (known + g.hl * h * l)) / (k * l);
            }
            evaluate(g);
          }
        }
        if (zone_over) break;
      }
      if (zone_over) break;
    }
  }
  return given_up;
}

}  // namespace

// The zones are solved in parallel pieces (a zone with one outer reflection)
// and handed on in order: the cells, the volume limits, the zones given up
// and the store are those of the plain loops, on any number of threads.
TEST(PlinnarZones, ShortInTheOrderOfThePlainLoops) {
  quad_form f1, f2;
  f1.A = 0.02f, f1.B = 0.03f, f1.hk = 0.01f, f1.C = 0.09f, f1.hl = 0.012f, f1.kl = 0.007f;
  f2.A = 0.0167f, f2.B = 0.0117f, f2.hk = 0.0066f, f2.C = 0.0897f, f2.hl = 0, f2.kl = -0.0041f;
  struct row {
    int form, use, iq;
    int dens;  // > 0: density windows
    int list;
    bool gives_up;  // a zone is given up for want of a fourth line
  };
  // Form 1: USE 9 and 10 leave zones without three unexplained lines, 16
  // gives thousands of cells and a hundred volume limits; the density rows put
  // the windows above, across and below the cells. Form 2: zones given up
  // after some of their cells when no fourth line is left.
  const row rows[] = {{1, 9, 6, 0, 1, false},  {1, 10, 6, 0, 1, false}, {1, 16, 12, 0, 1, false},
                      {1, 16, 12, 0, 0, false}, {1, 12, 9, 1, 1, false}, {1, 12, 9, 2, 1, false},
                      {1, 12, 9, 3, 1, false},  {2, 7, 5, 0, 1, true},   {2, 8, 6, 0, 1, true}};
  for (const row& r : rows) {
    trial_state ts0;
    transp tp0;
    problem_from_form(ts0, tp0, r.form == 1 ? f1 : f2, 25, r.use);
    ts0.IQ = r.iq, ts0.LIST = r.list;
    tp0.neg_vol = 1;
    if (r.dens > 0) {
      // x = wave6_64 / V**2: window 1 for cells of 300 to 600 A**3, window 2
      // for 1200 to 2000 A**3; row 2 leaves a gap, row 3 has one window only.
      auto x = [&](float V) { return tp0.wave6_64 / (V * V); };
      ts0.DENS = 1.5f;
      ts0.n_z = r.dens == 3 ? 1 : 2;
      ts0.det_lo[1] = x(600), ts0.det_hi[1] = x(300);
      ts0.det_lo[2] = x(2000), ts0.det_hi[2] = x(r.dens == 2 ? 1500 : 1200);
    }
    trial_state want_ts = ts0;
    transp want_tp = tp0;
    plinnar_io want;
    const int given_up = short_reference(want_ts, want_tp, want);
    ASSERT_GT(want_ts.n_sol_triclinic, 20) << r.use;
    for (int threads : {1, 3, 8}) {
      trial_state ts = ts0;
      transp tp = tp0;
      plinnar_io io;
      short_test(ts, tp, io, threads);
      SCOPED_TRACE(testing::Message() << "form " << r.form << " USE " << r.use << " DENS " << r.dens << " threads "
                                      << threads);
      EXPECT_EQ(io.out, want.out);
      EXPECT_EQ(io.cnd, want.cnd);
      EXPECT_EQ(io.info_window, want.info_window);
      ASSERT_EQ(io.main_window.size(), want.main_window.size());
      for (std::size_t i = 0; i < want.main_window.size(); ++i)
        if (io.main_window[i] != want.main_window[i]) {
          ADD_FAILURE() << "line " << i << ": " << io.main_window[i] << " / " << want.main_window[i];
          break;
        }
      EXPECT_EQ(ts.n_sol_triclinic, want_ts.n_sol_triclinic);
      EXPECT_EQ(tp.adapt_limit, want_tp.adapt_limit);
      EXPECT_EQ(tp.adapt_sum, want_tp.adapt_sum);
      EXPECT_EQ(tp.adapt_count, want_tp.adapt_count);
      ASSERT_EQ(ts.n_stored, want_ts.n_stored);
      for (int i = 1; i <= ts.n_stored; ++i) {
        EXPECT_EQ(ts.store_nind[i], want_ts.store_nind[i]);
        for (int e = 1; e <= 7; ++e) EXPECT_EQ(ts.store_rec[i][e], want_ts.store_rec[i][e]);
      }
    }
    EXPECT_EQ(given_up > 0, r.gives_up) << r.use;
  }
}

// The density windows of the triclinic tests: a value below every window
// passes (the zone test's rule), one inside a window passes, one between two
// windows or above the first does not; without DENS everything passes.
TEST(PlinnarZones, DensityWindowsOfTheTriclinicTests) {
  trial_state ts;
  ts.DENS = 1.5f;
  ts.n_z = 2;
  ts.det_lo[1] = 0.5f, ts.det_hi[1] = 0.6f;
  ts.det_lo[2] = 0.1f, ts.det_hi[2] = 0.2f;
  const struct {
    float P;
    bool pass, pass_strict;
  } cases[] = {{0.55f, true, true}, {0.5f, true, true}, {0.6f, true, true}, {0.65f, false, false},
               {0.3f, false, false}, {0.15f, true, true}, {0.05f, true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(density_window(ts, c.P, 0.00001f, true), c.pass) << c.P;
    EXPECT_EQ(density_window(ts, c.P, 0.00001f, false), c.pass_strict) << c.P;
  }
  ts.DENS = 0;
  EXPECT_TRUE(density_window(ts, 0.05f, 0.00001f, false));
}
