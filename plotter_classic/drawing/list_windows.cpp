// The text windows that list the loaded files, the background points, the
// peaks found and the points selected.
#include <string>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::drawing {
namespace {
auto& P() { return vexmira_params; }
int open_window(const char* title) {
  const int win = open_text_window(title, 0.6, 0.05, 0.4, 0.3);
  // A window that could not be opened comes back as 0 and is turned into -1, the value the three
  // list writers below test for by its sign.
  return win == 0 ? -1 : win;
}
// An index past the end reads as 0, so a list shorter than the count still gives complete rows.
// The lower end is not checked: i starts at 1.
float value(const array<float>& a, int i) { return i <= a.size() ? a(i) : 0.0f; }
}  // namespace

void write_background_window(int nb) {
  auto& p = P();
  // The old window is destroyed first, so this list replaces the former one. The two writers below
  // append to an open window instead.
  if (p.background_window > 0 && kit::rw::window_exists(p.background_window)) kit::rw::destroy_window(p.background_window);
  p.background_window = open_window("Background points:");
  if (p.background_window >= 0) {
    kit::rw::write_scroll_line(p.background_window, " ");
    kit::rw::write_scroll_line(p.background_window, "!         background_position   background_value");
    for (int i = 1; i <= nb; ++i)
      kit::rw::write_scroll_line(p.background_window, macros::line_of(ffmt("(2X,I3,2(2X,F12.5))", i,
                                                                           value(p.background_X, i),
                                                                           value(p.background_Y, i))));
  }
  // The count is stored even when no window opened. It is the same field that the background
  // picking mode uses as its click counter.
  p.nb_background_points = nb;
}

void write_peaks_window(int n) {
  auto& p = P();
  // An open window is reused with its title, and the new table goes below what it already holds.
  if (p.peaks_window <= 0 || !kit::rw::window_exists(p.peaks_window))
    p.peaks_window = open_window("Automatic peaks search results: ");
  if (p.peaks_window < 0) return;
  kit::rw::write_scroll_line(p.peaks_window, " ");
  kit::rw::write_scroll_line(p.peaks_window, "! peak    peak_position   peak_intensity   background");
  for (int i = 1; i <= n; ++i)
    kit::rw::write_scroll_line(p.peaks_window,
                               macros::line_of(ffmt("(2X,I3,3(2X,F12.5))", i, value(p.position_pic, i),
                                                    value(p.intensite_pic, i), value(p.background_pic, i))));
}

void write_selected_points_window(int n) {
  auto& p = P();
  // This list shares peaks_window with the peak search. If that window is still open, the points
  // are appended to it under its old title.
  if (p.peaks_window <= 0 || !kit::rw::window_exists(p.peaks_window)) p.peaks_window = open_window("Points selection:");
  if (p.peaks_window < 0) return;
  kit::rw::write_scroll_line(p.peaks_window, " ");
  kit::rw::write_scroll_line(p.peaks_window, "! peak    peak_position   peak_intensity");
  for (int i = 1; i <= n; ++i)
    kit::rw::write_scroll_line(p.peaks_window, macros::line_of(ffmt("(2X,I3,2(2X,F12.5))", i, value(selected_x, i),
                                                                    value(selected_y, i))));
}

