// Vexmira's instrument-code, GSAS and vendor text readers on 50,000-point
// files (goal under 50 ms each, through the dispatcher) beside xylib's
// load_file of the same file where xylib reads the layout (DMC/HRPT as
// riet7, PANalytical UDF, XRDML, CPI; the column layouts GSAS FXYE,
// PANalytical CSV and Rigaku text as xylib's text format), and beside
// reading the lines alone where it does not. After the runs the table of
// ratios (our shortest processor time of five repetitions over the peer's,
// same run: the machine's load left out).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xylib/xylib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_ratio.h"
#include "kit/gui/script.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace {
namespace fs = std::filesystem;
// The headers below repeat this size as text: 50000 in the BANK and CSV lines, and 101.998 as the
// last angle, 2 + 0.002 * 49999. A change here has to be carried into them.
constexpr int points = 50000;

// Hands all three doubles to snprintf whatever the format uses; surplus arguments are ignored. The
// format may therefore hold up to three floating conversions, but no %d.
std::string fmt(const char* f, double a, double b = 0, double c = 0) {
  char t[96];
  std::snprintf(t, sizeof t, f, a, b, c);
  return t;
}

// Gives whole counts from 1000 to 5999, such as 3919 for i = 1. They are always four digits wide,
// so they fit the fixed columns, and the product stays below 400 million, within an int.
float count(int i) { return static_cast<float>(1000 + (i * 7919) % 5000); }
double angle(int i) { return 2.0 + 0.002 * i; }
// Values `per` to a line.
template <class F>
std::string records(int per, F value) {
  std::string s;
  // The second condition closes the last line when points is not a multiple of per, so the text
  // always ends with a line break.
  for (int i = 0; i < points; ++i) s += value(i) + ((i + 1) % per == 0 || i + 1 == points ? "\n" : "");
  return s;
}

// The same counts in each family's layout.
std::string free_text() {  // INSTRM 0
  return "   2.000   0.002 101.998 bench\n" + records(10, [](int i) { return fmt("%8.0f", count(i)); });
}
std::string dmc_text() {  // INSTRM 8
  // Two blocks of equal length: first the counts, then their square roots as deviations, 62.6
  // beside the count 3919.
  return "HRPT, bench\nlambda=  1.49400\n   2.000   0.002 101.998 1., sample=\"x\"\n" +
         records(10, [](int i) { return fmt("%8.0f", count(i)); }) +
         records(10, [](int i) { return fmt("%8.1f", std::sqrt(count(i))); });
}
std::string timed_text() {  // INSTRM 11
  return "l1\nl2\nl3\nl4\n   2.000   0.002 101.998\n" +
         records(5, [](int i) { return fmt("%6.0f%10.0f", 1.0 + i % 2, count(i)); });
}
std::string gsas_esd_text() {
  // Five pairs of count and deviation to a record give the 10,000 records named in the header.
  // GSAS angles are in hundredths of a degree, so 200.0 and 0.2 are the start 2.0 and the step
  // 0.002.
  return "bench\nBANK 1 50000 10000 CONST 200.0 0.2 0 0 ESD\n" +
         records(5, [](int i) { return fmt("%8.0f%8.0f", count(i), std::sqrt(count(i))); });
}
std::string gsas_fxye_text() {
  // One point to a record here, so both numbers in the header are 50000; the angle is multiplied
  // by 100 for the same unit.
  return "bench\n# a comment\nBANK 1 50000 50000 CONST 200.0 0.2 0 0 FXYE\n" +
         records(1, [](int i) { return fmt("%.3f %.0f %.2f", 100.0 * angle(i), count(i), std::sqrt(count(i))); });
}
std::string cpi_text() {
  return "SIETRONICS XRD SCAN\n2.000\n101.998\n0.002\nCu\n1.54056\nbench\nSCANDATA\n" +
         records(1, [](int i) { return fmt("%.0f", count(i)); });
}
std::string udf_text() {
  return "SampleIdent,bench,/\nLabdaAlpha1, 1.540598,/\nDataAngleRange,   2.0000, 101.998,/\n"
         "ScanStepSize, 0.002,/\nRawScan\n" +
         records(8, [](int i) { return fmt("%8.0f", count(i)) + ((i + 1) % 8 == 0 || i + 1 == points ? "" : ","); });
}
std::string csv_text() {
  return "Title 1,bench\nNo. of points, 50000\n[Scan points]\nAngle,Intensity\n" +
         records(1, [](int i) { return fmt("%.4f,%.1f", angle(i), count(i)); });
}
std::string rigaku_text() {
  return "Sample\tbench\nStart\t2.000\nStep\t0.002\n" +
         records(1, [](int i) { return fmt("%.3f\t%.0f", angle(i), count(i)); });
}
std::string xrdml_text() {
  return "<?xml version=\"1.0\"?>\n<xrdMeasurements><xrdMeasurement><scan><dataPoints>\n"
         "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>2.0</startPosition>\n"
         "<endPosition>101.998</endPosition>\n</positions>\n<intensities unit=\"counts\">" +
         records(points, [](int i) { return fmt("%.0f ", count(i)); }) +
         "</intensities>\n</dataPoints></scan></xrdMeasurement></xrdMeasurements>\n";
}

