// Test helpers: observed lines made from a known cell, the .BXR input that
// holds them, and the candidate lists a search would hand to the refinement.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/fortran_format.h"
#include "indexing/dichotomy/bextral.h"
#include "indexing/dichotomy/bxt_main.h"

namespace bextral_test {

struct cell { double a, b, c, al, be, ga; };

// Reciprocal metric of a direct cell.
inline void recip_metric(const cell& x, double g[3][3]) {
  const double d = M_PI / 180;
  const double ca = std::cos(x.al * d), cb = std::cos(x.be * d), cg = std::cos(x.ga * d);
  const double gd[3][3] = {{x.a * x.a, x.a * x.b * cg, x.a * x.c * cb},
                           {x.a * x.b * cg, x.b * x.b, x.b * x.c * ca},
                           {x.a * x.c * cb, x.b * x.c * ca, x.c * x.c}};
  const double det = gd[0][0] * (gd[1][1] * gd[2][2] - gd[1][2] * gd[2][1]) -
                     gd[0][1] * (gd[1][0] * gd[2][2] - gd[1][2] * gd[2][0]) +
                     gd[0][2] * (gd[1][0] * gd[2][1] - gd[1][1] * gd[2][0]);
  g[0][0] = (gd[1][1] * gd[2][2] - gd[1][2] * gd[2][1]) / det;
  g[0][1] = -(gd[0][1] * gd[2][2] - gd[0][2] * gd[2][1]) / det;
  g[0][2] = (gd[0][1] * gd[1][2] - gd[0][2] * gd[1][1]) / det;
  g[1][1] = (gd[0][0] * gd[2][2] - gd[0][2] * gd[2][0]) / det;
  g[1][2] = -(gd[0][0] * gd[1][2] - gd[0][2] * gd[1][0]) / det;
  g[2][2] = (gd[0][0] * gd[1][1] - gd[0][1] * gd[1][0]) / det;
  g[1][0] = g[0][1];
  g[2][0] = g[0][2];
  g[2][1] = g[1][2];
}

inline double qhkl(const double g[3][3], int h, int k, int l) {
  const int v[3] = {h, k, l};
  double q = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q += v[i] * g[i][j] * v[j];
  return q;
}

// The 2-theta values of the first n distinct lines of the cell (lines closer
// than `merge` degrees are one line), optionally shifted by a zero offset.
inline std::vector<double> two_thetas(const cell& x, double wave, int n, double merge = 0.02, double shift = 0) {
  double g[3][3];
  recip_metric(x, g);
  std::vector<double> t;
  for (int h = -8; h <= 8; ++h)
    for (int k = -8; k <= 8; ++k)
      for (int l = -8; l <= 8; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const double q = qhkl(g, h, k, l);
        const double s = wave * std::sqrt(q) / 2;
        if (s < 1) t.push_back(2 * std::asin(s) * 180 / M_PI);
      }
  std::sort(t.begin(), t.end());
  std::vector<double> out;
  for (double v : t)
    if (out.empty() || v - out.back() > merge) out.push_back(v);
  if (static_cast<int>(out.size()) > n) out.resize(static_cast<std::size_t>(n));
  for (double& v : out) v += shift;
  return out;
}

// A scratch file of this process.
inline std::string scratch(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("bextral_" + std::to_string(::getpid()) + "_" + name)).string();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A .BXR input of 2-theta lines (datatype 2) with the error line given.
inline std::string bxr_text(const std::vector<double>& tth, int n, const std::string& flags, const std::string& error_line,
                            double wave = 1.540598) {
  std::string s = "test cell\n";
  s += std::to_string(n) + " 2 " + flags + "\n";
  s += "25 25 25 0 2500 90 125\n";
  s += ffmt("(F9.6,' 0 0 0')", wave);
  s += error_line + "\n";
  for (double v : tth) s += ffmt("(F10.4)", v);
  return s;
}

// Fills level 7 of the candidate lists as a search's last level would: every
// triple of the system's enumeration whose 2-theta lies within eps2th of the
// line, for the given cell.
inline void fill_level7(bextral::dichotomy_state& st, int system, const cell& x) {
  auto& c = st.c;
  double g[3][3];
  recip_metric(x, g);
  const int hm = static_cast<int>(x.a / c.dobs[c.nlines]) + 1;
  const int km = static_cast<int>(x.b / c.dobs[c.nlines]) + 1;
  const int lm = static_cast<int>(x.c / c.dobs[c.nlines]) + 1;
  c.hmax = hm;
  c.kmax = km;
  c.lmax = lm;
  c.hmaxall = static_cast<int>(x.a / c.dobs[c.ntot]) + 1;
  c.kmaxall = static_cast<int>(x.b / c.dobs[c.ntot]) + 1;
  c.lmaxall = static_cast<int>(x.c / c.dobs[c.ntot]) + 1;
  st.baf.nunind[7] = 0;
  for (int i = 1; i <= st.jcount.nfirst; ++i) st.baf.ncand[i][7] = 0;
  for (int h = 0; h <= hm; ++h)
    for (int k = (system == bextral::triclinic && h > 0) ? -km : 0; k <= km; ++k)
      for (int l = (system >= bextral::monoclinic && (h > 0 || k != 0)) ? -lm : 0; l <= lm; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        if (system == bextral::cubic && !(h >= k && k >= l)) continue;
        if ((system == bextral::tetragonal || system == bextral::hexagonal) && k > h) continue;
        const double q = qhkl(g, h, k, l);
        const double s = c.halfwave * std::sqrt(q);
        if (s >= 1) continue;
        const double t = 2 * std::asin(s) * 180 / M_PI;
        for (int i = 1; i <= st.jcount.nfirst; ++i) {
          if (std::fabs(t - c.tthobs[i]) <= st.jcount.eps2th && st.baf.ncand[i][7] < bextral::max_cand) {
            const int n = ++st.baf.ncand[i][7];
            st.baf.hklc[i][n][7][1] = h;
            st.baf.hklc[i][n][7][2] = k;
            st.baf.hklc[i][n][7][3] = l;
          }
        }
      }
  for (int i = 1; i <= st.jcount.nfirst; ++i)
    if (st.baf.ncand[i][7] == 0) ++st.baf.nunind[7];
}

// A state read from a .BXR of the 2-theta lines given, the first n searched.
// The tests call the searches and the refinement themselves: the input asks
// for no search, so that a list too short for one (as the refinement's own
// cases of two lines) is read.
inline std::unique_ptr<bextral::dichotomy_state> state_for_lines(const std::vector<double>& tth, int n,
                                                                const std::string& error_line, double wave = 1.540598) {
  auto st = bextral::new_dichotomy_state();
  const std::string path = scratch("in.bxr");
  write_file(path, bxr_text(tth, n, "0 0 0 0 0 0", error_line, wave));
  bextral::bxr_input in;
  if (!bextral::read_input(*st, path, in)) return nullptr;
  std::remove(path.c_str());
  st->c.volmax = 2500;
  // The Q tolerances at lines N and ntot, as the driver sets them.
  auto& c = st->c;
  auto tol = [&](int n) { return 2 * c.qobs[n] * st->jcount.eps2th * c.dtor / std::tan(c.tthobs[n] / 2 * c.dtor); };
  st->jcount.dqn = tol(c.nlines);
  st->jcount.dqall = tol(c.ntot);
  st->clock = [] { return 0; };
  return st;
}

// A state read from a .BXR of the cell's first n lines (ntot lines in the file).
inline std::unique_ptr<bextral::dichotomy_state> state_for(const cell& x, int n, int ntot, const std::string& error_line,
                                                          double shift = 0, double wave = 1.540598) {
  return state_for_lines(two_thetas(x, wave, ntot, 0.02, shift), n, error_line, wave);
}

}  // namespace bextral_test

