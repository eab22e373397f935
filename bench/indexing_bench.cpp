// The indexing programs on the peak lists of known cells (indexing/data/
// peak_lists.txt): per program and thread count, the time per list and the
// share of lists whose true cell is found (a solution of the true volume).
//   bextral_lists/T   Bextral's console run on the lists of cubic to monoclinic
//               lattices (every variant), on T threads (0: all)
//   bextral_triclinic/T   the triclinic search alone on the aP lists (every
//               variant, 20 lines, cells to 1000 A**3), 1 thread and T threads in
//               one run: seconds per list on each, speedup = t(1)/t(T), and the
//               share of lists whose true cell is the first solution
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/parallel_runner.h"
#include "indexing/dichotomy/bxt_main.h"

namespace {

struct peak_list { std::string name, lattice; double cell[6]{}; std::vector<double> tth; };

std::vector<peak_list> load() {
  std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/indexing/data/peak_lists.txt");
  std::vector<peak_list> out;
  peak_list cur;
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "LIST") { cur = peak_list{}; in >> cur.name; }
    else if (key == "LATTICE") in >> cur.lattice;
    else if (key == "CELL") for (double& v : cur.cell) in >> v;
    else if (key == "END") out.push_back(cur);
    else if (!key.empty() && std::isdigit(static_cast<unsigned char>(key[0]))) cur.tth.push_back(std::stod(key));
  }
  return out;
}

double volume_of(const double* p) {
  const double d = M_PI / 180, ca = std::cos(p[3] * d), cb = std::cos(p[4] * d), cg = std::cos(p[5] * d);
  return p[0] * p[1] * p[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
}

void bextral_lists(benchmark::State& state) {
  const auto lists = load();
  const auto dir = std::filesystem::temp_directory_path() / "indexing_bench";
  std::filesystem::create_directories(dir);
  set_runner_threads(static_cast<int>(state.range(0)));
  int runs = 0, found = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    runs = found = 0;
    for (const auto& p : lists) {
      if (p.lattice == "aP") continue;
      const int n = std::min<int>(20, static_cast<int>(p.tth.size()));
      const std::string err = p.name.find("zero") != std::string::npos ? "0.1 5 0 1 1"
                              : p.name.find("impurity") != std::string::npos ? "0.04 5 -2 0 0"
                                                                             : "0.04 5";
      std::ostringstream t;
      t << p.name << "\n" << n << " 2 1 1 1 1 1 0\n25 25 25 0 1500 90 125\n1.540598 0 0 0\n" << err << "\n";
      for (double v : p.tth) t << v << "\n";
      const std::string path = (dir / (p.name + ".bxr")).string();
      std::ofstream(path) << t.str();
      bextral::bextral_run(path, false);
      ++runs;
      std::ifstream u((dir / (p.name + ".ucp")).string());
      std::string line;
      int k = 0;
      const double v = volume_of(p.cell);
      while (std::getline(u, line))
        if (++k > 6 && line.size() >= 71 && std::fabs(std::stod(line.substr(60, 11)) - v) < 0.005 * v) {
          ++found;
          break;
        }
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  set_runner_threads(0);
  state.counters["lists"] = runs;
  state.counters["success"] = runs ? static_cast<double>(found) / runs : 0;
  state.counters["s_per_list"] = runs ? seconds / runs : 0;
}

// One run of the triclinic search alone on an aP list; true when its first
// solution has the true volume.
bool triclinic_run(const peak_list& p, const std::filesystem::path& dir) {
  const std::string err = p.name.find("zero") != std::string::npos       ? "0.03 5 0 0 1"
                          : p.name.find("impurity") != std::string::npos ? "0.02 5 -2 0 0"
                          : p.name.find("errors") != std::string::npos   ? "0.03 5"
                                                                         : "0.01 5";
  std::ostringstream t;
  t << p.name << "\n20 2 0 0 0 0 0 1\n25 25 25 0 1000 90 125\n1.540598 0 0 0\n" << err << "\n";
  for (double v : p.tth) t << v << "\n";
  const std::string path = (dir / (p.name + ".bxr")).string();
  std::ofstream(path) << t.str();
  bextral::bextral_run(path, false);
  std::ifstream u((dir / (p.name + ".ucp")).string());
  std::string line;
  int k = 0;
  while (std::getline(u, line))
    if (++k > 6 && line.size() >= 71) return std::fabs(std::stod(line.substr(60, 11)) - volume_of(p.cell)) < 0.005 * volume_of(p.cell);
  return false;
}

void bextral_triclinic(benchmark::State& state) {
  const auto lists = load();
  const auto dir = std::filesystem::temp_directory_path() / "indexing_bench";
  std::filesystem::create_directories(dir);
  const int threads = static_cast<int>(state.range(0));
  double one = 0, many = 0;
  int runs = 0, found = 0;
  for (auto _ : state) {
    runs = found = 0;
    for (const auto& p : lists) {
      if (p.lattice != "aP") continue;
      set_runner_threads(1);
      auto t0 = std::chrono::steady_clock::now();
      found += triclinic_run(p, dir);
      one += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      set_runner_threads(threads);
      t0 = std::chrono::steady_clock::now();
      triclinic_run(p, dir);
      many += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      ++runs;
    }
  }
  set_runner_threads(0);
  const double n = runs * static_cast<double>(state.iterations());
  state.counters["lists"] = runs;
  state.counters["success"] = runs ? static_cast<double>(found) / runs : 0;
  state.counters["s_per_list_1"] = n > 0 ? one / n : 0;
  state.counters["s_per_list_T"] = n > 0 ? many / n : 0;
  state.counters["speedup"] = many > 0 ? one / many : 0;
}

}  // namespace

BENCHMARK(bextral_triclinic)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(bextral_lists)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
