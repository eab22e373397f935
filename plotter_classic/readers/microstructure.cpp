// The microstructure files of line-broadening analysis: the refinement
// program's .MIC, the profile fitter's .IPC and the plotter's own .WHP and
// .ASS, read into one new pattern as a Williamson-Hall plot (beta* against
// d*) or an average size-strain plot ((beta*/d*)**2 against beta*/d*2); the
// conversion of every pattern between the two; the pattern saved as either.
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::readers {
namespace {
// Reads microstructure records line by line from unit 1 into the column of the newest pattern and
// turns points from one plot's coordinates into the other's. lecture_mic_file is the way in: it
// opens the file, reserves a pattern, picks a reader by data_file_format, and takes the pattern
// back when read_ok comes out 0. The readers share mic_hkl, which tells whether points carry
// indices, and the H_ref records that hold them. store_point computes the coordinates while
// reading, the two change functions do it later in place, and save_as_mic_file writes the current
// pattern out again.
auto& P() { return vexmira_params; }

// The legends of the two plot kinds (set at start-up).
const char* const whp_x = "d* (A-1)";
const char* const whp_y = "Beta* x1000 (A-1)";
const char* const ass_x = "beta* / d*2 (A)";
const char* const ass_y = "(beta* / d*)2 ";
// Entries 2 and 3 of micro_axis_legend serve the Williamson-Hall plot, 4 and 5 the size-strain
// plot. When the array is too short to hold both entries of a pair, the built-in texts are used
// for both axes.
void legends(bool whp) {
  auto& p = P();
  const int base = whp ? 2 : 4;
  const bool held = p.micro_axis_legend.size() >= base + 1;
  p.x_legend = held ? p.micro_axis_legend(base).view() : std::string_view(whp ? whp_x : ass_x);
  p.y_legend = held ? p.micro_axis_legend(base + 1).view() : std::string_view(whp ? whp_y : ass_y);
}

// The records of the points made afresh, one a point of the store.
void fresh_records() {
  auto& p = P();
  // Sized like the store, so a point number that passes room() also has a record for indices() to
  // fill.
  p.H_ref.allocate(p.Max_Points);
}
void indices(int i, int h, int k, int l) {
  auto& r = P().H_ref(i);
  r.i[0] = h, r.i[1] = k, r.i[2] = l;
  // The label has a fixed width: 1, 0, -2 gives "(  1  0 -2)". save_as_mic_file relies on the
  // parentheses being its first and last characters.
  r.label = "(" + ffmt("(3I3)", h, k, l).substr(0, 9) + ")";
}

// Where a point goes: i within the store, else the warning once and false.
bool room(int i) {
  // Callers ask for i + 1 before they raise i, so a refusal leaves the count at the last point
  // really stored.
  if (i <= P().Max_Points && i <= P().X.rows()) return true;
  increase_maxpoints();
  return false;
}

// Needs a non-zero dstar, since the size-strain form divides by it; both callers stop at a value
// below eps first. With dstar 0.5 and beta 2, the size-strain point is (2 / 0.25, 4 * 4) = (8,
// 16), while the Williamson-Hall point is (0.5, 2).
void store_point(int n, int i, float dstar, float beta) {
  auto& p = P();
  if (p.ass_plot != 0) {
    p.X(i, n) = beta / (dstar * dstar);
    p.Y(i, n) = (beta / dstar) * (beta / dstar);
  } else {
    p.X(i, n) = dstar;
    p.Y(i, n) = beta;
  }
}
}  // namespace

void lecture_fichier_zqpmic() {
  auto& p = P();
  const int n = p.nb_patterns;
  fresh_records();
  int i = 0;
  std::string line;
  while (read_unit_line_whole(1, line)) {
    float v[11] = {};
    int h = 0, k = 0, l = 0;
    // The layout has 14 fields, so 14 items are given to keep the columns in step, though just the
    // first, the eighth and the three indices are used.
    const ritem items[] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], h, k, l};
    if (!read_layout(line, "(9F10.4,F10.2,F10.4,3I6)", items) || first_not_finite(items) >= 0)
      return report_read_error("!! Erroneous ZQPMIC format !!", line_number(1));
    const float dstar = v[0], beta = v[7];
    // A d* below eps ends the data without an error; the points before it are kept.
    if (dstar < p.eps) break;
    if (!room(i + 1)) break;
    ++i;
    store_point(n, i, dstar, beta);
    indices(i, h, k, l);
  }
  p.nombre_de_points(n) = i;
  p.mic_hkl = 1;
  p.read_ok = 1;
}

