// The refinement program's instrument-code layouts (INSTRM = 0, 1, 3, 4, 5,
// 6, 8, 11, 14): one reader each, into pattern nb_patterns (INSTRM = 14: one
// pattern a bank from there on).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::readers {
namespace {

constexpr float tiny = 1.0e-5f;
const char* const range_line = "Error reading the \"2Theta_min step 2Theta_max\" line";

// The readers share this one set of parameters: header values go straight into it, and the helpers
// below take thmin, step and thmax from there, so a range must be read before they are called.
params& P() { return vexmira_params; }

// The three values of a start/step/end line.
bool range_values(std::string_view message) {
  auto& p = P();
  const ritem items[] = {p.thmin, p.step, p.thmax};
  return header_values(items, message);
}

// THmin, step and THmax as read, for the box of their line.
std::string range_read() {
  char b[160];
  std::snprintf(b, sizeof b, "THmin %g, step %g, THmax %g", static_cast<double>(P().thmin),
                static_cast<double>(P().step), static_cast<double>(P().thmax));
  return b;
}

// The line just read holds the range: its box names the line and the values.
bool end_above_start(std::string_view log_text) {
  // The test is strict: equal ends are refused as well as reversed ones, and so is a value that is
  // not a number.
  if (P().thmax > P().thmin) return true;
  // line_number(1) gives the last line read, so this check has to run before the data lines are
  // read or the box would name the wrong line.
  refuse_read("! THmin <= THmax !\n Line " + std::to_string(line_number(1)) + " of the file: " + range_read(), log_text);
  return false;
}

// The point count of the range, at least `least` points; above Max_Points it
// is cut with the warning.
bool range_count(int& N, int least) {
  auto& p = P();
  // The points are built from the start and the step (its line just read).
  if (!(p.step > 0.0f)) return report_read_error(zero_step_message, line_number(1)), false;
  // The step is known to be above 0 here; the count is meaningful only after that test.
  N = points_of_range(p.thmin, p.step, p.thmax);
  if (N < least) {
    refuse_read("! Problem with THmin, step & THmax !", "! Problem with THmin, step & THmax !");
    return false;
  }
  // The cut is no failure: N becomes Max_Points, the warning is given and true is returned, so the
  // caller reads and stores just the first N points.
  if (N > p.Max_Points) {
    N = p.Max_Points;
    increase_maxpoints();
  }
  return true;
}

// A step read alone must be above 0 (no point count would come of it).
bool step_above_zero() {
  // Needed by the layouts that take their point count from the file and so never pass through
  // range_count; the second test also turns away an infinite step.
  if (P().step > 0.0f && std::isfinite(P().step)) return true;
  refuse_read("! Erroneous step: the step is not above 0 !", "! Problem: the step is not above 0 !");
  return false;
}

// Each X is worked out from the start and not from the X before it, so rounding does not add up
// along the pattern. With thmin 10 and step 0.05, point 3 lies at 10 + 2 * 0.05 = 10.1.
void constant_step_x(int n, int N) {
  auto& p = P();
  for (int i = 1; i <= N; ++i) p.X(i, n) = p.thmin + static_cast<float>(i - 1) * p.step;
}

// Y and the counter numbers c of counter-corrected points: values at most
// 1.0E-5 (below_eps: below eps) become 1, then sigma sqrt(|Y| f / c); the
// sum of the c.
double counter_sigmas(int n, int N, std::vector<float>& c, const std::vector<float>& y, bool below_eps, float f) {
  // Y goes to column n but sigma to column 1, whatever the pattern. A count of 400 from 4 counters
  // with f = 1 gets sigma sqrt(400 / 4) = 10.
  auto& p = P();
  double sum = 0;
  for (int i = 1; i <= N; ++i) {
    // A reference, so that a replaced counter number also changes the caller's vector; the count
    // is a copy and y stays as read.
    float& ci = c[static_cast<std::size_t>(i - 1)];
    float yi = y[static_cast<std::size_t>(i - 1)];
    const float e = P().eps;
    if (below_eps ? yi < e : yi <= tiny) yi = 1.0f;
    // Must come before the division by ci below; a blank or zero counter number counts as one
    // counter.
    if (below_eps ? ci < e : ci <= tiny) ci = 1.0f;
    // The replaced values are summed, not those of the file, so a mean taken from the sum agrees
    // with the sigmas.
    sum += ci;
    p.Y(i, n) = yi;
    p.sigY(i, 1) = std::sqrt(std::fabs(yi) * f / ci);
  }
  return sum;
}

// The length of y sets how many points are stored; the vector counts from 0, the parameter arrays
// from 1.
void store_counts(int n, const std::vector<float>& y) {
  auto& p = P();
  for (std::size_t i = 0; i < y.size(); ++i) {
    p.Y(static_cast<int>(i) + 1, n) = y[i];
    p.sigY(static_cast<int>(i) + 1, 1) = plain_sigma(y[i]);
  }
}

int runs_of_blanks(std::string_view t) {
  int c = 0;
  bool in = false;
  for (char ch : t) {
    const bool blank = ch == ' ' || ch == '\t';
    // A run is counted where it begins, blanks at the start of the line included: " 10 0.05 120
    // Ni" has four runs, "10 0.05 120" has two.
    if (!blank && !in) ++c;
    in = !blank;
  }
  return c;
}

// What is left still begins with its blank, which the next call strips first: "10 0.05 120 Ni"
// gives " 0.05 120 Ni". A text of one word gives an empty string.
std::string first_word_removed(std::string t) {
  t = macros::left_adjusted(t);
  const auto blank = t.find_first_of(" \t");
  return blank == std::string::npos ? std::string() : t.substr(blank);
}

}  // namespace

