// The text exports of X-ray instruments: CPI scans, Rigaku RINT (.txt and
// .asc), PANalytical (.udf, .jcp, .csv, .xrdml) and the older Philips scans,
// into pattern nb_patterns (the older Philips file: a pattern a scan).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::readers {
namespace {

// The readers below fill this one shared object by reference, so a header value stored before a
// refused line stays in it. A reader sets read_ok to 1 as its last step, once its points are
// stored; an early return leaves that assignment undone.
params& P() { return vexmira_params; }

// A line shorter than the key compares unequal, since substr cuts at the end of the text, so
// callers need no length test first.
bool begins(std::string_view line, std::string_view key) { return line.substr(0, key.size()) == key; }

// One real (or integer) read in free format from a text.
bool value_of(std::string_view text, float& v) {
  // A good list status is not enough: an infinity or a NaN is turned down too, so it cannot enter
  // the angle arithmetic.
  return read_list_reals(text, std::span<float>(&v, 1)) == list_status::ok && std::isfinite(v);
}
bool value_of(std::string_view text, int& v) { return read_list_ints(text, std::span<int>(&v, 1)) == list_status::ok; }

// A header value that does not read: the box of its key, read_ok 0.
template <class T>
bool header_value(std::string_view text, T& v, std::string_view message) {
  if (value_of(text, v)) return true;
  report_read_error(message, line_number(1));
  return false;
}

// Y(1..N, n) must be filled before the call, because the sigmas come from it. Indices start at 1
// and the first point lies at thmin. Multiplying i - 1 by the step, instead of adding the step
// again and again, keeps rounding from piling up: thmin 10 and step 0.02 put point 3 at 10.04.
// Sigmas go to column 1 whatever n is.
void fill_constant_step(int n, int N) {
  auto& p = P();
  for (int i = 1; i <= N; ++i) {
    p.X(i, n) = p.thmin + static_cast<float>(i - 1) * p.step;
    p.sigY(i, 1) = plain_sigma(p.Y(i, n));
  }
}

// Too many points are no error here: N is cut to the limit and the reader carries on with the
// first points. With Max_Points 5000, an N of 6000 becomes 5000. Callers that still need the
// file's own count must keep it elsewhere.
void clip_to_store(int& N) {
  if (N > P().Max_Points) {
    N = P().Max_Points;
    increase_maxpoints();
  }
}

// "! Erroneous format !" titled with the file, the line named after it; a
// line holding a value that is no number of single precision is refused so.
void erroneous_format(int line) {
  if (refuse_value_not_finite(line)) return;
  std::string text = "! Erroneous format !";
  if (line > 0) text += "\n Line " + std::to_string(line) + " of the file";
  refuse_read(text, "! Erroneous format !");
}

// The point count of a start, a step and an end, at least two points.
bool count_of_range(int& N) {
  auto& p = P();
  // The points are built from the start and the step (its line just read).
  if (!(p.step > 0.0f)) return report_read_error(zero_step_message, line_number(1)), false;
  N = points_of_range(p.thmin, p.step, p.thmax);
  if (N < 2) {
    refuse_read_titled("! Problem with THmin, step & THmax !", p.data_file_name.trimmed(),
                       "! Problem with THmin, step & THmax !");
    return false;
  }
  clip_to_store(N);
  return true;
}

}  // namespace

