// The point lists the user made on the plot, each appended to its file so
// that one file collects several lists: the peak list of the last automatic
// search (.APS with its header, or .PRN of data lines only), the clicked
// background points (.BGR) and the selected points (.PIC, with their values
// in the other X spaces); and the menu commands Save peaks (402) and Save
// peaks as .PRN file (403).
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/export/export_services.h"
#include "plotter_classic/export/point_lists.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::exports {
namespace {
auto& P() { return vexmira_params; }
std::string peak_file_name;   // proposed by the next save dialog
// Each name holds the full path last accepted in its dialog. It is set before the write, so a
// failed write still proposes the same file next time.
std::string background_file_name, selected_file_name;

// The file as it was and the new block, written through a temporary.
bool append_block(const std::string& path, const std::string& block) {
  // Stays empty when the file can't be opened, so a first save writes the block alone.
  std::string old;
  if (std::ifstream in(path, std::ios::binary); in) {
    std::ostringstream all;
    all << in.rdbuf();
    old = all.str();
  }
  return kit::os::replace_file(path, old + block);
}
void log_line(std::string_view l) {
  if (P().log_file_on == 1) write_log_file(l);
}
bool yes(std::string_view question) {
  auto& p = P();
  // 4 + 32 asks for Yes and No buttons with a question icon, and 6 is the Yes reply. The reply
  // stays in message_answer, where it replaces that of any earlier box.
  p.message_answer = kit::rw::message_box(question, "", 4 + 32);
  return p.message_answer == 6;
}
// The chosen path split: the folder becomes the working directory, the
// default extension is added to a name without one.
std::string chosen_path(const std::string& chosen, std::string_view extension, std::string& name) {
  std::string directory;
  macros::get_name_directory(chosen, name, directory);
  macros::test_extension(name, extension);
  P().working_directory = directory;
  // Joined with no separator between them, so directory has to end in one. The caller gets the
  // name with its extension through the reference, for use in messages and the log.
  return directory + name;
}
// The list slot s = nb_patterns + calc_pattern_flag and its point count.
int list_slot() {
  // The slot is the column of X and Y that holds the list. It depends on nb_patterns, so it must
  // be read before release_list_slot lowers that count: with 3 patterns and a flag of 1 it is 4,
  // and after the release it would be 3.
  const auto& p = P();
  return p.nb_patterns + p.calc_pattern_flag;
}
int list_points(int s) {
  const auto& p = P();
  // A slot outside the table counts as an empty list. The cap at the rows of X keeps loops from 1
  // to n inside the column: a stored count of 500 with 400 rows gives 400.
  return s >= 1 && s <= p.nombre_de_points.size() ? std::min(p.nombre_de_points(s), p.X.rows()) : 0;
}
void release_list_slot() {
  auto& p = P();
  // Only the count goes down, never below zero; the values in the column are left as they are.
  if (p.nb_patterns > 0) --p.nb_patterns;
}

void peaks_command(int command) {
  auto& p = P();
  // save_peak_search_results takes no argument and reads this flag to choose between the two
  // formats.
  if (command == 403) p.peaks_as_prn = 1;
  if (p.peaks_searched != 0) {
    // Logged before the dialog opens, so the line is there even if the user then cancels.
    if (p.log_file_on == 1)
      write_log_file(command == 403 ? "> Save results of automatic peak search in a .PRN file :"
                                    : "> Save results of automatic peak search :");
    save_peak_search_results();
  } else {
    kit::rw::message_box(" No peaks to save: run an automatic peak search first.",
                         command == 403 ? "Save peaks as .PRN" : "Save peaks", 48);
  }
  // Reset on both paths, so that the next save is an .APS file again unless 403 asks otherwise.
  p.peaks_as_prn = 0;
}
}  // namespace

