// diffraction_patterns_mod: the powder-pattern record, its readers for the
// instrument and vendor file formats, background points and the XYSIGMA writer.
//
// A reader fills one diffraction_pattern from a file opened by read_pattern_one
// (or read_pattern_mult). The file is held as its lines (pattern_file), so a
// reader may rewind or step back one line. Variances, not deviations, are kept
// in `sigma`. Every procedure reports through diffpatt_error/diffpatt_message;
// readers clear the state at their start, allocate and purge do not.
#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_state.h"  // set_error: the module error state
#include "base/fixed_text.h"   // text<N>: the record's texts and the message
#include "base/fortran_read.h"  // ritem: items of the fixed-column reads

// ==== ERROR STATE ====

inline thread_local bool diffpatt_error = false;
inline thread_local text<150> diffpatt_message;

// Clears the module error state (flag false, message blank).
void init_err_diffpatt();

// ==== THE PATTERN RECORD ====

struct diffraction_pattern {
  text<80> title;
  text<20> kind;       // "neutrons_cw", "xrays_cw", "neutrons_tof" or "unknown"
  text<20> scat_var;   // "2theta" or "TOF": the unit of x
  text<20> format_id;  // "  9  - SOCABIM": format number and the caller's mode word
  text<512> file_name;
  float xmin = 0, xmax = 0;
  float ymin = 0, ymax = 0;
  float monitor = 0;
  float step = 0;
  float t_sample = 0;
  float t_set = 0;
  int npts = 0;
  bool const_step = false;
  bool use_y = false, use_ycalc = false, use_bgr = false, use_sigma = false;
  bool has_x = false, has_y = false, has_ycalc = false, has_bgr = false, has_sigma = false, has_istat = false;
  std::array<float, 3> conv_coef{};  // wavelength 1, wavelength 2, ratio (or the caller's constants)
  // Per-point arrays, 0-based storage of points 1..npts.
  std::vector<float> x, y, sigma;  // sigma: variances
  std::vector<int> istat;
  std::vector<float> ycalc, bgr;
};

// Creates the six arrays with npts points (size stored in npts first when
// given): zeros, istat 1, allocation and in-use marks set. A size of 0 or less
// raises " Attempt to allocate Diffraction_Pattern with 0-dimension" and leaves
// the arrays as they were. Does not clear an earlier error.
void allocate_diffraction_pattern(diffraction_pattern& pat);
void allocate_diffraction_pattern(diffraction_pattern& pat, int size);

// Frees the arrays a use does not need: mode "DATA", "DATAS", "RIETV",
// "GRAPH" or "PRF" (any letter case, whole word); another mode does nothing.
void purge_diffraction_pattern(diffraction_pattern& pat, std::string_view mode);

// ==== THE OPEN FILE ====

// A pattern file as its text, its lines (views into the text, line ends
// removed: LF, CR LF or a lone CR) and the index of the next line to read.
// Copies share the text.
struct pattern_file {
  std::shared_ptr<std::string> text;
  std::vector<std::string_view> lines;
  std::size_t next = 0;
};

// Loads the file; false when it cannot be read (the file is then empty).
bool open_pattern_file(std::string_view name, pattern_file& f);
// A file made from a text in memory (lines split as in a file).
pattern_file pattern_file_from_text(std::string_view text);
// The next line, cut to max_length characters; false at end of file.
bool next_line(pattern_file& f, std::string& line, std::size_t max_length = 132);
// The same as a view into the file (valid while the file is).
bool next_line(pattern_file& f, std::string_view& line, std::size_t max_length = 132);
// Back to the first line.
inline void rewind_file(pattern_file& f) { f.next = 0; }
// Back one line (Fortran BACKSPACE); nothing at the first line.
inline void backspace_file(pattern_file& f) {
  if (f.next > 0) --f.next;
}

// ==== DISPATCH ====

// Reads the file into pat with the reader of the mode word and labels it. The
// points, arrays, texts and header values are cleared first, so that a failed
// read never shows the previous pattern under the new name (conv_coef, the
// caller's conversion constants, is kept unless the file gives it). After a
// failure the record holds what the reader set before it failed but no
// point (npts 0, the arrays empty). A missing or unreadable file fails before the record is
// touched. Mode words: "J5E", "J62", "NLS", "H73", "J5C", "J7E", "8R5", "H75",
// "J5COLD", "J5EOLD", "OLDJ5C", "OLDJ7E", "DMC", "HRPT", "SOCABIM", "XYSIGMA",
// "GSAS", "PANALYTICAL" (by extension .csv, .udf, .jcp, .xrdml), "TIMEVARIABLE";
// anything else (and no mode) reads the free format. A read whose points hold
// a value that is not a finite number of single precision (NaN, an infinity, a
// number beyond 3.4E38 or one that grew so) is refused, naming the line of the
// value (or the point when no line holds one), and leaves the record cleared.
// A read that succeeds may still leave a warning in diffpatt_message (the
// error flag false): fewer points than the file announces, for one.
void read_pattern_one(std::string_view filename, diffraction_pattern& pat, std::string_view mode = {});

