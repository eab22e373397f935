// menu_plot_draw: the section drawing of the plot window (plot kinds 1 to 3):
// the section and its geometry, levels and styles, the three kinds, the frame,
// the oblique mask and the legend, and the copy to the window.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "kit/draw/chart.h"
#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "map_workbench/dunsolo_contours.h"
#include "map_workbench/dunsolo_operations.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/dunsolo_sections.h"
#include "map_workbench/menu_plot.h"
#include "atoms/atom_module.h"

namespace dunsolo {

namespace gui = kit::gui;
namespace draw = kit::draw;
namespace chart = kit::chart;

namespace {

// The tolerance, in the units of whatever is compared, below which two coordinates count as equal;
// draw_atoms also widens the upper bounds of its box by it.
constexpr float eps = 0.0001f;
// What last_geometry hands out. draw_plot_pg clears it before checking for grid points, so an
// empty map leaves default values here, while a missing bitmap leaves those of the previous
// drawing.
plot_geometry geo;

// Axis 0 gives the x limits and 1 the y limits; other values fall through to z.
const std::array<float, 2>& limit(int axis) { return axis == 0 ? maps.xlim : axis == 1 ? maps.ylim : maps.zlim; }

std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  // A text of blanks alone has no first position and gives an empty string. Past this test a last
  // position exists too, so the length below is at least 1.
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The pen of a level's line type: 1 solid, 2 dots, 3 dashes, 4 dot and dash
// (0, the default, solid).
draw::dash dash_of(int type) {
  switch (type) {
    case 2: return draw::dash::dot;
    case 3: return draw::dash::dash;
    case 4: return draw::dash::dash_dot;
    default: return draw::dash::solid;
  }
}

// Draws in the target's pixels (y down) until the next area.
void pixel_units(const draw::mapping& m) {
  draw::area(0, 0, 1, 1);
  draw::units(0, 0, m.width, m.height, draw::axis::down);
}

draw::text_style frame_font(double angle = 0, char justify = 'C') {
  return draw::text_style{103, 0.009, 0.026, 0, 0, angle, justify, 'M'};
}

// Kind 3's scales along the surface's edges: across (the section's vertical
// axis, the surface's x) and depth (its horizontal axis), with the eleven tick
// positions of the horizontal axis, and the density scale in palette entry 60.
void surface_frame(const chart::view& v, float lo, float hi, int ah, int av, bool labels) {
  const plot_state& p = plot;
  const draw::rgb fore = draw::palette(120);
  draw::area(0, 0, 1, 1);
  draw::units(0, 0, 1, 1);
  draw::colour(fore);
  auto line = [](chart::point a, chart::point b) { draw::line(a, b); };
  line(chart::surface_point(v, 0, 0, 0), chart::surface_point(v, 1, 0, 0));
  line(chart::surface_point(v, 1, 0, 0), chart::surface_point(v, 1, 1, 0));
  const float across0 = p.sec_min[1], across1 = p.sec_max[1], depth0 = p.sec_min[0], depth1 = p.sec_max[0];
  draw::font(frame_font());
  for (int k = 1; k <= 11; ++k) {
    // One value t serves both edges: it steps by tenths from the top of the horizontal range to
    // its bottom. With a horizontal range of 0 to 1 and a vertical one of 0 to 0.5, t = 0.8 gives
    // f = 1.6 on the across edge and is skipped there, while t = 0.5 gives f = 1 and marks its
    // end.
    const float t = p.sec_max[0] - static_cast<float>(k - 1) * 0.1f * (p.sec_max[0] - p.sec_min[0]);
    const std::string n = trimmed(real_field(t, 5, 1));
    // A range without width would divide by zero, so such an edge goes without ticks; the depth
    // edge has the same guard.
    if (std::fabs(across1 - across0) > eps) {
      const double f = (t - across0) / (across1 - across0);
      // The small margin keeps the end ticks when rounding puts f just outside 0 to 1.
      if (f >= -1e-6 && f <= 1 + 1e-6) {
        const chart::point q = chart::surface_point(v, f, 0, 0);
        draw::line(q, {q.x, q.y - 0.01});
        draw::text({q.x, q.y - 0.03}, n);
      }
    }
    if (std::fabs(depth1 - depth0) > eps) {
      const double f = (t - depth0) / (depth1 - depth0);
      if (f >= -1e-6 && f <= 1 + 1e-6) {
        const chart::point q = chart::surface_point(v, 1, f, 0);
        draw::line(q, {q.x + 0.01, q.y});
        draw::text({q.x + 0.035, q.y}, n);
      }
    }
  }
  draw::colour(draw::palette(60));
  const chart::point z0 = chart::surface_point(v, 0, 0, 0), z1 = chart::surface_point(v, 0, 0, 1);
  draw::line(z0, z1);
  draw::font(frame_font(0, 'R'));
  // Five marks at the quarters of the line from z0 to z1, numbered by the same fraction of lo to
  // hi: with lo 0 and hi 8 they read 0, 2, 4, 6 and 8.
  for (int k = 0; k <= 4; ++k) {
    const chart::point q{z0.x + (z1.x - z0.x) * k / 4.0, z0.y + (z1.y - z0.y) * k / 4.0};
    draw::line(q, {q.x - 0.01, q.y});
    draw::text({q.x - 0.015, q.y}, trimmed(real_field(lo + (hi - lo) * static_cast<float>(k) / 4.0f, 10, 2)));
  }
  draw::colour(fore);
  if (!labels) return;
  static const char* names[3] = {"x/a", "y/b", "z/c"};
  draw::font(frame_font());
  const chart::point a = chart::surface_point(v, 0.3, 0, 0), d = chart::surface_point(v, 1, 0.3, 0);
  // The across edge takes the name of av and the depth edge that of ah, because the surface is
  // drawn from a transposed section.
  draw::text({a.x, a.y - 0.07}, names[av]);
  draw::text({d.x + 0.08, d.y}, names[ah]);
  const chart::point z = chart::surface_point(v, 0, 0, 0.7);
  draw::font(frame_font(90, 'C'));
  draw::text({z.x - 0.08, z.y}, "Density");
  draw::font(frame_font());
}

}  // namespace

const plot_geometry& last_geometry() { return geo; }

void draw_plot_pg() {
  plot_state& p = plot;
  map_store& m = maps;
  // The picture is built in the bitmap and copied to window 0 at the end, so without a bitmap the
  // function leaves before it touches the palette or the plot state.
  if (!draw::bitmap_exists(p.plot_bmp) || !draw::select(draw::bitmap(p.plot_bmp))) return;
  draw::area(0, 0, 1, 1);
  // Entries 0 and 120 carry the background and foreground for the helpers: reform_contour paints
  // with 0, m_border and draw_atoms write with 120. They must be set before the clear and before
  // those calls.
  draw::palette(0, p.back_colour);
  draw::palette(120, p.fore_colour);
  draw::clear();
  const int view = p.view_dir < 1 || p.view_dir > 3 ? 1 : p.view_dir;
  // The axes turn in a cycle: view 1 has x across, y up and z as the normal; view 2 has y, z and
  // x; view 3 has z, x and y. draw_atoms and fourier_masciisave repeat these formulas and must
  // agree with them.
  const int ah = view - 1, av = view % 3, an = (view + 1) % 3;
  const int gh = m.ngrid[static_cast<std::size_t>(ah)], gv = m.ngrid[static_cast<std::size_t>(av)],
            gn = m.ngrid[static_cast<std::size_t>(an)];
  geo = plot_geometry{};
  // A map without grid points along an axis has no section to show.
  if (gh < 1 || gv < 1 || gn < 1 || m.rho.empty()) {
    // The cleared bitmap is still copied, so an earlier section does not stay on show.
    if (draw::select(draw::window(0))) draw::bitmap_put(p.plot_bmp, draw::window(0));
    return;
  }

  // 2. The view's bounds along (horizontal, vertical, normal).
  if (!p.plane_on) {
    const int axes[3] = {ah, av, an};
    for (int i = 0; i < 3; ++i) {
      const std::array<float, 2>& l = limit(axes[i]);
      // The sec_ arrays are indexed by role (horizontal, vertical, normal), not by x, y, z. With a
      // plane on, this block is skipped and they keep their former values.
      p.sec_min[static_cast<std::size_t>(i)] = l[0];
      p.sec_max[static_cast<std::size_t>(i)] = l[1];
      // The step is the range over the number of intervals: 0 to 1 with 50 grid points gives 0.02.
      p.sec_step[static_cast<std::size_t>(i)] =
          std::fabs(l[1] - l[0]) / static_cast<float>(m.ngrid[static_cast<std::size_t>(axes[i])]);
    }
  }
  // One point more than there are intervals, so that both ends of the range belong to the section.
  int n_h = gh + 1, n_v = gv + 1;

  // 3. The window and the room the plot may take.
  const draw::size ws = draw::target_size(draw::bitmap(p.plot_bmp));
  // At least one pixel each way, since both are divisors further down.
  const double W = std::max(1, ws.width), H = std::max(1, ws.height);
  // With the legend on, the plot reaches at most 0.45 + 0.34 = 0.79 of the width, which leaves the
  // key at 0.85 clear.
  const double Wf = (p.legends_on ? 0.68 : 0.75) * W, Hf = 0.68 * H, centre = p.legends_on ? 0.45 : 0.5;

  // 4, 5. The outline of a plane or an oblique section.
  const bool oblique = !p.plane_on && m.oblique_view[static_cast<std::size_t>(view - 1)] != 0;
  geo.oblique = oblique;
  std::array<float, 8> c{};
  if (p.plane_on) {
    const auto& b = p.plane_box;
    // Corners run (min, min), (min, max), (max, max), (max, min). The oblique and plain cases keep
    // this order, and m_border and reform_contour depend on it to know which edge is which.
    c = {b[0], b[2], b[0], b[3], b[1], b[3], b[1], b[2]};
    geo.bbox = b;
  } else if (oblique) {
    // The same axis as an: p.layer is indexed by the normal axis, z for view 1, x for view 2 and y
    // for view 3.
    const std::size_t la = view == 2 ? 0 : view == 3 ? 1 : 2;
    // Layers count from 1, and layer 1 lies on the lower bound: from 0 with a step of 0.02, layer
    // 6 is at 0.1.
    const float t = p.sec_min[2] + static_cast<float>(p.layer[la] - 1) * p.sec_step[2];
    const float hs[4] = {p.sec_min[0], p.sec_min[0], p.sec_max[0], p.sec_max[0]};
    const float vs[4] = {p.sec_min[1], p.sec_max[1], p.sec_max[1], p.sec_min[1]};
    for (int k = 0; k < 4; ++k) {
      std::array<float, 3> f{}, o{};
      f[static_cast<std::size_t>(ah)] = hs[k];
      f[static_cast<std::size_t>(av)] = vs[k];
      f[static_cast<std::size_t>(an)] = t;
      // The corners are converted as full three-dimensional points, and the two in-plane
      // components are kept. An angle between the axes thus shows as a slanted outline.
      frac2orth(f[0], f[1], f[2], o[0], o[1], o[2]);
      c[static_cast<std::size_t>(2 * k)] = o[static_cast<std::size_t>(ah)];
      c[static_cast<std::size_t>(2 * k + 1)] = o[static_cast<std::size_t>(av)];
    }
    // 1 means that corners 1 and 2 share their x (an upright left edge), 2 that corners 1 and 4
    // share their y (a level bottom edge). When both hold, the later test wins and gives 2;
    // reform_contour picks its triangles by this number.
    geo.skew = 0;
    if (std::fabs(c[0] - c[2]) <= eps) geo.skew = 1;
    if (std::fabs(c[1] - c[7]) <= eps) geo.skew = 2;
    const float xmin = std::min({c[0], c[2], c[4], c[6]}), xmax = std::max({c[0], c[2], c[4], c[6]});
    const float ymin = std::min({c[1], c[3], c[5], c[7]}), ymax = std::max({c[1], c[3], c[5], c[7]});
    geo.bbox = {xmin, xmax, ymin, ymax};
    // Minimum, step and maximum, first across and then up. An oblique section has 2n - 1 points a
    // side, hence 2n - 2 steps: with n_h = 51 there are 101 points and 100 steps.
    // fourier_masciisave reads its origins and steps from here.
    p.sec_cart = {xmin, std::fabs(xmax - xmin) / static_cast<float>(2 * n_h - 2), xmax,
                  ymin, std::fabs(ymax - ymin) / static_cast<float>(2 * n_v - 2), ymax};
  } else {
    c = {p.sec_min[0], p.sec_min[1], p.sec_min[0], p.sec_max[1], p.sec_max[0], p.sec_max[1], p.sec_max[0], p.sec_min[1]};
  }
  geo.corners = c;

  // 6. One scale in both directions; the plot area in fractions of the window.
  double dx = 0, dy = 0;
  if (p.plane_on || oblique) {
    dx = geo.bbox[1] - geo.bbox[0];
    dy = geo.bbox[3] - geo.bbox[2];
  } else {
    // Fractions are multiplied by the cell edges, so that one scale for both directions keeps the
    // true proportions; the bounding boxes above need no such factor.
    const vec3f& L = job.job_cell.cell_lengths;
    dx = std::fabs(p.sec_max[0] - p.sec_min[0]) * L[static_cast<std::size_t>(ah)];
    dy = std::fabs(p.sec_max[1] - p.sec_min[1]) * L[static_cast<std::size_t>(av)];
  }
  // Written as a negation so that a NaN is replaced as well as a zero.
  if (!(dx > 0)) dx = 1;
  if (!(dy > 0)) dy = 1;
  // The tighter direction sets the scale. For a window of 1000 by 800 without legends, Wf is 750
  // and Hf 544; a section of 10 by 8 gives min(75, 68) = 68, and hx = hy = 0.34, so the area runs
  // from 0.16 to 0.84 both ways.
  const double s = std::min(Wf / dx, Hf / dy);
  const double hx = 0.5 * dx * s / W, hy = 0.5 * dy * s / H;
  geo.area = {centre - hx, 0.5 - hy, centre + hx, 0.5 + hy};

  // 7. The section array.
  std::size_t count = p.plane_on ? 2500u
                      : oblique  ? static_cast<std::size_t>(2 * n_h - 1) * static_cast<std::size_t>(2 * n_v - 1)
                                 : static_cast<std::size_t>(n_h) * static_cast<std::size_t>(n_v);
  // Filled with zeros because the layers are added onto it; without this a redraw would pile up on
  // the last section.
  p.section.assign(count, 0.0f);
  p.section_h = p.plane_on ? 50 : oblique ? 2 * n_h - 1 : n_h;
  p.section_v = p.plane_on ? 50 : oblique ? 2 * n_v - 1 : n_v;

  // 8. The ranges of layers: the current layer, or each summed range's layers
  // from nint((c - sec_min) / sec_step) + 1, within 1 .. n + 1.
  if (!p.sum_on) p.n_sum = 1;
  const int current = p.layer[static_cast<std::size_t>(view == 2 ? 0 : view == 3 ? 1 : 2)];
  for (int k = 0; k < p.n_sum && k < 2; ++k) {
    int first = current, last = current;
    if (p.sum_on) {
      // A zero step would divide by zero, so 1 stands in for it.
      const float st = p.sec_step[2] > 0 ? p.sec_step[2] : 1.0f;
      // With sec_min 0 and a step of 0.02, a bound of 0.1 gives round(5) + 1 = layer 6.
      first = static_cast<int>(std::round((p.sum_from[static_cast<std::size_t>(k)] - p.sec_min[2]) / st)) + 1;
      last = static_cast<int>(std::round((p.sum_to[static_cast<std::size_t>(k)] - p.sec_min[2]) / st)) + 1;
      // The clamp keeps the layer index inside the extended map, which has gn + 1 layers along the
      // normal.
      first = std::clamp(first, 1, gn + 1);
      last = std::clamp(last, 1, gn + 1);
    }
    geo.first[static_cast<std::size_t>(k)] = first;
    geo.last[static_cast<std::size_t>(k)] = last;
    // 9. The layers added into the section.
    if (p.plane_on) {
      // The test on k keeps a second range from making the plane's section twice.
      if (k == 0) oriented_section();  // its 50 x 50 points, summed along the normal itself
      continue;
    }
    // A range whose first layer is above its last adds nothing, and a layer that lies in both
    // ranges is added twice.
    for (int l = first; l <= last; ++l) {
      if (oblique) {
        int mh = 0, mv = 0;
        carga_seccion_rec(l, mh, mv);
        continue;
      }
      const std::size_t ex = static_cast<std::size_t>(m.ngrid[0]) + 1, ey = static_cast<std::size_t>(m.ngrid[1]) + 1;
      // Indices count from 1, x runs fastest, and each axis holds one point more than its grid.
      // With 50 points along x, ext(2, 3, 1) reads element 1 + 51 * 2 = 103.
      auto ext = [&](int i, int j, int k3) {
        return m.rho_ext[static_cast<std::size_t>(i - 1) + ex * static_cast<std::size_t>(j - 1) +
                         ex * ey * static_cast<std::size_t>(k3 - 1)];
      };
      for (int j = 1; j <= n_v; ++j)
        for (int i = 1; i <= n_h; ++i) {
          // i runs along the horizontal axis, j along the vertical and l along the normal, put
          // into x, y, z order: for view 3 the horizontal is z, the vertical x and the normal y.
          const float v = view == 1 ? ext(i, j, l) : view == 2 ? ext(l, i, j) : ext(j, l, i);
          p.section[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(n_h) * static_cast<std::size_t>(j - 1)] += v;
        }
    }
  }
  // From here on the sizes are those of the array, which differ from grid + 1 for a plane (50) and
  // for an oblique section (2n - 1).
  n_h = p.section_h;
  n_v = p.section_v;
  geo.n_h = n_h;
  geo.n_v = n_v;

  // 10, 11. Levels.
  float lo = 0, hi = 0;
  contour_range(lo, hi);
  // At least one level, because colours.front() and colours.back() below need a colour to return.
  const int nl = std::clamp(p.nlevels, 1, n_levels_max);
  const std::vector<float> lv = contour_levels(lo, hi, nl);
  // geo.levels is a fixed array of 20, so lv must not be longer; the loops below index levels up
  // to nl, so it must not be shorter than nl either.
  std::copy(lv.begin(), lv.end(), geo.levels.begin());
  std::vector<double> levels(lv.begin(), lv.end());
  std::vector<draw::rgb> colours;
  for (int i = 0; i < nl; ++i) colours.push_back(draw::palette(p.level_style[static_cast<std::size_t>(i)].colour));

  // 12, 13. The plot and its units.
  chart::frame f;
  f.x1 = geo.area[0], f.y1 = geo.area[1], f.x2 = geo.area[2], f.y2 = geo.area[3];
  if (p.plane_on || oblique) {
    f.xmin = geo.bbox[0], f.xmax = geo.bbox[1], f.ymin = geo.bbox[2], f.ymax = geo.bbox[3];
  } else {
    f.xmin = p.sec_min[0], f.xmax = p.sec_max[0], f.ymin = p.sec_min[1], f.ymax = p.sec_max[1];
  }
  // A range without width is opened to 1, so that the units have an extent.
  if (!(f.xmax != f.xmin)) f.xmax = f.xmin + 1;
  if (!(f.ymax != f.ymin)) f.ymax = f.ymin + 1;
  f.border = false;
  f.title_justify = 'N';
  geo.units = {f.xmin, f.xmax, f.ymin, f.ymax};
  geo.width = static_cast<int>(W);
  geo.height = static_cast<int>(H);
  chart::begin(f);
  chart::grid g;
  g.nx = n_h;
  g.ny = n_v;
  g.z.assign(p.section.begin(), p.section.begin() + static_cast<std::ptrdiff_t>(n_h) * n_v);
  g.x0 = f.xmin, g.x1 = f.xmax, g.y0 = f.ymin, g.y1 = f.ymax;
  const draw::rgb fore = p.fore_colour;

  // 14. The drawing.
  // The kit's surface turns from a view straight along its depth axis; the
  // plot state's rotation counts from a view 135 degrees further, so that the
  // default of -90 shows the surface from a corner.
  const chart::view sv{p.surf_rotation + 135.0, p.surf_elevation};
  if (p.plot_kind == 3) {
    // The section is transposed: its vertical index j becomes the surface's x and its horizontal
    // index i the depth. surface_frame places its scales on the same arrangement, so the two must
    // change together.
    chart::grid t;
    t.nx = n_v;
    t.ny = n_h;
    t.z.resize(g.z.size());
    for (int j = 0; j < n_v; ++j)
      for (int i = 0; i < n_h; ++i)
        t.z[static_cast<std::size_t>(j) + static_cast<std::size_t>(n_v) * static_cast<std::size_t>(i)] =
            g.z[static_cast<std::size_t>(i) + static_cast<std::size_t>(n_h) * static_cast<std::size_t>(j)];
    t.x0 = p.sec_min[1], t.x1 = p.sec_max[1], t.y0 = p.sec_min[0], t.y1 = p.sec_max[0];
    // Levels divide the densities into one band more than their number; the band under the first
    // level takes the first colour again.
    std::vector<draw::rgb> by_level{colours.front()};
    by_level.insert(by_level.end(), colours.begin(), colours.end());
    chart::surface(t, sv, colours.front(), colours.back(), -1, levels, by_level);
  } else {
    if (p.plot_kind == 2) {
      // Here the band under the first level takes the background, so five levels use six fills.
      std::vector<draw::rgb> fills{p.back_colour};
      fills.insert(fills.end(), colours.begin(), colours.end());
      chart::filled_contour(g, levels, fills, 10);
    } else {
      // Contour lines are held inside the plot area. Each level sets its own colour and pen, with
      // a width limited to 1 to 5 pixels.
      draw::clip(true);
      for (int i = 0; i < nl; ++i) {
        const level_style_t& st = p.level_style[static_cast<std::size_t>(i)];
        draw::colour(colours[static_cast<std::size_t>(i)]);
        draw::pen(std::clamp(st.width, 1, 5), draw::width_unit::pixels, dash_of(st.type));
        for (const auto& line : chart::contour_lines(g, levels[static_cast<std::size_t>(i)])) draw::polyline(line);
      }
      // The plain pen comes back before the atoms and the frame, which would otherwise take the
      // last level's dashes.
      draw::pen(1);
      draw::clip(false);
    }
    // Atoms go on the flat kinds and not on the surface. draw_atoms works in the units now in
    // force, so it has to run before the frame changes them.
    if (p.atoms_on) draw_atoms();
    // The mask comes after the contours and atoms, to cover what they left outside the slanted
    // outline, and before the frame, which must stay visible.
    if (oblique) reform_contour(c, geo.skew);
  }

  // 15. The frame.
  static const char* names[3] = {"x/a", "y/b", "z/c"};
  draw::colour(fore);
  draw::font(frame_font());
  if (p.plot_kind == 3) {
    surface_frame(sv, lo, hi, ah, av, !p.plane_on);
  } else if (p.plane_on || oblique) {
    // m_border converts the corners through the current mapping, so the chart's units are set
    // again first.
    chart::begin(f);
    m_border(c);
    if (oblique) {
      // m_border leaves the target in pixel units, so the frame is begun once more before the
      // labels are placed.
      chart::begin(f);
      chart::x_label(names[ah], 0.65, "C", fore);
      chart::y_label(names[av], "C9", fore);
    }
  } else {
    // The frame was begun without a border while the data were drawn; beginning it again with one
    // puts the outline over the contours.
    f.border = true;
    f.border_colour = fore;
    chart::begin(f);
    chart::axis_style ax;
    ax.colour = fore;
    ax.font = frame_font();
    ax.font.vertical = 'T';
    chart::x_axis(ax);
    ax.font.justify = 'R';
    ax.font.vertical = 'M';
    chart::y_axis(ax);
    chart::x_label(names[ah], 0.65, "C", fore);
    chart::y_label(names[av], "C9", fore);
  }

  // 16. The legend, the copy to the window.
  draw::fill(draw::fill_kind::outline);
  if (p.legends_on) plot_legends(geo.levels, nl);
  draw::font(draw::text_style{});
  if (draw::select(draw::window(0))) draw::bitmap_put(p.plot_bmp, draw::window(0));
  show_message_bar();
}

void draw_atoms() {
  plot_state& p = plot;
  // The list of atoms in the cell is made on the first drawing and reused until cell_atoms_made is
  // cleared, so a change to the atoms must clear that flag to show up here.
  if (!p.cell_atoms_made) {
    atlist1_extencell_atlist2(job.job_spg, maps.map_atoms, p.cell_atoms, true);
    p.cell_atoms_made = true;
  }
  const int view = p.view_dir < 1 || p.view_dir > 3 ? 1 : p.view_dir;
  const int ah = view - 1, av = view % 3, an = (view + 1) % 3;
  const bool oblique = !p.plane_on && maps.oblique_view[static_cast<std::size_t>(view - 1)] != 0;
  const int index = p.layer[static_cast<std::size_t>(view == 2 ? 0 : view == 3 ? 1 : 2)];
  // The box (fractions along x, y, z, or u, v, w of the plane) and translations.
  std::array<float, 3> lo{}, hi{};
  // For a plane these bounds stand: 27 copies of an atom are tried, the cell and its neighbours.
  std::array<int, 3> t0{-1, -1, -1}, t1{1, 1, 1};
  float section_at = 0;
  if (p.plane_on) {
    // In the plane's own coordinates: the box of the section, and 0.1 to either side of it along
    // the normal.
    lo = {p.plane_box[0], p.plane_box[2], p.plane_shift - 0.1f};
    hi = {p.plane_box[1], p.plane_box[3], p.plane_shift + 0.1f};
    section_at = p.plane_shift;
  } else {
    lo[static_cast<std::size_t>(ah)] = p.sec_min[0];
    hi[static_cast<std::size_t>(ah)] = p.sec_max[0];
    lo[static_cast<std::size_t>(av)] = p.sec_min[1];
    hi[static_cast<std::size_t>(av)] = p.sec_max[1];
    if (p.sum_on) {
      lo[static_cast<std::size_t>(an)] = p.sum_input[0];
      hi[static_cast<std::size_t>(an)] = p.sum_input[1];
    } else {
      // One layer step to either side of the current layer: from 0 with a step of 0.02, layer 6
      // takes atoms from 0.08 to 0.12 around 0.1.
      lo[static_cast<std::size_t>(an)] = p.sec_min[2] + p.sec_step[2] * static_cast<float>(index - 2);
      hi[static_cast<std::size_t>(an)] = p.sec_min[2] + p.sec_step[2] * static_cast<float>(index);
    }
    section_at = p.sec_min[2] + p.sec_step[2] * static_cast<float>(index - 1);
    const std::array<const std::array<float, 2>*, 3> lims{&maps.xlim, &maps.ylim, &maps.zlim};
    for (std::size_t a = 0; a < 3; ++a) {
      // Limits of 0 to 1 give translations -1 to 1. An atom at x = 0 is then accepted at both 0
      // and 1, and so appears on both edges.
      t0[a] = static_cast<int>(std::round((*lims[a])[0])) - 1;
      t1[a] = static_cast<int>(std::round((*lims[a])[1]));
    }
  }
  // Atoms exactly on the upper edge would otherwise be lost to rounding.
  for (float& h : hi) h += eps;
  const draw::mapping mp = draw::current_mapping();
  const double px_w = (mp.ax2 - mp.ax1) * mp.width;
  // A radius of 15 pixels turned into the plot's horizontal units: a range of 1 over 600 pixels
  // gives 0.025.
  const double radius = px_w > 0 ? 15.0 * std::fabs(mp.ux2 - mp.ux1) / px_w : 0;
  draw::clip(true);
  for (int i = 1; i <= p.cell_atoms.natoms; ++i) {
    const atom_type& at = p.cell_atoms(i);
    const std::string label = trimmed(at.label.str());
    std::string upper = label;
    // The cast to unsigned char is required, as toupper is undefined for negative values.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (!p.peaks_on && upper.rfind("PK", 0) == 0) continue;
    for (int tx = t0[0]; tx <= t1[0]; ++tx)
      for (int ty = t0[1]; ty <= t1[1]; ++ty)
        for (int tz = t0[2]; tz <= t1[2]; ++tz) {
          const std::array<float, 3> f{at.x[0] + static_cast<float>(tx), at.x[1] + static_cast<float>(ty),
                                       at.x[2] + static_cast<float>(tz)};
          std::array<float, 3> q = f;
          // An oblique section needs orthogonal coordinates to place the atom but is tested in
          // fractions, because its box is in fractions; a plane is both tested and drawn in the
          // rotated coordinates.
          if (p.plane_on || oblique) frac2orth(f[0], f[1], f[2], q[0], q[1], q[2]);
          if (p.plane_on) q = rotad(q);
          const std::array<float, 3>& test = p.plane_on ? q : f;
          bool inside = true;
          for (std::size_t a = 0; a < 3; ++a) inside = inside && test[a] >= lo[a] && test[a] <= hi[a];
          if (!inside) continue;
          draw::point at_xy = p.plane_on ? draw::point{q[0], q[1]}
                                         : draw::point{q[static_cast<std::size_t>(ah)], q[static_cast<std::size_t>(av)]};
          const float d = (p.plane_on ? q[2] : f[static_cast<std::size_t>(an)]) - section_at;
          // The entry tells where the atom lies along the normal: 16 on the section, 192 above it
          // and 128 below, within eps.
          draw::colour(draw::palette(std::fabs(d) <= eps ? 16 : d > eps ? 192 : 128));
          draw::fill(draw::fill_kind::solid);
          draw::circle(at_xy, radius);
          draw::fill(draw::fill_kind::outline);
          draw::colour(draw::palette(120));
          draw::font(frame_font());
          draw::text(at_xy, label);
        }
  }
  draw::clip(false);
}

void m_border(const std::array<float, 8>& c) {
  const draw::mapping mp = draw::current_mapping();
  std::array<draw::point, 4> g;
  for (std::size_t k = 0; k < 4; ++k)
    g[k] = draw::to_pixels(mp, {c[2 * k], c[2 * k + 1]});
  // The corners were converted first, since this call replaces the mapping they depend on. In
  // pixels the ticks keep their length whatever the scale of the plot.
  pixel_units(mp);
  draw::clip(false);
  draw::colour(draw::palette(120));
  draw::pen(1);
  draw::polyline(std::vector<draw::point>{g[0], g[1], g[2], g[3], g[0]});
  // Eleven ticks at tenths of two edges, corner 1 to 4 and corner 1 to 2, interpolated so that
  // they follow a slanted edge.
  for (int k = 0; k <= 10; ++k) {
    const double t = 0.1 * k;
    const draw::point a{g[0].x + t * (g[3].x - g[0].x), g[0].y + t * (g[3].y - g[0].y)};
    draw::line(a, {a.x, a.y - 4});
    const draw::point b{g[0].x + t * (g[1].x - g[0].x), g[0].y + t * (g[1].y - g[0].y)};
    draw::line(b, {b.x - 4, b.y});
  }
  // A plane has no limits in sec_min and sec_max to write at its corners.
  if (plot.plane_on) return;
  draw::font(frame_font());
  draw::text({g[0].x, g[0].y - 15}, trimmed(real_field(plot.sec_min[0], 4, 1)));
  draw::text({g[3].x, g[3].y - 15}, trimmed(real_field(plot.sec_max[0], 4, 1)));
  draw::font(frame_font(90));
  draw::text({g[0].x - 15, g[0].y}, trimmed(real_field(plot.sec_min[1], 4, 1)));
  draw::text({g[1].x - 15, g[1].y}, trimmed(real_field(plot.sec_max[1], 4, 1)));
  draw::font(frame_font());
}

// Hides the two triangles between the slanted outline and its bounding box. The corners are in the
// chart's units, so the chart's mapping must still be in force.
void reform_contour(const std::array<float, 8>& c, int skew) {
  auto P = [&](int k) { return draw::point{c[static_cast<std::size_t>(2 * k - 2)], c[static_cast<std::size_t>(2 * k - 1)]}; };
  const draw::point p1 = P(1), p2 = P(2), p3 = P(3), p4 = P(4);
  draw::point b1, b2;
  std::array<draw::point, 3> t1, t2;
  if (skew == 1) {
    // b1 and b2 are the corners of the bounding box that close the triangles. With p1 = (0, 0) and
    // p4 = (4, 1) the bottom edge rises, b1 is (4, 0), and the triangle under that edge is
    // covered.
    b1 = p4.y < p1.y ? draw::point{std::min(p1.x, p4.x), std::min(p1.y, p4.y)}
                     : draw::point{std::max(p1.x, p4.x), std::min(p1.y, p4.y)};
    b2 = p3.y < p2.y ? draw::point{std::max(p2.x, p3.x), std::max(p2.y, p3.y)}
                     : draw::point{std::min(p2.x, p3.x), std::max(p2.y, p3.y)};
    t1 = {p1, p4, b1};
    t2 = {p2, p3, b2};
  } else {
    // Here the sides slant: with p1 = (0, 0) and p2 = (1, 3), b1 is (0, 3), left of the edge. For
    // a rectangle b1 falls on p2 and the triangle has no area.
    b1 = p2.x < p1.x ? draw::point{std::min(p1.x, p2.x), std::min(p1.y, p2.y)}
                     : draw::point{std::min(p1.x, p2.x), std::max(p1.y, p2.y)};
    b2 = p3.x < p4.x ? draw::point{std::max(p3.x, p4.x), std::max(p3.y, p4.y)}
                     : draw::point{std::max(p3.x, p4.x), std::min(p3.y, p4.y)};
    t1 = {p1, p2, b1};
    t2 = {p3, p4, b2};
  }
  draw::clip(false);
  draw::colour(draw::palette(0));
  draw::fill(draw::fill_kind::solid);
  draw::polygon(t1);
  draw::polygon(t2);
  draw::fill(draw::fill_kind::outline);
  draw::colour(draw::palette(120));
}

void plot_legends(const std::array<float, 20>& levels, int count) {
  static std::array<std::string, 20> legend_texts;
  // Limited by the levels handed in as well as by the 20 places of both arrays.
  const int n = std::clamp(plot.nlevels, 0, std::min(count, 20));
  for (int i = 0; i < n; ++i) {
    std::string t = real_field(levels[static_cast<std::size_t>(i)], 10, 3);
    t.resize(15, ' ');
    legend_texts[static_cast<std::size_t>(i)] = t;
  }
  const draw::rgb fore = draw::palette(120);
  // The title over the plot, at its left.
  const chart::frame& f = chart::current();
  draw::area(0, 0, 1, 1);
  draw::units(0, 0, 1, 1);
  draw::clip(false);
  draw::colour(fore);
  draw::font(draw::text_style{103, 0.012, 0.035, 0, 0, 0, 'L', 'B'});
  // The frame read above still gives the plot's place although the units now span the window: a
  // plot ending at 0.84 has its title at 0.88.
  draw::text({f.x1, std::min(0.97, f.y2 + 0.04)}, trimmed(job.job_title));
  // The key: x 0.85 .. 0.98, y 0.1 .. 0.9, one line a level from the top.
  draw::font(draw::text_style{101, 0.007, 0.024, 0, 0, 0, 'L', 'M'});
  const double step = 0.8 / 20;
  for (int i = 0; i < 20; ++i) {
    if (legend_texts[static_cast<std::size_t>(i)].empty()) continue;
    // Rows are 0.04 high and the text sits at their middle: the first at 0.88, the twentieth at
    // 0.12.
    const double y = 0.9 - step * (i + 0.5);
    if (i < n) {
      draw::colour(draw::palette(plot.level_style[static_cast<std::size_t>(i)].colour));
      draw::pen(2);
      draw::line({0.85, y}, {0.87, y});
      draw::pen(1);
    }
    draw::colour(fore);
    draw::text({0.875, y}, legend_texts[static_cast<std::size_t>(i)]);
  }
}

}  // namespace dunsolo
