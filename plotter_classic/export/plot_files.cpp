// The plot description file (.vzf) and its profile template (.TPL): the
// writer, the attributes of one pattern, the key reader; the plot-list file
// (.vmzr): the writer and the line reader. The open and save commands around
// them are in export_commands.cpp.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"

namespace vexmira::exports {
namespace {
auto& P() { return vexmira_params; }

// Only lengthens: a text already n characters or longer comes back whole, so a long label is never
// cut.
std::string padded(std::string s, std::size_t n) {
  if (s.size() < n) s.resize(n, ' ');
  return s;
}
std::string line(std::string s) { return macros::line_of(std::move(s)); }
// Strips spaces only, whereas blank() below also counts tabs as empty. A text of tabs alone is
// therefore blank but not emptied here.
std::string trim(std::string_view t) {
  const auto a = t.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  const auto b = t.find_last_not_of(' ');
  return std::string(t.substr(a, b - a + 1));
}
bool blank(std::string_view t) { return t.find_first_not_of(" \t") == std::string_view::npos; }

// The X-space codes of the first line: (space, base) as the plot files write
// them; a microstructural plot writes 0 and -1 / -2 and leaves x_space at 0.
std::pair<int, int> space_codes() {
  auto& p = P();
  if (p.MIC_plot != 0) {
    // Writing the codes also changes the state: x_space is reset here, so a caller that needs the
    // old value must read it before calling.
    p.x_space = 0;
    return {0, p.whp_plot != 0 ? -1 : p.ass_plot != 0 ? -2 : 0};
  }
  // The base is 0 for 2theta, 1 for time of flight and 2 for energy, the first flag set winning;
  // with none set it is 0. set_base() turns the number back into the three flags on reading.
  const int base = p.data_2theta != 0 ? 0 : p.data_in_tof != 0 ? 1 : p.data_in_energy != 0 ? 2 : 0;
  return {p.x_space, base};
}

std::string position_fields(const fixed<float, 3>& v) {
  return line(ffmt("(1X,F6.3,1X,F6.3,1X,F5.1)", v(1), v(2), v(3)));
}
// The two flags are written as 0 or 1 whatever nonzero value they hold, because read_window()
// takes only 1 as set. The six fields come in the order its six-field branch expects.
std::string window_fields(float a, float b, float g1, float g2, int f1, int f2) {
  return line(ffmt("(4(2X,F15.5),2(2X,I2))", a, b, g1, g2, f1 != 0 ? 1 : 0, f2 != 0 ? 1 : 0));
}
// The ten fields must stay in the order of the pointer table in read_frame(), which assigns them
// by position alone.
std::string frame_fields() {
  auto& p = P();
  return line(ffmt("(F5.2,9(2X,I3))", p.frame_width, p.frame_line_thickness, p.major_x_tic_thickness,
                   p.major_y_tic_thickness, p.minor_x_tic_thickness, p.minor_y_tic_thickness, p.major_x_tic_length,
                   p.major_y_tic_length, p.minor_x_tic_length, p.minor_y_tic_length));
}
// An automatic axis is written as 0 major intervals. read_graduation_counts() turns that 0 back
// into the automatic flag, so no separate field is needed.
std::string graduation_counts() {
  auto& p = P();
  return line(ffmt("(4I3)", p.auto_x_graduations != 0 ? 0 : p.nb_major_x_intervals,
                   p.auto_y_graduations != 0 ? 0 : p.nb_major_y_intervals, p.nb_minor_x_intervals,
                   p.nb_minor_y_intervals));
}
std::string write_text_flags() {
  auto& p = P();
  return line(ffmt("(4I3)", p.write_x_graduations != 0 ? 1 : 0, p.write_y_graduations != 0 ? 1 : 0,
                   p.write_Y_negative_graduations != 0 ? 1 : 0, p.write_file_names != 0 ? 1 : 0));
}
// The nine colours in the files' order.
std::vector<int*> plot_colours() {
  // Pointers into the state, so the writers read through them and the readers assign through them.
  // The label, key and step tables of both file types are indexed in this same order; a colour
  // moved here has to move in all of them.
  auto& p = P();
  return {&p.main_legend_colour,     &p.x_legend_colour,         &p.y_legend_colour,
          &p.x_graduations_color,    &p.y_graduations_color,     &p.screen_background_colour,
          &p.text_background_colour, &p.plot_background_colour,  &p.plot_frame_color};
}

std::string date_text() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_mon counts from 0 and tm_year from 1900, hence the two additions: a tm_mon of 0 prints as
  // 01. The I2.2 fields keep the leading zeros.
  return line(ffmt("(I2.2,'-',I2.2,'-',I4.4,'  at ',I2.2,':',I2.2,':',I2.2)", tm.tm_mday, tm.tm_mon + 1,
                   tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec));
}

// The drawing loop of the last redraw without the calculated pattern. The
// writers keep their own bounds: the state's are left as the redraw set them.
struct loop {
  int first, last, step;
};
loop written_patterns(bool with_calculated) {
  auto& p = P();
  // The calculated pattern is the one numbered after the nb_patterns loaded ones. When the caller
  // does not want it, calc is the one step to take off the end of the range where it lies.
  const int calc = with_calculated ? 0 : p.calc_pattern_flag;
  loop l{p.draw_first, p.draw_last, p.draw_step};
  if (l.step == 0) {   // no redraw yet: the order the redraw would take
    const int n = p.nb_patterns + p.calc_pattern_flag;
    l = p.forward_order != 0 ? loop{1, n, 1} : loop{n, 1, -1};
  }
  // The highest number is the end of a forward loop but the start of a reverse one. With 3
  // patterns plus the calculated one and no redraw yet, {1, 4, 1} becomes {1, 3, 1} and {4, 1, -1}
  // becomes {3, 1, -1}.
  if (l.step > 0) l.last -= calc;
  else l.first -= calc;
  // The callers index trace_pattern and nombre_de_points with these numbers, so both bounds are
  // held to the shorter of the two arrays. A bound of 0 is allowed here and for_each_pattern()
  // skips it.
  const int top = std::min(p.trace_pattern.size(), p.nombre_de_points.size());
  l.first = std::clamp(l.first, 0, top);
  l.last = std::clamp(l.last, 0, top);
  return l;
}
// Calls f with each pattern number in drawing order, never below 1. A step of 0 calls nothing,
// which also avoids a loop that could not advance; a reverse loop starting at 0 is empty.
template <class F>
void for_each_pattern(const loop& l, F f) {
  if (l.step > 0) {
    for (int n = std::max(l.first, 1); n <= l.last; n += l.step) f(n);
  } else if (l.step < 0) {
    for (int n = l.first; n >= std::max(l.last, 1); n += l.step) f(n);
  }
}

std::string rgb(int c) { return macros::get_rgb_color(c); }

// The comment of a point of the labelled data sections.
std::string vector_text(int phase, int k, bool whole) {
  auto& p = P();
  // A k of 0 means the reflection has no vector. With whole set, 32 blanks take its place so that
  // the field keeps its width; otherwise nothing is written. The same answer covers a phase or k
  // outside the table.
  if (k == 0 || phase < 1 || phase > p.vecteur_k.rows() || k < 1 || k > p.vecteur_k.columns())
    return whole ? std::string(32, ' ') : std::string();
  std::string v(p.vecteur_k(phase, k).view());
  v.resize(32, ' ');
  return whole ? v : trim(v);
}

// The data section of pattern n (plot files only).
void data_section(int n, std::string& out) {
  auto& p = P();
  // The stored count may exceed the rows of X, or be negative, so the loop runs over the clamped
  // count only.
  const int count = std::clamp(p.nombre_de_points(n), 0, p.X.rows());
  const bool profile = p.fmt_prf != 0 || p.fmt_rietan != 0 || p.fmt_jana != 0 || p.fmt_cif != 0;
  const bool sx = p.single_crystal_prf != 0;
  // One letter settles both the heading and the columns of the block. The tests run from the most
  // particular to the most general and the first match wins: a pattern that carries both
  // reflection labels and sigmas gets kind E, and its sigmas are not written. G, plain X and Y, is
  // what remains.
  char kind = 'G';
  if (profile && n == 4 && p.trace_pattern(4) != 0 && !sx) kind = 'A';
  else if (sx && p.plot_f2 != 0 && n == 1) kind = 'B';
  else if (sx && (p.plot_i_sinthl != 0 || p.plot_flipping != 0) && n == 1) kind = 'C';
  else if (n == 5 && p.background_points_loaded != 0) kind = 'D';
  else if (n == p.bragg_pattern && p.bragg_labels_loaded != 0) kind = 'E';
  else if (p.sigma.size() >= n && p.sigma(n) != 0 && p.sigma_arrays_on != 0) kind = 'F';
  // The heading tells lecture_fichier_vzf() how to read the lines below it: X Y alone as two
  // numbers, SIGY as three, COMM as two numbers followed by text. Kinds A to E share the COMM
  // heading.
  if (kind == 'G') out += "#        DATA: X Y \n";
  else if (kind == 'F') out += "#   DATA: X Y SIGY\n";
  else out += "#   DATA: X Y COMM\n";
  // Sigmas may be stored per pattern or in a single column. When sigY has no column n, column 1
  // serves; the reader picks its column by the same rule.
  const int sig_col = p.sigY.columns() >= n ? n : 1;
  for (int i = 1; i <= count; ++i) {
    const float x = p.X(i, n), y = p.Y(i, n);
    if (kind == 'G') {
      out += ffmt("(2F15.7)", x, y);
      continue;
    }
    if (kind == 'F') {
      const float s = i <= p.sigY.rows() ? p.sigY(i, sig_col) : 0.0f;
      out += ffmt("(3F15.7)", x, y, s);
      continue;
    }
    std::string comment;
    // Points beyond the reflection table still get a line, with a default entry in place of the
    // reflection, so the number of lines stays equal to count.
    const bool has_ref = i <= p.H_ref.size();
    const reflection_entry r = has_ref ? p.H_ref(i) : reflection_entry{};
    const std::string label(r.label.trimmed());
    const int phase = r.i[2], k = r.i[3];
    switch (kind) {
      case 'A': comment = line(ffmt("(A,1X,I2,4X,A)", label, phase, vector_text(phase, k, false))); break;
      case 'B': comment = line(ffmt("(A,1X,I2,4X,A)", label, phase, vector_text(phase, k, true))); break;
      case 'C': {
        // The second column of Y goes in front of the label for this kind. A plot holding only one
        // column writes 0 there.
        const float y2 = p.X.columns() >= 2 ? p.Y(i, 2) : 0.0f;
        comment = line(ffmt("(1X,F12.4,5X,A,1X,I2,4X,A)", y2, label, phase, vector_text(phase, k, true)));
        break;
      }
      case 'D': {
        fixed<float, 3> pp{};
        if (i <= p.Profile_parameter.size()) pp = p.Profile_parameter(i);
        comment = line(ffmt("(1X,F10.4,3X,F10.2,2F8.4)", x, pp(1), pp(2), pp(3)));
        break;
      }
      default: comment = label; break;
    }
    // The comment is cut to 128 characters before it is trimmed, so the leading blanks of its
    // format count towards the limit although they are not written.
    if (comment.size() > 128) comment.resize(128);
    out += ffmt("(2F15.7,5X,A)", x, y, trim(comment));
  }
}

}  // namespace

