// Fortran edit-descriptor output. The layout is parsed once into a flat list of
// ops (kept in a small per-thread cache) and then interpreted against the items.
// Digits come from std::to_chars at the precision the field needs, which rounds
// the exact binary value to nearest with ties to even, as gfortran's output does.
#include "base/fortran_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

namespace base_detail {
namespace {

using op_t = layout_op;

struct parser {
  std::string_view s;
  std::size_t i = 0;
  parsed_layout& out;
  int depth = 0;

  void skip_blanks() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  }
  bool at_end() {
    skip_blanks();
    return i >= s.size();
  }
  char peek() {
    skip_blanks();
    return i < s.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(s[i]))) : '\0';
  }
  bool fail() {
    if (out.ok) {
      out.ok = false;
      out.bad_column = static_cast<int>(std::min(i, s.size())) + 1;
    }
    return false;
  }
  // Unsigned number with blanks allowed between its digits; -1 when none.
  int number() {
    skip_blanks();
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
    long v = 0;
    while (true) {
      skip_blanks();
      if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) break;
      v = v * 10 + (s[i] - '0');
      if (v > 100000000) v = 100000000;
      ++i;
    }
    return static_cast<int>(v);
  }

  bool literal(char q, int rep) {
    ++i;  // opening quote
    op_t o;
    o.code = op_t::literal;
    o.rep = rep;
    o.n = static_cast<int>(out.literals.size());
    while (true) {
      if (i >= s.size()) return fail();
      if (s[i] == q) {
        if (i + 1 < s.size() && s[i + 1] == q) {
          out.literals += q;
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      out.literals += s[i++];
    }
    o.len = static_cast<int>(out.literals.size()) - o.n;
    out.ops.push_back(o);
    return true;
  }

  // w[.d[Ee]] after a data descriptor letter.
  bool widths(op_t& o, bool need_w, bool need_d) {
    o.w = number();
    if (o.w < 0 && need_w) return fail();
    if (peek() == '.') {
      ++i;
      o.d = number();
      if (o.d < 0) return fail();
      if (peek() == 'E' && (o.code == op_t::E || o.code == op_t::ES || o.code == op_t::EN || o.code == op_t::G ||
                            o.code == op_t::D)) {
        std::size_t save = i;
        ++i;
        o.e = number();
        if (o.e < 0) {
          i = save;
          o.e = -1;
        } else if (o.e == 0) {
          return fail();
        }
      }
    } else if (need_d) {
      return fail();
    }
    return true;
  }

  bool list() {
    bool any = false;
    while (true) {
      char c = peek();
      if (c == '\0') return depth == 0 ? true : fail();
      if (c == ')') {
        if (depth == 0) return fail();
        return true;
      }
      if (c == ',') {
        ++i;
        continue;
      }
      if (!item()) return false;
      any = true;
    }
    (void)any;
  }

  bool item() {
    char c = peek();
    bool neg = false;
    int num = -1;
    if (c == '-' || c == '+') {
      neg = c == '-';
      ++i;
      num = number();
      if (num < 0 || peek() != 'P') return fail();
    } else {
      num = number();
    }
    c = peek();
    const int rep = num < 0 ? 1 : num;
    op_t o;
    auto data = [&](op_t::code_t code, std::size_t letters, bool need_w, bool need_d) {
      i += letters;
      o.code = code;
      o.rep = rep;
      if (rep == 0) return fail();
      if (!widths(o, need_w, need_d)) return false;
      // A zero width is the minimal field of I, B, O, Z and F only (G0 and the
      // like are not provided: better a visible bad layout than a wrong text).
      if (o.w == 0 && code != op_t::I && code != op_t::B && code != op_t::O && code != op_t::Z && code != op_t::F)
        return fail();
      out.ops.push_back(o);
      return true;
    };
    auto next_is = [&](char ch) {
      std::size_t j = i + 1;
      while (j < s.size() && s[j] == ' ') ++j;
      return j < s.size() && std::toupper(static_cast<unsigned char>(s[j])) == ch;
    };
    switch (c) {
      case '(': {
        if (rep == 0) return fail();
        if (++depth > 60) return fail();
        ++i;
        const int begin = static_cast<int>(out.ops.size());
        o.code = op_t::group_begin;
        o.rep = rep;
        out.ops.push_back(o);
        if (!list()) return false;
        ++i;  // ')'
        --depth;
        op_t end;
        end.code = op_t::group_end;
        end.n = begin;
        out.ops[static_cast<std::size_t>(begin)].n = static_cast<int>(out.ops.size());
        out.ops.push_back(end);
        return true;
      }
      case '\'':
      case '"':
        skip_blanks();
        return literal(s[i], rep);
      case 'H': {
        if (num <= 0) return fail();
        ++i;
        if (i + static_cast<std::size_t>(num) > s.size()) return fail();
        o.code = op_t::literal;
        o.n = static_cast<int>(out.literals.size());
        o.len = num;
        out.literals.append(s.substr(i, static_cast<std::size_t>(num)));
        i += static_cast<std::size_t>(num);
        out.ops.push_back(o);
        return true;
      }
      case '/':
        ++i;
        o.code = op_t::slash;
        o.rep = rep;
        out.ops.push_back(o);
        return true;
      case ':':
        if (num >= 0) return fail();
        ++i;
        o.code = op_t::colon;
        out.ops.push_back(o);
        return true;
      case 'P':
        if (num < 0) return fail();
        ++i;
        o.code = op_t::P;
        o.n = neg ? -num : num;
        out.ops.push_back(o);
        return true;
      case 'X':
        ++i;
        o.code = op_t::X;
        o.n = num < 0 ? 1 : num;
        out.ops.push_back(o);
        return true;
      default:
        break;
    }
    if (c == 'T') {
      if (num >= 0) return fail();
      ++i;
      char c2 = peek();
      if (c2 == 'L' || c2 == 'R') {
        ++i;
        o.code = c2 == 'L' ? op_t::TL : op_t::TR;
      } else {
        o.code = op_t::T;
      }
      o.n = number();
      if (o.n < 0 || (o.code == op_t::T && o.n == 0)) return fail();
      out.ops.push_back(o);
      return true;
    }
    if (c == 'S') {
      if (num >= 0) return fail();
      ++i;
      char c2 = peek();
      o.code = op_t::S;
      if (c2 == 'P') o.code = op_t::SP, ++i;
      else if (c2 == 'S') o.code = op_t::SS, ++i;
      out.ops.push_back(o);
      return true;
    }
    if (c == 'B' && (next_is('N') || next_is('Z'))) {
      if (num >= 0) return fail();
      ++i;
      o.code = peek() == 'N' ? op_t::BN : op_t::BZ;
      ++i;
      out.ops.push_back(o);
      return true;
    }
    switch (c) {
      case 'I': return data(op_t::I, 1, true, false);
      case 'B': return data(op_t::B, 1, true, false);
      case 'O': return data(op_t::O, 1, true, false);
      case 'Z': return data(op_t::Z, 1, true, false);
      case 'F': return data(op_t::F, 1, true, true);
      case 'D': return data(op_t::D, 1, true, true);
      case 'G': return data(op_t::G, 1, true, false);
      case 'L': return data(op_t::L, 1, true, false);
      case 'A': return data(op_t::A, 1, false, false);
      case 'E':
        if (next_is('S')) {
          skip_blanks();
          ++i;
          return data(op_t::ES, 1, true, true);
        }
        if (next_is('N')) {
          skip_blanks();
          ++i;
          return data(op_t::EN, 1, true, true);
        }
        return data(op_t::E, 1, true, true);
      default:
        return fail();
    }
  }
};

void parse_into(std::string_view layout, parsed_layout& p) {
  p = parsed_layout{};
  // Outer parentheses are optional: strip them when the first '(' closes at the end.
  std::size_t a = 0, b = layout.size();
  while (a < b && (layout[a] == ' ' || layout[a] == '\t')) ++a;
  while (b > a && (layout[b - 1] == ' ' || layout[b - 1] == '\t')) --b;
  std::size_t offset = 0;
  std::string_view body = layout.substr(a, b - a);
  offset = a;
  if (!body.empty() && body.front() == '(' && body.back() == ')') {
    int level = 0;
    char quote = 0;
    std::size_t close = std::string_view::npos;
    for (std::size_t k = 0; k < body.size(); ++k) {
      const char ch = body[k];
      if (quote) {
        if (ch == quote) quote = 0;  // a doubled quote reopens at once
        continue;
      }
      if (ch == '\'' || ch == '"') quote = ch;
      else if (ch == '(') ++level;
      else if (ch == ')' && --level == 0) {
        close = k;
        break;
      }
    }
    if (close == body.size() - 1) {
      body = body.substr(1, body.size() - 2);
      offset += 1;
    }
  }
  parser ps{body, 0, p, 0};
  if (!ps.list()) {
    p.bad_column += static_cast<int>(offset);
    p.ops.clear();
    return;
  }
  // Reversion restarts at the last top-level group, with its repeat count.
  int level = 0;
  p.reversion = 0;
  for (std::size_t k = 0; k < p.ops.size(); ++k) {
    if (p.ops[k].code == op_t::group_begin) {
      if (level == 0) p.reversion = static_cast<int>(k);
      ++level;
    } else if (p.ops[k].code == op_t::group_end) {
      --level;
    }
  }
  for (std::size_t k = static_cast<std::size_t>(p.reversion); k < p.ops.size(); ++k)
    if (p.ops[k].is_data()) p.data_after_reversion = true;
  // Width of one pass, groups repeated, for reserving the output; and the
  // work of one pass without items (texts, blanks, positions and group turns,
  // which run whether items are left or not). Real layouts stay far below the
  // limits; one beyond them (nested repeat counts, a field of millions of
  // columns) would not end in any useful time, and is refused as malformed.
  // Fields stay within the formatter's 1200-character field buffer.
  constexpr double max_work = 1.0e6, max_field = 1000, max_exponent = 100;
  double mult[64];
  int lv = 0;
  double width = 0, m = 1, work = 0;
  for (const op_t& o : p.ops) {
    switch (o.code) {
      case op_t::group_begin:
        mult[lv++] = m;
        m *= o.rep;
        work += m;
        break;
      case op_t::group_end: m = mult[--lv]; break;
      case op_t::literal: width += m * o.rep * o.len; work += m * o.rep * std::max(o.len, 1); break;
      case op_t::X:
      case op_t::TR: width += m * o.n; work += m * std::max(o.n, 1); break;
      case op_t::slash: width += m * o.rep; work += m * o.rep; break;
      default:
        if (o.is_data()) width += m * o.rep * (o.w > 0 ? o.w : 12);
        else work += m * std::max(o.n, 1);
        break;
    }
    if (o.w > max_field || o.d > max_field || o.e > max_exponent || (o.code == op_t::P && std::abs(o.n) > 1000) ||
        ((o.code == op_t::T || o.code == op_t::TL) && o.n > 100000) || work > max_work) {
      p.ops.clear();
      p.ok = false;
      p.bad_column = 1;
      return;
    }
  }
  p.width = static_cast<int>(std::min(width, 100000.0));
}

struct cache_entry {
  std::size_t hash = 0;
  std::string key;
  parsed_layout parsed;
  bool used = false;
};

}  // namespace

