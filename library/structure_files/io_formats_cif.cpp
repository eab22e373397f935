// io_formats: the CIF parser, the CIF item readers and the assembly of one
// data block.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <string>

#include <unordered_map>

#include "base/paths.h"        // split_lines
#include "chemistry/scattering_chemical_tables.h"  // chem_info_rows
#include "structure_files/io_formats.h"
#include "structure_files/io_formats_detail.h"
#include "symmetry/symmetry_tables.h"  // find_spgr_number, spgr_table_row
#include "text/string_utilities.h"  // getnum_std, getnum, getword, l_case

// ==== PARSER ====

int cif_loop::column(std::string_view name) const {
  for (std::size_t k = 0; k < names.size(); ++k)
    if (names[k] == name) return static_cast<int>(k);
  return -1;
}

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n'; }

// One token of the file.
struct cif_token {
  enum kind_t { value, tag, loop, data, save_begin, save_end, reserved, end } kind = end;
  cif_value v;  // for values; text also holds the tag or block name
};

// Reads tokens line by line; text fields and quotes as CIF 1.1 has them.
class cif_lexer {
 public:
  cif_lexer(std::span<const std::string> lines, int first, int last) : lines_(lines), i_(first), last_(last) {}

  // The next token; false with the message on a syntax error.
  bool next(cif_token& t, std::string& error, int& error_line) {
    t.kind = cif_token::end;
    t.v.text.clear();
    t.v.quoted = t.v.text_field = false;
    for (;;) {
      if (i_ > last_) {
        t.kind = cif_token::end;
        return true;
      }
      const std::string& line = lines_[static_cast<std::size_t>(i_ - 1)];
      if (pos_ == 0 && !line.empty() && line[0] == ';') return text_field(t, error, error_line);
      while (pos_ < line.size() && is_white(line[pos_])) ++pos_;
      if (pos_ >= line.size() || line[pos_] == '#') {
        ++i_;
        pos_ = 0;
        continue;
      }
      const char c = line[pos_];
      t.v.line = i_;
      if (c == '\'' || c == '"') {
        // A quote closes only before white space or the line's end.
        std::size_t j = pos_ + 1;
        while (j < line.size() && !(line[j] == c && (j + 1 == line.size() || is_white(line[j + 1])))) ++j;
        if (j >= line.size()) {
          error = "Unterminated quoted value at line " + std::to_string(i_);
          error_line = i_;
          return false;
        }
        t.kind = cif_token::value;
        t.v.text.assign(line, pos_ + 1, j - pos_ - 1);
        t.v.quoted = true;
        pos_ = j + 1;
        return true;
      }
      std::size_t j = pos_;
      while (j < line.size() && !is_white(line[j])) ++j;
      t.v.text.assign(line, pos_, j - pos_);
      pos_ = j;
      classify(t);
      return true;
    }
  }

 private:
  bool text_field(cif_token& t, std::string& error, int& error_line) {
    const int start = i_;
    std::string text = lines_[static_cast<std::size_t>(i_ - 1)].substr(1);
    while (!text.empty() && (text.back() == '\r')) text.pop_back();
    for (++i_; i_ <= last_; ++i_) {
      const std::string& line = lines_[static_cast<std::size_t>(i_ - 1)];
      if (!line.empty() && line[0] == ';') {
        t.kind = cif_token::value;
        t.v.text = std::move(text);
        t.v.line = start;
        t.v.quoted = t.v.text_field = true;
        pos_ = 1;  // the rest of the closing line is read on
        return true;
      }
      text += '\n';
      text += line;
      while (!text.empty() && text.back() == '\r') text.pop_back();
    }
    error = "Unterminated text field starting at line " + std::to_string(start);
    error_line = start;
    return false;
  }

  // True when s begins with the lower-case word w, in any case.
  static bool starts_word(std::string_view s, std::string_view w) {
    if (s.size() < w.size()) return false;
    for (std::size_t k = 0; k < w.size(); ++k) {
      const char c = (s[k] >= 'A' && s[k] <= 'Z') ? static_cast<char>(s[k] + 32) : s[k];
      if (c != w[k]) return false;
    }
    return true;
  }

  static void classify(cif_token& t) {
    const std::string& s = t.v.text;
    t.kind = cif_token::value;
    switch (s[0]) {
      case '_':
        t.kind = cif_token::tag;
        return;
      case 'd': case 'D':
        if (starts_word(s, "data_")) {
          t.kind = cif_token::data;
          t.v.text = s.substr(5);
        }
        return;
      case 'l': case 'L':
        if (s.size() == 5 && starts_word(s, "loop_")) t.kind = cif_token::loop;
        return;
      case 's': case 'S':
        if (starts_word(s, "save_")) t.kind = s.size() == 5 ? cif_token::save_end : cif_token::save_begin;
        else if (s.size() == 5 && starts_word(s, "stop_")) t.kind = cif_token::reserved;
        return;
      case 'g': case 'G':
        if (s.size() == 7 && starts_word(s, "global_")) t.kind = cif_token::reserved;
        return;
      default:
        return;
    }
  }

  std::span<const std::string> lines_;
  int i_;
  int last_;
  std::size_t pos_ = 0;
};

// A name as the readers compare it: lower case, the dotted form of newer
// dictionaries ("_cell.length_a") taken as the classic one ("_cell_length_a").
std::string cif_name(std::string_view tag) {
  std::string n = l_case(tag);
  std::replace(n.begin(), n.end(), '.', '_');
  return n;
}

// Value arrays of large loops already read, emptied with their room kept:
// a file read again (or the next file) fills them without claiming that
// memory from the system anew, page by page.
// Each keeps the count of values it held: their pages are the process's
// already, and are not asked for again.
struct spare_array {
  std::vector<cif_value> values;
  std::size_t filled = 0;
};
thread_local std::vector<spare_array> spare_values;

// The least room a loop's array must have to be kept for the next parse.
constexpr std::size_t spare_worth = 4096;

// The values of a loop moved into a spare array that holds room for want
// values (filled: how many values of it held earlier); false when none does,
// and for a loop too small for one (the symmetry loop before the atoms must
// not take the atoms' array).
bool take_spare(std::vector<cif_value>& values, std::size_t want, std::size_t& filled) {
  if (want < spare_worth) return false;
  std::size_t best = spare_values.size();
  for (std::size_t i = 0; i < spare_values.size(); ++i)
    if (spare_values[i].values.capacity() >= want &&
        (best == spare_values.size() ||
         spare_values[i].values.capacity() < spare_values[best].values.capacity()))
      best = i;
  if (best == spare_values.size()) return false;
  std::vector<cif_value> room = std::move(spare_values[best].values);
  filled = spare_values[best].filled;
  spare_values.erase(spare_values.begin() + static_cast<std::ptrdiff_t>(best));
  for (cif_value& v : values) room.push_back(std::move(v));
  values.swap(room);
  return true;
}

// The lines a loop's values can stand on, from the line of its first row to
// the line before the first (outside text fields) whose first word is a name
// or a reserved word: the loop ends there. Comment and blank lines count.
int loop_line_bound(std::span<const std::string> lines, int from, int last) {
  auto word_is = [](const std::string& s, std::size_t p, std::string_view w) {
    if (s.size() - p < w.size()) return false;
    for (std::size_t k = 0; k < w.size(); ++k)
      if (std::tolower(static_cast<unsigned char>(s[p + k])) != w[k]) return false;
    return true;
  };
  bool in_field = false;
  for (int i = from + 1; i <= last; ++i) {
    const std::string& s = lines[static_cast<std::size_t>(i - 1)];
    if (!s.empty() && s[0] == ';') {
      in_field = !in_field;
      continue;
    }
    if (in_field) continue;
    std::size_t p = 0;
    while (p < s.size() && is_white(s[p])) ++p;
    if (p == s.size()) continue;
    const char c = s[p];
    if (c == '_' || word_is(s, p, "loop_") || word_is(s, p, "data_") || word_is(s, p, "save_") ||
        word_is(s, p, "global_") || word_is(s, p, "stop_"))
      return i - from;
  }
  return last - from + 1;
}

// The most values a loop of k names whose first row stands on line `from`
// can hold: k a line, and no more than a value for every two characters
// (a value and the blank after it), over the lines from its first row to
// the one before the first (outside text fields) whose first word is a name
// or a reserved word, where the loop ends. Comment and blank lines count.
std::size_t loop_value_bound(std::span<const std::string> lines, int from, int last, std::size_t k) {
  const int n = loop_line_bound(lines, from, last);
  std::size_t chars = 0;
  for (int i = from; i < from + n; ++i) chars += lines[static_cast<std::size_t>(i - 1)].size() + 1;
  return std::min(k * static_cast<std::size_t>(n), chars / 2);
}

// Values claimed from the system ahead of their filling, a stretch at a
// time (in one call where the system can, not page by page).
constexpr std::size_t prefault_stretch = (std::size_t{1} << 20) / sizeof(cif_value);

