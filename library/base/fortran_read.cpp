// Formatted and list-directed reading of numbers, with the rules of Fortran
// input as gfortran applies them. Numbers are assembled as "digits e exponent"
// and converted once, correctly rounded to the destination's own precision.
#include "base/fortran_read.h"

#include <cctype>
#include <cmath>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "base/fortran_format.h"  // the shared layout parser

namespace {

using base_detail::layout_op;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Converts digits * 10**exp10 (digits: only '0'..'9', maybe empty) with a sign.
template <class T>
T convert(const char* digits, std::size_t nd, long exp10, bool neg) {
  // Leading zeros carry nothing; keep the text short.
  while (nd > 0 && *digits == '0') {
    ++digits;
    --nd;
  }
  if (nd == 0) return neg ? -T(0) : T(0);
  if (exp10 > 100000) exp10 = 100000;
  if (exp10 < -100000) exp10 = -100000;
  char buf[1200];
  if (nd > 1100) {  // more digits than any value needs: the tail only breaks ties
    exp10 += static_cast<long>(nd - 1100);
    nd = 1100;
  }
  std::memcpy(buf, digits, nd);
  std::size_t n = nd;
  buf[n++] = 'e';
  auto r = std::to_chars(buf + n, buf + sizeof buf - 1, exp10);
  n = static_cast<std::size_t>(r.ptr - buf);
  T v{};
  auto res = std::from_chars(buf, buf + n, v);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow to infinity, underflow to zero or a subnormal, as strtod gives.
    buf[n] = '\0';
    if constexpr (sizeof(T) == sizeof(float)) v = std::strtof(buf, nullptr);
    else v = std::strtod(buf, nullptr);
  }
  return neg ? -v : v;
}

// Integer field or token. blank_zero: blanks are zeros (BZ), else ignored.
// Returns false on anything but an optional sign and digits.
bool parse_int(std::string_view f, bool blank_zero, long long& out) {
  std::size_t i = 0;
  while (i < f.size() && is_blank(f[i])) ++i;
  bool neg = false;
  if (i < f.size() && (f[i] == '+' || f[i] == '-')) neg = f[i++] == '-';
  long long v = 0;
  for (; i < f.size(); ++i) {
    char c = f[i];
    if (is_blank(c)) {
      if (!blank_zero) continue;
      c = '0';
    }
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > 4000000000LL) return false;
  }
  out = neg ? -v : v;
  return true;
}

// Real field or token: [sign] digits [. digits] [exponent], the exponent being
// E, D or Q with an optional sign, or a sign alone, then digits. Without a
// point, d decimals are implied; without an exponent, the scale factor k
// divides by 10**k. "Inf", "Infinity" and "NaN" are accepted.
template <class T>
bool parse_real(std::string_view f, int d, int k, bool blank_zero, T& out) {
  std::size_t i = 0;
  while (i < f.size() && is_blank(f[i])) ++i;
  std::size_t j = f.size();
  while (j > i && is_blank(f[j - 1])) --j;
  {
    std::string_view core = f.substr(i, j - i);
    bool neg = false;
    if (!core.empty() && (core[0] == '+' || core[0] == '-')) {
      neg = core[0] == '-';
      core.remove_prefix(1);
    }
    auto eq = [&](std::string_view w) {
      if (core.size() != w.size()) return false;
      for (std::size_t q = 0; q < w.size(); ++q)
        if (upper(core[q]) != w[q]) return false;
      return true;
    };
    if (eq("INF") || eq("INFINITY")) {
      out = neg ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
      return true;
    }
    if (eq("NAN")) {
      out = std::numeric_limits<T>::quiet_NaN();
      return true;
    }
  }
  bool neg = false;
  if (i < f.size() && (f[i] == '+' || f[i] == '-')) neg = f[i++] == '-';
  char digits[1200];
  std::size_t nd = 0;
  long frac = 0;
  bool point = false, any_digit = false;
  bool has_exp = false;
  long exp = 0;
  for (; i < f.size(); ++i) {
    char c = f[i];
    if (is_blank(c)) {
      if (!blank_zero) continue;
      c = '0';
    }
    if (c >= '0' && c <= '9') {
      any_digit = true;
      if (nd == 0 && c == '0') {  // leading zero: only the position matters
        if (point) ++frac;
        continue;
      }
      if (nd < sizeof digits) {
        digits[nd++] = c;
        if (point) ++frac;
      } else if (!point) {
        --frac;  // an integer digit beyond the buffer: scale instead
      }
      continue;
    }
    if (c == '.') {
      if (point) return false;
      point = true;
      continue;
    }
    const char u = upper(c);
    if (u == 'E' || u == 'D' || u == 'Q' || c == '+' || c == '-') {
      has_exp = true;
      bool eneg = false;
      if (c == '+' || c == '-') {
        eneg = c == '-';
        ++i;
      } else {
        ++i;
        while (i < f.size() && is_blank(f[i]) && !blank_zero) ++i;
        if (i < f.size() && (f[i] == '+' || f[i] == '-')) eneg = f[i++] == '-';
      }
      bool edig = false;
      for (; i < f.size(); ++i) {
        char e = f[i];
        if (is_blank(e)) {
          if (!blank_zero) continue;
          e = '0';
        }
        if (e < '0' || e > '9') return false;
        edig = true;
        if (exp < 1000000) exp = exp * 10 + (e - '0');
      }
      if (!edig) return false;
      if (eneg) exp = -exp;
      break;
    }
    return false;
  }
  if (!any_digit && !point && !has_exp) neg = false;  // a sign alone reads as +0, as gfortran does
  long e10 = exp - (point ? frac : frac + d);
  if (!has_exp) e10 -= k;
  out = convert<T>(digits, nd, e10, neg);
  return true;
}

