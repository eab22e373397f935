// Isosurface meshes: closed, consistently wound surfaces on smooth fields,
// open edges only where a face is decided by each cube alone, and the loop,
// box, step, level and capacity rules; section contours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "base/views.h"
#include "maps/iso_surfaces.h"

namespace {

struct field {
  int nx, ny, nz;
  std::vector<float> v;
  field(int a, int b, int c, float fill = 0.0f) : nx(a), ny(b), nz(c), v(static_cast<std::size_t>(a) * b * c, fill) {}
  float& operator()(int i, int j, int k) {  // 1-based
    return v[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(nx) * (static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(ny) * (k - 1))];
  }
  density_grid grid() const { return density_grid(v.data(), nx, ny, nz); }
};

struct mesh_result {
  std::vector<int> npoints;
  std::vector<std::array<float, 4>> pts;
  bool truncated = false;
};

mesh_result mesh(const field& f, std::vector<float> levels, const char* method, const std::array<float, 6>* limits = nullptr,
                 const std::array<int, 3>* step = nullptr, int capacity = iso_max_points) {
  mesh_result r;
  r.npoints.assign(levels.size(), -1);
  std::vector<float> xyz(4 * static_cast<std::size_t>(capacity), -7.0f);
  calculate_mesh(f.grid(), {f.nx, f.ny, f.nz}, static_cast<int>(levels.size()), vec_view<const float>(levels),
                 method, vec_view<int>(r.npoints), mat_view<float>(xyz.data(), 4, capacity), limits, step, &r.truncated);
  int total = 0;
  for (int n : r.npoints) total += n;
  for (int q = 0; q < total; ++q)
    r.pts.push_back({xyz[4 * q], xyz[4 * q + 1], xyz[4 * q + 2], xyz[4 * q + 3]});
  return r;
}

// A point in half grid steps (exact: every point is a cube-edge midpoint).
using key = std::array<long, 3>;
key key_of(const std::array<float, 4>& p, const field& f) {
  return {std::lround(2.0 * p[0] * f.nx), std::lround(2.0 * p[1] * f.ny), std::lround(2.0 * p[2] * f.nz)};
}

struct topology {
  long vertices = 0, edges = 0, faces = 0;
  std::map<std::pair<key, key>, int> directed;  // directed side -> count
  double volume = 0;                            // in cubic grid steps
};

topology triangles(const mesh_result& m, const field& f) {
  topology t;
  std::set<key> verts;
  std::set<std::pair<key, key>> undirected;
  for (std::size_t q = 0; q + 2 < m.pts.size(); q += 3) {
    key k[3] = {key_of(m.pts[q], f), key_of(m.pts[q + 1], f), key_of(m.pts[q + 2], f)};
    for (int s = 0; s < 3; ++s) {
      verts.insert(k[s]);
      ++t.directed[{k[s], k[(s + 1) % 3]}];
      undirected.insert({std::min(k[s], k[(s + 1) % 3]), std::max(k[s], k[(s + 1) % 3])});
    }
    double a[3][3];
    for (int s = 0; s < 3; ++s)
      for (int c = 0; c < 3; ++c) a[s][c] = k[s][static_cast<std::size_t>(c)] / 2.0;
    t.volume += (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                 a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0])) / 6.0;
    ++t.faces;
  }
  t.vertices = static_cast<long>(verts.size());
  t.edges = static_cast<long>(undirected.size());
  return t;
}

// Sides that are not run once each way by two triangles.
std::vector<std::pair<key, key>> open_sides(const topology& t) {
  std::vector<std::pair<key, key>> out;
  for (const auto& [s, n] : t.directed) {
    auto rev = t.directed.find({s.second, s.first});
    if (n != 1 || rev == t.directed.end() || rev->second != 1) out.push_back(s);
  }
  return out;
}