void data_cpi() {
  auto& p = P();
  const int n = p.nb_patterns;
  std::string line;
  auto value_line = [&](float& v, const char* message) {
    const ritem items[] = {v};
    return header_values(items, message);
  };
  if (!header_line(line, ": line 1 (comment)")) return;
  if (!value_line(p.thmin, ": line 2 (2Theta_min)") || !value_line(p.thmax, ": line3 (2Theta_max")) return;
  // Equal limits are refused as well as reversed ones, and the negated form also catches a NaN.
  if (!(p.thmax > p.thmin)) {
    char b[160];
    std::snprintf(b, sizeof b, "! THmin <= THmax !\n Line %d of the file: THmin %g, THmax %g", line_number(1),
                  static_cast<double>(p.thmin), static_cast<double>(p.thmax));
    return refuse_read(b, "Problem: ! THmin <= THmax !");
  }
  if (!value_line(p.step, ": line 4 (2theta_step)")) return;
  int N = 0;
  if (!count_of_range(N)) return;
  // Read into a local first, so a line that fails leaves the pattern's wavelength as it was.
  float wavelength = 0;
  if (!header_line(line, ": line 5 (target)") || !value_line(wavelength, ": line 6 (wavelength)")) return;
  p.longueur_d_onde(n) = wavelength;
  // Lines between the wavelength and SCANDATA are passed over unread; reaching the end here
  // refuses the file.
  for (;;) {
    if (!read_unit_line_whole(1, line))
      return refuse_read("! The file ends before its SCANDATA line !", "! Problem: no SCANDATA line in the file !");
    if (begins(line, "SCANDATA")) break;
  }
  // One count a line.
  const line_source more = [](std::string& l) { return read_unit_line_whole(1, l); };
  // A file that ends early fails at the first missing count, which the message names by its index.
  // Lines after count N are not looked at.
  for (int i = 1; i <= N; ++i) {
    float y = 0;
    const ritem items[] = {y};
    if (!read_unit_line_whole(1, line) || read_list(line, more, items) != list_status::ok || !std::isfinite(y)) {
      return report_read_error(" ! Count " + std::to_string(i) + " of " + std::to_string(N) + " does not read !",
                               line_number(1));
    }
    p.Y(i, n) = y;
  }
  fill_constant_step(n, N);
  p.nombre_de_points(n) = N;
  p.read_ok = 1;
}

// Two passes over the text: the header loop stops at "Step", then the data loop takes X and Y from
// the lines that follow. The number of points is not known beforehand, so it is counted while
// storing.
void data_rigaku_txt() {
  auto& p = P();
  const int n = p.nb_patterns;
  std::string line;
  // Header part: "key TAB value" lines up to the "Step" key; a file without
  // one is read from its start as data.
  bool data = false;
  while (!data) {
    if (!read_unit_line_whole(1, line)) {
      if (!reopen_unit(1, p.data_file_name.trimmed())) return report_read_error("", 0);
      break;
    }
    const std::string t = macros::left_adjusted(line);
    // The search starts at the second character, so a tab found always has a key in front of it.
    const auto tab = t.find('\t', 1);
    if (trim_both(t).empty() || tab == std::string::npos) continue;
    const std::string key(trim_right(t.substr(0, tab))), value = t.substr(tab + 1);
    if (key == "Sample") {
      p.main_legend = macros::left_adjusted(value);
    } else if (key == "Start") {
      if (!header_value(value, p.thmin, "Error readind the \"Start\" field")) return;
    } else if (key == "Stop") {
      if (!header_value(value, p.thmax, "Error readind the \"Stop\" field")) return;
    } else if (key == "Step") {
      if (!header_value(value, p.step, "Error readind the \"Step\" field")) return;
      data = true;
    }
  }
  int m = 0;
  while (read_unit_line_whole(1, line)) {
    const std::string t = macros::left_adjusted(line);
    // Letter-led lines are skipped as text. This also passes over header lines such as "Sample"
    // when the file was reopened and is read from its start as data.
    if (trim_both(t).empty() || t[0] == '!' || t[0] == '#' || macros::test_alpha_character(t[0]) == 1) continue;
    // Tested before a further data line is stored, so a file that fills the store exactly does not
    // count as too long. Points already read are kept.
    if (m == p.Max_Points) {
      increase_maxpoints();
      break;
    }
    float x = 0, y = 0;
    // A tab takes precedence over a comma as the separator. "12.5,340" splits into X 12.5 and Y
    // 340; a line with neither, or with the separator in first place, is read as a free list of
    // two values.
    auto k = t.find('\t');
    if (k == std::string::npos) k = t.find(',');
    list_status sx, sy;
    if (k != std::string::npos && k > 0) {
      const ritem ix[] = {x}, iy[] = {y};
      sx = read_list(t.substr(0, k), nullptr, ix);
      // When X fails, Y takes over its status without being read, so the tests below see one
      // outcome for the point.
      sy = sx == list_status::ok ? read_list(t.substr(k + 1), nullptr, iy) : sx;
    } else {
      const ritem items[] = {x, y};
      sx = sy = read_list(t, nullptr, items);
    }
    // A line that runs out of values ends the data quietly and keeps the points before it, while
    // another read failure refuses the whole file.
    if (sx == list_status::end_of_input || sy == list_status::end_of_input) break;  // the point is dropped
    if (sx != list_status::ok || sy != list_status::ok || !std::isfinite(x) || !std::isfinite(y))
      return report_read_error(sx != list_status::ok ? "Error reading X data" : "Error reading Y data",
                               line_number(1));
    ++m;
    p.X(m, n) = x;
    p.Y(m, n) = y;
    p.sigY(m, 1) = plain_sigma(y);
  }
  // Two points are the least that give a step: the division below is by m - 1.
  if (m < 2) return refuse_read("! Fewer than two data points in the file !", "! Problem: fewer than two data points !");
  p.nombre_de_points(n) = m;
  // The range comes from the stored abscissae and replaces the header's Start, Stop and Step. The
  // step is a mean: 501 points from 10 to 20 give 0.02. X itself stays as read.
  p.thmin = p.X(1, n);
  p.thmax = p.X(m, n);
  p.step = (p.thmax - p.thmin) / static_cast<float>(m - 1);
  p.read_ok = 1;
}

