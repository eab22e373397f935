// Runs the plotter's spline, smoothing, FFT, filter, sort, X-space, time of
// flight and wavelength routines on the requests read from standard input
// (one a line, numbers separated by blanks) and prints one line of results
// per request, for the Python oracles (treatment_oracle_check.py).
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "plotter_classic/export/point_lists.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/treatment/math.h"
#include "plotter_classic/treatment/treatment.h"

namespace {
namespace vx = vexmira;
namespace tr = vexmira::treatment;

// Missing or unreadable numbers come out as 0, so a short request gives zeros, not an error. n
// must not be negative: as a size it would become huge and the vector would throw.
std::vector<float> take(std::istringstream& in, int n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (auto& e : v) in >> e;
  return v;
}
void print(const std::vector<float>& v) {
  // Nine significant digits are enough to give back the same float when the text is read again. An
  // empty vector prints an empty line.
  for (std::size_t i = 0; i < v.size(); ++i) std::printf(i == 0 ? "%.9g" : " %.9g", static_cast<double>(v[i]));
  std::printf("\n");
}

// One pattern of the given 2theta values at wavelength l in a store of its size.
void one_pattern(const std::vector<float>& x, float l) {
  auto& p = vx::vexmira_params;
  // Starts from a fresh state, so that flags and constants of an earlier request, such as
  // coefficient_ok or p1, do not reach this one.
  p = vx::params{};
  p.Max_Patterns = 2;
  p.Max_Points = static_cast<int>(x.size());
  vx::allocate_arrays();
  // The store counts points from 1, the vector from 0.
  for (int i = 1; i <= p.Max_Points; ++i) p.X(i, 1) = x[static_cast<std::size_t>(i - 1)];
  p.nombre_de_points(1) = p.Max_Points;
  p.trace_pattern(1) = 1;
  p.longueur_d_onde(1) = l;
  p.nb_patterns = 1;
  p.x_space = 1;
  p.data_2theta = 1;
  // The window is taken from the first and last value, so x must hold at least one.
  p.plot_x_min = x.front(), p.plot_x_max = x.back();
}
// Returns a copy, which stays valid after the store is converted again or freed.
std::vector<float> column1() {
  auto& p = vx::vexmira_params;
  const float* x = p.X.column(1);
  return std::vector<float>(x, x + p.nombre_de_points(1));
}
}  // namespace

