// atoms: get_transf_list, a supercell of 100 points. The duplicate test goes
// through a hash on rounded coordinates; its peer in the same run is the
// straight scan over every point stored so far (the same result), timed on a
// 5 x 5 x 5 supercell where it still ends in reasonable time. The counters
// give the scan's time and the ratio ours / scan. Goal: the 10 x 10 x 10
// supercell (100,000 points) well under a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>

#include "atoms/geom_calculations.h"
#include "numerics/math_3d.h"
#include "numerics/math_gen.h"

namespace {

point_list hundred_points() {
  point_list pl;
  int ier = 0;
  allocate_point_list(100, pl, ier);
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int i = 0; i < 100; ++i) {
    pl.x[static_cast<std::size_t>(i)] = vec3f{{u(gen), u(gen), u(gen)}};
    pl.nam[static_cast<std::size_t>(i)] = "At" + std::to_string(i + 1);
  }
  pl.np = 100;
  return pl;
}

mat3f scaled(float n) { return mat3f::from_rows({n, 0, 0, 0, n, 0, 0, 0, n}); }

// The duplicate test as a straight scan from the last point stored down to the first.
int scan_transf_count(const mat3f& t, const point_list& in) {
  mat3f inv;
  int ifail = 0;
  matrix_inverse(t, inv, ifail);
  const mat3f w = inv.transposed();
  const int hi = static_cast<int>(t(1, 1));
  std::vector<vec3f> stored;
  for (int i = 0; i < in.np; ++i)
    for (int l1 = 0; l1 <= hi; ++l1)
      for (int l2 = 0; l2 <= hi; ++l2)
        for (int l3 = 0; l3 <= hi; ++l3) {
          const vec3f y = in.x[static_cast<std::size_t>(i)] +
                          vec3f{{static_cast<float>(l1), static_cast<float>(l2), static_cast<float>(l3)}};
          const vec3f xn = modulo_lat(w * y);
          bool dup = false;
          for (std::size_t j = stored.size(); j-- > 0;)
            if (zbelongv(stored[j] - xn)) {
              dup = true;
              break;
            }
          if (!dup) stored.push_back(xn);
        }
  return static_cast<int>(stored.size());
}

void BM_transf_list(benchmark::State& state) {
  const float n = static_cast<float>(state.range(0));
  const point_list in = hundred_points();
  point_list out;
  int ier = 0, ifail = 0;
  allocate_point_list(100 * static_cast<int>(n * n * n), out, ier);
  const bool with_peer = state.range(0) <= 5;
  double peer = 0, ours = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    get_transf_list(scaled(n), vec3f{}, in, out, ifail);
    const auto t1 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    benchmark::DoNotOptimize(out.np);
    if (with_peer) {
      const int count = scan_transf_count(scaled(n), in);
      peer += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
      if (count != out.np) state.SkipWithError("the scan and the hash disagree");
    }
  }
  state.counters["points"] = out.np;
  if (with_peer) {
    state.counters["scan_ms"] = 1e3 * peer / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / peer;
  }
}
BENCHMARK(BM_transf_list)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
