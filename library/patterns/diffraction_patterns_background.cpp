// Background points of a pattern and the XYSIGMA writer.
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"  // ffmt: the lines of the written file
#include "base/units.h"           // unit_open, unit_write: the written file
#include "numerics/math_gen.h"    // locate_r
#include "patterns/diffraction_patterns_mod.h"
#include "text/string_utilities.h"  // u_case, get_logunit

using diffpatt_detail::fail;
using diffpatt_detail::with_name;

// The background is changed only after the whole file has been read and the mode recognised; on
// any error before that, pat stays as it was.
void read_background_file(std::string_view filename, std::string_view mode, diffraction_pattern& pat) {
  init_err_diffpatt();
  const std::string_view name = trim_right(filename);
  pattern_file f;
  if (!diffpatt_detail::open_named_file(name, f, " Error opening the file: ")) return;
  // Point lines: after the two header lines, those that are not empty and hold
  // no "!" (so every place of the lists is set).
  std::vector<float> c1, c2;
  for (std::size_t k = 2; k < f.lines.size(); ++k) {
    const std::string_view s = f.lines[k];
    if (trim_both(s).empty() || s.find('!') != std::string_view::npos) continue;
    float v[2] = {0, 0};
    if (!diffpatt_detail::read_text_values(s, v)) {
      fail(" Error reading background file!");
      return;
    }
    c1.push_back(v[0]);
    c2.push_back(v[1]);
  }
  // n is taken before the extra zeros are appended. They are not points but the spare place that
  // set_background_inter may fill with its end point.
  const int n = static_cast<int>(c1.size());
  if (n == 0) {
    fail(" Error reading background file!");
    return;
  }
  c1.push_back(0.0f);
  c2.push_back(0.0f);
  // Three letters decide, in either case, so "poly" and "Interpolation" both work. For POL the
  // first column holds the coefficients; for INT it holds the positions and the second column the
  // intensities.
  const std::string m = u_case(trim_both(mode).substr(0, 3));
  if (m == "POL") set_background_poly(pat, 50.0f, c1, n);
  else if (m == "INT") set_background_inter(pat, c2, c1, n);
  else fail(" Not a valid mode");
}

void set_background_poly(diffraction_pattern& pat, float b, std::span<const float> coef, int n) {
  const int np = std::max(pat.npts, 0);
  pat.bgr.assign(static_cast<std::size_t>(np), 0.0f);
  const int nc = std::min<int>(n, static_cast<int>(coef.size()));
  for (int i = 0; i < np && static_cast<std::size_t>(i) < pat.x.size(); ++i) {
    // The polynomial is in t = x / b - 1, so b must not be 0. With b = 50 and x = 75, t is 0.5,
    // and coefficients 10, 4, 2 give 10 + 2 + 0.5 = 12.5.
    const float t = pat.x[static_cast<std::size_t>(i)] / b - 1.0f;
    float sum = 0.0f, power = 1.0f;
    for (int j = 0; j < nc; ++j) {
      sum += coef[static_cast<std::size_t>(j)] * power;
      power *= t;
    }
    pat.bgr[static_cast<std::size_t>(i)] = sum;
  }
}

