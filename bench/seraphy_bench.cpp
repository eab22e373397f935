// Seraphy's zone search on the peak lists of known cells (indexing/data/
// peak_lists.txt, the lists of 20 lines or more, all 40-line capable): the
// whole console run per list (reader, line reduction, zone search and its
// second pass), on one thread and on all, with the ratio of the two.
//   seraphy_zone_search/NQ   (NQ 0: the default line pairs; 12: NQ1 = NQ2 = 12)
//                         s_1: seconds per list on one thread; s_n: on all;
//                         ratio: s_1 / s_n; slowest: the slowest list on all
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/parallel_runner.h"
#include "indexing/zones/seraphy.h"

namespace {

struct peak_list { std::string name; std::vector<double> tth; };

std::vector<peak_list> load() {
  std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/indexing/data/peak_lists.txt");
  std::vector<peak_list> out;
  peak_list cur;
  for (std::string line; std::getline(f, line);) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "LIST") cur = peak_list{}, in >> cur.name;
    else if (key == "END") { if (cur.tth.size() >= 20) out.push_back(cur); }
    else if (!key.empty() && std::isdigit(static_cast<unsigned char>(key[0]))) cur.tth.push_back(std::stod(key));
  }
  return out;
}

// One folder per list, its SERAPHY_INP.DAT written once (FMAX 40: every line
// used); nq > 0 sets NQ1 = NQ2 = nq (more line pairs, up to 200 zones).
std::vector<std::filesystem::path> folders(const std::vector<peak_list>& lists, int nq) {
  std::vector<std::filesystem::path> out;
  const auto root = std::filesystem::temp_directory_path() / ("seraphy_bench_" + std::to_string(nq));
  char card1[81];
  std::snprintf(card1, sizeof card1, "%34s%2d%2d", "", nq, nq);
  for (const auto& p : lists) {
    const auto d = root / p.name;
    std::filesystem::create_directories(d);
    std::ofstream f(d / "SERAPHY_INP.DAT");
    f << p.name << "\n" << (nq > 0 ? card1 : "") << "\n" << std::string(40, ' ') << "      40.0\n";
    for (std::size_t i = 0; i < p.tth.size(); ++i) {
      char b[16];
      std::snprintf(b, sizeof b, "%10.5f", p.tth[i]);
      f << b << ((i % 8 == 7 || i + 1 == p.tth.size()) ? "\n" : "");
    }
    f << "\nEND\n";
    out.push_back(d);
  }
  return out;
}

void seraphy_zone_search(benchmark::State& state) {
  const auto lists = load();
  const auto dirs = folders(lists, static_cast<int>(state.range(0)));
  double s1 = 0, sn = 0, slowest = 0;
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      const int threads = pass == 0 ? 1 : runner_default_threads();
      const auto t0 = std::chrono::steady_clock::now();
      for (const auto& d : dirs) {
        const auto l0 = std::chrono::steady_clock::now();
        seraphy::seraphy_run(d.string(), false, threads);
        if (pass == 1) slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - l0).count());
      }
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / dirs.size();
      (pass == 0 ? s1 : sn) = s;
    }
  }
  state.counters["lists"] = static_cast<double>(dirs.size());
  state.counters["threads"] = runner_default_threads();
  state.counters["s_1"] = s1;
  state.counters["s_n"] = sn;
  state.counters["ratio"] = sn > 0 ? s1 / sn : 0;
  state.counters["slowest"] = slowest;
}

}  // namespace

BENCHMARK(seraphy_zone_search)->Arg(0)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
