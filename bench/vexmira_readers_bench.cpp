// Vexmira's instrument-code, GSAS and vendor readers on 50,000-point files
// (goal under 50 ms each, through the dispatcher) beside xylib's load_file
// on the same file where xylib reads the format (DMC/HRPT as riet7,
// PANalytical UDF, XRDML), and beside reading the lines alone for GSAS.
#include <benchmark/benchmark.h>
#include <xylib/xylib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/gui/script.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace {
namespace fs = std::filesystem;
constexpr int points = 50000;

std::string fmt(const char* f, double a, double b = 0) {
  char t[64];
  std::snprintf(t, sizeof t, f, a, b);
  return t;
}

float count(int i) { return static_cast<float>(1000 + (i * 7919) % 5000); }

// The same counts in each family's layout.
std::string dmc_text() {
  std::string s = "HRPT, bench\nlambda=  1.49400\n   2.000   0.002 101.998 1., sample=\"x\"\n";
  for (int i = 0; i < points; ++i) s += fmt("%8.0f", count(i)) + ((i + 1) % 10 == 0 ? "\n" : "");
  for (int i = 0; i < points; ++i) s += fmt("%8.1f", std::sqrt(count(i))) + ((i + 1) % 10 == 0 ? "\n" : "");
  return s;
}
std::string udf_text() {
  std::string s = "SampleIdent,bench,/\nLabdaAlpha1, 1.540598,/\nDataAngleRange,   2.0000, 101.998,/\n"
                  "ScanStepSize, 0.002,/\nRawScan\n";
  for (int i = 0; i < points; ++i) s += fmt("%8.0f", count(i)) + ((i + 1) % 8 == 0 ? "\n" : ",");
  return s;
}
std::string xrdml_text() {
  std::string s = "<?xml version=\"1.0\"?>\n<xrdMeasurements><xrdMeasurement><scan><dataPoints>\n"
                  "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>2.0</startPosition>\n"
                  "<endPosition>101.998</endPosition>\n</positions>\n<intensities unit=\"counts\">";
  for (int i = 0; i < points; ++i) s += fmt("%.0f ", count(i));
  return s + "</intensities>\n</dataPoints></scan></xrdMeasurement></xrdMeasurements>\n";
}
std::string gsas_text() {
  std::string s = "bench\nBANK 1 50000 10000 CONST 200.0 0.2 0 0 ESD\n";
  for (int i = 0; i < points; ++i) s += fmt("%8.0f%8.0f", count(i), std::sqrt(count(i))) + ((i + 1) % 5 == 0 ? "\n" : "");
  return s;
}

struct family {
  const char* name;
  int format;
  std::string (*text)();
  const char* xylib;  // nullptr: no xylib reader of the format
};
const family families[] = {
    {"dmc.dat", 8, dmc_text, "riet7"},
    {"scan.udf", 13, udf_text, "philips_udf"},
    {"scan.xrdml", 13, xrdml_text, "xrdml"},
    {"bank.gss", 11, gsas_text, nullptr},
};

fs::path file_of(const family& f) {
  const fs::path dir = fs::temp_directory_path() / "vexmira_readers_bench";
  fs::create_directories(dir);
  const fs::path path = dir / f.name;
  if (!fs::exists(path)) std::ofstream(path, std::ios::binary) << f.text();
  return path;
}

void store() {
  auto& p = vexmira::vexmira_params;
  vexmira::deallocate_arrays();
  p = vexmira::params{};
  p.Max_Patterns = 6;
  p.Max_Points = points;
  p.Max_Refl = 10;
  vexmira::allocate_arrays();
  p.sigY.allocate(points, 1);
  p.sigma.allocate(6);
  p.raw_sigma.allocate(6);
  p.eps = 1.0e-6f;
  p.command_line_loading = 1;
  p.gsas_kind = 1;
}

void vexmira_read(benchmark::State& state) {
  const family& f = families[state.range(0)];
  state.SetLabel(f.name);
  const fs::path path = file_of(f);
  kit::model::script s;
  store();
  auto& p = vexmira::vexmira_params;
  for (auto _ : state) {
    state.PauseTiming();
    store();
    state.ResumeTiming();
    p.data_file_name = path.string();
    p.data_file_format = f.format;
    vexmira::readers::lecture_fichier();
  }
  if (p.read_ok != 1 || p.nombre_de_points(1) != points) state.SkipWithError("not read");
}

void xylib_peer(benchmark::State& state) {
  const family& f = families[state.range(0)];
  state.SetLabel(f.name);
  const fs::path path = file_of(f);
  if (f.xylib == nullptr) {
    // No xylib reader: the lines alone.
    for (auto _ : state) {
      std::ifstream in(path);
      std::string line;
      std::size_t n = 0;
      while (std::getline(in, line)) n += line.size();
      benchmark::DoNotOptimize(n);
    }
    return;
  }
  for (auto _ : state) {
    void* ds = xylib_load_file(path.string().c_str(), f.xylib, nullptr);
    if (ds == nullptr) {
      state.SkipWithError("xylib cannot read the file");
      return;
    }
    benchmark::DoNotOptimize(xylib_count_rows(xylib_get_block(ds, 0), 2));
    xylib_free_dataset(ds);
  }
}

}  // namespace

BENCHMARK(vexmira_read)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(xylib_peer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
