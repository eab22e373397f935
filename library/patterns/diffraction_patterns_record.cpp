// The pattern record, the open file and the reader dispatch.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <filesystem>
#include <system_error>
#include <limits>

#include "base/fortran_format.h"  // ffmt: the format number of format_id
#include "base/fortran_read.h"    // read_list: free-format numbers
#include "base/paths.h"           // file_exists, normal_path, path_extension
#include "patterns/diffraction_patterns_mod.h"
#include "text/string_utilities.h"  // u_case

void init_err_diffpatt() { clear_error(diffpatt_error, diffpatt_message); }

// ==== RECORD ====

void allocate_diffraction_pattern(diffraction_pattern& pat, int size) {
  pat.npts = size;
  allocate_diffraction_pattern(pat);
}

void allocate_diffraction_pattern(diffraction_pattern& pat) {
  const int n = pat.npts;
  if (n <= 0) {
    diffpatt_detail::fail(" Attempt to allocate Diffraction_Pattern with 0-dimension");
    return;
  }
  const auto un = static_cast<std::size_t>(n);
  pat.y.assign(un, 0.0f);
  pat.has_y = pat.use_y = true;
  pat.ycalc.assign(un, 0.0f);
  pat.has_ycalc = pat.use_ycalc = true;
  pat.bgr.assign(un, 0.0f);
  pat.has_bgr = pat.use_bgr = true;
  pat.x.assign(un, 0.0f);
  pat.has_x = true;
  pat.sigma.assign(un, 0.0f);
  pat.has_sigma = pat.use_sigma = true;
  pat.istat.assign(un, 1);
  pat.has_istat = true;
}

namespace {
void free_array(std::vector<float>& a, bool& has, bool* use) {
  if (!has) return;
  std::vector<float>().swap(a);
  has = false;
  if (use) *use = false;
}
}  // namespace

void purge_diffraction_pattern(diffraction_pattern& pat, std::string_view mode) {
  const std::string m = u_case(trim_both(mode));
  const bool data = m == "DATA", datas = m == "DATAS", rietv = m == "RIETV", graph = m == "GRAPH", prf = m == "PRF";
  if (data || datas || graph || prf) {
    if (!prf) {
      free_array(pat.ycalc, pat.has_ycalc, &pat.use_ycalc);
      free_array(pat.bgr, pat.has_bgr, &pat.use_bgr);
    }
    if (data || prf) free_array(pat.sigma, pat.has_sigma, &pat.use_sigma);
  }
  if ((data || datas || rietv) && pat.has_istat) {
    std::vector<int>().swap(pat.istat);
    pat.has_istat = false;
  }
}

// ==== OPEN FILE ====

namespace {
// The lines of the file's text as views into it: a line ends at LF, at CR LF
// or at a lone CR, as split_lines (base/paths) splits them.
void split_views(pattern_file& f) {
  const std::string& t = *f.text;
  const char* p = t.data();
  const char* const end = p + t.size();
  f.lines.clear();
  f.lines.reserve(static_cast<std::size_t>(std::count(p, end, '\n')) + 1);
  if (!std::memchr(p, '\r', t.size())) {
    // No CR in the file: lines end at LF alone.
    while (p < end) {
      const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
      const char* e = lf ? static_cast<const char*>(lf) : end;
      f.lines.emplace_back(p, static_cast<std::size_t>(e - p));
      p = e + 1;
    }
    return;
  }
  while (p < end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* e = lf ? static_cast<const char*>(lf) : end;
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(e - p)));
    if (cr && cr + 1 != e) {  // a lone CR
      f.lines.emplace_back(p, static_cast<std::size_t>(cr - p));
      p = cr + 1;
      continue;
    }
    f.lines.emplace_back(p, static_cast<std::size_t>((cr ? cr : e) - p));  // LF, CR LF or the end
    p = e + 1;
  }
}
}  // namespace