// Header keys stand before a tab and their values after an equals sign. *COUNT ends the header, so
// *START and *STEP take effect only when they come before it. The counts follow, several to a
// line, and the angles are built afterwards from start and step.
void data_rigaku_asc() {
  auto& p = P();
  const int n = p.nb_patterns;
  std::string line;
  // Several things end the header loop; counted tells a *COUNT line from an end mark or the end of
  // the file.
  bool data = false, counted = false;
  while (!data) {
    if (!read_unit_line_whole(1, line)) break;
    const std::string t = macros::left_adjusted(line);
    const auto tab = t.find('\t', 1);
    if (trim_both(t).empty() || tab == std::string::npos) continue;
    const std::string key(trim_right(t.substr(0, tab)));
    // For "*STEP", a tab, then "= 0.02", the key is "*STEP" and the value " 0.02". Without an
    // equals sign the value is empty.
    const auto eq = t.find('=');
    const std::string value = eq == std::string::npos ? std::string() : t.substr(eq + 1);
    float v = 0;
    if (key == "*SAMPLE") {
      p.main_legend = macros::left_adjusted(value);
    } else if (key == "*WAVE_LENGTH1") {
      // The file's wavelength is the pattern's own: the default stays.
      if (!header_value(value, v, "Error readind the \"*WAVE_LENGTH1\" field")) return;
      p.longueur_d_onde(n) = v;
    } else if (key == "*WAVE_LENGTH2") {
      // The second wavelength is read into the scratch variable and not kept, yet one that does
      // not read still refuses the file.
      if (!header_value(value, v, "Error readind the \"*WAVE_LENGTH2\" field")) return;
    } else if (key == "*START") {
      if (!header_value(value, p.thmin, "Error readind the \"*START\" field")) return;
    } else if (key == "*STOP") {
      if (!header_value(value, p.thmax, "Error readind the \"*STOP\" field")) return;
    } else if (key == "*STEP") {
      if (!header_value(value, p.step, "Error readind the \"*STEP\" field")) return;
      // The points are built from the start and the step.
      if (!(p.step > 0.0f)) return report_read_error("! The step (*STEP) is zero or below !", line_number(1));
    } else if (key == "*COUNT") {
      if (!header_value(value, p.npts_file, "Error readind the \"*COUNT\" field")) return;
      counted = true;
      data = true;
    } else if (begins(t, "*END") || begins(t, "*EOF")) {
      data = true;
    }
  }
  if (!counted) return refuse_read("! No readable *COUNT line in the file !", "! Problem: no *COUNT line in the file !");
  // npts_file keeps the count stated by the file, for the message below, while N may be clipped to
  // the store.
  int N = p.npts_file;
  if (N < 1) return refuse_read("! *COUNT gives no points !", "! Problem: *COUNT gives no points !");
  clip_to_store(N);
  int m = 0;
  std::vector<float> values;
  while (read_unit_line_whole(1, line)) {
    std::string t = macros::left_adjusted(line);
    if (trim_both(t).empty() || t[0] == '!' || t[0] == '#') continue;
    if (begins(t, "*END")) break;
    // Commas become blanks before the columns are counted, so that "120,135,150" gives three
    // values and the vector is sized to match.
    for (char& c : t)
      if (c == ',') c = ' ';
    const int c = macros::nombre_de_colonnes(t, true);
    values.assign(static_cast<std::size_t>(c), 0.0f);
    if (read_list_reals(t, values) != list_status::ok) return report_read_error("Error reading Y data", line_number(1));
    for (float y : values) {
      if (!std::isfinite(y)) return report_read_error("Error reading Y data", line_number(1));
      // m goes on counting past N, so surplus values are read and checked but not stored.
      if (++m <= N) p.Y(m, n) = y;
    }
  }
  // Compared with the clipped N, so a long file needs just the counts that fit in the store.
  if (m < N) {
    return refuse_read("! The file gives " + std::to_string(m) + " counts for *COUNT = " + std::to_string(p.npts_file) +
                           " !",
                       "! Problem: fewer counts than *COUNT !");
  }
  fill_constant_step(n, N);
  p.nombre_de_points(n) = N;
  p.read_ok = 1;
}

