// string_utilities: words, numbers and keywords of the suite's text files, and
// numbers written back as text.
//
// Texts follow the library's convention: fixed-length, blank-padded; between
// words a tab counts as a blank (the word splitters, cutst, getnum and the
// keyword search), elsewhere it is an ordinary character. Procedures whose result length is
// the caller's return or fill a std::string with the whole result; assigning it
// to a text<N> cuts or pads it, as a Fortran assignment does.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/error_state.h"   // set_error: the module error state
#include "base/fixed_text.h"    // text<N>: messages and fixed-length texts
#include "base/small_matrix.h"  // vec3f: translation vectors

// ==== ERROR STATE ====

inline thread_local bool string_error = false;
inline thread_local text<150> string_error_message;

// Clears the module error state (flag false, message blank).
void init_err_string();

// ==== CASE, BLANKS AND WORDS ====

// The text with a-z changed to A-Z (same length; no other character changes).
std::string u_case(std::string_view s);
// The text with A-Z changed to a-z.
std::string l_case(std::string_view s);
template <std::size_t N>
text<N> u_case(const text<N>& s) { return text<N>(u_case(s.view())); }
template <std::size_t N>
text<N> l_case(const text<N>& s) { return text<N>(l_case(s.view())); }
// In place: the text replaced by its upper-case (lower-case) form.
void ucase(std::span<char> s);
void lcase(std::span<char> s);
inline void ucase(std::string& s) { ucase(std::span<char>(s.data(), s.size())); }
inline void lcase(std::string& s) { lcase(std::span<char>(s.data(), s.size())); }
template <std::size_t N>
void ucase(text<N>& s) { ucase(std::span<char>(s.data(), N)); }
template <std::size_t N>
void lcase(text<N>& s) { lcase(std::span<char>(s.data(), N)); }

// The non-blank characters of s in their order, blank-padded to the trimmed
// length of s.
std::string pack_string(std::string_view s);

// Words are separated by blanks and tabs (a tab is one more blank between
// words, as files written by spreadsheets and other programs have them).
constexpr bool is_word_gap(char c) { return c == ' ' || c == '\t'; }

// Removes the first blank-separated word from the line (whose length is kept:
// the rest is left-adjusted and blank-padded). Optional outputs: the trimmed
// length of the rest, the whole word, and its number of characters; all three
// are 0, empty and 0 when the line is blank.
void cutst(std::span<char> line, int* rest_length = nullptr, std::string* word = nullptr, int* word_length = nullptr);
inline void cutst(std::string& line, int* rest_length = nullptr, std::string* word = nullptr,
                  int* word_length = nullptr) {
  cutst(std::span<char>(line.data(), line.size()), rest_length, word, word_length);
}
template <std::size_t N>
void cutst(text<N>& line, int* rest_length = nullptr, std::string* word = nullptr, int* word_length = nullptr) {
  cutst(std::span<char>(line.data(), N), rest_length, word, word_length);
}

// The blank-separated words of a line, in order (no limit; the building block
// of getword).
std::vector<std::string> split_words(std::string_view line);

// Splits the line into words stored in the list (each element cut or padded to
// its length). With more words than the list holds: "Dimension of DIRE
// exceeded", count = capacity + 1, the list holds the words that fitted.
template <class Word>
void getword(std::string_view line, std::span<Word> words, int& count) {
  init_err_string();
  count = 0;
  for (const std::string& w : split_words(line)) {
    ++count;
    if (static_cast<std::size_t>(count) > words.size()) {
      set_error(string_error, string_error_message, "Dimension of DIRE exceeded");
      return;
    }
    words[static_cast<std::size_t>(count - 1)] = w;
  }
}
template <class Word>
void getword(std::string_view line, std::vector<Word>& words, int& count) {
  getword(line, std::span<Word>(words), count);
}
template <class Word, std::size_t M>
void getword(std::string_view line, std::array<Word, M>& words, int& count) {
  getword(line, std::span<Word>(words), count);
}

// ==== NUMBERS IN TEXT ====

// Converts every word of the line into a number: reals(i) the value, ints(i)
// the integer part of the mantissa with its sign. Words: optional "-", digits
// with at most one ".", optional "E" with optional "-" and digits. Both arrays
// are zeroed first; the capacity is the smaller of their sizes. On an error
// (bad word, or more numbers than the capacity) string_error is set and count
// and the arrays hold what the words before produced.
void getnum(std::string_view line, std::span<float> reals, std::span<int> ints, int& count);