bool open_pattern_file(std::string_view name, pattern_file& f) {
  f = pattern_file{};
  // A folder opens as a stream here, and tells a size of 2^63 - 1.
  std::error_code ec;
  if (std::filesystem::is_directory(normal_path(name), ec)) return false;
  std::ifstream in(normal_path(name), std::ios::binary | std::ios::ate);
  if (!in) return false;
  auto text = std::make_shared<std::string>();
  const std::streamoff size = in.tellg();
  if (size > 0) {
    text->resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(text->data(), size);
    if (in.gcount() != size) return false;
  } else {
    // No size known (a pipe, a special file): read it to its end.
    in.clear();
    in.seekg(0);
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
  }
  f.text = std::move(text);
  split_views(f);
  return true;
}

pattern_file pattern_file_from_text(std::string_view text) {
  pattern_file f;
  f.text = std::make_shared<std::string>(text);
  split_views(f);
  return f;
}

bool next_line(pattern_file& f, std::string& line, std::size_t max_length) {
  if (f.next >= f.lines.size()) return false;
  const std::string_view s = f.lines[f.next++];
  line.assign(s.substr(0, std::min(max_length, s.size())));
  return true;
}

bool next_line(pattern_file& f, std::string_view& line, std::size_t max_length) {
  if (f.next >= f.lines.size()) return false;
  const std::string_view s = f.lines[f.next++];
  line = s.substr(0, std::min(max_length, s.size()));
  return true;
}

// ==== HELPERS ====

namespace diffpatt_detail {

std::string with_name(std::string_view before, std::string_view name, std::string_view after) {
  const std::size_t room = 150 > before.size() + after.size() ? 150 - before.size() - after.size() : 0;
  std::string s(before);
  s += trim_right(name).substr(0, room);
  s += after;
  return s;
}

namespace {
bool list_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool list_separator(char c) { return list_blank(c) || c == ',' || c == '/'; }

// The leading values of a text when they are plain numbers separated by
// blanks only (the list-directed read gives the same); false otherwise.
bool plain_values(std::string_view text, std::span<float> values) {
  float held[16];
  if (values.size() > std::size(held)) return false;
  std::size_t i = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    while (i < text.size() && list_blank(text[i])) ++i;
    const std::size_t b = i;
    while (i < text.size() && !list_separator(text[i])) ++i;
    if (i == b || (i < text.size() && !list_blank(text[i]))) return false;
    if (!plain_real(text.substr(b, i - b), held[k])) return false;
  }
  std::copy(held, held + values.size(), values.begin());
  return true;
}
}  // namespace

namespace {
// The plain numbers of a whole line, separated by blanks, into values (as many
// as it holds, at most values.size()); false at the first token that is not
// plain (values before it may be set).
bool plain_line(std::string_view line, std::span<float> values, std::size_t& count) {
  count = 0;
  std::size_t i = 0;
  while (count < values.size()) {
    while (i < line.size() && list_blank(line[i])) ++i;
    if (i >= line.size()) return true;
    const std::size_t b = i;
    while (i < line.size() && !list_blank(line[i])) ++i;
    if (!plain_real(line.substr(b, i - b), values[count])) return false;
    ++count;
  }
  return true;
}
}  // namespace

int read_free_values(pattern_file& f, std::string_view first_line, std::span<float> values) {
  // Whole lines of plain numbers are read in place; from the first other line
  // on, the list-directed reader takes the remaining values. A value ended by
  // a line end may still be followed by the comma of its separator there.
  std::size_t k = 0;
  std::string_view line = first_line;
  bool after_value = false;
  for (;;) {
    std::size_t got = 0;
    if (!plain_line(line, values.subspan(k), got)) break;
    k += got;
    after_value = after_value || got > 0;
    if (k == values.size()) return 0;
    if (!next_line(f, line, std::string::npos)) return -1;
  }
  if (after_value) {
    const std::size_t c = line.find_first_not_of(" \t\r\n");
    if (c != std::string_view::npos && line[c] == ',') line.remove_prefix(c + 1);
  }
  values = values.subspan(k);
  first_line = line;
  std::vector<ritem> items;
  items.reserve(values.size());
  for (float& v : values) items.emplace_back(v);
  std::string held;
  // Numbers are read from whole lines: a long line of values is not cut.
  const line_source more = [&f, &held](std::string& s) {
    if (!next_line(f, held, std::string::npos)) return false;
    s = held;
    return true;
  };
  switch (read_list(first_line, more, items)) {
    case list_status::ok: return 0;
    case list_status::end_of_input: return -1;
    default: return 1;
  }
}