namespace {
// The title of the file information window by the abscissa and the data kind.
std::string file_infos_title(std::string& previous) {
  const auto& p = P();
  static const char* const kind_head[3] = {"Constant wavelength data: plot in ", "Time of flight data: plot in ",
                                           "Energy dispersive data: plot in "};
  // An abscissa outside 1 to 5 keeps the title of the last call, which is empty at the first one.
  if (p.x_space < 1 || p.x_space > 5) return previous;
  // The first flag set decides, in the order 2theta, time of flight, energy. With none set the
  // general title is used and remembered.
  const int kind = p.data_2theta != 0 ? 0 : p.data_in_tof != 0 ? 1 : p.data_in_energy != 0 ? 2 : -1;
  if (kind < 0) return previous = "Data file infos:";
  static const char* const measured[3] = {"2theta (deg.)", "t.o.f. (microsec.)", "energy (KeV)"};
  static const char* const other[4] = {"Q(A-1)", "d(A)", "sinTheta/lambda (A-1)", "1/d (A-1)"};
  // Abscissa 1 is the measured axis, which depends on the data kind; 2 to 5 pick the converted
  // axes by x_space - 2. Time of flight data with x_space 3 gives "Time of flight data: plot in
  // d(A) space".
  const std::string axis = p.x_space == 1 ? measured[kind] : other[p.x_space - 2];
  return previous = std::string(kind_head[kind]) + axis + (p.x_space == 1 ? " space:" : " space");
}
// The type text of a format from its table, cut to 22 characters.
std::string type_text(int format, bool profile, bool microstructure) {
  const auto& p = P();
  const array<file_kind>* table = nullptr;
  int entry = 0;
  // Each table is indexed from 1, so the offset of its format numbers is taken off: profile format
  // 100, microstructure format 201 and raw format 51 all become entry 1. The two flags are tested
  // before the number, because the number alone does not tell which table is meant.
  if (profile) table = &p.prof_fit_file, entry = format - 99;
  else if (microstructure) table = &p.MIC_file, entry = format - 200;
  else if (format >= 51) table = &p.vexmira_raw_data_file, entry = format - 50;
  else table = &p.vexmira_data_file, entry = format;
  // A format outside its table gives an empty type, and the row is still written.
  if (entry < 1 || entry > table->size()) return {};
  return std::string((*table)(entry).type.view().substr(0, 22));
}
std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }
}  // namespace

void display_file_infos() {
  auto& p = P();
  // The title outlives the call because file_infos_title falls back on it when the abscissa is out
  // of range.
  static std::string title;
  // The table is rebuilt in a new window at each call, so rows of files no longer loaded do not
  // remain.
  close_window(p.file_infos_window);
  kit::rw::font_spec courier;
  courier.face = "courier";
  courier.size = 8;
  p.file_infos_window =
      open_text_window(file_infos_title(title), 0.1, 0.0, 0.8, 0.15, kit::rw::select_font(courier));
  const int w = p.file_infos_window;
  // open_text_window is called directly here, so failure shows as 0 and not as the -1 of
  // open_window.
  if (w == 0) return;
  kit::rw::write_scroll_line(w, macros::line_of(ffmt("(6X,A,5X,A,13X,A,11X,A,3(13X,A))", "File_name", "data_format",
                                                     "points", "Ymin", "Ymax", "Xmin", "Xmax")));
  kit::rw::write_scroll_line(w, "   ");
  const bool profile = p.profile_plot != 0, mic = microstructure_plot != 0;
  for (int i = 1; i <= p.nb_patterns && i <= p.nombre_de_points.size(); ++i) {
    const auto& f = p.data_file_features(i);
    const int n = p.nombre_de_points(i);
    // The cuts to 12 and 22 characters match the A12 and A22 fields of the row formats below.
    const std::string name = cut(f.name.view(), 12), type = type_text(f.format, profile, mic);
    const float ymin = value(p.Ymin, i), ymax = value(p.Ymax, i), xmin = value(p.Xmin, i), xmax = value(p.Xmax, i);
    std::string line;
    if (profile || mic) {
      line = ffmt("(1X,I3,2X,A12,2X,A22,2X,I6,4(2X,F15.5))", i, name, type, n, ymin, ymax, xmin, xmax);
    } else {
      // Plain data rows end with a fifth number, the sum of the ordinates. The second bound keeps
      // the loop inside the column when the stored count is larger than the array.
      float sum = 0;
      for (int j = 1; j <= n && j <= p.Y.rows(); ++j) sum += p.Y(j, i);
      line = ffmt("(1X,I3,2X,A12,2X,A22,2X,I6,5(2X,F15.5))", i, name, type, n, ymin, ymax, xmin, xmax, sum);
    }
    kit::rw::write_scroll_line(w, macros::line_of(line));
  }
}

}  // namespace vexmira::drawing
