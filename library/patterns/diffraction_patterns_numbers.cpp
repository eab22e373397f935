// Numbers of the data lines read straight from the line, without copies.
//
// Almost every data line of a pattern file holds plain decimal numbers
// separated by blanks. Those are read here with std::from_chars (correctly
// rounded, as the general readers of base/fortran_read round): the value is
// the same float to the bit. Anything else (a comma, a D exponent, a repeat
// count, blanks inside a fixed field, a value out of range) makes the caller
// fall back to the general reader, which then gives its own value or error.
#include <charconv>
#include <cstdint>

#include "patterns/diffraction_patterns_mod.h"

namespace diffpatt_detail {

namespace {
bool digit(char c) { return c >= '0' && c <= '9'; }
bool blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

namespace {
[[gnu::always_inline]] inline bool real_of(std::string_view t, float& v) {
  // Longer texts are left to the general reader (its digit buffer decides).
  if (t.empty() || t.size() > 64) return false;
  const char* p = t.data();
  const char* const end = p + t.size();
  const bool plus = *p == '+', minus = *p == '-';
  if (plus || minus) ++p;
  // The digits as an integer m times 10**e; m is exact up to 19 digits.
  std::uint64_t m = 0;
  int e = 0;
  const char* const first = p;
  while (p < end && *p == '0') ++p;  // leading zeros carry nothing
  const char* s = p;
  while (p < end && digit(*p)) m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
  std::ptrdiff_t significant = p - s;
  bool any = p > first;
  if (p < end && *p == '.') {
    const char* const f = ++p;
    if (significant == 0)
      while (p < end && *p == '0') ++p;  // zeros after the point, before the first digit
    s = p;
    while (p < end && digit(*p)) m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
    significant += p - s;
    e -= static_cast<int>(p - f);
    any = any || p > f;
  }
  if (!any) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* const x0 = p;
    int x = 0;
    while (p < end && digit(*p)) {
      if (x < 10000) x = x * 10 + (*p - '0');
      ++p;
    }
    if (p == x0) return false;
    e += negative ? -x : x;
  }
  if (p != end) return false;
  // Exact integers up to 2**24 and powers of ten up to 10**10 are floats, so
  // one multiplication or division rounds correctly: the float from_chars gives.
  if (significant <= 19) {
    while (m > (1u << 24) && m % 10 == 0) m /= 10, ++e;
    if (m <= (1u << 24) && e >= -10 && e <= 10) {
      static constexpr float tens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
      const float a = static_cast<float>(m);
      const float r = m == 0 ? 0.0f : e >= 0 ? a * tens[e] : a / tens[-e];
      v = minus ? -r : r;
      return true;
    }
  }
  float r = 0;
  const auto res = std::from_chars(t.data() + (plus ? 1 : 0), end, r);
  if (res.ec != std::errc() || res.ptr != end) return false;
  v = r;
  return true;
}
}  // namespace

bool plain_real(std::string_view t, float& v) { return real_of(t, v); }

bool plain_fields(std::string_view line, std::span<float> out) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < out.size(); ++k) {
    const std::size_t start = i;
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size()) {
      // The first field must be there; later ones missing read as zero.
      if (k == 0) return false;
      for (; k < out.size(); ++k) out[k] = 0.0f;
      return true;
    }
    if (k > 0 && i == start) return false;  // no separator before the field
    const std::size_t b = i;
    while (i < line.size() && !blank(line[i])) ++i;
    if (!real_of(line.substr(b, i - b), out[k])) return false;
  }
  return true;
}

namespace {
// A field of at most 19 characters holding [sign] digits [. digits]: its
// digits fit m whole, leading zeros and all. False for anything else.
[[gnu::always_inline]] inline bool short_decimal(std::string_view t, float& v) {
  const char* p = t.data();
  const char* const end = p + t.size();
  const bool minus = *p == '-';
  if (minus || *p == '+') ++p;
  std::uint64_t m = 0;
  int fraction = -1;  // digits after the point, -1 before it
  const char* const first = p;
  for (; p < end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
    if (d < 10) {
      m = m * 10 + d;
      fraction += fraction >= 0;
    } else if (*p == '.' && fraction < 0) {
      fraction = 0;
    } else {
      return false;
    }
  }
  if (p - first == (fraction >= 0 ? 1 : 0) || m > (1u << 24) || fraction > 10) return false;
  static constexpr float tens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  const float a = static_cast<float>(m);
  const float r = fraction > 0 ? a / tens[fraction] : a;
  v = minus ? -r : r;
  return true;
}
}  // namespace

bool plain_columns(std::string_view line, std::size_t width, std::size_t skip, std::span<float> out) {
  std::size_t at = 0;
  for (float& v : out) {
    std::string_view f = at < line.size() ? line.substr(at, width) : std::string_view();
    at += width + skip;
    std::size_t a = 0, b = f.size();
    while (a < b && blank(f[a])) ++a;
    while (b > a && blank(f[b - 1])) --b;
    if (a == b) {
      v = 0.0f;  // an all-blank field reads as zero
      continue;
    }
    const std::string_view t = f.substr(a, b - a);
    if ((t.size() > 19 || !short_decimal(t, v)) && !real_of(t, v)) return false;
  }
  return true;
}

std::size_t plain_list(std::string_view text, std::span<float> out) {
  std::size_t i = 0, k = 0;
  while (k < out.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    const std::size_t b = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (!real_of(text.substr(b, i - b), out[k])) break;
    ++k;
  }
  return k;
}

}  // namespace diffpatt_detail