// Looks for the range line among the first 15 lines, passing over titles that do not read as three
// numbers; the counts are taken from the line after it.
void lecture_fichier_instrm0() {
  auto& p = P();
  const int n = p.nb_patterns;
  const std::string message = std::string(" ") + "Error reading the \"2Theta_min step 2Theta_max\" line";
  bool found = false;
  std::string line;
  for (int attempt = 1; attempt <= 15 && !found; ++attempt) {
    if (!read_unit_line_whole(1, line)) break;
    // Blank lines use up attempts too.
    if (trim_both(line).empty()) continue;
    macros::nombre_de_colonnes(line);
    if (p.read_ok == 0) {
      return refuse_read_titled(message, "ERROR in file " + std::string(p.data_file_name.trimmed()), "");
    }
    const ritem items[] = {p.thmin, p.step, p.thmax};
    // No source of further lines is handed over, so the three values have to stand on this one
    // line; a failure here just means a title line.
    if (read_list(line, nullptr, items) != list_status::ok) continue;
    // A range line whose start, step or end is no number gives no range:
    // refused at its line, not passed over for the counts after it.
    if (first_not_finite(items) >= 0) return report_read_error(not_single_message, line_number(1));
    // The words are counted over the whole line: a title holding a double
    // quote still follows the three values.
    if (runs_of_blanks(line) > 3) {
      // Taking off three words leaves the title that follows start, step and end.
      std::string rest = line;
      for (int k = 0; k < 3; ++k) rest = first_word_removed(rest);
      p.main_legend = macros::left_adjusted(rest);
    }
    found = true;
  }
  if (!found) return report_read_error(message, line_number(1));
  if (!end_above_start("Problem: ! THmin <= THmax !")) return;
  int N = 0;
  // The range is checked before free_block, which needs N and moves the file on from the range
  // line.
  if (!range_count(N, 2)) return;
  std::vector<float> y;
  if (!free_block(y, N)) return;
  store_counts(n, y);
  constant_step_x(n, N);
  p.nombre_de_points(n) = N;
  p.read_ok = 1;
}