std::string chosen_save_path(std::string_view title, std::string_view description, std::string_view pattern,
                             std::string_view extension, text& remembered) {
  auto& p = P();
  const auto got = kit::rw::get_save_file_name(title, {{std::string(description), std::string(pattern)}},
                                               p.working_directory.trimmed(), remembered.trimmed());
  // A cancelled dialog or a blank name returns an empty path and leaves the state untouched. The
  // callers take the empty path as the signal to stop without writing.
  if (!got || blank(*got)) return {};
  std::string path = trim(*got);
  macros::test_extension(path, extension);
  std::string name, dir;
  macros::get_name_directory(path, name, dir);
  // On success the chosen folder becomes the working directory. vmzr_text() relies on this: it
  // compares each data file's folder with it to decide whether a bare name is enough.
  p.working_directory = dir;
  remembered = path;
  return path;
}


void get_plot_features(int n) {
  auto& p = P();
  // The attributes are those the drawing gives the pattern.
  drawing::get_plot_features(n);
  // The order of this list is that of the plot_features members: colour, marker, size, style, pen
  // width. lecture_fichier_vmzr() fills the same type in the same order.
  p.current_features = {p.cur_colour, p.cur_marker, p.cur_marker_size, p.cur_style, p.cur_pen_width};
  const bool profile = p.fmt_prf != 0 || p.fmt_rietan != 0 || p.fmt_jana != 0 || p.fmt_cif != 0;
  // In forward order the first patterns of a profile plot come from one file: four of them, or
  // three for fmt_debvin. They take that file's name, and working_directory keeps its value.
  if (p.draw_step > 0 && ((profile && n <= 4) || (p.fmt_debvin != 0 && n <= 3))) {
    p.current_file_name = p.profile_file_name;
  } else if (p.draw_step > 0 && p.osz_file_shown != 0 && n <= 5) {
    p.current_file_name = p.chosen_file_name;
  } else {
    // For the other patterns the stored path is split and both halves go into the state, so every
    // call may change working_directory. A caller that still needs the old folder must copy it
    // first. A pattern number outside the table is split as an empty path.
    std::string name, dir;
    macros::get_name_directory(n >= 1 && n <= p.data_file_features.size() ? p.data_file_features(n).path.trimmed() : "",
                               name, dir);
    p.current_file_name = name;
    p.working_directory = dir;
  }
}

// Builds the whole description in memory, so that save_as_vzf() writes it in one go. A template
// differs in leaving out file names, point counts and data, and in including the patterns that are
// not traced.
std::string vzf_text(bool tpl) {
  auto& p = P();
  std::string out;
  // Only a guess to spare reallocations, a wrong one costing time or memory but no text. Three
  // patterns with 10000 rows reserve 3 * 50 * 1000 = 150000 characters; the max keeps the last
  // factor at 1 for fewer than ten rows.
  out.reserve(static_cast<std::size_t>(p.nb_patterns) * 50u * static_cast<std::size_t>(std::max(1, p.X.rows() / 10)));
  out += tpl ? "# PRF template file created by Vexmira:\n" : "# .VZF (Vexmira Graphics file) created by Vexmira:\n";
  out += "# " + date_text() + "\n";
  out += "#\n";
  const auto [c1, c2] = space_codes();
  // A powder plot in a space whose code also names a single-crystal profile
  // (4) carries a third code, 0 for powder data, so that it reads back as saved.
  if (c1 == 4 && p.single_crystal_prf == 0) out += padded("# X SPACE:", 19) + line(ffmt("(3I3)", c1, c2, 0)) + "\n";
  else out += padded("# X SPACE:", 19) + line(ffmt("(2I3)", c1, c2)) + "\n";
  out += padded("# Y SCALE:", 19) +
         (p.y_scale_linear != 0 ? "LINEAR" : p.y_scale_log != 0 ? "LOG" : p.y_scale_sqrt != 0 ? "SQRT" : "") + "\n";
  out += "# MAIN LEGEND TEXT: " + p.main_legend.str() + "\n";
  // A legend that begins with these 14 characters is replaced whole, so whatever follows them is
  // not saved. \xB0 is the degree sign in Latin-1, a single byte.
  const std::string xl = p.x_legend.view().substr(0, 14) == "2 Theta (deg.)" ? std::string("2q (\xB0)") : p.x_legend.str();
  out += "# X LEGEND TEXT   : " + xl + "\n";
  out += "# Y LEGEND TEXT   : " + p.y_legend.str() + "\n";
  out += padded("#      X LEGEND POSITION AND ROTATION:", 43) + position_fields(p.x_legend_position) + "\n";
  out += padded("#      Y LEGEND POSITION AND ROTATION:", 43) + position_fields(p.y_legend_position) + "\n";
  out += padded("#   MAIN LEGEND POSITION AND ROTATION:", 43) + position_fields(p.main_legend_position) + "\n";
  out += padded("#      FILENAME POSITION AND ROTATION:", 43) + position_fields(p.file_name_position) + "\n";
  out += padded("# XMIN XMAX:", 23) +
         window_fields(p.plot_x_min, p.plot_x_max, p.x_grad_first, p.x_grad_last, p.x_grad_first_fixed,
                       p.x_grad_last_fixed) + "\n";
  out += padded("# YMIN YMAX:", 23) +
         window_fields(p.plot_y_min, p.plot_y_max, p.y_grad_first, p.y_last_graduation, p.y_grad_first_fixed,
                       p.y_grad_last_fixed) + "\n";
  // The printed count must equal the number of lines that follow, because the reader takes exactly
  // that many lines as regions. Both come from this clamped value and not from the stored one.
  const int regions = std::clamp(p.nb_excluded_regions, 0, p.angle_min_zone_exclue.size());
  if (p.nb_excluded_regions != 0) {
    out += "# NUMBER OF EXCLUDED REGIONS: " + line(ffmt("(I3)", regions)) + "\n";
    for (int i = 1; i <= regions; ++i)
      out += "#        EXCLUDED REGION " +
             line(ffmt("(I2,': ',2F15.5)", i, p.angle_min_zone_exclue(i), p.angle_max_zone_exclue(i))) + "\n";
  }
  out += "# X AND Y GRADUATIONS: " + graduation_counts() + "\n";
  out += "# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name): " + write_text_flags() + "\n";
  out += padded("# GRID (X and Y):", 27) + line(ffmt("(2I3)", p.x_grid != 0 ? 1 : 0, p.y_grid != 0 ? 1 : 0)) + "\n";
  out += padded("# FRAME FEATURES:", 27) + frame_fields() + "\n";
  out += p.error_bars_on != 0 ? "# DRAW ERROR BARRS       :  Y\n" : "# DRAW ERROR BARRS       :  N\n";
  static const char* const colour_labels[9] = {
      "# MAIN TITLE COLOR       :  ", "# X LEGEND COLOR         :  ", "# Y LEGEND COLOR         :  ",
      "# X GRADUATIONS COLOR    :  ", "# Y GRADUATIONS COLOR    :  ", "# BACKGROUND SCREEN COLOR:  ",
      "# BACKGROUND TEXT COLOR  :  ", "# BACKGROUND PLOT COLOR  :  ", "# PLOT FRAME COLOR       :  "};
  const auto colours = plot_colours();
  for (int i = 0; i < 9; ++i) out += std::string(colour_labels[i]) + rgb(*colours[static_cast<std::size_t>(i)]) + "\n";
  for (const std::string& l : text_font_lines("vzf")) out += l + "\n";
  // This is the number of loaded patterns, while the blocks below skip the untraced ones. The
  // reader counts the PATTERN lines itself, so the two numbers may differ.
  out += padded("# NUMBER OF PATTERNS:", 28) + line(ffmt("(I6)", p.nb_patterns)) + "\n";
  // The calculated pattern is left out here, unlike in vmzr_text(). Blocks follow the drawing
  // order, so a reverse plot writes its highest pattern first.
  for_each_pattern(written_patterns(false), [&](int n) {
    if (!tpl && p.trace_pattern(n) == 0) return;
    // Must come before the lines below: it fills current_file_name, working_directory and
    // current_features, which they print for pattern n.
    get_plot_features(n);
    out += "#" + std::string(128, '-') + "\n";
    // The number is for the eye only. The reader numbers the blocks as they come, so with patterns
    // 1 and 3 traced they read back as 1 and 2.
    out += "# >>>>>>>> PATTERN #: " + line(ffmt("(I6)", n)) + "\n";
    if (!tpl && !blank(p.current_file_name.view()))
      out += "#        FILE NAME  : " + p.working_directory.str() + p.current_file_name.str() + "\n";
    if (!blank(p.data_file_features(n).extra.view()))
      out += "#            TITLE  : " + p.data_file_features(n).extra.str() + "\n";
    if (!tpl) out += "#  NUMBER OF POINTS : " + line(ffmt("(I10)", p.nombre_de_points(n))) + "\n";
    const plot_features& f = p.current_features;
    out += "#            MARKER : " + line(ffmt("(I6)", f.marker)) + "\n";
    out += "#              SIZE : " + line(ffmt("(F6.1)", f.size)) + "\n";
    out += "#          RGBCOLOR : " + padded(rgb(f.colour), 16) + "\n";
    out += "#             STYLE : " + line(ffmt("(I6)", f.style)) + "\n";
    out += "#         PEN WIDTH : " + line(ffmt("(I6)", f.pen_width)) + "\n";
    if (!tpl) data_section(n, out);
  });
  // The reader succeeds only on reaching this line, which lets it tell a complete file from one
  // cut short.
  out += "# END OF FILE\n";
  return out;
}