const parsed_layout& parse_layout_cached(std::string_view layout) {
  constexpr std::size_t cache_size = 32;
  thread_local std::array<cache_entry, cache_size> cache;
  thread_local std::size_t next_slot = 0;
  thread_local std::size_t last_hit = 0;
  const std::size_t h = std::hash<std::string_view>{}(layout);
  {
    cache_entry& e = cache[last_hit];
    if (e.used && e.hash == h && e.key == layout) return e.parsed;
  }
  for (std::size_t k = 0; k < cache_size; ++k) {
    cache_entry& e = cache[k];
    if (e.used && e.hash == h && e.key == layout) {
      last_hit = k;
      return e.parsed;
    }
  }
  cache_entry& e = cache[next_slot];
  last_hit = next_slot;
  next_slot = (next_slot + 1) % cache_size;
  e.used = true;
  e.hash = h;
  e.key.assign(layout);
  parse_into(layout, e.parsed);
  return e.parsed;
}

}  // namespace base_detail

namespace {

using base_detail::layout_op;

// Output record under construction: the current line is out[rec..], written at
// column pos (0-based); positions skipped by X/T/TR become blanks only when
// something is written after them, as in Fortran.
struct record_writer {
  std::string& out;
  std::size_t rec = 0;
  std::size_t pos = 0;

