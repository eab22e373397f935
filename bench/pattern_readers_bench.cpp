// pattern_readers_bench: the pattern readers side by side with xylib on the
// same files, 100,000 and 1,000,000 points of each format: two-column x y
// text, three-column x y sigma text, the free format (start, step and end,
// then the intensities), PANalytical XRDML, PSI DMC, Bruker UXD
// (angle and counts) and Philips UDF. Each file is written once to /tmp in the
// layout the instruments write. After the runs the table of ratios (our
// shortest time of five repetitions over xylib's, real time) is printed; the
// goal is every ratio at or below 1.
#include <benchmark/benchmark.h>
#include <xylib/xylib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "bench_ratio.h"
#include "patterns/diffraction_patterns_mod.h"

namespace {

// Each format has a generator that builds the whole file as one string from a point count, and the
// cases table ties it to our mode word and xylib's format name. The two timing loops get their
// path from the same lookup, so both read the same bytes, and each pass checks the point count so
// that a short read ends in an error and not in a fast time. main registers the pairs, runs them,
// then finds the times again by the registered names to form the ratios.
float intensity(int i) { return 1000.0f + static_cast<float>((i * 7919) % 5000) * 0.37f; }
int counts(int i) { return 100 + (i * 7919) % 5000; }

// Drops the newlines that end a formatted record, so that the number can stand inside a line with
// a tag, a tab or a comma after it.
std::string strip_end(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string write_file(const std::string& name, const std::string& content) {
  const std::string path = "/tmp/pattern_readers_bench_" + name;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before a reader is given its path.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::string xy_text(int n, bool sigma) {
  std::string s;
  // The wider layout takes 10 + 12 + 12 = 34 characters and a newline, so 36 a line spares the
  // string from growing in the loop.
  s.reserve(static_cast<std::size_t>(n) * 36);
  for (int i = 0; i < n; ++i) {
    // x is worked out from i and not by adding up steps, so rounding does not build up; i = 99,999
    // gives 14.9999. The four decimals of f10.4 are just enough to keep neighbouring points 0.0001
    // apart distinct.
    const float x = 5.0f + 0.0001f * static_cast<float>(i);
    const float y = intensity(i);
    s += sigma ? ffmt("(f10.4,2f12.3)", x, y, 0.03f * y) : ffmt("(f10.4,f12.3)", x, y);
  }
  return s;
}

// Start, step and end, then ten intensities a line (xylib reads it as RIET7).
std::string free_format(int n) {
  std::string s = "Benchmark pattern, free format\n";
  // The end must agree with the number of points written below: n = 1,000,000 gives 5 + 999,999 *
  // 0.0001 = 104.9999.
  s += strip_end(ffmt("(3f10.4)", 5.0f, 0.0001f, 5.0f + 0.0001f * static_cast<float>(n - 1))) + "\n";
  std::vector<float> line;
  for (int i = 0; i < n; i += 10) {
    line.clear();
    // The bound min(n, i + 10) lets the last line be shorter when n is not a multiple of ten.
    for (int k = i; k < std::min(n, i + 10); ++k) line.push_back(intensity(k));
    s += ffmt("(10f10.2)", line);
  }
  return s;
}

std::string xrdml(int n) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\" status=\"Completed\">\n"
      "\t<sample type=\"To be analyzed\">\n\t\t<id>bench</id>\n\t\t<name>Benchmark</name>\n\t</sample>\n"
      "\t<xrdMeasurement measurementType=\"Scan\" status=\"Completed\">\n"
      "\t\t<usedWavelength intended=\"K-Alpha 1\">\n"
      "\t\t\t<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n"
      "\t\t\t<kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n"
      "\t\t\t<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n"
      "\t\t</usedWavelength>\n"
      "\t\t<scan appendNumber=\"0\" mode=\"Continuous\" scanAxis=\"2Theta\" status=\"Completed\">\n"
      "\t\t\t<dataPoints>\n"
      "\t\t\t\t<positions axis=\"2Theta\" unit=\"deg\">\n"
      "\t\t\t\t\t<startPosition>5.0000</startPosition>\n";
  // No step is written, only the two ends, so n - 1 steps must lie between them. f0.4 prints
  // without leading blanks, which puts the number right against its tag.
  s += "\t\t\t\t\t<endPosition>" + strip_end(ffmt("(f0.4)", 5.0f + 0.0001f * static_cast<float>(n - 1))) +
       "</endPosition>\n";
  s += "\t\t\t\t</positions>\n\t\t\t\t<commonCountingTime unit=\"seconds\">0.440</commonCountingTime>\n";
  s += "\t\t\t\t<intensities unit=\"counts\">";
  for (int i = 0; i < n; ++i) {
    if (i > 0) s += ' ';
    s += std::to_string(counts(i));
  }
  s += "</intensities>\n\t\t\t</dataPoints>\n\t\t</scan>\n\t</xrdMeasurement>\n</xrdMeasurements>\n";
  return s;
}

std::string dmc(int n) {
  std::string s = "DMC benchmark\nline 2\n";
  s += strip_end(ffmt("(3f10.4)", 5.0f, 0.0001f, 5.0f + 0.0001f * static_cast<float>(n - 1))) + "\n";
  // The deviations are gathered apart while the counts go to s, because the layout wants the whole
  // block of counts before the first deviation.
  std::string sig;
  std::vector<float> y(10), e(10);
  for (int i = 0; i < n; i += 10) {
    // Both vectors shrink together for a last group of fewer than ten, so no values left from the
    // group before are printed.
    y.resize(static_cast<std::size_t>(std::min(10, n - i)));
    e.resize(y.size());
    for (std::size_t k = 0; k < y.size(); ++k) {
      y[k] = static_cast<float>(counts(i + static_cast<int>(k)));
      e[k] = 0.1f * y[k];
    }
    s += ffmt("(10f8.0)", y);
    sig += ffmt("(10f8.2)", e);
  }
  return s + sig;
}

std::string uxd(int n) {
  std::string s =
      "; benchmark file\n_FILEVERSION=1\n_WL1=1.540600\n; (Data for Range number 1)\n"
      "_DRIVE='COUPLED'\n_STEPTIME=1.000000\n_STEPSIZE=0.000100\n_2THETA=5.000000\n";
  // The count announced here must equal the number of angle and count lines that follow, and the
  // header's start 5.0 and step 0.0001 must match the angles worked out in the loop.
  s += "_STEPCOUNT=" + std::to_string(n) + "\n_2THETACOUNTS\n";
  for (int i = 0; i < n; ++i)
    s += strip_end(ffmt("(f0.4)", 5.0f + 0.0001f * static_cast<float>(i))) + "\t" + std::to_string(counts(i)) + "\n";
  return s;
}

std::string udf(int n) {
  std::string s =
      "SampleIdent,Benchmark ,/\nTitle1,UDF benchmark ,/\nTitle2,,/\nDiffrType,PW1710,/\n"
      "LabdaAlpha1, 1.54060,/\nLabdaAlpha2, 1.54439,/\nRatioAlpha21,   0.50000,/\n";
  s += "DataAngleRange,   5.0000," + strip_end(ffmt("(f9.4)", 5.0f + 0.0001f * static_cast<float>(n - 1))) + ",/\n";
  s += "ScanStepSize,    0.0001,/\nScanType,CONTINUOUS,/\nScanStepTime,    1.00,/\nRawScan\n";
  for (int i = 0; i < n; ++i) {
    char field[16];
    std::snprintf(field, sizeof field, "%8d", counts(i));
    s += field;
    // The last point is tested first because it can also end a full row: with n = 100,000, i =
    // 99,999 leaves 7 on division by 8, and the block must still close with a slash. Elsewhere the
    // newline takes the place of the comma after each eighth field.
    if (i == n - 1) s += "/\n";
    else if (i % 8 == 7) s += "\n";
    else s += ",";
  }
  return s;
}

// One row of the comparison. The name goes into the file name, the benchmark names and the printed
// table, so it must be unique; free_format and dmc share the extension .dat and are kept apart by
// it alone.
struct format_case {
  const char* name;
  const char* mode;  // our mode word
  const char* xylib_format;
  const char* extension;
  // A plain function pointer; the lambdas in the table convert to it because they capture nothing.
  std::string (*content)(int);
};

const format_case cases[] = {
    {"xy_text", "XYSIGMA", "text", ".xy", [](int n) { return xy_text(n, false); }},
    {"xysigma_text", "XYSIGMA", "text", ".xye", [](int n) { return xy_text(n, true); }},
    {"free_format", "", "riet7", ".dat", free_format},
    {"xrdml", "PANALYTICAL", "xrdml", ".xrdml", xrdml},
    {"dmc", "DMC", "riet7", ".dat", dmc},
    {"uxd", "SOCABIM", "uxd", ".uxd", uxd},
    {"udf", "PANALYTICAL", "philips_udf", ".udf", udf},
};

// Returns the path for a case and size, writing the file on the first request only. The reference
// stays good while later files are added, since a std::map does not move its elements.
const std::string& file_of(const format_case& c, int n) {
  static std::map<std::string, std::string> paths;
  const std::string key = std::string(c.name) + "_" + std::to_string(n);
  auto it = paths.find(key);
  if (it == paths.end()) it = paths.emplace(key, write_file(key + c.extension, c.content(n))).first;
  return it->second;
}

void ours(benchmark::State& state, const format_case& c, int n) {
  // Fetched before the loop, so generating and writing the file is not timed.
  const std::string& path = file_of(c, n);
  // One pattern object serves all passes, so storage it keeps from one read is there for the next.
  diffraction_pattern pat;
  for (auto _ : state) {
    read_pattern_one(path, pat, c.mode);
    if (diffpatt_error || pat.npts != n) {
      state.SkipWithError((path + ": " + std::string(diffpatt_message.trimmed()) + " points " +
                           std::to_string(pat.npts))
                              .c_str());
      // SkipWithError does not leave a range-for loop by itself, so the break is needed.
      break;
    }
    benchmark::DoNotOptimize(pat.y.data());
  }
}

void theirs(benchmark::State& state, const format_case& c, int n) {
  const std::string& path = file_of(c, n);
  for (auto _ : state) {
    void* ds = xylib_load_file(path.c_str(), c.xylib_format, nullptr);
    void* b = ds ? xylib_get_block(ds, 0) : nullptr;
    // xylib numbers columns from 1, with 0 standing for the point index, so 2 is the intensity
    // column. A failed load counts as 0 rows and falls into the error branch.
    const int rows = b ? xylib_count_rows(b, 2) : 0;
    if (rows != n) {
      if (ds) xylib_free_dataset(ds);
      state.SkipWithError((path + ": xylib read " + std::to_string(rows) + " points").c_str());
      break;
    }
    // The value must be fetched before the data set that owns the block is freed. Loading and
    // freeing both fall inside the timed pass.
    benchmark::DoNotOptimize(xylib_get_data(b, 2, rows - 1));
    xylib_free_dataset(ds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int sizes[] = {100000, 1000000};
  for (const format_case& c : cases)
    for (int n : sizes) {
      // c is captured by reference, which holds because the table has static storage and outlives
      // the later run; n is a loop variable and must be copied.
      register_shortest_of_five(std::string("ours/") + c.name + "/" + std::to_string(n),
                                [&c, n](benchmark::State& s) { ours(s, c, n); });
      register_shortest_of_five(std::string("xylib/") + c.name + "/" + std::to_string(n),
                                [&c, n](benchmark::State& s) { theirs(s, c, n); });
    }
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nTime of our reader over xylib's (goal: 1.00 or less)\n");
  std::printf("%-14s %10s %12s\n", "format", "100,000", "1,000,000");
  for (const format_case& c : cases) {
    std::printf("%-14s", c.name);
    for (int n : sizes) {
      // Must spell the same name as at registration, for example "ours/dmc/100000".
      const std::string tail = std::string(c.name) + "/" + std::to_string(n);
      const auto a = reporter.seconds.find("ours/" + tail), b = reporter.seconds.find("xylib/" + tail);
      // A benchmark left out by a filter on the command line has no time, so its cell shows a dash
      // instead of a ratio.
      if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0) std::printf(" %10s", "-");
      else std::printf(" %10.2f", a->second / b->second);
    }
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
