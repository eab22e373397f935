// The detection core of the automatic peak and background search on plain
// arrays: the background points, the peaks and shoulders, the intensity
// check, the Kalpha2 companions, and the whole search on small patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "plotter_classic/treatment/math.h"
#include "plotter_classic/treatment/peak_search.h"

namespace ps = vexmira::peak_search;

namespace {

// A pseudo-Voigt peak of FWHM w (eta 0.5) at c, height a.
float pv(float x, float c, float a, float w) {
  const float t = (x - c) / w;
  const float g = std::exp(-4.0f * std::log(2.0f) * t * t);
  const float l = 1.0f / (1.0f + 4.0f * t * t);
  return a * (0.5f * g + 0.5f * l);
}

struct peak {
  float c, a;
};

// A pattern from 20 to 80 degrees, step 0.02, on the background 100 + 0.5 (x - 20).
struct pattern {
  std::vector<float> x, y;
};
pattern make(const std::vector<peak>& peaks, float w = 0.15f, float step = 0.02f, float from = 20, float to = 80) {
  pattern p;
  const int n = static_cast<int>(std::lround((to - from) / step)) + 1;
  for (int i = 0; i < n; ++i) {
    const float x = from + static_cast<float>(i) * step;
    float y = 100.0f + 0.5f * (x - from);
    for (const peak& k : peaks) y += pv(x, k.c, k.a, w);
    p.x.push_back(x);
    p.y.push_back(y);
  }
  return p;
}

// The half-step grid walks its spline intervals: the same bits as the
// spline evaluated by bisection (math::splint, math::derivee_premiere), on
// uneven steps, a point beyond the last datum, and data with equal X.
TEST(peak_search, TheHalfStepGridIsTheSplineEvaluatedPointByPoint) {
  std::vector<std::vector<float>> xs;
  std::vector<float> uneven;
  float x = 10;
  for (int i = 0; i < 700; ++i) uneven.push_back(x), x += 0.01f + 0.007f * static_cast<float>((i * 37) % 11);
  xs.push_back(uneven);
  xs.push_back(make({{30, 500}}).x);
  std::vector<float> ties = make({}).x;
  ties[100] = ties[99];   // not strictly increasing: the bisection's own path
  xs.push_back(ties);
  for (const auto& xv : xs) {
    const int n = static_cast<int>(xv.size());
    std::vector<float> yv(xv.size());
    for (int i = 0; i < n; ++i) yv[static_cast<std::size_t>(i)] = 100 + pv(xv[static_cast<std::size_t>(i)], xv[static_cast<std::size_t>(n / 3)], 900, 0.2f) + static_cast<float>((i * 7919) % 13);
    const ps::grid g = ps::half_step_grid(xv.data(), yv.data(), n, 0, false);
    std::vector<float> y2(xv.size(), 0.0f);
    vexmira::math::derivee_seconde(xv.data(), yv.data(), n, y2.data());
    const int M = 2 * n - 1;
    ASSERT_EQ(static_cast<int>(g.y.size()), M);
    for (int k = 1; k <= M - 1; ++k) {
      float want = k > 1 ? g.y[static_cast<std::size_t>(k - 2)] : yv[0];
      vexmira::math::splint(xv.data(), yv.data(), n, y2.data(), g.x[static_cast<std::size_t>(k - 1)], want);
      ASSERT_EQ(g.y[static_cast<std::size_t>(k - 1)], want) << n << " " << k;
    }
    std::vector<float> d2(g.x.size(), 0.0f), d1(static_cast<std::size_t>(g.N), 0.0f);
    vexmira::math::derivee_seconde(g.x.data(), g.y.data(), M, d2.data());
    vexmira::math::derivee_premiere(g.x.data(), g.y.data(), g.N, d1.data(), d2.data());
    ASSERT_EQ(g.d1, d1) << n;
  }
}

TEST(peak_search, FindsEachPeakWithinAFifthOfItsWidthOnItsBackground) {
  const std::vector<peak> peaks{{28.44f, 1000}, {47.30f, 600}, {56.12f, 350}, {69.13f, 90}, {76.38f, 140}};
  const pattern p = make(peaks);
  const ps::result r = ps::search(p.x.data(), p.y.data(), static_cast<int>(p.x.size()), {}, false);
  ASSERT_EQ(r.status, ps::outcome::peaks);
  ASSERT_EQ(r.position.size(), peaks.size());
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    EXPECT_NEAR(r.position[i], peaks[i].c, 0.2f * 0.15f) << i;
    const float bg = 100.0f + 0.5f * (peaks[i].c - 20.0f);
    EXPECT_NEAR(r.background[i], bg, 0.02f * peaks[i].a) << i << ": the tails of the peaks lift it a little";
    EXPECT_NEAR(r.intensity[i], bg + peaks[i].a, 0.02f * peaks[i].a) << i;
  }
  // The background points lie on the line, each the mean of three data.
  ASSERT_GE(r.bx.size(), 2u);
  EXPECT_LE(r.bx.size(), static_cast<std::size_t>(std::sqrt(static_cast<float>(p.x.size()))));
  for (std::size_t j = 0; j < r.bx.size(); ++j) {
    const auto i = static_cast<std::size_t>(std::lround((r.bx[j] - 20.0f) / 0.02f));
    EXPECT_EQ(r.bx[j], p.x[i]) << j;
    EXPECT_NEAR(r.by[j], (p.y[i - 1] + p.y[i] + p.y[i + 1]) / 3.0f, 1e-3f) << j;
    EXPECT_NEAR(r.by[j], 100.0f + 0.5f * (r.bx[j] - 20.0f), 10.0f) << j << ": at most a tail above the line";
  }
  EXPECT_FLOAT_EQ(r.h, 0.01f);
}