// Room for want values; false when the system has none.
bool reserve_values(std::vector<cif_value>& values, std::size_t want) {
  try {
    values.reserve(std::max<std::size_t>(want, 16));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

void no_room(cif_document& doc, int line, std::size_t values) {
  const double mb = static_cast<double>(values) * sizeof(cif_value) / 1.0e6;
  char size[32];
  std::snprintf(size, sizeof size, "%.0f MB", std::max(mb, 1.0));
  doc.ok = false;
  doc.error = "No memory for the values of the loop at line " + std::to_string(line) + " (" +
              std::to_string(values) + " values, " + size + ")";
  doc.error_line = line;
}

}  // namespace

void cif_recycle(cif_document& doc) {
  constexpr std::size_t kept = 4;
  for (cif_loop& lp : doc.loops) {
    if (lp.values.capacity() < spare_worth) continue;
    const std::size_t filled = lp.values.size();
    lp.values.clear();
    spare_values.push_back({std::move(lp.values), filled});
    lp.values = {};
  }
  // The largest few are kept.
  std::sort(spare_values.begin(), spare_values.end(),
            [](const auto& a, const auto& b) { return a.values.capacity() > b.values.capacity(); });
  if (spare_values.size() > kept) spare_values.resize(kept);
}

void cif_parse(std::span<const std::string> lines, int first, int last, cif_document& doc, cif_loop_filter keep) {
  doc = cif_document();
  first = std::max(first, 1);
  last = std::min(last, static_cast<int>(lines.size()));
  cif_lexer lex(lines, first, last);
  cif_token t;
  auto fail = [&](const std::string& m, int line) {
    doc.ok = false;
    doc.error = m;
    doc.error_line = line;
  };
  bool have = false;   // a token read ahead
  int save_depth = 0;  // inside a save frame: everything passed over
  for (;;) {
    if (!have && !lex.next(t, doc.error, doc.error_line)) {
      doc.ok = false;
      break;
    }
    have = false;
    if (t.kind == cif_token::end) break;
    if (save_depth > 0) {
      if (t.kind == cif_token::save_end) --save_depth;
      continue;
    }
    switch (t.kind) {
      case cif_token::data:
        doc.blocks.push_back({t.v.text, t.v.line});
        break;
      case cif_token::save_begin:
        save_depth = 1;
        break;
      case cif_token::save_end:
        break;
      case cif_token::reserved:
        fail("Reserved word " + t.v.text + " at line " + std::to_string(t.v.line), t.v.line);
        return;
      case cif_token::value:
        fail("A value where an item name is due at line " + std::to_string(t.v.line) + ": " +
                 t.v.text.substr(0, std::min<std::size_t>(t.v.text.size(), 40)),
             t.v.line);
        return;
      case cif_token::tag: {
        cif_item item;
        item.name = cif_name(t.v.text);
        item.spelled = l_case(t.v.text);
        item.line = t.v.line;
        cif_token v;
        if (!lex.next(v, doc.error, doc.error_line)) {
          doc.ok = false;
          return;
        }
        if (v.kind != cif_token::value) {
          fail("The item " + t.v.text + " at line " + std::to_string(t.v.line) + " has no value", t.v.line);
          return;
        }
        item.value = std::move(v.v);
        doc.items.push_back(std::move(item));
        break;
      }
      case cif_token::loop: {
        cif_loop loop;
        loop.line = t.v.line;
        for (;;) {
          if (!lex.next(t, doc.error, doc.error_line)) {
            doc.ok = false;
            return;
          }
          if (t.kind != cif_token::tag) break;
          loop.names.push_back(cif_name(t.v.text));
          loop.spelled.push_back(l_case(t.v.text));
        }
        if (loop.names.empty()) {
          fail("The loop at line " + std::to_string(loop.line) + " has no names", loop.line);
          return;
        }
        loop.last_line = loop.line;
        const std::size_t k = loop.names.size();
        std::size_t prefaulted = 0;  // values[0, prefaulted) of the room are the system's already
        if (keep && !keep(loop.names)) {
          // Read for its syntax and its last line only.
          std::size_t count = 0;
          while (t.kind == cif_token::value) {
            loop.last_line = t.v.line;
            ++count;
            if (!lex.next(t, doc.error, doc.error_line)) {
              doc.ok = false;
              return;
            }
          }
          if (count % k != 0) {
            fail("The loop at line " + std::to_string(loop.line) + " has " + std::to_string(count) + " values for " +
                     std::to_string(k) + " names",
                 loop.line);
            return;
          }
          doc.loops.push_back(std::move(loop));
          have = true;
          break;
        }
        while (t.kind == cif_token::value) {
          loop.last_line = t.v.line;
          // A first row on one line: the rows that the loop's own lines can
          // hold at that rate are reserved at once, not grown value by value
          // (a longer loop, of rows over several lines, grows as a vector
          // does). The room is not filled in advance: it is claimed from the
          // system a stretch at a time as the values come.
          if (loop.values.size() == k && t.v.line > loop.values[0].line &&
              loop.values[k - 1].line == loop.values[0].line) {
            const std::size_t want = loop_value_bound(lines, loop.values[0].line, last, k);
            std::size_t filled = 0;
            if (!take_spare(loop.values, want, filled) && !reserve_values(loop.values, want)) {
              no_room(doc, loop.line, want);
              return;
            }
            prefaulted = std::max(loop.values.size(), filled);
          }
          if (loop.values.size() == loop.values.capacity()) {
            if (!reserve_values(loop.values, loop.values.size() * 2)) {
              no_room(doc, loop.line, loop.values.size() * 2);
              return;
            }
            prefaulted = loop.values.size();
          }
          if (loop.values.size() >= prefaulted && loop.values.capacity() > prefaulted) {
            const std::size_t upto = std::min(loop.values.capacity(), prefaulted + prefault_stretch);
            io_formats_detail::prefault(loop.values.data() + prefaulted, (upto - prefaulted) * sizeof(cif_value));
            prefaulted = upto;
          }
          loop.values.push_back(std::move(t.v));
          if (!lex.next(t, doc.error, doc.error_line)) {
            doc.ok = false;
            return;
          }
        }
        if (loop.values.size() % loop.names.size() != 0) {
          fail("The loop at line " + std::to_string(loop.line) + " has " + std::to_string(loop.values.size()) +
                   " values for " + std::to_string(loop.names.size()) + " names",
               loop.line);
          return;
        }
        doc.loops.push_back(std::move(loop));
        have = true;  // t is the token after the loop
        break;
      }
      case cif_token::end:
        break;
    }
  }
}

// ==== LOOKUPS ====

namespace {

// A value found for a name: the value and the line of its name.
struct found_value {
  const cif_value* v = nullptr;
  int line = 0;
};

// The first value of any of the names (a single item, or the first row of a
// loop) whose name stands on lines lo..hi; the earliest in the file wins.
found_value find_value(const cif_document& doc, int lo, int hi, std::initializer_list<std::string_view> names) {
  found_value best;
  for (const cif_item& it : doc.items) {
    if (it.line < lo || it.line > hi) continue;
    if (std::find(names.begin(), names.end(), it.name) != names.end()) {
      best = {&it.value, it.line};
      break;
    }
  }
  for (const cif_loop& lp : doc.loops) {
    if (lp.line < lo || lp.line > hi || lp.rows() == 0) continue;
    if (best.v && lp.line > best.line) break;
    for (std::string_view n : names) {
      const int c = lp.column(n);
      if (c >= 0) return {&lp.at(0, c), lp.line};
    }
  }
  return best;
}

// The first loop on lines lo..hi holding the name.
const cif_loop* find_loop(const cif_document& doc, int lo, int hi, std::initializer_list<std::string_view> names) {
  for (const cif_loop& lp : doc.loops) {
    if (lp.line < lo || lp.line > hi) continue;
    for (std::string_view n : names)
      if (lp.column(n) >= 0) return &lp;
  }
  return nullptr;
}

// The common form of a number with its deviation, read at once: an optional
// "-", digits with at most one point, an optional exponent ("e" or "E", an
// optional "-", digits) and an optional deviation of digits in parentheses
// closing the word. False for any other word, which getnum_std then reads:
// the values are those getnum_std gives (the value rounded once to double,
// then to single precision; the deviation scaled by the value's decimals and
// exponent).
bool plain_number(std::string_view t, float& value, float& sigma) {
  const char* p = t.data();
  const char* const end = p + t.size();
  const char* const start = p;
  if (p < end && *p == '-') ++p;
  int digits = 0, decimals = 0;
  std::uint64_t mantissa = 0;  // the digits as one whole number (exact to 15 of them)
  bool point = false;
  for (; p < end; ++p) {
    if (*p >= '0' && *p <= '9') {
      ++digits;
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
      if (point) ++decimals;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || digits > 17) return false;
  int expo = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = false;
    if (p < end && *p == '-') {
      negative = true;
      ++p;
    }
    int n = 0;
    for (; p < end && *p >= '0' && *p <= '9' && n < 3; ++p, ++n) expo = expo * 10 + (*p - '0');
    if (n == 0 || n == 3) return false;
    if (negative) expo = -expo;
  }
  const char* const value_end = p;
  double dev = -1;
  if (p < end) {
    if (*p != '(' || end[-1] != ')' || end - p < 3) return false;
    long long d = 0;
    for (++p; p < end - 1; ++p) {
      if (*p < '0' || *p > '9' || d > 1000000) return false;
      d = d * 10 + (*p - '0');
    }
    dev = static_cast<double>(static_cast<float>(d));
  }
  double x = 0;
  // from_chars takes no "-" before a point alone (".5"); both signs read alike.
  const char* from = start;
  const bool negative = *from == '-';
  if (negative) ++from;
  if (*from == '.' && (from + 1 == value_end || from[1] < '0' || from[1] > '9')) return false;
  static constexpr double p10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (const int k = expo - decimals; digits <= 15 && k >= -22 && k <= 22) {
    // Both the whole number and the power of ten are exact doubles: one
    // product or quotient rounds once, to the double from_chars gives.
    const double m = static_cast<double>(mantissa);
    x = k >= 0 ? m * p10[k] : m / p10[-k];
  } else {
    const auto r = std::from_chars(from, value_end, x);
    if (r.ec != std::errc() || r.ptr != value_end) return false;
  }
  if (!(std::fabs(x) < 0x1.ffffffp127)) return false;
  if (x != 0.0 && std::fabs(x) < 1.0e-30) return false;  // near the bottom of the range: the slow road
  value = x == 0.0 ? 0.0f : static_cast<float>(negative ? -x : x);  // "-0.0" is 0, as getnum reads it
  sigma = 0.0f;
  if (dev >= 0) {
    const int k = expo - decimals;
    if (k > 22 || k < -22) return false;
    const double scaled = k >= 0 ? dev * p10[k] : dev / p10[-k];
    if (!(scaled < 0x1.ffffffp127)) return false;
    sigma = static_cast<float>(scaled);
  }
  return true;
}

// The value as one number with its deviation; false when it is not exactly one.
bool number_of(const cif_value& v, float& value, float& sigma) {
  if (v.is_null()) return false;
  // One word: a leading "+" is allowed; the whole word must read ("0.3O478(6)",
  // "0.l09(5)" and "0.3x" are no numbers, never a part of one).
  std::string_view t = trim_both(v.text);
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (plain_number(t, value, sigma)) return true;
  if (t.empty() || t[0] == '+' || t.find_first_of(" \t\r\n") != std::string_view::npos) return false;
  std::array<float, 2> x{}, s{};
  int n = 0;
  getnum_std(t, std::span<float>(x), std::span<float>(s), n);
  if (string_error || n != 1) return false;
  value = x[0];
  sigma = s[0];
  return true;
}

// The module error for a value of the item that cannot be taken (the first
// such value keeps the message).
void value_error(int line, std::string_view item, std::string_view text, std::string_view what) {
  if (err_form) return;
  set_error(err_form, err_form_mess, " Line ", line, " of the ", io_formats_detail::file_of_kind("CIF"), ": ", item,
            " ", what, ": ", text.substr(0, std::min<std::size_t>(text.size(), 24)));
}

// The value as one finite number with its deviation: false for "?" or ".";
// a value that is there but is no finite number (nan, 1e39, a word) is false
// with the module error naming its line and item.
bool checked_number(const cif_value& v, std::string_view item, float& value, float& sigma) {
  if (v.is_null()) return false;
  if (number_of(v, value, sigma) && std::isfinite(value) && std::isfinite(sigma)) return true;
  value_error(v.line, item, v.text, "is not a number");
  return false;
}

// As checked_number, 0 with sigma 0 for "?" or "."; false only on the error.
bool checked_or_zero(const cif_value& v, std::string_view item, float& value, float& sigma) {
  if (checked_number(v, item, value, sigma)) return true;
  value = sigma = 0.0f;
  return !err_form;
}

// A text value, blank when unknown or not applicable.
std::string text_of(const cif_value& v) {
  if (v.is_null()) return std::string();
  return std::string(trim_both(v.text));
}

// The setting suffix of a Hermann-Mauguin symbol as the readers rewrite it.
std::string rewrite_hm_suffix(std::string s) {
  s = std::string(trim_right(s));
  const std::size_t n = s.size();
  if (n < 2) return s;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[n - 1])));
  const char p = static_cast<char>(std::toupper(static_cast<unsigned char>(s[n - 2])));
  if (p == ':') return s;  // a setting written the modern way (":1", ":R", ":H")
  if (c == '1') {
    if (p == 'Z' || p == 'S') return std::string(trim_right(s.substr(0, n - 2))) + ":1";
    return s;
  }
  // The suffixes of the structure databases: S and Z origin choices 1 and
  // 2, H and R hexagonal and rhombohedral axes ("F d -3 m S", "R -3 m H").
  if (c == 'S' || c == 'Z') {
    if (p == 'H') return s.substr(0, n - 2);
    if (p == 'R') return std::string(trim_right(s.substr(0, n - 2))) + ":R";
    return std::string(trim_right(s.substr(0, n - 1))) + (c == 'S' ? ":1" : ":2");
  }
  if (c == 'R') {
    if (p == 'H') return s.substr(0, n - 2);
    return std::string(trim_right(s.substr(0, n - 1))) + ":R";
  }
  if (c == 'H') return std::string(trim_right(s.substr(0, n - 1))) + ":H";
  return s;
}

constexpr float eight_pi2 = 78.95683f;

// The readers on a parsed document; each returns the line of its item, 0 when absent.

int cif_cell(const cif_document& doc, int lo, int hi, std::array<float, 6>& cell, std::array<float, 6>& sigma) {
  cell = {1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f};
  sigma = {};
  static constexpr std::array<std::string_view, 6> names = {"_cell_length_a",    "_cell_length_b",
                                                            "_cell_length_c",    "_cell_angle_alpha",
                                                            "_cell_angle_beta",  "_cell_angle_gamma"};
  int line = 0;
  std::array<int, 6> lines{};
  for (std::size_t k = 0; k < 6; ++k) {
    const found_value f = find_value(doc, lo, hi, {names[k]});
    float v = 0, s = 0;
    if (f.v && checked_number(*f.v, names[k], v, s)) {
      // A length is positive, an angle between 0 and 180 degrees.
      if (k < 3 ? !(v > 0.0f && v < 1.0e4f) : !(v > 0.0f && v < 180.0f)) {
        value_error(f.v->line, names[k], f.v->text, k < 3 ? "is not a cell length" : "is not a cell angle");
        return 0;
      }
      cell[k] = v;
      sigma[k] = s;
      lines[k] = f.v->line;
      if (k == 5) line = f.line;
    }
    if (err_form) return 0;
  }
  // A cell of no volume (an edge too short, angles of axes in a plane) is
  // named by the line of its short edge, else of its last angle.
  if (!io_formats_detail::cell_spans_volume(cell)) {
    int at = 0;
    for (std::size_t k = 0; k < 3 && at == 0; ++k)
      if (cell[k] < io_formats_detail::shortest_cell_edge) at = lines[k];
    for (std::size_t k = 6; k-- > 3 && at == 0;) at = lines[k];
    set_error(err_form, err_form_mess, " Line ", at, " of the ", io_formats_detail::file_of_kind("CIF"), ": the cell ",
              io_formats_detail::cell_values_text(cell), " ", io_formats_detail::no_volume_text);
    return 0;
  }
  return line;
}

// The H-M symbol of the item (either name when none is given: the earliest).
int cif_hm(const cif_document& doc, int lo, int hi, std::string& hm, std::string_view only = {}) {
  hm.clear();
  const found_value f = only.empty()
                            ? find_value(doc, lo, hi, {"_symmetry_space_group_name_h-m", "_space_group_name_h-m_alt"})
                            : find_value(doc, lo, hi, {only});
  if (!f.v) return 0;
  const std::string t = text_of(*f.v);
  if (t != "#") hm = std::string(trim_right(rewrite_hm_suffix(t)));
  // No blank before the colon of a setting ("R 3 2 :R" is "R 3 2:R").
  const std::size_t colon = hm.find(':');
  if (colon != std::string::npos)
    hm = std::string(trim_right(std::string_view(hm).substr(0, colon))) + ":" +
         std::string(trim_both(std::string_view(hm).substr(colon + 1)));
  return f.line;
}

int cif_hall(const cif_document& doc, int lo, int hi, std::string& hall, std::string_view only = {}) {
  hall.clear();
  const found_value f = only.empty()
                            ? find_value(doc, lo, hi, {"_symmetry_space_group_name_hall", "_space_group_name_hall"})
                            : find_value(doc, lo, hi, {only});
  if (!f.v) return 0;
  const std::string t = text_of(*f.v);
  if (t != "#") hall = t;
  return f.line;
}

int cif_symm(const cif_document& doc, int lo, int hi, std::vector<std::string>& ops,
             std::vector<int>* op_lines = nullptr) {
  ops.clear();
  if (op_lines) op_lines->clear();
  if (const cif_loop* lp =
          find_loop(doc, lo, hi, {"_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz"})) {
    int c = lp->column("_symmetry_equiv_pos_as_xyz");
    if (c < 0) c = lp->column("_space_group_symop_operation_xyz");
    for (int r = 0; r < lp->rows(); ++r) {
      const std::string t = text_of(lp->at(r, c));
      if (t.empty()) continue;
      ops.push_back(t);
      if (op_lines) op_lines->push_back(lp->at(r, c).line);
    }
    return lp->line;
  }
  const found_value f = find_value(doc, lo, hi, {"_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz"});
  if (!f.v) return 0;
  const std::string t = text_of(*f.v);
  if (!t.empty()) {
    ops.push_back(t);
    if (op_lines) op_lines->push_back(f.v->line);
  }
  return f.line;
}

// True when the text begins with a digit or a point and reads as one number.
bool formula_number(std::string_view t, float& value) {
  if (t.empty() || !((t[0] >= '0' && t[0] <= '9') || t[0] == '.')) return false;
  std::array<float, 2> v{};
  std::array<int, 2> iv{};
  int n = 0;
  getnum(t, std::span<float>(v), std::span<int>(iv), n);
  if (n != 1 || string_error) return false;
  value = v[0];
  return true;
}

