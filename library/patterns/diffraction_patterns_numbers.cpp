// Numbers of the data lines read straight from the line, without copies.
//
// Almost every data line of a pattern file holds plain decimal numbers
// separated by blanks. Those are read here with std::from_chars (correctly
// rounded, as the general readers of base/fortran_read round): the value is
// the same float to the bit. Anything else (a comma, a D exponent, a repeat
// count, blanks inside a fixed field, a value out of range) makes the caller
// fall back to the general reader, which then gives its own value or error.
#include <charconv>

#include "patterns/diffraction_patterns_mod.h"

namespace diffpatt_detail {

namespace {
bool digit(char c) { return c >= '0' && c <= '9'; }
bool blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

bool plain_real(std::string_view t, float& v) {
  // Longer texts are left to the general reader (its digit buffer decides).
  if (t.empty() || t.size() > 64) return false;
  std::size_t i = 0;
  const bool plus = t[0] == '+';
  if (plus || t[0] == '-') ++i;
  std::size_t digits = 0;
  while (i < t.size() && digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t e = 0;
    while (i < t.size() && digit(t[i])) ++i, ++e;
    if (e == 0) return false;
  }
  if (i != t.size()) return false;
  const char* end = t.data() + t.size();
  float r = 0;
  const auto res = std::from_chars(t.data() + (plus ? 1 : 0), end, r);
  if (res.ec != std::errc() || res.ptr != end) return false;
  v = r;
  return true;
}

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
    if (!plain_real(line.substr(b, i - b), out[k])) return false;
  }
  return true;
}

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
    if (!plain_real(f.substr(a, b - a), v)) return false;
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
    if (!plain_real(text.substr(b, i - b), out[k])) break;
    ++k;
  }
  return k;
}

}  // namespace diffpatt_detail
