// The text windows that list the background points and the peaks found.
#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::drawing {
namespace {
auto& P() { return vexmira_params; }
int open_window(const char* title) {
  kit::rw::window_spec spec;
  spec.title = title;
  return kit::rw::create_window(spec);
}
float value(const array<float>& a, int i) { return i <= a.size() ? a(i) : 0.0f; }
}  // namespace

void write_background_window(int nb) {
  auto& p = P();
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
  p.nb_background_points = nb;
}

void write_peaks_window(int n) {
  auto& p = P();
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

}  // namespace vexmira::drawing