void save_peak_search_results() {
  auto& p = P();
  const bool prn = p.peaks_as_prn == 1;
  const kit::rw::filter f = prn ? kit::rw::filter{"Save results of peak search (*.PRN)", "*.PRN"}
                                : kit::rw::filter{"Save results of peak search (*.APS)", "*.APS"};
  const auto chosen = kit::rw::get_save_file_name("", {f}, p.working_directory.trimmed(), peak_file_name);
  // Cancelling leaves the working directory, the proposed name and the peaks as they were.
  if (!chosen) return;
  std::string name, directory;
  macros::get_name_directory(*chosen, name, directory);
  macros::test_extension(name, prn ? ".prn" : ".aps");
  p.working_directory = directory;
  const std::string path = directory + name;
  peak_file_name = path;
  const int s = p.nb_patterns + p.calc_pattern_flag;
  // Not capped by the rows of X as in list_points, because the peaks are read from their own
  // arrays and not from X.
  const int n = s >= 1 && s <= p.nombre_de_points.size() ? p.nombre_de_points(s) : 0;
  std::string block;
  // The lines wait here until the file is written, so a failed write leaves none of them in the
  // log.
  std::vector<std::string> log;
  const std::string hyphens76(76, '-');
  if (!prn) {
    const int c = p.current_pattern;
    const std::string data_name =
        c >= 1 && c <= p.data_file_features.size() ? std::string(p.data_file_features(c).name.trimmed()) : "";
    block += "! data file: " + data_name + "\n";
    block += "! Results of the automatic peaks search:  position   intensity    background\n";
    block += "!" + hyphens76 + "\n";
    log.push_back("          ! " + name);
    log.push_back("          ! Results of the automatic peaks search:    position   intensity   background");
    log.push_back("          !" + std::string(77, '-'));
  }
  auto value = [](const array<float>& a, int i) { return i <= a.size() ? a(i) : 0.0f; };
  for (int i = 1; i <= n; ++i) {
    // Ten blanks and three columns of 14 characters, 52 in all. The same line serves the file and
    // the log.
    const std::string line = macros::line_of(ffmt("(10X,3(2X,F12.5))", value(p.position_pic, i), value(p.intensite_pic, i),
                                  value(p.background_pic, i)));
    block += line + "\n";
    log.push_back(line);
  }
  if (!append_block(path, block)) {
    p.message_answer = kit::rw::message_box("! Problem writing " + path + " !", "Save peaks");
    return;
  }
  if (p.log_file_on == 1)
    for (const auto& l : log) write_log_file(l);
}

void save_background_points() {
  auto& p = P();
  if (p.nb_background_points == 0) return;
  // Gives up the list: its slot and its count, the pending flag and the mode. It runs when the
  // user declines to save and after a successful write, but not on a cancelled dialog or a failed
  // write, so those can be tried again.
  auto drop = [&] {
    release_list_slot();
    p.nb_background_points = 0;
    p.background_points_pending = 0;
    p.mode_background = 0;
  };
  if (!yes("Save background points ?")) {
    drop();
    return;
  }
  const auto chosen = kit::rw::get_save_file_name("", {{"Save as background file (*.BGR)", "*.BGR; *.BF"}},
                                                  p.working_directory.trimmed(), background_file_name);
  if (!chosen) return;   // the points stay pending
  std::string name;
  const std::string path = chosen_path(*chosen, ".BGR", name);
  background_file_name = path;
  // The number of points comes from the slot's column, not from nb_background_points, so the count
  // in the header matches the lines that follow.
  const int s = list_slot(), n = list_points(s), c = p.current_pattern;
  const bool has = c >= 1 && c <= p.data_file_features.size();
  std::string block;
  auto put = [&](const std::string& l) { block += macros::line_of(l) + "\n"; };
  put(ffmt("(2A)", "! Data file : ", has ? std::string(p.data_file_features(c).path.trimmed()) : std::string()));
  put(ffmt("(A,I4)", "! Format:    ", has ? p.data_file_features(c).format : 0));
  put(ffmt("(A,I6)", "! Number of background points: ", n));
  block += "! background:  positions   intensity: \n";
  put("!" + std::string(38, '-'));
  // Formatted once, so that the file and the log show the same text.
  std::vector<std::string> points;
  for (int i = 1; i <= n; ++i) points.push_back(macros::line_of(ffmt("(2(2X,F12.5))", p.X(i, s), p.Y(i, s))));
  for (const auto& l : points) block += l + "\n";
  if (!append_block(path, block)) {
    p.message_answer = kit::rw::message_box("! Problem writing " + path + " !", "Save background points");
    return;
  }
  p.message_answer = kit::rw::message_box(
      macros::line_of(ffmt("(3A,I5,A)", " The ", name, " has been created: it contains ", n, " background points")), "",
      64);
  log_line(macros::line_of(ffmt("(A,A,A,A,I5,A)", "          ", "! background file: ", name, ": ", n, " background points")));
  log_line("          ! background:  positions   intensity:");
  log_line("          !" + std::string(38, '-'));
  for (const auto& l : points) log_line(l);
  // Comes only after the points have been written and logged. The question about editing has no
  // effect on the release.
  drop();
  if (yes("Edit background points file ?")) edition_fichier(path);
}

