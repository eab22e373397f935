// Free-format, XYSIGMA and time-variable readers.
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_read.h"  // read_layout: the lines findfmt describes
#include "numerics/math_gen.h"  // spline, splint: interpolation to a constant step
#include "patterns/diffraction_patterns_mod.h"
#include "text/string_utilities.h"  // findfmt

using diffpatt_detail::columns;
using diffpatt_detail::fail;
using diffpatt_detail::read_free_values;
using diffpatt_detail::read_text_values;
using diffpatt_detail::set_range;
using diffpatt_detail::set_y_limits;
using diffpatt_detail::shrink_to;
using diffpatt_detail::starts_with;

namespace {

constexpr const char* msg_instr = " Error in Intensity file, check your instr parameter!";

// Looks at the first character alone, so a mark behind leading blanks is not seen unless the
// caller trims first, as the search for the first data line in read_pattern_xysigma does.
bool comment_line(std::string_view s) { return !s.empty() && (s[0] == '!' || s[0] == '#'); }

// A fourth number on a data line of x, y and sigma: the line is some other
// file's (points joined on one line, say), not one point.
bool fourth_number(std::string_view line) {
  // Steps over words parted by blanks or tabs and judges the fourth. "10.0 250 15.8" runs out of
  // text there and gives false; "10.0 250 15.8 3" gives true. A fourth word that plain_real turns
  // down, such as a remark, gives false as well.
  std::size_t i = 0;
  const auto blank = [&](std::size_t k) { return line[k] == ' ' || line[k] == '\t'; };
  for (int word = 0; word < 4; ++word) {
    while (i < line.size() && blank(i)) ++i;
    if (i >= line.size()) return false;
    const std::size_t b = i;
    while (i < line.size() && !blank(i)) ++i;
    float v = 0;
    if (word == 3) return diffpatt_detail::plain_real(line.substr(b, i - b), v);
  }
  return false;
}

}  // namespace

// Looks for either a BANK line, which gives the number of points, or a line of three numbers
// (start, step, end), from which the number is worked out. After that both kinds share the same
// checks, allocation and intensity read.
void read_pattern_free(pattern_file& f, diffraction_pattern& pat) {
  pat.xmin = pat.xmax = pat.step = 0;
  pat.monitor = pat.t_sample = pat.t_set = 0;
  init_err_diffpatt();
  std::string line;
  bool first = true;
  int bad_lines = 0;
  bool bank = false;
  std::size_t range_line = 0;
  for (;;) {
    if (!next_line(f, line)) {
      fail(" End of file *.dat");
      return;
    }
    if (first) {
      pat.title = columns(line, 30, 132);
      first = false;
    }
    if (comment_line(line)) continue;
    if (starts_with(line, "BANK")) {
      float nb[2] = {0, 0}, xs[2] = {0, 0};
      // Two numbers must be found in each part of the line. The second of the first pair is the
      // number of points, the second pair is start and step.
      if (!read_text_values(columns(line, 5, 41), nb) || !read_text_values(columns(line, 47, 90), xs)) {
        fail(msg_instr);
        return;
      }
      if (!diffpatt_detail::step_above_zero(xs[1], f.next)) return;
      pat.npts = diffpatt_detail::point_count(nb[1]);
      pat.xmin = xs[0];
      pat.step = xs[1];
      // n points span n - 1 steps: 2001 points from 10 by 0.05 end at 10 + 2000 * 0.05 = 110.
      pat.xmax = pat.xmin + static_cast<float>(pat.npts - 1) * pat.step;
      bank = true;
      break;
    }
    float v[3] = {0, 0, 0};
    if (read_text_values(line, v)) {
      set_range(pat, v);
      range_line = f.next;
      break;
    }
    // Seven unreadable lines are passed over and the eighth gives up. Comment lines were skipped
    // before and do not count.
    if (++bad_lines >= 8) {
      fail(" Error on Intensity file, check your instr parameter");
      return;
    }
  }
  if (!bank) {
    if (!diffpatt_detail::step_above_zero(pat.step, range_line)) return;
    // A step may be above zero and still too small to divide the range by.
    if (pat.step <= 1.0e-6f) {
      fail(msg_instr);
      return;
    }
    // The sample temperature may follow the word TSAMP on the range line itself, which is still
    // held in line. If no number can be read after the word, the temperature is 0.
    const std::size_t k = line.find("TSAMP");
    if (k != std::string::npos) {
      float t[1] = {0};
      pat.t_sample = read_text_values(std::string_view(line).substr(k + 5), t) ? t[0] : 0.0f;
    }
    // Both ends are points, hence the 1; the further 0.5 is a margin for rounding in the quotient.
    // From 10 to 110 by 0.05, 2001.5 goes to point_count.
    pat.npts = diffpatt_detail::point_count((pat.xmax - pat.xmin) / pat.step + 1.5f);
  }
  // Refuses ten points or fewer and a reversed range. As the step is above zero here, the last
  // test also refuses a range that ends at zero or below.
  if (pat.npts <= 10 || pat.xmax < pat.xmin || pat.step > pat.xmax) {
    fail(msg_instr);
    return;
  }
  if (!diffpatt_detail::file_holds(f, pat.npts)) return;
  allocate_diffraction_pattern(pat);
  if (diffpatt_error) return;
  if (read_free_values(f, pat.y) != 0) {
    fail(" Error in Intensity file, check your instr parameter");
    return;
  }
  for (int i = 0; i < pat.npts; ++i) {
    // sigma holds variances, not deviations. With counting statistics the variance is the count
    // itself, so y = 400 gets 400.
    pat.sigma[i] = pat.y[i];
    // Built from the index and not by adding up steps, so rounding errors do not pile up along the
    // pattern.
    pat.x[i] = pat.xmin + static_cast<float>(i) * pat.step;
  }
  set_y_limits(pat);
}

