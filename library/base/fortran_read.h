// fortran_read: reading numbers from text as Fortran formatted and
// list-directed input do.
#pragma once
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One item of an input list: where the value goes.
struct ritem {
  enum kind_t : unsigned char { integer, real_sp, real_dp, character } kind = integer;
  void* p = nullptr;
  std::size_t len = 0;  // for character items: the field length of the destination

  ritem(int& v) : kind(integer), p(&v) {}       // NOLINT
  ritem(float& v) : kind(real_sp), p(&v) {}     // NOLINT
  ritem(double& v) : kind(real_dp), p(&v) {}    // NOLINT
  ritem(std::string& v) : kind(character), p(&v) {}  // NOLINT: assigned the field as read
};

// Reads one line with a layout of I, F, E, D, G, A, X, Tn, TLn, TRn, BN, BZ
// descriptors, repeat counts and groups (quoted texts and "/" are not allowed).
// Rules: blanks inside a numeric field are ignored (BN, the default for the
// library's readers) or read as zeros (BZ); an all-blank field reads as zero; a
// real field without a decimal point takes d implied decimals (F8.3 reads
// "12345" as 12.345); an exponent may be E, D, or a sign after the digits; a
// line shorter than the layout reads as if padded with blanks. Returns false
// (and the item left as it was) when a field holds something that is not a
// number of its kind, or the layout is malformed; *bad_column then gives the
// 1-based column where the bad field starts (0 for a bad layout).
bool read_layout(std::string_view line, std::string_view layout, std::span<const ritem> items,
                 int* bad_column = nullptr);

template <class... Args>
bool read_fields(std::string_view line, std::string_view layout, Args&... args) {
  const ritem items[] = {ritem(args)...};
  return read_layout(line, layout, items);
}

// Source of further lines for list-directed reading: gives the next line, or
// returns false at end of input.
using line_source = std::function<bool(std::string&)>;

// Result of a list-directed read.
enum class list_status { ok, end_of_input, bad_value };

// List-directed reading of numbers: values separated by blanks, commas or line
// ends; r*v repeats a value r times; r* or an empty field between two commas
// leaves the item unchanged; "/" ends the read and leaves the remaining items
// unchanged. When the first line runs out, further lines are taken from more
// (if given). Reals accept E or D exponents; integers reject a decimal point.
list_status read_list(std::string_view first_line, const line_source& more, std::span<const ritem> items);

// Convenience: list-directed read of n numbers from one text (no continuation).
list_status read_list_ints(std::string_view text, std::span<int> out);
list_status read_list_reals(std::string_view text, std::span<float> out);
list_status read_list_reals(std::string_view text, std::span<double> out);
