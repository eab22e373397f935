// Vexmira's profile plots: the reflection texts of 20,000 reflections over a
// 50,000-point profile (goal under 20 ms) beside the pairwise build that
// compares every later reflection and searches the profile point by point
// (the same texts, checked); the single-crystal sort of 100,000 points (goal
// under 50 ms) beside a bare stable sort of the X values; a 50,000-point
// .prf of layout 3 read (goal under 50 ms) beside reading its lines alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/gui/script.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace {
namespace fs = std::filesystem;
namespace ref = vexmira::readers::ref;

// Rebuilds the global store from nothing, so one benchmark's data can't reach the next. The order
// matters: the old arrays are freed before the params they belong to are overwritten, and the
// maxima are set before allocate_arrays, which takes no arguments and can learn the sizes only
// from the store.
void store(int points, int reflections) {
  auto& p = vexmira::vexmira_params;
  vexmira::deallocate_arrays();
  p = vexmira::params{};
  p.Max_Patterns = 6;
  p.Max_Points = points;
  p.Max_Refl = reflections;
  vexmira::allocate_arrays();
  p.sigY.allocate(points, 1);
  p.sigma.allocate(6);
  p.raw_sigma.allocate(6);
  p.eps = 1.0e-6f;
}

// 50,000 points from 5 to 125 degrees; 20,000 reflections of two phases, a
// fifth of them in pairs at one position.
void profile_with_reflections() {
  auto& p = vexmira::vexmira_params;
  store(50000, 20000);
  p.nb_patterns = p.nb_patterns_shown = 4;
  p.fmt_prf = p.profile_plot = 1;
  // Patterns 1 and 2 are the two curves and pattern 4 holds the reflections; pattern 3 is counted
  // in nb_patterns but gets no points here.
  p.nombre_de_points(1) = p.nombre_de_points(2) = 50000;
  for (int i = 1; i <= 50000; ++i) {
    p.X(i, 1) = p.X(i, 2) = 5.0f + 0.0024f * static_cast<float>(i - 1);
    p.Y(i, 1) = 100.0f + 50.0f * std::sin(0.01f * static_cast<float>(i));
    p.Y(i, 2) = p.Y(i, 1) + 1.0f;
  }
  p.nombre_de_points(4) = 20000;
  for (int j = 1; j <= 20000; ++j) {
    // Every fifth reflection takes the place of the one before it: j = 4 and j = 5 both land on
    // 5.024. That makes 4,000 pairs, so 16,000 texts are expected from 20,000 reflections. Other
    // neighbours lie 0.006 apart, far more than the 1.0e-5 under which two positions count as one.
    const int base = j % 5 == 0 ? j - 1 : j;
    p.X(j, 4) = 5.0f + 0.006f * static_cast<float>(base);
    auto& h = p.H_ref(j);
    // The phase alternates with j, so the two members of a pair belong to different phases: 4 to
    // phase 1, 5 to phase 2.
    ref::phase_number(h) = 1 + j % 2;
    ref::wave_id(h) = 1;
    char b[16];
    std::snprintf(b, sizeof b, "(%3d%3d%3d)", j % 10, j % 7, j % 5);
    h.label = b;
  }
  // The frame is 0.8 wide and high, and the scales map 120 degrees and 200 counts onto it. The
  // curves stay between 50 and 151, so the whole profile lies inside the frame.
  p.frame_left = 0.1f, p.frame_right = 0.9f, p.frame_top = 0.1f, p.frame_bottom = 0.9f;
  p.axis_x_origin = 5, p.axis_x_end = 125, p.x_scale = 0.8f / 120.0f;
  p.axis_ymin = 0, p.y_scale = 0.8f / 200.0f;
  p.display_indices.fill(1);
  p.display_position.fill(0);
  p.write_indices_reflexion = 1;
}

// The texts built as the rule reads: the profile searched point by point
// and every later reflection compared.
std::vector<std::string> pairwise_texts() {
  auto& p = vexmira::vexmira_params;
  std::vector<std::string> out;
  const int n = p.nombre_de_points(4), n1 = p.nombre_de_points(1);
  // Number of coming reflections already joined to an earlier text. Counting them is enough only
  // because reflections at one position follow each other directly, as the store is filled: i = 4
  // takes in 5 and sets skip to 1, and i = 5 is then passed over.
  int skip = 0;
  for (int i = 1; i <= n; ++i) {
    if (skip > 0) {
      --skip;
      continue;
    }
    // Stays at the last point when none lies to the right of the reflection. For the first one, at
    // 5.006, the search stops at k = 4, where X is 5.0072.
    int j = n1;
    for (int k = 2; k <= n1; ++k)
      if (p.X(k, 1) > p.X(i, 4)) {
        j = k;
        break;
      }
    // The index found goes into no text; without this the compiler could drop the search and the
    // peer would look too fast.
    benchmark::DoNotOptimize(j);
    std::string label(p.H_ref(i).label.trimmed());
    // Runs to the end of the list even after a match, about 160 million comparisons over the whole
    // build.
    for (int k = i + 1; k <= n; ++k)
      if (std::fabs(p.X(k, 4) - p.X(i, 4)) < 1.0e-5f) {
        label = label + "  " + std::string(p.H_ref(k).label.trimmed());
        ++skip;
      }
    out.push_back(label);
  }
  return out;
}

void reflection_texts_20000_over_50000(benchmark::State& state) {
  profile_with_reflections();
  std::size_t count = 0;
  for (auto _ : state) {
    const auto t = vexmira::drawing::reflection_texts();
    count = t.size();
    benchmark::DoNotOptimize(t.data());
  }
  // Checked outside the timed loop, as the pairwise build is far slower than what is measured. The
  // vectors are compared whole, so the order of the texts counts as well as their wording.
  std::vector<std::string> mine;
  for (const auto& t : vexmira::drawing::reflection_texts()) mine.push_back(t.text);
  if (mine != pairwise_texts()) state.SkipWithError("the texts differ from the pairwise build");
  state.counters["texts"] = static_cast<double>(count);
}

