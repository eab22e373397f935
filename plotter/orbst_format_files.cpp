// orbst_format_files: the profile file and the raw 8R5 file.
#include "plotter/orbst_format_files.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "numerics/math_gen.h"
#include "plotter/orbst_oper_profiles.h"

namespace vexmira2006 {

namespace {

// Shared program state: split_name takes the path separator from it, and the raw reader takes its
// efficiency switch from it and writes straight into its profile slots.
auto& g = orbst_param_global;

// The error messages spell out the limits 16 and 10 as text, so a change to either constant must
// be made there too.
constexpr int max_phases = 16;
constexpr int max_regions = 10;

// The file's lines read one after the other, as a sequential Fortran unit.
struct unit {
  // Only a reference is held, so the vector of lines must outlive the unit.
  const std::vector<std::string>& lines;
  // Index of the line to be read next. Just after a successful get it equals the 1-based number of
  // the line just read, which the error messages rely on.
  std::size_t next = 0;
  // Takes a copy of the next line and shortens it to cut characters, so text beyond that column
  // never reaches a reader. At the end of the lines s is left as it was.
  bool get(std::string& s, std::size_t cut = std::string::npos) {
    if (next >= lines.size()) return false;
    s = lines[next++];
    if (s.size() > cut) s.resize(cut);
    return true;
  }
  // The readers compare the counts a file declares with this before they allocate, so that an
  // absurd count fails instead of asking for huge arrays.
  std::size_t left() const { return lines.size() - next; }
};

bool fields(std::string_view line, std::string_view layout, std::vector<ritem> items) {
  return read_layout(line, layout, items);
}
// One fixed-column record of the unit.
bool fixed(unit& u, std::string_view layout, std::vector<ritem> items) {
  std::string s;
  // The end of the file and a layout mismatch both give false, and a line that does not match has
  // still been consumed.
  return u.get(s) && read_layout(s, layout, items);
}

// One free-format read that may go on over the next lines; the next read
// starts on the line after the last value.
bool free_read(unit& u, std::vector<ritem> items) {
  std::string s;
  if (!u.get(s)) return false;
  // Continuation lines come from the same unit, so its position moves past them and later reads
  // stay in step.
  const line_source more = [&u](std::string& t) { return u.get(t); };
  return read_list(s, more, items) == list_status::ok;
}

// n values written per_line to a line in the field `field` ("F7.0,1X"),
// with format reversion: ceiling(n / per_line) lines, one empty line for none.
template <class T>
bool block(unit& u, int n, int per_line, std::string_view field, T* out) {
  // With per_line 8 and field "F7.0,1X" the layout becomes "(8(F7.0,1X))".
  const std::string layout = "(" + std::to_string(per_line) + "(" + std::string(field) + "))";
  int done = 0;
  // The test is at the bottom so that n = 0 still consumes its one line. With n = 17 and 8 a line,
  // k is 8, 8 and then 1.
  do {
    const int k = std::min(per_line, n - done);
    std::vector<ritem> items;
    items.reserve(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) items.emplace_back(out[done + i]);
    if (!fixed(u, layout, std::move(items))) return false;
    done += k;
  } while (done < n);
  return true;
}

// Strips blanks only, not tabs. The column layout tells its two variants apart by the length this
// leaves.
std::string rtrim_blanks(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return std::string(s.substr(0, e));
}

// Splits at the last separator, which may be longer than one character: with "/", "data/run/a.prf"
// gives the folder "data/run" and the name "a.prf".
void split_name(std::string_view file_name, typeadd& add) {
  const std::string name(trim_both(file_name));
  const std::string sep = g.path_separator.blank() ? "/" : std::string(g.path_separator.view());
  const std::size_t p = name.rfind(sep);
  // A separator found only at the very start leaves the name whole: "/a.prf" stays "/a.prf" with
  // an empty folder.
  if (p == std::string::npos || p == 0) {
    add.file_name = name;
    add.file_folder.clear();
  } else {
    add.file_name = name.substr(p + sep.size());
    add.file_folder = name.substr(0, p);
  }
}

// Sizes the three curves together and raises their flags, so that the flags and the array lengths
// agree. A count declared by a file must be checked against the lines left before it comes here.
void allocate_profile(typebas& b, int n) {
  b.npts = n;
  b.x.assign(static_cast<std::size_t>(n), 0.0f);
  b.y.assign(static_cast<std::size_t>(n), 0.0f);
  b.ycalc.assign(static_cast<std::size_t>(n), 0.0f);
  b.has_x = b.has_y = b.has_ycalc = true;
  b.use_y = b.use_ycalc = true;
}

// Everything starts at zero. This matters for ReflPropagV, where 0 means no propagation vector and
// files without vectors never fill it in.
void allocate_reflections(typeadd& a, int n) {
  a.nrefl = n;
  a.ReflCode.assign(static_cast<std::size_t>(n), 0);
  a.ReflPropagV.assign(static_cast<std::size_t>(n), 0);
  a.ReflNPhase.assign(static_cast<std::size_t>(n), 0);
  a.ReflXpos.assign(static_cast<std::size_t>(n), 0.0f);
  a.ReflIndiceText.assign(static_cast<std::size_t>(n), text<60>());
  a.alloc_ReflCode = a.alloc_ReflPropagV = a.alloc_ReflNPhase = a.alloc_ReflXpos = a.alloc_ReflIndiceText = true;
}

// Nvk from the counts; Vk sized (3, largest nvk, nphases) and zeroed.
void set_vectors(typeadd& a, const std::vector<int>& nvk) {
  a.Nvk = nvk;
  a.alloc_Nvk = true;
  const int mx = nvk.empty() ? 0 : *std::max_element(nvk.begin(), nvk.end());
  // Each phase gets room for the largest count. With nvk = {1, 3} the table is 3 x 3 x 2 = 18
  // values, and the unused second and third vectors of phase 1 stay zero.
  a.Vk_n1 = 3, a.Vk_n2 = mx, a.Vk_n3 = static_cast<int>(nvk.size());
  a.Vk.assign(static_cast<std::size_t>(3) * static_cast<std::size_t>(mx) * nvk.size(), 0.0f);
  a.alloc_Vk = true;
}
// k and phase count from 1, and the component runs fastest, then the vector, then the phase. With
// Vk_n2 = 3, vector 2 of phase 2 starts at 3 * (1 + 3 * 1) = 12. The pointer does not survive
// another set_vectors.
float* vector_of(typeadd& a, int k, int phase) {
  return &a.Vk[static_cast<std::size_t>(3) * (static_cast<std::size_t>(k - 1) +
                                              static_cast<std::size_t>(a.Vk_n2) * static_cast<std::size_t>(phase - 1))];
}

// The vectors block: phase by phase, one 3F10.5 line per vector.
bool read_vectors(unit& u, typeadd& a, const std::vector<int>& nvk) {
  for (int i = 1; i <= static_cast<int>(nvk.size()); ++i)
    for (int k = 1; k <= nvk[static_cast<std::size_t>(i - 1)]; ++k) {
      float* v = vector_of(a, k, i);
      if (!fixed(u, "(3F10.5)", {v[0], v[1], v[2]})) return false;
    }
  return true;
}

// Both ends belong to the region. The limits were corrected when read, so x must be a corrected
// position as well.
bool inside_regions(float x, const typeadd& a) {
  for (int j = 0; j < a.nexcl; ++j)
    if (x >= a.excl_min[static_cast<std::size_t>(j)] && x <= a.excl_max[static_cast<std::size_t>(j)]) return true;
  return false;
}

// ymax: the largest y or ycalc of the points outside the regions, at least 0.
float ymax_outside(const typebas& b, const typeadd& a) {
  float m = 0;
  for (int i = 0; i < b.npts; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (inside_regions(b.x[k], a)) continue;
    m = std::max({m, b.y[k], b.ycalc[k]});
  }
  return m;
}

// i counts from 0. Call vector_number_ok first: a nonzero vector number is used here as an index
// into Vk with no check of its own.
std::string label_of(const typeadd& a, int i, int h, int k, int l) {
  const auto r = static_cast<std::size_t>(i);
  const int p = a.ReflNPhase[r], v = a.ReflPropagV[r];
  if (v == 0) return reflection_label(h, k, l, p);
  // The vector table of the phase.
  const std::size_t at = static_cast<std::size_t>(3) * (static_cast<std::size_t>(v - 1) +
                                                        static_cast<std::size_t>(a.Vk_n2) * static_cast<std::size_t>(p - 1));
  return reflection_label(h, k, l, p, &a.Vk[at]);
}

}  // namespace

// A propagation-vector number must be 0 or one of its phase's vectors.
bool vector_number_ok(const typeadd& a, int i, std::string& message) {
  const auto r = static_cast<std::size_t>(i);
  const int p = a.ReflNPhase[r], v = a.ReflPropagV[r];
  // A phase outside the table counts as having no vectors, so only vector number 0 passes for it.
  const int have = (p >= 1 && p <= static_cast<int>(a.Nvk.size())) ? a.Nvk[static_cast<std::size_t>(p - 1)] : 0;
  if (v >= 0 && v <= have) return true;
  message = "ERROR: reflection " + std::to_string(i + 1) + " has propagation vector " + std::to_string(v) +
            ", phase " + std::to_string(p) + " has " + std::to_string(have);
  return false;
}

namespace {

// Must pass before read_regions, which stores into the region arrays without checking the index.
bool regions_count_ok(int nexcl, std::string& message) {
  if (nexcl >= 0 && nexcl <= max_regions) return true;
  message = "ERROR: nexcl = " + std::to_string(nexcl) + ", a profile holds 0 to 10 excluded regions";
  return false;
}

// The excluded regions, a line each, corrected like the X values.
bool read_regions(unit& u, typeadd& a, int nexcl, std::string_view layout, std::array<float, 3> glb, bool tof) {
  a.nexcl = nexcl;
  for (int j = 0; j < nexcl; ++j) {
    float lo = 0, hi = 0;
    if (!fixed(u, layout, {lo, hi})) return false;
    // The shift is computed from the limit as written in the file and then subtracted. glb holds
    // glb1, glb8 and glb9 in that order; for time of flight only glb1 counts.
    a.excl_min[static_cast<std::size_t>(j)] = lo - ancla_angular(lo, glb[0], glb[1], glb[2], tof);
    a.excl_max[static_cast<std::size_t>(j)] = hi - ancla_angular(hi, glb[0], glb[1], glb[2], tof);
  }
  return true;
}

// ==== COLUMN LAYOUT ====
bool read_column(unit& u, const std::string& line2, typebas& b, typeadd& a, std::string& message) {
  int nphases = 0, npts = 0, code = 0;
  float lambda1 = 0, lambda2 = 0, glb1 = 0, glb8 = 0, glb9 = 0;
  const int nc = number_columns(line2, 80);
  bool has_code = false;
  if (nc == 7) {
    if (!fields(line2, "(I3,I7,5F12.5)", {nphases, npts, lambda1, lambda2, glb1, glb8, glb9})) {
      message = "Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ...";
      return false;
    }
  } else if (nc == 8) {
    if (!fields(line2, "(I3,I7,5F12.5,I5)", {nphases, npts, lambda1, lambda2, glb1, glb8, glb9, code})) {
      message = "Error reading (col=8): nphases,npts,lambda1,lambda2, glb1, ...";
      return false;
    }
    has_code = true;
  } else {
    message = "Error in number of columns";
    return false;
  }
  // With eight columns the code decides, and 1 means time of flight. With seven, a glb8 above 10
  // is taken as time of flight, since glb8 and glb9 then hold conversion constants instead of
  // angular shifts.
  const bool tof = has_code ? code == 1 : glb8 > 10.0f;
  if (tof) {
    b.scat_var = "TOF";
    b.conv_coef[0] = glb8, b.conv_coef[1] = glb9;
  } else {
    b.scat_var = "2theta";
    b.conv_coef[0] = lambda1, b.conv_coef[1] = lambda2;
  }
  // At least one point is needed further down, where the X limits are taken from the first and
  // last points.
  if (npts <= 0) {
    message = "ERROR Format Special: npts <= 0";
    return false;
  }
  if (nphases < 1 || nphases > max_phases) {
    message = "ERROR: nphases = " + std::to_string(nphases) + ", a profile file holds 1 to 16 phases";
    return false;
  }
  // The counts: one read, or two above eight phases.
  std::vector<int> ic(static_cast<std::size_t>(nphases)), nvk(static_cast<std::size_t>(nphases));
  int nexcl = 0;
  {
    // Five phases take one read of 5 + 5 + 1 = 11 values. Ten phases take a read of 8 + 8 values
    // and then one of 2 + 2 + 1, with nexcl last.
    const int first = std::min(nphases, 8);
    std::vector<ritem> items;
    for (int i = 0; i < first; ++i) items.emplace_back(ic[static_cast<std::size_t>(i)]);
    for (int i = 0; i < first; ++i) items.emplace_back(nvk[static_cast<std::size_t>(i)]);
    bool ok;
    if (nphases <= 8) {
      items.emplace_back(nexcl);
      ok = free_read(u, std::move(items));
    } else {
      ok = free_read(u, std::move(items));
      std::vector<ritem> second;
      for (int i = 8; i < nphases; ++i) second.emplace_back(ic[static_cast<std::size_t>(i)]);
      for (int i = 8; i < nphases; ++i) second.emplace_back(nvk[static_cast<std::size_t>(i)]);
      second.emplace_back(nexcl);
      ok = ok && free_read(u, std::move(second));
    }
    if (!ok) {
      message = "Error reading: ic, nvk";
      return false;
    }
  }
  // Summed in 64 bits because up to 16 counts, each as large as an int, can exceed 32 bits.
  long long nrefl = 0, nvk_sum = 0;
  for (int i = 0; i < nphases; ++i) {
    if (ic[static_cast<std::size_t>(i)] < 0 || nvk[static_cast<std::size_t>(i)] < 0) {
      message = "Error reading: ic, nvk";
      return false;
    }
    nrefl += ic[static_cast<std::size_t>(i)];
    nvk_sum += nvk[static_cast<std::size_t>(i)];
  }
  if (!regions_count_ok(nexcl, message)) return false;
  a.nphases = nphases;
  // The vectors come next, a line each: more than the lines left cannot be read.
  if (nvk_sum > static_cast<long long>(u.left())) {
    message = "Error reading propagation vectors";
    return false;
  }
  // The check above has limited the sum of nvk to the lines left, which also bounds the size of
  // the table allocated here.
  set_vectors(a, nvk);
  if (nvk_sum != 0 && !read_vectors(u, a, nvk)) {
    message = "Error reading propagation vectors";
    return false;
  }
  if (!read_regions(u, a, nexcl, "(2F14.5)", {glb1, glb8, glb9}, tof)) {
    message = "Error reading excluded regions";
    return false;
  }
  std::string heading;
  if (!u.get(heading, 132)) {
    message = "Error reading headings of columns";
    return false;
  }
  // The trimmed length of the heading is all that tells the two variants apart: 46 characters for
  // Prf=+3, 52 for Prf=-3.
  const std::size_t hl = rtrim_blanks(heading).size();
  if (hl != 46 && hl != 52) {
    message = "Error! Prf is not => Prf=+3 or Prf=-3!\rLine read: " + std::string(trim_both(heading));
    return false;
  }
  const bool plus3 = hl == 46;
  // Every profile point is a line: more points than lines cannot be read.
  const char* profile_error = plus3 ? "Error reading profile for Prf=+3" : "Error reading profile for Prf=-3";
  if (static_cast<std::size_t>(npts) > u.left()) {
    message = profile_error;
    return false;
  }
  allocate_profile(b, npts);
  // For +3 the reflections follow the profile on lines of their own, so at most left - npts can be
  // read: 110 lines left and 100 points leave room for 10. For -3 they share the lines of the
  // first points, so there can be no more than npts.
  const int read_refl = plus3 ? static_cast<int>(std::min<long long>(nrefl, static_cast<long long>(u.left()) - npts))
                              : static_cast<int>(std::min<long long>(nrefl, npts));
  // The marker column is a number of eight columns, with or without a point
  // (" 5.0" as well as "5"): read as a real, taken to the nearest whole.
  std::vector<float> marker(static_cast<std::size_t>(std::max(read_refl, 0)));
  std::vector<std::array<int, 3>> hkl(marker.size());
  if (plus3 && nrefl > read_refl) {
    // Not enough lines for the reflections: read the profile, then fail.
    for (int i = 0; i < npts; ++i) {
      float x = 0, y = 0, yc = 0, d = 0, bg = 0;
      if (!fixed(u, "(F12.4,1X,F8.0,1X,F8.0,1X,F8.0,1X,F8.0)", {x, y, yc, d, bg})) {
        message = profile_error;
        return false;
      }
    }
    message = "Error reading reflections for Prf=+3";
    return false;
  }
  allocate_reflections(a, read_refl);
  // Applied to the X of the profile points only; reflection positions are stored as read.
  auto correct = [&](float x) { return tof ? x - glb1 : x - ancla_angular(x, glb1, glb8, glb9); };
  // A point whose position or intensities are not numbers (NaN, infinite) is
  // no point: it would be drawn as one.
  auto not_a_number = [&](std::size_t k) {
    // Called on the values just read, before the X is corrected, so u.next is still the number of
    // the offending line.
    if (std::isfinite(b.x[k]) && std::isfinite(b.y[k]) && std::isfinite(b.ycalc[k])) return false;
    message = std::string(profile_error) + ": a value that is not a number at line " + std::to_string(u.next);
    return true;
  };
  if (plus3) {
    for (int i = 0; i < npts; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // These two take the fourth and fifth columns of the line and are then dropped.
      float d = 0, bg = 0;
      if (!fixed(u, "(F12.4,1X,F8.0,1X,F8.0,1X,F8.0,1X,F8.0)", {b.x[k], b.y[k], b.ycalc[k], d, bg})) {
        message = profile_error;
        return false;
      }
      if (not_a_number(k)) return false;
      b.x[k] = correct(b.x[k]);
    }
    for (int i = 0; i < read_refl; ++i) {
      const auto r = static_cast<std::size_t>(i);
      // The 37X steps over the four intensity columns of a profile line, so the marker is read
      // from columns 50 to 57, the same place its column starts after the blanks.
      if (!fixed(u, "(F12.4,37X,F8.0,2X,3I3,2X,I3)",
                 {a.ReflXpos[r], marker[r], hkl[r][0], hkl[r][1], hkl[r][2], a.ReflPropagV[r]})) {
        message = "Error reading reflections for Prf=+3";
        return false;
      }
    }
  } else {
    for (int i = 0; i < npts; ++i) {
      // One line can carry two unrelated things, point i and reflection i. Lines past read_refl
      // hold the point alone and use the shorter layout.
      const auto k = static_cast<std::size_t>(i);
      float d = 0, bg = 0;
      bool ok;
      if (i < read_refl)
        ok = fixed(u, "(F12.4,1X,F8.0,1X,F8.0,1X,F8.0,1X,F8.0,1X,F12.4,1X,F8.0,2X,3I3,2X,I3)",
                   {b.x[k], b.y[k], b.ycalc[k], d, bg, a.ReflXpos[k], marker[k], hkl[k][0], hkl[k][1], hkl[k][2],
                    a.ReflPropagV[k]});
      else
        ok = fixed(u, "(F12.4,1X,F8.0,1X,F8.0,1X,F8.0,1X,F8.0)", {b.x[k], b.y[k], b.ycalc[k], d, bg});
      if (!ok) {
        message = profile_error;
        return false;
      }
      if (not_a_number(k)) return false;
      b.x[k] = correct(b.x[k]);
    }
  }
  // Phase markers: 0, -s, -2s, ... with s a sixteenth of the largest intensity.
  float top = 0;
  for (int i = 0; i < npts; ++i)
    top = std::max({top, b.y[static_cast<std::size_t>(i)], b.ycalc[static_cast<std::size_t>(i)]});
  const float sixteenth = 0.0625f * top;
  // Truncated to a whole number, and the 9.0e18 limit keeps the conversion within the range of
  // long long. A largest intensity of 1600 gives a step of 100.
  const long long step = std::isfinite(sixteenth) && sixteenth < 9.0e18f ? static_cast<long long>(sixteenth) : 0;
  for (int i = 0; i < read_refl; ++i) {
    const auto r = static_cast<std::size_t>(i);
    // The phase whose marker is the reflection's, else the nearest one.
    int phase = 1;
    long long best = std::numeric_limits<long long>::max();
    for (int j = 1; j <= nphases; ++j) {
      const float m = marker[r];
      // A marker that is not finite or is too large counts as 0, which selects phase 1.
      const long long level = std::isfinite(m) && std::abs(m) < 9.0e18f ? std::llround(m) : 0;
      // The distance from the marker to the level -(j - 1) * step. With step 100 and three phases,
      // a marker of -195 is 195, 95 and 5 away, so it belongs to phase 3. On a tie the lower phase
      // stays, so a step of 0 puts every reflection in phase 1.
      const long long d = std::llabs(level + static_cast<long long>(j - 1) * step);
      if (d < best) best = d, phase = j;
    }
    a.ReflNPhase[r] = phase;
    // Needs the phase stored just above, and must come before label_of, which indexes the vector
    // table with both numbers.
    if (!vector_number_ok(a, i, message)) return false;
    a.ReflIndiceText[r] = label_of(a, i, hkl[r][0], hkl[r][1], hkl[r][2]);
    a.ReflCode[r] = reflection_code(phase, hkl[r][0], hkl[r][1], hkl[r][2]);
  }
  // The ends of the profile in file order, not a search for the smallest and largest X.
  b.xmin = b.x.front();
  b.xmax = b.x.back();
  b.ymax = ymax_outside(b, a);
  // Runs over all points, including those inside excluded regions, which ymax leaves out.
  float lo = std::numeric_limits<float>::max();
  for (int i = 0; i < npts; ++i) lo = std::min({lo, b.y[static_cast<std::size_t>(i)], b.ycalc[static_cast<std::size_t>(i)]});
  b.ymin = lo;
  return true;
}

// ==== BLOCK LAYOUT ====
bool read_block_layout(unit& u, typebas& b, typeadd& a, std::string& message) {
  float thmax = 0, thmin = 0, step = 0;
  int ivers = 0;
  // The positions are thmin + i step: a NaN there makes every point NaN.
  if (!fixed(u, "(F8.3,F8.3,F8.5,I8)", {thmax, thmin, step, ivers}) || !std::isfinite(thmax) || !std::isfinite(thmin) ||
      !std::isfinite(step)) {
    message = "ERROR: thmax,thmin,ste,ivers";
    return false;
  }
  // The X limits are the header's values as written; the zero shifts are not applied to them.
  b.xmin = thmin, b.xmax = thmax;
  int nphases = 0, npts = 0;
  float lambda1 = 0, lambda2 = 0, glb1 = 0, glb8 = 0, glb9 = 0;
  if (!fixed(u, "(I3,I7,5F10.5)", {nphases, npts, lambda1, lambda2, glb1, glb8, glb9})) {
    message = "ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9";
    return false;
  }
  // The X space comes from the first X as written: time of flight keeps its
  // d-to-TOF constants and takes the zero offset alone.
  const bool tof = thmin > 180.0f;
  // conv_coef means different things in the two cases: conversion constants for time of flight,
  // wavelengths for angles. An X of exactly 180 still counts as an angle.
  if (tof) b.conv_coef[0] = glb8, b.conv_coef[1] = glb9;
  else b.conv_coef[0] = lambda1, b.conv_coef[1] = lambda2;
  if (npts <= 0) {
    message = "ERROR: npts <= 0";
    return false;
  }
  if (nphases < 1 || nphases > max_phases) {
    message = "ERROR: nphases = " + std::to_string(nphases) + ", a profile file holds 1 to 16 phases";
    return false;
  }
  std::vector<int> ic(static_cast<std::size_t>(nphases)), nvk(static_cast<std::size_t>(nphases));
  if (nphases <= 8) {
    std::vector<ritem> items;
    for (int i = 0; i < nphases; ++i) items.emplace_back(ic[static_cast<std::size_t>(i)]);
    for (int i = 0; i < nphases; ++i) items.emplace_back(nvk[static_cast<std::size_t>(i)]);
    // The values take the fields in turn, as in a Fortran read. With three phases the vector
    // counts come from the fourth to sixth I5 fields, directly after the reflection counts; the I3
    // fields are reached only from the ninth value on.
    if (!fixed(u, "(8I5,8I3)", std::move(items))) {
      message = "ERROR: reading nphases <= 8";
      return false;
    }
  } else {
    std::vector<ritem> items;
    for (int i = 0; i < 8; ++i) items.emplace_back(ic[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 8; ++i) items.emplace_back(nvk[static_cast<std::size_t>(i)]);
    if (!fixed(u, "(8I5,8I3)", std::move(items))) {
      message = "ERROR: reading nphases > 8 (Part 1)";
      return false;
    }
    int spare = 0;  // replaced by the count line further down
    std::vector<ritem> second;
    for (int i = 8; i < nphases; ++i) second.emplace_back(ic[static_cast<std::size_t>(i)]);
    for (int i = 8; i < nphases; ++i) second.emplace_back(nvk[static_cast<std::size_t>(i)]);
    second.emplace_back(spare);
    // With ten phases the second line is read as "(2i5,2i5,i5)".
    const std::string m = std::to_string(nphases - 8);
    if (!fixed(u, "(" + m + "i5," + m + "i5,i5)", std::move(second))) {
      message = "ERROR: reading nphases > 8 (Part 2)";
      return false;
    }
  }
  long long nrefl = 0, nvk_sum = 0;
  for (int i = 0; i < nphases; ++i) {
    if (ic[static_cast<std::size_t>(i)] < 0 || nvk[static_cast<std::size_t>(i)] < 0) {
      message = nphases <= 8 ? "ERROR: reading nphases <= 8" : "ERROR: reading nphases > 8 (Part 1)";
      return false;
    }
    nrefl += ic[static_cast<std::size_t>(i)];
    nvk_sum += nvk[static_cast<std::size_t>(i)];
  }
  a.nphases = nphases;
  // Eight values a line: more than the lines left can hold cannot be read.
  const auto room = [&u](long long n, int per) { return n <= static_cast<long long>(u.left()) * per; };
  // Multiplying the lines left avoids rounding up a division: 100 points need 13 lines, and with
  // 12 left 100 > 96 fails before anything is allocated.
  if (!room(npts, 8)) {
    message = "ERROR: reading Yobs values";
    return false;
  }
  allocate_profile(b, npts);
  const auto finite = [&](const std::vector<float>& v) {
    return std::all_of(v.begin(), v.begin() + npts, [](float y) { return std::isfinite(y); });
  };
  if (!block(u, npts, 8, "F7.0,1X", b.y.data()) || !finite(b.y)) {
    message = "ERROR: reading Yobs values";
    return false;
  }
  if (!block(u, npts, 8, "F7.0,1X", b.ycalc.data()) || !finite(b.ycalc)) {
    message = "ERROR: reading Ycalc values";
    return false;
  }
  if (!room(nrefl, 8)) {
    message = "ERROR: loading reflection codes";
    return false;
  }
  const int nr = static_cast<int>(nrefl);
  allocate_reflections(a, nr);
  // With no reflections this still consumes an empty line, and so does the block of positions, so
  // the count of excluded regions is the next line either way.
  if (!block(u, nr, 8, "I10", a.ReflCode.data())) {
    message = "ERROR: loading reflection codes";
    return false;
  }
  for (int i = 0; i < nr; ++i) {
    // In this layout a reflection's phase is given only inside its code. It is checked here
    // because it later selects the phase's vectors.
    const int p = decode_reflection_code(a.ReflCode[static_cast<std::size_t>(i)]).phase;
    if (p < 1 || p > nphases) {
      message = "ERROR: loading reflection codes\rreflection " + std::to_string(i + 1) + " is of phase " +
                std::to_string(p) + ", the file has " + std::to_string(nphases);
      return false;
    }
    a.ReflNPhase[static_cast<std::size_t>(i)] = p;
  }
  // Positions are written ten to a line, unlike the eight of the blocks before.
  if (!block(u, nr, 10, "F8.3", a.ReflXpos.data())) {
    message = "ERROR: loading angular positions of reflections";
    return false;
  }
  int nexcl = 0;
  if (!fixed(u, "(I8)", {nexcl})) {
    message = "ERROR: reading number of excluded regions";
    return false;
  }
  if (!regions_count_ok(nexcl, message)) return false;
  if (!read_regions(u, a, nexcl, "(2F8.2)", {glb1, glb8, glb9}, tof)) {
    message = "ERROR: reading excluded regions";
    return false;
  }
  if (nvk_sum > static_cast<long long>(u.left())) {
    message = "ERROR: reading propagation vectors";
    return false;
  }
  set_vectors(a, nvk);
  // Without vectors the file has neither the vector lines nor the block of vector numbers, and
  // ReflPropagV keeps its zeros.
  if (nvk_sum != 0) {
    if (!read_vectors(u, a, nvk)) {
      message = "ERROR: reading propagation vectors";
      return false;
    }
    if (!block(u, nr, 24, "I3", a.ReflPropagV.data())) {
      message = "ERROR: reading indices of propagation vectors";
      return false;
    }
  }
  // Labels have to wait until here, since they need both the vector table and the vector number of
  // each reflection.
  for (int i = 0; i < nr; ++i) {
    if (!vector_number_ok(a, i, message)) return false;
    const decoded_code c = decode_reflection_code(a.ReflCode[static_cast<std::size_t>(i)]);
    a.ReflIndiceText[static_cast<std::size_t>(i)] = label_of(a, i, c.h, c.k, c.l);
  }
  for (int i = 0; i < npts; ++i) {
    // Computed from the index instead of by repeated addition, so rounding does not build up along
    // the profile. With thmin 10 and step 0.02, point 100 lies at 12.
    const float x = thmin + static_cast<float>(i) * step;
    b.x[static_cast<std::size_t>(i)] = x - ancla_angular(x, glb1, glb8, glb9, tof);
  }
  float lo = std::numeric_limits<float>::max();
  // Only the observed curve counts for ymin here, while ymax looks at both curves.
  for (int i = 0; i < npts; ++i) lo = std::min(lo, b.y[static_cast<std::size_t>(i)]);
  b.ymin = lo;
  // Must follow the loop that fills b.x, because the regions are compared with corrected
  // positions.
  b.ymax = ymax_outside(b, a);
  b.scat_var = tof ? "TOF" : "2theta";
  return true;
}

// ==== SINGLE-CRYSTAL LAYOUT ====
bool read_single_crystal(unit& u, typebas& b, typeadd& a, std::string& message) {
  struct row {
    float x = 0, y = 0, yc = 0, d1 = 0, d2 = 0;
    int h = 0, k = 0, l = 0;
  };
  std::vector<row> rows;
  std::string s;
  // Starts at 3 because the caller has consumed two lines. Blank lines advance the number too, so
  // the message names the real line of the file.
  for (int line = 3; u.get(s); ++line) {
    if (trim_both(s).empty()) continue;  // a blank line is no reflection
    row r;
    const ritem items[] = {r.x, r.y, r.yc, r.d1, r.d2, r.h, r.k, r.l};
    // The empty line source means that all eight values must stand on the one line; a record
    // cannot continue on the next.
    if (read_list(s, {}, items) != list_status::ok) {
      message = "ERROR: reading the reflection on line " + std::to_string(line) + ": X, Yobs, Ycalc, -, -, h, k, l";
      return false;
    }
    rows.push_back(r);
  }
  const int n = static_cast<int>(rows.size());
  allocate_profile(b, n);
  a.nphases = 1;
  // A file with no reflections is accepted as an empty profile. The type stays "PRF" as the caller
  // set it, and scat_var is not set.
  if (n == 0) {
    a.nrefl = 0;
    return true;
  }
  allocate_reflections(a, n);
  // The variables are initialized from left to right, so xlo already has its value when xhi and
  // ylo use it.
  float xlo = std::numeric_limits<float>::max(), xhi = -xlo, ylo = xlo, yhi = -xlo;
  for (int i = 0; i < n; ++i) {
    const row& r = rows[static_cast<std::size_t>(i)];
    const auto k = static_cast<std::size_t>(i);
    b.x[k] = r.x, b.y[k] = r.y, b.ycalc[k] = r.yc;
    // Each row serves twice, as a point of the profile and as a reflection at the same X.
    a.ReflXpos[k] = r.x;
    a.ReflNPhase[k] = 1;
    a.ReflIndiceText[k] = reflection_label(r.h, r.k, r.l, 1);
    a.ReflCode[k] = reflection_code(1, r.h, r.k, r.l);
    xlo = std::min(xlo, r.x), xhi = std::max(xhi, r.x);
    ylo = std::min(ylo, r.y), yhi = std::max({yhi, r.y, r.yc});
  }
  b.xmin = xlo, b.xmax = xhi, b.ymin = ylo, b.ymax = yhi;
  b.scat_var = "mono";
  a.profile_type = "MONO";
  return true;
}

}  // namespace

// Only the blank separates columns; a tab counts as part of one. "  1  1001 1.54" gives 3. A
// negative length is taken as 0.
int number_columns(std::string_view text, int length) {
  const std::string_view t = text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(length, 0))));
  int n = 0;
  bool in = false;
  for (const char c : t) {
    const bool blank = c == ' ';
    if (!blank && !in) ++n;
    in = !blank;
  }
  return n;
}

