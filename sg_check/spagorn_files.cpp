// The reflection files of the checker: the four layouts, the header values of
// Browse and the CIF helpers.
#include "sg_check/spagorn_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "atoms/atom_module.h"
#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "structure_files/io_formats.h"  // cif_parse: reflection loops by their names
#include "symmetry/crystallographic_symmetry.h"
#include "text/crystal_types.h"
#include "text/string_utilities.h"

namespace spagorn {

// Turns the lines of a reflection file into a reflection_set and picks header values out of such
// lines. read_reflections empties the set and chooses the reader for the layout; the readers take
// one record at a time and hand it to push, which grows the parallel arrays together so that one
// index fits them all, and keeps n_ref and i_max in step. A reader that meets a bad record keeps
// the reflections before it and notes the line in its read_result. CIF text goes through the
// parser first and is read line by line only if it has no usable loop and did not parse. The
// header functions leave a field at its default when they find no value for it.
void reflection_set::push(const vec3i& h, float i, float s, float tt, float fw) {
  hkl.push_back(h);
  intensity.push_back(i);
  sigma.push_back(s);
  two_theta.push_back(tt);
  fwhm.push_back(fw);
  good.push_back(0);
  ++n_ref;
  if (i > i_max) i_max = i;
}

bool load_text_lines(const std::string& path, std::vector<std::string>& lines) {
  // Cleared before the read, so a failure leaves an empty list and not the lines of an earlier
  // file.
  lines.clear();
  auto read = read_text_lines(path);
  if (!read) return false;
  lines = std::move(*read);
  return true;
}

namespace {

// The result is a view into the argument, not a copy, so it must not outlive the text it came
// from. Text of blanks alone gives an empty view.
std::string_view left_adjusted(std::string_view s) {
  const std::size_t i = s.find_first_not_of(" \t");
  return i == std::string_view::npos ? std::string_view() : s.substr(i);
}

std::string_view trimmed(std::string_view s) {
  s = left_adjusted(s);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  return l_case(s.substr(0, prefix.size())) == l_case(prefix);
}

// Words separated by blanks or tabs.
std::vector<std::string_view> words_of(std::string_view s) {
  std::vector<std::string_view> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const std::size_t j = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > j) w.push_back(s.substr(j, i - j));
  }
  return w;
}

bool integer_of(std::string_view s, int& v) {
  // from_chars does not accept a leading plus sign, so it is removed here; a plus sign alone then
  // counts as empty and fails.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The number must fill the whole word: "12" passes, while "12.0" and "2a" fail.
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A real, a standard uncertainty in parentheses after it allowed ("12.3(4)").
bool real_of(std::string_view s, float& v) {
  const std::size_t p = s.find('(');
  // "12.3(4)" is cut to "12.3". An opening parenthesis without a closing one at the end fails, and
  // "(4)" fails below because nothing is left.
  if (p != std::string_view::npos) {
    if (s.back() != ')') return false;
    s = s.substr(0, p);
  }
  // In a list-directed read a comma separates values, a slash ends the list and an asterisk
  // repeats a value, so a word such as "2*5" would otherwise pass as a number.
  if (s.empty() || s.find_first_of(",/*") != std::string_view::npos) return false;
  float out = 0.0f;
  if (read_list_reals(std::string(s), std::span<float>(&out, 1)) != list_status::ok || !std::isfinite(out))
    return false;
  // v is set only on success, so a failed word leaves the caller's value as it was.
  v = out;
  return true;
}

// Items of one list-directed read starting at lines[first]; next receives the
// line after the last one used.
list_status read_record(const std::vector<std::string>& lines, std::size_t first, std::span<const ritem> items,
                        std::size_t& next) {
  next = first + 1;
  // read_list asks for another line while items are still missing, and each line handed over moves
  // next. A record that starts at index 4 and ends on index 5 leaves next at 6.
  const line_source more = [&lines, &next](std::string& s) {
    if (next >= lines.size()) return false;
    s = lines[next++];
    return true;
  };
  return read_list(lines[first], more, items);
}

void stopped_at(read_result& r, const std::vector<std::string>& lines, std::size_t i) {
  // The index counts from 0 and the reported line number from 1.
  r.stopped_line = static_cast<int>(i) + 1;
  r.stopped_text = lines[i];
}

// A value the check can compare: "NaN" and "Inf" read as numbers, but no
// reflection holds them.
bool finite(float a, float b, float c = 0.0f, float d = 0.0f) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

read_result read_shelx(const std::vector<std::string>& lines, reflection_set& out) {
  read_result r;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    vec3i h{};
    float f = 0.0f, s = 0.0f;
    // The columns are fixed, three of four characters and two of eight, so neighbouring numbers
    // may touch without a blank between them.
    if (!read_fields(lines[i], "(3i4,2f8.2)", h[0], h[1], h[2], f, s) || !finite(f, s)) {
      stopped_at(r, lines, i);
      break;
    }
    out.push(h, f, s);
  }
  return r;
}

