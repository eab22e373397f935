// The free-format "X,Y data" reader and the line services the readers share.
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/fortran_read.h"
#include "base/paths.h"
#include "base/units.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::readers {
namespace {

// What a unit has read: pieces of a line cut at lone CRs wait here, and a
// line given back (unread) is read again next. line_no counts the lines
// delivered since the unit was opened.
struct unit_lines {
  std::deque<std::string> pending;
  int line_no = 0;
};
std::map<int, unit_lines>& units() {
  static std::map<int, unit_lines> u;
  return u;
}

}  // namespace

void unread_line(int unit, std::string line) {
  auto& u = units()[unit];
  u.pending.push_front(std::move(line));
  --u.line_no;
}

int line_number(int unit) { return units()[unit].line_no; }

void report_read_error(std::string_view message, int line) {
  auto& p = vexmira_params;
  p.io_status = 1;
  // A line that did not read because it holds a value that is no number of
  // single precision is refused for that reason, whatever the reader's text.
  std::string text(line_holds_value_not_finite(p.data_file_name.trimmed(), line) ? not_single_message : message);
  if (line > 0) text += "\n Line " + std::to_string(line) + " of the file";
  macros::gestion_des_erreurs(p.data_file_name.trimmed(), text);
  p.io_status = 0;
}

bool refuse_value_not_finite(int line) {
  if (!line_holds_value_not_finite(vexmira_params.data_file_name.trimmed(), line)) return false;
  report_read_error(not_single_message, line);
  return true;
}

