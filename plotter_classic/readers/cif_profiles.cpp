// Powder CIF profiles (profile format 105): the observed and calculated
// profile of each diffractogram with its reflection list, read one
// diffractogram at a time into patterns 1 to 4 as a .prf is; several
// diffractograms are walked by reading again from where the last read ended.
// The file is parsed whole by the library's CIF parser; the position of the
// unit is the line after the last diffractogram read.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/treatment/treatment.h"
#include "structure_files/io_formats.h"

namespace vexmira::readers {
namespace {

// The fields of a reflection record this reader fills besides label and phase.
float& f2_meas(reflection_entry& r) { return r.r[1]; }
float& f2_calc(reflection_entry& r) { return r.r[2]; }
float& phase_calc(reflection_entry& r) { return r.r[3]; }

// What is kept between reads: the parsed document, its lines and the place to go on from. It lets
// the next diffractogram be read without parsing the file again.
struct cif_file {
  std::vector<std::string> lines;
  ::cif_document doc;
  int next_line = 1;     // where the next read starts
  bool has_d = false;    // the profile read gave d-spacings (tmp_x)
};

// One session for the whole program, so the switches between t.o.f. and d at the end can still ask
// whether the last profile had d-spacings.
cif_file& session() {
  static cif_file f;
  return f;
}

// A number of the file: the whole token (a trailing standard uncertainty in
// parentheses dropped when drop_su), finite.
bool number(const ::cif_value& v, bool drop_su, float& out) {
  std::string t = v.text;
  if (drop_su) {
    const auto open = t.find('('), close = t.find(')');
    if (open != std::string::npos && close != std::string::npos) t.resize(open);
  }
  if (t.empty() || v.is_null()) return false;
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'e';  // Fortran exponents
  char* end = nullptr;
  const float x = std::strtof(t.c_str(), &end);
  // The conversion must use up the whole token, so "12abc" is refused, and so is a value that
  // overflows to infinity.
  if (end != t.c_str() + t.size() || !std::isfinite(x)) return false;
  out = x;
  return true;
}

// The unit's lines parsed, when the unit was (re)opened since the last parse:
// a rewind of the file takes the reader back to its first line.
bool load() {
  auto& f = session();
  // Lines already taken from the unit mean the file is parsed; the document and next_line stay as
  // they are, which is how successive reads move forward.
  if (line_number(1) > 0) return true;
  // A fresh session also puts next_line back to 1 and has_d to false.
  f = cif_file{};
  std::string line;
  while (read_unit_line(1, line)) f.lines.push_back(line);
  ::cif_parse(f.lines, 1, static_cast<int>(f.lines.size()), f.doc);
  if (!f.doc.ok) {
    report_read_error("Error reading CIF file: " + f.doc.error, f.doc.error_line);
    // Drops the half-parsed document, so nothing of it can be taken for data.
    f = cif_file{};
    return false;
  }
  return true;
}

void refuse_read(std::string_view message, int line) { report_read_error(message, line); }

// Reads the points of one profile loop. Patterns 1 to 3 share the same abscissa; the observed
// intensity goes to Y column 1 and the calculated one to column 2, while d-spacings wait in tmp_x.
// Returns false after reporting a missing column or a bad number.
bool profile_loop(const ::cif_loop& l) {
  auto& p = vexmira_params;
  auto& f = session();
  int cx = -1, cd = -1, cc = -1, co = -1;
  for (int c = 0; c < static_cast<int>(l.names.size()); ++c) {
    const std::string& n = l.names[static_cast<std::size_t>(c)];
    if (n == "_pd_proc_2theta_corrected" || n == "_pd_meas_time_of_flight") cx = c;
    else if (n == "_pd_proc_d_spacing") cd = c;
    else if (n == "_pd_calc_intensity_total") cc = c;
    else if (n == "_pd_proc_intensity_total" || n == "_pd_meas_intensity_total") co = c;
  }
  const char* message = "Error reading X, Yobs and Ycalc data in CIF file";
  // The calculated intensity needs no test, since the caller passes only loops that have that
  // column.
  const char* missing = cx < 0 ? ": no X column" : co < 0 ? ": no observed intensity column" : nullptr;
  if (missing != nullptr) {
    refuse_read(std::string(message) + missing, l.line);
    return false;
  }
  // Points go into X and tmp_x under the same index, so the smallest of the limits applies.
  const int most = std::min(p.Max_Points, std::min(p.X.rows(), p.tmp_x.size()));
  int i = 0;
  for (int row = 0; row < l.rows(); ++row) {
    bool skip = false;
    // An unquoted "." in any column, even one not used here, leaves out the whole row. A quoted
    // "." is ordinary text and does not.
    for (std::size_t c = 0; c < l.names.size(); ++c)
      if (!l.at(row, static_cast<int>(c)).quoted && l.at(row, static_cast<int>(c)).text == ".") skip = true;
    if (skip) continue;
    float x = 0, yo = 0, yc = 0, d = 0;
    // Only the observed intensity may carry an uncertainty in parentheses; in the other columns it
    // makes the token invalid.
    if (!number(l.at(row, cx), false, x) || !number(l.at(row, co), true, yo) || !number(l.at(row, cc), false, yc) ||
        (cd >= 0 && !number(l.at(row, cd), false, d))) {
      refuse_read(std::string(message) + ": not a number", l.at(row, 0).line);
      // The points before the bad row stay counted: an error after five good rows leaves 5.
      for (int n = 1; n <= 3; ++n) p.nombre_de_points(n) = i;
      return false;
    }
    if (i >= most) {  // a store of no points
      increase_maxpoints();
      break;
    }
    ++i;
    p.X(i, 1) = p.X(i, 2) = p.X(i, 3) = x;
    if (cd >= 0) p.tmp_x(i) = d;
    p.Y(i, 1) = yo;
    p.Y(i, 2) = yc;
    // Stops as soon as the last place is filled, so the similar test before the store can only
    // apply when there is no room at all.
    if (i == most) {
      increase_maxpoints();
      break;
    }
  }
  f.has_d = cd >= 0;
  for (int n = 1; n <= 3; ++n) p.nombre_de_points(n) = i;
  // No reflections yet; reflection_loop sets this count if a list follows.
  p.nombre_de_points(4) = 0;
  return true;
}

// Builds the index text in fixed widths: 1, 0, -2 give "(   1   0  -2)". A value too wide for its
// place becomes asterisks, so the columns stay aligned. ok is only ever turned to false, which
// lets the caller collect several checks in it.
std::string label(const std::string& h, const std::string& k, const std::string& l, bool& ok) {
  const std::string t[3] = {h.substr(0, 12), k.substr(0, 12), l.substr(0, 12)};
  char b[64];
  std::string s = "(";
  // The h index alone decides between real and integer form. With an integer h, a k of "0.5" is
  // not read to its end and sets ok to false.
  const bool real = t[0].find('.') != std::string::npos;
  for (const auto& v : t) {
    char* end = nullptr;
    if (real) {
      const double x = std::strtod(v.c_str(), &end);
      ok = ok && !v.empty() && end == v.c_str() + v.size() && std::isfinite(x);
      std::snprintf(b, sizeof b, "%7.2f", x);
      s += std::string(b).size() == 7 ? std::string(b) : std::string("*******");
    } else {
      const long x = std::strtol(v.c_str(), &end, 10);
      ok = ok && !v.empty() && end == v.c_str() + v.size();
      std::snprintf(b, sizeof b, "%4ld", x);
      s += std::string(b).size() == 4 ? std::string(b) : std::string("****");
    }
  }
  return s + ")";
}

// Fills H_ref and the abscissae of pattern 4 from one reflection list. Only h, k and l are
// required; without their columns the phase is 1 and the other values are 0. It relies on the axis
// kind and wavelength having been set from earlier parts of the file.
bool reflection_loop(const ::cif_loop& l) {
  auto& p = vexmira_params;
  int ch = -1, ck = -1, cl = -1, cd = -1, cp = -1, cm = -1, cc = -1, cf = -1;
  for (int c = 0; c < static_cast<int>(l.names.size()); ++c) {
    const std::string& n = l.names[static_cast<std::size_t>(c)];
    int* role = n == "_refln_index_h"          ? &ch
                : n == "_refln_index_k"        ? &ck
                : n == "_refln_index_l"        ? &cl
                : n == "_refln_d_spacing"      ? &cd
                : n == "_pd_refln_phase_id"    ? &cp
                : n == "_refln_f_squared_meas" ? &cm
                : n == "_refln_f_squared_calc" ? &cc
                : n == "_refln_phase_calc"     ? &cf
                                               : nullptr;
    if (role != nullptr) *role = c;
  }
  const std::string message = "Error reading reflections in CIF file";
  if (ch < 0 || ck < 0 || cl < 0) {
    refuse_read(message + ": no h, k and l columns", l.line);
    return false;
  }
  const bool tof = p.data_in_tof == 1;
  float s = 0;
  int j = 0, highest = 0;
  bool warned = false;
  for (int row = 0; row < l.rows(); ++row) {
    const int at = l.at(row, 0).line;
    // Outside t.o.f. data a position can only be computed from d with a wavelength. The test
    // stands inside the loop, so an empty list raises no message.
    if (!tof && p.wavelength_known == 0) {
      p.message_answer = kit::rw::message_box("Wavelength is missing in the CIF file.", "CIF file:");
      p.read_ok = 0;
      return false;
    }
    bool ok = true;
    const std::string text = label(l.at(row, ch).text, l.at(row, ck).text, l.at(row, cl).text, ok);
    float phase = 1, d = 0, m = 0, c = 0, f = 0;
    // A column that is absent passes and leaves the default; once one value fails, the rest are
    // not read.
    auto value = [&](int col, float& v) { ok = ok && (col < 0 || number(l.at(row, col), true, v)); };
    value(cp, phase);
    value(cd, d);
    value(cm, m);
    value(cc, c);
    value(cf, f);
    if (!ok) {
      refuse_read(message + ": not a number", at);
      return false;
    }
    // The phase is read as a real number, so 2.5 gets past the conversion and has to be refused
    // here.
    if (phase < 1 || phase > 16 || phase != std::floor(phase)) {
      char b[128];
      std::snprintf(b, sizeof b, "! Phase %g of a reflection is not 1 to 16 (line %d) !", static_cast<double>(phase), at);
      p.message_answer = kit::rw::message_box(b, p.data_file_name.trimmed());
      p.read_ok = 0;
      return false;
    }
    if (j >= p.X.rows()) {  // the points of pattern 4 are full
      if (!warned) increase_maxpoints();
      warned = true;
      break;
    }
    // Doubling keeps the number of enlargements small for long lists; j + 1 covers a table that
    // starts at size 0.
    if (j + 1 > p.H_ref.size() && !grow_reflections(std::max(2 * p.H_ref.size(), j + 1), true)) return false;
    ++j;
    auto& r = p.H_ref(j);
    // Clears whatever an earlier file left in this record, including the fields not set below.
    r = reflection_entry{};
    r.label = text;
    ref::phase_number(r) = static_cast<int>(phase);
    f2_meas(r) = m;
    f2_calc(r) = c;
    phase_calc(r) = f;
    highest = std::max(highest, static_cast<int>(phase));
    if (tof) {
      // For t.o.f. data the position is kept as d itself, ready for the switch to a d axis.
      p.X(j, 4) = d;
    } else {
      // By Bragg's law this is the sine of theta: a wavelength of 1.54 and a d of 3.08 give 0.25.
      // A d of practically zero is not divided by; s then keeps its previous value.
      if (std::fabs(d) > p.eps) s = p.longueur_d_onde(1) / (2.0f * d);
      float tth = 0;
      treatment::bragg_get_2theta(s, tth);
      p.X(j, 4) = tth;
    }
  }
  // The highest phase number, not the number of different phases: a list with phases 1 and 3 gives
  // 3.
  p.nb_phases = highest;
  p.nombre_de_points(4) = j;
  if (tof) {
    // The positions are in d while the points are still in t.o.f., so the list is put aside: its
    // length goes to npts and pattern 4 shows nothing until passage_tof_d_cif brings it back.
    p.npts = j;
    p.nombre_de_points(4) = 0;
  }
  return true;
}

// Sets the axis from an item or column name and ignores all other names. A d-spacing name selects
// t.o.f. just as a time-of-flight name does.
void x_kind(std::string_view name) {
  auto& p = vexmira_params;
  if (name == "_pd_proc_2theta_corrected") {
    p.data_2theta = 1, p.data_in_tof = 0, p.data_in_energy = 0;
    p.x_legend = "2 Theta (deg.)";
    p.x_space = 1;
  } else if (name == "_pd_meas_time_of_flight" || name == "_pd_proc_d_spacing") {
    p.data_2theta = 0, p.data_in_tof = 1, p.data_in_energy = 0;
    p.x_legend = "t.o.f. (microsec.)";
    p.x_space = 1;
  }
}

// A value that is not a number leaves the earlier wavelength and wavelength_known as they are. A
// valid one is given to all patterns, up to four.
void wavelength(const ::cif_value& v) {
  auto& p = vexmira_params;
  float w = 0;
  if (!number(v, true, w)) return;
  for (int k = 1; k <= std::min(4, p.longueur_d_onde.size()); ++k) p.longueur_d_onde(k) = w;
  p.wavelength_known = 1;
}

// Swaps the plotted abscissae with those kept in tmp_x, using tmp_y as scratch space. Doing it
// twice restores the first state, so the same call serves both directions. Saving pattern 1 is
// enough because patterns 1 to 3 share their abscissae.
void exchange_abscissae(int n) {
  auto& p = vexmira_params;
  n = std::min({n, p.tmp_x.size(), p.tmp_y.size(), p.X.rows()});
  for (int i = 1; i <= n; ++i) {
    p.tmp_y(i) = p.X(i, 1);
    p.X(i, 1) = p.X(i, 2) = p.X(i, 3) = p.tmp_x(i);
    p.tmp_x(i) = p.tmp_y(i);
  }
}

}  // namespace

// Opens the file and finds out how many diffractograms it holds; this has to come before the first
// lecture_fichier_cif_profile. The count is the number of rows in the first loop listing
// diffractogram identifiers, or 0 without one. read_ok becomes 1 only at the end, after every
// check has passed.
void lecture_fichier_cif_profile_nb_pattern() {
  auto& p = vexmira_params;
  // Closing and reopening takes the unit back to its start, which makes load parse the file anew.
  close_unit(1);
  p.cif_pattern_counter = 0;
  p.nb_multi_patterns = 0;
  if (!reopen_unit(1, p.data_file_name.trimmed())) {
    report_read_error("Error reading CIF file", 0);
    return;
  }
  if (refuse_no_text_file(p.data_file_name.trimmed())) return;
  if (!load()) return;
  auto& f = session();
  const ::cif_loop* ids = nullptr;
  for (const auto& l : f.doc.loops)
    if (l.column("_pd_block_diffractogram_id") >= 0) {
      ids = &l;
      break;
    }
  p.nb_multi_patterns = ids != nullptr ? ids->rows() : 0;
  if (p.nb_multi_patterns > 1) {
    p.multi_pattern = 1;
    p.current_multi_pattern = 1;
    // With several diffractograms, reading starts after the list of identifiers; otherwise it
    // starts at the top of the file.
    f.next_line = ids->last_line + 1;
  } else {
    f.next_line = 1;
  }
  p.read_ok = 1;
}

// Reads one diffractogram from next_line on and leaves next_line where the next one begins. Names
// and values are taken in file order, so the axis kind and wavelength are known by the time the
// profile and reflections are read.
void lecture_fichier_cif_profile() {
  auto& p = vexmira_params;
  p.read_ok = 0;
  if (!load()) return;
  auto& f = session();
  p.read_ok = 1;
  bool block_seen = false;
  // Items and loops from the position on, in file order.
  std::size_t a = 0, b = 0;
  const auto& items = f.doc.items;
  const auto& loops = f.doc.loops;
  while (a < items.size() && items[a].line < f.next_line) ++a;
  while (b < loops.size() && loops[b].line < f.next_line) ++b;
  bool reflections = false;
  while (a < items.size() || b < loops.size()) {
    if (b >= loops.size() || (a < items.size() && items[a].line < loops[b].line)) {
      const auto& it = items[a++];
      if (it.name == "_pd_block_id") {
        block_seen = true;
        p.main_legend = it.value.text;
      } else if (it.name == "_diffrn_radiation_wavelength") {
        wavelength(it.value);
      } else {
        x_kind(it.name);
      }
      // Moved past each piece as it is taken, so a later call does not meet it again.
      f.next_line = it.value.line + 1;
      continue;
    }
    const auto& l = loops[b++];
    f.next_line = l.last_line + 1;
    // Must come before the loop's data is read, because reflection_loop depends on data_in_tof.
    for (const auto& n : l.names) x_kind(n);
    if (const int c = l.column("_diffrn_radiation_wavelength"); c >= 0 && l.rows() > 0) wavelength(l.at(0, c));
    if (const int c = l.column("_pd_block_id"); c >= 0 && l.rows() > 0) {
      block_seen = true;
      p.main_legend = l.at(0, c).text;
    }
    if (l.column("_pd_calc_intensity_total") >= 0) {
      if (p.multi_pattern == 1) p.cif_pattern_counter += 1;
      if (!profile_loop(l)) return;
    }
    if (l.column("_refln_d_spacing") >= 0) {
      if (!reflection_loop(l)) return;
      reflections = true;
      // The reflection list closes a diffractogram; what follows belongs to the next read.
      break;
    }
  }
  // Without a reflection list the search has run through to the end, and the next read finds
  // nothing more.
  if (!reflections) f.next_line = static_cast<int>(f.lines.size()) + 1;
  if (!block_seen) {
    p.message_answer =
        kit::rw::message_box("'_pd_block_id' not detected: No profile data included in the CIF file !!", "CIF file");
    p.read_ok = 0;
  }
  if (p.nombre_de_points(1) > 0) {
    // The limits are the first and last points, not a search for the extremes, so they follow the
    // order of the file.
    p.plot_x_min = p.X(1, 1);
    p.plot_x_max = p.X(p.nombre_de_points(1), 1);
  }
  treatment::position_y3y4();
}

// Switches a t.o.f. profile to its d axis and brings back the reflection marks, whose number
// reflection_loop kept in npts. Without d-spacings it shows a box and changes nothing.
void passage_tof_d_cif() {
  auto& p = vexmira_params;
  if (!session().has_d) {
    p.message_answer = kit::rw::message_box("! The CIF file gives no d-spacing for its points !", "CIF file");
    return;
  }
  exchange_abscissae(p.nombre_de_points(1));
  p.nombre_de_points(4) = p.npts;
  p.nb_patterns = std::min(4, p.Max_Patterns);
  if (p.nb_patterns >= 4) p.data_file_features(4).name = "Bragg_position";
  session().has_d = true;
}

// The way back: the same exchange restores the t.o.f. values, and the reflection marks are hidden
// again because their positions are in d. npts is not touched, so the switch can be repeated.
void passage_d_tof_cif() {
  auto& p = vexmira_params;
  if (!session().has_d) return;
  exchange_abscissae(p.nombre_de_points(1));
  p.nombre_de_points(4) = 0;
  p.nb_patterns = 3;
}

}  // namespace vexmira::readers
