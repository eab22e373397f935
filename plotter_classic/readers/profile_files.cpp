// The profile files of refinement programs: the dispatcher of formats 100 to
// 105, the listing of the folder's .prf files, and the four forms of the
// refinement program's .prf (layouts 3 and -3, layout 1, single crystal,
// Igor text).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "base/fortran_read.h"
#include "base/units.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::readers {
namespace {

// Loads the profile files of refinement programs into the shared vexmira_params: the observed
// curve in pattern 1, the calculated one in 2, the difference in 3, and usually the Bragg
// positions in 4, with one H_ref record a reflection. lecture_rietveld_file is the way in: it
// opens unit 1, reserves a pattern, runs the reader of the format, then adds the further patterns
// and names them, or restores the counters when read_ok is 0. lecture_fichier_prf chooses among
// the .prf layouts by their first two lines. Counts taken from a file are checked before arrays
// grow to them. reload_changed_profile runs the same path again for a file rewritten on disk, and
// puts back a full copy of the parameters if that fails.
constexpr double degree = 3.14159265358979323846 / 180.0;

bool begins_with(std::string_view line, std::string_view head) { return line.substr(0, head.size()) == head; }

// The box of a reader's own check, titled with the file; read_ok 0.
void refuse(std::string_view text) {
  auto& p = vexmira_params;
  p.message_answer = kit::rw::message_box(text, p.data_file_name.trimmed());
  if (p.log_file_on == 1) log_message(text);
  p.read_ok = 0;
}

// A count of the file beyond what the store can hold: refused naming the
// file's line.
void refuse_count(std::string_view what, long long value, long long most, int line) {
  // The name comes as a string_view, which need not end in a NUL, so it is printed with an
  // explicit length. snprintf cuts a long text at the buffer's size.
  char b[192];
  if (value < 0)
    std::snprintf(b, sizeof b, "! %.*s = %lld is negative (line %d) !", static_cast<int>(what.size()), what.data(), value, line);
  else
    std::snprintf(b, sizeof b, "! %.*s = %lld is more than %lld (line %d) !", static_cast<int>(what.size()), what.data(),
                  value, most, line);
  refuse(b);
}

// The next record; false, with the step's message and the line, at the end of
// the file (every record asked for here is one the file owes).
bool record(std::string& line, std::string_view message) {
  if (read_unit_line(1, line)) return true;
  report_read_error(std::string(message) + " (end of file)", line_number(1) + 1);
  return false;
}

// A fixed-column record read with its layout; false with the step's message.
bool fixed_record(std::string_view message, std::string_view layout, std::span<const ritem> items,
                  std::string* out = nullptr) {
  std::string line;
  if (!record(line, message)) return false;
  if (out != nullptr) *out = line;
  // A field can be decoded and still be an infinity or a NaN. first_not_finite gives the index of
  // such an item and a negative number when there is none, so both tests are needed.
  if (!read_layout(line, layout, items) || first_not_finite(items) >= 0) {
    report_read_error(message, line_number(1));
    return false;
  }
  return true;
}

// A free-format read that may span records.
bool free_record(std::string_view message, std::span<const ritem> items) {
  std::string line;
  if (!record(line, message)) return false;
  const int first = line_number(1);
  const line_source more = [](std::string& l) { return read_unit_line(1, l); };
  if (read_list(line, more, items) != list_status::ok || first_not_finite(items) >= 0) {
    // The list may have run on to later lines, so the error names the line reached, and never one
    // before the start of the record.
    report_read_error(message, std::max(first, line_number(1)));
    return false;
  }
  return true;
}

// The result is 11 characters wide whatever the indices: 1, 0, -2 gives "(  1  0 -2)" and 1000, 0,
// 1 gives "(***  0  1)". Any index needing more than three characters makes the first text longer
// than 11, even if the buffer cut it, and sends it to the field-by-field form.
std::string hkl_label(int h, int k, int l) {
  char b[32];
  std::snprintf(b, sizeof b, "(%3d%3d%3d)", h, k, l);
  std::string s(b);
  // A field too wide for I3 is written as asterisks, as the edit descriptor does.
  if (s.size() != 11) {
    s = "(";
    for (int v : {h, k, l}) {
      std::snprintf(b, sizeof b, "%3d", v);
      s += std::string(b).size() == 3 ? std::string(b) : std::string("***");
    }
    s += ")";
  }
  return s;
}

namespace tr = vexmira::treatment;

// The instrument's 2theta shift at x.
float shift_2theta(float x) {
  float shift = 0;
  tr::decalage_angulaire(x, shift);
  return shift;
}

// Turns a position of the file into the one plotted. Time of flight is tested first, then energy,
// and anything else is taken as 2theta. The data_in flags and GLB1 must therefore be set before
// the first call; prf_3 sets them from its header before it reads regions or points.
float corrected(float x) {
  const auto& p = vexmira_params;
  if (p.data_in_tof == 1) {
    float t_lin = 0, d = 0;
    tr::calcul_tof(x, t_lin, d);
    return t_lin;
  }
  if (p.data_in_energy == 1) return x - p.GLB1;
  return x - shift_2theta(x);
}

// Growth of X and Y (with the sigma columns and the work copies, which follow
// Max_Points): the new arrays first, taken only when all were made; on
// failure the old ones stay and read_ok is 0.
bool grow_points(int npts) {
  auto& p = vexmira_params;
  // The store never shrinks, and when it is large enough the point counts stay as they are. Both
  // limits are tested because the loops of the readers check Max_Points and the real number of
  // rows.
  if (npts <= p.Max_Points && p.X.rows() >= npts) return true;
  try {
    if (allocation_fails("X")) throw std::bad_alloc();
    array2<float> x, y, s;
    array<float> tx, ty, ts;
    x.allocate(npts, p.Max_Patterns);
    y.allocate(npts, p.Max_Patterns);
    s.allocate(npts, std::max(1, p.sigY.columns()));
    tx.allocate(npts);
    ty.allocate(npts);
    ts.allocate(npts);
    // From here on nothing allocates, so the six arrays change together or not at all. The old
    // ones go with the locals at the end of the block.
    std::swap(p.X, x);
    std::swap(p.Y, y);
    std::swap(p.sigY, s);
    std::swap(p.tmp_x, tx);
    std::swap(p.tmp_y, ty);
    std::swap(p.tmp_sigY, ts);
    p.Max_Points = npts;
    // No points are copied into the new arrays, so the old counts would describe points that are
    // gone. For the same reason the layout readers call this before they store their first value.
    p.nombre_de_points.fill(0);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  p.message_answer = kit::rw::message_box(" ! Error allocating X and Y arrays ! ", "");
  if (p.log_file_on == 1) log_message("! Error allocating X and Y arrays !");
  p.read_ok = 0;
  return false;
}

}  // namespace

// Makes room for m reflection records. With keep, the old ones are copied into the new array,
// which the readers that add reflections one by one need; they ask for twice the present size, so
// a long list causes few copies. When there is room already, the function returns at once and the
// records keep their old contents.
bool grow_reflections(int m, bool keep) {
  auto& p = vexmira_params;
  if (m <= p.Max_Refl && p.H_ref.size() >= m) return true;
  try {
    if (allocation_fails("H_ref")) throw std::bad_alloc();
    array<reflection_entry> h;
    h.allocate(m);
    if (keep)
      for (int j = 1; j <= std::min(m, p.H_ref.size()); ++j) h(j) = p.H_ref(j);
    std::swap(p.H_ref, h);
    p.Max_Refl = m;
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  p.message_answer = kit::rw::message_box(" ! Error allocating arrays ! ", "");
  if (p.log_file_on == 1) log_message("! Error allocating arrays !");
  p.read_ok = 0;
  return false;
}

namespace {

// The largest files taken: beyond these a count is a fault of the file.
constexpr int most_points = 2'000'000;
constexpr int most_reflections = 1'000'000;

// The counts of a header, by phase from index 0, while the store counts phases from 1. The arrays
// hold 16 phases, so phase_count_fits must have passed nphase before anything is read into them.
struct counts {
  int nphase = 0;
  int nref[16]{}, nvk[16]{};
  int nexcl = 0;
  int total() const {
    // Summed in long long and held to the largest int, because 16 counts of int size can exceed an
    // int. After counts_fit the sum is at most most_reflections.
    long long t = 0;
    for (int i = 0; i < nphase; ++i) t += nref[i];
    return static_cast<int>(std::min<long long>(t, std::numeric_limits<int>::max()));
  }
  int vectors() const {
    int t = 0;
    for (int i = 0; i < nphase; ++i) t += nvk[i];
    return t;
  }
};

// The checks of the counts every layout shares, naming the line they came from.
bool counts_fit(const counts& c, int line) {
  // refuse_count returns nothing; the comma lets one statement show the box and then return false.
  if (c.nexcl < 0 || c.nexcl > 100) return refuse_count("NEXCL", c.nexcl, 100, line), false;
  long long t = 0;
  for (int i = 0; i < c.nphase; ++i) {
    if (c.nref[i] < 0) return refuse_count("NREF", c.nref[i], most_reflections, line), false;
    if (c.nvk[i] < 0 || c.nvk[i] > 64) return refuse_count("NVK", c.nvk[i], 64, line), false;
    t += c.nref[i];
  }
  // A single count above the limit is caught here too, through the sum: the loop itself tests for
  // negative values. Later code can then size arrays with total() without further checks.
  if (t > most_reflections) return refuse_count("the number of reflections", t, most_reflections, line), false;
  return true;
}

bool phase_count_fits(int nphase, int line) {
  // 16 is the length of the arrays in counts, so a larger number would write past them.
  if (nphase < 1 || nphase > 16) return refuse_count("NPHASE", nphase, 16, line), false;
  return true;
}

bool point_count_fits(int npts, int line) {
  if (npts < 0 || npts > most_points) return refuse_count("NPTS", npts, most_points, line), false;
  return true;
}

bool propagation_vectors(const counts& c) {
  auto& p = vexmira_params;
  for (int i = 1; i <= c.nphase; ++i)
    for (int k = 1; k <= c.nvk[i - 1]; ++k) {
      std::string line;
      if (!record(line, "Error reading propagation vectors")) return false;
      // A short line is filled with blanks to 30 characters, so the text stored has 32 with its
      // brackets.
      line.resize(std::max<std::size_t>(line.size(), 30), ' ');
      p.vecteur_k(i, k) = "[" + line.substr(0, 30) + "]";
    }
  return true;
}

// Phases from the tick levels: the distinct levels, the highest one for
// phase 1, the next for phase 2 ...; every reflection takes the phase whose
// level is nearest its own among those within 0.1 (the later phase on a tie).
void phases_from_tick_levels(int m) {
  auto& p = vexmira_params;
  // Levels closer than eps count as one, so this list holds one entry a distinct tick height.
  std::vector<float> levels;
  for (int j = 1; j <= m; ++j) {
    const float y = p.Y(j, 4);
    bool known = false;
    for (float l : levels)
      if (std::fabs(l - y) <= p.eps) {
        known = true;
        break;
      }
    if (!known) levels.push_back(y);
  }
  std::vector<float> phase_level;
  for (int i = 1; i <= p.nb_phases && !levels.empty(); ++i) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < levels.size(); ++k)
      if (levels[k] > levels[best]) best = k;
    // A level already given to a phase is overwritten with -1e32, so the search for the next
    // highest passes over it. Meeting that mark as the highest means that there are fewer levels
    // than phases.
    if (levels[best] <= -1.0e32f) break;
    phase_level.push_back(levels[best]);
    levels[best] = -1.0e32f;
  }
  for (int j = 1; j <= m; ++j) {
    const float y = p.Y(j, 4);
    int phase = 0;
    // Starting at 0.1 makes the limit part of the search. With one phase at level -10, a
    // reflection at -20 is 10 away, finds no phase, and its record keeps the phase number it had.
    float nearest = 0.1f;
    for (std::size_t i = 0; i < phase_level.size(); ++i) {
      const float d = std::fabs(phase_level[i] - y);
      if (d <= nearest) {
        nearest = d;
        phase = static_cast<int>(i) + 1;
      }
    }
    if (phase > 0) ref::phase_number(p.H_ref(j)) = phase;
  }
}

// Layouts 3 and -3: one record a point, the reflections after the points (3)
// or beside them (-3).
void prf_3() {
  auto& p = vexmira_params;
  p.read_ok = 0;
  const std::string name = p.data_file_name.str();
  // lecture_fichier_prf has already read two lines to recognise the layout. Opening the file again
  // starts this reader at the title.
  if (!reopen_unit(1, name)) return report_read_error("Error reading Title", 0);
  std::string line;
  if (!record(line, "Error reading Title")) return;
  p.main_legend = line.substr(0, 70);
  if (!record(line, "Error reading second line !")) return;
  const int header_line = line_number(1);
  // The number of values in the first 132 columns tells the two header forms apart: eight when the
  // code of the X axis is there, seven when it is not.
  const int fields = macros::nombre_de_colonnes(line.substr(0, 132), true);
  int nphase = 0, npts = 0, code = 0;
  float lamda1 = 0, lamda2 = 0, glb1 = 0, glb8 = 0, glb9 = 0;
  if (fields == 7 || fields == 8) {
    const ritem seven[] = {nphase, npts, lamda1, lamda2, glb1, glb8, glb9};
    const ritem eight[] = {nphase, npts, lamda1, lamda2, glb1, glb8, glb9, code};
    const bool ok = fields == 7 ? read_layout(line, "(I3,I7,5F12.5)", seven) && first_not_finite(seven) < 0
                                : read_layout(line, "(I3,I7,5F12.5,I5)", eight) && first_not_finite(eight) < 0;
    if (!ok)
      return report_read_error(fields == 7 ? "Error reading NPHASE,NPTS,LAMDA1,LAMDA2, GLB1,GLB8,GLB9"
                                           : "Error reading NPHASE,NPTS,LAMDA1,LAMDA2, GLB1,GLB8,GLB9, space code",
                               header_line);
  } else {
    p.read_ok = 0;
    return;
  }
  if (!phase_count_fits(nphase, header_line) || !point_count_fits(npts, header_line)) return;
  p.GLB1 = glb1;
  p.GLB8 = glb8;
  p.GLB9 = glb9;
  if (fields == 7) {
    // A header of seven values does not name its X axis, so the size of GLB8 decides: above 10 it
    // is time of flight, otherwise 2theta.
    const bool tof = glb8 > 10.0f;
    p.data_in_tof = tof ? 1 : 0;
    p.data_2theta = tof ? 0 : 1;
    p.data_in_energy = 0;
  } else if (code >= 0 && code <= 2) {
    p.data_2theta = code == 0 ? 1 : 0;
    p.data_in_tof = code == 1 ? 1 : 0;
    p.data_in_energy = code == 2 ? 1 : 0;
  }
  p.nb_phases = nphase;
  p.npts_file = npts;
  if (!grow_points(npts)) return;
  for (int k = 1; k <= std::min(4, p.Max_Patterns); ++k) {
    // The 2theta case keeps the wavelength for the patterns; the other cases keep GLB8 and GLB9 as
    // p1 and p2.
    if (p.data_2theta == 1) {
      p.longueur_d_onde(k) = lamda1;
    } else {
      p.p1(k) = glb8;
      p.p2(k) = glb9;
    }
  }
  if (p.data_2theta == 1) p.wavelength_known = 1;
  else p.coefficient_ok = 1;

  counts c;
  c.nphase = nphase;
  {
    // The file lists the reflection counts, then the vector counts, then the number of excluded
    // regions, and splits the list after eight phases. With 10 phases the first read takes 8 + 8
    // values and the second 2 + 2 + 1. The order of the items must follow that split.
    std::vector<ritem> items;
    const int first = std::min(nphase, 8);
    for (int i = 0; i < first; ++i) items.emplace_back(c.nref[i]);
    for (int i = 0; i < first; ++i) items.emplace_back(c.nvk[i]);
    if (nphase <= 8) items.emplace_back(c.nexcl);
    if (!free_record("Error reading num. of reflections & Propagation vectors", items)) return;
    if (nphase > 8) {
      items.clear();
      for (int i = 8; i < nphase; ++i) items.emplace_back(c.nref[i]);
      for (int i = 8; i < nphase; ++i) items.emplace_back(c.nvk[i]);
      items.emplace_back(c.nexcl);
      if (!free_record("Error reading num. of reflections & Propagation vectors", items)) return;
    }
  }
  if (!counts_fit(c, line_number(1))) return;
  p.nb_excluded_regions = c.nexcl;
  const int m = c.total();
  // The Bragg positions are pattern 4: its column must hold them too.
  if (!grow_points(std::max(npts, m)) || !grow_reflections(m)) return;
  if (c.vectors() != 0 && !propagation_vectors(c)) return;
  for (int r = 1; r <= c.nexcl; ++r) {
    float lo = 0, hi = 0;
    const ritem items[] = {lo, hi};
    if (!fixed_record("Error reading excluded regions", "(2F14.5)", items)) return;
    // The bounds get the same correction as the X of the points, so that a region still covers the
    // same points.
    p.angle_min_zone_exclue(r) = corrected(lo);
    p.angle_max_zone_exclue(r) = corrected(hi);
  }
  if (!record(line, "Error reading comment line !")) return;
  // The length of the column heading line tells the two layouts apart: 46 characters for 3 and 52
  // for -3, trailing blanks not counted. Another length ends the read with read_ok 0, and
  // lecture_fichier_prf shows the box.
  const std::size_t header = trim_right(line).size();
  if (header != 46 && header != 52) {
    p.read_ok = 0;
    return;
  }
  p.prf_layout = header == 46 ? 3 : -3;
  // The loop of layout -3 stops at the smaller of the two counts, while pattern 4 is given m
  // points. With m above npts, the last of them would never have been read.
  if (p.prf_layout == -3 && m > npts) {
    char b[160];
    std::snprintf(b, sizeof b, "! %d reflections for %d points: a file of layout -3 holds at most one a point (line %d) !",
                  m, npts, header_line);
    return refuse(b);
  }
  // Stores the position for three patterns but values for two: the fourth and fifth numbers of a
  // record are decoded and not kept. The Y of pattern 3 is not filled here.
  auto point = [&](int i, float x, float yo, float yc) {
    const float xc = corrected(x);
    p.X(i, 1) = p.X(i, 2) = p.X(i, 3) = xc;
    p.Y(i, 1) = yo;
    p.Y(i, 2) = yc;
  };
  auto reflection = [&](int j, float pos, float level, int h, int k, int l, int kvec) {
    p.X(j, 4) = corrected(pos);
    p.Y(j, 4) = level;
    auto& r = p.H_ref(j);
    ref::kvec_number(r) = kvec;
    r.label = hkl_label(h, k, l);
  };
  const char* point_message = "Error reading a point record";
  const char* reflection_message = "Error reading a reflection record";
  // The counter is shared by the two loops below. In layout -3 with 100 points and 30 reflections,
  // the first loop reads 30 wide records and the second goes on at point 31 with the narrow form.
  // In layout 3 the second loop starts at 1 and reads them all.
  int i = 1;
  if (p.prf_layout == -3) {
    for (; i <= std::min(npts, m); ++i) {
      float x = 0, yo = 0, yc = 0, d = 0, b = 0, pos = 0, level = 0;
      int h = 0, k = 0, l = 0, kvec = 0;
      const ritem items[] = {x, yo, yc, d, b, pos, level, h, k, l, kvec};
      if (!fixed_record(point_message, "(F12.4,4(1X,F8.0),1X,F12.4,1X,F8.0,2X,3I3,2X,I3)", items)) return;
      point(i, x, yo, yc);
      reflection(i, pos, level, h, k, l, kvec);
    }
  }
  for (; i <= npts; ++i) {
    float x = 0, yo = 0, yc = 0, d = 0, b = 0;
    const ritem items[] = {x, yo, yc, d, b};
    if (!fixed_record(point_message, "(F12.4,4(1X,F8.0))", items)) return;
    point(i, x, yo, yc);
  }
  if (p.prf_layout == 3) {
    for (int j = 1; j <= m; ++j) {
      float pos = 0, level = 0;
      int h = 0, k = 0, l = 0, kvec = 0, wave = 0;
      const ritem items[] = {pos, level, h, k, l, kvec, wave};
      if (!fixed_record(reflection_message, "(F12.4,37X,F8.0,2X,3I3,2X,2I3)", items)) return;
      reflection(j, pos, level, h, k, l, kvec);
      auto& r = p.H_ref(j);
      ref::wave_id(r) = wave;
      // Wave numbers below 2, zero included, take the first wavelength and 2 takes the second. For
      // a higher one the wavelength of the record is not touched.
      if (wave < 2) ref::wavelength(r) = lamda1;
      else if (wave == 2) ref::wavelength(r) = lamda2;
    }
  }
  p.read_ok = 1;
  for (int n = 1; n <= 3; ++n) p.nombre_de_points(n) = npts;
  p.nombre_de_points(4) = m;
  // Comes last because it needs the levels in column 4, the H_ref records and nb_phases, which are
  // all in place by now.
  phases_from_tick_levels(m);
}

// Layout 1: fixed columns, the intensities and reflections in blocks.
void prf_1() {
  // Unlike prf_3, this reader does not open the file again: it goes on at the third line, after
  // the two that lecture_fichier_prf read. The order of the steps is the order of the records in
  // the file.
  auto& p = vexmira_params;
  p.read_ok = 0;
  {
    float thmax = 0, thmin = 0, step = 0;
    int a = 0, b = 0;
    const ritem items[] = {thmax, thmin, step, a, b};
    if (!fixed_record("Error reading: THMAX,THMIN,STEP,IVERS", "(2F8.3,F8.6,2I8)", items)) return;
    p.thmax = thmax;
    p.thmin = thmin;
    p.step = step;
  }
  int nphase = 0, npts = 0;
  float lamda1 = 0, lamda2 = 0;
  {
    const ritem items[] = {nphase, npts, lamda1, lamda2, p.GLB1, p.GLB8, p.GLB9};
    if (!fixed_record("Error reading: Nphase, NPTS, Lambda1, ....", "(I3,I7,5F10.5)", items)) return;
  }
  const int header_line = line_number(1);
  if (!phase_count_fits(nphase, header_line) || !point_count_fits(npts, header_line)) return;
  p.nb_phases = nphase;
  p.npts_file = npts;
  if (!grow_points(npts)) return;
  for (int k = 1; k <= std::min(4, p.Max_Patterns); ++k) p.longueur_d_onde(k) = lamda1;
  p.wavelength_known = 1;
  counts c;
  c.nphase = nphase;
  {
    const char* message = "Error reading reflexions and K numbers for each phase";
    std::vector<ritem> items;
    const int first = std::min(nphase, 8);
    for (int i = 0; i < first; ++i) items.emplace_back(c.nref[i]);
    for (int i = 0; i < first; ++i) items.emplace_back(c.nvk[i]);
    // The counts of phases up to 8 lie in consecutive I5 fields.
    if (!fixed_record(message, "(16I5)", items)) return;
    if (nphase > 8) {
      items.clear();
      for (int i = 8; i < nphase; ++i) items.emplace_back(c.nref[i]);
      for (int i = 8; i < nphase; ++i) items.emplace_back(c.nvk[i]);
      // A provisional count: the I8 record after the Bragg positions replaces it before any region
      // is read.
      items.emplace_back(p.nb_excluded_regions);
      // For 10 phases this builds "(2I5,2I5,I5)": two reflection counts, two vector counts and the
      // number of regions.
      const std::string layout = "(" + std::to_string(nphase - 8) + "I5," + std::to_string(nphase - 8) + "I5,I5)";
      if (!fixed_record(message, layout, items)) return;
    }
  }
  if (!counts_fit(c, line_number(1))) return;
  const int m = c.total();
  if (!grow_points(std::max(npts, m)) || !grow_reflections(m)) return;
  // Blocks of values, a given number a record.
  auto block = [&](int count, int per_record, const char* layout, const char* message, auto store) {
    // The last record may be shorter: 20 values at 8 a record are read as 8, 8 and 4. store gets
    // point numbers from 1. A count of 0 reads no record at all, so the following block still
    // starts at the right line.
    for (int done = 0; done < count;) {
      const int here = std::min(per_record, count - done);
      std::vector<float> reals(static_cast<std::size_t>(here));
      std::vector<ritem> items;
      for (auto& v : reals) items.emplace_back(v);
      if (!fixed_record(message, layout, items)) return false;
      for (int k = 0; k < here; ++k) store(done + k + 1, reals[static_cast<std::size_t>(k)]);
      done += here;
    }
    return true;
  };
  // The same walk as block for integers; the indicators of the propagation vectors come 24 to a
  // record.
  auto int_block = [&](int count, int per_record, const char* layout, const char* message, auto store) {
    for (int done = 0; done < count;) {
      const int here = std::min(per_record, count - done);
      std::vector<int> ints(static_cast<std::size_t>(here));
      std::vector<ritem> items;
      for (int k = 0; k < here; ++k) items.emplace_back(ints[static_cast<std::size_t>(k)]);
      if (!fixed_record(message, layout, items)) return false;
      for (int k = 0; k < here; ++k) store(done + k + 1, ints[static_cast<std::size_t>(k)]);
      done += here;
    }
    return true;
  };
  if (!block(npts, 8, "(8(F7.0,1X))", "Error reading the observed intensities", [&](int i, float v) { p.Y(i, 1) = v; }))
    return;
  if (!block(npts, 8, "(8(F7.0,1X))", "Error reading the calculated intensities", [&](int i, float v) { p.Y(i, 2) = v; }))
    return;
  if (!int_block(m, 8, "(8I10)", "Error reading the reflection codes", [&](int j, int code) {
        auto& r = p.H_ref(j);
        ref::hkl_code(r) = code;
        // One integer holds the indices, the wave and the phase of a reflection, so this layout
        // needs no tick levels to find the phase. A wave other than 1 or 2 leaves the wavelength
        // of the record unset here.
        const hkl_fields f = decode_hkl_code(code);
        ref::phase_number(r) = f.phase;
        ref::wave_id(r) = f.wave;
        r.label = hkl_label(f.h, f.k, f.l);
        if (f.wave == 1) ref::wavelength(r) = lamda1;
        else if (f.wave == 2) ref::wavelength(r) = lamda2;
      }))
    return;
  if (!block(m, 10, "(10F8.3)", "Error reading the Bragg positions", [&](int j, float v) { p.X(j, 4) = v; })) return;
  // The curves and positions are in, but the read is not over: a bad region count below still sets
  // read_ok back to 0 through refuse_count.
  p.read_ok = 1;
  {
    int nexcl = 0;
    const ritem items[] = {nexcl};
    if (!fixed_record("Error reading number of excluded regions", "(I8)", items)) return;
    if (nexcl < 0 || nexcl > 100) return refuse_count("NEXCL", nexcl, 100, line_number(1));
    p.nb_excluded_regions = nexcl;
  }
  for (int r = 1; r <= p.nb_excluded_regions; ++r) {
    float lo = 0, hi = 0;
    const ritem items[] = {lo, hi};
    if (!fixed_record("Error reading excluded regions", "(2F8.2)", items)) return;
    p.data_in_tof = p.data_in_energy = 0;
    p.angle_min_zone_exclue(r) = lo - shift_2theta(lo);
    p.angle_max_zone_exclue(r) = hi - shift_2theta(hi);
  }
  if (c.vectors() != 0) {
    if (!propagation_vectors(c)) return;
    if (!int_block(m, 24, "(24I3)", "Error reading indicators of propagation vectors",
                   [&](int j, int v) { ref::kvec_number(p.H_ref(j)) = v; }))
      return;
  } else {
    // grow_reflections may have kept the present records, so indicators from an earlier file are
    // cleared here.
    for (int j = 1; j <= m; ++j) ref::kvec_number(p.H_ref(j)) = 0;
  }
  for (int n = 1; n <= 3; ++n) p.nombre_de_points(n) = npts;
  p.nombre_de_points(4) = m;
  for (int i = 1; i <= npts; ++i) {
    const long double counter = static_cast<long double>(i - 1);
    // The file holds no X, just the start and the step. Each X is computed from its own point
    // number instead of by adding steps, so rounding does not build up: with a start of 10 and a
    // step of 0.02, point 51 is 10 + 50 * 0.02 = 11.
    const float x = static_cast<float>(static_cast<long double>(p.thmin) + counter * static_cast<long double>(p.step));
    p.X(i, 1) = p.X(i, 2) = p.X(i, 3) = x - shift_2theta(x);
  }
  p.data_2theta = 1;
}

// Single-crystal files: F2obs, F2calc (or flipping ratios) by reflection.
void prf_cristal() {
  auto& p = vexmira_params;
  // The plot type has to be known before the first record, since it decides which values become X
  // and Y. On a cancel nothing is read, and the callers look at dialog_ok to leave without an
  // error box.
  select_plot_type();
  if (p.dialog_ok == 0) {
    p.nb_patterns = 0;
    return;
  }
  p.nb_phases = 1;
  int n = 0;
  std::string line;
  // The data end at a blank line, at the end of the file or when the store is full, whichever
  // comes first.
  while (n < p.Max_Points && n < p.X.rows() && read_unit_line(1, line)) {
    if (trim_both(line).empty()) break;
    float a = 0, b = 0, c = 0, d = 0, e = 0;
    int h = 0, k = 0, l = 0;
    std::string rest;
    const ritem items[] = {a, b, c, d, e, h, k, l};
    if (!read_layout(line, "(F12.5,4F12.2,3I4)", items) || first_not_finite(items) >= 0) {
      p.read_ok = 0;
      if (refuse_value_not_finite(line_number(1))) return;
      p.message_answer = kit::rw::message_box("! Problem !\n Line " + std::to_string(line_number(1)) + " of the file",
                                              p.data_file_name.trimmed());
      if (p.log_file_on == 1) log_message("Problem to read PRF file for single crystal data");
      return;
    }
    ++n;
    // Grown with keep, because the records of the reflections before this one are already filled.
    if (n > p.H_ref.size() && !grow_reflections(std::max(2 * p.H_ref.size(), n), true)) return;
    // The eight fields of the layout take 12 + 48 + 12 = 72 columns; what follows them is added to
    // the label.
    rest = line.size() > 72 ? line.substr(72) : std::string();
    // For the F2 plot the second value is X and the third is Y, in one pattern. The other types
    // put those two values into patterns 1 and 2, against the first value or, for flipping ratios,
    // against the number of the reflection.
    if (p.plot_f2 == 1) {
      p.X(n, 1) = b;
      p.Y(n, 1) = c;
    } else {
      p.X(n, 1) = p.plot_flipping == 1 ? static_cast<float>(n) : a;
      p.Y(n, 1) = b;
      p.Y(n, 2) = c;
      p.X(n, 2) = p.X(n, 3) = p.X(n, 4) = p.X(n, 1);
    }
    auto& r = p.H_ref(n);
    ref::phase_number(r) = 1;
    r.label = hkl_label(h, k, l) + std::string(trim_both(rest));
  }
  p.read_ok = 1;
  if (p.plot_f2 == 1) {
    p.nombre_de_points(1) = n;
  } else {
    for (int m = 1; m <= std::min(4, p.Max_Patterns); ++m) p.nombre_de_points(m) = n;
  }
  // Runs after the counts are set, because the sort takes its length from nombre_de_points(1).
  if (p.sort_by_x == 1) sort_single_crystal_data();
}

// The two records of an excluded-region wave after its BEGIN: the bounds of
// region r, the smaller first.
bool region_block(int r) {
  auto& p = vexmira_params;
  float lo = 0, hi = 0, v = 0;
  {
    const ritem items[] = {lo, v};
    if (!free_record("Error reading \"ALOW Ydiff\" line !", items)) return false;
  }
  {
    const ritem items[] = {hi, v};
    if (!free_record("Error reading \"AHIGH Ydiff\" line !", items)) return false;
  }
  // Code that tests a position against a region can rely on the lower bound coming first,
  // whichever order the file used.
  if (hi < lo) std::swap(lo, hi);
  p.angle_min_zone_exclue(r) = lo;
  p.angle_max_zone_exclue(r) = hi;
  return true;
}

// Igor text files: WAVES blocks between BEGIN and END, "X" ends the data.
void prf_igor() {
  auto& p = vexmira_params;
  p.nb_phases = 0;
  p.nombre_de_points(4) = 0;
  p.nb_excluded_regions = 0;
  // Counts the reflections over all the phase blocks, so a second phase is added after the first
  // in pattern 4.
  int j = 0;
  bool warned = false;
  const std::string obs_head = "WAVES     TwoTheta,       Iobs,   Icalc,  Diff";
  const std::string calc_head = "WAVES     TwoTheta,       Icalc";
  std::string line;
  // The record after a header must be BEGIN.
  auto begin = [&](const std::string& head) {
    if (!record(line, "Error reading \"" + head + "\" line !")) return -1;
    if (!begins_with(line, "BEGIN")) {
      trash_erroneous_format();
      unread_line(1, line);
      return 0;
    }
    return 1;
  };
  auto profile = [&](bool observed) {
    int i = 0;
    for (;;) {
      if (!record(line, observed ? "Error reading \"X Yobs Ycalc Ydiff\" line !" : "Error reading \"X Y\" line !"))
        return false;
      if (begins_with(line, "END")) break;
      float x = 0, y1 = 0, y2 = 0, d = 0;
      std::vector<ritem> items{x, y1};
      if (observed) items.insert(items.end(), {y2, d});
      if (read_list(line, nullptr, items) != list_status::ok || first_not_finite(items) >= 0) {
        report_read_error(observed ? "Error reading \"X Yobs Ycalc Ydiff\" line !" : "Error reading \"X Y\" line !",
                          line_number(1));
        return false;
      }
      // Points beyond the store are still read up to END and dropped, so the main loop meets the
      // next header where it expects it. The warning is shown once for the file.
      if (i >= p.Max_Points || i >= p.X.rows()) {
        if (!warned) increase_maxpoints();
        warned = true;
        continue;
      }
      ++i;
      p.X(i, 1) = p.X(i, 2) = p.X(i, 3) = x;
      p.Y(i, 1) = y1;
      // A calculated-only block has a single Y, which goes into both the observed and the
      // calculated pattern.
      p.Y(i, 2) = observed ? y2 : y1;
    }
    for (int n = 1; n <= 3; ++n) p.nombre_de_points(n) = i;
    return true;
  };
  for (;;) {
    if (!read_unit_line(1, line)) {
      // The file ends before its "X" record: it is cut short.
      return refuse("! The IGOR file ends before its \"X\" record !");
    }
    if (begins_with(line, obs_head) || begins_with(line, calc_head)) {
      const bool observed = begins_with(line, obs_head);
      const int b = begin(observed ? obs_head : calc_head);
      if (b < 0) return;
      if (b == 1 && !profile(observed)) return;
    } else if (begins_with(line, "WAVES     Phase")) {
      // The header is 15 characters long, so the digit is at index 15: "WAVES     Phase3" gives 3.
      // Zero stands for no usable digit.
      const int digit = line.size() > 15 && line[15] >= '1' && line[15] <= '9' ? line[15] - '0' : 0;
      const int at = line_number(1);
      if (digit == 0) return refuse("! The phase number of the WAVES record (line " + std::to_string(at) + ") is no digit 1 to 9 !");
      p.nb_phases += 1;
      const int b = begin("WAVES     Phase");
      if (b < 0) return;
      if (b == 0) continue;
      for (;;) {
        if (!record(line, "Error reading \"X_ref    Ydiff\" line !")) return;
        if (begins_with(line, "END")) break;
        float x = 0, v = 0;
        const ritem items[] = {x, v};
        if (read_list(line, nullptr, items) != list_status::ok || first_not_finite(items) >= 0)
          return report_read_error("Error reading \"X_ref    Ydiff\" line !", line_number(1));
        if (j >= p.Max_Points || j >= p.X.rows()) {
          if (!warned) increase_maxpoints();
          warned = true;
          continue;
        }
        if (j + 1 > p.H_ref.size() && !grow_reflections(std::max(2 * p.H_ref.size(), j + 1), true)) return;
        ++j;
        p.X(j, 4) = x;
        ref::phase_number(p.H_ref(j)) = digit;
        // These blocks give no indices, so the label is a placeholder with the width of the
        // others.
        p.H_ref(j).label = "(  ?  ?  ?)";
      }
      p.nombre_de_points(4) = j;
    } else if (begins_with(line, "WAVES Excrg")) {
      const int digit = line.size() > 11 && line[11] >= '1' && line[11] <= '9' ? line[11] - '0' : 0;
      if (digit == 0) return refuse("! The region number of the WAVES record (line " + std::to_string(line_number(1)) + ") is no digit 1 to 9 !");
      // The digit names the region: the count is the highest one named (two
      // blocks of one digit write one region).
      p.nb_excluded_regions = std::max(p.nb_excluded_regions, digit);
      const int b = begin("WAVES Excrg");
      if (b < 0) return;
      if (b == 0) continue;
      if (!region_block(digit)) return;
    } else if (begins_with(line, "X")) {
      p.data_2theta = 1;
      p.data_in_tof = 0;
      p.data_in_energy = 0;
      p.read_ok = 1;
      return;
    }
  }
}

// The X window of a profile read and its difference curve (the three
// readers of other refinement programs finish so).
void finish_other_profile() {
  auto& p = vexmira_params;
  // Needs the X of pattern 1 and its count in place. With no points, the window is left as it was.
  // The axis flags are set before the difference curve is made.
  if (p.nombre_de_points(1) > 0) {
    p.plot_x_min = p.X(1, 1);
    p.plot_x_max = p.X(p.nombre_de_points(1), 1);
  }
  p.data_2theta = 1;
  p.data_in_tof = 0;
  p.data_in_energy = 0;
  tr::position_y3y4();
}

// The excluded regions of a Jana2000 profile: runs of observed values below eps.
void jana_regions(int n) {
  auto& p = vexmira_params;
  p.nb_excluded_regions = 0;
  // Holds the length of the present run of low values. With Y = 5, 0, 0, 7 at X = 10, 11, 12, 13,
  // a region opens at 11, and the 7 closes it at the point before, 12. A run of one point gives a
  // region whose bounds are equal.
  int inside = 0;
  for (int i = 1; i <= n; ++i) {
    if (p.Y(i, 1) < p.eps) {
      if (inside == 0) {
        if (p.nb_excluded_regions == 100) break;  // the regions held are full
        p.nb_excluded_regions += 1;
        p.angle_min_zone_exclue(p.nb_excluded_regions) = p.X(i, 1);
      }
      ++inside;
    } else {
      if (i > 1 && p.Y(i - 1, 1) < p.eps && p.nb_excluded_regions > 0)
        p.angle_max_zone_exclue(p.nb_excluded_regions) = p.X(i - 1, 1);
      inside = 0;
    }
  }
  // A run that lasts to the final point has no later value to close it, so it is closed here.
  if (n > 0 && p.Y(n, 1) < p.eps && p.nb_excluded_regions > 0) p.angle_max_zone_exclue(p.nb_excluded_regions) = p.X(n, 1);
}

}  // namespace

