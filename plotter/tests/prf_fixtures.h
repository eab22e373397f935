// Profile files for the tests, written column by column as the refinement
// program writes them: the column layout (Prf=+3 and Prf=-3), the block
// layout and the single-crystal layout.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace prf_fixture {

// The format carries the column width: fmt("%8.3f", 12.5) gives "  12.500". A number too wide for
// its column pushes the rest of the line to the right. Output beyond 63 characters is cut.
inline std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}
// The value is handed on as a long, so the format must use %ld.
inline std::string fmti(const char* f, long v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// The heading lines: their lengths choose the arrangement.
inline std::string heading_of_length(std::size_t n) {
  // The text has 64 characters, so the lengths 46 and 52 are cuts of it. They end in the letters
  // "C" and "h", and trimming trailing blanks leaves them as long as they are. Lengths above 64
  // are filled with "x".
  std::string s = " 2Theta  Yobs  Ycal  Yobs-Ycal  Backg  Posr  Code  hkl  K-vector";
  s.resize(n, 'x');
  return s;
}

struct point {
  double x, yobs, ycalc;
};
// The phase counts from 1. The vector is the number of a propagation vector within that phase,
// also from 1, and 0 means none.
struct refl {
  double pos;
  int phase;  // 1..
  int h, k, l;
  int vector = 0;
};
struct column_file {
  std::string title = "A test pattern";
  int nphases = 1;
  double lambda1 = 1.5406, lambda2 = 1.5444, glb1 = 0, glb8 = 0, glb9 = 0;
  int code = -1;  // the X-space code (8 numbers) when 0 or more
  std::vector<point> points;
  std::vector<int> nvk;  // per phase (empty: zeros)
  std::vector<std::array<double, 3>> vectors;
  std::vector<std::array<double, 2>> regions;
  std::vector<refl> refls;
  bool minus3 = false;
  // The step between the phase markers is a sixteenth of the largest intensity, cut to a whole
  // number: 2000 gives 125. Below 16 it is 0, and then the markers of all phases are the same.
  long marker_step() const {
    double m = 0;
    for (const point& p : points) m = std::max({m, p.yobs, p.ycalc});
    return static_cast<long>(0.0625f * static_cast<float>(m));
  }
  // The widths are 3, 7 and five times 12, so an eighth number, written when code is 0 or more,
  // takes columns 70 to 74 counted from 0.
  std::string header() const {
    std::string s = fmti("%3ld", nphases) + fmti("%7ld", static_cast<long>(points.size())) + fmt("%12.5f", lambda1) +
                    fmt("%12.5f", lambda2) + fmt("%12.5f", glb1) + fmt("%12.5f", glb8) + fmt("%12.5f", glb9);
    if (code >= 0) s += fmti("%5ld", code);
    return s;
  }
  std::string counts() const {
    std::vector<int> ic(static_cast<std::size_t>(nphases), 0);
    // A reflection's phase must lie between 1 and nphases, as it is used as an index here.
    for (const refl& r : refls) ++ic[static_cast<std::size_t>(r.phase - 1)];
    std::vector<int> v = nvk;
    v.resize(static_cast<std::size_t>(nphases), 0);
    std::string s;
    // One line holds the reflection counts of up to eight phases and then their vector counts.
    // With ten phases that is 16 numbers, and a second line takes the 4 left over. The number of
    // regions ends the last line.
    const int first = std::min(nphases, 8);
    for (int i = 0; i < first; ++i) s += " " + std::to_string(ic[static_cast<std::size_t>(i)]);
    for (int i = 0; i < first; ++i) s += " " + std::to_string(v[static_cast<std::size_t>(i)]);
    if (nphases > 8) {
      s += "\n";
      for (int i = 8; i < nphases; ++i) s += " " + std::to_string(ic[static_cast<std::size_t>(i)]);
      for (int i = 8; i < nphases; ++i) s += " " + std::to_string(v[static_cast<std::size_t>(i)]);
    }
    s += " " + std::to_string(regions.size());
    return s;
  }
  // Gives 48 characters: 12 for X and four times a blank and 8. The intensities are rounded to
  // whole numbers, and the background is a fixed 10.
  static std::string profile_cols(const point& p) {
    return fmt("%12.4f", p.x) + " " + fmt("%8.0f", p.yobs) + " " + fmt("%8.0f", p.ycalc) + " " +
           fmt("%8.0f", p.yobs - p.ycalc) + " " + fmt("%8.0f", 10.0);
  }
  // The marker tells the phase by its depth below zero: with a step of 100, phase 1 has 0 and
  // phase 3 has -200.
  std::string refl_cols(const refl& r) const {
    return fmti("%8ld", -(r.phase - 1) * marker_step()) + "  " + fmti("%3ld", r.h) + fmti("%3ld", r.k) +
           fmti("%3ld", r.l) + "  " + fmti("%3ld", r.vector);
  }
  std::string text() const {
    std::string s = title + "\n" + header() + "\n" + counts() + "\n";
    for (const auto& v : vectors) s += fmt("%10.5f", v[0]) + fmt("%10.5f", v[1]) + fmt("%10.5f", v[2]) + "\n";
    for (const auto& r : regions) s += fmt("%14.5f", r[0]) + fmt("%14.5f", r[1]) + "\n";
    if (!minus3) {
      s += heading_of_length(46) + "\n";
      for (const point& p : points) s += profile_cols(p) + "\n";
      // The 12 characters of the position and 37 blanks put the marker at column 49 counted from
      // 0. The marker test overwrites it there.
      for (const refl& r : refls) s += fmt("%12.4f", r.pos) + std::string(37, ' ') + refl_cols(r) + "\n";
    } else {
      s += heading_of_length(52) + "\n";
      for (std::size_t i = 0; i < points.size(); ++i) {
        s += profile_cols(points[i]);
        // The reflections share the lines of the points, so those beyond the number of points are
        // not written, although counts() still counts them.
        if (i < refls.size()) s += " " + fmt("%12.4f", refls[i].pos) + " " + refl_cols(refls[i]);
        s += "\n";
      }
    }
    return s;
  }
};


struct block_file {
  std::string title = "A block pattern";
  double thmin = 10, step = 0.5;
  int nphases = 1;
  double lambda1 = 1.5406, lambda2 = 0, glb1 = 0, glb8 = 0, glb9 = 0;
  std::vector<double> yobs, ycalc;
  std::vector<long> codes;
  std::vector<double> positions;
  std::vector<int> nvk;
  std::vector<std::array<double, 3>> vectors;
  std::vector<int> vector_numbers;
  std::vector<std::array<double, 2>> regions;
  static std::string per_line(const std::vector<std::string>& f, std::size_t n) {
    std::string s;
    std::size_t i = 0;
    // The loop body runs once even for an empty list, which gives the empty line the layout keeps
    // for it. Twenty values at 8 to a line give three lines, the last with four.
    do {
      for (std::size_t k = 0; k < n && i < f.size(); ++k, ++i) s += f[i];
      s += "\n";
    } while (i < f.size());
    return s;
  }
  std::string text() const {
    // X is not written point by point but follows from the limits and the step: 20 points from 10
    // by 0.5 end at 19.5. At least one Yobs is needed, since the size less 1 would wrap for an
    // empty list.
    const double thmax = thmin + step * static_cast<double>(yobs.size() - 1);
    std::string s = title + "\n3111 block layout\n";
    s += fmt("%8.3f", thmax) + fmt("%8.3f", thmin) + fmt("%8.5f", step) + fmti("%8ld", 4) + "\n";
    s += fmti("%3ld", nphases) + fmti("%7ld", static_cast<long>(yobs.size())) + fmt("%10.5f", lambda1) +
         fmt("%10.5f", lambda2) + fmt("%10.5f", glb1) + fmt("%10.5f", glb8) + fmt("%10.5f", glb9) + "\n";
    std::vector<int> ic(static_cast<std::size_t>(nphases), 0);
    for (long c : codes) {
      // The top five bits, read with their sign, hold the phase: 1 to 8 as they stand, higher
      // phases as 8 minus the phase. Phase 10 is stored as -2, and 8 - (-2) gives 10 again.
      const int p = static_cast<int>(static_cast<std::int32_t>(c) >> 27);
      ++ic[static_cast<std::size_t>((p > 0 ? p : 8 - p) - 1)];
    }
    std::vector<int> v = nvk;
    v.resize(static_cast<std::size_t>(nphases), 0);
    std::vector<int> all;
    const int first = std::min(nphases, 8);
    for (int i = 0; i < first; ++i) all.push_back(ic[static_cast<std::size_t>(i)]);
    for (int i = 0; i < first; ++i) all.push_back(v[static_cast<std::size_t>(i)]);
    for (std::size_t i = 0; i < all.size(); ++i) s += fmti(i < 8 ? "%5ld" : "%3ld", all[i]);
    s += "\n";
    if (nphases > 8) {
      for (int i = 8; i < nphases; ++i) s += fmti("%5ld", ic[static_cast<std::size_t>(i)]);
      for (int i = 8; i < nphases; ++i) s += fmti("%5ld", v[static_cast<std::size_t>(i)]);
      s += fmti("%5ld", 0) + "\n";
    }
    std::vector<std::string> f;
    for (double y : yobs) f.push_back(fmt("%7.0f", y) + " ");
    s += per_line(f, 8);
    f.clear();
    for (double y : ycalc) f.push_back(fmt("%7.0f", y) + " ");
    s += per_line(f, 8);
    f.clear();
    for (long c : codes) f.push_back(fmti("%10ld", c));
    s += per_line(f, 8);
    f.clear();
    for (double p : positions) f.push_back(fmt("%8.3f", p));
    s += per_line(f, 10);
    s += fmti("%8ld", static_cast<long>(regions.size())) + "\n";
    for (const auto& r : regions) s += fmt("%8.2f", r[0]) + fmt("%8.2f", r[1]) + "\n";
    bool any = false;
    for (int n : v) any = any || n != 0;
    // The vectors and the vector numbers are written when some phase counts a vector in nvk. With
    // zero counts both parts are left out, even if the lists are filled.
    if (any) {
      for (const auto& q : vectors) s += fmt("%10.5f", q[0]) + fmt("%10.5f", q[1]) + fmt("%10.5f", q[2]) + "\n";
      f.clear();
      for (int n : vector_numbers) f.push_back(fmti("%3ld", n));
      s += per_line(f, 24);
    }
    return s;
  }
};

}  // namespace prf_fixture
