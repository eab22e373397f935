// menu_plot_iso: the isosurface view of the plot window (plot kind 4): the
// mesh built over the cell or the limits' box, drawn as a wire mesh in depth
// colours with the bond fragment, turned and zoomed by dragging, and its level
// dialog.
#include <algorithm>
#include <cmath>

#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/dunsolo_sections.h"
#include "map_workbench/menu_plot.h"
#include "maps/iso_surfaces.h"
#include "numerics/math_gen.h"

namespace dunsolo {

namespace gui = kit::gui;
namespace draw = kit::draw;

namespace {

constexpr float eps = 0.0001f;
using mat3 = std::array<vec3, 3>;  // columns

float* point(int i) { return plot.iso_points.data() + 4 * static_cast<std::size_t>(i); }

void make_store() {
  if (plot.iso_points.size() != 4 * static_cast<std::size_t>(iso_max_points))
    plot.iso_points.assign(4 * static_cast<std::size_t>(iso_max_points), 0.0f);
}

vec3 times(const mat3& m, const vec3& v) {
  vec3 r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = m[0][i] * v[0] + m[1][i] * v[1] + m[2][i] * v[2];
  return r;
}

// The turn of rota_ox, rota_oy or rota_oz (axis 0, 1, 2) as a matrix.
mat3 turn(int axis, float theta) {
  mat3 m{};
  for (std::size_t j = 0; j < 3; ++j) {
    vec3 e{};
    e[j] = 1;
    m[j] = axis == 0 ? rota_ox(e, theta) : axis == 1 ? rota_oy(e, theta) : rota_oz(e, theta);
  }
  return m;
}

// m applied to the mesh, the fragment and (when `view`) the view's rotation.
void turn_all(const mat3& m, bool view) {
  plot_state& p = plot;
  for (int i = 0; i < p.iso_npoints; ++i) {
    float* q = point(i);
    const vec3 r = times(m, {q[0], q[1], q[2]});
    q[0] = r[0], q[1] = r[1], q[2] = r[2];
  }
  if (p.molecular_view)
    for (auto& c : p.mol_cart) c = times(m, c);
  if (view)
    for (auto& c : p.iso_rot) c = times(m, c);
}

void zoom(float f) {
  plot_state& p = plot;
  for (int i = 0; i < p.iso_npoints; ++i)
    for (int k = 0; k < 3; ++k) point(i)[k] *= f;
  if (p.molecular_view)
    for (auto& c : p.mol_cart)
      for (float& v : c) v *= f;
}

// The least and greatest of coordinate k over the mesh's points; false
// without points.
bool mesh_range(int k, float& lo, float& hi) {
  if (plot.iso_npoints < 1) return false;
  lo = 3.4e38f, hi = -3.4e38f;
  for (int i = 0; i < plot.iso_npoints; ++i) lo = std::min(lo, point(i)[k]), hi = std::max(hi, point(i)[k]);
  return true;
}

void picture_box(float x0, float x1, float y0, float y1) {
  plot.sec_cart[0] = x0;
  plot.sec_cart[2] = x1;
  plot.sec_cart[3] = y0;
  plot.sec_cart[5] = y1;
}

}  // namespace

std::string iso_status_text() {
  if (plot.iso_npoints < 1) return " Isosurface: no point of the map reaches this level";
  if (plot.iso_truncated) return " Isosurface incomplete: the mesh holds only its first 150000 points";
  return "";
}

std::array<float, 6> iso_cell_box() {
  std::array<float, 6> box{};
  for (std::size_t k = 0; k < 3; ++k) {
    // The planes of axis k lie 1/a*_k apart: a sphere of radius r spans
    // r * a*_k of that axis's fraction.
    const float star = job.job_cell.recip_lengths[k];
    const float margin = star > 0 ? std::min(0.5f, iso_atom_reach * star) : 0.0f;
    box[2 * k] = -margin;
    box[2 * k + 1] = 1 + margin;
  }
  return box;
}

void iso_mesh_rebuild() {
  plot_state& p = plot;
  const map_store& m = maps;
  make_store();
  const std::array<float, 1> level{p.iso_level * m.rho_sigma + m.rho_mean};
  std::array<int, 1> count{0};
  p.iso_truncated = false;
  const std::array<float, 6> box = p.iso_box_on ? p.iso_box : iso_cell_box();
  if (m.ngrid[0] > 0 && m.ngrid[1] > 0 && m.ngrid[2] > 0 && !m.rho.empty())
    calculate_mesh(density_grid(m.rho.data(), m.ngrid[0], m.ngrid[1], m.ngrid[2]), m.ngrid, 1,
                   vec_view<const float>(level.data(), 1), "TT", vec_view<int>(count.data(), 1),
                   mat_view<float>(p.iso_points.data(), 4, iso_max_points), &box, nullptr, &p.iso_truncated);
  p.iso_npoints = count[0];
  std::array<double, 3> sum{};
  for (int i = 0; i < p.iso_npoints; ++i) {
    float* q = point(i);
    float X = 0, Y = 0, Z = 0;
    frac2orth(q[0], q[1], q[2], X, Y, Z);
    q[0] = X, q[1] = Y, q[2] = Z;
    sum[0] += X, sum[1] += Y, sum[2] += Z;
  }
  // Mesh and fragment share the fragment's centre (or the box's).
  if (!p.molecular_view)
    for (std::size_t k = 0; k < 3; ++k)
      p.iso_centre[k] = p.iso_npoints > 0 ? static_cast<float>(sum[k] / p.iso_npoints) : 0.0f;
  for (int i = 0; i < p.iso_npoints; ++i)
    for (std::size_t k = 0; k < 3; ++k) point(i)[k] -= p.iso_centre[k];
  // The picture follows the mesh (a fifth more on each side) unless a box
  // or a fragment sets it.
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (!p.iso_box_on && !p.molecular_view && mesh_range(0, x0, x1) && mesh_range(1, y0, y1)) {
    const float wx = 0.2f * std::fabs(x1 - x0), wy = 0.2f * std::fabs(y1 - y0);
    picture_box(x0 - wx, x1 + wx, y0 - wy, y1 + wy);
  }
  gui::status_text(0, 1, iso_status_text());
}

void oriented_view() {
  turn_all(plot.iso_rot, false);
}

void draw_isosurface() {
  plot_state& p = plot;
  if (!draw::bitmap_exists(p.plot_bmp) || !draw::select(draw::bitmap(p.plot_bmp))) return;
  draw::area(0, 0, 1, 1);
  draw::palette(0, p.back_colour);
  draw::palette(120, p.fore_colour);
  draw::clear();
  double x0 = p.sec_cart[0], x1 = p.sec_cart[2], y0 = p.sec_cart[3], y1 = p.sec_cart[5];
  // A picture of no width (one atom, one point) gets an angstrom each side.
  if (std::fabs(x1 - x0) <= eps) x0 -= 1, x1 += 1;
  if (std::fabs(y1 - y0) <= eps) y0 -= 1, y1 += 1;
  // One scale in both directions: the picture widened about its centre along
  // the direction the field leaves room in, so a sphere stays round.
  const draw::size field = draw::target_size(draw::bitmap(p.plot_bmp));
  if (field.width > 0 && field.height > 0) {
    const double per_x = std::fabs(x1 - x0) / field.width, per_y = std::fabs(y1 - y0) / field.height;
    if (per_x > per_y) {
      const double half = std::copysign(0.5 * per_x * field.height, y1 - y0), mid = 0.5 * (y0 + y1);
      y0 = mid - half, y1 = mid + half;
    } else {
      const double half = std::copysign(0.5 * per_y * field.width, x1 - x0), mid = 0.5 * (x0 + x1);
      x0 = mid - half, x1 = mid + half;
    }
  }
  draw::units(x0, y0, x1, y1);
  draw::fill(draw::fill_kind::outline);
  draw::pen(1);
  // The fragment's bonds, farthest atom first, each drawn from its farther end.
  if (p.molecular_view && !p.mol_cart.empty()) {
    draw::colour_index(120);
    const int n = static_cast<int>(p.mol_cart.size());
    std::vector<float> z(static_cast<std::size_t>(n));
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) z[static_cast<std::size_t>(i)] = p.mol_cart[static_cast<std::size_t>(i)][2];
    sort_r(vec_view<const float>(z), n, vec_view<int>(order));
    for (int o : order) {
      const std::size_t i = static_cast<std::size_t>(o - 1);
      const std::array<int, 12>& b = p.mol_bonds[i];
      for (int k = 0; k < b[1]; ++k) {
        const std::size_t j = static_cast<std::size_t>(b[2 + k] - 1);
        if (j >= p.mol_cart.size() || z[i] > z[j]) continue;
        draw::line({p.mol_cart[i][0], p.mol_cart[i][1]}, {p.mol_cart[j][0], p.mol_cart[j][1]});
      }
    }
  }
  // The mesh, its groups gathered by colour (95 farthest to 83 nearest):
  // triangles and quadrilaterals as outlines, the closing lines of codes 5
  // and 6 from where the pen stands after the last triangle (its outline
  // closes on its first point) to the group's last point: so a pair of code
  // 5 groups draws a hexagon and a code 6 group a pentagon.
  float z0 = 0, z1 = 0;
  if (mesh_range(2, z0, z1)) {
    constexpr int first_colour = 83, colours = 13;
    std::array<std::vector<std::vector<draw::point>>, colours> rings;
    std::array<std::vector<std::array<draw::point, 2>>, colours> closing;
    const bool flat = z1 - z0 <= eps;
    auto at = [&](int i) { return draw::point{point(i)[0], point(i)[1]}; };
    auto ring = [&](int bucket, int from, int size) {
      std::vector<draw::point> r;
      r.reserve(static_cast<std::size_t>(size));
      for (int k = 0; k < size; ++k) r.push_back(at(from + k));
      rings[static_cast<std::size_t>(bucket)].push_back(std::move(r));
    };
    for (int i = 0; i < p.iso_npoints;) {
      const int code = static_cast<int>(std::lround(point(i)[3]));
      if (code < 1 || code > 6) {
        ++i;
        continue;
      }
      const int size = cube_group_points[static_cast<std::size_t>(code)];
      if (i + size > p.iso_npoints) break;
      const int c = flat ? 95 : icol(point(i)[2], z0, z1);
      const int bucket = std::clamp(c, first_colour, first_colour + colours - 1) - first_colour;
      switch (code) {
        case 1: ring(bucket, i, 3); break;
        case 2: ring(bucket, i, 4); break;
        case 3: ring(bucket, i, 3), ring(bucket, i + 3, 4); break;
        case 4: ring(bucket, i, 3), ring(bucket, i + 3, 3), ring(bucket, i + 6, 4); break;
        case 5:
          ring(bucket, i, 3);
          closing[static_cast<std::size_t>(bucket)].push_back({at(i), at(i + 3)});
          break;
        case 6:
          ring(bucket, i, 3), ring(bucket, i + 3, 3);
          closing[static_cast<std::size_t>(bucket)].push_back({at(i + 3), at(i + 6)});
          break;
        default: break;
      }
      i += size;
    }
    for (int b = colours - 1; b >= 0; --b) {
      const std::size_t u = static_cast<std::size_t>(b);
      if (rings[u].empty() && closing[u].empty()) continue;
      draw::colour_index(first_colour + b);
      if (!rings[u].empty()) draw::polygons(rings[u]);
      for (const auto& l : closing[u]) draw::line(l[0], l[1]);
    }
  }
  draw::colour_index(120);
  if (draw::select(draw::window(0))) draw::bitmap_put(p.plot_bmp, draw::window(0));
}

