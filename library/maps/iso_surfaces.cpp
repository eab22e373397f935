// iso_surfaces: the marching-cubes case table, isosurface meshes and section
// contours.
#include "maps/iso_surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

#include "maps/iso_surfaces_table.inc"  // kCubeRows, kContourCases (tools/make_cube_table.py)

// Corners of each edge, and the corner at the edge's low end along its moving axis.
constexpr int kEdgeCorners[12][2] = {{1, 2}, {2, 3}, {4, 3}, {1, 4}, {5, 6}, {6, 7}, {8, 7}, {5, 8},
                                     {1, 5}, {2, 6}, {4, 8}, {3, 7}};
constexpr int kEdgeAxis[12] = {1, 2, 1, 2, 1, 2, 1, 2, 3, 3, 3, 3};  // the moving coordinate
// The coordinate that moves is stored as 0 and then overwritten by edge_point. Edge 6 is fixed at
// (1, 0, 1) and moves along axis 2, so t = 0.5 gives (1, 0.5, 1).
constexpr float kEdgeFixed[12][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1},
                                     {0, 1, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};

// Turns an edge number and a fraction t, counted from the edge's low end, into a position in the
// unit cube. Edge 0, the filler of unused table slots, gives the origin.
vec3f edge_point(int edge, float t) {
  vec3f p{{0.0f, 0.0f, 0.0f}};
  if (edge < 1 || edge > 12) return p;
  for (int k = 0; k < 3; ++k) p[static_cast<std::size_t>(k)] = kEdgeFixed[edge - 1][k];
  p[static_cast<std::size_t>(kEdgeAxis[edge - 1] - 1)] = t;
  return p;
}

// The polygons of a group, as point counts, for codes 1-4 (reversed when folded).
constexpr int kPolygons[5][3] = {{0, 0, 0}, {3, 0, 0}, {4, 0, 0}, {3, 4, 0}, {3, 3, 4}};

}  // namespace

void set_cube_info() {
  for (int r = 0; r < 256; ++r) {
    cube_case& c = cube_info[static_cast<std::size_t>(r)];
    c.n_groups = kCubeRows[r][0];
    c.draw_code = kCubeRows[r][1];
    // Columns 0 and 1 of a table row are the group count and the drawing code, so the edge list
    // starts at column 2.
    for (int k = 0; k < 12; ++k) c.edges[static_cast<std::size_t>(k)] = kCubeRows[r][2 + k];
  }
}

// Packs the flags into a bit pattern and folds it by taking the complement, 255 - s. With only
// corner 8 inside, s is 128: mode 0 returns 127 and any other mode returns 128. The flags must be
// 0 or 1, or the sum can leave the table's range.
int index_cube(const std::array<int, 8>& inside, int mode) {
  int s = 0;
  for (int k = 0; k < 8; ++k) s += inside[static_cast<std::size_t>(k)] * (1 << k);
  if (mode == 0) {
    if (s >= 128) s = 255 - s;
  } else if (s <= 127) {
    s = 255 - s;
  }
  return s;
}

// Peels off the bits from the highest down. Row 130 gives 1 for k = 7, leaving 2, which gives 1
// for k = 1 and leaves 0. The row must lie in 0-255, or the flags are no longer 0 or 1.
std::array<int, 8> vertices_cube(int row) {
  std::array<int, 8> v{};
  int s = row;
  for (int k = 7; k >= 1; --k) {
    v[static_cast<std::size_t>(k)] = s / (1 << k);
    s -= (1 << k) * v[static_cast<std::size_t>(k)];
  }
  v[0] = s;
  return v;
}

vec3f vertice_point_fix(int edge) { return edge_point(edge, 0.5f); }

vec3f vertice_point_cal(int edge, float level, const std::array<float, 8>& rho) {
  // This check has to come before the corner lookup, which would otherwise index outside
  // kEdgeCorners.
  if (edge < 1 || edge > 12) return edge_point(edge, 0.0f);
  const float a = rho[static_cast<std::size_t>(kEdgeCorners[edge - 1][0] - 1)];
  const float b = rho[static_cast<std::size_t>(kEdgeCorners[edge - 1][1] - 1)];
  const float diff = b - a;
  float t = 0.5f;
  // The fraction counts from the low corner listed first in kEdgeCorners. On edge 3, with 1 at
  // corner 4, 5 at corner 3 and level 2, t is 0.25 and the point is (0.25, 1, 0).
  if (std::fabs(diff) > 1.0e-4f) t = (level - a) / diff;  // a NaN difference fails the test
  return edge_point(edge, t);
}

// ==== ISOSURFACE MESH ====