// Reads one field into an item. Returns false when the field is not a value
// of the item's kind under the descriptor.
bool read_field(std::string_view field, const layout_op& o, const ritem& it, bool blank_zero, int scale) {
  using C = layout_op;
  if (it.kind == ritem::character) {
    if (o.code != C::A && o.code != C::G) return false;
    std::string& s = *static_cast<std::string*>(it.p);
    if (it.len > 0 && field.size() > it.len) field = field.substr(field.size() - it.len);
    s.assign(field);
    if (it.len > field.size()) s.append(it.len - field.size(), ' ');
    return true;
  }
  if (o.code == C::A || o.code == C::L) return false;
  const bool int_form = o.code == C::I || (o.code == C::G && it.kind == ritem::integer);
  if (int_form) {
    long long v = 0;
    if (!parse_int(field, blank_zero, v)) return false;
    switch (it.kind) {
      case ritem::integer:
        if (v > INT_MAX || v < INT_MIN) return false;
        *static_cast<int*>(it.p) = static_cast<int>(v);
        return true;
      case ritem::real_sp: *static_cast<float*>(it.p) = static_cast<float>(v); return true;
      default: *static_cast<double*>(it.p) = static_cast<double>(v); return true;
    }
  }
  if (it.kind == ritem::integer) return false;
  const int d = o.d < 0 ? 0 : o.d;
  if (it.kind == ritem::real_sp) {
    float v = 0;
    if (!parse_real(field, d, scale, blank_zero, v)) return false;
    *static_cast<float*>(it.p) = v;
  } else {
    double v = 0;
    if (!parse_real(field, d, scale, blank_zero, v)) return false;
    *static_cast<double*>(it.p) = v;
  }
  return true;
}

}  // namespace