void lecture_fichier_instrm1() {
  auto& p = P();
  const int n = p.nb_patterns;
  if (!range_values(" Error reading the \"2Theta_min step 2theta_max\" line")) return;
  if (!end_above_start("Problem: THmin <= THmax !")) return;
  int N = 0;
  if (!range_count(N, 2)) return;
  std::vector<float> c, y;
  // Ten pairs to a line, each of eight columns: two for the counter number, then six for the
  // count. The vectors are listed in the order of the fields.
  if (!fixed_block("(10(F2.0,F6.0))", 10, N, {&c, &y})) return;
  p.raw_sigma(n) = 1;
  const double sum = counter_sigmas(n, N, c, y, false, 1.0f);
  constant_step_x(n, N);
  // Mean of the counter numbers after replacement, over the N points kept; N is at least 2 here,
  // so the division holds.
  p.mean_counters = static_cast<float>(sum / N);
  p.nombre_de_points(n) = N;
  p.read_ok = 1;
}

void lecture_fichier_instrm3() {
  auto& p = P();
  const int n = p.nb_patterns;
  std::string line;
  if (!header_line(line, "Error reading line 1")) return;
  if (!header_line(line, "Error reading line 2")) return;
  // The legend is taken from column 33 on, at most 256 characters. The length is tested first
  // because substr throws when its start lies past the end of the string.
  p.main_legend = line.size() > 32 ? line.substr(32, 256) : std::string();
  if (!header_line(line, "Error reading line 3")) return;
  float v[9] = {};
  {
    const ritem items[] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
    if (!header_values(items, "Error reading line 4")) return;
  }
  p.thmin = v[2];
  p.step = v[8];
  if (!header_line(line, "Error reading line 5")) return;
  {
    const ritem items[] = {p.npts_file};
    // The count stands in the first four columns, so it cannot exceed 9999.
    if (!read_layout(line, "(I4)", items)) return report_read_error("Error reading line 5", line_number(1));
  }
  if (p.thmin > 180.0f)
    return refuse_read("! Erroneous format: THmin > 180.00 !", "! Erroneous format: THmin > 180.00 !");
  if (!step_above_zero()) return;
  if (p.npts_file < 1) return refuse_read("! No data points in the file !", "! Problem: no data points in the file !");
  if (p.npts_file > p.Max_Points) {
    p.npts_file = p.Max_Points;
    increase_maxpoints();
  }
  const int N = p.npts_file;
  std::vector<float> c, y;
  if (!fixed_block("(10(F2.0,F8.0))", 10, N, {&c, &y})) return;
  p.raw_sigma(n) = 1;
  counter_sigmas(n, N, c, y, false, 1.0f);
  constant_step_x(n, N);
  p.read_ok = 1;
  // The end of the range is known only now that X is filled: start 10, step 0.05 and 3402 points
  // end at 180.05 and are refused. It comes after read_ok = 1 so that the refusal has the last
  // word.
  if (p.X(N, n) > 180.0f)
    return refuse_read("! Erroneous format: THmax > 180.00 !", "! Erroneous format: THmax > 180.00 !");
  p.nombre_de_points(n) = N;
}

