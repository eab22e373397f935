// iso_surfaces: isosurfaces of a density grid by marching cubes, and contour
// lines of a two-dimensional section.
//
// A grid cube has corners 1-8 at offsets (0,0,0) (1,0,0) (1,1,0) (0,1,0)
// (0,0,1) (1,0,1) (1,1,1) (0,1,1) and edges 1-12 joining corners 1-2, 2-3,
// 3-4, 4-1, 5-6, 6-7, 7-8, 8-5, 1-5, 2-6, 4-8, 3-7. A corner pattern (0-255)
// has bit k-1 set when corner k is inside (density at or above the level).
//
// The case table `cube_info` holds, for every pattern, the crossing edges of the
// surface grouped into polygons under a drawing code:
//   code 1: triangles (3 points a group)     code 2: quadrilaterals (4)
//   code 3: a triangle, then a quadrilateral (7)
//   code 4: two triangles, then a quadrilateral (10)
//   code 5: half a hexagon: a triangle and a closing point (4); two groups
//   code 6: a pentagon as two triangles and a closing point (7)
// Rows 0-127 (corner 8 outside) hold the polygon form, rows 128-255 the same
// pieces as triangles only. Every polygon of a row winds so that its
// right-hand normal points away from the row's inside corners. Each piece wraps
// an edge-connected group of corners of the smaller side (with four corners on
// each side, the side holding corner 3); corners that meet only across a face
// diagonal are wrapped apart. Such a face is decided by each cube alone, so two
// cubes sharing it may cut it differently: there, and only there, a surface
// can be open.
#pragma once
#include <array>
#include <string_view>

#include "base/small_matrix.h"  // vec3f
#include "base/views.h"         // vec_view, mat_view
#include "maps/maps_calculations.h"  // density_grid

// ==== CASE TABLE ====

struct cube_case {
  int n_groups = 0;             // point groups of the row; 0: no surface
  int draw_code = 0;            // 1-6; 0 for an empty row
  std::array<int, 12> edges{};  // edge numbers, group after group; unused slots 0
};

// Zeros until set_cube_info runs (one table per thread).
inline thread_local std::array<cube_case, 256> cube_info{};

// Points per group for drawing codes 1 to 6 (index 0 unused).
inline constexpr std::array<int, 7> cube_group_points = {0, 3, 4, 7, 10, 4, 7};

// Writes the 256 rows of cube_info; a second call writes the same values.
void set_cube_info();

// The table row of eight inside flags (element k for corner k + 1, 1 inside):
// mode 0 folds patterns with corner 8 inside onto their complement (polygon
// form), any other mode folds those with corner 8 outside (triangle form).
int index_cube(const std::array<int, 8>& inside, int mode);

// The eight flags of a row (element k is bit k of the row).
std::array<int, 8> vertices_cube(int row);

// Midpoint of an edge within the cube; (0, 0, 0) for an edge outside 1-12.
vec3f vertice_point_fix(int edge);

// The level's crossing point on an edge, by linear interpolation between its
// two corner densities (corner 1 first in rho); the midpoint when the two
// differ by no more than 1e-4 or are not numbers. Not clamped to the edge.
vec3f vertice_point_cal(int edge, float level, const std::array<float, 8>& rho);

// ==== ISOSURFACE MESH ====

inline constexpr int iso_max_points = 150000;

// Marching cubes over the box `limits` (for x, y, z the two fractional bounds,
// either order; default the cell) with cubes `step` grid steps wide (default
// 1, 1, 1), for each of the nlevel levels in turn. Writes points into the
// columns of xyz (rows x, y, z in fractional coordinates and the drawing code),
// level after level, and their count per level into npoints. Every point is the
// midpoint of a cube edge. "TR" or "tr" at the start of mc_method (after
// blanks) selects the triangle form, anything else the polygon form. The
// polygons of a cube whose pattern was folded are written reversed, so that
// every triangle and quadrilateral faces the outside.
//
// At most iso_max_points points (fewer when xyz has fewer columns): a group
// that does not fit is dropped with the rest of its cube, the scan goes on,
// and *truncated (when given) is set. Grid dimensions or steps of 0 or less,
// a grid larger than rho, fewer than four rows in xyz, or fewer levels or
// counts than nlevel give no points.
void calculate_mesh(density_grid rho, const std::array<int, 3>& ngrid, int nlevel, vec_view<const float> levels,
                    std::string_view mc_method, vec_view<int> npoints, mat_view<float> xyz,
                    const std::array<float, 6>* limits = nullptr, const std::array<int, 3>* step = nullptr,
                    bool* truncated = nullptr);

// ==== SECTION CONTOURS ====

// The coordinate where the line through (c[p], h[p]) and (c[q], h[q]) is zero.
float xy_sect(int p, int q, const std::array<float, 5>& h, const std::array<float, 5>& c);

// Contour segments of d(i, j), i = ilb..iub, j = jlb..jub (d's element (1, 1)
// is d(ilb, jlb)) at the levels z(1..nc), increasing, by the CONREC method:
// each cell is cut into four triangles about its centre. Each segment is
// appended to xyz as two points (x, y, level number) after the n already
// there, and n grows by 2. At most iso_max_points points (fewer when xyz has
// fewer columns): further segments are dropped and *truncated (when given) is
// set. Arrays smaller than the index ranges say give nothing.
void calculate_contour2d(mat_view<const float> d, int ilb, int iub, int jlb, int jub, vec_view<const float> x,
                         vec_view<const float> y, vec_view<const float> z, int nc, int& n, mat_view<float> xyz,
                         bool* truncated = nullptr);