int read_free_values(pattern_file& f, std::span<float> values) {
  std::string first;
  if (!next_line(f, first, std::string::npos)) return values.empty() ? 0 : -1;
  return read_free_values(f, first, values);
}


bool read_text_values(std::string_view text, std::span<float> values) {
  if (plain_values(text, values)) return true;
  return read_list_reals(text, values) == list_status::ok;
}

bool value_of(std::string_view text, float& v) {
  // A plain first value; what follows it is not read.
  std::size_t i = 0;
  while (i < text.size() && list_blank(text[i])) ++i;
  const std::size_t b = i;
  while (i < text.size() && !list_separator(text[i])) ++i;
  if (i > b && plain_real(text.substr(b, i - b), v)) return true;
  float a[1] = {0};
  if (read_list_reals(text, a) != list_status::ok) return false;
  v = a[0];
  return true;
}

void set_y_limits(diffraction_pattern& pat) {
  float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
  const int n = std::min<int>(pat.npts, static_cast<int>(pat.y.size()));
  for (int i = 0; i < n; ++i) {
    lo = std::min(lo, pat.y[static_cast<std::size_t>(i)]);
    hi = std::max(hi, pat.y[static_cast<std::size_t>(i)]);
  }
  pat.ymin = lo;
  pat.ymax = hi;
}