void iso_drag(int px, int py) {
  plot_state& p = plot;
  const int dpx = px - p.drag_from[0], dpy = py - p.drag_from[1];
  p.drag_from = {px, py};
  if (p.drag_button != 1 && p.drag_button != 3) return;
  // The picture's width is 45 degrees; plot units run up the window.
  const gui::window_rec* w = gui::window(0);
  const double width = w ? std::max(1, w->client.width) : 1, height = w ? std::max(1, w->client.height) : 1;
  const float ax = static_cast<float>(45.0 * dpx / width), ay = static_cast<float>(-45.0 * dpy / height);
  if (p.drag_button == 1) {
    if (dpx != 0) turn_all(turn(1, ax), true);
    if (dpy != 0) turn_all(turn(0, -ay), true);
  } else {
    if (dpx != 0) turn_all(turn(2, -ax), true);
    if (dpy != 0) zoom(ay > 0 ? 1.05f : 0.95f);
  }
  draw_isosurface();
}

void iso_levels() {
  plot_state& p = plot;
  gui::load_dialog(dlg_iso_level);
  gui::put_real(dlg_iso_level, 1256, static_cast<double>(p.iso_level), "(f4.1)");
  std::optional<double> v;
  for (;;) {
    if (gui::show_dialog(dlg_iso_level, gui::show_mode::modal) != 1) {
      gui::unload_dialog(dlg_iso_level);
      return;
    }
    if ((v = gui::get_real(dlg_iso_level, 1256))) break;  // a value that does not read asks again
  }
  gui::unload_dialog(dlg_iso_level);
  if (std::fabs(static_cast<float>(*v) - p.iso_level) < eps) return;
  p.iso_level = static_cast<float>(*v);
  if (p.molecular_view) init_molecular_coord();
  iso_mesh_rebuild();
  oriented_view();
  draw_isosurface();
}