// Reads numbers with optional deviations in parentheses ('1.234(5)' gives 1.234
// and 0.005; the deviation is scaled by the value's decimals and exponent).
// Both arrays are zeroed first; capacity is the smaller size. On an error the
// values read before stay (the value of a word whose deviation failed is
// already stored and counted).
void getnum_std(std::string_view line, std::span<float> values, std::span<float> deviations, int& count);

// ==== UNITS AND SETS ====

// The first unit 1..499 not connected to a file, or -1.
void get_logunit(int& unit);

namespace string_detail {
template <class T>
struct is_text : std::false_type {};
template <std::size_t N>
struct is_text<text<N>> : std::true_type {};
// Every character of a list element, trailing blanks included.
template <std::size_t N>
std::string_view full_view(const text<N>& t) { return t.view(); }
inline std::string_view full_view(std::string_view s) { return s; }
bool equal_text_multisets(std::span<const std::string_view> a, std::span<const std::string_view> b);
}  // namespace string_detail

// True when the first n1 items of a and the first n2 items of b are the same
// texts in some order, each item paired with exactly one item of the other
// list (case and trailing blanks count). False for different counts, for lists
// of texts of different lengths, and for a count beyond its list.
template <class A, class B>
bool equal_sets_text(const A& a, int n1, const B& b, int n2) {
  using EA = std::remove_cvref_t<decltype(*std::begin(a))>;
  using EB = std::remove_cvref_t<decltype(*std::begin(b))>;
  if constexpr (string_detail::is_text<EA>::value && string_detail::is_text<EB>::value) {
    if (EA::size() != EB::size()) return false;
  }
  if (n1 != n2 || n1 < 0 || static_cast<std::size_t>(n1) > std::size(a) || static_cast<std::size_t>(n2) > std::size(b))
    return false;
  std::vector<std::string_view> va, vb;
  for (int i = 0; i < n1; ++i) va.push_back(string_detail::full_view(*(std::begin(a) + i)));
  for (int i = 0; i < n2; ++i) vb.push_back(string_detail::full_view(*(std::begin(b) + i)));
  return string_detail::equal_text_multisets(va, vb);
}

// ==== NUMERIC LINES AGAINST A FIELD TEMPLATE ====
// A template lists the fields a line must hold ("I" integer, "F" real, "1".."9"
// text of at most that many characters); findfmt checks the next data line
// against it and builds the layout that reads exactly this line's columns, as
// '(i4,i3,f5.0,tr1,a4)'. The caller reads the line with that layout
// (read_layout of base/fortran_read.h).

// The five-line message of the last failure, for the caller to show.
struct findfmt_message_type {
  int line_count = 0;
  std::array<text<132>, 5> lines;
};

// 0 after a good call, -1 at end of file, 1..12 for a fault of the line or the
// template, -100 - s for a read failure with status s.
inline thread_local int findfmt_error = 0;
inline thread_local findfmt_message_type findfmt_message;
inline thread_local int findfmt_line_number = 0;
// The fields of the template that the last data line reached; those after
// them were past its end and read as blanks.
inline thread_local int findfmt_fields_read = 0;

// Read status reported for a unit that is not connected (the Fortran runtime's
// "bad unit" status).
inline constexpr int findfmt_status_unconnected = 5005;

// Takes the next data line (read from unit when it is positive, skipping blank
// lines and lines with "!" or "#" in column 1; else the text handed in), checks
// it against the field template and builds the read layout (at most
// layout_length characters). Sets findfmt_error and, on a failure, the lines
// of findfmt_message; the layout is then unfinished and the data line stays as
// read. Lines read are echoed (trimmed) to echo_unit when it is positive.
void findfmt(int unit, std::string& data_line, std::string_view field_template, std::string& read_layout,
             int echo_unit = 0, std::size_t layout_length = 256);
namespace string_detail {
void findfmt_core(int unit, std::string& data_line, std::size_t line_length, std::string_view field_template,
                  std::string& read_layout, int echo_unit, std::size_t layout_length);
}
// The same with fixed-length texts: a line read is cut to L characters and the
// layout may fill the N characters of its text.
template <std::size_t L, std::size_t N>
void findfmt(int unit, text<L>& data_line, std::string_view field_template, text<N>& read_layout, int echo_unit = 0) {
  std::string line(data_line.view()), layout;
  string_detail::findfmt_core(unit, line, L, field_template, layout, echo_unit, N);
  data_line = line;
  read_layout = layout;
}