TEST(peak_search, RefusesTooFewPointsAndAFlatnessOfZero) {
  const pattern p = make({{50, 100}});
  EXPECT_EQ(ps::search(p.x.data(), p.y.data(), 4, {}, false).status, ps::outcome::too_few_points);
  ps::parameters zero;
  zero.background_threshold = 0;  // a spread is never below 0
  const ps::result r = ps::search(p.x.data(), p.y.data(), static_cast<int>(p.x.size()), zero, false);
  EXPECT_EQ(r.status, ps::outcome::too_few_background);
  EXPECT_TRUE(r.bx.empty());
  // Five points are searched (no index window reaches outside).
  const std::vector<float> x{1, 2, 3, 4, 5}, y{1, 1, 1, 1, 1};
  EXPECT_NE(ps::search(x.data(), y.data(), 5, {}, false).status, ps::outcome::too_few_points);
}

TEST(peak_search, BackgroundMeansThreePointsAndAllowsOnePointPerInterval) {
  // A flat slope everywhere: every interval gives its lowest point.
  struct row {
    int n, intervals;
  };
  for (const row c : {row{100, 10}, row{99, 9}}) {
    std::vector<float> x, y, d1(static_cast<std::size_t>(2 * c.n - 2), 0.0f);
    for (int i = 0; i < c.n; ++i) {
      x.push_back(static_cast<float>(i));
      y.push_back(i % 2 == 0 ? 10.0f : 4.0f);
    }
    d1[0] = 1.0f;  // a reference step, so that the limit is above 0
    std::vector<float> bx, by;
    const int nb = ps::recherche_du_bruit_de_fond(x.data(), y.data(), c.n, d1.data(), 2 * c.n - 2,
                                                  static_cast<int>(std::sqrt(static_cast<float>(c.n))), 0.05f, bx, by);
    EXPECT_EQ(nb, c.intervals) << c.n;
    for (int j = 0; j < nb; ++j) {
      EXPECT_EQ(std::fmod(bx[static_cast<std::size_t>(j)], 2.0f), 1.0f) << "the lowest point, the first of equals";
      EXPECT_FLOAT_EQ(by[static_cast<std::size_t>(j)], 8.0f) << "the mean of the point and its two neighbours";
    }
    EXPECT_EQ(bx.front(), 1.0f) << "the first point is never a candidate";
  }
  // Three points: one interval whose candidate is the middle point.
  const std::vector<float> x3{0, 1, 2}, y3{3, 1, 2}, d3{1, 0, 0, 0};
  std::vector<float> bx, by;
  ASSERT_EQ(ps::recherche_du_bruit_de_fond(x3.data(), y3.data(), 3, d3.data(), 4, 1, 0.05f, bx, by), 1);
  EXPECT_EQ(bx[0], 1.0f);
  EXPECT_FLOAT_EQ(by[0], 2.0f);
}