// Faces of grid cubes whose inside corners lie on one diagonal, at one level.
int ambiguous_faces(field& f, float level) {
  int count = 0;
  auto in = [&](int i, int j, int k) {
    auto w = [](int a, int n) { return ((a - 1) % n + n) % n + 1; };
    return f(w(i, f.nx), w(j, f.ny), w(k, f.nz)) >= level;
  };
  for (int k = 1; k <= f.nz; ++k)
    for (int j = 1; j <= f.ny; ++j)
      for (int i = 1; i <= f.nx; ++i) {
        const bool c = in(i, j, k);
        const bool faces[3][3] = {{in(i + 1, j, k), in(i, j + 1, k), in(i + 1, j + 1, k)},
                                  {in(i, j + 1, k), in(i, j, k + 1), in(i, j + 1, k + 1)},
                                  {in(i + 1, j, k), in(i, j, k + 1), in(i + 1, j, k + 1)}};
        for (const auto& fc : faces)
          if (fc[0] == fc[1] && fc[2] == c && c != fc[0]) ++count;
      }
  return count;
}

field sampled(int n, const std::function<float(double, double, double)>& g) {
  field f(n, n, n);
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) f(i, j, k) = static_cast<float>(g(i - 1, j - 1, k - 1));
  return f;
}

const double kPi = std::acos(-1.0);

// Triangle form on a sphere and a torus sampled with no face decided by one
// cube alone: every side shared by two triangles running opposite ways, Euler
// characteristic 2 and 0, and the enclosed volume within grid error of the
// analytic one. The polygon form crosses the same edges.
TEST(CalculateMesh, ClosedOrientedSurfaces) {
  struct {
    const char* name;
    std::function<float(double, double, double)> g;
    double volume, area;
    long euler;
  } cases[] = {
      {"sphere", [](double x, double y, double z) {
         return static_cast<float>(7.3 - std::sqrt((x - 15.2) * (x - 15.2) + (y - 14.7) * (y - 14.7) + (z - 15.9) * (z - 15.9)));
       }, 4.0 / 3.0 * kPi * 7.3 * 7.3 * 7.3, 4 * kPi * 7.3 * 7.3, 2},
      {"torus", [](double x, double y, double z) {
         const double q = std::sqrt((x - 15.3) * (x - 15.3) + (y - 16.1) * (y - 16.1)) - 8.1;
         return static_cast<float>(3.4 - std::sqrt(q * q + (z - 15.6) * (z - 15.6)));
       }, 2 * kPi * kPi * 8.1 * 3.4 * 3.4, 4 * kPi * kPi * 8.1 * 3.4, 0},
  };
  for (auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    field f = sampled(32, cs.g);
    ASSERT_EQ(ambiguous_faces(f, 0.0f), 0) << "the sampling must leave no face to one cube";
    const mesh_result m = mesh(f, {0.0f}, "TR");
    ASSERT_GT(m.pts.size(), 0u);
    for (const auto& p : m.pts) ASSERT_EQ(p[3], 1.0f);
    const topology t = triangles(m, f);
    EXPECT_TRUE(open_sides(t).empty()) << open_sides(t).size() << " open sides";
    EXPECT_EQ(t.vertices - t.edges + t.faces, cs.euler);
    EXPECT_GT(t.volume, 0.0) << "triangles face inwards";
    EXPECT_NEAR(t.volume, cs.volume, 0.1 * cs.area) << "volume beyond a tenth of a step times the area";
    // The polygon form: the same crossing points.
    const mesh_result poly = mesh(f, {0.0f}, "TT");
    std::set<key> a, b;
    for (const auto& p : m.pts) a.insert(key_of(p, f));
    for (const auto& p : poly.pts) b.insert(key_of(p, f));
    EXPECT_EQ(a, b);
  }
}