// The code of the INTER line decides what becomes of the points. 0, also the value without such a
// line, keeps them as read with a variable step; 2 keeps them but marks the step constant; 1
// splines them onto the step given there. The arrays are allocated for the largest possible number
// of points and cut to the real one at the end.
void read_pattern_xysigma(pattern_file& f, diffraction_pattern& pat) {
  pat.monitor = pat.t_sample = pat.t_set = 0;
  init_err_diffpatt();
  float xmul = 1, ymul = 1, inter_step = 0;
  int code = 0;
  // A line gives at most one point, so the number of lines bounds the number of points.
  const int capacity = static_cast<int>(f.lines.size());
  if (capacity <= 0) {
    fail(" Error in Intensity file, Number of points negative or zero!");
    return;
  }
  rewind_file(f);
  std::string line, layout;
  next_line(f, line);
  pat.title = line.substr(0, std::min<std::size_t>(80, line.size()));
  if (starts_with(line, "XYDATA")) {
    // After an XYDATA line five more header lines are consumed, whatever they hold, and the data
    // start on the line after them. The keywords may come in any order, and a line with none of
    // them is passed over.
    for (int k = 0; k < 5; ++k) {
      if (!next_line(f, line)) {
        fail(" Error reading a profile DATA file of XYSigma format");
        return;
      }
      if (starts_with(line, "INTER")) {
        init_findfmt();
        std::string probe = line;
        // The template pairs with the targets of read_fields: five characters for the keyword, two
        // factors, the integer code and the step. Both calls must work on the same probe, since
        // the layout describes that text.
        findfmt(0, probe, "5ffif", layout);
        std::string word;
        if (findfmt_error != 0 || !read_fields(probe, layout, word, xmul, ymul, code, inter_step)) {
          fail(" Error reading");
          return;
        }
        // A factor of zero or below counts as not given.
        if (xmul <= 0) xmul = 1;
        if (ymul <= 0) ymul = 1;
      } else if (starts_with(line, "TEMP")) {
        float t[1] = {0};
        pat.t_sample = read_text_values(columns(line, 5, 80), t) ? t[0] : 0.0f;
        pat.t_set = pat.t_sample;
      } else if (starts_with(line, "TITLE")) {
        // The writer puts the title here; line 1 only says "XYDATA".
        pat.title = columns(line, 7, 86);
      }
    }
  } else {
    // Line 1 is the title, but a bare x-y file starts its data there.
    rewind_file(f);
    // Passes over titles, comments and blank lines until a line starts with two readable numbers.
    // That line is the first point, so it is put back for the loop below to read again.
    for (;;) {
      if (!next_line(f, line)) {
        fail(" Error reading a profile DATA file of XYSigma format");
        return;
      }
      const std::string_view t = trim_both(line);
      float v[2];
      const bool data = !comment_line(t) && !t.empty() && read_text_values(t, v);
      if (data) break;
    }
    backspace_file(f);
  }
  if (code == 0) pat.const_step = false;
  else if (code == 1 || code == 2) pat.const_step = true;
  allocate_diffraction_pattern(pat, capacity);
  if (diffpatt_error) return;

  int n = 0;
  double step_sum = 0, var_sum = 0;
  std::string_view view;
  while (n < capacity && next_line(f, view)) {
    if (trim_right(view).empty() || comment_line(view)) continue;
    float xv = 0, yv = 0, sd = 0;
    float plain[3];
    // Tested ahead of both readers below, as they ask for three values and have no place for a
    // fourth.
    if (fourth_number(view)) {
      fail(diffpatt_detail::with_name(" Error reading X,Y, Sigma in profile DATA file: line " + std::to_string(f.next) +
                                          " holds more than x y sigma, of ",
                                      pat.file_name.trimmed()));
      return;
    }
    if (diffpatt_detail::plain_fields(view, plain)) {
      // Blank-separated plain numbers: the values the field template gives.
      xv = plain[0];
      yv = plain[1];
      sd = plain[2];
    } else {
      line.assign(view);
      init_findfmt();
      findfmt(0, line, "fff", layout);
      if (findfmt_error != 0) {
        // The line and the file, for the user to find what is not a number.
        fail(diffpatt_detail::with_name(" Error reading X,Y, Sigma in profile DATA file: line " +
                                            std::to_string(f.next) + " is not x y [sigma] of ",
                                        pat.file_name.trimmed()));
        return;
      }
      if (!read_fields(line, layout, xv, yv, sd)) {
        fail(msg_instr);
        return;
      }
    }
    // A line of zeros ends the data, but not before ten points are stored: a scan may well start
    // at x = 0 with nothing counted.
    if (n >= 10 && std::fabs(xv) < 1.0e-6f && yv < 1.0e-6f && sd < 1.0e-6f) break;
    const auto i = static_cast<std::size_t>(n);
    pat.x[i] = xmul * xv;
    pat.y[i] = ymul * yv;
    // The factor applies to the deviation before squaring: ymul = 2 and a deviation of 3 give a
    // variance of 36.
    const float s = ymul * sd;
    pat.sigma[i] = s * s;
    // Must be summed before small variances are replaced below. Otherwise a file without
    // deviations would add up ones, and the switch to counting statistics further down would not
    // happen.
    var_sum += pat.sigma[i];
    // A zero variance would give the point an infinite weight; an intensity
    // of nothing (or below) is raised to a trace of unit variance.
    if (pat.sigma[i] < 1.0e-6f) pat.sigma[i] = 1.0f;
    if (pat.y[i] < 1.0e-6f) {
      pat.y[i] = 1.0e-6f;
      pat.sigma[i] = 1.0f;
    }
    if (n > 0) step_sum += pat.x[i] - pat.x[i - 1];
    ++n;
  }
  if (n < 1) {
    shrink_to(pat, 0);
    fail(" Error in Intensity file, Number of points negative or zero!");
    return;
  }
  pat.xmin = pat.x[0];
  pat.xmax = pat.x[static_cast<std::size_t>(n - 1)];
  if (var_sum < 1.0e-6) {
    // No deviations in the file: counting statistics.
    for (int i = 0; i < n; ++i) {
      const float v = std::fabs(pat.y[i]);
      pat.sigma[i] = v < 1.0e-6f ? 1.0f : v;
    }
  }
  if (code == 0 || code == 2) {
    // Mean step over the n - 1 intervals; a single point has none and gets 0.
    pat.step = n > 1 ? static_cast<float>(step_sum / (n - 1)) : 0.0f;
    shrink_to(pat, n);
    set_y_limits(pat);
    return;
  }
  // Interpolation to the constant step of the INTER line.
  const float r = pat.x[static_cast<std::size_t>(n - 1)] - pat.x[0];
  const float s = inter_step;
  // Number of grid points, in double because a tiny step could exceed an int: a span of 100 by
  // 0.05 gives floor(2001.05) = 2001. Without a usable step the value is set past capacity, which
  // selects the mean step below.
  const double m = s > 0 ? std::floor(r / s + 1.05f) : static_cast<double>(capacity) + 1;
  int npts;
  if (n < 2) {
    fail(" Interpolation impossible: fewer than two points in profile DATA file");
    return;
  }
  if (!(r > 0)) {
    fail(" Interpolation impossible: abscissae not increasing in profile DATA file");
    return;
  }
  // The grid would not fit the arrays, so the n points are spread evenly over the span instead.
  // The negated test also sends a NaN this way.
  if (!(m <= capacity)) {
    pat.step = r / static_cast<float>(n - 1);
    npts = n;
  } else {
    pat.step = s;
    npts = static_cast<int>(m);
  }
  // Copies, because the loop below overwrites x, y and sigma of the pattern while splint still
  // needs the points as read.
  std::vector<float> xs(pat.x.begin(), pat.x.begin() + n), ys(pat.y.begin(), pat.y.begin() + n),
      ss(pat.sigma.begin(), pat.sigma.begin() + n), y2(static_cast<std::size_t>(n)), s2(static_cast<std::size_t>(n));
  init_err_mathgen();
  spline(xs, ys, n, 9.9e32f, 9.9e32f, y2);
  spline(xs, ss, n, 9.9e32f, 9.9e32f, s2);
  // One test serves both spline calls, as the error state was reset before the first.
  if (mathgen_error) {
    fail(" Interpolation impossible: abscissae not increasing in profile DATA file");
    return;
  }
  for (int j = 0; j < npts; ++j) {
    const float xj = pat.xmin + static_cast<float>(j) * pat.step;
    float yv = 0, sv = 0;
    splint(xs, ys, y2, n, xj, yv);
    splint(xs, ss, s2, n, xj, sv);
    const auto u = static_cast<std::size_t>(j);
    pat.y[u] = yv;
    // A spline can swing below its points, so an interpolated variance may reach zero or less; it
    // is then set to 1.
    pat.sigma[u] = sv < 1.0e-6f ? 1.0f : sv;
    pat.x[u] = xj;
  }
  pat.xmax = pat.xmin + pat.step * static_cast<float>(npts - 1);
  shrink_to(pat, npts);
  set_y_limits(pat);
}

