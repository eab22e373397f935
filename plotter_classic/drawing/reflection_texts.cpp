// The texts of the reflections: labels and positions over the plot, the
// bragg.hkl list and the reflection positions list with their windows, and
// the information windows that the mouse and the browsing fill.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/units.h"
#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"

namespace vexmira::drawing {
namespace d = kit::draw;
namespace ref = readers::ref;

namespace {

// Turns the reflections held in one column of X and Y, with their records in H_ref, into texts:
// labels over the plot, and lines for two list files. For the labels, reflection_pattern picks the
// column and reflection_texts works out places and wording before display_reflexion_text draws
// them. The lists are built as lines, written by write_list and then read back from the file by
// show_file. Labels and lists leave out reflections in excluded regions. The information windows
// take lines one at a time through info_line, which opens the window when needed.
constexpr float same_position = 1.0e-5f;

bool profile_101_to_105() {
  const auto& p = vexmira_params;
  return p.fmt_prf != 0 || p.fmt_jana != 0 || p.fmt_rietan != 0 || p.fmt_cif != 0;
}

// The per-phase switches; a phase outside 1..16 (the records of a reflection
// list carry none) counts as shown for a reflection list, else as hidden.
int phase_switch(const array<int>& a, int phase) {
  if (phase >= 1 && phase <= a.size()) return a(phase);
  return vexmira_params.reflection_text_file_read != 0 ? 1 : 0;
}

// Without its line end and trailing blanks.
std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(trim_right(s));
}

}  // namespace

