/*
 * Gathers helpers for texts, numbers and colours, plus readers that scan a unit line by line. The
 * text helpers work on their arguments alone; the readers and the error report answer through
 * vexmira_params, chiefly read_ok, which a caller must look at before using a result. Numbers are
 * written in a chain: determ_format finds the decimals, format_ecriture turns them into a
 * descriptor, and transf_variable_text_formate applies it.
 */
#include "plotter_classic/shell/macros.h"

#include <cmath>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/units.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/shell/log.h"

namespace vexmira::macros {

std::string left_adjusted(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return std::string(s.substr(i));
}

std::string line_of(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

void lower_case(std::string& t) {
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}
void upper_case(std::string& t) {
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}
std::string l_case(std::string_view t) {
  std::string r(t);
  std::string head = r.substr(0, len_trim(r));
  lower_case(head);
  return head + r.substr(head.size());
}
std::string u_case(std::string_view t) {
  std::string r(t);
  std::string head = r.substr(0, len_trim(r));
  upper_case(head);
  return head + r.substr(head.size());
}
int test_alpha_character(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? 1 : 0; }
char verif_logical_item(int flag) { return flag != 0 ? 'T' : 'F'; }

void without_car(std::string& t, char c) {
  if (c == ' ') return;
  std::string r;
  for (char x : t)
    if (x != c) r += x;
  t = r;
}

void replace_car(std::string& t, std::string_view old_text, std::string_view new_text) {
  const std::string_view old = trim_right(old_text);
  if (old.empty()) return;
  // One pass over the original text: a replacement is never searched again.
  const std::size_t last = len_trim(t);
  std::string r;
  std::size_t i = 0;
  while (i < t.size()) {
    // Only the start of a match has to lie before the trailing blanks. Since r is built apart from
    // t, replacing "a" by "aa" in "aba" gives "aabaa" and ends.
    if (i < last && t.compare(i, old.size(), old) == 0) {
      r += new_text;
      i += old.size();
    } else {
      r += t[i++];
    }
  }
  t = r;
}

void remove_character_left(char c, std::string& t) {
  if (c == ' ') return;
  std::size_t i = 0;
  while (i < t.size() && t[i] == c) ++i;
  t.erase(0, i);
}

// "data/run.dat" gives "data/" and "run.dat"; a path ending in a separator gives an empty name.
void get_name_directory(std::string_view path, std::string& name, std::string& directory) {
  const std::string_view p = trim_right(path);
  const std::size_t k = p.find_last_of("\\/");
  if (k == std::string_view::npos) {
    directory.clear();
    name = std::string(trim_both(p));
  } else {
    directory = std::string(p.substr(0, k + 1));
    name = std::string(p.substr(k + 1));
  }
}

void test_extension(std::string& name, std::string_view extension) {
  std::string n(trim_right(name));
  if (n.find('.') == std::string::npos) n += std::string(trim_both(extension));
  name = n;
}

std::string join_path(std::string_view directory, std::string_view name) {
  const std::string_view d = trim_both(directory);
  std::string_view n = trim_both(name);
  while (!n.empty() && (n.front() == '\\' || n.front() == '/')) n.remove_prefix(1);
  if (d.empty()) return std::string(n);
  std::string r(d);
  if (r.back() != '/' && r.back() != '\\') r += '/';
  return r + std::string(n);
}

int nombre_de_colonnes(std::string_view line, bool skip_nan_check) {
  auto& p = vexmira_params;
  int count = 1;
  const std::string copy = left_adjusted(line);
  const std::size_t end = [&] {
    std::size_t n = copy.size();
    while (n > 0 && is_blank(copy[n - 1])) --n;
    return n;
  }();
  if (end == 0) {
    p.read_ok = 0;
    return count;
  }
  // All text up to the last double quote counts as the first word, which is the 1 that count
  // starts from. For "my title" in quotes followed by 3 4 the result is 3.
  const std::size_t q = copy.rfind('"', end);
  std::size_t start = (q == std::string::npos) ? 0 : q + 1;
  // The scan starts at 1 at the earliest because it looks at the character before; the word at
  // position 0 is already counted.
  for (std::size_t i = std::max<std::size_t>(start, 1); i < end; ++i)
    if (!is_blank(copy[i]) && is_blank(copy[i - 1])) ++count;
  if (!skip_nan_check) {
    // The words themselves, commas kept inside a word as the reading does.
    std::string s(line);
    // With commas turned into "_", a text such as "-NaN,3" stays one word and is not reported;
    // only a word that is exactly "-NaN" is.
    for (char& c : s)
      if (c == ',') c = '_';
    int k = 0;
    std::size_t i = 0;
    while (k < count) {
      while (i < s.size() && is_blank(s[i])) ++i;
      if (i >= s.size()) break;
      std::size_t j = i;
      // A quoted text is one word even with blanks inside; without a closing quote it runs to the
      // end of the line.
      if (s[i] == '"') {
        j = s.find('"', i + 1);
        j = (j == std::string::npos) ? s.size() : j + 1;
      } else {
        while (j < s.size() && !is_blank(s[j])) ++j;
      }
      ++k;
      if (s.compare(i, j - i, "-NaN") == 0 && j - i == 4) {
        p.message_text = ffmt("(a,i2,a)", " ==> Error reading: string ", k, " is -NaN !!");
        p.message_text = line_of(std::string(p.message_text.trimmed()));
        p.message_answer = kit::rw::message_box(p.message_text.trimmed(), "WARNING:");
        p.read_ok = 0;
        return count;
      }
      i = j;
    }
  }
  p.read_ok = 1;
  return count;
}

// A blank line comes back as an empty text with read_ok 1, so read_ok is what tells it from the
// end of the file.
std::string get_texte(int unit) {
  std::string line;
  while (unit_read_line(unit, line)) {
    line = left_adjusted(line);
    if (line.empty() || line[0] != '!') {
      vexmira_params.read_ok = 1;
      return line;
    }
  }
  vexmira_params.read_ok = 0;
  return {};
}

void recherche(int unit, std::string& title, int& found, std::string& line) {
  lower_case(title);
  const std::string t(trim_both(title));
  found = 0;
  while (unit_read_line(unit, line)) {
    line = left_adjusted(line);
    lower_case(line);
    // A blank title is found in any line, so the search then stops at the first line read.
    if (line.find(t) == std::string::npos) continue;
    // The search also ends on a matching line that begins with "!" or "#". found is then 0, as at
    // the end of the file, but the unit stands after that line and another call goes on from
    // there.
    found = (line[0] == '!' || line[0] == '#') ? 0 : 1;
    return;
  }
}

// Takes the first point in storage order, so the answer suits X values that rise. A point equal to
// x is passed over: with X = 1, 2, 3 and x = 2 the index is 3.
void determine_indice(float x, int& index) {
  auto& p = vexmira_params;
  const int j = p.current_pattern;
  if (j < 1 || j > p.X.columns()) return;
  for (int i = 1; i <= p.nombre_de_points(j); ++i)
    if (p.X(i, j) > x) {
      index = i;
      return;
    }
}

// Scales the fraction to a whole number of `most` digits and drops its final zeros. For 0.05 and
// most = 8, k is 5000000 with six zeros, so 2 decimals. For 1.23 the single precision fraction
// gives 23000002, so all 8 remain.
int determ_format(float value, int most) {
  const float a = std::fabs(value);
  const float f = a - std::trunc(a);
  const float scaled = f * static_cast<float>(std::pow(10.0, most));
  const long k = std::lround(static_cast<double>(scaled));
  if (k == 0) return 0;
  // Written in `most` columns: a k that needs more shows as asterisks, no zero at its end.
  if (static_cast<double>(k) >= std::pow(10.0, most)) return most;
  std::string s = std::to_string(k);
  int zeros = 0;
  for (auto it = s.rbegin(); it != s.rend() && *it == '0'; ++it) ++zeros;
  return most - zeros;
}

// Finds the width by writing the value in 16 columns and measuring what is left without the
// blanks: -2.5 with 1 decimal gives "(F4.1)", and 3 with none gives "(I1)".
std::string format_ecriture(float value, int decimals) {
  // A whole number beyond the integers goes through the F form, which shows
  // it, or asterisks when it is too wide, instead of a cast out of range.
  if (decimals == 0 && !(std::fabs(std::trunc(value)) < 2147483647.0f)) return "(F16.0)";
  if (decimals == 0) {
    const std::string s = left_adjusted(line_of(ffmt("(i16)", static_cast<int>(std::trunc(value)))));
    return "(I" + std::to_string(trim_right(s).size()) + ")";
  }
  const std::string s = left_adjusted(line_of(ffmt("(f16." + std::to_string(decimals) + ")", value)));
  return "(F" + std::to_string(trim_right(s).size()) + "." + std::to_string(decimals) + ")";
}

std::string transf_variable_text_formate(float value) {
  const int d = determ_format(value, 8);
  const std::string desc = format_ecriture(value, d);
  if (desc[1] == 'I') return line_of(ffmt(desc, static_cast<int>(std::trunc(value))));
  return line_of(ffmt(desc, value));
}

// Red is the lowest byte, then green, then blue: 33023 has b = 0, g = 128 and r = 255, written
// "RGB(255,128,  0)".
std::string get_rgb_color(int colour) {
  const int b = colour / 65536, rest = colour - 65536 * b, g = rest / 256, r = rest - 256 * g;
  return line_of(ffmt("(a,i3,a,i3,a,i3,a)", "RGB(", r, ",", g, ",", b, ")"));
}

bool decode_rgb_color(std::string_view t, int& colour) {
  // The components are cut at the parentheses and at the first and last comma. What stands before
  // "(" is not looked at, and a single comma fails because p3 then equals p2.
  const std::size_t p1 = t.find('('), p2 = t.find(','), p3 = t.rfind(','), p4 = t.find(')');
  if (p1 == std::string_view::npos || p2 == std::string_view::npos || p4 == std::string_view::npos || p2 <= p1 ||
      p3 <= p2 || p4 <= p3)
    return false;
  int v[3];
  const std::string_view parts[3] = {t.substr(p1 + 1, p2 - p1 - 1), t.substr(p2 + 1, p3 - p2 - 1),
                                     t.substr(p3 + 1, p4 - p3 - 1)};
  for (int i = 0; i < 3; ++i) {
    int one[1] = {0};
    // Each component is 0 to 255: another value names no colour.
    if (trim_both(parts[i]).empty() || read_list_ints(parts[i], one) != list_status::ok || one[0] < 0 ||
        one[0] > 255)
      return false;
    v[i] = one[0];
  }
  // Assigned only once all three components have been read, which is what leaves the caller's
  // colour alone on failure.
  colour = v[0] + 256 * v[1] + 65536 * v[2];
  return true;
}

void test_min_max(float& x1, float& x2, float& y1, float& y2) {
  auto& p = vexmira_params;
  auto one = [](float& a, float& b, float lo, float hi) {
    // Only a window wholly on one side of the data is replaced by the data limits; one that
    // overlaps them partly is kept.
    if ((a < lo && b < lo) || (a > hi && b > hi)) {
      a = lo;
      b = hi;
    }
    // Runs after the replacement, so data limits that coincide are opened as well. Two ends at 10
    // become 9.5 and 10.5, and two at 0 become -1 and 1, since 5 percent of zero would open
    // nothing.
    if (std::fabs(b - a) < 0.0001f) {
      if (a > -0.0001f && a < 0.0001f && b > -0.0001f && b < 0.0001f) {
        a -= 1;
        b += 1;
      } else {
        // fabs makes the margin go outwards for negative values too: -10 and -10 become -10.5 and
        // -9.5.
        a = a - 0.05f * std::fabs(a);
        b = b + 0.05f * std::fabs(b);
      }
    }
  };
  one(x1, x2, p.data_xmin, p.data_xmax);
  one(y1, y2, p.data_ymin, p.data_ymax);
}

// Judges the read from io_status alone, so the caller must have set it just before.
void gestion_des_erreurs(std::string_view file_name, std::string_view message) {
  auto& p = vexmira_params;
  if (p.io_status <= 0) {
    p.read_ok = 1;
    return;
  }
  p.read_ok = 0;
  const std::string file(trim_right(file_name));
  if (!trim_both(message).empty()) {
    p.message_answer = kit::rw::message_box(trim_right(message), "ERROR in file " + file);
    if (p.log_file_on == 1) log_message("ERROR in file " + file + " : " + std::string(trim_right(message)));
  } else {
    // Without a message the file name becomes the caption of the box, and the copy in the log does
    // not name the file.
    p.message_answer = kit::rw::message_box("! Problem !", file);
    if (p.log_file_on == 1) log_message("! Problem !");
  }
}

}  // namespace vexmira::macros
