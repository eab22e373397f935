// The summary file of a sequential refinement (.SEQ): one curve per refined
// quantity, one point per refined data file; and the gathered reflection
// lists (_zqpcyc.hkl): one reflection's intensity or position over the series.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/settings/settings.h"

namespace vexmira::launch {
namespace {

// The answer goes to message_answer and nothing is returned, so callers write "return say(...),
// false" to report and fail in one statement.
void say(const std::string& text) { vexmira_params.message_answer = kit::rw::message_box(text, "Vexmira:"); }

// Opened as binary, with a trailing carriage return removed by hand, so files with either line
// ending give the same lines. ok tells whether the file opened; an empty file gives ok true and no
// lines.
std::vector<std::string> file_lines(const std::string& path, bool& ok) {
  std::vector<std::string> v;
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    v.push_back(l);
  }
  return v;
}

bool begins(const std::string& s, const char* with) { return s.rfind(with, 0) == 0; }

// List-directed items of lines: blanks and commas separate, quotes group.
struct items_reader {
  // Held by reference, so the lines must outlive the reader.
  const std::vector<std::string>& lines;
  // line is the 0-based index of the next unread line, and end is one past the last line that may
  // be read.
  std::size_t line, end;
  // A run of separators counts as one, so "1,, 'Chi 2' 3.5" gives the three items 1, Chi 2 and
  // 3.5. A quote without its partner takes the rest of the line.
  std::vector<std::string> words(const std::string& l) {
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < l.size()) {
      while (i < l.size() && (l[i] == ' ' || l[i] == '\t' || l[i] == ',')) ++i;
      if (i >= l.size()) break;
      if (l[i] == '\'' || l[i] == '"') {
        const char q = l[i++];
        const std::size_t j = l.find(q, i);
        w.push_back(l.substr(i, j == std::string::npos ? std::string::npos : j - i));
        i = j == std::string::npos ? l.size() : j + 1;
      } else {
        std::size_t j = i;
        while (j < l.size() && l[j] != ' ' && l[j] != '\t' && l[j] != ',') ++j;
        w.push_back(l.substr(i, j - i));
        i = j;
      }
    }
    return w;
  }
  // One read of n items: a read starts on a new line and goes on to the
  // next while items lack; false when the lines end first.
  bool read(std::size_t n, std::vector<std::string>& out) {
    out.clear();
    while (out.size() < n) {
      if (line >= end) return false;
      for (auto& w : words(lines[line++])) out.push_back(w);
    }
    // Items beyond n on the last line are dropped: asked for 4, a line of 6 gives its first 4, and
    // the next read starts on the line below.
    out.resize(n);
    return true;
  }
};

// Accepts the exponent letter D as well as E, so "1.5D+02" gives 150. The whole text must be a
// finite number: "12abc", "nan" and empty text are refused. v is written even when the result is
// false.
bool real_of(const std::string& s, float& v) {
  std::string t = s;
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'E';
  char* e = nullptr;
  v = std::strtof(t.c_str(), &e);
  return e != t.c_str() && *e == '\0' && std::isfinite(v);
}
// The whole text must be a decimal integer, so "3.0" and empty text are refused. As in real_of, v
// is overwritten on failure too.
bool int_of(const std::string& s, int& v) {
  char* e = nullptr;
  const long x = std::strtol(s.c_str(), &e, 10);
  v = static_cast<int>(x);
  return e != s.c_str() && *e == '\0';
}
std::string phase_digits(int p) { return std::to_string(p); }
std::string without_colon(std::string s) {
  s = std::string(trim_both(s));
  if (!s.empty() && s.back() == ':') s.pop_back();
  return s;
}
void set_title(int curve, const std::string& t) { vexmira_params.data_file_features(curve).name = t; }

const char* const standard_x_legends[6] = {"2 Theta (deg.)", "t.o.f. (microsec.)", "Energy (Kev)",
                                           "sin Theta / lambda (\xc3\x85-1)", "F2obs", "reflection number"};
}  // namespace

// Shared by the reader and x_to_run_numbers. Indexed from 1 like the points, with slot 0 unused;
// read_seq_file_curves sizes it for Max_Points before filling it.
std::vector<int>& seq_run_numbers() {
  static std::vector<int> run;
  return run;
}