namespace {
constexpr std::size_t line_buffer = 512;
constexpr float same_x = 1.0e-6f;
constexpr float smallest_sigma = 1.0e-5f;


float counted_sigma(float y) {
  const float s = std::sqrt(std::fabs(y));
  return s <= smallest_sigma ? 1.0f : s;
}

bool begins_with(std::string_view line, std::string_view head) {
  return line.substr(0, head.size()) == head;
}

void read_error(std::string_view message, int line) { report_read_error(message, line); }

// A box of the reader's own, titled with the file name (logged as "Problem").
void refuse(std::string_view text, std::string_view log_text) {
  auto& p = vexmira_params;
  p.message_answer = kit::rw::message_box(text, p.data_file_name.trimmed());
  if (p.log_file_on == 1) log_message(log_text);
  p.read_ok = 0;
}

enum class got { values, end, bad };

// A list-directed read of the items from the next line, going on to further
// lines when it holds too few. Values that are not finite count as bad.
got read_values(std::span<const ritem> items, int& first_line) {
  std::string line;
  if (!read_unit_line(1, line)) return got::end;
  first_line = line_number(1);
  const line_source more = [](std::string& l) { return read_unit_line(1, l); };
  switch (read_list(line, more, items)) {
    case list_status::end_of_input: return got::end;
    case list_status::bad_value: return got::bad;
    case list_status::ok: break;
  }
  return first_not_finite(items) >= 0 ? got::bad : got::values;
}

std::string extension_of(std::string_view name) {
  const std::string t(trim_right(name));
  const auto dot = t.find_last_of('.');
  if (dot == std::string::npos) return {};
  return macros::l_case(t.substr(dot));
}

std::string f12_5(float x) {
  char b[64];
  std::snprintf(b, sizeof b, "%12.5f", static_cast<double>(x));
  std::string s(b);
  return s.size() > 12 ? std::string(12, '*') : s;
}

// The X of the first point decides the kind of data; false (box shown) when
// it cannot join the patterns held.
bool kind_of_data(float first_x, bool alone) {
  auto& p = vexmira_params;
  const bool refused = first_x > 180.0f ? (!alone && p.data_in_tof == 0) : p.data_in_tof == 1;
  if (refused) {
    refuse("! Constant wavelength data cannot be mixed with time of flight data !",
           "! Problem: constant wavelength data cannot be mixed with time of flight data !");
    return false;
  }
  if (first_x > 180.0f) {
    p.data_in_tof = 1;
    p.data_2theta = 0;
    p.data_in_energy = 0;
  }
  return true;
}

// The IGOR layout after its "IGOR" line.
void igor_layout(int n) {
  auto& p = vexmira_params;
  std::string line;
  for (int k = 0; k < 2; ++k) {
    if (!read_unit_line(1, line)) return read_error("Error reading comment line", line_number(1) + 1);
  }
  int count = 0;
  bool warned = false;
  for (;;) {
    if (!read_unit_line(1, line)) break;  // no END: what was read stays
    if (begins_with(macros::left_adjusted(line), "END")) break;
    if (count == p.Max_Points) {
      if (!warned) increase_maxpoints();
      warned = true;
      continue;
    }
    float x = 0, y = 0;
    const ritem items[] = {x, y};
    if (read_list(line, nullptr, items) != list_status::ok || first_not_finite(items) >= 0)
      return read_error("Error reading X and Y data", line_number(1));
    if (count > 0 && std::fabs(x - p.X(count, n)) < same_x) continue;
    ++count;
    p.X(count, n) = x;
    p.Y(count, n) = y;
    p.sigY(count, 1) = counted_sigma(y);
  }
  p.nombre_de_points(n) = count;
  p.read_ok = 1;
}

// The ".chi" layout: the title (first data line), two header lines, the
// number of points, then the points.
void chi_layout(int n) {
  auto& p = vexmira_params;
  std::string line;
  for (int k = 0; k < 2; ++k) {
    if (!read_unit_line(1, line)) return read_error("! Error reading header line !", line_number(1) + 1);
  }
  int count = 0;
  {
    const ritem items[] = {count};
    int at = 0;
    if (read_values(items, at) != got::values)
      return read_error(" ! Error reading the number of points (line 4) !", line_number(1));
  }
  if (count > p.Max_Points) {
    count = p.Max_Points;
    increase_maxpoints();
  }
  if (count < 0) count = 0;
  for (int i = 1; i <= count; ++i) {
    float x = 0, y = 0;
    const ritem items[] = {x, y};
    int at = 0;
    if (read_values(items, at) != got::values) return read_error("Error reading X and Y data", line_number(1));
    if (i > 1 && std::fabs(x - p.X(i - 1, n)) < same_x) {
      p.message_answer = kit::rw::message_box("!! Continuous points have same X = " + f12_5(x) + " values !!",
                                              "Vexmira:");
      p.read_ok = 0;
      return;
    }
    p.X(i, n) = x;
    p.Y(i, n) = y;
    p.sigY(i, 1) = counted_sigma(y);
  }
  p.nombre_de_points(n) = count;
  p.read_ok = 1;
}

// True when a line that is not blank follows (read and given back).
bool more_data() {
  std::string line;
  while (read_unit_line(1, line)) {
    if (!trim_both(line).empty()) {
      unread_line(1, line);
      return true;
    }
  }
  return false;
}

// The number of values on a line (words between blanks, tabs and commas).
int values_on(std::string_view line) {
  int n = 0;
  bool in = false;
  for (char ch : line) {
    const bool sep = ch == ' ' || ch == '\t' || ch == ',';
    if (!sep && !in) ++n;
    in = !sep;
  }
  return n;
}

// The column files: c = 1 (Y), 2 (X Y), 3 (X Y sigma), more (X and m Y).
void column_layout(int n, int c, std::string first) {
  auto& p = vexmira_params;
  const int m = c >= 4 ? c - 1 : 1;
  std::vector<float> values(static_cast<std::size_t>(c >= 4 ? m + 1 : c));
  std::vector<ritem> items;
  for (auto& v : values) items.emplace_back(v);
  const char* error = c == 1 ? "Error reading Y data" : c == 3 ? "Error reading X, Y and sigmas data"
                                                              : "Error reading X and Y data";
  // A first line that does not read is a read error before anything else.
  if (read_list(first, nullptr, items) == list_status::bad_value || first_not_finite(items) >= 0)
    return read_error(c == 1 ? "Error reading X and Y data" : error, line_number(1));
  if (c >= 4 && n + m - 1 > p.Max_Patterns) {
    refuse("! The file holds " + std::to_string(m) + " patterns: no room for them in the store (" +
               std::to_string(p.Max_Patterns - n + 1) + " free) !",
           "! Problem: too many patterns in the file for the store !");
    return;
  }
  unread_line(1, std::move(first));
  int count = 0;
  // One point a line: a line of columns (c >= 2) holds as many values as the
  // first data line; other numbers are no point of these columns (the counts
  // of a file of another layout, ten a line after its range line).
  std::vector<float> more_values(values.size() + 1);
  std::vector<ritem> more_items;
  for (auto& v : more_values) more_items.emplace_back(v);
  // A first abscissa of 2 theta (180 degrees or less, no time of flight)
  // makes every abscissa one.
  const bool two_theta = c >= 2 && p.data_in_tof == 0;
  float first_x = 0;
  for (;;) {
    int at = 0;
    got g = got::end;
    if (c >= 2) {
      std::string line;
      while (read_unit_line(1, line) && trim_both(line).empty()) {
      }
      if (!trim_both(line).empty()) {
        at = line_number(1);
        // More values than the columns: no point of this file. Fewer: the
        // point goes on on the next line, as a free-format read takes it.
        // (A value given to the last item: nulls, a "/" and words after the
        // values give it none.)
        constexpr float unread = std::numeric_limits<float>::lowest();
        more_values.back() = unread;
        if (read_list(line, nullptr, more_items) == list_status::ok && more_values.back() != unread)
          return read_error("! " + std::to_string(values_on(line)) + " values on this line where the first data line holds " +
                                std::to_string(c) + ": not a file of " + std::to_string(c) + " columns !",
                            at);
        const line_source next = [](std::string& l) { return read_unit_line(1, l); };
        const list_status st = read_list(line, next, items);
        g = st == list_status::end_of_input ? got::end
            : st == list_status::bad_value || first_not_finite(items) >= 0 ? got::bad
                                                                            : got::values;
      }
    } else {
      g = read_values(items, at);
    }
    if (g == got::end) break;
    if (g == got::bad) {
      read_error(count == 0 && c == 1 ? "Error reading X and Y data" : error, at);
      return;
    }
    if (two_theta) {
      if (count == 0) first_x = values[0];
      if (first_x <= 180.0f && values[0] > 180.0f) {
        char b[160];
        std::snprintf(b, sizeof b, "! The abscissa %g lies beyond 180 degrees in a 2theta file (its first is %g) !",
                      static_cast<double>(values[0]), static_cast<double>(first_x));
        return read_error(b, at);
      }
    }
    const float x = c == 1 ? static_cast<float>(count + 1) : values[0];
    if (c > 1 && count > 0 && std::fabs(x - p.X(count, n)) < same_x) continue;
    ++count;
    p.X(count, n) = x;
    if (c == 1) {
      p.Y(count, n) = values[0];
      p.sigY(count, 1) = counted_sigma(values[0]);
    } else if (c <= 3) {
      p.Y(count, n) = values[1];
      p.sigY(count, 1) = c == 3 ? (values[2] <= smallest_sigma ? 1.0f : values[2]) : counted_sigma(values[1]);
    } else {
      for (int j = 1; j <= m; ++j) p.Y(count, n + j - 1) = values[static_cast<std::size_t>(j)];
    }
    if (count == p.Max_Points) {
      if (more_data()) increase_maxpoints();
      break;
    }
  }
  if (count == 0) {
    read_error("! No data points in the file !", 0);
    return;
  }
  if (!kind_of_data(p.X(1, n), n == 1)) return;
  if (c >= 4) {
    p.multi_column_file = 1;
    for (int j = 1; j <= m; ++j) {
      const int k = n + j - 1;
      p.nombre_de_points(k) = count;
      p.sigma(k) = 0;
      if (k != n)
        for (int i = 1; i <= count; ++i) p.X(i, k) = p.X(i, n);
    }
    p.nb_patterns = n + m - 1;
  } else {
    p.nombre_de_points(n) = count;
    if (c >= 2) p.ZQP_Format(n) = 10;
    if (c == 3) p.raw_sigma(n) = 1;
  }
  p.read_ok = 1;
}

}  // namespace