bool read_layout(std::string_view line, std::string_view layout, std::span<const ritem> items, int* bad_column) {
  using C = layout_op;
  int dummy = 0;
  int& bad = bad_column ? *bad_column : dummy;
  bad = 0;
  const base_detail::parsed_layout& L = base_detail::parse_layout_cached(layout);
  if (!L.ok) return false;
  for (const layout_op& o : L.ops)
    if (o.code == C::literal || o.code == C::slash) return false;
  struct level {
    std::size_t begin;
    int left;
  };
  level stack[64];
  int depth = 0;
  std::size_t pos = 0, next = 0;
  bool blank_zero = false;
  int scale = 0;
  std::string padded;  // a field that runs past the end of the line
  for (std::size_t i = 0; i < L.ops.size(); ++i) {
    const layout_op& o = L.ops[i];
    if (o.is_data()) {
      for (int r = 0; r < o.rep; ++r) {
        if (next >= items.size()) return true;
        const ritem& it = items[next];
        std::size_t w;
        if (o.w >= 0) w = static_cast<std::size_t>(o.w);
        else if (it.kind == ritem::character && it.len > 0) w = it.len;
        else w = line.size() > pos ? line.size() - pos : 0;
        std::string_view field;
        if (pos + w <= line.size()) {
          field = line.substr(pos, w);
        } else {
          padded.assign(pos < line.size() ? line.substr(pos) : std::string_view());
          padded.resize(w, ' ');
          field = padded;
        }
        if (!read_field(field, o, it, blank_zero, scale)) {
          bad = static_cast<int>(pos) + 1;
          return false;
        }
        pos += w;
        ++next;
      }
      continue;
    }
    switch (o.code) {
      case C::group_begin: stack[depth++] = {i, o.rep}; break;
      case C::group_end:
        if (depth > 0 && --stack[depth - 1].left > 0) i = stack[depth - 1].begin;
        else if (depth > 0) --depth;
        break;
      case C::colon:
        if (next >= items.size()) return true;
        break;
      case C::X:
      case C::TR: pos += static_cast<std::size_t>(o.n); break;
      case C::TL: pos = pos > static_cast<std::size_t>(o.n) ? pos - static_cast<std::size_t>(o.n) : 0; break;
      case C::T: pos = static_cast<std::size_t>(o.n - 1); break;
      case C::P: scale = o.n; break;
      case C::BN: blank_zero = false; break;
      case C::BZ: blank_zero = true; break;
      default: break;
    }
  }
  return next >= items.size();  // items beyond the layout would need another line
}

namespace {

// List-directed input: the current line and the position in it.
struct list_reader {
  std::string_view line;
  std::string held;  // storage of lines taken from the source
  std::size_t pos = 0;
  const line_source& more;

  bool next_line() {
    if (!more) return false;
    std::string s;
    if (!more(s)) return false;
    held = std::move(s);
    line = held;
    pos = 0;
    return true;
  }
};

bool is_separator(char c) { return is_blank(c) || c == ',' || c == '/'; }

// A list-directed real needs a digit before its exponent (or is Inf/NaN).
bool real_token(std::string_view tok) {
  std::size_t i = 0;
  if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) ++i;
  if (i < tok.size() && (upper(tok[i]) == 'I' || upper(tok[i]) == 'N')) return true;
  for (; i < tok.size() && (std::isdigit(static_cast<unsigned char>(tok[i])) || tok[i] == '.'); ++i)
    if (tok[i] != '.') return true;
  return false;
}

bool store_token(std::string_view tok, const ritem& it) {
  switch (it.kind) {
    case ritem::integer: {
      long long v = 0;
      if (tok.empty() || !parse_int(tok, false, v) || v > INT_MAX || v < INT_MIN) return false;
      // parse_int skips blanks; a token has none, but a lone sign is no number.
      if (tok == "+" || tok == "-") return false;
      *static_cast<int*>(it.p) = static_cast<int>(v);
      return true;
    }
    case ritem::real_sp: {
      float v = 0;
      if (!real_token(tok) || !parse_real(tok, 0, 0, false, v)) return false;
      *static_cast<float*>(it.p) = v;
      return true;
    }
    case ritem::real_dp: {
      double v = 0;
      if (!real_token(tok) || !parse_real(tok, 0, 0, false, v)) return false;
      *static_cast<double*>(it.p) = v;
      return true;
    }
    case ritem::character:
      static_cast<std::string*>(it.p)->assign(tok);
      return true;
  }
  return false;
}

}  // namespace

