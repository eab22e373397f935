// vistalon: the continuous read of the program on the scripted model: the
// processor time an idle program spends (goal: under 5 % of one CPU), and a
// 1,000-atom scene read again and drawn after it changed (goal: 0.3 s).
#include <benchmark/benchmark.h>

#include "bench_clock.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "viewer/glimor_display.h"
#include "viewer/glimor_io.h"
#include "viewer/wvistalon.h"

namespace {

namespace fs = std::filesystem;

// The file name carries the process id, so two runs at once do not share a scene; both benchmarks
// of one process write the same path, and each removes it when done. The stream closes on return,
// so the text is complete before a caller reads it.
fs::path scene_with(int atoms) {
  const fs::path p = fs::temp_directory_path() / ("vistalon_bench_" + std::to_string(::getpid()) + ".zvt");
  std::ofstream out(p);
  out << "CELL 20 20 20 90 90 90\nSPACEG P 1\n";
  // The fixed seed gives the same coordinates on every run.
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  // Even i writes Ti and odd i writes O, so 1,000 atoms give 500 of each for the CONN line to
  // pair.
  for (int i = 0; i < atoms; ++i) out << "ATOM A" << i + 1 << " " << (i % 2 ? "O" : "Ti") << " " << u(gen) << " " << u(gen) << " " << u(gen) << "\n";
  out << "CONN Ti O 0 2.0\n";
  return p;
}


void BM_idle_continuous_read(benchmark::State& state) {
  const fs::path p = scene_with(1000);
  for (auto _ : state) {
    // Both hold the starting readings first, then the differences; the script's steps capture them
    // by reference, so they must outlive the program's run below.
    double cpu = 0, wall = 0;
    kit::model::script s;
    s.advance(2000).check(101, 1208, true).then([&] {
      cpu = cpu_seconds();
      wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    });
    s.idle(100);
    s.then([&] {
      cpu = cpu_seconds() - cpu;
      wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() - wall;
    });
    s.check(101, 1208, false).command(40007);
    wvistalon::scene_file_name = p.string();
    wvistalon::vistalon_program();
    state.counters["idle_cpu_fraction"] = cpu / wall;
    // 1 is the limit: a fraction of 0.02 gives 0.4.
    state.counters["goal_5pct_over"] = cpu / wall / 0.05;
  }
  fs::remove(p);
}
BENCHMARK(BM_idle_continuous_read)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_reread_1000_atoms(benchmark::State& state) {
  const fs::path p = scene_with(1000);
  for (auto _ : state) {
    double ms = 0;
    kit::model::script s;
    s.advance(2000).then([&] {
      // This clock leaves out the program's start and end, which the benchmark's own real time
      // includes.
      const auto t0 = std::chrono::steady_clock::now();
      glimor_io::read_zvt_file(p.string());
      glimor_display::display();
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    });
    s.command(40007);
    wvistalon::scene_file_name = p.string();
    wvistalon::vistalon_program();
    // Each iteration overwrites the counters, so the last of the three is reported, not a mean.
    state.counters["reread_and_draw_ms"] = ms;
    state.counters["goal_300ms_over"] = ms / 300;
  }
  fs::remove(p);
}
BENCHMARK(BM_reread_1000_atoms)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
