// vexmira_window: the two plotters' windows as a person's desktop shows them,
// the Qt back end on the display of the environment (run under xvfb-run or a
// desktop), each with its example settings (Vexmira's vexmira.set with
// Max_Points raised to 1,000,000; Vexmira-2006's qelvo040.set) and its own
// message loop: a 1,000,000-point X Y file read and drawn until its picture is
// on the screen (goal 1 s); a box dragged with the mouse over a fifth of the
// pattern, timed from the button's release to the end of the window's last
// paint, the zoomed plot on the screen (goal 0.2 s); the whole pattern drawn
// again. Each program runs in its own process (vexmira_window_driver,
// vexmira2006_window_driver), three rounds, minima; Vexmira-2006 is the peer
// of the same run: counters peer_ms and ratio (Vexmira / Vexmira-2006).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "bench_peer.h"

namespace {
namespace fs = std::filesystem;

const fs::path& work() {
  static const fs::path w = [] {
    const fs::path d = fs::temp_directory_path() / ("vexmira_window_bench." + std::to_string(getpid()));
    fs::create_directories(d / "vexmira");
    fs::create_directories(d / "suite");
    return d;
  }();
  return w;
}

const fs::path& big_file() {
  static const fs::path f = [] {
    const fs::path p = work() / "million.xy";
    std::ofstream o(p);
    char line[64];
    for (int i = 0; i < 1000000; ++i) {
      const double x = 5 + 0.0001 * i;
      const double y = 200 + 80 * std::sin(0.9 * x) + 5000 * std::exp(-std::pow((x - 40) / 0.05, 2)) +
                       static_cast<double>((static_cast<long long>(i) * 7919) % 97);
      std::snprintf(line, sizeof line, "%.4f %.2f\n", x, y);
      o << line;
    }
    return p;
  }();
  return f;
}

// The example settings in the programs' folders, Vexmira's with room for
// a million points.
void settings() {
  std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/examples/vexmira/vexmira.set");
  std::stringstream s;
  s << in.rdbuf();
  const std::string raised =
      std::regex_replace(s.str(), std::regex("Max_Points   = +[0-9]+"), "Max_Points   = 1000000");
  std::ofstream(work() / "vexmira" / "vexmira.set") << raised;
  fs::copy_file(std::string(SUITE_SOURCE_DIR) + "/examples/vexmira-2006/qelvo040.set", work() / "suite" / "qelvo040.set",
                fs::copy_options::overwrite_existing);
  setenv("VEXMIRA", (work() / "vexmira").c_str(), 1);
  setenv("QUORVEL", (work() / "suite").c_str(), 1);
}

struct times {
  double open = -1, zoom = -1, whole = -1;
  int points = 0;
  bool ok = false;
};
times run(const char* driver) {
  times t;
  std::string out;
  const fs::path here = fs::current_path();
  fs::current_path(work());
  t.ok = run_program({driver, big_file().string(), "3"}, out);
  fs::current_path(here);
  const char* at = std::strstr(out.c_str(), "window open_ms");
  if (!at || std::sscanf(at, "window open_ms %lf zoom_ms %lf whole_ms %lf points %d", &t.open, &t.zoom, &t.whole,
                         &t.points) != 4)
    t.ok = false;
  std::cout << driver << ": " << (at ? at : out.c_str());
  return t;
}

struct both {
  times ours, peer;
};
const both& measured() {
  static const both b = [] {
    both r;
    if (!std::getenv("DISPLAY")) return r;
    big_file();
    settings();
    r.ours = run(VEXMIRA_WINDOW_DRIVER);
    r.peer = run(VEXMIRA2006_WINDOW_DRIVER);
    std::error_code ec;
    fs::remove_all(work(), ec);
    return r;
  }();
  return b;
}

void report(benchmark::State& state, double times::*what) {
  const both& b = measured();
  for (auto _ : state) state.SetIterationTime((b.ours.*what) / 1000);
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run -a -s \"-screen 0 1600x1200x24\"");
    return;
  }
  if (!b.ours.ok || b.ours.points != 1000000) {
    state.SkipWithError("Vexmira's window did not draw the million points");
    return;
  }
  state.counters["peer_ms"] = b.peer.ok ? b.peer.*what : -1;
  state.counters["ratio"] = b.peer.ok && b.peer.*what > 0 ? (b.ours.*what) / (b.peer.*what) : -1;
}
void BM_window_open_and_draw_1M(benchmark::State& state) { report(state, &times::open); }
void BM_window_box_zoom_to_a_fifth(benchmark::State& state) { report(state, &times::zoom); }
void BM_window_whole_pattern_again(benchmark::State& state) { report(state, &times::whole); }
BENCHMARK(BM_window_open_and_draw_1M)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_window_box_zoom_to_a_fifth)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_window_whole_pattern_again)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
