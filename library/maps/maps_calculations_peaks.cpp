// maps_calculations: the peak search, the refinement of a peak's position and
// the list of symmetry-independent peaks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "atoms/geom_calculations.h"  // distance_fr
#include "maps/maps_calculations.h"

namespace {

// Halves away from zero, as the scaled grid and the search box round.
int nint(float v) { return static_cast<int>(std::lround(v)); }

// Into [0, 1) as (c + 10) minus its integer part.
float reduce_cell(float c) {
  const float t = c + 10.0f;
  return t - std::trunc(t);
}

vec3f reduce_cell(const vec3f& p) { return {{reduce_cell(p[0]), reduce_cell(p[1]), reduce_cell(p[2])}}; }

// An index into 1..n; the search box reaches at most one layer beyond the cell.
int wrap(int i, int n) {
  if (i >= 1 && i <= n) return i;
  int r = (i - 1) % n;
  if (r < 0) r += n;
  return r + 1;
}

// The image of p in the asymmetric-unit box (the upper ends widened by 0.002):
// that of the first operator that brings it there, else that of the last.
vec3f asu_image(const vec3f& p, const space_group& g) {
  const auto& lo = g.asym_unit[0];
  const auto& hi = g.asym_unit[1];
  vec3f img = p;
  for (int n = 0; n < g.multiplicity; ++n) {
    img = reduce_cell(applyso(g.ops[static_cast<std::size_t>(n)], p));
    bool inside = true;
    for (std::size_t c = 0; c < 3; ++c)
      if (!(lo[c] <= img[c] && img[c] <= hi[c] + 0.002f)) inside = false;
    if (inside) break;
  }
  return img;
}

// Distance from x to the nearest lattice image of y. Rounding the fractional
// difference finds that image whenever every interplanar spacing of the cell
// exceeds 0.5 A, which any real cell does at the 0.25 A of the peak test.
float lattice_distance(const vec3f& x, const vec3f& y, const crystal_cell& cell) {
  vec3f shifted = y;
  for (std::size_t c = 0; c < 3; ++c) shifted[c] += std::nearbyint(x[c] - y[c]);
  return distance_fr(shifted, x, cell);
}

constexpr float same_peak_distance = 0.25f;  // A

void store_peak(const vec3f& img, float density, int& count, peak_table table) {
  ++count;
  table(1, count) = img[0];
  table(2, count) = img[1];
  table(3, count) = img[2];
  table(4, count) = density;
}

// The peak list of one search: the m reduced images of every listed peak are
// kept, so that each new peak costs count x m distances and no operator images.
struct listed_images {
  std::vector<vec3f> images;  // m per listed peak, in table order

  bool near_any(const vec3f& img, const crystal_cell& cell) const {
    for (const vec3f& q : images)
      if (lattice_distance(img, q, cell) <= same_peak_distance) return true;
    return false;
  }
  void add(const vec3f& p, const space_group& g) {
    for (int n = 0; n < g.multiplicity; ++n)
      images.push_back(reduce_cell(applyso(g.ops[static_cast<std::size_t>(n)], p)));
  }
};

// The 18 comparisons of a local maximum: strictly greater than the neighbours
// visited before it, at least equal to those visited after.
bool is_local_maximum(grid_view<const int> m, int i, int j, int k) {
  const int nx = m.nx, ny = m.ny, nz = m.nz;
  const int im = i == 1 ? nx : i - 1, ip = i == nx ? 1 : i + 1;
  const int jm = j == 1 ? ny : j - 1, jp = j == ny ? 1 : j + 1;
  const int km = k == 1 ? nz : k - 1, kp = k == nz ? 1 : k + 1;
  const int c = m(i, j, k);
  if (!(c > m(im, j, k) && c >= m(ip, j, k))) return false;
  if (!(c > m(im, jm, k) && c > m(i, jm, k) && c > m(ip, jm, k))) return false;
  if (!(c >= m(im, jp, k) && c >= m(i, jp, k) && c >= m(ip, jp, k))) return false;
  if (!(c > m(i, j, km) && c > m(im, j, km) && c > m(ip, j, km) && c > m(i, jm, km) && c > m(i, jp, km)))
    return false;
  return c >= m(i, j, kp) && c >= m(im, j, kp) && c >= m(ip, j, kp) && c >= m(i, jm, kp) && c >= m(i, jp, kp);
}

struct index_range {
  int lower, upper;
};

index_range box_axis(float lower, float upper, int n) {
  const float fn = static_cast<float>(n);
  index_range r{};
  r.lower = lower < 0.0f ? nint(lower * fn) : nint(lower * fn) + 1;
  r.upper = std::min(nint(upper * fn) + 1, n);
  return r;
}

}  // namespace