// Starts a file: the line counter set to first_line_number, the message cleared.
void init_findfmt(int first_line_number = 0);
// Adds the lines the caller read by other means to the counter.
void inc_linenum(int count);
// The line counter.
int get_linenumber();

// Total columns of a layout of F, I, G, E and X descriptors ('(f8.3,2i5,3x)'
// gives 21). Any other piece, or a total of 0, gives width 0 and the
// string_error "Illegal format string passed to subroutine:  NumCol_from_NumFmt".
void numcol_from_numfmt(std::string_view layout, int& width);

// ==== KEYWORD FILES ====
// A file is loaded whole into an array of lines, then searched by keyword:
// a keyword is the start of the first word of a line (compared without regard
// to case); blank lines and lines with "!" or "#" first are skipped. Ranges are
// 1-based line indices; on success the first index becomes the line found.

// Number of lines of the file. A file already connected to a unit is read
// there and left rewound. A missing file, a folder or an unreadable file give
// 0 with string_error set ("Not exist the file: <name>", "Not a file but a
// folder: <name>", "Error reading the file: <name>"); otherwise the error
// state is not touched.
void number_lines(std::string_view filename, int& count);

namespace string_detail {
// The first count lines of the file (fewer when it is shorter), or false, with
// string_error set as number_lines sets it, when it cannot be read.
bool load_lines(std::string_view filename, int count, std::vector<std::string>& out);

// The lines of a caller's array, reached by a 1-based index.
struct line_source {
  const void* p = nullptr;
  int n = 0;
  std::string_view (*at)(const void*, int) = nullptr;
  std::string_view operator()(int i) const { return at(p, i); }
};
template <class R>
line_source lines_of(const R& r) {
  return {&r, static_cast<int>(std::size(r)),
          [](const void* p, int i) { return full_view(*(std::begin(*static_cast<const R*>(p)) + (i - 1))); }};
}

// Index of the first line in [first, last] whose first word starts with the
// keyword, or 0; rest receives what follows that word, left-adjusted, trimmed.
int find_key_line(const line_source& lines, int first, int last, std::string_view keyword, std::string& rest);
void read_key_strval_numbers(std::string& text, std::span<float> reals, std::span<int> ints, int& count);
}  // namespace string_detail

// Reads the first count lines of the file into elements 1..count of lines (each
// cut or padded to the element length; elements past the file's end are
// blanked). A missing file sets "Not exist the file: <name>" (a folder or an
// unreadable file as number_lines says) and leaves the array untouched; more lines than the array holds fill it and set "Dimension of the
// line array exceeded in READING_LINES".
template <class R>
void reading_lines(std::string_view filename, int count, R&& lines) {
  init_err_string();
  if (count <= 0) return;
  std::vector<std::string> got;
  if (!string_detail::load_lines(filename, count, got)) return;
  const std::size_t n = std::min(static_cast<std::size_t>(count), std::size(lines));
  auto it = std::begin(lines);
  for (std::size_t i = 0; i < n; ++i, ++it) *it = i < got.size() ? got[i] : std::string();
  if (static_cast<std::size_t>(count) > std::size(lines))
    set_error(string_error, string_error_message, "Dimension of the line array exceeded in READING_LINES");
}

// The rest of the keyword line after its first word, letters as written; blank
// (and first unchanged) when no line holds the keyword.
template <class R>
void read_key_str(const R& lines, int& first, int last, std::string_view keyword, std::string& text) {
  text.clear();
  const int k = string_detail::find_key_line(string_detail::lines_of(lines), first, last, keyword, text);
  if (k > 0) first = k;
}

// As read_key_str.
template <class R>
void read_key_strval(const R& lines, int& first, int last, std::string_view keyword, std::string& text) {
  read_key_str(lines, first, last, keyword, text);
}

// As read_key_str, but the text is only the first word after the keyword and
// the words after it are converted with getnum (a conversion error stays in
// string_error).
template <class R>
void read_key_strval(const R& lines, int& first, int last, std::string_view keyword, std::string& text,
                     std::span<float> reals, std::span<int> ints, int& count) {
  std::fill(reals.begin(), reals.end(), 0.0f);
  std::fill(ints.begin(), ints.end(), 0);
  count = 0;
  read_key_str(lines, first, last, keyword, text);
  if (!text.empty()) string_detail::read_key_strval_numbers(text, reals, ints, count);
}

