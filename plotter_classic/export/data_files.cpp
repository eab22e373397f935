// The pattern data files: X,Y of the current pattern in a range, the
// constant-step INSTRM_0 file resampled by spline, the multicolumn file, one
// file a scan with their list, and the calculated curve. Every file is
// written whole through a temporary and a rename; a failure is a box.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/treatment/math.h"

namespace vexmira::exports {
namespace {
// Turns the loaded patterns, held as columns of X and Y in the shared state, into text files. Each
// save function builds its whole text in one string, hands it to write_whole_file and stops there
// if the write fails, so a success box only ever follows a finished write. The range, step and
// dialog result travel through the shared state: a dialog runs first, dialog_ok is tested, then
// the limits are read. Loops over points take their bound from points_of, which keeps them inside
// the X table. The XY and INSTRM_0 writers also have a "CMD" form that skips the dialog and the
// success box.
auto& P() { return vexmira_params; }
std::string line(std::string s) { return macros::line_of(std::move(s)); }

// The part of a file name before its last "." (empty without one) and the
// part after it (the whole name without one).
std::string base_of(const std::string& name) {
  // Only the last dot counts: "run.a.dat" gives "run.a" here and "dat" from extension_of. For
  // "scan" the two give "" and "scan", so the XY writer names its file "_scan.XY", against
  // "scan_dat.XY" for "scan.dat".
  const auto d = name.rfind('.');
  return d == std::string::npos ? std::string() : name.substr(0, d);
}
std::string extension_of(const std::string& name) {
  const auto d = name.rfind('.');
  return d == std::string::npos ? name : name.substr(d + 1);
}
// The file name (no folder) of the current pattern; its folder becomes
// working_directory when split is set.
std::string current_name(bool split) {
  auto& p = P();
  const int c = p.current_pattern;
  // A current pattern outside the feature table gives an empty path instead of an out-of-range
  // access.
  std::string path = c >= 1 && c <= p.data_file_features.size() ? p.data_file_features(c).path.str() : "";
  std::string name, dir;
  macros::get_name_directory(path, name, dir);
  if (split) p.working_directory = dir;
  return name;
}
// Number of usable points in a slot. An unknown slot counts as 0 and the stored count is clamped
// to the rows of X, so a loop from 1 to this value stays inside the column.
int points_of(int slot) {
  auto& p = P();
  if (slot < 1 || slot > p.nombre_de_points.size() || slot > p.X.columns()) return 0;
  return std::clamp(p.nombre_de_points(slot), 0, p.X.rows());
}
// NaN and infinities are not whole, so a single one of them switches the XY file to its decimal
// layout.
bool is_whole(float v) { return std::isfinite(v) && v == std::nearbyint(v); }

// The description of format k as the format dialogs show it (256 characters).
std::string format_description(int k) {
  auto& p = P();
  std::string d;
  // Formats from 1 index the data table directly and formats from 51 index the raw table after
  // subtracting 50, so format 53 is raw entry 3. The first test wins if both could match; a number
  // in neither table gives 256 blanks.
  if (k >= 1 && k <= p.vexmira_data_file.size()) d = p.vexmira_data_file(k).type.view();
  else if (k >= 51 && k - 50 <= p.vexmira_raw_data_file.size()) d = p.vexmira_raw_data_file(k - 50).type.view();
  d.resize(256, ' ');
  return d;
}

// Name last used for the multicolumn file. The static inside the function keeps it between calls,
// apart from the one that sup_file_name holds for the Sup. file.
text& multi_file_name() {
  static text t;
  return t;
}
text& sup_file_name() {
  static text t;
  return t;
}

void created_box(const std::string& text, std::string_view title = {}) {
  P().message_answer = kit::rw::message_box(text, title, 64);
}

}  // namespace

// Also leaves the outcome in io_status, 0 for success and 1 for failure. The failure box appears
// in the "CMD" form too, since this function does not know the mode.
bool write_whole_file(const std::string& path, const std::string& content) {
  auto& p = P();
  if (kit::os::replace_file(path, content)) {
    p.io_status = 0;
    return true;
  }
  p.io_status = 1;
  p.message_text = " ! Problem writing the " + path + " file !";
  p.message_answer = kit::rw::message_box(p.message_text.trimmed(), "Error", 16);
  if (p.log_file_on == 1) write_log_file(p.message_text.trimmed());
  return false;
}

// Two passes over the points: the first picks those in range and learns whether all their Y are
// whole numbers, the second writes them with the one layout that suits the whole file.
void save_as_xy_file(std::string_view mode) {
  auto& p = P();
  const bool batch = mode.substr(0, 3) == "CMD";
  std::string name;
  if (batch) {
    std::string dir;
    // The "CMD" form takes only the name from plot_file_name and leaves working_directory as it
    // is.
    macros::get_name_directory(p.plot_file_name.trimmed(), name, dir);
  } else {
    dialogs::dialog_box_2theta_limits_xy();
    if (p.dialog_ok != 1) return;
    name = current_name(true);
  }
  const std::string out_name = base_of(name) + "_" + extension_of(name) + ".XY";
  const int c = p.current_pattern, n = points_of(c);
  std::vector<int> chosen;
  bool whole = true;
  // Both limits are included, and every point is tested, so X need not be sorted.
  for (int i = 1; i <= n; ++i)
    if (p.X(i, c) >= p.xout_min && p.X(i, c) <= p.xout_max) {
      chosen.push_back(i);
      whole = whole && is_whole(p.Y(i, c));
    }
  // Counts keep the form of whole numbers; any other curve (a derivative, a
  // difference, normalised data) keeps its decimals.
  const char* layout = whole ? "(1X,F10.4,F10.0)" : "(1X,F10.4,F14.6)";
  std::string out;
  // 26 is the widest line: 1 + 10 + 14 characters and the line end.
  out.reserve(chosen.size() * 26);
  for (int i : chosen) out += ffmt(layout, p.X(i, c), p.Y(i, c));
  if (!write_whole_file(out_name, out)) return;
  if (!batch)
    created_box(" The " + out_name + " has been created: it contains " + line(ffmt("(I5)", static_cast<int>(chosen.size()))) +
                    " points",
                "Vexmira");
}

// Resamples the pattern on a constant step: a spline through the measured points is evaluated at
// xout_min, xout_min + step and so on, and the values are written as integers.
void save_as_instrm_0_file(std::string_view mode) {
  auto& p = P();
  const bool batch = mode.substr(0, 3) == "CMD";
  const int c = p.current_pattern, count = points_of(c);
  if (c < 1 || count == 0) return;
  const int format = p.data_file_features(c).format;
  const bool raw = c <= p.raw_sigma.size() && p.raw_sigma(c) != 0;
  // Starts at 1 so that the "CMD" form, which skips the dialog, writes the descriptive header.
  int header = 1;
  std::string name;
  if (batch) {
    std::string dir;
    macros::get_name_directory(p.plot_file_name.trimmed(), name, dir);
  } else {
    if (raw)
      p.message_answer = kit::rw::message_box(
          format == 3 || format == 7
              ? " !! Data will be multiplied by the mean number of detector for each counting: sigmas will not be "
                "rigourously right !!"
              : " !! Warning: Sigmas will not be rigourously right !!",
          {}, 48);
    dialogs::dialog_box_2theta_limits(header);
    if (p.dialog_ok != 1) return;
    name = current_name(true);
  }
  // A step of zero or below, or a single point, gives no constant-step file
  // (the dialog refuses them; the command files come here directly).
  if (!(p.xout_step > 0) || !std::isfinite(p.xout_step) || count < 2 || !(p.xout_max >= p.xout_min)) return;
  const std::string out_name = base_of(name) + "_INSTRM0.dat";
  std::string out;
  if (header == 1) {
    out += "! INSTRM_0 file created by Vexmira:\n";
    out += "!   Initial file:   " + p.data_file_features(c).path.str() + "\n";
    out += "!   Initial format: " + format_description(format) + "\n";
    out += "! \n";
    if (format == 3 || format == 7) {
      out += "!   Initial data have been multiplied by the mean number of detector\n";
      out += "!   for each counting: sigmas will not be rigourously right !!\n";
    } else if (raw) {
      out += "! !! Warning: Sigmas will not be rigourously right !!\n";
    }
    out += "! \n";
  } else {
    out += "\n\n\n\n";
  }
  // Of the 1.5, 1 counts the starting point and 0.5 rounds to the nearest number of steps. From 10
  // to 11 by 0.35: 2.857 + 1.5 = 4.357, so 4 points.
  const float span = (p.xout_max - p.xout_min) / p.xout_step + 1.5f;
  const int n = static_cast<int>(span);
  // The end is moved onto the grid, because the first data line must agree with the number of
  // points; in the example above it becomes 10 + 3 x 0.35 = 11.05. The new value stays in the
  // shared state.
  p.xout_max = p.xout_min + static_cast<float>(n - 1) * p.xout_step;
  out += line(ffmt("(3(1X,F14.6),A)", p.xout_min, p.xout_step, p.xout_max, p.main_legend.str())) + "\n";
  std::vector<float> x(p.X.column(c), p.X.column(c) + count), y(p.Y.column(c), p.Y.column(c) + count),
      y2(static_cast<std::size_t>(count));
  // Scales the local copy, so the pattern in the state is untouched. It must come before
  // derivee_seconde, because splint needs second derivatives that belong to the same Y values.
  for (float& v : y) v *= p.mean_counters;
  math::derivee_seconde(x.data(), y.data(), count, y2.data());
  std::vector<int> counts(static_cast<std::size_t>(std::max(n, 0)));
  for (int k = 1; k <= n; ++k) {
    float v = 0;
    // Each position is computed from the start rather than by adding steps, so rounding errors do
    // not build up along the scan.
    math::splint(x.data(), y.data(), count, y2.data(), p.xout_min + static_cast<float>(k - 1) * p.xout_step, v);
    // Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2. Working in double lets the limits
    // below be compared exactly, and larger values are held at plus or minus 2147483647 before the
    // cast.
    const double r = std::floor(static_cast<double>(v) + 0.5);
    counts[static_cast<std::size_t>(k - 1)] =
        r > 2147483647.0 ? 2147483647 : r < -2147483647.0 ? -2147483647 : static_cast<int>(r);
  }
  // Ten values a line, the last line taking the remainder: 501 points make 50 full lines and one
  // line of a single value.
  for (std::size_t k = 0; k < counts.size(); k += 10) {
    const std::size_t e = std::min(counts.size(), k + 10);
    for (std::size_t j = k; j < e; ++j) out += line(ffmt("(I8)", counts[j]));
    out += "\n";
  }
  if (!write_whole_file(out_name, out)) return;
  if (!batch)
    created_box(" The " + out_name + " has been created: it contains " + line(ffmt("(I5)", n)) + " points", "Vexmira");
}

void save_as_multi_file(std::string_view) {
  auto& p = P();
  // The calculated curve, when there is one, sits in the slot after the measured patterns and so
  // counts as one more candidate.
  const int n = std::min(p.nb_patterns + p.calc_pattern_flag, p.X.columns());
  if (n < 1) return;
  // Flags by pattern, filled through the dialog: entry k-1 is 1 when the X or the Y column of
  // pattern k is wanted.
  std::vector<int> xcol(static_cast<std::size_t>(n), 0), ycol(static_cast<std::size_t>(n), 0);
  dialogs::save_colonnes_dialog_box(xcol, ycol);
  if (p.dialog_ok != 1) return;
  text& remembered = multi_file_name();
  // A name is proposed only while none is remembered; later saves start from the previous choice.
  if (remembered.trimmed().empty()) remembered = base_of(current_name(false)) + ".xyn";
  const std::string path =
      chosen_save_path("Select a file name to save the data:", "Multicolumns files", "*.XYN", ".XYN", remembered);
  if (path.empty()) return;
  std::string out;
  // The source lines are written only when a single pattern is shown, since they describe one
  // file, that of the current pattern.
  if (p.nb_patterns_shown == 1) {
    const int c = p.current_pattern;
    out += "! XY file created by Vexmira\n";
    out += "! intial file:   " + p.data_file_features(c).path.str() + "\n";
    out += "! intial format: " + line(ffmt("(I3)", p.data_file_features(c).format)) + "\n";
  }
  auto rtrim = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  std::string labels = "!";
  int columns = 0;
  for (int k = 1; k <= n; ++k) {
    const auto u = static_cast<std::size_t>(k - 1);
    if (xcol[u] == 1) labels = rtrim(labels) + std::string(10, ' ') + " X_" + line(ffmt("(I2)", k)), ++columns;
    if (ycol[u] == 1) labels = rtrim(labels) + "            Y_" + line(ffmt("(I2)", k)), ++columns;
  }
  out += rtrim(labels) + "\n";
  // 16 dashes a column, the width of one field: a blank and F15.5.
  out += "!" + std::string(static_cast<std::size_t>(16 * columns), '-') + "\n";
  // Stands in for a missing value at the full field width, so the columns after it stay aligned.
  const std::string filler = " 000000000000000";
  int longest = 0;
  for (int k = 1; k <= n; ++k) longest = std::max(longest, points_of(k));
  for (int i = 1; i <= longest; ++i) {
    std::string row;
    // Becomes true once the row holds one actual value; a row made only of fillers is dropped.
    bool real = false;
    for (int k = 1; k <= n; ++k) {
      const auto u = static_cast<std::size_t>(k - 1);
      const bool has = i <= points_of(k);
      if (xcol[u] == 1) {
        if (has) row += line(ffmt("(1X,F15.5)", p.X(i, k))), real = true;
        else row += filler;
      }
      if (ycol[u] == 1) {
        // Y is kept only strictly inside the plotted X axis. Outside it the filler is written,
        // while a requested X column still shows its value.
        if (has && p.X(i, k) > p.axis_x_origin && p.X(i, k) < p.axis_x_end) row += line(ffmt("(1X,F15.5)", p.Y(i, k))), real = true;
        else row += filler;
      }
    }
    if (real) out += rtrim(row) + "\n";
  }
  if (!write_whole_file(path, out)) return;
  std::string name, dir;
  macros::get_name_directory(path, name, dir);
  created_box(" The multicolumns " + name + " file has been created");
  if (p.log_file_on == 1) {
    write_log_file("> Save data in " + name);
    write_log_file(std::string(10, ' ') + p.calc_comment.str());
  }
}

// Writes the scans first and the list last, so the list exists only when every scan it names was
// written. A failure part way leaves the earlier scan files on disk.
void save_as_single_scans() {
  auto& p = P();
  if (p.nb_patterns < 1) return;
  const std::string base = base_of(current_name(true));
  const std::string list_name = base + "_scans.buf";
  std::string list;
  const std::string origin(p.last_pattern_file.trimmed().empty() ? p.data_file_name.trimmed()
                                                                  : p.last_pattern_file.trimmed());
  const int last = std::min(p.nb_patterns, p.X.columns());
  for (int k = 1; k <= last; ++k) {
    const std::string scan = base + "_s" + std::to_string(k) + ".dat";
    std::string out;
    out += "! file created from: " + origin + "\n";
    out += "! \n";
    out += "! DATE:              \n";
    out += "! SAMPLE:            " + p.main_legend.str() + "\n";
    out += "! DIFFRACTOMETER:    \n";
    out += "! WAVE (A):          " + line(ffmt("(F10.5)", p.longueur_d_onde(k))) + "\n";
    out += "! \n";
    const int n = points_of(k);
    // The third column is the square root of Y, the counting-statistics sigma: Y = 100 gives
    // 10.0000.
    for (int i = 1; i <= n; ++i) out += ffmt("(1X,3F10.4)", p.X(i, k), p.Y(i, k), std::sqrt(p.Y(i, k)));
    if (!write_whole_file(scan, out)) return;
    list += scan + "\n";
  }
  if (!write_whole_file(list_name, list)) return;
  created_box(line(ffmt("(I4)", p.nb_patterns)) + " individual scan files have been created (INSTRM10 format).",
              "Vexmira");
}

// Writes every point of the slot with no range test. A slot without points gives a file holding
// only the header.
void save_as_sup_file(int slot) {
  auto& p = P();
  const std::string path = chosen_save_path("Select a file name to save the data:", "Save data in a file (XY format)", "*.*",
                                       ".XY", sup_file_name());
  if (path.empty()) return;
  std::string name, dir;
  macros::get_name_directory(path, name, dir);
  std::string out;
  out += "! " + p.calc_comment.str() + "\n";
  out += "!\n";
  out += "!  Saved as Sup. File in Vexmira\n";
  // chosen_save_path has already set working_directory to the folder picked, so this line names
  // the folder of the new file.
  out += "!  Saved in Directory:" + p.working_directory.str() + "\n";
  out += "!  File:" + name + "\n";
  out += "! " + std::string(80, '-') + "\n";
  const int n = points_of(slot);
  for (int i = 1; i <= n; ++i) out += ffmt("(10X,2(2X,F15.5))", p.X(i, slot), p.Y(i, slot));
  if (!write_whole_file(path, out)) return;
  if (p.log_file_on == 1) {
    write_log_file("> Save data in \"" + name + "\" file");
    write_log_file(std::string(10, ' ') + p.calc_comment.str());
  }
  created_box("The " + name + " has been created");
}

}  // namespace vexmira::exports