// On random fields the only open sides lie on faces whose inside corners are
// on one diagonal (each cube decides such a face alone) or on the faces
// bounding the scanned box.
TEST(CalculateMesh, OpenSidesOnlyOnFacesDecidedByOneCube) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  int total_open = 0;
  for (int trial = 0; trial < 4; ++trial) {
    field f(7, 6, 5);
    for (float& v : f.v) v = u(gen);
    const mesh_result m = mesh(f, {0.1f}, "tr");
    const topology t = triangles(m, f);
    const std::array<int, 3> n = {f.nx, f.ny, f.nz};
    auto in = [&](std::array<long, 3> g) {  // g: grid coordinates, 0-based, any integer
      auto w = [](long a, int nn) { return static_cast<int>(((a % nn) + nn) % nn) + 1; };
      return f(w(g[0], n[0]), w(g[1], n[1]), w(g[2], n[2])) >= 0.1f;
    };
    int open = 0;
    for (const auto& s : open_sides(t)) {
      ++open;
      // The face holding both points: an axis where both are on the same grid plane.
      bool explained = false;
      for (int ax = 0; ax < 3 && !explained; ++ax) {
        const long a = s.first[static_cast<std::size_t>(ax)], b = s.second[static_cast<std::size_t>(ax)];
        if (a != b || a % 2 != 0) continue;
        const long plane = a / 2;
        if (plane == -2 || plane == n[static_cast<std::size_t>(ax)] + 1) {
          explained = true;  // the box's outer faces: origins run from index -1 to n + 1
          continue;
        }
        const int u1 = (ax + 1) % 3, u2 = (ax + 2) % 3;
        auto floor_half = [](long v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
        const long lo1 = floor_half(std::min(s.first[static_cast<std::size_t>(u1)], s.second[static_cast<std::size_t>(u1)]));
        const long lo2 = floor_half(std::min(s.first[static_cast<std::size_t>(u2)], s.second[static_cast<std::size_t>(u2)]));
        std::array<long, 3> c{};
        c[static_cast<std::size_t>(ax)] = plane;
        bool corner[2][2];
        for (int d1 = 0; d1 < 2; ++d1)
          for (int d2 = 0; d2 < 2; ++d2) {
            c[static_cast<std::size_t>(u1)] = lo1 + d1;
            c[static_cast<std::size_t>(u2)] = lo2 + d2;
            corner[d1][d2] = in(c);
          }
        if (corner[0][0] == corner[1][1] && corner[0][1] == corner[1][0] && corner[0][0] != corner[0][1]) explained = true;
      }
      EXPECT_TRUE(explained) << "an open side off any face left to one cube";
    }
    EXPECT_GT(t.faces, 100);
    total_open += open;
  }
  EXPECT_GT(total_open, 0) << "random fields should meet faces left to one cube";
}

TEST(CalculateMesh, EmptyAndFullGridsGiveNoPoints) {
  for (float fill : {0.0f, 2.0f}) {
    field f(4, 4, 4, fill);
    for (const char* method : {"TT", "TR"}) {
      const mesh_result m = mesh(f, {1.0f}, method);
      EXPECT_EQ(m.npoints[0], 0);
      EXPECT_FALSE(m.truncated);
    }
  }
  field nan(3, 3, 3, NAN);
  EXPECT_EQ(mesh(nan, {0.0f}, "TT").npoints[0], 0);  // not a number: outside
}

// One grid point above the level: every cube round each of its images in the
// box holds one triangle whose points lie half a step from it along one axis,
// and the eight round one image close into an octahedron.
TEST(CalculateMesh, SinglePointMakesOctahedra) {
  field f(8, 8, 8);
  f(4, 5, 6) = 1.0f;
  for (const char* method : {"TT", "  TR", "tr"}) {
    SCOPED_TRACE(method);
    const mesh_result m = mesh(f, {0.5f}, method);
    ASSERT_EQ(m.pts.size() % 3, 0u);
    std::map<key, int> triangles_round;  // image (in half steps) -> triangles
    for (std::size_t q = 0; q < m.pts.size(); q += 3) {
      key k[3], img{};
      for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(m.pts[q + s][3], 1.0f);
        k[s] = key_of(m.pts[q + s], f);
      }
      // Each point is half a step off the image along its own axis.
      for (int c = 0; c < 3; ++c) {
        std::set<long> even;
        int odd = 0;
        for (int s = 0; s < 3; ++s) {
          const long v = k[s][static_cast<std::size_t>(c)];
          if (v % 2 == 0) {
            even.insert(v);
          } else {
            ++odd;
          }
        }
        EXPECT_EQ(odd, 1) << "axis " << c;
        ASSERT_EQ(even.size(), 1u);
        img[static_cast<std::size_t>(c)] = *even.begin();
        for (int s = 0; s < 3; ++s)
          if (k[s][static_cast<std::size_t>(c)] % 2 != 0) {
            EXPECT_EQ(std::labs(k[s][static_cast<std::size_t>(c)] - img[static_cast<std::size_t>(c)]), 1);
          }
      }
      const long want[3] = {6, 8, 10};  // grid point (4, 5, 6) sits 3, 4, 5 steps from the origin
      for (int c = 0; c < 3; ++c) EXPECT_EQ(((img[static_cast<std::size_t>(c)] - want[c]) % 16 + 16) % 16, 0);
      ++triangles_round[img];
    }
    const key in_cell = {6, 8, 10};
    EXPECT_EQ(triangles_round[in_cell], 8);  // the image in the cell
    for (const auto& [img, n] : triangles_round) EXPECT_LE(n, 8);
  }
}