int cif_cont(const cif_document& doc, int lo, int hi, std::vector<std::pair<std::string, float>>& species) {
  species.clear();
  const found_value f = find_value(doc, lo, hi, {"_chemical_formula_sum"});
  if (!f.v) return 0;
  const std::string t = text_of(*f.v);
  if (t.empty() || t[0] == '?') return f.line;
  for (const std::string& w : split_words(t)) {
    float count = 1.0f, x = 0;
    std::string sym;
    if (w.size() == 1) {
      sym = w;
    } else if (w.size() == 2) {
      if (formula_number(w.substr(1), x)) {
        sym = w.substr(0, 1);
        count = x;
      } else {
        sym = w;
      }
    } else if (formula_number(std::string_view(w).substr(1), x)) {
      sym = w.substr(0, 1);
      count = x;
    } else if (formula_number(std::string_view(w).substr(2), x)) {
      sym = w.substr(0, 2);
      count = x;
    } else {
      sym = w.substr(0, 2);
    }
    species.emplace_back(sym, count);
  }
  return f.line;
}

// True when the upper-case text is an element of the table (the four
// historical names of elements 104 to 107 excepted: "HA1" is a hydrogen).
bool element_symbol(std::string_view upper) {
  if (upper == "KU" || upper == "HA" || upper == "BS" || upper == "ZE") return false;
  for (int i = 0; i < chem_info_rows_count; ++i)
    if (chemistry_data::chem_info_rows[i].symbol.trimmed() == upper) return true;
  return false;
}

// The element of a species or label word: the longest element symbol (two
// letters, else one) that its leading letters begin with, in any case
// ("C(1)" C, "H'(C6)" H, "Wat1" W, "Oa1" O, "CL1" Cl, "Fe2+" Fe); written
// with a capital and a small letter. False when none.
bool element_of(std::string_view w, text<2>& symbol) {
  std::string letters;
  for (const char c : w) {
    if (!std::isalpha(static_cast<unsigned char>(c)) || letters.size() == 2) break;
    letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  for (std::size_t k = letters.size(); k >= 1; --k) {
    const std::string u = letters.substr(0, k);
    if (!element_symbol(u)) continue;
    std::string out = u;
    if (k == 2) out[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[1])));
    symbol = text<2>(out);
    return true;
  }
  return false;
}

// The single items of the range whose names begin with the prefix (and not
// with the excluded one) as a loop of one row: a structure of one atom may
// be written without a loop.
// An ion's species as the type symbol gives it ("Sr2+", "O2-"): the element
// followed by a charge of digits and one sign, at most four characters, or
// by its charge as that many signs ("Fe+++" is Fe3+, "O--" O2-, "Na+");
// blank for a bare element, a charge of 0 ("Fe0", "C0+": the neutral atom)
// or any other suffix ("Ow", "C1").
std::string ion_species(std::string_view type, const text<2>& element) {
  const std::string el(element.trimmed());
  if (type.size() <= el.size()) return {};
  const std::size_t k = el.size();
  const std::string_view rest = type.substr(k);
  if (rest.size() <= 9 && rest.find_first_not_of(rest[0]) == std::string_view::npos && (rest[0] == '+' || rest[0] == '-'))
    return rest.size() == 1 ? std::string(type) : el + static_cast<char>('0' + rest.size()) + rest[0];
  if (type.size() > 4) return {};
  std::size_t signs = 0;
  bool charged = false;
  for (const char c : rest) {
    if (c == '+' || c == '-') ++signs;
    else if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    else charged = charged || c != '0';
  }
  if (signs != 1 || !charged || (type.back() != '+' && type.back() != '-' && type[k] != '+' && type[k] != '-'))
    return {};
  return std::string(type);
}

// The number written with as few digits as give it back ("2.5", "-3.25").
std::string shortest(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The charge of a type symbol that ion_species cannot keep: the element, a
// number with decimals and one sign after it or before it ("Fe2.5+",
// "Mn+3.25"); false for any other suffix.
bool decimal_charge(std::string_view type, const text<2>& element, float& charge) {
  const std::size_t k = element.trimmed().size();
  if (type.size() <= k + 2) return false;
  std::string_view rest = type.substr(k);
  float sign = 0.0f;
  for (const std::size_t at : {std::size_t{0}, rest.size() - 1})
    if (sign == 0.0f && (rest[at] == '+' || rest[at] == '-')) {
      sign = rest[at] == '+' ? 1.0f : -1.0f;
      rest = at == 0 ? rest.substr(1) : rest.substr(0, at);
    }
  if (sign == 0.0f || rest.empty() || rest.find('.') == std::string_view::npos) return false;
  int points = 0;
  for (const char c : rest) {
    if (c == '.') ++points;
    else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  if (points != 1 || rest.size() < 2) return false;
  charge = sign * std::strtof(std::string(rest).c_str(), nullptr);
  return std::isfinite(charge);
}

// True when the X-ray form-factor table holds the ion ("Fe3+" and "Fe+3" as
// "fe+3", "Na+" as "na+1").
bool ion_in_tables(std::string_view species, const text<2>& element) {
  const std::string el = l_case(element.trimmed());
  std::string digits;
  char sign = 0;
  for (const char c : species.substr(std::min(species.size(), el.size())))
    if (c == '+' || c == '-') sign = c;
    else digits += c;
  const std::string key = el + sign + (digits.empty() ? std::string("1") : digits);
  for (int i = 0; i < xray_form_rows_count; ++i)
    if (chemistry_data::xray_form_rows[i].symbol.trimmed() == key) return true;
  return false;
}

cif_loop items_as_loop(const cif_document& doc, int lo, int hi, std::string_view prefix, std::string_view excluded) {
  cif_loop lp;
  for (const cif_item& it : doc.items) {
    if (it.line < lo || it.line > hi || it.name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!excluded.empty() && it.name.compare(0, excluded.size(), excluded) == 0) continue;
    if (lp.column(it.name) >= 0) continue;
    if (lp.names.empty()) lp.line = it.line;
    lp.names.push_back(it.name);
    lp.values.push_back(it.value);
    lp.last_line = it.line;
  }
  return lp;
}

// What a read of the atom sites gives beside the atoms.
struct atom_extras {
  std::vector<char> u_iso_given;  // per atom: a U or B iso value was in the file
  std::vector<char> own_images;   // per atom: a negative disorder group (its images are atoms)
  std::vector<vec3f> written;     // per atom: the precision its coordinates are written to
};

// Labels to atom numbers (from 1), open addressing on views of the labels,
// which outlive it; the first atom of a label keeps it. Each slot holds the
// label's hash beside its entry, so that a probe reads no other label but
// one of the same hash; prefetch asks for a label's slot ahead of its use
// (a loop of many atoms has its table beyond the caches).
class label_index {
 public:
  explicit label_index(std::size_t n) {
    std::size_t size = 16;
    while (size < 2 * n) size *= 2;
    slots_.assign(size, slot{});
    keys_.reserve(n);
  }
  static std::uint64_t hash(std::string_view label) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : label) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h ^ (h >> 29);
  }
  void prefetch(std::string_view label) const { __builtin_prefetch(&slots_[hash(label) & (slots_.size() - 1)]); }
  // The atom already holding the label, else 0 after entering it for atom.
  int insert(std::string_view label, int atom) {
    const std::uint64_t h = hash(label);
    std::size_t i = h & (slots_.size() - 1);
    for (; slots_[i].entry != 0; i = (i + 1) & (slots_.size() - 1))
      if (slots_[i].hash == h && keys_[static_cast<std::size_t>(slots_[i].entry - 1)].first == label)
        return keys_[static_cast<std::size_t>(slots_[i].entry - 1)].second;
    keys_.emplace_back(label, atom);
    slots_[i] = slot{h, static_cast<int>(keys_.size())};
    return 0;
  }
  int find(std::string_view label) const {
    const std::uint64_t h = hash(label);
    for (std::size_t i = h & (slots_.size() - 1); slots_[i].entry != 0; i = (i + 1) & (slots_.size() - 1))
      if (slots_[i].hash == h && keys_[static_cast<std::size_t>(slots_[i].entry - 1)].first == label)
        return keys_[static_cast<std::size_t>(slots_[i].entry - 1)].second;
    return 0;
  }

 private:
  struct slot {
    std::uint64_t hash = 0;
    int entry = 0;  // from 1; 0 for an empty slot
  };
  std::vector<slot> slots_;
  std::vector<std::pair<std::string_view, int>> keys_;
};

// element_of with the answers for the last type symbols kept: a loop names
// a handful of species many times over.
class element_memo {
 public:
  bool of(std::string_view w, text<2>& symbol) {
    for (const auto& [word, s] : seen_)
      if (word == w) {
        symbol = s;
        return true;
      }
    if (!element_of(w, symbol)) return false;
    if (seen_.size() < 16) seen_.emplace_back(std::string(w), symbol);
    return true;
  }

 private:
  std::vector<std::pair<std::string, text<2>>> seen_;
};

// The element of a label without a type symbol is a guess a reader should
// see when the label can be read two ways: two capitals that are an element
// and also a carbon, hydrogen or nitrogen named by a Greek letter ("CA1"
// calcium or an alpha carbon, "HO1" holmium or a hydroxyl hydrogen, "HG2",
// "CD1", "NE1"), or one letter followed by two more ("Wat1": tungsten, or
// the oxygen of a water).
bool ambiguous_label(std::string_view label, const text<2>& symbol) {
  if (symbol.view()[1] != ' ') {
    static constexpr std::string_view greek[] = {"CA", "CD", "CE", "HE", "HG", "HO", "ND", "NE"};
    const std::string_view head = label.substr(0, 2);
    return std::find(std::begin(greek), std::end(greek), head) != std::end(greek);
  }
  return label.size() > 2 && std::isalpha(static_cast<unsigned char>(label[1])) &&
         std::isalpha(static_cast<unsigned char>(label[2]));
}

void site_warning(int line, std::string_view label, const std::string& what) {
  io_formats_warnings.push_back("Line " + std::to_string(line) + ": the atom " +
                                io_formats_detail::cut_label(label, 40) + " " + what);
}