list_status read_list(std::string_view first_line, const line_source& more, std::span<const ritem> items) {
  list_reader in{first_line, {}, 0, more};
  std::size_t next = 0;
  // True after a value ended by blanks or a line end only: a comma met before
  // the next value still belongs to that separator instead of making a null.
  bool open_separator = false;
  std::string quoted;
  while (next < items.size()) {
    // Find the start of the next value.
    while (true) {
      if (in.pos >= in.line.size()) {
        if (!in.next_line()) return list_status::end_of_input;
        continue;
      }
      const char c = in.line[in.pos];
      if (is_blank(c)) {
        ++in.pos;
        continue;
      }
      if (c == ',' && open_separator) {
        ++in.pos;
        open_separator = false;
        continue;
      }
      break;
    }
    const char c = in.line[in.pos];
    if (c == '/') return list_status::ok;
    if (c == ',') {  // a null value
      ++in.pos;
      ++next;
      open_separator = false;
      continue;
    }
    // The token up to the next separator; a quoted text may hold separators.
    std::size_t start = in.pos;
    std::string_view tok;
    bool is_quoted = false;
    {
      std::size_t e = start;
      // r* prefix
      while (e < in.line.size() && std::isdigit(static_cast<unsigned char>(in.line[e]))) ++e;
      std::size_t value_at = start;
      long repeat = 1;
      bool has_repeat = false;
      if (e > start && e < in.line.size() && in.line[e] == '*') {
        std::from_chars(in.line.data() + start, in.line.data() + e, repeat);
        if (repeat <= 0) return list_status::bad_value;
        has_repeat = true;
        value_at = e + 1;
      }
      std::size_t end = value_at;
      if (end < in.line.size() && (in.line[end] == '\'' || in.line[end] == '"') &&
          items[next].kind == ritem::character) {
        const char q = in.line[end++];
        quoted.clear();
        while (true) {
          if (end >= in.line.size()) break;  // an unclosed text ends with its line
          if (in.line[end] == q) {
            if (end + 1 < in.line.size() && in.line[end + 1] == q) {
              quoted += q;
              end += 2;
              continue;
            }
            ++end;
            break;
          }
          quoted += in.line[end++];
        }
        is_quoted = true;
      } else {
        while (end < in.line.size() && !is_separator(in.line[end])) ++end;
      }
      tok = is_quoted ? std::string_view(quoted) : in.line.substr(value_at, end - value_at);
      in.pos = end;
      const bool null_value = has_repeat && !is_quoted && tok.empty();
      for (long r = 0; r < repeat && next < items.size(); ++r, ++next) {
        if (null_value) continue;
        if (!store_token(tok, items[next])) return list_status::bad_value;
      }
      open_separator = true;
      // A comma right after the value closes its separator.
      if (in.pos < in.line.size() && in.line[in.pos] == ',') {
        ++in.pos;
        open_separator = false;
      }
    }
  }
  return list_status::ok;
}

namespace {
template <class T>
list_status read_list_of(std::string_view text, std::span<T> out) {
  std::vector<ritem> items;
  items.reserve(out.size());
  for (T& v : out) items.emplace_back(v);
  return read_list(text, line_source(), items);
}
}  // namespace

list_status read_list_ints(std::string_view text, std::span<int> out) { return read_list_of(text, out); }
list_status read_list_reals(std::string_view text, std::span<float> out) { return read_list_of(text, out); }
list_status read_list_reals(std::string_view text, std::span<double> out) { return read_list_of(text, out); }

int first_not_finite(std::span<const ritem> items) {
  for (std::size_t k = 0; k < items.size(); ++k) {
    const ritem& it = items[k];
    if (it.kind == ritem::real_sp && !std::isfinite(*static_cast<const float*>(it.p))) return static_cast<int>(k);
    if (it.kind == ritem::real_dp && !std::isfinite(*static_cast<const double*>(it.p))) return static_cast<int>(k);
  }
  return -1;
}

bool line_holds_not_finite(std::string_view line) {
  const auto separator = [](char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=' || c == '"' || c == '\'' || c == '<' ||
           c == '>' || c == '(' || c == ')' || c == '\f' || c == '\v';
  };
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && separator(line[i])) ++i;
    const std::size_t b = i;
    while (i < line.size() && !separator(line[i])) ++i;
    if (i == b) continue;
    const std::string_view word = line.substr(b, i - b);
    // A repeat count ("3*nan") or a slash is list syntax, not one value.
    if (word.find_first_of("*/") != std::string_view::npos) continue;
    float v[1] = {0};
    if (read_list_reals(word, v) == list_status::ok && !std::isfinite(v[0])) return true;
  }
  return false;
}