void lecture_fichier_instrm4() {
  auto& p = P();
  const int n = p.nb_patterns;
  if (!range_values(range_line)) return;
  int N = 0;
  // One point is enough in this layout, where most others ask for two.
  if (!range_count(N, 1)) return;
  p.npts_file = N;
  // Each line of ten counts is followed by the line of their ten sigmas.
  std::vector<float> y, s;
  std::string line;
  y.assign(static_cast<std::size_t>(N), 0.0f);
  s.assign(static_cast<std::size_t>(N), 0.0f);
  for (int first = 0; first < N; first += 10) {
    // The last pair of lines may be short: N = 23 is read as 10, 10 and 3 points.
    const int here = std::min(10, N - first);
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<float>& dest = pass == 0 ? y : s;
      if (!read_unit_line_whole(1, line))
        return report_read_error(" ! The file ends after " + std::to_string(first) + " of its " +
                                     std::to_string(N) + " points !",
                                 line_number(1) + 1);
      std::vector<ritem> items;
      // Items are made just for the points still due, so columns past the last point are not read
      // as values.
      for (int k = 0; k < here; ++k) items.emplace_back(dest[static_cast<std::size_t>(first + k)]);
      // The two layouts differ in the implied decimal: in a Fortran F8.1 field, digits without a
      // point have their last one taken as a decimal, so 125 means 12.5, while F8.0 leaves 125.
      if (!read_layout(line, pass == 0 ? "(10F8.0)" : "(10F8.1)", items) || first_not_finite(items) >= 0)
        return report_read_error(" ! Error reading the data values !", line_number(1));
    }
  }
  p.raw_sigma(n) = 1;
  float before = 0.0f;  // the count before point 1
  for (int i = 1; i <= N; ++i) {
    float yi = y[static_cast<std::size_t>(i - 1)];
    float si = s[static_cast<std::size_t>(i - 1)];
    // A count under the limit repeats the stored count before it, so a gap is carried on: 50, 0,
    // 0, 70 becomes 50, 50, 50, 70. At point 1 it becomes 0.
    if (yi < tiny) yi = before;
    if (si < tiny) si = 1.0f;
    p.Y(i, n) = yi;
    p.sigY(i, 1) = si;
    before = yi;
  }
  constant_step_x(n, N);
  p.nombre_de_points(n) = N;
  p.read_ok = 1;
}

void lecture_fichier_instrm5() {
  auto& p = P();
  const int n = p.nb_patterns;
  std::string line;
  if (!header_line(line, "Error reading line 1")) return;
  p.main_legend = line;
  // Two separate lines are read and dropped; the second call runs only when the first has
  // succeeded.
  if (!header_line(line, "Error reading lines 2 & 3") || !header_line(line, "Error reading lines 2 & 3")) return;
  if (!header_line(line, "Error reading line 4")) return;
  int sigma_flag = 0;
  float unused1 = 0, unused2 = 0, a = 0, b = 0;
  {
    // The sigma flag decides below whether a block of sigmas follows the counts; a and b scale the
    // computed sigmas when there is none. The number of points read from the file comes from the
    // range line, not from npts_file.
    const ritem items[] = {p.npts_file, unused1, unused2, sigma_flag, a, b};
    if (!read_layout(line, "(I6,1X,2F10.3,I5,2F10.1)", items) || first_not_finite(items) >= 0)
      return report_read_error("Error reading line 4", line_number(1));
  }
  if (!range_values(range_line)) return;
  if (!end_above_start("! THmin <= THmax !")) return;
  int N = 0;
  if (!range_count(N, 2)) return;
  std::vector<float> y;
  if (!free_block(y, N)) return;
  constant_step_x(n, N);
  if (sigma_flag == 0) {
    // Both values must exceed 1, which also keeps b = 0 out of the division. With a = 200 and b =
    // 100, f is 4 and a count of 100 gets sigma sqrt(400) = 20.
    const float f = a > 1.0f && b > 1.0f ? (a / b) * (a / b) : 1.0f;
    for (int i = 1; i <= N; ++i) {
      const float yi = y[static_cast<std::size_t>(i - 1)];
      p.Y(i, n) = yi;
      const float s = std::sqrt(std::fabs(f * yi));
      p.sigY(i, 1) = s <= tiny ? 1.0f : s;
    }
  } else {
    std::vector<float> s;
    // The sigma block starts after the last line of counts, so it can be read only once free_block
    // has taken all N of them.
    if (!fixed_block("(10F8.2)", 10, N, {&s})) return;
    for (int i = 1; i <= N; ++i) {
      p.Y(i, n) = y[static_cast<std::size_t>(i - 1)];
      p.sigY(i, 1) = s[static_cast<std::size_t>(i - 1)];
    }
    p.raw_sigma(n) = 1;
  }
  p.nombre_de_points(n) = N;
  p.read_ok = 1;
}

