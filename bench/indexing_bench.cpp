// The indexing programs on the peak lists of known cells (indexing/data/
// peak_lists.txt): per program and thread count, the time per list and the
// share of lists whose true cell is found (a solution of the true volume).
//   bextral_lists/T   Bextral's console run on the lists of cubic to monoclinic
//               lattices (every variant), on T threads (0: all)
//   seraphy_lists/T   Seraphy's zone search and lattice stage (the program's
//               problem loop with its second pass) on every list of 20 lines or
//               more; found: a most probable solution or the selected
//               high-symmetry lattice of the true volume
//   plinnar_lists   Plinnar's console program (cubic to orthorhombic tests, the
//               evaluation, the repeated refinement) on the lists of cubic to
//               orthorhombic lattices (every variant, 25 lines, wider tolerances for
//               2-theta errors and zero shifts); found: the last refined cell of the
//               condensed listing has the true (conventional) volume; slowest: the
//               longest run of one list (goal: under 1 s)
//   plinnar_triclinic/T/F   Plinnar's console program with the triclinic test
//               (TRIC=1, MONO=0, VOL=-1000) on the aP lists, 1 thread and T threads
//               in one run: seconds per list on each, speedup = t(1)/t(T), the
//               slowest one-thread run (goal: under 2 s) and the share of lists
//               whose last refined cell has the true volume; F = 1 makes IQ
//               unreachable so that every assignment is tried
//   plinnar_monoclinic/T/F   Plinnar's console program with the monoclinic
//               test on the mP and mC lists, 1 thread and T threads in one run:
//               seconds per list on each, speedup = t(1)/t(T), the slowest
//               one-thread run (goal: under 1 s) and the share of lists whose last
//               refined cell has the true volume; F = 0 the negative-VOL mode
//               (VOL=-1000), F = 1 MONO=130 with all seven base-line sets and IQ
//               out of reach, so that every general-test system is tried
//   bextral_blind/T/L   Bextral's console run, every system searched, on the
//               blind-run set (small cells, cubic to orthorhombic, Cu and Mo), on T
//               threads with bextral.ini's triclinic time limit L s (0: none): the
//               slowest and mean run, the runs the limit stopped, the runs that
//               ended by themselves within 60 s (goal: all)
//   bextral_triclinic/T   the triclinic search alone on the aP lists (every
//               variant, 20 lines, cells to 1000 A**3), 1 thread and T threads in
//               one run: seconds per list on each, speedup = t(1)/t(T), and the
//               share of lists whose true cell is the first solution
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/parallel_runner.h"
#include "indexing/dichotomy/bxt_main.h"
#include "indexing/trial/plinnar_driver.h"
#include "indexing/zones/seraphy.h"