// "TR" after blanks selects triangles; "TT" and "Tr" the polygon form, whose
// two-corner cubes give quadrilaterals.
TEST(CalculateMesh, MethodText) {
  field f(6, 6, 6);
  f(3, 3, 3) = 1.0f;
  f(4, 3, 3) = 1.0f;
  struct {
    const char* method;
    bool triangles;
  } cases[] = {{"TR", true}, {"   TR", true}, {"tr", true}, {"TRIANGLES", true},
               {"TT", false}, {"Tr", false}, {"tR", false}, {"", false}, {"   ", false}};
  for (const auto& cs : cases) {
    const mesh_result m = mesh(f, {0.5f}, cs.method);
    std::set<float> codes;
    for (const auto& p : m.pts) codes.insert(p[3]);
    EXPECT_EQ(codes == std::set<float>{1.0f}, cs.triangles) << "'" << cs.method << "'";
    if (!cs.triangles) {
      EXPECT_TRUE(codes.count(2.0f)) << "'" << cs.method << "'";
    }
  }
}

// Box bounds in either order: x from 0.5 down to 0.2 on 10 points scans cube
// origins 1 to 6; the points along x then sit at (i - 0.5)/10.
TEST(CalculateMesh, BoxAndStep) {
  field f(10, 4, 4);
  for (int k = 1; k <= 4; ++k)
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 10; ++i) f(i, j, k) = (i % 2) ? 1.0f : 0.0f;  // every x edge crosses
  const std::array<float, 6> box = {0.5f, 0.2f, 0.0f, 1.0f, 0.0f, 1.0f};
  const mesh_result m = mesh(f, {0.5f}, "TT", &box);
  std::set<long> xs;
  for (const auto& p : m.pts) xs.insert(key_of(p, f)[0]);
  std::set<long> want;
  for (int i = 1; i <= 6; ++i) want.insert(2 * (i - 1) + 1);
  EXPECT_EQ(xs, want);

  // Cubes two steps wide: points fall on grid planes along every axis.
  field g(8, 8, 8);
  g(5, 5, 5) = 1.0f;  // odd indices: corners of the two-step cubes from index -1
  g(3, 5, 5) = 1.0f;
  const std::array<int, 3> two = {2, 2, 2};
  const mesh_result m2 = mesh(g, {0.5f}, "TR", nullptr, &two);
  ASSERT_GT(m2.pts.size(), 0u);
  for (const auto& p : m2.pts)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(key_of(p, g)[static_cast<std::size_t>(c)] % 2, 0);
}

// Two levels: the first level's points first, then the second's, each as
// alone; index wrapping reads grid point 8 at index 0 and 1 at index 9.
TEST(CalculateMesh, LevelsAndWrapping) {
  field f(8, 8, 8);
  f(2, 2, 2) = 1.0f;
  f(6, 6, 6) = 3.0f;
  const mesh_result both = mesh(f, {0.5f, 2.0f}, "TT");
  const mesh_result one = mesh(f, {0.5f}, "TT"), two = mesh(f, {2.0f}, "TT");
  ASSERT_EQ(both.npoints.size(), 2u);
  EXPECT_EQ(both.npoints[0], one.npoints[0]);
  EXPECT_EQ(both.npoints[1], two.npoints[0]);
  for (int q = 0; q < one.npoints[0]; ++q) EXPECT_EQ(both.pts[static_cast<std::size_t>(q)], one.pts[static_cast<std::size_t>(q)]);
  for (int q = 0; q < two.npoints[0]; ++q)
    EXPECT_EQ(both.pts[static_cast<std::size_t>(one.npoints[0] + q)], two.pts[static_cast<std::size_t>(q)]);

  field w(8, 8, 8);
  w(8, 3, 3) = 1.0f;  // images at index 0 and 8 along x
  std::set<long> xs;
  for (const auto& p : mesh(w, {0.5f}, "TT").pts) xs.insert(key_of(p, w)[0]);
  EXPECT_TRUE(xs.count(-1) && xs.count(-3));  // round index 0: grid plane -1
  EXPECT_TRUE(xs.count(13) && xs.count(15));  // round index 8: grid plane 7
  field w1(8, 8, 8);
  w1(1, 3, 3) = 1.0f;  // index 9 reads grid point 1: plane 8
  std::set<long> xs1;
  for (const auto& p : mesh(w1, {0.5f}, "TT").pts) xs1.insert(key_of(p, w1)[0]);
  EXPECT_TRUE(xs1.count(15) && xs1.count(17));
}