namespace bextral_test {

// What the driver prepares before the searches of a pass: integer Q values,
// the Q tolerances, the widths of the levels, the lower edge bounds.
inline void prepare_pass(bextral::dichotomy_state& st) {
  auto& c = st.c;
  for (int i = 1; i <= c.ntot; ++i) {
    c.iqobs[i] = static_cast<int>(c.qscale * c.qobs[i]);
    c.idqobs[i] = static_cast<int>(c.qscale * c.dqobs[i]);
  }
  auto tol = [&](int n) { return 2 * c.qobs[n] * st.jcount.eps2th * c.dtor / std::tan(c.tthobs[n] / 2 * c.dtor); };
  st.jcount.dqn = tol(c.nlines);
  st.jcount.dqall = tol(c.ntot);
  for (int l = 2; l <= 7; ++l) c.dstep[l] = c.dstep[l - 1] / 2;
  const int k = st.i_optimiz.nimpmax;
  st.amaxdd.dlim1 = c.dobs[k] - c.ddobs[k];
  st.amaxdd.dlim2 = std::fabs(2 * c.dobs[k + 1] - c.dobs[k]) <= 2 * c.ddobs[k + 1] + c.ddobs[k]
                        ? c.dobs[k + 2] - c.ddobs[k + 2]
                        : c.dobs[k + 1] - c.ddobs[k + 1];
}

// The solution lines of a .ucp: every line after the rule under the column head.
inline std::vector<std::string> ucp_solutions(const std::string& ucp) {
  std::vector<std::string> out;
  bool after_rule = false;
  std::size_t p = 0;
  while (p < ucp.size()) {
    const std::size_t e = ucp.find('\n', p);
    const std::string line = ucp.substr(p, e == std::string::npos ? std::string::npos : e - p);
    if (after_rule) out.push_back(line);
    if (line == std::string(125, '-')) after_rule = true;
    if (e == std::string::npos) break;
    p = e + 1;
  }
  return out;
}

#ifdef SUITE_SOURCE_DIR
// The peak lists of known cells of indexing/data/peak_lists.txt (or of
// another list file of that folder in the same form).
struct peak_list {
  std::string name, lattice;
  double cell[6]{};
  std::vector<double> tth;
};

inline std::map<std::string, peak_list> load_set(const std::string& file = "peak_lists.txt") {
  std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/indexing/data/" + file);
  std::map<std::string, peak_list> out;
  peak_list cur;
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "LIST") {
      cur = peak_list{};
      in >> cur.name;
    } else if (key == "LATTICE") {
      in >> cur.lattice;
    } else if (key == "CELL") {
      for (double& v : cur.cell) in >> v;
    } else if (key == "END") {
      out[cur.name] = cur;
    } else if (!key.empty() && (std::isdigit(static_cast<unsigned char>(key[0])) || key[0] == ' ')) {
      cur.tth.push_back(std::stod(key));
    }
  }
  return out;
}

// A state read from the list's first n lines, ready for a search.
inline std::unique_ptr<bextral::dichotomy_state> state_of(const peak_list& p, int n, const std::string& error_line, float volmax) {
  auto st = bextral::new_dichotomy_state();
  std::string text = p.name + "\n" + std::to_string(n) + " 2 1 1 1 1 1 0\n25 25 25 0 " + std::to_string(volmax) +
                     " 90 125\n1.540598 0 0 0\n" + error_line + "\n";
  for (double t : p.tth) text += std::to_string(t) + "\n";
  const std::string path = scratch(p.name + ".bxr");
  write_file(path, text);
  bextral::bxr_input in;
  EXPECT_TRUE(bextral::read_input(*st, path, in));
  std::remove(path.c_str());
  st->clock = [] { return 0; };
  prepare_pass(*st);
  st->c.vshlow = 0;
  st->c.vshhigh = volmax;
  return st;
}

#endif

}  // namespace bextral_test