namespace {
// The columns of one selected point and the header of the file, by X space
// and kind of X; no header and no columns when the X is none of 2theta, TOF
// and energy.
struct pic_layout {
  // An empty values vector means that the point gets no line in the file. The running number is
  // not part of it; save_selected_points adds that.
  std::string header;
  std::vector<float> values;
};
// The order matters: pic_header and pic_values cast a plain int to this type, and
// save_selected_points sends 0 to 3 in the same order.
enum class kind_of_x { none, two_theta, tof, energy };
pic_layout pic_point(int space, kind_of_x kind, float x, float y, float lambda, float c, float eps) {
  using k = kind_of_x;
  constexpr double pi = 3.141592653589793;
  const float four_pi = static_cast<float>(4 * pi), two_pi = static_cast<float>(2 * pi);
  // lambda and c count as known from eps upwards. Below that, the columns that need them are
  // dropped in the cases tested further down.
  const bool lg = lambda >= eps, cg = c >= eps;
  pic_layout o;
  float tth = 0, d = 0, q = 0, s = 0, tof = 0, e = 0;
  // Fills the three possible X values from d, so d must be set before the call. With c = 10 and d
  // = 2, tof is 20 and e is 5; tth comes from lambda / 2d, the sine of half the angle.
  auto from_d = [&] {
    float st = 0;
    treatment::bragg_get_2theta(lambda / (2.0f * d), st);
    tth = st, tof = c * d, e = c / d;
  };
  const char* const A = "\xC5";   // the file's code page: Windows-1252
  const std::string a = A;
  const char* name3 = kind == k::two_theta ? "2Theta(deg.)" : kind == k::tof ? "tof(micrsec)" : "Energy(Kev) ";
  // Picks the column that goes under name3, and must be called after from_d has filled the values.
  auto third = [&] { return kind == k::two_theta ? tth : kind == k::tof ? tof : e; };
  if (kind == k::none) return o;
  if (space == 1) {
    if (kind == k::two_theta) {
      tth = x;
      // x * pi / 360 is half of 2theta in radians. For x = 60 and lambda = 1.5 the sine is 0.5, so
      // d = 1.5, s = 0.33333 and q = 4.18879.
      const float st = std::sin(static_cast<float>(x * pi / 360.0));
      d = lambda / (2.0f * st), s = st / lambda, q = four_pi * s;
      // The comma makes header and values one statement under the if; with a semicolon there the
      // values would be set in every case and the else would not compile.
      if (lg) o.header = "#     2Theta(deg.)        d(" + a + ")       Q(" + a + "-1)      sinTh/l    intensity", o.values = {x, d, q, s, y};
      else o.header = "#     2Theta(deg.)   intensity", o.values = {x, y};
    } else if (kind == k::tof) {
      // For x = 20000 and c = 10000, d = 2, q = 3.14159 and s = 0.25.
      d = x / c, q = two_pi / d, s = q / four_pi;
      if (cg) o.header = "#    tof(micrsec.)        d(" + a + ")       Q(" + a + "-1)      sinTh/l    intensity", o.values = {x, d, q, s, y};
      else o.header = "#    tof(micrsec.)   intensity", o.values = {x, y};
    } else {
      // Energy is inverse to d: for x = 6 and c = 12, d = 2, and q and s follow as for the time of
      // flight.
      d = c / x, q = two_pi * x / c, s = q / four_pi;
      if (cg) o.header = "#    Energy (KeV)         d(" + a + ")       Q(" + a + "-1)      sinTh/l    intensity", o.values = {x, d, q, s, y};
      else o.header = "#    Energy (KeV)    intensity", o.values = {x, y};
    }
    return o;
  }
  bool derived = true;
  if (space == 2) {
    // Q is a divisor here, so a point at or below eps keeps the header but gets no values. For x =
    // 3.14159, d = 2 and s = 0.25.
    derived = x > eps;
    if (derived) q = x, d = two_pi / q, s = q / four_pi, from_d();
    o.header = std::string("#          Q(") + a + "-1)        d(" + a + ")      sinTh/l " + name3 + " intensity";
    if (!derived) return o;
    o.values = kind != k::two_theta && !cg ? std::vector<float>{x, y} : std::vector<float>{x, d, s, third(), y};
  } else if (space == 3) {
    // The same guard as for Q, since d is a divisor too. For x = 2, q = 3.14159 and s = 0.25.
    derived = x > eps;
    if (derived) d = x, q = two_pi / d, s = 1.0f / (2.0f * d), from_d();
    o.header = std::string("#            d(") + a + ")      Q(" + a + "-1)      sinTh/l " + name3 + " intensity";
    if (!derived) return o;
    o.values = kind == k::tof && !cg ? std::vector<float>{x, y} : std::vector<float>{x, q, s, third(), y};
  } else if (space == 4) {
    s = x, q = four_pi * s, d = 1.0f / (2.0f * s), from_d();
    o.header = std::string("#         sinTh/l      Q(") + a + "-1)         d(" + a + ") " + name3 + " intensity";
    // Without c, a time of flight list loses only the third() column and keeps q and d, which need
    // x alone.
    o.values = kind == k::tof && !cg ? std::vector<float>{x, q, d, y} : std::vector<float>{x, q, d, third(), y};
  } else if (space == 5) {
    // x is 1/d in this space: 0.5 gives d = 2 and q = 3.14159.
    q = two_pi * x, d = 1.0f / x, from_d();
    o.header = std::string("#         sinTh/l      Q(") + a + "-1)       1/d(" + a + ") " + name3 + " intensity";
    o.values = kind == k::tof && !cg ? std::vector<float>{x, q, d, y} : std::vector<float>{x, q, d, third(), y};
  }
  return o;
}
}  // namespace

