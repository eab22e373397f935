// PANalytical (CSV, UDF, JCAMP-DX, XRDML) and SOCABIM UXD readers.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_read.h"  // read_layout, read_list_ints: data columns and counts
#include "patterns/diffraction_patterns_mod.h"
#include "text/string_utilities.h"  // split_words: blank-separated UXD lines

using diffpatt_detail::columns;
using diffpatt_detail::fail;
using diffpatt_detail::read_text_values;
using diffpatt_detail::set_y_limits;
using diffpatt_detail::shrink_to;
using diffpatt_detail::starts_with;
using diffpatt_detail::value_of;
using diffpatt_detail::with_name;

namespace {

bool int_value_of(std::string_view t, int& v) {
  int a[1] = {0};
  if (read_list_ints(t, a) != list_status::ok) return false;
  v = a[0];
  return true;
}

// sigma = y, a variance of at most 1.0E-5 replaced by 1.
void counting_variances(diffraction_pattern& pat) {
  for (int k = 0; k < pat.npts; ++k) {
    const auto u = static_cast<std::size_t>(k);
    pat.sigma[u] = pat.y[u] <= 1.0e-5f ? 1.0f : pat.y[u];
  }
}

void grid(diffraction_pattern& pat) {
  for (int k = 0; k < pat.npts; ++k) pat.x[static_cast<std::size_t>(k)] = pat.xmin + static_cast<float>(k) * pat.step;
}

// The text between the end of open and the next close on the line, or nothing.
bool between(std::string_view line, std::string_view open, std::string_view close, std::string_view& out) {
  const std::size_t a = line.find(open);
  if (a == std::string_view::npos) return false;
  const std::size_t s = a + open.size();
  const std::size_t b = line.find(close, s);
  if (b == std::string_view::npos) return false;
  out = line.substr(s, b - s);
  return true;
}

}  // namespace

// ==== PANALYTICAL CSV ====