read_result read_free(const std::vector<std::string>& lines, reflection_set& out) {
  read_result r;
  std::size_t i = 0;
  while (i < lines.size()) {
    vec3i h{};
    float f = 0.0f, s = 0.0f;
    const ritem items[] = {h[0], h[1], h[2], f, s};
    std::size_t next = i + 1;
    const list_status st = read_record(lines, i, items, next);
    // Running out of lines inside a record ends the reading quietly: the incomplete record is
    // dropped and no stopped line is noted, unlike a bad value.
    if (st == list_status::end_of_input) break;
    if (st == list_status::bad_value || !finite(f, s)) {
      stopped_at(r, lines, i);
      break;
    }
    out.push(h, f, s);
    // The step follows the lines actually used, since a record may cover more than one.
    i = next;
  }
  return r;
}

read_result read_powder(const std::vector<std::string>& lines, const layout_choice& layout, reflection_set& out) {
  read_result r;
  // The title and the count take the first two lines, so a shorter file cannot be read; its title
  // is still kept for the caller to show.
  if (lines.size() < 2) {
    r.outcome = read_outcome::count_unreadable;
    if (!lines.empty()) r.title = lines[0].substr(0, std::min<std::size_t>(80, lines[0].size()));
    return r;
  }
  r.title = lines[0].substr(0, std::min<std::size_t>(80, lines[0].size()));
  std::size_t next = 2;
  {
    const ritem items[] = {r.declared};
    if (read_record(lines, 1, items, next) != list_status::ok) {
      r.outcome = read_outcome::count_unreadable;
      return r;
    }
  }
  // The same least number as min_good in spagorn_check.h; the two must change together.
  if (r.declared < 5) {
    r.outcome = read_outcome::count_too_low;
    return r;
  }
  std::size_t i = next;
  // The declared count is an upper bound. A file that ends earlier gives the reflections it has,
  // without an error.
  for (int n = 0; n < r.declared && i < lines.size(); ++n) {
    vec3i h{};
    int unused = 0;
    float f = 0.0f, s = 0.0f, tt = 0.0f, fw = 0.0f;
    // The fourth integer is read only to reach the values after it, and is then dropped.
    const ritem items[] = {h[0], h[1], h[2], unused, f, s, tt, fw};
    const list_status st = read_record(lines, i, items, next);
    if (st == list_status::end_of_input) break;
    if (st == list_status::bad_value || !finite(f, s, tt, fw)) {
      stopped_at(r, lines, i);
      break;
    }
    // The limit is widened by the line's own width: a maximum of 40 with n_fwhm 1.5 and a width of
    // 0.2 reads up to 40.3. A line just past the maximum can thus still serve mark_good as a
    // neighbour.
    const float limit = layout.max_angle + layout.n_fwhm * fw;
    if (tt > limit) break;  // sorted by 2theta: nothing beyond is read
    out.push(h, f, s, tt, fw);
    i = next;
  }
  return r;
}

// The columns of the five values of a reflection loop: h, k, l, intensity, sigma.
struct loop_columns {
  // The defaults are the usual order, used for a name that the loop does not show.
  int h = 0, k = 1, l = 2, f = 3, s = 4;
};
loop_columns columns_of(const std::vector<std::string>& names) {
  // Names are compared exactly, so they must arrive in lower case with underscores in place of
  // dots.
  auto at = [&names](std::string_view n, int fallback) {
    for (std::size_t k = 0; k < names.size(); ++k)
      if (names[k] == n) return static_cast<int>(k);
    return fallback;
  };
  loop_columns c;
  c.h = at("_refln_index_h", 0);
  c.k = at("_refln_index_k", 1);
  c.l = at("_refln_index_l", 2);
  c.f = at("_refln_f_squared_meas", 3);
  c.s = at("_refln_f_squared_sigma", 4);
  return c;
}