TEST(peak_search, BackgroundUnderPeaksIsUndefinedAtOrBeforeTheFirstPoint) {
  const std::vector<float> bx{10, 20, 30}, by{5, 7, 9};
  const std::vector<float> pos{5, 10, 15, 35};
  std::vector<float> b(4);
  ps::bruit_de_fond_pic(pos.data(), 4, bx.data(), by.data(), 3, b.data());
  EXPECT_EQ(b[0], -1.0f);
  EXPECT_EQ(b[1], -1.0f);
  EXPECT_NEAR(b[2], 6.0f, 1e-5f);
  EXPECT_NEAR(b[3], 10.0f, 1e-4f) << "the spline goes on beyond the last point";
  // Two points: the line through them.
  const std::vector<float> mid{15};
  ps::bruit_de_fond_pic(mid.data(), 1, bx.data(), by.data(), 2, b.data());
  EXPECT_NEAR(b[0], 6.0f, 1e-5f);
}

TEST(peak_search, IntensityCheckDropsNegativeBackgroundsAndLowPeaks) {
  std::vector<float> x, y;
  for (int i = 0; i < 40; ++i) {
    x.push_back(static_cast<float>(i));
    y.push_back(i >= 18 && i <= 22 ? 110.0f : 100.0f);
  }
  const int N = 40;
  // Peak at 20 above 100 (kept at threshold 0.02 with background 100); the
  // same peak on a background of 108 is not 2 % above it; one with -1.
  std::vector<float> pos{20, 20, 30}, in{110, 110, 100}, bg{100, 108, -1};
  std::vector<float> negative;
  const int kept = ps::verif_intensite(x.data(), y.data(), N, 0.02f, 3, pos.data(), in.data(), bg.data(), &negative);
  ASSERT_EQ(kept, 1);
  EXPECT_EQ(bg[0], 100.0f);
  ASSERT_EQ(negative.size(), 1u);
  EXPECT_EQ(negative[0], 30.0f);
  // The five values around the peak are k-2 .. k+2 with k the last index at
  // or before the position: a peak at 22.5 sees 20 .. 24, of which two are low.
  std::vector<float> p2{20.5f, 22.5f}, i2{110, 110}, b2{100, 100};
  EXPECT_EQ(ps::verif_intensite(x.data(), y.data(), N, 0.02f, 2, p2.data(), i2.data(), b2.data(), nullptr), 1);
  EXPECT_EQ(p2[0], 20.5f);
}

TEST(peak_search, DoubletsRemoveKalpha2CompanionsOnly) {
  // Cu: a Kalpha2 at the Bragg angle of 1.544390 A of a Kalpha1 line.
  auto companion = [](float tth, float ratio) {
    const float s = std::sin(3.14159265f * tth / 360.0f) * ratio;
    return 360.0f / 3.14159265f * std::asin(s);
  };
  struct row {
    const char* what;
    int kind;
    float second_net;  // the second peak's net intensity (first: 100)
    float ratio;       // its sine ratio to the first
    int kept;
  };
  const row rows[] = {
      {"Cu companion at half intensity", 2, 50, 1.0025f, 1},
      {"net ratio 0.75 is kept", 2, 75, 1.0025f, 2},
      {"net ratio 0.31 removed", 2, 31, 1.0025f, 1},
      {"sine ratio off by 0.006 kept", 2, 50, 1.0085f, 2},
      {"Mo companion", 3, 50, 1.006f, 1},
      {"Co companion", 4, 50, 1.0022f, 1},
      {"a sine ratio 0.0065 off Mo's kept", 3, 50, 1.0125f, 2},
  };
  for (const row& c : rows) {
    std::vector<float> pos{40.0f, companion(40.0f, c.ratio)}, in{110, 10 + c.second_net}, bg{10, 10};
    EXPECT_EQ(ps::search_doublets(c.kind, 2, pos.data(), in.data(), bg.data()), c.kept) << c.what;
  }
  // A removed peak still serves as the previous one of the next: three lines
  // each a companion of the one before keep only the first.
  std::vector<float> pos{40.0f, companion(40.0f, 1.0025f), companion(companion(40.0f, 1.0025f), 1.0025f)};
  std::vector<float> in{110, 60, 35}, bg{10, 10, 10};
  EXPECT_EQ(ps::search_doublets(2, 3, pos.data(), in.data(), bg.data()), 1);
  EXPECT_EQ(pos[0], 40.0f);
}