  void put(const char* p, std::size_t n) {
    const std::size_t len = out.size() - rec;
    if (pos == len) {  // the common case: appending at the end of the record
      out.append(p, n);
      pos += n;
      return;
    }
    if (pos > len) out.append(pos - len, ' ');
    const std::size_t at = rec + pos;
    const std::size_t over = std::min(n, out.size() - at);
    if (over) std::memcpy(out.data() + at, p, over);
    if (over < n) out.append(p + over, n - over);
    pos += n;
  }
  void put(std::string_view v) { put(v.data(), v.size()); }
  void fill(char c, std::size_t n) {
    const std::size_t len = out.size() - rec;
    if (pos >= len) {
      if (pos > len) out.append(pos - len, ' ');
      out.append(n, c);
      pos += n;
      return;
    }
    for (std::size_t k = 0; k < n; ++k) put(&c, 1);
  }
  void stars(int w) { fill('*', static_cast<std::size_t>(w > 0 ? w : 1)); }
  void end_record() {
    out += '\n';
    rec = out.size();
    pos = 0;
  }
};

// A small text assembled on the stack: the field before it is placed.
struct field_buf {
  char c[1200];
  std::size_t n = 0;
  void add(char ch) {
    if (n < sizeof c) c[n++] = ch;
  }
  void add(const char* p, std::size_t k) {
    for (std::size_t j = 0; j < k; ++j) add(p[j]);
  }
  void add(std::string_view v) { add(v.data(), v.size()); }
  void zeros(int k) {
    for (int j = 0; j < k; ++j) add('0');
  }
};

// Places a field of text t right-aligned in w columns (w = 0: as it is); w
// asterisks when it does not fit.
void place(record_writer& rw, const field_buf& t, int w) {
  if (w == 0) {
    rw.put(t.c, t.n);
    return;
  }
  if (t.n > static_cast<std::size_t>(w)) {
    rw.stars(w);
    return;
  }
  rw.fill(' ', static_cast<std::size_t>(w) - t.n);
  rw.put(t.c, t.n);
}

void write_integer(record_writer& rw, std::int64_t v, int w, int m, bool plus) {
  char digits[24];
  std::uint64_t u = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  auto r = std::to_chars(digits, digits + sizeof digits, u);
  std::size_t nd = static_cast<std::size_t>(r.ptr - digits);
  field_buf t;
  if (v < 0) t.add('-');
  else if (plus) t.add('+');
  if (m == 0 && v == 0) {
    nd = 0;  // Iw.0 writes a zero as blanks
    if (w == 0) {
      t.n = 0;
      t.add(' ');
    }
  } else {
    if (m > 0 && static_cast<std::size_t>(m) > nd) t.zeros(m - static_cast<int>(nd));
    t.add(digits, nd);
  }
  place(rw, t, w);
}

// Binary, octal and hexadecimal integer output (two's complement bits of the value).
void write_radix(record_writer& rw, std::int64_t v, int w, int m, int base) {
  char digits[80];
  std::uint64_t u = static_cast<std::uint64_t>(v);
  if (v >= INT32_MIN && v <= INT32_MAX) u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
  auto r = std::to_chars(digits, digits + sizeof digits, u, base);
  std::size_t nd = static_cast<std::size_t>(r.ptr - digits);
  for (std::size_t k = 0; k < nd; ++k) digits[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(digits[k])));
  field_buf t;
  if (m == 0 && v == 0) {
    nd = 0;
  } else {
    if (m > 0 && static_cast<std::size_t>(m) > nd) t.zeros(m - static_cast<int>(nd));
    t.add(digits, nd);
  }
  place(rw, t, w);
}

