// Institute instrument readers (fixed-column counter/intensity pairs), and the
// PSI DMC/HRPT and NLS readers (blocks of ten 8-column values).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_read.h"  // read_fields: fixed-column header lines
#include "patterns/diffraction_patterns_mod.h"

using diffpatt_detail::allocate_points;
using diffpatt_detail::fail;
using diffpatt_detail::read_fixed_block;
using diffpatt_detail::read_free_values;
using diffpatt_detail::set_range;
using diffpatt_detail::set_y_limits;
using diffpatt_detail::shrink_to;

namespace {

// msg_a2 differs from msg_a by a second blank after "in"; the readers below use both.
constexpr const char* msg_a = " Error in Intensity file, check your instr parameter!";
constexpr const char* msg_a2 = " Error in  Intensity file, check your instr parameter!";
constexpr const char* msg_b = " Error in Intensity file, Number of points negative or zero!";

// Items (counter, intensity) for points first.. of the record, interleaved.
std::vector<ritem> pair_items(std::vector<int>& counters, std::vector<float>& y, std::size_t first, std::size_t count) {
  // The items refer to the elements of counters and y, which a read then fills through them. The
  // caller must have sized both to at least first + count and may not resize them before the read
  // is done.
  std::vector<ritem> items;
  items.reserve(2 * count);
  for (std::size_t i = first; i < first + count; ++i) {
    items.emplace_back(counters[i]);
    items.emplace_back(y[i]);
  }
  return items;
}

// Intensities of at most 1.0E-5 become 1; counter numbers of 0 or less become
// 1 (a negative count of counters would give a negative variance);
// sigma = c y / n; x on the grid.
void counter_points(diffraction_pattern& pat, std::vector<int>& counters, float c) {
  // Needs npts, xmin and step set and the data read. With c = 2, an intensity of 800 from 4
  // counters gets the variance 2 * 800 / 4 = 400.
  for (int k = 0; k < pat.npts; ++k) {
    const auto u = static_cast<std::size_t>(k);
    if (pat.y[u] <= 1.0e-5f) pat.y[u] = 1.0f;
    if (counters[u] <= 0) counters[u] = 1;
    pat.sigma[u] = c * pat.y[u] / static_cast<float>(counters[u]);
    pat.x[u] = pat.xmin + static_cast<float>(k) * pat.step;
  }
}

// Some header fields lie beyond column 80, hence the wider limit.
bool read_line(pattern_file& f, std::string& line) { return next_line(f, line, 132); }

}  // namespace

// The file does not say how many points it holds. Arrays are sized for the longest pattern the
// step allows, filled line by line until an end line, and then cut to what was read. The limits
// and variances are worked out after the cut.
void read_pattern_j5c_j7e(pattern_file& f, diffraction_pattern& pat) {
  init_err_diffpatt();
  std::string line;
  if (!read_line(f, line)) {
    fail(msg_a);
    return;
  }
  pat.title = line.substr(0, std::min<std::size_t>(80, line.size()));
  pat.t_sample = pat.t_set = 0;
  float step = 0, xmin = 0, m1 = 0, m2 = 0;
  if (!read_line(f, line) || !read_fields(line, "(16x,f8.3)", step) || !read_line(f, line) ||
      !read_fields(line, "(f8.3)", xmin) || !read_line(f, line) || !read_fields(line, "(2f8.0)", m1, m2)) {
    fail(msg_a);
    return;
  }
  if (!diffpatt_detail::step_above_zero(step, 2)) return;
  pat.step = step;
  pat.xmin = xmin;
  pat.monitor = m1;
  // Ratio of the two monitor values, which scales the variances; 1 if the second is too small to
  // divide by.
  const float c = m2 >= 1.0f ? m1 / m2 : 1.0f;
  // Room for 180 degrees: L lines of 10 points.
  const float lines_f = step > 0 ? 18.0f / step : 0.0f;
  long lines = lines_f > 1.0e8f ? 0 : std::lround(lines_f);
  // No more data lines than the file has left (one more, so that a file
  // without its end line still ends in the error of a short file).
  lines = std::min(lines, static_cast<long>(f.lines.size() - std::min(f.next, f.lines.size())) + 1);
  pat.npts = static_cast<int>(10 * lines);
  if (!allocate_points(pat, msg_b)) return;
  std::vector<int> counters(static_cast<std::size_t>(pat.npts), 0);
  int i = 0;
  for (long l = 0; l < lines; ++l) {
    if (!read_line(f, line)) {
      fail(msg_a);
      return;
    }
    // Built anew for each line, because the items must refer to the ten points that start at i.
    const auto items = pair_items(counters, pat.y, static_cast<std::size_t>(i), 10);
    if (!read_layout(line, "(10(i2,f6.0))", items)) {
      fail(msg_a);
      return;
    }
    // A first intensity of -1000 marks the end line. i is not moved on, so the ten values just
    // stored from that line fall away in the cut below.
    if (std::fabs(pat.y[static_cast<std::size_t>(i)] + 1000.0f) < 0.001f) break;
    i += 10;
  }
  // Every data line before the end line belongs to the pattern.
  shrink_to(pat, i);
  counters.resize(static_cast<std::size_t>(i));
  if (pat.npts <= 0) {
    fail(msg_b);
    return;
  }
  pat.xmax = pat.xmin + static_cast<float>(pat.npts - 1) * pat.step;
  counter_points(pat, counters, c);
  set_y_limits(pat);
}