int cif_atoms(const cif_document& doc, int lo, int hi, atom_list& atoms, atom_extras* extras = nullptr) {
  io_formats_detail::empty_atom_list(atoms);
  const cif_loop* lp = find_loop(doc, lo, hi, {"_atom_site_fract_x"});
  cif_loop single;
  if (!lp) {
    single = items_as_loop(doc, lo, hi, "_atom_site_", "_atom_site_aniso_");
    if (single.column("_atom_site_fract_x") >= 0) lp = &single;
  }
  if (!lp) {
    set_error(err_form, err_form_mess, " Error reading atoms: ",
              doc.blocks.empty() ? "no data_ block and no _atom_site_fract_x loop" : "no _atom_site_fract_x loop");
    return 0;
  }
  for (const char* name : {"_atom_site_fract_y", "_atom_site_fract_z"})
    if (lp->column(name) < 0) {
      set_error(err_form, err_form_mess, " Error reading atoms: the atom loop of line ", lp->line, " has no ", name);
      return 0;
    }
  const int c_label = lp->column("_atom_site_label"), c_type = lp->column("_atom_site_type_symbol");
  const int c_x[3] = {lp->column("_atom_site_fract_x"), lp->column("_atom_site_fract_y"),
                      lp->column("_atom_site_fract_z")};
  const int c_occ = lp->column("_atom_site_occupancy"), c_u = lp->column("_atom_site_u_iso_or_equiv");
  const int c_b = lp->column("_atom_site_b_iso_or_equiv"), c_calc = lp->column("_atom_site_calc_flag");
  const int c_group = lp->column("_atom_site_disorder_group");
  // A loop of names without values is a file cut inside them, not a
  // structure without atoms.
  if (lp->rows() == 0) {
    set_error(err_form, err_form_mess, " Line ", lp->line, " of the ", io_formats_detail::file_of_kind("CIF"),
              ": the atom loop has no values (the file is cut short)");
    return 0;
  }
  static constexpr std::string_view x_names[3] = {"_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"};
  auto fail = [&atoms]() {
    deallocate_atom_list(atoms);
    return 0;
  };
  // The list is sized from the loop's rows.
  if (!io_formats_detail::fresh_atom_list(lp->rows(), atoms)) {
    set_error(err_form, err_form_mess, " Line ", lp->line, " of the ", io_formats_detail::file_of_kind("CIF"),
              ": no memory for the ", lp->rows(), " atoms of the loop");
    return 0;
  }
  if (extras) {
    extras->u_iso_given.assign(static_cast<std::size_t>(lp->rows()), 0);
    extras->own_images.assign(static_cast<std::size_t>(lp->rows()), 0);
    extras->written.assign(static_cast<std::size_t>(lp->rows()), vec3f{});
  }
  // Labels as the file writes them, for the anisotropic rows; labels cut to
  // the record's ten characters, to find two atoms made one by the cut.
  label_index by_label(static_cast<std::size_t>(lp->rows()));
  element_memo elements;
  std::unordered_map<std::string, int> by_cut;
  std::vector<std::pair<int, int>> u_unknown;  // atoms whose U or B iso is "?" or ".", and its line
  std::vector<int> atom_line;                  // per atom kept: its line
  atom_line.reserve(static_cast<std::size_t>(lp->rows()));
  int n = 0;                                   // atoms kept (a dummy atom is not one)
  constexpr int ahead = 8;  // rows whose label slot is asked for ahead
  for (int r = 0; r < lp->rows(); ++r) {
    if (c_label >= 0 && r + ahead < lp->rows()) by_label.prefetch(trim_both(lp->at(r + ahead, c_label).text));
    const std::string_view label = c_label >= 0 && !lp->at(r, c_label).is_null() ? trim_both(lp->at(r, c_label).text)
                                                                                 : std::string_view();
    const int line = lp->at(r, c_x[0]).line;
    if (c_calc >= 0 && lp->at(r, c_calc).text.size() == 3 && l_case(lp->at(r, c_calc).text) == "dum") {
      site_warning(line, label, "is a dummy atom (_atom_site_calc_flag dum), not read");
      continue;
    }
    // A site the file names as no atom (a ring centroid, a peak, a dummy).
    {
      const std::string named = c_type >= 0 ? text_of(lp->at(r, c_type)) : std::string();
      const std::string_view word = named.empty() ? label : std::string_view(named);
      if (const std::string_view kind = io_formats_detail::no_atom_kind(word); !kind.empty()) {
        site_warning(line, label,
                     "names " + std::string(kind) + " (" +
                         (named.empty() ? std::string("its label, no type symbol")
                                        : "type " + io_formats_detail::cut_label(named, 24)) +
                         "), no atom: not read");
        continue;
      }
    }
    atom_type& a = atoms(++n);
    atom_line.push_back(line);
    a.label = io_formats_detail::cut_label(label, a.label.size());
    if (label.size() > a.label.size()) {
      const auto [it, fresh] = by_cut.emplace(std::string(a.label.view()), n);
      if (!fresh || by_label.find(a.label.view()) > 0) {
        set_error(err_form, err_form_mess, " Line ", line, " of the ", io_formats_detail::file_of_kind("CIF"),
                  ": the label ", label.substr(0, 40), " cut to ", a.label.size(), " characters is that of another atom");
        return fail();
      }
      io_formats_warnings.push_back("Line " + std::to_string(line) + ": the label " + std::string(label) + " is cut to " +
                                    std::string(a.label.trimmed()));
    } else if (!label.empty() && !by_cut.empty() && by_cut.count(std::string(label)) > 0) {
      set_error(err_form, err_form_mess, " Line ", line, " of the ", io_formats_detail::file_of_kind("CIF"),
                ": the label ", label, " is also that of a longer label cut to ", a.label.size(), " characters");
      return fail();
    }
    if (!label.empty())
      if (const int first = by_label.insert(label, n); first > 0)
        site_warning(line, label, "has the label of the atom of line " +
                                      std::to_string(atom_line[static_cast<std::size_t>(first - 1)]) +
                                      " (anisotropic values go to the first)");
    // The element: the type symbol, else (none, "?" or ".") the label.
    const std::string type = c_type >= 0 ? text_of(lp->at(r, c_type)) : "";
    const std::string_view source = type.empty() ? label : std::string_view(type);
    if (!elements.of(source, a.chem_symbol)) {
      set_error(err_form, err_form_mess, " Line ", line, " of the ", io_formats_detail::file_of_kind("CIF"), ": the ",
                type.empty() ? "label " : "type symbol ", source.empty() ? std::string_view("(none)") : source.substr(0, 24),
                " names no element");
      return fail();
    }
    // An ion keeps its charge as its species (the scattering factor's name).
    a.scatt_symbol = type.empty() ? std::string() : ion_species(type, a.chem_symbol);
    // A charge of decimals is no species of the tables: kept as the charge.
    if (float q = 0; !type.empty() && a.scatt_symbol.blank() && decimal_charge(type, a.chem_symbol, q)) {
      a.charge = q;
      site_warning(line, label, "of type " + type.substr(0, 24) + " takes the scattering factor of neutral " +
                                    std::string(a.chem_symbol.trimmed()) + " (its charge " +
                                    shortest(q) + " is kept)");
    } else if (!type.empty() && a.scatt_symbol.blank() && io_formats_detail::charge_written(type, a.chem_symbol.trimmed())) {
      site_warning(line, label, "of type " + io_formats_detail::cut_label(type, 24) +
                                    " is read as neutral " + std::string(a.chem_symbol.trimmed()) +
                                    ": its charge or oxidation state is none the tables can use");
    } else if (!a.scatt_symbol.blank() && !ion_in_tables(a.scatt_symbol.trimmed(), a.chem_symbol)) {
      site_warning(line, label, "of type " + io_formats_detail::cut_label(type, 24) +
                                    ": the scattering tables hold no ion " + std::string(a.scatt_symbol.trimmed()));
    }
    if (type.empty() && ambiguous_label(label, a.chem_symbol))
      site_warning(line, label, "is taken as " + std::string(a.chem_symbol.trimmed()) +
                                    ", guessed from its label (no type symbol)");
    for (int k = 0; k < 3; ++k) {
      const cif_value& v = lp->at(r, c_x[k]);
      if (v.is_null()) {
        set_error(err_form, err_form_mess, " Line ", v.line, " of the ", io_formats_detail::file_of_kind("CIF"),
                  ": the atom ", label.empty() ? std::string_view("(no label)") : label.substr(0, 40), " has an unknown ",
                  x_names[k], " (", v.text, ")");
        return fail();
      }
      if (!checked_number(v, x_names[k], a.x[k], a.x_sigma[k])) return fail();
      if (extras) extras->written[static_cast<std::size_t>(n - 1)][k] = io_formats_detail::written_precision(v.text);
    }
    a.occ = 1.0f;  // no column, "?" or ".": fully occupied
    a.occ_sigma = 0.0f;
    if (c_occ >= 0 && !lp->at(r, c_occ).is_null()) {
      if (!checked_or_zero(lp->at(r, c_occ), "_atom_site_occupancy", a.occ, a.occ_sigma)) return fail();
      if (a.occ < 0.0f || a.occ > 1.0f)
        site_warning(line, label, "has the occupancy " + std::string(trim_both(lp->at(r, c_occ).text)) +
                                      ", outside 0 to 1");
    }
    float u = 0, su = 0;
    bool given = false;
    if (c_u >= 0 && !lp->at(r, c_u).is_null()) {
      if (!checked_or_zero(lp->at(r, c_u), "_atom_site_U_iso_or_equiv", u, su)) return fail();
      given = true;
    } else if (c_b >= 0 && !lp->at(r, c_b).is_null()) {
      float b = 0, sb = 0;
      if (!checked_or_zero(lp->at(r, c_b), "_atom_site_B_iso_or_equiv", b, sb)) return fail();
      u = b / eight_pi2;
      su = sb / eight_pi2;
      given = true;
    } else if (c_u >= 0 || c_b >= 0) {
      u_unknown.emplace_back(n, lp->at(r, c_u >= 0 ? c_u : c_b).line);
    }
    if (given && u < 0.0f) site_warning(line, label, "has a negative isotropic displacement value");
    if (extras) extras->u_iso_given[static_cast<std::size_t>(n - 1)] = given ? 1 : 0;
    // A negative disorder group (SHELXL's PART -n): the atom's images about
    // the element it is near are atoms of their own.
    if (extras && c_group >= 0) {
      const std::string_view t = trim_both(lp->at(r, c_group).text);
      extras->own_images[static_cast<std::size_t>(n - 1)] =
          t.size() > 1 && t[0] == '-' && std::isdigit(static_cast<unsigned char>(t[1])) &&
                  t.find_first_not_of('0', 1) != std::string_view::npos
              ? 1
              : 0;
    }
    a.u_eq = u;
    a.biso = eight_pi2 * u;
    a.biso_sigma = eight_pi2 * su;
    a.u_type = "u_ij";
  }
  if (n < atoms.natoms) {
    atoms.atom.resize(static_cast<std::size_t>(n));
    atoms.natoms = n;
    if (extras) {
      extras->u_iso_given.resize(static_cast<std::size_t>(n));
      extras->own_images.resize(static_cast<std::size_t>(n));
      extras->written.resize(static_cast<std::size_t>(n));
    }
  }
  int line = lp->line;
  // The anisotropic loop: U, B or beta components, each record given to the
  // atom whose label equals its own (looked up by label, not by a scan).
  const cif_loop* an = find_loop(doc, lo, hi, {"_atom_site_aniso_label"});
  cif_loop single_an;
  if (!an) {
    single_an = items_as_loop(doc, lo, hi, "_atom_site_aniso_", "");
    if (single_an.column("_atom_site_aniso_label") >= 0) an = &single_an;
  }
  if (an) {
    static constexpr std::string_view forms[3][6] = {
        {"_atom_site_aniso_u_11", "_atom_site_aniso_u_22", "_atom_site_aniso_u_33", "_atom_site_aniso_u_12",
         "_atom_site_aniso_u_13", "_atom_site_aniso_u_23"},
        {"_atom_site_aniso_b_11", "_atom_site_aniso_b_22", "_atom_site_aniso_b_33", "_atom_site_aniso_b_12",
         "_atom_site_aniso_b_13", "_atom_site_aniso_b_23"},
        {"_atom_site_aniso_beta_11", "_atom_site_aniso_beta_22", "_atom_site_aniso_beta_33",
         "_atom_site_aniso_beta_12", "_atom_site_aniso_beta_13", "_atom_site_aniso_beta_23"}};
    static constexpr const char* types[3] = {"u_ij", "b_ij", "beta"};
    int form = -1;
    std::array<int, 6> c{};
    for (int f = 0; f < 3 && form < 0; ++f) {
      bool all = true;
      for (std::size_t k = 0; k < 6; ++k) {
        c[k] = an->column(forms[f][k]);
        all = all && c[k] >= 0;
      }
      if (all) form = f;
    }
    const int cl = an->column("_atom_site_aniso_label");
    if (form >= 0) {
      for (int r = 0; r < an->rows(); ++r) {
        const std::string label = text_of(an->at(r, cl));
        const int found = by_label.find(label);
        if (found == 0) {
          io_formats_warnings.push_back("Line " + std::to_string(an->at(r, cl).line) +
                                        ": an anisotropic record for the unknown label " + label.substr(0, 40));
          continue;
        }
        atom_type& a = atoms(found);
        for (std::size_t k = 0; k < 6; ++k) {
          const cif_value& v = an->at(r, c[k]);
          if (v.is_null())
            site_warning(v.line, label, "has an unknown " + std::string(forms[form][k]) + ", taken as 0");
          if (!checked_or_zero(v, forms[form][k], a.u[k], a.u_sigma[k])) return fail();
        }
        a.u_type = types[form];
        a.th_type = "aniso";
        a.biso = 0.0f;
        a.biso_sigma = 0.0f;
      }
      line = an->line;
    } else {
      io_formats_warnings.push_back("Line " + std::to_string(an->line) +
                                    ": the anisotropic loop has no complete set of U, B or beta values; its atoms "
                                    "are read as isotropic");
    }
  }
  for (const auto& [i, at] : u_unknown)
    if (atoms(i).th_type != "aniso")  // else its tensor stands in for it
      site_warning(at, atoms(i).label.trimmed(), "has an unknown isotropic displacement value, taken as 0");
  return line;
}

// Parses the lines from n_ini to the end of the array; a syntax error on the
// reader's lines sets the module error state.
bool parse_range(std::span<const std::string> lines, int n_ini, int n_end, cif_document& doc) {
  cif_parse(lines, n_ini, static_cast<int>(lines.size()), doc);
  if (!doc.ok && doc.error_line <= n_end) {
    set_error(err_form, err_form_mess, io_formats_detail::file_prefix(), " ", doc.error);
    return false;
  }
  return true;
}

}  // namespace

// ==== ITEM READERS ====

void read_cif_cell(std::span<const std::string> lines, int& n_ini, int n_end, std::array<float, 6>& cell,
                   std::array<float, 6>* sigma) {
  cif_document doc;
  parse_range(lines, n_ini, n_end, doc);
  std::array<float, 6> s{};
  const int line = cif_cell(doc, n_ini, n_end, cell, s);
  if (sigma) *sigma = s;
  if (line > 0) n_ini = line;
}

void read_cif_lambda(std::span<const std::string> lines, int& n_ini, int n_end, float& lambda) {
  cif_document doc;
  parse_range(lines, n_ini, n_end, doc);
  lambda = 0.71073f;
  const found_value f = find_value(doc, n_ini, n_end, {"_diffrn_radiation_wavelength"});
  float v = 0, s = 0;
  if (f.v && number_of(*f.v, v, s)) {
    lambda = v;
    n_ini = f.line;
  }
}

void read_cif_z(std::span<const std::string> lines, int& n_ini, int n_end, float& z) {
  cif_document doc;
  parse_range(lines, n_ini, n_end, doc);
  z = 0.0f;
  const found_value f = find_value(doc, n_ini, n_end, {"_cell_formula_units_z"});
  float v = 0, s = 0;
  if (f.v && number_of(*f.v, v, s)) {
    z = v;
    n_ini = f.line;
  }
}

void read_cif_title(std::span<const std::string> lines, int& n_ini, int n_end, std::string& title) {
  cif_document doc;
  parse_range(lines, n_ini, n_end, doc);
  title.clear();
  const found_value f = find_value(doc, n_ini, n_end, {"_publ_section_title"});
  if (!f.v) return;
  n_ini = f.line;
  std::string t = f.v->text;
  if (f.v->text_field) {
    // The first line of the text that holds something.
    std::string first;
    for (const std::string& l : split_lines(t))
      if (!trim_both(l).empty()) {
        first = std::string(trim_both(l));
        break;
      }
    t = first;
  }
  t = std::string(trim_both(t));
  if (t == "?" || t == "." || t == "#") return;
  // A text field may hold its title in apostrophes.
  if (f.v->text_field) {
    const std::size_t a = t.find('\''), b = t.rfind('\'');
    if (a != std::string::npos && b != a) t = t.substr(a + 1, b - a - 1);
  }
  title = t;
}

void read_cif_hall(std::span<const std::string> lines, int& n_ini, int n_end, std::string& hall) {
  cif_document doc;
  parse_range(lines, n_ini, n_end, doc);
  const int line = cif_hall(doc, n_ini, n_end, hall);
  if (line > 0) n_ini = line;
}

void read_cif_hm(std::span<const std::string> lines, int& n_ini, int n_end, std::string& hm) {
  cif_document doc;
  parse_range(lines, n_ini, n_end, doc);
  const int line = cif_hm(doc, n_ini, n_end, hm);
  if (line > 0) n_ini = line;
}

void read_cif_symm(std::span<const std::string> lines, int& n_ini, int n_end, int& n_oper,
                   std::span<std::string> oper) {
  cif_document doc;
  parse_range(lines, n_ini, n_end, doc);
  std::vector<std::string> ops;
  const int line = cif_symm(doc, n_ini, n_end, ops);
  for (std::string& o : oper) o.clear();
  n_oper = static_cast<int>(std::min(ops.size(), oper.size()));
  for (int k = 0; k < n_oper; ++k) oper[static_cast<std::size_t>(k)] = ops[static_cast<std::size_t>(k)];
  if (line > 0) n_ini = line;
}

