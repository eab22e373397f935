// Fixtures of the Muldex tests: .sat files of known supercells and of known
// propagation vectors, written in a folder of the test's own, and a string io.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "superstructure/muldex.h"
#include "superstructure/tests/satellite_jobs.h"

namespace muldex_testing {

using satellite_jobs::dstar;

// The lowest distinct d* of the supercell (ia, ib, ic) that the basic cell
// does not index.
inline std::vector<double> superstructure_peaks(const std::array<double, 6>& basic, std::array<int, 3> m, int count,
                                                double min_gap = 0.004) {
  const std::array<double, 6> sc{basic[0] * m[0], basic[1] * m[1], basic[2] * m[2], basic[3], basic[4], basic[5]};
  std::vector<double> all, fundamentals;
  for (int h = -12; h <= 12; ++h)
    for (int k = -12; k <= 12; ++k)
      for (int l = -12; l <= 12; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const double q = dstar(sc, h, k, l);
        if (h % m[0] == 0 && k % m[1] == 0 && l % m[2] == 0)
          fundamentals.push_back(q);
        else
          all.push_back(q);
      }
  std::sort(all.begin(), all.end());
  std::vector<double> out;
  for (double q : all) {
    bool near = false;
    for (double f : fundamentals) near = near || std::fabs(f - q) < min_gap;
    for (double o : out) near = near || std::fabs(o - q) < min_gap;
    if (near) continue;
    out.push_back(q);
    if (static_cast<int>(out.size()) == count) break;
  }
  return out;
}

inline std::string two_theta_text(double ds, double lambda) {
  char b[32];
  std::snprintf(b, sizeof b, "%10.4f", 2 * std::asin(lambda * ds / 2) * 180 / M_PI);
  return b;
}

inline void write_file(const std::filesystem::path& p, const std::vector<std::string>& lines) {
  std::ofstream f(p);
  for (const auto& l : lines) f << l << "\n";
}

inline std::vector<std::string> read_file(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::vector<std::string> out;
  for (std::string l; std::getline(f, l);) out.push_back(l);
  return out;
}

inline bool contains(const std::vector<std::string>& lines, const std::string& s) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(s) != std::string::npos; });
}

// A K_VT 0 job on 2-theta positions.
struct supercell_job {
  std::string title = "Supercell test";
  std::array<double, 6> cell{4.1, 5.3, 3.7, 90, 90, 90};
  std::array<int, 3> multiple{2, 1, 3};
  double lambda = 1.5406, tol = 0.02;
  int nsol = 10, ind = 3, nobs = 20;
  std::array<int, 3> maxima{4, 4, 4};
  std::string trials_line, tolerances_line;
  std::array<double, 6> file_cell{0, 0, 0, 0, 0, 0};  // when set, the cell written instead
};

inline std::vector<std::string> sat_lines(const supercell_job& j) {
  const auto peaks = superstructure_peaks(j.cell, j.multiple, j.nobs);
  const auto& fc = j.file_cell[0] > 0 ? j.file_cell : j.cell;
  char b[256];
  std::vector<std::string> l{j.title, "! Nobser TOL Nsol Idat Ind K_VT"};
  std::snprintf(b, sizeof b, "%d %.4f %d 1 %d 0", static_cast<int>(peaks.size()), j.tol, j.nsol, j.ind);
  l.emplace_back(b);
  std::snprintf(b, sizeof b, "%.5f %.5f %.5f %.3f %.3f %.3f %.5f", fc[0], fc[1], fc[2], fc[3], fc[4], fc[5], j.lambda);
  l.emplace_back(b);
  for (double p : peaks) l.push_back(two_theta_text(p, j.lambda));
  std::snprintf(b, sizeof b, "%d %d %d", j.maxima[0], j.maxima[1], j.maxima[2]);
  l.emplace_back(b);
  if (!j.trials_line.empty()) l.push_back(j.trials_line);
  if (!j.tolerances_line.empty()) l.push_back(j.tolerances_line);
  return l;
}

// A string io: lines shown are kept, typed lines come from a queue (its end
// answers like a closed window), the chooser gives a fixed answer, the clock
// is fixed.
struct string_io {
  std::vector<std::string> shown;
  std::vector<std::string> typed;
  std::size_t next = 0;
  std::optional<std::string> chosen;
  std::vector<std::string> chooser_calls;  // title | initial folder
  muldex_io io() {
    muldex_io r;
    r.show = [this](std::string_view l) { shown.emplace_back(l); };
    r.read_line = [this]() -> std::optional<std::string> {
      if (next >= typed.size()) return std::nullopt;
      return typed[next++];
    };
    r.choose_file = [this](std::string_view t, std::string_view d, std::string_view, std::string_view) {
      chooser_calls.push_back(std::string(t) + "|" + std::string(d));
      return chosen;
    };
    double t = 0;
    r.cpu_seconds = [t]() mutable { return (t += 1.25) - 1.25; };
    return r;
  }
};

// Runs in a fresh folder of its own and comes back at the end.
struct temp_dir {
  std::filesystem::path old, path;
  explicit temp_dir(const std::string& name) {
    old = std::filesystem::current_path();
    path = std::filesystem::temp_directory_path() / ("muldex_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    std::filesystem::current_path(path);
  }
  ~temp_dir() {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(path);
  }
};

}  // namespace muldex_testing
