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
// (and kP) descriptors, repeat counts and groups (quoted texts and "/" are not
// allowed). Rules, as gfortran reads: blanks inside a numeric field are
// ignored (BN, the default for the library's readers) or read as zeros (BZ,
// trailing blanks included: "1.5E2 " is 1.5E20); an all-blank field, or a sign
// alone, reads as zero; a real field without a decimal point takes d implied
// decimals, also before an exponent (F8.3 reads "12345" as 12.345 and "15E2"
// as 1.5); an exponent is E, D or Q with an optional sign, or a sign after the
// digits ("1.5-3"), and needs digits ("1E" is bad); no mantissa digits reads
// as zero ("E5"); without an exponent a scale factor kP divides by 10**k;
// "Inf", "Infinity" and "NaN" are read; values are correctly rounded to the
// item's precision (overflow gives infinity). An I field may fill a real item;
// an F/E/D field may not fill an integer item (G may: it reads as I). Aw into a
// std::string gives the w characters as read; A alone gives the rest of the
// line, or ritem::len characters when len is set (and with len set, Aw keeps
// the rightmost len characters of a longer field and pads a shorter one). A
// line shorter than the layout reads as if padded with blanks; reading stops
// at the first data descriptor with no item left. Returns false when a field
// holds something that is not a value of its item's kind (that item is left as
// it was, the items before it are read), when the layout is malformed, or when
// items remain at the end of the layout (they would need another line);
// *bad_column then gives the 1-based column where the bad field starts, 0 for
// the other two cases.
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

// List-directed reading of numbers: values separated by blanks (tabs and CR
// too), commas or line ends, a comma with blanks or a line end around it being
// one separator; r*v repeats a value r times (r > 0); r*, an empty field
// between two commas, or a comma first, leaves the item unchanged (a null);
// "/" ends the read and leaves the remaining items unchanged (status ok). When
// the first line runs out, further lines are taken from more (if given); an
// empty line gives no null. Reals take the forms of F input without implied
// decimals (E, D or sign exponents, "Inf", "NaN") and need a digit before the
// exponent; integers reject a decimal point. Text items take a quoted text
// ('..' or ".." with doubled quotes inside) or the characters up to the next
// separator. Returns end_of_input when the input ends before every item has
// been given a value or a null (the items read so far keep their values), and
// bad_value at the first value that is not of its item's kind.
list_status read_list(std::string_view first_line, const line_source& more, std::span<const ritem> items);

// The index of the first real item whose value is NaN or infinite (read as
// such, or out of range: "1E70" into a float), -1 when every one is finite.
// Readers of numbers that must be values check their items with it.
int first_not_finite(std::span<const ritem> items);
// True when a line holds a word that reads as a real of single precision
// that is NaN or infinite (as "nan", "inf" or beyond 3.4E38: "1e39"). Words
// lie between blanks, tabs, commas, semicolons, "=", quotes, parentheses and
// the "<" and ">" of markup; a word that does not read whole ("nanometre")
// is no number. Readers that refuse such a value find its line with it.
bool line_holds_not_finite(std::string_view line);

// Convenience: list-directed read of n numbers from one text (no continuation).
list_status read_list_ints(std::string_view text, std::span<int> out);
list_status read_list_reals(std::string_view text, std::span<float> out);
list_status read_list_reals(std::string_view text, std::span<double> out);
