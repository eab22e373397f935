// The raw files of five diffractometers (formats 51 to 55): a header, then
// one record a measuring step with the step's position and the counts of
// every detector. The multi-detector files (ESRF analysers, 8R5 counters,
// QKD counter groups) make a pattern of each detector from pattern 1 on; the
// single-detector files (H73/H53, 2R7) fill pattern nb_patterns.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_read.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::readers {
namespace {
// Four of the five readers append one row a measuring step to X and Y of vexmira_params, reached
// through P(); the H73/H53 reader takes eight points a line and computes X afterwards. The
// multi-detector readers check that their columns fit before they store anything. Point counts are
// set after the reading loop and read_ok 1 comes last, so a reader that returns early leaves
// read_ok 0, though rows already written stay in the store. Two readers go through the file twice,
// because the first pass tells them how to take the second.
auto& P() { return vexmira_params; }

bool more_lines(std::string& l) { return read_unit_line_whole(1, l); }

// The box titled with the file (or the title given), its log copy and an
// empty log line; read_ok 0.
void problem(const std::string& text, const std::string& log, const std::string& title = {}) {
  auto& p = P();
  p.message_answer = kit::rw::message_box(text, title.empty() ? std::string(p.data_file_name.trimmed()) : title);
  if (p.log_file_on == 1) {
    write_log_file(log);
    write_log_file(" ");
  }
  p.read_ok = 0;
}

// A record that does not read: a value that is no number of single precision
// refused at its line (the last read), any other fault the box.
void record_problem(const std::string& text, const std::string& log, const std::string& title) {
  // A true result means the refusal box has already been shown, so a second box for the same fault
  // is held back.
  if (!refuse_value_not_finite(line_number(1))) problem(text, log, title);
}

// A step beyond the store: the warning once, the data cut there.
bool room_for_step(int step) {
  // Callers ask for the row they are about to fill, before counting it: step equal to rows() still
  // fits, and the next one ends their loop with the earlier steps kept.
  if (step <= P().X.rows()) return true;
  increase_maxpoints();
  return false;
}

float count_sigma(float y) { return plain_sigma(y); }
}  // namespace

void data_esrf_multi_analysers() {
  auto& p = P();
  const std::string name = p.data_file_name.str();
  const std::string message = "Error reading \"ESRF multi analysers\" format";
  std::string line;
  if (!header_line(line, message)) return;
  // This line only serves to count columns. It may be a record itself, which is why the file is
  // opened again below instead of reading on from here.
  const int c = macros::nombre_de_colonnes(line, true);
  // A record needs X, three items, one analyser at least and two more.
  if (p.read_ok == 0 || c < 7) return report_read_error(message, line_number(1));
  // Nine columns, for example, make three analysers: the position, the three items after it and
  // the two at the end take six.
  const int analysers = c - 6;
  if (analysers > p.Max_Patterns || analysers > p.X.columns()) return refuse_more_patterns("analysers", name);
  p.nb_patterns = analysers;
  // The whole file again from the top: "#" lines anywhere are skipped, a
  // blank line or the end of the file ends the data.
  close_unit(1);
  if (!reopen_unit(1, name)) return report_read_error(message, 0);
  std::vector<float> counts(static_cast<std::size_t>(analysers));
  int points = 0;
  while (read_unit_line_whole(1, line)) {
    const std::string text = macros::left_adjusted(line);
    if (!text.empty() && text[0] == '#') continue;
    if (text.find_first_not_of(" \t\r") == std::string::npos) break;
    float x = 0, r1 = 0;
    int i1 = 0, i2 = 0, i3 = 0, i4 = 0;
    std::vector<ritem> items{x, i1, r1, i2};
    // The targets stand in the order of the file, so the last two integers must be added after the
    // counts. The items other than x and the counts are read only to step over them.
    for (auto& v : counts) items.emplace_back(v);
    items.emplace_back(i3);
    items.emplace_back(i4);
    // No source of further lines is passed, so a record must be complete on its own line; a short
    // one is refused instead of taking values from the next step.
    if (read_list(text, {}, items) != list_status::ok || first_not_finite(items) >= 0)
      return report_read_error(message, line_number(1));
    if (!room_for_step(points + 1)) break;
    ++points;
    for (int j = 1; j <= analysers; ++j) {
      // Patterns do not share an X column, so the common position is copied into the column of
      // each analyser.
      p.X(points, j) = x;
      p.Y(points, j) = counts[static_cast<std::size_t>(j - 1)];
    }
  }
  for (int j = 1; j <= analysers; ++j) p.nombre_de_points(j) = points;
  p.read_ok = 1;
}