// The numbers after the keyword (getnum). Not found: count 0, arrays 0, first
// unchanged, error state untouched; bad numbers: the getnum error, first
// unchanged.
template <class R>
void read_key_value(const R& lines, int& first, int last, std::string_view keyword, std::span<float> reals,
                    std::span<int> ints, int& count) {
  std::fill(reals.begin(), reals.end(), 0.0f);
  std::fill(ints.begin(), ints.end(), 0);
  count = 0;
  std::string rest;
  const int k = string_detail::find_key_line(string_detail::lines_of(lines), first, last, keyword, rest);
  if (k == 0) return;
  getnum(rest, reals, ints, count);
  if (!string_error) first = k;
}

// The values with deviations after the keyword (getnum_std); as read_key_value.
template <class R>
void read_key_valuest(const R& lines, int& first, int last, std::string_view keyword, std::span<float> values,
                      std::span<float> deviations, int& count) {
  std::fill(values.begin(), values.end(), 0.0f);
  std::fill(deviations.begin(), deviations.end(), 0.0f);
  count = 0;
  std::string rest;
  const int k = string_detail::find_key_line(string_detail::lines_of(lines), first, last, keyword, rest);
  if (k == 0) return;
  getnum_std(rest, values, deviations, count);
  if (!string_error) first = k;
}

// ---- Keywords of the keyword structure file (.zkf) ----
// The file is shared by the suite's programs: the library reads the structure
// (CELL, SPGR or Symm, ATOM and its U lines, WAVE, the phase, job and molecule
// blocks), Spagorn its control keywords, Kelvarox those of the bond-valence
// job, Trelisk its cell line "CEL". A line whose first word starts with a
// letter and begins with none of these keywords is read by no program: a
// misspelt keyword (Ato, CEL in place of CELL for every program but Trelisk,
// DMA, MOL), which each program reports and passes over.

// True when the word begins with a keyword that a program of the suite reads
// from a keyword structure file (compared without regard to case).
bool zkf_keyword_known(std::string_view word);
// The 1-based numbers of the lines whose keyword no program reads: lines that
// are not blank, not comments ("!" or "#" first) and do not start with a
// number, passing over the atom lines of molecule blocks and of free-atom
// blocks (a label, a symbol, then three numbers, once a MOLE line or an ATOM
// line with a count has begun such blocks).
std::vector<int> unknown_zkf_keyword_lines(std::span<const std::string> lines);
// "Line 7 of the file x.zkf: Ato is no keyword of the file (passed over): Ato O1 O 0.1 0.2 0.3"
std::string unknown_keyword_text(std::string_view file, int line, std::string_view text);

// ==== NUMBERS WRITTEN AS TEXT ====

// The value with its deviation in parentheses, one blank in front unless it
// starts with "-": 1.2345 and 0.0012 give ' 1.2345(12)', 12.0 and 3.0 ' 12(3)'.
// A deviation below 1.0E-7 in magnitude gives the value alone (' 1.50000'); a
// negative deviation counts by its magnitude.
void setnum_std(float value, float deviation, std::string& line);
template <std::size_t N>
void setnum_std(float value, float deviation, text<N>& line) {
  std::string s;
  setnum_std(value, deviation, s);
  line = s;
}

// The value as '+1', ' 0', '-3' when it is an integer (within epsg), else as a
// fraction of one-digit numerator and denominator ('+1/2', '-2/3'); "**/*" when
// no such fraction matches.
std::string get_fraction_1dig(float value);
// The same with numerators and denominators up to 24 ('+1/12', '-13/24');
// "***/**" when none matches.
std::string get_fraction_2dig(float value);
// The translation in fixed columns: (0.5, -1/3, 0) gives '( 1/2,-1/3, 0  )'.
std::string frac_trans_1dig(const vec3f& v);
// The translation packed: (0.5, -1/3, 0) gives '(1/2,-1/3,0)'.
std::string frac_trans_2dig(const vec3f& v);
inline std::string frac_trans_1dig(std::span<const float, 3> v) { return frac_trans_1dig(vec3f{{v[0], v[1], v[2]}}); }
inline std::string frac_trans_2dig(std::span<const float, 3> v) { return frac_trans_2dig(vec3f{{v[0], v[1], v[2]}}); }
