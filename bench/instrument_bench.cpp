// instrument: reading a single-crystal numor of 64 x 64 pixels and 400 frames
// (about 13 MB of 8-column counts) through read_sxtal_numor. Goal: at least
// 100 MB/s of run file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "patterns/brenvik_instrm_data.h"

namespace fs = std::filesystem;

namespace {

constexpr int npix = 64 * 64, nframes = 400;

// Builds the whole run as text in memory. Of the 31 header integers, only the entries for frame
// count, pixel count and one fixed 2 are set; the rest stay zero.
std::string make_run() {
  std::string s;
  char buf[96];
  // Cuts at 80 characters but does not pad, so shorter lines stay short.
  const auto line = [&](const std::string& l) { s += l.substr(0, 80) + "\n"; };
  line(std::string(80, 'R'));
  line("    4521       1       0");
  // The 70 blanks put "omega" at column 71, and it ends at column 75, inside the cut.
  for (int i = 3; i <= 16; ++i) line(i == 10 ? std::string(70, ' ') + "omega" : "header line");
  int iv[31] = {};
  iv[4] = 2;
  iv[6] = nframes;
  iv[23] = npix;
  for (int i = 0; i < 31; i += 10) {
    std::string l;
    for (int k = i; k < std::min(31, i + 10); ++k) {
      std::snprintf(buf, sizeof buf, "%8d", iv[k]);
      l += buf;
    }
    line(l);
  }
  for (int i = 0; i < 12; ++i) line("F");
  for (int i = 0; i < 10; ++i) line("  1.00000000E+00  1.00000000E+00  1.00000000E+00  1.00000000E+00  1.00000000E+00");
  for (int f = 1; f <= nframes; ++f) {
    line("S");
    line("frame");
    line("F");
    line("       5");
    line("F");
    line("  1.00000000E+00  5.00000000E+03  1.23000000E+02  3.01250000E+04  6.02500000E+04");
    line("I");
    std::snprintf(buf, sizeof buf, "%8d", npix);
    line(buf);
    for (int k = 0; k < npix; k += 10) {
      std::string l;
      // 4096 counts give 410 lines, the last with six values, hence the second bound.
      for (int c = 0; c < 10 && k + c < npix; ++c) {
        // The f * 7 shift makes successive frames differ. The largest value is 4095 + 2800 = 6895,
        // so eight columns always leave blanks between counts.
        std::snprintf(buf, sizeof buf, "%8d", (k + c + f * 7) % 100000);
        l += buf;
      }
      line(l);
    }
  }
  return s;
}

// A scratch data tree holding run 4521 of j31.
struct tree {
  fs::path root;
  std::size_t bytes = 0;
  tree() {
    root = fs::temp_directory_path() / ("instrument_bench_" + std::to_string(getpid()));
    fs::create_directories(root / "j31");
    const std::string run = make_run();
    bytes = run.size();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anything reads it.
    std::ofstream(root / "j31" / "004521", std::ios::binary) << run;
    set_brenvik_data_directory(root.string());
    set_instrm_directory("j31");
  }
  ~tree() { fs::remove_all(root); }
};

void BM_read_numor(benchmark::State& state) {
  // Static, so repeated calls of this function share one tree, which is removed at program exit.
  static tree t;
  sxtal_numor num;
  for (auto _ : state) {
    read_sxtal_numor(4521, "j31", num);
    if (instrm_error) state.SkipWithError(instrm_message.str().c_str());
    benchmark::DoNotOptimize(num.counts.a.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.bytes));
}
BENCHMARK(BM_read_numor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