// Returns 0 when the window cannot be created, which callers store as "no window". A file that
// cannot be read gives an empty window.
int show_file(const std::string& path, const std::string& title, double left, double top, double width, double height) {
  kit::rw::window_spec w;
  w.title = title;
  w.left = left, w.top = top, w.width = width, w.height = height;
  w.scroll_text = true;
  const int win = kit::rw::create_window(w);
  if (win < 0) return 0;
  std::ifstream f(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::size_t from = 0;
  while (from < content.size()) {
    std::size_t end = content.find('\n', from);
    // A last line without a line end is still shown, while a line end at the very end of the file
    // adds no empty line.
    if (end == std::string::npos) end = content.size();
    kit::rw::write_scroll_line(win, content.substr(from, end - from));
    from = end + 1;
  }
  kit::rw::capture_mouse_events(win, drag_proc, kit::rw::mouse_text_mark);
  return win;
}

// The reflection pattern of the texts on the plot.
int reflection_pattern() {
  // The order of the tests is the priority between plot kinds. The result can lie outside the
  // columns of X, so the caller has to check it. In the last case, without a list read, it is the
  // column after the patterns shown: 3 when two are shown.
  const auto& p = vexmira_params;
  if (p.MIC_plot != 0) return p.current_pattern;
  if (profile_101_to_105()) return p.reflection_text_file_read != 0 ? p.reflection_list_column : 4;
  if (p.peaks_searched != 0) return p.nb_patterns;
  if (p.osz_file_shown != 0) return 5;
  return p.reflection_text_file_read != 0 ? p.reflection_list_column : p.nb_patterns_shown + 1;
}

// Returns one entry for each reflection placed inside the frame, in number order. Its text may be
// empty when the phase switches hide it, and display_reflexion_text passes over those.
std::vector<reflection_text> reflection_texts() {
  auto& p = vexmira_params;
  std::vector<reflection_text> out;
  const int r = reflection_pattern();
  if (r < 1 || r > p.X.columns()) return out;
  // The smallest of the three sizes keeps every index up to n valid in X, Y and H_ref alike.
  const int n = std::min({p.nombre_de_points(r), p.X.rows(), p.H_ref.size()});
  if (n <= 0) return out;
  const bool list_read = p.reflection_text_file_read != 0;
  const int labels = p.write_indices_reflexion, positions = p.write_positions;
  // The reflections by position (then by number): the ones at one position
  // lie side by side.
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return p.X(a, r) < p.X(b, r); });
  std::vector<int> place(static_cast<std::size_t>(n) + 1);
  // place is the inverse of order: if order is 3, 1, 2, then place[3] is 0, place[1] is 1 and
  // place[2] is 2. It lets the loop below find the neighbours of a reflection without scanning
  // them all.
  for (int k = 0; k < n; ++k) place[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = k;
  // Pattern 1's X, searched from its second point for the first one beyond
  // a reflection; a binary search when they increase.
  const int n1 = std::min(p.nombre_de_points(1), p.X.rows());
  // The check starts at point 3 because the search never looks at point 1. Equal neighbours are
  // allowed, and a single step down selects the linear search.
  bool increasing = true;
  for (int j = 3; j <= n1 && increasing; ++j) increasing = p.X(j, 1) >= p.X(j - 1, 1);
  auto first_beyond = [&](float x) {
    if (n1 < 2) return std::max(n1, 1);
    if (increasing) {
      const float* xs = p.X.column(1);
      const float* at = std::upper_bound(xs + 1, xs + n1, x);
      // The pointer offset counts from 0 and points count from 1, hence the added 1. For X = 10,
      // 20, 30, 40 and a reflection at 25, the pointer stops at 30, offset 2, so point 3 is
      // returned. With nothing beyond, the last point is used.
      return at == xs + n1 ? n1 : static_cast<int>(at - xs) + 1;
    }
    for (int j = 2; j <= n1; ++j)
      if (p.X(j, 1) > x) return j;
    return n1;
  };
  // The number of reflections already merged into an earlier label. It is a count, not a list of
  // numbers, so it is used up by the next reflections in number order that pass the tests above
  // it.
  int skip = 0;
  std::vector<int> later;
  for (int i = 1; i <= n; ++i) {
    auto& h = p.H_ref(i);
    if (ref::wave_id(h) == 2) continue;
    const int phase = ref::phase_number(h);
    // Here a reflection is dropped only if its phase hides both the indices and the position. If
    // one of them is on, the hidden part is cleared further down.
    if (p.fmt_prf != 0 && !list_read && phase_switch(p.display_indices, phase) == 0 &&
        phase_switch(p.display_position, phase) == 0)
      continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    if (p.nb_excluded_regions > 0) {
      int flag = 0;
      test_zone_exclue(i, r, flag);
      if (flag != 0) continue;
    }
    const float xr = p.X(i, r);
    // Data units become fractions of the window. With the frame at 0.15, an origin of 10 and a
    // scale of 0.007, a reflection at 60 falls at 0.5.
    const float x = p.frame_left + (xr - p.axis_x_origin) * p.x_scale;
    float y;
    if (p.MIC_plot != 0) {
      // Window fractions grow downwards, so the height is subtracted from the bottom of the frame.
      y = p.frame_bottom - (p.Y(i, r) - axis_y_origin) * p.y_scale;
    } else if (n1 >= 1) {
      const int j = first_beyond(xr);
      // The higher of curves 1 and 2 is taken, so that the text starts above both.
      const float v = std::max(p.Y(j, 1), p.Y(j, 2));
      y = p.frame_bottom - (v - axis_y_origin) * p.y_scale;
      // A curve that rises out of the frame would take the text with it. The text is put just
      // under the top edge instead: at 0.18 for a frame top of 0.15.
      if (y < p.frame_top) y = p.frame_top * 1.2f;
    } else {
      y = p.frame_bottom;
    }
    // The pen position is set before the frame test, so it also moves for reflections that get no
    // text.
    p.pen_x = x;
    p.pen_y = y;
    if (x < p.frame_left || x > p.frame_right) continue;
    std::string label;
    if (labels != 0) {
      label = trimmed(h.label.view());
      // Every later reflection at this position, in number order.
      later.clear();
      const int k = place[static_cast<std::size_t>(i)];
      // Starting at the reflection's own place, the walk goes both ways until the position differs
      // from xr by same_position or more. Lower numbers are left out because the main loop has
      // already dealt with them.
      for (int a = k - 1; a >= 0 && std::fabs(p.X(order[static_cast<std::size_t>(a)], r) - xr) < same_position; --a)
        if (order[static_cast<std::size_t>(a)] > i) later.push_back(order[static_cast<std::size_t>(a)]);
      for (int a = k + 1; a < n && std::fabs(p.X(order[static_cast<std::size_t>(a)], r) - xr) < same_position; ++a)
        if (order[static_cast<std::size_t>(a)] > i) later.push_back(order[static_cast<std::size_t>(a)]);
      // The two walks collect numbers in sorted-position order; sorting them makes the merged
      // label read in number order.
      std::sort(later.begin(), later.end());
      // A reflection of a hidden phase is neither added to the label nor counted in skip.
      for (int j : later)
        if (phase_switch(p.display_indices, ref::phase_number(p.H_ref(j))) != 0) {
          label = trimmed(label) + "  " + trimmed(p.H_ref(j).label.view());
          ++skip;
        }
      const int kv = ref::kvec_number(h);
      // The suffix comes from the record of reflection i alone and follows all the merged labels,
      // as in "1 0 0 + k1".
      if (!list_read && profile_101_to_105() && kv != 0) label += " + k" + std::to_string(kv);
      if (!list_read && phase_switch(p.display_indices, phase) == 0) label.clear();
      if (positions != 0) {
        std::string at = ffmt("(F12.4)", xr);
        // The position switch of the phase is consulted for this one format; with the others the
        // position is written whenever positions are on.
        if (p.fmt_prf != 0 && phase_switch(p.display_position, phase) == 0) at.clear();
        label = trimmed(label) + "  " + trimmed(at);
      }
    } else if (positions != 0) {
      label = ffmt("(F12.4)", xr);
      if (p.fmt_prf != 0 && phase_switch(p.display_position, phase) == 0) label.clear();
    }
    // The text starts a little to the left of the point and above it, by 0.01 and 0.025 of the
    // window.
    out.push_back({i, x - 0.01f, y - 0.025f, trimmed(label)});
  }
  return out;
}