void read_8r5(int& counters) {
  auto& p = P();
  static const char* const errors[12] = {" line #1", " line #2", " line #3", " line #4: detectors efficiency",
                                         " line #5: detectors shift", " line #6: alpha1 divergency", " line #7: monitor",
                                         " line #8: omega", " line #9: sample temperature", " line #10: sample owner",
                                         " line #11: separator", " line 12: 2Theta_#1"};
  std::vector<std::string> header(12);
  for (int k = 0; k < 12; ++k)
    if (!header_line(header[static_cast<std::size_t>(k)], errors[k])) return;
  // "lambda :" on line 2 gives the plotter's default wavelength.
  if (header[1].find("lambda :") != std::string::npos) {
    const std::string after = header[1].substr(header[1].find(':') + 1);
    float l = 0;
    // A value that does not read or is not finite leaves lambda1 as it was; the read goes on
    // without it.
    if (read_list_reals(after, std::span<float>(&l, 1)) == list_status::ok && std::isfinite(l)) p.lambda1 = l;
  }
  std::vector<float> shift(50);
  // The longer list has to be tried first: a line of 50 shifts would also satisfy a read of 20,
  // and the last 30 counters would be lost.
  if (read_list_reals(header[4], shift) == list_status::ok) {
    counters = 50;
  } else {
    shift.resize(20);
    if (read_list_reals(header[4], shift) != list_status::ok) return report_read_error(errors[4], 5);
    counters = 20;
  }
  // Without this test a store of, say, 30 columns would be written past its end by a file of 50
  // counters.
  if (counters > p.X.columns()) return refuse_more_patterns("counters", p.data_file_name.str());
  std::vector<float> counts(static_cast<std::size_t>(counters));
  int steps = 0;
  std::string line;
  while (read_unit_line_whole(1, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    float t = 0, last = 0;
    std::vector<ritem> items{t};
    for (auto& v : counts) items.emplace_back(v);
    items.emplace_back(last);
    // Reading the list may take in several more lines, so the number is kept here for a message
    // that names the line where the step begins.
    const int first = line_number(1);
    const list_status st = read_list(line, more_lines, items);
    // A step cut off by the end of the file is dropped whole and the complete steps before it are
    // kept; a value that does not read refuses the file.
    if (st == list_status::end_of_input) break;   // the file ends inside its last step
    if (st != list_status::ok || first_not_finite(items) >= 0) return report_read_error(" ! Error reading the data values !", first);
    if (!room_for_step(steps + 1)) break;
    ++steps;
    for (int k = 1; k <= counters; ++k) {
      // The counter's own shift is taken off the common angle: t = 10 with a shift of 2.5 puts the
      // point at 7.5.
      p.X(steps, k) = t - shift[static_cast<std::size_t>(k - 1)];
      p.Y(steps, k) = counts[static_cast<std::size_t>(k - 1)];
    }
  }
  for (int k = 1; k <= counters; ++k) p.nombre_de_points(k) = steps;
  p.read_ok = 1;
}

void read_qkd() {
  auto& p = P();
  const std::string title = p.data_file_name.str();
  std::string line;
  for (int k = 0; k < 7; ++k)
    if (!header_line(line, "")) return;
  // The layout is fixed at 7 groups of 10, so the room for 70 columns is settled before any record
  // is read.
  if (p.X.columns() < 70) return refuse_more_patterns("counters", title);
  std::vector<float> counts(70);
  int steps = 0;
  while (read_unit_line_whole(1, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    int i = 0;
    float r = 0, T[7] = {};
    {
      // The angles may run over several lines. Here the end of the file inside a record is a
      // refusal, unlike the 8R5 reader, which keeps the steps before it.
      const ritem items[] = {i, r, T[0], T[1], T[2], T[3], T[4], T[5], T[6]};
      if (read_list(line, more_lines, items) != list_status::ok || first_not_finite(items) >= 0)
        return record_problem("! Problem !", " => Problem !", title);
    }
    if (T[0] > 360.0f)
      return problem("! Erroneous format: 2THETA > 360. !", " => Problem: ! Erroneous format: 2THETA > 360. !", title);
    std::vector<ritem> items;
    for (auto& v : counts) items.emplace_back(v);
    // The counts start on a new line, so anything left after the seventh angle is ignored. The
    // order of the tests matters: the list is read only when a line was there.
    if (!read_unit_line_whole(1, line) || read_list(line, more_lines, items) != list_status::ok ||
        first_not_finite(items) >= 0)
      return record_problem("! Problem !", " => Problem !", title);
    // Max_Points ends the read without a word; only a lack of rows brings up the warning.
    if (steps >= p.Max_Points || !room_for_step(steps + 1)) break;
    ++steps;
    for (int g = 1; g <= 7; ++g)
      for (int j = 1; j <= 10; ++j) {
        const int k = 10 * (g - 1) + j;
        // Counters of a group stand 2 degrees apart from the group's angle. Group 3, counter 4 is
        // pattern 24, at T[2] + 6.
        p.X(steps, k) = T[g - 1] + 2.0f * static_cast<float>(j - 1);
        p.Y(steps, k) = counts[static_cast<std::size_t>(k - 1)];
      }
  }
  for (int k = 1; k <= 70; ++k) p.nombre_de_points(k) = steps;
  p.read_ok = 1;
}

void data_h73_h53() {
  auto& p = P();
  const int n = p.nb_patterns;
  const std::string name = p.data_file_name.str();
  std::string line;
  if (!header_line(line, "")) return;
  p.main_legend = macros::left_adjusted(line);
  for (int k = 0; k < 6; ++k)
    if (!header_line(line, "")) return;
  int N = 0;
  while (read_unit_line_whole(1, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    int unused = 0;
    float c[8] = {};
    const ritem items[] = {unused, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
    // Fields go by column, three characters and then eight of nine, so neighbouring numbers may
    // touch. Fifty such lines give 400 points, a hundred give 800.
    if (!read_layout(line, "(I3,8F9.0)", items) || first_not_finite(items) >= 0)
      return report_read_error(" ! Error reading the data values !", line_number(1));
    // A line is stored whole or not at all, so room for all eight values is asked before the first
    // is written.
    if (N + 8 > p.X.rows()) {
      increase_maxpoints();
      break;
    }
    for (int k = 0; k < 8; ++k) p.Y(++N, n) = c[k];
  }
  // The X scale from a second pass over the header, by the instrument the
  // number of points tells.
  close_unit(1);
  // N selects the header line, the offset and the step below, so any other count has to stop here.
  if (N != 400 && N != 800)
    return problem("! " + std::to_string(N) + " points: an H73/H53 file holds 400 or 800 !",
                   " => Problem: ! H73/H53 file of neither 400 nor 800 points !");
  if (!reopen_unit(1, name)) return report_read_error("", 0);
  float start = 0;
  std::vector<std::string> head;
  for (int k = 0; k < (N == 400 ? 7 : 6); ++k) {
    if (!header_line(line, "")) return;
    head.push_back(line);
  }
  std::string field;
  if (N == 400) {
    // The size is tested first because substr throws when its start lies past the end of the
    // string; an empty field then fails to read and is refused.
    field = head[6].size() > 18 ? head[6].substr(18, 7) : std::string();
  } else {
    // The label has 11 characters, so at + 12 skips it and one character more.
    const auto at = head[5].find("DETEC. MOVE");
    field = at == std::string::npos || at + 12 >= head[5].size() ? std::string() : head[5].substr(at + 12, 8);
  }
  if (read_list_reals(field, std::span<float>(&start, 1)) != list_status::ok || !std::isfinite(start))
    return report_read_error(" ! Error reading the start of the scan !", N == 400 ? 7 : 6);
  close_unit(1);
  // In a 400-point file a field of 22300 becomes 343, so thmin is 3.43 and the last point lies at
  // 3.43 + 399 * 0.2 = 83.23.
  if (N == 400) start = start + 343.0f - 22300.0f;
  p.step = N == 400 ? 0.2f : 0.1f;
  p.thmin = 0.01f * start;
  for (int i = 1; i <= N; ++i) {
    // Each position is computed from thmin, not from the point before, so rounding errors do not
    // add up along the scan.
    p.X(i, n) = p.thmin + static_cast<float>(i - 1) * p.step;
    p.sigY(i, 1) = count_sigma(p.Y(i, n));
  }
  p.nombre_de_points(n) = N;
  p.read_ok = 1;
}

void read_2r7() {
  auto& p = P();
  const int n = p.nb_patterns;
  const std::string title = p.data_file_name.str();
  std::string line;
  for (;;) {
    if (!read_unit_line_whole(1, line)) return problem("=> Erroneous format !", " => Erroneous format !", "2R7 data");
    // The word must stand at the very start of the line; an indented one is passed over.
    if (line.rfind("FILE", 0) == 0) break;
  }
  for (int k = 0; k < 6; ++k)
    if (!header_line(line, "")) return;
  int N = 0;
  while (read_unit_line_whole(1, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    float t = 0, y = 0;
    int a = 0, b = 0, c = 0;
    const ritem items[] = {t, a, b, c, y};
    if (read_list(line, {}, items) != list_status::ok || first_not_finite(items) >= 0)
      return record_problem("! Problem !", " => ! Problem !", title);
    if (N >= p.Max_Points || N + 1 > p.X.rows()) break;
    ++N;
    // The angle is stored in the file as hundredths: 1250 gives 12.5.
    p.X(N, n) = 0.01f * t;
    p.Y(N, n) = y;
    p.sigY(N, 1) = count_sigma(y);
  }
  p.nombre_de_points(n) = N;
  // Tested before the range is taken, since X(1, n) would otherwise be a value this read never
  // stored.
  if (N == 0) return problem("! No data point in the file !", " => ! Problem: no data point !", title);
  p.thmin = p.X(1, n);
  p.thmax = p.X(N, n);
  // N points span N - 1 intervals: 101 points from 10 to 20 give 0.1. A single point gets step 0
  // and avoids the division by zero.
  p.step = N > 1 ? (p.thmax - p.thmin) / static_cast<float>(N - 1) : 0.0f;
  p.read_ok = 1;
}

}  // namespace vexmira::readers