int point_count(float v) {
  if (!(v >= -1.0e8f && v <= 1.0e8f)) return -1;
  return static_cast<int>(v);
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

void clear_for_read(diffraction_pattern& pat) {
  const auto coef = pat.conv_coef;
  const auto name = pat.file_name;
  pat = diffraction_pattern{};
  pat.conv_coef = coef;
  pat.file_name = name;
}

bool open_named_file(std::string_view name, pattern_file& f, std::string_view open_message) {
  if (std::error_code ec; std::filesystem::is_directory(std::string(normal_path(name)), ec)) {
    fail(with_name(" The file ", name, " is a directory, not a pattern file"));
    return false;
  }
  // A FIFO, a device or a socket is told for what it is, never opened (a
  // FIFO would hold the open up).
  if (const std::string what = describe_non_regular_file(name); !what.empty()) {
    fail(with_name(" The file ", name, " is " + what + ", not a pattern file"));
    return false;
  }
  if (!file_exists(name)) {
    fail(with_name(" The file ", name, " doesn't exist"));
    return false;
  }
  if (!open_pattern_file(name, f)) {
    fail(with_name(open_message, name));
    return false;
  }
  if (f.lines.empty()) {
    fail(with_name(" The file ", name, " is empty: no pattern to read"));
    return false;
  }
  // Pattern files are text: a NUL or another control byte (but tab, form
  // feed, vertical tab and the DOS end-of-file mark) says that a file is not.
  // The title line alone may hold some (instruments pad it with NULs or leave
  // stray bytes in it): they are read as blanks there.
  auto binary = [](unsigned char b) { return b < 0x20 && b != '\t' && b != '\f' && b != '\v' && b != 0x1a; };
  // Most files are printable after their title line: one pass over the text.
  const std::string& t = *f.text;
  const std::size_t body = f.lines.size() > 1 ? static_cast<std::size_t>(f.lines[1].data() - t.data()) : 0;
  unsigned char any = 0;
  for (std::size_t i = body; i < t.size(); ++i) {
    const auto b = static_cast<unsigned char>(t[i]);
    any |= static_cast<unsigned char>((b < 0x20) & (b != '\n') & (b != '\r') & (b != '\t') & (b != '\f') & (b != '\v') &
                                      (b != 0x1a));
  }
  if (any) {
    for (std::size_t k = f.lines.size() > 1 ? 1 : 0; k < f.lines.size(); ++k) {
      const std::string_view l = f.lines[k];
      const auto bad = std::find_if(l.begin(), l.end(), [&](char ch) { return binary(static_cast<unsigned char>(ch)); });
      if (bad == l.end()) continue;
      const std::string at = " (line " + std::to_string(k + 1) + ")";
      if (*bad == '\0')
        fail(with_name(" The file ", name, " holds NUL bytes" + at + ": a binary file, not a text pattern file"));
      else
        fail(with_name(" The file ", name, " is binary" + at + ": not a text pattern file"));
      f = pattern_file{};
      return false;
    }
  }
  const std::string_view title = f.lines[0];
  char* const at = f.text->data() + (title.data() - t.data());
  for (std::size_t i = 0; i < title.size(); ++i)
    if (binary(static_cast<unsigned char>(at[i]))) at[i] = ' ';
  return true;
}

bool file_holds(const pattern_file& f, long long count) {
  std::size_t room = 0;
  for (std::size_t k = f.next; k < f.lines.size(); ++k) room += f.lines[k].size() + 1;
  // Small counts are allocated as given: the reader then reports the short file.
  if (count <= 100000 || static_cast<unsigned long long>(count) <= room) return true;
  fail(" Error in Intensity file: ", count, " points announced, more than the file holds");
  return false;
}

void shrink_to(diffraction_pattern& pat, int n) {
  const auto un = static_cast<std::size_t>(n < 0 ? 0 : n);
  pat.npts = n;
  for (auto* a : {&pat.x, &pat.y, &pat.sigma, &pat.ycalc, &pat.bgr})
    if (a->size() > un) a->resize(un);
  if (pat.istat.size() > un) pat.istat.resize(un);
}

std::string_view columns(std::string_view s, std::size_t a, std::size_t b) {
  if (a < 1) a = 1;
  if (b > s.size()) b = s.size();
  if (a > b) return {};
  return s.substr(a - 1, b - a + 1);
}

bool allocate_points(diffraction_pattern& pat, std::string_view message) {
  if (pat.npts <= 0) {
    fail(message);
    return false;
  }
  allocate_diffraction_pattern(pat);
  return !diffpatt_error;
}

bool read_title_lines(pattern_file& f, int count, diffraction_pattern& pat) {
  std::string line;
  for (int k = 1; k <= count; ++k) {
    if (!next_line(f, line)) return false;
    if (k == 1) pat.title = line.substr(0, std::min<std::size_t>(80, line.size()));
  }
  return true;
}

bool step_above_zero(float step, std::size_t line) {
  if (step > 0.0f) return true;
  fail(" Error in Intensity file: a step of zero or below at line ", line);
  return false;
}

bool two_theta_range_sound(float first, std::size_t first_line, float last, std::size_t last_line) {
  if (last < first) {
    fail(" Error in Intensity file: the 2theta range ends before it starts at line ", last_line);
    return false;
  }
  const bool first_out = first < -180.0f || first > 180.0f;
  if (first_out || last < -180.0f || last > 180.0f) {
    fail(" Error in Intensity file: 2theta ", first_out ? first : last, " lies outside -180 to 180 degrees at line ",
         first_out ? first_line : last_line);
    return false;
  }
  return true;
}

void set_range(diffraction_pattern& pat, std::span<const float, 3> r) {
  pat.xmin = r[0];
  pat.step = r[1];
  pat.xmax = r[2];
}

int first_point_not_finite(const diffraction_pattern& pat) {
  const auto n = static_cast<std::size_t>(std::max(0, pat.npts));
  for (std::size_t i = 0; i < n; ++i) {
    const auto bad = [i](const std::vector<float>& a) { return i < a.size() && !std::isfinite(a[i]); };
    if (bad(pat.x) || bad(pat.y) || bad(pat.sigma)) return static_cast<int>(i + 1);
  }
  return 0;
}

namespace {

// True when a word that is not finite stands among numbers only, from the
// line's start (words between blanks, tabs, commas and semicolons; markup
// tags, "<...>", are no words): a value of a data line, not a word of a
// comment, a title or a sample's name.
bool value_not_finite(std::string_view line) {
  std::string plain;
  bool in_tag = false;
  for (char c : line) {
    if (c == '<') in_tag = true;
    if (!in_tag) plain += c == ',' || c == ';' || c == '\t' ? ' ' : c;
    if (c == '>') in_tag = false, plain += ' ';
  }
  for (const std::string& w : split_words(plain)) {
    float v[1] = {0};
    if (read_list_reals(w, v) != list_status::ok) return false;
    if (!std::isfinite(v[0])) return true;
  }
  return false;
}

}  // namespace

bool refuse_not_finite(const pattern_file& f, diffraction_pattern& pat, std::size_t from) {
  const int point = first_point_not_finite(pat);
  if (point == 0) return false;
  const std::string name(pat.file_name.trimmed());
  // The line of the bad value: first the lines where it stands among
  // numbers; a word "nan" or "inf" after other words (a comment, a title) is
  // taken only when no such line holds one.
  std::size_t line = 0;
  for (std::size_t k = from > 0 ? from - 1 : 0; k < f.lines.size() && line == 0; ++k)
    if (value_not_finite(f.lines[k])) line = k + 1;
  for (std::size_t k = from > 0 ? from - 1 : 0; k < f.lines.size() && line == 0; ++k)
    if (line_holds_not_finite(f.lines[k])) line = k + 1;
  if (line > 0)
    fail(with_name(" Not a number of single precision (NaN, infinite or beyond 3.4E38) at line " +
                       std::to_string(line) + " of ",
                   name));
  else
    fail(with_name(" Point " + std::to_string(point) + " is not finite (its values grow beyond single precision) in ",
                   name));
  clear_for_read(pat);
  return true;
}

}  // namespace diffpatt_detail