void lecture_fichier_instrm6() {
  auto& p = P();
  const int n = p.nb_patterns;
  std::string line;
  if (!header_line(line, "Error reading line 1")) return;
  p.main_legend = line;
  if (!header_line(line, "Error reading the \"Step\" parameter")) return;
  {
    const ritem items[] = {p.step};
    // The step stands in columns 17 to 24; the first 16 are skipped.
    if (!read_layout(line, "(16X,F8.3)", items) || first_not_finite(items) >= 0)
      return report_read_error("Error reading the \"Step\" parameter", line_number(1));
  }
  if (!header_line(line, "Error reading the \"2Theta_min\" parameter")) return;
  {
    const ritem items[] = {p.thmin};
    if (!read_layout(line, "(F8.3)", items) || first_not_finite(items) >= 0)
      return report_read_error("Error reading the \"2Theta_min\" parameter", line_number(1));
  }
  float m1 = 0, m2 = 0;
  if (!header_line(line, "Error reading the \"Monitor\" parameter")) return;
  {
    const ritem items[] = {m1, m2};
    if (!read_layout(line, "(2F8.3)", items) || first_not_finite(items) >= 0)
      return report_read_error("Error reading the \"Monitor\" parameter", line_number(1));
  }
  if (!step_above_zero()) return;
  float f = 1.0f;
  // Ratio of the two monitor values, which scales the variance and not the counts; below 1 the
  // second value is not divided by and f stays 1. With 2000 and 1000, f is 2, and a count of 200
  // from 4 counters gets sigma sqrt(200 * 2 / 4) = 10.
  if (m2 >= 1.0f) f = m1 / m2;
  else m2 = m1;
  // Lines of ten pairs up to the line whose first count is -1000; the ten
  // points of the line before it are not counted (N = P - 10).
  const int most_lines = p.Max_Points / 10;
  // Room for whole lines only: a Max_Points of 10005 gives 1000 lines. Below 10 there is no line
  // at all and the N < 1 test refuses the file.
  std::vector<float> c(static_cast<std::size_t>(most_lines) * 10), y(c.size());
  int P10 = 0;
  bool ended = false;
  for (int j = 0; j < most_lines; ++j) {
    if (!read_unit_line_whole(1, line))
      return report_read_error(" ! The file ends before its -1000 line !", line_number(1) + 1);
    std::vector<ritem> items;
    for (int k = 0; k < 10; ++k) {
      items.emplace_back(c[static_cast<std::size_t>(10 * j + k)]);
      items.emplace_back(y[static_cast<std::size_t>(10 * j + k)]);
    }
    if (!read_layout(line, "(10(F2.0,F6.0))", items) || first_not_finite(items) >= 0)
      return report_read_error(" ! Error reading the data values !", line_number(1));
    // Compared with a small tolerance as the value is a float. The end line has already been put
    // into c and y, but P10 is not raised for it, so its values stay outside the count.
    if (std::fabs(y[static_cast<std::size_t>(10 * j)] + 1000.0f) <= 0.001f) {
      ended = true;
      break;
    }
    P10 += 10;
  }
  // The room is full and no end line was met: one more line is tried, and the warning is given
  // only if the file really goes on.
  if (!ended) {
    std::string more;
    if (read_unit_line_whole(1, more)) increase_maxpoints();
  }
  // Four data lines before the end line make P10 = 40 and N = 30. A file with a single data line
  // comes to 0 and is refused.
  const int N = P10 - 10;
  if (N < 1) return refuse_read("! No data points in the file !", "! Problem: no data points in the file !");
  p.nombre_de_points(n) = N;
  p.raw_sigma(n) = 1;
  // c and y are longer than N here, so the helper has to go by N and not by their size.
  const double sum = counter_sigmas(n, N, c, y, true, f);
  constant_step_x(n, N);
  p.mean_counters = static_cast<float>(sum / N);
  p.read_ok = 1;
}

