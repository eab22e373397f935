/*
 * Reads the instrumental resolution file of a pattern and turns its contents into per-reflection
 * widths. read_irf opens the file or carries on where the previous pattern stopped, then picks one
 * of three readers from Res and Uni; they fill the pattern's fields, irf_row, irf_list and the
 * "given" flags. After that, apply_irf_cw and apply_irf_tof evaluate the stored rows or
 * interpolate the stored list and write the results into the arrays of job.w, while write_irf_info
 * prints what was read. The position in the open file, irf_line and the irf_keep values are shared
 * between calls, so patterns that share one file must be read in ascending order.
 */
#include "job/instrumental_resolution.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/units.h"
#include "job/pseudo_voigt_mod.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"

namespace {

// The openfile call in read_irf passes this same number as a literal, so the two must change
// together.
constexpr int channel = 13;

// Drops one trailing newline, if there is one, so that formatted text can stand inside a message
// or be written as a single line.
std::string line_of(std::string s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The next line of the open file, cut at 132 characters.
bool next_line(std::string& line) {
  if (!unit_read_line(channel, line)) return false;
  // Title, comment and blank lines are counted too, so the number in a fault message is the
  // physical line in the file.
  ++irf_line;
  if (line.size() > 132) line.resize(132);
  return true;
}

// Tabs are removed as well as blanks, and a line of nothing else becomes empty, which the keyword
// loops test for.
std::string left(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// The text from 1-based column col on.
std::string from(const std::string& s, std::size_t col) { return col - 1 < s.size() ? s.substr(col - 1) : ""; }

// Only position 0 is tested and case matters. A longer word with the same beginning also matches,
// so a key that is a prefix of another must be tested with care for order.
bool starts(const std::string& s, const char* key) { return s.rfind(key, 0) == 0; }

// Records a fault of the file: its name, the line and what was expected.
bool fault(int n, const std::string& what) {
  // The false result lets a reader record the message and give up in one return statement.
  set_job_error(" => Error in the resolution file " + std::string(resolution_file(n).trimmed()) + " at line " +
                std::to_string(irf_line) + ": " + what);
  return false;
}

// The length of out sets how many numbers the text must supply; float[3] asks for three.
bool reals(const std::string& text, std::span<float> out) {
  return read_list_reals(text, out) == list_status::ok;
}

// The next line that is not a comment ("!" or "#" first): a comment may stand
// between a table's count and its entries, or among them.
bool next_data_line(std::string& line) {
  while (next_line(line)) {
    const std::string l = left(line);
    // A blank line is handed on as data here, unlike in the keyword loops, which skip it. The line
    // itself is returned with its indentation.
    if (l.empty() || (l[0] != '!' && l[0] != '#')) return true;
  }
  return false;
}

// Reads count entries of width values (free format over lines) into the list.
bool read_entries(int n, int count, int width) {
  // The items are built over the elements of v, so read_list puts its numbers into v. The vector
  // must not be resized after this.
  std::vector<float> v(static_cast<std::size_t>(count) * static_cast<std::size_t>(width));
  std::vector<ritem> items(v.begin(), v.end());
  std::string first;
  // A count of zero takes no line from the file, so the next read starts right after the count.
  if (count == 0) return true;
  if (!next_data_line(first))
    return fault(n, std::to_string(count) + " entries of " + std::to_string(width) + " numbers");
  // Supplies further lines when an entry list is wrapped, leaving out comment lines on the way.
  const line_source more = [](std::string& l) { return next_data_line(l); };
  if (read_list(first, more, items) != list_status::ok)
    return fault(n, std::to_string(count) + " entries of " + std::to_string(width) + " numbers");
  // The numbers lie entry after entry: with width 3, v[4] is e = 1, c = 1 and goes to entry 2,
  // column 2. Copying starts only after the whole read succeeded, so a failed read leaves the list
  // as it was.
  for (int e = 0; e < count; ++e)
    for (int c = 0; c < width; ++c)
      irf_list(n)(e + 1)(c + 1) = v[static_cast<std::size_t>(e * width + c)];
  return true;
}

// Accepts 0 to max_irf_entries, because the count later bounds the indexing of irf_list. m is
// written only on success.
bool read_count(int n, const std::string& text, int& m, const char* what) {
  int v = 0;
  if (read_list_ints(text, std::span<int>(&v, 1)) != list_status::ok) return fault(n, what);
  if (v < 0 || v > max_irf_entries) return fault(n, std::string(what) + " of at most 100");
  m = v;
  return true;
}

// Shared by read_cw and read_table. The keyword fills columns 1 to 4, so the numbers are read from
// column 5; their order is first wavelength, second wavelength, ratio.
bool wave_line(int n, const std::string& l) {
  float w[3];
  if (!reals(from(l, 5), w)) return fault(n, "three numbers after WAVE");
  pcr_pattern& pat = job.pattern(n);
  pat.lambda1 = w[0];
  pat.Lambda2 = w[1];
  pat.lambda_weight = 1.0f;
  pat.Ratio = w[2];
  wave_given(n) = 1;
  return true;
}

// The first six characters of the word that starts at column col.
std::string word_at(const std::string& l, std::size_t col) {
  std::string w = left(from(l, col));
  const std::size_t e = w.find_first_of(" \t");
  if (e != std::string::npos) w.resize(e);
  // Callers compare only the beginnings of words, with keys of at most four characters, so the cut
  // does not affect their choice.
  if (w.size() > 6) w.resize(6);
  return w;
}

// Reads keyword lines until END or the end of the file, both of which count as success. Stopping
// at END leaves the file at the block of the next pattern, which read_irf may continue from.
bool read_tof(int n) {
  pcr_pattern& pat = job.pattern(n);
  std::string raw;
  while (next_line(raw)) {
    const std::string l = left(raw);
    if (starts(l, "END")) return true;
    if (l.empty() || l[0] == '!' || l[0] == '#') continue;
    // Reads count numbers from column col into the front of out and records the fault itself, so
    // callers just return false.
    auto values = [&](std::size_t col, int count, const char* key, std::span<float> out) {
      if (!reals(from(l, col), out.subspan(0, static_cast<std::size_t>(count))))
        return fault(n, std::to_string(count) + " numbers after " + key);
      return true;
    };
    float v[4] = {0, 0, 0, 0};
    if (starts(l, "JOBT")) {
      const std::string w = word_at(l, 5);
      if (w.empty()) return fault(n, "a word after JOBT");
      if (starts(w, "tof") || starts(w, "TOF")) pat.Job = -1;
      // A word such as "tofc" also passes the test above, so this one must come second to replace
      // -1 with -3. An unknown word leaves Job unchanged.
      if (starts(w, "tofc") || starts(w, "TOFC")) pat.Job = -3;
    } else if (starts(l, "NPROF") || starts(l, "PROF")) {
      int npr = 0;
      if (read_list_ints(from(l, 6), std::span<int>(&npr, 1)) != list_status::ok)
        return fault(n, "a profile number after PROF");
      pat.Npr = npr;
    } else if (starts(l, "D2TOF")) {
      if (pat.Res == 5) {
        // The third number is optional: " 7476.9 -1.5 -8.6" counts as 3 items and also sets
        // Zero_i, while any other count asks for two and keeps the present Zero_i.
        const bool three = num_items(from(l, 6)) == 3;
        if (!values(6, three ? 3 : 2, "D2TOF", v)) return false;
        pat.Dtt1_i = v[0];
        pat.Dtt2_i = v[1];
        if (three) pat.Zero_i = v[2];
      } else if (pat.Res == 6) {
        // For this Res the keyword only selects the profile; the numbers on the line are not read.
        pat.Npr = 10;
      }
    } else if (starts(l, "TOFRG")) {
      if (!values(6, 3, "TOFRG", v)) return false;
      pat.Thmin = v[0];
      pat.Step = v[1];
      pat.Thmax = v[2];
      // The limits are kept a second time for the range line in write_irf_info, which is printed
      // only when range_given is 1.
      pat.irf_tof_min() = v[0];
      pat.irf_tof_max() = v[2];
      range_given(n) = 1;
    } else if (starts(l, "D2TOT")) {
      if (!values(6, 4, "D2TOT", v)) return false;
      pat.Dtt1t_i = v[0];
      pat.Dtt2t_i = v[1];
      pat.xcross_i = v[2];
      pat.wcross_i = v[3];
    } else if (starts(l, "TWOTH")) {
      if (!values(6, 1, "TWOTH", v)) return false;
      pat.TwoThetaBank = v[0];
    } else if (starts(l, "SIGMA")) {
      if (!values(6, 3, "SIGMA", v)) return false;
      // The file gives the coefficients from index 2 down to 0, and the GAMMA line follows the
      // same order.
      pat.Sig2_i() = v[0];
      pat.Sig1_i() = v[1];
      pat.Sig0_i() = v[2];
    } else if (starts(l, "GAMMA")) {
      if (!values(6, 3, "GAMMA", v)) return false;
      pat.Gamma2_i() = v[0];
      pat.Gamma1_i() = v[1];
      pat.Gamma0_i() = v[2];
    } else if (starts(l, "ALFBE")) {
      if (!values(6, 4, "ALFBE", v)) return false;
      // Alpha and beta alternate on the line: alpha 0, beta 0, alpha 1, beta 1. ALFBT uses the
      // same order.
      pat.Alpha0_i() = v[0];
      pat.Beta0_i() = v[1];
      pat.Alpha1_i() = v[2];
      pat.Beta1_i() = v[3];
    } else if (starts(l, "ALFBT")) {
      if (!values(6, 4, "ALFBT", v)) return false;
      pat.Alpha0t_i() = v[0];
      pat.Beta0t_i() = v[1];
      pat.Alpha1t_i() = v[2];
      pat.Beta1t_i() = v[3];
    } else if (starts(l, "LISTALFBET")) {
      int m = 0;
      // The keyword is ten characters long, so the count starts at column 11. Each entry then
      // holds three numbers: d-spacing, alpha and beta.
      if (!read_count(n, from(l, 11), m, "the number of entries after LISTALFBET")) return false;
      irf_count(n) = m;
      if (!read_entries(n, m, 3)) return false;
      list_given(n) = 1;
    } else {
      return fault(n, "a keyword, a comment or END");
    }
  }
  return true;
}

// Takes keyword lines in any order until a line with no known keyword, which must be the first row
// of the U V W X Y Z table. The table ends the block, so keywords have to stand before it.
bool read_cw(int n) {
  pcr_pattern& pat = job.pattern(n);
  std::string raw;
  while (next_line(raw)) {
    const std::string l = left(raw);
    if (l.empty() || l[0] == '!' || l[0] == '#') continue;
    float v[4] = {0, 0, 0, 0};
    if (starts(l, "JOBT")) {
      const std::string w = word_at(l, 5);
      if (w.empty()) return fault(n, "a word after JOBT");
      if (starts(w, "neuc") || starts(w, "NEUC")) pat.Job = 3;
      if (starts(w, "neut") || starts(w, "NEUT")) pat.Job = 1;
      if (starts(w, "xr") || starts(w, "XR")) pat.Job = 0;
      // "xrc" also begins with "xr", so this test has to follow the one above for 2 to replace 0.
      if (starts(w, "xrc") || starts(w, "XRC")) pat.Job = 2;
    } else if (starts(l, "WAVE")) {
      if (!wave_line(n, l)) return false;
    } else if (starts(l, "THRG")) {
      // The order on the line is minimum, step, maximum.
      if (!reals(from(l, 5), std::span<float>(v, 3))) return fault(n, "three numbers after THRG");
      pat.Thmin = v[0];
      pat.Step = v[1];
      pat.Thmax = v[2];
      range_given(n) = 1;
    } else if (starts(l, "CTHM")) {
      if (!reals(from(l, 5), std::span<float>(v, 1))) return fault(n, "a number after CTHM");
      pat.Cthm = v[0];
      cthm_given(n) = 1;
    } else if (starts(l, "RKK")) {
      if (!reals(from(l, 4), std::span<float>(v, 1))) return fault(n, "a number after RKK");
      pat.Rpolarz = v[0];
      rkk_given(n) = 1;
    } else if (starts(l, "GEOM")) {
      const std::string w = word_at(l, 5);
      geom_given(n) = 1;
      // The value after a word, when it reads; else the job value stays.
      auto after = [&](const char* lower, const char* upper_w, float& target) {
        // The two spellings must have equal length, since the length of the lower-case one is used
        // to step over either. For "GEOM psd 35.0" the rest is " 35.0" and target becomes 35;
        // without a readable number target is untouched and no fault is recorded.
        std::size_t p = l.find(lower);
        if (p == std::string::npos) p = l.find(upper_w);
        if (p == std::string::npos) return false;
        const std::string rest = l.substr(p + std::string(lower).size());
        std::size_t e = rest.find_first_of(" \t");
        std::string tail = e == std::string::npos ? "" : rest.substr(e);
        float x = 0;
        if (!reals(tail, std::span<float>(&x, 1))) return false;
        target = x;
        return true;
      };
      if (starts(w, "brag") || starts(w, "BRAG") || starts(w, "deby") || starts(w, "DEBY")) {
        pat.Ilo = 0;
      } else if (starts(w, "psd") || starts(w, "PSD")) {
        pat.Ilo = 1;
        after("psd", "PSD", pat.PSD);
      } else if (starts(w, "trmb") || starts(w, "TRMB")) {
        pat.Ilo = 2;
      } else if (starts(w, "sync") || starts(w, "SYNC")) {
        pat.Ilo = 3;
        // A number after the word does the same as an RKK line, so it raises the same flag.
        if (after("sync", "SYNC", pat.Rpolarz)) rkk_given(n) = 1;
      } else if (starts(w, "trmf") || starts(w, "TRMF")) {
        pat.Ilo = 4;
        after("trmf", "TRMF", pat.PSD);
      }
    } else if (starts(l, "PROF")) {
      int npr = 0;
      float shape[3] = {0, 0, 0};
      std::string t = from(l, 5);
      // The profile number is read alone first and then again together with the three shape
      // values, so all four must be present even when profile 7 ignores the shapes.
      int ok_npr = read_list_ints(t, std::span<int>(&npr, 1)) == list_status::ok;
      std::vector<ritem> items = {ritem(npr), ritem(shape[0]), ritem(shape[1]), ritem(shape[2])};
      if (!ok_npr || read_list(t, nullptr, items) != list_status::ok)
        return fault(n, "a profile number and three numbers after PROF");
      pat.Npr = npr;
      if (npr != 7) {
        // Keeps the phase index within 1 to max_phases; a negative Nph gives no passes.
        const int nph = job.Nph < 0 ? 0 : job.Nph > max_phases ? max_phases : job.Nph;
        for (int i = 1; i <= nph; ++i) {
          pcr_phase_pattern& s = job.phase(i).pat(n);
          s.profile_value(17) = shape[0];  // Shape1
          s.profile_value(15) = shape[1];  // X
          s.profile_value(16) = shape[2];  // Y
        }
      }
    } else if (starts(l, "ASYM")) {
      if (!reals(from(l, 5), std::span<float>(v, 2))) return fault(n, "two numbers after ASYM");
      asym_given(n) = 1;
      // The two values borrow columns 4 and 5 of list entry 1, where apply_irf_cw picks them up
      // when asym_given is 1.
      irf_count(n) = 1;
      irf_list(n)(1)(4) = v[0];
      irf_list(n)(1)(5) = v[1];
    } else {
      // The table: row 1, then row 2 when the next line holds six numbers.
      float r1[6], r2[6];
      if (!reals(l, r1)) return fault(n, "a keyword or six numbers U V W X Y Z");
      for (int c = 0; c < 6; ++c) irf_row(n)(1)(c + 1) = r1[c];
      std::string second;
      // When the following line is absent or does not give six numbers, row 2 becomes a copy of
      // row 1, so either row index gives usable values.
      const bool two = next_line(second) && reals(left(second), r2);
      for (int c = 0; c < 6; ++c) irf_row(n)(2)(c + 1) = two ? r2[c] : r1[c];
      return true;
    }
  }
  return true;
}

// Reads an optional WAVE line, the entry count and then the entries. Each entry has the position
// and two widths, and for Res 8 also the two values that go to SL_I and DL_I.
bool read_table(int n) {
  const int width = job.pattern(n).Res == 8 ? 5 : 3;
  std::string raw;
  while (next_line(raw)) {
    const std::string l = left(raw);
    if (l.empty() || l[0] == '!' || l[0] == '#') continue;
    if (starts(l, "WAVE")) {
      if (!wave_line(n, l)) return false;
      continue;
    }
    int m = 0;
    if (!read_count(n, l, m, "the number of table entries")) return false;
    irf_count(n) = m;
    return read_entries(n, m, width);
  }
  return true;
}

// Entry k of the list and the interpolation weight for x, as the lookup takes
// them; false when no interval holds x (an unsorted list).
bool lookup(int n, float x, int& k, float& w) {
  const int m = irf_count(n);
  if (m < 1) return false;
  const auto& L = irf_list(n);
  w = 0;
  // Outside the list the end entry is used unchanged, with weight 0, so there is no extrapolation.
  if (x < L(1)(1)) {
    k = 1;
    return true;
  }
  if (x >= L(m)(1)) {
    k = m;
    return true;
  }
  for (int j = 1; j < m; ++j)
    if (L(j)(1) <= x && x < L(j + 1)(1)) {
      k = j;
      w = (x - L(j)(1)) / (L(j + 1)(1) - L(j)(1));
      return true;
    }
  return false;
}

float column(int n, int k, float w, int c) {
  const auto& L = irf_list(n);
  // Weight 0 must return early: lookup may give the last entry as k, and entry k + 1 would then
  // lie beyond the list. Otherwise, values 0.1 and 0.3 with w = 0.25 give 0.15.
  if (w == 0) return L(k)(c);
  return L(k)(c) + (L(k + 1)(c) - L(k)(c)) * w;
}

bool reflection_ok(int n, int i) {
  // The extents are taken from GGI alone, so CCI, SL_I and DL_I have to be allocated with the same
  // shape.
  const work_array<float>& g = job.w.GGI;
  if (n < 1 || n > max_patterns || !g.allocated() || n > g.extent(2) || i < 1 || i > g.extent(1)) {
    set_job_error(" => Instrumental widths refused: reflection " + std::to_string(i) + " of pattern " +
                  std::to_string(n) + " is outside the work arrays");
    return false;
  }
  return true;
}

}  // namespace

// Counts items by the places where a separator is followed by something else, so a run of
// separators counts once: "1  2 3" gives 3. Blank text gives 0.
int num_items(std::string_view text, char sep) {
  std::size_t len = trim_right(text).size();
  // A separator counts only together with the character after it, so the last position need not be
  // visited.
  if (text.size() > 0 && len > text.size() - 1) len = text.size() - 1;
  if (len == 0) return 0;
  std::string t(text);
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  // Leading blanks are moved to the end, where they cannot be taken for the start of an item.
  t = t.substr(i) + std::string(i, ' ');  // left-adjusted, same length
  int count = 1;
  for (std::size_t k = 0; k < len; ++k)
    if (t[k] == sep && k + 1 < t.size() && t[k + 1] != sep) ++count;
  return count;
}

// Closes the unit only while a chain is marked open. Code that has already cleared irf_keep_open
// must close the unit itself.
void reset_irf_chain() {
  if (irf_keep_open) unit_close(channel);
  irf_keep_open = 0;
  irf_keep_pattern = 0;
  irf_keep_file.clear();
}

void read_irf(int n) {
  if (n < 1 || n > max_patterns) {
    set_job_error("The external instrumental function can be given only for " + line_of(ffmt("(I3)", 7)) +
                  " patterns!");
    return;
  }
  // Cleared before the file is opened, so that flags from an earlier read do not survive a failed
  // one.
  wave_given(n) = rkk_given(n) = range_given(n) = cthm_given(n) = geom_given(n) = asym_given(n) = list_given(n) = 0;
  // The file is continued only if the last read left it open for exactly this pattern and name.
  // Then no title is read, and irf_title and irf_line carry on.
  const bool continuing = irf_keep_open == 1 && irf_keep_pattern == n &&
                          irf_keep_file.view() == resolution_file(n).view() && unit_connected(channel);
  if (!continuing) {
    reset_irf_chain();
    unit_close(channel);
    openfile(13, n, 0);
    if (!unit_connected(channel)) return;  // openfile recorded the failure
    irf_line = 0;
    std::string title;
    if (!next_line(title)) {  // an empty file: nothing set
      unit_close(channel);
      return;
    }
    irf_title = title;
  }
  // The chain is used up here and renewed below only after a successful read.
  irf_keep_open = 0;
  pcr_pattern& pat = job.pattern(n);
  bool ok;
  if (pat.Res == 4 || pat.Res == 8)
    ok = read_table(n);
  else if (pat.Uni == 1)
    ok = read_tof(n);
  else
    ok = read_cw(n);
  if (!ok) {
    // irf_keep_open is already 0, so reset_irf_chain would not close the unit; it only clears the
    // stored pattern and name.
    unit_close(channel);
    reset_irf_chain();
    return;
  }
  // The unit stays open when the next pattern names the same file, since its block follows in that
  // file. The bound on max_patterns is tested before n + 1 is used as an index.
  if (job.NPATT > 1 && n < job.NPATT && n < max_patterns && resolution_file(n + 1).view() == resolution_file(n).view()) {
    irf_keep_open = 1;
    irf_keep_pattern = n + 1;
    irf_keep_file = resolution_file(n);
  } else {
    unit_close(channel);
    reset_irf_chain();
  }
  // Done after the reader, so it overrides a value from a CTHM line for these jobs.
  if (std::abs(pat.Job) == 1 || std::abs(pat.Job) == 3) pat.Cthm = 0;
}

// Computes the instrumental widths of reflection i and stores them in GGI and CCI. The caller
// supplies tt, t2, t and c ready for use; Res decides which of them enter. A refused reflection,
// an unknown Res or a failed lookup leaves the arrays unchanged.
void apply_irf_cw(int n, int j, int i, float tt, float t2, float t, float c) {
  if (!reflection_ok(n, i)) return;
  // Any row number other than 1 or 2 falls back to row 1.
  if (j < 1 || j > 2) j = 1;
  const auto& r = irf_row(n)(j);
  const float U = r(1), V = r(2), W = r(3), X = r(4), Y = r(5), Z = r(6);
  job_work_arrays& w = job.w;
  const int res = job.pattern(n).Res;
  bool rows = true;
  switch (res) {
    case -1: {
      const float h = std::sqrt(U * t2 + V * t + W);
      const float eta = X + Y * tt;  // Eta and X of a Res -1 file are the fourth and fifth values
      float hg, hl;
      keijser(h, eta, hg, hl);
      // GGI holds the Gaussian part as a square and CCI the Lorentzian part as a plain width, so
      // only hg is squared after keijser has split h by eta.
      w.GGI(i, n) = hg * hg;
      w.CCI(i, n) = hl;
      break;
    }
    case 1:
      w.GGI(i, n) = U * t2 + V * t + W;
      w.CCI(i, n) = X * t + Y / c + Z;
      break;
    case 2:
      w.GGI(i, n) = U * t2 + V * t + W;
      // With X = 0.0001, Y = 0.002, Z = 0.05 and tt = 20 this is 0.004 * 20 + 0.05 = 0.13.
      w.CCI(i, n) = (X * tt + Y) * tt + Z;
      break;
    case 3:
      w.GGI(i, n) = (U * tt + V) * tt + W;
      w.CCI(i, n) = (X * tt + Y) * tt + Z;
      break;
    case 4:
    case 8: {
      // In a table, columns 4 and 5 of entry 1 belong to the table itself, so the ASYM step after
      // the switch must be skipped.
      rows = false;
      int k;
      float f;
      if (!lookup(n, tt, k, f)) return;
      const float g = column(n, k, f, 2);
      // The table lists the Gaussian width unsquared; 0.1 is stored as 0.01.
      w.GGI(i, n) = g * g;
      w.CCI(i, n) = column(n, k, f, 3);
      if (res == 8) {
        w.SL_I(i, n) = column(n, k, f, 4);
        w.DL_I(i, n) = column(n, k, f, 5);
      }
      break;
    }
    default: return;
  }
  if (rows && asym_given(n) == 1) {
    w.SL_I(i, n) = irf_list(n)(1)(4);
    w.DL_I(i, n) = irf_list(n)(1)(5);
  }
}

// Interpolates the list at d and stores columns 2 and 3 as they are, without squaring. For a list
// read after LISTALFBET these are alpha and beta, not widths.
void apply_irf_tof(int n, int i, float d) {
  if (!reflection_ok(n, i)) return;
  int k;
  float f;
  if (!lookup(n, d, k, f)) return;
  job.w.GGI(i, n) = column(n, k, f, 2);
  job.w.CCI(i, n) = column(n, k, f, 3);
}

// Besides printing to unit 7, this can change the pattern: for Res 5 with a list it sets four
// decay coefficients to zero.
void write_irf_info(int n) {
  if (n < 1 || n > max_patterns) return;
  pcr_pattern& pat = job.pattern(n);
  auto put = [](const std::string& s) { unit_write_line(7, s); };
  auto fmt = [](std::string_view layout, auto... v) { return line_of(ffmt(layout, v...)); };
  put(" => Instrumental Resolution read from file: " + std::string(resolution_file(n).trimmed()));
  put(" => Title of data: " + std::string(irf_title.trimmed()));
  put("");
  put(fmt("(A,I4,A,I4)", " => The resolution function is IRESOL:", pat.Res, " for profile function #", pat.Npr));
  put("    Input resolution parameters:");
  const auto& L = irf_list(n);
  const int m = irf_count(n);
  if (pat.Res == 4 || pat.Res == 8) {
    put("");
    put(pat.Res == 4 ? "    2-Theta    Gaussian-HW   Lorentzian-HW"
                     : "    2-Theta    Gaussian-HW   Lorentzian-HW      S_L(ins)    D_L(ins)");
    put("");
    for (int e = 1; e <= m; ++e) {
      if (pat.Res == 4)
        put(fmt("(F12.4,2X,F12.6,3X,F12.6)", L(e)(1), L(e)(2), L(e)(3)));
      else
        put(fmt("(F12.4,4(2X,F12.6))", L(e)(1), L(e)(2), L(e)(3), L(e)(4), L(e)(5)));
    }
    put(" ");
  } else if (pat.Uni != 1) {
    put("");
    // This form uses only five values of a row, the fourth as Eta and the fifth as X, so the sixth
    // is not printed.
    if (pat.Res == -1) {
      put("   U-inst    V-inst     W-inst     Eta-inst    X-inst   ");
      put("");
      for (int j = 1; j <= 2; ++j) {
        const auto& r = irf_row(n)(j);
        put(fmt("(5F11.5)", r(1), r(2), r(3), r(4), r(5)));
      }
    } else {
      put("   U-inst    V-inst     W-inst     X-inst     Y-inst     Z-inst");
      put("");
      for (int j = 1; j <= 2; ++j) {
        const auto& r = irf_row(n)(j);
        put(fmt("(6F11.5)", r(1), r(2), r(3), r(4), r(5), r(6)));
      }
    }
    put("");
  } else {
    auto sig_gam = [&] {
      put("");
      put("        Sig2_i        Sig1_i        Sig0_i");
      put(fmt("(3F14.5)", pat.Sig2_i(), pat.Sig1_i(), pat.Sig0_i()));
      put("");
      put("      Gamma2_i      Gamma1_i      Gamma0_i");
      put(fmt("(3F14.5)", pat.Gamma2_i(), pat.Gamma1_i(), pat.Gamma0_i()));
    };
    if (pat.Res == 5) {
      put("");
      put("        Dtt1_i       Dtt2_i     TwoThetaBank      Zero_i");
      put(fmt("(4F14.5)", pat.Dtt1_i, pat.Dtt2_i, pat.TwoThetaBank, pat.Zero_i));
      sig_gam();
      if (pat.Npr == 13) {
        put("");
        put("      Alpha0_i       Beta0_i       Alpha1_i      Kappa_i");
      } else if (list_given(n) == 0) {
        put("");
        put("      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i");
      }
      if (list_given(n) == 0) {
        put(fmt("(4F14.5)", pat.Alpha0_i(), pat.Beta0_i(), pat.Alpha1_i(), pat.Beta1_i()));
        put("");
      } else {
        // The listed values replace these coefficients, so they are cleared here, as the printed
        // note tells the user.
        pat.Alpha0_i() = pat.Beta0_i() = pat.Alpha1_i() = pat.Beta1_i() = 0;
        put("");
        put("      Variation of alpha and beta decay parameters with d-spacing:");
        put("          d-spacing          Alpha            Beta");
        for (int e = 1; e <= m; ++e) put(fmt("(F19.5,2(2X,F14.6))", L(e)(1), L(e)(2), L(e)(3)));
        put(" ");
        put("  The instrumental coefficients: Alfa0_i, Beta0_i, Alfa1_i & Beta1_i have been put to zero! ");
        put("  The calculation of the instrumental Alpha and Beta are done by interpolating the above values for "
            "each reflection");
      }
    } else if (pat.Res == 6) {
      put("");
      put("        Dtt1_i  TwoThetaBank");
      put(fmt("(2F14.5)", pat.Dtt1_i, pat.TwoThetaBank));
      put("");
      put("       Dtt1t_i       Dtt2t_i      xcross_i      wcross_i");
      put(fmt("(4F14.5)", pat.Dtt1t_i, pat.Dtt2t_i, pat.xcross_i, pat.wcross_i));
      sig_gam();
      put("");
      put("      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i");
      put(fmt("(4F14.5)", pat.Alpha0_i(), pat.Beta0_i(), pat.Alpha1_i(), pat.Beta1_i()));
      put("");
      put("");
      put("     Alpha0t_i      Beta0t_i     Alpha1t_i      Beta1t_i");
      put(fmt("(4F14.5)", pat.Alpha0t_i(), pat.Beta0t_i(), pat.Alpha1t_i(), pat.Beta1t_i()));
      put("");
    }
    if (range_given(n) == 1) {
      put("");
      put(fmt("(A,F12.2,A,F12.2,A)", "  => Time of flight limited to the range: [", pat.irf_tof_min(), " , ",
              pat.irf_tof_max(), "] microseconds"));
    }
  }
}

// Runs read_irf on arbitrary bytes by way of a temporary file, using pattern 1 with the given Res
// and Uni.
void fuzz_resolution_file(const std::uint8_t* data, std::size_t size, int res, int uni) {
  char path[] = "/tmp/irf_fuzz_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return;
  const ssize_t written = write(fd, data, size);
  // The file is closed before read_irf opens it by name, and it is parsed only if all bytes were
  // written.
  close(fd);
  if (written == static_cast<ssize_t>(size)) {
    const text<512> keep = resolution_file(1);
    resolution_file(1) = path;
    job.pattern(1).Res = res;
    job.pattern(1).Uni = uni;
    // An earlier chain must not be continued in place of the new file. The second reset closes the
    // unit if pattern 2 names the same file and the read left it open.
    reset_irf_chain();
    read_irf(1);
    reset_irf_chain();
    resolution_file(1) = keep;
  }
  std::remove(path);
}