// A full list: a group that does not fit is dropped whole while later
// smaller ones still go in; the flag tells. Within a cube every group has the
// same size, so the result is the whole list taken greedily group by group.
TEST(CalculateMesh, CapacityDropsWholeGroups) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  field f(6, 5, 4);
  for (float& v : f.v) v = u(gen);
  const mesh_result all = mesh(f, {0.5f}, "TT");
  ASSERT_FALSE(all.truncated);
  std::vector<std::vector<std::array<float, 4>>> groups;
  for (std::size_t q = 0; q < all.pts.size();) {
    const int g = cube_group_points[static_cast<std::size_t>(all.pts[q][3])];
    groups.emplace_back(all.pts.begin() + static_cast<long>(q), all.pts.begin() + static_cast<long>(q) + g);
    q += static_cast<std::size_t>(g);
  }
  std::set<int> sizes;
  for (const auto& g : groups) sizes.insert(static_cast<int>(g.size()));
  ASSERT_GE(sizes.size(), 3u) << "the field should mix group sizes";
  for (int capacity : {10, 57, 200, static_cast<int>(all.pts.size()) - 1}) {
    std::vector<std::array<float, 4>> want;
    bool dropped = false;
    for (const auto& g : groups) {
      if (want.size() + g.size() > static_cast<std::size_t>(capacity)) {
        dropped = true;
        continue;
      }
      want.insert(want.end(), g.begin(), g.end());
    }
    const mesh_result m = mesh(f, {0.5f}, "TT", nullptr, nullptr, capacity);
    EXPECT_EQ(m.pts, want) << capacity;
    EXPECT_EQ(m.truncated, dropped) << capacity;
  }
}

TEST(CalculateMesh, RefusedInputsGiveNoPoints) {
  field f(4, 4, 4);
  f(2, 2, 2) = 1.0f;
  std::vector<float> levels = {0.5f};
  std::vector<int> np = {-1};
  std::vector<float> xyz(4 * 100, 0.0f);
  const std::array<int, 3> zero_step = {1, 0, 1}, neg_step = {-1, 1, 1};
  struct {
    std::array<int, 3> grid;
    const std::array<int, 3>* step;
    int rows;
  } cases[] = {{{0, 4, 4}, nullptr, 4}, {{4, -1, 4}, nullptr, 4}, {{4, 4, 5}, nullptr, 4},
               {{4, 4, 4}, &zero_step, 4}, {{4, 4, 4}, &neg_step, 4}, {{4, 4, 4}, nullptr, 3}};
  for (const auto& cs : cases) {
    np[0] = -1;
    calculate_mesh(f.grid(), cs.grid, 1, vec_view<const float>(levels), "TT", vec_view<int>(np),
                   mat_view<float>(xyz.data(), cs.rows, 100), nullptr, cs.step);
    EXPECT_EQ(np[0], 0);
  }
  np[0] = 5;
  calculate_mesh(f.grid(), {4, 4, 4}, 2, vec_view<const float>(levels), "TT", vec_view<int>(np),
                 mat_view<float>(xyz.data(), 4, 100));  // two levels asked, one given
  EXPECT_EQ(np[0], 0);
}

// ==== CONTOURS ====

struct contour_result {
  int n = 0;
  std::vector<std::array<float, 3>> pts;
  bool truncated = false;
};