// This format has no title line: it opens with start, step and end, from which the number of
// points follows.
void read_pattern_j5c_j7e_old(pattern_file& f, diffraction_pattern& pat) {
  init_err_diffpatt();
  float r[3] = {0, 0, 0};
  if (read_free_values(f, r) != 0) {
    fail(msg_a);
    return;
  }
  set_range(pat, r);
  pat.title = " No title: data format -> old J5C";
  pat.monitor = pat.t_sample = pat.t_set = 0;
  // A step of zero or below gives a span of 0 instead of a division by it.
  const float span = pat.step > 0 ? (pat.xmax - pat.xmin) / pat.step + 1.5f : 0.0f;
  pat.npts = diffpatt_detail::point_count(span);
  if (!diffpatt_detail::file_holds(f, pat.npts) || !allocate_points(pat, msg_b)) return;
  std::vector<int> counters(static_cast<std::size_t>(pat.npts), 0);
  const auto items = pair_items(counters, pat.y, 0, static_cast<std::size_t>(pat.npts));
  if (read_fixed_block(f, "(10(i2,f6.0))", 20, items) != 0) {
    fail(msg_a);
    return;
  }
  // There are no monitor values in this format, so the variances are not scaled.
  counter_points(pat, counters, 1.0f);
  set_y_limits(pat);
}

void read_pattern_j5e_j62(pattern_file& f, diffraction_pattern& pat) {
  init_err_diffpatt();
  std::string l1, l2, l3, line;
  if (!read_line(f, l1) || !read_line(f, l2) || !read_line(f, l3)) {
    fail(msg_a2);
    return;
  }
  // The two title lines are joined with a blank between them, unless the first already fills 80
  // columns.
  std::string t(trim_right(l2));
  if (t.size() < 80) t += ' ';
  t += trim_right(l3);
  pat.title = t;
  float monitor = 0, xmin = 0, step = 0, t_set = 0, t_other = 0, t_sample = 0;
  int n = 0;
  // The start is in columns 24-31 and the step in 77-85, followed by three temperatures up to
  // column 112. t_other is read to reach the sample temperature behind it and is not kept.
  if (!read_line(f, line) ||
      !read_fields(line, "(f13.0,10x,f8.3,45x,4f9.3)", monitor, xmin, step, t_set, t_other, t_sample) ||
      !read_line(f, line) || !read_fields(line, "(i4)", n)) {
    fail(msg_a);
    return;
  }
  if (!diffpatt_detail::step_above_zero(step, 4)) return;
  pat.monitor = monitor;
  pat.xmin = xmin;
  pat.step = step;
  pat.t_set = t_set;
  pat.t_sample = t_sample;
  pat.npts = n;
  if (!diffpatt_detail::file_holds(f, pat.npts) || !allocate_points(pat, msg_b)) return;
  std::vector<int> counters(static_cast<std::size_t>(pat.npts), 0);
  const auto items = pair_items(counters, pat.y, 0, static_cast<std::size_t>(pat.npts));
  // Each pair takes 2 + 8 columns here, so a line of ten pairs is 100 columns wide.
  if (read_fixed_block(f, "(10(i2,f8.0))", 20, items) != 0) {
    fail(msg_a2);
    return;
  }
  // One more item must follow the data.
  bool more = false;
  // Blank lines do not count as the item that must follow; a file that stops right after its data
  // is refused.
  while (read_line(f, line))
    if (!trim_both(line).empty()) {
      more = true;
      break;
    }
  if (!more) {
    fail(msg_a);
    return;
  }
  pat.xmax = pat.xmin + static_cast<float>(pat.npts - 1) * pat.step;
  counter_points(pat, counters, 1.0f);
  set_y_limits(pat);
}

