// Powder patterns of known primitive cells for the routes from the plotters'
// peak search to the indexing programs: every reflection of the cell from 10
// to 90 degrees 2theta (copper, 1.5406) as a narrow pseudo-Voigt peak on a
// flat background, written as two columns; the cells the programs report read
// back from their output files; the suite's programs started for real.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace known_cells {

struct cell {
  const char* name;
  double a, b, c;   // edges of a primitive cell with right angles (a = b = c: cubic)
};
// A cubic cell and an orthorhombic one whose first 22 lines lie 0.7 degrees
// apart or more: a peak search that works finds every one of them.
inline constexpr cell cubic{"cubic", 5.4309, 5.4309, 5.4309};
inline constexpr cell orthorhombic{"orthorhombic", 3.94, 4.88, 7.48};
inline constexpr double wavelength = 1.5406;

// The 2theta of each distinct line of the cell below `top` degrees.
inline std::vector<double> lines(const cell& k, double top = 90) {
  std::vector<double> t;
  for (int h = 0; h < 12; ++h)
    for (int i = 0; i < 12; ++i)
      for (int l = 0; l < 12; ++l) {
        if (h + i + l == 0) continue;
        const double q = h * h / (k.a * k.a) + i * i / (k.b * k.b) + l * l / (k.c * k.c);
        const double s = wavelength * std::sqrt(q) / 2;
        if (s >= 1) continue;
        const double tt = 2 * std::asin(s) * 180 / M_PI;
        if (tt > 10 && tt < top) t.push_back(tt);
      }
  std::sort(t.begin(), t.end());
  t.erase(std::unique(t.begin(), t.end(), [](double x, double y) { return y - x < 1e-4; }), t.end());
  return t;
}

// The pattern: 10 to 90 by 0.01, lines 0.08 wide of heights 300 to 1000 (one
// a line, in a fixed order) on 100 counts. `sigma`: a third column of sqrt(y).
inline std::string pattern_text(const cell& k, bool sigma = false) {
  const std::vector<double> t = lines(k);
  std::string s;
  char b[96];
  for (int i = 0; i <= 8000; ++i) {
    const double x = 10 + 0.01 * i;
    double y = 100;
    for (std::size_t j = 0; j < t.size(); ++j) {
      const double u = (x - t[j]) / 0.08, h = 300 + static_cast<double>((j * 379) % 700);
      y += h * (0.5 * std::exp(-4 * std::log(2.0) * u * u) + 0.5 / (1 + 4 * u * u));
    }
    if (sigma) std::snprintf(b, sizeof b, "%.3f %.2f %.3f\n", x, y, std::sqrt(y));
    else std::snprintf(b, sizeof b, "%.3f %.2f\n", x, y);
    s += b;
  }
  return s;
}

inline std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The best cell of the dichotomy program's .ucp file (a, b, c, alpha, beta,
// gamma on its solution lines of 122 columns); none when it found nothing.
inline std::optional<std::array<double, 6>> dichotomy_cell(const std::string& ucp) {
  const auto v = file_lines(ucp);
  for (std::size_t i = 6; i < v.size(); ++i) {
    if (v[i].size() != 122) continue;
    std::array<double, 6> c{};
    for (int j = 0; j < 6; ++j) c[static_cast<std::size_t>(j)] = std::atof(v[i].substr(8 * j, 8).c_str());
    return c;
  }
  return std::nullopt;
}

// The first cell of the trial-and-error program's .cnd file ("   A =" lines
// with the edge in columns 7-16 and the angle in columns 38-47).
inline std::optional<std::array<double, 6>> trial_cell(const std::string& cnd) {
  std::array<double, 6> c{};
  int seen = 0;
  for (const std::string& l : file_lines(cnd)) {
    for (int e = 0; e < 3; ++e) {
      const std::string key = std::string("   ") + "ABC"[e] + " =";
      if (l.rfind(key, 0) == 0 && l.size() >= 47 && !(seen & (1 << e))) {
        c[static_cast<std::size_t>(e)] = std::atof(l.substr(6, 10).c_str());
        c[static_cast<std::size_t>(e + 3)] = std::atof(l.substr(37, 10).c_str());
        seen |= 1 << e;
      }
    }
  }
  if (seen != 7) return std::nullopt;
  return c;
}

// The cell found is the known one: the same edges (in any order) within
// 0.5 %, right angles within 0.1 degree.
inline bool same_cell(const std::optional<std::array<double, 6>>& found, const cell& k) {
  if (!found) return false;
  std::array<double, 3> e{(*found)[0], (*found)[1], (*found)[2]}, w{k.a, k.b, k.c};
  std::sort(e.begin(), e.end());
  std::sort(w.begin(), w.end());
  for (int i = 0; i < 3; ++i)
    if (std::abs(e[static_cast<std::size_t>(i)] - w[static_cast<std::size_t>(i)]) > 0.005 * w[static_cast<std::size_t>(i)])
      return false;
  for (int i = 3; i < 6; ++i)
    if (std::abs((*found)[static_cast<std::size_t>(i)] - 90) > 0.1) return false;
  return true;
}

// A program of the suite started with its arguments in `dir`, standard input
// and output on /dev/null, waited for: its exit status, -1 when it did not run.
inline int run_real(const std::vector<std::string>& argv, const std::string& dir) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  std::error_code ec;
  const std::string here = std::filesystem::current_path(ec).string();
  std::vector<char*> v;
  for (const auto& a : argv) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  pid_t pid = 0;
  // The child starts in the program's folder: change there around the spawn.
  if (!dir.empty() && chdir(dir.c_str()) != 0) return -1;
  const int rc = posix_spawn(&pid, v[0], &fa, nullptr, v.data(), environ);
  if (!dir.empty() && !here.empty() && chdir(here.c_str()) != 0) return -1;
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace known_cells