bool read_unit_line(int unit, std::string& line) {
  if (!read_unit_line_whole(unit, line)) return false;
  if (line.size() > line_buffer) line.resize(line_buffer);
  return true;
}

bool read_unit_line_whole(int unit, std::string& line) {
  auto& u = units()[unit];
  if (u.pending.empty()) {
    std::string raw;
    if (!unit_read_line(unit, raw)) return false;
    std::size_t from = 0;
    for (;;) {
      const auto cr = raw.find('\r', from);
      if (cr == std::string::npos) {
        u.pending.push_back(raw.substr(from));
        break;
      }
      u.pending.push_back(raw.substr(from, cr - from));
      from = cr + 1;
      if (from == raw.size()) break;  // a final CR ends the last piece
    }
  }
  line = std::move(u.pending.front());
  u.pending.pop_front();
  ++u.line_no;
  return true;
}

std::string text_file_fault(std::string_view file_name, std::size_t max_line) {
  std::ifstream in(std::string(trim_right(file_name)), std::ios::binary);
  if (!in) return {};
  std::vector<char> piece(1u << 16);
  long long line = 1;
  std::size_t length = 0;  // of the line being read
  bool cr = false;         // the last byte was a CR (a CR LF is one line end)
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    for (std::size_t k = 0; k < got; ++k) {
      const char c = piece[k];
      if (c == '\n' || c == '\r') {
        if (!(c == '\n' && cr)) ++line;
        cr = c == '\r';
        length = 0;
        continue;
      }
      cr = false;
      if (c == '\0' && line > 1)
        return "! A NUL byte at line " + std::to_string(line) + ": a binary file, not a text pattern file !";
      if (++length > max_line)
        return "! Line " + std::to_string(line) + " is longer than " + std::to_string(max_line) +
               " characters: no pattern file holds such a line !";
    }
  }
  return {};
}

bool refuse_no_text_file(std::string_view file_name) {
  const std::string fault = text_file_fault(file_name);
  if (fault.empty()) return false;
  auto& p = vexmira_params;
  close_unit(1);
  p.message_answer = kit::rw::message_box(fault, "ERROR in file " + std::string(trim_right(file_name)));
  p.read_ok = 0;
  return true;
}