void display_reflexion_text() {
  auto& p = vexmira_params;
  // Font, colour and background are drawing state, so they are set once before the loop and hold
  // for all the texts.
  use_font(p.hkl_font, p.hkl_font_angle);
  d::colour(p.hkl_colour);
  d::text_background(p.plot_background_colour, false);
  for (const auto& t : reflection_texts())
    if (!t.text.empty()) d::text({t.x, t.y}, t.text);
}

std::vector<std::string> bragg_hkl_lines() {
  auto& p = vexmira_params;
  std::vector<std::string> lines;
  // Single crystal data keep their reflections in column 1, the other profiles in column 4.
  const int r = p.single_crystal_prf != 0 ? 1 : 4;
  if (r > p.X.columns()) return lines;
  const int n = std::min({p.nombre_de_points(r), p.X.rows(), p.H_ref.size()});
  for (int i = 1; i <= n; ++i) {
    if (p.nb_excluded_regions > 0) {
      int flag = 0;
      test_zone_exclue(i, r, flag);
      if (flag != 0) continue;
    }
    const float x = p.X(i, r);
    // The list follows the axis range, so zooming in shortens it. Numbers are not reassigned: i
    // stays the number of the reflection in its column.
    if (x < p.axis_x_origin || x > p.axis_x_end) continue;
    auto& h = p.H_ref(i);
    const int phase = ref::phase_number(h), kv = ref::kvec_number(h);
    // Blanks stand in when there is no k vector or its indices are out of range.
    std::string vector(32, ' ');
    if (kv != 0 && phase >= 1 && phase <= p.vecteur_k.rows() && kv >= 1 && kv <= p.vecteur_k.columns())
      vector = std::string(p.vecteur_k(phase, kv).view());
    std::string label(h.label.view());
    // Padding or cutting to exactly 24 characters keeps the following columns aligned, whatever
    // the length of the label.
    label.resize(24, ' ');
    std::string line;
    if (p.single_crystal_prf == 0) {
      if (p.fmt_cif != 0)
        line = ffmt("(1X,I6,1X,F12.4,3X,A24,1X,I2,4X,A,3F10.5)", i, x, label, phase, vector, h.r[1], h.r[2], h.r[3]);
      else
        line = ffmt("(1X,I6,1X,F12.4,3X,A24,1X,I2,4X,A)", i, x, label, phase, vector);
    } else if (p.plot_f2 != 0) {
      line = ffmt("(1X,I6,2(1X,F12.4),3X,A24,1X,I2,4X,A)", i, x, p.Y(i, 1), label, phase, vector);
    } else if (p.plot_i_sinthl != 0) {
      line = ffmt("(1X,I6,3(1X,F12.4),3X,A24,1X,I2,4X,A)", i, x, p.Y(i, 1), p.Y(i, 2), label, phase, vector);
    } else if (p.plot_flipping != 0) {
      line = ffmt("(1X,3(1X,F12.4),3X,A24,1X,I2,4X,A)", x, p.Y(i, 1), p.Y(i, 2), label, phase, vector);
    } else {
      // Single crystal data shown in none of the three plot kinds above give no lines at all.
      continue;
    }
    line.resize(std::min<std::size_t>(line.size(), 128));
    lines.push_back(trimmed(line));
  }
  return lines;
}