void lecture_fichier_instrm8() {
  auto& p = P();
  const int n = p.nb_patterns;
  std::string line;
  if (!header_line(line, "Error reading line 1")) return;
  p.main_legend = line;
  if (!header_line(line, "Error reading line 2")) return;
  if (!range_values(range_line)) return;
  int N = 0;
  if (!range_count(N, 2)) return;
  std::vector<float> y, s;
  // The N counts come first as one block and the N sigmas follow as a second; the order of the two
  // calls is the order in the file.
  if (!free_block(y, N) || !free_block(s, N)) return;
  for (int i = 1; i <= N; ++i) {
    p.Y(i, n) = y[static_cast<std::size_t>(i - 1)];
    const float si = s[static_cast<std::size_t>(i - 1)];
    p.sigY(i, 1) = si <= tiny ? 1.0f : si;
  }
  constant_step_x(n, N);
  p.raw_sigma(n) = 1;
  p.nombre_de_points(n) = N;
  p.read_ok = 1;
}

void lecture_fichier_instrm11() {
  auto& p = P();
  const int n = p.nb_patterns;
  // Without a dialog, as when loading from the command line, the counts are normalised to the mean
  // time.
  int normalised = 1;
  if (p.command_line_loading == 0) {
    dialogs::instrm11_data_type(normalised);
    // Leaving the dialog without OK ends the call before any line is read, with read_ok at 0.
    if (p.dialog_ok == 0) {
      p.read_ok = 0;
      return;
    }
  }
  std::string line;
  for (int k = 0; k < 4; ++k)
    if (!header_line(line, "Error reading lines 1-4")) return;
  if (!range_values(range_line)) return;
  if (!end_above_start("Problem: ! THmin <= THmax !")) return;
  int N = 0;
  if (!range_count(N, 2)) return;
  std::vector<float> t, y;
  if (!fixed_block("(5(F6.0,F10.0))", 5, N, {&t, &y})) return;
  p.raw_sigma(n) = 1;
  constant_step_x(n, N);
  // The counts are stored as they stand and the times are not looked at, so a zero time is refused
  // only in the other branch.
  if (normalised == 0) {
    store_counts(n, y);
  } else {
    double sum = 0;
    for (int i = 1; i <= N; ++i) {
      // The times are all tested before the first division, and no Y is stored until they have
      // passed.
      if (t[static_cast<std::size_t>(i - 1)] < 1.0e-6f) {
        char b[64];
        std::snprintf(b, sizeof b, " ! Zero time at %5d point !", i);
        return refuse_read_titled(b, "", "");
      }
      sum += t[static_cast<std::size_t>(i - 1)];
    }
    const float tm = static_cast<float>(sum / N);
    for (int i = 1; i <= N; ++i) {
      // Brings each count to the mean time: times 10 and 30 with counts 100 and 300 have mean 20
      // and both become 200. Sigma is then the root of the scaled count.
      const float yi = tm * y[static_cast<std::size_t>(i - 1)] / t[static_cast<std::size_t>(i - 1)];
      p.Y(i, n) = yi;
      p.sigY(i, 1) = std::sqrt(std::fabs(yi));
    }
  }
  p.nombre_de_points(n) = N;
  p.read_ok = 1;
}

