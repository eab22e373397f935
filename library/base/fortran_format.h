// fortran_format: the one formatter of every listing of the suite, with the
// edit descriptors of Fortran formatted output.
//
// Layouts are written as in Fortran, with or without the outer parentheses:
//   "(1x,'Cell:',3F10.4,2x,A)"   "I5,F8.3"   "(78('+'))"   "(/,' Total',I8)"
// Descriptors: Iw Iw.m, Fw.d, Ew.d Ew.dEe, ESw.d, Dw.d, Gw.d Gw.dEe, Lw, Aw A,
// nX, Tn TLn TRn, kP, S SP SS, BN BZ (ignored on output), '/' ':' and quoted
// texts ('...' or "..." with doubled quotes inside), repeat counts before a
// descriptor or a parenthesised group. As in Fortran:
//   - a value too wide for its field is written as w asterisks;
//   - output stops at the first data descriptor for which no item is left
//     (texts and blanks before it are written), or at ':' when no item is left;
//   - when items remain at the end of the layout, a new line starts and the
//     layout is taken again from the last top-level group (or from its start);
//   - every line ends with "\n"; "/" ends the current line.
// Reals are formatted from their exact binary value, rounded to nearest
// (ties away from zero), as gfortran does; a float item keeps its single
// precision (G and list-directed output use its own digits).
//
// List-directed ("free format") output, the suite's dialect: a line is one blank
// followed by the items separated by one blank; integers as decimal digits,
// reals in the shortest form that reads back to the same value of their own
// precision (fixed point for 1e-4 <= |x| < 1e9, else exponent form "1.5E-07"),
// texts as they are (trailing blanks kept), logicals as T or F.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/fixed_text.h"  // text<N> items

// One item of an output list.
struct fitem {
  enum kind_t : unsigned char { integer, real_sp, real_dp, logical, character } kind = integer;
  std::int64_t i = 0;
  double d = 0;
  std::string_view s;

  fitem() = default;
  fitem(int v) : kind(integer), i(v) {}             // NOLINT
  fitem(long v) : kind(integer), i(v) {}            // NOLINT
  fitem(long long v) : kind(integer), i(v) {}       // NOLINT
  fitem(unsigned v) : kind(integer), i(v) {}        // NOLINT
  fitem(std::size_t v) : kind(integer), i(static_cast<std::int64_t>(v)) {}  // NOLINT
  fitem(float v) : kind(real_sp), d(v) {}           // NOLINT
  fitem(double v) : kind(real_dp), d(v) {}          // NOLINT
  fitem(bool v) : kind(logical), i(v ? 1 : 0) {}    // NOLINT
  fitem(std::string_view v) : kind(character), s(v) {}  // NOLINT
  fitem(const char* v) : kind(character), s(v) {}       // NOLINT
  fitem(const std::string& v) : kind(character), s(v) {}  // NOLINT
  template <std::size_t N>
  fitem(const text<N>& v) : kind(character), s(v.view()) {}  // NOLINT
};

// Formats the items with the layout. Returns the lines, each ending with "\n".
// A malformed layout gives the text "<bad layout: ...>" in place of the output,
// so that a programming error shows in the listing instead of passing silently.
std::string format_items(std::string_view layout, std::span<const fitem> items);

// List-directed output of the items: one line, ending with "\n".
std::string format_free(std::span<const fitem> items);

// Shortest text of a real that reads back to the same value in its precision.
std::string shortest_real(double v, bool single);

namespace base_detail {
template <class T>
void push_items(std::vector<fitem>& out, const T& v) {
  if constexpr (std::is_convertible_v<const T&, std::string_view> || std::is_convertible_v<const T&, fitem>) {
    out.emplace_back(v);
  } else {
    for (const auto& e : v) push_items(out, e);  // arrays, vectors, spans: item by item
  }
}
}  // namespace base_detail

// ffmt("(1x,A,3F10.4)", "Cell:", cell): items may be scalars, texts, or ranges
// of them (expanded item by item, as a Fortran array in an output list).
template <class... Args>
std::string ffmt(std::string_view layout, const Args&... args) {
  std::vector<fitem> items;
  (base_detail::push_items(items, args), ...);
  return format_items(layout, items);
}

// free_fmt(a, b, ...): list-directed output line.
template <class... Args>
std::string free_fmt(const Args&... args) {
  std::vector<fitem> items;
  (base_detail::push_items(items, args), ...);
  return format_free(items);
}