// Infinity and NaN as gfortran writes them in a real field.
void write_special(record_writer& rw, double v, int w, bool plus) {
  field_buf t;
  if (std::isnan(v)) {
    t.add("NaN");
  } else {
    const bool sign = std::signbit(v) || plus;
    const int room = w == 0 ? 9 : w;
    if (sign) t.add(std::signbit(v) ? '-' : '+');
    if (room >= (sign ? 9 : 8)) t.add("Infinity");
    else t.add("Inf");
  }
  place(rw, t, w);
}

// Fixed point: Fw.d with scale factor k (value times 10**k), as text in t.
// Returns false when the number cannot be written at all (asterisks).
bool fixed_text(field_buf& t, double v, int w, int d, int k, bool plus) {
  const bool neg = std::signbit(v);
  const double a = std::fabs(v);
  char buf[1100];
  int prec = d + k;
  std::size_t nd = 0;
  char digits[1100];
  int point = 0;  // digits[0..point) are the integer part
  if (prec >= 0) {
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, prec);
    if (r.ec != std::errc()) return false;
    for (char* p = buf; p < r.ptr; ++p) {
      if (*p == '.') point = static_cast<int>(nd);
      else digits[nd++] = *p;
    }
    if (prec == 0) point = static_cast<int>(nd);
    point += k;
  } else {
    // Rounding to a position left of the units (large negative scale factor):
    // round the integer digits half away from zero.
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, 0);
    if (r.ec != std::errc()) return false;
    nd = static_cast<std::size_t>(r.ptr - buf);
    std::memcpy(digits, buf, nd);
    const int drop = -prec;
    if (static_cast<int>(nd) <= drop) {
      const bool up = static_cast<int>(nd) == drop && digits[0] >= '5';
      nd = 1;
      digits[0] = up ? '1' : '0';
    } else {
      const bool up = digits[nd - static_cast<std::size_t>(drop)] >= '5';
      nd -= static_cast<std::size_t>(drop);
      if (up) {
        std::size_t j = nd;
        while (j > 0 && digits[j - 1] == '9') digits[--j] = '0';
        if (j == 0) {
          std::memmove(digits + 1, digits, nd);
          digits[0] = '1';
          ++nd;
        } else {
          ++digits[j - 1];
        }
      }
    }
    point = static_cast<int>(nd) - d;  // the kept digits are units of 10**(-d) after scaling
  }
  // digits with the decimal point after `point` digits (point may be <= 0 or > nd).
  if (neg) t.add('-');
  else if (plus) t.add('+');
  // Integer part without leading zeros.
  std::size_t first = 0;
  const std::size_t int_len = point > 0 ? std::min<std::size_t>(static_cast<std::size_t>(point), nd) : 0;
  while (first < int_len && digits[first] == '0') ++first;
  const std::size_t sign_n = t.n;
  if (first < int_len) {
    t.add(digits + first, int_len - first);
    if (point > static_cast<int>(nd)) t.zeros(point - static_cast<int>(nd));
  }
  const bool no_int = t.n == sign_n;
  // The fraction: d digits.
  const std::size_t int_chars = t.n;
  t.add('.');
  int written = 0;
  if (point < 0) {
    const int z = std::min(d, -point);
    t.zeros(z);
    written = z;
  }
  for (std::size_t j = point > 0 ? static_cast<std::size_t>(point) : 0; j < nd && written < d; ++j, ++written)
    t.add(digits[j]);
  t.zeros(d - written);
  // The zero before the point is written when the field has room for it (not
  // in a minimal-width F0.d field, as gfortran does).
  // With no decimals the zero is the only digit and always written.
  if (no_int && (d == 0 || (w != 0 && t.n < static_cast<std::size_t>(w)))) {
    std::memmove(t.c + int_chars + 1, t.c + int_chars, t.n - int_chars);
    t.c[int_chars] = '0';
    ++t.n;
  }
  return true;
}

