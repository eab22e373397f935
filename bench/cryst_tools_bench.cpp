// The plotter's hkl list at its largest usual size: about 10^5 reflections of a
// 32 A cubic cell in P -1, 2theta 0 to 120 degrees at 1.5406 A, generated,
// sorted and formatted as gen_hkl.out. Beside it cctbx's miller.build_set of
// the same cell with its d-spacings sorted (cryst_tools_peer.py, system Python):
//   counters reflections, ours_s, cctbx_s, ratio = ours / cctbx.
// The goal: under 1 s for the list.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>

#include "bench_peer.h"
#include "plotter_classic/cryst_tools/cryst_tools.h"

namespace {

void hkl_list(benchmark::State& state) {
  namespace ct = vexmira::cryst_tools;
  auto& m = ct::hkl_gen_module;
  ct::definition_space_groups();
  m.hkl_cell_lengths = vec3f{{32, 32, 32}};
  m.hkl_cell_angles = vec3f{{90, 90, 90}};
  m.hkl_wavelength = 1.5406f;
  m.hkl_two_theta_min = 0;
  m.hkl_two_theta_max = 120;
  m.hkl_symbol = "P -1";
  m.hkl_group_number = 2;
  double best = 1e9;
  std::size_t size = 0;
  for (auto _ : state) {
    const auto t = std::chrono::steady_clock::now();
    const std::string list = ct::generate_hkl_list();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    size = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  std::string out;
  double peer = 0;
  long peer_count = 0;
  if (run_peer({SUITE_BENCH_DIR "/cryst_tools_peer.py"}, out)) std::istringstream(out) >> peer_count >> peer;
  state.counters["reflections"] = m.hkl_count;
  state.counters["cctbx_reflections"] = static_cast<double>(peer_count);
  state.counters["ours_s"] = best;
  state.counters["cctbx_s"] = peer;
  state.counters["ratio"] = peer > 0 ? best / peer : 0;
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(hkl_list)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
