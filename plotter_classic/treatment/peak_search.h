// peak_search: the automatic peak and background search over plain arrays.
// A pattern (x increasing, n >= 5 points) is resampled on a half-step grid by
// cubic spline; the smoothed first and second derivatives of that grid give
// the background points (the lowest point of each of int(sqrt(n)) intervals
// where the slope is flat), the peaks (steep falls of the slope through zero)
// and the shoulders (bends of the slope on a flank standing out of its
// noise). The peaks are then judged against a spline through the background
// points and thinned of their Kalpha2 companions. Nothing here touches the
// plotter's state: the plotter's commands and the newer plotter call it alike.
// Arrays are 0-based; the index rules below count from 1 as the grid does.
#pragma once
#include <vector>

namespace vexmira::peak_search {

struct parameters {
  float peak_threshold = 0.02f;        // fraction of the sharpest peak; excess over the background
  float shoulder_threshold = 2.0f;     // multiple of the derivative noise
  float background_threshold = 0.05f;  // flatness of the slope, fraction of its largest step
  int nb_iterations_smoothing = 3;     // passes of the 7-point smoothing on both derivatives
  int peak_kind = 1;                   // 1 single peaks; 2, 3, 4 Kalpha doublets of Cu, Mo, Co
  int minimum_window = 5;              // fewer points are refused (too_few_points); at least 4
};

// The fewest points a search takes by default: the derivative windows reach
// three grid points on each side of index 4. The search runs on 4 points as
// well (the shoulders then need more than the grid has); fewer are refused
// whatever minimum_window says.
inline constexpr int minimum_points = 5;

// The half-step grid of n points: M = 2n - 1 points, h = half the mean step;
// d1 the first derivative (N = M - 1 values) smoothed niter times, d2 the
// grid's spline second derivatives (M values; the first N smoothed niter
// times when smooth_d2 is set).
struct grid {
  std::vector<float> x, y, d1, d2;
  int N = 0;
  float h = 0;
};
grid half_step_grid(const float* x, const float* y, int n, int niter, bool smooth_d2);

// Background points of (x, y, n) from the grid's d1 (N values); at most
// nb_max points, appended to bx, by (cleared first). Returns their count.
int recherche_du_bruit_de_fond(const float* x, const float* y, int n, const float* d1, int N, int nb_max,
                               float threshold, std::vector<float>& bx, std::vector<float>& by);

// The background under each peak: the spline through the nb points at the
// peak's position, -1.0 at or before the first point.
void bruit_de_fond_pic(const float* position, int n_peaks, const float* bx, const float* by, int nb,
                       float* background);

// Peaks and shoulders on the grid, sorted by position; at most capacity of
// them (the rest are not kept). bx holds the nb background points' X.
int new_recherche_de_pics(const float* x, const float* y, const float* d1, const float* d2, int N,
                          const float* bx, int nb, float peak_threshold, float shoulder_threshold,
                          int capacity, std::vector<float>& position, std::vector<float>& intensity);

// Keeps the peaks whose five nearest grid values stand above
// (1 + peak_threshold) times their background; a background below 0 drops
// the peak and its position goes to negative (when given). Returns the count
// kept; the three arrays are compacted in order.
int verif_intensite(const float* x, const float* y, int N, float peak_threshold, int n_peaks, float* position,
                    float* intensity, float* background, std::vector<float>* negative);

// The Kalpha2/Kalpha1 ratio of the doublet kind (2 Cu, 3 Mo, 4 Co); 0 else.
float doublet_ratio(int peak_kind);
// Removes each peak that is the Kalpha2 companion of the peak before it in
// the list as given (positions in degrees 2theta); returns the count kept.
int search_doublets(int peak_kind, int n_peaks, float* position, float* intensity, float* background);

// The whole search of one pattern (x increasing).
enum class outcome { too_few_points, too_few_background, background, no_peak, peaks };
struct result {
  outcome status = outcome::too_few_points;
  float h = 0;                       // half the mean step
  std::vector<float> bx, by;         // background points
  std::vector<float> position, intensity, background;  // peaks
  std::vector<float> negative;       // peaks dropped for a negative background
  int found = 0;                     // peaks and shoulders before the intensity check
};
// background_only stops after the background points (status background).
result search(const float* x, const float* y, int n, const parameters& p, bool background_only);

}  // namespace vexmira::peak_search