namespace {

struct peak_list { std::string name, lattice, variant; double cell[6]{}; double wave = 1.540598; std::vector<double> tth; };

std::vector<peak_list> load(const char* file = "peak_lists.txt") {
  std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/indexing/data/" + file);
  std::vector<peak_list> out;
  peak_list cur;
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "LIST") { cur = peak_list{}; in >> cur.name; }
    else if (key == "LATTICE") in >> cur.lattice;
    else if (key == "VARIANT") in >> cur.variant;
    else if (key == "WAVE") in >> cur.wave;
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

bool seraphy_finds(const peak_list& p) {
  auto st = std::make_unique<seraphy::seraphy_state>();
  char w[16];
  std::snprintf(w, sizeof w, "%10.6f", 1.540598);
  std::string card1(80, ' ');
  card1[0] = '9';
  card1.replace(20, 10, w);
  st->cards = {p.name, card1, ""};
  std::string card;
  const std::size_t n = std::min<std::size_t>(40, p.tth.size());
  for (std::size_t i = 0; i < n; ++i) {
    char b[16];
    std::snprintf(b, sizeof b, "%10.5f", p.tth[i]);
    card += b;
    if (card.size() == 80 || i + 1 == n) st->cards.push_back(card), card.clear();
  }
  st->cards.emplace_back("");
  st->cards.emplace_back("END");
  st->lines.input_unit = 15;
  st->evaln.eval_range = 4;
  int NZ1 = 0, NZ2 = 0, NR = 0, NSOLMX = 0, NTST = 0, pass = 0, given = 0;
  float WMOL = 0, DOBS = 0, PRNTMR = 0, PRNTLN = 0;
  if (!seraphy::reader(*st, NZ1, NZ2, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST)) return false;
  for (;;) {
    if (st->lines.n_lines < 11) return false;
    ++pass;
    given = 0;
    seraphy::aaito1(*st, NZ1, NZ2, NR, seraphy::zone_rows, NTST, pass);
    if (st->temres.n_combos == 0) break;
    seraphy::anito2(*st, given, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST, pass);
    if (pass != 1) break;
    NR = 0;
  }
  const double v = volume_of(p.cell);
  const float* sc = st->hisym.sym_cand;
  if (sc[2 * 12] > 0.1f && sc[3 * 12] > 0.9f * static_cast<float>(st->lines.n_lines) &&
      std::fabs(sc[5 * 12] - v) < 0.005 * v)
    return true;
  for (int i = 1; i <= seraphy::roster_rows; ++i) {
    if (st->temres.ros(i, 12) <= 0) continue;
    for (int c = 1; c <= 10; ++c) st->lines.work[c] = st->temres.ros(i, c);
    float vol = 0;
    seraphy::untcel(*st, WMOL, DOBS, vol, 0);
    if (std::fabs(vol - v) < 0.005 * v) return true;
  }
  return false;
}

void seraphy_lists(benchmark::State& state) {
  const auto lists = load();
  set_runner_threads(static_cast<int>(state.range(0)));
  int runs = 0, found = 0;
  double seconds = 0, slowest = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    runs = found = 0;
    for (const auto& p : lists) {
      if (p.tth.size() < 20) continue;
      const auto t1 = std::chrono::steady_clock::now();
      found += seraphy_finds(p);
      ++runs;
      slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count());
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  set_runner_threads(0);
  state.counters["lists"] = runs;
  state.counters["success"] = runs ? static_cast<double>(found) / runs : 0;
  state.counters["s_per_list"] = runs ? seconds / runs : 0;
  state.counters["slowest"] = slowest;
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

// The blind runs (indexing/data/blind_runs.txt, tools/make_blind_run_set.py):
// small cells, cubic to orthorhombic, Cu and Mo, every system searched, as a
// user's first run on an unknown pattern; L > 0 sets bextral.ini's triclinic
// time limit to L s. Per run the seconds; counters: the slowest run, the mean,
// the runs the limit stopped and the runs that ended within 60 s.
void bextral_blind(benchmark::State& state) {
  const auto lists = load("blind_runs.txt");
  const auto dir = std::filesystem::temp_directory_path() / "indexing_bench_blind";
  std::filesystem::create_directories(dir);
  const int threads = static_cast<int>(state.range(0));
  const int limit = static_cast<int>(state.range(1));
  const auto home = std::filesystem::current_path();
  std::filesystem::current_path(dir);  // bextral.ini is read from the current directory
  if (limit > 0)
    std::ofstream("bextral.ini") << "[SEARCH]\ntriclinic_time_limit = " << limit << "\n";
  else
    std::filesystem::remove("bextral.ini");
  set_runner_threads(threads);
  double slowest = 0, total = 0;
  int runs = 0, stopped = 0, within = 0;
  for (auto _ : state) {
    for (const auto& p : lists) {
      std::ostringstream t;
      t << p.name << "\n" << p.tth.size() << " 2 1 1 1 1 1 1\n25 25 25 0 1500 90 125\n" << p.wave << " 0 0 0\n0.02 10\n";
      for (double v : p.tth) t << v << "\n";
      const std::string path = (dir / (p.name + ".bxr")).string();
      std::ofstream(path) << t.str();
      const auto t0 = std::chrono::steady_clock::now();
      bextral::bextral_run(path, false);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::ifstream ind((dir / (p.name + ".ind")).string());
      const std::string listing((std::istreambuf_iterator<char>(ind)), std::istreambuf_iterator<char>());
      const bool by_limit = listing.find("TRICLINIC SEARCH STOPPED: THE TIME LIMIT") != std::string::npos;
      std::fprintf(stderr, "  %-10s %8.1f s%s\n", p.name.c_str(), s, by_limit ? "  (time limit)" : "");
      slowest = std::max(slowest, s);
      total += s;
      stopped += by_limit;
      within += s <= 60 && !by_limit;
      ++runs;
    }
  }
  set_runner_threads(0);
  std::filesystem::current_path(home);
  state.counters["lists"] = runs;
  state.counters["slowest_s"] = slowest;
  state.counters["mean_s"] = runs ? total / runs : 0;
  state.counters["stopped_by_limit"] = stopped;
  state.counters["ended_within_60s"] = within;
}

// One Plinnar run of a list; true when its last refined cell has the true volume.
bool plinnar_finds(const peak_list& p, const std::filesystem::path& dir, const char* extra = "") {
  std::ostringstream t;
  t << p.name << "\n";
  char b[32];
  for (std::size_t i = 0; i < std::min<std::size_t>(25, p.tth.size()); ++i) {
    std::snprintf(b, sizeof b, "%12.5f\n", p.tth[i]);
    t << b;
  }
  const char* tol = p.variant == "zero" ? "D1=0.0005,D2=0.0010," : p.variant == "errors" ? "D1=0.0003,D2=0.0006," : "";
  if (*extra)
    t << "0.0\nCHOICE=3,WAVE=" << p.wave << ",\n" << extra << "CEM=25.," << tol << "END*\n";
  else
    t << "0.0\nCHOICE=3,WAVE=" << p.wave << ",\nVOL=2000.,CEM=25.," << tol << "END*\n";
  const std::string path = (dir / (p.name + ".inp")).string();
  std::ofstream(path) << t.str();
  plinnar::plinnar_front front;
  plinnar::plinnar_run run;
  plinnar::plinnar_program(front, path, &run);
  const std::string& cnd = run.io.cnd;
  const auto at = cnd.rfind("  UNIT CELL VOLUME =");
  if (at == std::string::npos) return false;
  const double v = std::stod(cnd.substr(at + 20, 10)), want = volume_of(p.cell);
  return std::fabs(v - want) < 0.005 * want;
}

void plinnar_lists(benchmark::State& state) {
  const auto lists = load();
  const auto dir = std::filesystem::temp_directory_path() / "indexing_bench";
  std::filesystem::create_directories(dir);
  static const std::string lattices = " cP cI cF tP tI hP hR oP oC oI ";
  int runs = 0, found = 0;
  double seconds = 0, slowest = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    runs = found = 0;
    for (const auto& p : lists) {
      if (lattices.find(" " + p.lattice + " ") == std::string::npos) continue;
      const auto t1 = std::chrono::steady_clock::now();
      found += plinnar_finds(p, dir);
      ++runs;
      slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count());
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["lists"] = runs;
  state.counters["success"] = runs ? static_cast<double>(found) / runs : 0;
  state.counters["s_per_list"] = runs ? seconds / runs : 0;
  state.counters["slowest"] = slowest;
}

// Plinnar's triclinic stage on the aP lists (TRIC=1, MONO=0, negative VOL:
// the cells to 1000 A**3, halved first), each list on 1 thread and on T
// threads in one run.
void plinnar_triclinic(benchmark::State& state) {
  const auto lists = load();
  const auto dir = std::filesystem::temp_directory_path() / "indexing_bench";
  std::filesystem::create_directories(dir);
  const int threads = static_cast<int>(state.range(0));
  double one = 0, many = 0, slowest = 0;
  int runs = 0, found = 0;
  // Second argument 1: IQ out of reach, so every assignment is tried (the
  // throughput of the search itself, no list stops at a first solution).
  const char* keys = state.range(1) ? "TRIC=1,MONO=0,VOL=-1000.,IQ=30," : "TRIC=1,MONO=0,VOL=-1000.,";
  for (auto _ : state) {
    runs = found = 0;
    for (const auto& p : lists) {
      if (p.lattice != "aP") continue;
      set_runner_threads(1);
      auto t0 = std::chrono::steady_clock::now();
      found += plinnar_finds(p, dir, keys);
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      one += t;
      slowest = std::max(slowest, t);
      set_runner_threads(threads);
      t0 = std::chrono::steady_clock::now();
      plinnar_finds(p, dir, keys);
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
  state.counters["slowest_1"] = slowest;
  state.counters["speedup"] = many > 0 ? one / many : 0;
}

// Plinnar's monoclinic stage on the mP and mC lists, each list on 1 thread and
// on T threads in one run.
void plinnar_monoclinic(benchmark::State& state) {
  const auto lists = load();
  const auto dir = std::filesystem::temp_directory_path() / "indexing_bench";
  std::filesystem::create_directories(dir);
  const int threads = static_cast<int>(state.range(0));
  double one = 0, many = 0, slowest = 0;
  int runs = 0, found = 0;
  const char* keys = state.range(1) ? "MONO=130,MONOSET=7,IQ=30,VOL=2000.," : "VOL=-1000.,";
  for (auto _ : state) {
    runs = found = 0;
    for (const auto& p : lists) {
      if (p.lattice != "mP" && p.lattice != "mC") continue;
      set_runner_threads(1);
      auto t0 = std::chrono::steady_clock::now();
      found += plinnar_finds(p, dir, keys);
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      one += t;
      slowest = std::max(slowest, t);
      set_runner_threads(threads);
      t0 = std::chrono::steady_clock::now();
      plinnar_finds(p, dir, keys);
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
  state.counters["slowest_1"] = slowest;
  state.counters["speedup"] = many > 0 ? one / many : 0;
}

}  // namespace

BENCHMARK(plinnar_triclinic)->Args({8, 0})->Args({8, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(plinnar_monoclinic)->Args({8, 0})->Args({8, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(plinnar_lists)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(seraphy_lists)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bextral_triclinic)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(bextral_lists)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bextral_blind)->Args({8, 60})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