void lecture_fichier_jana2000_prf() {
  auto& p = vexmira_params;
  p.read_ok = 0;
  {
    int nphase = 0, other = 0;
    const ritem items[] = {nphase, other};
    if (!free_record("Error reading \"NPHASE item2\" line !", items)) return;
    if (!phase_count_fits(nphase, line_number(1))) return;
    p.nb_phases = nphase;
  }
  bool warned = false;
  std::string line;
  int j = 0;
  for (;;) {
    if (!record(line, "Error reading \"number of reflection\" line !")) return;
    // A first field of 999 ends the reflections and is tested before the record is decoded, so it
    // is not taken for an index. The points below end in the same way, with 999.0000 in their
    // first field.
    if (begins_with(line, " 999")) break;
    int h = 0, k = 0, l = 0, phase = 0;
    float a = 0, pos = 0;
    const ritem items[] = {h, k, l, a, phase, pos};
    if (!read_layout(line, "(3I4,F5.0,I4,F10.4)", items) || first_not_finite(items) >= 0)
      return report_read_error("Error reading h, k, l indices!", line_number(1));
    if (j >= p.X.rows()) {
      if (!warned) increase_maxpoints();
      warned = true;
      continue;
    }
    if (j + 1 > p.H_ref.size() && !grow_reflections(std::max(2 * p.H_ref.size(), j + 1), true)) return;
    ++j;
    p.X(j, 4) = pos;
    ref::phase_number(p.H_ref(j)) = phase;
    p.H_ref(j).label = hkl_label(h, k, l);
  }
  p.nombre_de_points(4) = j;
  int i = 0;
  for (;;) {
    if (!record(line, "Error reading \"Excluded region\" line !")) return;
    if (begins_with(line, "  999.0000")) break;
    float x = 0, yo = 0, yc = 0;
    const ritem items[] = {x, yo, yc};
    if (!read_layout(line, "(F10.4,2E15.6)", items) || first_not_finite(items) >= 0)
      return report_read_error("Error reading \"X Yobs Ycalc\" line !", line_number(1));
    if (i >= p.X.rows()) {
      if (!warned) increase_maxpoints();
      warned = true;
      continue;
    }
    ++i;
    p.X(i, 1) = p.X(i, 2) = p.X(i, 3) = x;
    p.Y(i, 1) = yo;
    p.Y(i, 2) = yc;
  }
  // Called before the counts are stored, so the number of points is passed to it.
  jana_regions(i);
  for (int n = 1; n <= 3; ++n) p.nombre_de_points(n) = i;
  p.read_ok = 1;
  finish_other_profile();
}