void pairwise_texts_peer(benchmark::State& state) {
  profile_with_reflections();
  for (auto _ : state) benchmark::DoNotOptimize(pairwise_texts().size());
}

void single_crystal_sort_100000(benchmark::State& state) {
  auto& p = vexmira::vexmira_params;
  store(100000, 100000);
  p.plot_i_sinthl = 1;
  std::vector<float> xs(100000);
  unsigned seed = 3;
  // The remainder leaves at most 10,000 different values for 100,000 points, about ten points to
  // each X, so the order of equal values is really put to the test.
  for (auto& x : xs) x = static_cast<float>((seed = seed * 1103515245u + 12345u) % 10000u) * 1.0e-4f;
  for (auto _ : state) {
    // The sort works on the store itself, so each pass needs the unsorted values back; otherwise
    // the second would time data already in order. Y is the point's index, exact in a float at
    // this size, and records the original order.
    state.PauseTiming();
    for (int i = 1; i <= 100000; ++i) {
      for (int c = 1; c <= 4; ++c) p.X(i, c) = xs[static_cast<std::size_t>(i - 1)], p.Y(i, c) = static_cast<float>(i);
    }
    for (int c = 1; c <= 4; ++c) p.nombre_de_points(c) = 100000;
    state.ResumeTiming();
    vexmira::readers::sort_single_crystal_data();
  }
  // Looks at pattern 1 after the last pass: X must not fall, and where X is equal the index in Y
  // must not fall either.
  for (int i = 2; i <= 100000; ++i)
    if (p.X(i, 1) < p.X(i - 1, 1) || (p.X(i, 1) == p.X(i - 1, 1) && p.Y(i, 1) < p.Y(i - 1, 1)))
      state.SkipWithError("not sorted, or equal X out of their order");
}

void bare_stable_sort_peer(benchmark::State& state) {
  std::vector<float> xs(100000);
  unsigned seed = 3;
  for (auto& x : xs) x = static_cast<float>((seed = seed * 1103515245u + 12345u) % 10000u) * 1.0e-4f;
  for (auto _ : state) {
    // The copy is part of the peer's time, since each pass needs unsorted values.
    std::vector<float> v = xs;
    std::stable_sort(v.begin(), v.end());
    benchmark::DoNotOptimize(v.data());
  }
}

fs::path prf_50000() {
  const fs::path dir = fs::temp_directory_path() / "vexmira_profile_bench";
  fs::create_directories(dir);
  const fs::path f = dir / "big.prf";
  std::ofstream o(f);
  char b[256];
  o << "a 50,000-point profile\n";
  std::snprintf(b, sizeof b, "%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f\n", 1, 50000, 1.5406, 1.5406, 0.0, 0.0, 0.0);
  o << b << " 2000  0  0\n";
  std::string header = " 2Theta\tYobs\tYcalc\tYobs-Ycal\tBackg\tPosr\t(hkl)";
  // The titles already fill 45 characters; the resize keeps the K in column 46 should they change.
  header.resize(45, ' ');
  o << header << "K\n";
  for (int i = 0; i < 50000; ++i) {
    const double x = 5.0 + 0.0024 * i, y = 100 + 50 * std::sin(0.01 * i);
    std::snprintf(b, sizeof b, "%12.4f\t%8.0f\t%8.0f\t%8.0f\t%8.0f\n", x, y, y + 1, -1.0, 10.0);
    o << b;
  }
  for (int j = 0; j < 2000; ++j) {
    // The empty string padded to 37 blanks stands where the profile lines have their counts, so
    // only the position and the fields after it are filled.
    std::snprintf(b, sizeof b, "%12.4f%37s%8.1f\t(%3d%3d%3d)\t%3d%3d\n", 5.0 + 0.06 * j, "", 1.0, j % 9, 0, 0, 0, 1);
    o << b;
  }
  return f;
}

void read_prf_50000(benchmark::State& state) {
  kit::model::script s;
  const fs::path f = prf_50000();
  auto& p = vexmira::vexmira_params;
  // Room for far less than the file's 50,000 points and 2,000 reflections, so the first pass
  // starts from arrays that are too small.
  store(1000, 100);
  p.command_line_loading = 1;
  for (auto _ : state) {
    // Clears the counts so that each pass loads into an empty list of patterns.
    p.nb_patterns = p.nb_patterns_shown = 0;
    p.data_file_name = f.string();
    p.data_file_format = 101;
    vexmira::readers::lecture_rietveld_file();
  }
  if (p.read_ok != 1 || p.nombre_de_points(1) != 50000 || p.nombre_de_points(4) != 2000) state.SkipWithError("not read");
  fs::remove_all(f.parent_path());
}

void read_lines_peer(benchmark::State& state) {
  const fs::path f = prf_50000();
  for (auto _ : state) {
    std::ifstream in(f);
    std::string line;
    std::size_t n = 0;
    while (std::getline(in, line)) n += line.size();
    benchmark::DoNotOptimize(n);
  }
  fs::remove_all(f.parent_path());
}

}  // namespace

BENCHMARK(reflection_texts_20000_over_50000)->Unit(benchmark::kMillisecond);
BENCHMARK(pairwise_texts_peer)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(single_crystal_sort_100000)->Unit(benchmark::kMillisecond);
BENCHMARK(bare_stable_sort_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(read_prf_50000)->Unit(benchmark::kMillisecond);
BENCHMARK(read_lines_peer)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