void read_cif_cont(std::span<const std::string> lines, int& n_ini, int n_end, int& n_elem,
                   std::span<std::string> elem, std::span<float> counts) {
  cif_document doc;
  parse_range(lines, n_ini, n_end, doc);
  std::vector<std::pair<std::string, float>> species;
  const int line = cif_cont(doc, n_ini, n_end, species);
  for (std::string& e : elem) e.clear();
  std::fill(counts.begin(), counts.end(), 0.0f);
  n_elem = static_cast<int>(std::min(species.size(), elem.size()));
  for (int k = 0; k < n_elem; ++k) {
    elem[static_cast<std::size_t>(k)] = species[static_cast<std::size_t>(k)].first;
    if (static_cast<std::size_t>(k) < counts.size())
      counts[static_cast<std::size_t>(k)] = species[static_cast<std::size_t>(k)].second;
  }
  if (line > 0) n_ini = line;
}

void read_cif_atom(std::span<const std::string> lines, int& n_ini, int n_end, int& natoms, atom_list& atoms) {
  cif_document doc;
  natoms = 0;
  deallocate_atom_list(atoms);
  if (!parse_range(lines, n_ini, n_end, doc)) return;
  const int line = cif_atoms(doc, n_ini, n_end, atoms);
  natoms = atoms.natoms;
  if (line > 0) n_ini = line;
}

// ==== ASSEMBLY ====

namespace {

// The same operator, translations compared modulo whole cell translations.
bool same_op(const sym_oper& p, const sym_oper& q) {
  if (!(p.rotation == q.rotation)) return false;
  for (int k = 0; k < 3; ++k) {
    const float d = p.translation[k] - q.translation[k];
    if (std::fabs(d - std::round(d)) > 1.0e-4f) return false;
  }
  return true;
}

// True when both groups hold the same operators.
bool same_group(const space_group& a, const space_group& b) {
  if (a.multiplicity != b.multiplicity || a.multiplicity <= 0) return false;
  for (int i = 0; i < a.multiplicity; ++i) {
    const sym_oper& p = a.ops[static_cast<std::size_t>(i)];
    bool found = false;
    for (int j = 0; j < b.multiplicity && !found; ++j) found = same_op(p, b.ops[static_cast<std::size_t>(j)]);
    if (!found) return false;
  }
  return true;
}

}  // namespace

namespace {

// The operators of a group found by their rotation and translation (modulo
// whole cells), as same_op compares them: an open-addressed table keyed on
// the rotation, the operators of one rotation (a centred group's) in their
// order in the list, so the first that matches is the list's first.
class operator_index {
 public:
  // Left unfilled until build: one index serves the calls of a thread.
  operator_index() = default;
  void build(const space_group& g, int n) {
    g_ = &g;
    slot_.fill(-1);
    for (int k = 0; k < n; ++k) {
      std::size_t s = key(g.ops[static_cast<std::size_t>(k)].rotation);
      while (slot_[s] >= 0) s = (s + 1) & (slots - 1);
      slot_[s] = static_cast<std::int16_t>(k);
    }
  }
  // The operator number of p, -1 when the group has no such operator.
  int of(const sym_oper& p) const {
    for (std::size_t s = key(p.rotation); slot_[s] >= 0; s = (s + 1) & (slots - 1))
      if (same_op(p, g_->ops[static_cast<std::size_t>(slot_[s])])) return slot_[s];
    return -1;
  }

 private:
  static constexpr std::size_t slots = 512;  // over twice the largest group
  static std::size_t key(const mat3i& r) {
    std::uint32_t h = 2166136261u;
    for (const int e : r.a) h = (h ^ static_cast<std::uint32_t>(e)) * 16777619u;
    return (h ^ (h >> 15)) & (slots - 1);
  }
  const space_group* g_ = nullptr;
  std::array<std::int16_t, slots> slot_;
};

// The subgroup that the operators marked generate: each marked operator not
// yet in it is a generator, and every element is multiplied by every
// generator until nothing new comes (products outside the group's list are
// passed over). The elements found before a generator was added have their
// products with the earlier generators already. Its order; its elements in
// *elements and *set when given.
using operator_set = std::array<std::uint64_t, (max_sym_ops + 63) / 64>;
bool has(const operator_set& set, int k) { return (set[static_cast<std::size_t>(k) / 64] >> (k % 64) & 1u) != 0; }
void put(operator_set& set, int k) { set[static_cast<std::size_t>(k) / 64] |= std::uint64_t{1} << (k % 64); }

int generated_subgroup(const space_group& g, int n, const operator_set& marked, const operator_index& index,
                       std::array<int, max_sym_ops>* elements = nullptr, operator_set* set = nullptr) {
  std::array<int, max_sym_ops> own, gens;
  std::array<int, max_sym_ops>& site = elements ? *elements : own;
  operator_set in{};
  int size = 0, count = 0;
  for (int k = 0; k < n; ++k) {
    if (!has(marked, k) || has(in, k)) continue;
    const int before = size;
    gens[static_cast<std::size_t>(count++)] = k;
    put(in, k);
    site[static_cast<std::size_t>(size++)] = k;
    for (int i = 0; i < size; ++i)
      for (int j = i < before ? count - 1 : 0; j < count; ++j) {
        const int p = index.of(sym_prod(g.ops[static_cast<std::size_t>(site[static_cast<std::size_t>(i)])],
                                        g.ops[static_cast<std::size_t>(gens[static_cast<std::size_t>(j)])]));
        if (p >= 0 && !has(in, p)) {
          put(in, p);
          site[static_cast<std::size_t>(size++)] = p;
        }
      }
  }
  if (set) *set = in;
  return size;
}

// One test of which images are the site itself: closer than the distance
// (angstrom), or within the fraction (when above 0) in every fractional
// coordinate.
struct image_test {
  float distance = io_formats_detail::site_distance;
  float fraction = 0.0f;
};

// The difference of an image to the point, each fractional component taken
// to the nearest whole cell ([-1/2, 1/2]).
// The nearest whole number, halves away from zero (std::round, without its
// call for the differences of coordinates in the cell).
inline double nearest_whole(double e) {
  if (!(std::fabs(e) < 1.0e15)) return std::round(e);
  return static_cast<double>(static_cast<long long>(e + (e >= 0 ? 0.5 : -0.5)));
}

// (R x + t - x, in double precision.)
inline double image_component(const sym_oper& op, const vec3f& x, int i) {
  const mat3i& r = op.rotation;
  const double e = r(i + 1, 1) * static_cast<double>(x[0]) + r(i + 1, 2) * static_cast<double>(x[1]) +
                   r(i + 1, 3) * static_cast<double>(x[2]) + op.translation[static_cast<std::size_t>(i)] -
                   static_cast<double>(x[static_cast<std::size_t>(i)]);
  return e - nearest_whole(e);
}

std::array<double, 3> image_difference(const sym_oper& op, const vec3f& x) {
  return {image_component(op, x, 0), image_component(op, x, 1), image_component(op, x, 2)};
}

// How far the point's average over the images of the operators listed (a
// group: the average is then a point the group fixes) lies from the point,
// in units of each coordinate's written precision: at most 1 when that point
// is within the precision of every coordinate at once. A coordinate written
// exactly (precision 0) allows only the rounding of single precision.
double written_offset(const space_group& g, const vec3f& x, const vec3f& written, std::span<const int> ops,
                      vec3f* average = nullptr) {
  std::array<double, 3> sum{};
  for (const int k : ops) {
    const std::array<double, 3> d = image_difference(g.ops[static_cast<std::size_t>(k)], x);
    for (std::size_t i = 0; i < 3; ++i) sum[i] += d[i];
  }
  double worst = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const double shift = sum[i] / static_cast<double>(ops.size());
    if (average) (*average)[i] = static_cast<float>(x[i] + shift);
    // Single precision rounds the coordinates and their images to about
    // 1e-7: the bound gives that much more.
    const double bound = static_cast<double>(written[i]) * 1.0001 + 2.0e-7;
    worst = std::max(worst, std::fabs(shift) / bound);
  }
  return worst;
}

// The site group that the written precision of the coordinates puts the
// point on: the largest found of the groups whose average point lies within
// every coordinate's precision at once. The operators that pass alone (the
// average over their own powers within the precision) are tried in the
// order of how close they fit, each kept when the group it generates with
// those kept before still fits. Its elements in set, its average point in
// at; the order (1: no special position).
[[gnu::noinline]] int written_site_group(const space_group& g, int n, const vec3f& x, const vec3f& written,
                                         int identity, const operator_set& candidates, const operator_index& index,
                                         operator_set& set, vec3f& at) {
  std::array<std::pair<double, int>, max_sym_ops> fits;
  std::size_t nfit = 0;
  for (int c = 0; c < n; ++c) {
    if (!has(candidates, c)) continue;
    // The powers of the operator up to the identity.
    std::array<int, 12> powers;
    std::size_t np = 0;
    sym_oper p = g.ops[static_cast<std::size_t>(c)];
    for (int k = index.of(p); k >= 0 && k != identity && np < powers.size(); k = index.of(p)) {
      powers[np++] = k;
      p = sym_prod(p, g.ops[static_cast<std::size_t>(c)]);
    }
    if (np == powers.size() || index.of(p) != identity) continue;
    powers[np++] = identity;
    const double off = written_offset(g, x, written, std::span<const int>(powers.data(), np));
    if (off <= 1.0) fits[nfit++] = {off, c};
  }
  std::sort(fits.begin(), fits.begin() + static_cast<std::ptrdiff_t>(nfit));
  set = operator_set{};
  put(set, identity);
  int order = 1;
  at = x;
  for (std::size_t f = 0; f < nfit; ++f) {
    const int c = fits[f].second;
    if (has(set, c)) continue;
    operator_set marked = set, grown{};
    put(marked, c);
    std::array<int, max_sym_ops> trial;
    const int size = generated_subgroup(g, n, marked, index, &trial, &grown);
    vec3f point{};
    if (size <= order || n % size != 0 ||
        written_offset(g, x, written, std::span<const int>(trial.data(), static_cast<std::size_t>(size)), &point) > 1.0)
      continue;
    order = size;
    set = grown;
    at = point;
  }
  return order;
}