// The positions must be in ascending order, as must the pattern's x, since the search below only
// moves forward. Without points the background is left unchanged.
void set_background_inter(diffraction_pattern& pat, std::span<float> bkg, std::span<float> pos, int n) {
  n = std::min<int>({n, static_cast<int>(bkg.size()), static_cast<int>(pos.size())});
  const int np = std::min<int>(pat.npts, static_cast<int>(pat.x.size()));
  if (n < 1 || np < 1) return;
  if (pat.bgr.size() < static_cast<std::size_t>(np)) pat.bgr.resize(static_cast<std::size_t>(np), 0.0f);
  // 1-based working copies with the room for the appended point.
  std::vector<float> p(pos.begin(), pos.begin() + n), v(bkg.begin(), bkg.begin() + n);
  int j1 = 1;
  if (pat.xmin <= p[0]) {
    // Find the 1-based pattern point where the first background point lies; those up to it get its
    // intensity. For a constant step, the added 1.5 rounds to the nearest point: xmin 10, step 0.1
    // and position 10.32 give about 4.7, so point 4 at x = 10.3.
    if (pat.const_step && pat.step > 0) {
      // In floating point first: a point far beyond the pattern has no int index.
      const float at = (p[0] - pat.xmin) / pat.step + 1.5f;
      j1 = at < static_cast<float>(np) ? static_cast<int>(at) : np;
    } else {
      j1 = locate_r(vec_view<const float>(pat.x.data(), np), np, p[0]);
    }
    j1 = std::clamp(j1, 1, np);
    for (int i = 0; i < j1; ++i) pat.bgr[static_cast<std::size_t>(i)] = v[0];
  }
  // An end point at xmax with the last intensity keeps the background flat from the last given
  // point on. n is passed by value, so the caller's own count does not include it.
  if (p[static_cast<std::size_t>(n - 1)] <= pat.xmax) {
    p.push_back(pat.xmax);
    v.push_back(v[static_cast<std::size_t>(n - 1)]);
    ++n;
    // Keep the caller's arrays as the interface promises (room for n + 1).
    if (bkg.size() >= static_cast<std::size_t>(n) && pos.size() >= static_cast<std::size_t>(n)) {
      pos[static_cast<std::size_t>(n - 1)] = p.back();
      bkg[static_cast<std::size_t>(n - 1)] = v.back();
    }
  }
  // k is the first background point beyond xi and carries over from one pattern point to the next,
  // so both lists are passed through once. Starting at 2 ensures that a left neighbour exists.
  int k = 2;
  for (int i = j1; i <= np; ++i) {
    const float xi = pat.x[static_cast<std::size_t>(i - 1)];
    while (k <= n && !(p[static_cast<std::size_t>(k - 1)] > xi)) ++k;
    float value;
    if (k > n) {
      // At or beyond the last background point: its intensity.
      value = v[static_cast<std::size_t>(n - 1)];
    } else {
      const float p0 = p[static_cast<std::size_t>(k - 2)], v0 = v[static_cast<std::size_t>(k - 2)];
      const float d = p[static_cast<std::size_t>(k - 1)] - p0;
      // Points closer than 1e-4 take the left intensity instead of dividing by almost nothing.
      // Otherwise, points (10, 100) and (20, 200) give a slope of 10 and 140 at x = 14.
      const float slope = std::fabs(d) <= 1.0e-4f ? 0.0f : (v[static_cast<std::size_t>(k - 1)] - v0) / d;
      value = slope * (xi - p0) + v0;
    }
    pat.bgr[static_cast<std::size_t>(i - 1)] = value;
  }
}

void write_pattern_xysig(std::string_view filename, const diffraction_pattern& pat) {
  init_err_diffpatt();
  const std::string_view name = trim_right(filename);
  int unit = -1;
  get_logunit(unit);
  if (unit < 1 || !unit_open(unit, std::string(name), unit_mode::write)) {
    fail(with_name(" Error opening the file: ", name, " for writing!"));
    return;
  }
  std::string out;
  const int n = std::min<int>(pat.npts, static_cast<int>(std::min({pat.x.size(), pat.y.size(), pat.sigma.size()})));
  // A data line takes 43 characters, three fields of 14 and the line end; the 1024 are for the
  // header.
  out.reserve(static_cast<std::size_t>(std::max(n, 0)) * 43 + 1024);
  out += "XYDATA\n";
  out += "TITLE ";
  out += pat.title.view();
  out += '\n';
  out += "COND: ";
  out += pat.kind.view();
  out += pat.scat_var.view();
  out += pat.format_id.view();
  out += '\n';
  out += "FILE: ";
  out += name;
  out += '\n';
  out += ffmt("(a,2f10.3)", "TEMP", pat.t_sample, pat.t_set);
  out += ffmt("(a,2f8.4,i3,f8.5,a)", "INTER ", 1.0f, 1.0f, pat.const_step ? 2 : 0, 0.0f,
              " <- internal multipliers for X, Y-Sigma, Interpol, StepIn");
  out += ffmt("(a,f12.2,i8)", "! MONITOR & N POINTS ", pat.monitor, pat.npts);
  out += "! Scatt. Var., Profile Intensity, Standard Deviation \n";
  out += "!  ";
  out += pat.scat_var.trimmed();
  out += "       Y               Sigma \n";
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    // pat.sigma holds variances, so the root is written: a stored 16 appears as 4.
    out += ffmt("(3f14.5)", pat.x[u], pat.y[u], std::sqrt(pat.sigma[u]));
  }
  unit_write(unit, out);
  unit_close(unit);
}
