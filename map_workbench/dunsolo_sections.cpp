// dunsolo_sections: coordinate frames, the oblique section and the read-out.
#include "map_workbench/dunsolo_sections.h"

#include <algorithm>
#include <cmath>

#include "map_workbench/dunsolo_parametros.h"

namespace dunsolo {

namespace {

// One tolerance for several tests: coordinates this close to zero become zero, a point this close
// to a grid node counts as on it, and steps this small count as none.
constexpr float eps = 0.0001f;

// The matrix is stored by columns, so element (i, j) sits at a[i + 3 * j]. The inputs are copies,
// so a caller may pass the same variables as input and output. Results within eps of zero are set
// to exactly 0.
void apply(const mat3f& m, float a, float b, float c, float& A, float& B, float& C) {
  auto e = [&](int i, int j) { return m.a[static_cast<std::size_t>(i + 3 * j)]; };
  A = e(0, 0) * a + e(0, 1) * b + e(0, 2) * c;
  B = e(1, 0) * a + e(1, 1) * b + e(1, 2) * c;
  C = e(2, 0) * a + e(2, 1) * b + e(2, 2) * c;
  for (float* v : {&A, &B, &C})
    if (std::fabs(*v) <= eps) *v = 0;
}

// The first interval m (from 1) of a grid of n with spacing d holding p.
int interval(float p, int n, float d) {
  // A point on a shared edge goes to the lower interval: with n = 4 and d = 0.25, p = 0.25 gives
  // 1, and its fraction is then 1, not 0. The eps test is what accepts p = 0, which fails lo < p.
  for (int m = 1; m <= n; ++m) {
    const float lo = static_cast<float>(m - 1) * d;
    if (std::fabs(lo - p) <= eps || (lo < p && p <= static_cast<float>(m) * d)) return m;
  }
  // No interval held p; 1 keeps the index valid for rho_at.
  return 1;
}

// (p + 10) less its integer part: into [0, 1).
float fold(float p) {
  // The 10 lifts negative coordinates before truncation, so p must not be below -10: -0.25 becomes
  // 9.75 and then 0.75.
  const float q = p + 10.0f;
  return q - std::trunc(q);
}

// Indices are not checked or wrapped here, so callers turn the neighbour after the last node into
// 1 first. On a 4 x 5 x 6 map, (2, 3, 1) reads element 1 + 4 * 2 = 9.
float rho_at(int i, int j, int k) {  // from 1
  const auto& n = maps.ngrid;
  return maps.rho[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(n[0]) * static_cast<std::size_t>(j - 1) +
                  static_cast<std::size_t>(n[0]) * static_cast<std::size_t>(n[1]) * static_cast<std::size_t>(k - 1)];
}

}  // namespace

// Uses the matrices of job.job_cell, so they must belong to the cell of the map being sectioned.
void frac2orth(float x, float y, float z, float& X, float& Y, float& Z) {
  apply(job.job_cell.Cr_Orth_cel, x, y, z, X, Y, Z);
}

void orth2frac(float X, float Y, float Z, float& x, float& y, float& z) {
  apply(job.job_cell.Orth_Cr_cel, X, Y, Z, x, y, z);
}

// Adds layer k (from 1) of an oblique section to plot.section, on a grid regular in Cartesian
// space. m_h and m_v are set even when the map is empty and nothing is added.
void carga_seccion_rec(int k, int& m_h, int& m_v) {
  plot_state& p = plot;
  // Axes follow cyclically: view 1 shows x, y along z; view 2 shows y, z along x; view 3 shows z,
  // x along y. A value out of range counts as view 1.
  const int view = p.view_dir < 1 || p.view_dir > 3 ? 1 : p.view_dir;
  // Grid axes (0 x, 1 y, 2 z) of the horizontal, vertical and normal directions.
  const int ah = view - 1, av = view % 3, an = (view + 1) % 3;
  const int nh = maps.ngrid[static_cast<std::size_t>(ah)], nv = maps.ngrid[static_cast<std::size_t>(av)],
            nn = maps.ngrid[static_cast<std::size_t>(an)];
  m_h = 2 * nh + 1;
  m_v = 2 * nv + 1;
  if (nh < 1 || nv < 1 || nn < 1) return;
  // Growing the store zeroes only the new elements; values already there stay and are added to.
  if (p.section.size() < static_cast<std::size_t>(m_h) * static_cast<std::size_t>(m_v))
    p.section.resize(static_cast<std::size_t>(m_h) * static_cast<std::size_t>(m_v), 0.0f);
  p.section_h = m_h;
  p.section_v = m_v;
  std::array<float, 3> origin{};
  origin[static_cast<std::size_t>(ah)] = p.sec_min[0];
  origin[static_cast<std::size_t>(av)] = p.sec_min[1];
  origin[static_cast<std::size_t>(an)] = p.sec_min[2] + static_cast<float>(k - 1) * p.sec_step[2];
  std::array<float, 3> c0{};
  frac2orth(origin[0], origin[1], origin[2], c0[0], c0[1], c0[2]);
  const float normal_c = c0[static_cast<std::size_t>(an)];
  // The layer's place along the normal: its grid interval and fraction.
  const float dn = 1.0f / static_cast<float>(nn);
  float pn = origin[static_cast<std::size_t>(an)];
  // Without this snap, a layer at -0.00005 would fold to 0.99995 and be mixed from the last and
  // first planes instead of read from the first alone.
  if (std::fabs(pn - std::round(pn)) <= eps) pn = std::round(pn);
  pn = fold(pn);
  // The cell repeats, so the plane after the last is the first. With nn = 4 and pn = 0.9, ln is 4,
  // un is 1 and fn is 0.6: the layer is 0.4 of plane 4 plus 0.6 of plane 1.
  const int ln = interval(pn, nn, dn), un = ln == nn ? 1 : ln + 1;
  float fn = (pn - static_cast<float>(ln - 1) * dn) / dn;
  if (std::fabs(fn) <= eps) fn = 0;
  const float du = 1.0f / static_cast<float>(nh), dv = 1.0f / static_cast<float>(nv);
  auto value = [&](int h, int v, int n) {  // the corner along the view's axes
    std::array<int, 3> g{};
    g[static_cast<std::size_t>(ah)] = h;
    g[static_cast<std::size_t>(av)] = v;
    g[static_cast<std::size_t>(an)] = n;
    return rho_at(g[0], g[1], g[2]);
  };
  for (int a = 1; a <= m_h; ++a)
    for (int b = 1; b <= m_v; ++b) {
      std::array<float, 3> c{};
      c[static_cast<std::size_t>(ah)] = p.sec_cart[0] + static_cast<float>(a - 1) * p.sec_cart[1];
      c[static_cast<std::size_t>(av)] = p.sec_cart[3] + static_cast<float>(b - 1) * p.sec_cart[4];
      c[static_cast<std::size_t>(an)] = normal_c;
      std::array<float, 3> f{};
      orth2frac(c[0], c[1], c[2], f[0], f[1], f[2]);
      const float ph = fold(f[static_cast<std::size_t>(ah)]), pv = fold(f[static_cast<std::size_t>(av)]);
      const int lh = interval(ph, nh, du), uh = lh == nh ? 1 : lh + 1;
      const int lv = interval(pv, nv, dv), uv = lv == nv ? 1 : lv + 1;
      const float fh = (ph - static_cast<float>(lh - 1) * du) / du, fv = (pv - static_cast<float>(lv - 1) * dv) / dv;
      auto bilinear = [&](int n) {
        const float c00 = value(lh, lv, n), c10 = value(uh, lv, n), c01 = value(lh, uv, n), c11 = value(uh, uv, n);
        return c00 + (c10 - c00) * fh + (c01 - c00) * fv + (c00 - c10 - c01 + c11) * fh * fv;
      };
      const float s = fn == 0 ? bilinear(ln) : (1 - fn) * bilinear(ln) + fn * bilinear(un);
      // Accumulates, so successive calls sum layers; a fresh section needs the store zeroed
      // beforehand.
      p.section[static_cast<std::size_t>(a - 1) + static_cast<std::size_t>(m_h) * static_cast<std::size_t>(b - 1)] += s;
    }
}

// Reads the density at (h, v) from the section already in plot.section, not from the map, so
// origin and steps must match those it was filled with. The result is 0 outside the section.
void calc_point_val(float h, float v, float& value) {
  const plot_state& p = plot;
  const int view = p.view_dir < 1 || p.view_dir > 3 ? 1 : p.view_dir;
  const int nh = maps.ngrid[static_cast<std::size_t>(view - 1)], nv = maps.ngrid[static_cast<std::size_t>(view % 3)];
  int mh = nh + 1, mv = nv + 1;
  float oh = p.sec_min[0], ov = p.sec_min[1], sh = p.sec_step[0], sv = p.sec_step[1];
  // The oriented plane takes precedence over the oblique view; its 50 points span 49 steps, as in
  // oriented_section.
  if (p.plane_on) {
    mh = mv = 50;
    oh = p.plane_box[0];
    ov = p.plane_box[2];
    sh = std::fabs(p.plane_box[1] - p.plane_box[0]) / 49;
    sv = std::fabs(p.plane_box[3] - p.plane_box[2]) / 49;
  } else if (maps.oblique_view[static_cast<std::size_t>(view - 1)]) {
    mh = 2 * nh + 1;
    mv = 2 * nv + 1;
    oh = p.sec_cart[0];
    ov = p.sec_cart[3];
    sh = p.sec_cart[1];
    sv = p.sec_cart[4];
  }
  value = 0;
  auto find = [](float x, float o, float s, int m) {
    // Stops at m - 1 so that the neighbours i + 1 and j + 1 exist. With o = 0, s = 0.1 and m = 11,
    // x = 0.25 gives 3, and the fraction below is 0.5.
    for (int i = 1; i <= m - 1; ++i) {
      const float xi = o + static_cast<float>(i - 1) * s;
      if (std::fabs(x - xi) <= eps || (xi <= x && x <= xi + s)) return i;
    }
    return 0;
  };
  const int i = find(h, oh, sh, mh), j = find(v, ov, sv, mv);
  // A stored section smaller than the expected grid belongs to another kind of view and would be
  // indexed past its end.
  if (i == 0 || j == 0 || p.section_h < mh || p.section_v < mv) return;
  const float hi = oh + static_cast<float>(i - 1) * sh, vj = ov + static_cast<float>(j - 1) * sv;
  const float fh = (h - hi) / sh, fv = (v - vj) / sv;
  auto s = [&](int a, int b) {
    return p.section[static_cast<std::size_t>(a - 1) + static_cast<std::size_t>(p.section_h) * static_cast<std::size_t>(b - 1)];
  };
  const float s00 = s(i, j), s10 = s(i + 1, j), s01 = s(i, j + 1), s11 = s(i + 1, j + 1);
  value = s00 + (s10 - s00) * fh + (s01 - s00) * fv + (s00 - s10 - s01 + s11) * fh * fv;
}

namespace {
constexpr float deg = 3.14159265358979323846f / 180.0f;
vec3 times(const float (&m)[3][3], const vec3& p) {
  return {m[0][0] * p[0] + m[0][1] * p[1] + m[0][2] * p[2], m[1][0] * p[0] + m[1][1] * p[1] + m[1][2] * p[2],
          m[2][0] * p[0] + m[2][1] * p[1] + m[2][2] * p[2]};
}
// For a rotation the transpose is the inverse, which lets rotai undo rotad without inverting a
// matrix.
vec3 times_transposed(const float (&m)[3][3], const vec3& p) {
  return {m[0][0] * p[0] + m[1][0] * p[1] + m[2][0] * p[2], m[0][1] * p[0] + m[1][1] * p[1] + m[2][1] * p[2],
          m[0][2] * p[0] + m[1][2] * p[1] + m[2][2] * p[2]};
}
// Angles are in degrees, and a positive one turns the axes rather than the point: at 90, (0, 1, 0)
// becomes (0, 0, -1).
void mx(float t, float (&m)[3][3]) {
  const float c = std::cos(t * deg), s = std::sin(t * deg);
  const float r[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
  std::copy(&r[0][0], &r[0][0] + 9, &m[0][0]);
}
void my(float t, float (&m)[3][3]) {
  const float c = std::cos(t * deg), s = std::sin(t * deg);
  const float r[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
  std::copy(&r[0][0], &r[0][0] + 9, &m[0][0]);
}
void mz(float t, float (&m)[3][3]) {
  const float c = std::cos(t * deg), s = std::sin(t * deg);
  const float r[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
  std::copy(&r[0][0], &r[0][0] + 9, &m[0][0]);
}
}  // namespace

vec3 rota_ox(const vec3& p, float theta) {
  float m[3][3];
  mx(theta, m);
  return times(m, p);
}
vec3 rota_oy(const vec3& p, float theta) {
  float m[3][3];
  my(theta, m);
  return times(m, p);
}
vec3 rota_oz(const vec3& p, float theta) {
  float m[3][3];
  mz(theta, m);
  return times(m, p);
}

// Brings the plane's normal onto z: the azimuth turn about z puts it in the xz plane, then the
// polar turn about y raises it. With angles 90 and 0, (1, 0, 0) becomes (0, 0, 1).
vec3 rotad(const vec3& p) { return rota_oy(rota_oz(p, plot.plane_angles[1]), plot.plane_angles[0]); }

// Inverse of rotad, so the turns are undone in the opposite order: y first, then z.
vec3 rotai(const vec3& q) {
  float a[3][3], b[3][3];
  my(plot.plane_angles[0], a);
  mz(plot.plane_angles[1], b);
  return times_transposed(b, times_transposed(a, q));
}

// Adds the oriented plane to plot.section as 50 x 50 points, each interpolated from eight map
// nodes. It accumulates and leaves section_h and section_v alone, though calc_point_val relies on
// both.
void oriented_section() {
  plot_state& p = plot;
  const auto& n = maps.ngrid;
  if (n[0] < 1 || n[1] < 1 || n[2] < 1 || maps.rho.empty()) return;
  if (p.section.size() < 2500) p.section.resize(2500, 0.0f);
  float du = std::fabs(p.plane_box[1] - p.plane_box[0]) / 49, dv = std::fabs(p.plane_box[3] - p.plane_box[2]) / 49;
  float w_lo = p.plane_shift, w_hi = p.plane_shift;
  if (p.sum_on) {
    w_lo = p.plane_shift - std::fabs(p.sum_input[0]);
    w_hi = p.plane_shift + std::fabs(p.sum_input[1]);
  }
  // Summing takes up to 11 layers: a shift of 1 with inputs 2 and 3 runs from -1 to 4 in steps of
  // 0.5.
  float dw = std::fabs(w_hi - w_lo) / 10;
  // Without summing dw is 0; making it 1 puts the second layer beyond w_hi, so the loop adds a
  // single layer instead of the same one 11 times.
  for (float* d : {&du, &dv, &dw})
    if (*d <= eps) *d = 1.0f;
  const std::array<float, 3> step{1.0f / static_cast<float>(n[0]), 1.0f / static_cast<float>(n[1]),
                                  1.0f / static_cast<float>(n[2])};
  for (int l = 1; l <= 11; ++l) {
    const float w = w_lo + static_cast<float>(l - 1) * dw;
    if (w > w_hi) break;
    for (int a = 1; a <= 50; ++a)
      for (int b = 1; b <= 50; ++b) {
        // In the plane's own frame w is the distance along the normal; rotai takes the point back
        // to the Cartesian axes of the cell.
        const vec3 c = rotai({p.plane_box[0] + static_cast<float>(a - 1) * du, p.plane_box[2] + static_cast<float>(b - 1) * dv, w});
        vec3 f{};
        orth2frac(c[0], c[1], c[2], f[0], f[1], f[2]);
        std::array<int, 3> lo{}, hi{};
        std::array<float, 3> fr{};
        for (std::size_t k = 0; k < 3; ++k) {
          const float x = fold(f[k]);
          lo[k] = interval(x, n[k], step[k]);
          hi[k] = lo[k] == n[k] ? 1 : lo[k] + 1;
          fr[k] = static_cast<float>(n[k]) * (x - static_cast<float>(lo[k] - 1) / static_cast<float>(n[k]));
          if (std::fabs(fr[k]) <= eps) fr[k] = 0;
        }
        float v = 0;
        // The bits of q pick the lower or upper node on x, y and z: q = 5 is upper x, lower y,
        // upper z. The eight weights add up to 1.
        for (int q = 0; q < 8; ++q) {
          const bool ux = q & 1, uy = q & 2, uz = q & 4;
          const float wgt = (ux ? fr[0] : 1 - fr[0]) * (uy ? fr[1] : 1 - fr[1]) * (uz ? fr[2] : 1 - fr[2]);
          v += wgt * rho_at(ux ? hi[0] : lo[0], uy ? hi[1] : lo[1], uz ? hi[2] : lo[2]);
        }
        p.section[static_cast<std::size_t>(a - 1) + 50 * static_cast<std::size_t>(b - 1)] += v;
      }
  }
}

// Maps t linearly and downwards: t_min gives 95, the midpoint 89 and t_max 83. Values below t_min
// are held at 95; the other end is not clamped. t_max must differ from t_min.
int icol(float t, float t_min, float t_max) {
  const float v = ((t - t_min) * 83 - (t - t_max) * 95) / (t_max - t_min);
  return static_cast<int>(std::min(95.0f, v));
}

}  // namespace dunsolo