void read_pattern_panalytical_csv(pattern_file& f, diffraction_pattern& pat) {
  pat.const_step = false;
  pat.monitor = pat.t_sample = pat.t_set = 0;
  init_err_diffpatt();
  constexpr const char* c1 = " Error reading a profile CSV-DATA file: end of file";
  std::string line;
  for (;;) {
    if (!next_line(f, line)) {
      // A file of bare x,y lines is not the instrument's export.
      fail(with_name(" PANalytical CSV file without its \"[Scan points]\" line (the header of the export): ",
                     pat.file_name.trimmed()));
      return;
    }
    const std::size_t n = trim_right(line).size();
    if (starts_with(line, "Title 1")) {
      pat.title = columns(line, 8, 87);
    } else if (starts_with(line, "K-Alpha1 wavelength")) {
      value_of(columns(line, 21, n), pat.conv_coef[0]);
    } else if (starts_with(line, "K-Alpha2 wavelength")) {
      value_of(columns(line, 21, n), pat.conv_coef[1]);
    } else if (starts_with(line, "Ratio K-Alpha2/K-Alpha1")) {
      value_of(columns(line, 25, n), pat.conv_coef[2]);
    } else if (starts_with(line, "Data angle range")) {
      float r[2] = {0, 0};
      if (read_text_values(columns(line, 18, n), r)) {
        pat.xmin = r[0];
        pat.xmax = r[1];
      }
    } else if (starts_with(line, "Scan step size")) {
      value_of(columns(line, 16, n), pat.step);
    } else if (starts_with(line, "No. of points")) {
      int_value_of(columns(line, 15, n), pat.npts);
    } else if (starts_with(line, "[Scan points]")) {
      break;
    }
  }
  if (!next_line(f, line)) {
    fail(c1);
    return;
  }
  if (!diffpatt_detail::file_holds(f, pat.npts)) return;
  if (!diffpatt_detail::allocate_points(pat, " Error in (Csv)Intensity file, Number of points negative or zero!"))
    return;
  int k = 0;
  bool after_blank = false;  // a blank line came after the last point read
  for (; k < pat.npts; ++k) {
    if (!next_line(f, line)) break;
    float xy[2] = {0, 0};
    const std::size_t c = line.find(',');
    bool ok;
    if (c != std::string::npos) {
      ok = value_of(std::string_view(line).substr(0, c), xy[0]) && value_of(std::string_view(line).substr(c + 1), xy[1]);
    } else {
      ok = read_text_values(line, xy);
    }
    if (!ok) {
      // Blank lines are passed over, among the points too; a line that is
      // no point ends them after a blank line (what follows the data), and
      // is a damaged point right after one.
      if (trim_both(line).empty()) {
        after_blank = true;
        --k;
        continue;
      }
      if (after_blank && k > 0) break;
      fail(" Error reading a profile CSV-DATA file: bad point at line ", f.next);
      return;
    }
    after_blank = false;
    pat.x[static_cast<std::size_t>(k)] = xy[0];
    pat.y[static_cast<std::size_t>(k)] = xy[1];
  }
  const int announced = pat.npts;
  // Point lines past the count announced: counted for the warning, not kept.
  int beyond = 0;
  if (k == announced) {
    while (next_line(f, line)) {
      float xy[2] = {0, 0};
      const std::size_t c = line.find(',');
      const bool point = c != std::string::npos ? value_of(std::string_view(line).substr(0, c), xy[0]) &&
                                                      value_of(std::string_view(line).substr(c + 1), xy[1])
                                                : read_text_values(line, xy);
      if (point) ++beyond;
      else if (!trim_both(line).empty()) break;  // what follows the points
    }
  }
  shrink_to(pat, k);
  if (k == 0) {
    // The points announced are none of them there: no pattern.
    fail(" Error reading a profile CSV-DATA file: no point after the \"[Scan points]\" line");
    return;
  }
  // Exports without the "Data angle range" line: the range of the points read.
  if (!(pat.xmin < pat.xmax) && k > 0) {
    pat.xmin = pat.x.front();
    pat.xmax = pat.x[static_cast<std::size_t>(k - 1)];
  }
  counting_variances(pat);
  set_y_limits(pat);
  // The points read are the pattern; the user is told of those missing.
  if (k < announced || beyond > 0) {
    std::string w = " Warning: the CSV-DATA file announces " + std::to_string(announced) +
                    " points (No. of points) and holds " + std::to_string(k + beyond);
    if (beyond > 0) w += ": the first " + std::to_string(k) + " are read";
    diffpatt_message = w;
  }
}

// ==== PHILIPS/PANALYTICAL UDF ====

void read_pattern_panalytical_udf(pattern_file& f, diffraction_pattern& pat) {
  pat.const_step = true;
  pat.monitor = pat.t_sample = pat.t_set = 0;
  init_err_diffpatt();
  constexpr const char* u = " Error reading a profile UDF-DATA file: end of file";
  std::string line;
  bool first = true;
  std::size_t range_line = 0;
  for (;;) {
    if (!next_line(f, line)) {
      fail(u);
      return;
    }
    if (first) pat.title = line;
    first = false;
    // Header lines end in ",/": the last two characters are not the value.
    const std::size_t n = trim_right(line).size();
    const std::size_t end = n >= 2 ? n - 2 : 0;
    // The wavelength follows the keyword's comma ("LabdaAlpha1, 1.54060,/").
    if (starts_with(line, "LabdaAlpha1,")) {
      value_of(columns(line, 13, end), pat.conv_coef[0]);
    } else if (starts_with(line, "LabdaAlpha2,")) {
      value_of(columns(line, 13, end), pat.conv_coef[1]);
    } else if (starts_with(line, "RatioAlpha21,")) {
      value_of(columns(line, 14, end), pat.conv_coef[2]);
    } else if (starts_with(line, "DataAngleRange,")) {
      const std::string_view t = trim_right(columns(line, 16, end));
      const std::size_t c = t.find(',');
      if (c != std::string_view::npos) {
        value_of(t.substr(0, c), pat.xmin);
        value_of(t.substr(c + 1), pat.xmax);
      }
      range_line = f.next;
    } else if (starts_with(line, "ScanStepSize,")) {
      value_of(columns(line, 14, end), pat.step);
      if (!diffpatt_detail::step_above_zero(pat.step, f.next)) return;
      if (!diffpatt_detail::two_theta_range_sound(pat.xmin, range_line, pat.xmax, range_line)) return;
      const float span = pat.step > 0 ? (pat.xmax - pat.xmin) / pat.step + 1.2f : 0.0f;
      pat.npts = diffpatt_detail::point_count(span);
      if (pat.npts <= 0) {
        fail(u);
        return;
      }
    } else if (starts_with(line, "RawScan")) {
      break;
    }
  }
  if (!diffpatt_detail::file_holds(f, pat.npts)) return;
  allocate_diffraction_pattern(pat);
  if (diffpatt_error) return;
  if (diffpatt_detail::read_fixed_block(f, "(8(f8.0,1x))", 8, std::span<float>(pat.y)) != 0) {
    fail(u);
    return;
  }
  grid(pat);
  counting_variances(pat);
  set_y_limits(pat);
}

