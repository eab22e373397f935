// The automatic peak and background search over plain arrays (peak_search.h).
#include "plotter_classic/treatment/peak_search.h"

#include <algorithm>
#include <cmath>

#include "plotter_classic/treatment/math.h"

namespace vexmira::peak_search {

namespace {

// 1-based views of 0-based arrays: the index rules of the search count from 1.
struct at {
  const float* a;
  float operator()(int i) const { return a[i - 1]; }
};

// Equal neighbours or a NaN give false, which sends the callers to the math routines instead of
// the walk.
bool strictly_increasing(const float* x, int n) {
  for (int i = 1; i < n; ++i)
    if (!(x[i] > x[i - 1])) return false;
  return true;
}

// The spline of (xa, ya, y2a) at x, its interval found by walking from klo
// (1-based, kept for the next call): the interval and the arithmetic of the
// spline evaluation by bisection, for queries that mostly move forward.
// xa increases strictly. False, y untouched, for an interval of min_h or
// less (math::splint leaves its result alone below 1.0E-6).
bool spline_at(const float* xa, const float* ya, const float* y2a, int n, float x, int& klo, float& y, float min_h) {
  while (klo < n - 1 && xa[klo] <= x) ++klo;          // xa(klo + 1) <= x
  while (klo > 1 && xa[klo - 1] > x) --klo;           // xa(klo) > x
  // klo now lies in 1 .. n - 1, given n of at least 2 and a start of at least 1. An x outside the
  // data uses the end interval, so the cubic is extrapolated.
  const int khi = klo + 1;
  const float h = xa[khi - 1] - xa[klo - 1];
  if (std::fabs(h) <= min_h) return false;
  // a and b are the weights of the two knots and add up to 1: between 10 and 12, x = 10.5 gives a
  // = 0.75 and b = 0.25. At a knot the cubic terms vanish and the value is ya itself.
  const float a = (xa[khi - 1] - x) / h;
  const float b = (x - xa[klo - 1]) / h;
  y = a * ya[klo - 1] + b * ya[khi - 1] + ((a * a * a - a) * y2a[klo - 1] + (b * b * b - b) * y2a[khi - 1]) * (h * h) / 6.0f;
  return true;
}

float spread(at d1, int from, int to) {
  float lo = d1(from), hi = d1(from);
  for (int i = from + 1; i <= to; ++i) {
    lo = std::fmin(lo, d1(i));
    hi = std::fmax(hi, d1(i));
  }
  return hi - lo;
}

}  // namespace

grid half_step_grid(const float* x, const float* y, int n, int niter, bool smooth_d2) {
  grid g;
  if (n < 2) return g;
  std::vector<float> y2(static_cast<std::size_t>(n), 0.0f);
  math::derivee_seconde(x, y, n, y2.data());
  // Half the mean data step. Five points from 0 to 4 give h = 0.5 and M = 9; with even steps data
  // point i falls on grid point 2i - 1, which the background search relies on.
  g.h = 0.5f * (x[n - 1] - x[0]) / static_cast<float>(n - 1);
  const int M = 2 * n - 1;
  g.x.assign(static_cast<std::size_t>(M), 0.0f);
  g.y.assign(static_cast<std::size_t>(M), 0.0f);
  // The grid's points move forward through the data: their intervals are
  // walked to, not searched (the same values as math::splint gives).
  const bool walk = strictly_increasing(x, n);
  int klo = 1;
  for (int k = 1; k <= M - 1; ++k) {
    const float xk = x[0] + static_cast<float>(k - 1) * g.h;
    // Starts from the previous grid value, which stands if the interpolation leaves yk untouched
    // on a very narrow interval.
    float yk = k > 1 ? g.y[static_cast<std::size_t>(k - 2)] : y[0];
    if (walk)
      spline_at(x, y, y2.data(), n, xk, klo, yk, 1.0e-6f);
    else
      math::splint(x, y, n, y2.data(), xk, yk);
    g.x[static_cast<std::size_t>(k - 1)] = xk;
    g.y[static_cast<std::size_t>(k - 1)] = yk;
  }
  // The end point is copied from the data, so rounding in the repeated steps can't shift it.
  g.x[static_cast<std::size_t>(M - 1)] = x[n - 1];
  g.y[static_cast<std::size_t>(M - 1)] = y[n - 1];
  g.d2.assign(static_cast<std::size_t>(M), 0.0f);
  math::derivee_seconde(g.x.data(), g.y.data(), M, g.d2.data());
  // The last grid point serves the spline of d2 but is left out of N, the range that the searches
  // use.
  g.N = M - 1;
  g.d1.assign(static_cast<std::size_t>(g.N), 0.0f);
  if (g.N >= 2 && strictly_increasing(g.x.data(), g.N)) {
    // math::derivee_premiere's central differences of the spline over half a
    // step each side, with the intervals walked to.
    const float* gx = g.x.data();
    // The upper and lower queries keep separate intervals, so each one moves forward from its own
    // last place.
    int lo_k = 1, hi_k = 1;
    float step = 0.0f;
    for (int i = 1; i <= g.N; ++i) {
      // The last point has no successor within N and reuses the step before it.
      if (i < g.N) step = gx[i] - gx[i - 1];
      float hi = 0.0f, lo = 0.0f;   // every interval is wider than 0 here
      spline_at(gx, g.y.data(), g.d2.data(), g.N, gx[i - 1] + step / 2.0f, hi_k, hi, 0.0f);
      spline_at(gx, g.y.data(), g.d2.data(), g.N, gx[i - 1] - step / 2.0f, lo_k, lo, 0.0f);
      g.d1[static_cast<std::size_t>(i - 1)] = (hi - lo) / step;
    }
  } else {
    math::derivee_premiere(g.x.data(), g.y.data(), g.N, g.d1.data(), g.d2.data());
  }
  math::smoothing_proc(g.d1.data(), g.N, niter);
  // The second derivative serves the shoulder search, which a background-only run does not reach.
  if (smooth_d2) math::smoothing_proc(g.d2.data(), g.N, niter);
  return g;
}

// Cuts the x range into nb_max equal windows, takes the lowest point of each as a candidate and
// keeps it where the first derivative is nearly flat. d1a lives on the half-step grid, while xa
// and ya are the data.
int recherche_du_bruit_de_fond(const float* xa, const float* ya, int n, const float* d1a, int N, int nb_max,
                               float threshold, std::vector<float>& bx, std::vector<float>& by) {
  bx.clear();
  by.clear();
  if (n < 3 || nb_max < 1) return 0;
  const at x{xa}, y{ya}, d1{d1a};
  float D = -1.0E30f;
  // The largest change of slope across two grid steps sets the scale, so threshold is a fraction
  // of it and does not depend on the intensity units.
  for (int i = 2; i <= N - 1; ++i) D = std::fmax(D, std::fabs(d1(i - 1) - d1(i + 1)));
  const float T = D * threshold;
  const float span = x(n) - x(1);
  // k starts at 2 and stops at n - 1 because the average below reads both neighbours. It is not
  // reset between windows, so no point is considered twice.
  int k = 2;
  for (int j = 1; j <= nb_max; ++j) {
    // For x from 10 to 110 and ten windows the limits are 20, 30 and so on to 110.
    const float x_lim = x(1) + static_cast<float>(j) * span / static_cast<float>(nb_max);
    int idx = 0;
    for (; k <= n - 1 && x(k) < x_lim; ++k)
      if (idx == 0 || y(k) < y(idx)) idx = k;
    if (idx == 0) continue;   // idx <= n - 1: its window 2 idx - 2 .. 2 idx lies in d1
    if (spread(d1, 2 * idx - 2, 2 * idx) < T) {
      // The position is that of the lowest point, but the intensity is a mean of three, which
      // softens a single low reading: 12, 9, 12 gives 11.
      bx.push_back(x(idx));
      by.push_back((y(idx - 1) + y(idx) + y(idx + 1)) * (1.0f / 3.0f));
    }
  }
  return static_cast<int>(bx.size());
}

// A background of -1 marks a peak at or before the first background point, or a call with no
// background points; verif_intensite drops such peaks.
void bruit_de_fond_pic(const float* position, int n_peaks, const float* bx, const float* by, int nb,
                       float* background) {
  std::vector<float> y2(static_cast<std::size_t>(nb > 0 ? nb : 0), 0.0f);
  if (nb >= 2) math::derivee_seconde(bx, by, nb, y2.data());
  for (int i = 0; i < n_peaks; ++i) {
    background[i] = -1.0f;
    if (nb < 1 || !(position[i] > bx[0])) continue;
    // The last background value is the answer for a single point and the starting value handed to
    // splint otherwise.
    float v = by[nb - 1];
    if (nb >= 2) math::splint(bx, by, nb, y2.data(), position[i], v);
    background[i] = v;
  }
}

// Maxima are found first, from sign changes of d1, then shoulders on falling flanks and then on
// rising ones. The list is sorted at the end because each pass appends in its own x order.
int new_recherche_de_pics(const float* xa, const float* ya, const float* d1a, const float* d2a, int N,
                          const float* bx, int nb, float peak_threshold, float shoulder_threshold,
                          int capacity, std::vector<float>& position, std::vector<float>& intensity) {
  position.clear();
  intensity.clear();
  const at x{xa}, y{ya}, d1{d1a}, d2{d2a};
  auto add = [&](float p, float v) {
    // Beyond capacity further finds are dropped silently; maxima come first, so shoulders are the
    // first to be lost.
    if (static_cast<int>(position.size()) >= capacity) return;
    position.push_back(p);
    intensity.push_back(v);
  };
  // Measures the drop of d1 through a maximum, from the crest on the left to the trough on the
  // right. For d1 of 1, 4, 2, -3, -5, -2 with i on the 2, L = 4, R = -5 and the result is 9.
  auto sharpness = [&](int i) {
    float L = d1(i);
    for (int k = i - 1; k >= 2 && d1(k) > L; --k) L = d1(k);
    float R = d1(i + 1);
    for (int k = i + 2; k <= N - 1 && d1(k) < R; ++k) R = d1(k);
    return L - R;
  };
  auto candidate = [&](int i) { return d1(i) > 0 && d1(i + 1) < 0; };
  // A first pass finds the sharpest maximum, since peak_threshold is a fraction of it.
  float D_max = -1.0E30f;
  for (int i = 2; i <= N - 2; ++i)
    if (candidate(i)) D_max = std::fmax(D_max, sharpness(i));
  for (int i = 2; i <= N - 2; ++i) {
    if (!candidate(i) || !(sharpness(i) > peak_threshold * D_max)) continue;
    // The summit is where the line through the two slopes crosses zero: slopes 2 and -6 at x =
    // 10.0 and 10.4 give 10.1. The strict signs of a candidate keep the divisor from being zero.
    const float x0 = x(i) - d1(i) * (x(i + 1) - x(i)) / (d1(i + 1) - d1(i));
    add(x0, y(i) + (y(i + 1) - y(i)) * (x0 - x(i)) / (x(i + 1) - x(i)));
  }
  // The shoulder tests read three points on each side. The maxima are already in grid order, so
  // this early return needs no sort.
  if (N < 7) return static_cast<int>(position.size());

  float noise = -1.0E30f;
  for (int j = 0; j < nb; ++j) {
    // Stands when no grid point in 4 .. N - 3 lies past the background point, and keeps the
    // seven-point window inside d1.
    int k = N - 3;
    for (int m = 4; m <= N - 3; ++m)
      if (x(m) > bx[j]) {
        k = m;
        break;
      }
    noise = std::fmax(noise, spread(d1, k - 3, k + 3));
  }
  // The noise is the widest swing of d1 around any background point; a shoulder has to swing by
  // more than a multiple of it.
  const float limit = shoulder_threshold * noise;
  // On a falling flank a shoulder is a local maximum of d1 below zero: the descent eases, then
  // steepens again without the curve turning upward.
  for (int k = 4; k <= N - 3; ++k) {
    if (!(d1(k) < 0 && d1(k - 3) < d1(k - 2) && d1(k - 2) < d1(k - 1) && d1(k - 1) < d1(k) && d1(k) > d1(k + 1) &&
          d1(k + 1) > d1(k + 2) && d1(k + 2) > d1(k + 3)))
      continue;
    // m walks right to the next trough of d1. With -1 at k and -6 at m the swing is 5, which
    // passes a limit of 3.
    int m = k;
    while (m <= N - 3 && d1(m + 1) <= d1(m)) ++m;
    if (!(std::fabs(d1(m) - d1(k)) > limit)) continue;
    // The shoulder is placed where d2 stops falling, at the strongest downward bend, so its
    // position is a grid point and not interpolated.
    int p = k;
    while (p <= N - 3 && d2(p + 1) <= d2(p)) ++p;
    add(x(p), y(p));
  }
  // The mirror case on a rising flank: a local minimum of d1 above zero, with both walks going
  // left.
  for (int k = 4; k <= N - 3; ++k) {
    if (!(d1(k) > 0 && d1(k - 3) > d1(k - 2) && d1(k - 2) > d1(k - 1) && d1(k - 1) > d1(k) && d1(k) < d1(k + 1) &&
          d1(k + 1) < d1(k + 2) && d1(k + 2) < d1(k + 3)))
      continue;
    int m = k;
    while (m >= 4 && d1(m - 1) >= d1(m)) --m;
    if (!(std::fabs(d1(m) - d1(k)) > limit)) continue;
    int p = k;
    while (p >= 4 && d2(p - 1) <= d2(p)) --p;
    add(x(p), y(p));
  }
  const int n_peaks = static_cast<int>(position.size());
  // search_doublets compares neighbours in the list, so it depends on ascending positions.
  math::classement_par_ordre_croissant(position.data(), intensity.data(), n_peaks);
  return n_peaks;
}

// Compacts the three arrays in place and returns the new count; entries past it are leftovers that
// the caller has to cut off.
int verif_intensite(const float* xa, const float* ya, int N, float peak_threshold, int n_peaks, float* position,
                    float* intensity, float* background, std::vector<float>* negative) {
  const at x{xa}, y{ya};
  int kept = 0;
  for (int i = 0; i < n_peaks; ++i) {
    bool keep = false;
    if (background[i] < 0) {
      if (negative != nullptr) negative->push_back(position[i]);
    } else {
      // k is the grid point just before the peak, held to 3 .. N - 2 so that the five points
      // tested exist. N must be at least 5; search asks for four data points or more, which gives
      // 6.
      int k = N - 2;
      for (int m = 4; m <= N - 2; ++m)
        if (x(m) > position[i]) {
          k = m - 1;
          break;
        }
      // With a threshold of 0.1 and a background of 200 the floor is 220, and all five points must
      // lie above it.
      const float floor = (1.0f + peak_threshold) * background[i];
      keep = true;
      for (int j = k - 2; j <= k + 2; ++j) keep = keep && y(j) > floor;
    }
    if (!keep) continue;
    position[kept] = position[i];
    intensity[kept] = intensity[i];
    background[kept] = background[i];
    ++kept;
  }
  return kept;
}

float doublet_ratio(int peak_kind) {
  switch (peak_kind) {
    case 2: return 1.0025f;
    case 3: return 1.006f;
    case 4: return 1.0022f;
    // With ascending angles up to 180 degrees the sine ratio is at least 1, so a ratio of 0
    // matches no pair and removes nothing.
    default: return 0.0f;
  }
}

// Removes the weaker second line of a doublet. Each peak is compared with its neighbour in the
// list as received, even when that neighbour was itself removed.
int search_doublets(int peak_kind, int n_peaks, float* position, float* intensity, float* background) {
  if (n_peaks < 2) return n_peaks;
  const float R = doublet_ratio(peak_kind);
  const float pi = 3.14159265f;
  const std::vector<float> P(position, position + n_peaks), I(intensity, intensity + n_peaks),
      B(background, background + n_peaks);
  int kept = 1;
  for (int i = 1; i < n_peaks; ++i) {
    // By Bragg's law the ratio of the sines equals the ratio of the two wavelengths. For kind 2,
    // peaks at 60.00 and 60.17 give about 1.0026; with net intensities of 1000 and 480 the second
    // is dropped.
    const float sines = std::sin(pi * P[i] / 360.0f) / std::sin(pi * P[i - 1] / 360.0f);
    const float net = (I[i] - B[i]) / (I[i - 1] - B[i - 1]);
    if (std::fabs(sines - R) < 0.005f && std::fabs(net - 0.5f) < 0.2f) continue;
    position[kept] = P[i];
    intensity[kept] = I[i];
    background[kept] = B[i];
    ++kept;
  }
  return kept;
}

result search(const float* x, const float* y, int n, const parameters& p, bool background_only) {
  result r;
  if (n < std::max(4, p.minimum_window)) return r;
  // The number of background windows grows with the square root of the points: 2500 points give
  // 50.
  const int nb_max = static_cast<int>(std::sqrt(static_cast<float>(n)));
  const grid g = half_step_grid(x, y, n, p.nb_iterations_smoothing, !background_only);
  r.h = g.h;
  const int nb = recherche_du_bruit_de_fond(x, y, n, g.d1.data(), g.N, nb_max, p.background_threshold, r.bx, r.by);
  // Fewer than two background points can't carry the spline used under the peaks, so the search
  // ends here.
  if (nb < 2) {
    r.status = outcome::too_few_background;
    return r;
  }
  r.status = outcome::background;
  if (background_only) return r;
  int n_peaks = new_recherche_de_pics(g.x.data(), g.y.data(), g.d1.data(), g.d2.data(), g.N, r.bx.data(), nb,
                                      p.peak_threshold, p.shoulder_threshold, n, r.position, r.intensity);
  // found keeps the count before the background and doublet tests, so it can exceed the number of
  // positions returned.
  r.found = n_peaks;
  if (n_peaks > 0) {
    r.background.assign(static_cast<std::size_t>(n_peaks), 0.0f);
    bruit_de_fond_pic(r.position.data(), n_peaks, r.bx.data(), r.by.data(), nb, r.background.data());
    n_peaks = verif_intensite(g.x.data(), g.y.data(), g.N, p.peak_threshold, n_peaks, r.position.data(),
                              r.intensity.data(), r.background.data(), &r.negative);
    if (p.peak_kind != 1)
      n_peaks = search_doublets(p.peak_kind, n_peaks, r.position.data(), r.intensity.data(), r.background.data());
  }
  // The tests above shorten the lists by count alone; the resize makes the vectors agree with it,
  // also when no peak was found.
  r.position.resize(static_cast<std::size_t>(n_peaks));
  r.intensity.resize(static_cast<std::size_t>(n_peaks));
  r.background.resize(static_cast<std::size_t>(n_peaks));
  r.status = n_peaks > 0 ? outcome::peaks : outcome::no_peak;
  return r;
}

}  // namespace vexmira::peak_search