// Reads a file of several patterns into the array (mode "ISIS"); every element
// gets the file name, and with "ISIS" the labels of format 14. "XYSIGMA" and
// "GSAS" read nothing; another mode gives "Invalid Mode". Values that are not
// finite are refused as by read_pattern_one, every record then cleared; after
// any refusal of the ISIS file no record holds a point.
void read_pattern_mult(std::string_view filename, std::span<diffraction_pattern> pats, int expected_patterns,
                       std::string_view mode = {});

// ==== READERS ====
// Each takes the open file at its first line and the record; it clears the
// error state, sizes and fills the record and sets ymin/ymax last. At the first
// failure it sets the error and returns; the record keeps what was set.

// Start, step and end (or a "BANK" line), then free-format intensities.
void read_pattern_free(pattern_file& f, diffraction_pattern& pat);
// One point per line: x, y and standard deviation; optional XYDATA header.
void read_pattern_xysigma(pattern_file& f, diffraction_pattern& pat);
// Counting time and counts per point, normalised to the mean counting time.
void read_pattern_time_variable(pattern_file& f, diffraction_pattern& pat);
// One bank of a GSAS file: STD, ESD, ALT, FXY and FXYE data.
void read_pattern_gsas(pattern_file& f, diffraction_pattern& pat);
// Every bank of an ISIS normalised file into pats (at most pats.size() banks).
void read_pattern_isis_m(pattern_file& f, std::span<diffraction_pattern> pats, int expected_patterns);
// Institute layouts: counter number and intensity pairs with an end line.
void read_pattern_j5c_j7e(pattern_file& f, diffraction_pattern& pat);
// Old institute layout: free-format range, then pairs.
void read_pattern_j5c_j7e_old(pattern_file& f, diffraction_pattern& pat);
// Institute layout with a fixed-column line 4 and the count on line 5.
void read_pattern_j5e_j62(pattern_file& f, diffraction_pattern& pat);
// Institute layout with a sigma flag on line 4.
void read_pattern_h73(pattern_file& f, diffraction_pattern& pat);
// PSI DMC/HRPT: range, blocks of ten, optional deviation block.
void read_pattern_dmc(pattern_file& f, diffraction_pattern& pat);
// NLS synchrotron: range, pairs of intensity and deviation lines.
void read_pattern_nls(pattern_file& f, diffraction_pattern& pat);
// PANalytical exports.
void read_pattern_panalytical_csv(pattern_file& f, diffraction_pattern& pat);
void read_pattern_panalytical_udf(pattern_file& f, diffraction_pattern& pat);
void read_pattern_panalytical_jcp(pattern_file& f, diffraction_pattern& pat);
void read_pattern_panalytical_xrdml(pattern_file& f, diffraction_pattern& pat);
// SOCABIM UXD: the first range of counts or angles and counts.
void read_pattern_socabim(pattern_file& f, diffraction_pattern& pat);

// ==== BACKGROUND AND WRITER ====

// Background points file (two header lines, then "c" or "x y" lines) into bgr:
// mode "POL" a polynomial in (x/50 - 1), "INT" linear interpolation.
void read_background_file(std::string_view filename, std::string_view mode, diffraction_pattern& pat);
// bgr(i) = sum over j of coef(j) (x(i)/b - 1)^(j-1); bgr made anew with npts points.
void set_background_poly(diffraction_pattern& pat, float b, std::span<const float> coef, int n);
// bgr by linear interpolation between the n points (pos, bkg); both arrays need
// room for n + 1 values (a point at xmax may be appended).
void set_background_inter(diffraction_pattern& pat, std::span<float> bkg, std::span<float> pos, int n);
// Writes the pattern as an XYSIGMA file (9 header lines, then x, y, deviation).
void write_pattern_xysig(std::string_view filename, const diffraction_pattern& pat);

