// bench_ratio: a console reporter that keeps the shortest time of each
// benchmark's repetitions (the machine may be shared: the shortest is the
// least disturbed), so that a benchmark can print its time over a peer's
// measured in the same run.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds, cpu_seconds;  // real and processor time
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "min") {
        seconds[r.run_name.function_name] = r.GetAdjustedRealTime();
        cpu_seconds[r.run_name.function_name] = r.GetAdjustedCPUTime();
      }
    ConsoleReporter::ReportRuns(runs);
  }
  // Processor time of a over that of b (the machine's load left out), or a
  // negative number when either is missing.
  double cpu_ratio(const std::string& a, const std::string& b) const {
    const auto x = cpu_seconds.find(a), y = cpu_seconds.find(b);
    if (x == cpu_seconds.end() || y == cpu_seconds.end() || y->second <= 0) return -1;
    return x->second / y->second;
  }
};

inline double shortest_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