// ==== DISPATCH ====

namespace {

using diffpatt_detail::fail;
using diffpatt_detail::with_name;

enum class reader_id { free, j5e, nls, h73, j5c, j5c_old, dmc, socabim, xysigma, gsas, panalytical, timevar };

struct mode_row {
  std::string_view words[4];
  reader_id reader;
  int number;
  std::string_view kind, scat_var;
  bool const_step;
};

// The mode words of read_pattern_one, their readers and labels.
constexpr mode_row mode_table[] = {
    {{"J5E", "J62"}, reader_id::j5e, 3, "neutrons_cw", "2theta", true},
    {{"NLS"}, reader_id::nls, 4, "xrays_cw", "2theta", true},
    {{"H73"}, reader_id::h73, 5, "neutrons_cw", "2theta", true},
    {{"J5C", "J7E", "8R5", "H75"}, reader_id::j5c, 6, "neutrons_cw", "2theta", true},
    {{"J5COLD", "J5EOLD", "OLDJ5C", "OLDJ7E"}, reader_id::j5c_old, 1, "neutrons_cw", "2theta", true},
    {{"DMC", "HRPT"}, reader_id::dmc, 8, "neutrons_cw", "2theta", true},
    {{"SOCABIM"}, reader_id::socabim, 9, "xrays_cw", "2theta", true},
    {{"XYSIGMA"}, reader_id::xysigma, 10, "unknown", "", false},
    {{"GSAS"}, reader_id::gsas, 12, "neutrons_tof", "TOF", false},
    {{"PANALYTICAL"}, reader_id::panalytical, 13, "xrays_cw", "2theta", false},
    {{"TIMEVARIABLE"}, reader_id::timevar, 11, "xrays_cw", "2theta", false},
};
constexpr mode_row free_row = {{"DEFAULT"}, reader_id::free, 0, "unknown", "", true};

std::string format_label(int number, std::string_view mode) {
  std::string s = ffmt("(i3,a)", number, "  - ");
  while (!s.empty() && s.back() == '\n') s.pop_back();
  s += mode.substr(0, 13);
  return s;
}

// "2theta" unless the last abscissa is beyond 180 (then time of flight).
void scat_var_by_last_x(diffraction_pattern& pat) {
  const bool tof = pat.npts >= 1 && static_cast<std::size_t>(pat.npts) <= pat.x.size() &&
                   pat.x[static_cast<std::size_t>(pat.npts - 1)] > 180.0f;
  pat.scat_var = tof ? "TOF" : "2theta";
}

}  // namespace