TEST(peak_search, WholeSearchRemovesCuKalpha2Companions) {
  std::vector<peak> peaks;
  for (const float c : {28.44f, 47.30f, 56.12f}) {
    peaks.push_back({c, 1000});
    const float s = std::sin(3.14159265f * c / 360.0f) * (1.544390f / 1.540598f);
    peaks.push_back({360.0f / 3.14159265f * std::asin(s), 500});
  }
  const pattern p = make(peaks, 0.05f, 0.01f);
  ps::parameters single, cu;
  cu.peak_kind = 2;
  const int n = static_cast<int>(p.x.size());
  const ps::result all = ps::search(p.x.data(), p.y.data(), n, single, false);
  const ps::result thinned = ps::search(p.x.data(), p.y.data(), n, cu, false);
  ASSERT_EQ(all.position.size(), 6u);
  ASSERT_EQ(thinned.position.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(thinned.position[static_cast<std::size_t>(i)], peaks[2u * i].c, 0.01f);
}

TEST(peak_search, ThresholdsSelectPeaksAndShoulders) {
  // A strong peak, a weak one (3 % of its height, sharpness far under 50 %),
  // and a shoulder on the strong peak's falling flank
  // (0.2 from it, a FWHM of 0.15: no maximum of its own).
  const pattern p = make({{40, 1000}, {60, 30}, {40.2f, 250}});
  const int n = static_cast<int>(p.x.size());
  ps::parameters loose, strict, no_shoulders;
  loose.peak_threshold = 0;
  strict.peak_threshold = 0.5f;
  no_shoulders.shoulder_threshold = 1.0E30f;
  const ps::grid g = ps::half_step_grid(p.x.data(), p.y.data(), n, 3, true);
  std::vector<float> bx, by, pos, in;
  const int nb = ps::recherche_du_bruit_de_fond(p.x.data(), p.y.data(), n, g.d1.data(), g.N,
                                                static_cast<int>(std::sqrt(static_cast<float>(n))), 0.05f, bx, by);
  ASSERT_GE(nb, 2);
  auto count = [&](const ps::parameters& q) {
    return ps::new_recherche_de_pics(g.x.data(), g.y.data(), g.d1.data(), g.d2.data(), g.N, bx.data(), nb,
                                     q.peak_threshold, q.shoulder_threshold, n, pos, in);
  };
  ASSERT_EQ(count(ps::parameters{}), 3);
  EXPECT_NEAR(pos[1], 40.2f, 0.03f) << "the shoulder, sorted between the peaks";
  EXPECT_NEAR(pos[2], 60.0f, 0.01f);
  EXPECT_EQ(count(no_shoulders), 2);
  no_shoulders.peak_threshold = 0.5f;
  EXPECT_EQ(count(no_shoulders), 1);
  // A threshold of 0 keeps every fall of the slope through zero.
  loose.shoulder_threshold = 1.0E30f;
  EXPECT_GE(count(loose), 2);
  // At most the capacity.
  EXPECT_EQ(ps::new_recherche_de_pics(g.x.data(), g.y.data(), g.d1.data(), g.d2.data(), g.N, bx.data(), nb, 0.0f,
                                      2.0f, 1, pos, in),
            1);
}

// The Kalpha2 removal compacts the backgrounds with their peaks: after a
// companion goes, the next peak keeps its own background (its net intensity
// is what the fitter starts from).
TEST(peak_search, DoubletRemovalKeepsEachPeaksBackgroundWithItsPeak) {
  const float s = std::sin(3.14159265f * 40.0f / 360.0f) * 1.0025f;
  const float companion = 360.0f / 3.14159265f * std::asin(s);
  std::vector<float> pos{40.0f, companion, 60.0f}, in{150, 75, 500}, bg{50, 25, 300};
  ASSERT_EQ(ps::search_doublets(2, 3, pos.data(), in.data(), bg.data()), 2);
  EXPECT_EQ(pos[1], 60.0f);
  EXPECT_EQ(in[1], 500.0f);
  EXPECT_EQ(bg[1], 300.0f);
  EXPECT_EQ(bg[0], 50.0f);
}

// Detection on a derivative given point by point (x = 1, 2, ..., y = 10 x):
// the sharpness of a candidate walks left only while k >= 2, so the first
// candidate (i = 2) counts its own slope, not the first point's; and a
// shoulder needs three strictly monotone slopes on each side (an equal pair
// breaks the run).
TEST(peak_search, TheFirstCandidatesSharpnessAndTheShouldersMonotoneRun) {
  auto run = [](const std::vector<float>& d1, float peak_threshold, float shoulder_threshold, const std::vector<float>& bx) {
    const int N = static_cast<int>(d1.size());
    std::vector<float> x, y, d2;   // d2 rising: a shoulder stands where its slope bends
    for (int i = 1; i <= N; ++i)
      x.push_back(static_cast<float>(i)), y.push_back(10.0f * static_cast<float>(i)), d2.push_back(static_cast<float>(i));
    std::vector<float> pos, in;
    ps::new_recherche_de_pics(x.data(), y.data(), d1.data(), d2.data(), N, bx.data(), static_cast<int>(bx.size()),
                              peak_threshold, shoulder_threshold, 100, pos, in);
    return pos;
  };
  // Candidates at i = 2 (slope 1 then -1: D = 1 + 1 = 2, the first point's 100
  // not counted) and at i = 6 (a rise from 0.5 to 3 then -3: D = 3 + 3 = 6).
  // With a threshold of 0.4 of the sharpest, 2 < 0.4 * 6 drops the first;
  // counting the first point's 100 would keep it.
  const std::vector<float> two{100, 1, -1, -0.5f, 0.5f, 3, -3, -2, -1, -0.5f};
  std::vector<float> p = run(two, 0.4f, 1.0e30f, {});
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0], 6.5f, 1e-6f);
  p = run(two, 0.3f, 1.0e30f, {});
  ASSERT_EQ(p.size(), 2u);
  EXPECT_NEAR(p[0], 2.5f, 1e-6f);
  // A falling flank whose slope rises to -1 and falls again, three strictly
  // monotone steps each side: a shoulder at k = 7 (the slope falls on to
  // -6, 5 from -1, over a noise of 1 from the stretch about x = 20); with
  // one equal pair in the run, none.
  std::vector<float> flank{-1, -1, -1, -4, -3, -2, -1, -2, -3, -4, -5, -6, -6, -6, -6, -6, -6, -6, -5.5f, -6, -5, -6, -6, -6};
  p = run(flank, 0.02f, 4.0f, {20.5f});
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0], 7.0f, 1e-6f);
  EXPECT_TRUE(run(flank, 0.02f, 5.0f, {20.5f}).empty());   // 5 is not above 5 x 1
  flank[4] = flank[3];   // -4, -4, -2, -1: not strictly rising
  EXPECT_TRUE(run(flank, 0.02f, 4.0f, {20.5f}).empty());
}