void lecture_fichier_rietan2000_pat() {
  auto& p = vexmira_params;
  p.read_ok = 0;
  p.nb_phases = 0;
  p.nombre_de_points(4) = 0;
  p.nb_excluded_regions = 0;
  // Positions and indices come in separate blocks and are matched by their order alone, so each
  // has its own counter into H_ref. Whichever block comes first makes the records, and
  // grow_reflections keeps them for the other.
  int j = 0, labelled = 0;
  bool warned = false;
  std::string line;
  // The record after a header must be BEGIN; else the box, and it is lost.
  auto begin = [&](const std::string& message) {
    if (!record(line, message)) return -1;
    if (!begins_with(line, "BEGIN")) {
      trash_erroneous_format();
      return 0;
    }
    return 1;
  };
  auto digit_at = [&](std::size_t column) {
    // Columns count from 1 here: "WAVES/O xphase_" has 15 characters, so the phase digit is in
    // column 16, and the region digit after "WAVES Excrg" in column 12.
    return line.size() >= column && line[column - 1] >= '1' && line[column - 1] <= '9' ? line[column - 1] - '0' : 0;
  };
  for (;;) {
    if (!record(line, "Error reading line !")) return;
    if (begins_with(line, "WAVES/O twoth, yobs, ycal, delta, bg")) {
      if (begin("Error reading \"WAVES/O twoth, yobs, ycal, delta, bg\" line !") < 0) return;
      int i = 0;
      for (;;) {
        if (!record(line, "Error reading line !")) return;
        if (begins_with(line, "END")) break;
        // Such a line is skipped before it is decoded, because the check for finite values would
        // refuse the whole file for it.
        if (begins_with(line, "NaN NaN NaN NaN NaN")) continue;
        float x = 0, yo = 0, yc = 0, dd = 0, bg = 0;
        const ritem items[] = {x, yo, yc, dd, bg};
        if (read_list(line, nullptr, items) != list_status::ok || first_not_finite(items) >= 0)
          return report_read_error("Error readind X, Y, background values", line_number(1));
        if (i >= p.Max_Points || i >= p.X.rows()) {
          if (!warned) increase_maxpoints();
          warned = true;
          continue;
        }
        ++i;
        p.X(i, 1) = p.X(i, 2) = p.X(i, 3) = x;
        p.Y(i, 1) = yo;
        p.Y(i, 2) = yc;
      }
      for (int n = 1; n <= 3; ++n) p.nombre_de_points(n) = i;
    } else if (begins_with(line, "WAVES/O xphase_")) {
      const int phase = digit_at(16);
      if (phase == 0) return refuse("! The phase number of the WAVES record (line " + std::to_string(line_number(1)) + ") is no digit 1 to 9 !");
      p.nb_phases += 1;
      if (begin("Error reading \"X_ref Ydiff\" line !") < 0) return;
      for (;;) {
        if (!record(line, "Error reading \"X_ref Ydiff\" line !")) return;
        if (begins_with(line, "END")) break;
        float x = 0, a = 0, b = 0;
        const ritem items[] = {x, a, b};
        if (read_list(line, nullptr, items) != list_status::ok || first_not_finite(items) >= 0)
          return report_read_error("Error reading \"X_ref Ydiff\" line !", line_number(1));
        if (j >= p.X.rows()) {
          if (!warned) increase_maxpoints();
          warned = true;
          continue;
        }
        if (j + 1 > p.H_ref.size() && !grow_reflections(std::max(2 * p.H_ref.size(), j + 1), true)) return;
        ++j;
        p.X(j, 4) = x;
        ref::phase_number(p.H_ref(j)) = phase;
      }
      // The count is that of the reflections with a position.
      p.nombre_de_points(4) = j;
    } else if (begins_with(line, "WAVES/B/O h_")) {
      if (begin("Error reading \"h k l\" line !") < 0) return;
      for (;;) {
        if (!record(line, "Error reading \"h k l\" line !")) return;
        if (begins_with(line, "END")) break;
        int h = 0, k = 0, l = 0;
        const ritem items[] = {h, k, l};
        if (!read_layout(line, "(I3,2I4)", items)) return report_read_error("Error reading \"h k l\" line !", line_number(1));
        if (labelled + 1 > p.H_ref.size() && !grow_reflections(std::max(2 * p.H_ref.size(), labelled + 1), true)) return;
        ++labelled;
        p.H_ref(labelled).label = hkl_label(h, k, l);
      }
    } else if (begins_with(line, "WAVES Excrg")) {
      const int r = digit_at(12);
      if (r == 0) return refuse("! The region number of the WAVES record (line " + std::to_string(line_number(1)) + ") is no digit 1 to 9 !");
      p.nb_excluded_regions = std::max(p.nb_excluded_regions, r);
      if (begin("Error reading \"WAVES Excrg\" line !") < 0) return;
      if (!region_block(r)) return;
    } else if (begins_with(line, "X")) {
      p.read_ok = 1;
      finish_other_profile();
      return;
    } else {
      // A line of no known kind ends the read as a failure here, whereas the Igor reader passes
      // over it.
      p.read_ok = 0;
      return;
    }
  }
}

