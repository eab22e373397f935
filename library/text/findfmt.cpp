// findfmt: numeric lines of control files checked against a field template,
// with the read layout that gives every field its exact columns.
#include <iterator>
#include <string>

#include "base/fortran_format.h"  // ffmt: the numbers of the message lines
#include "base/units.h"           // unit_read_line, unit_write_line
#include "text/string_utilities.h"

namespace {

#include "text/findfmt_messages.inc"  // findfmt_code_texts: line 1 of codes 1 to 12

constexpr int code_empty_template = 1, code_integer_real = 3, code_begged = 4, code_bad_integer_char = 5,
              code_bad_field = 6, code_bad_numeric_char = 7, code_no_character = 8, code_layout_full = 9,
              code_no_separator = 10, code_incomplete_exponent = 11, code_incomplete_number = 12;

// ffmt's line without its line end.
template <class... Args>
std::string fmt_text(std::string_view layout, const Args&... args) {
  std::string s = ffmt(layout, args...);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Appends a line to the message record; past the fifth line the fifth is
// rewritten, so the record never overflows and the latest note shows.
void append_message_line(const std::string& line) {
  if (findfmt_message.line_count < 5) ++findfmt_message.line_count;
  findfmt_message.lines[static_cast<std::size_t>(findfmt_message.line_count - 1)] = line;
}

enum class field_kind { integer, real, character };

struct field {
  field_kind kind = field_kind::integer;
  int max_chars = 0;  // text fields
};

// Working state of one findfmt call.
struct scan_state {
  std::string& line;  // the data line; tabs that begin a field become blanks
  int L = 0;          // trimmed length of the line
  int c = 0;          // last column consumed (1-based)
  std::string& layout;
  std::size_t layout_length = 0;

  char at(int col) const { return line[static_cast<std::size_t>(col - 1)]; }
};

bool is_sign(char ch) { return ch == '+' || ch == '-'; }
bool is_exponent_letter(char ch) { return ch == 'E' || ch == 'e' || ch == 'D' || ch == 'd'; }
bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// Next template character as a field; false for a character that names none.
bool sgetftmfield(char tc, field& f) {
  if (tc == 'I') {
    f = {field_kind::integer, 0};
  } else if (tc == 'F') {
    f = {field_kind::real, 0};
  } else if (tc >= '1' && tc <= '9') {
    f = {field_kind::character, tc - '0'};
  } else {
    return false;
  }
  return true;
}

// Scans a numeric field from column c + 1; returns 0 or a fault code, with c at
// the column of the fault. The grammar accepted is the one the layout reader
// takes: [sign] digits [. digits] [exponent letter [sign] digits], in an integer
// field only [sign] digits.
int treatnumerfield(scan_state& s, bool real_field, int& w) {
  w = 0;
  const int c0 = s.c;
  bool sign = false;
  // Leading blanks, a tab that begins the field, and the sign.
  for (;;) {
    if (s.c >= s.L) {
      // Columns past the end read as blanks, so a sign here stands alone.
      if (sign) {
        s.c = s.L + 1;
        return code_incomplete_number;
      }
      return 0;  // end of line: the field ends here
    }
    const int col = s.c + 1;
    const char ch = s.at(col);
    if (ch == '\t') {
      // A tab before the number separates like a blank; the reader is handed a
      // blank there. (Ending the field at a tab after blanks would read the
      // field as zero and shift every later number.)
      ++s.c;
      if (sign) return code_incomplete_number;
      s.line[static_cast<std::size_t>(col - 1)] = ' ';
      ++w;
      continue;
    }
    if (is_sign(ch)) {
      ++s.c;
      ++w;
      // A second sign cannot be read as a number.
      if (sign) return code_begged;
      sign = true;
      continue;
    }
    if (ch == ' ') {
      ++s.c;
      ++w;
      if (sign) return code_incomplete_number;
      continue;
    }
    ++s.c;
    ++w;
    break;  // first character of the number
  }
  if (c0 > 1 && w == 1) return code_no_separator;
  const char first = s.at(s.c);
  bool point = false, exponent = false, exponent_digit = false;
  if (first == '.') {
    if (!real_field) return code_integer_real;
    point = true;
  } else if (is_exponent_letter(first)) {
    return real_field ? code_incomplete_exponent : code_bad_integer_char;
  } else if (!is_digit(first)) {
    return code_bad_numeric_char;
  }
  char p = first;
  for (;;) {
    if (s.c >= s.L) {
      if (is_sign(p)) {
        s.c = s.L + 1;
        return code_incomplete_number;
      }
      break;
    }
    const int col = s.c + 1;
    const char ch = s.at(col);
    if (ch == ' ' || ch == '\t') {
      if (is_sign(p)) {
        s.c = col;
        return code_incomplete_number;
      }
      break;  // the field ends before it
    }
    if (ch == '.') {
      s.c = col;
      if (point || exponent) return code_begged;  // "1.5.2", "1E2.5"
      if (!real_field) return code_integer_real;
      point = true;
    } else if (is_sign(ch)) {
      if (is_sign(p)) {
        s.c = col;
        return code_begged;
      }
      if (real_field && is_exponent_letter(p)) {
        s.c = col;  // the exponent's sign
      } else {
        break;  // the sign begins the next field ('1.5-2.3')
      }
    } else if (is_exponent_letter(ch)) {
      s.c = col;
      if (is_sign(p)) return code_incomplete_exponent;
      if (exponent) return code_begged;  // a second exponent letter
      if (!real_field) return code_bad_integer_char;
      exponent = true;
    } else if (is_digit(ch)) {
      s.c = col;
      if (exponent) exponent_digit = true;
    } else {
      s.c = col;
      return code_bad_numeric_char;
    }
    p = ch;
    ++w;
  }
  // A point without digits ("." or "-.") reads as zero. An exponent letter
  // needs digits after it: the reader refuses "1E" and "1E+", so a line that
  // passed here would fail there.
  if (exponent && !exponent_digit) return code_incomplete_exponent;
  return 0;
}

// Scans a text field of at most d characters; s_skip are the blank columns
// before it (0 when nothing separates it); width the characters taken.
int treatmcharfield(scan_state& s, int d, int& skipped, int& width) {
  skipped = 0;
  width = d;
  if (s.c >= s.L) return 0;  // nothing left: read as blanks
  // The column after the previous field separates: a blank or a tab. The rule
  // is waived after a field that ended in column 1 or earlier, but a tab there
  // still separates ("5<tab>abc" as "12<tab>abc").
  if (s.c >= 1) {
    const char ch = s.at(s.c + 1);
    if (ch == ' ' || ch == '\t') {
      ++s.c;
      ++skipped;
    } else if (s.c > 1) {
      ++s.c;
      return code_no_separator;
    }
  }
  // Blanks before the text are skipped; a tab after them ends the field
  // before any character is taken.
  while (s.c < s.L && s.at(s.c + 1) == ' ') {
    ++s.c;
    ++skipped;
  }
  int taken = 0;
  while (taken < d && s.c < s.L) {
    const char ch = s.at(s.c + 1);
    if (ch == ' ' || ch == '\t') break;
    ++s.c;
    ++taken;
  }
  if (taken == 0) return code_no_character;
  width = taken;
  return 0;
}

// Appends one descriptor and its ","; false when the layout text is full.
bool buildfmt(scan_state& s, const field& f, int w, int skipped) {
  std::string d;
  switch (f.kind) {
    case field_kind::integer: d = "i" + std::to_string(w); break;
    case field_kind::real: d = "f" + std::to_string(w) + ".0"; break;
    case field_kind::character:
      d = skipped == 0 ? "a" + std::to_string(w) : "tr" + std::to_string(skipped) + ",a" + std::to_string(w);
      break;
  }
  d += ',';
  for (char ch : d) {
    if (s.layout.size() >= s.layout_length) return false;
    s.layout += ch;
  }
  return true;
}

// Lines 1 to 3 of the message for a code and the current column.
void findfmt_err(int code, int c, std::string_view data_line) {
  if (code == 0 || code == -1) return;
  findfmt_message.line_count = 1;
  for (auto& l : findfmt_message.lines) l.clear();
  std::string l1;
  if (code >= 1 && code <= 12) {
    l1 = std::string(" ") + findfmt_code_texts[code - 1];
  } else if (code <= -100) {
    l1 = " FindFMT: data line FORTRAN read error nber:" + fmt_text("(i4)", -100 - code);
  } else {
    l1 = " FMT decode error number:" + fmt_text("(i2)", code);
  }
  findfmt_message.lines[0] = l1;
  findfmt_message.line_count = 2;
  const std::size_t m = std::max<std::size_t>(1, len_trim(data_line));
  const bool short_form = m <= 129;
  if (short_form) {
    findfmt_message.lines[1] = " '" + padded(data_line, m) + "'";
  } else {
    findfmt_message.lines[1] = " " + std::string(data_line);
  }
  if (c >= 1) {
    findfmt_message.line_count = 3;
    std::string l3;
    if (short_form && c == 1) {
      l3 = "   ^----";
    } else if (short_form) {
      l3 = " " + std::string(static_cast<std::size_t>(c), '-') + "^";
    } else {
      l3 = " " + std::string(static_cast<std::size_t>(c - 1), '-') + "^";
    }
    findfmt_message.lines[2] = l3;
  }
}

// A failure: the message for the code and column, then the line-number note.
void fail(int code, int c, std::string_view data_line) {
  findfmt_error = code;
  findfmt_err(code, c, data_line);
  append_message_line(" => Please check your input file at line: " + fmt_text("(i4)", findfmt_line_number) + " !");
}

}  // namespace

void string_detail::findfmt_core(int unit, std::string& data_line, std::size_t line_length,
                                 std::string_view field_template, std::string& read_layout, int echo_unit,
                                 std::size_t layout_length) {
  findfmt_error = 0;
  findfmt_fields_read = 0;
  ++findfmt_line_number;
  read_layout = "(";
  scan_state s{data_line, 0, 0, read_layout, std::max<std::size_t>(layout_length, 1)};
  const std::size_t T = len_trim(field_template);
  if (T == 0) {
    fail(code_empty_template, 0, data_line);
    return;
  }
  const std::string tmpl = u_case(field_template.substr(0, T));

  if (unit > 0) {
    for (;;) {
      if (!unit_connected(unit)) {
        fail(-100 - findfmt_status_unconnected, 0, data_line);
        return;
      }
      std::string got;
      if (!unit_read_line(unit, got)) {
        findfmt_error = -1;
        append_message_line(" => Non FATAL End of file !,  logical unit: " + fmt_text("(i4)", unit));
        return;
      }
      if (got.size() > line_length) got.resize(line_length);
      data_line = got;
      if (echo_unit > 0) unit_write_line(echo_unit, trim_right(data_line));
      if (len_trim(data_line) == 0 || data_line[0] == '!' || data_line[0] == '#') {
        ++findfmt_line_number;
        continue;
      }
      break;
    }
  }
  s.L = static_cast<int>(len_trim(data_line));

  std::size_t t = 0;
  field f;
  for (;;) {
    if (t >= T) break;  // template exhausted
    if (!sgetftmfield(tmpl[t], f)) {
      fail(code_bad_field, s.c, data_line);
      return;
    }
    ++t;
    int w = 0, skipped = 0;
    if (f.kind == field_kind::character) {
      if (const int code = treatmcharfield(s, f.max_chars, skipped, w)) {
        fail(code, s.c, data_line);
        return;
      }
    } else {
      if (const int code = treatnumerfield(s, f.kind == field_kind::real, w)) {
        fail(code, s.c, data_line);
        return;
      }
      if (w == 0) {
        fail(code_no_character, s.c, data_line);
        return;
      }
    }
    if (!buildfmt(s, f, w, skipped)) {
      fail(code_layout_full, s.c, data_line);
      return;
    }
    ++findfmt_fields_read;
    if (s.c >= s.L) break;
  }
  // Fields the line does not reach read as one blank column each (zero or blank),
  // as the refinement program reads its short control lines.
  for (; t < T; ++t) {
    if (!sgetftmfield(tmpl[t], f)) {
      fail(code_bad_field, s.c, data_line);
      return;
    }
    const bool text_field = f.kind == field_kind::character;
    if (!buildfmt(s, f, text_field ? f.max_chars : 1, text_field ? 1 : 0)) {
      fail(code_layout_full, s.c, data_line);
      return;
    }
  }
  read_layout.back() = ')';
}

void findfmt(int unit, std::string& data_line, std::string_view field_template, std::string& read_layout,
             int echo_unit, std::size_t layout_length) {
  string_detail::findfmt_core(unit, data_line, std::string::npos, field_template, read_layout, echo_unit,
                              layout_length);
}

void init_findfmt(int first_line_number) {
  findfmt_line_number = first_line_number;
  findfmt_message = findfmt_message_type{};
}

void inc_linenum(int count) { findfmt_line_number += count; }

int get_linenumber() { return findfmt_line_number; }

void numcol_from_numfmt(std::string_view layout, int& width) {
  std::string s;
  for (char ch : u_case(layout))
    if (ch != ' ') s += ch;
  width = 0;
  int total = 0;
  if (s.size() >= 2) {
    const std::string body = s.substr(1, s.size() - 2);
    std::size_t from = 0;
    for (;;) {
      const std::size_t comma = body.find(',', from);
      std::string piece = body.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      piece = piece.substr(0, 10);
      piece = piece.substr(0, piece.find('.'));
      const std::size_t k = piece.find_first_of("FIGEX");
      if (k == std::string::npos) {
        total = 0;
        break;
      }
      // A number that cannot be read counts as 0 (an empty one too).
      auto number = [](std::string_view d) {
        if (d.empty() || d.size() > 9) return 0;
        int v = 0;
        for (char ch : d) {
          if (!is_digit(ch)) return 0;
          v = v * 10 + (ch - '0');
        }
        return v;
      };
      const int after = number(std::string_view(piece).substr(k + 1));
      if (k == 0) {
        total += after;
      } else {
        const int count = number(std::string_view(piece).substr(0, k));
        total += piece[k] == 'X' ? count : count * after;
      }
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  if (total == 0) {
    set_error(string_error, string_error_message, "Illegal format string passed to subroutine:  NumCol_from_NumFmt");
    return;
  }
  width = total;
}