// The multiplicities of the point at one or two tests, in one pass over the
// operators: the operators whose image passes a test are the site symmetry,
// with every product of them; the multiplicity is the group's order over the
// site's. Where the coordinates are written coarsely (written, per
// coordinate, the precision; 0 when exact or unknown), the point is first
// taken onto the special position whose group fixes a point within the
// precision of every coordinate at once (written_site_group), and the tests
// are made there; the group found is of the site in every test.
std::array<int, 2> site_multiplicities(const vec3f& x, const space_group& g, const crystal_cell& cell,
                                       const vec3f& written, std::span<const image_test> tests) {
  std::array<int, 2> result{};
  const int n = std::clamp(g.multiplicity, 0, max_sym_ops);
  if (n == 0) return result;
  const std::size_t nt = std::min<std::size_t>(tests.size(), 2);
  const mat3f& G = cell.GD;
  std::array<double, 2> limit{};
  double widest = 0;
  for (std::size_t t = 0; t < nt; ++t) {
    limit[t] = static_cast<double>(tests[t].distance) * tests[t].distance;
    widest = std::max(widest, limit[t]);
  }
  // The spacing of the lattice planes normal to each axis, h_i = 1/sqrt(G^-1_ii):
  // a difference shorter than the distance D has each fractional component
  // within D / h_i of a whole number, so the lattice shifts to try along axis
  // i are the whole numbers within that reach of the component (none for
  // most images: the image is far without a shift being tried; more than one
  // only where the planes are closer than 2 D, in a very oblique cell). No
  // spacing (0) for a metric that is no metric: the shifts -1 to 1 are tried.
  // Kept for the cell and distance met last (the atoms of a file share them).
  struct cell_reach {
    mat3f metric{};
    double widest = -1;
    double spacing2[3] = {0, 0, 0};
    double reach[3] = {0, 0, 0};
    bool wide[3] = {false, false, false};
  };
  thread_local cell_reach known_cell;
  if (known_cell.widest != widest || !(known_cell.metric == G)) {
    cell_reach& k = known_cell;
    k.metric = G;
    k.widest = widest;
    double m[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = G(i + 1, j + 1);
    const double c0 = m[1][1] * m[2][2] - m[1][2] * m[2][1], c1 = m[0][0] * m[2][2] - m[0][2] * m[2][0],
                 c2 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const double det = m[0][0] * c0 - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    const bool metric = std::isfinite(det) && det > 0 && m[0][0] > 0 && c0 > 0 && c1 > 0 && c2 > 0;
    // A margin of a thousandth: the bound never rules out an image that
    // the shifts, in their rounding, would find close.
    const double c[3] = {c0, c1, c2};
    for (int i = 0; i < 3; ++i) {
      k.spacing2[i] = metric ? det / c[i] * 0.998 : 0.0;
      // At most three cells each way (planes 0.07 A apart at 0.2 A): a cell
      // that needs more is refused by the readers long before.
      k.reach[i] = metric ? std::min(std::sqrt(widest / k.spacing2[i]), 3.5) : 1.5;
      // Axes whose reach is past half a cell: a component may need a shift.
      k.wide[i] = !metric || k.reach[i] >= 0.5;
    }
  }
  const double* const spacing2 = known_cell.spacing2;
  const double* const reach = known_cell.reach;
  const bool* const wide = known_cell.wide;
  const bool coarse = written[0] > 0.0f || written[1] > 0.0f || written[2] > 0.0f;
  // The identity takes a finite point onto itself exactly: it is of the site
  // without a test.
  const bool finite = std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]);
  static constexpr mat3i unit = mat3i::identity();
  auto is_identity = [finite](const sym_oper& op) {
    return finite && op.translation[0] == 0.0f && op.translation[1] == 0.0f && op.translation[2] == 0.0f &&
           op.rotation == unit;
  };
  std::array<operator_set, 2> marked{};
  std::array<bool, 2> only_identity{true, true}, any{false, false};
  int identity = -1;
  // The operators that the written precision may put the point on: those
  // whose image lies within |R - I| w of it, coordinate by coordinate (a
  // point within w of a point s that the operator fixes has its image at
  // R x + t - x = (R - I)(x - s) modulo whole cells).
  operator_set candidates{};
  bool any_candidate = false;
  // A candidate that moves the point (past single precision's rounding):
  // where none does, the point is on its special position as written, and
  // the tests at it have found the site group already.
  bool displaced = false;
  constexpr double exact = 2.0e-7;
  float widest_fraction = 0.0f;
  for (std::size_t t = 0; t < nt; ++t) widest_fraction = std::max(widest_fraction, tests[t].fraction);
  // Marks the operators whose image of the point y passes a test.
  auto mark = [&](const vec3f& y, bool seek_written) {
    for (int k = 0; k < n; ++k) {
      const sym_oper& op = g.ops[static_cast<std::size_t>(k)];
      if (is_identity(op)) {
        identity = k;
        for (std::size_t t = 0; t < nt; ++t) {
          put(marked[t], k);
          any[t] = true;
        }
        continue;
      }
      // Most images of an atom are told far by their first component alone:
      // past the distance's reach on its axis, past each test's fraction and
      // (where candidates are sought) past the written bound of its row.
      const double first = image_component(op, y, 0);
      if (!wide[0] && first * first * spacing2[0] >= widest && std::fabs(first) > widest_fraction) {
        bool written_first = false;
        if (seek_written) {
          double bound = 0;
          for (int j = 0; j < 3; ++j)
            bound += std::abs(op.rotation(1, j + 1) - (j == 0 ? 1 : 0)) * static_cast<double>(written[j]);
          written_first = std::fabs(first) <= bound * 1.0001 + 2.0e-7;
        }
        if (!written_first) continue;
      }
      const std::array<double, 3> d0{first, image_component(op, y, 1), image_component(op, y, 2)};
      if (seek_written) {
        bool written_site = true;
        for (int i = 0; i < 3 && written_site; ++i) {
          double bound = 0;
          for (int j = 0; j < 3; ++j)
            bound += std::abs(op.rotation(i + 1, j + 1) - (i == j ? 1 : 0)) * static_cast<double>(written[j]);
          written_site = std::fabs(d0[static_cast<std::size_t>(i)]) <= bound * 1.0001 + 2.0e-7;
        }
        if (written_site) {
          put(candidates, k);
          any_candidate = true;
          displaced = displaced || std::fabs(d0[0]) > exact || std::fabs(d0[1]) > exact || std::fabs(d0[2]) > exact;
        }
      }
      // The shifts along each axis that may bring the image within the
      // widest distance.
      int lo[3], hi[3];
      bool far = false;
      for (int i = 0; i < 3 && !far; ++i) {
        const double c = d0[static_cast<std::size_t>(i)];
        if (!wide[i]) {
          lo[i] = hi[i] = 0;
          far = c * c * spacing2[i] >= widest;
        } else {
          lo[i] = static_cast<int>(std::ceil(-c - reach[i]));
          hi[i] = static_cast<int>(std::floor(-c + reach[i]));
          far = lo[i] > hi[i];
        }
      }
      // The shortest length of the difference over those shifts, only as
      // far as a test needs it.
      double q_min = widest;
      if (!far)
        for (int a = lo[0]; a <= hi[0] && q_min >= widest; ++a)
          for (int b = lo[1]; b <= hi[1]; ++b)
            for (int c = lo[2]; c <= hi[2]; ++c) {
              const double d[3] = {d0[0] + a, d0[1] + b, d0[2] + c};
              double q = 0;
              for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) q += d[i] * G(i + 1, j + 1) * d[j];
              q_min = std::min(q_min, q);
            }
      for (std::size_t t = 0; t < nt; ++t) {
        bool site = q_min < limit[t];
        if (!site && tests[t].fraction > 0) {
          site = true;
          for (int i = 0; i < 3; ++i) site = site && std::fabs(d0[static_cast<std::size_t>(i)]) <= tests[t].fraction;
        }
        if (site) {
          put(marked[t], k);
          any[t] = true;
          only_identity[t] = false;
        }
      }
    }
  };
  mark(x, coarse && finite);
  // The index of the group's operators, built when a site needs products.
  thread_local operator_index index_storage;
  const operator_index* index = nullptr;
  auto indexed = [&]() -> const operator_index& {
    if (!index) {
      index_storage.build(g, n);
      index = &index_storage;
    }
    return *index;
  };
  operator_set written_set{};
  int written_order = 1;
  if (any_candidate && displaced && identity >= 0) {
    vec3f at{};
    written_order = written_site_group(g, n, x, written, identity, candidates, indexed(), written_set, at);
    if (written_order > 1) {
      // The tests again at the point of the special position.
      marked = {};
      any = {false, false};
      only_identity = {true, true};
      mark(at, false);
      for (std::size_t t = 0; t < nt; ++t) {
        for (std::size_t w = 0; w < written_set.size(); ++w) marked[t][w] |= written_set[w];
        any[t] = true;
        only_identity[t] = false;
      }
    }
  }
  // The order a set of operators generates depends on the set alone: the
  // sets met last for this group (atoms on one line, plane or point share
  // theirs) are kept with their orders.
  struct known_orders {
    std::vector<sym_oper> group;
    std::array<operator_set, 16> sets{};
    std::array<int, 16> orders{};
    int count = 0, next = 0;
  };
  thread_local known_orders known;
  bool same_group_known = false;
  for (std::size_t t = 0; t < nt; ++t) {
    // No identity in the list and nothing close: every image counts; the
    // identity alone: a general position.
    if (!any[t] || only_identity[t]) {
      result[t] = n;
      continue;
    }
    if (t == 1 && marked[1] == marked[0]) {
      result[1] = result[0];
      continue;
    }
    if (!same_group_known) {
      same_group_known = true;
      if (known.group.size() != static_cast<std::size_t>(n) ||
          std::memcmp(known.group.data(), g.ops.data(), static_cast<std::size_t>(n) * sizeof(sym_oper)) != 0) {
        known.group.assign(g.ops.begin(), g.ops.begin() + n);
        known.count = known.next = 0;
      }
    }
    int order = 0;
    for (int e = 0; e < known.count && order == 0; ++e)
      if (known.sets[static_cast<std::size_t>(e)] == marked[t]) order = known.orders[static_cast<std::size_t>(e)];
    if (order == 0) {
      order = generated_subgroup(g, n, marked[t], indexed());
      const std::size_t e = static_cast<std::size_t>(known.next);
      known.sets[e] = marked[t];
      known.orders[e] = order;
      known.next = (known.next + 1) % static_cast<int>(known.sets.size());
      known.count = std::min(known.count + 1, static_cast<int>(known.sets.size()));
    }
    result[t] = order > 0 && n % order == 0 ? n / order : n;
  }
  return result;
}

}  // namespace

float io_formats_detail::written_precision(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  int digits = 0, decimals = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits, ++decimals;
  if (digits == 0) return 0.0f;
  if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    int e = 0;
    const char* from = text.data() + i + 1 + (text[i + 1] == '+' ? 1 : 0);
    const auto r = std::from_chars(from, text.data() + text.size(), e);
    if (r.ec != std::errc() || e < -40 || e > 40) return 0.0f;
    decimals -= e;
  }
  // Half a unit of the last decimal, from three decimals to twelve.
  constexpr std::array<float, 10> half_unit{5e-4f, 5e-5f, 5e-6f, 5e-7f, 5e-8f, 5e-9f, 5e-10f, 5e-11f, 5e-12f, 5e-13f};
  if (decimals <= 2) return coarsest_precision;
  return decimals > 12 ? 0.0f : half_unit[static_cast<std::size_t>(decimals - 3)];
}

int io_formats_detail::site_multiplicity(const vec3f& x, const space_group& g, const crystal_cell& cell,
                                         float distance, float fraction, const vec3f& written) {
  const image_test test{distance, fraction};
  return site_multiplicities(x, g, cell, written, std::span<const image_test>(&test, 1))[0];
}

int io_formats_detail::atom_site_multiplicity(const vec3f& x, const space_group& g, const crystal_cell& cell,
                                              float occupancy, bool own_images, const vec3f& written) {
  const bool by_images = own_images || occupancy >= 0.0f;
  // The site at the readers' distance and the images kept apart, at once.
  const std::array<image_test, 2> tests{image_test{site_distance, 0.0f},
                                        image_test{image_distance, own_images ? 0.0f : image_fraction}};
  const std::array<int, 2> found =
      site_multiplicities(x, g, cell, written, std::span<const image_test>(tests.data(), by_images ? 2 : 1));
  const int m = found[0];
  if (m <= 0 || m >= g.multiplicity || !by_images) return m;
  const int apart = found[1];
  if (own_images) return std::max(m, apart);
  if (apart <= m) return m;
  // k images merged that hold at most one atom between them: 1/k as
  // written with two or three decimals (0.33, 0.17, 0.167).
  return occupancy <= static_cast<float>(m) / static_cast<float>(apart) + 0.005f ? apart : m;
}

namespace {

// Builds the group from the symbol; false with the symmetry module's message.
// A Hall item is read as a Hall symbol only: "P 2" is then P 1 1 2, not the
// Hermann-Mauguin P 2 (P 1 2 1).
bool group_from_symbol(const std::string& symbol, space_group& g, bool hall = false) {
  init_err_symm();
  if (hall)
    set_spacegroup(symbol, g, "HAL");
  else
    set_spacegroup(symbol, g);
  return !symm_error && g.multiplicity > 0;
}

// True for a rotation of entries -1, 0, 1 with determinant +-1 and a finite
// translation: only such operators are multiplied here.
bool crystallographic(const sym_oper& op) {
  const mat3i& r = op.rotation;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (r(i, j) < -1 || r(i, j) > 1) return false;
  const int det = r(1, 1) * (r(2, 2) * r(3, 3) - r(2, 3) * r(3, 2)) - r(1, 2) * (r(2, 1) * r(3, 3) - r(2, 3) * r(3, 1)) +
                  r(1, 3) * (r(2, 1) * r(3, 2) - r(2, 2) * r(3, 1));
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(op.translation[k]) || std::fabs(op.translation[k]) > 1.0e6f) return false;
  return det == 1 || det == -1;
}

// The operators of a file's list that generate it: each one that the group of
// those before it does not hold (a full list of 192 has at most a handful).
// The list as it is when an operator does not read or the group grows past
// the largest space group (the builder then reports it).
std::vector<std::string> generators_of(const std::vector<std::string>& ops, int* overflow = nullptr) {
  if (overflow) *overflow = -1;
  std::vector<sym_oper> group(1);
  group[0].rotation = mat3i::identity();
  std::vector<sym_oper> gens;
  std::vector<std::string> texts;
  for (std::size_t at = 0; at < ops.size(); ++at) {
    const std::string& t = ops[at];
    sym_oper op;
    init_err_symm();
    read_xsym(t, 1, op.rotation, op.translation);
    if (symm_error || !crystallographic(op)) return ops;
    // A translation written in decimals (0.3333, 0.667, 0.1667) is the
    // twelfth it stands for: the group closes on the twelfths, never on the
    // rounded values, whose products drift apart.
    for (int k = 0; k < 3; ++k) {
      const float t12 = std::round(12.0f * op.translation[k]);
      op.translation[k] = t12 / 12.0f - std::floor(t12 / 12.0f);
    }
    if (std::any_of(group.begin(), group.end(), [&](const sym_oper& g) { return same_op(g, op); })) continue;
    gens.push_back(op);
    texts.push_back(get_symsymbi(op.rotation, op.translation));
    for (std::size_t i = 0; i < group.size(); ++i)
      for (const sym_oper& g : gens) {
        const sym_oper p = sym_prod(group[i], g);
        if (std::none_of(group.begin(), group.end(), [&](const sym_oper& h) { return same_op(h, p); })) {
          group.push_back(p);
          if (group.size() > static_cast<std::size_t>(max_sym_ops)) {
            if (overflow) *overflow = static_cast<int>(at);
            return ops;
          }
        }
      }
  }
  // Every centring translation of the group as a generator of its own: the
  // builder takes pure translations as the lattice, all of them.
  for (const sym_oper& g : group) {
    if (!(g.rotation == mat3i::identity())) continue;
    if (std::any_of(gens.begin(), gens.end(), [&](const sym_oper& h) { return same_op(h, g); })) continue;
    std::string t;
    for (int k = 0; k < 3; ++k) {
      t += k == 0 ? "x" : k == 1 ? ",y" : ",z";
      const int n24 = static_cast<int>(std::lround(g.translation[k] * 24.0f)) % 24;
      if (n24 == 0) continue;
      const int d = std::gcd(n24, 24);
      t += "+" + std::to_string(n24 / d) + "/" + std::to_string(24 / d);
    }
    if (t != "x,y,z") texts.push_back(t);
  }
  init_err_symm();
  return texts;
}

}  // namespace

bool io_formats_detail::operators_of_finite_order(const std::vector<std::string>& ops, std::span<const int> lines,
                                                  int* bad) {
  init_err_symm();
  if (bad) *bad = -1;
  for (std::size_t k = 0; k < ops.size(); ++k) {
    sym_oper op;
    init_err_symm();
    read_xsym(ops[k], 1, op.rotation, op.translation);
    const std::string where = k < lines.size() && lines[k] > 0 ? " (line " + std::to_string(lines[k]) + ")" : "";
    if (bad) *bad = static_cast<int>(k);
    if (symm_error) {
      const std::string why(trim_both(symm_error_message.view()));
      set_error(symm_error, symm_error_message, " The operator ", trim_both(ops[k]), where, " does not read: ", why);
      return false;
    }
    if (!symmetry_detail::finite_rotation(op.rotation)) {
      set_error(symm_error, symm_error_message, " The operator ", trim_both(ops[k]), where, " is not of finite order");
      return false;
    }
    // Every translation of a space group is a multiple of 1/12 of the cell
    // (0.3333 for 1/3 passes): another one would close into a false group.
    for (int i = 0; i < 3; ++i) {
      const float t12 = 12.0f * op.translation[i];
      if (std::fabs(t12 - std::round(t12)) > 0.05f) {
        set_error(symm_error, symm_error_message, " The operator ", trim_both(ops[k]), where,
                  " has a translation of no space group (not in steps of 1/12)");
        return false;
      }
    }
  }
  if (bad) *bad = -1;
  init_err_symm();
  return true;
}