void lecture_fichier_debvin_gra() {
  auto& p = vexmira_params;
  p.read_ok = 0;
  p.nb_phases = 1;
  // Opened again so that reading starts at the first line of the file.
  if (!reopen_unit(1, p.data_file_name.trimmed())) return report_read_error("Error reading \"X Yobs Ycalc ...\" line !", 0);
  int i = 0;
  std::string line;
  const line_source more = [](std::string& l) { return read_unit_line(1, l); };
  while (read_unit_line(1, line)) {
    if (trim_both(line).empty()) continue;
    float x = 0, yo = 0, yc = 0, y4 = 0;
    const ritem items[] = {x, yo, yc, y4};
    const int at = line_number(1);
    if (read_list(line, more, items) != list_status::ok || first_not_finite(items) >= 0)
      return report_read_error("Error reading \"X Yobs Ycalc ...\" line !", at);
    ++i;
    p.X(i, 1) = p.X(i, 2) = p.X(i, 3) = p.X(i, 4) = x;
    p.Y(i, 1) = yo;
    p.Y(i, 2) = yc;
    p.Y(i, 4) = y4;
    // Tested after the point is stored: the point that fills the last row is kept, the warning is
    // shown and reading stops there. The points read so far still make a valid plot.
    if (i >= p.Max_Points || i >= p.X.rows()) {
      increase_maxpoints();
      break;
    }
  }
  // Pattern 4 is a curve here, but every point of pattern 4 has a reflection
  // record for the code that looks up reflections (blank ones).
  if (!grow_reflections(i)) return;
  for (int n = 1; n <= 4; ++n) p.nombre_de_points(n) = i;
  p.read_ok = 1;
  finish_other_profile();
}