void write_fixed(record_writer& rw, double v, int w, int d, int k, bool plus) {
  if (!std::isfinite(v)) return write_special(rw, v, w, plus);
  field_buf t;
  if (!fixed_text(t, v, w, d, k, plus)) return rw.stars(w);
  place(rw, t, w);
}

// Exponent forms: E and D (scale factor k), ES (one digit before the point).
// Rounds a (> 0) to sig significant digits: the digits and the decimal
// exponent of the first one. Returns false when sig is out of reach.
bool significant_digits(double a, int sig, char* digits, int& x) {
  char buf[1100];
  auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, sig - 1);
  if (r.ec != std::errc()) return false;
  int nd = 0;
  const char* p = buf;
  for (; p < r.ptr && *p != 'e'; ++p)
    if (*p != '.') digits[nd++] = *p;
  x = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, x);
  return true;
}

// mode: 'E' (E and D, scale factor k), 'S' (ES), 'N' (EN, exponent a multiple of 3).
void write_exponent(record_writer& rw, double v, int w, int d, int e, int k, char letter, char mode, bool plus) {
  if (!std::isfinite(v)) return write_special(rw, v, w, plus);
  const bool scientific = mode != 'E';
  const bool neg = std::signbit(v);
  const double a = std::fabs(v);
  int sig = scientific ? d + 1 : (k <= 0 ? d + k : d + 1);
  if (sig <= 0 || sig > 1000 || (!scientific && k > d + 1)) return rw.stars(w);
  char digits[1100];
  int x = 0;  // decimal exponent of digits[0]
  if (a == 0) {
    std::memset(digits, '0', static_cast<std::size_t>(sig));
  } else if (mode == 'N') {
    // 1 to 3 digits before the point: their count follows the exponent, which
    // rounding may carry to the next power of ten.
    if (!significant_digits(a, 40, digits, x)) return rw.stars(w);
    k = ((x % 3) + 3) % 3 + 1;
    sig = k + d;
    int x1 = 0;
    if (sig > 1000 || !significant_digits(a, sig, digits, x1)) return rw.stars(w);
    if (x1 != x) {
      x = x1;
      k = ((x % 3) + 3) % 3 + 1;
      sig = k + d;
      digits[0] = '1';
      std::memset(digits + 1, '0', static_cast<std::size_t>(sig - 1));
    }
  } else if (!significant_digits(a, sig, digits, x)) {
    return rw.stars(w);
  }
  if (mode == 'N' && a == 0) k = 1;
  // Displayed exponent.
  int shown;
  if (mode == 'S') shown = x;
  else if (mode == 'N') shown = a == 0 ? 0 : x - (k - 1);
  else shown = (a == 0) ? 0 : x + 1 - k;
  field_buf t;
  if (neg) t.add('-');
  else if (plus) t.add('+');
  const std::size_t lead_at = t.n;
  bool lead_zero_possible = false;
  if (mode == 'S') {
    t.add(digits[0]);
    t.add('.');
    t.add(digits + 1, static_cast<std::size_t>(sig - 1));
  } else if (mode == 'N') {
    t.add(digits, static_cast<std::size_t>(k));
    t.add('.');
    t.add(digits + k, static_cast<std::size_t>(d));
  } else if (k <= 0) {
    lead_zero_possible = true;
    t.add('.');
    t.zeros(-k);
    t.add(digits, static_cast<std::size_t>(sig));
  } else {
    t.add(digits, static_cast<std::size_t>(k));
    t.add('.');
    t.add(digits + k, static_cast<std::size_t>(sig - k));
  }
  const int ax = shown < 0 ? -shown : shown;
  // The exponent field: its letter, sign and e digits (e may exceed the ten
  // digits of any exponent: the field is then padded with zeros).
  std::string ex;
  if (e > 0) {
    int lim = 1;
    for (int j = 0; j < e && lim < 1000000000; ++j) lim *= 10;
    if (ax >= lim) return rw.stars(w);
    ex += letter == 'D' ? 'D' : 'E';
    ex += shown < 0 ? '-' : '+';
    char tmp[12];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, ax);
    const int nd = static_cast<int>(r.ptr - tmp);
    for (int j = nd; j < e; ++j) ex += '0';
    for (int j = 0; j < nd; ++j) ex += tmp[j];
  } else {
    if (ax > 999) return rw.stars(w);
    if (ax <= 99) ex += letter;
    ex += shown < 0 ? '-' : '+';
    char tmp[12];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, ax);
    const int nd = static_cast<int>(r.ptr - tmp);
    for (int j = nd; j < 2; ++j) ex += '0';
    for (int j = 0; j < nd; ++j) ex += tmp[j];
  }
  t.add(ex.data(), ex.size());
  if (lead_zero_possible && (w == 0 || t.n < static_cast<std::size_t>(w)) && t.n < sizeof t.c) {
    std::memmove(t.c + lead_at + 1, t.c + lead_at, t.n - lead_at);
    t.c[lead_at] = '0';
    ++t.n;
  }
  place(rw, t, w);
}