// One reflection from its values by column; false when one is not a number.
template <class Get>
bool reflection_of(const loop_columns& c, std::size_t count, Get get, vec3i& h, float& f, float& s) {
  // The largest column is checked before any value is fetched, because get does not check its
  // index.
  const int most = std::max({c.h, c.k, c.l, c.f, c.s});
  if (most >= static_cast<int>(count)) return false;
  // The values are filled from left to right until one fails, so after false the outputs may be
  // partly set and must not be used.
  return integer_of(get(c.h), h[0]) && integer_of(get(c.k), h[1]) && integer_of(get(c.l), h[2]) &&
         real_of(get(c.f), f) && real_of(get(c.s), s);
}

bool is_cosine_name(std::string_view s) {
  const std::string n = l_case(trimmed(s));
  return n == "_nonius_refln_diffracted_cos_cstar" || n == "_refln_nonius_diffracted_cos_cstar";
}

// Line by line, for files that do not parse as CIF.
read_result read_cif_lines(const std::vector<std::string>& lines, reflection_set& out) {
  read_result r;
  int two_line = 0;
  // This is also the index of the first data line. Without a sigma name it equals the number of
  // lines, and the reading loop below does not run.
  const int first = read_lines_before_hkl(lines, two_line);
  // The loop's names: the name lines just above its first data line.
  std::vector<std::string> names;
  // The walk goes upwards from the data and stops at the first line that is not a name. Inserting
  // at the front restores file order, so a name's position is its column.
  for (int i = first - 1; i >= 0; --i) {
    const std::string_view t = trimmed(lines[static_cast<std::size_t>(i)]);
    if (t.empty() || t.front() != '_') break;
    std::string n = l_case(words_of(t).front());
    // Both CIF spellings become one: "_refln.F_squared_meas" turns into "_refln_f_squared_meas",
    // the form columns_of looks for.
    std::replace(n.begin(), n.end(), '.', '_');
    names.insert(names.begin(), n);
  }
  const loop_columns c = columns_of(names);
  const std::size_t step = two_line ? 2 : 1;
  for (std::size_t i = static_cast<std::size_t>(first); i < lines.size(); i += step) {
    std::vector<std::string_view> w = words_of(lines[i]);
    // The words of both lines form one record. If the second line is missing, the word count falls
    // short of the names and the fixed columns are tried.
    if (two_line && i + 1 < lines.size()) {
      const auto w2 = words_of(lines[i + 1]);
      w.insert(w.end(), w2.begin(), w2.end());
    }
    vec3i h{};
    float f = 0.0f, s = 0.0f;
    // A word count that differs from the number of names means that columns have run together or
    // are missing, so positions cannot be relied on.
    bool ok = w.size() == names.size() &&
              reflection_of(c, w.size(), [&w](int k) { return w[static_cast<std::size_t>(k)]; }, h, f, s);
    if (!ok) {
      // The failed attempt may have filled some of the values, so all are reset before the fixed
      // columns are tried.
      h = vec3i{};
      f = s = 0.0f;
      ok = read_fields(lines[i], two_line ? "(i4,2i5,2f9.5)" : "(i4,2i5,2f9.2)", h[0], h[1], h[2], f, s) &&
           finite(f, s);
    }
    if (!ok) {
      stopped_at(r, lines, i);
      break;
    }
    // A reflection 0 0 0 marks the end of the list; it is not stored and is not reported as a
    // stop.
    if (h[0] == 0 && h[1] == 0 && h[2] == 0) break;
    out.push(h, f, s);
  }
  return r;
}

}  // namespace