void lecture_fichier_binaire_gsas() {
  auto& p = vexmira_params;
  p.message_text = "! Binary profile GSAS file:Not yet implemented  !";
  p.message_answer = kit::rw::message_box(p.message_text.trimmed(), "");
  p.read_ok = 0;
}

namespace {
}  // namespace

// Takes a packed code apart: the three low bytes hold l, k and h, each raised by 128, then come
// three bits for the wave, and the phase is above them. For 293699714 the low bytes are 130, 128
// and 129, giving l = 2, k = 0, h = 1; the rest is 17, which is wave 1 and phase 17 / 8 = 2. A
// negative code gives the higher phases: a quotient of -1 is phase 9. The absolute value is taken
// in long long because the lowest int has none in int.
hkl_fields decode_hkl_code(int c) {
  hkl_fields f;
  const long long a = std::llabs(static_cast<long long>(c));
  f.l = static_cast<int>(a % 256) - 128;
  f.k = static_cast<int>((a / 256) % 256) - 128;
  f.h = static_cast<int>((a / 65536) % 256) - 128;
  f.wave = static_cast<int>((a / 16777216) % 8);
  const int q = c / 16777216 / 8;   // truncating towards zero, as the file's writer codes it
  f.phase = q >= 0 ? q : 8 - q;
  return f;
}