// For data where the counting time differs from point to point. Times and counts are read as
// pairs, then the counts are brought to the mean time so that they can be compared.
void read_pattern_time_variable(pattern_file& f, diffraction_pattern& pat) {
  pat.monitor = pat.t_sample = pat.t_set = 0;
  init_err_diffpatt();
  constexpr const char* msg = " Error in  Intensity file, check your instr parameter!";
  if (!diffpatt_detail::read_title_lines(f, 4, pat)) {
    fail(msg);
    return;
  }
  float range[3] = {0, 0, 0};
  if (read_free_values(f, range) != 0) {
    fail(msg);
    return;
  }
  if (!diffpatt_detail::step_above_zero(range[1], f.next)) return;
  set_range(pat, range);
  pat.npts = diffpatt_detail::point_count((pat.xmax - pat.xmin) / pat.step + 1.5f);
  if (!diffpatt_detail::file_holds(f, pat.npts) || !diffpatt_detail::allocate_points(pat, msg)) return;
  std::vector<float> time(static_cast<std::size_t>(pat.npts));
  std::vector<ritem> items;
  items.reserve(2 * time.size());
  // The items refer to the elements of time and pat.y, and the read fills those through them.
  // Neither vector may change size in between.
  for (std::size_t i = 0; i < time.size(); ++i) {
    items.emplace_back(time[i]);
    items.emplace_back(pat.y[i]);
  }
  // Five pairs a line, ten items: time in columns 1-6, count in 7-16, and so on to column 80.
  if (diffpatt_detail::read_fixed_block(f, "(5(f6.0,f10.0))", 10, items) != 0) {
    fail(msg);
    return;
  }
  double total = 0;
  for (int i = 0; i < pat.npts; ++i) {
    // The times are divisors below. The mean needs the complete sum, so scaling waits for a second
    // loop.
    if (time[i] < 1.0e-6f) {
      fail(" Zero time in *.DAT");
      return;
    }
    pat.x[i] = pat.xmin + static_cast<float>(i) * pat.step;
    total += time[i];
  }
  const float t = static_cast<float>(total / pat.npts);
  for (int i = 0; i < pat.npts; ++i) {
    // y = (t/ti) c has the variance (t/ti)^2 c = y t/ti.
    pat.y[i] = t * pat.y[i] / time[i];
    // Relies on y being scaled already, so the two lines cannot be swapped. With t = 10, a time of
    // 20 and 400 counts, y becomes 200 and the variance 200 * 10 / 20 = 100.
    pat.sigma[i] = pat.y[i] * t / time[i];
  }
  set_y_limits(pat);
}