// ==== JCAMP-DX (X++(Y..Y)) ====

void read_pattern_panalytical_jcp(pattern_file& f, diffraction_pattern& pat) {
  pat.const_step = false;
  pat.monitor = pat.t_sample = pat.t_set = 0;
  init_err_diffpatt();
  constexpr const char* j = " Error reading a profile JCP-DATA file: end of file";
  std::string line;
  bool first = true, have_data = false;
  for (;;) {
    if (!next_line(f, line)) {
      fail(j);
      return;
    }
    if (first) pat.title = line;
    first = false;
    const std::size_t n = trim_right(line).size();
    if (starts_with(line, "## END=")) break;
    if (starts_with(line, "##$WAVELENGTH ALPHA1=")) {
      if (!value_of(columns(line, 22, n), pat.conv_coef[0])) {
        fail(" Error reading a profile  file: end of file");
        return;
      }
    } else if (starts_with(line, "##$WAVELENGTH ALPHA2=")) {
      if (!value_of(columns(line, 22, n), pat.conv_coef[1])) return fail(j);
    } else if (starts_with(line, "##$INTENSITY RATIO ALPHA2/ALPHA1=")) {
      if (!value_of(columns(line, 34, n), pat.conv_coef[2])) return fail(j);
    } else if (starts_with(line, "## FIRSTX=")) {
      if (!value_of(columns(line, 11, n), pat.xmin)) return fail(j);
    } else if (starts_with(line, "## LASTX= ")) {
      if (!value_of(columns(line, 11, n), pat.xmax)) return fail(j);
    } else if (starts_with(line, "## DELTAX=")) {
      if (!value_of(columns(line, 11, n), pat.step)) return fail(j);
      if (!diffpatt_detail::step_above_zero(pat.step, f.next)) return;
    } else if (starts_with(line, "## NPOINTS=")) {
      // The arrays are sized by the count before the data: a count after them
      // cannot change it.
      if (have_data) return fail(" Error reading a profile JCP-DATA file: NPOINTS after the data");
      if (!int_value_of(columns(line, 12, n), pat.npts) || pat.npts <= 0) return fail(j);
    } else if (starts_with(line, "## XYDATA= X++")) {
      if (have_data) return fail(" Error reading a profile JCP-DATA file: a second XYDATA block");
      if (!diffpatt_detail::file_holds(f, pat.npts / 5)) return;
      allocate_diffraction_pattern(pat);
      if (diffpatt_error) return;
      const int np = pat.npts;
      for (int i = 1;; i += 5) {
        float xv = 0, yv[5] = {0, 0, 0, 0, 0};
        if (!next_line(f, line) || !read_fields(line, "(f9.3,1x,5f11.3)", xv, yv[0], yv[1], yv[2], yv[3], yv[4]))
          return fail(j);
        for (int k = 0; k < 5 && i + k <= np; ++k) {
          const auto q = static_cast<std::size_t>(i + k - 1);
          pat.x[q] = xv + static_cast<float>(k) * pat.step;
          pat.y[q] = yv[k];
        }
        if (i + 5 > np) break;
      }
      have_data = true;
    }
  }
  if (!have_data) return fail(j);
  counting_variances(pat);
  set_y_limits(pat);
}