void calculate_mesh(density_grid rho, const std::array<int, 3>& ngrid, int nlevel, vec_view<const float> levels,
                    std::string_view mc_method, vec_view<int> npoints, mat_view<float> xyz,
                    const std::array<float, 6>* limits, const std::array<int, 3>* step, bool* truncated) {
  // The case table is thread-local, so it is filled here on the calling thread; a fill made on
  // another thread would not be seen.
  set_cube_info();
  if (truncated) *truncated = false;
  // The counts are cleared before the argument checks, so a rejected call still reports zero
  // points. The bound by npoints.n keeps a short view from being overrun.
  for (int l = 1; l <= std::min(nlevel, npoints.n); ++l) npoints(l) = 0;
  const std::array<int, 3> s = step ? *step : std::array<int, 3>{1, 1, 1};
  const int nx = ngrid[0], ny = ngrid[1], nz = ngrid[2];
  if (nx <= 0 || ny <= 0 || nz <= 0 || s[0] <= 0 || s[1] <= 0 || s[2] <= 0) return;
  if (nx > rho.nx || ny > rho.ny || nz > rho.nz) return;
  if (nlevel > levels.n || nlevel > npoints.n || xyz.rows < 4) return;
  const int capacity = std::min(iso_max_points, xyz.cols);

  // Loop bounds and periodic indices per axis.
  std::array<int, 3> first{}, last{};
  for (std::size_t ax = 0; ax < 3; ++ax) {
    float lo = 0.0f, hi = 1.0f;
    if (limits) {
      lo = std::min((*limits)[2 * ax], (*limits)[2 * ax + 1]);
      hi = std::max((*limits)[2 * ax], (*limits)[2 * ax + 1]);
    }
    const float n = static_cast<float>(ngrid[ax]);
    // Indices are 1-based and the range is widened at both ends. Limits 0 to 1 on 10 points give
    // first = -1 and last = 11, so cubes of one step cover fractions -0.2 to 1.1.
    first[ax] = static_cast<int>(std::lround(lo * n)) - 1;
    last[ax] = static_cast<int>(std::lround(hi * n)) + 1;
  }
  // The remainder of a negative number is negative in C++, hence the added n. With n = 10, index 0
  // maps to 9 and index 11 to 0.
  auto wrap = [](int i, int n) { return ((i - 1) % n + n) % n; };  // 0-based grid index of index i

  std::size_t mode_at = mc_method.find_first_not_of(' ');
  std::string_view m = mode_at == std::string_view::npos ? std::string_view{} : mc_method.substr(mode_at);
  const bool triangles = m.substr(0, 2) == "TR" || m.substr(0, 2) == "tr";
  const int mode = triangles ? 1 : 0;

  // Per-axis tables: 0-based grid offsets of each cube's low and high corner.
  auto axis_table = [&](int ax, std::vector<std::size_t>& lo, std::vector<std::size_t>& hi, std::size_t mult) {
    const int n = ngrid[static_cast<std::size_t>(ax)], st = s[static_cast<std::size_t>(ax)];
    // Counts the cube starts from first to last inclusive. From -1 to 11 in steps of 2 there are
    // (12 + 2) / 2 = 7, the last one starting at 11.
    const int count = (last[static_cast<std::size_t>(ax)] - first[static_cast<std::size_t>(ax)] + st) / st;
    for (int c = 0; c < count; ++c) {
      const int i = first[static_cast<std::size_t>(ax)] + c * st;
      // Offsets are already multiplied by the axis stride, so adding one from each axis gives a
      // flat index into rho.
      lo.push_back(static_cast<std::size_t>(wrap(i, n)) * mult);
      hi.push_back(static_cast<std::size_t>(wrap(i + st, n)) * mult);
    }
  };
  // The strides come from the dimensions of rho, not from ngrid, because the stored grid may be
  // larger than the part that is scanned.
  const std::size_t sy = static_cast<std::size_t>(rho.nx), sz = sy * static_cast<std::size_t>(rho.ny);
  std::vector<std::size_t> xlo, xhi, ylo, yhi, zlo, zhi;
  axis_table(0, xlo, xhi, 1);
  axis_table(1, ylo, yhi, sy);
  axis_table(2, zlo, zhi, sz);

  const float* p = rho.p;
  // Counts points over all levels and is the write position in xyz, while npoints(l) counts those
  // of one level.
  int total = 0;
  for (int l = 1; l <= nlevel; ++l) {
    const float level = levels(l);
    for (std::size_t ci = 0; ci < xlo.size(); ++ci) {
      const int i = first[0] + static_cast<int>(ci) * s[0];
      for (std::size_t cj = 0; cj < ylo.size(); ++cj) {
        const int j = first[1] + static_cast<int>(cj) * s[1];
        const std::size_t a0 = xlo[ci] + ylo[cj], a1 = xhi[ci] + ylo[cj];
        const std::size_t a2 = xhi[ci] + yhi[cj], a3 = xlo[ci] + yhi[cj];
        for (std::size_t ck = 0; ck < zlo.size(); ++ck) {
          const std::size_t zl = zlo[ck], zh = zhi[ck];
          // The offsets a0 to a3 go round the face in the order of corners 1-4, and zh repeats
          // them for corners 5-8, which gives the bit order the case table expects. A NaN density
          // compares false and so counts as outside.
          int pattern = (p[a0 + zl] >= level ? 1 : 0) | (p[a1 + zl] >= level ? 2 : 0) |
                        (p[a2 + zl] >= level ? 4 : 0) | (p[a3 + zl] >= level ? 8 : 0) |
                        (p[a0 + zh] >= level ? 16 : 0) | (p[a1 + zh] >= level ? 32 : 0) |
                        (p[a2 + zh] >= level ? 64 : 0) | (p[a3 + zh] >= level ? 128 : 0);
          if (pattern == 0 || pattern == 255) continue;
          int row = pattern;
          // The same folding as index_cube, done here so that the original pattern is still at
          // hand to tell whether the row was folded. In triangle mode, pattern 1 uses row 254.
          if (mode == 0 ? row >= 128 : row <= 127) row = 255 - row;
          const bool folded = row != pattern;
          const cube_case& c = cube_info[static_cast<std::size_t>(row)];
          if (c.n_groups == 0 || c.draw_code < 1 || c.draw_code > 6) continue;
          const int g = cube_group_points[static_cast<std::size_t>(c.draw_code)];
          const int k = first[2] + static_cast<int>(ck) * s[2];
          const float code = static_cast<float>(c.draw_code);
          for (int grp = 0; grp < c.n_groups; ++grp) {
            // Space is checked for a whole group, so a polygon is never written in part. The break
            // leaves this cube only, and a later cube with smaller groups may still fit.
            if (total + g > capacity) {
              if (truncated) *truncated = true;
              break;
            }
            // Groups lie g slots apart: with drawing code 2, the second group starts at slot 4.
            const int* e = &c.edges[static_cast<std::size_t>(grp * g)];
            int order[10];
            for (int q = 0; q < g; ++q) order[q] = q;
            // Folding swaps inside and outside, so the row's winding would face the wrong way.
            // Each polygon is reversed within its own points: code 3 goes from 0 1 2 3 4 5 6 to 2
            // 1 0 6 5 4 3. Codes 5 and 6 keep the table order.
            if (folded && c.draw_code <= 4) {
              int start = 0;
              for (int poly : kPolygons[c.draw_code]) {
                if (poly == 0) break;
                std::reverse(order + start, order + start + poly);
                start += poly;
              }
            }
            for (int q = 0; q < g; ++q) {
              const vec3f v = vertice_point_fix(e[order[q]]);
              ++total;
              ++npoints(l);
              // Uses the unwrapped index, so a surface runs on smoothly past the cell border. With
              // i = 3, a step of 2, an edge midpoint of 0.5 and nx = 10, x is (2 + 1) / 10 = 0.3.
              xyz(1, total) = (static_cast<float>(i - 1) + static_cast<float>(s[0]) * v(1)) / static_cast<float>(nx);
              xyz(2, total) = (static_cast<float>(j - 1) + static_cast<float>(s[1]) * v(2)) / static_cast<float>(ny);
              xyz(3, total) = (static_cast<float>(k - 1) + static_cast<float>(s[2]) * v(3)) / static_cast<float>(nz);
              xyz(4, total) = code;
            }
          }
        }
      }
    }
  }
}