// ==== SHARED HELPERS OF THE READERS ====
namespace diffpatt_detail {
// Raises the module error with the message built from the parts.
template <class... Parts>
void fail(const Parts&... parts) {
  set_error(diffpatt_error, diffpatt_message, parts...);
}
// " text" + name, the name cut so that the whole fits in 150 characters.
std::string with_name(std::string_view before, std::string_view name, std::string_view after = {});
// Free-format (list-directed) read of the values, starting with first_line and
// continuing on the following lines of the file (whole lines).
// Returns 0 on success, -1 at end of file, 1 for a value that is not a number.
int read_free_values(pattern_file& f, std::string_view first_line, std::span<float> values);
// The same starting at the next line of the file.
int read_free_values(pattern_file& f, std::span<float> values);
// Reads items in fixed columns, per_line items from each line with the layout
// (for example "(10f8.0)"), over as many lines as the items need. Returns 0 on
// success, -1 at end of file, 1 for a field that is not a number.
int read_fixed_block(pattern_file& f, std::string_view layout, int per_line, std::span<const ritem> items);
// The same for real items only.
int read_fixed_block(pattern_file& f, std::string_view layout, int per_line, std::span<float> values);
// Free-format read of the leading values of one text (no continuation).
bool read_text_values(std::string_view text, std::span<float> values);
// The first value of a text; false, v unchanged, when there is none.
bool value_of(std::string_view text, float& v);
// The integer part (toward zero) of a point count computed from a file's
// numbers; -1 for a value that is not a number or beyond 1.0E8 in size (no
// pattern has that many points), so that every check of the count refuses it.
int point_count(float v);
// ymin and ymax over points 1..npts (largest float and its negative when npts <= 0).
void set_y_limits(diffraction_pattern& pat);
// True when s begins with prefix (case counts).
bool starts_with(std::string_view s, std::string_view prefix);
// Resets everything of a record but conv_coef and file_name before a read.
void clear_for_read(diffraction_pattern& pat);
// Loads the named file (name already trimmed) into f. A missing file raises
// " The file <name> doesn't exist", an unreadable one open_message + name, a
// directory, an empty file and a binary one (a NUL or another control byte
// but tab, form feed, vertical tab and ^Z, in a line after the title line or
// in a file of one line) a message that says so, naming the file (and the
// line of the first binary byte); false then, with f untouched (missing,
// directory) or empty. Such bytes in the title line are made blanks.
bool open_named_file(std::string_view name, pattern_file& f, std::string_view open_message);
// True when the lines of the file not read yet can hold count points (each
// takes at least one character or line end), or the count is at most 100000;
// otherwise raises " Error in Intensity file: <count> points announced, more
// than the file holds" and returns false, so that a count in a header never
// sizes the arrays far beyond what the file can fill.
bool file_holds(const pattern_file& f, long long count);
// All arrays cut to the first n points (readers that size by an upper bound);
// npts becomes n.
void shrink_to(diffraction_pattern& pat, int n);
// Columns a..b (1-based, inclusive) of a line; empty outside it.
std::string_view columns(std::string_view s, std::size_t a, std::size_t b);
// Allocates the record for its npts points; a count of 0 or less raises
// message instead. False when the record was not allocated.
bool allocate_points(diffraction_pattern& pat, std::string_view message);
// Reads count header lines (cut to 132 characters), the first 80 characters
// of the first one becoming the title; false at end of file (the title may
// then be set already).
bool read_title_lines(pattern_file& f, int count, diffraction_pattern& pat);
// True when the step of a constant-step pattern, read at line (1-based), is
// above zero; otherwise raises " Error in Intensity file: a step of zero or
// below at line <line>" (the points would run down past zero) and returns
// false. A NaN step is refused too.
bool step_above_zero(float step, std::size_t line);
// True when a scan's 2theta range, first (read at first_line) to last (at
// last_line), is one a diffractometer gives: last not before first, both
// within -180 to 180 degrees. Otherwise raises " Error in Intensity file: the
// 2theta range ends before it starts at line <last_line>" or " Error in
// Intensity file: 2theta <value> lies outside -180 to 180 degrees at line
// <line>" and returns false. NaN passes: the check of values that are not
// finite names it.
bool two_theta_range_sound(float first, std::size_t first_line, float last, std::size_t last_line);
// xmin, step and xmax from the three values of a range line.
void set_range(diffraction_pattern& pat, std::span<const float, 3> r);
// The first point among 1..npts whose x, y or variance is not finite, 0 when
// every one is.
int first_point_not_finite(const diffraction_pattern& pat);
// The refusal of a record read with such a point: the message names the line
// of the file (from line `from`, 1-based) holding the value, else the point;
// the record is cleared (conv_coef and the file name kept). False when every
// point is finite. The line is the first that line_holds_not_finite finds.
bool refuse_not_finite(const pattern_file& f, diffraction_pattern& pat, std::size_t from = 1);

// Plain numbers read straight from a line. Each gives the very float that the
// general readers (fortran_read) give for the same text, or returns false for
// any text it does not take, with the caller then reading the line the
// general way.
// [sign] digits [. digits] [E [sign] digits], or a point first, and nothing else.
bool plain_real(std::string_view t, float& v);
// Fields separated by blanks or tabs, as a field template of out.size() reals
// reads a line: the first field must be there, missing ones are zero, the rest
// of the line after the last one is not read.
bool plain_fields(std::string_view line, std::span<float> out);
// Fixed fields of width columns with skip columns after each, as
// (n(fW.0,Sx)) reads them: an all-blank field, or one past the end of the
// line, is zero.
bool plain_columns(std::string_view line, std::size_t width, std::size_t skip, std::span<float> out);
// Leading numbers separated by single or repeated spaces: how many were read
// (up to out.size()), stopping at the first token that is not plain.
std::size_t plain_list(std::string_view text, std::span<float> out);
}  // namespace diffpatt_detail
