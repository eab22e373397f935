// maps: search_peaks on a 128^3 map in F m -3 m, 100 peaks wanted. The map
// holds 60 strong and 20 weak Gaussian sites, each at all its images, over
// noise, so that the search meets thousands of low local maxima before it has
// its hundredth peak. Its peer in the same run
// is cctbx maptbx peak_search at level 3 (grid tags with the group's symmetry, then the
// peak list) on the same map, run by maps_peak_search_peer.py under the
// system Python; the counters give cctbx's time and the ratio ours / cctbx.
// Goal: under a second. statistic_map and load_extendedmap run on the same map.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_peer.h"
#include "maps/iso_surfaces.h"
#include "maps/maps_calculations.h"


namespace {

constexpr int n = 128;
constexpr float a = 40.0f;  // A

struct bench_map {
  std::vector<float> v;
  space_group g;
  crystal_cell cell;
};

const bench_map& the_map() {
  static const bench_map m = [] {
    bench_map b;
    set_spacegroup("F m -3 m", b.g);
    set_crystal_cell({{a, a, a}}, {{90, 90, 90}}, b.cell);
    b.v.assign(static_cast<std::size_t>(n) * n * n, 0.0f);
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const float step = a / n, w = 1.0f * step;
    const int reach = 3;
    for (int s = 0; s < 80;) {
      const vec3f c{{u(gen), u(gen), u(gen)}};
      // General positions only: no image of the centre within 4 widths of another.
      std::vector<vec3f> images;
      bool general = true;
      for (int q = 0; q < b.g.multiplicity && general; ++q) {
        vec3f p = applyso(b.g.ops[static_cast<std::size_t>(q)], c);
        for (std::size_t k = 0; k < 3; ++k) p[k] -= std::floor(p[k]);
        for (const vec3f& o : images) {
          float d2 = 0;
          for (std::size_t k = 0; k < 3; ++k) {
            const float d = (p[k] - o[k] - std::nearbyint(p[k] - o[k])) * a;
            d2 += d * d;
          }
          if (d2 < 16 * w * w) general = false;
        }
        images.push_back(p);
      }
      if (!general) continue;
      const float height = s < 60 ? 1.0f + u(gen) : 0.05f + 0.2f * u(gen);
      ++s;
      for (const vec3f& p : images) {
        const int i0 = static_cast<int>(p[0] * n), j0 = static_cast<int>(p[1] * n), k0 = static_cast<int>(p[2] * n);
        for (int dk = -reach; dk <= reach; ++dk)
          for (int dj = -reach; dj <= reach; ++dj)
            for (int di = -reach; di <= reach; ++di) {
              const float dx = (static_cast<float>(i0 + di) / n - p[0]) * a;
              const float dy = (static_cast<float>(j0 + dj) / n - p[1]) * a;
              const float dz = (static_cast<float>(k0 + dk) / n - p[2]) * a;
              const int i = ((i0 + di) % n + n) % n, j = ((j0 + dj) % n + n) % n, k = ((k0 + dk) % n + n) % n;
              b.v[static_cast<std::size_t>(i) + static_cast<std::size_t>(n) * (j + static_cast<std::size_t>(n) * k)] +=
                  height * std::exp(-(dx * dx + dy * dy + dz * dz) / (2 * w * w));
            }
      }
    }
    // Noise of up to 1.5 % of the highest site on every point: thousands of
    // low maxima that the search meets before its hundredth peak.
    for (float& v : b.v) v += 0.03f * u(gen);
    return b;
  }();
  return m;
}

std::string write_grid(const std::vector<float>& v, const char* tag) {
  const std::string path = "/tmp/maps_bench_" + std::string(tag) + "_" + std::to_string(getpid()) + ".bin";
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(float)));
  return path;
}

// cctbx's peak search on the map; its first number is the time in seconds.
double cctbx_seconds(int wanted, int& peer_count, double& list_seconds) {
  const std::string path = write_grid(the_map().v, "peaks");
  const std::string nn = std::to_string(n), np = std::to_string(wanted);
  std::string out;
  const bool ok = run_peer({std::string(SUITE_BENCH_DIR) + "/maps_peak_search_peer.py", path, nn, nn, nn, np, "F m -3 m"}, out);
  if (!std::getenv("MAPS_BENCH_KEEP")) std::remove(path.c_str());
  double t = -1;
  if (!ok || std::sscanf(out.c_str(), "%lf %d %lf", &t, &peer_count, &list_seconds) != 3) return -1;
  return t;
}