void init_err_maps() { clear_error(err_maps, err_maps_message); }

vec3f peak_position(grid_view<const int> m, int i, int j, int k) {
  const int nx = m.nx, ny = m.ny, nz = m.nz;
  auto l = [&](int u, int v, int w) {
    const int value = m(wrap(i + u, nx), wrap(j + v, ny), wrap(k + w, nz));
    return std::log(static_cast<float>(std::max(value, 1)));
  };
  const float l000 = l(0, 0, 0);
  const float lp00 = l(1, 0, 0), lm00 = l(-1, 0, 0), l0p0 = l(0, 1, 0), l0m0 = l(0, -1, 0);
  const float l00p = l(0, 0, 1), l00m = l(0, 0, -1);
  const float lpp0 = l(1, 1, 0), lmm0 = l(-1, -1, 0), lpm0 = l(1, -1, 0), lmp0 = l(-1, 1, 0);
  const float lp0p = l(1, 0, 1), lm0m = l(-1, 0, -1), lp0m = l(1, 0, -1), lm0p = l(-1, 0, 1);
  const float l0pp = l(0, 1, 1), l0mm = l(0, -1, -1), l0pm = l(0, 1, -1), l0mp = l(0, -1, 1);

  const float gx = ((lp00 + lpp0 + lpm0 + lp0p + lp0m) - (lm00 + lmm0 + lmp0 + lm0m + lm0p)) / 10.0f;
  const float gy = ((l0p0 + lpp0 + lmp0 + l0pp + l0pm) - (l0m0 + lmm0 + lpm0 + l0mm + l0mp)) / 10.0f;
  const float gz = ((l00p + lp0p + lm0p + l0pp + l0mp) - (l00m + lm0m + lp0m + l0mm + l0pm)) / 10.0f;
  const float hxy = (lpp0 + lmm0 - lpm0 - lmp0) / 4.0f;
  const float hxz = (lp0p + lm0m - lp0m - lm0p) / 4.0f;
  const float hyz = (l0pp + l0mm - l0pm - l0mp) / 4.0f;
  const float corners_xy = lpp0 + lmm0 + lpm0 + lmp0;
  const float corners_xz = lp0p + lm0m + lp0m + lm0p;
  const float corners_yz = l0pp + l0mm + l0pm + l0mp;
  const float hxx = (-10.0f * l000 + lp00 + lm00 + 5.0f * (corners_xy + corners_xz) - 6.0f * (l0p0 + l0m0 + l00p + l00m) -
                     2.0f * corners_yz) /
                    21.0f;
  const float hyy = (-10.0f * l000 + l0p0 + l0m0 + 5.0f * (corners_xy + corners_yz) - 6.0f * (lp00 + lm00 + l00p + l00m) -
                     2.0f * corners_xz) /
                    21.0f;
  const float hzz = (-10.0f * l000 + l00p + l00m + 5.0f * (corners_xz + corners_yz) - 6.0f * (lp00 + lm00 + l0p0 + l0m0) -
                     2.0f * corners_xy) /
                    21.0f;

  // H d = -g by Cramer's rule.
  const float det = hxx * (hyy * hzz - hyz * hyz) - hxy * (hxy * hzz - hyz * hxz) + hxz * (hxy * hyz - hyy * hxz);
  float dx = 0.0f, dy = 0.0f, dz = 0.0f;
  if (det != 0.0f) {
    const float bx = -gx, by = -gy, bz = -gz;
    dx = (bx * (hyy * hzz - hyz * hyz) - hxy * (by * hzz - hyz * bz) + hxz * (by * hyz - hyy * bz)) / det;
    dy = (hxx * (by * hzz - bz * hyz) - bx * (hxy * hzz - hyz * hxz) + hxz * (hxy * bz - by * hxz)) / det;
    dz = (hxx * (hyy * bz - hyz * by) - hxy * (hxy * bz - by * hxz) + bx * (hxy * hyz - hyy * hxz)) / det;
    if (!(std::fabs(dx) <= 1.0f && std::fabs(dy) <= 1.0f && std::fabs(dz) <= 1.0f)) dx = dy = dz = 0.0f;
  }
  const float d[3] = {dx, dy, dz};
  const int at[3] = {i, j, k}, n[3] = {nx, ny, nz};
  vec3f x;
  for (std::size_t c = 0; c < 3; ++c) {
    float v = reduce_cell((static_cast<float>(at[c] - 1) + d[c]) / static_cast<float>(n[c]));
    if (std::fabs(v) <= 0.001f || std::fabs(1.0f - v) <= 0.001f) v = 0.0f;
    x[c] = v;
  }
  return x;
}