namespace {
// A list written whole into a temporary file beside it and renamed; a
// failure is shown (the file named). The quit removes the file.
bool write_list(const std::string& name, const std::vector<std::string>& lines) {
  auto& p = vexmira_params;
  std::string content;
  for (const auto& l : lines) {
    content += l;
    content += "\n";
    // The lines go to the log before the file is written, so they are there even if the writing
    // fails.
    if (p.log_file_on == 1) write_log_file(l);
  }
  const std::string path = macros::join_path(kit::rw::get_current_directory(), name);
  if (!kit::os::replace_file(path, content)) {
    p.message_answer = kit::rw::message_box("! The file " + path + " cannot be written !", "");
    return false;
  }
  // Reached only after a successful write, so a file that could not be written is not noted for
  // removal.
  note_written_file(name);
  return true;
}
}  // namespace

void liste_hkl() {
  auto& p = vexmira_params;
  const std::vector<std::string> lines = bragg_hkl_lines();
  const bool written = write_list("bragg.hkl", lines);
  // The user may have closed the window since, so its existence is tested as well as the handle.
  // The old list is closed even when the new file could not be written, and the handle is then
  // left at 0.
  if (p.hkl_list_window != 0 && kit::rw::window_exists(p.hkl_list_window)) kit::rw::destroy_window(p.hkl_list_window);
  p.hkl_list_window = 0;
  if (!written) return;
  // Indexed by x_space - 1. The angstrom sign is a single Latin-1 byte written as an escape; the
  // character after it must not be a hexadecimal digit, or it would become part of the escape.
  static const char* const titles[5] = {
      " number  Bragg position     ( h k l)             phase    kx  ky  kz",
      " number  Q (\xC5-1)            ( h k l)             phase    kx  ky  kz",
      " number  d (\xC5)              ( h k l)             phase    kx  ky  kz",
      " number  sinTheta/lambda    ( h k l)             phase    kx  ky  kz",
      " number  1/d (\xC5-1)          ( h k l)             phase    kx  ky  kz"};
  std::string title = p.x_space >= 1 && p.x_space <= 5 ? titles[p.x_space - 1] : "";
  // For single crystal data the plot kind decides the title, and the x_space title stays if none
  // of the three is on.
  if (p.single_crystal_prf != 0) {
    if (p.plot_f2 != 0) title = " number   F2obs        F2calc    ( h k l)       phase    kx  ky  kz";
    else if (p.plot_i_sinthl != 0)
      title = " number   sinTheta/lambda       F2obs        F2calc    ( h k l)       phase    kx  ky  kz";
    else if (p.plot_flipping != 0) title = " number   R+/-_obs     R+/-_calc ( h k l)       phase    kx  ky  kz";
  }
  p.hkl_list_window = show_file(macros::join_path(kit::rw::get_current_directory(), "bragg.hkl"), title, 0.40, 0.05,
                                0.57, 0.35);
}