namespace {
// False when the file did not open (the record then untouched).
bool read_one(std::string_view filename, diffraction_pattern& pat, std::string_view mode, pattern_file& f) {
  init_err_diffpatt();
  const std::string_view name = trim_right(filename);
  if (!diffpatt_detail::open_named_file(name, f, " Error opening the file: ")) return false;
  diffpatt_detail::clear_for_read(pat);
  pat.file_name = name;

  const std::string_view given = trim_right(mode);
  std::string word = given.empty() ? std::string("DEFAULT") : u_case(given.substr(0, 12));
  word = std::string(trim_right(word));
  const mode_row* row = &free_row;
  for (const mode_row& r : mode_table)
    for (std::string_view w : r.words)
      if (!w.empty() && w == word) row = &r;

  auto label = [&] {
    pat.kind = row->kind;
    if (!row->scat_var.empty()) pat.scat_var = row->scat_var;
    pat.format_id = row->reader == reader_id::free ? std::string("  0  - Free format  ")
                                                   : format_label(row->number, mode);
    if (row->const_step) pat.const_step = true;
  };

  switch (row->reader) {
    case reader_id::free:
    case reader_id::xysigma:
      if (row->reader == reader_id::free) read_pattern_free(f, pat);
      else read_pattern_xysigma(f, pat);
      if (diffpatt_error) return true;
      scat_var_by_last_x(pat);
      label();
      return true;
    case reader_id::panalytical: {
      label();
      std::string ext = u_case(path_extension(path_file_name(name)));
      if (ext == ".CSV") read_pattern_panalytical_csv(f, pat);
      else if (ext == ".UDF") read_pattern_panalytical_udf(f, pat);
      else if (ext == ".JCP") read_pattern_panalytical_jcp(f, pat);
      else if (ext == ".XRDML") read_pattern_panalytical_xrdml(f, pat);
      else
        fail(with_name(" Unknown extension of a PANalytical file (.csv, .udf, .jcp or .xrdml expected): ", name));
      return true;
    }
    case reader_id::gsas: {
      read_pattern_gsas(f, pat);
      // Constant-wavelength banks (centidegree binning) are not time of
      // flight; their radiation is not written in the file.
      const bool two_theta = pat.scat_var == "2theta";
      label();
      if (two_theta) {
        pat.kind = "unknown";
        pat.scat_var = "2theta";
      }
      return true;
    }
    case reader_id::j5e: read_pattern_j5e_j62(f, pat); break;
    case reader_id::nls: read_pattern_nls(f, pat); break;
    case reader_id::h73: read_pattern_h73(f, pat); break;
    case reader_id::j5c: read_pattern_j5c_j7e(f, pat); break;
    case reader_id::j5c_old: read_pattern_j5c_j7e_old(f, pat); break;
    case reader_id::dmc: read_pattern_dmc(f, pat); break;
    case reader_id::socabim: read_pattern_socabim(f, pat); break;
    case reader_id::timevar: read_pattern_time_variable(f, pat); break;
  }
  label();
  return true;
}
}  // namespace

