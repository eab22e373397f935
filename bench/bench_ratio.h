// bench_ratio: a console reporter that keeps the shortest time of each
// benchmark's repetitions (the machine may be shared: the shortest is the
// least disturbed), so that a benchmark can print its time over a peer's
// measured in the same run.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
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

// A benchmark in milliseconds, run five times, reported by its shortest run.
inline benchmark::internal::Benchmark* register_shortest_of_five(const std::string& name,
                                                                 std::function<void(benchmark::State&)> run) {
  return benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& s) { run(s); })
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(5)
      ->ComputeStatistics("min", shortest_of)
      ->DisplayAggregatesOnly(true);
}