void lecture_fichier_ipc() {
  auto& p = P();
  const int n = p.nb_patterns;
  std::string line;
  if (!read_unit_line_whole(1, line)) return report_read_error("Problem !", line_number(1) + 1);
  // 22 columns are 19 reals plus three indices. The line counted is itself the first data record,
  // so it is put back for the loop.
  p.mic_hkl = macros::nombre_de_colonnes(line, true) == 22 ? 1 : 0;
  unread_line(1, line);
  if (p.mic_hkl != 0) fresh_records();
  int i = 0;
  while (read_unit_line_whole(1, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    float v[19] = {};
    int h = 0, k = 0, l = 0;
    std::vector<ritem> items;
    for (auto& e : v) items.emplace_back(e);
    if (p.mic_hkl != 0) items.insert(items.end(), {ritem(h), ritem(k), ritem(l)});
    const int first = line_number(1);
    // A record may run over several lines: the callback fetches more until the items are filled.
    // The starting line number is saved beforehand so that an error names the start of the record.
    if (read_list(line, [](std::string& s) { return read_unit_line_whole(1, s); }, items) != list_status::ok ||
        first_not_finite(items) >= 0)
      return report_read_error("!! Erroneous IPC format !!", first);
    const float dstar = v[1], beta = v[14];
    if (dstar < p.eps) break;
    if (!room(i + 1)) break;
    ++i;
    store_point(n, i, dstar, beta);
    if (p.mic_hkl != 0) indices(i, h, k, l);
  }
  p.nombre_de_points(n) = i;
  p.read_ok = 1;
}

void lecture_fichier_whp_ass() {
  auto& p = P();
  const int n = p.nb_patterns;
  fresh_records();
  std::string line;
  if (!read_unit_line_whole(1, line)) return report_read_error("! Problem !", line_number(1) + 1);
  // Two columns are a bare point, five a point with its indices. The first line decides for the
  // whole file.
  const int fields = macros::nombre_de_colonnes(line, true);
  if (fields != 2 && fields != 5) {
    p.message_answer = kit::rw::message_box("!! Erroneous format !!", "");
    p.read_ok = 0;
    return;
  }
  p.mic_hkl = fields == 5 ? 1 : 0;
  unread_line(1, line);
  int i = 0;
  while (read_unit_line_whole(1, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    float x = 0, y = 0;
    int h = 0, k = 0, l = 0;
    std::vector<ritem> items{x, y};
    if (p.mic_hkl != 0) items.insert(items.end(), {ritem(h), ritem(k), ritem(l)});
    // The indices are written inside their parentheses: read as blanks.
    std::string text = line;
    for (char& c : text)
      if (c == '(' || c == ')') c = ' ';
    // No source of further lines is passed here, unlike in the .IPC reader: a record has to be
    // complete on its own line.
    if (read_list(text, {}, items) != list_status::ok || first_not_finite(items) >= 0)
      return report_read_error("! Problem !", line_number(1));
    if (!room(i + 1)) break;
    ++i;
    // Stored as read, without store_point, because these files already hold plot coordinates.
    p.X(i, n) = x;
    p.Y(i, n) = y;
    if (p.mic_hkl != 0) indices(i, h, k, l);
  }
  p.nombre_de_points(n) = i;
  p.read_ok = 1;
}

void lecture_mic_file() {
  auto& p = P();
  p.data_file_name = macros::left_adjusted(p.data_file_name.view());
  const std::string name = p.data_file_name.str();
  close_unit(1);
  if (!reopen_unit(1, name)) {
    p.message_answer = kit::rw::message_box("! ERROR OPENING THE " + name + " FILE !", "");
    p.read_ok = 0;
    return;
  }
  if (refuse_no_text_file(name)) return;
  if (p.list_file_mode == 0) {
    ++p.nb_patterns;
    ++p.nb_patterns_shown;
    if (p.nb_patterns_shown == 1) p.current_pattern = 1;
    p.extra_pattern_room = p.nb_patterns == p.Max_Patterns ? 0 : 1;
  }
  const int n = p.nb_patterns;
  // The pattern number is checked before it indexes anything; on refusal the counters raised just
  // above are lowered again.
  if (n < 1 || n > p.Max_Patterns || n > p.X.columns()) {
    close_unit(1);
    if (p.list_file_mode == 0) --p.nb_patterns, --p.nb_patterns_shown;
    p.message_answer = kit::rw::message_box("! No room for another pattern in the store !", name);
    p.read_ok = 0;
    return;
  }
  p.data_file_features(n).format = p.data_file_format;
  p.data_file_features(n).path = name;
  p.extra_pattern = 0;
  if (p.command_line_loading == 0) dialogs::create_reading_data_box("read");
  lecture_lignes_commentaires(1, name);
  p.read_ok = 1;
  if (p.data_file_format == 201) lecture_fichier_zqpmic();
  else if (p.data_file_format == 204) lecture_fichier_ipc();
  else lecture_fichier_whp_ass();
  p.sigma(n) = 0;
  p.data_file_mode = 0;
  p.x_space = 0;
  close_unit(1);
  if (p.read_ok == 0) {
    --p.nb_patterns;
    --p.nb_patterns_shown;
    dialogs::destroy_reading_data_box();
    return;
  }
  std::string file, directory;
  macros::get_name_directory(name, file, directory);
  p.data_file_features(n).name = file;
  p.working_directory = directory;
  if (p.fixed_legends == 0) {
    const int f = p.data_file_format;
    // Formats 202 and 203 fix the plot kind by themselves. Formats 201 and 204 hold d* and beta,
    // so their legends follow the plot flags, as store_point does.
    if (f == 202 || ((f == 201 || f == 204) && p.whp_plot != 0)) legends(true);
    else if (f == 203 || ((f == 201 || f == 204) && p.ass_plot != 0)) legends(false);
  }
  if (p.command_line_loading == 0) dialogs::create_reading_data_box("process");
}

void change_from_whp_to_ass() {
  auto& p = P();
  for (int k = 1; k <= p.nb_patterns; ++k)
    for (int i = 1; i <= p.nombre_de_points(k); ++i) {
      // Both old values are copied first because each new coordinate needs both. A point (0.5, 2)
      // becomes (8, 16); x must not be 0.
      const float x = p.X(i, k), y = p.Y(i, k);
      p.X(i, k) = y / (x * x);
      p.Y(i, k) = (y / x) * (y / x);
    }
  legends(false);
}

void change_from_ass_to_whp() {
  auto& p = P();
  for (int k = 1; k <= p.nb_patterns; ++k)
    for (int i = 1; i <= p.nombre_de_points(k); ++i) {
      // The inverse of the other conversion: the root of Y is beta / d*, and dividing it by X
      // leaves d*, while Y / X leaves beta. So (8, 16) gives 4 / 8 = 0.5 and 16 / 8 = 2.
      const float x = p.X(i, k), y = p.Y(i, k);
      p.X(i, k) = std::sqrt(y) / x;
      p.Y(i, k) = y / x;
    }
  legends(true);
}

void save_as_mic_file(std::string_view) {
  auto& p = P();
  const bool whp = p.whp_plot != 0;
  if (!whp && p.ass_plot == 0) {
    // No microstructure plot shown: nothing of either kind to save.
    p.message_answer = kit::rw::message_box("! No Williamson Hall or size-strain plot to save !", "");
    return;
  }
  const char* title = whp ? "Save data as a file for a Williamson Hall plot"
                          : "Save data as a file for a Average Size-Strain plot";
  const auto chosen = kit::rw::get_save_file_name(title, {{whp ? "*.WHP" : "*.ASS", whp ? "*.WHP" : "*.ASS"}},
                                                  p.working_directory.trimmed());
  if (!chosen) return;
  std::string name, directory;
  macros::get_name_directory(*chosen, name, directory);
  p.last_file_name = name;
  p.working_directory = directory;
  const int c = p.current_pattern;
  if (c < 1 || c > p.nombre_de_points.size()) return;
  std::string out = "! data file: " + std::string(p.data_file_features(c).name.trimmed()) + "\n";
  out += whp ? "! beta_star (A-1) = f[d_star(A-1)]\n" : "! (beta_star / d_star)**2) = f[beta_star / (d_star**2)]\n";
  out += "!" + std::string(64, '-') + "\n";
  // The points are written from the last to the first.
  for (int i = p.nombre_de_points(c); i >= 1; --i) {
    std::string l = macros::line_of(ffmt("(2(2X,F12.5))", p.X(i, c), p.Y(i, c)));
    if (p.mic_hkl != 0 && i <= p.H_ref.size()) {
      const std::string t(p.H_ref(i).label.trimmed());
      // The outer parentheses are dropped, so "(  1  0 -2)" adds three plain numbers and the line
      // has the five columns that lecture_fichier_whp_ass takes as a point with indices.
      l += "     " + (t.size() >= 2 ? t.substr(1, t.size() - 2) : t);
    }
    out += l + "\n";
  }
  if (!kit::os::replace_file(directory + name, out))
    p.message_answer = kit::rw::message_box("! Problem writing " + directory + name + " !", "");
}

}  // namespace vexmira::readers