std::string pic_header(int space, int kind, float lambda, float c) {
  // The header does not depend on the point, so x = 1 is just a value that passes the eps tests
  // and divides cleanly.
  return pic_point(space, static_cast<kind_of_x>(kind), 1.0f, 0.0f, lambda, c, P().eps).header;
}
std::vector<float> pic_values(int space, int kind, float x, float y, float lambda, float c) {
  return pic_point(space, static_cast<kind_of_x>(kind), x, y, lambda, c, P().eps).values;
}

void save_selected_points() {
  auto& p = P();
  if (p.nb_selected_points == 0) return;
  auto drop = [&] {
    release_list_slot();
    p.nb_selected_points = 0;
    p.selected_points_pending = 0;
    p.mode_selected_points = 0;
  };
  if (!yes("Save selected points ?")) {
    drop();
    return;
  }
  // The first pattern with a nonzero trace_pattern, or 0 when there is none.
  int r = 0;
  for (int i = 1; i <= std::min(p.nb_patterns, p.trace_pattern.size()); ++i)
    if (p.trace_pattern(i) != 0) {
      r = i;
      break;
    }
  const auto chosen = kit::rw::get_save_file_name("", {{"Save selected points (.PIC)", "*.PIC"}},
                                                  p.working_directory.trimmed(), selected_file_name);
  if (!chosen) return;   // the points stay pending, as background points do
  std::string name;
  const std::string path = chosen_path(*chosen, ".PIC", name);
  selected_file_name = path;
  // lambda and c are taken from one pattern for the whole list: the current one if a single
  // pattern is shown or none is traced, otherwise the first traced.
  const int from = p.nb_patterns_shown == 1 || r == 0 ? p.current_pattern : r;
  const bool has = from >= 1 && from <= p.longueur_d_onde.size();
  const float lambda = has ? p.longueur_d_onde(from) : 0.0f;
  const float c = from >= 1 && from <= p.p1.size() ? p.p1(from) : 0.0f;
  // The first flag set wins, in this order; with none set the kind is 0 and no point gets a line.
  const int kind = p.data_2theta != 0 ? 1 : p.data_in_tof != 0 ? 2 : p.data_in_energy != 0 ? 3 : 0;
  const int s = list_slot(), n = list_points(s);
  std::string block;
  const std::string header = pic_header(p.x_space, kind, lambda, c);
  // The same test on lambda as in pic_point, so the wavelength is given just when the 2theta
  // columns derived from it are.
  if (p.x_space == 1 && kind == 1 && lambda >= p.eps) {
    block += "#\n";
    block += macros::line_of(ffmt("(A,F15.5)", "# Wave (A): ", lambda)) + "\n";
    block += "#\n";
  }
  std::string padded = header;
  // The header line has a fixed width of 128, unlike the data lines, which lose their trailing
  // blanks.
  padded.resize(128, ' ');
  block += padded + "\n";
  block += "#" + std::string(80, '-') + "\n";
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) {
    const std::vector<float> v = pic_values(p.x_space, kind, p.X(i, s), p.Y(i, s), lambda, c);
    // A skipped point still uses up its number: if point 2 has no values, the lines run 1, 3, 4.
    if (v.empty()) continue;
    // The format stops when the values run out, so two to five columns share it. Five give 69
    // characters.
    std::string l = macros::line_of(ffmt("(1X,I3,5(1X,F12.5))", i, v));
    if (l.size() > 128) l.resize(128);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    lines.push_back(l);
    block += l + "\n";
  }
  if (!append_block(path, block)) {
    p.message_answer = kit::rw::message_box("! Problem writing " + path + " !", "Save selected points");
    return;
  }
  log_line("! PIC file: " + name);
  log_line(header);
  log_line(std::string(80, '-'));
  for (const auto& l : lines) log_line(l);
  // Last, because the slot and the points must survive a failed write.
  drop();
}

void register_point_list_commands() {
  // Both commands share one handler, which tells them apart by the number it receives.
  set_handler(402, peaks_command);
  set_handler(403, peaks_command);
}

}  // namespace vexmira::exports