// Header records have the form key, value, then a closing ",/". The number of points is worked out
// on the ScanStepSize record from the range read earlier; RawScan ends the header and the
// fixed-width counts follow.
void data_panalytical_udf() {
  auto& p = P();
  const int n = p.nb_patterns;
  std::string line;
  // -1 stands for no ScanStepSize record met yet. range_line remembers where the angles stood,
  // because the range is checked later, on another line.
  int N = -1, range_line = 0;
  bool have_range = false;
  for (;;) {
    if (!read_unit_line_whole(1, line)) return erroneous_format(0);
    const std::string t(trim_right(line));
    // The value lies between the key and the final two characters (",/").
    auto value = [&](std::size_t key) {
      // "ScanStepSize,0.02,/" has 19 characters and a key of 13, which leaves 4: "0.02". The
      // length test comes first because the unsigned subtraction would wrap on a shorter record.
      return t.size() >= key + 2 ? t.substr(key, t.size() - 2 - key) : std::string();
    };
    float v = 0;
    if (begins(t, "SampleIdent,")) {
      p.main_legend = value(12);
    } else if (begins(t, "LabdaAlpha1,")) {
      if (!header_value(value(12), v, "Error reading the \"LabdaAlpha1\" value")) return;
      p.longueur_d_onde(n) = v;
    } else if (begins(t, "LabdaAlpha2,")) {
      if (!header_value(value(12), v, "Error reading the \"LabdaAlpha2\" value")) return;
    } else if (begins(t, "RatioAlpha21,")) {
      if (!header_value(value(13), v, "Error reading the \"RatioAlpha21\" value")) return;
    } else if (begins(t, "DataAngleRange,")) {
      const std::string range = value(15);
      const auto comma = range.find(',');
      if (comma == std::string::npos) {
        p.read_ok = 0;
        return;
      }
      if (!header_value(range.substr(0, comma), p.thmin, "Error reading the \"2Thmin\" value") ||
          !header_value(range.substr(comma + 1), p.thmax, "Error reading the \"2Thmax\" value"))
        return;
      have_range = true;
      range_line = line_number(1);
    } else if (begins(t, "ScanStepSize,")) {
      if (!header_value(value(13), p.step, "Error reading the \"ScanStepSize\" value")) return;
      // The angle range must come before the step, since the count needs both.
      if (!have_range) return erroneous_format(line_number(1));
      if (!two_theta_range_sound(p.thmin, range_line, p.thmax, range_line) || !count_of_range(N)) return;
    } else if (begins(t, "RawScan")) {
      break;
    }
  }
  if (N < 0) return erroneous_format(line_number(1));
  // Eight counts a record, the last record holding the rest.
  std::vector<float> y;
  for (int first = 0; first < N; first += 8) {
    if (!read_unit_line_whole(1, line)) return erroneous_format(line_number(1) + 1);
    // With N = 20 the records give 8, 8 and 4 values.
    const int here = std::min(8, N - first);
    std::vector<ritem> items;
    y.assign(static_cast<std::size_t>(here), 0.0f);
    // The items refer to the elements of y, so y must have its final size before this loop and
    // must not be resized until the record is read.
    for (auto& v : y) items.emplace_back(v);
    // Seven fields of eight characters, each followed by one skipped column, then an eighth field:
    // 71 columns in a full record.
    if (!read_layout(line, "(7(F8.0,1X),F8.0)", items) || first_not_finite(items) >= 0)
      return erroneous_format(line_number(1));
    for (int k = 0; k < here; ++k) p.Y(first + k + 1, n) = y[static_cast<std::size_t>(k)];
  }
  // Here npts_file takes the number of counts on a partial last record: 4 for N = 20, 0 for N =
  // 16.
  p.npts_file = N % 8;
  fill_constant_step(n, N);
  p.nombre_de_points(n) = N;
  p.read_ok = 1;
}