contour_result contour(const std::vector<float>& d, int ni, int nj, const std::vector<float>& x, const std::vector<float>& y,
                       const std::vector<float>& z, int n0 = 0, int capacity = iso_max_points) {
  contour_result r;
  std::vector<float> xyz(3 * static_cast<std::size_t>(capacity), 0.0f);
  r.n = n0;
  calculate_contour2d(mat_view<const float>(d.data(), ni, nj), 1, ni, 1, nj, vec_view<const float>(x), vec_view<const float>(y),
                      vec_view<const float>(z), static_cast<int>(z.size()), r.n, mat_view<float>(xyz.data(), 3, capacity),
                      &r.truncated);
  for (int q = n0; q < r.n; ++q) r.pts.push_back({xyz[3 * q], xyz[3 * q + 1], xyz[3 * q + 2]});
  return r;
}

// The cell's triangle-wise linear interpolant (centre value the corners' mean).
double interpolant(const std::vector<float>& d, int ni, const std::vector<float>& x, const std::vector<float>& y, double px,
                   double py) {
  int i = 0, j = 0;
  while (i + 2 < static_cast<int>(x.size()) && px > x[static_cast<std::size_t>(i + 1)]) ++i;
  while (j + 2 < static_cast<int>(y.size()) && py > y[static_cast<std::size_t>(j + 1)]) ++j;
  auto D = [&](int a, int b) { return static_cast<double>(d[static_cast<std::size_t>(a + ni * b)]); };
  const double x0 = x[static_cast<std::size_t>(i)], x1 = x[static_cast<std::size_t>(i + 1)];
  const double y0 = y[static_cast<std::size_t>(j)], y1 = y[static_cast<std::size_t>(j + 1)];
  struct vtx { double x, y, f; };
  const vtx c[4] = {{x0, y0, D(i, j)}, {x1, y0, D(i + 1, j)}, {x1, y1, D(i + 1, j + 1)}, {x0, y1, D(i, j + 1)}};
  const vtx m = {0.5 * (x0 + x1), 0.5 * (y0 + y1), 0.25 * (c[0].f + c[1].f + c[2].f + c[3].f)};
  double best = 0, slack = -1e300;
  for (int q = 0; q < 4; ++q) {  // the triangle (centre, corner q, corner q + 1) holding the point
    const vtx& a = c[q];
    const vtx& b = c[(q + 1) % 4];
    const double det = (a.x - m.x) * (b.y - m.y) - (b.x - m.x) * (a.y - m.y);
    const double la = ((px - m.x) * (b.y - m.y) - (b.x - m.x) * (py - m.y)) / det;
    const double lb = ((a.x - m.x) * (py - m.y) - (px - m.x) * (a.y - m.y)) / det;
    const double lm = 1 - la - lb;
    const double worst = std::min(lm, std::min(la, lb));
    if (worst > slack) {
      slack = worst;
      best = lm * m.f + la * a.f + lb * b.f;
    }
  }
  return best;
}

TEST(CalculateContour2d, EndsOnTheLevel) {
  const int ni = 21, nj = 17;
  std::vector<float> x(ni), y(nj);
  for (int i = 0; i < ni; ++i) x[static_cast<std::size_t>(i)] = -1.0f + 0.1f * static_cast<float>(i);
  for (int j = 0; j < nj; ++j) y[static_cast<std::size_t>(j)] = -0.8f + 0.1f * static_cast<float>(j);
  struct {
    const char* name;
    std::function<double(double, double)> f;
    std::vector<float> z;
  } cases[] = {{"x + y", [](double a, double b) { return a + b; }, {-1.2f, -0.3f, 0.0f, 0.45f, 1.1f}},
               {"x^2 + y^2", [](double a, double b) { return a * a + b * b; }, {0.05f, 0.2f, 0.5f, 0.9f}}};
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    std::vector<float> d(static_cast<std::size_t>(ni * nj));
    for (int j = 0; j < nj; ++j)
      for (int i = 0; i < ni; ++i)
        d[static_cast<std::size_t>(i + ni * j)] = static_cast<float>(cs.f(x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(j)]));
    const contour_result r = contour(d, ni, nj, x, y, cs.z);
    ASSERT_GT(r.n, 0);
    EXPECT_EQ(r.n % 2, 0);
    std::set<int> levels;
    for (const auto& p : r.pts) {
      const int k = static_cast<int>(p[2]);
      levels.insert(k);
      ASSERT_GE(k, 1);
      ASSERT_LE(k, static_cast<int>(cs.z.size()));
      EXPECT_NEAR(interpolant(d, ni, x, y, p[0], p[1]), cs.z[static_cast<std::size_t>(k - 1)], 1e-5)
          << "at " << p[0] << ", " << p[1];
    }
    EXPECT_EQ(levels.size(), cs.z.size());
  }
}