// The flag on the fourth line says whether a block of deviations follows the intensities. If not,
// the variances come from counting statistics scaled by the monitor ratio.
void read_pattern_h73(pattern_file& f, diffraction_pattern& pat) {
  init_err_diffpatt();
  std::string line;
  if (!diffpatt_detail::read_title_lines(f, 3, pat)) {
    fail(msg_a);
    return;
  }
  int n = 0, flag = 0;
  float t_sample = 0, t_set = 0, m1 = 0, m2 = 0;
  if (!read_line(f, line) || !read_fields(line, "(i6,1x,2f10.3,i5,2f10.1)", n, t_sample, t_set, flag, m1, m2)) {
    fail(msg_a);
    return;
  }
  pat.npts = n;
  pat.t_sample = t_sample;
  pat.t_set = t_set;
  pat.monitor = m1;
  // The arrays must have their size before the free reads below, which take as many values as the
  // array holds.
  if (!diffpatt_detail::file_holds(f, pat.npts) || !allocate_points(pat, msg_b)) return;
  float xmin = 0, step = 0, xmax = 0;
  if (!read_line(f, line) || !read_fields(line, "(3f10.0)", xmin, step, xmax)) {
    fail(msg_a);
    return;
  }
  if (!diffpatt_detail::step_above_zero(step, f.next)) return;
  pat.xmin = xmin;
  pat.step = step;
  pat.xmax = xmax;
  // The blocks follow one another in the file, so the intensities have to be read first. With a
  // flag of 0 the second read is skipped.
  if (read_free_values(f, pat.y) != 0 || (flag != 0 && read_free_values(f, pat.sigma) != 0)) {
    fail(msg_a);
    return;
  }
  // Used without deviations: monitor values of 2000 and 1000 double the variance of a count.
  const float c = (m1 > 1.0f && m2 > 1.0f) ? m1 / m2 : 1.0f;
  for (int k = 0; k < pat.npts; ++k) {
    const auto u = static_cast<std::size_t>(k);
    if (flag != 0) {
      if (pat.y[u] < 1.0e-4f) pat.y[u] = 1.0e-4f;
      pat.sigma[u] *= pat.sigma[u];
      // A zero variance would give the point an infinite weight.
      if (pat.sigma[u] < 1.0e-6f) pat.sigma[u] = 1.0f;
    } else {
      pat.sigma[u] = c * pat.y[u];
    }
    pat.x[u] = pat.xmin + static_cast<float>(k) * pat.step;
  }
  set_y_limits(pat);
}

// Title, a second line that must exist but is not used, the range, a block of intensities and, if
// present, a block of deviations. The file does not announce the second block, so the reader has
// to find out by trying.
void read_pattern_dmc(pattern_file& f, diffraction_pattern& pat) {
  init_err_diffpatt();
  std::string line;
  if (!read_line(f, line)) {
    fail(" Error in Intensity file (first line), check your instr parameter!");
    return;
  }
  pat.title = line.substr(0, std::min<std::size_t>(80, line.size()));
  pat.t_sample = pat.t_set = pat.monitor = 0;
  if (!read_line(f, line)) {
    fail(" Error in Intensity file (second line), check your instr parameter!");
    return;
  }
  float r[3] = {0, 0, 0};
  if (read_free_values(f, r) != 0) {
    fail(" Error reading 2theta_min,step,2theta_max at line ", f.next, ", check your instr parameter!");
    return;
  }
  if (!diffpatt_detail::step_above_zero(r[1], f.next)) return;
  set_range(pat, r);
  // 1 for the end point and a small margin for rounding: from 10 to 110 by 0.1 gives 1001.005.
  const float span = (pat.xmax - pat.xmin) / pat.step + 1.005f;
  pat.npts = diffpatt_detail::point_count(span);
  if (pat.npts < 20) {
    fail(" Number of points too low! check your instr parameter!");
    return;
  }
  if (!diffpatt_detail::file_holds(f, pat.npts)) return;
  allocate_diffraction_pattern(pat);
  if (diffpatt_error) return;
  const int n = pat.npts;
  // Reads n values, ten to a line, from where the file stands. It is called for the intensities
  // first and then, if they are there, for the deviations.
  auto block = [&](std::vector<float>& v) {
    return read_fixed_block(f, "(10f8.0)", 10, std::span<float>(v.data(), static_cast<std::size_t>(n)));
  };
  // A file that ends inside the intensities is truncated, not a pattern of zeros.
  if (block(pat.y) != 0) {
    fail(" Error in Intensity file (intensities), check your instr parameter!");
    return;
  }
  // Probe the next non-empty line for a block of standard deviations.
  bool has_sigma = false;
  // The first line that is not blank decides: ten numeric fields mean deviations. The values of
  // this trial are thrown away and the line is put back, so that the block read starts with it.
  while (read_line(f, line)) {
    if (trim_both(line).empty()) continue;
    float probe[10];
    std::vector<ritem> items(std::begin(probe), std::end(probe));
    has_sigma = read_layout(line, "(10f8.0)", items);
    backspace_file(f);
    break;
  }
  if (has_sigma) {
    // Once the first line looked like deviations, the block must be complete; there is no falling
    // back to counting statistics.
    if (block(pat.sigma) != 0) {
      fail(" Error in Intensity file (sigmas), check your instr parameter!");
      return;
    }
    for (int k = 0; k < n; ++k) pat.sigma[static_cast<std::size_t>(k)] *= pat.sigma[static_cast<std::size_t>(k)];
  } else {
    // Counting statistics; |y| keeps the variance of a negative value finite.
    for (int k = 0; k < n; ++k) pat.sigma[static_cast<std::size_t>(k)] = std::fabs(pat.y[static_cast<std::size_t>(k)]);
  }
  for (int k = 0; k < n; ++k) pat.x[static_cast<std::size_t>(k)] = pat.xmin + static_cast<float>(k) * pat.step;
  set_y_limits(pat);
}