// Keys are handled in the order met until "## END=", which is where success is declared; a file
// that stops before it is refused. DELTAX and NPOINTS must come before the XYDATA block, as its
// loop uses both the step and N.
void data_panalytical_jcp() {
  auto& p = P();
  const int n = p.nb_patterns;
  std::string line;
  int N = 0;
  bool read = false;
  for (;;) {
    if (!read_unit_line_whole(1, line)) return erroneous_format(0);
    const std::string t(trim_right(line));
    // The text from a column on (empty past the end of the line).
    auto from = [&](std::size_t k) { return k < t.size() ? t.substr(k) : std::string(); };
    if (begins(t, "## TITLE=")) {
      p.main_legend = from(9);
    } else if (begins(t, "##$WAVELENGTH ALPHA1=")) {
      float v = 0;
      if (!header_value(from(21), v, "Error reading the \"##$WAVELENGTH ALPHA1=\" line ")) return;
      p.longueur_d_onde(n) = v;
    } else if (begins(t, "##$WAVELENGTH ALPHA2=")) {
      float v = 0;
      if (!header_value(from(21), v, "Error reading the \"##$WAVELENGTH ALPHA2=\" line ")) return;
    } else if (begins(t, "##$INTENSITY RATIO ALPHA2/ALPHA1=")) {
      float v = 0;
      if (!header_value(from(33), v, "Error reading the \"##$INTENSITY RATIO ALPHA2/ALPHA1=\" line ")) return;
    } else if (begins(t, "## FIRSTX=")) {
      if (!header_value(from(10), p.thmin, "Error reading the \"## FIRSTX=\" line ")) return;
    } else if (begins(line, "## LASTX= ")) {
      if (!header_value(from(10), p.thmax, "Error reading the \"## LASTX=\" line ")) return;
    } else if (begins(t, "## DELTAX=")) {
      if (!header_value(from(10), p.step, "Error reading the \"## DELTAX=\" line ")) return;
      // The points are built from each record's X and the step.
      if (!(p.step > 0.0f)) return report_read_error(zero_step_message, line_number(1));
    } else if (begins(t, "## NPOINTS=")) {
      if (!header_value(from(11), N, "Error reading the \"## NPOINTS=\" line ")) return;
      if (N < 0) N = 0;
      clip_to_store(N);
    } else if (begins(t, "## XYDATA= X++<Y..Y>")) {
      // Records of an abscissa and five counts, up to the one holding point N.
      for (int k = 1; k <= N; k += 5) {
        if (!read_unit_line_whole(1, line)) return erroneous_format(line_number(1) + 1);
        float x = 0, y[5] = {};
        const ritem items[] = {x, y[0], y[1], y[2], y[3], y[4]};
        if (!read_layout(line, "(F9.3,1X,5F11.3)", items) || first_not_finite(items) >= 0)
          return erroneous_format(line_number(1));
        for (int j = 0; j < 5 && k + j <= N; ++j) {
          // Each record restarts from its own abscissa, so the step is applied over four intervals
          // at most.
          p.X(k + j, n) = x + static_cast<float>(j) * p.step;
          p.Y(k + j, n) = y[j];
        }
      }
      p.nombre_de_points(n) = N;
      read = true;
    } else if (begins(t, "## END=")) {
      // An end mark with no XYDATA block before it is an error.
      if (!read) return erroneous_format(line_number(1));
      for (int i = 1; i <= N; ++i) p.sigY(i, 1) = plain_sigma(p.Y(i, n));
      p.read_ok = 1;
      return;
    }
  }
}