TEST(CalculateContour2d, CellCases) {
  const std::vector<float> x = {0.0f, 2.0f}, y = {1.0f, 3.0f};
  // Corners 1-4 = (i, j), (i+1, j), (i+1, j+1), (i, j+1): d(1,1)=0, d(2,1)=1, d(2,2)=1, d(1,2)=0.
  const std::vector<float> d = {0.0f, 1.0f, 0.0f, 1.0f};
  const contour_result r = contour(d, 2, 2, x, y, {0.5f});
  ASSERT_EQ(r.n, 4);
  for (const auto& p : r.pts) {
    EXPECT_FLOAT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[2], 1.0f);
  }
  std::set<float> ys;
  for (const auto& p : r.pts) ys.insert(p[1]);
  EXPECT_EQ(ys, (std::set<float>{1.0f, 2.0f, 3.0f}));  // the centre and the two sides' middles

  // Entirely below, above; decreasing levels; no cell.
  EXPECT_EQ(contour(d, 2, 2, x, y, {2.0f}).n, 0);
  EXPECT_EQ(contour(d, 2, 2, x, y, {-1.0f}).n, 0);
  const int at_02 = contour(d, 2, 2, x, y, {0.2f}).n;
  EXPECT_GT(at_02, 0);
  EXPECT_EQ(contour(d, 2, 2, x, y, {1.5f, 0.2f}).n, 0);  // decreasing: dmax >= z(1) fails
  EXPECT_EQ(contour(d, 2, 2, x, y, {0.2f, 1.5f}).n, at_02);
  EXPECT_EQ(contour({0.0f, 1.0f}, 2, 1, x, {1.0f}, {0.5f}).n, 0);
  EXPECT_EQ(contour({0.0f, 1.0f}, 1, 2, {0.0f}, y, {0.5f}).n, 0);

  // A corner on the level: a segment may end there.
  const contour_result c = contour({0.5f, 1.0f, 0.0f, 1.0f}, 2, 2, x, y, {0.5f});
  bool at_corner = false;
  for (const auto& p : c.pts) at_corner |= p[0] == 0.0f && p[1] == 1.0f;
  EXPECT_TRUE(at_corner);

  // Corners 1 and 3 and the centre on the level: segments run from corner 1
  // to the centre and from the centre to corner 3 (cases 1 and 2, each twice).
  const contour_result through = contour({0.5f, -0.5f, 1.5f, 0.5f}, 2, 2, x, y, {0.5f});
  ASSERT_EQ(through.n, 8);
  std::multiset<std::array<float, 4>> segs;
  for (std::size_t q = 0; q < through.pts.size(); q += 2)
    segs.insert({through.pts[q][0], through.pts[q][1], through.pts[q + 1][0], through.pts[q + 1][1]});
  EXPECT_EQ(segs.count({0.0f, 1.0f, 1.0f, 2.0f}), 1u);  // corner 1 to the centre (case 1)
  EXPECT_EQ(segs.count({1.0f, 2.0f, 2.0f, 3.0f}), 1u);  // centre to corner 3 (case 2)

  // The capacity: 149999 points leave no room; 149998 room for one segment.
  const contour_result full = contour(d, 2, 2, x, y, {0.5f}, 149999);
  EXPECT_EQ(full.n, 149999);
  EXPECT_TRUE(full.truncated);
  const contour_result one = contour(d, 2, 2, x, y, {0.5f}, 149998);
  EXPECT_EQ(one.n, 150000);
  EXPECT_TRUE(one.truncated);
  EXPECT_FALSE(r.truncated);
}

TEST(CalculateContour2d, XySect) {
  const std::array<float, 5> h = {0.0f, -1.0f, 3.0f, 1.0f, 2.0f}, c = {5.0f, 0.0f, 4.0f, 2.0f, 1.0f};
  EXPECT_FLOAT_EQ(xy_sect(1, 2, h, c), 1.0f);   // zero a quarter of the way from 0 to 4
  EXPECT_FLOAT_EQ(xy_sect(2, 1, h, c), 1.0f);
  EXPECT_FLOAT_EQ(xy_sect(1, 3, h, c), 1.0f);
}

}  // namespace