void trash_erroneous_format() {
  auto& p = vexmira_params;
  p.message_answer = kit::rw::message_box("! Erroneous format!", p.data_file_name.trimmed());
  p.read_ok = 0;
}

namespace {
// Declared ahead because select_plot_type uses it and its definition stands with the reload code
// further down.
bool& plot_type_kept();
}

void select_plot_type() {
  auto& p = vexmira_params;
  // The sum is 1 when exactly one type is chosen. Otherwise there is no choice to keep, and the
  // dialog opens even during a reload.
  if (plot_type_kept() && p.plot_f2 + p.plot_i_sinthl + p.plot_flipping == 1) {
    // A reload inside a mouse move keeps the plot type chosen: no dialog.
    p.dialog_ok = 1;
    return;
  }
  using item = kit::rw::dialog_item;
  std::vector<item> items(6);
  const char* choices[3] = {"F2calc = F2obs plot", "Intensity = f(sinTheta/lambda) plot", "Flipping ratio: I+/I-"};
  for (int k = 0; k < 3; ++k) {
    items[static_cast<std::size_t>(k)].kind = item::radio;
    items[static_cast<std::size_t>(k)].caption = choices[k];
    items[static_cast<std::size_t>(k)].on = k == 0;
  }
  items[0].group_start = true;
  items[3].kind = item::check;
  items[3].caption = "Sort data by increasing X values";
  items[4].kind = item::ok;
  items[4].caption = "OK";
  items[5].kind = item::cancel;
  items[5].caption = "Cancel";
  // The flags are written after an OK, so a cancel leaves the earlier plot type and sort choice as
  // they were.
  if (kit::rw::dialog_box(items, "Select your plot type:") != 1) {
    p.dialog_ok = 0;
    p.nb_patterns = 0;
    return;
  }
  p.dialog_ok = 1;
  p.plot_f2 = items[0].on ? 1 : 0;
  p.plot_i_sinthl = items[1].on ? 1 : 0;
  p.plot_flipping = items[2].on ? 1 : 0;
  if (p.plot_f2 + p.plot_i_sinthl + p.plot_flipping == 0) p.plot_f2 = 1;
  p.sort_by_x = items[3].on ? 1 : 0;
}

// Finds the order of the points by X of pattern 1, then moves the columns and the H_ref records by
// that one order, so that a label stays with its point. X = 3, 1, 2 gives the order 2, 3, 1. The
// order is complete before column 1 is rewritten, since the comparison reads that column. The
// patterns moved must have as many points as pattern 1, as prf_cristal sets them.
void sort_single_crystal_data() {
  auto& p = vexmira_params;
  const int n = p.nombre_de_points(1);
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i + 1;
  // Stable: equal X keep their order, as the exchange sort keeps them.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return p.X(a, 1) < p.X(b, 1); });
  // The F2 plot fills one pattern; the other types fill X in up to four.
  const int columns = p.plot_f2 == 1 ? 1 : std::min(4, p.Max_Patterns);
  std::vector<float> xs(static_cast<std::size_t>(n)), ys(static_cast<std::size_t>(n));
  for (int c = 1; c <= columns; ++c) {
    for (int i = 0; i < n; ++i) {
      xs[static_cast<std::size_t>(i)] = p.X(order[static_cast<std::size_t>(i)], c);
      ys[static_cast<std::size_t>(i)] = p.Y(order[static_cast<std::size_t>(i)], c);
    }
    for (int i = 0; i < n; ++i) {
      p.X(i + 1, c) = xs[static_cast<std::size_t>(i)];
      p.Y(i + 1, c) = ys[static_cast<std::size_t>(i)];
    }
  }
  std::vector<reflection_entry> refs(static_cast<std::size_t>(n));
  // Points without a record get an empty one; the test keeps the index inside H_ref.
  for (int i = 0; i < n && order[static_cast<std::size_t>(i)] <= p.H_ref.size(); ++i)
    refs[static_cast<std::size_t>(i)] = p.H_ref(order[static_cast<std::size_t>(i)]);
  for (int i = 0; i < n && i < p.H_ref.size(); ++i) p.H_ref(i + 1) = refs[static_cast<std::size_t>(i)];
}