// Reads bank after bank into patterns of their own. A bank is closed when the next BANK line or
// the end of the data comes, and the pattern count is raised only when the whole file has been
// accepted.
void lecture_fichier_instrm14() {
  auto& p = P();
  const int first = p.nb_patterns;  // the banks are appended from here on
  std::string line;
  if (!header_line(line, "Error reading line 1")) return;
  int b = 0, k = 0;
  bool ralf = false, warned = false;
  int bank_line = 0;  // the BANK line of the bank being read
  // A bank of no points would be shown as an empty frame: refused.
  auto close_bank = [&] {
    // Banks count from 1, so the first one takes the pattern first itself: with first = 3, bank 2
    // is pattern 4.
    const int m = first + b - 1;
    if (k == 0) {
      refuse_read("! Bank " + std::to_string(b) + " (line " + std::to_string(bank_line) + ") holds no point !",
                  "! Problem: a bank without points !");
      return false;
    }
    p.nombre_de_points(m) = k;
    p.ZQP_Format(m) = 14;
    p.raw_sigma(m) = 1;
    p.sigma(m) = 1;
    p.data_file_features(m).path = p.data_file_name.trimmed();
    p.data_file_features(m).format = p.data_file_format;
    return true;
  };
  while (read_unit_line_whole(1, line)) {
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    if (line.compare(0, 4, "BANK") == 0) {
      if (b > 0 && !close_bank()) return;
      // Tested before b is raised: first + b is the pattern the new bank would take.
      if (first + b > p.Max_Patterns) return refuse_more_patterns("banks", p.data_file_name.trimmed());
      ++b;
      k = 0;
      bank_line = line_number(1);
      // One BANK line with this word is enough to have every bank of the file divided by its
      // widths below.
      if (line.find("RALF") != std::string::npos) ralf = true;
      continue;
    }
    if (b == 0) continue;  // lines before the first bank belong to none
    if (trim_both(line).empty()) continue;  // a blank line ends no bank
    float x = 0, y = 0, s = 0;
    const ritem items[] = {x, y, s};
    // A line that is no point ends the data; a value that is no number of
    // single precision is refused where it stands.
    if (read_list(line, nullptr, items) != list_status::ok) break;
    if (first_not_finite(items) >= 0) return report_read_error(not_single_message, line_number(1));
    // The bank is full: its further points are read and dropped so that the next BANK line is
    // still reached. The warning is given once for the file.
    if (k == p.Max_Points) {
      if (!warned) increase_maxpoints();
      warned = true;
      continue;
    }
    ++k;
    const int m = first + b - 1;
    // Here each sigma goes straight into the column of its own pattern, not into column 1, so that
    // column must exist before the writes below.
    if (p.sigY.columns() < m) return refuse_read("! No sigma column for the bank !", "! Problem: no sigma column !");
    p.X(k, m) = x;
    p.Y(k, m) = 1000.0f * y;
    p.sigY(k, m) = 1000.0f * s;
  }
  if (b == 0) return refuse_read("! No BANK line in the file !", "! Problem: no BANK line in the file !");
  // The last bank has no BANK line after it to close it.
  if (!close_bank()) return;
  // Done after reading, since a width needs the X of the next point.
  if (ralf) {
    for (int m = first; m < first + b; ++m) {
      const int N = p.nombre_de_points(m);
      // The counts become rates over the width to the next point: a bank of
      // one point has no width and would be kept with no point.
      if (N < 2) {
        refuse_read("! Bank " + std::to_string(m - first + 1) +
                        " holds one point: a RALF bank needs two for the width of its counts !",
                    "! Problem: a bank without points !");
        return;
      }
      for (int i = 1; i < N; ++i) {
        const float w = p.X(i + 1, m) - p.X(i, m);
        // Refuses equal X, and also a width so small that 1 / w overflows or one that is not a
        // number.
        if (!(w != 0.0f) || !std::isfinite(1.0f / w)) {
          char t[160];
          std::snprintf(t, sizeof t, "! Points %d and %d of bank %d have the same X: no width for the counts !", i,
                        i + 1, m - first + 1);
          return refuse_read(t, "! Problem: a bin of no width !");
        }
        // Count and sigma take the same factor, so their ratio is kept. X of 1000, 1010 and 1030
        // with Y of 50 and 60 give 50 / 10 = 5 and 60 / 20 = 3.
        const float f = 1.0f / w;
        p.Y(i, m) *= f;
        p.sigY(i, m) *= f;
      }
      // The last point has no next one to give its width and is dropped: three points leave two.
      if (N > 0) p.nombre_de_points(m) = N - 1;
    }
  }
  // Last of the new patterns: first = 2 and three banks give 4. Any refusal above returns before
  // this, with nb_patterns still at first.
  p.nb_patterns = first + b - 1;
  p.data_in_tof = 1;
  p.data_2theta = 0;
  p.data_in_energy = 0;
  p.read_ok = 1;
}

}  // namespace vexmira::readers