// The same detection, on a derivative and a second derivative given point by
// point (x = 1, 2, ..., y = 10 x).
std::vector<float> peaks_of(const std::vector<float>& d1, const std::vector<float>& d2, float peak_threshold,
                            float shoulder_threshold, const std::vector<float>& bx) {
  const int N = static_cast<int>(d1.size());
  std::vector<float> x, y;
  for (int i = 1; i <= N; ++i) x.push_back(static_cast<float>(i)), y.push_back(10.0f * static_cast<float>(i));
  std::vector<float> pos, in;
  ps::new_recherche_de_pics(x.data(), y.data(), d1.data(), d2.data(), N, bx.data(), static_cast<int>(bx.size()),
                            peak_threshold, shoulder_threshold, 100, pos, in);
  // Each peak's height is the pattern's at its place (between points, on the
  // line through them): 10 x.
  for (std::size_t k = 0; k < pos.size(); ++k) EXPECT_NEAR(in[k], 10.0f * pos[k], 1e-4f) << pos[k];
  return pos;
}

std::vector<float> rising(int n) {
  std::vector<float> d2;
  for (int i = 1; i <= n; ++i) d2.push_back(static_cast<float>(i));
  return d2;
}

// The sharpest of the candidates sets the threshold wherever it stands: at
// the first point a candidate can take (i = 2), at the last (N - 2); a fall
// through zero at N - 1 is not a candidate.
TEST(peak_search, TheSharpestCandidateAtEitherEndSetsTheThreshold) {
  struct row {
    const char* what;
    std::vector<float> d1;
    std::vector<float> want;  // with half the sharpest as threshold
    std::size_t third;        // the number kept with a third of it
  };
  const row rows[] = {
      // sharpness 5 + 5 at i = 2, 2 + 2 at i = 6
      {"first", {0, 5, -5, -1, 1, 2, -2, -1, -0.5f, -0.3f}, {2.5f}, 2},
      // 2 + 2 at i = 4, 5 + 5 at i = 8
      {"last", {0, 0.5f, 1, 2, -2, -1, 0, 5, -5, -1}, {8.5f}, 2},
      // 2 + 2 at i = 4; the fall from 5 to -5 at i = 9 counts for nothing
      {"after the last", {0, 0.5f, 1, 2, -2, -1, -0.5f, -0.2f, 5, -5}, {4.5f}, 1},
  };
  // The rise before a candidate counts from where it starts: 4 + 1 at i = 5
  // (the slope was 4 at i = 3), 2 + 2 at i = 8; at 0.9 of the sharpest only
  // the first is kept.
  std::vector<float> p = peaks_of({0, 1, 4, 2, 1, -1, -0.5f, 2, -2, -1}, rising(10), 0.9f, 1.0e30f, {});
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0], 5.5f, 1e-6f);
  // The rise walked back to i = 2 (and no further), stopped by an equal
  // slope; the fall walked on to i = N - 1 (and no further), stopped by an
  // equal slope or by a rise two points on. A candidate at i = 5 (x 5.5)
  // against another of sharpness 4 (x 3.5 or 8.5); the peaks kept at 0.75 of
  // the sharpest and at 0.85.
  const struct {
    const char* what;
    std::vector<float> d1;
    std::vector<float> at_075, at_085;
  } walks[] = {
      {"rise to i = 2: 5 + 1", {9, 5, 4, 2, 1, -1, -0.5f, 2, -2, -1}, {5.5f}, {5.5f}},
      {"rise stopped by an equal slope: 4 + 1", {9, 6, 4, 4, 1, -1, -0.5f, 2, -2, -1}, {5.5f, 8.5f}, {5.5f}},
      {"fall to N - 1: 1 + 4", {0, 0.5f, 2, -2, 1, -1, -2, -3, -4, -9}, {3.5f, 5.5f}, {5.5f}},
      {"fall stopped by an equal slope: 1 + 2", {0, 0.5f, 2, -2, 1, -1, -2, -2, -4, -9}, {3.5f}, {3.5f}},
      {"fall stopped by a rise: 1 + 2", {0, 0.5f, 2, -2, 1, -1, -2, -1.5f, -9, -9}, {3.5f}, {3.5f}},
  };
  for (const auto& w : walks) {
    SCOPED_TRACE(w.what);
    EXPECT_EQ(peaks_of(w.d1, rising(10), 0.75f, 1.0e30f, {}), w.at_075);
    EXPECT_EQ(peaks_of(w.d1, rising(10), 0.85f, 1.0e30f, {}), w.at_085);
  }
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    p = peaks_of(r.d1, rising(10), 0.5f, 1.0e30f, {});
    ASSERT_EQ(p.size(), r.want.size());
    for (std::size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(p[k], r.want[k], 1e-6f);
    // Under a third of the sharpest, the weaker candidate is kept too.
    EXPECT_EQ(peaks_of(r.d1, rising(10), 0.3f, 1.0e30f, {}).size(), r.third);
  }
}