// Bound b(s) = 10**s - 0.5*10**(s-d) of the G ranges, as the nearest value of
// the item's precision (the value is compared in its own precision, as gfortran
// does, so that 9.9995 itself falls in the next range up).
double g_bound(int s, int d, bool single) {
  constexpr int max_d = 24;
  thread_local double table[2][max_d + 1][max_d + 3];
  thread_local bool have[2][max_d + 1];
  auto compute = [&](int ss) {
    char b[64];
    int n = 0;
    for (int j = 0; j < d && n < 40; ++j) b[n++] = '9';
    b[n++] = '5';
    b[n++] = 'e';
    auto r = std::to_chars(b + n, b + sizeof b, ss - d - 1);
    double v = 0;
    if (single) {
      float f = 0;
      std::from_chars(b, r.ptr, f);
      v = f;
    } else {
      std::from_chars(b, r.ptr, v);
    }
    return v;
  };
  if (d > max_d) return compute(s);
  if (!have[single][d]) {
    for (int ss = -1; ss <= d; ++ss) table[single][d][ss + 1] = compute(ss);
    have[single][d] = true;
  }
  return table[single][d][s + 1];
}

// Gw.d(Ee): fixed point in the first w - n columns followed by n blanks when
// 0.1 - 0.5*10**(-d-1) <= |v| < 10**d - 0.5 (or v is zero), else Ew.d(Ee).
void write_general(record_writer& rw, double v, bool single, int w, int d, int e, int k, bool plus) {
  if (!std::isfinite(v)) return write_special(rw, v, w, plus);
  if (d <= 0) return write_exponent(rw, v, w, d, e, k, 'E', 'E', plus);
  const int n = e > 0 ? e + 2 : 4;
  const double a = std::fabs(v);
  int fixed_decimals = -1;
  if (a == 0) {
    fixed_decimals = d - 1;
  } else if (a >= g_bound(-1, d, single) && a < g_bound(d, d, single)) {
    int s = 0;
    while (s < d && a >= g_bound(s, d, single)) ++s;
    fixed_decimals = d - s;
  }
  if (fixed_decimals < 0) return write_exponent(rw, v, w, d, e, k, 'E', 'E', plus);
  field_buf t;
  const int fw = w == 0 ? 0 : w - n;
  if (fw <= 0 && w != 0) return rw.stars(w);
  if (!fixed_text(t, v, fw, fixed_decimals, 0, plus)) return rw.stars(w);
  if (w != 0 && t.n > static_cast<std::size_t>(fw)) return rw.stars(w);
  if (w != 0) rw.fill(' ', static_cast<std::size_t>(fw) - t.n);
  rw.put(t.c, t.n);
  if (w != 0) rw.fill(' ', static_cast<std::size_t>(n));
}

void write_logical(record_writer& rw, bool b, int w) {
  const int ww = w <= 0 ? 1 : w;
  rw.fill(' ', static_cast<std::size_t>(ww - 1));
  rw.put(b ? "T" : "F", 1);
}