void peak_list(const std::array<float, 4>& peak, const space_group& g, const crystal_cell& cell, int& count,
               peak_table table) {
  if (count < 0 || count >= table.cols || table.rows < 4) return;
  const vec3f img = asu_image({{peak[0], peak[1], peak[2]}}, g);
  for (int q = 1; q <= count; ++q) {
    const vec3f listed{{table(1, q), table(2, q), table(3, q)}};
    for (int n = 0; n < g.multiplicity; ++n) {
      const vec3f other = reduce_cell(applyso(g.ops[static_cast<std::size_t>(n)], listed));
      if (lattice_distance(img, other, cell) <= same_peak_distance) return;
    }
  }
  store_peak(img, peak[3], count, table);
}

void search_peaks(density_grid rho, const space_group& g, const crystal_cell& cell, int& npeaks, peak_table table,
                  std::optional<int> abs_switch) {
  init_err_maps();
  const bool use_abs = abs_switch && *abs_switch != 0;
  for (int c = 1; c <= table.cols; ++c)
    for (int r = 1; r <= table.rows; ++r) table(r, c) = 0.0f;
  const int wanted = std::min(npeaks, table.cols);
  npeaks = 0;
  if (wanted < 1 || table.rows < 4 || rho.size() == 0) return;

  const std::size_t size = rho.size();
  float rho_max = -3.4028235E38f, rho_min = 3.4028235E38f;
  for (std::size_t n = 0; n < size; ++n) {
    rho_max = std::max(rho_max, rho.p[n]);
    rho_min = std::min(rho_min, rho.p[n]);
  }
  const float largest = std::max(rho_max, std::fabs(rho_min));
  if (!(largest > 0.0f) || !std::isfinite(largest)) return;  // a map of zeros has no scale and no peak
  const float scale = 1000.0f / largest;

  std::vector<int> scaled(size);
  for (std::size_t n = 0; n < size; ++n) {
    const float v = rho.p[n] * scale;
    const int s = std::isfinite(v) ? nint(v) : 0;
    scaled[n] = use_abs ? std::abs(s) : s;
  }
  const grid_view<const int> m(scaled.data(), rho.nx, rho.ny, rho.nz);

  const index_range bx = box_axis(g.asym_unit[0][0], g.asym_unit[1][0], rho.nx);
  const index_range by = box_axis(g.asym_unit[0][1], g.asym_unit[1][1], rho.ny);
  const index_range bz = box_axis(g.asym_unit[0][2], g.asym_unit[1][2], rho.nz);

  // The levels 1000, 990, ..., 0 offer every local maximum of the box with
  // M > level, in visiting order. A maximum offered at one level comes back at
  // every lower one and is always dropped there, so each is offered once, in
  // the band of the highest level below it (band b holds 10 b < M <= 10 b + 10).
  struct candidate {
    int i, j, k;
  };
  std::vector<std::vector<candidate>> bands(100);
  for (int kk = bz.lower; kk <= bz.upper; ++kk) {
    const int k = wrap(kk, rho.nz);
    for (int jj = by.lower; jj <= by.upper; ++jj) {
      const int j = wrap(jj, rho.ny);
      for (int ii = bx.lower; ii <= bx.upper; ++ii) {
        const int i = wrap(ii, rho.nx);
        const int c = m(i, j, k);
        if (c <= 0 || !is_local_maximum(m, i, j, k)) continue;
        bands[static_cast<std::size_t>(std::min((c - 1) / 10, 99))].push_back({i, j, k});
      }
    }
  }

  listed_images listed;
  int count = 0;
  for (int b = 99; b >= 0 && count < wanted; --b) {
    for (const candidate& p : bands[static_cast<std::size_t>(b)]) {
      const vec3f x = peak_position(m, p.i, p.j, p.k);
      const vec3f img = asu_image(x, g);
      if (listed.near_any(img, cell)) continue;
      store_peak(img, rho(p.i, p.j, p.k), count, table);
      listed.add(img, g);
      if (count == wanted) break;
    }
  }
  npeaks = count;
}