namespace {
// Every curve's X the run number of its block.
void x_to_run_numbers() {
  auto& p = vexmira_params;
  const auto& run = seq_run_numbers();
  // With nb_patterns at 0, as after a cancelled selection dialog, nothing is touched.
  for (int curve = 1; curve <= p.nb_patterns; ++curve)
    for (int j = 1; j <= p.seq_refinement_count; ++j) p.X(j, curve) = static_cast<float>(run[static_cast<std::size_t>(j)]);
}
}  // namespace

void plot_seq() {
  auto& p = vexmira_params;
  const auto chosen = kit::rw::get_open_file_name("Select cyclic Quorvel output file", p.working_directory.trimmed(),
                                                  {{"SEQ files (Cyclic Quorvel output)", "*.SEQ"}}, true,
                                                  p.seq_file.trimmed());
  if (!chosen) return;
  p.seq_file = *chosen;
  std::string name, dir;
  macros::get_name_directory(*chosen, name, dir);
  p.working_directory = dir;
  // The path must be in seq_file by now, since the reader takes it from there.
  lecture_seq_file();
}

// Works in two passes over the lines in memory: the first finds the sizes, so that limits are
// checked and arrays enlarged before the second stores a value. On every failure nb_patterns is
// left without the new count and read_ok is not raised; both are set once the last block has been
// read.
bool read_seq_file_curves() {
  auto& p = vexmira_params;
  p.nb_patterns = 0;
  p.seq_refinement_count = 0;
  p.read_ok = 0;
  bool ok = false;
  const std::string path = p.seq_file.str();
  const std::vector<std::string> lines = file_lines(path, ok);
  if (!ok) {
    p.io_status = 1;
    macros::gestion_des_erreurs(path);
    return false;
  }
  // First pass: the first block's section length, the phases, the blocks.
  std::size_t g = 0, r = 0;
  bool have_g = false;
  int nphase = 0, blocks = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (begins(l, "NEW_REFINEMENT")) {
      ++blocks;
      if (have_g && r == 0) r = i + 1;
    } else if (begins(l, "GLOBAL_CHI_2") && !have_g) {
      g = i + 1;
      // Looked for until r is set, so the phase count comes from the lines before the second
      // section begins; if several stand there, the last readable one counts.
      have_g = true;
    } else if (begins(l, "NPHASE") && r == 0) {
      int v = 0;
      std::vector<std::string> w = items_reader{lines, 0, 0}.words(l.substr(6));
      if (!w.empty() && int_of(w[0], v)) nphase = v;
    }
  }
  const long n = r == 0 ? 0 : static_cast<long>(r) - static_cast<long>(g) - 1;
  if (n < 1) return say("Unknown number of refined parameters !!"), false;
  if (nphase <= 0) return say("Number of phase not defined !!"), false;
  // The second pass reads three records for each phase before the other parameters, so a shorter
  // section cannot hold them.
  if (n < 3L * nphase) return say("! Parameter section shorter than 3 lines a phase in " + path + " !"), false;
  // Each line gives one curve, except that the first line of a phase gives two; chi squared adds
  // one more. With 7 lines and 1 phase: 7 + 1 + 1 = 9 curves, of which 1 is chi squared, 2 to 5
  // the phase and 6 to 9 the remaining four lines.
  const long curves = n + nphase + 1;
  if (curves > 80) {
    // Refused before anything is read: no more than 80 can be offered.
    say("! " + std::to_string(curves) + " curves in " + path + ": at most 80 can be offered for drawing !");
    return false;
  }
  // At least 5000 points are accepted even when the present arrays are smaller, because they are
  // enlarged to this size below.
  const int most_blocks = std::max(p.Max_Points, 5000);
  if (blocks > most_blocks) {
    say("! " + std::to_string(blocks) + " refinements in " + path + ": at most " + std::to_string(most_blocks) +
        " can be read !");
    return false;
  }
  p.seq_plot_mode = 1;
  p.seq_plot = 1;
  const int c = static_cast<int>(curves);
  if (p.Max_Patterns < c || p.Max_Points < blocks) {
    // Kept aside while the arrays are rebuilt and the settings set up again, then written back, so
    // these values come out unchanged whatever those calls do. The .SEQ path is restored from the
    // local copy.
    const text data = p.data_file_name, wdir = p.working_directory, xl = p.x_legend;
    const int format = p.data_file_format;
    deallocate_arrays();
    // The limits change between the two calls, so the old arrays are released before the new sizes
    // apply. The 5 spare columns leave some room for a slightly larger file.
    if (p.Max_Patterns < c) p.Max_Patterns = c + 5;
    p.Max_Points = most_blocks;
    allocate_arrays();
    read_vexmira_set(0);
    definition_couleurs();
    init_param();
    p.data_file_name = data;
    p.seq_file = path;
    p.working_directory = wdir;
    p.x_legend = xl;
    p.data_file_format = format;
    p.seq_plot_mode = 1;
    p.seq_plot = 1;
  }
  // Checked apart from the main arrays, since the block above is skipped when those are large
  // enough while the error arrays may still be absent or smaller.
  if (!p.sigY.allocated() || p.sigY.columns() < p.Max_Patterns || p.sigY.rows() < p.Max_Points) {
    p.sigY.allocate(p.Max_Points, p.Max_Patterns);
    p.sigma.allocate(p.Max_Patterns);
  }
  std::vector<int>& run = seq_run_numbers();
  run.assign(static_cast<std::size_t>(p.Max_Points) + 1, 0);
  int k = 0;
  // Carried from block to block: a refinement without a PARVAL line takes the value of the one
  // before it, or 0 if there was none.
  float parameter = 0;
  bool have_block = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (begins(l, "NEW_REFINEMENT")) {
      k = p.seq_refinement_count + 1;
      p.seq_refinement_count = k;
      have_block = true;
      run[static_cast<std::size_t>(k)] = k;   // a block without PARVAL: its position
    } else if (begins(l, "PARVAL")) {
      std::vector<std::string> w = items_reader{lines, 0, 0}.words(l.substr(6));
      int rn = 0;
      if (w.size() < 2 || !int_of(w[0], rn) || !real_of(w[1], parameter)) return say("Invalid PARVAL line !"), false;
      // Before the first NEW_REFINEMENT there is no row to number, but the parameter value is
      // still kept for the block to come.
      if (have_block) run[static_cast<std::size_t>(k)] = rn;
    } else if (begins(l, "GLOBAL_CHI_2") && have_block) {
      std::vector<std::string> w = items_reader{lines, 0, 0}.words(l.substr(12));
      float chi = 0;
      if (w.empty() || !real_of(w[0], chi)) return say("Invalid GLOBAL_CHI_2 line !"), false;
      p.Y(k, 1) = chi;
      p.sigY(k, 1) = 0;
      p.X(k, 1) = parameter;
      set_title(1, "GLOBAL_CHI_2");
      // The parameter section: the n lines after, up to the next block.
      std::size_t stop = i + 1;
      while (stop < lines.size() && !begins(lines[stop], "NEW_REFINEMENT")) ++stop;
      // Bounded by stop, so a section with too few lines fails with a message instead of taking
      // its missing items from the next refinement.
      items_reader rd{lines, i + 1, stop};
      std::vector<std::string> it;
      auto bad = [&] {
        say("! Unreadable parameter section of refinement " + std::to_string(k) + " in " + path + " !");
      };
      // Stores one point with its error and X. The title is set again for every block, so the last
      // block read decides it.
      auto put = [&](int curve, float y, float s, const std::string& title) {
        p.Y(k, curve) = y;
        p.sigY(k, curve) = s;
        p.X(k, curve) = parameter;
        set_title(curve, title);
      };
      float a = 0, b = 0;
      int ignored = 0;
      for (int ph = 1; ph <= nphase; ++ph) {
        // Four curves a phase, after chi squared in curve 1: phase 1 has base 0 and fills curves 2
        // to 5, phase 2 has base 4 and fills 6 to 9.
        const int base = 4 * (ph - 1);
        // The leading integer must be readable, but its value is not used.
        if (!rd.read(4, it) || !int_of(it[0], ignored) || !real_of(it[2], a) || !real_of(it[3], b)) return bad(), false;
        const bool one = p.nb_phases == 1;
        // Both numbers of this record are curve values, not a value and its error, so the two
        // errors are stored as 0.
        put(base + 2, a, 0, one ? macros::left_adjusted(it[1]) : "RB_" + phase_digits(ph) + " (%)");
        put(base + 3, b, 0, one ? std::string("RF (%):") : "RF_" + phase_digits(ph) + " (%)");
        // In the next two records the second number is the error of the first. The phase number is
        // added to the title to tell equal names of different phases apart.
        for (int q = 4; q <= 5; ++q) {
          if (!rd.read(4, it) || !int_of(it[0], ignored) || !real_of(it[2], a) || !real_of(it[3], b)) return bad(), false;
          put(base + q, a, b, without_colon(macros::left_adjusted(it[1])) + "_" + phase_digits(ph));
        }
      }
      // What is left of the section, one curve a record: with 1 phase and 9 curves this runs from
      // 6 to 9.
      for (int curve = 4 * nphase + 2; curve <= c; ++curve) {
        if (!rd.read(4, it) || !int_of(it[0], ignored) || !real_of(it[2], a) || !real_of(it[3], b)) return bad(), false;
        put(curve, a, b, std::string(trim_right(macros::left_adjusted(it[1]))));
      }
      // The loop's ++i then lands on the first line not consumed, so a NEW_REFINEMENT directly
      // after the section is still seen.
      i = rd.line - 1;
    }
  }
  p.read_ok = 1;
  p.nb_patterns = c;
  float lo = 3.4028235e38f, hi = -3.4028235e38f;
  for (int curve = 1; curve <= c; ++curve)
    for (int j = 1; j <= k; ++j) {
      lo = std::min(lo, p.X(j, curve));
      hi = std::max(hi, p.X(j, curve));
    }
  // A parameter that hardly changes would pile all points on one X. If every PARVAL is 300, the
  // spread is 0 and the run numbers take its place.
  p.x_from_run_numbers = hi - lo < 1.0e-4f ? 1 : 0;
  if (p.x_from_run_numbers == 1) x_to_run_numbers();
  for (int curve = 1; curve <= c; ++curve) {
    p.nombre_de_points(curve) = k;
    // No curve is selected yet; the dialog ticks its boxes from this.
    p.trace_pattern(curve) = 0;
    p.sigma(curve) = curve <= 2 ? 0 : 1;
    p.pattern_features(curve).style = 0;
  }
  p.current_pattern = 0;
  p.markers_shown = 1;
  p.error_bars_on = 1;
  return true;
}