// Returns the two heading lines even when the data kind is refused or no reflection column
// applies. refused is set for the first case alone, after a message to the user.
std::vector<std::string> reflection_position_lines(bool& refused) {
  auto& p = vexmira_params;
  refused = false;
  std::vector<std::string> lines;
  // Finds the first pattern that is traced; pattern 1 is used when none is.
  int k0 = 1;
  for (int k = 1; k <= std::min(p.nb_patterns, p.trace_pattern.size()); ++k)
    if (p.trace_pattern(k) != 0) {
      k0 = k;
      break;
    }
  // An index out of range gives a wavelength of 0, which selects the short form without d, Q and
  // the values derived from them.
  auto wave_of = [&](int n) { return n >= 1 && n <= p.longueur_d_onde.size() ? p.longueur_d_onde(n) : 0.0f; };
  float lambda = p.nb_patterns_shown == 1 ? wave_of(p.current_pattern) : wave_of(k0);
  const bool prf = p.fmt_prf != 0 && p.single_crystal_prf == 0;
  // The heading is chosen from the pattern's wavelength, before any reflection is read.
  if (lambda >= p.eps)
    lines.push_back(std::string(" number  2Theta(deg.)             d(\xC5)           Q(\xC5-1)   sin_Th/l (A-1)        ") +
                    (prf ? "1/d (A-1)        wave" : "i/d (A-1)        intensity"));
  else
    lines.push_back(" number  2Theta(deg.)        intensity");
  lines.push_back(std::string(110, '-'));
  const char* refusal = p.single_crystal_prf != 0 ? "! Option not available with single crystal data !"
                        : p.fmt_rietan != 0        ? "! Option not available with Rietan2000 data !"
                        : p.fmt_jana != 0          ? "! Option not available with Jana2000 data !"
                                                   : nullptr;
  if (refusal != nullptr) {
    refused = true;
    p.message_answer = kit::rw::message_box(refusal, "");
    return lines;
  }
  // 0 means that no column holds reflections, and the list then ends after its heading.
  const int r = p.fmt_prf != 0 ? 4 : p.osz_file_shown != 0 ? 5 : p.peaks_searched != 0 ? p.nb_patterns : 0;
  if (r < 1 || r > p.X.columns()) return lines;
  const int n = std::min(p.nombre_de_points(r), p.X.rows());
  for (int i = 1; i <= n; ++i) {
    if (p.nb_excluded_regions > 0) {
      int flag = 0;
      test_zone_exclue(i, r, flag);
      if (flag != 0) continue;
    }
    const float pos = p.X(i, r);
    if (pos < p.axis_x_origin || pos > p.axis_x_end) continue;
    float intensity = p.Y(i, r);
    // Here the intensity is the first profile parameter of the reflection rather than its Y value.
    if (p.osz_file_shown != 0 && i <= p.Profile_parameter.size()) intensity = p.Profile_parameter(i)(1);
    // The wavelength can differ between reflections, so it is read again for each one, and each
    // line chooses its long or short form from it.
    if (p.fmt_prf != 0 && i <= p.H_ref.size()) lambda = ref::wavelength(p.H_ref(i));
    std::string line;
    if (lambda >= p.eps) {
      // The position is 2Theta in degrees, so dividing by 360 instead of 180 gives Theta in
      // radians. For a position of 60 and a wavelength of 1.5, s is 0.5, d is 1.5, sin_Th/l is
      // 0.3333, Q is 4.1888 and 1/d is 0.6667.
      const float s = std::sin(static_cast<float>(pos * 3.14159265358979323846 / 360.0));
      const float dd = lambda / (2.0f * s);
      const float stl = s / lambda;
      const float q = static_cast<float>(4.0 * 3.14159265358979323846) * stl;
      // The last column holds the wavelength for this format and the intensity otherwise, matching
      // the two headings.
      line = ffmt("(1X,I3,6(1X,F16.5))", i, pos, dd, q, stl, 1.0f / dd, p.fmt_prf != 0 ? lambda : intensity);
    } else {
      line = ffmt("(1X,I3,2(1X,F16.5))", i, pos, intensity);
    }
    line.resize(std::min<std::size_t>(line.size(), 128));
    lines.push_back(trimmed(line));
  }
  return lines;
}

void display_liste_reflexions() {
  auto& p = vexmira_params;
  bool refused = false;
  const std::vector<std::string> lines = reflection_position_lines(refused);
  // The file is written before the refusal is tested, so after a refusal it holds just the
  // heading. In that case, or if the writing fails, a list window already open stays as it is.
  const bool written = write_list("reflections_positions.lst", lines);
  if (refused || !written) return;
  if (p.positions_list_window != 0 && kit::rw::window_exists(p.positions_list_window))
    kit::rw::destroy_window(p.positions_list_window);
  p.positions_list_window =
      show_file(macros::join_path(kit::rw::get_current_directory(), "reflections_positions.lst"),
                "Reflections positions list:", 0.30, 0.05, 0.65, 0.45);
  p.message_answer = kit::rw::message_box("! Position list is stored in the \"reflections_positions.lst\" file", "");
}