void iso_limits() {
  plot_state& p = plot;
  gui::load_dialog(dlg_iso_box);
  const int fields[4] = {1261, 1262, 1263, 1260};
  for (int k = 0; k < 3; ++k) gui::put_real(dlg_iso_box, fields[k], 0.0, "(f8.4)");
  gui::put_real(dlg_iso_box, 1260, 3.0, "(f4.2)");
  std::array<float, 4> v{};
  for (bool read = false; !read;) {
    if (gui::show_dialog(dlg_iso_box, gui::show_mode::modal) != 1) {
      gui::unload_dialog(dlg_iso_box);
      return;
    }
    read = true;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::optional<double> f = gui::get_real(dlg_iso_box, fields[k]);
      if (f) v[k] = static_cast<float>(*f);
      else read = false;
    }
  }
  gui::unload_dialog(dlg_iso_box);
  const std::array<float, 3> len{job.job_cell.cell_lengths[0], job.job_cell.cell_lengths[1], job.job_cell.cell_lengths[2]};
  for (std::size_t k = 0; k < 3; ++k) {
    const float h = len[k] > 0 ? v[3] / (2 * len[k]) : 0.0f;
    p.iso_box[2 * k] = v[k] - h;
    p.iso_box[2 * k + 1] = v[k] + h;
  }
  p.iso_box_on = 1;
  vec3 c{};
  frac2orth(v[0], v[1], v[2], c[0], c[1], c[2]);
  if (p.molecular_view) {
    // The fragment about the new centre; the mesh over the fragment's extent.
    init_molecular_coord();
    for (auto& a : p.mol_cart)
      for (std::size_t k = 0; k < 3; ++k) a[k] += p.iso_centre[k] - c[k];
    for (std::size_t k = 0; k < 3; ++k) {
      p.iso_box[2 * k] = 3.4e38f, p.iso_box[2 * k + 1] = -3.4e38f;
      for (const auto& f : p.mol_frac)
        p.iso_box[2 * k] = std::min(p.iso_box[2 * k], f[k]), p.iso_box[2 * k + 1] = std::max(p.iso_box[2 * k + 1], f[k]);
    }
  }
  p.iso_centre = c;
  iso_mesh_rebuild();
  // The new mesh is unturned: so is the view.
  p.iso_rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (p.molecular_view && !p.mol_cart.empty()) {
    x0 = y0 = 3.4e38f, x1 = y1 = -3.4e38f;
    for (const auto& a : p.mol_cart) x0 = std::min(x0, a[0]), x1 = std::max(x1, a[0]), y0 = std::min(y0, a[1]), y1 = std::max(y1, a[1]);
    picture_box(x0, x1, y0, y1);
  } else if (mesh_range(0, x0, x1) && mesh_range(1, y0, y1)) {
    picture_box(x0, x1, y0, y1);
  }
  draw_isosurface();
}

}  // namespace dunsolo