read_result read_cif_reflections(const std::vector<std::string>& lines, reflection_set& out) {
  cif_document doc;
  cif_parse(lines, 1, static_cast<int>(lines.size()), doc);
  const cif_loop* loop = nullptr;
  // The first loop with a sigma column is taken. The pointer refers into doc, which must live
  // until the rows are read.
  for (const cif_loop& lp : doc.loops)
    if (lp.column("_refln_f_squared_sigma") >= 0) {
      loop = &lp;
      break;
    }
  if (!loop) {
    // A document that parsed but has no such loop is a valid empty result; only one that failed to
    // parse is worth reading line by line.
    if (doc.ok) return {};  // a CIF without a reflection loop: no reflections
    return read_cif_lines(lines, out);
  }
  read_result r;
  const loop_columns c = columns_of(loop->names);
  for (int row = 0; row < loop->rows(); ++row) {
    vec3i h{};
    float f = 0.0f, s = 0.0f;
    const auto get = [loop, row](int k) { return std::string_view(loop->at(row, k).text); };
    if (!reflection_of(c, loop->names.size(), get, h, f, s)) {
      // The parser keeps the line of each value, since a row need not match one line of the file.
      // The range is checked before that number is used as an index.
      const int line = loop->at(row, 0).line;
      r.stopped_line = line;
      if (line >= 1 && line <= static_cast<int>(lines.size())) r.stopped_text = lines[static_cast<std::size_t>(line - 1)];
      break;
    }
    if (h[0] == 0 && h[1] == 0 && h[2] == 0) break;
    out.push(h, f, s);
  }
  return r;
}

read_result read_reflections(const std::vector<std::string>& lines, const layout_choice& layout,
                             reflection_set& out) {
  // The set starts empty, so neither reflections nor i_max of an earlier file remain.
  out = reflection_set();
  // Powder is tested first, so data_format has no effect on it. For other data, a format that is
  // neither 1 nor 2 is read as the fixed-column layout.
  if (layout.powder) return read_powder(lines, layout, out);
  switch (layout.data_format) {
    case 1: return read_free(lines, out);
    case 2: return read_cif_reflections(lines, out);
    default: return read_shelx(lines, out);
  }
}

int read_lines_before_hkl(const std::vector<std::string>& lines, int& two_line) {
  two_line = 0;
  std::size_t n = 0;
  bool found = false;
  while (n < lines.size()) {
    const std::string_view t = left_adjusted(lines[n]);
    ++n;
    if (starts_with_nocase(t, "_refln_F_squared_sigma") || starts_with_nocase(t, "_refln.F_squared_sigma")) {
      found = true;
      break;
    }
  }
  if (!found) return static_cast<int>(lines.size());
  // Names after the sigma name still belong to the loop head. With the sigma name at index 20 and
  // two more names below it, the result is 23, the index of the first data line.
  while (n < lines.size()) {
    const std::string_view t = left_adjusted(lines[n]);
    if (t.empty() || t.front() != '_') break;
    ++n;
    if (is_cosine_name(t)) two_line = 1;
  }
  return static_cast<int>(n);
}

void get_champ_value(const std::vector<std::string>& lines, std::string_view name, std::string& value,
                     int& found) {
  found = 0;
  const std::string_view key = trimmed(name);
  for (const std::string& line : lines) {
    const std::string_view t = left_adjusted(line);
    if (!starts_with_nocase(t, key)) continue;
    value = std::string(trimmed(t.substr(key.size())));
    // A question mark is CIF's sign for an unknown value, so it counts as not found. The first
    // line with the name decides and later ones are not looked at; without such a line, value
    // stays as it was.
    found = !value.empty() && value.front() != '?' ? 1 : 0;
    return;
  }
}

void read_cif_file(const std::vector<std::string>& lines, std::string_view key, std::string& value) {
  const std::string k = l_case(trimmed(key));
  int found = 0;
  std::string v;
  if (k == "wave") {
    get_champ_value(lines, "_diffrn_radiation_wavelength", v, found);
  } else if (k == "symmetry") {
    get_champ_value(lines, "_symmetry_cell_setting", v, found);
    // The second name is tried only when the first is missing or has no known value.
    if (!found) get_champ_value(lines, "_space_group_crystal_system", v, found);
  } else {
    return;
  }
  // A known key without a value empties the caller's text, while an unknown key has already
  // returned and left it alone.
  value = found ? v : std::string();
}