// Values follow their key after one separator character. The angles are taken from the data lines,
// point by point, so the range and step of the header are stored but do not build X.
void data_panalytical_csv() {
  auto& p = P();
  const int n = p.nb_patterns;
  std::string line;
  // -1 means no "No. of points" line was met. A negative number in the file is raised to 0 below,
  // so the two cases stay apart.
  int N = -1;
  for (;;) {
    if (!read_unit_line_whole(1, line)) return erroneous_format(0);
    const std::string t(trim_right(line));
    // Skips the key and the character after it: "Scan step size,0.02" with key length 14 gives
    // "0.02".
    auto after = [&](std::size_t key) { return t.size() > key + 1 ? t.substr(key + 1) : std::string(); };
    float v = 0;
    if (begins(t, "Title 1")) {
      p.main_legend = after(7);
    } else if (begins(t, "K-Alpha1 wavelength")) {
      if (!header_value(after(19), v, "Error reading the \"K-Alpha1 wavelength\" line ")) return;
      p.longueur_d_onde(n) = v;
    } else if (begins(t, "K-Alpha2 wavelength")) {
      if (!header_value(after(19), v, "Error reading the \"K-Alpha2 wavelength\" line ")) return;
    } else if (begins(t, "Ratio K-Alpha2/K-Alpha1")) {
      if (!header_value(after(23), v, "Error reading the \"Ratio K-Alpha2/K-Alpha1\" line ")) return;
    } else if (begins(t, "Data angle range")) {
      // Both limits are read into a local pair first, so a failed read changes neither thmin nor
      // thmax.
      float r[2] = {};
      if (read_list_reals(after(16), r) != list_status::ok)
        return report_read_error("Error reading the \"Data angle range\" line ", line_number(1));
      p.thmin = r[0];
      p.thmax = r[1];
    } else if (begins(t, "Scan step size")) {
      if (!header_value(after(14), p.step, "Error reading the \"Scan step size\" line")) return;
    } else if (begins(t, "No. of points")) {
      if (!header_value(after(13), N, "Error reading the \"No. of points\" line ")) return;
      if (N < 0) N = 0;
      clip_to_store(N);
    } else if (begins(t, "[Scan points]")) {
      break;
    }
  }
  if (N < 0) return erroneous_format(line_number(1));
  if (!read_unit_line_whole(1, line)) return erroneous_format(0);  // the column heading
  const line_source more = [](std::string& l) { return read_unit_line_whole(1, l); };
  for (int i = 1; i <= N; ++i) {
    float x = 0, y = 0;
    const ritem items[] = {x, y};
    if (!read_unit_line_whole(1, line) || read_list(line, more, items) != list_status::ok || !std::isfinite(x) ||
        !std::isfinite(y))
      return erroneous_format(line_number(1));
    p.X(i, n) = x;
    p.Y(i, n) = y;
    p.sigY(i, 1) = plain_sigma(y);
  }
  p.nombre_de_points(n) = N;
  p.read_ok = 1;
}