bool io_formats_detail::group_from_operators(const std::vector<std::string>& ops, space_group& g,
                                             std::span<const int> lines, int* bad) {
  // An operator of infinite order ("y,x+y,z", "x+y,y,z") would be multiplied
  // without end: refused before any product, with its line.
  if (!operators_of_finite_order(ops, lines, bad)) return false;
  int overflow = -1;
  const std::vector<std::string> gens = generators_of(ops, &overflow);
  init_err_symm();
  if (overflow >= 0) {
    if (bad) *bad = overflow;
    const std::size_t k = static_cast<std::size_t>(overflow);
    const std::string where = k < lines.size() && lines[k] > 0 ? " (line " + std::to_string(lines[k]) + ")" : "";
    set_error(symm_error, symm_error_message, " The operator ", trim_both(ops[k]), where, " takes the group past ",
              max_sym_ops, " operators: they do not close into a space group");
    return false;
  }
  if (gens.empty()) {
    set_spacegroup("P 1", g);  // the identity alone
  } else {
    set_spacegroup(" ", g, gens, static_cast<int>(gens.size()), "GEN");
  }
  return !symm_error && g.multiplicity > 0;
}

using io_formats_detail::group_from_operators;
using io_formats_detail::operator_off_metric;
using io_formats_detail::site_multiplicity;

bool io_formats_detail::rotation_off_metric(const mat3i& r, const crystal_cell& cell) {
  const mat3f& G = cell.GD;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double v = 0;  // (R^T G R)_ij
      for (int p = 1; p <= 3; ++p)
        for (int q = 1; q <= 3; ++q) v += static_cast<double>(r(p, i)) * G(p, q) * r(q, j);
      const double scale = std::sqrt(static_cast<double>(G(i, i)) * G(j, j));
      if (std::fabs(v - G(i, j)) > 0.02 * scale) return true;
    }
  return false;
}

int io_formats_detail::operator_off_metric(const space_group& g, const crystal_cell& cell) {
  for (int k = 0; k < g.multiplicity; ++k)
    if (rotation_off_metric(g.ops[static_cast<std::size_t>(k)].rotation, cell)) return k;
  return -1;
}

namespace {

// a = b = c and alpha = beta = gamma: a cell of rhombohedral axes (or a
// cubic one, which hexagonal axes do not fit either).
bool rhombohedral_cell(const crystal_cell& cell) {
  const vec3f& l = cell.cell_lengths;
  const vec3f& a = cell.cell_angles;
  const float m = std::max({l[0], l[1], l[2]});
  return std::fabs(l[0] - l[1]) <= 0.01f * m && std::fabs(l[1] - l[2]) <= 0.01f * m && std::fabs(a[0] - a[1]) <= 1.0f &&
         std::fabs(a[1] - a[2]) <= 1.0f;
}

}  // namespace

bool io_formats_detail::rhombohedral_axes_for_cell(const std::string& symbol, space_group& g,
                                                   const crystal_cell& cell) {
  if (symbol.find(':') != std::string::npos || g.lattice_letter.trimmed() != "R" || !rhombohedral_cell(cell) ||
      operator_off_metric(g, cell) < 0)
    return false;
  auto r = std::make_unique<space_group>();
  if (!group_from_symbol(std::string(g.hm_symbol.trimmed()) + ":R", *r) || operator_off_metric(*r, cell) >= 0)
    return false;
  g = *r;
  return true;
}

namespace {

// The symbol of the reference setting of a space-group number: the table's
// default row, origin choice 2 where a group has two origins.
std::string symbol_of_number(int number) {
  const int row = find_spgr_number(number);
  if (row <= 0) return std::string();
  std::string hm(spgr_table_row(row).hm.trimmed());
  const std::size_t colon = hm.find(':');
  if (colon != std::string::npos && spgr_table_row(row).setting_note.trimmed() == "1") hm = hm.substr(0, colon);
  return hm;
}

// True when both lists hold the same operators, in any order (translations
// compared modulo whole cell translations); a text that does not read
// compares as written.
bool same_operator_lists(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  auto read = [](const std::vector<std::string>& texts, std::vector<sym_oper>& ops) {
    for (const std::string& t : texts) {
      sym_oper op;
      init_err_symm();
      read_xsym(t, 1, op.rotation, op.translation);
      if (symm_error) return false;
      ops.push_back(op);
    }
    return true;
  };
  std::vector<sym_oper> pa, pb;
  const bool ok = read(a, pa) && read(b, pb);
  init_err_symm();
  if (!ok) return a == b;
  for (const sym_oper& p : pa)
    if (std::none_of(pb.begin(), pb.end(), [&](const sym_oper& q) { return same_op(p, q); })) return false;
  return true;
}

// Names given twice in the block (as items or loop names): the first such
// name, its two lines; false when none.
// Two names are one item when they are written alike or one is the DDL1
// spelling of the other's DDL2 name ("_cell_length_a", "_cell.length_a");
// two DDL2 names of different categories are two items even when they fold
// to one text ("_diffrn_radiation.wavelength_id" and
// "_diffrn_radiation_wavelength.id").
bool duplicate_name(const cif_document& doc, int lo, int hi, std::string& name, int& first, int& second) {
  std::unordered_map<std::string, std::vector<std::pair<std::string_view, int>>> seen;
  auto see = [&](const std::string& folded, std::string_view spelled, int line) {
    std::vector<std::pair<std::string_view, int>>& same = seen[folded];
    for (const auto& [other, other_line] : same)
      if (other == spelled || other.find('.') == std::string_view::npos ||
          spelled.find('.') == std::string_view::npos) {
        name = std::string(spelled);
        first = other_line;
        second = line;
        return true;
      }
    same.emplace_back(spelled, line);
    return false;
  };
  for (const cif_item& it : doc.items)
    if (it.line >= lo && it.line <= hi && see(it.name, it.spelled.empty() ? it.name : it.spelled, it.line)) return true;
  for (const cif_loop& lp : doc.loops)
    if (lp.line >= lo && lp.line <= hi)
      for (std::size_t k = 0; k < lp.names.size(); ++k)
        if (see(lp.names[k], k < lp.spelled.size() ? lp.spelled[k] : lp.names[k], lp.line)) return true;
  return false;
}

}  // namespace

namespace {

// A loop of a category the assembly reads (its values kept): the sites,
// the cell, the formula, the radiation, the title and the symmetry. The
// others (a powder profile, reflections, bonds) are parsed for their syntax
// only.
bool structure_loop(const std::vector<std::string>& names) {
  static constexpr std::string_view read[] = {"_atom_site", "_cell", "_chemical", "_diffrn_radiation",
                                              "_publ",      "_space_group", "_symmetry"};
  for (const std::string& n : names)
    for (const std::string_view r : read)
      if (n.starts_with(r)) return true;
  return false;
}

}  // namespace