namespace {

// The first line from `from` to `to` (1-based, lines ended as read_unit_line
// ends them) that holds a value not finite; 0 when none does.
int line_not_finite_between(std::string_view file_name, int from, int to) {
  std::ifstream in(std::string(trim_right(file_name)), std::ios::binary);
  std::string raw;
  int line = 0;
  while (line < to && std::getline(in, raw)) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();  // CR LF
    // Lone CRs end lines as read_unit_line takes them.
    std::size_t at = 0;
    for (;;) {
      const auto cr = raw.find('\r', at);
      ++line;
      if (line >= from &&
          line_holds_not_finite(std::string_view(raw).substr(at, cr == std::string::npos ? cr : cr - at)))
        return line;
      if (line >= to || cr == std::string::npos || cr + 1 == raw.size()) break;
      at = cr + 1;
    }
  }
  return 0;
}

}  // namespace

int line_of_value_not_finite(std::string_view file_name) {
  return line_not_finite_between(file_name, 1, std::numeric_limits<int>::max());
}

bool line_holds_value_not_finite(std::string_view file_name, int line) {
  return line > 0 && line_not_finite_between(file_name, line, line) == line;
}

bool refuse_not_a_file(std::string_view file_name) {
  const std::string name(trim_right(file_name));
  const std::string what = describe_non_regular_file(name);
  if (what.empty()) return false;
  auto& p = vexmira_params;
  p.message_answer = kit::rw::message_box("! " + name + " is " + what + ", not a file !", "ERROR in file " + name);
  p.read_ok = 0;
  return true;
}

bool reopen_unit(int unit, std::string_view file_name) {
  units().erase(unit);
  // A FIFO would hold the open up until something writes into it.
  if (!describe_non_regular_file(trim_right(file_name)).empty()) return false;
  return unit_open_file(unit, std::string(trim_right(file_name)), unit_status::old_file, unit_action::read);
}

void close_unit(int unit) {
  units().erase(unit);
  unit_close(unit);
}

void increase_maxpoints() {
  auto& p = vexmira_params;
  const std::string text = "! Increase MaxPoints in \"Vexmira.set\" to plot all data points !";
  p.message_answer = kit::rw::message_box(text, "");
  if (p.log_file_on == 1) log_message(text);
}

void lecture_lignes_commentaires(int unit, std::string_view file_name) {
  (void)file_name;  // the first other line is given back, so the unit need not be opened again
  auto& p = vexmira_params;
  std::string line;
  while (read_unit_line(unit, line)) {
    const std::string t = macros::left_adjusted(line.substr(0, 132));
    const bool comment = trim_both(t).empty() || t[0] == '!' || t[0] == '#' ||
                         macros::u_case(t.substr(0, 3)) == "REM";
    if (!comment) {
      unread_line(unit, line);
      break;
    }
  }
  p.read_ok = 1;
}

void lecture_fichier_format1() {
  auto& p = vexmira_params;
  p.read_ok = 0;
  const int n = p.nb_patterns;
  if (n < 1 || n > p.Max_Patterns || !p.X.allocated()) return read_error("! No pattern reserved for the file !", 0);
  const std::string ext = extension_of(p.data_file_name.trimmed());
  const bool int_file = begins_with(ext, ".int");
  std::string line;
  if (!read_unit_line(1, line)) return read_error("! No data points in the file !", 0);
  if (begins_with(line, "XYDATA")) {
    p.main_legend = line;
    for (int k = 0; k < 5; ++k) {
      if (!read_unit_line(1, line)) return read_error("Error reading comment line", line_number(1) + 1);
    }
    // The "!" lines after the header; the first other line is the first data line.
    while (read_unit_line(1, line)) {
      if (!begins_with(line, "!")) {
        unread_line(1, line);
        break;
      }
    }
  } else if (begins_with(line, "GENERAL") && int_file) {
    if (!read_unit_line(1, line)) return read_error("Error reading comment line", line_number(1) + 1);
  } else if (begins_with(line, "IGOR") && int_file) {
    return igor_layout(n);
  } else {
    std::string second;
    if (read_unit_line(1, second) && begins_with(second, "----------")) {
      // the data start on the third line
    } else {
      if (!reopen_unit(1, p.data_file_name.trimmed())) return read_error("Error reading line 1", 0);
      lecture_lignes_commentaires(1, p.data_file_name.trimmed());
    }
  }
  std::string first;
  for (;;) {
    if (!read_unit_line(1, first)) return read_error("! No data points in the file !", 0);
    if (!trim_both(first).empty()) break;
  }
  if (begins_with(ext, ".chi")) return chi_layout(n);
  const int c = macros::nombre_de_colonnes(first);
  if (p.read_ok == 0) return;
  p.read_ok = 0;
  column_layout(n, c, first);
}

}  // namespace vexmira::readers