// The first word of a line chooses the routine; a blank line or an unknown word prints nothing.
// Some requests print several lines, so the reader must know how many to expect for each word.
int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string what;
    in >> what;
    int n = 0;
    if (what == "spline") {
      in >> n;
      // The two calls run in the order written, since each declarator is completed before the
      // next. As arguments of one function call their order would not be fixed.
      auto x = take(in, n), y = take(in, n);
      int m = 0;
      in >> m;
      auto e = take(in, m);
      std::vector<float> y2(static_cast<std::size_t>(n)), v(static_cast<std::size_t>(m)), dy(static_cast<std::size_t>(n));
      // Must come first: the interpolation and the first derivative both use the y2 it fills.
      vx::math::derivee_seconde(x.data(), y.data(), n, y2.data());
      // v starts at 0, and splint leaves its result alone when two knots nearly coincide, so such
      // a point prints 0.
      for (int k = 0; k < m; ++k) vx::math::splint(x.data(), y.data(), n, y2.data(), e[k], v[k]);
      vx::math::derivee_premiere(x.data(), y.data(), n, dy.data(), y2.data());
      print(y2), print(v), print(dy);
    } else if (what == "smooth") {
      int niter = 0;
      in >> niter >> n;
      auto y = take(in, n);
      vx::math::smoothing_proc(y.data(), n, niter);
      print(y);
    } else if (what == "rfft") {
      in >> n;
      auto d = take(in, n);
      tr::realft(d.data(), n, 1);
      print(d);
    } else if (what == "filter") {
      float w = 0;
      in >> n >> w;
      auto y = take(in, n);
      // Becomes the smallest power of two that is at least 2n + 2w: n = 1000 and w = 25 need 2050,
      // so m is 4096. The sum is formed in long long to keep it from overflowing an int.
      long long m = 2;
      while (m < 2LL * n + 2LL * static_cast<long long>(w)) m *= 2;
      // The data are followed by zeros up to m because the filter works in place on the whole
      // buffer; only the first n values are kept afterwards.
      y.resize(static_cast<std::size_t>(m), 0.0f);
      tr::smooft(y.data(), 2 * n, w, static_cast<int>(m));
      y.resize(static_cast<std::size_t>(n));
      print(y);
    } else if (what == "sort") {
      in >> n;
      auto x = take(in, n);
      std::vector<float> y(x);
      vx::math::classement_par_ordre_croissant(x.data(), y.data(), n);
      print(x);
    } else if (what == "convert") {
      int target = 0;
      float l = 0;
      in >> target >> l >> n;
      auto x = take(in, n);
      one_pattern(x, l);
      tr::convert_to_space(target);
      // Records the space column 1 is now in, from which the conversion back has to start. The
      // second line printed should then give the input again.
      vx::vexmira_params.x_space = target;
      print(column1());
      tr::convert_to_space(1);
      print(column1());
      vx::deallocate_arrays();
    } else if (what == "chain") {
      // Measured variable (0 2theta, 1 time of flight, 2 energy), its constant
      // (wavelength or p1), the space the data are in first and the space asked.
      int variable = 0, from = 1, target = 1;
      float c = 0;
      in >> variable >> c >> from >> target >> n;
      auto x = take(in, n);
      one_pattern(x, c);
      auto& p = vx::vexmira_params;
      // The three flags exclude one another; one_pattern has set 2theta, so it must be cleared for
      // the other two variables.
      p.data_2theta = variable == 0;
      p.data_in_tof = variable == 1;
      p.data_in_energy = variable == 2;
      if (variable != 0) {
        p.p1(1) = c;
        // Marks the constant as known, so the conversion does not open a dialog to ask for it.
        p.coefficient_ok = 1;
      } else {
        p.wavelength_known = 1;
      }
      // The data are brought to the first space before the conversion under test, so that it
      // starts from there and not from the measured variable.
      tr::convert_to_space(from);
      p.x_space = from;
      tr::convert_to_space(target);
      p.x_space = target;
      print(column1());
      tr::convert_to_space(1);
      print(column1());
      vx::deallocate_arrays();
    } else if (what == "tof") {
      // The constants are read straight into the global state and stay there until another request
      // replaces it.
      auto& p = vx::vexmira_params;
      in >> p.GLB1 >> p.GLB8 >> p.GLB9 >> n;
      auto t = take(in, n);
      std::vector<float> d(t.size());
      for (std::size_t k = 0; k < t.size(); ++k) {
        float lin = 0;
        tr::calcul_tof(t[k], lin, d[k]);
      }
      print(d);
    } else if (what == "wave") {
      float l1 = 0, l2 = 0;
      in >> l1 >> l2 >> n;
      auto t = take(in, n);
      std::vector<float> out(t.size());
      // A refused angle prints as nan, which keeps one result for each input in the same position.
      for (std::size_t k = 0; k < t.size(); ++k)
        if (!tr::new_bragg_angle(t[k], l1, l2, out[k])) out[k] = std::nanf("");
      print(out);
    } else if (what == "integrate") {
      // n, x, y, sigma, the two marks' heights: I P N E xc M
      in >> n;
      auto x = take(in, n), y = take(in, n), sg = take(in, n);
      float yb1 = 0, yb2 = 0;
      in >> yb1 >> yb2;
      one_pattern(x, 1.5406f);
      auto& p = vx::vexmira_params;
      // Has to follow one_pattern, which replaces the whole state; a single column is enough for
      // the one pattern.
      p.sigY.allocate(n, 1);
      for (int i = 1; i <= n; ++i) p.Y(i, 1) = y[static_cast<std::size_t>(i - 1)], p.sigY(i, 1) = sg[static_cast<std::size_t>(i - 1)];
      p.sigY_available = 1;
      p.current_pattern = 1;
      int i1 = 1, i2 = n;
      const tr::integration_result r = tr::integration_between(i1, i2, yb1, yb2);
      print({r.integral, r.positive, r.negative, r.error, r.centroid, r.maximum});
    } else if (what == "bginterp") {
      // b points, then m X values: the linear background under them
      in >> n;
      auto bx = take(in, n), by = take(in, n);
      int m = 0;
      in >> m;
      auto x = take(in, m);
      print(tr::background_under(bx, by, x.data(), m, 1));
    } else if (what == "linefit") {
      in >> n;
      auto x = take(in, n), y = take(in, n);
      std::vector<float> sg(static_cast<std::size_t>(n), 0.0f);
      vx::vexmira_params.fit_point.allocate(0);
      float a0 = 0, b0 = 0, sa = 0, sb = 0, c2 = 0;
      tr::line_fit(x.data(), y.data(), sg.data(), n, 0, a0, b0, sa, sb, c2);
      // Printed with b0 before a0 and sb before sa, the reverse of the order in which line_fit
      // returns them.
      print({b0, a0, sb, sa, c2});
    } else if (what == "pic") {
      // space, kind, lambda, c, then m X values: the values after the point number
      int space = 0, kind = 0, m = 0;
      float l = 0, c = 0;
      in >> space >> kind >> l >> c >> m;
      auto x = take(in, m);
      // The rows of all X values are joined into one line, so the reader has to cut it again by
      // the length of a row.
      std::vector<float> all;
      for (const float v : x) {
        const std::vector<float> row = vx::exports::pic_values(space, kind, v, 1.0f, l, c);
        all.insert(all.end(), row.begin(), row.end());
      }
      print(all);
    }
  }
  return 0;
}
