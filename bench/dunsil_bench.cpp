// dunsil: a 128^3 map from about 50,000 reflections in P 1 21/c 1 and in
// P 21 21 21 (spreading over the images and hfft), beside gemmi's map FFT on
// the same data and grid (get_f_phi_on_grid with half_l, then
// transform_f_phi_grid_to_map: pocketfft, real output; then its map statistics,
// as Dunsil's map step ends with its own); and the whole run of
// the program on the same job (reading the files, the map, the statistics, 50
// peaks, the listing and the binary map file of 16,384 records).
#include <benchmark/benchmark.h>

#include <gemmi/fourier.hpp>
#include <gemmi/math.hpp>
#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/units.h"
#include "map_calc/dnslfft.h"
#include "map_calc/dnsloperations.h"
#include "map_calc/dnslparametros.h"
#include "text/command_line.h"

namespace P = dnslparametros;

namespace {

constexpr float kCell = 30.0f;  // a cube of 30 A: four points per A give 128

struct job_data {
  std::string symbol;
  std::vector<std::array<int, 3>> h;
  std::vector<float> f, phase;  // degrees
};

// The unique reflections to d_min of a 30 A cube in the group, one of each
// orbit of the Laue class (2/m with b unique, or mmm), systematic absences
// left out, with F and phases from a fixed sequence.
job_data make_data(const std::string& symbol, float d_min) {
  job_data d;
  d.symbol = symbol;
  const bool monoclinic = symbol == "P 1 21/c 1";
  const int hmax = static_cast<int>(kCell / d_min);
  std::uint64_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>((seed >> 33) & 0xffffff) / static_cast<float>(0x1000000);
  };
  for (int h = 0; h <= hmax; ++h)
    for (int k = monoclinic ? -hmax : 0; k <= hmax; ++k)
      for (int l = monoclinic ? -hmax : 0; l <= hmax; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        if ((h * h + k * k + l * l) * d_min * d_min > kCell * kCell) continue;
        if (monoclinic) {
          // 2/m: (h k l) ~ (-h k -l) ~ (h -k l); keep k >= 0, and l >= 0 when h = 0.
          if (k < 0 || (h == 0 && l < 0)) continue;
          if ((k == 0 && l % 2 != 0) || (h == 0 && l == 0 && k % 2 != 0)) continue;
        } else {
          const int zeros = (h == 0) + (k == 0) + (l == 0);
          if (zeros == 2 && (h + k + l) % 2 != 0) continue;
        }
        d.h.push_back({h, k, l});
        d.f.push_back(1.0f + 99.0f * next());
        d.phase.push_back(360.0f * next());
      }
  return d;
}

const job_data& data(int which) {
  static const job_data p21c = make_data("P 1 21/c 1", 0.8f);
  static const job_data p212121 = make_data("P 21 21 21", 0.64f);
  return which == 0 ? p21c : p212121;
}

// The job state of a Fourier Fo synthesis of the data on a 128^3 grid.
void set_job(const job_data& d) {
  dnsloperations::init_var();
  set_crystal_cell(vec3f{{kCell, kCell, kCell}}, vec3f{{90, 90, 90}}, P::cell);
  set_spacegroup(d.symbol, P::spg);
  P::fou_type = 1;
  P::reflections.resize(d.h.size());
  for (std::size_t i = 0; i < d.h.size(); ++i) {
    map_reflection& r = P::reflections[i];
    r.h = vec3i{{d.h[i][0], d.h[i][1], d.h[i][2]}};
    r.fo = r.fc = d.f[i];
    r.phase = d.phase[i];
    r.s = 0.5f;
  }
  P::nref = static_cast<int>(d.h.size());
  P::smin = 0;
  P::smax = 1;
  P::ngrid = {128, 128, 128};
}

void BM_dunsil_map(benchmark::State& state) {
  const job_data& d = data(static_cast<int>(state.range(0)));
  set_job(d);
  for (auto _ : state) {
    dnslfft::do_fft();
    benchmark::DoNotOptimize(P::rho.data());
  }
  state.SetLabel(d.symbol + ", " + std::to_string(d.h.size()) + " reflections, 128^3");
}

// gemmi's reflections, as its map functions take them.
struct fphi_source {
  const job_data* d;
  gemmi::UnitCell cell;
  const gemmi::SpaceGroup* sg;
  std::size_t size() const { return d->h.size(); }
  std::size_t stride() const { return 1; }
  gemmi::Miller get_hkl(std::size_t i) const { return {{d->h[i][0], d->h[i][1], d->h[i][2]}}; }
  float get_f(std::size_t i) const { return d->f[i]; }
  double get_phi(std::size_t i) const { return gemmi::rad(d->phase[i]); }
  const gemmi::SpaceGroup* spacegroup() const { return sg; }
  const gemmi::UnitCell& unit_cell() const { return cell; }
};

void BM_gemmi_map(benchmark::State& state) {
  const job_data& d = data(static_cast<int>(state.range(0)));
  fphi_source src{&d, gemmi::UnitCell(kCell, kCell, kCell, 90, 90, 90), gemmi::find_spacegroup_by_name(d.symbol)};
  for (auto _ : state) {
    gemmi::FPhiGrid<float> grid = gemmi::get_f_phi_on_grid<float>(src, {{128, 128, 128}}, true);
    gemmi::Grid<float> map = gemmi::transform_f_phi_grid_to_map(std::move(grid));
    const gemmi::DataStats stats = gemmi::calculate_data_statistics(map.data);
    benchmark::DoNotOptimize(map.data.data());
    benchmark::DoNotOptimize(stats.rms);
  }
  state.SetLabel(d.symbol + ", " + std::to_string(d.h.size()) + " reflections, 128^3");
}

// The job's files in a scratch folder: the control file with a peak search of
// 50 and the binary map, the reflections file of the data.
std::filesystem::path write_job(const job_data& d, const std::string& name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("dunsil_bench_" + name);
  std::filesystem::create_directories(dir);
  std::ofstream inp(dir / "job.inp");
  inp << "titl benchmark\ncell 30 30 30 90 90 90\nspgr " << d.symbol
      << "\nfour fobs\nfile fou job.fou\nscan 50\nfile bin\nend\n";
  std::ofstream fou(dir / "job.fou");
  char line[96];
  for (std::size_t i = 0; i < d.h.size(); ++i) {
    std::snprintf(line, sizeof line, "%4d%4d%4d%10.3f%10.3f%8.2f\n", d.h[i][0], d.h[i][1], d.h[i][2], d.f[i], d.f[i],
                  d.phase[i]);
    fou << line;
  }
  return dir;
}

void BM_dunsil_whole_run(benchmark::State& state) {
  const job_data& d = data(static_cast<int>(state.range(0)));
  const std::filesystem::path dir = write_job(d, std::to_string(state.range(0)));
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const char* argv[] = {"dunsil", "job.inp"};
  init_command_line(2, argv);
  std::string console;
  unit_capture_stdout(&console);
  int status = 0;
  for (auto _ : state) status |= dnsloperations::run_dunsil();
  unit_capture_stdout(nullptr);
  std::filesystem::current_path(home);
  std::filesystem::remove_all(dir);
  if (status != 0) state.SkipWithError("the run ended in error");
  state.SetLabel(d.symbol + ": read, map, statistics, 50 peaks, listing, .bin");
}

}  // namespace

BENCHMARK(BM_dunsil_map)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_gemmi_map)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_dunsil_whole_run)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