// Returns the shift that callers subtract from X, not the corrected X itself.
float ancla_angular(float x, float glb1, float glb8, float glb9, bool time_of_flight) {
  if (time_of_flight) return glb1;
  const float half = x * 0.5f;
  // The angular terms use half of X, in degrees. With glb1 = 0.1, glb8 = 0 and glb9 = 0.2, an X of
  // 60 gives 0.1 + 0.2 * sin 30 = 0.2, so the corrected position is 59.8.
  return glb1 + glb8 * cosd_sp(half) + glb9 * sind_sp(half);
}

// Packs four bytes: 8 * p + f on top, then h, k and l, each raised by 128. Indices must lie in
// -128 to 127 and f in 0 to 7, or they spill into the neighbouring part. Phase 1 with 1 0 2 and f
// = 0 gives the bytes 8, 129, 128, 130, that is 142704770.
std::int32_t reflection_code(int phase, int h, int k, int l, int f) {
  // Phases 9 to 16 become -1 to -8, since 8 * 16 would not fit in a signed top byte.
  const int p = phase <= 8 ? phase : 8 - phase;
  const std::int64_t v = (((static_cast<std::int64_t>(8 * p + f) * 256 + 128 + h) * 256 + 128 + k) * 256 + 128 + l);
  // Going through unsigned types keeps the low 32 bits as they are, also when v is negative.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

decoded_code decode_reflection_code(std::int32_t code) {
  // The bytes are taken from an unsigned copy, while the phase needs the signed value so that its
  // sign is carried down.
  const auto u = static_cast<std::uint32_t>(code);
  decoded_code d;
  // Phase 9 is stored as p = -1, a top byte of -8 + f. For each f from 0 to 7 the shift gives -1
  // again, and 8 - (-1) returns 9.
  const int p = code >> 27;  // arithmetic: the top byte over 8, toward minus infinity
  d.phase = p > 0 ? p : 8 - p;
  d.h = static_cast<int>((u >> 16) & 0xFFu) - 128;
  d.k = static_cast<int>((u >> 8) & 0xFFu) - 128;
  d.l = static_cast<int>(u & 0xFFu) - 128;
  return d;
}

// vk is null or points to three consecutive values. Indices 1 0 -2 of phase 1 give " (  1  0 -2)
// ph: 1"; with a vector the text grows to 46 characters, which still fits the 60 of
// ReflIndiceText.
std::string reflection_label(int h, int k, int l, int phase, const float* vk) {
  std::string s;
  if (vk == nullptr) {
    const fitem items[] = {" (", h, k, l, ") ph:", phase};
    s = format_items("(A,3I3,A,I2)", items);
  } else {
    const fitem items[] = {" (", h, k, l, ") ph:", phase, ", nvk[", vk[0], vk[1], vk[2], "]"};
    s = format_items("(A,3I3,A,I2,A,3F7.4,A)", items);
  }
  while (!s.empty() && (s.back() == '\n')) s.pop_back();
  return s;
}

void read_format_prf(std::string_view file_name, typebas& bas, typeadd& add, int& error, std::string& message) {
  // Failure is assumed until a reader succeeds, so each early return needs only a message. bas and
  // add are emptied first, and after a failure they may hold part of the file.
  error = 1;
  flush_typebas(bas);
  flush_typeadd(add);
  const std::string name(trim_both(file_name));
  if (const std::string what = describe_non_regular_file(name); !what.empty()) {
    message = "ERROR: " + name + " is " + what + ", not a file";
    return;
  }
  if (!file_exists(name)) {
    message = "ERROR 00: File not found";
    return;
  }
  const auto lines = read_text_lines(name);
  if (!lines) {
    message = "Error open file";
    return;
  }
  unit u{*lines};
  split_name(name, add);
  // Set before the layout readers run, because the single-crystal reader replaces it with "MONO".
  add.profile_type = "PRF";
  std::string line1, line2;
  if (!u.get(line1, 80)) {
    message = "ERROR: Reading line 1";
    return;
  }
  if (line1.rfind("IGOR", 0) == 0) {
    message = "ERROR: file type IGOR";
    return;
  }
  bas.title = line1;
  if (!u.get(line2, 80)) {
    message = "ERROR: Reading line 2";
    return;
  }
  bool ok;
  if (line2.rfind("3111", 0) == 0) ok = read_block_layout(u, bas, add, message);
  else if (line2.rfind(" Sin", 0) == 0) ok = read_single_crystal(u, bas, add, message);
  else ok = read_column(u, line2, bas, add, message);
  if (ok) error = 0;
}

// count is the number of profiles already held. The new ones go into the slots after it, and count
// and counters change only once all of them are filled, so a failed read leaves both as they were.
void read_format_rawdata_8r5(std::string_view file_name, int& counters, int& count, int& error, std::string& message) {
  error = 1;
  const std::string name(trim_both(file_name));
  if (const std::string what = describe_non_regular_file(name); !what.empty()) {
    message = "ERROR: " + name + " is " + what + ", not a file";
    return;
  }
  if (!file_exists(name)) {
    message = "ERROR 00: File not found";
    return;
  }
  const auto lines = read_text_lines(name);
  if (!lines) {
    message = "Error open file";
    return;
  }
  unit u{*lines};
  // Used only to hold the split file name, which is copied into the slot of each detector.
  typeadd where;
  split_name(name, where);
  std::string s;
  constexpr std::size_t cut = 400;
  if (!u.get(s, cut)) {
    message = "ERROR: Reading line #1";
    return;
  }
  if (!u.get(s, cut)) {
    message = "ERROR: Reading line #2: wavelength";
    return;
  }
  // The wavelength after the first colon; none given (or not a number) is 0,
  // never the value of an earlier file.
  float lambda = 0;
  if (s.find("lambda :") != std::string::npos) {
    float v = 0;
    if (read_list_reals(std::string_view(s).substr(s.find(':') + 1), std::span<float>(&v, 1)) == list_status::ok &&
        std::isfinite(v))
      lambda = v;
  }
  if (!u.get(s, cut) || !u.get(s, cut)) {
    message = "ERROR: Reading line #4:";
    return;
  }
  std::array<float, 50> eff{};
  // Unless all 50 efficiencies can be read, none of them is used and every detector gets 1.
  if (read_list_reals(s, eff) != list_status::ok) eff.fill(1.0f);
  // The counts are divided by these later. Written as !(e > 0), the test replaces zero, negative
  // and NaN values with 1, and a switch of 0 turns the correction off for all.
  for (float& e : eff)
    if (!(e > 0) || g.raw_efficiency_correction == 0) e = 1.0f;
  if (!u.get(s, cut)) {
    message = "ERROR: Reading line #5: detectors shift";
    return;
  }
  std::array<float, 50> shift{};
  int nc = 50;
  if (read_list_reals(s, shift) != list_status::ok) {
    nc = 20;
    shift.fill(0);
    if (read_list_reals(s, std::span<float>(shift.data(), 20)) != list_status::ok) {
      message = "ERROR: Reading line #5: detectors shift\rneither 50 nor 20 shifts on the line";
      return;
    }
  }
  static const char* const header[] = {
      "ERROR: Reading line #6: alpha1 divergency", "ERROR: Reading line #7: monitor value",
      "ERROR: Reading line #8: omega",             "ERROR: Reading line #9: sample temperature",
      "ERROR: Reading line #10: sample owner",     "ERROR: Reading line #12: descriptors",
      "ERROR: Reading line #12: descriptors"};
  for (const char* m : header)
    if (!u.get(s, cut)) {
      message = m;
      return;
    }
  // Checked before any slot is written, so profiles already loaded are untouched when there is no
  // room.
  if (count + nc > MAX_PROFILES) {
    message = "The maximum number of profiles has been attained!";
    return;
  }
  // The data records: angle, one count per counter, one more value.
  std::vector<float> rec(static_cast<std::size_t>(nc + 2));
  std::vector<std::vector<float>> data;
  std::vector<ritem> items;
  // The items refer to the elements of rec, so rec must keep its size from here on. Each record is
  // read into the same storage and then copied into data.
  for (float& v : rec) items.emplace_back(v);
  while (u.get(s, cut)) {
    // A record may run over several lines, and its continuation lines are cut to the same 400
    // characters as its first.
    const line_source more = [&u](std::string& t) {
      if (!u.get(t, 400)) return false;
      return true;
    };
    // The first record that cannot be read in full ends the data without an error; the records
    // before it are kept.
    if (read_list(s, more, items) != list_status::ok) break;
    data.push_back(rec);
  }
  const int npts = static_cast<int>(data.size());
  // The last value of the last record is taken as the sample temperature for every detector.
  const float temperature = npts > 0 ? data.back().back() : 0.0f;
  // k counts from 1 because element 0 of a record is the angle. Element k is the count of detector
  // k, whose shift and efficiency are at k - 1.
  for (int k = 1; k <= nc; ++k) {
    typebas& b = g.bas[static_cast<std::size_t>(count + k - 1)];
    typeadd& a = g.add[static_cast<std::size_t>(count + k - 1)];
    flush_typebas(b);
    flush_typeadd(a);
    // Set up by hand instead of with allocate_profile, because raw data have no calculated curve
    // to allocate or flag.
    b.npts = npts;
    b.x.assign(static_cast<std::size_t>(npts), 0.0f);
    b.y.assign(static_cast<std::size_t>(npts), 0.0f);
    b.has_x = b.has_y = b.use_y = true;
    b.conv_coef[0] = b.conv_coef[1] = lambda;
    b.scat_var = "2theta";
    b.t_sample = temperature;
    const fitem t[] = {"Detector No. ", k, " of ", where.file_name.trimmed()};
    std::string title = format_items("(A,I6,A,A)", t);
    if (!title.empty() && title.back() == '\n') title.pop_back();
    b.title = title.substr(0, 80);
    a.file_name = where.file_name;
    a.file_folder = where.file_folder;
    a.profile_type = "RAW";
    float xlo = FLT_MAX, xhi = -FLT_MAX, ylo = FLT_MAX, yhi = -FLT_MAX;
    for (int i = 0; i < npts; ++i) {
      const std::vector<float>& r = data[static_cast<std::size_t>(i)];
      // With a shift of 0.5 an angle of 20 becomes 19.5, and with an efficiency of 0.9 a count of
      // 900 becomes 1000.
      const float x = r[0] - shift[static_cast<std::size_t>(k - 1)];
      const float y = r[static_cast<std::size_t>(k)] / eff[static_cast<std::size_t>(k - 1)];
      b.x[static_cast<std::size_t>(i)] = x, b.y[static_cast<std::size_t>(i)] = y;
      xlo = std::min(xlo, x), xhi = std::max(xhi, x), ylo = std::min(ylo, y), yhi = std::max(yhi, y);
    }
    b.xmin = xlo, b.xmax = xhi, b.ymin = ylo, b.ymax = yhi;
  }
  counters = nc;
  count += nc;
  error = 0;
}

}  // namespace vexmira2006
