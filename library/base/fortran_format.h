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
// Reals are formatted from their exact binary value, rounded to nearest with
// ties to even (0.125 in F5.2 is " 0.12", 2.5 in F3.0 is " 2.", 0.375 in F5.2
// is " 0.38"), as gfortran does; a float item keeps its single precision. The
// sign of a negative value (or negative zero) is written even when it rounds to
// zero ("  -0.0"). The zero before the point is left out when the field has no
// room for it (-.5000) and in F0.d. Gw.d (Gw.dEe) writes N = |x| in fixed point
// with d significant digits in the first w - n columns followed by n blanks
// (n = 4, or e + 2) when N is 0 (d - 1 decimals) or 0.1 - 0.5*10**(-d-1) <= N
// < 10**d - 0.5, the bounds taken in the item's own precision (so 9.9995 is in
// the range of 10.00); else it writes Ew.d (Ew.dEe). Infinity and NaN are
// written as gfortran does ("Infinity", "-Inf", "NaN", right-aligned).
// Positioning follows the language: T and TL may move left into any column of
// the record, later output overwrites; skipped columns at the end of a record
// are not written. An item of the wrong kind for its descriptor is written as
// asterisks, except an integer in a real field (converted) and any item under G.
// Also accepted: EN, Bw/Ow/Zw, nH texts, a repeat count on a quoted text.
// Refused as malformed (no real layout comes near): a width or a number of
// decimals above 1000, more than 100 exponent digits, a position beyond
// column 100000, a scale factor beyond 1000, and a layout one pass of which, items
// aside, would write more than a million texts, blanks and positions (nested
// repeat counts such as "(100000000(100000000('x')))").
//
// List-directed ("free format") output, the suite's dialect: a line is one blank
// followed by the items separated by one blank; integers as decimal digits,
// reals in the shortest form that reads back to the same value of their own
// precision: when that shortest decimal d.ddd*10**x has -4 <= x <= 8, in fixed
// point with at least one digit on each side of the point ("0.0001", "3.5",
// "100.0", "123456790.0" for the float 123456789), else as d.ddd, "E", the
// exponent's sign and at least two digits ("1.5E-07", "1.0E+09", "2.5E-300");
// negative zero "-0.0", "Infinity", "-Infinity", "NaN"; texts as they are
// (trailing blanks kept), logicals as T or F. No items: a line of one blank.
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
// A malformed layout gives the line "<bad layout: LAYOUT>" in place of the output,
// so that a programming error shows in the listing instead of passing silently.
std::string format_items(std::string_view layout, std::span<const fitem> items);

// As format_items, but a number never runs into the field before it, so that
// a reader that takes blank-separated fields reads back what was written: an
// I, F, E, ES, EN, D or G field of a number that would be asterisks, or that
// fills its columns right after the field before it (a number, or a text in
// Aw), is written in the narrowest wider field that holds it with a blank
// before it (its decimals kept; also at the start of a line). A number after
// a literal or a text in A is laid out as the layout says ("(1-15)"). Lines
// whose numbers fit are the same as format_items gives; the columns after a
// widened field move right.
std::string format_items_apart(std::string_view layout, std::span<const fitem> items);

// List-directed output of the items: one line, ending with "\n".
std::string format_free(std::span<const fitem> items);

// Shortest text of a real that reads back to the same value in its precision.
std::string shortest_real(double v, bool single);

namespace base_detail {
// One step of a parsed layout, shared by the formatted writer and reader.
struct layout_op {
  enum code_t : unsigned char {
    I, B, O, Z, F, E, ES, EN, D, G, L, A,  // data descriptors (rep = repeat count)
    X, T, TL, TR, P, S, SP, SS, BN, BZ, slash, colon, literal, group_begin, group_end
  } code = I;
  int rep = 1;   // repeat count of a data descriptor, literal, "/" or group
  int w = -1;    // field width, -1 when absent
  int d = -1;    // decimals, or minimum digits m of Iw.m; -1 when absent
  int e = -1;    // exponent digits of Ew.dEe / Gw.dEe; -1 when absent
  int n = 0;     // count of nX/Tn/TLn/TRn, factor of kP, literal offset, index of the matching group end/begin
  int len = 0;   // literal length
  bool is_data() const { return code <= A; }
};

// A layout as parsed once and kept in a small per-thread cache.
struct parsed_layout {
  std::vector<layout_op> ops;
  std::string literals;   // texts of the quoted literals
  int reversion = 0;      // index of the op where reversion starts
  bool data_after_reversion = false;
  int width = 0;          // characters of one pass through the layout (estimate for reserving)
  bool ok = true;
  int bad_column = 0;     // 1-based column of a malformed layout
};

// The parsed form of a layout (cached; valid until the next call on this thread
// that misses the cache more than the cache size times).
const parsed_layout& parse_layout_cached(std::string_view layout);

// Items of an output list, as Fortran writes an array: element by element, a
// matrix in column-major order. Ranges, vec_view/mat_view/matrix (views.h) and
// vec3/mat3 (small_matrix.h) are expanded.
template <class T>
void push_items(std::vector<fitem>& out, const T& v) {
  if constexpr (std::is_convertible_v<const T&, std::string_view> || std::is_convertible_v<const T&, fitem>) {
    out.emplace_back(v);
  } else if constexpr (requires { v.rows; v.cols; v(1, 1); }) {
    for (int j = 1; j <= v.cols; ++j)
      for (int i = 1; i <= v.rows; ++i) push_items(out, v(i, j));
  } else if constexpr (requires { v.size(); v(1); } && !requires { v.begin(); }) {
    for (int i = 1; i <= static_cast<int>(v.size()); ++i) push_items(out, v(i));
  } else if constexpr (requires { v.begin(); v.end(); }) {
    for (const auto& e : v) push_items(out, e);  // arrays, vectors, spans: item by item
  } else if constexpr (requires { v.v.begin(); }) {
    for (const auto& e : v.v) push_items(out, e);  // vec3
  } else {
    for (const auto& e : v.a) push_items(out, e);  // mat3, column-major
  }
}
}  // namespace base_detail

// ffmt("(1x,A,3F10.4)", "Cell:", cell): items may be scalars, texts, or ranges
// of them (expanded item by item, as a Fortran array in an output list).
template <class... Args>
std::string ffmt(std::string_view layout, const Args&... args) {
  if constexpr ((std::is_convertible_v<const Args&, fitem> && ...)) {
    // Scalars only: the items stay on the stack (listings call this per line).
    const fitem items[sizeof...(Args) + 1] = {fitem(args)...};
    return format_items(layout, std::span<const fitem>(items, sizeof...(Args)));
  } else {
    std::vector<fitem> items;
    (base_detail::push_items(items, args), ...);
    return format_items(layout, items);
  }
}

// ffmt_apart(layout, ...): ffmt with the numbers kept apart (format_items_apart).
template <class... Args>
std::string ffmt_apart(std::string_view layout, const Args&... args) {
  std::vector<fitem> items;
  (base_detail::push_items(items, args), ...);
  return format_items_apart(layout, items);
}

// free_fmt(a, b, ...): list-directed output line.
template <class... Args>
std::string free_fmt(const Args&... args) {
  std::vector<fitem> items;
  (base_detail::push_items(items, args), ...);
  return format_free(items);
}
