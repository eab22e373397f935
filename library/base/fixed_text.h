// fixed_text: blank-padded texts of a declared length, as the library's records hold them.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace base_detail {
// Length of s without its trailing blanks.
constexpr std::size_t len_trim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}
}  // namespace base_detail

// Length of s without trailing blanks (Fortran LEN_TRIM).
constexpr std::size_t len_trim(std::string_view s) { return base_detail::len_trim(s); }
// s without trailing blanks.
constexpr std::string_view trim_right(std::string_view s) { return s.substr(0, len_trim(s)); }
// s without leading and trailing blanks.
constexpr std::string_view trim_both(std::string_view s) {
  s = trim_right(s);
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}
// Equality that ignores trailing blanks on both sides (Fortran character comparison).
constexpr bool equal_text(std::string_view a, std::string_view b) { return trim_right(a) == trim_right(b); }

// A text of exactly N characters. Assignment cuts or blank-pads to N; comparison
// ignores trailing blanks, as in Fortran.
template <std::size_t N>
struct text {
  std::array<char, N> c{};

  constexpr text() { c.fill(' '); }
  constexpr text(std::string_view s) { assign(s); }  // NOLINT: implicit like a Fortran assignment
  constexpr text(const char* s) { assign(std::string_view(s)); }
  text(const std::string& s) { assign(std::string_view(s)); }  // NOLINT
  template <std::size_t M>
  constexpr text(const text<M>& o) { assign(o.view()); }

  constexpr void assign(std::string_view s) {
    const std::size_t n = std::min(N, s.size());
    for (std::size_t i = 0; i < n; ++i) c[i] = s[i];
    for (std::size_t i = n; i < N; ++i) c[i] = ' ';
  }
  constexpr text& operator=(std::string_view s) { assign(s); return *this; }
  constexpr text& operator=(const char* s) { assign(std::string_view(s)); return *this; }
  text& operator=(const std::string& s) { assign(std::string_view(s)); return *this; }
  template <std::size_t M>
  constexpr text& operator=(const text<M>& o) { assign(o.view()); return *this; }

  static constexpr std::size_t size() { return N; }
  // All N characters, trailing blanks included.
  constexpr std::string_view view() const { return std::string_view(c.data(), N); }
  // The text without its trailing blanks.
  constexpr std::string_view trimmed() const { return trim_right(view()); }
  std::string str() const { return std::string(trimmed()); }
  constexpr std::size_t len_trim() const { return ::len_trim(view()); }
  constexpr bool blank() const { return len_trim() == 0; }
  constexpr void clear() { c.fill(' '); }

  constexpr char& operator[](std::size_t i) { return c[i]; }
  constexpr char operator[](std::size_t i) const { return c[i]; }
  char* data() { return c.data(); }
  const char* data() const { return c.data(); }

  // Fortran substring t(i:j), 1-based and inclusive.
  constexpr std::string_view sub(std::size_t i, std::size_t j) const {
    if (i < 1) i = 1;
    if (j > N) j = N;
    return i > j ? std::string_view() : view().substr(i - 1, j - i + 1);
  }

  friend constexpr bool operator==(const text& a, std::string_view b) { return equal_text(a.view(), b); }
  friend constexpr bool operator==(const text& a, const char* b) { return equal_text(a.view(), b); }
  template <std::size_t M>
  friend constexpr bool operator==(const text& a, const text<M>& b) { return equal_text(a.view(), b.view()); }
};

// Writes s into the fixed field dst of n characters: cut or blank-padded.
inline void assign_field(char* dst, std::size_t n, std::string_view s) {
  const std::size_t k = std::min(n, s.size());
  std::copy_n(s.data(), k, dst);
  std::fill(dst + k, dst + n, ' ');
}

// A std::string of exactly n characters holding s, cut or blank-padded.
inline std::string padded(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(n, s.size())));
  r.resize(n, ' ');
  return r;
}
