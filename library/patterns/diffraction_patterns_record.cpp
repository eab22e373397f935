// The pattern record, the open file and the reader dispatch.
#include <algorithm>
#include <limits>

#include "base/fortran_format.h"  // ffmt: the format number of format_id
#include "base/fortran_read.h"    // read_list: free-format numbers
#include "base/paths.h"           // file_exists, read_text_lines, split_lines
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

bool open_pattern_file(std::string_view name, pattern_file& f) {
  f = pattern_file{};
  auto lines = read_text_lines(name);
  if (!lines) return false;
  f.lines = std::move(*lines);
  return true;
}

pattern_file pattern_file_from_text(std::string_view text) {
  pattern_file f;
  f.lines = split_lines(text);
  return f;
}

bool next_line(pattern_file& f, std::string& line, std::size_t max_length) {
  if (f.next >= f.lines.size()) return false;
  const std::string& s = f.lines[f.next++];
  line.assign(s, 0, std::min(max_length, s.size()));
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

int read_free_values(pattern_file& f, std::string_view first_line, std::span<float> values) {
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
  return read_list_reals(text, values) == list_status::ok;
}

bool value_of(std::string_view text, float& v) {
  float a[1] = {0};
  if (!read_text_values(text, a)) return false;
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
  if (!file_exists(name)) {
    fail(with_name(" The file ", name, " doesn't exist"));
    return false;
  }
  if (!open_pattern_file(name, f)) {
    fail(with_name(open_message, name));
    return false;
  }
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

void set_range(diffraction_pattern& pat, std::span<const float, 3> r) {
  pat.xmin = r[0];
  pat.step = r[1];
  pat.xmax = r[2];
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

void read_pattern_one(std::string_view filename, diffraction_pattern& pat, std::string_view mode) {
  init_err_diffpatt();
  const std::string_view name = trim_right(filename);
  pattern_file f;
  if (!diffpatt_detail::open_named_file(name, f, " Error opening the file: ")) return;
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
      if (diffpatt_error) return;
      scat_var_by_last_x(pat);
      label();
      return;
    case reader_id::panalytical: {
      label();
      std::string ext = u_case(path_extension(path_file_name(name)));
      if (ext == ".CSV") read_pattern_panalytical_csv(f, pat);
      else if (ext == ".UDF") read_pattern_panalytical_udf(f, pat);
      else if (ext == ".JCP") read_pattern_panalytical_jcp(f, pat);
      else if (ext == ".XRDML") read_pattern_panalytical_xrdml(f, pat);
      else
        fail(with_name(" Unknown extension of a PANalytical file (.csv, .udf, .jcp or .xrdml expected): ", name));
      return;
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
      return;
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
      p.kind = "neutrons_tof";
      p.scat_var = "TOF";
      p.format_id = format_label(14, mode);
    }
  } else if (word != "XYSIGMA" && word != "GSAS") {
    fail("Invalid Mode");
  }
}

int diffpatt_detail::read_fixed_block(pattern_file& f, std::string_view layout, int per_line,
                                      std::span<const ritem> items) {
  std::string line;
  std::size_t k = 0;
  const auto step = static_cast<std::size_t>(per_line);
  while (k < items.size()) {
    if (!next_line(f, line)) return -1;
    const std::size_t m = std::min(step, items.size() - k);
    if (!read_layout(line, layout, items.subspan(k, m))) return 1;
    k += m;
  }
  return 0;
}