void save_as_vzf(std::string_view mode) {
  auto& p = P();
  // Only the beginning of the mode is compared, so a longer word starting with one of the three
  // keys is accepted. Any other mode does nothing.
  const bool last = mode.substr(0, 4) == "last", tpl = mode.substr(0, 12) == "PRF_template";
  if (!last && !tpl && mode.substr(0, 4) != "save") return;
  std::string path;
  if (last) {
    // Without VEXMIRA the plotter's folder is blank: the current folder then.
    path = macros::join_path(p.vexmira_directory.trimmed(), "last.vzf");
  } else if (tpl) {
    path = chosen_save_path("Select a file name to create a PRF template file:", "PRF template file (*.TPL)", "*.TPL",
                            ".TPL", p.template_file_name);
    if (path.empty()) return;
    p.template_file_name = path;
  } else {
    path = chosen_save_path("Select a file name to save the plot as Vexmira graphic file:", "Vexmira file (*.VZF)",
                            "*.VZF", ".VZF", p.vzf_file);
    if (path.empty()) return;
  }
  // Set before the write, so plot_file_name holds the new path even when the file cannot be
  // written.
  p.plot_file_name = path;
  if (!write_whole_file(path, vzf_text(tpl))) return;
  // The "last" save runs silently: no dialog asks for its name and no message reports it. The
  // other two modes announce the file they made.
  if (!last) {
    p.message_text = path + " file has been created";
    p.message_answer = kit::rw::message_box(p.message_text.trimmed());
  }
}

// Pattern attributes are stored under the number of the current block, and k is 0 until the first
// PATTERN line. An attribute met before it is reported and stops the reading; otherwise read_ok is
// set to 1.
void check_pat_number(int k) {
  auto& p = P();
  if (k == 0) {
    p.message_text = "PATTERN NUMBER NOT DEFINED !";
    p.message_answer = kit::rw::message_box(p.message_text.trimmed(), p.plot_file_name.trimmed());
    p.read_ok = 0;
  } else {
    p.read_ok = 1;
  }
}