void lecture_seq_file() {
  auto& p = vexmira_params;
  if (!read_seq_file_curves()) return;
  set_item_state(212, 8);
  dialog_box_select_files_seq();
  // Done again after the dialog, because "File order" may have been chosen for a file whose
  // parameter does vary.
  if (p.x_from_run_numbers == 1) x_to_run_numbers();
  if (p.seq_dialog_ok != 1) return;
  modification_menus();
  // OK with no curve ticked leaves the drawing as it was.
  if (p.nb_patterns_shown > 0) {
    p.y_legend = "";
    // A legend left from ordinary patterns, such as "2 Theta (deg.)", would not fit this X axis.
    // Any other text, including one typed in the dialog, is kept.
    for (const char* s : standard_x_legends)
      if (p.x_legend.str() == s) p.x_legend = "PARVAL";
    if (p.nb_patterns_shown == 1) p.main_legend = p.data_file_features(p.first_drawn_pattern).name;
    p.legends_shown = 1;
    drawing::dessin();
    modification_menus();
  }
}

// The results are read back by position: curve i is item i - 1, then come "File order" at c,
// "External parameter" at c + 1, the label at c + 2 and the legend field at c + 3. With 9 curves
// the legend is item 12. An item added or moved here has to be matched in the indices below.
void dialog_box_select_files_seq() {
  auto& p = vexmira_params;
  using item = kit::rw::dialog_item;
  std::vector<item> it;
  const int c = p.nb_patterns;
  for (int curve = 1; curve <= c; ++curve) {
    item b;
    b.kind = item::check;
    char num[8];
    std::snprintf(num, sizeof num, "%2d", curve);
    b.caption = std::string(num) + "- " + std::string(trim_both(p.data_file_features(curve).name.view()));
    b.on = p.trace_pattern(curve) == 1;
    it.push_back(b);
  }
  item order, external, label, legend;
  order.kind = external.kind = item::radio;
  order.caption = " File order";
  order.group_start = true;
  order.on = p.x_from_run_numbers == 1;
  external.caption = " External parameter";
  external.on = !order.on;
  label.kind = item::label;
  label.caption = "X legend:";
  legend.kind = item::edit;
  legend.text = p.x_legend.str();
  for (auto* x : {&order, &external, &label, &legend}) it.push_back(*x);
  add_ok_cancel(it);
  if (kit::rw::dialog_box(it, "Select files to plot -", 20) != 1) {   // the files in columns of 20
    p.seq_dialog_ok = 0;
    p.nb_patterns_shown = 0;
    // Cancelling gives up the curves as well: with the count at 0 the file has to be read again
    // before anything can be selected.
    p.nb_patterns = 0;
    return;
  }
  p.seq_dialog_ok = 1;
  p.nb_patterns_shown = 0;
  p.first_drawn_pattern = 0;
  for (int curve = 1; curve <= c; ++curve) {
    const bool on = it[static_cast<std::size_t>(curve - 1)].on;
    p.trace_pattern(curve) = on ? 1 : 0;
    if (!on) continue;
    // The first ticked curve lends its name to the main legend; a second one clears it, since one
    // name cannot stand for several curves.
    if (++p.nb_patterns_shown == 1) {
      p.first_drawn_pattern = curve;
      p.main_legend = p.data_file_features(curve).name;
    } else {
      p.main_legend = "";
    }
  }
  const bool file_order = it[static_cast<std::size_t>(c)].on;
  p.x_from_run_numbers = file_order ? 1 : 0;
  const std::string typed(trim_both(it[static_cast<std::size_t>(c) + 3].text));
  // An emptied field falls back to a legend that matches the chosen radio button.
  p.x_legend = typed.empty() ? (file_order ? "File order" : "External parameter") : typed;
}

