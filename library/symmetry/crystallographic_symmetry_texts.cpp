// crystallographic_symmetry: operator texts, read ("x,y,z", "u,v,w,phase",
// symmetry codes) and written.
#include <cmath>
#include <string>

#include "base/fortran_format.h"    // ffmt: the fixed-width numbers of symmetry codes
#include "base/fortran_read.h"      // read_list_ints, read_list_reals: free-format numbers
#include "numerics/math_3d.h"       // determ_a_i
#include "numerics/math_gen.h"      // modulo_lat
#include "symmetry/crystallographic_symmetry.h"
#include "text/string_utilities.h"  // get_fraction_1dig, get_fraction_2dig

namespace {

// ffmt's line without its line end.
template <class... Args>
std::string fmt_text(std::string_view layout, const Args&... args) {
  std::string s = ffmt(layout, args...);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string without_blanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

std::string left_adjusted(std::string_view s) { return std::string(trim_both(s)); }

bool is_xyz_char(char c) { return c == 'x' || c == 'X' || c == 'y' || c == 'Y' || c == 'z' || c == 'Z'; }
int xyz_column(char c) { return (c == 'x' || c == 'X') ? 1 : (c == 'y' || c == 'Y') ? 2 : 3; }

// The number of one field: integer digits, decimals, denominator. Digits are
// accumulated in double precision so that a long run of digits cannot
// overflow; the value is rounded to single precision at the end.
struct field_number {
  bool seen = false;
  int part = 0;  // 0 integer digits, 1 decimals, 2 denominator
  double integer = 0, decimals = 0, scale = 0.1, denominator = 0;
  bool has_fraction = false;
  int sign = 1;
};

}  // namespace

// ==== READING ====

void read_xsym(std::string_view text, int start, mat3i& rotation, vec3f* translation) {
  init_err_symm();
  rotation = mat3i{};
  if (translation != nullptr) *translation = vec3f{};
  const int last = static_cast<int>(len_trim(text));  // 1-based position of the last non-blank
  int pos = std::max(start, 1);
  for (int i = 1; i <= 3; ++i) {
    const int field_start = pos;
    int coef = 1, sign = 1;
    bool non_empty = false, at_separator = false;
    // A field's translation is the sum of its number terms ("z+1/2+1" is
    // z+3/2): each term ends at the sign of the next.
    field_number num;
    double sum = 0;
    bool any_term = false;
    auto end_term = [&]() {
      if (!num.seen) return true;
      double den = 1.0;
      if (num.has_fraction) {
        // "x+1/0" or "x+1/" has no value: reading it as infinity would corrupt
        // every product made from the operator.
        if (num.denominator == 0.0) {
          set_error(symm_error, symm_error_message, " Zero denominator in Sym. Op.: ", text.substr(0, 110));
          return false;
        }
        den = num.denominator;
      }
      sum += num.sign * (num.integer + num.decimals) / den;
      any_term = true;
      num = field_number{};
      return true;
    };
    int k = field_start;
    for (; k <= last; ++k) {
      const char c = text[static_cast<std::size_t>(k - 1)];
      if (c == ' ') continue;
      if (c == ',' || c == '*') {
        at_separator = true;
        break;
      }
      non_empty = true;
      if (is_xyz_char(c)) {
        rotation(i, xyz_column(c)) = coef * sign;
        coef = 1;
        sign = 1;
      } else if (c == '+' || c == '-') {
        if (!end_term()) return;
        sign = c == '+' ? 1 : -1;
      } else if (c >= '0' && c <= '9') {
        const int d = c - '0';
        const bool before_letter = k < last && is_xyz_char(text[static_cast<std::size_t>(k)]);
        if (before_letter) {
          coef = d;
        } else {
          num.seen = true;
          num.sign = sign;
          if (num.part == 0) {
            num.integer = 10.0 * num.integer + d;
          } else if (num.part == 1) {
            num.decimals += d * num.scale;
            num.scale /= 10.0;
          } else {
            num.denominator = 10.0 * num.denominator + d;
          }
        }
      } else if (c == '/') {
        num.part = 2;
        num.has_fraction = true;
      } else if (c == '.') {
        if (num.part == 0) num.part = 1;
      } else {
        set_error(symm_error, symm_error_message, " Invalid character... ", c, " in Sym. Op.");
        return;
      }
    }
    if (!non_empty) {
      set_error(symm_error, symm_error_message, " Blank operator field");
      return;
    }
    if (!end_term()) return;
    if (translation != nullptr && any_term) (*translation)(i) = static_cast<float>(sum);
    // A field that ends at the end of the text is read again for the next one.
    pos = at_separator ? k + 1 : field_start;
  }
  if (determ_a_i(rotation) == 0)
    set_error(symm_error, symm_error_message, " The above operator is wrong: ", text.substr(0, 120));
}

void read_msymm(std::string_view text, mat3i& rotation, float& phase) {
  init_err_symm();
  phase = 0.0f;
  const std::size_t last_comma_orig = text.rfind(',');
  if (last_comma_orig != std::string_view::npos) {
    std::string rest(text.substr(last_comma_orig + 1));
    // One free-format real: up to the first blank, comma or slash.
    const std::size_t b = rest.find_first_not_of(' ');
    if (b != std::string::npos) {
      const std::size_t e = rest.find_first_of(" ,/", b);
      float v[1] = {0.0f};
      if (read_list_reals(rest.substr(b, e == std::string::npos ? std::string::npos : e - b), v) ==
          list_status::ok)
        phase = v[0];
    }
  }
  rotation = mat3i{};
  std::string w = l_case(text);
  const std::size_t lead = w.find_first_not_of(' ');
  w = lead == std::string::npos ? std::string() : w.substr(lead);
  const std::size_t last_comma = w.rfind(',');
  // The scan covers the characters before the last comma (1-based end).
  const int end = last_comma == std::string::npos ? 0 : static_cast<int>(last_comma);
  int pos = (w.rfind("msym", 0) == 0 || w.rfind("dsym", 0) == 0) ? 6 : 1;
  for (int i = 1; i <= 3; ++i) {
    const int field_start = pos;
    int sign = 1;
    bool non_empty = false, at_separator = false;
    int k = field_start;
    for (; k <= end; ++k) {
      const char c = w[static_cast<std::size_t>(k - 1)];
      if (c == ' ') continue;
      if (c == ',' || c == '*') {
        at_separator = true;
        break;
      }
      non_empty = true;
      if (c == 'u' || c == 'v' || c == 'w') {
        rotation(i, c == 'u' ? 1 : c == 'v' ? 2 : 3) = sign;
        sign = 1;
      } else if (c == '+') {
        sign = 1;
      } else if (c == '-') {
        sign = -1;
      } else {
        set_error(symm_error, symm_error_message, " Invalid character... ", c, " in Sym. Op.");
        return;
      }
    }
    if (!non_empty) {
      set_error(symm_error, symm_error_message, " Blank operator field ", text.substr(0, 128));
      return;
    }
    pos = at_separator ? k + 1 : field_start;
  }
  if (determ_a_i(rotation) == 0)
    set_error(symm_error, symm_error_message, " The above operator is wrong ", text.substr(0, 121));
}

void read_symtrans_code(std::string_view code, int& number, vec3f& translation) {
  number = 1;
  translation = vec3f{};
  std::string_view c = trim_both(code);
  if (c.empty()) return;
  c = trim_right(c.substr(0, 8));
  const std::size_t p = c.find('_');             // npos: none
  const std::size_t dot = c.find('.');
  const std::size_t from = p == std::string_view::npos ? 0 : p + 1;
  const std::size_t to = dot == std::string_view::npos ? c.size() : dot;
  int n[1] = {0};
  // A code whose number parts are not integers reads as operator 1 without
  // translation, as a blank code does.
  if (to <= from || read_list_ints(c.substr(from, to - from), n) != list_status::ok) return;
  if (dot == std::string_view::npos) {
    number = n[0];
    return;
  }
  int k[1] = {0};
  if (dot + 1 >= c.size() || read_list_ints(c.substr(dot + 1), k) != list_status::ok) return;
  number = n[0];
  translation = vec3f{{static_cast<float>(k[0] / 100 - 5), static_cast<float>((k[0] % 100) / 10 - 5),
                       static_cast<float>(k[0] % 10 - 5)}};
}

// ==== WRITING ====

namespace {

// get_fraction_2dig's text of a translation component, written at out[n]:
// "+k" or "-k" for a whole number k of one digit, else the signed fraction
// i/j with i and j up to 24. False (nothing written) for what only the general
// writer spells (wider numbers, no such fraction, a tolerance that lets two
// fractions match).
bool append_translation(float v, char* out, int& n) {
  if (zbelongn(v)) {
    const long k = std::lround(v);
    if (k == 0 || k < -9 || k > 9) return false;
    out[n++] = k < 0 ? '-' : '+';
    out[n++] = static_cast<char>('0' + (k < 0 ? -k : k));
    return true;
  }
  if (!(epsg >= 0.0f && epsg <= 1.0e-4f)) return false;
  const float a = std::fabs(v);
  for (int j = 2; j <= 24; ++j) {
    const float aj = a * static_cast<float>(j);
    if (!(aj < 25.0f)) return false;
    const int i = static_cast<int>(aj + 0.5f);
    if (i >= 1 && i <= 24 && negligibler(static_cast<float>(i) / static_cast<float>(j) - a)) {
      out[n++] = v > 0.0f ? '+' : '-';
      if (i >= 10) out[n++] = static_cast<char>('0' + i / 10);
      out[n++] = static_cast<char>('0' + i % 10);
      out[n++] = '/';
      if (j >= 10) out[n++] = static_cast<char>('0' + j / 10);
      out[n++] = static_cast<char>('0' + j % 10);
      return true;
    }
  }
  return false;
}

// The text of an operator whose rotation holds only -1, 0 and 1, written as
// get_symsymbi's general form writes it; false when another form is needed.
bool symsymbi_unit_rotation(const mat3i& rotation, const vec3f& translation, std::string& text) {
  static constexpr char letters[] = {'x', 'y', 'z'};
  char out[64];
  int n = 0;
  for (int i = 1; i <= 3; ++i) {
    if (i > 1) out[n++] = ',';
    const int row = n;
    for (int j = 1; j <= 3; ++j) {
      const int m = rotation(i, j);
      if (m == 0) continue;
      if (m != 1 && m != -1) return false;
      if (m == -1) out[n++] = '-';
      else if (n > row) out[n++] = '+';
      out[n++] = letters[j - 1];
    }
    if (std::fabs(translation(i)) > 0.0002f) {
      const int at = n;
      if (!append_translation(translation(i), out, n)) return false;
      // A row that is only a constant loses the constant's "+".
      if (at == row && out[row] == '+') {
        for (int k = row; k + 1 < n; ++k) out[k] = out[k + 1];
        --n;
      }
    }
  }
  text.assign(out, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

std::string get_symsymbi(const mat3i& rotation, const vec3f& translation) {
  static constexpr char letters[] = {'x', 'y', 'z'};
  std::string out;
  if (symsymbi_unit_rotation(rotation, translation, out)) return out;
  for (int i = 1; i <= 3; ++i) {
    std::string row;
    for (int j = 1; j <= 3; ++j) {
      const int m = rotation(i, j);
      if (m == 0) continue;
      std::string term;
      if (m == 1) term = "+";
      else if (m == -1) term = "-";
      else if (m >= 2) term = "+" + fmt_text("(i1)", m);
      else term = fmt_text("(i2)", m);
      term += letters[j - 1];
      if (j == 1 && term[0] == '+') term.erase(0, 1);
      row += term;
    }
    if (std::fabs(translation(i)) > 0.0002f) row += get_fraction_2dig(translation(i));
    if (!row.empty() && row[0] == '+') row.erase(0, 1);
    if (i > 1) out += ',';
    out += row;
  }
  return without_blanks(out);
}

std::string get_symsymbr(const mat3f& matrix, const vec3f& translation) {
  static constexpr char letters[] = {'x', 'y', 'z'};
  std::string out;
  for (int i = 1; i <= 3; ++i) {
    std::string row;
    bool first = true;
    float sum = 0.0f;
    for (int j = 1; j <= 3; ++j) {
      const float a = matrix(i, j);
      sum += std::fabs(a);
      if (!(std::fabs(a) > 0.0f)) continue;
      std::string coef = left_adjusted(get_fraction_1dig(a));
      if (std::fabs(std::fabs(a) - 1.0f) <= 0.0002f) {
        coef = a < 0.0f ? "-" : (first ? "" : "+");
      } else if (first && !coef.empty() && coef[0] == '+') {
        coef.erase(0, 1);
      }
      const std::size_t slash = coef.find('/');
      if (slash != std::string::npos) {
        // "+1/2" gives "+x/2", "+3/2" gives "+3x/2".
        std::string num = coef.substr(0, slash);
        const std::string den = coef.substr(slash);
        const std::size_t d = num.find_first_of("0123456789");
        if (d != std::string::npos && num.substr(d) == "1") num.erase(d);
        coef = num + letters[j - 1] + den;
      } else {
        coef += letters[j - 1];
      }
      row += coef;
      first = false;
    }
    if (std::fabs(translation(i)) > 0.0002f || first) {
      std::string t = left_adjusted(get_fraction_1dig(translation(i)));
      if (sum <= 0.0006f && !t.empty() && t[0] == '+') t.erase(0, 1);
      row += t;
    }
    if (i > 1) out += ',';
    out += row;
  }
  return without_blanks(out);
}

std::string write_symtrans_code(int number, const vec3f& translation) {
  if (number <= 0) return {};
  std::string code = "_" + left_adjusted(fmt_text("(i3)", number));
  long r[3];
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    r[i] = std::lround(translation[static_cast<std::size_t>(i)]);
    any = any || r[i] != 0;
  }
  if (any) {
    code += '.';
    for (long v : r) code += fmt_text("(i1)", v + 5);
  } else if (code == "_1") {
    return {};
  }
  return code;
}

std::string sym_prod_st(std::string_view first, std::string_view second, bool reduce) {
  mat3i r1, r2;
  vec3f t1, t2;
  // A product with a rejected operator would be a wrong operator: the failure
  // of either parse is left in the error state and nothing is written.
  read_xsym(first, 1, r1, t1);
  if (symm_error) return {};
  read_xsym(second, 1, r2, t2);
  if (symm_error) return {};
  sym_oper a{r1, t1}, b{r2, t2};
  const sym_oper c = sym_prod(a, b, reduce);
  return get_symsymbi(c.rotation, c.translation);
}

std::string get_string_resolv(const vec3f& t, const vec3f& c, const vec3i& v) {
  static constexpr char letters[] = {'x', 'y', 'z'};
  vec3f cc = c;
  for (int i = 1; i <= 3; ++i) {
    if (get_fraction_2dig(c(i)).find("1/2") != std::string::npos) {
      cc = 2.0f * cc;
      break;
    }
  }
  std::string out;
  for (int i = 1; i <= 3; ++i) {
    std::string s;
    if (std::fabs(cc(i)) <= 0.0002f) {
      s = left_adjusted(get_fraction_2dig(t(i)));
      if (!s.empty() && s[0] == '+') s.erase(0, 1);
    } else {
      if (std::fabs(std::fabs(cc(i)) - 1.0f) <= 0.0002f) {
        s = cc(i) < 0.0f ? "-" : "";
      } else {
        s = left_adjusted(get_fraction_2dig(cc(i)));
        if (!s.empty() && s[0] == '+') s.erase(0, 1);
      }
      if (v(i) >= 1 && v(i) <= 3) s += letters[v(i) - 1];
      if (t(i) != 0.0f) s += left_adjusted(get_fraction_2dig(t(i)));
    }
    if (i > 1) out += ',';
    out += s;
  }
  return without_blanks(out);
}