void BM_search_peaks_fm3m_128(benchmark::State& state) {
  const bench_map& m = the_map();
  const density_grid rho(m.v.data(), n, n, n);
  matrix<float> table(5, 100);
  int found = 0;
  double best = 1e30;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    found = 100;
    search_peaks(rho, m.g, m.cell, found, table.view(), 1);
    benchmark::DoNotOptimize(table.a.data());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  int peer_count = 0;
  double peer_list = -1;
  const double peer = cctbx_seconds(100, peer_count, peer_list);
  state.counters["peaks"] = found;
  state.counters["ours_s"] = best;
  state.counters["cctbx_s"] = peer;
  state.counters["cctbx_list_s"] = peer_list;  // the peak list without building the tags
  state.counters["cctbx_peaks"] = peer_count;
  state.counters["ratio"] = peer > 0 ? best / peer : -1;
  if (peer < 0) state.SetLabel("cctbx peer failed");
}
BENCHMARK(BM_search_peaks_fm3m_128)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_statistic_map_128(benchmark::State& state) {
  const density_grid rho(the_map().v.data(), n, n, n);
  float mx, mn, av, sg;
  for (auto _ : state) {
    statistic_map(rho, mx, mn, av, sg);
    benchmark::DoNotOptimize(sg);
  }
}
BENCHMARK(BM_statistic_map_128)->Unit(benchmark::kMillisecond);

void BM_load_extendedmap_box_128(benchmark::State& state) {
  const density_grid rho(the_map().v.data(), n, n, n);
  std::vector<float> e(static_cast<std::size_t>(n + 1) * (n + 1) * (n + 1));
  for (auto _ : state) {
    load_extendedmap(rho, {n, n, n}, {0.1f, 0.6f, -0.2f, 0.3f, 0.25f, 1.25f}, grid_view<float>(e.data(), n + 1, n + 1, n + 1));
    benchmark::DoNotOptimize(e.data());
  }
}
BENCHMARK(BM_load_extendedmap_box_128)->Unit(benchmark::kMillisecond);

// calculate_mesh on a 128^3 grid holding a sphere of radius 34 steps (about
// 130000 points in the triangle form), the whole cell with its margin, in
// both forms. Its peer in the same run is skimage.measure.marching_cubes on
// the same grid at the same level (iso_mesh_peer.py, system Python); the
// counters give skimage's time and the ratio ours / skimage. Goal: under 100 ms.
const std::vector<float>& sphere_grid() {
  static const std::vector<float> v = [] {
    std::vector<float> g(static_cast<std::size_t>(n) * n * n);
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          const double dx = i - 63.3, dy = j - 64.6, dz = k - 62.8;
          g[static_cast<std::size_t>(i) + static_cast<std::size_t>(n) * (j + static_cast<std::size_t>(n) * k)] =
              static_cast<float>(34.0 - std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    return g;
  }();
  return v;
}

void BM_calculate_mesh_128(benchmark::State& state) {
  const bool triangles = state.range(0) != 0;
  const std::vector<float>& g = sphere_grid();
  std::vector<float> xyz(4 * static_cast<std::size_t>(iso_max_points));
  std::vector<float> levels = {0.0f};
  std::vector<int> np = {0};
  bool truncated = false;
  double best = 1e30;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    calculate_mesh(density_grid(g.data(), n, n, n), {n, n, n}, 1, vec_view<const float>(levels), triangles ? "TR" : "TT",
                   vec_view<int>(np), mat_view<float>(xyz.data(), 4, iso_max_points), nullptr, nullptr, &truncated);
    benchmark::DoNotOptimize(xyz.data());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  const std::string path = write_grid(g, "mesh");
  const std::string nn = std::to_string(n);
  std::string out;
  const bool ok = run_peer({std::string(SUITE_BENCH_DIR) + "/iso_mesh_peer.py", path, nn, nn, nn, "0"}, out);
  std::remove(path.c_str());
  double peer = -1;
  int peer_triangles = 0;
  if (!ok || std::sscanf(out.c_str(), "%lf %d", &peer, &peer_triangles) != 2) peer = -1;
  state.counters["points"] = np[0];
  state.counters["truncated"] = truncated ? 1 : 0;
  state.counters["ours_s"] = best;
  state.counters["skimage_s"] = peer;
  state.counters["skimage_triangles"] = peer_triangles;
  state.counters["ratio"] = peer > 0 ? best / peer : -1;
  if (peer < 0) state.SetLabel("skimage peer failed");
}
BENCHMARK(BM_calculate_mesh_128)->Arg(0)->Arg(1)->ArgName("triangles")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