// ---- the gathered reflection lists ----

namespace {
// The reflection of a list line: h, k, l (and the vector number) in
// columns of four.
bool hkl_of(const std::string& l, int count, int v[4]) {
  // Cut by column, not by blanks, since wide values may touch: "-100-100   0" gives -100, -100 and
  // 0. A blank field, or one past the end of the line, counts as 0.
  for (int i = 0; i < count; ++i) {
    const std::string f = l.size() > static_cast<std::size_t>(4 * i) ? l.substr(4 * i, 4) : std::string();
    const std::string t(trim_both(f));
    v[i] = 0;
    if (t.empty()) continue;
    if (!int_of(t, v[i])) return false;
  }
  return true;
}
// The same width of four that hkl_of cuts by, so the numbers in a label can be read back from it.
std::string i4(int x) {
  char b[16];
  std::snprintf(b, sizeof b, "%4d", x);
  return b;
}
int after_colon(const std::string& l, bool& ok) {
  const std::size_t c = l.find(':');
  int v = 0;
  ok = c != std::string::npos && std::sscanf(l.c_str() + c + 1, "%d", &v) == 1;
  return v;
}
const char* const vectors_line = "Number of propagation vectors:";
}  // namespace

void select_zqpcyc_hkl_file() {
  auto& p = vexmira_params;
  const auto chosen = kit::rw::get_open_file_name("Select cyclic hkl file", p.working_directory.trimmed(),
                                                  {{"Cyclic Quorvel HKL files", "*_zqpcyc.hkl"}}, true,
                                                  p.zqpcyc_hkl_file.trimmed());
  if (!chosen) return;
  p.zqpcyc_hkl_file = *chosen;
  lecture_zqpcyc_hkl_list();
}