// ==== XRDML ====

void read_pattern_panalytical_xrdml(pattern_file& f, diffraction_pattern& pat) {
  pat.monitor = pat.t_sample = pat.t_set = 0;
  init_err_diffpatt();
  constexpr const char* x = " Error reading a profile XRDML-DATA file: end of file";
  // Lines are read whole: a long scan on one line must not be cut.
  constexpr std::size_t whole = std::string::npos;
  std::string line;
  std::string_view t;
  bool in_sample = false;
  text<80> id, name;
  // Header up to the 2Theta positions: wavelengths and the sample's name.
  for (;;) {
    if (!next_line(f, line, whole)) return fail(x);
    if (line.find("<positions axis=\"2Theta\" unit=\"deg\">") != std::string::npos) break;
    if (line.find("<sample>") != std::string::npos || line.find("<sample ") != std::string::npos) in_sample = true;
    if (line.find("</sample>") != std::string::npos) in_sample = false;
    if (in_sample && between(line, "<id>", "</id>", t)) id = trim_both(t);
    if (in_sample && between(line, "<name>", "</name>", t)) name = trim_both(t);
    if (between(line, "\">", "</kAlpha1>", t) || between(line, "<kAlpha1>", "</kAlpha1>", t))
      value_of(t, pat.conv_coef[0]);
    if (between(line, "\">", "</kAlpha2>", t) || between(line, "<kAlpha2>", "</kAlpha2>", t))
      value_of(t, pat.conv_coef[1]);
    if (between(line, "<ratioKAlpha2KAlpha1>", "</ratioKAlpha2KAlpha1>", t)) value_of(t, pat.conv_coef[2]);
  }
  pat.title = !name.blank() ? name : id;
  // The 2Theta range as its start and end, inside the 2Theta positions.
  const std::string_view file = pat.file_name.trimmed();
  bool have_start = false, have_end = false;
  std::size_t start_line = 0, end_line = 0;
  while (!have_start || !have_end) {
    if (!next_line(f, line, whole)) return fail(x);
    if (line.find("<listPositions>") != std::string::npos)
      return fail(with_name("XRDML positions given as a list are not read: ", file));
    if (between(line, "<startPosition>", "</startPosition>", t)) {
      value_of(t, pat.xmin);
      have_start = true;
      start_line = f.next;
    }
    if (between(line, "<endPosition>", "</endPosition>", t)) {
      value_of(t, pat.xmax);
      have_end = true;
      end_line = f.next;
    }
    if (line.find("</positions>") != std::string::npos && (!have_start || !have_end))
      return fail(with_name(" XRDML 2Theta positions without <startPosition> and <endPosition> (line " +
                                std::to_string(f.next) + "): ",
                            file));
  }
  const auto not_single = [&](std::size_t at) {
    fail(with_name(" Not a number of single precision (NaN, infinite or beyond 3.4E38) at line " + std::to_string(at) +
                       " of ",
                   file));
  };
  if (!std::isfinite(pat.xmin)) return not_single(start_line);
  if (!std::isfinite(pat.xmax)) return not_single(end_line);
  if (!diffpatt_detail::two_theta_range_sound(pat.xmin, start_line, pat.xmax, end_line)) return;
  // A scan that does not move 2theta (omega, a rocking curve) gives no
  // pattern: every count would lie at one angle.
  if (pat.xmin == pat.xmax)
    return fail(with_name(" XRDML scan whose 2Theta <startPosition> equals its <endPosition> (lines " +
                              std::to_string(start_line) + " and " + std::to_string(end_line) +
                              "): not a 2theta scan, in ",
                          file));
  for (;;) {
    if (!next_line(f, line, whole)) return fail(x);
    if (line.find("<intensities unit=\"counts\">") != std::string::npos) {
      if (!between(line, "<intensities unit=\"counts\">", "</intensities>", t)) t = {};
      break;
    }
    // Newer files (format 1.5 on) name the data "counts".
    if (line.find("<counts unit=\"counts\">") != std::string::npos) {
      if (!between(line, "<counts unit=\"counts\">", "</counts>", t)) t = {};
      break;
    }
  }
  const std::size_t lead = t.find_first_not_of(' ');
  t = lead == std::string_view::npos ? std::string_view() : t.substr(lead);
  if (trim_right(t).empty()) return fail(x);
  int n = 1;
  for (std::size_t k = 1; k < t.size(); ++k)
    if (t[k - 1] == ' ' && t[k] != ' ') ++n;
  pat.npts = n;
  allocate_diffraction_pattern(pat);
  if (diffpatt_error) return;
  pat.step = n > 1 ? (pat.xmax - pat.xmin) / static_cast<float>(n - 1) : 0.0f;
  // Counts separated by spaces are read in place; any other list the general way.
  if (diffpatt_detail::plain_list(t, pat.y) != static_cast<std::size_t>(n) &&
      read_list_reals(t, pat.y) != list_status::ok)
    return fail(x);
  // The counts are one line: a count that is no number of single precision
  // is named there (not at a sample name or comment holding a word "nan").
  if (std::any_of(pat.y.begin(), pat.y.begin() + n, [](float v) { return !std::isfinite(v); }))
    return not_single(f.next);
  pat.const_step = true;
  grid(pat);
  counting_variances(pat);
  set_y_limits(pat);
}