void write_text(record_writer& rw, std::string_view s, int w) {
  if (w < 0) return rw.put(s);
  const std::size_t ww = static_cast<std::size_t>(w);
  if (s.size() >= ww) return rw.put(s.data(), ww);
  rw.fill(' ', ww - s.size());
  rw.put(s);
}

struct interpreter {
  const base_detail::parsed_layout& L;
  std::span<const fitem> items;
  record_writer rw;
  std::size_t next = 0;
  int scale = 0;
  bool plus = false;
  bool apart = false;  // numbers kept apart (format_items_apart)
  std::size_t field_end = std::string::npos;  // where the last number or Aw field ends in the output

  // A number's field; kept apart, a field that would be asterisks or touch
  // the character before it is widened until it has a blank before it.
  void emit(const layout_op& o, const fitem& it) {
    if (!apart) return emit_field(o, it);
    using C = layout_op;
    const bool number = it.kind == fitem::integer || it.kind == fitem::real_sp || it.kind == fitem::real_dp;
    const bool numeric = o.code == C::I || o.code == C::F || o.code == C::E || o.code == C::ES || o.code == C::EN ||
                         o.code == C::D || o.code == C::G;
    const std::size_t at = rw.rec + rw.pos;
    const bool fits_kind = o.code != C::I || it.kind == fitem::integer;  // else asterisks at any width
    if (!number || !numeric || !fits_kind || o.w <= 0 || at < rw.out.size()) {
      emit_field(o, it);
      // A text in a field of its own width (a label in A4) is a field a
      // number must not run into; a text as long as it is (A) is laid out so.
      if (o.code == C::A && o.w > 0 && at == rw.out.size() - static_cast<std::size_t>(o.w))
        field_end = rw.out.size();
      return;
    }
    const std::size_t start = rw.pos;
    // Only a field written right before can run into this one: a number
    // after a text or a literal ("(1-15)") is laid out so.
    const bool after_text = start > 0 && at == rw.out.size() && at == field_end && rw.out.back() != ' ';
    layout_op wide = o;
    for (;;) {
      emit_field(wide, it);
      const std::string_view field(rw.out.data() + at, rw.out.size() - at);
      const bool starred = field.find('*') != std::string_view::npos;
      // A field that fits is kept where nothing comes before it; a widened
      // one always has its blank.
      const bool kept = field.empty() || field.front() == ' ' || (!after_text && wide.w == o.w);
      if ((!starred && kept) || wide.w >= o.w + 64) {
        field_end = rw.out.size();
        return;
      }
      rw.out.resize(at);
      rw.pos = start;
      ++wide.w;
    }
  }

  void emit_field(const layout_op& o, const fitem& it) {
    using C = layout_op;
    const bool real = it.kind == fitem::real_sp || it.kind == fitem::real_dp;
    switch (o.code) {
      case C::I:
        if (it.kind == fitem::integer) return write_integer(rw, it.i, o.w, o.d, plus);
        return rw.stars(o.w);
      case C::B:
      case C::O:
      case C::Z:
        if (it.kind == fitem::integer)
          return write_radix(rw, it.i, o.w, o.d, o.code == C::B ? 2 : o.code == C::O ? 8 : 16);
        return rw.stars(o.w);
      case C::F:
      case C::E:
      case C::ES:
      case C::EN:
      case C::D: {
        if (!real && it.kind != fitem::integer) return rw.stars(o.w);
        const double v = real ? it.d : static_cast<double>(it.i);
        if (o.code == C::F) return write_fixed(rw, v, o.w, o.d, scale, plus);
        if (o.code == C::ES) return write_exponent(rw, v, o.w, o.d, o.e, 0, 'E', 'S', plus);
        if (o.code == C::EN) return write_exponent(rw, v, o.w, o.d, o.e, 0, 'E', 'N', plus);
        return write_exponent(rw, v, o.w, o.d, o.e, scale, o.code == C::D ? 'D' : 'E', 'E', plus);
      }
      case C::G:
        switch (it.kind) {
          case fitem::integer: return write_integer(rw, it.i, o.w, -1, plus);
          case fitem::logical: return write_logical(rw, it.i != 0, o.w);
          case fitem::character: return write_text(rw, it.s, o.w);
          default:
            if (o.d < 0) return rw.stars(o.w);
            return write_general(rw, it.d, it.kind == fitem::real_sp, o.w, o.d, o.e, scale, plus);
        }
      case C::L:
        if (it.kind == fitem::logical) return write_logical(rw, it.i != 0, o.w);
        return rw.stars(o.w);
      case C::A:
        if (it.kind == fitem::character) return write_text(rw, it.s, o.w);
        return rw.stars(o.w < 0 ? 1 : o.w);
      default:
        return;
    }
  }

