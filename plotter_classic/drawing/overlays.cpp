// What the measurements draw over the plot now on the screen, without a
// redraw: the integrated area of a peak, and pattern slots drawn again.
#include <algorithm>
#include <vector>

#include "kit/draw/draw.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/shell/shell.h"

namespace vexmira::drawing {
namespace {
namespace d = kit::draw;
// Paints extra shapes over the plot already on the screen, between restart_autopaint and
// end_autopaint. Data values become pixels through get_coord_pixel, and if painting cannot be
// restarted nothing is drawn and no shared value changes.
d::point at(float x, float y) {
  float px = 0, py = 0;
  get_coord_pixel("X", x, px);
  get_coord_pixel("Y", y, py);
  return {px, py};
}
}  // namespace

void filled_polygone(int pattern, int count, int i1, int i2, float yb1, float yb2) {
  auto& p = vexmira_params;
  if (pattern < 1 || pattern > p.nombre_de_points.size() || count < 2 || i1 < 1 || i2 > p.nombre_de_points(pattern))
    return;
  if (!d::restart_autopaint(menu_module.main_window)) return;
  const float x1 = p.X(i1, pattern), x2 = p.X(i2, pattern);
  std::vector<d::point> ring;
  ring.reserve(static_cast<std::size_t>(count) + 2);
  for (int i = i1; i <= i2; ++i) ring.push_back(at(p.X(i, pattern), p.Y(i, pattern)));
  // The ring follows the curve from i1 to i2 and comes back through (x2, yb2) and (x1, yb1), so
  // the filled area closes on the baseline.
  ring.push_back(at(x2, yb2));
  ring.push_back(at(x1, yb1));
  get_plot_features(pattern);
  d::colour(p.cur_colour);
  d::fill(d::fill_kind::solid);
  d::polygon(ring);
  d::fill(d::fill_kind::outline);
  d::end_autopaint();
}

void draw_patterns_over(int first, int last) {
  auto& p = vexmira_params;
  if (!d::restart_autopaint(menu_module.main_window)) return;
  const int f = p.draw_first, l = p.draw_last, s = p.draw_step;
  // The drawing range is shared state: it is set for this one trace and put back afterwards.
  p.draw_first = first, p.draw_last = last, p.draw_step = 1;
  trace_des_points();
  p.draw_first = f, p.draw_last = l, p.draw_step = s;
  d::end_autopaint();
}

}  // namespace vexmira::drawing