void readn_set_xtal_cif(std::span<const std::string> lines, int n, crystal_cell& cell, space_group& spg,
                        atom_list& atoms, std::optional<int> block) {
  io_formats_detail::empty_atom_list(atoms);
  io_formats_warnings.clear();
  n = std::clamp(n, 0, static_cast<int>(lines.size()));
  const std::string where = " of the " + io_formats_detail::file_of_kind("CIF");
  // A Ctrl-Z (the end mark of old DOS programs) is no CIF text.
  for (int i = 1; i <= n && lines.data() != io_formats_detail::lines_without_ctrl_z; ++i)
    if (lines[static_cast<std::size_t>(i - 1)].find('\x1a') != std::string::npos) {
      set_error(err_form, err_form_mess, " Line ", i, where, ": a Ctrl-Z character (the end mark of DOS files) stands in the file");
      return;
    }
  // One parse for every reader; its large arrays are kept for the next.
  cif_document doc;
  struct recycled {
    cif_document& d;
    ~recycled() { cif_recycle(d); }
  } recycle_at_end{doc};
  cif_parse(lines, 1, n, doc, structure_loop);
  const bool cif2 = n >= 1 && lines[0].compare(0, 10, "#\\#CIF_2.0") == 0;
  if (!doc.ok) {
    if (cif2)
      set_error(err_form, err_form_mess, " Line ", doc.error_line, where,
                ": the file is CIF 2.0 (line 1), whose lists, tables and triple quotes this reader does not read");
    else
      set_error(err_form, err_form_mess, io_formats_detail::file_prefix(), " ", doc.error);
    return;
  }
  // Magnetic and superspace (modulated) structures: their groups are not
  // space groups, and reading the file as one would give a wrong structure.
  {
    auto kind_of = [](std::string_view name) -> const char* {
      if (name.starts_with("_space_group_magn") || name.starts_with("_space_group_symop_magn") ||
          name.starts_with("_atom_site_moment"))
        return "magnetic";
      if (name.starts_with("_space_group_ssg") || name.starts_with("_space_group_symop_ssg") ||
          name.starts_with("_cell_modulation_dimension") || name.starts_with("_cell_wave_vector"))
        return "superspace";
      return nullptr;
    };
    auto refuse = [&](std::string_view name, int line) {
      const char* kind = kind_of(name);
      if (!kind) return false;
      set_error(err_form, err_form_mess, " Line ", line, where, ": ", name.substr(0, 40), " makes it a ", kind,
                " CIF, which this reader does not read");
      return true;
    };
    for (const cif_item& it : doc.items)
      if (refuse(it.name, it.line)) return;
    for (const cif_loop& lp : doc.loops)
      for (const std::string& name : lp.names)
        if (refuse(name, lp.line)) return;
  }
  if (doc.blocks.empty())
    io_formats_warnings.push_back("The file has no data_ line: it is read as one data block");
  // Two blocks of one name: which one a name means is not known.
  {
    std::unordered_map<std::string, int> names;
    for (const cif_block& bl : doc.blocks) {
      const auto [it, fresh] = names.emplace(l_case(bl.name), bl.line);
      if (!fresh) {
        set_error(err_form, err_form_mess, " Line ", bl.line, where, ": the data block name data_", bl.name,
                  " is that of line ", it->second);
        return;
      }
    }
  }
  // Block 1 is the first block not named "global"; any number of blocks.
  std::vector<int> starts;
  std::size_t b0 = 0;
  while (b0 < doc.blocks.size() && l_case(doc.blocks[b0].name) == "global") ++b0;
  for (std::size_t k = b0; k < doc.blocks.size(); ++k) starts.push_back(doc.blocks[k].line);
  // Only global blocks: they are the blocks. No data_ line: one block.
  if (starts.empty())
    for (const cif_block& bl : doc.blocks) starts.push_back(bl.line);
  if (starts.empty()) starts.push_back(1);
  const int nb = static_cast<int>(starts.size());
  const int b = block.value_or(1);
  if (b < 1 || b > nb) {
    set_error(err_form, err_form_mess, " The block number ", b, " is outside the ", nb, " data block",
              nb == 1 ? "" : "s", " of this file");
    return;
  }
  const int lo = starts[static_cast<std::size_t>(b - 1)];
  const int hi = b < nb ? starts[static_cast<std::size_t>(b)] - 1 : n;
  {
    std::string name;
    int first = 0, second = 0;
    if (duplicate_name(doc, lo, hi, name, first, second)) {
      set_error(err_form, err_form_mess, " Line ", second, where, ": the item ", name, " is given twice (first at line ",
                first, ")");
      return;
    }
  }
  std::array<float, 6> c{}, s{};
  cif_cell(doc, lo, hi, c, s);
  if (err_form) return;
  // A structure without its cell lengths is no structure.
  for (const char* name : {"_cell_length_a", "_cell_length_b", "_cell_length_c"})
    if (!find_value(doc, lo, hi, {name}).v || find_value(doc, lo, hi, {name}).v->is_null()) {
      set_error(err_form, err_form_mess, io_formats_detail::file_prefix(), " No cell: the data block has no ", name);
      return;
    }
  const vec3f len{{c[0], c[1], c[2]}}, ang{{c[3], c[4], c[5]}}, slen{{s[0], s[1], s[2]}}, sang{{s[3], s[4], s[5]}};
  set_crystal_cell(len, ang, cell, 'A', &slen, &sang);
  atom_extras extras;
  cif_atoms(doc, lo, hi, atoms, &extras);
  if (err_form) return;
  // From here on a failure leaves no atoms: a list of half-completed atoms
  // (occupancies without multiplicities, U not converted) is never returned.
  auto fail = [&atoms]() { deallocate_atom_list(atoms); };
  // The group: H-M, else Hall, else the operators, else the number; a symbol
  // that does not build a group gives way to the next source, and operators
  // that differ from the symbol's group build it, since they define the
  // coordinates.
  std::string hm, hall;
  const int hm_line = cif_hm(doc, lo, hi, hm);
  const int hall_line = cif_hall(doc, lo, hi, hall);
  std::vector<std::string> ops;
  std::vector<int> op_lines;
  const int ops_line = cif_symm(doc, lo, hi, ops, &op_lines);
  // A second operator loop (the older and the newer name both written) that
  // holds other operators: the first loop is used, and the reader is told.
  for (const cif_loop& lp : doc.loops) {
    if (lp.line < lo || lp.line > hi || lp.line == ops_line) continue;
    int c = lp.column("_symmetry_equiv_pos_as_xyz");
    if (c < 0) c = lp.column("_space_group_symop_operation_xyz");
    if (c < 0) continue;
    std::vector<std::string> other;
    for (int r = 0; r < lp.rows(); ++r)
      if (const std::string t = text_of(lp.at(r, c)); !t.empty()) other.push_back(t);
    if (!same_operator_lists(ops, other))
      io_formats_warnings.push_back("Line " + std::to_string(lp.line) + ": the operators of this loop are not those of " +
                                    "the loop of line " + std::to_string(ops_line) + "; the first loop is used");
    break;
  }
  int number_line = 0;
  std::string number_symbol;
  {
    const found_value f = find_value(doc, lo, hi, {"_space_group_it_number", "_symmetry_int_tables_number"});
    float v = 0, sv = 0;
    if (f.v && number_of(*f.v, v, sv)) {
      if (v >= 1.0f && v <= 230.0f && v == std::floor(v)) {
        number_symbol = symbol_of_number(static_cast<int>(v));
        number_line = f.line;
      } else {
        value_error(f.v->line, "_space_group_IT_number", f.v->text, "is not a space-group number");
        return fail();
      }
    }
  }
  if (hm.empty() && hall.empty() && ops.empty() && number_symbol.empty()) {
    set_error(err_form, err_form_mess, " => No Space Group/No Symmetry information in this file");
    return fail();
  }
  // An operator that does not read, or is of infinite order: an error
  // naming the operator's own line, unless a symbol item builds the group
  // (a typo in one operator of a list the symbol gives whole), which is then
  // used, with a warning naming that line.
  int bad_op_line = 0;
  std::string bad_op_message;
  if (int bad = -1; !io_formats_detail::operators_of_finite_order(ops, op_lines, &bad)) {
    bad_op_line = bad >= 0 && static_cast<std::size_t>(bad) < op_lines.size() ? op_lines[static_cast<std::size_t>(bad)]
                                                                             : ops_line;
    bad_op_message = symm_error_message.str();
  }
  space_group from_symbol, from_ops;
  std::string failed_symbol, failed_message, used_symbol;
  int failed_line = 0, used_line = 0;
  bool sym_ok = false;
  // The group of a symbol item, false with why it is none. An H-M item holds
  // a Hermann-Mauguin symbol: one that the tables and the symbol rules do not
  // know is not to be read, or reported, as a Hall symbol. An R symbol
  // without its axes in a cell of rhombohedral axes: the cell decides
  // (hexagonal axes would not fit it). An origin choice given to a group of
  // one origin ("P 21/c S") names that group.
  auto build = [&](const std::string& symbol, bool is_hm, space_group& g, std::string& why, bool is_hall = false) {
    bool ok = group_from_symbol(symbol, g, is_hall);
    why = std::string(symm_error_message.trimmed());
    if (is_hm && ok && g.number == 0 && (symbol.ends_with(":1") || symbol.ends_with(":2")))
      ok = group_from_symbol(symbol.substr(0, symbol.size() - 2), g);
    // A setting suffix the tables do not know ("P 4/m m m :R") names no group;
    // a symbol the Hermann-Mauguin rules refuse ("P 21/q") says why.
    if (is_hm && (ok ? g.number == 0 && (g.setting_text.view().starts_with("Generated from Hall") ||
                                         symbol.find(':') != std::string::npos)
                     : why.find("Hall") != std::string::npos || symbol.find('/') != std::string::npos)) {
      why = ok || why.find("Hall") != std::string::npos || why.empty() ? "no Hermann-Mauguin symbol"
                                                                        : "no Hermann-Mauguin symbol (" + why + ")";
      return false;
    }
    if (ok) io_formats_detail::rhombohedral_axes_for_cell(symbol, g, cell);
    return ok;
  };
  // Every symbol item: both H-M names, both Hall names, the number. The
  // first that builds a group names it (the earliest H-M item, then Hall,
  // then the number); the others that build another group are said.
  struct symbol_item {
    std::string text;
    int line = 0;
    bool is_hm = false, is_number = false;
    bool is_hall() const { return !is_hm && !is_number; }
  };
  std::vector<symbol_item> items;
  auto add_item = [&](const std::string& text, int line, bool is_hm, bool is_number) {
    if (!text.empty() && line > 0) items.push_back({text, line, is_hm, is_number});
  };
  {
    std::string other;
    add_item(hm, hm_line, true, false);
    for (const char* name : {"_symmetry_space_group_name_h-m", "_space_group_name_h-m_alt"})
      if (const int line = cif_hm(doc, lo, hi, other, name); line != hm_line) add_item(other, line, true, false);
    add_item(hall, hall_line, false, false);
    for (const char* name : {"_symmetry_space_group_name_hall", "_space_group_name_hall"})
      if (const int line = cif_hall(doc, lo, hi, other, name); line != hall_line) add_item(other, line, false, false);
    add_item(number_symbol, number_line, false, true);
  }
  std::size_t used_item = items.size();
  for (std::size_t k = 0; k < items.size() && !sym_ok; ++k) {
    const symbol_item& it = items[k];
    if (it.is_number && !ops.empty()) continue;  // the operators come first
    std::string why;
    sym_ok = build(it.text, it.is_hm, from_symbol, why, it.is_hall());
    if (sym_ok) {
      used_symbol = it.text;
      used_line = it.line;
      used_item = k;
      if (!failed_symbol.empty())
        io_formats_warnings.push_back("Line " + std::to_string(failed_line) + ": the space group " + failed_symbol +
                                      " does not read (" + failed_message + "); the group of " +
                                      (it.is_number ? "the number" : "the symbol") + " of line " +
                                      std::to_string(it.line) + " is used");
    } else if (failed_symbol.empty()) {
      failed_symbol = it.text;
      failed_line = it.line;
      failed_message = why;
    }
  }
  // The number alone of a group of two origins or two sets of axes: the
  // setting built is said.
  if (sym_ok && used_item < items.size() && items[used_item].is_number)
    if (std::string w = io_formats_detail::number_alone_warning(used_line, from_symbol); !w.empty())
      io_formats_warnings.push_back(std::move(w));
  if (bad_op_line > 0) {
    if (!sym_ok) {
      set_error(err_form, err_form_mess, " Line ", bad_op_line, where, ":", bad_op_message);
      return fail();
    }
    io_formats_warnings.push_back("Line " + std::to_string(bad_op_line) + ": the operator does not read (" +
                                  std::string(trim_both(bad_op_message)) + "); the space group " + used_symbol +
                                  " of line " + std::to_string(used_line) + " is used");
    ops.clear();
    op_lines.clear();
  }
  // The items after the one used that name another group, or none.
  // Each is built where the operators' group is built after them (a record
  // of this size is not asked for once more).
  for (std::size_t k = used_item + 1; k < items.size(); ++k) {
    const symbol_item& it = items[k];
    space_group* const other = &from_ops;
    std::string why;
    if (!build(it.text, it.is_hm, *other, why, it.is_hall())) {
      io_formats_warnings.push_back("Line " + std::to_string(it.line) + ": the space group " + it.text +
                                    " does not read (" + why + "); the group of line " + std::to_string(used_line) +
                                    " is used");
      continue;
    }
    const bool differs = it.is_number ? from_symbol.number > 0 && other->number != from_symbol.number
                                      : !same_group(*other, from_symbol);
    if (differs)
      io_formats_warnings.push_back("Line " + std::to_string(it.line) + ": " +
                                    (it.is_number ? "the group number " + std::to_string(other->number)
                                                  : "the space group " + it.text) +
                                    " is not the group " + used_symbol + " of line " + std::to_string(used_line) +
                                    "; the group of line " + std::to_string(used_line) + " is used");
  }
  init_err_symm();
  int bad_op = -1;
  const bool ops_ok = !ops.empty() && group_from_operators(ops, from_ops, op_lines, &bad_op);
  // Operators that do not close into a group beside a symbol that builds
  // one: the symbol is used, and the reader is told.
  if (!ops.empty() && !ops_ok && sym_ok) {
    const int at = bad_op >= 0 && static_cast<std::size_t>(bad_op) < op_lines.size()
                       ? op_lines[static_cast<std::size_t>(bad_op)]
                       : ops_line;
    io_formats_warnings.push_back("Line " + std::to_string(at) + ": the operators of line " + std::to_string(ops_line) +
                                  " do not build a space group (" + std::string(trim_both(symm_error_message.view())) +
                                  "); the space group " + used_symbol + " of line " + std::to_string(used_line) +
                                  " is used");
  } else if (!ops.empty() && !ops_ok && bad_op >= 0 && static_cast<std::size_t>(bad_op) < op_lines.size()) {
    set_error(err_form, err_form_mess, " Line ", op_lines[static_cast<std::size_t>(bad_op)], where,
              ":", symm_error_message);
    return fail();
  }
  // Operators that do not keep the cell's metric beside a symbol whose group
  // does (a typo in one operator of a list the symbol gives whole): the
  // symbol's group, with a warning naming the operator's line.
  const bool ops_off_cell = ops_ok && sym_ok && !same_group(from_symbol, from_ops) &&
                            operator_off_metric(from_ops, cell) >= 0 && operator_off_metric(from_symbol, cell) < 0;
  if (ops_off_cell) {
    std::size_t off = 0;
    for (std::size_t i = 0; i < ops.size(); ++i) {
      mat3i r;
      vec3f t;
      init_err_symm();
      read_xsym(ops[i], 1, r, t);
      if (!symm_error && io_formats_detail::rotation_off_metric(r, cell)) {
        off = i;
        break;
      }
    }
    init_err_symm();
    const int at = off < op_lines.size() && op_lines[off] > 0 ? op_lines[off] : ops_line;
    io_formats_warnings.push_back("Line " + std::to_string(at) + ": the operator " + std::string(trim_both(ops[off])) +
                                  " of the list of line " + std::to_string(ops_line) +
                                  " does not fit the cell (it changes its metric); the space group " + used_symbol +
                                  " of line " + std::to_string(used_line) + " is used");
    spg = from_symbol;
  } else if (ops_ok && (!sym_ok || !same_group(from_symbol, from_ops))) {
    if (sym_ok)
      io_formats_warnings.push_back("Line " + std::to_string(used_line) + ": the space group " + used_symbol +
                                    " is not that of the operators of line " + std::to_string(ops_line) +
                                    "; the operators are used");
    else if (!failed_symbol.empty())
      io_formats_warnings.push_back("Line " + std::to_string(failed_line) + ": the space group " + failed_symbol +
                                    " does not read (" + failed_message + "); the operators of line " +
                                    std::to_string(ops_line) + " are used");
    spg = from_ops;
  } else if (sym_ok) {
    spg = from_symbol;
  } else if (!failed_symbol.empty()) {
    set_error(err_form, err_form_mess, " Line ", failed_line, where, ": the space group ", failed_symbol,
              " cannot be built: ", failed_message);
    return fail();
  } else {
    set_error(err_form, err_form_mess, " Line ", ops_line, where,
              ": the symmetry operators cannot build a group: ", symm_error_message);
    return fail();
  }
  init_err_symm();
  // The group must keep the cell's metric: a symbol (or operators) written for
  // another cell or setting would give a wrong structure.
  if (const int k = operator_off_metric(spg, cell); k >= 0) {
    const bool by_ops = ops_ok && !ops_off_cell && (!sym_ok || !same_group(from_symbol, from_ops));
    const std::string what = by_ops ? "the operator list of line " + std::to_string(ops_line)
                                    : "the space group " + used_symbol + " (line " + std::to_string(used_line) + ")";
    set_error(err_form, err_form_mess, io_formats_detail::file_prefix(), " The cell does not fit ", what,
              ": the operator ", spg.op_texts[static_cast<std::size_t>(k)].trimmed(), " changes its metric");
    return fail();
  }
  for (int i = 1; i <= atoms.natoms; ++i) {
    atom_type& a = atoms(i);
    a.mult = io_formats_detail::atom_site_multiplicity(a.x, spg, cell, a.occ,
                                                       extras.own_images[static_cast<std::size_t>(i - 1)] != 0,
                                                       extras.written[static_cast<std::size_t>(i - 1)]);
    const float f = static_cast<float>(a.mult) / static_cast<float>(spg.multiplicity);
    a.occ *= f;
    a.occ_sigma *= f;
    const bool u_given = extras.u_iso_given[static_cast<std::size_t>(i - 1)] != 0;
    if (a.th_type == "isotr") {
      a.biso = eight_pi2 * a.u_eq;
    } else if (a.th_type == "aniso") {
      // Without an equivalent U in the file, it comes from the tensor.
      if (!u_given) {
        a.u_eq = a.u_type == "b_ij"   ? u_equiv(cell, convert_b_u(a.u))
                 : a.u_type == "beta" ? u_equiv(cell, convert_betas_u(a.u, cell))
                                      : u_equiv(cell, a.u);
        a.biso = eight_pi2 * a.u_eq;
      }
      if (a.u_type == "u_ij") {
        a.u = convert_u_betas(a.u, cell);
        a.u_sigma = convert_u_betas(a.u_sigma, cell);
      } else if (a.u_type == "b_ij") {
        a.u = convert_b_betas(a.u, cell);
        a.u_sigma = convert_b_betas(a.u_sigma, cell);
      }
      a.u_type = "beta";
    }
  }
}

// ==== FUZZ ENTRY POINT ====

void fuzz_read_cif(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines = split_lines(std::string_view(reinterpret_cast<const char*>(data), size));
  const int n = static_cast<int>(lines.size());
  for (int b = 1; b <= 2; ++b) {
    crystal_cell cell;
    space_group spg;
    atom_list atoms;
    init_err_form();
    readn_set_xtal_cif(lines, n, cell, spg, atoms, b);
  }
  init_err_form();
  int first = 1;
  std::array<float, 6> c{}, s{};
  read_cif_cell(lines, first, n, c, &s);
  float x = 0;
  first = 1;
  read_cif_lambda(lines, first, n, x);
  first = 1;
  read_cif_z(lines, first, n, x);
  std::string t;
  first = 1;
  read_cif_title(lines, first, n, t);
  first = 1;
  read_cif_hm(lines, first, n, t);
  first = 1;
  read_cif_hall(lines, first, n, t);
  std::array<std::string, 8> ops;
  int count = 0;
  first = 1;
  read_cif_symm(lines, first, n, count, ops);
  std::array<std::string, 4> elem;
  std::array<float, 4> counts{};
  first = 1;
  read_cif_cont(lines, first, n, count, elem, counts);
  atom_list atoms;
  first = 1;
  read_cif_atom(lines, first, n, count, atoms);
}