  // Runs the ops from index start to the end of the layout. Returns false when
  // output stopped for want of items.
  bool run(std::size_t start) {
    using C = layout_op;
    struct level {
      std::size_t begin;
      int left;
    };
    level stack[64];
    int depth = 0;
    const std::vector<layout_op>& ops = L.ops;
    std::size_t i = start;
    while (i < ops.size()) {
      const layout_op& o = ops[i];
      if (o.is_data()) {
        for (int r = 0; r < o.rep; ++r) {
          if (next >= items.size()) return false;
          emit(o, items[next++]);
        }
        ++i;
        continue;
      }
      switch (o.code) {
        case C::group_begin:
          stack[depth++] = {i, o.rep};
          break;
        case C::group_end:
          if (depth > 0 && --stack[depth - 1].left > 0) {
            i = stack[depth - 1].begin;
          } else if (depth > 0) {
            --depth;
          }
          break;
        case C::literal:
          for (int r = 0; r < o.rep; ++r)
            rw.put(L.literals.data() + o.n, static_cast<std::size_t>(o.len));
          break;
        case C::slash:
          for (int r = 0; r < o.rep; ++r) rw.end_record();
          break;
        case C::colon:
          if (next >= items.size()) return false;
          break;
        case C::X:
        case C::TR:
          rw.pos += static_cast<std::size_t>(o.n);
          break;
        case C::TL:
          rw.pos = rw.pos > static_cast<std::size_t>(o.n) ? rw.pos - static_cast<std::size_t>(o.n) : 0;
          break;
        case C::T:
          rw.pos = static_cast<std::size_t>(o.n - 1);
          break;
        case C::P:
          scale = o.n;
          break;
        case C::S:
        case C::SS:
          plus = false;
          break;
        case C::SP:
          plus = true;
          break;
        default:
          break;
      }
      ++i;
    }
    return true;
  }
};

}  // namespace

namespace {
std::string format_with(std::string_view layout, std::span<const fitem> items, bool apart) {
  const base_detail::parsed_layout& L = base_detail::parse_layout_cached(layout);
  std::string out;
  if (!L.ok) {
    out.reserve(layout.size() + 16);
    out += "<bad layout: ";
    out += layout;
    out += ">\n";
    return out;
  }
  out.reserve(static_cast<std::size_t>(L.width) + 1);
  interpreter in{L, items, record_writer{out}};
  in.apart = apart;
  bool more = in.run(0);
  while (more && in.next < items.size() && L.data_after_reversion) {
    in.rw.end_record();
    more = in.run(static_cast<std::size_t>(L.reversion));
  }
  in.rw.end_record();
  return out;
}

}  // namespace

std::string format_items(std::string_view layout, std::span<const fitem> items) {
  return format_with(layout, items, false);
}

std::string format_items_apart(std::string_view layout, std::span<const fitem> items) {
  return format_with(layout, items, true);
}

std::string shortest_real(double v, bool single) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  char buf[64];
  std::to_chars_result r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
                                  : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  // buf holds [-]d[.ddd]e(+|-)xx: split into digits and exponent.
  const char* p = buf;
  std::string out;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  char digits[40];
  int nd = 0;
  for (; p < r.ptr && *p != 'e'; ++p)
    if (*p != '.') digits[nd++] = *p;
  int x = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, x);
  if (v == 0) x = 0;
  if (x >= -4 && x < 9) {
    if (x >= 0) {
      for (int j = 0; j <= x; ++j) out += j < nd ? digits[j] : '0';
      out += '.';
      if (nd > x + 1) out.append(digits + x + 1, static_cast<std::size_t>(nd - x - 1));
      else out += '0';
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-x - 1), '0');
      out.append(digits, static_cast<std::size_t>(nd));
    }
    return out;
  }
  out += digits[0];
  out += '.';
  if (nd > 1) out.append(digits + 1, static_cast<std::size_t>(nd - 1));
  else out += '0';
  out += 'E';
  out += x < 0 ? '-' : '+';
  const int ax = x < 0 ? -x : x;
  if (ax < 10) out += '0';
  out += std::to_string(ax);
  return out;
}

std::string format_free(std::span<const fitem> items) {
  std::string out;
  out.reserve(16 * items.size() + 2);
  for (const fitem& it : items) {
    out += ' ';
    switch (it.kind) {
      case fitem::integer: {
        char b[24];
        auto r = std::to_chars(b, b + sizeof b, it.i);
        out.append(b, r.ptr);
        break;
      }
      case fitem::real_sp: out += shortest_real(it.d, true); break;
      case fitem::real_dp: out += shortest_real(it.d, false); break;
      case fitem::logical: out += it.i ? 'T' : 'F'; break;
      case fitem::character: out += it.s; break;
    }
  }
  if (items.empty()) out += ' ';
  out += '\n';
  return out;
}