// The XML is searched as lines of text, not parsed: the tags must appear in the order sought, and
// each position's opening tag, value and closing tag must share a line. The angles give the range,
// the number of intensities gives the step.
void data_panalytical_xrdml() {
  auto& p = P();
  const int n = p.nb_patterns;
  std::string line;
  // The end of the file before the text: the step's message.
  auto missing = [&](std::string_view what) {
    p.io_status = 1;
    macros::gestion_des_erreurs(p.data_file_name.trimmed(), " \"" + std::string(what) + "\" string has not been found ");
    p.io_status = 0;
    p.read_ok = 0;
    return false;
  };
  // Records until one holds the text; false (the step's message) at the end.
  auto find = [&](std::string_view what) {
    while (read_unit_line_whole(1, line))
      if (line.find(what) != std::string::npos) return true;
    return missing(what);
  };
  // Call it only after find has matched the opening tag: without that tag the start offset would
  // be meaningless. "<startPosition>10.0</startPosition>" yields 10.0.
  auto between = [&](std::string_view open, std::string_view close, float& v) {
    const auto a = line.find(open) + open.size();
    const auto b = line.find(close, a);
    if (b == std::string::npos || !value_of(std::string_view(line).substr(a, b - a), v)) {
      report_read_error(" ! The value of " + std::string(open) + " does not read !", line_number(1));
      return false;
    }
    return true;
  };
  if (!find("<positions axis=\"2Theta\" unit=\"deg\">")) return;
  if (!find("<startPosition>") || !between("<startPosition>", "</startPosition>", p.thmin)) return;
  // Kept now because the line number moves on while the end position is sought, and the range
  // check names both lines.
  const int start_line = line_number(1);
  if (!find("<endPosition>") || !between("<endPosition>", "</endPosition>", p.thmax)) return;
  if (!two_theta_range_sound(p.thmin, start_line, p.thmax, line_number(1))) return;
  // A scan that does not move 2theta (omega, a rocking curve) is no pattern:
  // every count would lie at one angle.
  if (p.thmin == p.thmax)
    return report_read_error("! The 2Theta <startPosition> equals the <endPosition>: not a 2theta scan !",
                             line_number(1));
  // The counts of the scan: <intensities> in the older layouts, <counts>
  // (the same list) in the newer ones, whichever comes first.
  std::string open = "<intensities unit=\"counts\">", close = "</intensities>";
  const std::string newer = "<counts unit=\"counts\">";
  for (;;) {
    if (!read_unit_line_whole(1, line)) {
      missing(open);
      return;
    }
    if (line.find(open) != std::string::npos) break;
    if (line.find(newer) != std::string::npos) {
      open = newer, close = "</counts>";
      break;
    }
  }
  // The intensity text, gathered over the records up to the closing tag.
  std::string values = line.substr(line.find(open) + open.size());
  // The closing tag is looked for before another record is read, so a list that opens and closes
  // on one line works too.
  for (;;) {
    const auto end = values.find(close);
    if (end != std::string::npos) {
      values.resize(end);
      break;
    }
    if (!read_unit_line_whole(1, line)) {
      missing(close);
      return;
    }
    // The blank keeps the last number of one record and the first of the next from running
    // together: 120 and 135 would otherwise become 120135.
    values += " " + line;
  }
  const int c = trim_both(values).empty() ? 0 : macros::nombre_de_colonnes(values, true);
  if (c < 2) {
    return refuse_read("! The scan holds " + std::to_string(c) + " intensity: no step !",
                       "! Problem: an XRDML scan of fewer than two points !");
  }
  std::vector<float> y(static_cast<std::size_t>(c));
  if (read_list_reals(values, y) != list_status::ok)
    return report_read_error(" ! The intensities do not read !", line_number(1));
  int N = c;
  clip_to_store(N);
  // Divides by the file's full count, not the clipped N, so dropped points do not stretch the
  // scale: 1001 values from 10 to 20 give 0.01 however many are stored.
  p.step = (p.thmax - p.thmin) / static_cast<float>(c - 1);
  for (int i = 1; i <= N; ++i) {
    if (!std::isfinite(y[static_cast<std::size_t>(i - 1)]))
      return report_read_error(" ! The intensities do not read !", line_number(1));
    p.Y(i, n) = y[static_cast<std::size_t>(i - 1)];
  }
  fill_constant_step(n, N);
  p.nombre_de_points(n) = N;
  p.read_ok = 1;
}