int cif_system_entry(std::string_view value) {
  std::string v(trimmed(value));
  // Quotes are removed only as a matching pair, and the length test keeps a single quote character
  // from being taken for both ends.
  if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  v = l_case(trimmed(v));
  if (v == "monoclinic") return 1;
  if (v == "orthorhombic") return 2;
  if (v == "tetragonal") return 3;
  // Trigonal and rhombohedral share entry 4, in line with the single trigonal range of rows in
  // range_of.
  if (v == "rhombohedral" || v == "trigonal" || v == "rhomboedric") return 4;
  if (v == "hexagonal") return 5;
  if (v == "cubic") return 6;
  return 0;
}

int group_system_entry(std::string_view crystal_system) {
  const std::string_view s = left_adjusted(crystal_system).substr(0, 3);
  // The order must agree with the numbers of cif_system_entry, because read_cif_header takes its
  // entry from either function. The comparison is case-sensitive.
  static constexpr std::string_view names[] = {"Mon", "Ort", "Tet", "Rho", "Hex", "Cub"};
  for (int i = 0; i < 6; ++i)
    if (s == names[i]) return i + 1;
  return 0;
}

hkl_header read_hkl_header(const std::vector<std::string>& lines) {
  hkl_header h;
  if (!lines.empty()) {
    // Only the first 150 characters are searched, and the labels must match in case.
    const std::string_view l1 = std::string_view(lines[0]).substr(0, 150);
    h.powder = l1.find("Pattern") != std::string_view::npos;
    if (const std::size_t p = l1.find("Lambda:"); p != std::string_view::npos) {
      // The first word that reads as a number (no "nan", "inf" or hexadecimal).
      const std::string rest(left_adjusted(l1.substr(p + 7)));
      // The word ends at a blank, tab or comma, so "Lambda: 1.5406, " gives 1.5406. Without any of
      // these the rest of the text is taken.
      const std::size_t e = rest.find_first_of(" \t,");
      float v = 0.0f;
      if (real_of(std::string_view(rest).substr(0, e), v)) h.lambda = v;
    }
    if (const std::size_t p = l1.find("CELL:"); p != std::string_view::npos)
      h.cell_text = std::string(trimmed(l1.substr(p + 5)));
  }
  if (lines.size() >= 2) {
    const std::string_view l2 = std::string_view(lines[1]).substr(0, 150);
    if (const std::size_t p = l2.find("SPGr:"); p != std::string_view::npos) {
      const std::string_view rest = left_adjusted(l2.substr(p + 5));
      // The symbol counts only when an arrow follows it: "SPGr: P n m a <--" gives "P n m a", and
      // without the arrow the field stays empty.
      if (const std::size_t q = rest.find("<-"); q != std::string_view::npos) {
        const std::string_view sym = trimmed(rest.substr(0, q));
        h.symbol = std::string(sym.substr(0, 40));
      }
    }
  }
  return h;
}

cif_header read_cif_header(const std::string& path, const std::vector<std::string>& lines) {
  cif_header h;
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  readn_set_xtal_structure_split(path, cell, spg, atoms, "CIF");
  // A cell whose first length is not positive is taken as absent, and the cell text stays empty.
  if (cell.cell_lengths[0] > 0.0f)
    h.cell_text = std::string(trimmed(fline("(3(2x,f15.5),3(2x,f8.4))", cell.cell_lengths, cell.cell_angles)));
  h.system_entry = group_system_entry(spg.crystal_system.view());
  // The crystal system of the space group has priority; the setting written in the file is
  // consulted only when that gives no entry.
  if (!h.system_entry) {
    std::string setting;
    read_cif_file(lines, "symmetry", setting);
    h.system_entry = cif_system_entry(setting);
  }
  std::string wave;
  read_cif_file(lines, "wave", wave);
  // The words are views into wave, which must stay unchanged while they are used. Only the first
  // is read, so text after the number does no harm, and an uncertainty such as "0.71073(2)" is
  // dropped by real_of.
  const auto w = words_of(wave);
  float v = 0.0f;
  if (!w.empty() && real_of(w.front(), v)) h.wavelength = v;
  return h;
}

}  // namespace spagorn
