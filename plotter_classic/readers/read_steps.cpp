// Steps that the readers of one pattern file share: sigmas, point counts,
// refusals, header lines and the blocks of counts in free or fixed format.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "kit/gui/realwin.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::readers {

// Supplies the checks and block reads that pattern readers build on. The readers pull lines from
// unit 1, convert them into targets owned by the caller and return false once a refusal has been
// shown, so a caller only has to return. Values are tested for being finite after they have been
// converted, and a line number in a message counts the lines the unit has delivered.
float plain_sigma(float y) {
  const float s = std::sqrt(std::fabs(y));
  // A count of 100 gives 10, while a count of 0 gives 1, so the result is never zero.
  return s <= 1.0e-5f ? 1.0f : s;
}

int points_of_range(float start, float step, float end) {
  // Written as a negation so that a NaN step is caught as well.
  if (!(step > 0.0f) || !std::isfinite(start) || !std::isfinite(end)) return 0;
  // One is added because both ends are points, and a half so that the cast rounds to the nearest:
  // 10 to 20 by 0.1 gives 101.5, hence 101.
  const float q = (end - start) / step + 1.5f;
  // Converting a float outside the range of int is undefined, so the bound is tested before the
  // cast.
  if (!std::isfinite(q) || q < 0.0f || q >= 2.0e9f) return 0;
  return static_cast<int>(q);
}

bool two_theta_range_sound(float first, int first_line, float last, int last_line) {
  if (last < first) {
    report_read_error("! The 2theta range ends before it starts !", last_line);
    return false;
  }
  // When both ends lie outside, the first is the one named: -200 to 200 reports -200 at
  // first_line.
  const bool first_out = first < -180.0f || first > 180.0f;
  if (!first_out && last >= -180.0f && last <= 180.0f) return true;
  char value[32];
  std::snprintf(value, sizeof value, "%g", static_cast<double>(first_out ? first : last));
  report_read_error("! 2theta " + std::string(value) + " lies outside -180 to 180 degrees !",
                    first_out ? first_line : last_line);
  return false;
}

void refuse_read_titled(std::string_view text, std::string_view title, std::string_view log_text) {
  auto& p = vexmira_params;
  p.message_answer = kit::rw::message_box(text, title);
  // An empty log_text shows the box alone and writes nothing to the log.
  if (p.log_file_on == 1 && !log_text.empty()) log_message(log_text);
  p.read_ok = 0;
}

void refuse_read(std::string_view text, std::string_view log_text) {
  refuse_read_titled(text, vexmira_params.data_file_name.trimmed(), log_text);
}

void refuse_more_patterns(std::string_view what, std::string_view title) {
  const std::string w(what);
  refuse_read_titled("! The file holds more " + w + " than the store has room for (Max_Patterns = " +
                         std::to_string(vexmira_params.Max_Patterns) + ") !",
                     title, "! Problem: more " + w + " than room in the store !");
}

bool header_line(std::string& line, std::string_view message) {
  if (read_unit_line_whole(1, line)) return true;
  report_read_error(message, line_number(1) + 1);
  return false;
}

namespace {
const line_source more_lines = [](std::string& l) { return read_unit_line_whole(1, l); };
}

bool header_values(std::span<const ritem> items, std::string_view message) {
  std::string line;
  if (!read_unit_line_whole(1, line)) {
    report_read_error(message, line_number(1) + 1);
    return false;
  }
  // Taken before the list is read, because further lines may be drawn in and the message should
  // name where the values begin.
  const int first = line_number(1);
  if (read_list(line, more_lines, items) != list_status::ok) {
    report_read_error(message, first);
    return false;
  }
  if (first_not_finite(items) >= 0) {
    report_read_error(not_single_message, first);
    return false;
  }
  return true;
}

bool free_block(std::vector<float>& out, int n) {
  // A negative n counts as 0, which leaves out empty and succeeds without touching the unit.
  out.assign(static_cast<std::size_t>(n < 0 ? 0 : n), 0.0f);
  if (n <= 0) return true;
  std::vector<ritem> items;
  items.reserve(out.size());
  // The items write straight into the elements of out, so it must not be resized between here and
  // the end of the read.
  for (auto& v : out) items.emplace_back(v);
  std::string line;
  if (!read_unit_line_whole(1, line)) {
    report_read_error(" ! The file ends before its " + std::to_string(n) + " values !", line_number(1) + 1);
    return false;
  }
  switch (read_list(line, more_lines, items)) {
    case list_status::ok: break;
    // Some lines were delivered here, so the last of them is named, without the + 1 used when no
    // line came at all.
    case list_status::end_of_input:
      report_read_error(" ! The file ends before its " + std::to_string(n) + " values !", line_number(1));
      return false;
    case list_status::bad_value:
      report_read_error(" ! Error reading the data values !", line_number(1));
      return false;
  }
  if (first_not_finite(items) >= 0) {
    report_read_error(not_single_message, line_number(1));
    return false;
  }
  return true;
}

bool fixed_block(std::string_view layout, int per_line, int n, std::vector<std::vector<float>*> out) {
  const std::size_t width = out.size();
  for (auto* o : out) o->assign(static_cast<std::size_t>(n < 0 ? 0 : n), 0.0f);
  std::vector<ritem> items;
  std::string line;
  // Here first is the number of groups already read, and per_line must be above 0 or the loop
  // would not advance.
  for (int first = 0; first < n; first += per_line) {
    if (!read_unit_line_whole(1, line)) {
      report_read_error(" ! The file ends after " + std::to_string(first) + " of its " + std::to_string(n) +
                            " points !",
                        line_number(1) + 1);
      return false;
    }
    // The last line may be short: 25 groups at 10 a line are read as 10, 10 and 5.
    const int here = std::min(per_line, n - first);
    items.clear();
    // Targets alternate between the columns as the fields do on the line: with two columns,
    // out[0][0], out[1][0], then out[0][1].
    for (int k = 0; k < here; ++k)
      for (std::size_t w = 0; w < width; ++w) items.emplace_back((*out[w])[static_cast<std::size_t>(first + k)]);
    if (!read_layout(line, layout, items)) {
      report_read_error(" ! Error reading the data values !", line_number(1));
      return false;
    }
    if (first_not_finite(items) >= 0) {
      report_read_error(not_single_message, line_number(1));
      return false;
    }
  }
  return true;
}

}  // namespace vexmira::readers