// The file is a chain of scans, one value to a record: steps, scan number, monitor, first and last
// angle, then the counts. Scan k + 1 goes into pattern q + k, the first one into the current
// pattern. nb_patterns changes after the last scan, so a refusal on the way leaves it alone.
void data_old_philips() {
  auto& p = P();
  const int q = p.nb_patterns;
  int last_scan = 0, k = 0;
  std::string line;
  const line_source more = [](std::string& l) { return read_unit_line_whole(1, l); };
  // Takes an int or a float. ended separates running out of input from a value that does not read,
  // which the caller needs to recognise the normal end of the file.
  auto next = [&](auto& v, bool& ended) {
    const ritem items[] = {v};
    if (!read_unit_line_whole(1, line)) {
      ended = true;
      return false;
    }
    const list_status s = read_list(line, more, items);
    if (s == list_status::end_of_input) ended = true;
    return s == list_status::ok;
  };
  for (;;) {
    int steps = 0, scan = 0;
    float monitor = 0, first = 0, last = 0;
    bool ended = false;
    if (!next(steps, ended)) {
      // At least one complete scan must precede the end; an empty file is reported as an error
      // instead.
      if (ended && k > 0) break;  // the end of the file, met on the first record of a scan
      return report_read_error(" ! The number of steps of scan " + std::to_string(k + 1) + " does not read !",
                               line_number(1));
    }
    if (!next(scan, ended) || !next(monitor, ended) || !next(first, ended) || !next(last, ended))
      return report_read_error(" ! The header of scan " + std::to_string(k + 1) + " does not read !", line_number(1));
    const int m = q + k;
    if (m > p.Max_Patterns) return refuse_more_patterns("scans", p.data_file_name.trimmed());
    if (steps < 1) return refuse_read("! Scan " + std::to_string(k + 1) + " has no steps !", "! Problem: a scan without steps !");
    // Steps are intervals, so 10 steps mean 11 points. With steps at least 1, the division for the
    // step below is never by zero.
    const int points = steps + 1;
    int N = points;
    clip_to_store(N);
    p.npts_file = points;
    p.Moniteur(m) = monitor;
    // The angles are scaled by a tenth: 100 in the file becomes 10.
    p.thmin = 0.1f * first;
    p.thmax = 0.1f * last;
    // The step between the first and the last point of the scan.
    p.step = (p.thmax - p.thmin) / static_cast<float>(points - 1);
    // Runs over the full count even when N is clipped: the surplus counts must be consumed for the
    // next scan's header to be found where it starts.
    for (int i = 1; i <= points; ++i) {
      float y = 0;
      if (!next(y, ended) || !std::isfinite(y))
        return report_read_error(" ! Count " + std::to_string(i) + " of scan " + std::to_string(k + 1) +
                                     " does not read !",
                                 line_number(1));
      if (i <= N) {
        p.X(i, m) = p.thmin + static_cast<float>(i - 1) * p.step;
        p.Y(i, m) = y;
        p.sigY(i, 1) = plain_sigma(y);
      }
    }
    p.nombre_de_points(m) = N;
    // Column 1 of sigY is overwritten by each scan, so the sigmas are copied to the pattern's own
    // column while they are still there, provided that column exists.
    if (p.sigma_arrays_on == 1 && p.sigY.columns() >= m && m > 1)
      for (int i = 1; i <= N; ++i) p.sigY(i, m) = p.sigY(i, 1);
    last_scan = scan;
    ++k;
  }
  // Judged by the number the last scan carries, not by how many were read; a last scan numbered 1
  // leaves the flag as it was.
  if (last_scan != 1) p.philips_multi_scans = 1;
  // The index of the last pattern filled: starting at 3, four scans take patterns 3 to 6. k is at
  // least 1 here, as the loop cannot break sooner.
  p.nb_patterns = q + k - 1;
  p.read_ok = 1;
}

}  // namespace vexmira::readers