int read_zqpcyc_hkl_labels() {
  auto& p = vexmira_params;
  bool ok = false;
  const std::vector<std::string> lines = file_lines(p.zqpcyc_hkl_file.str(), ok);
  if (!ok || lines.size() < 9) return 0;
  // write_zqpcyc_hkl_file puts three header lines and three name lines in front of the first list.
  // Index 6 is therefore that list's own first line, index 7 its counts, and index 8 either the
  // vector count or the first reflection.
  if (std::sscanf(lines[7].c_str(), "%d", &p.seq_hkl_count) != 1) return 0;
  std::size_t at = 8;
  int nk = 0;
  if (lines[8].find(vectors_line) != std::string::npos) {
    nk = after_colon(lines[8], ok);
    if (!ok) return 0;
    // One line is skipped for each vector: 2 vectors put the first reflection at index 11. A
    // negative count skips none.
    at = 9 + static_cast<std::size_t>(std::max(nk, 0));
  }
  if (p.seq_hkl_count > p.H_ref.size()) p.seq_hkl_count = p.H_ref.size();
  int read = 0;
  for (int i = 1; i <= p.seq_hkl_count; ++i, ++at) {
    int v[4];
    // An unreadable or absent line ends the list; the labels before it stay valid and the count
    // shrinks to them.
    if (at >= lines.size() || !hkl_of(lines[at], nk > 0 ? 4 : 3, v)) break;
    std::string label = "(" + i4(v[0]) + i4(v[1]) + i4(v[2]);
    // Without a vector number the label has 14 characters, as in "(   1   0   2)", and with one
    // 18. read_zqpcyc_hkl_file tells the two apart by this length.
    if (nk > 0 && v[3] != 0) label += i4(v[3]);
    p.H_ref(i).label = label + ")";
    read = i;
  }
  p.seq_hkl_count = read;
  return read;
}