// ==== SECTION CONTOURS ====

float xy_sect(int p, int q, const std::array<float, 5>& h, const std::array<float, 5>& c) {
  // The two heights must differ, since their difference is the divisor. Heights 1 and -3 at
  // coordinates 0 and 4 give (0 - 4) / -4 = 1.
  const std::size_t ip = static_cast<std::size_t>(p), iq = static_cast<std::size_t>(q);
  return (h[iq] * c[ip] - h[ip] * c[iq]) / (h[iq] - h[ip]);
}

void calculate_contour2d(mat_view<const float> d, int ilb, int iub, int jlb, int jub, vec_view<const float> x,
                         vec_view<const float> y, vec_view<const float> z, int nc, int& n, mat_view<float> xyz,
                         bool* truncated) {
  if (truncated) *truncated = false;
  if (iub - ilb + 1 > d.rows || jub - jlb + 1 > d.cols || iub - ilb + 1 > x.n || jub - jlb + 1 > y.n || nc > z.n ||
      xyz.rows < 3 || nc < 1)
    return;
  const int capacity = std::min(iso_max_points, xyz.cols);
  // case[c + 1][b + 1][a + 1], from the printed rows (c, b, cases for a = -1, 0, +1).
  int cases[3][3][3] = {};
  for (const auto& row : kContourCases)
    for (int a = 0; a < 3; ++a) cases[row[0] + 1][row[1] + 1][a] = row[2 + a];
  // The corners go round the cell, so neighbours in this order share a cell side. Slot 0 stands
  // for the centre and its offsets are not used.
  static constexpr int di[5] = {0, 0, 1, 1, 0}, dj[5] = {0, 0, 0, 1, 1};  // corners 1-4 from (i, j)
  auto D = [&](int i, int j) { return d(i - ilb + 1, j - jlb + 1); };
  for (int j = jub - 1; j >= jlb; --j) {
    for (int i = ilb; i <= iub - 1; ++i) {
      const float v1 = D(i, j), v2 = D(i, j + 1), v3 = D(i + 1, j), v4 = D(i + 1, j + 1);
      const float dmin = std::min(std::min(v1, v2), std::min(v3, v4));
      const float dmax = std::max(std::max(v1, v2), std::max(v3, v4));
      // Relies on the levels increasing, so that z(1) and z(nc) bound them all.
      if (!(dmax >= z(1) && dmin <= z(nc))) continue;
      for (int k = 1; k <= nc; ++k) {
        const float zk = z(k);
        // Both ends are included, so a level equal to a corner value is still examined; that
        // corner then gets sign 0.
        if (!(zk >= dmin && zk <= dmax)) continue;
        std::array<float, 5> h{}, xh{}, yh{};
        std::array<int, 5> sh{};
        for (int m = 4; m >= 1; --m) {
          const int ii = i + di[m], jj = j + dj[m];
          // Heights are taken relative to the level, so the contour lies where they are zero.
          h[static_cast<std::size_t>(m)] = D(ii, jj) - zk;
          xh[static_cast<std::size_t>(m)] = x(ii - ilb + 1);
          yh[static_cast<std::size_t>(m)] = y(jj - jlb + 1);
        }
        // The centre has no data point of its own: its height is the mean of the four corners,
        // which must be filled first.
        h[0] = 0.25f * (h[1] + h[2] + h[3] + h[4]);
        xh[0] = 0.5f * (x(i - ilb + 1) + x(i + 1 - ilb + 1));
        yh[0] = 0.5f * (y(j - jlb + 1) + y(j + 1 - jlb + 1));
        for (int m = 0; m <= 4; ++m) {
          const float v = h[static_cast<std::size_t>(m)];
          sh[static_cast<std::size_t>(m)] = v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
        }
        for (int m = 1; m <= 4; ++m) {
          // Each triangle is corner m, the centre and the next corner; after corner 4 the next is
          // corner 1.
          const int m3 = m == 4 ? 1 : m + 1;
          // The signs -1, 0 and 1 are shifted by one to serve as indices.
          const int cs = cases[sh[static_cast<std::size_t>(m3)] + 1][sh[0] + 1][sh[static_cast<std::size_t>(m)] + 1];
          if (cs == 0) continue;
          auto point = [&](int q, float& px, float& py) {
            px = xh[static_cast<std::size_t>(q)];
            py = yh[static_cast<std::size_t>(q)];
          };
          auto side = [&](int p, int q, float& px, float& py) {
            px = xy_sect(p, q, h, xh);
            py = xy_sect(p, q, h, yh);
          };
          float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
          // Cases 1-3 run along a triangle side, 4-6 go from a vertex to the opposite side, and
          // 7-9 cut two sides. Only the last six interpolate.
          switch (cs) {
            case 1: point(m, x1, y1); point(0, x2, y2); break;
            case 2: point(0, x1, y1); point(m3, x2, y2); break;
            case 3: point(m3, x1, y1); point(m, x2, y2); break;
            case 4: point(m, x1, y1); side(0, m3, x2, y2); break;
            case 5: point(0, x1, y1); side(m3, m, x2, y2); break;
            case 6: point(m3, x1, y1); side(m, 0, x2, y2); break;
            case 7: side(m, 0, x1, y1); side(0, m3, x2, y2); break;
            case 8: side(0, m3, x1, y1); side(m3, m, x2, y2); break;
            case 9: side(m3, m, x1, y1); side(m, 0, x2, y2); break;
            default: continue;
          }
          // The caller supplies n, so a negative value is refused here before it can become a
          // column index.
          if (n < 0 || n + 2 > capacity) {
            if (truncated) *truncated = true;
            continue;
          }
          xyz(1, n + 1) = x1;
          xyz(2, n + 1) = y1;
          // Stores the number of the level, not its height, so a reader can group segments by
          // level.
          xyz(3, n + 1) = static_cast<float>(k);
          xyz(1, n + 2) = x2;
          xyz(2, n + 2) = y2;
          xyz(3, n + 2) = static_cast<float>(k);
          n += 2;
        }
      }
    }
  }
}