void lecture_fichier_prf() {
  auto& p = vexmira_params;
  // The profile layouts write the Bragg positions into column 4, so fewer than four patterns
  // cannot hold them.
  if (p.Max_Patterns < 4) {
    p.read_ok = 0;
    const char* t = "!! Max_Patterns has to be greater than 4 in Vexmira.set !!";
    p.message_answer = kit::rw::message_box(t, "Warning!");
    if (p.log_file_on == 1) log_message(t);
    return;
  }
  const std::string name(p.data_file_name.trimmed());
  std::string line;
  // Stays 0 until a layout reader has finished, so an early return counts as a failure.
  p.read_ok = 0;
  if (!record(line, "Error reading first line !")) return;
  const char* form = nullptr;
  if (begins_with(line, "IGOR")) {
    prf_igor();
    if (p.read_ok == 0) return;
  } else {
    p.main_legend = line.substr(0, 70);
    if (!record(line, "Error reading second line !")) return;
    // The second line decides the layout: 3111 at its start is layout 1, the sin theta heading a
    // single-crystal file. Anything else goes to prf_3, which checks its own header.
    if (begins_with(line, "3111")) {
      p.prf_layout = 1;
      form = " PRF file (IPL2 = 1)";
      prf_1();
    } else if (begins_with(line, " Sinthet/lamb")) {
      p.single_crystal_prf = 1;
      form = " PRF file (crystal DATA)";
      prf_cristal();
      // A cancelled dialog is not a read error: it leaves before the box below.
      if (p.dialog_ok == 0) {
        p.read_ok = 0;
        p.nb_patterns = 0;
        return;
      }
    } else {
      form = " PRF file (IPL2=+/- 3) ";
      prf_3();
    }
    if (p.read_ok == 0) {
      p.message_answer = kit::rw::message_box("Error reading the " + name + form, "Warning!");
      return;
    }
  }
  const bool keep = (p.multi_pattern == 1 && p.current_multi_pattern > p.nb_multi_patterns && p.x_space == 1) ||
                    (p.multi_pattern == 0 && p.prf_file_list == 1 && p.current_multi_pattern > p.nb_prf_files);
  // The X window goes to the ends of the new curve, unless a reload wants its limits kept, a list
  // file is being read or the position in a series of files has passed its end.
  if (p.reload_keep_limits == 0 && p.list_file_mode == 0 && !keep && p.nombre_de_points(1) > 0) {
    p.plot_x_min = p.X(1, 1);
    p.plot_x_max = p.X(p.nombre_de_points(1), 1);
  }
  tr::position_y3y4();
}

void dir_prf_files() {
  auto& p = vexmira_params;
  const std::vector<std::string> names = kit::os::list(kit::rw::get_current_directory(), "*.prf");
  // Sized even when the folder holds no such file. With one file or none, the function then leaves
  // without setting up the list.
  p.prf_files.allocate(static_cast<int>(names.size()));
  for (std::size_t k = 0; k < names.size(); ++k) p.prf_files(static_cast<int>(k) + 1) = names[k];
  p.nb_prf_files = static_cast<int>(names.size());
  if (p.nb_prf_files <= 1) return;
  // 0 means that the file shown is not among those listed; the loop replaces it with the position
  // of the first exact match.
  p.current_multi_pattern = 0;
  std::string file, directory;
  macros::get_name_directory(p.data_file_name.trimmed(), file, directory);
  p.last_file_name = file;
  p.working_directory = directory;
  for (int i = 1; i <= p.nb_prf_files; ++i)
    if (p.prf_files(i).trimmed() == p.last_file_name.trimmed()) {
      p.current_multi_pattern = i;
      break;
    }
  p.prf_file_list = 1;
  modif_toolbar_prf();
}

void take_profile_stamp() {
  auto& p = vexmira_params;
  const kit::os::file_stamp s = kit::os::stamp(p.data_file_name.trimmed());
  // The size may exceed an int, so it is split: the bits from 31 up go into one number and the
  // lower 31 bits into the other. 3221225472 bytes give 1 and 1073741824. stamp_of must use the
  // same order, as its result is compared with this one.
  const int t[8] = {s.year, s.month, s.day, s.hour, s.minute, s.second, static_cast<int>(s.size >> 31),
                    static_cast<int>(s.size & 0x7fffffff)};
  for (int k = 1; k <= 8; ++k) p.prf_write_time(k) = t[k - 1];
  p.prf_creation_time = p.prf_write_time;
  p.prf_access_time = p.prf_write_time;
  p.prf_time_status = s.size >= 0 ? 1 : 0;
}