// The first matching data kind decides the title, and an empty one is returned when none matches
// or x_space is outside 1..5. The title must fit the lines that callers pass to
// affichage_info_reflexions, since nothing here compares the two.
std::string reflection_info_title() {
  const auto& p = vexmira_params;
  const int xs = p.x_space;
  if (p.fmt_prf != 0) {
    if (p.single_crystal_prf != 0) {
      if (p.plot_f2 != 0) return " number   F2obs        F2calc    (h k l)       phase    kx  ky  kz";
      if (p.plot_i_sinthl != 0) return " number   sinTheta/lambda       F2obs        F2calc    (h k l)       phase    kx  ky  kz";
      if (p.plot_flipping != 0) return " number   R+/-_obs     R+/-_calc ( h k l)       phase    kx  ky  kz";
    }
    static const char* const t[5] = {" number  Bragg position     (h k l)       phase    kx  ky  kz     wave_id",
                                     " number  Q (\xC5-1)            (h k l)       phase    kx  ky  kz",
                                     " number  d (\xC5)              (h k l)       phase    kx  ky  kz",
                                     " number  sinTheta/lambda    (h k l)       phase    kx  ky  kz",
                                     " number  1/d (\xC5-1)          (h k l)       phase    kx  ky  kz"};
    return xs >= 1 && xs <= 5 ? t[xs - 1] : "";
  }
  if (p.fmt_rietan != 0 || p.fmt_jana != 0 || p.fmt_cif != 0) {
    static const char* const t[5] = {" number  Bragg position     (h k l)       phase", " number  Q (\xC5-1)            (h k l)       phase",
                                     " number  d (\xC5)              (h k l)       phase", " number  sinTheta/lambda    (h k l)       phase",
                                     " number  1/d (\xC5-1)          (h k l)       phase"};
    std::string s = xs >= 1 && xs <= 5 ? t[xs - 1] : "";
    // The three extra columns are named only when column 4 holds points.
    if (p.fmt_cif != 0 && p.nombre_de_points(4) > 0) s = trimmed(s) + "     F2_obs     F2_calc     F_phase";
    return s;
  }
  if (p.whp_plot != 0) return " number  1/d (\xC5-1)          beta_star x1000      (h k l)";
  if (p.ass_plot != 0) return " number  beta*/d*2 (\xC5-1)    (beta*/d*)**2        (h k l)";
  if (p.bragg_labels_loaded != 0) return " number    Bragg_position   comment";
  return "";
}

namespace {
// window is the caller's own handle, updated here. It is opened for the first line and again if
// the user has closed it; otherwise the line is added to those already shown. The title is used
// only on opening, so a later change of plot kind does not alter an open window.
void info_line(int& window, const std::string& title, std::string_view line) {
  if (window == 0 || !kit::rw::window_exists(window)) {
    kit::rw::window_spec w;
    w.title = title;
    w.left = 0.40, w.top = 0.0, w.width = 0.57, w.height = 0.15;
    kit::rw::font_spec courier;
    // A fixed-pitch face keeps the columns of successive lines under each other.
    courier.face = "Courier";
    courier.size = 8;
    w.font = kit::rw::select_font(courier);
    w.scroll_text = true;
    window = kit::rw::create_window(w);
    if (window < 0) {
      // Back to 0 after a failure: this line is lost, but the next one tries to open the window
      // again.
      window = 0;
      return;
    }
    kit::rw::capture_mouse_events(window, drag_proc, kit::rw::mouse_text_mark);
  }
  kit::rw::write_scroll_line(window, line);
}
}  // namespace

void affichage_info_reflexions(std::string_view line) {
  info_line(vexmira_params.info_reflexions_window, reflection_info_title(), line);
}

// Uses a handle of its own, so this window and the one for the other reflections can be open
// together.
void affichage_info_reflexions_osz(std::string_view line) {
  info_line(vexmira_params.info_osz_window,
            " number  Bragg position     Integr_int.     FWHM(\xB0)        Eta         HG(\xB0)        HL(\xB0)     "
            "betaG(\xB0)     betaL(\xB0)      beta(\xB0)",
            line);
}

}  // namespace vexmira::drawing