void lecture_zqpcyc_hkl_list() {
  auto& p = vexmira_params;
  if (read_zqpcyc_hkl_labels() == 0) return;
  // The dialog also reads the chosen curve, so the drawing can follow at once.
  hkl_list_dialog_box();
  drawing::dessin();
  modification_menus();
  if (p.hkl_buttons_shown == 0) modif_toolbar_hkl();
}

void hkl_list_dialog_box() {
  auto& p = vexmira_params;
  using item = kit::rw::dialog_item;
  std::vector<item> it(3);
  it[0].kind = item::list;
  for (int i = 1; i <= p.seq_hkl_count; ++i) it[0].items.push_back(p.H_ref(i).label.str());
  // Choices count from 1, and index 0 means that none has been made yet, so the first reflection
  // is offered.
  it[0].choice = p.seq_hkl_index == 0 ? 1 : p.seq_hkl_index;
  it[1].kind = it[2].kind = item::radio;
  it[1].caption = "Intensity";
  it[1].on = true;
  it[1].group_start = true;
  it[2].caption = "Position";
  add_ok_cancel(it);
  if (kit::rw::dialog_box(it, "Select reflexion to plot:") == 1) {
    p.seq_hkl_index = it[0].choice;
    p.seq_hkl_feature = it[1].on ? "intensity" : "position";
    p.dialog_ok = 1;
  } else {
    p.dialog_ok = 0;
  }
  // Runs after Cancel too, which reads the earlier choice from the file now selected; with no
  // earlier choice it returns at once.
  read_zqpcyc_hkl_file();
}