// Shoulders on either flank: the slope rises to a negative maximum on the
// falling flank (falls to a positive minimum on the rising one) with three
// strictly monotone steps each side, the sides of unequal steepness; the
// fall is measured from k to where the slope stops falling away from the
// peak's side (to the fourth point from the end at the most), over the
// noise of the slope about the background point; the shoulder stands where
// the second derivative, from k away from the peak, stops falling.
TEST(peak_search, ShouldersOnEitherFlank) {
  struct flank {
    const char* what;
    std::vector<float> d1, d2;
    std::vector<float> d2_on;  // a second derivative falling on to the end of the stretch
    float bx;                  // the noise, 0.5, about it
    int k;                     // the shoulder
    float fall;                // from k to the end of the run away from the peak
    int end;                   // the last point the shoulder can move to
  };
  std::vector<float> up(24), down(24);
  for (int i = 0; i < 24; ++i) up[static_cast<std::size_t>(i)] = static_cast<float>(i), down[static_cast<std::size_t>(i)] = static_cast<float>(24 - i);
  const flank flanks[] = {
      // -1.6 .. -1 in steps of 0.2, then down to -6, level, and -3 near the end
      {"falling",
       {-1, -1, -1, -1.6f, -1.4f, -1.2f, -1, -2, -3, -4, -5, -5, -6, -5.5f, -6, -6, -6, -6, -6, -5.8f, -6, -3, -1, -0.5f},
       up, down, 16.5f, 7, 5, 22},
      // from 7 down to 1 (an equal pair on the way), then up to 7 in steps
      // of 2; 1 near the start
      {"rising", {1, 1, 6, 5.5f, 6, 6, 6, 6, 6, 7, 6, 6, 5, 4, 3, 2, 1, 3, 5, 7, 7, 7, 7, 7}, down, up, 5.5f, 17, 6, 3},
  };
  for (const flank& f : flanks) {
    SCOPED_TRACE(f.what);
    const float above = f.fall / 0.5f - 0.5f;  // a threshold just under the fall over the noise
    std::vector<float> p = peaks_of(f.d1, f.d2, 0.02f, above, {f.bx});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0], static_cast<float>(f.k), 1e-6f);
    EXPECT_TRUE(peaks_of(f.d1, f.d2, 0.02f, f.fall / 0.5f, {f.bx}).empty());  // the fall is not above it
    // At a threshold of 3 the fall, 5, is above 3 x 0.5; measured from the
    // slope near the end of the stretch (a fall of 2) it would not be.
    EXPECT_EQ(peaks_of(f.d1, f.d2, 0.02f, 3.0f, {f.bx}).size(), 1u);
    // The second derivative falling over the two points beyond k (away from
    // the peak): the shoulder two points away.
    std::vector<float> bent = f.d2;
    const int away = f.k < 12 ? 1 : -1;
    for (int j = 0; j <= 2; ++j) bent[static_cast<std::size_t>(f.k - 1 + away * j)] = j == 2 ? 0.4f : 0.5f;  // an equal pair first
    p = peaks_of(f.d1, bent, 0.02f, above, {f.bx});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0], static_cast<float>(f.k + 2 * away), 1e-6f);
    p = peaks_of(f.d1, f.d2_on, 0.02f, above, {f.bx});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0], static_cast<float>(f.end), 1e-6f);
    // One equal pair anywhere in the runs: none, whatever the threshold.
    for (int a = f.k - 3; a <= f.k + 2; ++a) {
      std::vector<float> broken = f.d1;
      broken[static_cast<std::size_t>(a)] = broken[static_cast<std::size_t>(a - 1)];  // d1(a + 1) = d1(a)
      EXPECT_TRUE(peaks_of(broken, f.d2, 0.02f, 1.0f, {f.bx}).empty()) << "d1(" << a + 1 << ") = d1(" << a << ")";
    }
    // The slope at k of the wrong sign (0 at the top of the falling flank's
    // run, at the bottom of the rising one's): none.
    std::vector<float> zero = f.d1;
    for (float& v : zero) v -= f.d1[static_cast<std::size_t>(f.k - 1)];
    EXPECT_TRUE(peaks_of(zero, f.d2, 0.02f, 1.0f, {f.bx}).empty());
    for (float& v : zero) v += f.d1[static_cast<std::size_t>(f.k - 1)] < 0 ? -0.5f : 0.5f;
    EXPECT_EQ(peaks_of(zero, f.d2, 0.02f, 1.0f, {f.bx}).size(), 1u);
  }
  // The slope rising to the left up to the third point: a fall of 9 - 1 = 8
  // at k = 8, the second derivative rising all the way: the shoulder at the
  // third point. The noise, 0.5, lies in the seven points about the first
  // past the background point (x = 20: points 18 to 24).
  const std::vector<float> early{1, 1, 9, 5, 4, 3, 2, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4.5f};
  std::vector<float> p = peaks_of(early, rising(24), 0.02f, 10.0f, {20.0f});
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0], 3.0f, 1e-6f);
  EXPECT_TRUE(peaks_of(early, rising(24), 0.02f, 16.0f, {20.0f}).empty());  // 8 is not above 16 x 0.5
  // Seven points: the one stretch where a shoulder can stand, on either flank.
  p = peaks_of({-4, -3, -2, -1, -2, -3, -4}, rising(7), 0.02f, 0.2f, {2.5f});
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0], 4.0f, 1e-6f);
  p = peaks_of({4, 3, 2, 1, 2, 3, 4}, {7, 6, 5, 4, 3, 2, 1}, 0.02f, 0.2f, {2.5f});
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0], 4.0f, 1e-6f);
}

}  // namespace