void read_pattern_one(std::string_view filename, diffraction_pattern& pat, std::string_view mode) {
  pattern_file f;
  if (!read_one(filename, pat, mode, f)) return;
  if (!diffpatt_error) diffpatt_detail::refuse_not_finite(f, pat);
  // A refused file loads no point.
  if (diffpatt_error) diffpatt_detail::shrink_to(pat, 0);
}

void read_pattern_mult(std::string_view filename, std::span<diffraction_pattern> pats, int expected_patterns,
                       std::string_view mode) {
  init_err_diffpatt();
  const std::string_view name = trim_right(filename);
  pattern_file f;
  if (!diffpatt_detail::open_named_file(name, f, " Error opening the file ")) return;
  for (diffraction_pattern& p : pats) p.file_name = name;
  const std::string_view given = trim_right(mode);
  if (given.empty()) return;
  const std::string word(trim_right(u_case(given)));
  if (word == "ISIS") {
    for (diffraction_pattern& p : pats) diffpatt_detail::clear_for_read(p);
    read_pattern_isis_m(f, pats, expected_patterns);
    for (diffraction_pattern& p : pats) {
      if (!diffpatt_error && diffpatt_detail::refuse_not_finite(f, p))
        for (diffraction_pattern& q : pats) diffpatt_detail::clear_for_read(q);
    }
    // A refused file loads no bank.
    if (diffpatt_error)
      for (diffraction_pattern& p : pats) diffpatt_detail::shrink_to(p, 0);
    for (diffraction_pattern& p : pats) {
      p.kind = "neutrons_tof";
      p.scat_var = "TOF";
      p.format_id = format_label(14, mode);
    }
  } else if (word != "XYSIGMA" && word != "GSAS") {
    fail("Invalid Mode");
  }
}

namespace {
// The columns of the two block layouts whose plain numbers are read in place:
// fields of 8 columns, with one separator column after each in UDF.
bool plain_layout(std::string_view layout, int per_line, std::size_t& width, std::size_t& skip) {
  width = skip = 0;
  if (layout == "(10f8.0)" && per_line == 10) width = 8;
  else if (layout == "(8(f8.0,1x))" && per_line == 8) width = 8, skip = 1;
  return width > 0;
}
}  // namespace

int diffpatt_detail::read_fixed_block(pattern_file& f, std::string_view layout, int per_line,
                                      std::span<const ritem> items) {
  std::size_t width = 0, skip = 0;
  const bool plain = plain_layout(layout, per_line, width, skip);
  std::string_view line;
  std::size_t k = 0;
  const auto step = static_cast<std::size_t>(per_line);
  while (k < items.size()) {
    if (!next_line(f, line)) return -1;
    const std::size_t m = std::min(step, items.size() - k);
    const std::span<const ritem> these = items.subspan(k, m);
    float held[10];
    const bool done = plain && std::all_of(these.begin(), these.end(), [](const ritem& it) {
      return it.kind == ritem::real_sp;
    }) && plain_columns(line, width, skip, std::span<float>(held, m));
    if (done) {
      for (std::size_t j = 0; j < m; ++j) *static_cast<float*>(these[j].p) = held[j];
    } else if (!read_layout(line, layout, these)) {
      return 1;
    }
    k += m;
  }
  return 0;
}

int diffpatt_detail::read_fixed_block(pattern_file& f, std::string_view layout, int per_line,
                                      std::span<float> values) {
  std::size_t width = 0, skip = 0;
  const bool plain = plain_layout(layout, per_line, width, skip);
  std::string_view line;
  std::vector<ritem> items;
  std::size_t k = 0;
  const auto step = static_cast<std::size_t>(per_line);
  while (k < values.size()) {
    if (!next_line(f, line)) return -1;
    const std::size_t m = std::min(step, values.size() - k);
    const std::span<float> these = values.subspan(k, m);
    if (!plain || !plain_columns(line, width, skip, these)) {
      // The layout reader sets the fields it reads, as on the other lines.
      items.assign(these.begin(), these.end());
      if (!read_layout(line, layout, items)) return 1;
    }
    k += m;
  }
  return 0;
}