void lecture_rietveld_file() {
  auto& p = vexmira_params;
  const std::string name(p.data_file_name.trimmed());
  close_unit(1);
  if (!reopen_unit(1, name)) {
    p.message_text = "! ERROR OPENING THE " + name + " FILE !";
    p.message_answer = kit::rw::message_box(p.message_text.trimmed(), "");
    p.read_ok = 0;
    return;
  }
  // No text (a NUL byte, a line no record comes near): refused before the read.
  if (refuse_no_text_file(name)) return;
  // Kept for the refusal and failure paths below, which put both counters back.
  const int before = p.nb_patterns, before_shown = p.nb_patterns_shown;
  if (p.list_file_mode == 0) {
    p.nb_patterns += 1;
    p.nb_patterns_shown += 1;
    if (p.nb_patterns_shown == 1) p.current_pattern = 1;
    p.extra_pattern_room = p.nb_patterns + 2 == p.Max_Patterns ? 0 : 1;
  }
  if (p.nb_patterns < 1 || p.nb_patterns > p.Max_Patterns) {
    close_unit(1);
    p.nb_patterns = before;
    p.nb_patterns_shown = before_shown;
    p.message_answer = kit::rw::message_box("! No room for another pattern in the store !", name);
    p.read_ok = 0;
    return;
  }
  p.data_file_features(p.nb_patterns).path = name;
  p.data_file_features(p.nb_patterns).format = p.data_file_format;
  p.extra_pattern = 0;
  if (p.command_line_loading == 0) dialogs::create_reading_data_box("read");
  p.read_ok = 0;
  // The number of patterns the file adds to the one already counted: 4 for an .OSZ file, which has
  // five, and 3 for a profile with Bragg positions. A single-crystal file adds 2, or none for the
  // F2 plot. In list mode a .prf adds none.
  int further = 0;
  bool ran = true;
  switch (p.data_file_format) {
    case 100:
      lecture_fichier_osz();
      p.osz_file_shown = 1;
      further = 4;
      break;
    case 101:
      if (p.command_line_loading == 0 && p.multi_pattern == 0) dir_prf_files();
      lecture_fichier_prf();
      p.fmt_prf = 1;
      if (p.single_crystal_prf == 1) further = (p.plot_i_sinthl == 1 || p.plot_flipping == 1) && p.list_file_mode == 0 ? 2 : 0;
      else further = p.list_file_mode == 0 ? 3 : 0;
      break;
    case 102:
      p.fmt_jana = 1;
      lecture_fichier_jana2000_prf();
      further = 3;
      break;
    case 103:
      p.fmt_rietan = 1;
      lecture_fichier_rietan2000_pat();
      further = 3;
      break;
    case 104:
      p.fmt_debvin = 1;  // before the read: the difference curve leaves a Debvin pattern 4 as read
      lecture_fichier_debvin_gra();
      further = 3;
      break;
    case 105:
      lecture_fichier_cif_profile_nb_pattern();
      // The CIF read has two steps; if the first does not succeed, no reader has run and the steps
      // common to the formats are skipped.
      ran = false;
      if (p.read_ok == 1) {
        lecture_fichier_cif_profile();
        ran = true;
        p.fmt_cif = 1;
        further = p.nombre_de_points(4) == 0 ? 2 : 3;
      }
      break;
    default: ran = false; break;
  }
  if (ran && p.data_file_format >= 100 && p.data_file_format <= 105) {
    // The cancelled single-crystal dialog ends here without an error box. The flag is cleared so
    // that the next file is not taken for single-crystal data.
    if (p.data_file_format == 101 && p.single_crystal_prf == 1 && p.dialog_ok == 0) {
      dialogs::destroy_reading_data_box();
      p.single_crystal_prf = 0;
      p.read_ok = 0;
      close_unit(1);
      return;
    }
    p.profile_plot = 1;
    p.data_file_mode = 0;
    if (p.read_ok == 1) {
      p.nb_patterns += further;
      p.nb_patterns_shown += further;
      p.nb_patterns = std::min(p.nb_patterns, p.Max_Patterns);
      p.nb_patterns_shown = std::min(p.nb_patterns_shown, p.Max_Patterns);
    }
    for (int n = 1; n <= p.nb_patterns; ++n) p.sigma(n) = 0;
    // Taken after a good read, so the stamp belongs to the version shown and profile_file_changed
    // can compare the file with it.
    if (p.data_file_format == 101 && p.read_ok == 1) take_profile_stamp();
  }
  // Unit 1 stays open for a CIF file and for a multi-pattern file.
  if (p.fmt_cif == 0 && p.multi_pattern == 0) close_unit(1);
  // A curve of one point is refused as a wrong format, except for .prf and .OSZ files.
  if (p.read_ok == 1 && p.nb_patterns >= 1 && p.nombre_de_points(p.nb_patterns) == 1 && p.fmt_prf == 0 &&
      p.osz_file_shown == 0) {
    p.read_ok = 0;
    p.message_answer = kit::rw::message_box("! Erroneous format: NPTS = 1 ! ", name);
    if (p.log_file_on == 1) log_message("! Erroneous format: NPTS = 1 !");
  }
  if (p.read_ok == 0) {
    // In list mode the counters were not raised above, so the pattern being read was already
    // counted on entry and one is taken off.
    p.nb_patterns = p.list_file_mode == 1 ? before - 1 : before;
    p.nb_patterns_shown = p.list_file_mode == 1 ? before_shown - 1 : before_shown;
    if (p.osz_file_shown == 0 && p.fmt_cif == 0) p.fmt_prf = 0;
    p.message_answer = kit::rw::message_box("Problem reading the data file: erroneous format ?", name);
    dialogs::destroy_reading_data_box();
    return;
  }
  std::string file, directory;
  macros::get_name_directory(p.data_file_features(1).path.trimmed(), file, directory);
  p.prf_file_name = file;
  p.working_directory = directory;
  // Names patterns from 1 up, so it fits when the file's patterns are the first of the store. The
  // callers check the number of patterns; otherwise own_name gives the last pattern the name of
  // its file.
  auto names = [&](std::initializer_list<const char*> list, bool numbered) {
    int k = 1;
    for (const char* t : list) {
      p.data_file_features(k).name = t;
      if (numbered) p.data_file_features(k).format = p.data_file_format;
      ++k;
    }
  };
  auto own_name = [&] {
    std::string f, d;
    macros::get_name_directory(p.data_file_features(p.nb_patterns).path.trimmed(), f, d);
    p.data_file_features(p.nb_patterns).name = f;
  };
  // Tested before fmt_prf, because a single-crystal file sets that flag as well and would
  // otherwise get the names of a powder profile.
  if (p.single_crystal_prf == 1) {
    if (p.plot_i_sinthl == 1) {
      names({"F2obs", "F2calc", "F2obs-F2calc"}, true);
      p.x_space = 4;
    } else if (p.plot_flipping == 1) {
      names({"R+/-_obs", "R+/-_calc", "R+/-_obs - R+/-_calc"}, true);
      p.x_space = -2;
    } else {
      names({"F2calc"}, true);
      p.x_space = -1;
    }
  } else if (p.fmt_prf == 1 || p.fmt_rietan == 1 || p.fmt_jana == 1 || p.fmt_cif == 1) {
    if (p.nb_patterns == 3) names({"Yobs", "Ycalc", "Yobs-Ycalc"}, true);
    else if (p.nb_patterns == 4) names({"Yobs", "Ycalc", "Yobs-Ycalc", "Bragg_position"}, true);
    else own_name();
  } else if (p.fmt_debvin == 1) {
    if (p.nb_patterns == 4) names({"Yobs", "Ycalc", "Yobs-Ycalc", "Background_points"}, true);
    else own_name();
  } else if (p.osz_file_shown == 1) {
    if (p.nb_patterns == 5) names({"Yobs", "Ycalc", "Yobs-Ycalc", "Background_points", "Bragg_position"}, false);
    else own_name();
    std::string f, d;
    macros::get_name_directory(p.data_file_features(1).path.trimmed(), f, d);
    p.last_file_name = f;
    p.working_directory = d;
  }
  if (p.fixed_legends == 0) {
    if (p.data_in_tof == 1) {
      p.x_legend = "t.o.f. (microsec.)";
      p.y_legend = "Intensity (arb. units)";
    } else if (p.data_in_energy == 1) {
      p.x_legend = "Energy (Kev)";
      p.y_legend = "Intensity (arb. units)";
    } else if (p.single_crystal_prf == 1 && p.plot_i_sinthl == 1) {
      // The escape is one byte, the angstrom sign in the Windows Latin character set. It ends at
      // the minus sign, which is no hexadecimal digit.
      p.x_legend = "sin Theta / lambda (\xC5-1)";
      p.y_legend = "Intensity (arb. units)";
    } else if (p.single_crystal_prf == 1 && p.plot_f2 == 1) {
      p.x_legend = "F2obs";
      p.y_legend = "F2calc";
    } else if (p.single_crystal_prf == 1 && p.plot_flipping == 1) {
      p.x_legend = "reflection number";
      p.y_legend = "Flipping ratio I+/I-";
    } else {
      p.x_legend = "2 Theta (deg.)";
      p.y_legend = "Intensity (arb. units)";
    }
  }
  if (p.command_line_loading == 0) dialogs::create_reading_data_box("process");
}

namespace {
using stamp8 = fixed<int, 8>;
stamp8 stamp_of(std::string_view path, bool& exists) {
  const kit::os::file_stamp s = kit::os::stamp(path);
  // A negative size means that there is no such file; the other fields then do not matter to the
  // callers.
  exists = s.size >= 0;
  const int t[8] = {s.year, s.month, s.day, s.hour, s.minute, s.second, static_cast<int>(s.size >> 31),
                    static_cast<int>(s.size & 0x7fffffff)};
  stamp8 r;
  for (int k = 1; k <= 8; ++k) r(k) = t[k - 1];
  return r;
}
bool same(const stamp8& a, const stamp8& b) {
  for (int k = 1; k <= 8; ++k)
    if (a(k) != b(k)) return false;
  return true;
}
// The live reload's memory: the stamp seen at the last move (a file still
// being written changes between moves) and the version that failed to read.
struct reload_memory {
  stamp8 seen, failed;
  bool seen_valid = false, failed_valid = false;
};
reload_memory& memory() {
  // Lives as long as the program, since the test for a steady file compares one call with the one
  // before. It is kept out of the parameters, so restoring them after a failed reload does not
  // erase it.
  static reload_memory m;
  return m;
}
bool keep_plot_type = false;
bool& plot_type_kept() { return keep_plot_type; }
}  // namespace

// Lets code outside this file set the flag that makes select_plot_type skip its dialog;
// reload_changed_profile sets it for the length of its own read.
void keep_single_crystal_plot_type(bool keep) { keep_plot_type = keep; }

bool profile_file_changed() {
  auto& p = vexmira_params;
  if (p.fmt_prf == 0 || p.data_file_features.size() < 1) return false;
  bool exists = false;
  const stamp8 now = stamp_of(p.data_file_features(1).path.trimmed(), exists);
  // A file that is gone counts as unchanged, so the plot stays.
  return exists && !same(now, p.prf_write_time);
}

// Meant to be called again and again. The first call that finds a new stamp notes it, a later call
// that finds the same one reads the file, and a stamp that has changed in between starts the wait
// anew. True is returned after a successful read and in no other case.
bool reload_changed_profile() {
  auto& p = vexmira_params;
  auto& m = memory();
  if (p.fmt_prf == 0 || p.data_file_features.size() < 1) return false;
  bool exists = false;
  const stamp8 now = stamp_of(p.data_file_features(1).path.trimmed(), exists);
  // A version that failed is not tried again until its stamp changes. Clearing seen_valid means
  // that the next new version must again hold for two calls.
  if (!exists || same(now, p.prf_write_time) || (m.failed_valid && same(now, m.failed))) {
    m.seen_valid = false;
    return false;
  }
  // A version is read once its size and time hold from one move to the next.
  if (!m.seen_valid || !same(now, m.seen)) {
    m.seen = now;
    m.seen_valid = true;
    return false;
  }
  m.seen_valid = false;
  // A full copy, taken before the first change below, because the read replaces curves, counters,
  // flags and names alike.
  params kept = p;
  // With the counters at 0, the file is read as the first pattern again instead of being added
  // after those shown.
  p.nb_patterns = 0;
  p.nb_patterns_shown = 0;
  p.data_file_format = 101;
  p.data_file_name = p.data_file_features(1).path;
  const bool was = keep_plot_type;
  keep_plot_type = true;
  lecture_rietveld_file();
  // Put back on both paths, before the result is looked at, so that a later file opened by hand
  // gets its dialog.
  keep_plot_type = was;
  if (p.read_ok != 1) {
    // The plot shown stays, with the time of the version it shows.
    p = std::move(kept);
    // The copy brings back the older read_ok along with the older stamp. The flag is therefore set
    // again to report the failure, and the failed stamp is remembered, since the file on disk
    // still differs from the one shown.
    p.read_ok = 0;
    m.failed = now;
    m.failed_valid = true;
    return false;
  }
  m.failed_valid = false;
  return true;
}

}  // namespace vexmira::readers