namespace {
// The README's humped pattern: 11 peaks of 60 to 400 counts (FWHM 0.15,
// eta 0.5) over a hump rising from 300 to 550 counts about 38 degrees and
// falling back, 20 to 100 degrees in steps of 0.025, with Poisson noise of
// the seeded draw.
struct humped {
  std::vector<float> x, y;
  std::vector<float> centres;
};
humped humped_pattern(unsigned seed) {
  const float c[11] = {24.3f, 29.8f, 33.1f, 38.0f, 41.6f, 47.2f, 53.9f, 61.5f, 69.4f, 78.8f, 91.2f};
  const float a[11] = {400, 250, 180, 60, 300, 120, 220, 90, 160, 75, 110};
  humped h;
  h.centres.assign(c, c + 11);
  std::mt19937 rng(seed);
  for (int i = 0; i <= 3200; ++i) {
    const float x = 20.0f + 0.025f * static_cast<float>(i);
    const float t = (x - 38.0f) / 14.0f;
    double y = 300.0 + 250.0 * std::exp(-0.5 * t * t);
    for (int k = 0; k < 11; ++k) y += pv(x, c[k], a[k], 0.15f);
    h.x.push_back(x);
    h.y.push_back(static_cast<float>(std::poisson_distribution<int>(y)(rng)));
  }
  return h;
}
struct tally {
  int found = 0, extra = 0;
};
tally count(const humped& h, const ps::result& r) {
  tally t;
  std::vector<bool> hit(h.centres.size(), false);
  for (float pos : r.position) {
    bool near = false;
    for (std::size_t k = 0; k < h.centres.size(); ++k)
      if (std::fabs(pos - h.centres[k]) < 0.1f) near = true, hit[k] = true;
    if (!near) ++t.extra;
  }
  for (bool b : hit) t.found += b ? 1 : 0;
  return t;
}
}  // namespace