// ==== SOCABIM UXD ====

void read_pattern_socabim(pattern_file& f, diffraction_pattern& pat) {
  init_err_diffpatt();
  pat.monitor = pat.t_sample = pat.t_set = 0;
  constexpr const char* msg_m = " Error on Socabim UXD Intensity file, check your mode parameter!";
  constexpr const char* msg_i = " Error on Socabim UXD Intensity file, check your instr parameter!";
  enum { counts, angle_counts, angle_cps } kind = counts;
  // The step time of this file only (0: not given).
  float step_time = 0;
  int step_count = 0;
  std::size_t step_line = 0, start_line = 0;
  std::string line;
  for (;;) {
    if (!next_line(f, line)) return fail(msg_m);
    auto header_value = [&](float& v) {
      const std::size_t e = line.find('=');
      if (e == std::string::npos) return;
      const std::string_view t = trim_both(std::string_view(line).substr(e + 1));
      if (!t.empty()) value_of(t, v);
    };
    if (starts_with(line, "_COUNTS")) {
      kind = counts;
      break;
    }
    if (starts_with(line, "_2THETACOUNTS")) {
      kind = angle_counts;
      break;
    }
    if (starts_with(line, "_2THETACPS")) {
      kind = angle_cps;
      break;
    }
    if (starts_with(line, "_2THETA=")) {
      header_value(pat.xmin);
      start_line = f.next;
    } else if (starts_with(line, "_STEPSIZE=")) {
      header_value(pat.step);
      step_line = f.next;
    } else if (starts_with(line, "_STEPTIME")) {
      header_value(step_time);
    } else if (starts_with(line, "_STEPCOUNT=")) {
      const std::size_t e = line.find('=');
      const std::string_view t = trim_both(std::string_view(line).substr(e + 1));
      if (!t.empty()) int_value_of(t, step_count);
    }
  }
  if (step_count <= 0 && !(pat.step > 1.0e-6f)) {
    return fail(" Error in Intensity file, Number of points negative or zero!");
  }
  // The points are built from the start and the step: one of zero or below
  // would run them down past zero.
  if (!(pat.step > 0.0f)) {
    if (step_line > 0) {
      diffpatt_detail::step_above_zero(pat.step, step_line);
      return;
    }
    return fail(" Error on Socabim UXD Intensity file: no _STEPSIZE line before the data");
  }
  const bool angle = kind != counts;
  if (!next_line(f, line)) return fail(msg_i);
  char sep = ' ';
  if (line.find('\t') != std::string::npos) sep = '\t';
  else if (line.find(';') != std::string::npos) sep = ';';
  else if (line.find(',') != std::string::npos) sep = ',';
  std::size_t fields = 1;
  if (sep != ' ') {
    for (char c : line) fields += c == sep ? 1 : 0;
  } else if (split_words(line).empty()) {
    return fail(msg_i);
  }
  backspace_file(f);

  // Values of the first range; with a point count in the header no more
  // than that many are kept, the others counted for the warning.
  std::vector<float> values;
  const std::size_t announced = step_count > 0 ? static_cast<std::size_t>(step_count) : std::string::npos;
  bool done = false;
  std::size_t bad_line = 0;  // the line that ended the values when it is not one of them
  while (!done && next_line(f, line)) {
    if (sep == ' ') {
      const std::vector<std::string> w = split_words(line);
      if (w.empty()) break;  // an empty line after the data ends them
      std::vector<float> v(w.size());
      if (!read_text_values(line, v)) {
        bad_line = f.next;
        break;
      }
      for (std::size_t k = angle ? 1 : 0; k < v.size(); ++k) values.push_back(v[k]);
      continue;
    }
    std::string_view rest = line;
    std::size_t taken = 0;
    const std::size_t wanted = angle ? fields - 1 : fields;
    if (angle) {
      const std::size_t c = rest.find(sep);
      float a = 0;
      if (!value_of(rest.substr(0, c), a)) {
        bad_line = f.next;
        break;
      }
      rest = c == std::string_view::npos ? std::string_view() : rest.substr(c + 1);
      if (c == std::string_view::npos) continue;
    }
    while (taken < wanted) {
      const std::size_t c = rest.find(sep);
      const std::string_view fld = rest.substr(0, c);
      if (trim_both(fld).empty()) {
        // An empty field at the end of a line is not a value.
        if (c == std::string_view::npos) break;
      } else {
        float v = 0;
        if (!value_of(fld, v)) {
          bad_line = f.next;
          done = true;
          break;
        }
        values.push_back(v);
      }
      ++taken;
      if (c == std::string_view::npos) break;
      rest = rest.substr(c + 1);
    }
  }
  if (values.empty()) return fail(" Error in Intensity file, Number of points negative or zero!");
  // The header's count not reached because a line is not values: a damaged
  // line, not the end of the range.
  if (step_count > 0 && bad_line > 0 && values.size() < announced)
    return fail(" Error on Socabim UXD Intensity file: bad value at line ", bad_line);
  // A count that the data do not meet is said with both numbers; the points
  // past it are not read.
  std::string count_warning;
  if (step_count > 0 && values.size() != announced) {
    count_warning = " Warning: the UXD file announces " + std::to_string(step_count) + " points (_STEPCOUNT) and holds " +
                    std::to_string(values.size());
    if (values.size() > announced) {
      count_warning += ": the first " + std::to_string(step_count) + " are read";
      values.resize(announced);
    }
  }
  // The points run from the start by the step: the step's line is named when
  // they run beyond what a diffractometer gives.
  const float last = pat.xmin + static_cast<float>(values.size() - 1) * pat.step;
  if (!diffpatt_detail::two_theta_range_sound(pat.xmin, start_line, last, step_line)) return;
  allocate_diffraction_pattern(pat, static_cast<int>(values.size()));
  if (diffpatt_error) return;
  std::copy(values.begin(), values.end(), pat.y.begin());
  pat.xmax = last;
  for (int k = 0; k < pat.npts; ++k) {
    const auto u = static_cast<std::size_t>(k);
    // Counts per second: the variance of c/t is c/t^2 = rate/t; without a step
    // time the rate is taken as counts.
    float s = pat.y[u];
    if (kind == angle_cps && step_time > 0) s = pat.y[u] / step_time;
    pat.sigma[u] = s <= 1.0e-5f ? 1.0f : s;
  }
  grid(pat);
  set_y_limits(pat);
  if (!count_warning.empty()) diffpatt_message = count_warning;
}