// One row of the table: the file to write, the format number given to our reader, the function
// that makes the text and the peer's reader. The text is made only when the file is first needed.
struct family {
  const char* name;
  int format;
  std::string (*text)();
  const char* xylib;  // nullptr: no xylib reader of the layout, the lines alone
};
const family families[] = {
    {"free.dat", 2, free_text, nullptr},         {"dmc.dat", 8, dmc_text, "riet7"},
    {"timed.dat", 10, timed_text, nullptr},      {"esd.gss", 11, gsas_esd_text, nullptr},
    {"bank.fxye", 11, gsas_fxye_text, "text"},   {"scan.cpi", 12, cpi_text, "cpi"},
    {"scan.udf", 13, udf_text, "philips_udf"},   {"scan.csv", 13, csv_text, "text"},
    {"scan.xrdml", 13, xrdml_text, "xrdml"},     {"scan.txt", 15, rigaku_text, "text"},
};

// The files of this run, in a folder of its own (written whole, then
// renamed into place), removed at the end.
const fs::path& folder() {
  // The process number keeps two runs at the same time from sharing or removing each other's
  // files.
  static const fs::path dir = fs::temp_directory_path() / ("vexmira_readers_bench_" + std::to_string(getpid()));
  return dir;
}
fs::path file_of(const family& f) {
  const fs::path path = folder() / f.name;
  // Existence is the only test, so a file under its final name must be complete; that is why it is
  // written as .part first. Both sides of a comparison then read the same file.
  if (!fs::exists(path)) {
    fs::create_directories(folder());
    const fs::path part = path.string() + ".part";
    // The stream is a temporary, closed at the end of this statement and so before the rename.
    std::ofstream(part, std::ios::binary) << f.text();
    fs::rename(part, path);
  }
  return path;
}

void store() {
  // Frees, resets, sets the maxima and allocates in that order, as the arrays depend on the
  // params. Max_Points is exactly the number of points in the files.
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
  p.mean_counters = 1.0f;
  p.command_line_loading = 1;
  p.gsas_kind = 1;
}

void ours(benchmark::State& state, const family& f) {
  const fs::path path = file_of(f);
  kit::model::script s;
  auto& p = vexmira::vexmira_params;
  for (auto _ : state) {
    // Rebuilding the store is kept out of the time, yet done for each pass so that every read
    // begins with no patterns loaded.
    state.PauseTiming();
    store();
    state.ResumeTiming();
    p.data_file_name = path.string();
    p.data_file_format = f.format;
    vexmira::readers::lecture_fichier();
    if (p.read_ok != 1 || p.nombre_de_points(1) != points) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError((path.string() + ": not read").c_str());
      break;
    }
  }
}

void peer(benchmark::State& state, const family& f) {
  const fs::path path = file_of(f);
  if (f.xylib == nullptr) {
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
    // A failed load gives null, which is carried through as 0 rows and reported below as a wrong
    // number of points.
    void* ds = xylib_load_file(path.string().c_str(), f.xylib, nullptr);
    void* b = ds ? xylib_get_block(ds, 0) : nullptr;
    // Column 2 of the first block holds the counts. The block belongs to the dataset, so its rows
    // are counted before the dataset is freed.
    const int rows = b ? xylib_count_rows(b, 2) : 0;
    if (ds) xylib_free_dataset(ds);
    if (rows != points) {
      state.SkipWithError((path.string() + ": xylib read " + std::to_string(rows) + " points").c_str());
      break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const family& f : families) {
    // The lambda keeps a reference to the row, which is good for the whole run because the table
    // is static. The ours/ and peer/ names are also the keys by which the results are looked up
    // after the run.
    register_shortest_of_five(std::string("ours/") + f.name, [&f](benchmark::State& s) { ours(s, f); });
    register_shortest_of_five(std::string("peer/") + f.name, [&f](benchmark::State& s) { peer(s, f); });
  }
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n50,000 points: our real time (goal under 50 ms) and our processor time over the peer's\n");
  std::printf("%-12s %-8s %10s %8s  %s\n", "file", "format", "ours (ms)", "ratio", "peer");
  for (const family& f : families) {
    const auto a = reporter.seconds.find(std::string("ours/") + f.name);
    const double r = reporter.cpu_ratio(std::string("ours/") + f.name, std::string("peer/") + f.name);
    std::printf("%-12s %-8d", f.name, f.format);
    // A dash stands for a benchmark without a recorded time, for instance one left out by a filter
    // on the command line; a negative ratio is shown the same way.
    if (a == reporter.seconds.end()) std::printf(" %10s", "-");
    else std::printf(" %10.1f", a->second);  // in the unit of the benchmarks, ms
    if (r < 0) std::printf(" %8s", "-");
    else std::printf(" %8.2f", r);
    std::printf("  %s\n", f.xylib ? (std::string("xylib ") + f.xylib).c_str() : "the lines alone");
  }
  benchmark::Shutdown();
  std::error_code ec;
  // With an error code instead of an exception, a folder that can't be removed does not spoil a
  // finished run.
  fs::remove_all(folder(), ec);
  return 0;
}