// ---- The plot description reader ----
namespace {

// The lines of a file, their ends (LF, CR LF) removed; false when it cannot be read.
bool file_lines(const std::string& path, std::vector<std::string>& lines) {
  // Binary mode hands the line ends over as they are on each platform, so the CR is removed by
  // hand below. An empty file still returns true, with no lines added.
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::string l;
  while (std::getline(f, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // The moved-from string may be reused at once, since getline clears it before filling it.
    lines.push_back(std::move(l));
  }
  return true;
}

// Brings a line to its key by dropping the leading # marks and blanks, then the > marks and
// blanks. "# >>>>>>>> PATTERN #:     2" becomes "PATTERN #:     2"; the inner # stays, as only the
// front of the line is stripped.
std::string strip_marks(std::string l) {
  while (!l.empty() && (l[0] == '#' || l[0] == ' ' || l[0] == '\t')) {
    if (l[0] == '#') l.erase(0, 1);
    else l = macros::left_adjusted(l);
  }
  while (!l.empty() && (l[0] == '>' || l[0] == ' ' || l[0] == '\t')) {
    if (l[0] == '>') l.erase(0, 1);
    else l = macros::left_adjusted(l);
  }
  return l;
}
std::string value_part(const std::string& l) {
  // Cuts at the first colon, so a value may itself contain colons, as a path with a drive letter
  // does. A line without one is its own value. Trailing blanks go, leading ones stay, and callers
  // that mind adjust them.
  const auto c = l.find(':');
  std::string v = c == std::string::npos ? l : l.substr(c + 1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
  return v;
}
// The line begins with the key, the line taken blank-padded as its buffer is.
bool starts(const std::string& l, std::string_view key) {
  // Characters past the end of the line count as blanks. That is why the key "DATA: X Y COMM ",
  // with its final blank, still matches a line that ends at COMM.
  for (std::size_t i = 0; i < key.size(); ++i)
    if ((i < l.size() ? l[i] : ' ') != key[i]) return false;
  return true;
}

// Reads as many list-directed items as there are arguments, their types taken from the variables
// passed. An infinity or NaN fails just as an unreadable item does, and io_status records the
// outcome for both.
template <class... T>
bool list_of(const std::string& v, T&... out) {
  const ritem items[] = {ritem(out)...};
  const bool ok = read_list(v, {}, items) == list_status::ok && first_not_finite(items) < 0;
  P().io_status = ok ? 0 : 1;
  return ok;
}
// The first word of a list-directed text item (a quoted text whole).
std::string first_item(const std::string& v) {
  std::string s;
  const ritem items[] = {ritem(s)};
  if (read_list(v, {}, items) != list_status::ok) return {};
  return s;
}
// The whole value as a text: a quoted one without its quotes.
std::string whole_text(const std::string& v) {
  std::string s = trim(macros::left_adjusted(v));
  // The quotes go only as a matching pair around the whole text. The length test keeps a lone
  // quote character, which is its own first and last, from being taken as a pair.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
  return s;
}
// Failure comes back as an empty vector, so n has to be above 0 for the caller to tell it from
// success. One value that is not finite fails them all.
std::vector<float> reals_of(const std::string& v, int n) {
  std::vector<float> r(static_cast<std::size_t>(n), 0.0f);
  if (read_list_reals(v, r) != list_status::ok) return {};
  for (float x : r)
    if (!std::isfinite(x)) return {};
  return r;
}

// Sets exactly one of the three flags for codes 0 to 2 and clears the other two; any other code
// clears all three.
void set_base(int code) {
  auto& p = P();
  p.data_2theta = code == 0 ? 1 : 0;
  p.data_in_tof = code == 1 ? 1 : 0;
  p.data_in_energy = code == 2 ? 1 : 0;
}

// The frame features of n fields (1, 6 or 10) with the range checks; false
// for another count.
bool read_frame(const std::string& v) {
  auto& p = P();
  const int n = macros::nombre_de_colonnes(v);
  std::vector<float> r;
  // Any other count leaves r empty and falls into the failure branch with the unreadable values.
  // All fields are read as reals because the width is one, and the thicknesses and lengths are
  // rounded afterwards.
  if (n == 1 || n == 6 || n == 10) r = reals_of(v, n);
  if (r.empty()) {
    p.io_status = -1;
    p.read_ok = 0;
    return false;
  }
  auto as_int = [](float f) { return static_cast<int>(std::lround(f)); };
  p.frame_width = r[0];
  // In the short form one number serves both axes: "0.7 2 3 1 4 3" gives a line thickness of 2,
  // both major tics thickness 3 and length 4, both minor tics thickness 1 and length 3. With a
  // single field only the width changes.
  if (n == 6) {
    p.frame_line_thickness = as_int(r[1]);
    p.major_x_tic_thickness = p.major_y_tic_thickness = as_int(r[2]);
    p.minor_x_tic_thickness = p.minor_y_tic_thickness = as_int(r[3]);
    p.major_x_tic_length = p.major_y_tic_length = as_int(r[4]);
    p.minor_x_tic_length = p.minor_y_tic_length = as_int(r[5]);
  } else if (n == 10) {
    int* f[9] = {&p.frame_line_thickness,  &p.major_x_tic_thickness, &p.major_y_tic_thickness,
                 &p.minor_x_tic_thickness, &p.minor_y_tic_thickness, &p.major_x_tic_length,
                 &p.major_y_tic_length,    &p.minor_x_tic_length,    &p.minor_y_tic_length};
    for (int i = 0; i < 9; ++i) *f[i] = as_int(r[static_cast<std::size_t>(i) + 1]);
  }
  // The width as read is kept apart before it is corrected. Outside 0.2 to 0.8 the frame falls
  // back to 0.7 and is always centred: 0.7 puts its sides at 0.15 and 0.85.
  p.frame_width_read = p.frame_width;
  if (p.frame_width > 0.8f || p.frame_width < 0.2f) p.frame_width = 0.7f;
  p.frame_left = 0.5f - 0.5f * p.frame_width;
  p.frame_right = 0.5f + 0.5f * p.frame_width;
  const struct {
    int* v;
    int fallback;
  } checks[9] = {{&p.frame_line_thickness, 3},  {&p.major_x_tic_thickness, 3}, {&p.major_y_tic_thickness, 3},
                 {&p.minor_x_tic_thickness, 1}, {&p.minor_y_tic_thickness, 1}, {&p.major_x_tic_length, 4},
                 {&p.major_y_tic_length, 4},    {&p.minor_x_tic_length, 3},    {&p.minor_y_tic_length, 3}};
  // Each thickness and length must be a single digit, 0 to 9, or it takes its own fallback. The
  // table points at the state, so with a one-field line the values already there are checked too.
  for (const auto& c : checks)
    if (*c.v < 0 || *c.v > 9) *c.v = c.fallback;
  return true;
}

// XMIN XMAX / YMIN YMAX of 2 or 6 fields; false when the count or a value fails.
bool read_window(const std::string& v, float& a, float& b, float& g1, float& g2, int& f1, int& f2) {
  auto& p = P();
  const int n = macros::nombre_de_colonnes(v);
  // The two-field form gives only the limits; the graduation ends and their flags keep the values
  // they had.
  if (n == 2) {
    const auto r = reals_of(v, 2);
    if (r.empty()) return false;
    a = r[0], b = r[1];
    return true;
  }
  if (n != 6) {
    p.io_status = -1;
    return false;
  }
  // The six fields go into locals first, so a line that fails halfway leaves all of the caller's
  // values as they were. Only a flag of exactly 1 counts as set.
  float x1 = 0, x2 = 0, x3 = 0, x4 = 0;
  int i1 = 0, i2 = 0;
  if (!list_of(v, x1, x2, x3, x4, i1, i2)) return false;
  a = x1, b = x2, g1 = x3, g2 = x4, f1 = i1 == 1 ? 1 : 0, f2 = i2 == 1 ? 1 : 0;
  return true;
}

bool read_graduation_counts(const std::string& v) {
  auto& p = P();
  const int n = macros::nombre_de_colonnes(v);
  int a = 0, b = 0, c = 0, d = 0;
  // Two fields give the major intervals and set the minor ones to 0; four give all of them. Any
  // other count leaves the stored intervals alone and still succeeds.
  if (n == 2) {
    if (!list_of(v, a, b)) return false;
    p.nb_major_x_intervals = a, p.nb_major_y_intervals = b, p.nb_minor_x_intervals = p.nb_minor_y_intervals = 0;
  } else if (n == 4) {
    if (!list_of(v, a, b, c, d)) return false;
    p.nb_major_x_intervals = a, p.nb_major_y_intervals = b, p.nb_minor_x_intervals = c, p.nb_minor_y_intervals = d;
  }
  // The automatic flags follow from the counts in every case: "0 5 0 1" makes X automatic and
  // gives Y five major intervals.
  p.auto_x_graduations = p.nb_major_x_intervals == 0 ? 1 : 0;
  p.auto_y_graduations = p.nb_major_y_intervals == 0 ? 1 : 0;
  return true;
}

bool read_write_text(const std::string& v, bool tpl) {
  auto& p = P();
  int a = 0, b = 0, c = 0, d = 0;
  if (!list_of(v, a, b, c, d)) return false;
  p.write_x_graduations = a == 1, p.write_y_graduations = b == 1, p.write_Y_negative_graduations = c == 1;
  p.write_file_names = 0, p.write_PRF_filename = 0;
  // The fourth flag has two destinations, the profile file's name for a template and the file
  // names otherwise. Both were cleared just before, so at most one of them is set after the call.
  if (d == 1) (tpl ? p.write_PRF_filename : p.write_file_names) = 1;
  return true;
}

bool read_grid(const std::string& v) {
  auto& p = P();
  int a = 0, b = 0;
  if (!list_of(v, a, b)) return false;
  p.x_grid = a == 1, p.y_grid = b == 1;
  return true;
}

// A colour value: "RGB(r,g,b)" or an integer.
bool read_colour_value(const std::string& v, int& colour) {
  const std::string t = macros::left_adjusted(v);
  // The text is left-adjusted first because the files put blanks before the value and the test
  // looks at the first four characters. An integer that cannot be read leaves the colour as it
  // was.
  if (t.compare(0, 4, "RGB(") == 0) return macros::decode_rgb_color(t, colour);
  int c = 0;
  if (!list_of(t, c)) return false;
  colour = c;
  return true;
}

// The end of a plot file: the window from the file or from the points.
void end_step(int k) {
  auto& p = P();
  // Starting from the largest float and its negative makes the first point replace both limits.
  // With no points at all the limits stay inverted, lo above hi.
  auto extent = [&](bool xs, float& lo, float& hi) {
    lo = 3.4028235e38f, hi = -3.4028235e38f;
    for (int j = 1; j <= k; ++j) {
      const int n = std::clamp(p.nombre_de_points(j), 0, p.X.rows());
      for (int i = 1; i <= n; ++i) {
        const float v = xs ? p.X(i, j) : p.Y(i, j);
        lo = std::min(lo, v), hi = std::max(hi, v);
      }
    }
  };
  // A minimum above its maximum is the mark of a limit pair that was not given. Both axes must be
  // judged before extent() runs, since it overwrites these same variables.
  const bool x_given = p.plot_x_min <= p.plot_x_max, y_given = p.plot_y_min <= p.plot_y_max;
  if (!x_given) extent(true, p.plot_x_min, p.plot_x_max);
  p.data_xmin = p.plot_x_min, p.data_xmax = p.plot_x_max;
  if (!y_given) extent(false, p.plot_y_min, p.plot_y_max);
  p.data_ymin = p.plot_y_min, p.data_ymax = p.plot_y_max;
  p.saved_window(1) = p.plot_x_min, p.saved_window(2) = p.plot_x_max;
  p.saved_window(3) = p.plot_y_min, p.saved_window(4) = p.plot_y_max;
  // The flags tell a window given on both axes from one given on X alone. When the file gave no X
  // limits neither flag is touched, even if it gave Y.
  if (x_given) {
    p.window_from_file = y_given ? 1 : 0;
    p.x_window_from_file = y_given ? 0 : 1;
  }
  // The true number of patterns is the number of PATTERN blocks read, whatever the file announced.
  // A file without any ends as a failed read.
  p.nb_patterns = k, p.current_pattern = k;
  p.read_ok = k == 0 ? 0 : 1;
  p.data_loaded = k != p.Max_Patterns ? 1 : 0;
}

void too_many_patterns() {
  auto& p = P();
  p.message_text = " !! Increase MaxPoints in " + p.settings_file.str() + " to plot all the data files !!";
  p.message_answer = kit::rw::message_box(p.message_text.trimmed(), "Read VZF file:");
  p.read_ok = 0;
}
void points_not_defined() {
  auto& p = P();
  p.message_text = "NUMBER OF POINTS NOT DEFINED !";
  p.message_answer = kit::rw::message_box(p.message_text.trimmed(), p.plot_file_name.trimmed());
  p.read_ok = 0;
}

}  // namespace

// Walks the lines once, matching each against a chain of keys in which the first match wins; a
// line with no known key is skipped. Attributes go to the block opened by the last PATTERN line.
// The caller learns the outcome from read_ok, and the state changed before a failure stays
// changed.
void lecture_fichier_vzf(std::string_view mode) {
  auto& p = P();
  const bool tpl = mode.substr(0, 3) == "TPL";
  const std::string path(tpl ? p.template_file_name.trimmed() : p.plot_file_name.trimmed());
  std::vector<std::string> lines;
  p.read_ok = 0;
  if (!file_lines(path, lines)) return;
  int k = 0;
  std::string value;
  // Looks k up at each call, so it follows the current block. A template's attributes go to the
  // profile set, and those of a plot to the general one.
  auto features = [&]() -> plot_features& { return tpl ? p.PRF_attern_features(k) : p.pattern_features(k); };
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const std::string l = strip_marks(lines[at]);
    // The only exit that goes through end_step(), which sets the window and the final pattern
    // count.
    if (starts(l, "END OF FILE")) return end_step(k);
    if (!l.empty()) value = value_part(l);
    auto pattern_line = [&]() {
      check_pat_number(k);
      return p.read_ok == 1;
    };
    // The data lines of pattern k: count lines after this one.
    auto data_lines = [&](int columns) -> bool {
      // The count comes from the NUMBER OF POINTS line, which therefore has to precede the DATA
      // line of its block. Without it the count is not positive and the reading stops with a
      // message.
      int n = p.nombre_de_points(k);
      if (n <= 0) {
        points_not_defined();
        return false;
      }
      // Labelled points are limited by the reflection table too. Lines beyond the reduced count
      // are met again by the main loop, where they match no key because they begin with a number.
      if (columns == 0 && n > p.H_ref.size()) {
        n = p.H_ref.size();
        p.nombre_de_points(k) = n;
        p.message_answer = kit::rw::message_box(
            "! Increase MaxRefl and MaxPoints in \"Vexmira.set\" to plot all data points !", " ");
      }
      // The data occupy lines at + 1 to at + n, so that last index must exist. With at = 40 and n
      // = 10 the file needs at least 51 lines; the test comes first so the loop below can index
      // freely.
      if (at + static_cast<std::size_t>(n) >= lines.size()) {
        p.read_ok = 0;   // the file ends inside the data
        return false;
      }
      const int sig_col = p.sigY.columns() >= k ? k : 1;
      for (int i = 1; i <= n; ++i) {
        const std::string& d = lines[at + static_cast<std::size_t>(i)];
        float x = 0, y = 0, s = 0;
        if (columns == 0) {
          // X, Y and the rest of the line as the reflection's label
          std::string t = macros::left_adjusted(d);
          if (!list_of(t, x, y)) return p.read_ok = 0, false;
          auto skip_word = [](std::string& u) {
            const auto b = u.find_first_of(" \t");
            u = b == std::string::npos ? std::string() : macros::left_adjusted(u.substr(b));
          };
          // Dropping a word twice takes off X and Y, which were just read from the same text.
          // "10.5 3.0   1 0 0  1" leaves "1 0 0  1" as the label, kept to 64 characters. Each call
          // needs the text left-adjusted, and leaves it so.
          skip_word(t);
          skip_word(t);
          if (i <= p.H_ref.size()) p.H_ref(i).label = macros::left_adjusted(t.substr(0, std::min<std::size_t>(64, t.size())));
        } else if (columns == 3) {
          if (!list_of(d, x, y, s)) return p.read_ok = 0, false;
          if (i <= p.sigY.rows()) p.sigY(i, sig_col) = s;
        } else {
          if (!list_of(d, x, y)) return p.read_ok = 0, false;
        }
        p.X(i, k) = x, p.Y(i, k) = y;
      }
      // Stops on the last data line, since the loop's own ++at then moves to the line after it.
      at += static_cast<std::size_t>(n);
      return true;
    };
    if (starts(l, "X SPACE")) {
      const int n = macros::nombre_de_colonnes(value);
      // c3 starts at 1 so that a line of two numbers cannot be mistaken for one that ends in 0.
      // That third 0 is what tells a powder plot in space 4 from a single-crystal one.
      int c1 = 0, c2 = 0, c3 = 1;
      if (n == 1 ? !list_of(value, c1) : n == 2 ? !list_of(value, c1, c2) : !list_of(value, c1, c2, c3))
        return void(p.read_ok = 0);
      p.x_space = c1;
      if (c1 == 0) {
        p.MIC_plot = 1;
        if (c2 == -1) p.whp_plot = 1, p.ass_plot = 0;
        else if (c2 == -2) p.ass_plot = 1, p.whp_plot = 0;
        else p.read_ok = 0;
      } else if (c1 == 1) {
        p.data_in_tof = 1;
        // Rewrites all three base flags from the second number. A line holding the space code
        // alone leaves c2 at 0, which means 2theta.
        set_base(c2);
      } else if (c1 == 4 && n >= 3 && c3 == 0) {
        set_base(c2);   // a powder plot in sin(theta)/lambda that this writer saved
      } else if (c1 == 4) {
        p.plot_i_sinthl = 1;
      } else if (c1 == -1) {
        p.plot_f2 = 1;
      } else if (c1 == -2) {
        p.plot_flipping = 1;
      } else if (c1 >= 2 && c1 <= 5) {
        // Codes 1 and 4 were taken by the branches above, so this one is reached by 2, 3 and 5.
        set_base(c2);
      }
    } else if (starts(l, "Y SCALE")) {
      const std::string v = macros::l_case(macros::left_adjusted(value));
      // The scale saved is the one in force: the other two are cleared.
      const int scale = v.compare(0, 6, "linear") == 0 ? 1 : v.compare(0, 3, "log") == 0 ? 2
                        : v.compare(0, 4, "sqrt") == 0                                 ? 3
                                                                                        : 0;
      // A word that is none of the three leaves the flags as they stand, and so does the blank
      // value written when no scale was set.
      if (scale != 0) p.y_scale_linear = scale == 1, p.y_scale_log = scale == 2, p.y_scale_sqrt = scale == 3;
    } else if (starts(l, "MAIN LEGEND TEXT")) {
      p.main_legend = macros::left_adjusted(value);
    } else if (starts(l, "X LEGEND TEXT")) {
      p.x_legend = macros::left_adjusted(value);
    } else if (starts(l, "Y LEGEND TEXT")) {
      p.y_legend = macros::left_adjusted(value);
    } else if (starts(l, "X LEGEND POSITION AND ROTATION")) {
      list_of(value, p.x_legend_position(1), p.x_legend_position(2), p.x_legend_position(3));
    } else if (starts(l, "Y LEGEND POSITION AND ROTATION")) {
      list_of(value, p.y_legend_position(1), p.y_legend_position(2), p.y_legend_position(3));
    } else if (starts(l, "MAIN LEGEND POSITION AND ROTATION")) {
      list_of(value, p.main_legend_position(1), p.main_legend_position(2), p.main_legend_position(3));
    } else if (starts(l, "FILENAME POSITION AND ROTATION")) {
      list_of(value, p.file_name_position(1), p.file_name_position(2), p.file_name_position(3));
    } else if (starts(l, "XMIN XMAX")) {
      p.read_ok = read_window(value, p.plot_x_min, p.plot_x_max, p.first_x_graduation, p.last_x_graduation,
                              p.x_grad_first_fixed, p.x_grad_last_fixed)
                      ? 1
                      : 0;
    } else if (starts(l, "YMIN YMAX")) {
      p.read_ok = read_window(value, p.plot_y_min, p.plot_y_max, p.first_y_graduation, p.last_y_graduation,
                              p.y_grad_first_fixed, p.y_grad_last_fixed)
                      ? 1
                      : 0;
    } else if (starts(l, "NUMBER OF EXCLUDED REGIONS")) {
      int n = 0;
      if (!list_of(value, n)) return void(p.read_ok = 0);
      // More regions than the arrays hold: the file is refused.
      if (n > p.angle_min_zone_exclue.size() || n > p.angle_max_zone_exclue.size()) return void(p.read_ok = 0);
      // A negative count is taken as none. Each region then has its own line after this one, and
      // ++at consumes them here so that the key chain never sees them.
      n = std::max(n, 0);
      p.nb_excluded_regions = n;
      for (int i = 1; i <= n; ++i) {
        if (++at >= lines.size()) return void(p.read_ok = 0);
        float a = 0, b = 0;
        // The writer puts the region's number before a colon, "1:   10.0   12.5", so the part
        // after the colon holds just the two limits.
        if (!list_of(value_part(strip_marks(lines[at])), a, b)) return void(p.read_ok = 0);
        p.angle_min_zone_exclue(i) = a, p.angle_max_zone_exclue(i) = b;
      }
    } else if (starts(l, "X AND Y GRADUATIONS")) {
      if (!read_graduation_counts(value)) return void(p.read_ok = 0);
    } else if (starts(l, "WRITE TEXT")) {
      if (!read_write_text(value, tpl)) return void(p.read_ok = 0);
    } else if (starts(l, "GRID")) {
      if (!read_grid(value)) return void(p.read_ok = 0);
    } else if (starts(l, "FRAME FEATURES")) {
      if (!read_frame(value)) return;
    } else if (starts(l, "DRAW ERROR BARRS")) {
      const std::string v = macros::left_adjusted(value);
      p.error_bars_on = !v.empty() && (v[0] == 'Y' || v[0] == 'y') ? 1 : 0;
    } else if ([&] {
                 // The colour keys have to be tried before the font keys further down: "X LEGEND
                 // COLOR" also begins with "X LEGEND" and would be read as a font line. The same
                 // holds for the TEXT and POSITION keys tested above.
                 static const char* const keys[9] = {"MAIN TITLE COLOR",        "X LEGEND COLOR",
                                                     "Y LEGEND COLOR",          "X GRADUATIONS COLOR",
                                                     "Y GRADUATIONS COLOR",     "BACKGROUND SCREEN COLOR",
                                                     "BACKGROUND TEXT COLOR",   "BACKGROUND PLOT COLOR",
                                                     "PLOT FRAME COLOR"};
                 for (int i = 0; i < 9; ++i)
                   if (starts(l, keys[i])) {
                     // The lambda can only answer whether a key matched, so an unreadable colour
                     // is passed on as read_ok = -1. The branch body turns that into 0 and stops.
                     if (!read_colour_value(value, *plot_colours()[static_cast<std::size_t>(i)])) p.read_ok = -1;
                     return true;
                   }
                 return false;
               }()) {
      if (p.read_ok == -1) return void(p.read_ok = 0);
    } else if (starts(l, "MAIN TITLE")) {
      // What still begins with these words after the text, position and colour keys are ruled out
      // is taken as a font line, and the whole line is handed over, not just its value.
      read_font_params(l, p.main_title_font);
    } else if (starts(l, "X LEGEND")) {
      read_font_params(l, p.x_legend_font);
    } else if (starts(l, "Y LEGEND")) {
      read_font_params(l, p.y_legend_font);
    } else if (starts(l, "X GRADUATIONS")) {
      read_font_params(l, p.x_graduation_font);
    } else if (starts(l, "Y GRADUATIONS")) {
      read_font_params(l, p.y_graduation_font);
    } else if (starts(l, "FILE NAME") && k == 0) {
      // Before the first PATTERN line this key names the font of the file names; after it, the
      // same key gives a pattern's data file. Only k tells the two apart.
      read_font_params(l, p.file_names_font);
    } else if (starts(l, "NUMBER OF PATTERNS")) {
      int n = 0;
      list_of(value, n);
      // The announced count only serves to refuse a file that is too large at an early point.
      // end_step() replaces it with the number of blocks found.
      p.current_pattern = n;
      if (n > p.Max_Patterns) return too_many_patterns();
    } else if (starts(l, "PATTERN")) {
      // More pattern blocks than slots: refused as an announced count would be.
      if (k + 1 > std::min({p.Max_Patterns, p.nombre_de_points.size(), p.X.columns()})) return too_many_patterns();
      // The test above guarantees that k is a valid index for the point counts and the columns of
      // X, on which data_lines() depends.
      ++k;
    } else if (starts(l, "FILE NAME")) {
      if (!pattern_line()) return;
      // The writer saves the full path: kept as it is; a bare name is taken
      // in the plot file's folder.
      const std::string name = whole_text(value);
      // A path counts as absolute when it starts with either slash or has a colon as its second
      // character, as in "C:\a.dat". Any other name is joined to the working directory with
      // nothing put between them, so the directory must carry its own final separator.
      const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\' || name.find(':') == 1);
      std::string full = absolute ? name : std::string(p.working_directory.trimmed()) + name;
      if (full.size() > 256) full.resize(256);
      p.data_file_features(k).path = full;
      std::string bare, dir;
      macros::get_name_directory(full, bare, dir);
      p.data_file_features(k).name = bare;
      p.current_file_name = bare;
    } else if (starts(l, "TITLE")) {
      if (!pattern_line()) return;
      p.data_file_features(k).extra = first_item(value);
    } else if (starts(l, "NUMBER OF POINTS")) {
      if (!pattern_line()) return;
      int n = 0;
      list_of(value, n);
      // A negative count becomes 0, which data_lines() later reports as not defined if the block
      // has data.
      n = std::max(n, 0);
      if (n > p.Max_Points || n > p.X.rows()) {
        // The smaller of the two limits is taken, so the rows written stay inside X. With
        // Max_Points 5000 and 4000 rows, a pattern of 6000 points keeps 4000, and its other data
        // lines are passed over as lines without a key.
        n = std::min(p.Max_Points, p.X.rows());
        readers::increase_maxpoints();
      }
      p.nombre_de_points(k) = n;
    } else if (starts(l, "FORMAT")) {
      if (!pattern_line()) return;
      int n = 0;
      if (list_of(value, n)) p.data_file_features(k).format = n;
    } else if (starts(l, "MARKER")) {
      if (!pattern_line()) return;
      int n = 0;
      if (list_of(value, n)) features().marker = n;
      // The flag is shared with the SIZE key, so it stands for a change of either. It is set even
      // when the value could not be read.
      p.marker_changed = 1;
    } else if (starts(l, "SIZE")) {
      if (!pattern_line()) return;
      float s = 0;
      if (list_of(value, s)) features().size = s;
      p.marker_changed = 1;
    } else if (starts(l, "RGBCOLOR")) {
      if (!pattern_line()) return;
      int c = 0;
      // Unlike the other attributes, a colour that cannot be decoded ends the reading.
      if (!macros::decode_rgb_color(macros::left_adjusted(value), c)) return void(p.read_ok = 0);
      features().colour = c;
      p.color_changed = 1;
    } else if (starts(l, "STYLE")) {
      if (!pattern_line()) return;
      int n = 0;
      if (list_of(value, n)) features().style = n;
      p.style_changed = 1;
    } else if (starts(l, "PEN WIDTH")) {
      if (!pattern_line()) return;
      int n = 0;
      if (list_of(value, n)) features().pen_width = n;
      p.pen_width_changed = 1;
    } else if (starts(l, "DATA: X Y SIGY")) {
      // The two longer headings are tested before plain "DATA: X Y", which is a prefix of both and
      // would take their blocks as two columns.
      if (!pattern_line() || !data_lines(3)) return;
      p.sigma(k) = 1;
      p.read_ok = 1;
    } else if (starts(l, "DATA: X Y COMM ")) {
      if (!pattern_line() || !data_lines(0)) return;
      // There is one reflection table for the whole plot, indexed by point only. A second labelled
      // block would overwrite the labels of the first, and bragg_pattern would then point at the
      // later one.
      p.bragg_pattern = k, p.sigma(k) = 0, p.bragg_labels_loaded = 1;
      p.read_ok = 1;
    } else if (starts(l, "DATA: X Y")) {
      if (!pattern_line() || !data_lines(2)) return;
      p.sigma(k) = 0;
      p.read_ok = 1;
    }
  }
  p.read_ok = 0;   // no END OF FILE line
}

// ---- The plot-list file ----
namespace {

// A list entry's name: the bare name when the data file lies in the list's
// folder, else its whole path; quoted when a list-directed read would cut it.
std::string entry_name(const std::string& list_dir, int n) {
  auto& p = P();
  // Works on the name and folder that get_plot_features() left in the state, so it has to be
  // called right after it for the same pattern.
  std::string name(p.current_file_name.trimmed());
  std::string dir(p.working_directory.trimmed());
  if (!dir.empty() && dir != list_dir) name = dir + name;
  // Blanks, commas, slashes and quotes separate or end items in a list-directed read, so a name
  // with one of them is quoted. A quote inside is doubled as that syntax asks: a"b is written as
  // "a""b".
  if (name.find_first_of(" ,/\\'\"\t") != std::string::npos) {
    std::string q = "\"";
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    name = q + "\"";
  }
  (void)n;
  return name;
}

}  // namespace

// Unlike the .vzf text, this one is read back by line position. Each line must stay where it is,
// and a new one would need its own step in lecture_fichier_vmzr(). The labels are not checked
// there; only the text after the first colon is used.
std::string vmzr_text() {
  auto& p = P();
  std::string out;
  const auto [c1, c2] = space_codes();
  out += "[X_space]: " + line(ffmt("(2I3)", c1, c2)) + "\n";
  // The single blank after the colon belongs to the layout: the reader drops one character there
  // for the legends and the directory, so any further blanks are part of the text.
  out += "[Main legend]: " + p.main_legend.str() + "\n";
  out += "[X legend]: " + p.x_legend.str() + "\n";
  out += "[Y legend]: " + p.y_legend.str() + "\n";
  out += padded("[Xmin Xmax]:", 21) +
         window_fields(p.plot_x_min, p.plot_x_max, p.x_grad_first, p.x_grad_last, p.x_grad_first_fixed,
                       p.x_grad_last_fixed) + "\n";
  out += padded("[Ymin Ymax]:", 21) +
         window_fields(p.plot_y_min, p.plot_y_max, p.y_grad_first, p.y_last_graduation, p.y_grad_first_fixed,
                       p.y_grad_last_fixed) + "\n";
  out += padded("[X_shift Y_shift]:", 21) + line(ffmt("(2(2X,F15.5))", p.x_shift, p.y_shift)) + "\n";
  out += "[X_offset Y_offset]: " + line(ffmt("(2(2X,F15.5))", p.x_offset, p.y_offset)) + "\n";
  out += "[X and Y graduations]: " + graduation_counts() + "\n";
  out += "[Write text](X grad., Y grad. , Yneg. grad. , file_name): " + write_text_flags() + "\n";
  out += padded("[Grid (X and Y)]:", 27) + line(ffmt("(2I3)", p.x_grid != 0 ? 1 : 0, p.y_grid != 0 ? 1 : 0)) + "\n";
  out += padded("[Frame features]:", 27) + frame_fields() + "\n";
  // The first number is the opposite of the state: 1 is written when plot_hidden_parts is 0. The
  // reader inverts it again.
  out += padded("[Hidden part / 3Dlines step]:", 34) +
         line(ffmt("(2(2X,I3))", p.plot_hidden_parts == 0 ? 1 : 0, p.step_3d_lines)) + "\n";
  // Copied now because get_plot_features() in the loop below replaces working_directory with each
  // data file's folder, while entry_name() needs the list's own.
  const std::string list_dir(p.working_directory.trimmed());
  out += padded("[Data directory]:", 34) + std::string(p.working_directory.view()) + "\n";
  out += std::string(128, '-') + "\n";
  out += "    File_name             format   color  marker_type   marker_size    style   pen_width   title\n";
  // The calculated pattern is kept in the range here. Patterns that are not traced get no row, so
  // the reader's numbering closes up over them.
  for_each_pattern(written_patterns(true), [&](int n) {
    if (p.trace_pattern(n) == 0) return;
    get_plot_features(n);
    const plot_features& f = p.current_features;
    std::string name = entry_name(list_dir, n);
    // Names are right-justified in 24 columns, and a longer one is written whole and pushes the
    // rest along. The reader splits on blanks and not on columns, so the shift does no harm.
    if (name.size() < 24) name.insert(0, 24 - name.size(), ' ');
    out += "  " + name + " " +
           line(ffmt("(I4,2X,A16,2X,I6,8X,F5.2,8X,I3,8X,I3,8X,A)", p.data_file_features(n).format,
                     padded(rgb(f.colour), 16), f.marker, f.size, f.style, f.pen_width,
                     p.data_file_features(n).extra.str())) +
           "\n";
  });
  // Ends the rows: the reader takes a line that begins with ten dashes as the close of the list.
  out += std::string(128, '-') + "\n";
  out += "[COLORS]:\n";
  static const char* const colour_labels[9] = {
      "   main title             :  ", "   X legend               :  ", "   Y legend               :  ",
      "   X graduations          :  ", "   Y graduations          :  ", "   background screen color:  ",
      "   background text color  :  ", "   background plot color  :  ", "   plot frame color       :  "};
  const auto colours = plot_colours();
  for (int i = 0; i < 9; ++i) out += std::string(colour_labels[i]) + rgb(*colours[static_cast<std::size_t>(i)]) + "\n";
  // The reader takes eight lines here, a heading, six fonts and the dialog font, and does not look
  // for keys. Another number of lines would shift the positions that follow.
  for (const std::string& l : text_font_lines("plain")) out += l + "\n";
  out += "[LEGENDS POSITIONS AND ROTATION]\n";
  out += "   X legend:     " + position_fields(p.x_legend_position) + "\n";
  out += "   Y legend:     " + position_fields(p.y_legend_position) + "\n";
  out += " main title:     " + position_fields(p.main_legend_position) + "\n";
  out += "files names:     " + position_fields(p.file_name_position) + "\n";
  return out;
}

void save_as_vmzr() {
  auto& p = P();
  // The list reader accepts only space codes 0 and 1, so a plot in another space is refused here,
  // before a name is asked for.
  if (p.x_space != 1 && p.MIC_plot == 0) {
    p.message_answer = kit::rw::message_box("Please plot in 2Theta/TOF/Energy space !");
    if (p.log_file_on == 1) write_log_file("WARNING: Please plot in 2Theta/TOF/Energy space !");
    return;
  }
  const std::string path = chosen_save_path("Select a file name to save the plot:", "Vexmira file (*.vmzr)", "*.VMZR",
                                            ".VMZR", p.vmzr_file);
  if (path.empty()) return;
  p.plot_file_name = path;
  if (!write_whole_file(path, vmzr_text())) return;
  p.message_text = path + " file has been created";
  p.message_answer = kit::rw::message_box(p.message_text.trimmed());
}

// Takes the lines strictly in the order vmzr_text() writes them. reading_step names the line in
// hand, so after a failed read it tells where the reading stopped.
void lecture_fichier_vmzr() {
  auto& p = P();
  p.read_ok = 0;
  std::vector<std::string> lines;
  p.reading_step = "line 1 (X_space:)";
  if (!file_lines(p.plot_file_name.str(), lines)) return;
  std::size_t at = 0;
  std::string l;
  // The next line; false (read_ok 0, reading_step the line's name) at the end.
  auto next = [&](const char* step) {
    // Set before the end of the file is tested, so a missing line is reported under its own name
    // and not under that of the line before.
    p.reading_step = step;
    if (at >= lines.size()) return p.read_ok = 0, false;
    l = lines[at++];
    return true;
  };
  auto after_colon = [&](bool one_more) {
    const auto c = l.find(':');
    if (c == std::string::npos) return std::string();
    // Texts skip one more character, the blank the writer puts after the colon: "[X legend]:
    // Angle" gives "Angle" with one_more and " Angle" without. Numbers are read in list form and
    // need no such care.
    const std::size_t from = c + 1 + (one_more ? 1 : 0);
    return from < l.size() ? l.substr(from) : std::string();
  };
  if (!next("line 1 (X_space:)")) return;
  {
    const std::string v = after_colon(false);
    int c1 = 0, c2 = 0;
    const bool two = macros::nombre_de_colonnes(v) == 2;
    if (two ? !list_of(v, c1, c2) : !list_of(v, c1)) return void(p.read_ok = 0);
    p.read_ok = 1;
    p.x_space = c1;
    if (c1 == 0) {
      p.MIC_plot = 1;
      if (c2 == -1) p.whp_plot = 1, p.ass_plot = 0;
      else if (c2 == -2) p.ass_plot = 1, p.whp_plot = 0;
      else p.read_ok = 0;
    } else if (c1 == 1) {
      p.data_in_tof = 1;
      set_base(c2);
    } else {
      return void(p.read_ok = 0);
    }
  }
  const char* const legend_steps[3] = {"line 2 (Main legend)", "line 3 (X legend)", "line 4 (Y legend)"};
  text* legends[3] = {&p.main_legend, &p.x_legend, &p.y_legend};
  for (int i = 0; i < 3; ++i) {
    if (!next(legend_steps[i])) return;
    *legends[i] = after_colon(true);
  }
  if (!next("line 5 (Xmin Xmax)")) return;
  if (!read_window(after_colon(false), p.plot_x_min, p.plot_x_max, p.first_x_graduation, p.last_x_graduation,
                   p.x_grad_first_fixed, p.x_grad_last_fixed))
    p.read_ok = 0;
  if (!next("line 6 (Ymin Ymax)")) return;
  if (!read_window(after_colon(false), p.plot_y_min, p.plot_y_max, p.first_y_graduation, p.last_y_graduation,
                   p.y_grad_first_fixed, p.y_grad_last_fixed))
    return void(p.read_ok = 0);
  // The window is a required line of this file, so the flag is set without a test, and the data
  // and saved limits take the same values.
  p.window_from_file = 1;
  p.data_xmin = p.plot_x_min, p.data_xmax = p.plot_x_max, p.data_ymin = p.plot_y_min, p.data_ymax = p.plot_y_max;
  p.saved_window(1) = p.plot_x_min, p.saved_window(2) = p.plot_x_max;
  p.saved_window(3) = p.plot_y_min, p.saved_window(4) = p.plot_y_max;
  if (!next("line 7 (X_shift Y_shift)") || !list_of(after_colon(false), p.x_shift, p.y_shift)) return void(p.read_ok = 0);
  if (!next("line 8 (X_offset Y_offset)") || !list_of(after_colon(false), p.x_offset, p.y_offset))
    return void(p.read_ok = 0);
  if (!next("line 9 (X and Y graduations)") || !read_graduation_counts(after_colon(false))) return void(p.read_ok = 0);
  if (!next("line 10 (Write text (X grad ...))") || !read_write_text(after_colon(false), false))
    return void(p.read_ok = 0);
  if (!next("line 11 (Grid (X and Y))") || !read_grid(after_colon(false))) return void(p.read_ok = 0);
  if (!next("line 12 (Frame features)") || !read_frame(after_colon(false))) return void(p.read_ok = 0);
  if (!next("line 13 (Hidden part ...)")) return;
  {
    const std::string v = after_colon(false);
    int h = 0, step = 0;
    const int n = macros::nombre_de_colonnes(v);
    if (n >= 2 ? !list_of(v, h, step) : !list_of(v, h)) return void(p.read_ok = 0);
    // A line with one number leaves the step at 0, which in turn switches the 3D lines off.
    p.step_3d_lines = n >= 2 ? step : 0;
    p.plot_hidden_parts = h != 1 ? 1 : 0;
    p.plot_3d_lines = p.step_3d_lines != 0 ? 1 : 0;
  }
  if (!next("line 14 (Data directory)")) return;
  // Has to be known before the rows below, whose bare names are completed with it.
  p.working_directory = trim(macros::left_adjusted(after_colon(true)));
  if (!next("line 15 (-----...)") || !next("line 16 (File_name...)")) return;
  p.nb_patterns = 0;
  // j indexes both of these arrays without a further check, so the smallest size sets the limit.
  // The other attribute arrays are tested where they are used.
  const int room = std::min({p.Max_Patterns, p.data_file_features.size(), p.pattern_features_in_setting_file.size()});
  bool dropped = false, same_colour = true;
  int first_colour = -1;
  p.read_ok = 1;
  for (;;) {
    if (at >= lines.size()) {
      // A list cut inside the pattern list keeps the entries read.
      p.current_pattern = p.nb_patterns;
      // Nothing after the rows is read in this case: colours, fonts and positions keep their
      // values.
      p.read_ok = p.nb_patterns == 0 ? 0 : 1;
      return;
    }
    l = lines[at++];
    p.reading_step = "\"File_name  format ...\"";
    if (l.compare(0, 10, "----------") == 0) break;
    std::string name, title;
    int format = 0, colour = 0, marker = 0, style = 0, pen = 0;
    float size = 0;
    // This first attempt suits rows whose colour is an integer. The writer puts "RGB(r,g,b)"
    // there, which does not read as one, and such rows go on to the split below.
    if (!list_of(l, name, format, colour, marker, size, style, pen, title)) {
      const auto a = l.find("RGB(");
      const auto b = a == std::string::npos ? a : l.find(')', a);
      // The row is cut around the colour: what precedes "RGB(" holds the name and format, the
      // bracket is decoded by itself, and what follows holds marker, size, style and pen width. In
      // "a.dat 3 RGB(255,0,0) 4 2.0 1 2 Run" the last part is " 4 2.0 1 2 Run".
      if (b == std::string::npos || !list_of(l.substr(0, a), name, format) ||
          !macros::decode_rgb_color(l.substr(a, b - a + 1), colour))
        return void(p.read_ok = 0);
      const std::string rest = l.substr(b + 1);
      title.clear();
      if (!list_of(rest, marker, size, style, pen)) return void(p.read_ok = 0);
      // the title: the first item after the four numbers, when there is one
      std::string skip_a, skip_b, skip_c, skip_d;
      const ritem items[] = {ritem(skip_a), ritem(skip_b), ritem(skip_c), ritem(skip_d), ritem(title)};
      // Reads the rest again as five texts, the first four thrown away to reach the title. The
      // result is not tested because a title is optional; it was cleared above, in case the first
      // attempt had filled it.
      read_list(rest, {}, items);
    }
    // Rows past the limit are still read, so that the loop reaches the closing dashes and the
    // sections after them. One message is shown at the end.
    if (p.nb_patterns >= room) {
      dropped = true;
      continue;
    }
    const int j = ++p.nb_patterns;
    dropped = false;
    const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\' || name.find(':') == 1);
    std::string full = absolute ? name : std::string(p.working_directory.trimmed()) + name;
    if (full.size() > 256) full.resize(256);
    p.data_file_features(j).path = full;
    std::string bare, dir;
    macros::get_name_directory(full, bare, dir);
    p.data_file_features(j).name = bare;
    p.data_file_features(j).format = format;
    // These two flags stay set for the following rows, so the place where a row's attributes go
    // depends on the rows before it as well as on its own format.
    if (format >= 100 && format <= 104) p.profile_loaded = 1;
    if (format >= 201 && format <= 203) {
      p.MIC_plot = 1;
      if (j <= p.MIC_Format_Fichier.size()) p.MIC_Format_Fichier(j) = format;
    }
    const plot_features f{colour, marker, size, style, pen};
    // First match wins. If row 1 has format 101, rows 1 to 4 all go to the profile set whatever
    // their own formats, and row 5 goes on to the later tests.
    if (j < 5 && p.profile_loaded != 0 && j <= p.PRF_attern_features.size()) p.PRF_attern_features(j) = f;
    else if (format == p.osz_format_number && j < 6 && j <= p.OSZ_attern_features.size()) p.OSZ_attern_features(j) = f;
    else if (p.MIC_plot == 0) p.pattern_features_in_setting_file(j) = f;
    else if (j <= p.MIC_pattern_features.size()) p.MIC_pattern_features(j) = f;
    // -1 stands for no colour seen yet, so that a first colour of 0 is remembered like any other.
    if (first_colour < 0) first_colour = colour;
    else if (colour != first_colour) same_colour = false;
  }
  // Holds the common colour when every row kept has the same one, a single row included, and 0 as
  // soon as two differ.
  p.all_patterns_color = same_colour && first_colour >= 0 ? first_colour : 0;
  if (dropped) {
    p.message_text = " !! Increase MaxPoints in " + p.settings_file.str() + " to plot all the data files !!";
    p.message_answer = kit::rw::message_box(p.message_text.trimmed());
  }
  if (!next("separator")) return;   // the "[COLORS]:" line
  static const char* const colour_steps[9] = {"main title color",        "X legend color",
                                              "Y legend color",          "X graduations color",
                                              "Y graduations color",     "background screen color",
                                              "background text color",   "background plot color",
                                              "plot frame color"};
  const auto colours = plot_colours();
  for (int i = 0; i < 9; ++i) {
    if (!next(colour_steps[i])) return;
    if (!read_colour_value(after_colon(false), *colours[static_cast<std::size_t>(i)])) return void(p.read_ok = 0);
  }
  if (!next("TEXT FONTS")) return;
  // The order is that of the six font lines in the file. Each line is passed on whole, label
  // included.
  int* fonts[6] = {&p.main_title_font,   &p.x_legend_font,     &p.y_legend_font,
                   &p.x_graduation_font, &p.y_graduation_font, &p.file_names_font};
  for (int* f : fonts) {
    if (!next("TEXT FONTS")) return;
    read_font_params(l, *f);
  }
  if (!next("TEXT FONTS")) return;   // the dialog font line
  if (!next("LEGENDS POSITIONS AND ROTATION")) return;
  p.read_ok = 1;
  // Pairs each position with its default, in the order of the last four lines of the file.
  struct position {
    fixed<float, 3>* v;
    float x, y, angle;
  } positions[4] = {{&p.x_legend_position, 0.6f, 0.92f, 0.0f},
                    {&p.y_legend_position, 0.05f, 0.5f, 90.0f},
                    {&p.main_legend_position, -1.0f, 0.05f, 0.0f},
                    {&p.file_name_position, 0.7f, 0.25f, 0.0f}};
  for (auto& pos : positions) {
    int ok = 1;
    // next() is not used here because these lines may be missing without failing the read: it
    // would set read_ok to 0, while a missing or unreadable line should just give the default.
    bool got = at < lines.size();
    if (got) {
      l = lines[at++];
      got = read_legende_positions(l, (*pos.v)(1), (*pos.v)(2), (*pos.v)(3), ok) && ok == 1;
    }
    // A main legend with a negative X, the sign its own default carries, and a rotation above zero
    // is not accepted and takes the default instead.
    if (pos.v == &p.main_legend_position && (*pos.v)(1) < 0 && (*pos.v)(3) > 1.0e-6f) got = false;
    // All three numbers are replaced together, so a half-read line never mixes with the default.
    if (!got) (*pos.v)(1) = pos.x, (*pos.v)(2) = pos.y, (*pos.v)(3) = pos.angle;
  }
  p.data_loaded = p.nb_patterns != p.Max_Patterns ? 1 : 0;
  p.current_pattern = p.nb_patterns;
  // A list without a single row counts as a failed read, even though every other section was read.
  p.read_ok = p.nb_patterns == 0 ? 0 : 1;
}

}  // namespace vexmira::exports