// Takes one point from each gathered list. The reflection is found by its position in the list,
// not by comparing h, k, l, so the lists are expected to keep the same order; the label comes from
// the first list.
void read_zqpcyc_hkl_file() {
  auto& p = vexmira_params;
  // No reflection chosen yet (the first dialog cancelled): nothing to draw.
  if (p.seq_hkl_index < 1 || trim_both(p.seq_hkl_feature.view()).empty()) return;
  bool ok = false;
  const std::vector<std::string> lines = file_lines(p.zqpcyc_hkl_file.str(), ok);
  if (!ok || lines.size() < 2) return;
  // The second header line carries the number of data files after its colon.
  const int blocks = after_colon(lines[1], ok);
  if (!ok) return;
  p.seq_refinement_count = blocks;
  p.nb_patterns = 1;
  const bool intensity = p.seq_hkl_feature.str() == "intensity";
  std::size_t at = 2;
  int j = 0;
  // A short file, or fewer reflections than the index: the points read.
  for (int b = 1; b <= blocks && b <= p.Max_Points; ++b) {
    while (at < lines.size() && lines[at].find("Pattern#") == std::string::npos) ++at;
    // Moves from the "Pattern#" line to the counts below it, and also ends the loop when the
    // search ran off the file.
    if (++at >= lines.size()) break;
    int count = 0, ignored = 0;
    float x = 0;
    {
      items_reader rd{lines, at, lines.size()};
      std::vector<std::string> w;
      // The third item is the X of this point; the first is the number of reflections in the list,
      // checked against the index below.
      if (!rd.read(3, w) || !int_of(w[0], count) || !int_of(w[1], ignored) || !real_of(w[2], x)) break;
      at = rd.line;
    }
    int nk = 0;
    if (at < lines.size() && lines[at].find(vectors_line) != std::string::npos) {
      nk = after_colon(lines[at], ok);
      if (!ok) break;
      at += 1 + static_cast<std::size_t>(std::max(nk, 0));
    }
    // Reflections stand one to a line, so index 3 is two lines below the first.
    const std::size_t row = at + static_cast<std::size_t>(p.seq_hkl_index) - 1;
    if (p.seq_hkl_index > count || row >= lines.size()) break;
    const std::string& l = lines[row];
    float y = 0, s = 0, pos = 0;
    // Fixed columns counted from 0: intensity at 21 to 35, its error at 36 to 50, position at 51
    // to 63. The length test comes first because substr throws when the start lies beyond the end.
    auto field = [&](std::size_t from, std::size_t width, float& v) {
      return l.size() > from && real_of(std::string(trim_both(l.substr(from, width))), v);
    };
    if (!field(21, 15, y) || !field(36, 15, s) || !field(51, 13, pos)) break;
    // Raised after all fields have been read, so points 1 to j have no gaps.
    ++j;
    p.Y(j, 1) = intensity ? y : pos;
    p.sigY(j, 1) = intensity ? s : 0;
    p.X(j, 1) = x;
    at = row + 1;
  }
  p.nombre_de_points(1) = j;
  const std::string label(trim_both(p.H_ref(p.seq_hkl_index).label.view()));
  p.data_file_features(1).name = label;
  int v[4] = {0, 0, 0, 0};
  // A label with a vector number holds five fields of four: "(hhhhkkkkllllvvvv)".
  const bool with_vector = label.size() > 14;
  // Skipping the parenthesis lines the fields up with hkl_of's columns.
  if (with_vector) hkl_of(label.substr(1), 4, v);
  p.y_legend = with_vector && v[3] != 0 ? label.substr(0, 13) + "  \\ k#" + std::string(trim_both(label.substr(13)))
                                        : label;
  p.main_legend = intensity ? "Intensity (arb. units)" : "Bragg position";
  float lo = 3.4028235e38f, hi = -3.4028235e38f, slo = lo, shi = hi;
  for (int i = 1; i <= j; ++i) {
    lo = std::min(lo, p.X(i, 1));
    hi = std::max(hi, p.X(i, 1));
    slo = std::min(slo, p.sigY(i, 1));
    shi = std::max(shi, p.sigY(i, 1));
  }
  // The same rule as for the .SEQ curves: a constant X is replaced by 1, 2, 3 and so on. A single
  // point falls under it too.
  if (j > 0 && hi - lo < 1.0e-4f) {
    for (int i = 1; i <= j; ++i) p.X(i, 1) = static_cast<float>(i);
    p.x_from_run_numbers = 1;
    p.x_legend = "file order";
  } else {
    p.x_from_run_numbers = 0;
  }
  // Positions are stored with error 0 throughout, so they get no bars.
  const bool bars = j > 0 && shi - slo >= 1.0e-4f;
  p.error_bars_on = bars ? 1 : 0;
  p.sigma(1) = bars ? 1 : 0;
  p.hkl_seq_mode = 1;
  p.cyclic_reflections_read = 1;
  p.current_pattern = 0;
  p.first_drawn_pattern = 1;
  p.trace_pattern(1) = 1;
  p.nb_patterns_shown = 1;
}

// Past either end the index is set back and nothing is redrawn: at 12 of 12, a step of 1 gives 13,
// which returns to 12.
void plot_following_hkl(int step) {
  auto& p = vexmira_params;
  p.seq_hkl_index += step;
  if (p.seq_hkl_index <= 0) {
    p.seq_hkl_index = 1;
    return;
  }
  if (p.seq_hkl_index > p.seq_hkl_count) {
    p.seq_hkl_index = p.seq_hkl_count;
    return;
  }
  read_zqpcyc_hkl_file();
  drawing::dessin();
}

}  // namespace vexmira::launch