// Lines of ten intensities and ten deviations alternate, so the data are read a pair of lines at a
// time and not as two blocks.
void read_pattern_nls(pattern_file& f, diffraction_pattern& pat) {
  pat.t_sample = pat.t_set = pat.monitor = 0;
  init_err_diffpatt();
  std::string line;
  bool first = true;
  for (;;) {
    if (!read_line(f, line)) {
      fail(msg_a2);
      return;
    }
    const std::size_t k = line.find_first_not_of(' ');
    // Leading blanks go first, so that an indented "!" is still seen as a comment. A line of
    // nothing but blanks becomes empty, ends the search and is then tried as the range line.
    line.erase(0, k == std::string::npos ? line.size() : k);
    if (first) pat.title = line.substr(0, std::min<std::size_t>(80, line.size()));
    first = false;
    if (line.empty() || line[0] != '!') break;
  }
  float r[3] = {0, 0, 0};
  if (!diffpatt_detail::read_text_values(line, r)) {
    fail(msg_a2);
    return;
  }
  if (!diffpatt_detail::step_above_zero(r[1], f.next)) return;
  set_range(pat, r);
  const float span = (pat.xmax - pat.xmin) / pat.step + 1.5f;
  pat.npts = diffpatt_detail::point_count(span);
  if (!diffpatt_detail::file_holds(f, pat.npts) || !allocate_points(pat, msg_b)) return;
  const int n = pat.npts;
  for (int p = 0; 10 * p < n; ++p) {
    const auto first_pt = static_cast<std::size_t>(10 * p);
    // The last pair of lines may be short: 25 points are read as 10, 10 and 5.
    const std::size_t m = std::min<std::size_t>(10, static_cast<std::size_t>(n) - first_pt);
    std::vector<ritem> yi(pat.y.begin() + static_cast<std::ptrdiff_t>(first_pt),
                          pat.y.begin() + static_cast<std::ptrdiff_t>(first_pt + m));
    if (!read_line(f, line) || !read_layout(line, "(10f8.0)", yi)) {
      fail(" Error in (NLS) Intensity file, check your instr parameter!1");
      return;
    }
    std::vector<ritem> si(pat.sigma.begin() + static_cast<std::ptrdiff_t>(first_pt),
                          pat.sigma.begin() + static_cast<std::ptrdiff_t>(first_pt + m));
    if (!read_line(f, line) || !read_layout(line, "(10f8.0)", si)) {
      fail(" Error in (NLS) Intensity file, check your instr parameter!2");
      return;
    }
  }
  // The first point is done apart, because the loop may look back at the point before.
  pat.sigma[0] *= pat.sigma[0];
  pat.x[0] = pat.xmin;
  for (int k = 1; k < n; ++k) {
    const auto u = static_cast<std::size_t>(k);
    // A missing intensity repeats the one before it, which has been mended already, so a run is
    // filled too: 120, 0, 0 becomes 120, 120, 120.
    if (pat.y[u] < 1.0e-5f) pat.y[u] = pat.y[u - 1];
    // Done before squaring, so a missing deviation ends as a variance of 1.
    if (pat.sigma[u] < 1.0e-5f) pat.sigma[u] = 1.0f;
    pat.sigma[u] *= pat.sigma[u];
    pat.x[u] = pat.xmin + static_cast<float>(k) * pat.step;
  }
  set_y_limits(pat);
}