// The figures the README gives for the humped pattern, ten draws: the
// defaults find most peaks among many maxima of the noise, the
// high-background values (peak 0.1, background 0.2) find them nearly alone.
TEST(peak_search, TheReadmesFiguresOnTheHumpedPattern) {
  struct range {
    int found_lo = 99, found_hi = 0, extra_lo = 9999, extra_hi = 0;
    void add(const tally& t) {
      found_lo = std::min(found_lo, t.found), found_hi = std::max(found_hi, t.found);
      extra_lo = std::min(extra_lo, t.extra), extra_hi = std::max(extra_hi, t.extra);
    }
  };
  range defaults, high[3];
  const int passes[3] = {6, 8, 10};
  for (unsigned seed = 1; seed <= 10; ++seed) {
    const humped h = humped_pattern(seed);
    const int n = static_cast<int>(h.x.size());
    defaults.add(count(h, ps::search(h.x.data(), h.y.data(), n, ps::parameters{}, false)));
    for (int k = 0; k < 3; ++k) {
      ps::parameters q;
      q.peak_threshold = 0.1f, q.background_threshold = 0.2f, q.nb_iterations_smoothing = passes[k];
      high[k].add(count(h, ps::search(h.x.data(), h.y.data(), n, q, false)));
    }
  }
  auto text = [](const range& r) {
    char b[96];
    std::snprintf(b, sizeof b, "%d-%d of 11, %d-%d extra", r.found_lo, r.found_hi, r.extra_lo, r.extra_hi);
    return std::string(b);
  };
  // The automatic background: the points kept, and those on the hump (20 to 56).
  struct kept {
    int lo = 9999, hi = 0, hump_lo = 9999, hump_hi = 0;
  } background[3];
  const float bg_threshold[3] = {0.05f, 0.2f, 0.2f};
  const int bg_passes[3] = {3, 3, 6};
  for (unsigned seed = 1; seed <= 10; ++seed) {
    const humped h = humped_pattern(seed);
    for (int k = 0; k < 3; ++k) {
      ps::parameters q;
      q.background_threshold = bg_threshold[k], q.nb_iterations_smoothing = bg_passes[k];
      const ps::result r = ps::search(h.x.data(), h.y.data(), static_cast<int>(h.x.size()), q, true);
      const int all = static_cast<int>(r.bx.size());
      const int hump = static_cast<int>(std::count_if(r.bx.begin(), r.bx.end(), [](float x) { return x <= 56; }));
      background[k].lo = std::min(background[k].lo, all), background[k].hi = std::max(background[k].hi, all);
      background[k].hump_lo = std::min(background[k].hump_lo, hump);
      background[k].hump_hi = std::max(background[k].hump_hi, hump);
    }
  }
  const int want[3][4] = {{10, 20, 2, 10}, {48, 55, 20, 24}, {54, 56, 23, 26}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(background[k].lo, want[k][0]);
    EXPECT_EQ(background[k].hi, want[k][1]);
    EXPECT_EQ(background[k].hump_lo, want[k][2]);
    EXPECT_EQ(background[k].hump_hi, want[k][3]);
  }
  EXPECT_EQ(text(defaults), "8-11 of 11, 92-217 extra");
  EXPECT_EQ(text(high[0]), "9-11 of 11, 1-5 extra");
  EXPECT_EQ(text(high[1]), "9-11 of 11, 1-4 extra");
  EXPECT_EQ(text(high[2]), "9-11 of 11, 0-3 extra");
}
