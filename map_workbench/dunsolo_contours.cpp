// dunsolo_contours: levels and contour lines.
#include "map_workbench/dunsolo_contours.h"

#include <algorithm>

#include "kit/draw/chart.h"
#include "kit/draw/draw.h"
#include "map_workbench/dunsolo_parametros.h"

namespace dunsolo {

namespace chart = kit::chart;
namespace draw = kit::draw;

// The tests run in order of precedence: a summed section wins over a user range, which wins over
// the range held from the map. span_of starts with the bounds reversed, so the first number
// replaces both. An empty vector leaves lo above hi, and a NaN is skipped because its comparisons
// are false.
void contour_range(float& lo, float& hi) {
  const plot_state& p = plot;
  auto span_of = [&](const std::vector<float>& v) {
    lo = 3.40282E+38f;
    hi = -3.40282E+38f;
    for (float x : v) {
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  };
  if (p.sum_on) {
    span_of(p.section);
  } else if (p.levels_user) {
    const std::array<float, 2>& r = p.levels_sigma ? p.level_range_sig : p.level_range;
    lo = r[0];
    hi = r[1];
  } else if (maps.rho_range_held) {
    lo = maps.rho_cell_min;
    hi = maps.rho_cell_max;
  } else {
    span_of(maps.rho);
  }
}

// With lo = 0, hi = 8 and n = 3 the step is 8 / 4 = 2 and the levels are 2, 4 and 6.
std::vector<float> contour_levels(float lo, float hi, int n) {
  std::vector<float> l;
  // In double: hi - lo of two finite floats may not fit a float.
  for (int i = 1; i <= n; ++i)
    l.push_back(static_cast<float>(lo + i * (static_cast<double>(hi) - lo) / (n + 1)));
  return l;
}

void draw_contour_lines(double x1, double y1, double x2, double y2) {
  const plot_state& p = plot;
  const int view = p.view_dir < 1 || p.view_dir > 3 ? 1 : p.view_dir;
  // View 1 puts axis 0 across and axis 1 up, view 2 takes axes 1 and 2, and view 3 wraps round to
  // axes 2 and 0.
  const std::size_t ah = static_cast<std::size_t>(view - 1), av = static_cast<std::size_t>(view % 3);
  chart::frame f;
  f.x1 = x1, f.y1 = y1, f.x2 = x2, f.y2 = y2;
  f.xmin = p.sec_min[ah], f.xmax = p.sec_max[ah];
  f.ymin = p.sec_min[av], f.ymax = p.sec_max[av];
  f.border = false;
  f.title_justify = 'N';
  chart::begin(f);
  // The frame is begun before this test, so a section too small to contour still sets it up.
  if (p.section_h < 2 || p.section_v < 2) return;
  chart::grid g;
  g.nx = p.section_h;
  g.ny = p.section_v;
  // The section must hold at least nx * ny values; values past that are left out.
  g.z.assign(p.section.begin(), p.section.begin() + static_cast<std::ptrdiff_t>(g.nx) * g.ny);
  g.x0 = f.xmin, g.x1 = f.xmax, g.y0 = f.ymin, g.y1 = f.ymax;
  float lo = 0, hi = 0;
  contour_range(lo, hi);
  // The clamp keeps at least one level and bounds the index into level_style below.
  const int n = std::clamp(p.nlevels, 1, n_levels_max);
  const std::vector<float> l = contour_levels(lo, hi, n);
  std::vector<double> levels(l.begin(), l.end());
  std::vector<chart::rgb> colours;
  std::vector<int> styles;
  for (int i = 0; i < n; ++i) {
    colours.push_back(draw::palette(p.level_style[static_cast<std::size_t>(i)].colour));
    styles.push_back(p.level_style[static_cast<std::size_t>(i)].type);
  }
  chart::contour(g, levels, colours, styles);
}

}  // namespace dunsolo
